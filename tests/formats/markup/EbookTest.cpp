// The EPUB writer: the package's names and identifiers, the topic plan and
// the size rule, and books that epubcheck accepts and pandoc reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "formats/markup/Ebook.h"
#include "formats/native/DocIO.h"
#include "foundation/Fonts.h"
#include "foundation/Options.h"
#include "platform/Unicode.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

// The markup tests' environment (HtmlWriterTest.cpp) has the document module
// and the readers started.
struct Book {
    // The member initialiser runs before the constructor's body, so the document already exists
    // when the body calls Open. Book owns it until the destructor.
    TDoc* D = NewDocWithoutForm();
    // EXPECT is used because an ASSERT macro returns from its function, which a constructor does
    // not allow. A failed Open is therefore recorded as a test failure, and the test goes on with
    // whatever D then holds.
    explicit Book(const std::string& rtf)
    {
        TDocOpeningOptions o;
        // The options get a pointer and a byte count into the caller's string. A temporary passed
        // as rtf lives until the end of the Book's declaration, so the bytes are still there
        // during Open.
        InitOpeningOptions(o, rtf.data(), int32_t(rtf.size()));
        // Set after the initialiser, so this is the format Open sees.
        o.Format = dfmtRtf;
        EXPECT_TRUE(D->Open(o));
    }
    ~Book()
    {
        delete D;
    }
    // A copy would hold the same D, and the second destructor would delete it again.
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;
};

// Wraps body in a header that declares what H1, H2 and Body refer to: font 0 and styles 0 to 2.
// The space after \fs24 ends that control word, so the first letters of body are not read as part
// of it. Tests that need other header tables, such as character styles or lists, spell out their
// own document.
std::string Rtf(const std::string& body)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
           "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}{\\s2 heading 2;}}\\fs24 " +
           body + "}";
}

// The text goes in raw, so callers can pass RTF groups such as bookmarks inside it. \b0 ends the
// bold before the paragraph does, because the \pard of the next paragraph resets paragraph formats
// but not character formats.
std::string H1(const std::string& text) { return "\\pard\\s1\\outlinelevel0\\fs32\\b " + text + "\\b0\\par "; }
std::string H2(const std::string& text) { return "\\pard\\s2\\outlinelevel1\\fs28\\b " + text + "\\b0\\par "; }
// \fs24 is repeated for the same reason: after an H1 the size would otherwise stay at \fs32.
std::string Body(const std::string& text) { return "\\pard\\s0\\fs24 " + text + "\\par "; }

// Gives a test an empty folder of its own. The process id keeps test programs running at the same
// time apart, and remove_all clears what an earlier test left under the same name. The result ends
// in a slash, so callers append a file name directly.
std::string Folder(const std::string& name)
{
    const std::string dir = ::testing::TempDir() + "ebook-" + std::to_string(getpid()) + "/" + name + "/";
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// One entry of a book.
std::string Entry(const std::string& book, const std::string& name)
{
    // Entry names contain slashes, as in "Ops/content.opf", so a hash of the name stands in for it
    // in the output file's name, which lies beside the book.
    const std::string out = book + "." + std::to_string(std::hash<std::string>()(name)) + ".entry";
    // A missing entry comes back as an empty string, so a check that looks for some text in it
    // fails.
    if (zrv::test::RunProgram({"unzip", "-p", book, name}, out) != 0) return {};
    return zrv::test::ReadBytes(out);
}

// "-Z1" makes unzip print bare names, one to a line, in the order of the archive. The check for
// the first entry relies on that order.
std::string Names(const std::string& book)
{
    const std::string out = book + ".names";
    zrv::test::RunProgram({"unzip", "-Z1", book}, out);
    return zrv::test::ReadBytes(out);
}

// epubcheck's report when it finds a fault or a warning
// (tests/support/check_ebook.py); empty when the book is valid or epubcheck
// is absent.
std::string EpubcheckFaults(const std::string& book)
{
    // Without these programs the result is the same empty string as for a valid book, so callers
    // compare with "" and need no skip of their own.
    if (!zrv::test::HaveProgram("epubcheck") || !zrv::test::HaveProgram("python3")) return {};
    const std::string out = book + ".epubcheck";
    const int rc = zrv::test::RunProgram({"python3", zrv::test::DataPath("../support/check_ebook.py"), book}, out);
    // The exit code is appended so that a failure without output still differs from "": code 1 and
    // no text give " (exit 1)".
    return rc == 0 ? std::string() : zrv::test::ReadBytes(out) + " (exit " + std::to_string(rc) + ")";
}

// Returns the first capture group of each match, in the order of the text, so the pattern needs a
// group around the wanted part; further groups must be non-capturing or are ignored. With the
// pattern <itemref idref="([^"]+)" the result holds the bare ids.
std::vector<std::string> Matches(const std::string& text, const std::string& pattern)
{
    std::vector<std::string> out;
    // The regex needs a name of its own, since the iterator keeps a pointer to it while it walks
    // the text.
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str());
    return out;
}

// The author set here is what the package test expects to find filed as "Smith, John".
TEbookMetadata Meta(const std::u16string& title)
{
    TEbookMetadata m;
    m.Field[TEbookMetadata::emTitle] = title;
    m.Field[TEbookMetadata::emAuthor] = u"John Smith";
    return m;
}

} // namespace

TEST(Ebook, FileAsNamesAndLanguageCodes)
{
    // The last word moves to the front, a suffix such as "Jr." stays at the end, and "La" stays
    // with "Fontaine" while "de" does not. A comma counts as a separator, not as a sign that the
    // name is already filed: "Smith, John" is taken as the words Smith and John and turned round
    // to "John, Smith".
    const std::vector<std::pair<std::u16string, std::string>> names = {
        {u"John Smith", "Smith, John"},
        {u"Martin Luther King Jr.", "King, Martin Luther Jr."},
        {u"Jean de La Fontaine", "La Fontaine, Jean de"},
        {u"Homer", "Homer"},
        {u"  ,  ", ""},
        {u"Smith, John", "John, Smith"},
    };
    for (const auto& [author, filed] : names) {
        SCOPED_TRACE(Utf16ToUtf8(author));
        EXPECT_EQ(Utf16ToUtf8(FileAsName(author)), filed);
    }
    EXPECT_EQ(EbookLanguageCode(0x041A), "sh"); // Croatian: primary id 26, listed twice
    // The language is chosen by the primary id in the low ten bits. 1033 is 0x0409, primary id 9;
    // 0x0C0A is 3 * 1024 + 10, so its sublanguage 3 is ignored and id 10 gives "es". 0x007F has
    // primary id 127 and yields "en".
    EXPECT_EQ(EbookLanguageCode(1033), "en");
    EXPECT_EQ(EbookLanguageCode(0x0C0A), "es");
    EXPECT_EQ(EbookLanguageCode(0x0407), "de");
    EXPECT_EQ(EbookLanguageCode(0x007F), "en");
}

TEST(Ebook, CustomDataMustBeWellFormed)
{
    // The data is a fragment, not a document: it may have several elements side by side, line
    // breaks between them, and a "dc" prefix that the fragment itself does not declare.
    EXPECT_TRUE(IsWellFormedXmlContent(u"<dc:source>Mine</dc:source>\r\n<meta name=\"x\" content=\"y\"/>"));
    EXPECT_TRUE(IsWellFormedXmlContent(u""));
    // One case for each fault: an element left open, a wrong end tag, a bare ampersand, an
    // attribute value without its closing quote, and an end tag with nothing open.
    for (const char16_t* bad : {u"<dc:source>open", u"<a></b>", u"x & y", u"<a b=\"1></a>", u"</a>"}) {
        SCOPED_TRACE(Utf16ToUtf8(bad));
        EXPECT_FALSE(IsWellFormedXmlContent(bad));
    }
    Book doc(Rtf(Body("Text")));
    const std::string dir = Folder("custom-bad");
    TEbookMetadata meta = Meta(u"Bad");
    meta.Field[TEbookMetadata::emCustom] = u"<dc:source>unclosed";
    const TEbookResult r = ExportEbook(*doc.D, Utf8ToUtf16(dir + "book.epub"), meta);
    // The same fragment rule decides over the whole export: broken custom data makes it fail, and
    // the folder must then be as empty as before, temporary files included.
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(fs::exists(dir + "book.epub"));
    EXPECT_TRUE(fs::is_empty(dir)) << "nothing is left beside the target";
}

// One topic without cover: the smallest package, a new identifier on every
// export written in the OPF and the NCX alike, and custom data verbatim.
TEST(Ebook, OneTopicPackage)
{
    // Entry and Names both run unzip, so without it the checks below would have nothing to look
    // at.
    if (!zrv::test::HaveProgram("unzip")) GTEST_SKIP() << "unzip not installed";
    Book doc(Rtf(Body("Just one paragraph of text.")));
    const std::string dir = Folder("one");
    TEbookMetadata meta = Meta(u"One & only");
    meta.Field[TEbookMetadata::emCustom] = u"<dc:source>First line</dc:source>\r\n<dc:contributor>Second</dc:contributor>";
    ASSERT_TRUE(ExportEbook(*doc.D, Utf8ToUtf16(dir + "one.epub"), meta).Ok);
    const std::string book = dir + "one.epub";
    // The EPUB container format requires "mimetype" to be the first entry. Calling rfind with
    // position 0 tests the start of the text.
    EXPECT_EQ(Names(book).rfind("mimetype\n", 0), 0u) << Names(book);
    const std::string opf = Entry(book, "Ops/content.opf");
    // The exact list also proves what is absent: no cover, picture, font or notes item.
    EXPECT_EQ(Matches(opf, "<item id=\"([^\"]+)\""), (std::vector<std::string>{"ncx", "style", "id001"})) << opf;
    EXPECT_EQ(Matches(opf, "<itemref idref=\"([^\"]+)\""), std::vector<std::string>{"id001"});
    // The document has neither a cover nor bookmarks, which are what fill the guide in the cover
    // test.
    EXPECT_EQ(opf.find("<guide"), std::string::npos);
    // The title is escaped, while the custom data checked below goes in as it is.
    EXPECT_NE(opf.find("<dc:title>One &amp; only</dc:title>"), std::string::npos);
    EXPECT_NE(opf.find("opf:file-as=\"Smith, John\""), std::string::npos);
    // The custom data stands last in the metadata. It was passed without a final line break, so
    // the CR LF before the closing tag comes from the writer.
    EXPECT_NE(opf.find("<dc:source>First line</dc:source>\r\n<dc:contributor>Second</dc:contributor>\r\n</metadata>"),
              std::string::npos)
        << opf;
    // Kept for two later comparisons: with the identifier in the NCX, and with that of the second
    // export.
    const std::vector<std::string> ids = Matches(opf, "<dc:identifier id=\"BookId\">([^<]+)<");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_TRUE(std::regex_match(ids[0], std::regex("ZRV-[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}")))
        << ids[0];
    const std::string ncx = Entry(book, "Ops/toc.ncx");
    EXPECT_NE(ncx.find("<meta name=\"dtb:uid\" content=\"" + ids[0] + "\"/>"), std::string::npos) << ncx;
    // The single topic's title is the book's, its only navPoint.
    EXPECT_EQ(Matches(ncx, "<text>([^<]*)</text>"), (std::vector<std::string>{"One &amp; only", "One &amp; only"}));
    // A second export makes a new identifier.
    ASSERT_TRUE(ExportEbook(*doc.D, Utf8ToUtf16(dir + "one.epub"), meta).Ok);
    // Both exports go to the same path, so Entry now reads the book that replaced the first. The
    // epubcheck run below also sees this second book.
    EXPECT_NE(Matches(Entry(book, "Ops/content.opf"), "<dc:identifier id=\"BookId\">([^<]+)<"), ids);
    EXPECT_EQ(EpubcheckFaults(book), "");
}

TEST(Ebook, TopicPlanning)
{
    // Handed to each plan below; its value is not looked at here.
    int32_t unforced = 0;
    {
        SCOPED_TRACE("a heading and its subheading stay in one file");
        Book doc(Rtf(H1("Chapter one") + H2("Section one") + Body("Text one.") + H1("Chapter two") + Body("Text two.")));
        // A target of 20 is less than the text of the document, so the plan is pressed to split.
        // The count is checked as a minimum, and the second chapter is looked up by its title,
        // because a small target may add topics between the headings.
        const std::vector<TEbookTopic> topics = PlanEbookTopics(*doc.D, 20, unforced);
        ASSERT_GE(topics.size(), 3u);
        // A name without "#" is a file of its own; "001.html#ncx1" is a place inside the file of
        // another topic.
        EXPECT_EQ(topics[0].Name, "001.html");
        EXPECT_EQ(topics[1].Name, "001.html#ncx1") << "the subheading goes into its chapter's file";
        EXPECT_EQ(Utf16ToUtf8(topics[1].Title), "Section one");
        // The next chapter starts a file of its own.
        const auto two = std::find_if(topics.begin(), topics.end(), [](const TEbookTopic& t) { return t.Title == u"Chapter two"; });
        ASSERT_NE(two, topics.end());
        EXPECT_EQ(two->Name.find('#'), std::string::npos) << two->Name;
    }
    {
        SCOPED_TRACE("a table longer than the target stays whole");
        std::string rows;
        // Each row has about 20 characters of text, so the table has about 400, far above the
        // target of 50.
        for (int i = 0; i < 20; ++i)
            rows += "\\trowd\\cellx3000\\cellx6000\\pard\\intbl cell text " + std::to_string(i) +
                    "\\cell\\pard\\intbl more text\\cell\\row ";
        Book doc(Rtf(Body("Before the table.") + rows + Body("After.")));
        const std::vector<TEbookTopic> topics = PlanEbookTopics(*doc.D, 50, unforced);
        // "After." is the last paragraph of the story, so the one before it ends the table.
        const int32_t tableEnd = doc.D->StoryLastParagraph(stMain) - 1;
        // A topic may start at paragraph 1 or at the story's last paragraph, but one that starts
        // between them would cut the table in two.
        for (const TEbookTopic& t : topics) EXPECT_FALSE(t.FirstPar > 1 && t.FirstPar <= tableEnd) << t.FirstPar;
    }
    {
        SCOPED_TRACE("a final heading heads notes.html");
        Book doc(Rtf(H1("Chapter") + "\\pard\\s0 Text{\\super\\chftn{\\footnote\\pard{\\super\\chftn} The note.}}\\par " +
                     H1("Notes")));
        // The target is far larger than this text, so size plays no part in the result.
        const std::vector<TEbookTopic> topics = PlanEbookTopics(*doc.D, 245000, unforced);
        ASSERT_FALSE(topics.empty());
        // "Notes" has no text after it, so instead of starting a text file it gives the notes
        // topic its title. That topic starts at the heading itself, which is the story's last
        // paragraph.
        EXPECT_EQ(topics.back().Name, "notes.html");
        EXPECT_EQ(Utf16ToUtf8(topics.back().Title), "Notes");
        EXPECT_EQ(topics.back().FirstPar, doc.D->StoryLastParagraph(stMain));
    }
}

// Under 250,000 bytes with two unforced boundaries, the last pass has no limit.
TEST(Ebook, SizeRuleEndsWithoutALimitForSmallBooks)
{
    // Three chapters have two boundaries between them, One to Two and Two to Three, which is the
    // number the rule asks for.
    Book doc(Rtf(H1("One") + Body("Text one.") + H1("Two") + Body("Text two.") + H1("Three") + Body("Text three.")));
    const std::string dir = Folder("size");
    const TEbookResult r = ExportEbook(*doc.D, Utf8ToUtf16(dir + "small.epub"), Meta(u"Small"));
    ASSERT_TRUE(r.Ok) << r.Error;
    // Targets holds the limit of each pass in order. The second value is the largest int32_t,
    // which serves as no limit.
    EXPECT_EQ(r.Targets, (std::vector<int32_t>{245000, 2147483647}));
    EXPECT_LE(r.TotalBytes, 250000);
}

// Books of the Parts' cases that epubcheck accepts and pandoc reads, with
// their text and notes.
TEST(EbookInterop, BooksOtherProgramsRead)
{
    if (!zrv::test::HaveProgram("unzip")) GTEST_SKIP() << "unzip not installed";
    const std::string cell = "\\pard\\intbl ";
    const std::string table = "\\trowd\\cellx3000\\cellx6000" + cell + "Alpha cell\\cell" + cell + "Beta cell\\cell\\row ";
    // The same string is pasted twice into the document, so both pictures have identical bytes.
    // The check that there is no second image file depends on that.
    const std::string png = "{\\pict\\pngblip\\picw2\\pich2\\picwgoal300\\pichgoal300 "
                            "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a7300000010494441547"
                            "89c63f8cfc000440c100a001fee03fd8b5f14d40000000049454e44ae426082}";
    // Most pieces feed a check below: the double space, the link without a scheme but with an
    // ampersand, the repeated picture, the table, the capitals and the notes in both chapters. The
    // empty paragraph and the page break are there for epubcheck and pandoc to get through.
    const std::string rtf =
        Rtf(H1("First chapter") + H2("A subheading") +
            Body("Leading  double spaces and a {\\field{\\*\\fldinst HYPERLINK \"www.example.com/a?b=1&c=2\"}{\\fldrslt web link}}.") +
            Body("") + Body("Picture " + png + " twice " + png + " here.") + table +
            Body("Capitals {\\caps fish & chips} and a note{\\super\\chftn{\\footnote\\pard{\\super\\chftn} Footnote words.}}.") +
            "\\pard\\s0\\page\\par " + H1("Second chapter") + Body("Closing words{\\super\\chftn{\\footnote\\pard{\\super\\chftn} "
                                                                  "Another note.}}."));
    Book doc(rtf);
    const std::string dir = Folder("interop");
    // The name has a space in it, so the path must reach unzip, epubcheck and pandoc as a single
    // argument.
    const std::string book = dir + "my book.epub";
    const TEbookResult r = ExportEbook(*doc.D, Utf8ToUtf16(book), Meta(u"Interop"));
    ASSERT_TRUE(r.Ok) << r.Error;
    const std::string names = Names(book);
    EXPECT_NE(names.find("Ops/notes.html"), std::string::npos) << names;
    // The picture inserted twice is one file.
    EXPECT_NE(names.find("Ops/images/img1.png"), std::string::npos);
    EXPECT_EQ(names.find("Ops/images/img2.png"), std::string::npos);
    const std::string first = Entry(book, "Ops/001.html");
    EXPECT_NE(first.find("href=\"http://www.example.com/a?b=1&amp;c=2\""), std::string::npos) << first;
    // Capitals are written as upper-case letters, and the escaping must come after that change;
    // the other way round would give "&AMP;".
    EXPECT_NE(first.find("FISH &amp; CHIPS"), std::string::npos);
    // HTML collapses runs of spaces, so the first of the two becomes a no-break space, C2 A0 in
    // UTF-8. The plain space after it also ends the hex escape in this literal; a "d" there would
    // be read as another hex digit.
    EXPECT_NE(first.find("Leading\xC2\xA0 double"), std::string::npos);
    EXPECT_EQ(EpubcheckFaults(book), "");
    // Pandoc is optional here: without it the test keeps the results above rather than being
    // skipped as a whole.
    if (zrv::test::HaveProgram("pandoc")) {
        const std::string text = dir + "book.txt";
        ASSERT_EQ(zrv::test::RunProgram({"pandoc", "-f", "epub", "-t", "plain", book}, text), 0);
        const std::string read = zrv::test::ReadBytes(text);
        // The words come from both chapters, the link, the table and both notes, so a part that
        // pandoc cannot reach shows up by name.
        for (const char* words : {"First chapter", "A subheading", "web link", "Alpha cell", "Footnote words", "Closing words",
                                  "Another note"})
            EXPECT_NE(read.find(words), std::string::npos) << words << "\n" << read;
    }
}

// A note's number in the text links to the note in notes.html, and the
// note's own number links back to where it is referred to.
TEST(Ebook, NoteNumbersLinkBothWays)
{
    if (!zrv::test::HaveProgram("unzip")) GTEST_SKIP() << "unzip not installed";
    // The header is written out because the note numbers use character style 2, which Rtf does not
    // declare.
    Book doc("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}"
             "{\\*\\cs2\\additive\\super Footnote Reference;}}\\fs24 " +
             H1("Chapter") + Body("Text{\\cs2\\super\\chftn}{\\footnote\\pard{\\cs2\\super\\chftn} The note.} after.") + "}");
    const std::string dir = Folder("notelinks");
    const std::string book = dir + "notes.epub";
    ASSERT_TRUE(ExportEbook(*doc.D, Utf8ToUtf16(book), Meta(u"Notes")).Ok);
    const std::string text = Entry(book, "Ops/001.html");
    const std::string notes = Entry(book, "Ops/notes.html");
    // Matches the digit 1 inside any nesting of formatting elements up to the end of the link. The
    // groups do not capture, so the anchor's id remains group 1 for Matches.
    const std::string number = "(?:<[^>]+>)*1(?:</[^>]+>)*</a>";
    // The id is taken from the link in one file and then looked for as an id attribute in the
    // other. This checks that the link arrives without fixing the anchor's number.
    const std::vector<std::string> toNote = Matches(text, "<a href=\"notes\\.html#(a[0-9]+)\">" + number);
    ASSERT_EQ(toNote.size(), 1u) << text;
    EXPECT_NE(notes.find("id=\"" + toNote[0] + "\""), std::string::npos) << notes;
    const std::vector<std::string> back = Matches(notes, "<a href=\"001\\.html#(a[0-9]+)\">" + number);
    ASSERT_EQ(back.size(), 1u) << notes;
    EXPECT_NE(text.find("id=\"" + back[0] + "\""), std::string::npos) << text;
}

// A table on the grid of all its rows' edges: a vertical merge is one cell
// spanning its rows, a row that starts further right is filled out to the
// left, and each cell keeps its own text.
TEST(Ebook, TableCellsSpanTheGrid)
{
    if (!zrv::test::HaveProgram("unzip")) GTEST_SKIP() << "unzip not installed";
    const std::string cell = "\\pard\\intbl ";
    // The row edges lie at 0, 3000 and 6000, which makes a grid of two columns. \clvmgf starts a
    // vertical merge and \clvmrg continues it, so the first cell covers two rows. The third row
    // starts at 3000 and has one cell, in the second column.
    const std::string rows = "\\trowd\\clvmgf\\cellx3000\\cellx6000" + cell + "Top merged\\cell" + cell + "Right one\\cell\\row " +
                             "\\trowd\\clvmrg\\cellx3000\\cellx6000" + cell + "Hidden\\cell" + cell + "Right two\\cell\\row " +
                             "\\trowd\\trleft3000\\cellx6000" + cell + "Shifted\\cell\\row ";
    Book doc(Rtf(H1("Chapter") + rows + Body("After.")));
    const std::string dir = Folder("tablegrid");
    const std::string book = dir + "table.epub";
    ASSERT_TRUE(ExportEbook(*doc.D, Utf8ToUtf16(book), Meta(u"Table")).Ok);
    const std::string text = Entry(book, "Ops/001.html");
    const size_t table = text.find("<table"), end = text.find("</table>");
    ASSERT_NE(table, std::string::npos) << text;
    ASSERT_NE(end, std::string::npos) << text;
    // "." does not match line breaks in this regex syntax, hence [\s\S]; the lazy *? stops at the
    // nearest </tr>. The text is cut to the first table beforehand.
    const std::vector<std::string> trs = Matches(text.substr(table, end - table), "<tr[^>]*>([\\s\\S]*?)</tr>");
    ASSERT_EQ(trs.size(), 3u) << text;
    const std::vector<std::string> first = Matches(trs[0], "<td([^>]*)>");
    ASSERT_EQ(first.size(), 2u) << trs[0];
    EXPECT_NE(first[0].find("rowspan=\"2\""), std::string::npos) << trs[0];
    EXPECT_NE(trs[0].find("Top merged"), std::string::npos);
    EXPECT_LT(trs[0].find("Top merged"), trs[0].find("Right one"));
    // The first column of this row is covered by the rowspan above, so one cell is left, and the
    // text of the merged-away cell is dropped.
    EXPECT_EQ(Matches(trs[1], "<td([^>]*)>").size(), 1u) << trs[1];
    EXPECT_EQ(text.find("Hidden"), std::string::npos);
    EXPECT_NE(trs[1].find("Right two"), std::string::npos);
    const std::vector<std::string> last = Matches(trs[2], "<td([^>]*)>");
    // An empty cell one column wide fills 0 to 3000, and "Shifted" follows it in the second
    // column.
    ASSERT_EQ(last.size(), 2u) << trs[2];
    EXPECT_NE(last[0].find("colspan=\"1\""), std::string::npos) << trs[2];
    EXPECT_NE(trs[2].find("Shifted"), std::string::npos);
    EXPECT_NE(text.find("After."), std::string::npos);
}

namespace {

// A 2x2 PNG shown 300 pixels each way: large enough to be a cover.
const std::string BigPng = "{\\pict\\pngblip\\picw2\\pich2\\picwgoal4500\\pichgoal4500 "
                           "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a7300000010494441547"
                           "89c63f8cfc000440c100a001fee03fd8b5f14d40000000049454e44ae426082}";

} // namespace

// Readers have no symbol fonts: each character of one is a picture of itself,
// drawn once per character and format.
TEST(Ebook, SymbolCharactersArePictures)
{
    if (!zrv::test::HaveProgram("unzip")) GTEST_SKIP() << "unzip not installed";
    // A font the registry knows by its symbol character set.
    ASSERT_TRUE(EnsureFontManager().FindFont(u"Zrv Test Dingbats", 2)->Symbol);
    Book doc("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset2 Zrv Test Dingbats;}}"
             "{\\stylesheet{\\s0 Normal;}}\\fs24 \\pard\\s0 Alpha {\\f1 \\'61\\'62\\'61} beta {\\f1\\b \\'61}."
             // A SYMBOL field's font holds for its result.
             "{\\field{\\*\\fldinst SYMBOL 98 \\\\f \"Zrv Test Dingbats\"}{\\fldrslt b}}\\par }");
    const std::string dir = Folder("symbols");
    const std::string book = dir + "symbols.epub";
    ASSERT_TRUE(ExportEbook(*doc.D, Utf8ToUtf16(book), Meta(u"Symbols")).Ok);
    const std::string page = Entry(book, "Ops/001.html");
    // Traced through the text: 61, 62, 61 give img1, img2, img1. The bold 61 differs in format and
    // gets img3. The field's 98 is decimal for hex 62, in the same format as before, so img2 is
    // used again.
    EXPECT_EQ(Matches(page, "<img src=\"images/([^\"]+)\" alt=\"[^\"]+\"/>"),
              (std::vector<std::string>{"img1.png", "img2.png", "img1.png", "img3.png", "img2.png"}))
        << page;
    EXPECT_NE(page.find("Alpha "), std::string::npos);
    const std::string opf = Entry(book, "Ops/content.opf");
    for (const char* id : {"img1", "img2", "img3"}) {
        EXPECT_NE(opf.find(std::string("<item id=\"") + id + "\" href=\"images/" + id + ".png\" media-type=\"image/png\"/>"),
                  std::string::npos)
            << id << "\n" << opf;
        // A PNG file starts with these four bytes. An entry that is missing reads as empty and
        // fails here too.
        EXPECT_EQ(Entry(book, std::string("Ops/images/") + id + ".png").substr(0, 4), "\x89PNG") << id;
    }
    EXPECT_EQ(EpubcheckFaults(book), "");
}

// A large picture alone at the start is the cover page: a JPEG of its own,
// outside the reading order, in the guide with the contents and start
// bookmarks; an empty "_ebook_cover" bookmark means no cover.
TEST(Ebook, CoverPageAndGuide)
{
    if (!zrv::test::HaveProgram("unzip")) GTEST_SKIP() << "unzip not installed";
    const std::string dir = Folder("cover");
    {
        // The picture is alone in the first paragraph. The bookmarks "start" and "toc" lie in the
        // chapter after it and become the guide's entries.
        Book doc(Rtf("\\pard\\s0 " + BigPng + "\\par " + H1("{\\*\\bkmkstart start}Chapter{\\*\\bkmkend start}") +
                     Body("{\\*\\bkmkstart toc}Text{\\*\\bkmkend toc} of the book.")));
        const std::string book = dir + "cover.epub";
        ASSERT_TRUE(ExportEbook(*doc.D, Utf8ToUtf16(book), Meta(u"Covered")).Ok);
        EXPECT_NE(Names(book).find("Ops/images/cover.jpg"), std::string::npos) << Names(book);
        // The start of a JPEG file. The source picture is a PNG, so the cover has been converted
        // and not merely renamed.
        EXPECT_EQ(Entry(book, "Ops/images/cover.jpg").substr(0, 3), "\xFF\xD8\xFF");
        const std::string opf = Entry(book, "Ops/content.opf");
        // The content attribute is the id of the manifest item checked next, not a file name.
        EXPECT_NE(opf.find("<meta name=\"cover\" content=\"cover\"/>"), std::string::npos) << opf;
        EXPECT_NE(opf.find("<item id=\"cover\" href=\"images/cover.jpg\" media-type=\"image/jpeg\"/>"), std::string::npos);
        EXPECT_NE(opf.find("<item id=\"coverstyle\" href=\"cover.css\""), std::string::npos);
        EXPECT_NE(opf.find("<itemref idref=\"id001\" linear=\"no\"/>"), std::string::npos);
        EXPECT_NE(opf.find("<reference type=\"cover\" title=\"Cover\" href=\"001.html\"/>"), std::string::npos);
        // The cover page takes 001.html, so the chapter with both bookmarks is 002.html. The
        // anchor's number is left open by the pattern, and exactly one match is expected.
        EXPECT_EQ(Matches(opf, "<reference type=\"toc\" title=\"Table of Contents\" href=\"(002.html#a[0-9]+)\"/>").size(), 1u);
        EXPECT_EQ(Matches(opf, "<reference type=\"text\" title=\"Beginning\" href=\"(002.html#a[0-9]+)\"/>").size(), 1u);
        const std::string page = Entry(book, "Ops/001.html");
        EXPECT_NE(page.find("href=\"cover.css\""), std::string::npos) << page;
        EXPECT_NE(page.find("<p class=\"p0\"><img src=\"images/cover.jpg\" style=\"width:100%;max-height:100%\""),
                  std::string::npos)
            << page;
        // Compared as a whole, CR LF line ends included, so any change to the cover's style sheet
        // must be made here too.
        EXPECT_EQ(Entry(book, "Ops/cover.css"), "body{margin:0}\r\n.p0{text-indent:0;margin:0;text-align:center}\r\n");
        EXPECT_EQ(EpubcheckFaults(book), "");
    }
    {
        // The start and end of the bookmark are adjacent, so it encloses nothing, although the
        // picture after it would qualify as a cover.
        Book doc(Rtf("\\pard\\s0 {\\*\\bkmkstart _ebook_cover}{\\*\\bkmkend _ebook_cover}" + BigPng + "\\par " +
                     Body("Text.")));
        const std::string book = dir + "none.epub";
        ASSERT_TRUE(ExportEbook(*doc.D, Utf8ToUtf16(book), Meta(u"Plain")).Ok);
        const std::string opf = Entry(book, "Ops/content.opf");
        // Searches the whole package document for the word, so the book's title here must not
        // contain "cover" either.
        EXPECT_EQ(opf.find("cover"), std::string::npos) << opf;
    }
}

// A numbered list of "1.", a tab and hanging indents becomes an ol list;
// with "Save manual lists" its labels are text.
TEST(Ebook, NumberedListsAsOlOrAsText)
{
    if (!zrv::test::HaveProgram("unzip")) GTEST_SKIP() << "unzip not installed";
    // One list level: decimal numbers from 1, followed by a tab. \leveltext is two characters
    // long, the number's place and a full stop, which makes the label "1.".
    const std::string lists = "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1\\levelfollow0"
                              "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
                              "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";
    // The numbering comes from \ls1. The \listtext group holds the label as plain text for readers
    // without list support, and its indents match those of the level.
    auto item = [](const std::string& text, int n) {
        return "\\pard\\s0\\ls1\\fi-360\\li720 {\\listtext " + std::to_string(n) + ".\\tab}" + text + "\\par ";
    };
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}" + lists +
                            "{\\stylesheet{\\s0 Normal;}}\\fs24 " + Body("Before.") + item("Alpha", 1) + item("Beta", 2) +
                            Body("After.") + "}";
    const std::string dir = Folder("lists");
    Book doc(rtf);
    TEbookSettings settings;
    ASSERT_TRUE(ExportEbook(*doc.D, Utf8ToUtf16(dir + "ol.epub"), Meta(u"Lists"), settings).Ok);
    const std::string page = Entry(dir + "ol.epub", "Ops/001.html");
    // The labels are gone from the text because the ol element numbers the items. The class li0
    // ties each item to the rule checked in the style sheet.
    EXPECT_NE(page.find("<ol>\r\n<li class=\"li0\">Alpha</li>\r\n<li class=\"li0\">Beta</li>\r\n</ol>"), std::string::npos)
        << page;
    const std::string css = Entry(dir + "ol.epub", "Ops/style.css");
    EXPECT_NE(css.find("ol,ul{margin:0}"), std::string::npos) << css;
    EXPECT_NE(css.find(".li0{list-style-type:decimal;"), std::string::npos) << css;
    EXPECT_EQ(EpubcheckFaults(dir + "ol.epub"), "");

    // The same document is exported again to a second file, so this also relies on the first
    // export leaving the document fit for use.
    settings.SaveManualLists = true;
    ASSERT_TRUE(ExportEbook(*doc.D, Utf8ToUtf16(dir + "manual.epub"), Meta(u"Lists"), settings).Ok);
    const std::string manual = Entry(dir + "manual.epub", "Ops/001.html");
    EXPECT_EQ(manual.find("<ol>"), std::string::npos) << manual;
    // The tab after the label comes out as a space.
    EXPECT_NE(manual.find("1. Alpha"), std::string::npos) << manual;
}

// "Save and embed": the faces of the book are copied (names without spaces)
// with a rule for each style used; a font in the exceptions keeps its name
// but is not copied.
TEST(Ebook, FontsEmbeddedButNotTheExceptions)
{
    if (!zrv::test::HaveProgram("unzip")) GTEST_SKIP() << "unzip not installed";
    TFontFileList names, files;
    ListFontFiles(names, files);
    std::u16string family;
    // The loop does not stop at the first hit, so with both fonts installed the later one, DejaVu
    // Sans, is used.
    for (const char16_t* wanted : {u"Liberation Serif", u"DejaVu Sans"})
        for (const auto& n : names)
            if (n.first == wanted) family = wanted;
    if (family.empty()) GTEST_SKIP() << "neither Liberation Serif nor DejaVu Sans is installed";
    const std::string name = Utf16ToUtf8(family);
    Book doc("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 " + name + ";}}{\\stylesheet{\\s0 Normal;}}\\fs24 " +
             Body("Plain words and {\\b bold words} here."));
    const std::string dir = Folder("fonts");
    TEbookSettings settings;
    // With this value the export writes @font-face rules and copies the font files, as the checks
    // below show.
    settings.FontSave = 2;
    ASSERT_TRUE(ExportEbook(*doc.D, Utf8ToUtf16(dir + "embed.epub"), Meta(u"Fonts"), settings).Ok);
    const std::string css = Entry(dir + "embed.epub", "Ops/style.css");
    // The family name goes into the pattern unescaped, which works because both candidates consist
    // of letters and spaces.
    const std::vector<std::string> faces = Matches(css, "@font-face\\{font-family:\"" + name + "\";([^}]*)\\}");
    // The text uses the regular and the bold face, so there are two rules, in that order, and none
    // for italics.
    ASSERT_EQ(faces.size(), 2u) << css;
    EXPECT_EQ(faces[0].rfind("font-style:normal;font-weight:normal;src:url(fonts/", 0), 0u) << faces[0];
    EXPECT_EQ(faces[1].rfind("font-style:normal;font-weight:bold;src:url(fonts/", 0), 0u) << faces[1];
    const std::string opf = Entry(dir + "embed.epub", "Ops/content.opf");
    const std::vector<std::string> fonts = Matches(opf, "<item id=\"idfont[0-9]+\" href=\"fonts/([^\"]+)\"");
    ASSERT_FALSE(fonts.empty()) << opf;
    for (const std::string& f : fonts) {
        // The family name itself has a space, but the file names must not. Each manifest entry
        // must also have its file in the package.
        EXPECT_EQ(f.find(' '), std::string::npos);
        EXPECT_NE(Names(dir + "embed.epub").find("Ops/fonts/" + f), std::string::npos);
    }

    settings.FontExceptions = family + u"||";
    ASSERT_TRUE(ExportEbook(*doc.D, Utf8ToUtf16(dir + "except.epub"), Meta(u"Fonts"), settings).Ok);
    EXPECT_EQ(Names(dir + "except.epub").find("Ops/fonts/"), std::string::npos);
    const std::string kept = Entry(dir + "except.epub", "Ops/style.css");
    // The font is still named in font-family, so a reader that has it installed can use it, but
    // there is neither a rule nor a file for it.
    EXPECT_EQ(kept.find("@font-face"), std::string::npos) << kept;
    EXPECT_NE(kept.find("font-family:\"" + name + "\""), std::string::npos) << kept;
}

// The converter the user installed gets the book's path as one argument
// list, never through a shell; without one nothing starts.
TEST(EbookMobi, KindleGenGetsItsArgumentsWithoutAShell)
{
    const std::string dir = Folder("mobi");
    const std::string bin = dir + "bin";
    fs::create_directories(bin);
    const std::string record = dir + "args.txt";
    // A script in place of the converter writes each argument in brackets on its own line, so a
    // split argument would show. It writes to a temporary name and renames it at the end; the
    // record therefore appears complete, and waiting for the file to exist is enough.
    zrv::test::WriteBytes(bin + "/kindlegen", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + record + ".tmp'\n"
                                              "mv '" + record + ".tmp' '" + record + "'\n");
    fs::permissions(bin + "/kindlegen", fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    // The converter runs on while the test continues, so the record is polled for up to 500 * 10
    // ms, or 5 seconds.
    auto waitForRecord = [&] {
        for (int i = 0; i < 500 && !fs::exists(record); ++i) usleep(10000);
        return zrv::test::ReadBytes(record);
    };
    // These options are shared by the whole test program, so the command line is saved here and
    // put back at the end.
    TLoadSaveOptions& options = *LiveOptions().LoadSave;
    const std::string savedLine = options.KindleGenCmdLine;
    // The quotes, spaces and $(...) would each mean something to a shell: expanding the last would
    // create the file "pwned", which is checked for after the loop. The book need not exist, since
    // the script only prints its arguments.
    const std::string book = dir + "my \"odd\" $(touch " + dir + "pwned) book.epub";
    struct Case {
        const char* Name;
        std::string Line;
        std::string Expected;
    };
    // In the third case the quotes of the setting group an argument and are then dropped, and %1
    // is replaced both alone and inside "x%1.mobi". That gives four arguments; the quotes and
    // spaces within the path do not split it further.
    const std::vector<Case> cases = {
        {"the default line", "\"%1\"", "[" + book + "]\n"},
        {"an empty setting is the default", "", "[" + book + "]\n"},
        {"text around %1 twice", "-c2 \"%1\" -o \"x%1.mobi\"", "[-c2]\n[" + book + "]\n[-o]\n[x" + book + ".mobi]\n"},
    };
    // The script's folder goes first, so it is found before any installed converter. The rest of
    // PATH is kept because the script needs mv.
    setenv("PATH", (bin + ":" + saved).c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Without this the wait would end at once on the record of the previous case.
        fs::remove(record);
        options.KindleGenCmdLine = c.Line;
        EXPECT_EQ(Utf16ToUtf8(FindKindleGen()), bin + "/kindlegen");
        ASSERT_TRUE(CreateMobiWithKindleGen(Utf8ToUtf16(book)));
        EXPECT_EQ(waitForRecord(), c.Expected);
    }
    EXPECT_FALSE(fs::exists(dir + "pwned")) << "the path went through a shell";
    // No converter: nothing is asked or started.
    setenv("PATH", saved.c_str(), 1);
    fs::remove(record);
    // With the old PATH back, the test expects a machine that has no converter of its own to find.
    EXPECT_TRUE(FindKindleGen().empty());
    EXPECT_FALSE(CreateMobiWithKindleGen(Utf8ToUtf16(book)));
    // Gives a converter that was started by mistake 100 ms to leave its record before the check
    // that there is none.
    usleep(100000);
    EXPECT_FALSE(fs::exists(record));
    options.KindleGenCmdLine = savedLine;
}
