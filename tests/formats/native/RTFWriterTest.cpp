#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "document/Borders.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Handles.h"
#include "document/Lists.h"
#include "document/Selection.h"
#include "document/TabStops.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "formats/native/DocSaver.h"
#include "tests/formats/native/RtfWriteTestUtil.h"
#include "tests/support/TestSupport.h"

using namespace zrv::test;

namespace {

class RtfWrite : public ::testing::Test {
protected:

    static size_t Count(const std::string& s, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    }
    // The body: what follows the header (from the first \pard of the text on).
    static std::string Body(const std::string& rtf)
    {
        size_t at = rtf.find("\\pard\\plain\\f");
        return at == std::string::npos ? std::string() : rtf.substr(at);
    }

    DocumentUnits Units;
    ScopedDoc Doc;
    MessageScript Script;
};

TEST_F(RtfWrite, EmptyDocumentHasHeaderAndOneParagraphEnd)
{
    DocBuilder(Doc.Doc).Finish();
    std::string rtf = SaveToMemory(Doc.Doc);
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\uc0\\deflang1033{\\fonttbl{\\f0\\fcharset0 Times New Roman;}}{\\colortbl;}", 0), 0u)
        << rtf;
    EXPECT_NE(rtf.find("{\\stylesheet"), std::string::npos);
    EXPECT_NE(rtf.find("{\\*\\generator Scrivora Word Processor 4.4.1.2;}"), std::string::npos);
    EXPECT_NE(rtf.find("\\htmautsp\\useltbaln\\alntblind"), std::string::npos);
    EXPECT_EQ(Body(rtf), "\\pard\\plain\\f0\\fs24\\par\r\n}");
}

TEST_F(RtfWrite, CharacterPropertyWords)
{
    struct Case {
        int Prop;
        int32_t Value;
        const char* Expected;
    } cases[] = {
        {cpSpacing, -7, "\\expnd-1\\expndtw-7"},
        {cpVertOffset, 3, "\\up6"},
        {cpVertOffset, -2, "\\dn4"},
        {cpHighlight, 0x00FFFF, "\\chshdng0\\chcfpat0\\chcbpat0\\highlight1"},
        {cpHighlight, 0x00FFFE, "\\chshdng0\\chcfpat0\\chcbpat1"},
        {cpUnderline, ulDashDotDot, "\\uldashdd"},
        {cpUnderline, 99, "\\ulthldash"},
        {cpVertScript, 2, "\\sub"},
        {cpBold, 1, "\\b"},
        {cpSize, 40, "\\fs40"},
        {cpScale, 150, "\\charscalex150"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        ScopedDoc doc;
        DocBuilder(doc.Doc).Text(u"a").Prop(c.Prop, c.Value).Text(u"b").Finish();
        std::string body = Body(SaveToMemory(doc.Doc));
        EXPECT_NE(body.find(std::string("a") + c.Expected), std::string::npos) << body;
    }
}

TEST_F(RtfWrite, TemporaryRunBecomesGroup)
{
    DocBuilder(Doc.Doc).Text(u"The ").Prop(cpBold, 1).Text(u"quick").Prop(cpBold, 0).Text(u" fox").Finish();
    std::string body = Body(SaveToMemory(Doc.Doc));
    EXPECT_NE(body.find("The {\\b quick} fox\\par"), std::string::npos) << body;
    EXPECT_EQ(body.find("\\b0"), std::string::npos);
}

TEST_F(RtfWrite, TextInCodePagesAndUnicode)
{
    DocBuilder(Doc.Doc).Text(u"\u00e9 \u0416 \u4e2d \uff01").Finish();
    std::string rtf = SaveToMemory(Doc.Doc);
    // The font gets a Cyrillic and a Western entry; the Cyrillic letter switches to the first.
    EXPECT_NE(rtf.find("{\\f0\\fcharset204 Times New Roman;}{\\f1\\fcharset0 Times New Roman;}"), std::string::npos)
        << rtf;
    EXPECT_NE(Body(rtf).find("\\f1\\fs24\\'e9 \\f0\\'c6 \\u20013  \\u-255"), std::string::npos) << Body(rtf);
}

TEST_F(RtfWrite, CompactFileWritesBytesRaw)
{
    RtfWriterOptions.SaveCompact = true;
    DocBuilder(Doc.Doc).Text(u"caf\u00e9").Par().Text(u"x").Finish();
    std::string path = ScratchDir() + "/compact.rtf";
    ASSERT_TRUE(SaveToFile(Doc.Doc, path));
    std::string rtf = ReadBytes(path);
    EXPECT_NE(rtf.find("caf\xe9\\\r"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\r\n"), std::string::npos);
}

TEST_F(RtfWrite, ParagraphDifferences)
{
    TParFormat a = DefaultParFormat, b = DefaultParFormat, c = DefaultParFormat, d = DefaultParFormat;
    SetParAttr(a, ppSpaceBefore, SpaceAuto);
    SetParAttr(a, ppKeepNext, 1);
    b = a;
    SetParAttr(b, ppSpaceBefore, 120);
    c = b;
    SetParAttr(c, ppKeepNext, 0);
    SetParAttr(d, ppFirstIndent, -360);
    SetParAttr(d, ppLeftIndent, 720);
    SetParAttr(d, ppAlign, paJustify);
    Doc->Par(0)->Format = a;
    DocBuilder(Doc.Doc).Text(u"a").Par(&b).Text(u"b").Par(&c).Text(u"c").Par(&d).Text(u"d").Finish();
    std::string body = Body(SaveToMemory(Doc.Doc));
    EXPECT_NE(body.find("\\keepn\\sb280\\sbauto1 a"), std::string::npos) << body;
    EXPECT_NE(body.find("\\sb120\\sbauto0 b"), std::string::npos) << body;
    // Turning keep-with-next off goes through \pard.
    EXPECT_NE(body.find("\\pard\\sb120 c"), std::string::npos) << body;
    EXPECT_EQ(body.find("\\keepnoff"), std::string::npos);
    EXPECT_NE(body.find("\\fi-360\\li720\\qj"), std::string::npos) << body;
}

TEST_F(RtfWrite, SelectionInsideOneParagraph)
{
    DocBuilder(Doc.Doc).Text(u"one ").Prop(cpItalic, 1).Text(u"two three").Finish();
    TDocRange r;
    SetDocRangeInPar(0, 6, 9, r);
    std::string body = Body(SaveToMemory(Doc.Doc, 0, &r));
    EXPECT_EQ(body, "\\pard\\plain\\f0\\fs24\\i o t\r\n}");
}

TEST_F(RtfWrite, ShapesOnlyAndFragmentForms)
{
    DocBuilder(Doc.Doc).Text(u"x").Finish();
    std::string shapes = SaveToMemory(Doc.Doc, sfShapesOnly);
    EXPECT_EQ(shapes, "{\\rtf1\\ansi\\uc0\\shpsel\\\r}");
    std::string fragment = SaveToMemory(Doc.Doc, sfFragment);
    EXPECT_EQ(fragment.find("\\info"), std::string::npos);
    EXPECT_EQ(fragment.find("Default Paragraph Font"), std::string::npos);
    EXPECT_EQ(fragment.find("\\fet"), std::string::npos);
    EXPECT_NE(fragment.find("\\stylesheet"), std::string::npos);
}

TEST_F(RtfWrite, StyleSheetEndsWithCharacterStyles)
{
    auto* styles = Doc->StyleList;
    ASSERT_NE(styles, nullptr);
    while (styles->Count() < 12) {
        auto* s = new TStyle(styles);
        s->Name = u"Style " + U(std::to_string(styles->Count()));
        SetCharFormatUndefined(s->CharFormat);
        SetParFormatUndefined(s->ParFormat);
        if (styles->Count() == 3) {
            s->CharFormat[cpBold] = 1;
            s->BasedOn = 0;
        }
        styles->AddStyle(s);
    }
    DocBuilder(Doc.Doc).Text(u"x").Finish();
    std::string rtf = SaveToMemory(Doc.Doc);
    EXPECT_NE(rtf.find("Style 11;}{\\*\\cs13\\additive\\sbasedon12\\super{\\*\\stloverrides\\super} Footnote Reference;}"
                       "{\\*\\cs14\\additive\\sbasedon12\\super{\\*\\stloverrides\\super} Endnote Reference;}"
                       "{\\*\\cs12\\additive Default Paragraph Font;}}"),
              std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("{\\s3\\sbasedon0\\snext3\\f0\\fs24\\b{\\*\\stloverrides\\b} Style 3;}"), std::string::npos) << rtf;
}

TEST_F(RtfWrite, StyleKeepsOwnValuesEqualToTheDefault)
{
    // A heading that turns keep-with-next off again overrides its base, whose value it would inherit.
    auto* styles = Doc->StyleList;
    ASSERT_NE(styles, nullptr);
    for (int i = 0; i < 2; ++i) {
        auto* s = new TStyle(styles);
        s->Name = i == 0 ? u"Base" : u"Derived";
        SetCharFormatUndefined(s->CharFormat);
        SetParFormatUndefined(s->ParFormat);
        SetParAttr(s->ParFormat, ppKeepNext, i == 0 ? 1 : 0);
        if (i == 1) s->BasedOn = styles->Count() - 1;
        styles->AddStyle(s);
    }
    DocBuilder(Doc.Doc).Text(u"x").Finish();
    std::string rtf = SaveToMemory(Doc.Doc);
    EXPECT_NE(rtf.find("{\\*\\stloverrides\\keepnoff} Derived;}"), std::string::npos) << rtf;
}

TEST_F(RtfWrite, InfoGroupAndDocumentSettings)
{
    TDocProps& p = DocPropsOf(*Doc.Doc);
    p.Title = u"T\u00eftle";
    p.Subject = u"Subject";
    p.Manager = u"Manager";
    p.Company = u"Company";
    p.Category = u"Category";
    p.Keywords = u"k1 k2";
    p.Comments = u"Comment";
    p.PrintTime = 45000.5;
    p.Version = 4;
    p.Pages = 2;
    p.Words = 10;
    p.Chars = 50;
    p.CharsWithSpaces = 60;
    p.HyphenateCaps = 0;
    p.ConsecutiveHyphens = 3;
    p.DefaultLanguage = 1036;
    p.ZoomMode = 2; // text width
    p.WritingTarget[0] = 1;
    p.WritingTarget[1] = 5000;
    p.WritingTarget[2] = 120;
    Doc->Author = u"Author";
    DocBuilder(Doc.Doc).Text(u"x").Finish();
    std::string rtf = SaveToMemory(Doc.Doc);
    EXPECT_NE(rtf.find("\\deflang1033\\deflangcoding1036{\\fonttbl"), std::string::npos) << rtf;
    for (const char* part : {"{\\printim\\yr2023\\mo3\\dy15\\hr12\\min0\\sec0}",
                             "{\\upr{\\title T\\'eftle}{\\*\\ud{\\title T\\u239 tle}}}{\\subject Subject}{\\author Author}"
                             "{\\*\\manager Manager}{\\*\\company Company}{\\*\\category Category}{\\keywords k1 k2}"
                             "{\\doccomm Comment}{\\nofcharsws60}{\\nofchars50}{\\nofwords10}{\\nofpages2}{\\version4}",
                             "\\wrttargtype1\\wrttarg5000\\wrttargrelto120}", "\\viewzk3", "\\hyphcaps0",
                             "\\hyphconsec3"})
        EXPECT_NE(rtf.find(part), std::string::npos) << part << "\n" << rtf;
    // What was written reads back.
    ScopedDoc back;
    ASSERT_TRUE(OpenRtfText(back.Doc, rtf));
    const TDocProps& q = DocPropsOf(*back.Doc);
    EXPECT_EQ(q.Title, p.Title);
    EXPECT_EQ(q.Company, p.Company);
    EXPECT_EQ(q.Comments, p.Comments);
    EXPECT_EQ(q.PrintTime, p.PrintTime);
    EXPECT_EQ(q.Version, 4);
    EXPECT_EQ(q.CharsWithSpaces, 60);
    EXPECT_EQ(q.HyphenateCaps, 0);
    EXPECT_EQ(q.ConsecutiveHyphens, 3);
    EXPECT_EQ(q.DefaultLanguage, 1036);
    EXPECT_EQ(q.ZoomMode, 2);
    EXPECT_EQ(q.WritingTarget[1], 5000);

    // A selection copy carries no version; a copy save no writing target.
    DocFileState(Doc.Doc).SelectionCopy = true;
    std::string selection = SaveToMemory(Doc.Doc, sfSaveCopy);
    DocFileState(Doc.Doc).SelectionCopy = false;
    EXPECT_EQ(selection.find("\\version"), std::string::npos);
    EXPECT_EQ(selection.find("\\wrttarg"), std::string::npos);
}

TEST_F(RtfWrite, NoteSeparatorsFollowTheirFlags)
{
    DocBuilder(Doc.Doc).Text(u"x").Finish();
    // Both separators shown and no notes: no separator groups.
    EXPECT_EQ(SaveToMemory(Doc.Doc).find("ftnsep"), std::string::npos);
    DocPropsOf(*Doc.Doc).FootnoteSeparator = 0;
    std::string rtf = SaveToMemory(Doc.Doc);
    EXPECT_NE(rtf.find("{\\*\\ftnsep\\pard\\plain\\par}{\\*\\ftnsepc\\pard\\plain\\par}"
                       "{\\*\\aftnsep\\pard\\plain\\chftnsep\\par}{\\*\\aftnsepc\\pard\\plain\\chftnsepc\\par}"),
              std::string::npos)
        << rtf;
    ScopedDoc back;
    ASSERT_TRUE(OpenRtfText(back.Doc, rtf));
    EXPECT_EQ(DocPropsOf(*back.Doc).FootnoteSeparator, 0);
    EXPECT_EQ(DocPropsOf(*back.Doc).EndnoteSeparator, 1);
}

TEST_F(RtfWrite, DropCapFrameFromItsMarker)
{
    TField* cap = NewFieldOfKind(mkDropCap);
    auto* settings = new TDropCapSettings;
    settings->Position = 2;
    settings->Lines = 3;
    settings->Distance = 72;
    settings->LineHeight = -720;
    cap->Object = settings;
    Doc->Markers->Add(cap);
    DocBuilder(Doc.Doc).Code(icMarkStart, cap->Handle).Text(u"W").Code(icMarkEnd, cap->Handle).Text(u"ord").Finish();
    Doc->SetFlag(dfFieldIndexStale, true);
    std::string body = Body(SaveToMemory(Doc.Doc));
    EXPECT_NE(body.find("\\pard\\sl-720\\slmult0\\li0\\keepn\\pvpara\\dropcapli3\\dropcapt2\\phpg"
                        "\\dxfrtext72\\dfrmtxtx72\\dfrmtxty0 W\\par\\pard ord"),
              std::string::npos)
        << body;
}

// Fields, bookmarks and notes are markers whose handles the codes carry.
struct MarkerDoc {
    static TField* Field(int type, const char16_t* instruction)
    {
        TField* f = NewFieldOfType(type);
        f->Text = instruction;
        return f;
    }
};

TEST_F(RtfWrite, FieldsAndBookmarks)
{
    TField* page = MarkerDoc::Field(ftPage, u"PAGE");
    TField* symbol = MarkerDoc::Field(ftSymbol, u"SYMBOL 183 \\f \"Symbol\"");
    TField* date = MarkerDoc::Field(ftDate, u"DATE");
    TField* mark = NewBookmarkField(u"here");
    TField* hidden = NewBookmarkField(u"_Hidden");
    hidden->Flags |= mfHiddenBookmark;
    for (TField* f : {page, symbol, date, mark, hidden}) Doc->Markers->Add(f);
    DocBuilder(Doc.Doc)
        .Code(icMarkStart, page->Handle).Text(u"3").Code(icMarkEnd, page->Handle)
        .Code(icMarkStart, symbol->Handle).Text(u"SYM").Code(icMarkEnd, symbol->Handle)
        .Code(icMarkStart, date->Handle).Prop(cpLanguage, 1031).Text(u"1.1.").Prop(cpLanguage, 1033)
        .Code(icMarkEnd, date->Handle)
        .Code(icMarkStart, mark->Handle).Text(u"b").Code(icMarkEnd, mark->Handle)
        .Code(icMarkStart, hidden->Handle).Text(u"h").Code(icMarkEnd, hidden->Handle)
        .Finish();
    Doc->SetFlag(dfFieldIndexStale, true);
    std::string body = Body(SaveToMemory(Doc.Doc));
    EXPECT_NE(body.find("{{\\field{\\*\\fldinst{\\f0  PAGE }}{\\fldrslt{\\f0 3}}}}"), std::string::npos) << body;
    EXPECT_EQ(body.find("SYM}"), std::string::npos) << body;
    EXPECT_NE(body.find("{\\*\\fldinst{\\f0\\lang1031  DATE }}"), std::string::npos) << body;
    // The result's language is given back after the field, before the bookmark.
    EXPECT_NE(body.find("1.1.}}}}\\lang1031{\\*\\bkmkstart here}\\lang1033 b{\\*\\bkmkend here}"), std::string::npos)
        << body;
    EXPECT_EQ(body.find("_Hidden"), std::string::npos);

    // Without markers only the content between them is written.
    std::string plain = Body(SaveToMemory(Doc.Doc, sfNoMarkers));
    EXPECT_EQ(plain.find("\\field"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("bkmk"), std::string::npos) << plain;
    EXPECT_NE(plain.find("3SYM"), std::string::npos) << plain;

    // A range that ends inside a field closes it at the end of the body.
    TDocRange r;
    SetDocRangeInPar(0, 0, 0, r);
    r.End.Offset = 1;
    std::string part = Body(SaveToMemory(Doc.Doc, 0, &r));
    EXPECT_NE(part.find("{\\fldrslt{\\f0 3}}}}"), std::string::npos) << part;
    EXPECT_EQ(Count(part, "{"), Count(part, "}") - 1) << part;
}

TEST_F(RtfWrite, FootnoteFollowsItsReference)
{
    // Main text with the reference, the note's body in the footnote story.
    TField* ref = NewFieldOfKind(mkNoteRef);
    TField* body = NewFieldOfKind(mkNoteBody);
    TField* noteMark = NewFieldOfKind(mkNoteMark);
    ref->Partner = body;
    body->Partner = ref;
    for (TField* f : {ref, body, noteMark}) Doc->Markers->Add(f);
    DocBuilder(Doc.Doc).Text(u"See").Code(icMarkStart, ref->Handle).Code(icSpecial, scNoteRef)
        .Code(icMarkEnd, ref->Handle).Text(u" here").Finish();
    TPar* note = NewParagraph(Doc.Doc);
    note->Format = DefaultParFormat;
    note->AppendCode(icMarkStart, body->Handle);
    note->AppendCode(icMarkStart, noteMark->Handle);
    note->AppendCode(icSpecial, scNoteRef);
    note->AppendCode(icMarkEnd, noteMark->Handle);
    note->AppendText(u" Note text.");
    note->AppendCode(icMarkEnd, body->Handle);
    note->AppendCode(icSpecial, scParMark);
    Doc->Paragraphs->Add(note);
    Doc->StorySize[stFootnotes] = 1;
    Doc->SetFlag(dfFieldIndexStale, true);
    std::string rtf = SaveToMemory(Doc.Doc);
    std::string b = Body(rtf);
    EXPECT_NE(b.find("See{\\cs1\\chftn{\\footnote\\pard\\plain\\f0\\fs24{\\cs1\\chftn} Note text.\r\n}} here"),
              std::string::npos)
        << b;
    EXPECT_NE(rtf.find("\\fet0{\\*\\ftnsep\\pard\\plain\\chftnsep\\par}"), std::string::npos) << rtf;
}

// The reference's superscript stays in the reference's group, as other writers put it: a reader
// that ignores \nosupersub, or takes the sheet's \* entries for its default style, must not
// raise the rest of the text.
TEST_F(RtfWrite, NoteReferenceFormattingStaysInItsGroup)
{
    TField* ref = NewFieldOfKind(mkNoteRef);
    TField* body = NewFieldOfKind(mkNoteBody);
    TField* noteMark = NewFieldOfKind(mkNoteMark);
    ref->Partner = body;
    body->Partner = ref;
    for (TField* f : {ref, body, noteMark}) Doc->Markers->Add(f);
    // The stream as inserting a note makes it: the superscript inside the markers.
    DocBuilder(Doc.Doc).Text(u"Before").Par().Text(u"See").Code(icMarkStart, ref->Handle).Prop(cpVertScript, 1)
        .Code(icSpecial, scNoteRef).Code(icMarkEnd, ref->Handle).Prop(cpVertScript, 0).Text(u" here").Par()
        .Text(u"After").Finish();
    TPar* note = NewParagraph(Doc.Doc);
    note->Format = DefaultParFormat;
    note->AppendCode(icMarkStart, body->Handle);
    note->AppendCode(icMarkStart, noteMark->Handle);
    note->AppendCode(cpVertScript, 1);
    note->AppendCode(icSpecial, scNoteRef);
    note->AppendCode(icMarkEnd, noteMark->Handle);
    note->AppendCode(cpVertScript, 0);
    note->AppendText(u" Note text.");
    note->AppendCode(icMarkEnd, body->Handle);
    note->AppendCode(icSpecial, scParMark);
    Doc->Paragraphs->Add(note);
    Doc->StorySize[stFootnotes] = 1;
    Doc->SetFlag(dfFieldIndexStale, true);
    const std::string rtf = SaveToMemory(Doc.Doc);
    const std::string b = Body(rtf);
    EXPECT_NE(b.find("See{\\cs1\\super\\chftn{\\footnote\\pard\\plain\\f0\\fs24{\\cs1\\super\\chftn} Note text.\r\n}} here"),
              std::string::npos)
        << b;
    EXPECT_EQ(b.find("\\nosupersub"), std::string::npos) << b;
    EXPECT_EQ(Count(b, "{"), Count(b, "}") - 1) << b;
    // The plain entry closes the sheet, after the superscript ones.
    EXPECT_NE(rtf.find("Endnote Reference;}{\\*\\cs0\\additive Default Paragraph Font;}}"), std::string::npos) << rtf;

    // Our reader rebuilds the same text and formats.
    ScopedDoc back;
    ASSERT_TRUE(OpenRtfText(back.Doc, rtf));
    const int32_t see = 1;
    ASSERT_GT(back->ParCount(), see);
    for (int32_t offset : {1, 6}) {
        TCharFormat f;
        GetCharFormatAt(*back.Doc, see, offset, f);
        EXPECT_TRUE(f[cpVertScript] == PropUndefined || f[cpVertScript] == 0) << offset;
    }
    TCharFormat mark;
    GetCharFormatAt(*back.Doc, see, 4, mark);
    EXPECT_EQ(mark[cpVertScript], 1);

    if (!HaveProgram("pandoc")) GTEST_SKIP() << "pandoc not installed: its reading is not checked";
    const std::string dir = ScratchDir() + "/pandoc-note";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/note.rtf";
    ASSERT_TRUE(SaveToFile(Doc.Doc, path));
    ASSERT_EQ(RunProgram({"timeout", "120", "pandoc", "-f", "rtf", "-t", "native", "-o", dir + "/note.native", path}), 0);
    const std::string native = ReadBytes(dir + "/note.native");
    EXPECT_NE(native.find("Note"), std::string::npos) << native;
    EXPECT_NE(native.find("Str \"here\""), std::string::npos) << native;
    EXPECT_NE(native.find("Str \"After\""), std::string::npos) << native;
    EXPECT_EQ(native.find("Superscript"), std::string::npos) << native;
}

TEST_F(RtfWrite, ListTableAndListText)
{
    TAutoList* list = NewAutoList();
    Doc->Lists->Add(list);
    list->Levels[0].LevelText = std::u16string(u"\0.\1.", 4);
    list->Levels[0].NumberStyle = nsDecimal;
    TParFormat f = DefaultParFormat;
    SetParAttr(f, ppList, list->Handle);
    SetParAttr(f, ppFirstIndent, -360);
    SetParAttr(f, ppLeftIndent, 720);
    Doc->Par(0)->Format = f;
    TPar* label = NewParagraph(Doc.Doc);
    label->Flags |= pfLabel;
    label->AppendText(u"1.");
    label->AppendCode(icSpecial, scTab);
    Doc->Par(0)->LabelPar = label;
    DocBuilder(Doc.Doc).Text(u"Item").Finish();
    std::string rtf = SaveToMemory(Doc.Doc);
    EXPECT_NE(rtf.find("{\\leveltext \\'04\\'00.\\'01.;}{\\levelnumbers\\'01\\'03;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\listoverride\\listid65536\\listoverridecount0\\ls1}"), std::string::npos) << rtf;
    std::string body = Body(rtf);
    // A list tab stop at the left indent is added for the writing only.
    EXPECT_NE(body.find("\\fi-360\\li720\\jclisttab\\tx720\\ls1\\ilvl0{\\listtext\\pard\\plain\\f0\\fs24 1.\\tab}Item"),
              std::string::npos)
        << body;
}

TEST_F(RtfWrite, PartialTableRowStartsAtTheLeft)
{
    // One row of four cells: cells are paragraphs ending in cell ends, then the row-end paragraph.
    auto rowOwner = std::make_unique<TTableRow>();
    TTableRow* row = rowOwner.get();
    InitTableRowData(row->Data(), 4);
    row->Left = 0;
    for (int c = 0; c < 4; ++c) row->Cells[c].RightEdge = 2000 * (c + 1);
    row->PreferredWidth = 5000;
    TParFormat cellFormat = TableParFormat;
    Doc->Par(0)->Format = cellFormat;
    DocBuilder b(Doc.Doc);
    for (int c = 0; c < 4; ++c) {
        b.Text(U("c" + std::to_string(c))).Code(icCellEnd, 0);
        TPar* p = NewParagraph(Doc.Doc);
        p->Format = cellFormat;
        Doc->Paragraphs->Add(p);
        ++Doc->StorySize[stMain];
        b.Cur = p;
    }
    b.Code(icRowEnd, row->Handle);
    TPar* after = NewParagraph(Doc.Doc);
    after->Format = DefaultParFormat;
    after->AppendText(u"after");
    after->AppendCode(icSpecial, scParMark);
    Doc->Paragraphs->Add(after);
    ++Doc->StorySize[stMain];
    ClearTableCaches(*Doc.Doc);

    std::string whole = Body(SaveToMemory(Doc.Doc));
    EXPECT_NE(whole.find("\\trowd\\trgaph0\\trleft0\\trftsWidth2\\trwWidth5000"), std::string::npos) << whole;
    EXPECT_EQ(Count(whole, "\\cellx"), 4u);
    EXPECT_NE(whole.find("c3\\cell\r\n\\row"), std::string::npos) << whole;

    TDocRange r;
    SetDocRange(1, 0, 2, 3, r);
    std::string part = Body(SaveToMemory(Doc.Doc, 0, &r));
    EXPECT_EQ(Count(part, "\\cellx"), 2u) << part;
    EXPECT_NE(part.find("\\cellx2000"), std::string::npos);
    EXPECT_NE(part.find("\\cellx4000"), std::string::npos);
    EXPECT_EQ(part.find("\\trwWidth"), std::string::npos);
    EXPECT_EQ(part.find("\\cellx6000"), std::string::npos);
    // A range ending in a cell closes the row, unless the flags say otherwise.
    EXPECT_NE(part.find("c2\\cell\\row\\pard\\par"), std::string::npos) << part;
    std::string noPar = Body(SaveToMemory(Doc.Doc, sfNoRowClose, &r));
    EXPECT_NE(noPar.find("c2\\cell\\row\\pard\r\n"), std::string::npos) << noPar;
    std::string noRow = Body(SaveToMemory(Doc.Doc, sfNoParAfterRow, &r));
    EXPECT_NE(noRow.find("c2\\cell\r\n"), std::string::npos) << noRow;
    FreeTableCaches(*Doc.Doc);
}

TEST_F(RtfWrite, SectionPropertiesFirstAndLater)
{
    UpdateSectionRanges(*Doc.Doc);
    auto* second = new TSection(Doc.Doc);
    second->SetDefaults();
    TSection* first = Doc->Sections.At(0);
    second->PageSetup = first->PageSetup;
    second->PageSetup.LeftMargin = first->PageSetup.LeftMargin + 100;
    first->Format.BreakKind = 0;
    Doc->Sections->Add(second);
    DocBuilder(Doc.Doc).Text(u"one").Code(icSectionEnd, first->Handle);
    TPar* p = NewParagraph(Doc.Doc);
    p->Format = DefaultParFormat;
    p->AppendText(u"two");
    p->AppendCode(icSpecial, scParMark);
    Doc->Paragraphs->Add(p);
    ++Doc->StorySize[stMain];
    Doc->SetFlag(dfSectionRangesStale, true);
    std::string rtf = SaveToMemory(Doc.Doc);
    EXPECT_NE(rtf.find("\\paperw" + std::to_string(first->PageSetup.Width) + "\\paperh"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\margl"), std::string::npos);
    size_t sect = rtf.find("\\sect\\sectd");
    ASSERT_NE(sect, std::string::npos) << rtf;
    std::string later = rtf.substr(sect);
    EXPECT_NE(later.find("\\marglsxn" + std::to_string(second->PageSetup.LeftMargin)), std::string::npos) << later;
    EXPECT_EQ(later.find("\\pgwsxn"), std::string::npos) << later;
    EXPECT_NE(later.find("\\sbknone"), std::string::npos) << later;
}

TEST_F(RtfWrite, RoundTripGivesTheSameModel)
{
    const char* fixtures[] = {
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\colortbl;\\red192\\green0\\blue0;}"
        "\\pard\\qj\\fi-200\\li400\\sb120\\sa60 Plain {\\b bold} {\\i\\cf1 red italic} caf\\'e9 \\u8364?\\par"
        "\\pard\\qc\\keepn\\tqr\\tldot\\tx5000 Centre\\tab right\\line next\\par"
        "\\pard\\brdrt\\brdrs\\brdrw15\\brsp40 \\cbpat1 Boxed {\\ul under}{\\strike s}{\\super 2}\\par}",
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 \\'c0\\'c1\\'c2 \\u1046?\\par"
        "\\pard\\sb280\\sbauto1\\expndtw-7\\up6 tight\\par}",
    };
    for (const char* fixture : fixtures) {
        SCOPED_TRACE(fixture);
        ScopedDoc first;
        ASSERT_TRUE(OpenRtfText(first.Doc, fixture));
        std::string written = SaveToMemory(first.Doc);
        ScopedDoc second;
        ASSERT_TRUE(OpenRtfText(second.Doc, written)) << written;
        EXPECT_EQ(ModelDump(first.Doc), ModelDump(second.Doc)) << written;
        // The same RTF again: the writer is stable.
        EXPECT_EQ(SaveToMemory(second.Doc), written);
    }
}

TEST_F(RtfWrite, GeneratedLongDocumentRoundTrips)
{
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}";
    for (int i = 0; i < 400; ++i)
        rtf += "\\pard\\sa120 Paragraph " + std::to_string(i) + " with {\\b bold} and {\\i italic\\'e9} text\\par\n";
    rtf += "}";
    ScopedDoc first;
    ASSERT_TRUE(OpenRtfText(first.Doc, rtf));
    std::string written = SaveToMemory(first.Doc);
    ScopedDoc second;
    ASSERT_TRUE(OpenRtfText(second.Doc, written));
    EXPECT_EQ(ModelDump(first.Doc), ModelDump(second.Doc));
    EXPECT_EQ(second->ParCount(), first->ParCount());
}

// Outside readers take what we write.
TEST_F(RtfWrite, OutsideReadersAcceptOutput)
{
    // As every document the program makes, this one has a Normal style.
    auto* styles = Doc->StyleList;
    ASSERT_NE(styles, nullptr);
    auto* normal = new TStyle(styles);
    normal->Name = u"Normal";
    normal->BuiltInId = 0;
    SetCharFormatUndefined(normal->CharFormat);
    SetParFormatUndefined(normal->ParFormat);
    styles->AddStyle(normal);
    DocBuilder(Doc.Doc)
        .Text(u"First paragraph caf\u00e9").Par()
        .Prop(cpBold, 1).Text(u"Second").Prop(cpBold, 0).Text(u" with \u0416 and \u4e2d").Par()
        .Text(u"Third").Finish();
    std::string dir = ScratchDir() + "/outside";
    std::filesystem::create_directories(dir);
    std::string path = dir + "/doc.rtf";
    ASSERT_TRUE(SaveToFile(Doc.Doc, path));
    bool ran = false;
    if (zrv::test::HaveProgram("unrtf")) {
        ran = true;
        EXPECT_EQ(RunProgram({"timeout", "120", "unrtf", "--text", path}, {}, dir), 0);
    }
    if (zrv::test::HaveProgram("pandoc")) {
        ran = true;
        EXPECT_EQ(RunProgram({"timeout", "120", "pandoc", "-f", "rtf", "-t", "plain", path, "-o", dir + "/pandoc.txt"}), 0);
    }
    if (zrv::test::HaveProgram("soffice")) {
        ran = true;
        ASSERT_EQ(RunProgram({"timeout", "300", "soffice", "-env:UserInstallation=file://" + dir + "/profile", "--headless",
                              "--convert-to", "txt:Text", "--outdir", dir, path}),
                  0);
        std::string text = ReadBytes(dir + "/doc.txt");
        EXPECT_NE(text.find("First paragraph caf\xc3\xa9"), std::string::npos) << text;
        EXPECT_NE(text.find("Second with \xd0\x96 and \xe4\xb8\xad"), std::string::npos) << text;
        EXPECT_NE(text.find("Third"), std::string::npos) << text;
    }
    if (!ran) GTEST_SKIP() << "none of unrtf, pandoc or soffice is installed";
}

}
