// Tables, sections, headers, styles, lists, fields, bookmarks, notes and
// the post-load repairs of documents read from RTF.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/Tables.h"
#include "document/Borders.h"
#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/Styles.h"
#include "document/TableRows.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/Lists.h"
#include "tests/formats/native/NativeTestUtil.h"

namespace {

using zrv::test::ScopedDoc;

// The members are public because the checks in the case tables are lambdas that get the fixture by
// reference.
class RtfStructure : public zrv::test::NativeFormatsFixture {
public:
    // Reads the text from memory into a document of its own. The swap hands the previous document
    // to fresh, which leaves with it at the return, so rows, shapes and markers taken from an
    // earlier call must not be used afterwards.
    bool Open(const std::string& rtf, uint8_t pasteTarget = 0, std::u16string_view baseAddress = {})
    {
        ScopedDoc fresh;
        std::swap(Doc.Doc, fresh.Doc);
        // The paste target has to be set before Open, because it decides how tables and breaks are
        // read.
        DocPropsOf(*Doc.Doc).PasteTarget = pasteTarget;
        TDocOpeningOptions o;
        InitOpeningOptions(o, rtf.data(), int32_t(rtf.size()));
        o.Format = dfmtRtf;
        o.BaseAddress = baseAddress;
        return Doc.Doc->Open(o);
    }

    // Text with codes shown: [sN] special characters, [cell], [row], [sect], [<K] / [K>] marker kind K.
    static std::u16string Dump(TPar* par)
    {
        // Marker kinds appear as numbers: 0 is a field, 1 a bookmark, 2 a note's body, 3 a note
        // reference, 7 a shape anchor and 8 a drop cap.
        std::u16string out;
        const uint8_t* p = par->Content.Data();
        int32_t n = par->Content.Length();
        auto add = [&](const std::string& s) {
            for (char c : s) out.push_back(char16_t(c));
        };
        for (int32_t i = 0; i < n;) {
            if (TPar::IsCodeAt(p + i)) {
                uint8_t code = TPar::CodeOf(p + i);
                int32_t arg = TPar::ArgOf(p + i);
                // The paragraph mark is left out, since Text already separates paragraphs with a
                // bar.
                if (code == icSpecial && arg != scParMark) add("[s" + std::to_string(arg) + "]");
                else if (code == icCellEnd) add("[cell]");
                else if (code == icRowEnd) add("[row]");
                else if (code == icSectionEnd) add("[sect]");
                else if (code == icObject) add("[obj]");
                else if (code == icMarkStart || code == icMarkEnd) {
                    // A handle that leads to no marker shows as "?", so a broken link is visible
                    // in the comparison instead of crashing the dump.
                    TField* f = FieldOfHandle(arg);
                    std::string k = f ? std::to_string(f->Kind) : "?";
                    add(code == icMarkStart ? "[<" + k + "]" : "[" + k + ">]");
                }
                // Codes without a branch above, such as fonts and colours, are stepped over and
                // leave no trace in the dump.
                i += InlineCodeSize;
            } else {
                // A character takes two bytes, the low one first.
                out.push_back(char16_t(p[i] | p[i + 1] << 8));
                i += 2;
            }
        }
        return out;
    }

    // Joins the dumps of paragraphs from to to, both included; a negative to means the last
    // paragraph. A bar at the very end therefore stands for an empty last paragraph.
    std::u16string Text(int from = 0, int to = -1)
    {
        std::u16string all;
        if (to < 0) to = Doc->ParCount() - 1;
        for (int32_t i = from; i <= to; ++i) {
            if (i > from) all += u"|";
            all += Dump(Doc->Par(i));
        }
        return all;
    }
    std::u16string Story(int story) { return Text(Doc->StoryFirstParagraph(story), Doc->StoryLastParagraph(story)); }

    // Looks at the first code of the paragraph only, because a row end has a paragraph to itself
    // behind the paragraphs of its cells. With two cells of one paragraph each it is paragraph 2
    // of the table. Other codes give null.
    TTableRow* RowOf(int par)
    {
        const uint8_t* p = Doc->Par(par)->Content.Data();
        return TPar::CodeOf(p) == icRowEnd ? TableRowOfHandle(TPar::ArgOf(p)) : nullptr;
    }
    TSection* Section(int i) { return Doc->Sections.At(i); }
    TStyleList& Styles() { return *Doc->StyleList; }
    TField* Marker(int kind, int nth = 0)
    {
        // nth goes down only on a matching kind, because the kind is tested first; 0 finds the
        // first match and 1 the second. Too few matches give null.
        for (int i = 0; i < Doc->Markers->Count(); ++i)
            if (Doc->Markers.At(i)->Kind == kind && nth-- == 0) return Doc->Markers.At(i);
        return nullptr;
    }
    int CountMarkers(int kind)
    {
        int n = 0;
        for (int i = 0; i < Doc->Markers->Count(); ++i) n += Doc->Markers.At(i)->Kind == kind;
        return n;
    }

    ScopedDoc Doc;
};

// One input with its check. PasteTarget comes last and has a default, so ordinary cases can leave
// it out.
struct StructureCase {
    const char* Name;
    std::string Rtf;
    std::function<void(RtfStructure&)> Check;
    uint8_t PasteTarget = 0;
};

TEST_F(RtfStructure, EdgeCasesOfTablesSectionsFieldsAndNotes)
{
    // A switch in a field instruction has four backslashes here: C++ makes two of them, and RTF
    // reads those two as one literal backslash. An ASSERT inside a check leaves that lambda only,
    // so the loop goes on with the next case.
    const StructureCase cases[] = {
        {"row with two cells", "{\\rtf1 \\trowd\\cellx2000\\cellx4000\\intbl A\\cell B\\cell\\row}",
         [](RtfStructure& t) {
             // A table that ends the story is followed by an empty paragraph.
             EXPECT_EQ(t.Text(), u"A[cell]|B[cell]|[row]|");
             // The row takes paragraphs 0 to 2, so the paragraph added behind the table is number
             // 3. It ends in a paragraph mark and lies outside the table.
             EXPECT_EQ(t.Doc->Par(3)->LastChar(), chParMark);
             EXPECT_FALSE(ParInTable(*t.Doc.Doc, 3));
             TTableRow* row = t.RowOf(2);
             ASSERT_NE(row, nullptr);
             ASSERT_EQ(row->CellCount, 2);
             EXPECT_EQ(row->Cells[0].RightEdge, 2000);
             EXPECT_EQ(row->Cells[1].RightEdge, 4000);
         }},
        {"cells invented without cellx", "{\\rtf1 \\trowd\\intbl A\\cell B\\cell\\row}",
         [](RtfStructure& t) {
             TTableRow* row = t.RowOf(2);
             ASSERT_NE(row, nullptr);
             ASSERT_EQ(row->CellCount, 2);
             // Without \cellx the cells get edges 720 apart: 720 for the first, 1440 for the
             // second.
             EXPECT_EQ(row->Cells[0].RightEdge, 720);
             EXPECT_EQ(row->Cells[1].RightEdge, 1440);
         }},
        {"second row repeats the definition",
         "{\\rtf1 \\trowd\\trleft100\\cellx3000\\intbl A\\cell\\row\\intbl B\\cell\\row}",
         [](RtfStructure& t) {
             ASSERT_EQ(t.Text(), u"A[cell]|[row]|B[cell]|[row]|");
             TTableRow* second = t.RowOf(3);
             ASSERT_NE(second, nullptr);
             // The second \row has no \trowd before it and takes over the last definition. It must
             // be a row object of its own with equal values, or a change to one row would alter
             // the other.
             EXPECT_NE(second, t.RowOf(1));
             EXPECT_EQ(second->CellCount, 1);
             EXPECT_EQ(second->Cells[0].RightEdge, 3000);
             EXPECT_EQ(second->Left, t.RowOf(1)->Left);
         }},
        {"text after the last cell is lost", "{\\rtf1 \\trowd\\cellx1000\\intbl A\\cell lost\\row}",
         [](RtfStructure& t) { EXPECT_EQ(t.Text(), u"A[cell]|[row]|"); }},
        {"missing cell ends become empty cells", "{\\rtf1 \\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl A\\cell\\row}",
         [](RtfStructure& t) { EXPECT_EQ(t.Text(), u"A[cell]|[cell]|[cell]|[row]|"); }},
        {"tables refused", "{\\rtf1 \\trowd\\cellx1000\\intbl A\\cell B\\cell\\row C}",
         [](RtfStructure& t) {
             // With tables refused, cell ends become paragraph ends and no row object is left
             // behind. The row end adds no paragraph either.
             EXPECT_EQ(t.Text(), u"A|B|C");
             EXPECT_EQ(t.Doc->Rows->Count(), 0);
         },
         ptNoTables},
        {"page and column breaks in a table or in content for a cell are line breaks",
         "{\\rtf1 a\\page b\\column c\\par\\trowd\\cellx1000\\intbl d\\page e\\cell\\row}",
         [](RtfStructure& t) { EXPECT_EQ(t.Text(), u"a[s8]b[s6]c|d[s7]e[cell]|[row]|"); }},
        {"breaks in content for a cell", "{\\rtf1 a\\page b\\column c}",
         [](RtfStructure& t) { EXPECT_EQ(t.Text(), u"a[s7]b[s7]c"); }, ptTableCell},
        {"breaks in content for a note", "{\\rtf1 a\\page b}",
         [](RtfStructure& t) { EXPECT_EQ(t.Text(), u"a[s7]b"); }, ptNoteOrHeaderStory},
        {"64 cells at most", "{\\rtf1 \\trowd" + [] {
             // Builds 70 cell edges and 70 cells in place, so that both the definition and the
             // content go past the limit.
             std::string s;
             for (int i = 1; i <= 70; ++i) s += "\\cellx" + std::to_string(i * 100);
             s += "\\intbl ";
             for (int i = 0; i < 70; ++i) s += "x\\cell ";
             return s + "\\row}";
         }(),
         [](RtfStructure& t) {
             int cellEnds = 0;
             for (int i = 0; i < t.Doc->ParCount(); ++i) cellEnds += t.Doc->Par(i)->LastChar() == chCellEnd;
             EXPECT_EQ(cellEnds, MaxTableCells);
             // The empty paragraph behind the table is the last one, so the row end is the last
             // but one.
             TTableRow* row = t.RowOf(t.Doc->ParCount() - 2);
             ASSERT_NE(row, nullptr);
             EXPECT_EQ(row->CellCount, MaxTableCells);
         }},
        {"columns and line numbers bounded",
         "{\\rtf1 \\cols80\\linemod200\\linestarts0 a\\sect \\cols3\\colno5\\colw1234 b}",
         [](RtfStructure& t) {
             ASSERT_EQ(t.Doc->Sections->Count(), 2);
             // 80 columns are cut to 64. The line number step of 200 falls back to 0 and the start
             // of 0 is raised to 1.
             EXPECT_EQ(t.Section(0)->Format.ColumnCount, 64);
             EXPECT_EQ(t.Section(0)->PageSetup.LineNumberCountBy, 0);
             EXPECT_EQ(t.Section(0)->PageSetup.LineNumberStart, 1);
             // \colno5 lies beyond the three columns, so its width goes to the last of them, index
             // 2.
             EXPECT_EQ(t.Section(1)->Format.Columns[2].Width, 1234);
         }},
        {"section break kinds", "{\\rtf1 \\sbkodd a\\sect\\sbkodd b}",
         [](RtfStructure& t) {
             EXPECT_EQ(t.Text(), u"a[sect]|b");
             // Both sections are given \sbkodd, but the kind shows up on the first one only; the
             // last section has the default.
             EXPECT_EQ(t.Section(0)->Format.BreakKind, 3);
             TSectionFormat defaults;
             SetSectionFormatDefault(defaults);
             EXPECT_EQ(t.Section(1)->Format.BreakKind, defaults.BreakKind);
         }},
        {"header story", "{\\rtf1 {\\header \\pard Head\\par}Body}",
         [](RtfStructure& t) {
             // The header's paragraphs live in a story of their own and must not show in the main
             // text. The section refers to them by a handle, and 0 means there is none, as for the
             // footer.
             EXPECT_EQ(t.Story(stMain), u"Body");
             EXPECT_EQ(t.Story(stHeaders), u"[<5]Head[5>]");
             EXPECT_NE(t.Section(0)->HeadersFooters[hfHeader], 0);
             EXPECT_EQ(t.Section(0)->HeadersFooters[hfFooter], 0);
         }},
        {"field with result", "{\\rtf1 {\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}}",
         [](RtfStructure& t) {
             EXPECT_EQ(t.Text(), u"[<0]3[0>]");
             EXPECT_EQ(t.Marker(mkField)->FieldType, ftPage);
         }},
        {"field without result", "{\\rtf1 {\\field{\\*\\fldinst page}{\\fldrslt }}}",
         [](RtfStructure& t) {
             // An empty result is filled with a question mark, so that the field has something to
             // show. The instruction's name is stored in capitals.
             EXPECT_EQ(t.Text(), u"[<0]?[0>]");
             EXPECT_EQ(t.Marker(mkField)->Text, u"PAGE");
         }},
        {"symbol field", "{\\rtf1 {\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\"}{\\fldrslt }}}",
         [](RtfStructure& t) { EXPECT_EQ(t.Text(), u"[<0]\u00B7[0>]"); }},
        {"private field leaves nothing", "{\\rtf1 a{\\field{\\*\\fldinst PRIVATE}{\\fldrslt }}b}",
         [](RtfStructure& t) {
             // The field goes together with its markers, and the texts around it close up.
             EXPECT_EQ(t.Text(), u"ab");
             EXPECT_EQ(t.CountMarkers(mkField), 0);
         }},
        {"duplicate bookmark keeps the first", "{\\rtf1 {\\*\\bkmkstart a}x{\\*\\bkmkstart a}y{\\*\\bkmkend a}}",
         [](RtfStructure& t) {
             // The second start is ignored, so the one end that follows closes the first bookmark
             // and the range covers both letters.
             EXPECT_EQ(t.Text(), u"[<1]xy[1>]");
             EXPECT_EQ(t.CountMarkers(mkBookmark), 1);
         }},
        {"bookmark end after a paragraph end", "{\\rtf1 {\\*\\bkmkstart b}x\\par text\\par{\\*\\bkmkend b}}",
         [](RtfStructure& t) { EXPECT_EQ(t.Text(), u"[<1]x|text[1>]"); }},
        {"index entry", "{\\rtf1 a{\\xe\\bxe Apple}}",
         [](RtfStructure& t) {
             ASSERT_NE(t.Marker(mkField), nullptr);
             // The \bxe inside the entry becomes the switch \b of an XE field, and the entry's
             // text is put in quotes. The field has no result, so its two markers touch.
             EXPECT_EQ(t.Marker(mkField)->Text, u"XE \"Apple\" \\b");
             EXPECT_EQ(t.Text(), u"a[<0][0>]");
         }},
        {"index entry skips the fallback of a Unicode letter", "{\\rtf1 a{\\xe caf\\u233 e\\u8364\\'80 x}}",
         [](RtfStructure& t) {
             ASSERT_NE(t.Marker(mkField), nullptr);
             EXPECT_EQ(t.Marker(mkField)->Text, u"XE \"caf\u00E9\u20AC x\"");
         }},
        {"footnote", "{\\rtf1 Text{\\chftn{\\footnote \\pard{\\chftn} Note}} more}",
         [](RtfStructure& t) {
             // \chftn gives special character 16 on both sides: inside the reference in the main
             // text and at the head of the note.
             EXPECT_EQ(t.Story(stMain), u"Text[<3][s16][3>] more");
             EXPECT_EQ(t.Story(stFootnotes), u"[<2][s16] Note[2>]");
             TField* ref = t.Marker(mkNoteRef);
             ASSERT_NE(ref, nullptr);
             EXPECT_TRUE(ref->Flags & mfAutoNumber);
             // The reference leads to the note's body through Partner, and the kind of note is
             // read from the body.
             ASSERT_NE(ref->Partner, nullptr);
             EXPECT_EQ(ref->Partner->NoteKind, ntFootnote);
         }},
        {"a note's text after its superscript mark group is not superscript",
         "{\\rtf1 Body{\\super\\chftn}{\\footnote\\pard\\fs20{\\super\\chftn} The note.}\\par}",
         [](RtfStructure& t) {
             const int par = t.Doc->StoryFirstParagraph(stFootnotes);
             const std::u16string text = t.Story(stFootnotes);
             EXPECT_EQ(text, u"[<2][s16] The note.[2>]");
             // Both offsets lie behind the mark group in the note, so the superscript must have
             // ended with its group.
             for (int32_t offset : {4, 8}) {
                 SCOPED_TRACE(offset);
                 TCharFormat f;
                 GetCharFormatAt(*t.Doc.Doc, par, offset, f);
                 // Not set and explicitly off are both accepted. The size shows that \fs20, given
                 // before the mark group, still holds after it.
                 EXPECT_TRUE(f[cpVertScript] == PropUndefined || f[cpVertScript] == 0) << f[cpVertScript];
                 EXPECT_EQ(f[cpSize], 20);
             }
         }},
        {"endnote with a mark of its own", "{\\rtf1 Text*{\\footnote\\ftnalt \\pard End}}",
         [](RtfStructure& t) {
             // Without \chftn the star before the note becomes the reference's text, and the
             // automatic number flag stays off. \ftnalt turns the footnote into an endnote, so its
             // text is in the other story.
             EXPECT_EQ(t.Story(stMain), u"Text[<3]*[3>]");
             EXPECT_EQ(t.Story(stEndnotes), u"[<2]End[2>]");
             EXPECT_FALSE(t.Marker(mkNoteRef)->Flags & mfAutoNumber);
             EXPECT_EQ(t.Marker(mkNoteBody)->NoteKind, ntEndnote);
         }},
        {"drop cap joins the following text", "{\\rtf1 \\pard\\dropcapli3\\dropcapt1 W\\par\\pard ord\\par}",
         [](RtfStructure& t) {
             // The two source paragraphs become one: the initial stays between its markers and the
             // second paragraph's text follows it directly.
             EXPECT_EQ(t.Text(0, 0), u"[<8]W[8>]ord");
             // The settings hang on the marker as an untyped object, so this cast holds for drop
             // cap markers only.
             auto* settings = static_cast<TDropCapSettings*>(t.Marker(mkDropCap)->Object);
             EXPECT_EQ(settings->Position, 1);
             EXPECT_EQ(settings->Lines, 3);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Open(c.Rtf, c.PasteTarget));
        c.Check(*this);
    }
}

TEST_F(RtfStructure, FontsColoursAndInformation)
{
    // The input mixes usable values with ones out of range: \deftab0 falls back to 720 and
    // \viewscale9000 is cut to 500.
    ASSERT_TRUE(Open("{\\rtf1{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fcharset204 Arial \\'c0;}}"
                     "{\\colortbl;\\red255\\green0\\blue0;\\ctint200;}{\\info{\\title T\\'e9st}{\\author Ann}}"
                     "\\viewzk2\\deftab0\\viewscale9000 \\f7 a\\f1 b\\cf1 c\\cf2 d}"));
    EXPECT_EQ(DocPropsOf(*Doc.Doc).Title, u"T\u00E9st");
    EXPECT_EQ(DocPropsOf(*Doc.Doc).Author, u"Ann");
    EXPECT_EQ(DocPropsOf(*Doc.Doc).ZoomMode, 1);
    EXPECT_EQ(Doc->DefaultTab, 720);
    EXPECT_EQ(Doc->Zoom, 500);
    // Font codes: the missing \f7 falls back to the first entry; the name in 1251.
    std::vector<int32_t> fonts, colours;
    const uint8_t* p = Doc->Par(0)->Content.Data();
    for (int32_t i = 0; i + InlineCodeSize <= Doc->Par(0)->Content.Length();) {
        if (TPar::IsCodeAt(p + i)) {
            if (TPar::CodeOf(p + i) == cpFont) fonts.push_back(TPar::ArgOf(p + i));
            // Red is in the low byte, so \red255 reads as 0x000000FF.
            if (TPar::CodeOf(p + i) == cpColor) colours.push_back(TPar::ArgOf(p + i));
            i += InlineCodeSize;
        } else {
            i += 2;
        }
    }
    ASSERT_GE(fonts.size(), 2u);
    // The last two font codes belong to \f7 and \f1. The missing \f7 must equal the first code,
    // while \f1 must bring a different font.
    EXPECT_EQ(fonts[fonts.size() - 2], fonts.front());
    EXPECT_NE(fonts.back(), fonts.front());
    // An entry with any word of its own is black, not automatic.
    EXPECT_EQ(colours, (std::vector<int32_t>{0x000000FF, 0}));
}

TEST_F(RtfStructure, StyleSheetMergesNormalAndMakesFormatsRelative)
{
    ASSERT_TRUE(Open("{\\rtf1{\\stylesheet{\\s0\\fs20 Normal;}{\\s1\\sbasedon0\\snext0\\b\\fs20 Heading X;}"
                     "{\\s2\\sbasedon1\\i Child;}{\\*\\cs10 \\additive Default Paragraph Font;}{\\s5\\ds Section;}"
                     "{\\sbasedon0 No Number;}}\\pard\\s2 text\\par}"));
    TStyleList& list = Styles();
    // Six entries go in and three styles remain: Normal, Heading X and Child.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Style(0)->BuiltInId, 0);
    EXPECT_EQ(list.Style(1)->Name, u"Heading X");
    EXPECT_EQ(list.Style(1)->BasedOn, 0);
    EXPECT_EQ(list.Style(2)->BasedOn, 1);
    EXPECT_EQ(list.Style(1)->NextStyle, 0);
    // A style's paragraph format names the style itself, so its own index is expected here.
    EXPECT_EQ(GetParAttr(list.Style(2)->ParFormat, ppStyle), 2);
    // Complete formats became differences from the base.
    EXPECT_EQ(list.Style(1)->CharFormat[cpBold], 1);
    // Heading X repeats the \fs20 of Normal, so the size is no difference and is left undefined. A
    // later change to Normal can then reach it.
    EXPECT_EQ(list.Style(1)->CharFormat[cpSize], PropUndefined);
    EXPECT_EQ(list.Style(2)->CharFormat[cpItalic], 1);
    // Child does not say \b while its base is bold. In a complete format that silence means not
    // bold, so an explicit 0 must be stored; undefined would inherit the bold.
    EXPECT_EQ(list.Style(2)->CharFormat[cpBold], 0) << "a complete format turns the base's bold off";
    EXPECT_EQ(GetParAttr(Doc->Par(0)->Format, ppStyle), 2);
}

TEST_F(RtfStructure, StyleOverridesKeepOnlyTheirProperties)
{
    // Bold, italic and centring are given, but the override group names italic alone, so the other
    // two must come out undefined. The entry is \s2 in the file and has index 1 in the list,
    // because no \s1 exists.
    ASSERT_TRUE(Open("{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s2\\sbasedon0\\b\\i\\qc{\\*\\stloverrides \\i}A;}}x}"));
    TStyleList& list = Styles();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Style(1)->CharFormat[cpItalic], 1);
    EXPECT_EQ(list.Style(1)->CharFormat[cpBold], PropUndefined);
    EXPECT_TRUE(IsParAttrUndefined(list.Style(1)->ParFormat, ppAlign));
}

TEST_F(RtfStructure, ListOverridesShareOrSplitDefinitions)
{
    // One list with four overrides. In \leveltext the first byte is the length and the byte \'00
    // stands for the number of level 0, so \'02\'00. is two characters: the number and a dot.
    const std::string table =
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc4{\\leveltext\\'02\\'01);}}\\listid7}}"
        "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid7\\listoverridecount0\\ls2}"
        "{\\listoverride\\listid7\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat5}\\ls3}"
        "{\\listoverride\\listid99\\ls4}}";
    ASSERT_TRUE(Open("{\\rtf1" + table + "\\pard\\ls1 a\\par\\pard\\ls2 b\\par\\pard\\ls3 c\\par\\pard\\ls4 d\\par}"));
    // Overrides 1 and 2 change nothing and share one definition. Override 3 starts at 5 and needs
    // a definition of its own, which makes two.
    ASSERT_EQ(Doc->Lists->Count(), 2);
    TAutoList* shared = Doc->Lists.At(0);
    TAutoList* restarted = Doc->Lists.At(1);
    EXPECT_EQ(shared->OverrideNumbers, (std::vector<int32_t>{1, 2}));
    // The length is given because the text begins with a zero character, at which a plain literal
    // would end.
    EXPECT_EQ(shared->Levels[0].LevelText, std::u16string(u"\0.", 2));
    EXPECT_EQ(shared->Levels[1].NumberStyle, nsLowerLetter);
    EXPECT_EQ(GetParAttr(shared->Levels[0].ParFormat, ppLeftIndent), 720);
    EXPECT_EQ(restarted->Levels[0].Start, 5);
    EXPECT_EQ(GetParAttr(Doc->Par(0)->Format, ppList), shared->Handle);
    EXPECT_EQ(GetParAttr(Doc->Par(1)->Format, ppList), shared->Handle);
    EXPECT_EQ(GetParAttr(Doc->Par(2)->Format, ppList), restarted->Handle);
    // Override 4 names list 99, which is not in the table, so its paragraph has no list.
    EXPECT_EQ(GetParAttr(Doc->Par(3)->Format, ppList), 0);
}

TEST_F(RtfStructure, OldNumberingBecomesOneList)
{
    ASSERT_TRUE(Open("{\\rtf1 \\pard{\\*\\pn\\pnlvlbody\\pnstart1{\\pntxta .}}a\\par"
                     "\\pard{\\*\\pn\\pnlvlbody\\pnstart1{\\pntxta .}}b\\par"
                     "\\pard{\\*\\pn\\pnlvlbody\\pnstart1{\\pntxta .}}c\\par"
                     "\\pard{\\*\\pn\\pnlvlblt{\\pntxtb \\'b7}}d\\par}"));
    // The first three paragraphs repeat the same \pn group and must share one list, or the count
    // would restart at each of them. The bullet differs and makes the second list.
    ASSERT_EQ(Doc->Lists->Count(), 2);
    const int32_t first = GetParAttr(Doc->Par(0)->Format, ppList);
    EXPECT_NE(first, 0);
    EXPECT_EQ(GetParAttr(Doc->Par(1)->Format, ppList), first);
    EXPECT_EQ(GetParAttr(Doc->Par(2)->Format, ppList), first);
    TAutoList* numbered = ListOfHandle(first);
    ASSERT_NE(numbered, nullptr);
    // \pntxta gives the text after the number, so the level text is the number's place followed by
    // the dot.
    EXPECT_EQ(numbered->Levels[0].LevelText, std::u16string(u"\0.", 2));
    TAutoList* bullets = ListOfHandle(GetParAttr(Doc->Par(3)->Format, ppList));
    ASSERT_NE(bullets, nullptr);
    EXPECT_EQ(bullets->Levels[0].NumberStyle, nsBullet);
    EXPECT_EQ(bullets->Levels[0].LevelText, u"\u00B7");
}

TEST_F(RtfStructure, TablesAreNormalizedAfterLoading)
{
    ASSERT_TRUE(Open("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\trowd\\trbrdrt\\brdrs\\brdrw3 \\trbrdrb\\brdrdb\\brdrw200 "
                     "\\clcfpat1\\clshdng10000\\cellx2000\\clvmgf\\cellx4000\\intbl a\\cell b\\cell\\row"
                     "\\trowd\\trhdr\\cellx2000\\clvmrg\\cellx4000\\intbl c\\cell d\\cell\\row"
                     "\\trowd\\trhdr\\cellx2000\\cellx4001\\intbl e\\cell f\\cell\\row}"));
    // Each row takes three paragraphs, two cells and the row end, so the row ends are at 2, 5 and
    // 8.
    TTableRow* first = RowOf(2);
    TTableRow* second = RowOf(5);
    TTableRow* third = RowOf(8);
    ASSERT_TRUE(first && second && third);
    // Border widths are brought into range: \brdrw3 is raised to 10 and \brdrw200 cut to 120. The
    // double line of the bottom border comes out single.
    EXPECT_EQ(first->RowBorders[rbTop].Width, 10);
    EXPECT_EQ(first->RowBorders[rbTop].Style, bsSingle);
    EXPECT_EQ(first->RowBorders[rbBottom].Width, 120);
    EXPECT_EQ(first->RowBorders[rbBottom].Style, bsSingle);
    // \clshdng10000 is a full pattern, so the background is covered and colour 1 of the table,
    // red, is what shows.
    EXPECT_EQ(first->Cells[0].Shading, 0x000000FF) << "a solid pattern shows its pattern colour";
    EXPECT_EQ(first->HeaderRow, 0);
    EXPECT_EQ(second->HeaderRow, 0) << "a header row below a plain row loses the mark";
    EXPECT_EQ(third->Cells[1].RightEdge, 4000) << "edges within 3 twips snap together";
    // The merged cell shows the bottom border of its lowest continuation.
    EXPECT_EQ(first->Cells[1].Borders[cbBottom].Style, second->Cells[1].Borders[cbBottom].Style);
}

// A red picture 2 pixels wide and 3 high.
const std::string Png2x3 =
    "89504e470d0a1a0a0000000d4948445200000002000000030802000000368849d60000001049444154789c63f8cfc000440c28140044d0"
    "05fba4cfde800000000049454e44ae426082";
// A white one of the same size: the placeholder of a linked picture.
const std::string WhitePng2x3 =
    "89504e470d0a1a0a0000000d4948445200000002000000030802000000368849d60000000e49444154789c63f80f060c281400bc5811ef"
    "53c9feb80000000049454e44ae426082";

// Wraps the red picture in a shape 1000 wide and 700 high. Control words must come in words and
// complete property groups in props, since both are put in unchanged before the picture's own
// property.
std::string ShapeWith(const std::string& words, const std::string& props)
{
    return "{\\shp{\\*\\shpinst\\shpleft100\\shptop200\\shpright1100\\shpbottom900" + words + props +
           "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip " + Png2x3 + "}}}}}";
}

TEST_F(RtfStructure, PicturesAndShapes)
{
    const StructureCase cases[] = {
        {"inline picture with goals", "{\\rtf1 a{\\pict\\pngblip\\picwgoal1440\\pichgoal720 " + Png2x3 + "}b}",
         [](RtfStructure& t) {
             EXPECT_EQ(t.Text(), u"a[obj]b");
             ASSERT_EQ(t.Doc->Shapes->Count(), 1);
             TShape* shape = t.Doc->Shapes.At(0);
             // The goal size wins over the pixel size, which would give 30 by 45 for this picture.
             EXPECT_EQ(shape->Props->NaturalWidth, 1440);
             EXPECT_EQ(shape->Props->NaturalHeight, 720);
             EXPECT_EQ(shape->Picture->Kind, gkPng);
             EXPECT_FALSE(shape->IsFloating());
         }},
        {"size from the pixels", "{\\rtf1 {\\pict\\pngblip\\picscalex50 " + Png2x3 + "}}",
         [](RtfStructure& t) {
             ASSERT_EQ(t.Doc->Shapes->Count(), 1);
             TShape* shape = t.Doc->Shapes.At(0);
             // Without a goal the size comes from the pixels at 15 twips each: 2 give 30 and 3
             // give 45. The \picscalex50 does not reach ScaleX, which stays at 100.
             EXPECT_EQ(shape->Props->NaturalWidth, 30);
             EXPECT_EQ(shape->Props->NaturalHeight, 45);
             EXPECT_EQ(shape->Props->ScaleX, 100);
         }},
        {"raw binary data", "{\\rtf1 {\\pict\\pngblip\\bin" + std::to_string(Png2x3.size() / 2) + " " + [] {
             std::string raw;
             // Each pair of hex digits becomes one raw byte, so the count after \bin is half the
             // number of digits. The data holds zero bytes, which the string keeps because it
             // carries its length.
             for (size_t i = 0; i < Png2x3.size(); i += 2) raw.push_back(char(std::stoi(Png2x3.substr(i, 2), nullptr, 16)));
             return raw;
         }() + "}x}",
         [](RtfStructure& t) {
             // The x shows that reading goes on exactly behind the counted bytes.
             EXPECT_EQ(t.Text(), u"[obj]x");
             EXPECT_EQ(t.Doc->Shapes.At(0)->Props->NaturalWidth, 30);
         }},
        {"odd hex digits keep the group's end", "{\\rtf1 a{\\pict\\pngblip 89504}b}",
         [](RtfStructure& t) {
             // Five digits leave one without a partner. It must not take the closing brace as its
             // second digit, or the b would be read inside the picture group.
             EXPECT_EQ(t.Text(), u"ab");
             EXPECT_EQ(t.Doc->Shapes->Count(), 0);
         }},
        {"picture without kind", "{\\rtf1 a{\\pict " + Png2x3 + "}b}",
         [](RtfStructure& t) {
             EXPECT_EQ(t.Text(), u"ab");
             EXPECT_EQ(t.Doc->Shapes->Count(), 0);
         }},
        {"rectangle shape leaves nothing", "{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}}}b}",
         [](RtfStructure& t) {
             EXPECT_EQ(t.Text(), u"ab");
             EXPECT_EQ(t.Doc->Shapes->Count(), 0);
         }},
        {"floating picture frame", "{\\rtf1 a" + ShapeWith("\\shpwr3\\shpz4", "{\\sp{\\sn shapeType}{\\sv 75}}") + "b}",
         [](RtfStructure& t) {
             // The picture itself is not in the text: two anchor markers with nothing between them
             // show where it belongs.
             EXPECT_EQ(t.Text(), u"a[<7][7>]b");
             ASSERT_EQ(t.Doc->Shapes->Count(), 1);
             TShape* shape = t.Doc->Shapes.At(0);
             EXPECT_TRUE(shape->IsFloating());
             EXPECT_EQ(shape->Props->WrapMode, wmNone);
             EXPECT_EQ(shape->Props->Stored.left, 100);
             EXPECT_EQ(shape->Props->Stored.bottom, 900);
             // The \shpz4 of the file is not kept as it stands; the document's one shape gets 0.
             EXPECT_EQ(shape->Props->ZOrder, 0);
             EXPECT_EQ(shape->Props->GetValue(spLockAspectRatio), 1);
             EXPECT_EQ(t.Marker(mkShapeAnchor)->Shape, shape->Handle);
         }},
        {"wrap polygon cleaned", "{\\rtf1 " +
                                      ShapeWith("\\shpwr4", "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pWrapPolygonVertices}"
                                                            "{\\sv 8;5;(0,0);(10,10);(10,10);(20,0);(0,0)}}") +
                                      "}",
         [](RtfStructure& t) {
             ASSERT_EQ(t.Doc->Shapes->Count(), 1);
             TShapeProps& props = *t.Doc->Shapes.At(0)->Props;
             // Five points go in. The repeated (10,10) and the closing (0,0), equal to the first
             // point, are dropped, which leaves (0,0), (10,10) and (20,0).
             ASSERT_EQ(props.WrapPointCount(), 3);
             int32_t x, y;
             props.GetWrapPoint(1, x, y);
             EXPECT_EQ(x, 10);
             props.GetWrapPoint(2, x, y);
             EXPECT_EQ(x, 20);
             EXPECT_EQ(props.GetValue(spBehindDocument), 1);
         }},
        {"floating picture in a note is inline",
         "{\\rtf1 a{\\footnote \\pard " + ShapeWith("", "{\\sp{\\sn shapeType}{\\sv 75}}") + "}}",
         [](RtfStructure& t) {
             // In a note the shape becomes an object in the text, and no anchor markers are made
             // for it.
             EXPECT_EQ(t.Story(stFootnotes), u"[<2][obj][2>]");
             ASSERT_EQ(t.Doc->Shapes->Count(), 1);
             EXPECT_FALSE(t.Doc->Shapes.At(0)->IsFloating());
         }},
        {"linked picture keeps a placeholder",
         "{\\rtf1 {\\field{\\*\\fldinst INCLUDEPICTURE \"http://example.org/a.png\" \\\\d}{\\fldrslt }}}",
         [](RtfStructure& t) {
             // The result is empty, yet an object must be there for the linked picture to have a
             // place. Its width of 1440 twips is one inch.
             EXPECT_EQ(t.Text(), u"[<0][obj][0>]");
             ASSERT_EQ(t.Doc->Shapes->Count(), 1);
             EXPECT_EQ(t.Doc->Shapes.At(0)->Props->NaturalWidth, 1440);
         }},
        {"linked picture with a picture of its own",
         "{\\rtf1 {\\field{\\*\\fldinst INCLUDEPICTURE \"a.png\"}{\\fldrslt {\\b{\\pict\\pngblip " + Png2x3 + "}}}}b}",
         [](RtfStructure& t) {
             // A picture in the result takes the place of the link: the field goes and the picture
             // stays. The bold group around it makes no difference.
             EXPECT_EQ(t.Text(), u"[obj]b");
             EXPECT_EQ(t.CountMarkers(mkField), 0);
             EXPECT_EQ(t.Doc->Shapes->Count(), 1);
         }},
        {"horizontal rule from picture properties",
         "{\\rtf1 a{\\pict{\\*\\picprop{\\sp{\\sn fillColor}{\\sv 255}}{\\sp{\\sn fHorizRule}{\\sv 1}}}}b}",
         [](RtfStructure& t) {
             EXPECT_EQ(t.Text(), u"a[obj]b");
             ASSERT_EQ(t.Doc->Shapes->Count(), 1);
             const TShapeProps& p = *t.Doc->Shapes.At(0)->Props;
             // The shape type must be the first pair although the file does not name one, and the
             // height of 30 is supplied in the same way.
             EXPECT_EQ(p.PairNumber(0), spShapeType);
             EXPECT_EQ(p.PairValue(0), 1);
             EXPECT_EQ(p.GetValue(spHeightHR), 30);
             EXPECT_EQ(p.GetValue(spFillColor), 255);
         }},
        {"linked picture whose own picture is white keeps its field",
         "{\\rtf1 {\\field{\\*\\fldinst INCLUDEPICTURE \"a.png\"}{\\fldrslt {\\pict\\pngblip " + WhitePng2x3 + "}}}}",
         [](RtfStructure& t) {
             // Same structure as the earlier case with the red picture; the white pixels alone
             // make this one count as a placeholder, so the link is kept.
             EXPECT_EQ(t.Text(), u"[<0][obj][0>]");
             EXPECT_EQ(t.CountMarkers(mkField), 1);
         }},
        {"linked picture after text keeps its field",
         "{\\rtf1 {\\field{\\*\\fldinst INCLUDEPICTURE \"a.png\"}{\\fldrslt x{\\pict\\pngblip " + Png2x3 + "}}}}",
         [](RtfStructure& t) {
             // The result holds more than the picture, so dropping the field would leave its text
             // without an owner.
             EXPECT_EQ(t.Text(), u"[<0]x[obj][0>]");
             EXPECT_EQ(t.CountMarkers(mkField), 1);
         }},
        // A box in the body is a text box shape; its paragraphs follow the one it is anchored in.
        {"text box text follows its anchor paragraph",
         "{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\pard in box\\par}}}b\\par c\\par}",
         [](RtfStructure& t) {
             // The box is anchored in paragraph 0, so its text becomes paragraph 1 and c moves on
             // to 2, even though the box stands before the b in the file.
             EXPECT_EQ(t.Text(), u"a[<7][7>]b|in box|c");
             ASSERT_EQ(t.Doc->Shapes->Count(), 1);
             TShape& box = *t.Doc->Shapes.At(0);
             int32_t first = -1, last = -1;
             ASSERT_TRUE(GetShapeTextRange(box, first, last));
             EXPECT_EQ(first, 1);
             EXPECT_EQ(last, 1);
             // Paragraph 0 is the anchor, and the box's text after it ends at paragraph 1.
             EXPECT_EQ(LastShapeTextAfter(*t.Doc.Doc, 0), 1);
             EXPECT_EQ(ShapeOfTextPar(*t.Doc.Doc, 1), &box);
             EXPECT_EQ(ShapeOfTextPar(*t.Doc.Doc, 2), nullptr);
         }},
        {"text box keeps its line, fill and size",
         "{\\rtf1\\paperw12240\\margl1440\\margr1440 a{\\shp{\\*\\shpinst\\shpleft720\\shpright3600\\shptop0\\shpbottom1440"
         "{\\sp{\\sn shapeType}{\\sv 202}}{\\sp{\\sn fillColor}{\\sv 65535}}{\\shptxt \\pard one\\par two}}}b}",
         [](RtfStructure& t) {
             // The last paragraph of the box has no \par of its own and is still kept as a full
             // paragraph.
             EXPECT_EQ(t.Text(), u"a[<7][7>]b|one|two");
             ASSERT_EQ(t.Doc->Shapes->Count(), 1);
             TShape& box = *t.Doc->Shapes.At(0);
             const TShapeProps& p = *box.Props;
             EXPECT_EQ(p.GetValue(spShapeType), TextBoxShapeType);
             EXPECT_TRUE(box.IsFloating());
             // The size comes from the edges: 3600 - 720 = 2880 wide and 1440 - 0 high.
             EXPECT_EQ(p.NaturalWidth, 2880);
             EXPECT_EQ(p.NaturalHeight, 1440);
             EXPECT_EQ(p.GetValue(spFillColor), 0xFFFF);
             // The file gives a fill colour but no switch for fill or line; both must read as on.
             EXPECT_EQ(p.GetValue(spFilled), 1);
             EXPECT_EQ(p.GetValue(spLine), 1);
             EXPECT_EQ(p.GetValue(459), 15 * EmuPerTwip);
             EXPECT_EQ(box.TextParCount, 2);
             // The paragraphs keep their own format: no border or indent of a block.
             for (int i = 1; i <= 2; ++i)
                 EXPECT_TRUE(GetParAttr(t.Doc->Paragraphs->Obj<TPar>(i)->Format, ppBorders) <= 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Open(c.Rtf, c.PasteTarget));
        c.Check(*this);
    }
}

}

namespace {

TEST_F(RtfStructure, LinkTargetsResolveAgainstTheAddressOfTheCopiedPage)
{
    struct LinkCase {
        const char* Name;
        // Empty when no address is known; relative targets then stay as written.
        std::u16string Base;
        std::string Instruction;
        // The whole stored instruction, not just the address, so switches that are lost or moved
        // show up too. HYPERLINK keeps its switches, while INCLUDEPICTURE loses \d with or without
        // a base.
        std::u16string Want;
    } const cases[] = {
        {"absolute address stays", u"http://h.org/dir/page.htm", "HYPERLINK \"https://x.org/a\"",
         u"HYPERLINK \"https://x.org/a\""},
        {"relative address joins the page's folder", u"http://h.org/dir/page.htm", "HYPERLINK \"sub/b.htm\"",
         u"HYPERLINK \"http://h.org/dir/sub/b.htm\""},
        {"parent segments are removed", u"http://h.org/a/b/c.htm", "HYPERLINK \"../d.htm\"",
         u"HYPERLINK \"http://h.org/a/d.htm\""},
        {"root-relative address takes the host", u"http://h.org/dir/page.htm", "HYPERLINK \"/top/c.htm?q=1\"",
         u"HYPERLINK \"http://h.org/top/c.htm?q=1\""},
        {"fragment alone is a bookmark and stays", u"http://h.org/dir/page.htm", "HYPERLINK \"#sec\"",
         u"HYPERLINK \"#sec\""},
        {"address with a fragment", u"http://h.org/dir/page.htm", "HYPERLINK \"x.htm#sec\"",
         u"HYPERLINK \"http://h.org/dir/x.htm#sec\""},
        {"bookmark and tip are kept", u"https://h.org/d/", "HYPERLINK \"x.htm\" \\\\l \"b\" \\\\o \"tip\"",
         u"HYPERLINK \"https://h.org/d/x.htm\" \\l \"b\" \\o \"tip\""},
        {"bookmark alone stays", u"http://h.org/dir/page.htm", "HYPERLINK \\\\l \"b\"", u"HYPERLINK \\l \"b\""},
        {"mail address stays", u"http://h.org/dir/page.htm", "HYPERLINK \"mailto:a@h.org\"",
         u"HYPERLINK \"mailto:a@h.org\""},
        {"empty base changes nothing", u"", "HYPERLINK \"sub/b.htm\" \\\\t \"_blank\"",
         u"HYPERLINK \"sub/b.htm\" \\t \"_blank\""},
        {"linked picture address resolves", u"http://h.org/dir/page.htm", "INCLUDEPICTURE \"img/p.png\" \\\\d",
         u"INCLUDEPICTURE \"http://h.org/dir/img/p.png\""},
        {"linked picture without base loses its switches only", u"", "INCLUDEPICTURE \\\\d \"img/p.png\"",
         u"INCLUDEPICTURE \"img/p.png\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Only the instruction and the base change between cases; the result text is the same
        // everywhere, so the field is there to be looked up.
        ASSERT_TRUE(Open("{\\rtf1 {\\field{\\*\\fldinst " + c.Instruction + "}{\\fldrslt link}}}", 0, c.Base));
        TField* f = Marker(mkField);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Text, c.Want);
    }
}

}
