// The Reveal formatting tool: the report's scope, its categories on small
// documents, the direct-formatting report, the comparison of two
// fragments, and document names that cannot plant markup.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <vector>

#include "commands/Command.h"
#include "commands/ObjectBand.h"
#include "commands/ReferenceCommands.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/Undo.h"
#include "editing/Hooks.h"
#include "foundation/HyperBox.h"
#include "foundation/Options.h"
#include "formats/native/FontRefs.h"
#include "layout/FormattingCensus.h"
#include "shell/ControlBoard.h"
#include "shell/HighlightLayers.h"
#include "shell/RevealLinks.h"
#include "shell/RevealPanel.h"
#include "platform/vcl/StdCtrls.h"
#include "resources/CommandIds.h"
#include "shell/RevealReport.h"
#include "tests/shell/ShellFixture.h"

using namespace zrv::test;

namespace {

// The outer group stays open here; OpenRtf appends the body and the closing brace. The numbers of
// the styles return in the expected keys, such as style/1 for Heading 1. No body uses style 3,
// which keeps it in the list of unused styles.
const std::string RtfHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}{\\f1 Liberation Sans;}}"
                            "{\\stylesheet{\\s0 Normal;}{\\s1\\b Heading 1;}{\\s2 Quote;}{\\s3 Unused;}}\\f0\\fs24 ";

// Turns the box's control characters into visible text, so that expected reports can be written as
// plain strings. A link becomes [id:text], an inactive one {id:text}, and a data key <key>. Links
// and data must be closed by the same character that opened them.
std::string Readable(const std::u16string& markup)
{
    std::string out;
    for (size_t i = 0; i < markup.size(); ++i) {
        const char16_t c = markup[i];
        switch (c) {
        case hbLink: case hbInactiveLink: {
            const size_t close = markup.find(c, i + 1);
            // The id starts two characters after the opening one. For \x01\x02 66 \x03 X \x01,
            // written without the spaces, the id is cut from index 2 to 4 and the text from 5 to
            // 6, which gives [66:X]. The text is converted by a recursive call, because it can
            // hold keys, bold marks and glyphs of its own.
            const size_t idEnd = markup.find(hbIdEnd, i);
            out += c == hbLink ? "[" : "{";
            out += zrv::platform::Utf16ToUtf8(markup.substr(i + 2, idEnd - i - 2)) + ":" +
                   Readable(markup.substr(idEnd + 1, close - idEnd - 1));
            out += c == hbLink ? "]" : "}";
            // The loop's own step then passes the closing character, which would otherwise be
            // taken for the start of another link.
            i = close;
            break;
        }
        case hbData: {
            const size_t close = markup.find(hbData, i + 1);
            out += "<" + zrv::platform::Utf16ToUtf8(markup.substr(i + 1, close - i - 1)) + ">";
            i = close;
            break;
        }
        case hbGlyph: case hbTextColor: case hbBackColor: {
            size_t j = i + 1;
            while (j < markup.size() && markup[j] >= u'0' && markup[j] <= u'9')
                ++j;
            out += c == hbGlyph ? "g" : c == hbTextColor ? "c" : "b";
            out += zrv::platform::Utf16ToUtf8(markup.substr(i + 1, j - i - 1));
            // The character after the digits ends the number. Leaving the index on it makes the
            // loop skip it, so glyph 19 reads as g19 with nothing behind it.
            i = j;
            break;
        }
        // Bold and grey are toggles: the same character starts and ends the stretch, so bold text
        // reads as *text*.
        case hbBold: out += '*'; break;
        case hbGreyToggle: out += '~'; break;
        case hbExpanded: out += "(-)"; break;
        case hbCollapsed: out += "(+)"; break;
        case hbChecked: out += "[x]"; break;
        case hbUnchecked: out += "[ ]"; break;
        case hbSeparator: out += "---"; break;
        case hbLineBreak: out += '\n'; break;
        case hbNbsp: out += '_'; break;
        case hbIndent1: out += "{>"; break;
        case hbIndent2: out += "<}"; break;
        case hbCentre: out += "|"; break;
        default:
            // A control character without a case above shows as a backslash and its decimal code,
            // so stray markup is seen in a failed comparison instead of vanishing.
            if (c < 32)
                out += "\\" + std::to_string(int(c));
            else
                out += zrv::platform::Utf16ToUtf8(std::u16string(1, c));
        }
    }
    return out;
}

// Lets two texts be compared when the order of their lines may differ. The piece after the last
// line feed is added behind the loop, so a text without any line feed gives one line and one that
// ends in a line feed gives an empty last piece.
std::vector<std::string> SortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    lines.push_back(text.substr(from));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The key of the whole-document run of a font.
std::u16string FontKey(const std::u16string& face)
{
    // The number is looked up when the key is needed, because it depends on the fonts registered
    // so far. Call this once a document that uses the font is open.
    return u"font/0/" + zrv::platform::Utf8ToUtf16(std::to_string(FindRegFontHandle(face, -1))) + u"/0";
}

// Runs the report tests on the shell fixture with default census options. CensusOptions is global,
// so the values found at the start are saved and put back; a test can set WholeDocument or
// StyleRelative freely. OpenRtf makes the document and Report gives its report as readable text.
class RevealReportTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        saved = CensusOptions;
        CensusOptions = {};
    }
    void TearDown() override
    {
        CensusOptions = saved;
        ShellTest::TearDown();
    }
    TDoc* OpenRtf(const std::string& body)
    {
        // Kept across tests, so that no two documents of a run share a file name.
        static int serial = 0;
        // A failed open is recorded but doesn't end the function, since the asserting form can't
        // be used in one that returns a value. The caller then gets whatever document is active.
        EXPECT_TRUE(Open(Write("reveal" + std::to_string(++serial) + ".rtf", RtfHead + body + "}")));
        return GetActiveDoc();
    }
    // Font numbers depend on which fonts earlier cases registered: the keys
    // show them as "F".
    std::string Report(TDoc* doc)
    {
        return std::regex_replace(Readable(BuildRevealOrCompareText(*doc, open, nullptr)),
                                  std::regex("font/0/[0-9]+/"), "font/0/F/");
    }
    // The boards show with the Reveal formatting tool.
    static TViewOptions& ShowRevealTool()
    {
        // This changes the live options themselves and doesn't restore them. The caller gets the
        // same object, so flags it sets later take effect in the program.
        TViewOptions& v = *LiveOptions().View;
        v.ControlBoard[0] = 1;
        v.ControlBoard[1] = 0;
        v.CBTab = ctReveal;
        v.DisCBTabs = v.CBTabs2 = 0;
        return v;
    }
    TCensusOptions saved;
    // The keys of the lists shown expanded. It starts empty in each test, so lists of runs are
    // closed unless a test adds a key.
    std::set<std::u16string> open;
};

// Expected offsets are counted in this text. In paragraph 1 "Plain" is 0 to 5, "italic" 6 to 12,
// "and" 13 to 16 and "sans" 17 to 21, with the tab at 21. Paragraph 0 is the five letters of
// "Title", and paragraph 2 the seven characters of "A quote".
const std::string Body = "\\pard\\s1{\\b Title}\\par\\pard\\s0 Plain {\\i italic} and {\\f1 sans}\\tab more\\par"
                         "\\pard\\s2 A quote\\par";

// The category's lines, from the one after its header to the separator.
std::string Category(const std::string& report, const std::string& name)
{
    const size_t header = report.find(":" + name + "}:*\n");
    if (header == std::string::npos)
        return "<none>";
    const size_t from = report.find('\n', header) + 1;
    // The last category has no separator behind it and runs to the end of the report.
    const size_t to = report.find("\n---\n", from);
    return report.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

TEST_F(RevealReportTest, TheScopeIsTheDocumentTheSelectionOrOneCharacterEitherSideOfTheCaret)
{
    TDoc* doc = OpenRtf(Body);
    // Equal offsets stand for a caret. It takes one character on each side, cut off at the
    // paragraph's start, while the paragraph's end counts as a position of its own: at offset 5 of
    // "Title" the range is 4 to 6. For the same reason the whole document ends at offset 8 of a
    // paragraph with seven characters.
    struct Case {
        const char* Name;
        bool Whole;
        int32_t Par, From, To;
        int Scope;
        TDocRange Expected;
    } cases[] = {
        {"inside a word", false, 1, 2, 2, rsCaret, {{1, 1}, {1, 3}}},
        {"at the paragraph's start", false, 1, 0, 0, rsCaret, {{1, 0}, {1, 1}}},
        {"at the paragraph's end", false, 0, 5, 5, rsCaret, {{0, 4}, {0, 6}}},
        {"a selection", false, 1, 0, 5, rsSelection, {{1, 0}, {1, 5}}},
        {"the whole document", true, 1, 2, 2, rsDocument, {{0, 0}, {2, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.From == c.To)
            MoveCaretTo(*doc, TDocPos{c.Par, c.From}, 0);
        else
            SetSelection(*doc, c.Par, c.From, 0, c.To, c.Par);
        // No scope has been reported yet; the start value makes a result that was never written
        // stand out.
        int scope = -1;
        TCompoundFragment f;
        ASSERT_TRUE(RevealScopeOf(*doc, c.Whole, scope, f));
        EXPECT_EQ(scope, c.Scope);
        // The reads below need exactly one range, so a wrong count ends the test here.
        ASSERT_EQ(f.Count(), 1);
        EXPECT_EQ(f.GetRange(0).Start.Par, c.Expected.Start.Par);
        EXPECT_EQ(f.GetRange(0).Start.Offset, c.Expected.Start.Offset);
        EXPECT_EQ(f.GetRange(0).End.Par, c.Expected.End.Par);
        EXPECT_EQ(f.GetRange(0).End.Offset, c.Expected.End.Offset);
    }
}

TEST_F(RevealReportTest, HeadersAndFootersAreReportedInTheirOwnScopeWhileEdited)
{
    TDoc* doc = OpenRtf("{\\header \\pard {\\b Head}\\par}{\\footer \\pard {\\i Foot}\\par}\\pard Plain body\\par");
    CensusOptions.WholeDocument = true;
    int scope = -1;
    TCompoundFragment f;
    // The document is its text with the notes: the header's bold and the
    // footer's italic are not part of it.
    ASSERT_TRUE(RevealScopeOf(*doc, true, scope, f));
    EXPECT_EQ(scope, rsDocument);
    std::string r = Report(doc);
    EXPECT_EQ(r.find("bold"), std::string::npos) << r;
    EXPECT_EQ(r.find("italic"), std::string::npos) << r;
    struct Step {
        int32_t Command;
        int Scope;
        const char* Includes;
        const char* Format;
    };
    // The same request for the whole document gives a different scope once a header or footer is
    // being edited. Each step must then find the format that was missing from the document's own
    // report.
    for (const Step s : {Step{7200, rsHeader, "The active header", "bold"},
                         Step{7350, rsFooter, "The active footer", "italic"}}) {
        SCOPED_TRACE(s.Includes);
        ASSERT_TRUE(ExecuteCommand(s.Command));
        ASSERT_TRUE(RevealScopeOf(*doc, true, scope, f));
        EXPECT_EQ(scope, s.Scope);
        // Entering the header or footer edits nothing in the text, so the change is announced
        // before the next report is built.
        NoteRevealChanged(*doc);
        r = Report(doc);
        EXPECT_NE(r.find(s.Includes), std::string::npos) << r;
        EXPECT_NE(r.find(s.Format), std::string::npos) << r;
        EXPECT_EQ(r.find("Plain"), std::string::npos) << r;
    }
    // After this command the request covers the document again.
    ASSERT_TRUE(ExecuteCommand(7410));
    ASSERT_TRUE(RevealScopeOf(*doc, true, scope, f));
    EXPECT_EQ(scope, rsDocument);
}

TEST_F(RevealReportTest, TheWholeDocumentReportListsRunsStylesLanguageAndObjects)
{
    TDoc* doc = OpenRtf(Body);
    CensusOptions.WholeDocument = true;
    const std::string r = Report(doc);
    EXPECT_EQ(r.rfind("[50:[ ]] Report only direct formatting", 0), 0u) << r;
    // Nothing is common to the whole text but what the defaults say; the runs follow by property and value.
    // Nothing is common to the whole text but what the defaults say; the runs follow by property and value
    // (the two fonts by their numbers, which earlier cases may have given in either order).
    EXPECT_EQ(SortedLines(Category(r, "Font formatting")),
              SortedLines("\n[200:<font/0/F/0>*1* fragment] formatted with [5000:<font/0/F/0>font: Liberation Sans]\n"
                          "[200:<font/0/F/0>*2* fragments] formatted with [5000:<font/0/F/0>font: Liberation Serif]"
                          "_[7000:<font/0/F/0>g19]\n"
                          "[200:<font/2/0/0>*1* fragment] formatted with [5000:<font/2/0/0>not bold]\n"
                          "[200:<font/2/1/0>*1* fragment] formatted with [5000:<font/2/1/0>bold]\n"
                          "[200:<font/3/0/0>*2* fragments] formatted with [5000:<font/3/0/0>not italic]"
                          "_[7000:<font/3/0/0>g19]\n"
                          "[200:<font/3/1/0>*1* fragment] formatted with [5000:<font/3/1/0>italic]"))
        << r;
    // Sorting has thrown the order away, so the order of the properties is checked separately.
    EXPECT_LT(r.find("not bold"), r.find("not italic"));
    // Each used style covers one paragraph and so counts one fragment. The unused style has no
    // fragments to select and stands in a list of its own with different links.
    EXPECT_EQ(Category(r, "Styles"),
              "\nThe document includes:\n[200:<style/0>*1* fragment] [70:0:<style/0>Normal]\n"
              "[200:<style/1>*1* fragment] [70:1:<style/1>Heading 1]\n[200:<style/2>*1* fragment] [70:2:<style/2>Quote]"
              "\n\n   [6:(-)]*{6:Unused styles}:*\n[61:3:<style/3>Unused]_[65:3:<style/3>g17]\n\n"
              "[66:Delete all unused styles]");
    // The links are collected only when the caller passes an object for them; Report passes none.
    TRevealLinks links;
    BuildRevealOrCompareText(*doc, open, &links);
    EXPECT_EQ(links.MarkedStyles, std::vector<std::u16string>{u"Unused"}) << "what link 66 deletes";
    EXPECT_EQ(Category(r, "Language"),
              "\nThe document is marked as belonging to the [11000:English_(United_States)] language.");
    EXPECT_EQ(Category(r, "Objects and special characters"), "\n   [1004:<obj/4>tab characters: *1*]");
    // An open list shows one link per range.
    open.insert(FontKey(u"Liberation Serif"));
    NoteRevealChanged(*doc);
    EXPECT_NE(Report(doc).find("[7001:<font/0/F/0>g20]\n      [8000:<font/0/F/0#1>#*1*]_[9000:<font/0/F/0#1>g16] "
                               "[8000:<font/0/F/0#2>#*2*]_[9000:<font/0/F/0#2>g16]"),
              std::string::npos);
}

TEST_F(RevealReportTest, TheDirectOnlyReportGroupsRunsByParagraphStyle)
{
    TDoc* doc = OpenRtf(Body);
    CensusOptions.WholeDocument = true;
    CensusOptions.StyleRelative = true;
    const std::string r = Report(doc);
    EXPECT_EQ(r.rfind("[50:[x]]", 0), 0u);
    const std::string font = Category(r, "Font formatting");
    // One group per style, each opened by its style's name.
    size_t at = 0;
    // Each search starts behind the previous group's heading, so the groups must come in this
    // order, which is that of the style numbers and not of the paragraphs.
    for (const char* style : {"Normal", "Heading 1", "Quote"}) {
        SCOPED_TRACE(style);
        at = font.find(std::string("\nThe *[10500:<style/") , at);
        ASSERT_NE(at, std::string::npos) << font;
        EXPECT_NE(font.find(std::string(">") + style + "]* [10500:", at), std::string::npos);
        // Steps past the heading just found; otherwise the next search would find the same one
        // again.
        ++at;
    }
    // A run of direct formatting has two more links behind its format, 6000 and 6200, which the
    // full report doesn't show.
    EXPECT_NE(font.find("[200:<font/3/1/0>*1* fragment] formatted with [5000:<font/3/1/0>italic]_[6000:3:<font/3/1/0>g15]"
                        "_[6200:3:<font/3/1/0>g18]"),
              std::string::npos)
        << font;
    EXPECT_EQ(Category(r, "Paragraph formatting"),
              "~\nNo direct paragraph formatting. The paragraph formatting of the document completely corresponds to "
              "the paragraph formatting of the associated paragraph style(s).~");
    // The styles are read from the paragraphs, which the census leaves out here.
    EXPECT_NE(Category(r, "Styles").find("[70:1:<style/1>Heading 1]"), std::string::npos);
}

TEST_F(RevealReportTest, AStyleWhoseParagraphsAreAllDirectlyFormattedSaysSoFirst)
{
    // Both Quote paragraphs are italic from end to end and only one word is bold. The Normal
    // paragraph is italic in part, so one document covers both kinds of group.
    TDoc* doc = OpenRtf("\\pard\\s2{\\i A {\\b quote}}\\par\\pard\\s2{\\i Another}\\par\\pard\\s0 Plain {\\i it}\\par");
    CensusOptions.WholeDocument = true;
    CensusOptions.StyleRelative = true;
    const std::string font = Category(Report(doc), "Font formatting");
    const size_t quote = font.find(">Quote]* [10500:<style/2>paragraphs] are c");
    ASSERT_NE(quote, std::string::npos) << font;
    // The searches start at the Quote heading, because the Normal group before it contains an
    // italic entry too. A search from the beginning would find that one.
    const size_t entirely = font.find("entirely formatted", quote);
    const size_t italic = font.find("italic]", quote);
    const size_t also = font.find("\n\nThe *Quote* paragraphs are also partially formatted with the following direct formatting:",
                                  quote);
    const size_t bold = font.find("bold]", quote);
    ASSERT_NE(entirely, std::string::npos) << font;
    ASSERT_NE(also, std::string::npos) << font;
    EXPECT_LT(italic, also) << "the italic covers every Quote paragraph";
    EXPECT_LT(also, bold) << "the bold covers a part only";
    // The Normal paragraph is only partly italic.
    const size_t normal = font.find(">Normal]* [10500:<style/0>paragraphs]");
    ASSERT_NE(normal, std::string::npos) << font;
    const size_t normalAlso = font.find("The *Normal* paragraphs are also partially formatted", normal);
    const size_t normalItalic = font.find("italic]", normal);
    // For Normal the italic stands behind the "also partially" sentence, where for Quote it stands
    // in front of it. The last check keeps this match inside the Normal group.
    EXPECT_LT(normalAlso, normalItalic) << font;
    EXPECT_LT(normalItalic, quote) << font;
}

TEST_F(RevealReportTest, TheCaretReportNamesItsStyleAndFormat)
{
    TDoc* doc = OpenRtf(Body);
    // Offset 8 lies inside "italic", so the characters on both sides of the caret have the same
    // format and the report can state it in one sentence.
    MoveCaretTo(*doc, TDocPos{1, 8}, 0);
    // The current format is brought up to date after the caret has moved and before the report is
    // built.
    UpdateCurrentFormat(*doc, doc->Caret, true);
    const std::string r = Report(doc);
    EXPECT_EQ(Category(r, "Font formatting"),
              "\nThe text at current cursor position is formatted with [4900:font: Liberation Serif, italic].");
    // The unused styles belong to the document and not to the caret, so they are listed in this
    // scope too.
    EXPECT_EQ(Category(r, "Styles"),
              "\nThe text at the current cursor position is formatted with the *[60:0:Normal]* style.\n\n"
              "   [6:(-)]*{6:Unused styles}:*\n[61:3:<style/3>Unused]_[65:3:<style/3>g17]\n\n[66:Delete all unused styles]");
    EXPECT_EQ(Category(r, "Objects and special characters"),
              "~\nThe text at current cursor position contains no objects or special characters.~");
}

TEST_F(RevealReportTest, NamesFromTheDocumentCannotPlantLinks)
{
    TDoc* doc = OpenRtf(Body);
    CensusOptions.WholeDocument = true;
    // A style named so that its text would read as link 66 "Delete all unused styles".
    doc->StyleList->Style(2)->Name = u"Q\x01\x02" u"66\x03" u"X\x01";
    // With no display name the report has only the planted name to show.
    doc->StyleList->Style(2)->DisplayName.clear();
    NoteRevealChanged(*doc);
    const std::u16string text = BuildRevealOrCompareText(*doc, open, nullptr);
    // Each of the four control characters has become a space, so Q, 66 and X remain as plain text.
    // The checks after this one confirm that the name stays inside its own link 70.
    EXPECT_NE(text.find(u"Q  66 X "), std::u16string::npos);
    const std::string r = Readable(text);
    EXPECT_EQ(r.find("[66:X]"), std::string::npos);
    EXPECT_NE(r.find("[70:2:<style/2>Q  66 X ]"), std::string::npos) << r;
}

TEST_F(RevealReportTest, CompareStepsAndResults)
{
    TDoc* doc = OpenRtf(Body);
    // The comparison is kept with the document and returned by reference, so setting its state
    // here changes what the next report shows. State 1 asks for the first fragment, 2 for the
    // second, and 3 shows the result.
    TFormatComparison& c = FormatComparisonOf(*doc);
    c.State = 1;
    std::string r = Report(doc);
    // Nothing is selected yet, so OK is grey text without a link and only Cancel can be clicked.
    // The inner brackets are the button's own text; the outer ones come from Readable.
    EXPECT_EQ(r, "\nPlease select the *first fragment* in the document whose formatting you would like to compare, then "
                 "click the *OK* button below.\n\nOr click the *Cancel* button below to cancel comparing formatting."
                 "\n\n\n|\n*~[    OK    ]~   [20001:[  Cancel  ]]*");
    // With a selection to record, OK becomes link 20000.
    SetSelection(*doc, 1, 0, 0, 5, 1);
    EXPECT_NE(Report(doc).find("*[20000:[    OK    ]]   [20001:[  Cancel  ]]*"), std::string::npos);
    // The first fragment recorded.
    c.Fragments[0] = NewCompoundFragment();
    c.Fragments[0]->SetSingleRange(1, 0, 1, 5);
    c.State = 2;
    r = Report(doc);
    EXPECT_EQ(r.rfind("\nThe [200:<cmp/1>first selection fragment] has been recorded.\n\nPlease select the *second "
                      "fragment*",
                      0),
              0u)
        << r;
    // Both: "Plain" and "and" are formatted alike, "Title" differs from "Plain".
    struct Case {
        const char* Name;
        TDocRange First, Second;
        const char* Expected;
    } cases[] = {
        {"alike", {{1, 0}, {1, 5}}, {{1, 13}, {1, 16}},
         "\nThe selected [200:<cmp/1>fragment_*#1*] and [200:<cmp/2>fragment_*#2*] are identically formatted."
         "\n\n\n|\n*[20001:[  Close  ]]*"},
        {"different", {{0, 0}, {0, 5}}, {{1, 0}, {1, 5}},
         "\n*Formatting differences:*\n\nThe [200:<cmp/1>fragment *#1*] is formatted with [5000:bold], "
         "[6350:outline level: 1], [70:the \"Heading 1\" style].{>\n[20005:1:*Apply the above formatting to the "
         "fragment #2.*]<}\n\nThe [200:<cmp/2>fragment *#2*] is formatted with [5000:not bold], [6350:outline level: "
         "body text], [70:the \"Normal\" style].{>\n[20005:2:*Apply the above formatting to the fragment #1.*]<}"
         "\n\n\n|\n*[20001:[  Close  ]]*"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        for (int i = 0; i < 2; ++i) {
            const TDocRange& range = i ? k.Second : k.First;
            // The first fragment exists already from the step above and the second is made in the
            // first round. Later rounds only give them new ranges.
            c.Fragments[i] = c.Fragments[i] ? c.Fragments[i] : NewCompoundFragment();
            c.Fragments[i]->SetSingleRange(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset);
        }
        // The result is asked for only when both fragments are in place.
        c.State = 3;
        EXPECT_EQ(Report(doc), k.Expected);
    }
}

TEST_F(RevealReportTest, TheComparedFormattingIsAppliedToTheOtherFragmentAsOneStep)
{
    TDoc* doc = OpenRtf(Body);
    TFormatComparison& c = FormatComparisonOf(*doc);
    const TDocRange ranges[2] = {{{0, 0}, {0, 5}}, {{1, 0}, {1, 5}}};
    for (int i = 0; i < 2; ++i) {
        c.Fragments[i] = NewCompoundFragment();
        c.Fragments[i]->SetSingleRange(ranges[i].Start.Par, ranges[i].Start.Offset, ranges[i].End.Par,
                                       ranges[i].End.Offset);
    }
    c.State = 3;
    TRevealLinks links;
    // The report is built for its links alone: they carry the differences that
    // ApplyComparedFormatting needs.
    BuildRevealOrCompareText(*doc, open, &links);
    // Reads one character property and one paragraph property, since the formatting to apply has
    // both. Offset 1 lies inside either fragment.
    auto state = [&](int32_t par) {
        TCharFormat f;
        GetCharFormatAt(*doc, par, 1, f);
        return std::pair{f[cpBold] != 0, GetParAttr(doc->Par(par)->Format, ppStyle)};
    };
    const auto title = state(0), plain = state(1);
    // If the two were equal from the start, the checks below would pass without anything being
    // applied.
    ASSERT_NE(title, plain);
    InstallEditing();
    // Undo recording must be on before the first change, or the undo below would have nothing to
    // take back.
    doc->RecordsUndo = 1;

    // Only 1 and 2 name a fragment as the source; another number is refused.
    EXPECT_FALSE(ApplyComparedFormatting(*doc, 3, links));
    ASSERT_TRUE(ApplyComparedFormatting(*doc, 1, links)) << "the first's formatting to the second";
    EXPECT_EQ(state(1), title);
    EXPECT_EQ(state(0), title);
    EXPECT_EQ(SelectionOf(*doc).GetRange(0).Start.Par, 1) << "moved to the fragment";
    // A single undo must bring back both the bold setting and the paragraph style.
    UndoStep(doc, true);
    EXPECT_EQ(state(1), plain) << "characters and paragraphs are undone as one step";

    // The links collected before the undo are used again, which works because the document is back
    // in the state they describe. This time the title loses its bold and its heading style.
    ASSERT_TRUE(ApplyComparedFormatting(*doc, 2, links)) << "the second's formatting to the first";
    EXPECT_EQ(state(0), plain);
    EXPECT_EQ(state(1), plain);
}

TEST_F(RevealReportTest, ACtrlClickMarksTheFragmentAndKeepsTheSelection)
{
    TDoc* doc = OpenRtf(Body);
    InstallEditing();
    SetSelection(*doc, 1, 0, 0, 5, 1);
    // Nothing may be marked beforehand, or the check after the click would prove nothing.
    ASSERT_FALSE(AnyLocked(*doc));
    // The two ranges lie in paragraphs 0 and 2, away from the selection in paragraph 1, so a
    // selection that moved would be noticed.
    MarkRevealFragment(*doc, {{{0, 0}, {0, 5}}, {{2, 2}, {2, 7}}});
    EXPECT_TRUE(AnyLocked(*doc));
    const TDocRange r = SelectionOf(*doc).GetRange(0);
    EXPECT_EQ(SelectionOf(*doc).Count(), 1);
    EXPECT_EQ(r.Start.Par, 1);
    EXPECT_EQ(r.End.Offset, 5);
}

TEST_F(RevealReportTest, RecordedFragmentsAreKeptInsideAShorterDocument)
{
    TDoc* doc = OpenRtf(Body);
    TCompoundFragment f;
    // Paragraph 40 and offset 900 lie far beyond the text, as when a fragment was recorded before
    // text was deleted. The end is moved to the last paragraph and its length.
    f.SetSingleRange(1, 3, 40, 900);
    ASSERT_TRUE(ClipFragmentToDocument(*doc, f));
    EXPECT_EQ(f.GetRange(0).End.Par, doc->ParCount() - 1);
    EXPECT_EQ(f.GetRange(0).End.Offset, doc->GetParLength(doc->ParCount() - 1));
    // A comparison over such fragments reads only the text there is.
    TFormatComparison& c = FormatComparisonOf(*doc);
    c.Fragments[0] = NewCompoundFragment();
    c.Fragments[0]->SetSingleRange(0, 0, 0, 5);
    c.Fragments[1] = NewCompoundFragment();
    // This fragment is handed over without being clipped first, so building the report has to cope
    // with its end in paragraph 90.
    c.Fragments[1]->SetSingleRange(2, 0, 90, 70);
    c.State = 3;
    EXPECT_NE(Report(doc).find("Formatting differences:"), std::string::npos);
}

TEST_F(RevealReportTest, TheToolBuildsNothingForAnUnchangedDocumentAndTogglesTheDirectReport)
{
    // The tool is made visible first, so that the updates below create its panel and fill it.
    ShowRevealTool();
    TDoc* doc = OpenRtf(Body);
    UpdateMainUINow();
    Settle();
    auto* panel = dynamic_cast<TRevealToolPanel*>(ToolPanel(ctReveal));
    ASSERT_TRUE(panel);
    // There is no selection, so the first choice speaks of the cursor position.
    EXPECT_EQ(panel->Scope->Items(), (std::vector<std::u16string>{u"at current cursor position", u"of whole document"}));
    // The counters are read after the interface has settled. Three more refreshes must add nothing
    // to either, as the document hasn't changed.
    const int builds = panel->Builds, texts = panel->TextBuilds;
    for (int i = 0; i < 3; ++i)
        RefreshRevealTool(panel);
    EXPECT_EQ(panel->Builds, builds);
    EXPECT_EQ(panel->TextBuilds, texts);
    panel->LinkClicked(rlDirectOnly, 0, u"", POINT{0, 0});
    EXPECT_TRUE(CensusOptions.StyleRelative);
    // The click rebuilds the box's text at once, without another update of the interface. A second
    // click switches the option back.
    EXPECT_EQ(Readable(panel->Box->Text()).rfind("[50:[x]]", 0), 0u);
    panel->LinkClicked(rlDirectOnly, 0, u"", POINT{0, 0});
    EXPECT_FALSE(CensusOptions.StyleRelative);
    // A comparison hides the scope box.
    ExecuteCommand(cmCompareFormatting);
    UpdateMainUINow();
    EXPECT_FALSE(panel->Scope->Visible());
    // Cancelling brings the scope box back immediately, while starting the comparison took an
    // update to hide it.
    panel->LinkClicked(rlCancel, 0, u"", POINT{0, 0});
    EXPECT_TRUE(panel->Scope->Visible());
    (void)doc;
}

// The shapes' links select the listed floating pictures (all of them, or
// the one of its number) as Select Picture does; hovering them shows no
// fragment and ends a show that runs.
TEST_F(RevealReportTest, ShapeLinksSelectThePicturesAndHoveringThemEndsAShow)
{
    TViewOptions& v = ShowRevealTool();
    const std::string png = "89504e470d0a1a0a0000000d4948445200000002000000030802000000368849d60000001049444154789c63f8cf"
                            "c000440c28140044d005fba4cfde800000000049454e44ae426082";
    // Builds a floating picture 1000 units wide. With left edges 0 and 3000 the two in this
    // document don't overlap.
    const auto shape = [&](int left) {
        return "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(left) + "\\shptop0\\shpright" +
               std::to_string(left + 1000) + "\\shpbottom1000\\shpbxcolumn\\shpbypara\\shpwr3{\\sp{\\sn shapeType}{\\sv 75}}"
               "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip " + png + "}}}}}";
    };
    TDoc* doc = OpenRtf("\\pard One " + shape(0) + "two " + shape(3000) + "three\\par\\pard Plain\\par");
    CensusOptions.WholeDocument = true;
    UpdateMainUINow();
    Settle();
    auto* panel = dynamic_cast<TRevealToolPanel*>(ToolPanel(ctReveal));
    ASSERT_TRUE(panel);
    // The shapes are taken in the order of the census, because the link for one shape is keyed by
    // its number from this list.
    const std::vector<int32_t> shapes = CensusExtrasOf(*doc).Shapes;
    ASSERT_EQ(shapes.size(), 2u);
    const std::string report = Readable(panel->Box->Text());
    ASSERT_NE(report.find("[4100:<shapes>"), std::string::npos) << report;
    const auto selected = [&] {
        std::vector<int32_t> out;
        // The list can be missing when no shape is selected, which counts as an empty selection.
        // The result is sorted so that the order of selecting doesn't matter.
        if (TList* list = doc->SelectionLists[slSelectedShapes])
            for (int i = 0; i < list->Count(); ++i)
                out.push_back(int32_t(list->Int(i)));
        std::sort(out.begin(), out.end());
        return out;
    };

    // A text selection is made first, so that the click on the shapes link has one to remove.
    SetSelection(*doc, 1, 0, 0, 3, 1);
    SelectionChanged(*doc);
    panel->LinkClicked(rlShapes, 0, u"shapes", POINT{0, 0});
    std::vector<int32_t> all = shapes;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(selected(), all);
    EXPECT_FALSE(HasSelection(*doc)) << "the text selection goes";
    // The key is shape/ and the shape's number. Clicking it must replace the selection of both
    // pictures and not add to it.
    const std::u16string second = u"shape/" + zrv::platform::Utf8ToUtf16(std::to_string(shapes[1]));
    panel->LinkClicked(rlShape, 0, second, POINT{0, 0});
    EXPECT_EQ(selected(), std::vector<int32_t>{shapes[1]});

    // Hovering a shape link ends the show of a fragment link.
    const uint32_t flags = v.Flags;
    v.Flags |= vfHoverPreviews;
    UpdateMainUINow();
    THyperBoxHLink* shown = nullptr;
    THyperBoxHLink* pictures = nullptr;
    for (int i = 0; i < panel->Box->LinkCount(); ++i) {
        THyperBoxHLink* l = panel->Box->Links(i);
        if (l->Id == rlShapes)
            pictures = l;
        // Not every fragment link has to start a show, so they are hovered in turn until one does.
        // The loop goes on from there only to find the shapes link, and no further hovering
        // disturbs the running show.
        if (!shown && IsRevealSelectLink(l->Id)) {
            panel->HoverLink(l);
            if (InTemporaryShow(*doc))
                shown = l;
        }
    }
    ASSERT_NE(shown, nullptr) << "a fragment link shows its fragment";
    ASSERT_NE(pictures, nullptr);
    // The show must still run at this point; otherwise its end below couldn't be credited to the
    // shapes link.
    ASSERT_TRUE(InTemporaryShow(*doc));
    panel->HoverLink(pictures);
    EXPECT_FALSE(InTemporaryShow(*doc));
    v.Flags = flags;
}

TEST_F(RevealReportTest, ObjectAndStyleGroupLinksSelectWhatTheyStandForAndHintSo)
{
    TViewOptions& v = ShowRevealTool();
    TDoc* doc = OpenRtf("\\pard\\s2 One\\tab two\\par\\pard\\s0 Plain\\par\\pard\\s2 Three\\tab {\\b four}\\par");
    // Whatever earlier tests of the run chose for the census.
    CensusOptions = TCensusOptions{};
    CensusOptions.WholeDocument = true;
    UpdateMainUINow();
    Settle();
    auto* panel = dynamic_cast<TRevealToolPanel*>(ToolPanel(ctReveal));
    ASSERT_TRUE(panel);
    ASSERT_NE(Readable(panel->Box->Text()).find("[1004:<obj/4>tab characters: *2*]"), std::string::npos)
        << Readable(panel->Box->Text());
    panel->LinkClicked(1004, 0, u"obj/4", POINT{0, 0});
    // One range for each tab. The first stands behind the three letters of "One", at offset 3, and
    // the second is in paragraph 2.
    ASSERT_EQ(SelectionOf(*doc).Count(), 2);
    EXPECT_EQ(SelectionOf(*doc).GetRange(0).Start.Par, 0);
    EXPECT_EQ(SelectionOf(*doc).GetRange(0).Start.Offset, 3);
    EXPECT_EQ(SelectionOf(*doc).GetRange(1).Start.Par, 2);
    // Hovering shows the objects for a moment, with the hover option.
    const uint32_t flags = v.Flags;
    v.Flags |= vfHoverPreviews;
    // The caret is put in paragraph 1, which has no tab, so its return after the show can be told
    // from a caret left at one of the objects.
    MoveCaretTo(*doc, TDocPos{1, 0}, 0);
    THyperBoxHLink* tabs = nullptr;
    for (int i = 0; i < panel->Box->LinkCount(); ++i)
        if (panel->Box->Links(i)->Id == 1004)
            tabs = panel->Box->Links(i);
    ASSERT_NE(tabs, nullptr);
    panel->HoverLink(tabs);
    EXPECT_TRUE(InTemporaryShow(*doc));
    // A null link stands for the pointer leaving the links, which ends the show.
    panel->HoverLink(nullptr);
    EXPECT_FALSE(InTemporaryShow(*doc));
    EXPECT_EQ(doc->Caret.Par, 1) << "the caret is back";
    v.Flags = flags;

    // The direct-only report groups by style; the group's link selects its paragraphs.
    panel->LinkClicked(rlDirectOnly, 0, u"", POINT{0, 0});
    UpdateMainUINow();
    const std::string r = Readable(panel->Box->Text());
    ASSERT_NE(r.find("[10500:<style/2>paragraphs]"), std::string::npos) << r;
    panel->LinkClicked(rlStyleGroup, 0, u"style/2", POINT{0, 0});
    // The Normal paragraph lies between the two Quote paragraphs, so the group is selected as two
    // ranges.
    ASSERT_EQ(SelectionOf(*doc).Count(), 2);
    EXPECT_EQ(SelectionOf(*doc).GetRange(0).Start.Par, 0);
    EXPECT_EQ(SelectionOf(*doc).GetRange(1).Start.Par, 2);

    // The number of ranges decides between singular and plural: two give "objects" for link 1004,
    // one gives "object" for link 3088. The links about a style itself need no range and take the
    // style from Id2, as 65 with 3 or 60 with 1. The row for 6200 has no style key, and its range
    // lies in paragraph 2, whose style is Quote.
    struct Case {
        int32_t Id, Id2;
        const char16_t* Key;
        size_t Ranges;
        const char* Hint;
    } cases[] = {
        {1004, 0, u"obj/4", 2, "Click to select objects in the document"},
        {3088, 0, u"hlinks", 1, "Click to select object in the document"},
        {rlFragment, 0, u"", 1, "Click to select fragment in the document"},
        {rlFragment, 0, u"", 2, "Click to select fragments in the document"},
        {rlStyleGroup, 0, u"style/2", 2, "Click to select the \"Quote\" paragraphs"},
        {65, 3, u"", 0, "Click to delete the style"},
        {5000, 0, u"", 2, "Click to change the font format of the fragments"},
        {6350, 0, u"", 1, "Click to change the paragraph format of the fragment"},
        {6200, 3, u"", 1, "Click to include this direct formatting into the default formatting of the \"Quote\" style"},
        {rlListClosed, 0, u"", 0, "Click to expand fragments"},
        {12000, 0, u"", 1, "Click to change language of the fragment"},
        {60, 1, u"", 0, "Default formatting of the \"Heading 1\" style:\r\rbold, outline level: 1.\r\rClick to edit the style's default formatting."},
        {62, 2, u"", 0, "Click to edit the style's default formatting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Hint);
        // The same range is repeated, as the wording depends on the count alone. Zero gives an
        // empty list.
        const std::vector<TDocRange> ranges(c.Ranges, TDocRange{{2, 0}, {2, 3}});
        std::u16string text;
        ASSERT_TRUE(RevealLinkHint(*doc, c.Id, c.Id2, c.Key, ranges, text));
        EXPECT_EQ(zrv::platform::Utf16ToUtf8(text), c.Hint);
    }
    // These ids have no hint. The function says so by returning false, including for numbers that
    // are no link at all.
    for (int32_t none : std::initializer_list<int32_t>{0, 7, rlDirectOnly, rlDeleteAllUnusedStyles, rlOk, rlCancel, rlApplyFormatting}) {
        std::u16string text;
        EXPECT_FALSE(RevealLinkHint(*doc, none, 0, u"", {}, text)) << none;
    }
}

} // namespace
