// The e-book export's preparation: one step that cuts paragraphs, fits the
// cover and marks the table of contents, and that the export undoes.
#include "editing/EbookPrepare.h"

#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Shapes.h"
#include "formats/markup/Ebook.h"
#include "platform/Unicode.h"
#include "tests/support/PaginationScope.h"
#include "tests/editing/RtfOpsFixture.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// A 2x2 PNG shown 300 pixels each way.
std::string Png(bool fit)
{
    return std::string("{\\pict") + (fit ? "\\zoomtofitpage" : "") +
           "\\pngblip\\picw2\\pich2\\picwgoal4500\\pichgoal4500 "
           "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a7300000010494441547"
           "89c63f8cfc000440c100a001fee03fd8b5f14d40000000049454e44ae426082}";
}

std::string Rtf(const std::string& body)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
           "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}\\fs24 " +
           body + "}";
}

class EbookPrepareTest : public RtfOpsFixture {
protected:
    void SetUp() override
    {
        RtfOpsFixture::SetUp();
        saved = EbookHooks;
        InstallEbookPreparation();
    }
    void TearDown() override
    {
        EbookHooks = saved;
        RtfOpsFixture::TearDown();
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        for (const std::u16string& t : zrv::test::ParTexts(*doc))
            out.push_back(zrv::platform::Utf16ToUtf8(t));
        return out;
    }
    bool PageBreakBefore(int32_t par)
    {
        const TParFormat& f = doc->Par(par)->Format;
        return !IsParAttrUndefined(f, ppPageBreakBefore) && GetParAttr(f, ppPageBreakBefore) > 0;
    }
    TShape* PictureIn(int32_t par)
    {
        for (const TContentItem& it : doc->Par(par)->Items())
            if (it.IsCode() && it.Code() == icObject)
                return ShapeOfHandle(it.Arg());
        return nullptr;
    }
    TEbookHooks saved;
};

// As paragraph texts give them.
constexpr char PageBreak = '\b', Object = '\n';

// Page breaks, rules and fit-to-page pictures inside paragraphs are cut
// out; new paragraphs lose "page break before"; undo gives the document back.
TEST_F(EbookPrepareTest, ParagraphsAreCutInOneStepThatUndoes)
{
    Open(Rtf("\\pard\\pagebb\\s0 One\\page Two " + Png(true) + " three " + Png(false) + " four\\par "
             "\\pard\\s0 Keep " + Png(true) + "\\par "
             "\\trowd\\cellx4000\\pard\\intbl In cell " + Png(true) + " x\\cell\\row "
             "\\pard\\s0\\page\\par "
             "\\pard\\s0 End\\par "));
    const std::string before = Model();
    const int steps = HistoryCount(doc);
    ASSERT_TRUE(PrepareEbookDocument(*doc));
    EXPECT_FALSE(HistoryStep(doc, steps)->OpFlags & opScrolls) << "undoing the step would move the view";
    const std::vector<std::string> texts = Texts();
    ASSERT_GE(texts.size(), 6u);
    EXPECT_EQ(texts[0], "One");
    EXPECT_EQ(texts[1], std::string(1, PageBreak) + "Two ") << "a page break starts its paragraph";
    EXPECT_EQ(texts[3], " three " + std::string(1, Object) + " four") << "a picture without fit-to-page stays";
    EXPECT_EQ(PictureIn(2) != nullptr && doc->Par(2)->Length == 2, true) << "the full-page picture stands alone";
    EXPECT_TRUE(PageBreakBefore(0));
    for (int32_t p = 1; p <= 3; ++p)
        EXPECT_FALSE(PageBreakBefore(p)) << p;
    // A full-page picture at a paragraph's end needs one mark; in a table none.
    EXPECT_EQ(texts[4], "Keep ");
    EXPECT_EQ(doc->Par(5)->Length, 2);
    EXPECT_EQ(texts[6], "In cell " + std::string(1, Object) + " x");
    // A paragraph of only a page break stays.
    EXPECT_EQ(texts[texts.size() - 2], std::string(1, PageBreak));
    ExpectOneStepRestoring(before, steps);
}

TEST_F(EbookPrepareTest, NothingToChangeRecordsNoStep)
{
    Open(Rtf("\\pard\\s0 Plain " + Png(false) + " text\\par \\pard\\s0 \\page\\par "));
    const std::string before = Model();
    EXPECT_FALSE(PrepareEbookDocument(*doc));
    EXPECT_EQ(HistoryCount(doc), 0);
    EXPECT_EQ(Model(), before);
}

// The picture alone in the first paragraph (the second after a struck-through
// heading), or the one "_ebook_cover" marks, is fitted to the page; an empty
// bookmark means no cover.
TEST_F(EbookPrepareTest, TheCoverIsFittedToThePage)
{
    const std::string big = Png(false);
    const struct {
        const char* Name;
        std::string Body;
        int32_t CoverPar; // -1: no cover
    } cases[] = {
        {"first paragraph", "\\pard\\s0 " + big + "\\par \\pard\\s0 Text\\par ", 0},
        {"after a struck heading", "\\pard\\s1\\outlinelevel0 \\strike Title\\strike0\\par \\pard\\s0 " + big + "\\par ", 1},
        {"not alone", "\\pard\\s0 A " + big + "\\par ", -1},
        {"marked", "\\pard\\s0 Text\\par \\pard\\s0 {\\*\\bkmkstart _ebook_cover}" + big +
                       "{\\*\\bkmkend _ebook_cover}\\par ", 1},
        {"empty mark", "\\pard\\s0 {\\*\\bkmkstart _ebook_cover}{\\*\\bkmkend _ebook_cover}" + big + "\\par ", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        zrv::test::ScopedDoc fresh;
        doc = fresh.Doc;
        Open(Rtf(c.Body));
        const std::string before = Model();
        const int steps = HistoryCount(doc);
        const bool step = PrepareEbookDocument(*doc);
        EXPECT_EQ(step, c.CoverPar >= 0);
        if (c.CoverPar < 0)
            continue;
        TShape* cover = PictureIn(c.CoverPar);
        EXPECT_TRUE(cover && cover->Props->FitMark == 1);
        ExpectOneStepRestoring(before, steps);
    }
    doc = Scoped.Doc;
}

// The first table of contents without a bookmark gets one named by a GUID.
TEST_F(EbookPrepareTest, TheContentsGetABookmark)
{
    const std::string toc = "{\\field{\\*\\fldinst TOC \\\\o \"1-3\" \\\\h}{\\fldrslt Contents\\par}}";
    Open(Rtf("\\pard\\s0 " + toc + "\\pard\\s1 Chapter\\par "));
    const std::string before = Model();
    const int steps = HistoryCount(doc);
    ASSERT_TRUE(PrepareEbookDocument(*doc));
    TDocRange range{};
    ASSERT_NE(FirstContentsField(*doc, range), nullptr);
    TField* mark = InnermostBookmarkAt(*doc, range.Start);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->Text.size(), 36u) << "8-4-4-4-12 digits";
    EXPECT_EQ(mark->Text[8], u'-');
    ExpectOneStepRestoring(before, steps);
    // A bookmark already holding it is used as it is.
    Open(Rtf("\\pard\\s0 {\\*\\bkmkstart toc}" + toc + "{\\*\\bkmkend toc}\\pard\\s1 Chapter\\par "));
    EXPECT_FALSE(PrepareEbookDocument(*doc));
}

// A full-page picture inside a paragraph becomes a topic file of its own, and
// the document is as it was afterwards, with nothing to redo.
TEST_F(EbookPrepareTest, TheExportUndoesItsPreparation)
{
    if (!zrv::test::HaveProgram("unzip"))
        GTEST_SKIP() << "unzip not installed";
    Open(Rtf("\\pard\\s0 Before the picture " + Png(true) + " and after it.\\par "));
    const std::string before = Model();
    const std::string dir = ::testing::TempDir() + "ebook-prepare-" + std::to_string(getpid()) + "/";
    fs::remove_all(dir);
    fs::create_directories(dir);
    TEbookMetadata meta;
    meta.Field[TEbookMetadata::emTitle] = u"Pictured";
    TEbookSettings settings;
    settings.LimitTopicFileSize = false;
    const TEbookResult r = ExportEbook(*doc, zrv::platform::Utf8ToUtf16(dir + "book.epub"), meta, settings);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(Model(), before);
    EXPECT_EQ(HistoryCount(doc), 0);
    EXPECT_TRUE(RedoStepName(doc).empty());
    ASSERT_EQ(zrv::test::RunProgram({"unzip", "-Z1", dir + "book.epub"}, dir + "names"), 0);
    const std::string names = zrv::test::ReadBytes(dir + "names");
    for (const char* file : {"Ops/001.html", "Ops/002.html", "Ops/003.html"})
        EXPECT_NE(names.find(file), std::string::npos) << file << "\n" << names;
    ASSERT_EQ(zrv::test::RunProgram({"unzip", "-p", dir + "book.epub", "Ops/002.html"}, dir + "page"), 0);
    const std::string page = zrv::test::ReadBytes(dir + "page");
    EXPECT_NE(page.find("<img"), std::string::npos) << page;
    EXPECT_EQ(page.find("Before"), std::string::npos) << page;
    fs::remove_all(dir);
}

// Notes numbered afresh on each page keep the labels their pages show, found
// by paginating; numbered continuously they run on through the book.
TEST_F(EbookPrepareTest, NotesNumberedByPageKeepTheirPageLabels)
{
    if (!zrv::test::HaveProgram("unzip"))
        GTEST_SKIP() << "unzip not installed";
    zrv::test::TPaginationServicesScope pagination;
    auto note = [](const char* ref, const char* text) {
        return std::string(ref) + "{\\super\\chftn{\\footnote\\pard\\s0{\\super\\chftn} " + text + "}}";
    };
    Open(Rtf("\\ftnbj\\ftnrstpg\\sectd\\sftnbj\\sftnrstpg \\pard\\s0 " + note("Ant", "one") + " " + note("Bee", "two") +
             "\\par \\pard\\s0\\pagebb " + note("Cat", "three") + "\\par "));
    ASSERT_EQ(doc->Sections.At(0)->Footnotes.Restart, 2);
    const std::string dir = ::testing::TempDir() + "ebook-notes-" + std::to_string(getpid()) + "/";
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const bool continuous : {false, true}) {
        SCOPED_TRACE(continuous ? "continuous" : "by page");
        TEbookSettings settings;
        settings.LimitTopicFileSize = false;
        settings.NumberNotesContinuously = continuous;
        TEbookMetadata meta;
        meta.Field[TEbookMetadata::emTitle] = u"Notes";
        ASSERT_TRUE(ExportEbook(*doc, zrv::platform::Utf8ToUtf16(dir + "book.epub"), meta, settings).Ok);
        ASSERT_EQ(zrv::test::RunProgram({"unzip", "-p", dir + "book.epub", "Ops/001.html", "Ops/002.html"}, dir + "text"), 0);
        const std::string text = std::regex_replace(zrv::test::ReadBytes(dir + "text"), std::regex("<[^>]*>"), "");
        for (const char* ref : {"Ant1", "Bee2"})
            EXPECT_NE(text.find(ref), std::string::npos) << ref << "\n" << text;
        EXPECT_NE(text.find(continuous ? "Cat3" : "Cat1"), std::string::npos) << text;
    }
    fs::remove_all(dir);

    const int32_t view = doc->ViewKind;
    std::unordered_map<int32_t, std::u16string> labels;
    EXPECT_FALSE(BeginEbookExportView(*doc, &labels)) << "a document without a window keeps its view";
    EXPECT_EQ(doc->ViewKind, view);
    EXPECT_FALSE(doc->Flag(dfTemporaryViewMode));
    std::vector<std::u16string> shown;
    for (int32_t p = 0; p < 2; ++p)
        for (const TContentItem& it : doc->Par(p)->Items())
            if (it.IsCode() && it.Code() == icMarkStart)
                if (TField* f = FieldOfHandle(it.Arg()); f && f->Kind == mkNoteRef)
                    shown.push_back(labels[f->Handle]);
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"1", u"2", u"1"}));
}

} // namespace
