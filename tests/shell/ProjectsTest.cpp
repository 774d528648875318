/*
 * Checks the text form of a project, a list of document paths with marks for the active and
 * read-only ones, and what opening, writing and freeing a project does to the running program. The
 * first test calls EncodeProject and DecodeProject on plain bytes and needs no window. The others
 * run on the shell fixture with real files under its Home folder and go through Open, the file
 * band's hooks or a command, then read the written file back. The current project and the hooks
 * are shared state that outlives a test, so what a test changes there is put back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "commands/Command.h"
#include "commands/FileBandHooks.h"
#include "resources/CommandIds.h"
#include "foundation/Program.h"
#include "shell/Projects.h"
#include "tests/shell/ShellFixture.h"

namespace {

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

TEST(ProjectCodec, EncodingLineEndsLimitsAndInvalidFiles)
{
    // Written: ASCII without a mark, UTF-8 with it as soon as one path needs it.
    EXPECT_EQ(EncodeProject({{u"/p/a.rtf", true, false}, {u"/p/b.rtf", false, true}}), "*/p/a.rtf\r\n/p/b.rtf!r");
    // One path outside ASCII puts the mark EF BB BF in front of the whole file. The é turns into
    // C3 A9, while the plain path keeps its bytes.
    EXPECT_EQ(EncodeProject({{u"/p/a.rtf"}, {u"/p/\u00e9.rtf"}}), "\xEF\xBB\xBF/p/a.rtf\r\n/p/\xC3\xA9.rtf");
    EXPECT_EQ(EncodeProject({}), "");

    // The lines run from f0 to f149, more than the decoder keeps. It still accepts the file and
    // stops after 100 entries, so the last one is f99.
    std::string many;
    for (int i = 0; i < 150; ++i)
        many += "/d/f" + std::to_string(i) + ".rtf\r\n";
    // A rejected file must also leave the list empty, hence the empty Paths in those rows. The NUL
    // row gives its length of 9, because a string built from the bare literal would end at the NUL
    // and hold only the valid path /d/a.
    struct Case {
        const char* Name;
        std::string Bytes;
        bool Valid;
        std::vector<std::string> Paths;
    } cases[] = {
        {"CR LF", "/d/a.rtf\r\n/d/b.rtf", true, {"/d/a.rtf", "/d/b.rtf"}},
        {"LF", "/d/a.rtf\n/d/b.rtf", true, {"/d/a.rtf", "/d/b.rtf"}},
        {"CR", "/d/a.rtf\r/d/b.rtf", true, {"/d/a.rtf", "/d/b.rtf"}},
        {"UTF-8 with mark", "\xEF\xBB\xBF/d/\xC3\xA9.rtf", true, {"/d/\xC3\xA9.rtf"}},
        {"ANSI without mark", "/d/\xE9.rtf", true, {"/d/\xC3\xA9.rtf"}},
        {"no folder: beside the project", "a.rtf", true, {"/proj/a.rtf"}},
        {"TAB byte", "/d/a.rtf\t", false, {}},
        {"NUL byte", std::string("/d/a\0.rtf", 9), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TProjectLine> lines;
        ASSERT_EQ(DecodeProject(c.Bytes, u"/proj/x.sdpr", lines), c.Valid);
        std::vector<std::string> paths;
        for (const TProjectLine& l : lines)
            paths.push_back(Utf16ToUtf8(l.Path));
        EXPECT_EQ(paths, c.Paths);
    }
    std::vector<TProjectLine> lines;
    ASSERT_TRUE(DecodeProject(many, u"/proj/x.sdpr", lines));
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines.back().Path, u"/d/f99.rtf");
    // The vector still holds the hundred entries from above, so a size of one also shows that
    // decoding replaces the old content and doesn't add to it.
    ASSERT_TRUE(DecodeProject("*/d/a.rtf!r", u"/proj/x.sdpr", lines));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].Active);
    EXPECT_TRUE(lines[0].ReadOnly);
    EXPECT_EQ(lines[0].Path, u"/d/a.rtf");
}

class ProjectsTest : public ShellTest {
protected:
    void TearDown() override
    {
        // The project goes first, while the documents and windows of the base fixture still exist.
        // Without this a project left open would be the current one in the next test.
        CloseCurrentProject();
        ShellTest::TearDown();
    }
};

TEST_F(ProjectsTest, AMovedProjectOpensItsDocumentsFromTheNewFolder)
{
    const std::string moved = Home + "/moved";
    std::filesystem::create_directories(moved);
    for (const char* n : {"/a.rtf", "/b.rtf"})
        std::ofstream(moved + n, std::ios::binary) << PagesRtf(1);
    // Written while the documents lay in a folder that is gone now.
    std::ofstream(moved + "/work.sdpr", std::ios::binary) << "/gone/a.rtf\r\n*/gone/b.rtf!r";
    // Neither path under /gone exists, so both documents are found by their file names in the
    // project's own folder. The star and the !r must survive that: b.rtf becomes active and
    // read-only.
    ASSERT_TRUE(Open(moved + "/work.sdpr"));
    ASSERT_EQ(OpenCount(), 2u);
    TDoc* b = FindOpenDoc(Utf8ToUtf16(moved + "/b.rtf"), true);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->ReadOnly);
    EXPECT_EQ(GetActiveDoc(), b);
    ASSERT_NE(CurrentProject(), nullptr);

    // Written again: the new folder, and nothing touched while it stays the same.
    ASSERT_TRUE(WriteCurrentProject());
    const std::string path = moved + "/work.sdpr";
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, moved + "/a.rtf\r\n*" + moved + "/b.rtf!r");
    // Setting the time back an hour makes a rewrite visible even where file times are coarse,
    // since a second write would bring it forward to now.
    const auto written = std::filesystem::last_write_time(path);
    std::filesystem::last_write_time(path, written - std::chrono::hours(1));
    ASSERT_TRUE(WriteCurrentProject());
    EXPECT_EQ(std::filesystem::last_write_time(path), written - std::chrono::hours(1));
}

TEST_F(ProjectsTest, TheFileBandMakesAndWritesAProject)
{
    ASSERT_TRUE(Open(Write("one.rtf", PagesRtf(1))));
    TFileBandHooks& f = FileBandHooks();
    // The hooks can be empty until something installs them, so the four are checked before the
    // first call.
    ASSERT_TRUE(f.CreateProject && f.WriteProjectFile && f.ProjectFileName && f.FreeProject);
    EXPECT_EQ(f.ProjectFileName(), u"");
    const std::string path = Home + "/new.sdpr";
    ASSERT_TRUE(f.CreateProject(Utf8ToUtf16(path)));
    EXPECT_EQ(f.ProjectFileName(), Utf8ToUtf16(path));
    ASSERT_TRUE(f.WriteProjectFile());
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "*" + Home + "/one.rtf");
    f.FreeProject();
    EXPECT_EQ(CurrentProject(), nullptr);
}

TEST_F(ProjectsTest, TheMainWindowsCaptionNamesTheOpenProject)
{
    // The caption starts with this title, so it is set to a known text here and cleared at the end
    // for later tests. The project's part is its file name without folder and extension.
    ProgramState().Title = u"Scrivora Word Processor";
    TFileBandHooks& f = FileBandHooks();
    ASSERT_TRUE(f.CreateProject(Utf8ToUtf16(Home + "/Book one.sdpr")));
    UpdateMainUINow();
    EXPECT_EQ(Main->Caption(), u"Scrivora Word Processor - [Project \"Book one\"]");
    f.RenameProject(Utf8ToUtf16(Home + "/Book two.sdpr"));
    UpdateMainUINow();
    EXPECT_EQ(Main->Caption(), u"Scrivora Word Processor - [Project \"Book two\"]");
    f.FreeProject();
    UpdateMainUINow();
    EXPECT_EQ(Main->Caption(), u"Scrivora Word Processor");
    ProgramState().Title.clear();
}

TEST_F(ProjectsTest, AnInvalidProjectLeavesTheOpenDocuments)
{
    ASSERT_TRUE(Open(Write("keep.rtf", PagesRtf(1))));
    // The TAB makes the whole file invalid. It must be refused before any document is closed or a
    // project is set.
    const std::string bad = Write("bad.sdpr", "/d/a.rtf\t\r\n");
    EXPECT_FALSE(Open(bad));
    EXPECT_EQ(OpenCount(), 1u);
    EXPECT_EQ(CurrentProject(), nullptr);
}

TEST_F(ProjectsTest, SelectedDocumentsBecomeANewProjectInSelectionOrder)
{
    ASSERT_TRUE(Open(Write("a.rtf", PagesRtf(1))));
    ASSERT_TRUE(Open(Write("b.rtf", PagesRtf(1))));
    ASSERT_TRUE(Open(Write("gone.rtf", PagesRtf(1))));
    ASSERT_TRUE(Open(Write("c.rtf", PagesRtf(1))));
    TDoc* a = FindOpenDoc(Utf8ToUtf16(Home + "/a.rtf"), true);
    TDoc* b = FindOpenDoc(Utf8ToUtf16(Home + "/b.rtf"), true);
    TDoc* gone = FindOpenDoc(Utf8ToUtf16(Home + "/gone.rtf"), true);
    TDoc* c = FindOpenDoc(Utf8ToUtf16(Home + "/c.rtf"), true);
    ASSERT_TRUE(a && b && gone && c);
    // Read-only in the program, yet the saved project must not carry !r for it.
    b->ReadOnly = 1;
    std::filesystem::remove(Home + "/gone.rtf");
    ActivateDocument(*b);
    // The order c, gone, b differs from the order of opening, and a is left unselected, so the
    // file shows which order and which documents were taken.
    GetDocDispatcher()->SelectedDocs = {c, gone, b};

    TFileBandHooks& f = FileBandHooks();
    ASSERT_TRUE(f.CreateProject(Utf8ToUtf16(Home + "/open.sdpr")));
    const auto dialog = f.RunProjectDialog;
    // A static can be used in the lambda below without a capture.
    static std::string path;
    path = Home + "/chosen.sdpr";
    f.RunProjectDialog = [](bool save, std::u16string& p) {
        p = Utf8ToUtf16(path);
        return save;
    };
    ExecuteCommand(cmSaveSelectedAsProject);
    f.RunProjectDialog = dialog;
    std::ifstream in(path, std::ios::binary);
    // No read-only mark, the file that is gone left out, the active one starred.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), Home + "/c.rtf\r\n*" + Home + "/b.rtf");
    // Saving the selection writes a separate file and leaves the open project current.
    EXPECT_EQ(f.ProjectFileName(), Utf8ToUtf16(Home + "/open.sdpr"));
    // The dispatcher is shared, and its list would otherwise keep pointers to this test's
    // documents.
    GetDocDispatcher()->SelectedDocs.clear();
}

}
