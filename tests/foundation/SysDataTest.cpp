/*
 * Checks the small record file that holds settings such as the zoom and the user folder, and the
 * change of user folder that depends on it. The record tests build files byte by byte, load them
 * through TSysData and compare the raw content. The folder tests save a current and a requested
 * folder, then call ApplyUserFolderChange with a fake dialog and look at both the files and the
 * stored records. GetSysData returns a shared object, so the tests call FreeSysData whenever the
 * next read has to come from disk.
 */
#include "foundation/SysData.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

#include "foundation/Folders.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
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

// Builds one record: four bytes of tag, four bytes of length, both lowest byte first, then the
// data. Record(6, "abc") is 06 00 00 00 03 00 00 00 and the three letters, 11 bytes in all. A
// length given by the caller replaces the true one, which makes damaged records.
std::string Record(uint32_t tag, const std::string& data, int64_t length = -1)
{
    std::string r;
    // The parameter has 64 bits so that 0x80000000 arrives as a positive number; any negative
    // value means the real size of the data.
    uint32_t n = length < 0 ? uint32_t(data.size()) : uint32_t(length);
    for (int i = 0; i < 4; ++i)
        r += char((tag >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i)
        r += char((n >> (8 * i)) & 0xFF);
    return r + data;
}

std::string Bytes(const TSysData& d) { return std::string(d.AnsiText()); }

TEST(SysDataTest, DamagedRecordsAndEverythingAfterThemAreDropped)
{
    std::string dir = zrv::test::ScratchDir();
    // Loading keeps the records up to the first one that does not fit. Lengths beyond the end of
    // the file, one with the top bit set and a tail of 3 bytes, too short for the 8 of a header,
    // all end it there. Even the valid record 8 after a bad one is lost, as its start can no
    // longer be found.
    struct Case {
        std::string file, kept;
    } cases[] = {
        {Record(6, "abc") + Record(8, "120"), Record(6, "abc") + Record(8, "120")},
        {Record(6, "abc") + Record(9, "x", 0x7FFFFFFF) + Record(8, "120"), Record(6, "abc")},
        {Record(6, "abc") + Record(9, "xy", 0x80000000) + Record(8, "120"), Record(6, "abc")},
        {Record(6, "abc") + "\x01\x02\x03", Record(6, "abc")},
        {Record(6, "abc") + Record(7, "toolong", 20), Record(6, "abc")},
        {"", ""},
    };
    for (const auto& c : cases) {
        WriteBytes(dir + "/zrv.dat", c.file);
        TSysData d(Utf8ToUtf16(dir + "/zrv.dat"));
        d.Load();
        EXPECT_EQ(Bytes(d), c.kept);
    }
    // A file that does not exist loads as empty data.
    TSysData missing(Utf8ToUtf16(dir + "/none.dat"));
    missing.Load();
    EXPECT_EQ(missing.Length(), 0);
}

TEST(SysDataTest, WriteReplacesInPlaceOrAppendsAndKeepsOtherRecords)
{
    std::string dir = zrv::test::ScratchDir();
    WriteBytes(dir + "/zrv.dat", Record(6, "aaa") + Record(0x1234, "keep") + Record(8, "100"));
    TSysData d(Utf8ToUtf16(dir + "/zrv.dat"));
    d.Load();
    // Only the low byte of a tag identifies the record.
    EXPECT_EQ(d.Read(0x34), "keep");
    // The new value has the same length as the old, so it is replaced where it stands.
    d.Write(8, "125");
    EXPECT_EQ(Bytes(d), Record(6, "aaa") + Record(0x1234, "keep") + Record(8, "125"));
    // A value of another length does not fit the old place: the record is taken out and added at
    // the end. The others keep their order and their full tags.
    d.Write(6, "/home/u/Other");
    EXPECT_EQ(Bytes(d), Record(0x1234, "keep") + Record(8, "125") + Record(6, "/home/u/Other"));
    d.Write(7, "");
    // An empty value and a missing record read the same, so a caller cannot tell them apart.
    EXPECT_EQ(d.Read(7), "");
    EXPECT_EQ(d.Read(9), "");
    ASSERT_TRUE(d.Save());
    EXPECT_EQ(ReadBytes(dir + "/zrv.dat"), Bytes(d));
}

TEST(SysDataTest, GuiZoomOnlyFrom100To150)
{
    // A value outside the range is not moved to the nearest limit: 160 gives 100 and not 150. Text
    // with anything after the digits, as in "12x", gives 100 as well.
    const std::pair<const char*, int> cases[] = {{"160", 100}, {"150", 150}, {"125", 125}, {"100", 100},
                                                 {"99", 100},  {"abc", 100}, {"", 100},    {"12x", 100}};
    std::string dir = zrv::test::ScratchDir();
    for (const auto& [text, want] : cases) {
        TSysData d(Utf8ToUtf16(dir + "/z.dat"));
        d.Write(sdGuiZoom, text);
        EXPECT_EQ(ReadGuiZoom(&d), want) << text;
    }
    TSysData none(Utf8ToUtf16(dir + "/n.dat"));
    EXPECT_EQ(ReadGuiZoom(&none), 100);
}

TEST(SysDataTest, PerUserAndCommonFilesLiveInTheirDataFolders)
{
    std::string home = Home();
    EXPECT_EQ(GetSysData()->FileName(), Utf8ToUtf16(home + "/.config/Scrivora/zrv.dat"));
    EXPECT_EQ(GetCommonSysData()->FileName(), Utf8ToUtf16(home + "/.local/share/Scrivora/zrv_common.dat"));
    GetCommonSysData()->Write(3, "x");
    ASSERT_TRUE(GetCommonSysData()->Save());
    // Drops the shared objects, so the read below proves that the value was saved. Record 3 is
    // then missing from the user's file, which shows that the two stores are separate.
    FreeSysData();
    EXPECT_EQ(GetCommonSysData()->Read(3), "x");
    EXPECT_EQ(GetSysData()->Read(3), "");
    FreeSysData();
}

// The change dialog's answer for the next start.
TFolderTransfer g_mode = ftMove;
bool g_overwrite = true, g_answer = true;
int g_asked = 0;
// Both parameters carry the preselected choice in and the user's choice out, so they are checked
// before they are overwritten. Returning false means that the user cancelled.
bool Dialog(TFolderTransfer& mode, bool& overwrite)
{
    ++g_asked;
    EXPECT_EQ(mode, ftMove); // preselected
    EXPECT_TRUE(overwrite);
    mode = g_mode;
    overwrite = g_overwrite;
    return g_answer;
}

// Each test starts with a saved request to go from OldUser to NewUser, where OldUser holds two
// files and NewUser does not exist yet. The fake dialog answers with a move that overwrites unless
// a test changes the globals.
class UserFolderMoveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = Home();
        from = home + "/OldUser";
        to = home + "/NewUser";
        mkdir(from.c_str(), 0700);
        mkdir((from + "/sub").c_str(), 0700);
        WriteBytes(from + "/Scrivora.ini", "[General]");
        WriteBytes(from + "/sub/a.txt", "a");
        TSysData* sd = GetSysData();
        sd->Write(sdUserFolder, from);
        sd->Write(sdRequestedUserFolder, to);
        ASSERT_TRUE(sd->Save());
        // Makes ApplyUserFolderChange read the records from disk, as at a real start.
        FreeSysData();
        MsgHooks().ChangeUserFolder = Dialog;
        // Not the real question: a zrv that another test process started
        // would make the change wait for the next start.
        savedInstance = ProgramHooks().AnotherInstanceRunning;
        ProgramHooks().AnotherInstanceRunning = [] { return false; };
        g_asked = 0;
        g_mode = ftMove;
        g_overwrite = true;
        g_answer = true;
    }
    void TearDown() override
    {
        // Takes the default from a new hooks object, so only this one hook is reset.
        MsgHooks().ChangeUserFolder = TMsgHooks().ChangeUserFolder;
        ProgramHooks().AnotherInstanceRunning = savedInstance;
    }
    // Frees the shared object first, so the value comes from the saved file and not from memory. A
    // pointer taken from GetSysData before this call must not be used after it.
    std::string Stored(uint8_t tag)
    {
        FreeSysData();
        return GetSysData()->Read(tag);
    }
    bool Exists(const std::string& p)
    {
        struct stat st;
        return stat(p.c_str(), &st) == 0;
    }
    std::string home, from, to;
    bool (*savedInstance)() = nullptr;
};

TEST_F(UserFolderMoveTest, MoveTransfersAndEmptiesTheOldFolderAfterSaving)
{
    ApplyUserFolderChange(false);
    EXPECT_EQ(g_asked, 1);
    EXPECT_EQ(Stored(sdUserFolder), to);
    // Once current and requested folder are equal, the next start has nothing to do.
    EXPECT_EQ(Stored(sdRequestedUserFolder), to);
    EXPECT_EQ(ReadBytes(to + "/sub/a.txt"), "a");
    EXPECT_FALSE(Exists(from + "/sub/a.txt"));
    EXPECT_FALSE(Exists(from + "/Scrivora.ini"));
    // The new folder is in use at once, without a restart.
    EXPECT_EQ(GetProgramFolder(pfUserFolder), Utf8ToUtf16(to + "/"));
}

TEST_F(UserFolderMoveTest, CopyKeepsTheOldFolder)
{
    g_mode = ftCopy;
    ApplyUserFolderChange(false);
    EXPECT_EQ(Stored(sdUserFolder), to);
    EXPECT_EQ(ReadBytes(to + "/sub/a.txt"), "a");
    EXPECT_EQ(ReadBytes(from + "/sub/a.txt"), "a");
}

TEST_F(UserFolderMoveTest, IgnoreSwitchesWithoutTransfer)
{
    g_mode = ftIgnore;
    ApplyUserFolderChange(false);
    EXPECT_EQ(Stored(sdUserFolder), to);
    // The switch is stored although no file was transferred; the old files stay where they were.
    EXPECT_FALSE(Exists(to + "/sub/a.txt"));
    EXPECT_TRUE(Exists(from + "/sub/a.txt"));
}

TEST_F(UserFolderMoveTest, CancelForgetsTheRequest)
{
    g_answer = false;
    ApplyUserFolderChange(false);
    EXPECT_EQ(Stored(sdUserFolder), from);
    // The request is set back to the current folder, so the next start does not ask again.
    EXPECT_EQ(Stored(sdRequestedUserFolder), from);
    EXPECT_FALSE(Exists(to + "/sub/a.txt"));
}

TEST_F(UserFolderMoveTest, MoveWithoutOverwriteKeepsFilesItDidNotCopy)
{
    g_overwrite = false;
    mkdir(to.c_str(), 0700);
    mkdir((to + "/sub").c_str(), 0700);
    // The target already has a file of this name, which must be neither replaced nor taken as
    // copied.
    WriteBytes(to + "/sub/a.txt", "theirs");
    ApplyUserFolderChange(false);
    EXPECT_EQ(ReadBytes(to + "/sub/a.txt"), "theirs");
    EXPECT_EQ(ReadBytes(from + "/sub/a.txt"), "a"); // not copied, so not deleted
    // This one had no counterpart in the target, so it was moved as usual.
    EXPECT_FALSE(Exists(from + "/Scrivora.ini"));
}

TEST_F(UserFolderMoveTest, AnotherRunningCopyDropsTheRequest)
{
    ProgramHooks().AnotherInstanceRunning = [] { return true; };
    ApplyUserFolderChange(false);
    EXPECT_EQ(g_asked, 0);
    EXPECT_EQ(Stored(sdUserFolder), from);
    // The request is dropped without a question, because the other copy may be using the old
    // folder.
    EXPECT_EQ(Stored(sdRequestedUserFolder), from);
}

TEST_F(UserFolderMoveTest, EqualRequestNeitherAsksNorWrites)
{
    TSysData* sd = GetSysData();
    sd->Write(sdRequestedUserFolder, from);
    ASSERT_TRUE(sd->Save());
    FreeSysData();
    std::string file = Utf16ToUtf8(GetProgramFolder(pfUserData)) + "zrv.dat";
    struct stat before;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    WriteBytes(file + ".marker", "");
    ApplyUserFolderChange(false);
    struct stat after;
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(g_asked, 0);
    // Compares the inode numbers: a save that put a new file in place of the old one would change
    // the number.
    EXPECT_EQ(before.st_ino, after.st_ino); // not replaced
}

TEST_F(UserFolderMoveTest, UninstallSwitchStopsAfterReadingTheCurrentFolder)
{
    // With true the call returns before the question, and the request stays stored.
    ApplyUserFolderChange(true);
    EXPECT_EQ(g_asked, 0);
    EXPECT_EQ(Stored(sdRequestedUserFolder), to);
}

TEST_F(UserFolderMoveTest, EmptyCurrentFolderSwitchesWithoutAsking)
{
    // An existing folder without files leaves nothing to transfer, so the question is skipped and
    // the request from SetUp is simply carried out.
    std::string empty = home + "/EmptyUser";
    mkdir(empty.c_str(), 0700);
    TSysData* sd = GetSysData();
    sd->Write(sdUserFolder, empty);
    ASSERT_TRUE(sd->Save());
    FreeSysData();
    ApplyUserFolderChange(false);
    EXPECT_EQ(g_asked, 0);
    EXPECT_EQ(Stored(sdUserFolder), to);
}

}
