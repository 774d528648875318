/*
 * Runs the setup helpers against real scratch folders, links, sockets and environment variables,
 * and checks what they return or leave behind. Most checks are tables of cases walked in a loop,
 * and a failing row prints its input beside the mismatch. The helpers share process-wide state:
 * the install log in SetupRun, the message UI, the environment, the platform overrides and the
 * current folder. Tests that change such state set it first and put it back at the end, because
 * later tests in the same process would otherwise see it.
 */
#include "setup/SetupMessages.h"
#include "platform/KnownFolders.h"
#include "setup/SetupUtils.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat so that a symbolic link counts as present even when its target is gone; a link left
// behind by a cleanup is therefore noticed.
bool Exists(const std::string& p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// A file that cannot be opened reads as an empty string, so comparing with "keep" fails both when
// the file was changed and when it was deleted.
std::string ReadAll(const std::string& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller goes on. Existing content is replaced.
void WriteText(const std::string& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// Gives each test an empty install log and restores the global state.
class InstallLogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GoogleTest builds a new fixture object for each test, so Log starts empty without being
        // cleared here.
        SetupRun.Log = &Log;
        SetupRun.LogSuspended = 0;
    }
    void TearDown() override
    {
        // Log is a member and dies with the fixture, so the global pointer must be dropped first.
        SetupRun.Log = nullptr;
        // A test may end with the log still suspended, as NestedSuspensionsNeedAsManyResumes does
        // with a count of 1.
        SetupRun.LogSuspended = 0;
    }
    TInstallLog Log;
};

} // namespace

// The separator added is a forward slash, and a trailing backslash is turned into one rather than
// followed by one. An empty path stays empty, since adding a slash would turn it into the root
// folder.
TEST(SetupUtils, AddBackslash)
{
    struct Case {
        const char* In;
        const char* Out;
    } cases[] = {
        {"", ""}, {"/home/ann", "/home/ann/"}, {"/home/ann/", "/home/ann/"}, {"/home/ann\\", "/home/ann/"},
        {"/", "/"}, {"rel", "rel/"},
    };
    for (const Case& c : cases) {
        std::string s = c.In;
        AddBackslash(s);
        EXPECT_EQ(s, c.Out) << c.In;
    }
    // Exactly one separator ends up between the parts, whether or not the folder already has its
    // own.
    EXPECT_EQ(JoinPath("/opt/x", "zrv"), "/opt/x/zrv");
    EXPECT_EQ(JoinPath("/opt/x/", "zrv"), "/opt/x/zrv");
}

// Digits are grouped in threes from the right and the minus sign stays outside the grouping, so
// -1234 becomes "-1 234". A group of exactly three digits, as in 999 or 123456, gets no leading
// space.
TEST(SetupUtils, FormatThousands)
{
    struct Case {
        int64_t N;
        const char* Text;
    } cases[] = {
        {0, "0"}, {7, "7"}, {999, "999"}, {1000, "1 000"}, {123456, "123 456"}, {1234567, "1 234 567"},
        {-1234, "-1 234"}, {INT64_MAX, "9 223 372 036 854 775 807"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatThousands(c.N), c.Text) << c.N;
}

// Below 16777215 bytes a size shows in MB only when it is an exact multiple: 1048576 gives "1 MB",
// but one byte more gives "1 024 KB". KB values are cut off, not rounded, so 1023 gives "0 KB" and
// 16777214 gives "16 383 KB". From 16777215 on, the size is rounded to whole MB, which already
// makes that value "16 MB".
TEST(SetupUtils, FormatSizeText)
{
    struct Case {
        int64_t Size;
        const char* Text;
    } cases[] = {
        {0, "0 KB"},
        {1023, "0 KB"},
        {1024, "1 KB"},
        {1048576, "1 MB"},
        {1048577, "1 024 KB"},
        {3 * 1048576, "3 MB"},
        {16777214, "16 383 KB"},
        {16777215, "16 MB"},
        {157286400, "150 MB"},
        // halves go to the even neighbour
        {16 * 1048576 + 524288, "16 MB"},
        {17 * 1048576 + 524288, "18 MB"},
        {17 * 1048576 + 524289, "18 MB"},
        {int64_t(1048576) * 1048576 * 3, "3 145 728 MB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSizeText(c.Size), c.Text) << c.Size;
}

// The cluster size depends on the file system holding the scratch folder, so the expectations are
// multiples of c. With c = 4096, sizes 1 and 4096 both take 4096 bytes and 4097 takes 8192, while
// an empty file takes none.
TEST(SetupUtils, RoundUpToClusters)
{
    std::string dir = zrv::test::ScratchDir();
    int64_t c = GetClusterSize(dir);
    ASSERT_GT(c, 0);
    EXPECT_EQ(RoundUpToClusters(dir, 0), 0);
    EXPECT_EQ(RoundUpToClusters(dir, 1), c);
    EXPECT_EQ(RoundUpToClusters(dir, c), c);
    EXPECT_EQ(RoundUpToClusters(dir, c + 1), 2 * c);
    // a target folder that does not exist yet counts on its drive's clusters
    EXPECT_EQ(GetClusterSize(dir + "/not/yet/made"), c);
}

// Folding needs real letter pairs rather than a fixed offset. ÷ (U+00F7) and × (U+00D7) lie 32
// apart just as é and É do, yet must differ, whereas ÿ (U+00FF) and Ÿ (U+0178) are much further
// apart and must match. A text is also not the same as its own prefix, as "abc" and "ab" show.
TEST(SetupUtils, CaseInsensitiveComparisons)
{
    struct Case {
        const char *A, *B;
        bool Same;
    } cases[] = {
        {"zrv", "ZRV", true},
        {"Templates\\Brief.rtf", "TEMPLATES\\brief.RTF", true},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", true},    // été / ÉTÉ
        {"\xC3\xBF", "\xC5\xB8", true},                      // ÿ / Ÿ
        {"\xC5\xA1", "\xC5\xA0", true},                      // š / Š
        {"\xD0\xB0", "\xD0\x90", false},                     // Cyrillic is outside the code page
        {"\xC3\xB7", "\xC3\x97", false},                     // ÷ is no small ×
        {"abc", "abd", false},
        {"abc", "ab", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameTextAnsi(c.A, c.B), c.Same) << c.A << " / " << c.B;

    // The text comes first and the prefix second. An empty prefix matches, and a text shorter than
    // the prefix does not.
    EXPECT_TRUE(StartsWithText("Templates\\Letter.rtf", "TEMPLATES\\"));
    EXPECT_TRUE(StartsWithText("abc", ""));
    EXPECT_FALSE(StartsWithText("Templ", "Templates\\"));
    EXPECT_FALSE(StartsWithText("Clip Library\\a", "Templates\\"));
}

// The whole line is compared without regard to case, keyword included. The first spelling is the
// one kept, and lines stay in the order they were added.
TEST_F(InstallLogFixture, RecordsOnceIgnoringCase)
{
    AddToInstallLog("File Copy: /opt/S/zrv");
    AddToInstallLog("FILE COPY: /OPT/S/ZRV");
    AddToInstallLog("Made Dir: /opt/S/");
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"File Copy: /opt/S/zrv", "Made Dir: /opt/S/"}));
}

// Suspensions are counted. Two suspends give 2, so "a" is dropped; one resume leaves 1, so "b" is
// dropped too; the second reaches 0 and "c" is recorded. If the extra resume went to -1, the next
// suspend would only return to 0 and "d" would be logged.
TEST_F(InstallLogFixture, NestedSuspensionsNeedAsManyResumes)
{
    SuspendInstallLog();
    SuspendInstallLog();
    AddToInstallLog("a");
    ResumeInstallLog();
    AddToInstallLog("b");
    ResumeInstallLog();
    AddToInstallLog("c");
    ResumeInstallLog(); // one too many does not go below zero
    SuspendInstallLog();
    AddToInstallLog("d");
    EXPECT_EQ(Log.Lines, std::vector<std::string>{"c"});
}

TEST_F(InstallLogFixture, ForceSetupFoldersRecordsWhatItMakes)
{
    std::string base = zrv::test::ScratchDir();
    // Missing levels are made and logged from the outermost inward. The base folder already exists
    // and so gets no line.
    ForceSetupFolders(base + "/a/b/c/");
    EXPECT_TRUE(SetupFolderExists(base + "/a/b/c"));
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"Made Dir: " + base + "/a/", "Made Dir: " + base + "/a/b/",
                                                   "Made Dir: " + base + "/a/b/c/"}));
    Log.Lines.clear();
    // Only d is new, so a and b are not logged again. The last level is recorded as the caller
    // spelled it, here without a trailing slash.
    ForceSetupFolders(base + "/a/b/d");
    EXPECT_EQ(Log.Lines, std::vector<std::string>{"Made Dir: " + base + "/a/b/d"});
    Log.Lines.clear();
    // Nothing had to be made, so nothing is logged.
    ForceSetupFolders(base + "/a/b/c/");
    EXPECT_TRUE(Log.Lines.empty());
}

TEST(SetupUtils, DriveTypes)
{
    // Type and portability are judged separately. A device path that runs through USB or FireWire
    // makes a drive portable even when its type is dtFixed, while the CD drive is not portable
    // although its first flag is true. Network and memory file systems are known by their type
    // name alone, and an overlay without any device path counts as fixed.
    struct Case {
        TMountFacts Facts;
        int Type;
        bool Portable;
    } cases[] = {
        {{"ext4", "/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda2", false, true},
         dtFixed, false},
        {{"vfat", "/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1",
          true, true},
         dtRemovable, true},
        // a USB hard disk calls itself fixed but travels
        {{"ext4", "/sys/devices/pci0000:00/0000:00:14.0/usb2/2-2/2-2:1.0/host7/target7:0:0/7:0:0:0/block/sdc/sdc1",
          false, true},
         dtFixed, true},
        {{"ext4", "/sys/devices/pci0000:00/0000:00:1c.0/firewire/fw1/block/sdd/sdd1", false, true}, dtFixed, true},
        {{"nfs4", "", false, true}, dtRemote, false},
        {{"fuse.sshfs", "", false, true}, dtRemote, false},
        {{"iso9660", "/sys/devices/x/block/sr0", true, true}, dtCDRom, false},
        {{"tmpfs", "", false, true}, dtRamDisk, false},
        {{"overlay", "", false, true}, dtFixed, false},
        {{"", "", false, false}, dtNoRootDir, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DriveTypeFromFacts(c.Facts), c.Type) << c.Facts.FsType << " " << c.Facts.DevicePath;
        EXPECT_EQ(IsPortableFromFacts(c.Facts), c.Portable) << c.Facts.FsType << " " << c.Facts.DevicePath;
    }
    // the live mount of the scratch folder has some valid type
    int t = GetDriveTypeOfPath(zrv::test::ScratchDir());
    // The real type varies from machine to machine, so only the bounds are checked; this relies on
    // the numeric order of the dt constants.
    EXPECT_GE(t, dtRemovable);
    EXPECT_LE(t, dtRamDisk);
    EXPECT_GT(GetFreeSpaceOfPath(zrv::test::ScratchDir()), 0);
}

// An escape is a backslash with three octal digits, or with x and two hex digits: octal 040 and
// hex 20 are both 32, the space. Anything malformed or cut short is passed through unchanged. The
// doubled backslashes below are C++ spelling for a single one.
TEST(SetupUtils, MountNamesDecodeOctalAndHexEscapes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/media/u/My\\040Disk", "/media/u/My Disk"},   // the mount table's space
        {"USB\\x20STICK", "USB STICK"},                  // a disk label link's space
        {"a\\134b", "a\\b"},                            // an escaped backslash
        {"tab\\011", "tab\t"},
        {"bad\\089", "bad\\089"},                       // 8 and 9 are no octal digits
        {"bad\\xg0", "bad\\xg0"},
        {"cut\\04", "cut\\04"},                         // too short to be an escape
        {"plain", "plain"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DecodeMountName(in), out) << in;
}

// Day 0 is 30 December 1899 and the time of day is the fraction, so noon adds 0.5. Before day 0
// the fraction still counts forward from midnight: 29 December 1899 at 6:00 is day -1 with a
// quarter day, written -1.25 and not -0.75.
TEST(SetupUtils, DayCounts)
{
    struct Case {
        int Y, Mo, D, H, Mi, S;
        double Count;
    } cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},   {1900, 1, 1, 0, 0, 0, 2.0},   {2000, 1, 1, 12, 0, 0, 36526.5},
        {1899, 12, 29, 6, 0, 0, -1.25}, {2024, 2, 29, 18, 0, 0, 45351.75},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(EncodeDayCount(c.Y, c.Mo, c.D, c.H, c.Mi, c.S), c.Count);
        std::tm t;
        ASSERT_TRUE(DecodeDayCount(c.Count, t));
        EXPECT_EQ(t.tm_year + 1900, c.Y);
        EXPECT_EQ(t.tm_mon + 1, c.Mo);
        EXPECT_EQ(t.tm_mday, c.D);
        EXPECT_EQ(t.tm_hour, c.H);
    }
    std::tm t;
    // Decoding has to refuse values that are no date: NaN, and a count of 1e12 days, which lies
    // more than two billion years ahead.
    EXPECT_FALSE(DecodeDayCount(NAN, t));
    EXPECT_FALSE(DecodeDayCount(1e12, t));
}

TEST(SetupUtils, FileDatesAtDosResolution)
{
    std::string dir = zrv::test::ScratchDir();
    std::string f = dir + "/f.txt";
    WriteText(f, "x");
    // an odd second reads back rounded down to the even one
    double odd = EncodeDayCount(2021, 6, 15, 10, 20, 31);
    double even = EncodeDayCount(2021, 6, 15, 10, 20, 30);
    // This conversion already drops to the even second, giving 10:20:30, which is why one second
    // is added below to give the file a truly odd time.
    time_t when = DosDayCountToUnixTime(odd);
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time.
    timespec times[2] = {{0, UTIME_OMIT}, {when + 1, 0}}; // 10:20:31 exactly
    ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
    EXPECT_EQ(GetFileWriteDate(f), even);
    EXPECT_NE(GetFileWriteDate(f), odd);
    // a missing file gives the current time
    double now = SetupNow();
    // Dates are counted in days, so 10.0 / 86400 allows ten seconds between the two readings of
    // the clock.
    EXPECT_NEAR(GetSetupFileDate(dir + "/missing", 1), now, 10.0 / 86400);
}

TEST(SetupUtils, TemporaryFilesArePrivateAndCleanedWithoutFollowingLinks)
{
    std::string outside = zrv::test::ScratchDir();
    WriteText(outside + "/keep.txt", "keep");
    std::string folder = GetSetupTempFolder();
    ASSERT_FALSE(folder.empty());
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The mask strips the file type bits, leaving the permissions: full access for the owner and
    // none for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(folder.find(SetupTempPrefix), std::string::npos);

    // The declarators are initialised from left to right, so a takes number 0 and b number 1. The
    // folder name ends in a slash, as the file names are appended to it directly.
    std::string a = GetUniqueTempName(), b = GetUniqueTempName();
    EXPECT_EQ(a, folder + SetupTempPrefix + "0.tmp");
    EXPECT_EQ(b, folder + SetupTempPrefix + "1.tmp");
    // One link points to a folder and one to a file, both outside. The cleanup has to remove the
    // links themselves; following the folder link would delete keep.txt.
    ASSERT_EQ(symlink(outside.c_str(), (folder + "link").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (folder + "filelink").c_str()), 0);
    DeleteSetupTempFiles();
    EXPECT_FALSE(Exists(folder));
    EXPECT_EQ(ReadAll(outside + "/keep.txt"), "keep");
    // a later run gets a fresh folder
    std::string again = GetSetupTempFolder();
    EXPECT_FALSE(again.empty());
    DeleteSetupTempFiles();
}

TEST(SetupUtils, DeleteFolderTree)
{
    std::string base = zrv::test::ScratchDir();
    std::string outside = zrv::test::ScratchDir();
    WriteText(outside + "/keep.txt", "keep");
    ForceSetupFolders(base + "/t/a/b/");
    WriteText(base + "/t/a/b/f", "1");
    WriteText(base + "/t/g", "2");
    // The link sits inside the tree, so the recursive delete meets it on its way down and must
    // unlink it instead of descending.
    ASSERT_EQ(symlink(outside.c_str(), (base + "/t/a/out").c_str()), 0);
    DeleteSetupFolderTree(base + "/t/");
    EXPECT_FALSE(Exists(base + "/t"));
    EXPECT_EQ(ReadAll(outside + "/keep.txt"), "keep");
    // a link given as the folder itself is not followed
    ASSERT_EQ(symlink(outside.c_str(), (base + "/l").c_str()), 0);
    DeleteSetupFolderTree(base + "/l");
    EXPECT_EQ(ReadAll(outside + "/keep.txt"), "keep");
}

TEST(SetupUtils, WriteWholeFileReplacesAtomically)
{
    std::string dir = zrv::test::ScratchDir();
    ASSERT_TRUE(WriteWholeFile(dir + "/w", "first", 5));
    // The second text is shorter than the first, so a write that did not replace the whole content
    // would leave "2irst".
    ASSERT_TRUE(WriteWholeFile(dir + "/w", "2", 1));
    EXPECT_EQ(ReadAll(dir + "/w"), "2");
    // The parent folder is not created on demand; the write fails.
    EXPECT_FALSE(WriteWholeFile(dir + "/missing/w", "x", 1));
    EXPECT_EQ(GetSetupFileSize(dir + "/w"), 1);
    // A missing file has size 0, so this result alone cannot tell it from an empty file.
    EXPECT_EQ(GetSetupFileSize(dir + "/none"), 0);
}

TEST_F(InstallLogFixture, ShortcutIsADesktopEntry)
{
    std::string dir = zrv::test::ScratchDir();
    // The entry's Name is the file name without ".desktop". The menu folder does not exist yet, so
    // CreateShortcut has to make it, and both the folder and the link end up in the log.
    std::string link = dir + "/menu/Scrivora Word Processor.desktop";
    ASSERT_TRUE(CreateShortcut(link, "/home/ann/My $Apps/zrv", "/home/ann/My $Apps",
                               "Compact, fast-loading, but still powerful and efficient word processor."));
    EXPECT_EQ(ReadAll(link), "[Desktop Entry]\nType=Application\nName=Scrivora Word Processor\n"
                             "Comment=Compact, fast-loading, but still powerful and efficient word processor.\n"
                             "Exec=\"/home/ann/My \\\\$Apps/zrv\"\nPath=/home/ann/My $Apps\nTerminal=false\n");
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"Made Dir: " + dir + "/menu/", "File Copy: " + link}));

    // The Exec value is escaped twice: once for the quoted argument and once more because it is a
    // string in a desktop file. A dollar sign, quote or backtick thus gets two backslashes, and a
    // single backslash becomes four. A percent sign is doubled instead, since it would otherwise
    // start a field code such as %f. Path, checked above, keeps its dollar sign as it is.
    struct Case {
        const char *Target, *Exec;
    } cases[] = {
        {"/opt/zrv", "\"/opt/zrv\""},
        {"/opt/a\"b", "\"/opt/a\\\\\"b\""},
        {"/opt/a\\b", "\"/opt/a\\\\\\\\b\""},
        {"/opt/100%", "\"/opt/100%%\""},
        {"/opt/`x`", "\"/opt/\\\\`x\\\\`\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopExecQuote(c.Target), c.Exec) << c.Target;
}

TEST(SetupMessages, KindsButtonsAndAnswers)
{
    TScriptedMessageUI ui;
    SetSetupMessageUI(&ui);
    // Kind chooses the icon and Buttons the layout, independently of each other. Unknown kinds
    // such as 7 and -1 fall back to the error icon, and the unknown button number 99 falls back to
    // a lone OK.
    struct Case {
        int Kind, Buttons, Answer, Result;
        TSetupMsgKind Icon;
        TSetupButtonLayout Layout;
    } cases[] = {
        {0, 4, saOK, saOK, smkWarning, TSetupButtonLayout::OK},
        {1, 112, saRetry, saRetry, smkError, TSetupButtonLayout::AbortRetryIgnore},
        {2, 12, saCancel, saCancel, smkInformation, TSetupButtonLayout::OKCancel},
        {3, 3, saNo, saNo, smkQuestion, TSetupButtonLayout::YesNo},
        {3, 11, saCancel, saCancel, smkQuestion, TSetupButtonLayout::YesNoCancel},
        {7, 40, saRetry, saRetry, smkError, TSetupButtonLayout::RetryCancel},
        {-1, 99, saOK, saOK, smkError, TSetupButtonLayout::OK},
        // an answer the box does not offer counts as OK
        {3, 3, saCancel, saOK, smkQuestion, TSetupButtonLayout::YesNo},
        {1, 112, 42, saOK, smkError, TSetupButtonLayout::AbortRetryIgnore},
    };
    for (const Case& c : cases) {
        ui.Answers = {c.Answer};
        EXPECT_EQ(SetupMessageBox("text", c.Kind, c.Buttons), c.Result) << c.Kind << "/" << c.Buttons;
        // Stops the test if no box was shown, because calling back() on an empty container is
        // undefined.
        ASSERT_FALSE(ui.Shown.empty());
        EXPECT_EQ(ui.Shown.back().Icon, c.Icon);
        EXPECT_EQ(ui.Shown.back().Buttons, c.Layout);
        EXPECT_EQ(ui.Shown.back().Caption, "Scrivora Word Processor - Setup");
    }
    // The registered UI is a local object, so the global pointer must be dropped before it goes
    // out of scope.
    SetSetupMessageUI(nullptr);
}

TEST(SetupUtils, SpecialFoldersFollowTheXdgVariables)
{
    std::string home = zrv::test::ScratchDir();
    // The values are copied because a later setenv or unsetenv may invalidate what getenv
    // returned. After that, oldData and oldConfig serve only to tell whether the variable was set
    // at all.
    std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    const char* oldData = getenv("XDG_DATA_HOME");
    std::string savedData = oldData ? oldData : "";
    const char* oldConfig = getenv("XDG_CONFIG_HOME");
    std::string savedConfig = oldConfig ? oldConfig : "";
    // With this variable unset, the configuration folder falls back to .config below HOME, which
    // the user-dirs.dirs part further down also relies on.
    unsetenv("XDG_CONFIG_HOME");
    zrv::platform::SetRunsForEveryoneOverride(0);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    EXPECT_EQ(GetSpecialFolder(csidlCommonAppData), home + "/data");
    EXPECT_EQ(GetSpecialFolder(csidlAppData), home + "/.config"); // as the word processor has it
    EXPECT_EQ(GetSpecialFolder(csidlPrograms), home + "/data/applications");
    EXPECT_EQ(GetSpecialFolder(csidlProgramFiles), home + "/.local/lib");
    EXPECT_EQ(GetSpecialFolder(csidlPersonal), home); // no Documents folder
    // Without a named desktop folder the answer is empty, unlike the documents folder, which falls
    // back to HOME.
    EXPECT_EQ(GetSpecialFolder(csidlDesktopDirectory), "");
    EXPECT_EQ(GetSpecialFolder(csidlCommonDesktopDirectory), "");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(GetSpecialFolder(csidlCommonAppData), home + "/.local/share");

    // as root: the system's folders, below a root the tests choose
    zrv::platform::SetRunsForEveryoneOverride(1);
    zrv::platform::SetSystemFolderRoot(home + "/sys");
    EXPECT_EQ(GetSpecialFolder(csidlProgramFiles), home + "/sys/opt");
    EXPECT_EQ(GetSpecialFolder(csidlCommonAppData), home + "/sys/usr/local/share");
    EXPECT_EQ(GetSpecialFolder(csidlCommonPrograms), home + "/sys/usr/local/share/applications");
    // Even when running for everyone, csidlPrograms stays the user's own menu folder; only
    // csidlCommonPrograms moves to the system's.
    EXPECT_EQ(GetSpecialFolder(csidlPrograms), home + "/.local/share/applications");
    EXPECT_TRUE(zrv::platform::IsInsideProgramFolders(home + "/sys/opt/Scrivora"));
    EXPECT_TRUE(zrv::platform::IsInsideProgramFolders(home + "/.local/x"));
    // "optional" begins with "opt" but is a different folder, so the check must compare whole path
    // components and not bare prefixes.
    EXPECT_FALSE(zrv::platform::IsInsideProgramFolders(home + "/sys/optional"));
    EXPECT_FALSE(zrv::platform::IsInsideProgramFolders("/opt/Scrivora")); // not this tree's
    // The root and the override outlast this test unless they are reset here.
    zrv::platform::SetSystemFolderRoot("");
    zrv::platform::SetRunsForEveryoneOverride(-1);

    // the user's named folders, where they exist
    ForceSetupFolders(home + "/.config/");
    ForceSetupFolders(home + "/Schreibtisch/");
    ForceSetupFolders(home + "/Dokumente/");
    // The stream is a temporary, so the file is complete on disk before the lookups below. $HOME
    // in its values must be expanded.
    std::ofstream(home + "/.config/user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
        << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_MUSIC_DIR=\"$HOME/\"\n";
    // The same lookup returned an empty string earlier in this test, so the answer must be worked
    // out anew and not remembered from the first call.
    EXPECT_EQ(GetSpecialFolder(csidlDesktopDirectory), home + "/Schreibtisch");
    EXPECT_EQ(GetSpecialFolder(csidlPersonal), home + "/Dokumente");
    if (oldConfig)
        setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    setenv("HOME", oldHome.c_str(), 1);
    if (oldData)
        setenv("XDG_DATA_HOME", savedData.c_str(), 1);
}

TEST(SetupUtils, FolderStack)
{
    std::string start = GetCurrentFolder();
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(start.back(), '/');
    std::string dir = zrv::test::ScratchDir();
    // The stack now holds the start folder; the second push adds dir. The first pop therefore
    // returns from "/" to dir, and the second from dir to start.
    PushSetupFolder();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    PushSetupFolder();
    ASSERT_EQ(chdir("/"), 0);
    PopSetupFolder();
    // Taken before the second pop, which changes the current folder again.
    std::string here = GetCurrentFolder();
    PopSetupFolder();
    EXPECT_EQ(GetCurrentFolder(), start);
    PopSetupFolder(); // an empty stack changes nothing
    EXPECT_EQ(GetCurrentFolder(), start);
    char real[4096];
    // The current folder is reported with symbolic links resolved, and the scratch path may
    // contain some, so it is resolved before the comparison.
    ASSERT_NE(realpath(dir.c_str(), real), nullptr);
    EXPECT_EQ(here, std::string(real) + "/");
}

TEST(SetupUtils, InstanceRunningWhenItsSocketAnswers)
{
    std::string runtime = zrv::test::ScratchDir();
    const char* old = getenv("XDG_RUNTIME_DIR");
    std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(WordProcessorSocketPath(), runtime + "/zrv-instance");
    // No socket file exists yet in the fresh runtime folder.
    EXPECT_FALSE(IsInstanceRunning());

    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = WordProcessorSocketPath();
    // sun_path is a fixed array, and the copy below includes the terminating zero, so the length
    // must be strictly smaller than the array.
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Binding alone creates the socket file, but connections are refused until the socket listens.
    // No accept is needed, since the kernel completes the connection and holds it in the backlog.
    ASSERT_EQ(listen(fd, 1), 0);
    EXPECT_TRUE(IsInstanceRunning());
    // Closing does not remove the socket file, so the next check shows that the file's existence
    // alone does not count as a running instance.
    close(fd);
    EXPECT_FALSE(IsInstanceRunning()); // a socket file nobody listens on
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}
