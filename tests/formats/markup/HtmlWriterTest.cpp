// The HTML writer: small documents read from RTF, written as pages, and the
// fragments of markup each must hold; a few pages read back by the HTML reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/TableRows.h"
#include "formats/markup/HTML.h"
#include "formats/markup/SaveAsWeb.h"
#include "formats/native/DocIO.h"
#include "formats/native/FontRefs.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"
#include "foundation/Fonts.h"
#include "foundation/Memory.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "platform/Graphics.h"
#include "platform/Jpeg.h"
#include "platform/Unicode.h"
#include "tests/support/TestSupport.h"

namespace {

// Google Test runs SetUp once before the first test and TearDown once after the last, so the
// character classes, document module, fonts and native formats set up here are shared by all tests
// of the program. TearDown undoes the steps it covers in reverse order: the formats go before the
// document module, and the character classes go last.
class HtmlWriterEnv : public ::testing::Environment {
public:
    void SetUp() override
    {
        InitCharClasses(1033);
        DocumentModuleStart(1033);
        UseRtfFontManager();
        SetPresetFonts(FindRegFontHandle(u"Times New Roman", 0), FindRegFontHandle(u"Arial", 0));
        StartNativeFormats();
    }
    void TearDown() override
    {
        StopNativeFormats();
        DocumentModuleEnd();
        DoneCharClasses();
    }
};
// The initialiser registers the environment before main runs the tests. Google Test takes
// ownership of the object and deletes it, so nothing here may. The variable exists only to make
// the call happen, hence maybe_unused.
[[maybe_unused]] ::testing::Environment* const Env = ::testing::AddGlobalTestEnvironment(new HtmlWriterEnv);

// Owns one document for the length of a test. Copying is deleted because two copies would delete
// the same TDoc.
struct Doc {
    TDoc* D = NewDocWithoutForm();
    // Reads the document from bytes in memory. A constructor cannot use the ASSERT macros, which
    // return from the function, so a failed Open is recorded by EXPECT and the test body still
    // runs.
    explicit Doc(const std::string& data, TDocFormat format = dfmtRtf)
    {
        TDocOpeningOptions o;
        InitOpeningOptions(o, data.data(), int32_t(data.size()));
        o.Format = format;
        EXPECT_TRUE(D->Open(o));
    }
    ~Doc()
    {
        delete D;
    }
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;
};

// The folder is made once, on the first call, and its name is kept for the process. The process id
// keeps runs side by side out of each other's files, and the closing slash lets callers append a
// file name directly.
std::string Folder()
{
    static const std::string folder = [] {
        const std::string f = ::testing::TempDir() + "htmlwriter-" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

// The page of the whole main text; in clipboard mode as the clipboard writes it.
std::string Page(TDoc* doc, bool clipboard = false)
{
    TMemory out;
    if (clipboard) {
        TDocRange r;
        GetMainTextRange(doc, r);
        EXPECT_TRUE(WriteClipboardHtml(*doc, r, zrv::platform::Utf8ToUtf16(Folder()), out));
    } else {
        // WebPageInputs is global, so the old value is put back after the save. EXPECT_EQ does not
        // leave the function, so the restoring line is reached even when the save reports an
        // error.
        const TWebPageInputs saved = WebPageInputs;
        WebPageInputs.PageFolder = zrv::platform::Utf8ToUtf16(Folder());
        TDocSavingOptions o;
        o.Destination = 1;
        // The format says text; it is the sfSaveAsWeb flag below that makes the output an HTML
        // page.
        o.Format = dfmtText;
        o.Flags = sfSaveCopy | sfSaveAsWeb;
        o.Memory = &out;
        GetMainTextRange(doc, o.Range);
        EXPECT_EQ(doc->SaveToFile(o), 0);
        WebPageInputs = saved;
    }
    // The string is built from pointer and length, so it needs no closing null in the memory
    // block.
    return std::string(reinterpret_cast<const char*>(out.Data()), size_t(out.Length()));
}

// Puts a body into a fixed RTF frame. Font 0 is Times New Roman and the default, font 1 is Arial.
// The colour table opens with an empty entry, so \cf1 is red and \cf2 green. Extra tables, such as
// list tables, go before the body because RTF wants its header groups ahead of the text.
std::string Rtf(const std::string& body, const std::string& tables = {})
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}"
           "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}" +
           tables + body + "}";
}

} // namespace

TEST(HtmlWriterCss, NumbersTextAndAttributes)
{
    // Twenty twips make a point: 210 / 20 = 10.5 and -13 / 20 = -0.65. Zero is written without a
    // unit.
    EXPECT_EQ(TwipsToPt(0), "0");
    EXPECT_EQ(TwipsToPt(210), "10.5pt");
    EXPECT_EQ(TwipsToPt(-13), "-0.65pt");
    // In a run of spaces all but the last become non-breaking, so HTML does not fold the run
    // together. Three spaces give two non-breaking ones and one plain one.
    EXPECT_EQ(EscapeHtmlText(u"a   b"), "a\u00a0\u00a0 b");
    EXPECT_EQ(EscapeHtmlText(u"<a & \"b\">"), "&lt;a &amp; \"b\"&gt;");
    // The second character takes two UTF-16 units in the input and must come out as one UTF-8
    // character, not as two halves.
    EXPECT_EQ(EscapeHtmlText(u"\u20ac\U0001F600"), "\u20ac\U0001F600");
    // An attribute escapes other characters than text does: the quote that would end the value is
    // replaced, while the angle brackets stay as they are. The ampersand is escaped in both.
    EXPECT_EQ(EscapeHtmlAttribute(u"say \"hi\" & <go>"), "say &quot;hi&quot; &amp; <go>");
    // Control characters are dropped, both those below the space and those from U+0080 up, such as
    // U+0085.
    EXPECT_EQ(EscapeHtmlText(u"a\u0001b\u0085c"), "abc");
}

TEST(HtmlWriterCss, BordersAndPadding)
{
    TBorder b{};
    // Border widths are in twips: 15 / 20 gives the 0.75pt expected below.
    b.Width = 15;
    b.Style = 1;
    b.Color = ColorAuto;
    TBorder d = b;
    d.Style = 3;
    // Colours hold red in the lowest byte, so 0x0000FF is red and not blue.
    d.Color = 0x0000FF;
    TBorder none = b;
    none.Style = bsNone;
    TBorder inset = b;
    inset.Style = 27;
    EXPECT_EQ(BorderCss("border", b), "border:0.75pt solid black;");
    EXPECT_EQ(BorderCss("border-top", d), "border-top:0.75pt double red;");
    EXPECT_EQ(BorderCss("border", none), "border:none;");
    // The inset style is written without a colour, unlike solid and double.
    EXPECT_EQ(BorderCss("border", inset), "border:0.75pt inset;");
    // Four equal sides fold into one border property. When one differs, each side is written out,
    // and the second argument lands on the right and the fourth on the bottom.
    EXPECT_EQ(BorderSetCss(b, b, b, b), "border:0.75pt solid black;");
    EXPECT_EQ(BorderSetCss(b, d, b, none),
              "border-left:0.75pt solid black;border-right:0.75pt double red;border-top:0.75pt solid black;border-bottom:none;");
    EXPECT_EQ(PaddingCss(100, 100, 100, 100), "padding:5pt;");
    // Padding follows the CSS order of top, right, bottom, left: 108 / 20 = 5.4pt stands second
    // and fourth. Four equal values, as in the line before, shrink to one.
    EXPECT_EQ(PaddingCss(0, 108, 0, 108), "padding:0 5.4pt 0 5.4pt;");
}

// Runs each case through Page and looks for its fragments anywhere in the result. Their order and
// the rest of the page are not checked, so a fragment must hold enough of its surroundings to mean
// something.
TEST(HtmlWriter, SmallDocumentsGiveTheirMarkup)
{
    struct Case {
        const char* Name;
        std::string Rtf;
        std::vector<std::string> Fragments;
    };
    // RTF gives font sizes in half points, so \fs22 is the 11pt of the p rule, and a superscript
    // in 12pt text shrinks to 12 * 0.8 = 9.6pt. A multiple line spacing counts 240 as one line:
    // 360 / 240 = 1.5. A negative \sl is exact, 280 / 20 = 14pt, while the same positive value is
    // a minimum and gives a line-height of 1. Indents are twips: -360 becomes -18pt and 720
    // becomes 36pt.
    const std::vector<Case> cases = {
        {"all 11 pt Arial needs no span", Rtf("\\f1\\fs22 Hello world\\par"),
         {"<style>p{margin-top:0;margin-bottom:0;font-family:Arial;font-size:11pt;color:black}</style>",
          "<p>Hello world</p>\r\n"}},
        {"runs of spaces", Rtf("\\f1\\fs22 a   b\\par    c\\par"),
         {"<p>a\u00a0\u00a0 b</p>", "<p>&nbsp;&nbsp;&nbsp;c</p>"}},
        {"empty paragraph", Rtf("\\f1\\fs22 a\\par\\par b\\par"), {"<p>&nbsp;</p>\r\n"}},
        {"bold italic underlined in colour",
         Rtf("\\f1\\fs22 plain plain plain {\\b\\i\\ul\\cf1 loud} plain\\par"),
         {"<span style=\"color:red;\"><b><i><u>loud</u></i></b></span>"}},
        {"superscript at 12 pt", Rtf("\\fs24 text text text {\\super 2}\\par"),
         {"<sup><span style=\"font-size:9.6pt;\">2</span></sup>"}},
        {"line spacing", Rtf("\\fs24 a\\par\\pard\\sl360\\slmult1 b\\par\\pard\\sl-280\\slmult0 c\\par\\pard\\sl280\\slmult0 d\\par\\pard e\\par f\\par"),
         {"<p style=\"line-height:1.5\">b</p>", "<p style=\"line-height:14pt\">c</p>", "<p style=\"line-height:1\">d</p>"}},
        {"alignment and indents", Rtf("\\fs24 a\\par\\pard\\qc\\li720\\fi-360 b\\par\\pard c\\par"),
         {"<p style=\"text-indent:-18pt;margin-left:36pt;text-align:center\">b</p>"}},
        {"breaks and special characters", Rtf("\\fs24 a\\line b\\~c\\_d\\-e\\tab f\\par"),
         {"a<br>b&nbsp;c\u2011d&shy;e&nbsp;f"}},
        {"markup characters are escaped", Rtf("\\fs24 <b> & \\par"), {"<p>&lt;b&gt; &amp; </p>"}},
        {"page frame", Rtf("\\fs24 x\\par"),
         {"<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n",
          "</head>\r\n<body>\r\n<p>", "</body>\r\n</html>"}},
        {"links", Rtf("\\fs24 {\\field{\\*\\fldinst HYPERLINK \"www.example.com\"}{\\fldrslt here}} and "
                      "{\\field{\\*\\fldinst HYPERLINK \"http://a.example/?q=\\\\\"x\\\\\"\"}{\\fldrslt there}}\\par"),
         {"<a href=\"http://www.example.com\"", ">here</a>", "href=\"http://a.example/?q=&quot;x&quot;\""}},
        {"a query string", Rtf("\\fs24 {\\field{\\*\\fldinst HYPERLINK \"http://a.example/s?a=1&b=2\"}{\\fldrslt q}}\\par"),
         {"href=\"http://a.example/s?a=1&amp;b=2\""}},
        {"a script address is no link", Rtf("\\fs24 {\\field{\\*\\fldinst HYPERLINK \"javascript:alert(1)\"}{\\fldrslt bad}}\\par"),
         {"<p>bad</p>"}},
        {"bookmark", Rtf("\\fs24 {\\*\\bkmkstart here}x{\\*\\bkmkend here}\\par"), {"<a id=\"here\"></a>x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Doc doc(c.Rtf);
        const std::string page = Page(doc.D);
        // The script address case relies on its fragment taking in both paragraph tags: a link
        // around the word would break the match. The page goes into the message, since a missing
        // fragment alone says little.
        for (const std::string& f : c.Fragments) EXPECT_NE(page.find(f), std::string::npos) << f << "\n" << page;
    }
}

// Clipboard pages differ from saved ones: they have no doctype, and comments mark where the copied
// part begins and ends.
TEST(HtmlWriter, ClipboardPageCarriesTheFragmentMarkers)
{
    Doc doc(Rtf("\\fs24 {\\b bold} text\\par"));
    const std::string page = Page(doc.D, true);
    EXPECT_EQ(page.find("<!DOCTYPE"), std::string::npos);
    // Searching backwards from position 0 can only match at the very start, so this tests a prefix
    // without scanning the page.
    EXPECT_EQ(page.rfind("<html>\r\n", 0), 0u);
    const size_t start = page.find("<body>\r\n<!--StartFragment-->\r\n\r\n<p>");
    const size_t end = page.find("</p>\r\n\r\n<!--EndFragment-->\r\n</body>\r\n</html>");
    EXPECT_NE(start, std::string::npos) << page;
    EXPECT_NE(end, std::string::npos) << page;
}

TEST(HtmlWriter, TablesWithWidthsSpansAndMerges)
{
    const std::string cell = "\\pard\\intbl\\fs24 ";
    {
        SCOPED_TRACE("2 x 2, equal cells");
        // \cellx gives the right edge of a cell in twips from the left. Edges at 4320 and 8640
        // make two cells of 4320 / 20 = 216pt and a table of 432pt.
        const std::string row = "\\trowd\\cellx4320\\cellx8640" + cell + "a\\cell " + cell + "b\\cell\\row ";
        Doc doc(Rtf(row + row + "\\pard after\\par"));
        const std::string page = Page(doc.D);
        EXPECT_NE(page.find("<table style=\"border-spacing:0;border-collapse:collapse;width:432pt\">"), std::string::npos)
            << page;
        EXPECT_NE(page.find("width:216pt;"), std::string::npos);
        size_t tds = 0;
        // Counts opening cell tags. Each search starts one character past the last hit, so no tag
        // is counted twice.
        for (size_t at = page.find("<td"); at != std::string::npos; at = page.find("<td", at + 1)) ++tds;
        EXPECT_EQ(tds, 4u);
        // With equal cells the ordinary rows can state the widths, so the extra zero-height row
        // must be absent.
        EXPECT_EQ(page.find("height:0;border:none"), std::string::npos);
    }
    {
        SCOPED_TRACE("first row merged across: a final row carries the widths");
        // \clmgf starts a merge across and \clmrg continues it, so the first row is one wide cell.
        // The second row is divided at 2000 twips, a width the first row cannot express, and the
        // page needs a zero-height row to hold the column widths.
        const std::string first = "\\trowd\\clmgf\\cellx4320\\clmrg\\cellx8640" + cell + "wide\\cell " + cell + "\\cell\\row ";
        Doc doc(Rtf(first + "\\trowd\\cellx2000\\cellx8640" + cell + "c\\cell " + cell + "d\\cell\\row \\pard x\\par"));
        const std::string page = Page(doc.D);
        EXPECT_NE(page.find("<tr style=\"height:0;border:none\">"), std::string::npos) << page;
    }
    {
        SCOPED_TRACE("a cell spanning three rows");
        // \clvmgf starts a merge downwards and \clvmrg continues it in the rows below. The
        // continued cells write no tag, so three rows give one tall cell and three right-hand
        // ones: four in all, where unmerged rows would give six.
        const std::string top = "\\trowd\\clvmgf\\cellx4320\\cellx8640" + cell + "tall\\cell " + cell + "1\\cell\\row ";
        const std::string rest = "\\trowd\\clvmrg\\cellx4320\\cellx8640" + cell + "\\cell " + cell + "2\\cell\\row ";
        Doc doc(Rtf(top + rest + rest + "\\pard x\\par"));
        const std::string page = Page(doc.D);
        EXPECT_NE(page.find("rowspan=\"3\""), std::string::npos) << page;
        size_t tds = 0;
        for (size_t at = page.find("<td"); at != std::string::npos; at = page.find("<td", at + 1)) ++tds;
        EXPECT_EQ(tds, 4u) << page;
    }
}

// Checks the order on the page: the reference in the text, then the separator rule, then the note.
TEST(HtmlWriter, FootnotesFollowTheSeparatorRuleAndLinkBothWays)
{
    Doc doc(Rtf("\\fs24 Text{\\super\\chftn{\\footnote\\pard\\fs20{\\super\\chftn} The note.}} after.\\par"));
    const std::string page = Page(doc.D);
    const size_t rule = page.find("<p>&nbsp;</p>\r\n<hr align=\"left\" size=\"1\" width=\"33%\">\r\n");
    // Later searches start from this position, so going on without it would only add misleading
    // failures.
    ASSERT_NE(rule, std::string::npos) << page;
    // The reference's anchor pair around its number, and the number in the note linking back.
    const size_t ref = page.find("<a href=\"#_");
    ASSERT_NE(ref, std::string::npos);
    // The first link of this kind must come before the rule, which makes it the reference in the
    // text and not the number in the note.
    EXPECT_LT(ref, rule);
    // Searching from the reference on shows that the number is closed inside the link, with the
    // superscript nested within it.
    EXPECT_NE(page.find("1</span></sup></a>", ref), std::string::npos) << page;
    EXPECT_NE(page.find("The note.", rule), std::string::npos);
    // Starting at the rule skips the reference, so a hit here is the link from the note back to
    // the text.
    EXPECT_NE(page.find("<a href=\"#_", rule), std::string::npos) << page;
}

// Writes a clipboard page, reads it back as a new document and compares what survives: the words,
// the bold and the number of cells.
TEST(HtmlWriter, PagesReadBackThroughTheHtmlReader)
{
    const std::string cell = "\\pard\\intbl\\fs24 ";
    const std::string row = "\\trowd\\cellx3000\\cellx6000" + cell + "c1\\cell " + cell + "c2\\cell\\row ";
    Doc doc(Rtf("\\fs24 plain {\\b bold} {\\i italic}\\par" + row + "\\pard end\\par"));
    const std::string page = Page(doc.D, true);
    // The reader gets the page as clipboard data, with the header lines in front. The offset is
    // left at zero, and the text must be found all the same.
    const std::string clip = "Version:0.9\r\nStartHTML:0000000000\r\n" + page;
    Doc back(clip, dfmtHtml);
    std::string text;
    bool boldSeen = false;
    int cells = 0;
    for (int i = 0; i < back.D->ParCount(); ++i) {
        // Formatting lies between the characters as codes that change one property at a time. The
        // loop replays them on a default format, so f holds the format in force at the character
        // being looked at. It starts afresh with each paragraph.
        TCharFormat f = DefaultCharFormat;
        for (const TContentItem& it : back.D->Par(i)->Items()) {
            if (it.IsCode()) {
                // Codes below CharPropCount are character properties and index the format
                // directly. Others, such as the cell end counted next, would fall outside it.
                if (it.Code() < CharPropCount) f[it.Code()] = it.Arg();
                if (it.Code() == icCellEnd) ++cells;
                continue;
            }
            // Cutting the unit to one byte is enough here, since the words searched for are plain
            // ASCII.
            text.push_back(char(it.Unit()));
            // The only letter b in the source document is the one in "bold", so a bold b shows
            // that this word kept its weight.
            if (it.Unit() == u'b' && f[cpBold] == 1) boldSeen = true;
        }
        // The slash parts the paragraphs, so that a phrase cannot match across two of them.
        text += "/";
    }
    EXPECT_NE(text.find("plain bold italic"), std::string::npos) << text;
    EXPECT_TRUE(boldSeen);
    EXPECT_EQ(cells, 2) << text;
    EXPECT_NE(text.find("end"), std::string::npos);
}

// Other programs read a saved page with its formatting: pandoc directly, and
// the office suite when it converts the page into a DOCX file.
TEST(HtmlWriterInterop, SavedPageKeepsItsFormattingElsewhere)
{
    // A missing tool skips the test instead of failing it, so the suite also runs on machines
    // without pandoc.
    if (!zrv::test::HaveProgram("pandoc")) GTEST_SKIP() << "pandoc not installed";
    const std::string dir = Folder() + "interop";
    std::filesystem::create_directories(dir);
    // The list level numbers in decimal and puts a full stop after the number, so the two items
    // must read "1." and "2.". The heading is only large bold text with no heading style, and is
    // therefore expected back as bold.
    Doc doc(Rtf("{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"
                "\\fi-360\\li720}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}"
                "\\pard\\f1\\fs36\\b Heading One\\b0\\par"
                "\\pard\\f0\\fs24 Some {\\b bold} and {\\i italic} text with a "
                "{\\field{\\*\\fldinst HYPERLINK \"http://www.example.com/\"}{\\fldrslt link}}.\\par"
                "\\pard\\ls1\\fi-360\\li720 First item\\par\\pard\\ls1\\fi-360\\li720 Second item\\par"
                "\\trowd\\cellx3000\\cellx6000\\pard\\intbl Cellone\\cell\\pard\\intbl Celltwo\\cell\\row "
                "\\pard End.\\par"));
    const std::string page = dir + "/page.htm";
    ASSERT_EQ(SaveWebPage(*doc.D, zrv::platform::Utf8ToUtf16(page)), 0);
    auto markdown = [](const std::string& from, const std::string& file) {
        // The result is named after its input, so page.htm.md and lo/page.docx.md do not overwrite
        // each other.
        const std::string out = file + ".md";
        EXPECT_EQ(std::system(("pandoc -f " + from + " -t markdown -o '" + out + "' '" + file + "' 2>/dev/null").c_str()), 0);
        return zrv::test::ReadBytes(out);
    };
    // The same expectations serve both routes, the page read directly and the page taken through
    // DOCX.
    auto check = [](const std::string& md) {
        for (const char* f : {"**Heading One**", "**bold**", "*italic*", "[link](http://www.example.com/)", "Cellone",
                              "Celltwo", "End."})
            EXPECT_NE(md.find(f), std::string::npos) << f << "\n" << md;
        // The numbers are text, followed by a space or a non-breaking one.
        for (const char* item : {"1.", "2."}) {
            const std::string text = item[0] == '1' ? "First item" : "Second item";
            EXPECT_TRUE(md.find(std::string(item) + " " + text) != std::string::npos ||
                        md.find(std::string(item) + "\u00a0" + text) != std::string::npos)
                << text << "\n" << md;
        }
    };
    {
        SCOPED_TRACE("pandoc");
        check(markdown("html", page));
    }
    // By now the direct check has run and its failures are recorded; the skip leaves out only the
    // route through the office suite.
    if (!zrv::test::HaveProgram("soffice")) GTEST_SKIP() << "soffice not installed";
    SCOPED_TRACE("office suite");
    // The suite gets its own profile inside the test folder, apart from the user's settings. The
    // converted file keeps the base name, which is why page.docx is looked for in lo below.
    ASSERT_EQ(std::system(("cd '" + dir + "' && soffice -env:UserInstallation=file://" + dir +
                           "/profile --headless --convert-to 'docx:MS Word 2007 XML' --outdir '" + dir +
                           "/lo' page.htm >/dev/null 2>&1")
                              .c_str()),
              0);
    check(markdown("docx", dir + "/lo/page.docx"));
}

// Characters of a symbol font become pictures; one per character and format.
TEST(HtmlWriter, SymbolCharactersBecomeOnePicturePerGlyph)
{
    // A font the registry knows by its symbol character set.
    ASSERT_TRUE(EnsureFontManager().FindFont(u"Zrv Test Dingbats", 2)->Symbol);
    // Both asterisks are in font 2, the one registered above as a symbol font. They share
    // character and format, so they must share a picture.
    Doc doc("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f2\\fcharset2 Zrv Test Dingbats;}}\\fs24 "
            "Mail {\\f2 **} and text text text text\\par}");
    const std::string page = Page(doc.D);
    // The tag up to and including the opening quote of the address is 17 characters long, so the
    // name runs from first + 17 to the next quote.
    const size_t first = page.find("<img alt=\"\" src=\"symbol");
    ASSERT_NE(first, std::string::npos) << page;
    const size_t end = page.find('"', first + 17);
    const std::string name = page.substr(first + 17, end - first - 17);
    // Searching on from the end of the first name finds the second tag, which must carry the same
    // name if the picture was reused.
    EXPECT_NE(page.find("<img alt=\"\" src=\"" + name + "\">", end), std::string::npos) << page;
    EXPECT_TRUE(std::filesystem::exists(Folder() + name)) << name;
    // The characters themselves must not be left in the page beside their pictures.
    EXPECT_EQ(page.find("**"), std::string::npos);
}

// A copy writes only the copied range: cut paragraphs at both ends, and a
// table the range starts in whole.
TEST(HtmlWriter, ClipboardRangeCutsItsEndParagraphs)
{
    {
        Doc doc(Rtf("\\fs24 one two three\\par four five\\par six\\par"));
        TDocRange r;
        // The arguments are first paragraph and offset, then last paragraph and offset, with the
        // end not included. Offset 4 in the first skips "one ", and offset 4 in the second keeps
        // "four".
        SetDocRange(0, 4, 1, 4, r);
        TMemory out;
        ASSERT_TRUE(WriteClipboardHtml(*doc.D, r, zrv::platform::Utf8ToUtf16(Folder()), out));
        const std::string page(reinterpret_cast<const char*>(out.Data()), size_t(out.Length()));
        EXPECT_NE(page.find("<p>two three</p>\r\n<p>four</p>"), std::string::npos) << page;
        EXPECT_EQ(page.find("one"), std::string::npos);
        EXPECT_EQ(page.find("five"), std::string::npos);
        EXPECT_EQ(page.find("six"), std::string::npos);
    }
    {
        const std::string cell = "\\pard\\intbl\\fs24 ";
        const std::string row1 = "\\trowd\\cellx3000\\cellx6000" + cell + "a1\\cell " + cell + "b1\\cell\\row ";
        const std::string row2 = "\\trowd\\cellx3000\\cellx6000" + cell + "a2\\cell " + cell + "b2\\cell\\row ";
        Doc doc(Rtf("\\fs24 before\\par" + row1 + row2 + "\\pard after here\\par"));
        TDocRange r;
        // Paragraphs count from 0 and each row takes three: two cells and the row's end. "before"
        // is 0, the first row 1 to 3, the second 4 to 6, and the text after the table 7, where
        // offset 5 ends the copy behind "after".
        SetDocRange(4, 0, 7, 5, r); // from the second row's first cell into the paragraph after
        TMemory out;
        ASSERT_TRUE(WriteClipboardHtml(*doc.D, r, zrv::platform::Utf8ToUtf16(Folder()), out));
        const std::string page(reinterpret_cast<const char*>(out.Data()), size_t(out.Length()));
        EXPECT_EQ(page.find("before"), std::string::npos) << page;
        for (const char* cellText : {"a1", "b1", "a2", "b2"}) EXPECT_NE(page.find(cellText), std::string::npos) << cellText;
        EXPECT_NE(page.find("</table>\r\n<p>after</p>"), std::string::npos) << page;
    }
}

// A copied part of the text carries the notes its references call, no others.
TEST(HtmlWriter, ClipboardRangeTakesOnlyItsNotes)
{
    Doc doc(Rtf("\\fs24 First{\\super\\chftn{\\footnote\\pard\\fs20{\\super\\chftn} Note one.}} paragraph.\\par "
                "Second{\\super\\chftn{\\footnote\\pard\\fs20{\\super\\chftn} Note two.}} paragraph.\\par"));
    TDocRange r;
    // "Second" is six characters long, so an end at 8 takes in the reference behind it. Paragraph
    // 0, with the first reference, stays outside.
    SetDocRange(1, 0, 1, 8, r);
    TMemory out;
    ASSERT_TRUE(WriteClipboardHtml(*doc.D, r, zrv::platform::Utf8ToUtf16(Folder()), out));
    const std::string page(reinterpret_cast<const char*>(out.Data()), size_t(out.Length()));
    EXPECT_NE(page.find("Note two."), std::string::npos) << page;
    EXPECT_EQ(page.find("Note one."), std::string::npos) << page;
    EXPECT_NE(page.find("width=\"33%\""), std::string::npos);
}

// ---- pages other programs read, and their pictures ---------------------------------

namespace {

namespace fs = std::filesystem;
using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

// A PNG file as hex digits, two to a byte. PngPict puts the digits into RTF as they stand; the
// background test turns them back into bytes to make a file.
const char* const PngHex = "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a73000000104944415478"
                           "9c63f8cfc000440c100a001fee03fd8b5f14d40000000049454e44ae426082";

// Writes the high half of each byte first, as RTF picture data expects: 0xAB becomes "ab".
std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// The JPEG is encoded when the test runs, from a 2 by 2 bitmap of one colour. The tests use it for
// its file type and place on the page and compare no bytes of it.
std::string JpegHex()
{
    TBitmap bitmap;
    bitmap.SetSize(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) bitmap.SetPixel(x, y, 0xFF0000);
    return Hex(zrv::platform::EncodeJpeg(bitmap, 90));
}

// The goal sizes are in twips, so 300 shows the picture 15pt wide and high. The explicit
// std::string is needed because two character pointers cannot be added.
std::string PngPict() { return std::string("{\\pict\\pngblip\\picw2\\pich2\\picwgoal300\\pichgoal300 ") + PngHex + "}"; }
std::string JpegPict() { return "{\\pict\\jpegblip\\picw2\\pich2\\picwgoal300\\pichgoal300 " + JpegHex() + "}"; }

// The document's words as the check compares them: main text and notes.
std::string DocumentText(TDoc* doc)
{
    std::u16string text;
    for (int story : {int(stMain), int(stFootnotes), int(stEndnotes)}) {
        const int32_t first = doc->StoryFirstParagraph(story), last = doc->StoryLastParagraph(story);
        // A document without notes has empty stories; these are passed over before a range is
        // built from their paragraph numbers.
        if (last < first || doc->StorySize[story] <= 0) continue;
        TDocRange r;
        SetDocRange(first, 0, last, doc->GetParLength(last), r);
        // The line break keeps the last word of one story from running into the first of the next.
        text += GetMultiParText(doc, r, 0) + u"\n";
    }
    return Utf16ToUtf8(text);
}

// Runs tests/support/check_web_page.py on a page; empty when all is well.
std::string CheckedElsewhere(const std::string& page, TDoc* doc)
{
    // The words to compare go into a file beside the page, as the script takes two paths: the page
    // and the expected text.
    const std::string text = page + ".txt";
    zrv::test::WriteBytes(text, DocumentText(doc));
    const std::string report = page + ".check";
    const int rc = zrv::test::RunProgram({"python3", zrv::test::DataPath("../support/check_web_page.py"), page, text}, report);
    // The exit code is added so that a failure never returns an empty string, even when the report
    // holds nothing. Callers compare with "" and see the reason in the test output.
    return rc == 0 ? std::string() : zrv::test::ReadBytes(report) + " (exit " + std::to_string(rc) + ")";
}

// The img addresses of a page, in order.
std::vector<std::string> ImageSources(const std::string& page)
{
    std::vector<std::string> out;
    // Matches only tags written with an empty alt before the address, the form the picture tests
    // here expect. The same 17 characters precede the address.
    for (size_t at = page.find("<img alt=\"\" src=\""); at != std::string::npos; at = page.find("<img alt=\"\" src=\"", at + 1)) {
        const size_t from = at + 17;
        out.push_back(page.substr(from, page.find('"', from) - from));
    }
    return out;
}

// The "Img" and "symbol" files of a folder, sorted.
std::vector<std::string> PictureFiles(const std::string& folder)
{
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code overload a missing folder yields an empty list instead of an exception.
    // The names are sorted because directory order is not defined.
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("Img") || name.starts_with("symbol")) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Copies the web options, which are shared by the whole process, and puts them back on leaving the
// scope, also when an ASSERT ends the test early.
struct OptionsScope {
    TSaveAsWebOptions Saved = GetOptionsHolder()->SaveAsWeb;
    ~OptionsScope() { GetOptionsHolder()->SaveAsWeb = Saved; }
};

// Message boxes are recorded and answered OK.
struct BoxScope {
    // Static, because the replacement hook captures nothing and has no object to write to. The
    // constructor clears the list, so each scope starts with no messages.
    static inline std::vector<std::string> Texts;
    // Member initialisers run before the constructor body, so this holds the hook that was in
    // place before it is replaced below.
    decltype(MsgHooks().MessageBox) Saved = MsgHooks().MessageBox;
    BoxScope()
    {
        Texts.clear();
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            Texts.push_back(text);
            return int(mrOk);
        };
    }
    ~BoxScope() { MsgHooks().MessageBox = Saved; }
};

// Empties the folder first, because the picture numbers the tests expect depend on which files are
// already there. Like Folder, it returns the path with a closing slash.
std::string FreshFolder(const std::string& name)
{
    const std::string dir = Folder() + name + "/";
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

} // namespace

// The Parts' edge cases and the markup that HTML keeps apart (rules outside
// paragraphs, addresses with "&", names with quotes) as pages that xmllint,
// Python's parser and pandoc read with the document's words.
TEST(HtmlWriterInterop, EdgeCasePagesReadElsewhere)
{
    if (!zrv::test::HaveProgram("python3")) GTEST_SKIP() << "python3 not installed";
    const std::string cell = "\\pard\\intbl\\fs24 ";
    const std::string row = "\\trowd\\cellx4320\\cellx8640" + cell + "alpha\\cell " + cell + "beta\\cell\\row ";
    // A picture group whose properties mark it as a horizontal rule. One case places it between
    // words and again in a paragraph of its own.
    const std::string rule = "{\\pict{\\*\\picprop{\\sp{\\sn fillColor}{\\sv 255}}{\\sp{\\sn fHorizRule}{\\sv 1}}}}";
    struct Case {
        const char* Name;
        std::string Rtf;
    };
    const std::vector<Case> cases = {
        {"formatting", Rtf("\\f1\\fs22 Plain words   with spaces {\\b\\i\\ul\\cf1 loud words} and {\\super 2}\\par\\par"
                           "\\pard\\sl360\\slmult1 Spaced line here\\par\\pard\\qc Centred words\\tab after tab\\par")},
        {"query string link", Rtf("\\fs24 Go {\\field{\\*\\fldinst HYPERLINK \"http://a.example/s?a=1&b=2\"}{\\fldrslt there now}} "
                                  "please\\par")},
        {"rule inside a paragraph", Rtf("\\fs24 Words before " + rule + " words after\\par Only rule next\\par" + rule +
                                        "\\par Last words\\par")},
        {"bookmark with quotes", Rtf("\\fs24 {\\*\\bkmkstart say\"hi\"}Marked words{\\*\\bkmkend say\"hi\"} here\\par")},
        {"tables", Rtf("\\fs24 Before table\\par" + row + row + "\\pard After table\\par")},
        {"footnotes", Rtf("\\fs24 Text with note{\\super\\chftn{\\footnote\\pard\\fs20{\\super\\chftn} The note text.}} "
                          "continues\\par")},
        {"pictures", Rtf("\\fs24 Picture here " + PngPict() + " and there " + JpegPict() + " done\\par")},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.Name);
        Doc doc(c.Rtf);
        // Each case gets a folder of its own, so the pictures and check files of one cannot affect
        // another.
        const std::string dir = FreshFolder("elsewhere" + std::to_string(i));
        const std::string path = dir + "page.htm";
        ASSERT_EQ(SaveWebPage(*doc.D, Utf8ToUtf16(path)), 0);
        const std::string page = zrv::test::ReadBytes(path);
        EXPECT_EQ(CheckedElsewhere(path, doc.D), "") << page;
        // No rule stands inside an open paragraph.
        for (size_t at = page.find("<hr"); at != std::string::npos; at = page.find("<hr", at + 1)) {
            // Finds the last paragraph tag before the rule, with or without attributes. A failed
            // search gives the largest possible number, which would win the max, so it is turned
            // into 0 first.
            const size_t open = std::max(page.rfind("<p>", at) == std::string::npos ? 0 : page.rfind("<p>", at),
                                         page.rfind("<p ", at) == std::string::npos ? 0 : page.rfind("<p ", at));
            const size_t close = page.rfind("</p>", at);
            // Passes when no paragraph was opened before the rule, or when the last one was closed
            // again. An opening tag at 200 with a closing one at 230 is fine; a last closing tag
            // at 150 means the paragraph is still open.
            EXPECT_TRUE(open == 0 || (close != std::string::npos && close > open)) << page.substr(0, at + 40);
        }
    }
}

TEST(SaveWebPage, PicturesGoIntoTheirFolderAndReplaceAnEarlierSave)
{
    OptionsScope options;
    // Starts from the default options, which put pictures into a folder named after the page:
    // Report.htm gives Report_files.
    GetOptionsHolder()->SaveAsWeb = TSaveAsWebOptions{};
    Doc doc(Rtf("\\fs24 One " + PngPict() + " two " + JpegPict() + "\\par"));
    const std::string dir = FreshFolder("report");
    const std::string page = dir + "Report.htm";
    ASSERT_EQ(SaveWebPage(*doc.D, Utf8ToUtf16(page)), 0);
    // Numbers run on through both kinds of picture in the order of the text, and the extension
    // follows the kind.
    EXPECT_EQ(ImageSources(zrv::test::ReadBytes(page)),
              (std::vector<std::string>{"Report_files/Img000001.png", "Report_files/Img000002.jpg"}));
    EXPECT_EQ(PictureFiles(dir + "Report_files"), (std::vector<std::string>{"Img000001.png", "Img000002.jpg"}));

    // A second save: the earlier pictures go once the new page is written,
    // and a file of the user's in the folder stays.
    zrv::test::WriteBytes(dir + "Report_files/notes.txt", "mine");
    fs::create_directories(dir + "Report_files/sub");
    ASSERT_EQ(SaveWebPage(*doc.D, Utf8ToUtf16(page)), 0);
    const std::vector<std::string> second = ImageSources(zrv::test::ReadBytes(page));
    // Asserted before the names are cut, since substr throws when an address is shorter than the
    // prefix.
    ASSERT_EQ(second.size(), 2u);
    std::vector<std::string> files;
    for (const std::string& src : second) files.push_back(src.substr(std::string("Report_files/").size()));
    // The new names are taken from the page instead of being fixed here. Whatever numbers the
    // second save picked, the folder must hold exactly those pictures, so the earlier ones are
    // gone.
    EXPECT_EQ(PictureFiles(dir + "Report_files"), files);
    EXPECT_EQ(zrv::test::ReadBytes(dir + "Report_files/notes.txt"), "mine");
    EXPECT_TRUE(fs::is_directory(dir + "Report_files/sub"));

    // An unrelated folder of that name beside the page keeps everything.
    const std::string other = FreshFolder("unrelated");
    fs::create_directories(other + "Report_files");
    zrv::test::WriteBytes(other + "Report_files/photo.png", "photo");
    ASSERT_EQ(SaveWebPage(*doc.D, Utf8ToUtf16(other + "Report.htm")), 0);
    EXPECT_EQ(zrv::test::ReadBytes(other + "Report_files/photo.png"), "photo");
    // Counts only the two new pictures, as photo.png has neither of the prefixes PictureFiles
    // looks for.
    EXPECT_EQ(PictureFiles(other + "Report_files").size(), 2u);
}

TEST(SaveWebPage, WithoutTheFolderExistingNamesAreSkipped)
{
    OptionsScope options;
    // Without the separate folder the pictures go beside the page, where names may already belong
    // to other files.
    GetOptionsHolder()->SaveAsWeb.SepFldr = false;
    Doc doc(Rtf("\\fs24 One " + PngPict() + "\\par"));
    const std::string dir = FreshFolder("beside");
    zrv::test::WriteBytes(dir + "Img000001.png", "someone else's");
    ASSERT_EQ(SaveWebPage(*doc.D, Utf8ToUtf16(dir + "page.htm")), 0);
    // Number 1 is taken by the file written above, so the picture moves on to number 2 and the
    // existing file keeps its contents.
    EXPECT_EQ(ImageSources(zrv::test::ReadBytes(dir + "page.htm")), std::vector<std::string>{"Img000002.png"});
    EXPECT_EQ(zrv::test::ReadBytes(dir + "Img000001.png"), "someone else's");
    EXPECT_TRUE(fs::exists(dir + "Img000002.png"));
}

TEST(SaveWebPage, BackgroundColourAndPicture)
{
    OptionsScope options;
    const std::string dir = FreshFolder("background");
    std::vector<uint8_t> png;
    // Takes two digits at a time, so "89" becomes 0x89, or 137. The test of the second digit keeps
    // the loop from reading past the end of an odd number of digits.
    for (size_t i = 0; PngHex[i] && PngHex[i + 1]; i += 2) png.push_back(uint8_t(std::stoi(std::string(PngHex + i, 2), nullptr, 16)));
    zrv::test::WriteBytes(dir + "tile.png", std::string(png.begin(), png.end()));
    Doc doc(Rtf("\\fs24 Text " + PngPict() + "\\par"));
    struct Case {
        const char* Name;
        uint32_t Color;
        std::string Picture;
        std::string Body;
        std::vector<std::string> Pictures;
    };
    // Red is the lowest byte, so 0x123456 has red 56, green 34 and blue 12 and is written as
    // #563412. With 0x80000000 no colour is written. A background picture is saved first and takes
    // Img000001, which moves the picture in the text to 2; when its file is missing, no number is
    // used up and the text's picture is 1 again.
    const std::vector<Case> cases = {
        {"a named colour", 0x0000FF, "", "<body bgcolor=red>", {"page_files/Img000001.png"}},
        {"another colour", 0x123456, "", "<body bgcolor=#563412>", {"page_files/Img000001.png"}},
        {"a picture is number 0", 0x80000000, dir + "tile.png", "<body background=\"page_files/Img000001.png\">",
         {"page_files/Img000002.png"}},
        {"a missing picture is left out", 0x80000000, dir + "gone.png", "<body>", {"page_files/Img000001.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GetOptionsHolder()->SaveAsWeb.BkClr = c.Color;
        GetOptionsHolder()->SaveAsWeb.BkImg = Utf8ToUtf16(c.Picture);
        // Removing the folder makes the numbering start at 1 in each case; otherwise the pictures
        // of the case before would be in the way.
        fs::remove_all(dir + "page_files");
        ASSERT_EQ(SaveWebPage(*doc.D, Utf8ToUtf16(dir + "page.htm")), 0);
        const std::string page = zrv::test::ReadBytes(dir + "page.htm");
        EXPECT_NE(page.find(c.Body), std::string::npos) << page;
        // Only img tags are listed, so the background's address in the body tag does not appear
        // here.
        EXPECT_EQ(ImageSources(page), c.Pictures);
        // The missing picture has no bytes to compare. The one that exists must arrive in the
        // folder byte for byte.
        if (!c.Picture.empty() && fs::exists(c.Picture)) {
            EXPECT_EQ(zrv::test::ReadBytes(dir + "page_files/Img000001.png"), zrv::test::ReadBytes(c.Picture));
        }
    }
}

// Web information reaches the head, escaped; none gives no title.
TEST(SaveWebPage, TitleKeywordsAndAuthorInTheHead)
{
    Doc doc(Rtf("\\fs24 Text\\par"));
    const std::string dir = FreshFolder("head");
    // The three strings are title, keywords and author, in that order. The title is escaped as
    // text, the other two as attribute values, where the quotes matter too.
    doc.D->WebInfo = {u"Tom & <Jerry>", u"cats, \"mice\"", u"A & B"};
    ASSERT_EQ(SaveWebPage(*doc.D, Utf8ToUtf16(dir + "page.htm")), 0);
    const std::string page = zrv::test::ReadBytes(dir + "page.htm");
    EXPECT_NE(page.find("<title>Tom &amp; &lt;Jerry&gt;</title>\r\n"), std::string::npos) << page;
    EXPECT_NE(page.find("<meta name=\"Author\" content=\"A &amp; B\">\r\n"), std::string::npos) << page;
    EXPECT_NE(page.find("<meta name=\"keywords\" content=\"cats, &quot;mice&quot;\">\r\n"), std::string::npos) << page;
    // The same document is saved again over the same page, so a title found now would have to come
    // from the second save.
    doc.D->WebInfo = {};
    ASSERT_EQ(SaveWebPage(*doc.D, Utf8ToUtf16(dir + "page.htm")), 0);
    EXPECT_EQ(zrv::test::ReadBytes(dir + "page.htm").find("<title>"), std::string::npos);
}

// Pictures that cannot be written are reported after the save, naming the
// folder; a page that cannot be written leaves the earlier pictures alone.
TEST(SaveWebPage, FailuresAreReportedAndKeepTheEarlierPictures)
{
    OptionsScope options;
    GetOptionsHolder()->SaveAsWeb = TSaveAsWebOptions{};
    Doc doc(Rtf("\\fs24 One " + PngPict() + "\\par"));
    {
        SCOPED_TRACE("a file stands where the pictures folder goes");
        BoxScope boxes;
        const std::string dir = FreshFolder("blocked");
        // A plain file under the folder's name keeps the folder from being made. The save still
        // returns 0, since the page itself is written, and the loss of the pictures is told in one
        // message box.
        zrv::test::WriteBytes(dir + "page_files", "not a folder");
        ASSERT_EQ(SaveWebPage(*doc.D, Utf8ToUtf16(dir + "page.htm")), 0);
        // Asserted, because the next line reads the first message and must not index an empty
        // list.
        ASSERT_EQ(BoxScope::Texts.size(), 1u);
        EXPECT_NE(BoxScope::Texts[0].find(dir + "page_files/"), std::string::npos) << BoxScope::Texts[0];
        EXPECT_EQ(zrv::test::ReadBytes(dir + "page_files"), "not a folder");
    }
    {
        SCOPED_TRACE("the page cannot be written");
        BoxScope boxes;
        const std::string dir = FreshFolder("nopage");
        // A folder under the page's own name makes opening the page for writing fail, whatever
        // rights the user running the test has.
        fs::create_directories(dir + "page.htm");
        fs::create_directories(dir + "page_files");
        zrv::test::WriteBytes(dir + "page_files/Img000001.png", "earlier");
        EXPECT_NE(SaveWebPage(*doc.D, Utf8ToUtf16(dir + "page.htm")), 0);
        // The folder must hold the earlier picture and nothing else, so the failed save leaves no
        // new pictures behind either.
        EXPECT_EQ(PictureFiles(dir + "page_files"), std::vector<std::string>{"Img000001.png"});
        EXPECT_EQ(zrv::test::ReadBytes(dir + "page_files/Img000001.png"), "earlier");
    }
}
