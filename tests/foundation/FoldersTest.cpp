/*
 * Checks how paths are stored and found again, when a copy counts as portable, which temporary
 * files are cleaned up, and the text, size, date and cursor helpers. Tests that depend on the
 * user's folders begin with Home(), which makes a new home and drops remembered state. Folders are
 * remembered once worked out, so a test that changes the system data or the program location calls
 * ResetProgramFolders before asking again. The program location is global and is set back to an
 * empty one at the end of the tests that change it.
 */
#include "foundation/Folders.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "foundation/SysData.h"
#include "foundation/Units.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "platform/TempFolder.h"
#include "platform/Unicode.h"
#include "tests/foundation/UserHome.h"
#include "tests/support/TestSupport.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

using zrv::test::ReadBytes;
using zrv::test::WriteBytes;

namespace {

// Gives a test its own home and clears what earlier tests may have left: environment, temporary
// folder, drive encoding and general options. Call it before asking for any folder.
std::string Home()
{
    std::string home = zrv::test::FreshUserHome();
    // The private temporary folder inside the home too.
    setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    mkdir((home + "/tmp").c_str(), 0700);
    unsetenv("XDG_RUNTIME_DIR");
    // Both levels remember the temporary folder, so both must forget it once TMPDIR points to the
    // new place.
    zrv::platform::ResetTempFolderForTesting();
    ResetTempFolder();
    SetPortableDriveEncoding(true);
    *LiveOptions().General = TGeneralOptions();
    return home;
}

// Does not follow links, so the "~ScrLink" check below is about the link itself.
bool Exists(const std::string& p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

TEST(StoredPathTest, UserFolderPathsFollowAMovedUserFolder)
{
    std::string home = Home();
    std::u16string user = GetProgramFolder(pfUserFolder);
    EXPECT_EQ(user, Utf8ToUtf16(home + "/Documents/Scrivora/"));
    // A leading "%" stands for the user folder including its final slash, so only the part below
    // it is stored. Paths elsewhere are stored as they are.
    EXPECT_EQ(EncodeStoredPath(user + u"x.rtf"), u"%x.rtf");
    EXPECT_EQ(EncodeStoredPath(user + u"Sub/y.rtf"), u"%Sub/y.rtf");
    EXPECT_EQ(EncodeStoredPath(u"/elsewhere/z.rtf"), u"/elsewhere/z.rtf");
    EXPECT_EQ(EncodeStoredPath(u""), u"");
    // Another case is another folder here.
    std::u16string other = Utf8ToUtf16(home + "/documents/scrivora/x.rtf");
    EXPECT_EQ(EncodeStoredPath(other), other);

    std::string moved = home + "/Moved";
    // The folder has to exist before it is written to the system data, because a stored folder
    // that is missing is passed over for the default one.
    mkdir(moved.c_str(), 0700);
    GetSysData()->Write(sdUserFolder, moved);
    ResetProgramFolders();
    // The same stored text now leads to the new place, which is the point of the "%" form.
    EXPECT_EQ(DecodeStoredPath(u"%x.rtf"), Utf8ToUtf16(moved + "/x.rtf"));
    // Written on Windows.
    EXPECT_EQ(DecodeStoredPath(u"%Sub\\y.rtf"), Utf8ToUtf16(moved + "/Sub/y.rtf"));
    // Backslashes become slashes even in a path without a prefix, while the drive letter is left
    // alone.
    EXPECT_EQ(DecodeStoredPath(u"C:\\a\\b.rtf"), u"C:/a/b.rtf");

    // A stored folder that is gone gives the default user folder again.
    GetSysData()->Write(sdUserFolder, home + "/Gone");
    ResetProgramFolders();
    EXPECT_EQ(GetProgramFolder(pfUserFolder), Utf8ToUtf16(home + "/Documents/Scrivora/"));
}

TEST(StoredPathTest, PortableDrivePathsFollowAChangedMountPoint)
{
    Home();
    // A portable copy on a removable drive. Its user folder is the program folder, which is why a
    // file beside the program is stored with a single "%".
    TProgramLocation loc;
    loc.ProgramPath = u"/media/u/STICKA/Scrivora/zrv";
    loc.ProgramFolder = u"/media/u/STICKA/Scrivora/";
    loc.ProgramDrive = u"/media/u/STICKA";
    loc.RemovableDrive = true;
    loc.Portable = true;
    SetProgramLocation(loc);
    ResetProgramFolders();
    // "%%" replaces the drive, which has no final slash, so the rest begins with one.
    EXPECT_EQ(EncodeStoredPath(u"/media/u/STICKA/Docs/a.rtf"), u"%%/Docs/a.rtf");
    // Inside the user folder the user-folder form wins.
    EXPECT_EQ(EncodeStoredPath(u"/media/u/STICKA/Scrivora/n.rtf"), u"%n.rtf");
    // STICKAB begins with the same characters but is another mount point: the drive must match up
    // to a folder boundary.
    EXPECT_EQ(EncodeStoredPath(u"/media/u/STICKAB/x"), u"/media/u/STICKAB/x");
    SetPortableDriveEncoding(false);
    EXPECT_EQ(EncodeStoredPath(u"/media/u/STICKA/Docs/a.rtf"), u"/media/u/STICKA/Docs/a.rtf");
    SetPortableDriveEncoding(true);

    // The same stick, mounted under another name. Stored paths must follow the new drive,
    // whichever slash they were written with.
    loc.ProgramDrive = u"/media/u/STICKB";
    loc.ProgramFolder = u"/media/u/STICKB/Scrivora/";
    SetProgramLocation(loc);
    ResetProgramFolders();
    EXPECT_EQ(DecodeStoredPath(u"%%/Docs/a.rtf"), u"/media/u/STICKB/Docs/a.rtf");
    EXPECT_EQ(DecodeStoredPath(u"%%\\Docs\\a.rtf"), u"/media/u/STICKB/Docs/a.rtf");
    SetProgramLocation({});
}

TEST(StoredPathTest, FixPortableDriveMovesAMissingPathOntoTheProgramDrive)
{
    std::string home = Home();
    std::string media = home + "/media";
    // OLD is never created, so a path on it is missing, while the same path below NEW can be
    // found.
    mkdir(media.c_str(), 0700);
    mkdir((media + "/NEW").c_str(), 0700);
    mkdir((media + "/NEW/Docs").c_str(), 0700);
    WriteBytes(media + "/NEW/Docs/a.rtf", "x");
    TProgramLocation loc;
    loc.ProgramDrive = Utf8ToUtf16(media + "/NEW");
    loc.ProgramFolder = loc.ProgramDrive + u"/";
    loc.Portable = true;
    SetProgramLocation(loc);
    EXPECT_EQ(FixPortableDrive(Utf8ToUtf16(media + "/OLD/Docs/a.rtf")), Utf8ToUtf16(media + "/NEW/Docs/a.rtf"));
    // When the file is missing on the program's drive too, the path comes back unchanged rather
    // than as a guess.
    EXPECT_EQ(FixPortableDrive(Utf8ToUtf16(media + "/OLD/Docs/none.rtf")), Utf8ToUtf16(media + "/OLD/Docs/none.rtf"));
    // A copy that is not portable leaves the path alone, though the file is there to be found on
    // the new drive.
    loc.Portable = false;
    SetProgramLocation(loc);
    EXPECT_EQ(FixPortableDrive(Utf8ToUtf16(media + "/OLD/Docs/a.rtf")), Utf8ToUtf16(media + "/OLD/Docs/a.rtf"));
    SetProgramLocation({});
}

TEST(PortableDecisionTest, SettingsFileBesideTheProgramOutsideProgramFolders)
{
    std::string home = Home();
    // Either a settings file beside the program or a removable drive makes a copy portable. The
    // last row has the settings file too, but its place among installed programs decides against
    // it.
    struct Case {
        std::string folder;
        bool ini, removable, want;
    } cases[] = {
        {home + "/Tools", true, false, true},
        {home + "/Plain", false, false, false},
        {home + "/Stick", false, true, true},
        {home + "/.local/lib/scrivora", true, false, false}, // installed per user
    };
    for (const auto& c : cases) {
        std::string cmd = "mkdir -p '" + c.folder + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
        WriteBytes(c.folder + "/zrv", "");
        if (c.ini)
            WriteBytes(c.folder + "/Scrivora.ini", "");
        // Answers are remembered by drive and the folders all lie in one home, so the previous
        // row's answer is cleared before this one is set.
        ClearRemovableDriveCache();
        SetRemovableDriveAnswer(DriveOf(Utf8ToUtf16(c.folder)), c.removable);
        DecideProgramLocation(Utf8ToUtf16(c.folder + "/zrv"));
        EXPECT_EQ(IsPortable(), c.want) << c.folder;
        EXPECT_EQ(ProgramLocation().ProgramFolder, Utf8ToUtf16(c.folder + "/"));
    }
    ClearRemovableDriveCache();
    SetProgramLocation({});
    // A program folder is recognised with or without more path after it, but only in its exact
    // case.
    EXPECT_TRUE(IsInsideProgramFiles(u"/usr/lib/zrv"));
    EXPECT_FALSE(IsInsideProgramFiles(u"/OPT/zrv/")); // another folder on this system
    EXPECT_FALSE(IsInsideProgramFiles(u"/srv/zrv"));
}

TEST(PortableDecisionTest, ACopyInstalledForEveryoneReadsTheSystemDataFolder)
{
    const std::string root = zrv::test::ScratchDir();
    zrv::platform::SetSystemFolderRoot(root);
    // The third row is evaluated from left to right, as braces guarantee, so Home() has set the
    // new home before KnownFolderPath is asked for the expected folder.
    struct {
        std::string Program, CommonData;
    } cases[] = {
        {root + "/opt/Scrivora/zrv", root + "/usr/local/share"},
        {root + "/usr/bin/zrv", root + "/usr/local/share"},
        {Home() + "/.local/lib/Scrivora/zrv", zrv::platform::KnownFolderPath(zrv::platform::kfCommonAppData, false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Program);
        // Only the program path is filled in: where the program lies is enough to choose between
        // the system's data folder and the user's.
        TProgramLocation loc;
        loc.ProgramPath = Utf8ToUtf16(c.Program);
        SetProgramLocation(loc);
        EXPECT_EQ(GetShellFolderPath(CSIDL_COMMON_APPDATA), Utf8ToUtf16(c.CommonData));
    }
    SetProgramLocation({});
    zrv::platform::SetSystemFolderRoot("");
}

TEST(TempFileTest, NamesAreFreshAndCleanUpTakesOnlyOurs)
{
    std::string home = Home();
    std::u16string folder = GetTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), u'/');
    std::u16string a = MakeTempFileName(u".tmp"), b = MakeTempFileName(u".tmp");
    EXPECT_NE(a, b);
    // The "~Scr" at the start marks a name as the program's own and is what the clean-up goes by;
    // names from MakeTempName lack the tilde.
    EXPECT_EQ(a.substr(0, folder.size() + 4), folder + u"~Scr");
    EXPECT_EQ(MakeTempFileNameOfKind(tfkSafeCopy).substr(MakeTempFileNameOfKind(tfkSafeCopy).size() - 4), u".sad");
    std::u16string plain = MakeTempName(u".sh");
    EXPECT_EQ(plain.substr(folder.size(), 3), u"Scr");

    // Puts three things in the folder that must go: a marked file, a subfolder with a file in it,
    // and a downloaded setup program. An unmarked file must stay, and so must a link with a marked
    // name and the file outside that it points to.
    std::string f = Utf16ToUtf8(folder);
    WriteBytes(f + "~Scr99.tmp", "x");
    std::u16string sub = CreateTempSubfolder();
    ASSERT_FALSE(sub.empty());
    WriteBytes(Utf16ToUtf8(sub) + "inner", "y");
    WriteBytes(f + "Scrivora Word Processor Setup.exe", "z");
    WriteBytes(f + "other.txt", "keep");
    std::string outside = home + "/outside.txt";
    WriteBytes(outside, "safe");
    ASSERT_EQ(symlink(outside.c_str(), (f + "~ScrLink").c_str()), 0);
    // Asking whether a name is usable must leave no file behind.
    EXPECT_TRUE(TempFileUsable(u"fresh.tmp"));
    EXPECT_FALSE(Exists(f + "fresh.tmp"));

    // Marked files may belong to another running copy, so the clean-up takes nothing while the
    // hook reports one. The hook is shared, so the old one is put back right after the last call.
    const auto savedInstance = ProgramHooks().AnotherInstanceRunning;
    ProgramHooks().AnotherInstanceRunning = [] { return true; };
    CleanTempFolder();
    EXPECT_TRUE(Exists(f + "~Scr99.tmp"));
    ProgramHooks().AnotherInstanceRunning = [] { return false; };
    CleanTempFolder();
    ProgramHooks().AnotherInstanceRunning = savedInstance;
    EXPECT_FALSE(Exists(f + "~Scr99.tmp"));
    EXPECT_FALSE(Exists(Utf16ToUtf8(sub)));
    EXPECT_FALSE(Exists(f + "Scrivora Word Processor Setup.exe"));
    EXPECT_TRUE(Exists(f + "other.txt"));
    EXPECT_TRUE(Exists(outside));
    EXPECT_TRUE(Exists(f + "~ScrLink")); // a link is not ours to follow or take
}

TEST(FolderHelpersTest, ExtensionOfTheFileNameOnly)
{
    // Only the last part of the path counts, after either kind of slash, so the dots in "u.old"
    // and "Docs.old" give no extension. The case is kept, and a final dot alone is an extension of
    // ".".
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/letter.rtf", ".rtf"},     {"/home/u/archive.tar.GZ", ".GZ"},
        {"/home/u.old/readme", ""},         {"C:\\Docs.old\\readme", ""},
        {"C:\\Docs\\Report.Docx", ".Docx"}, {"notes", ""},
        {"/home/u/draft.", "."},            {"", ""},
    };
    for (const auto& [path, ext] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Utf16ToUtf8(ExtensionOf(Utf8ToUtf16(path))), ext);
    }
}

TEST(FolderHelpersTest, FileSizeTexts)
{
    // Below 65535 the exact bytes are shown. 65535 gives 64 KB and 1048577 gives 1 024 KB, so
    // kilobytes round to the nearest, neither down nor up. A whole number of megabytes is shown
    // plainly, as 3145728 gives 3 MB, but from 16777215 on there are two decimals, even for
    // exactly 20.
    const std::pair<int64_t, const char16_t*> cases[] = {
        {1000, u"1 000 bytes"},         {0, u"0 bytes"},      {65534, u"65 534 bytes"},
        {65535, u"64 KB"},              {1048576, u"1 MB"},   {1048577, u"1 024 KB"},
        {16777215, u"16.00 MB"},        {20971520, u"20.00 MB"}, {3145728, u"3 MB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FileSizeText(bytes), text) << bytes;
}

TEST(FolderHelpersTest, TextCleaners)
{
    // Characters a file name may not hold are dropped, not replaced, so the result can be empty.
    EXPECT_EQ(RemoveInvalidFileNameChars(u"\"*/:<>?\\|"), u"");
    EXPECT_EQ(RemoveInvalidFileNameChars(u"a:b?c.rtf"), u"abc.rtf");
    // A menu caption of just "-" would become a separator line, and a single "&" would mark a
    // shortcut letter; the added space and the doubling keep both as visible text.
    EXPECT_EQ(EscapeAmpersands(u"-"), u"- ");
    EXPECT_EQ(EscapeAmpersands(u"A&B&&"), u"A&&B&&&&");
}

TEST(FolderHelpersTest, PathMenuWidthIsHalfTheScreenWithinScaledBounds)
{
    const int savedWidth = ProgramState().ScreenWidth;
    const TScreenUnits savedUnits = ScreenUnits;
    struct TCase {
        int screen, dpi, want;
    };
    // Half the screen, held between 300 and 800 at 96 dpi. The bounds grow with the resolution: at
    // 192 dpi they are 600 and 1600, so a screen of 2000 gives 1000 and one of 800 is raised from
    // 400 to 600. A width of 0 gives the lower bound.
    for (const TCase c : {TCase{1000, 96, 500}, {400, 96, 300}, {0, 96, 300}, {2000, 96, 800}, {2000, 192, 1000},
                          {800, 192, 600}}) {
        ProgramState().ScreenWidth = c.screen;
        SetScreenResolution(c.dpi, 100);
        EXPECT_EQ(PathMenuWidth(), c.want) << c.screen << " at " << c.dpi;
    }
    ProgramState().ScreenWidth = savedWidth;
    ScreenUnits = savedUnits;
}

TEST(FolderHelpersTest, EllipsizePathShortensTheMiddleFirst)
{
    Home();
    // Capital letters are wide, as in a proportional font.
    auto width = [](std::u16string_view s) {
        int w = 0;
        for (char16_t c : s)
            w += c >= u'A' && c <= u'Z' ? 10 : 1;
        return w;
    };
    std::u16string p = u"/A/B/C/file.txt"; // 42 wide
    // With false only the file name is shown, although the full 42 would fit into 100.
    EXPECT_EQ(EllipsizePath(p, width, 100, false), u"file.txt");
    EXPECT_EQ(EllipsizePath(p, width, 100, true), p);
    EXPECT_EQ(EllipsizePath(p, width, 42, true), p);
    // Folders give way from the middle. With C kept the text is 35 wide and fits 41; for 30 C goes
    // too, leaving 24; for 20 A goes as well, leaving 13.
    EXPECT_EQ(EllipsizePath(p, width, 41, true), u"/A/.../C/file.txt");
    EXPECT_EQ(EllipsizePath(p, width, 30, true), u"/A/.../file.txt");
    EXPECT_EQ(EllipsizePath(p, width, 20, true), u"/.../file.txt");
    LiveOptions().General->Flags |= 0x8000000; // full paths in menus
    EXPECT_EQ(EllipsizePath(p, width, 100, false), p);
    // The options are shared, so the flag is cleared again before the remaining checks.
    LiveOptions().General->Flags &= ~0x8000000u;
    // A long last part loses characters from its middle.
    auto narrow = [](std::u16string_view s) { return int(s.size()); };
    // One part longer than the limit cannot be helped by dropping folders. The checks leave some
    // room, up to 16 characters for a limit of 12, but the start of the name must survive.
    std::u16string cut = EllipsizePath(u"/averyveryverylongname.txt", narrow, 12, true);
    EXPECT_LE(cut.size(), 16u);
    EXPECT_NE(cut.find(u"..."), std::u16string::npos);
    EXPECT_EQ(cut.substr(0, 2), u"/a");
}

TEST(FolderHelpersTest, FilesAndTimes)
{
    std::string dir = zrv::test::ScratchDir();
    // The third file has the same length and differs only in its last byte, so comparing sizes or
    // beginnings would not tell it apart. The mark of 3 bytes and 5 letters make the 8 bytes
    // expected below.
    WriteBytes(dir + "/a", "\xEF\xBB\xBFhello");
    WriteBytes(dir + "/b", "\xEF\xBB\xBFhello");
    WriteBytes(dir + "/c", "\xEF\xBB\xBFhellp");
    EXPECT_TRUE(FilesEqual(Utf8ToUtf16(dir + "/a"), Utf8ToUtf16(dir + "/b")));
    EXPECT_FALSE(FilesEqual(Utf8ToUtf16(dir + "/a"), Utf8ToUtf16(dir + "/c")));
    EXPECT_TRUE(HasUtf8Bom(Utf8ToUtf16(dir + "/a")));
    EXPECT_EQ(GetFileSizeByName(Utf8ToUtf16(dir + "/a")), 8);
    // A missing file gives 0, the same as an empty one, so the size cannot be used to test for
    // existence.
    EXPECT_EQ(GetFileSizeByName(Utf8ToUtf16(dir + "/none")), 0);
    EXPECT_TRUE(SaveAnsiTextToFile(Utf8ToUtf16(dir + "/t.txt"), "text"));
    EXPECT_EQ(GetFileSizeByName(Utf8ToUtf16(dir + "/t.txt")), 4);
    // Day 0 of a TDateTime is 30 December 1899, which is day 693593 counted from 1 January of year
    // 1 as day 0. The first of January 1900 comes two days later, hence 693595, plus the 5
    // seconds.
    EXPECT_EQ(DateTimeToSeconds(EncodeDate(1899, 12, 30)), int64_t(693593) * 86400);
    EXPECT_EQ(DateTimeToSeconds(EncodeDate(1900, 1, 1) + EncodeTime(0, 0, 5, 0)), int64_t(693595) * 86400 + 5);
    TDateTime t = FileWriteTime(Utf8ToUtf16(dir + "/a"));
    EXPECT_NEAR(t, Now(), 1.0 / 24);
    // File times come in steps of two seconds, so the seconds are always even.
    EXPECT_EQ(int64_t(DateTimeToSeconds(t)) % 2, 0);
}

TEST(FolderHelpersTest, GuidTextForm)
{
    std::u16string g = NewGuidText();
    ASSERT_EQ(g.size(), 36u);
    // Groups of 8, 4, 4, 4 and 12 digits put the dashes at these four positions; the letters must
    // be capitals and there are no braces.
    for (size_t i = 0; i < g.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(g[i], u'-');
        else
            EXPECT_TRUE((g[i] >= u'0' && g[i] <= u'9') || (g[i] >= u'A' && g[i] <= u'F'));
    }
    EXPECT_NE(NewGuidText(), g);
}

TEST(FolderHelpersTest, CurrentFolderStack)
{
    std::string dir = zrv::test::ScratchDir();
    std::u16string start = CurrentFolder();
    PushCurrentFolder();
    // The folder is changed directly through the system, so CurrentFolder has to ask for it each
    // time and cannot rely on a remembered value.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(CurrentFolder(), LongPath(Utf8ToUtf16(dir)) + u"/");
    PopCurrentFolder();
    EXPECT_EQ(CurrentFolder(), start);
    PopCurrentFolder(); // nothing left: no change
    EXPECT_EQ(CurrentFolder(), start);
}

}

#include "platform/Cursor.h"
#include "platform/Input.h"
#include "platform/vcl/Forms.h"
#include "tests/platform/GuiFixture.h"

// Goes through cursor numbers and the shapes they must show, on a real window. SetCursorNow has to
// do two things: change the visible cursor at once and store the number in the control, so that
// the window shows the same shape when it is next asked.
TEST(ProgramCursors, SetCursorNowShowsTheProgramsCursorAndTheControlKeepsIt)
{
    TForm f(nullptr);
    f.SetClientSize(100, 100);
    f.Show();
    struct Case {
        int id;
        LPCWSTR_ID shape;
    };
    const Case cases[] = {{1, IDC_ARROW}, {3, IDC_SIZENS}, {5, IDC_SIZEWE}, {7, IDC_NO}, {20, IDC_HAND}, {8, IDC_ARROW}};
    for (const auto& c : cases) {
        // Removing the cursor first makes sure that the shape found afterwards comes from this
        // call and not from the row before.
        SetCursor(nullptr);
        SetCursorNow(&f, c.id);
        EXPECT_EQ(f.Cursor, c.id);
        EXPECT_EQ(GetCursor(), LoadCursorW(c.shape)) << c.id;
        EXPECT_EQ(GetCursorHandle(c.id), Screen->Cursors(c.id));
    }
    // A number that has no cursor gives null, not the arrow.
    EXPECT_EQ(GetCursorHandle(64), nullptr);
    // The window asks again when the mouse moves over it: the shape stays.
    SetCursorNow(&f, 5);
    // Puts up a wrong shape on purpose, so that only the window's answer to WM_SETCURSOR can bring
    // the stored one back.
    SetCursor(LoadCursorW(IDC_ARROW));
    POINT p{10, 10};
    ClientToScreen(f.Handle(), &p);
    SetCursorPos(p.x, p.y);
    // The 1 is the hit code for the client area, where the control's own cursor applies.
    f.Perform(WM_SETCURSOR, WPARAM(f.Handle()), MAKELPARAM(1, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorW(IDC_SIZEWE));
}
