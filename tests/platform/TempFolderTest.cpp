/*
 * Checks the private temporary folder against real entries on disk: where it is placed, its mode
 * and owner, and that files are made and removed in it without following symbolic links. The
 * fixture points XDG_RUNTIME_DIR and TMPDIR into a scratch folder and resets the remembered
 * choice. PrivateTempFolder keeps its first answer, so a test that changes a variable after that
 * has to reset again. Results are judged from outside the module, with Lstat for the entries and
 * ReadAll for the contents.
 */
#include "platform/TempFolder.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zrv::platform;

namespace {

struct Info {
    bool exists = false, dir = false, link = false;
    unsigned mode = 0;
    uid_t uid = 0;
};

// Reports a symbolic link as a link, not as what it points to; the link checks below rest on that.
// If the path can't be examined, the defaults come back: exists is false and mode is 0.
Info Lstat(const std::string& p)
{
    struct stat st {};
    Info i;
    if (::lstat(p.c_str(), &st) != 0)
        return i;
    i.exists = true;
    i.dir = S_ISDIR(st.st_mode);
    i.link = S_ISLNK(st.st_mode);
    // Drops the file type bits, so the mode can be compared exactly with values such as 0700.
    i.mode = st.st_mode & 07777;
    i.uid = st.st_uid;
    return i;
}

std::string ReadAll(const std::string& p)
{
    std::ifstream f(p);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteAll(const std::string& p, const std::string& text)
{
    std::ofstream(p) << text;
}

// Each test chooses its folder afresh under a scratch base of its own.
class TempFolderTest : public ::testing::Test {
protected:
    // The reset comes last, so the test's first PrivateTempFolder call chooses from the variables
    // set here. The runtime folder gets mode 0700 because one open to others is turned down.
    void SetUp() override
    {
        base_ = zrv::test::ScratchDir();
        runtime_ = base_ + "/run";
        tmp_ = base_ + "/tmp";
        ::mkdir(runtime_.c_str(), 0700);
        ::mkdir(tmp_.c_str(), 0777);
        Save("XDG_RUNTIME_DIR", saved_rt_);
        Save("TMPDIR", saved_tmp_);
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        ::setenv("TMPDIR", tmp_.c_str(), 1);
        ResetTempFolderForTesting();
    }
    // Own entries are cleaned up before the reset, which forgets the folder they are in. The
    // variables are put back last, for the tests that follow.
    void TearDown() override
    {
        CleanOwnTempEntries();
        ResetTempFolderForTesting();
        Restore("XDG_RUNTIME_DIR", saved_rt_);
        Restore("TMPDIR", saved_tmp_);
    }
    // Keeps whether the variable was set apart from its value, because an unset variable and an
    // empty one are restored differently.
    static void Save(const char* var, std::pair<bool, std::string>& into)
    {
        const char* v = std::getenv(var);
        into = {v != nullptr, v ? v : ""};
    }
    static void Restore(const char* var, const std::pair<bool, std::string>& from)
    {
        if (from.first)
            ::setenv(var, from.second.c_str(), 1);
        else
            ::unsetenv(var);
    }
    // Has no slash at the end, unlike the result of PrivateTempFolder. For effective user id 1000
    // it ends in "/tmp/zrv-1000".
    std::string UidFolder() const { return tmp_ + "/zrv-" + std::to_string(::geteuid()); }

    std::string base_, runtime_, tmp_;
    std::pair<bool, std::string> saved_rt_, saved_tmp_;
};

TEST_F(TempFolderTest, CreatedUnderTheRuntimeFolderWithMode0700)
{
    std::string f = PrivateTempFolder();
    EXPECT_EQ(f, runtime_ + "/zrv/");
    Info i = Lstat(runtime_ + "/zrv");
    EXPECT_TRUE(i.dir);
    EXPECT_EQ(i.mode, 0700u);
    EXPECT_EQ(i.uid, ::geteuid());
    EXPECT_EQ(PrivateTempFolder(), f); // chosen once
}

TEST_F(TempFolderTest, FallsBackToTheSystemTempFolderWhenTheRuntimeFolderIsUnfit)
{
    const std::string notFit[] = {"", "relative/path", base_ + "/missing"};
    for (const auto& rt : notFit) {
        ::setenv("XDG_RUNTIME_DIR", rt.c_str(), 1);
        // Without this, the second and third rounds would only get the first round's answer again.
        ResetTempFolderForTesting();
        EXPECT_EQ(PrivateTempFolder(), UidFolder() + "/") << rt;
    }
    ::chmod(runtime_.c_str(), 0755); // a runtime folder open to others is not one
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    ResetTempFolderForTesting();
    EXPECT_EQ(PrivateTempFolder(), UidFolder() + "/");
    EXPECT_EQ(Lstat(UidFolder()).mode, 0700u);
}

// The wide mode is set with chmod because the umask cuts down the mode given to mkdir: with umask
// 022, 0777 would become 0755.
TEST_F(TempFolderTest, OwnFolderWithAWiderModeIsNarrowed)
{
    ::mkdir((runtime_ + "/zrv").c_str(), 0700);
    ::chmod((runtime_ + "/zrv").c_str(), 0777);
    EXPECT_EQ(PrivateTempFolder(), runtime_ + "/zrv/");
    EXPECT_EQ(Lstat(runtime_ + "/zrv").mode, 0700u);
}

TEST_F(TempFolderTest, SymbolicLinkInPlaceOfTheFolderIsRefused)
{
    std::string target = base_ + "/elsewhere";
    ::mkdir(target.c_str(), 0700);
    ::chmod(target.c_str(), 0777);
    ::unsetenv("XDG_RUNTIME_DIR");
    // The link stands exactly where the fallback folder would be made, and its target is a real
    // folder that could be written to.
    ASSERT_EQ(::symlink(target.c_str(), UidFolder().c_str()), 0);
    ResetTempFolderForTesting();
    std::string f = PrivateTempFolder();
    EXPECT_NE(f, UidFolder() + "/");
    // A search from the end that may start only at position 0 is a prefix test: the replacement is
    // named like the refused folder, plus a dot and a suffix.
    EXPECT_EQ(f.rfind(UidFolder() + ".", 0), 0u) << f;
    // The final slash has to go, because lstat on "name/" would follow a link and report the
    // folder behind it.
    Info i = Lstat(f.substr(0, f.size() - 1));
    EXPECT_TRUE(i.dir);
    EXPECT_FALSE(i.link);
    EXPECT_EQ(i.mode, 0700u);
    TempFile t = CreateUniqueTempFile("~Scr", ".tmp");
    ::close(t.fd);
    EXPECT_EQ(Lstat(target).mode, 0777u);        // the link's target was not touched
    // Number 0 is the first a unique file tries, so a file made through the link would have
    // appeared here.
    EXPECT_FALSE(Lstat(target + "/~Scr0.tmp").exists);
    EXPECT_TRUE(Lstat(UidFolder()).link);
    ::rmdir(f.c_str());
}

TEST_F(TempFolderTest, FolderOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";
    std::string theirs = runtime_ + "/zrv";
    ::mkdir(theirs.c_str(), 0700);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    std::string f = PrivateTempFolder();
    EXPECT_NE(f, theirs + "/");
    EXPECT_EQ(Lstat(f.substr(0, f.size() - 1)).uid, ::geteuid());
    // The refused folder keeps its owner; it is not taken over.
    EXPECT_EQ(Lstat(theirs).uid, 65534u);
    ::rmdir(f.c_str());
}

TEST_F(TempFolderTest, UniqueFilesAreNewExclusiveAndPrivate)
{
    std::string f = PrivateTempFolder();
    WriteAll(f + "~Scr0.tmp", "taken");              // not ours: skipped, not reused
    std::string victim = base_ + "/victim";
    WriteAll(victim, "keep");
    // Number 1 is a link to a file outside. Opening it for writing would reach the victim, whose
    // text is checked further down.
    ASSERT_EQ(::symlink(victim.c_str(), (f + "~Scr1.tmp").c_str()), 0);

    TempFile a = CreateUniqueTempFile("~Scr", ".tmp");
    TempFile b = CreateUniqueTempFile("~Scr", ".tmp");
    ASSERT_GE(a.fd, 0);
    ASSERT_GE(b.fd, 0);
    // Numbers 0 and 1 are taken, by a file and by a link, so the two calls get 2 and 3.
    EXPECT_EQ(a.path, f + "~Scr2.tmp");
    EXPECT_EQ(b.path, f + "~Scr3.tmp");
    EXPECT_EQ(Lstat(a.path).mode, 0600u);
    ASSERT_EQ(::write(a.fd, "data", 4), 4);
    ::close(a.fd);
    ::close(b.fd);
    EXPECT_EQ(ReadAll(f + "~Scr0.tmp"), "taken");
    EXPECT_EQ(ReadAll(victim), "keep");

    EXPECT_EQ(CreateTempFileExclusive("~Scr0.tmp"), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(CreateTempFileExclusive("~Scr1.tmp"), -1); // a link is never opened
    // A name has to be a single plain component. These are empty, name a folder itself, or lead
    // into another one.
    const std::string bad[] = {"", ".", "..", "a/b", "../escape"};
    for (const auto& n : bad)
        EXPECT_EQ(CreateTempFileExclusive(n), -1) << n;
    int fd = CreateTempFileExclusive("named.rtf");
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Being in the folder isn't enough to be an own entry: "named.rtf" was created through the
    // module, "~Scr0.tmp" was written by the test directly.
    EXPECT_TRUE(IsOwnTempEntry("named.rtf"));
    EXPECT_FALSE(IsOwnTempEntry("~Scr0.tmp"));
}

TEST_F(TempFolderTest, CleanUpRemovesOnlyOwnEntriesAndNeverFollowsLinks)
{
    std::string f = PrivateTempFolder();
    std::string outside = base_ + "/outside";
    ::mkdir(outside.c_str(), 0700);
    WriteAll(outside + "/precious", "keep");

    TempFile t = CreateUniqueTempFile("~Scr", ".sad");
    ::close(t.fd);
    std::string sub = CreateUniqueTempSubfolder("~Scr");
    EXPECT_EQ(Lstat(sub.substr(0, sub.size() - 1)).mode, 0700u);
    ::mkdir((sub + "deep").c_str(), 0700);
    WriteAll(sub + "deep/file", "x");
    // Clean-up goes down into the subfolder and has to remove this link itself, not what lies
    // behind it.
    ASSERT_EQ(::symlink(outside.c_str(), (sub + "link").c_str()), 0);
    // Has the usual form of name but was not created through the module, so clean-up must leave
    // it.
    WriteAll(f + "~Scr999.tmp", "another instance's");

    // An own name that now names something else is not removed.
    int fd = CreateTempFileExclusive("swapped");
    ::close(fd);
    ::rename((f + "swapped").c_str(), (f + "moved").c_str()); // keeps the inode in use
    WriteAll(f + "swapped", "replaced");
    // The name is on record, but the file behind it is a different one. The first file lives on as
    // "moved", so its inode number can't have been given to the new file.
    EXPECT_FALSE(IsOwnTempEntry("swapped"));

    CleanOwnTempEntries();
    EXPECT_FALSE(Lstat(t.path).exists);
    EXPECT_FALSE(Lstat(sub.substr(0, sub.size() - 1)).exists);
    EXPECT_EQ(ReadAll(outside + "/precious"), "keep");
    EXPECT_EQ(ReadAll(f + "~Scr999.tmp"), "another instance's");
    EXPECT_EQ(ReadAll(f + "swapped"), "replaced");
}

// These entries are made directly with mkdir and symlink, so RemoveTempEntry goes by the name
// alone and does not ask for an own entry, unlike CleanOwnTempEntries.
TEST_F(TempFolderTest, RemoveEntryTakesFolderTreesButNotLinkTargets)
{
    std::string f = PrivateTempFolder();
    std::string outside = base_ + "/outside";
    ::mkdir(outside.c_str(), 0700);
    WriteAll(outside + "/precious", "keep");
    ::mkdir((f + "~Scr5").c_str(), 0700);
    ::mkdir((f + "~Scr5/a").c_str(), 0700);
    WriteAll(f + "~Scr5/a/b", "x");
    ASSERT_EQ(::symlink(outside.c_str(), (f + "~Scr5/a/dirlink").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (f + "~Scr6").c_str()), 0);

    EXPECT_TRUE(RemoveTempEntry("~Scr5"));
    EXPECT_TRUE(RemoveTempEntry("~Scr6"));
    // An entry that isn't there counts as removed, while a name leading out of the folder is
    // refused.
    EXPECT_TRUE(RemoveTempEntry("never-there"));
    EXPECT_FALSE(RemoveTempEntry("../outside"));
    EXPECT_FALSE(Lstat(f + "~Scr5").exists);
    EXPECT_FALSE(Lstat(f + "~Scr6").exists);
    EXPECT_EQ(ReadAll(outside + "/precious"), "keep");
}

}

TEST_F(TempFolderTest, MatchingEntriesGoThroughTheFolderWithoutFollowingLinks)
{
    std::string f = base_ + "/scan/";
    ::mkdir(f.c_str(), 0700);
    std::string outside = base_ + "/outside";
    ::mkdir(outside.c_str(), 0700);
    WriteAll(outside + "/keep.txt", "safe");
    WriteAll(f + "~Scr1.tmp", "x");
    ::mkdir((f + "~ScrDir").c_str(), 0700);
    WriteAll(f + "~ScrDir/inner", "y");
    // A link inside a removed tree goes as the link; its target stays.
    ASSERT_EQ(::symlink(outside.c_str(), (f + "~ScrDir/lnk").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (f + "~ScrTop").c_str()), 0);
    WriteAll(f + "other.txt", "keep");

    // The filter sees bare names such as "~Scr1.tmp". A name shorter than four characters is no
    // problem, as substr stops at the end.
    int removed = RemoveMatchingEntries(f, [](std::string_view n) { return n.substr(0, 4) == "~Scr"; });
    // The file and the folder make two: what was inside the folder isn't counted, and the link at
    // the top stays.
    EXPECT_EQ(removed, 2);
    EXPECT_FALSE(Lstat(f + "~Scr1.tmp").exists);
    EXPECT_FALSE(Lstat(f + "~ScrDir").exists);
    EXPECT_TRUE(Lstat(f + "~ScrTop").link); // a top-level link is left alone
    EXPECT_EQ(ReadAll(outside + "/keep.txt"), "safe");
    EXPECT_EQ(ReadAll(f + "other.txt"), "keep");
    // The folder itself as a link is refused.
    std::string linked = base_ + "/linked";
    ASSERT_EQ(::symlink(outside.c_str(), linked.c_str()), 0);
    // The filter accepts every name, so only the refusal of the link keeps the files behind it.
    EXPECT_EQ(RemoveMatchingEntries(linked, [](std::string_view) { return true; }), 0);
    EXPECT_EQ(ReadAll(outside + "/keep.txt"), "safe");
}
