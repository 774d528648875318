/*
 * Exercises web address parsing, opening of links, the program's folders, copying and deleting of
 * folder trees, the trash, shortcuts and command line splitting. The link tests put recorders in
 * place of the launcher and the message boxes. OpenLinkTarget then runs its real decisions, and
 * the tests read from globals what would have been started, asked or reported. The hooks, the
 * options and the program location are shared by the whole process, so tests that change them set
 * them back. The file tests work on real files in a scratch folder or a fresh user home, and check
 * the disk afterwards.
 */
#include "foundation/Shell.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Folders.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/SysData.h"
#include "platform/Launch.h"
#include "platform/Registry.h"
#include "platform/Unicode.h"
#include "tests/foundation/UserHome.h"
#include "tests/support/TestSupport.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

using zrv::test::ReadBytes;
using zrv::test::WriteBytes;

namespace {

std::string Home()
{
    std::string home = zrv::test::FreshUserHome();
    return home;
}

// Uses lstat, so a symbolic link counts as existing by itself, even when its target is gone.
bool Exists(const std::string& p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

TEST(UrlTest, ParseUrlTable)
{
    struct Case {
        const char16_t* text;
        const char16_t *scheme, *host, *path, *params, *query, *fragment;
        uint8_t absolute, file;
    } cases[] = {
        {u"HTTP://h/a/b.htm?x=1#top", u"http", u"h", u"a/b.htm", u"", u"x=1", u"top", 1, 0},
        {u"C:\\docs\\a.rtf", u"C", u"", u"\\docs\\a.rtf", u"", u"", u"", 0, 0},
        {u"//host/x", u"http", u"host", u"x", u"", u"", u"", 1, 0},
        {u"  mailto:a@b.com ", u"mailto", u"", u"a@b.com", u"", u"", u"", 0, 0},
        {u"file:///C:\\x\\y.rtf", u"file", u"C:", u"x/y.rtf", u"", u"", u"", 1, 1},
        {u"ftp://h/p;type=a?q#f", u"ftp", u"h", u"p", u"type=a", u"q", u"f", 1, 0},
        {u"https://h", u"https", u"h", u"", u"", u"", u"", 0, 0},
        {u"a/b.htm", u"", u"", u"a/b.htm", u"", u"", u"", 0, 0},
        {u"/a", u"", u"", u"a", u"", u"", u"", 1, 0},
        {u"#only", u"", u"", u"", u"", u"", u"only", 0, 0},
    };
    for (const auto& c : cases) {
        TURLComponents u = ParseUrl(c.text);
        // Names the table row in the message of any check that fails below.
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        EXPECT_EQ(u.Scheme, c.scheme);
        EXPECT_EQ(u.Host, c.host);
        EXPECT_EQ(u.Path, c.path);
        EXPECT_EQ(u.Params, c.params);
        EXPECT_EQ(u.Query, c.query);
        EXPECT_EQ(u.Fragment, c.fragment);
        EXPECT_EQ(u.AbsolutePath, c.absolute);
        EXPECT_EQ(u.FileScheme, c.file);
    }
}

TEST(UrlTest, ResolveUrlTable)
{
    const char16_t* base = u"http://h/a/b/c.htm";
    struct Case {
        const char16_t *base, *ref, *want;
    } cases[] = {
        {base, u"../d.htm", u"http://h/a/d.htm"},
        {base, u"./e.htm", u"http://h/a/b/e.htm"},
        {base, u"#n", u"http://h/a/b/c.htm#n"},
        {base, u"f.htm", u"http://h/a/b/f.htm"},
        {base, u"/root.htm", u"http://h/root.htm"},
        {base, u"//other/x", u"//other/x"}, // parsed with a scheme, so taken as it is
        {base, u"https://x/y", u"https://x/y"},
        {base, u"../../../up.htm", u"http://h/up.htm"},
        {base, u"g/..", u"http://h/a/b/"},
        {base, u".", u"http://h/a/b/"},
        {u"http://h/a/b/c.htm?q=1", u"#n", u"http://h/a/b/c.htm?q=1#n"},
        {u"http://h/a/b/c.htm?q=1", u"?r=2", u"http://h/a/b/c.htm?r=2"},
        {u"", u"x.htm", u"x.htm"},
        {base, u"", base},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveUrl(c.base, c.ref), c.want) << Utf16ToUtf8(c.ref);
    // The optional third argument receives the parts of the resolved address, not those of the
    // reference: the host "h" comes from the base. The path again lacks its leading slash.
    TURLComponents parts;
    ResolveUrl(base, u"../d.htm", &parts);
    EXPECT_EQ(parts.Path, u"a/d.htm");
    EXPECT_EQ(parts.Host, u"h");
}

TEST(UrlTest, UrlLikeTexts)
{
    // A dot alone is not enough: "report.docx" and "v1.5" have one and are refused. A mail address
    // needs a dot after the "@", so "a@b" fails, and the case of the ending does not matter.
    const std::pair<const char16_t*, bool> cases[] = {
        {u"www.example.de", true},     {u"file.txt", false},       {u"someone@mail.example", true},
        {u"example.com", true},        {u"example.COM", true},     {u"http://1.2.3.4", true},
        {u"", false},                  {u"no dots", false},        {u"www", false},
        {u"report.docx", false},       {u"v1.5", false},           {u"a@b", false},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(IsUrlLike(text), want) << Utf16ToUtf8(text);
    EXPECT_TRUE(HasUrlScheme(u"FTP:x"));
    EXPECT_TRUE(HasUrlScheme(u"WWW.x"));
    EXPECT_FALSE(HasUrlScheme(u"gopher:x"));
    EXPECT_EQ(EnsureUrlScheme(u"example.com"), u"http://example.com");
    EXPECT_EQ(EnsureUrlScheme(u"https://x"), u"https://x");
}

// One entry for each launch, holding the whole argument list: element 0 is the program and the
// targets follow.
std::vector<std::vector<std::string>> g_launched;
// Stands in for starting a process. The 0 tells the caller that the launch worked; the clipboard
// test returns 2 to play a failure.
int RecordLaunch(const std::vector<std::string>& argv)
{
    g_launched.push_back(argv);
    return 0;
}
// The answer is preset by the test before the call, and the counter tells a question answered with
// No from no question at all.
int g_optionalAnswer = mrNo, g_asked = 0;
std::vector<std::string> g_errors;
int Optional(const std::string&, int, int number)
{
    // Every optional question in these tests has to be number 11; another number fails the test
    // that caused it.
    EXPECT_EQ(number, 11);
    ++g_asked;
    return g_optionalAnswer;
}
// Keeps the text of each box and answers OK at once, so nothing waits for a user.
int Box(const std::string& text, int, uint16_t)
{
    g_errors.push_back(text);
    return mrOk;
}
std::u16string g_clip;
bool Clip(const std::u16string& t)
{
    g_clip = t;
    return true;
}

// Gives each link test a fresh home and empty recorders, with No as the answer to questions. A
// test that wants a launch after a question must set mrYes itself.
class OpenLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = Home();
        // The recorders are globals and outlive a test, so entries of the one before would spoil
        // the counts.
        g_launched.clear();
        g_errors.clear();
        g_asked = 0;
        g_optionalAnswer = mrNo;
        zrv::platform::SetLaunchHook(RecordLaunch);
        // Only these fakes: a real hook another case left would set the real boxes' state.
        MsgHooks() = TMsgHooks();
        MsgHooks().OptionalMessage = Optional;
        MsgHooks().MessageBox = Box;
        MsgHooks().SetClipboardText = Clip;
    }
    // Runs even when a failed ASSERT leaves the test early, so neither the hooks nor the option
    // for linked documents reach the next test.
    void TearDown() override
    {
        zrv::platform::SetLaunchHook(nullptr);
        MsgHooks() = TMsgHooks();
        ShellHooks() = TShellHooks();
        LiveOptions().LoadSave->Flags &= ~lsOpenLinkedDocuments;
    }
    std::string home;
};

TEST_F(OpenLinkTest, AddressesGoToTheDesktopHandler)
{
    // The spaces around the address are trimmed before it is launched.
    OpenLinkTarget(u" https://example.com/a ");
    OpenLinkTarget(u"www.example.com");
    OpenLinkTarget(u"someone@example.com");
    OpenLinkTarget(u"mailto:x@example.com");
    // An ASSERT, because the lines below index the list and would read past its end if a launch
    // were missing.
    ASSERT_EQ(g_launched.size(), 4u);
    EXPECT_EQ(g_launched[0], (std::vector<std::string>{"xdg-open", "https://example.com/a"}));
    EXPECT_EQ(g_launched[1][1], "http://www.example.com");
    // A bare mail address gets the prefix in capitals, while one that already has a prefix passes
    // through as written.
    EXPECT_EQ(g_launched[2][1], "MAILTO:someone@example.com");
    EXPECT_EQ(g_launched[3][1], "mailto:x@example.com");
    EXPECT_EQ(g_asked, 0);
}

TEST_F(OpenLinkTest, FailedBrowserPutsTheAddressOnTheClipboard)
{
    // Any result other than the recorder's 0 would do to show failure; this replaces the hook from
    // SetUp until TearDown removes it.
    zrv::platform::SetLaunchHook([](const std::vector<std::string>&) { return 2; });
    OpenLinkTarget(u"http://example.com/");
    EXPECT_EQ(g_clip, u"http://example.com/");
    ASSERT_EQ(g_errors.size(), 1u);
    // Compares just the first 28 characters, the length of that sentence, so more text may follow
    // it in the box. The mail message below is compared whole.
    EXPECT_EQ(g_errors[0].substr(0, 28), "Error launching Web browser.");
    OpenLinkTarget(u"a@example.com");
    ASSERT_EQ(g_errors.size(), 2u);
    EXPECT_EQ(g_errors[1], "Error launching mail client.");
}

TEST_F(OpenLinkTest, ProgramsAndScriptsAreShownAfterAskingButNeverRun)
{
    std::string script = home + "/run.sh";
    WriteBytes(script, "#!/bin/sh\necho hi\n");
    std::string bare = home + "/tool";
    WriteBytes(bare, "#!/bin/sh\n");
    std::string entry = home + "/app.desktop";
    WriteBytes(entry, "[Desktop Entry]\nExec=sh\n");
    // Each file goes through twice. With No nothing may be launched; with Yes exactly one launch
    // follows, and it asks the file manager to show the file instead of starting it.
    for (const std::string& f : {script, bare, entry}) {
        g_launched.clear();
        g_optionalAnswer = mrNo;
        OpenLinkTarget(Utf8ToUtf16(f));
        EXPECT_TRUE(g_launched.empty()) << f;
        g_optionalAnswer = mrYes;
        OpenLinkTarget(Utf8ToUtf16(f));
        ASSERT_EQ(g_launched.size(), 1u) << f;
        EXPECT_EQ(g_launched[0][0], "gdbus"); // the file manager selects it
        // Element 9 is where the file's address stands in the gdbus call, so a change to the order
        // or number of those arguments has to be followed here.
        EXPECT_NE(g_launched[0][9].find("file://"), std::string::npos);
    }
    // The refusal sits in ShellOpen too, so a caller that does not come through OpenLinkTarget and
    // its question cannot start the script either.
    EXPECT_EQ(ShellOpen(Utf8ToUtf16(script)), SE_ERR_ACCESSDENIED);

    // A document with the execute bit (as on FAT sticks) is still a document.
    std::string doc = home + "/stick.rtf";
    WriteBytes(doc, "{\\rtf1}");
    ASSERT_EQ(chmod(doc.c_str(), 0755), 0);
    // The execute bit alone does not decide: this file and the next one have the same mode 0755,
    // but differ in ending and content.
    EXPECT_FALSE(IsRunnableFile(Utf8ToUtf16(doc)));
    std::string binary = home + "/prog";
    // The literal is split because a hex escape takes in every hex digit that follows, and the E
    // of ELF would become part of it.
    WriteBytes(binary, "\x7f" "ELF");
    ASSERT_EQ(chmod(binary.c_str(), 0755), 0);
    EXPECT_TRUE(IsRunnableFile(Utf8ToUtf16(binary)));
}

TEST_F(OpenLinkTest, DocumentsOpenAsFilesAndOtherFilesAskFirst)
{
    std::string doc = home + "/a.rtf", pic = home + "/p.png", other = home + "/data.xyz";
    for (const auto& f : {doc, pic, other})
        WriteBytes(f, "x");
    OpenLinkTarget(Utf8ToUtf16(doc));
    OpenLinkTarget(Utf8ToUtf16(pic));
    EXPECT_EQ(g_asked, 0);
    ASSERT_EQ(g_launched.size(), 2u);
    EXPECT_EQ(g_launched[0][1], doc);
    OpenLinkTarget(Utf8ToUtf16(other));
    EXPECT_EQ(g_asked, 1);
    EXPECT_EQ(g_launched.size(), 2u);
    g_optionalAnswer = mrYes;
    OpenLinkTarget(Utf8ToUtf16(other));
    ASSERT_EQ(g_launched.size(), 3u);
    EXPECT_EQ(g_launched[2][1], other);

    // A missing file is reported.
    OpenLinkTarget(Utf8ToUtf16(home + "/gone.rtf"));
    // One error in all, so the five calls before this one reported nothing.
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_NE(g_errors[0].find("Hyperlink might be associated with an obsolete file."), std::string::npos);
}

TEST_F(OpenLinkTest, FileAddressesAskFirst)
{
    std::string doc = home + "/a b.rtf";
    WriteBytes(doc, "x");
    // The space is written as %20, and the launched path must hold the decoded space, or the file
    // would not be found.
    std::u16string url = u"file://" + Utf8ToUtf16(home) + u"/a%20b.rtf";
    OpenLinkTarget(url);
    EXPECT_EQ(g_asked, 1);
    EXPECT_TRUE(g_launched.empty());
    g_optionalAnswer = mrYes;
    OpenLinkTarget(url);
    ASSERT_EQ(g_launched.size(), 1u);
    EXPECT_EQ(g_launched[0][1], doc);
}

TEST_F(OpenLinkTest, OpenDocumentsAndTheProgramComeFirst)
{
    std::string doc = home + "/a.rtf";
    WriteBytes(doc, "x");
    // Static, so that the lambda can write to it without a capture. It also outlives the test,
    // which is why it is cleared before use.
    static std::u16string opened;
    ShellHooks().OpenDocumentFile = [](const std::u16string& p) {
        opened = p;
        return true;
    };
    // Treats any path with "active" in it as a document that is already open.
    ShellHooks().ActivateOpenDocument = [](const std::u16string& p) { return p.find(u"active") != std::u16string::npos; };
    // Without the option the document is the shell's.
    opened.clear();
    OpenLinkTarget(Utf8ToUtf16(doc));
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(g_launched.size(), 1u);
    // From here the program's own hook takes the document, so the launch count stays at the 1
    // reached before the option was set.
    LiveOptions().LoadSave->Flags |= lsOpenLinkedDocuments;
    OpenLinkTarget(Utf8ToUtf16(doc));
    EXPECT_EQ(opened, Utf8ToUtf16(doc));
    // No such file is created. The path matches the hook for open documents, and nothing more is
    // launched for it.
    OpenLinkTarget(u"/x/active.rtf");
    EXPECT_EQ(g_launched.size(), 1u);
}

// Covers the default folders, a documents folder set by the user, and a portable program, in that
// order. Each change of the settings is followed by ResetProgramFolders before the folders are
// asked for again.
TEST(ProgramFolderTest, KindsAndTheirFolders)
{
    std::string home = Home();
    EXPECT_EQ(GetProgramFolder(pfSpellcheck), Utf8ToUtf16(home + "/Documents/Scrivora/Spellcheck/"));
    // Asking for the folder also creates it on disk; nothing else in the test does.
    EXPECT_TRUE(Exists(home + "/Documents/Scrivora/Spellcheck"));
    EXPECT_EQ(GetProgramFolder(pfUserData), Utf8ToUtf16(home + "/.config/Scrivora/"));
    EXPECT_EQ(GetProgramFolder(pfCommonData), Utf8ToUtf16(home + "/.local/share/Scrivora/"));
    EXPECT_EQ(GetProgramFolder(pfPublic), Utf8ToUtf16(home + "/.local/share/Scrivora/Public/"));
    // A kind outside the known ones gives an empty path, which callers have to expect.
    EXPECT_EQ(GetProgramFolder(6), u"");

    std::string docs = home + "/Papers";
    // The result is not checked, since the folder may exist already after the calls above.
    mkdir((home + "/.config").c_str(), 0700);
    // The value holds $HOME as text, and the expected path shows that it is replaced by the home
    // folder.
    WriteBytes(home + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    ResetProgramFolders();
    EXPECT_EQ(DefaultUserFolder(), Utf8ToUtf16(docs + "/Scrivora/"));

    TProgramLocation loc;
    loc.ProgramFolder = Utf8ToUtf16(home + "/Stick/");
    // A portable program keeps everything beside itself: user folder and user data both become the
    // program folder, and Hidden lies directly below it.
    loc.Portable = true;
    SetProgramLocation(loc);
    ResetProgramFolders();
    EXPECT_EQ(GetProgramFolder(pfUserFolder), loc.ProgramFolder);
    EXPECT_EQ(GetProgramFolder(pfUserData), loc.ProgramFolder);
    EXPECT_EQ(GetProgramFolder(pfHidden), loc.ProgramFolder + u"Hidden/");
    // The location is shared by the whole process; without this, later tests would get folders
    // inside this test's home.
    SetProgramLocation({});
    ResetProgramFolders();
}

TEST(FolderTreeTest, ListsSizesAndPaths)
{
    std::string dir = zrv::test::ScratchDir();
    std::string cmd = "mkdir -p '" + dir + "/t/a/deep' '" + dir + "/t/empty'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    WriteBytes(dir + "/t/one.ssn", "1");
    WriteBytes(dir + "/t/two.txt", "2");
    WriteBytes(dir + "/t/a/three.SSN", "3");
    std::vector<std::u16string> list;
    // The last argument adds empty folders, written with a slash at the end. So a/deep/ and empty/
    // are listed but a/ is not, as it has content. The pattern ignores case, which brings in
    // three.SSN.
    FindFilesRecursive(Utf8ToUtf16(dir + "/t"), u"*.ssn", list, true);
    std::vector<std::u16string> want = {Utf8ToUtf16(dir + "/t/a/deep/"), Utf8ToUtf16(dir + "/t/a/three.SSN"),
                                        Utf8ToUtf16(dir + "/t/empty/"), Utf8ToUtf16(dir + "/t/one.ssn")};
    EXPECT_EQ(list, want);
    list.clear();
    // The pattern *.* takes all three files, and with the last argument off the empty folders are
    // left out.
    FindFilesRecursive(Utf8ToUtf16(dir + "/t"), u"*.*", list, false);
    EXPECT_EQ(list.size(), 3u);

    int64_t cluster = GetClusterSize(Utf8ToUtf16(dir));
    ASSERT_GT(cluster, 0);
    // Each of the three files holds one byte but takes up a full cluster, and the folders add
    // nothing to the sum.
    EXPECT_EQ(GetFolderSizeOnDisk(Utf8ToUtf16(dir + "/t")), 3 * cluster);

    EXPECT_FALSE(IsFolderEmpty(Utf8ToUtf16(dir + "/t")));
    // Looks only at the direct subfolders: t/empty goes, while a/deep is just as empty but one
    // level further down and stays.
    RemoveEmptySubfolders(Utf8ToUtf16(dir + "/t"));
    EXPECT_FALSE(Exists(dir + "/t/empty"));
    EXPECT_TRUE(Exists(dir + "/t/a/deep"));

    EXPECT_EQ(SplitPathIntoList(u"/a/b/c/"), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    // Without a slash to split at, a drive path comes back as a single item.
    EXPECT_EQ(SplitPathIntoList(u"C:\\x"), (std::vector<std::u16string>{u"C:\\x"}));
    EXPECT_EQ(AddTrailingBackslash(u"/a"), u"/a/");
    // An empty path must stay empty, because a slash added to it would make it the root folder.
    EXPECT_EQ(AddTrailingBackslash(u""), u"");
    EXPECT_EQ(RemoveTrailingBackslash(u"/a/"), u"/a");
    // Creates all three missing levels in one call.
    EXPECT_TRUE(ForceFolders(Utf8ToUtf16(dir + "/x/y/z")));
    EXPECT_TRUE(FolderExists(Utf8ToUtf16(dir + "/x/y/z")));
}

// Sets up the two cases a copy can meet: a.txt exists on both sides with different text, and
// sub/b.txt only in the source. The content found afterwards tells which copy won.
class CopyTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = zrv::test::ScratchDir();
        src = dir + "/src";
        dst = dir + "/dst";
        std::string cmd = "mkdir -p '" + src + "/sub' '" + dst + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
        WriteBytes(src + "/a.txt", "new a");
        WriteBytes(src + "/sub/b.txt", "new b");
        WriteBytes(dst + "/a.txt", "old a");
        answers = 0;
    }
    void TearDown() override { MsgHooks() = TMsgHooks(); }
    std::string dir, src, dst;
    // Static, so that the lambda in the cancel test can count its calls without a capture.
    static int answers;
};
int CopyTreeTest::answers = 0;

TEST_F(CopyTreeTest, OverwriteOffLeavesExistingFiles)
{
    // The third argument turns overwriting on and the fourth makes it a move. A file skipped
    // because it exists does not count as a failure, so the result is still true.
    EXPECT_TRUE(CopyFolderTree(Utf8ToUtf16(src), Utf8ToUtf16(dst), false, false));
    EXPECT_EQ(ReadBytes(dst + "/a.txt"), "old a");
    EXPECT_EQ(ReadBytes(dst + "/sub/b.txt"), "new b");
    EXPECT_EQ(ReadBytes(src + "/a.txt"), "new a");
}

TEST_F(CopyTreeTest, OverwriteOnReplaces)
{
    EXPECT_TRUE(CopyFolderTree(Utf8ToUtf16(src), Utf8ToUtf16(dst), true, false));
    EXPECT_EQ(ReadBytes(dst + "/a.txt"), "new a");
}

TEST_F(CopyTreeTest, MoveDeletesOnlyWhatWasCopied)
{
    // Moves without overwriting: b.txt is copied and then deleted, which empties sub and removes
    // it too, while a.txt is skipped and must survive.
    EXPECT_TRUE(CopyFolderTree(Utf8ToUtf16(src), Utf8ToUtf16(dst), false, true));
    EXPECT_EQ(ReadBytes(dst + "/sub/b.txt"), "new b");
    EXPECT_FALSE(Exists(src + "/sub/b.txt"));
    EXPECT_FALSE(Exists(src + "/sub"));
    EXPECT_EQ(ReadBytes(src + "/a.txt"), "new a"); // skipped, so kept
    EXPECT_TRUE(Exists(src));                    // the source folder itself stays
}

TEST_F(CopyTreeTest, CancelStopsAndMovesNothing)
{
    // A folder in the way makes the copy of that file fail.
    ASSERT_EQ(mkdir((dst + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dst + "/sub/b.txt").c_str(), 0700), 0);
    MsgHooks().FileAccessError = [](const std::u16string& path, int kind) {
        EXPECT_EQ(kind, 0);
        EXPECT_NE(path.find(u"b.txt"), std::u16string::npos);
        // Answers Retry once and then Cancel. The count of 2 below shows that Retry tried the same
        // file again and that Cancel ended the copying without a further question.
        return ++answers == 1 ? mrRetry : mrCancel;
    };
    EXPECT_FALSE(CopyFolderTree(Utf8ToUtf16(src), Utf8ToUtf16(dst), true, true));
    EXPECT_EQ(answers, 2);
    // Nothing stood in the way of a.txt, yet it is still in the source: a cancelled move deletes
    // no source file.
    EXPECT_TRUE(Exists(src + "/a.txt"));
    EXPECT_TRUE(Exists(src + "/sub/b.txt"));
}

TEST_F(CopyTreeTest, DestinationInsideTheSourceIsNotCopiedIntoItself)
{
    // The target is created within the tree being copied. If the copy took in its own output, it
    // would make copy/copy and could go on without end.
    std::string inner = src + "/copy";
    EXPECT_TRUE(CopyFolderTree(Utf8ToUtf16(src), Utf8ToUtf16(inner), true, false));
    EXPECT_EQ(ReadBytes(inner + "/sub/b.txt"), "new b");
    EXPECT_FALSE(Exists(inner + "/copy"));
}

TEST(RecycleTest, FilesGoToTheTrashWithTheirInfo)
{
    std::string home = Home();
    std::string f = home + "/old note.txt";
    WriteBytes(f, "bye");
    ASSERT_TRUE(RecycleFile(Utf8ToUtf16(f)));
    EXPECT_FALSE(Exists(f));
    std::string trash = home + "/.local/share/Trash";
    // The file keeps its plain name in the trash, while the path in its info file is
    // percent-encoded, so the space appears as %20 only there.
    EXPECT_EQ(ReadBytes(trash + "/files/old note.txt"), "bye");
    std::string info = ReadBytes(trash + "/info/old note.txt.trashinfo");
    EXPECT_NE(info.find("Path=" + home + "/old%20note.txt"), std::string::npos);
    EXPECT_NE(info.find("DeletionDate="), std::string::npos);
    // A second file of that name gets a name of its own.
    WriteBytes(f, "again");
    ASSERT_TRUE(RecycleFile(Utf8ToUtf16(f)));
    // The number goes after the ending, so nothing already in the trash is overwritten.
    EXPECT_EQ(ReadBytes(trash + "/files/old note.txt.1"), "again");

    LiveOptions().General->FlagsDOff |= dofNoRecycleBin;
    WriteBytes(f, "x");
    ASSERT_TRUE(RecycleFile(Utf8ToUtf16(f)));
    EXPECT_FALSE(Exists(f));
    // With the bin switched off the file is deleted for good. The next free name would end in .2,
    // so neither the file nor its info may appear under it.
    EXPECT_FALSE(Exists(trash + "/files/old note.txt.2"));
    EXPECT_FALSE(Exists(trash + "/info/old note.txt.2.trashinfo"));
    // The options are shared by all tests, so the flag has to be cleared again.
    LiveOptions().General->FlagsDOff &= ~dofNoRecycleBin;

    std::string tree = home + "/tree";
    std::string cmd = "mkdir -p '" + tree + "/in'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    WriteBytes(tree + "/in/f", "f");
    std::string outside = home + "/keep.txt";
    WriteBytes(outside, "keep");
    // A link that leads out of the tree: deleting must remove the link itself and leave the file
    // it points to.
    ASSERT_EQ(symlink(outside.c_str(), (tree + "/link").c_str()), 0);
    EXPECT_TRUE(DeleteFolderTree(Utf8ToUtf16(tree), false));
    EXPECT_FALSE(Exists(tree));
    EXPECT_EQ(ReadBytes(outside), "keep");
}

TEST(ShortcutTest, DesktopEntriesAndUrlShortcuts)
{
    std::string home = Home();
    std::string link = home + "/Doc.desktop";
    std::u16string target = u"/opt/zrv/zrv", args = u"%a b.rtf", desc = u"Start";
    ASSERT_TRUE(CreateShellLink(Utf8ToUtf16(link), target, &args, &desc, u"/tmp"));
    std::string text = ReadBytes(link);
    // The arguments are written as one quoted argument because of the space. The percent sign is
    // doubled, since a single one starts a field code in the Exec line of a desktop entry.
    EXPECT_NE(text.find("Exec=\"/opt/zrv/zrv\" \"%%a b.rtf\""), std::string::npos);
    EXPECT_TRUE(IsShellLinkFile(Utf8ToUtf16(link)));
    // Arguments that start with "%" are a stored path.
    EXPECT_EQ(ResolveShellLink(Utf8ToUtf16(link)), GetProgramFolder(pfUserFolder) + u"a b.rtf");
    // Writes over the same shortcut without arguments or description; now there is no stored path,
    // and it resolves to the program.
    ASSERT_TRUE(CreateShellLink(Utf8ToUtf16(link), target, nullptr, nullptr, u""));
    EXPECT_EQ(ResolveShellLink(Utf8ToUtf16(link)), target);
    // A path that cannot be read as a shortcut comes back unchanged, so callers get a usable path
    // and no error.
    EXPECT_EQ(ResolveShellLink(u"/no/such.desktop"), u"/no/such.desktop");
    EXPECT_EQ(ReadUrlShortcut(u"[InternetShortcut]\r\nIDList=\r\nURL=https://x.org/\r\n"), u"https://x.org/");
    // Without a URL line the result is empty.
    EXPECT_EQ(ReadUrlShortcut(u"[InternetShortcut]\r\n"), u"");
}

TEST(LaunchTest, CommandLinesSplitOnceWithoutAShell)
{
    using zrv::platform::SplitCommandLine;
    // Only splits and removes the quotes; the placeholder %1 is left for the caller to fill in.
    EXPECT_EQ(SplitCommandLine("\"%1\""), (std::vector<std::string>{"%1"}));
    EXPECT_EQ(SplitCommandLine("  -c2 \"%1\"  -o out.mobi"),
              (std::vector<std::string>{"-c2", "%1", "-o", "out.mobi"}));
    // Shell signs are ordinary characters here, and only blanks separate, so nothing is expanded
    // or run.
    EXPECT_EQ(SplitCommandLine("$(rm -rf ~) ;|&"), (std::vector<std::string>{"$(rm", "-rf", "~)", ";|&"}));
    // A backslash before a quote keeps that quote as text, and an empty pair of quotes still
    // yields an empty argument.
    EXPECT_EQ(SplitCommandLine("\"a \\\"q\\\" b\" \"\""), (std::vector<std::string>{"a \"q\" b", ""}));
}

}
