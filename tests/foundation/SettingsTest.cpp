/*
 * Checks how settings are read from and written to a null storage, INI files and the registry, and
 * how lists of recent files and folders are kept in them. A typical test writes raw bytes, selects
 * a key and reads typed values, or writes values and compares the resulting bytes. Several tests
 * put a writing TIniFile in an inner block, because the file is on disk once the object is
 * destroyed. The settings version and LiveOptions are global: the version decides how old formats
 * are read, so tests that lower it set it back.
 */
#include "foundation/Settings.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Folders.h"
#include "foundation/Options.h"
#include "foundation/Shell.h"
#include "foundation/SysData.h"
#include "platform/Registry.h"
#include "platform/Unicode.h"
#include "tests/foundation/UserHome.h"
#include "tests/support/TestSupport.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

using zrv::test::ReadBytes;
using zrv::test::WriteBytes;

namespace {

// Gives a test a clean start: a new user folder, no options left from earlier tests, the current
// version and default general options. The path is returned for tests that put files there.
std::string Home()
{
    std::string home = zrv::test::FreshUserHome();
    FreeOptionsHolder();
    SetSettingsVersion(CurrentSettingsVersion);
    *LiveOptions().General = TGeneralOptions();
    return home;
}

// The last constructor argument is false for reading; the tests that write a file pass true.
// textFlag matters for files without a byte order mark.
std::unique_ptr<TIniFile> IniWith(const std::string& bytes, bool textFlag = true)
{
    std::string path = zrv::test::ScratchDir() + "/in.ini";
    WriteBytes(path, bytes);
    return std::make_unique<TIniFile>(Utf8ToUtf16(path), textFlag, false);
}

TEST(SettingsStorageTest, NullStorageGivesDefaultsAndKeepsNothing)
{
    TSettingsStorage s;
    s.SelectKey("General");
    s.WriteInt("Flags", 5);
    s.WriteString("Name", "x");
    EXPECT_FALSE(s.KeyExists("General"));
    // The bounds surround the default: ReadInt takes minimum, default, maximum. The 5 written
    // above was not kept, so the default 7 comes back.
    EXPECT_EQ(s.ReadInt("Flags", 0, 7, 10), 7);
    EXPECT_EQ(s.ReadString("Name", "d"), "d");
    EXPECT_TRUE(s.ReadBool("B", true));
    EXPECT_EQ(s.ReadWide("W", u"w"), u"w");
}

TEST(SettingsStorageTest, PushAndPopKeyRestoreThePrefix)
{
    TSettingsStorage s;
    // Set directly and not pushed, so no pop can take this part away.
    s.KeyPrefix = "\\Root\\";
    s.PushKey("Sounds\\");
    s.PushKey("Inner\\");
    EXPECT_EQ(s.KeyPrefix, "\\Root\\Sounds\\Inner\\");
    s.PopKey();
    EXPECT_EQ(s.KeyPrefix, "\\Root\\Sounds\\");
    s.PopKey();
    s.PopKey(); // an extra pop changes nothing
    EXPECT_EQ(s.KeyPrefix, "\\Root\\");
}

struct IntCase {
    const char* stored; // nullptr: no value
    int32_t min, def, max, want;
};

TEST(SettingsStorageTest, IniReadIntClampsButReturnsTheDefaultUnclamped)
{
    // A stored value equal to the default is returned before clamping, as with -1 in 0 to 4. Text
    // that is no number, has a trailing space or does not fit 32 bits gives the default:
    // 99999999999 yields 3, not the maximum 1000. A leading space and the hex forms $10 and 0x20
    // are accepted.
    const IntCase cases[] = {
        {"abc", 1, 5, 10, 5},  {"0", 1, 5, 10, 1},     {"99", 1, 5, 10, 10}, {"5", 1, 5, 10, 5},
        {nullptr, 1, 5, 10, 5}, {"", 1, 5, 10, 5},     {"7 ", 1, 5, 10, 5},  {" 7", 1, 5, 10, 7},
        {"-3", -4, 0, 500, -3}, {"$10", 0, 0, 100, 16}, {"0x20", 0, 0, 100, 32},
        // a default outside the bounds comes back as it is
        {"-1", 0, -1, 4, -1},   {nullptr, 0, -1, 4, -1},
        {"99999999999", 0, 3, 1000, 3},  {"-2147483648", INT32_MIN, 0, INT32_MAX, INT32_MIN},
    };
    for (const auto& c : cases) {
        std::string text = "[S]\r\n";
        if (c.stored)
            text += std::string("V=") + c.stored + "\r\n";
        auto ini = IniWith(text);
        ini->SelectKey("S");
        EXPECT_EQ(ini->ReadInt("V", c.min, c.def, c.max), c.want) << (c.stored ? c.stored : "(none)");
    }
}

TEST(SettingsStorageTest, PackedReadTakesTheDefaultForBytesOutOfBounds)
{
    auto ini = IniWith("[S]\r\nV=" + std::to_string(int32_t(0x0303FF01)) + "\r\n");
    // bytes 1, 255, 3, 3 from the least significant
    ini->SelectKey("S");
    uint8_t b[4];
    // After the default come the upper and then the lower limits, one byte for each output. The
    // stored 255 exceeds its limit of 3, so b[1] takes the same byte of the default 0x01020304,
    // which is 3.
    ini->ReadPacked("V", &b[0], 0x01020304, 0x03030303, 0, &b[1], &b[2], &b[3]);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 3);
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(b[3], 3);

    // Outputs that are not asked for stay untouched; a missing value is the default.
    uint8_t one = 9, two = 9;
    // The default 0x0201 splits into 1 for the low byte and 2 for the next.
    ini->ReadPacked("Missing", &one, 0x0201, 0xFFFF, 0, &two);
    EXPECT_EQ(one, 1);
    EXPECT_EQ(two, 2);
}

TEST(SettingsStorageTest, WritePackedStopsAtTheFirstAbsentByteAndSkipsTheDefault)
{
    std::string dir = zrv::test::ScratchDir();
    TIniFile ini(Utf8ToUtf16(dir + "/p.ini"), true, true);
    ini.SelectKey("S");
    // The second argument is the low byte, the third the packed default, and further bytes follow.
    // 1 and 2 pack to 0x0201, the default, so nothing is written; 1 and 3 pack to 1 + 3 * 256 =
    // 769.
    ini.WritePacked("Same", 1, 0x0201, 2);
    ini.WritePacked("Two", 1, 0x0201, 3);
    ini.WritePacked("Gap", 7, 0, -1, 9); // the third byte is never reached
    EXPECT_EQ(ini.FileBytes(), "[S]\r\nTwo=769\r\nGap=7");
}

TEST(SettingsStorageTest, IniFileWritingDropsEmptySectionsAndTheFinalBreak)
{
    std::string dir = zrv::test::ScratchDir();
    std::string path = dir + "/Scrivora.ini";
    {
        TIniFile ini(Utf8ToUtf16(path), true, true);
        ini.SelectKey("General");
        ini.SelectKey("View");
        ini.WriteInt("Flags", -5);
        ini.WriteBool("On", true);
        // The first equals sign ends the name; a later one and the semicolon are part of the
        // value.
        ini.WriteString("Text", "a=b;c");
        ini.SelectKey("Empty");
        ini.SelectKey("Edit");
        ini.WriteInt("X", 1);
        ini.SelectKey("Trailing");
    }
    // General, Empty and Trailing hold no values and leave no header. A blank line parts the
    // sections, and no line break ends the file.
    EXPECT_EQ(ReadBytes(path), "[View]\r\nFlags=-5\r\nOn=1\r\nText=a=b;c\r\n\r\n[Edit]\r\nX=1");
}

TEST(SettingsStorageTest, ByteOrderMarkOnlyWithNonAsciiContent)
{
    std::string dir = zrv::test::ScratchDir();
    {
        TIniFile ascii(Utf8ToUtf16(dir + "/a.ini"), true, true);
        ascii.SelectKey("S");
        ascii.WriteWide("Name", u"plain");
        TIniFile wide(Utf8ToUtf16(dir + "/w.ini"), true, true);
        wide.SelectKey("S");
        wide.WriteWide("Name", u"Gr\u00FC\u00DFe");
    }
    EXPECT_EQ(ReadBytes(dir + "/a.ini"), "[S]\r\nName=plain");
    // The literal is split before the e because a hex escape takes in every hex digit that
    // follows, and \x9F would otherwise swallow it.
    EXPECT_EQ(ReadBytes(dir + "/w.ini"), "\xEF\xBB\xBF[S]\r\nName=Gr\xC3\xBC\xC3\x9F" "e");
    TIniFile back(Utf8ToUtf16(dir + "/w.ini"), true, false);
    back.SelectKey("S");
    EXPECT_EQ(back.ReadWide("Name", u""), u"Gr\u00FC\u00DFe");
}

TEST(SettingsStorageTest, ControlCharactersNeverReachTheFile)
{
    std::string dir = zrv::test::ScratchDir();
    std::string path = dir + "/c.ini";
    {
        TIniFile ini(Utf8ToUtf16(path), true, true);
        ini.SelectKey("General");
        // Written as it is, this value would start a new Edit section when the file is read back.
        ini.WriteString("Evil", "x\r\n[Edit]\r\nFlags=0");
        ini.WriteString("Lf", "a\nb");
        // The length is given because a plain literal would stop at the zero character.
        ini.WriteString("Nul", std::string("a\0b", 3));
        ini.WriteString("Tab", "Arial\t61");
        ini.WriteString("Na=me", "v");
        ini.SelectKey("Bad\r\nSection");
        ini.WriteString("Lost", "1");
        // Three bad values, the name with an equals sign, the bad section and the value written
        // under it make six. That last value must not slip into General either.
        EXPECT_EQ(ini.DroppedEntries(), 6);
    }
    EXPECT_EQ(ReadBytes(path), "[General]\r\nTab=Arial\t61");
    TIniFile back(Utf8ToUtf16(path), true, false);
    EXPECT_FALSE(back.KeyExists("Edit"));
}

TEST(SettingsStorageTest, IniReadingRules)
{
    auto ini = IniWith("x=before any section\r\n[S]\r\nab\r\na=b\r\nnoequals\r\nk= spaced \r\n"
                       "dup=1\r\ndup=2\r\n[Other]\r\nq=1\r\n[S]\r\nlater=3\r\n[s]\r\nlower=1");
    EXPECT_TRUE(ini->KeyExists("S"));
    EXPECT_FALSE(ini->KeyExists("x"));
    ini->SelectKey("S");
    EXPECT_EQ(ini->ReadString("a", "-"), "b");
    // The line "ab" has no equals sign and counts for nothing, nor may it be taken for the name
    // "a".
    EXPECT_EQ(ini->ReadString("ab", "-"), "-");
    EXPECT_EQ(ini->ReadString("k", "-"), " spaced ");
    EXPECT_EQ(ini->ReadString("dup", "-"), "1");
    EXPECT_EQ(ini->ReadString("later", "-"), "3"); // a repeated section continues the first
    EXPECT_EQ(ini->ReadString("lower", "-"), "-"); // names compare with case
    EXPECT_EQ(ini->ReadString("x", "-"), "-");
    // Selecting a missing section must not leave S in use: "a" exists there, yet the default is
    // returned.
    ini->SelectKey("Missing");
    EXPECT_EQ(ini->ReadString("a", "-"), "-");
    EXPECT_EQ(ini->ReadInt("a", 0, 4, 9), 4);
}

TEST(SettingsStorageTest, FileWithoutMarkIsAnsiUnlessTheTextFlagIsSet)
{
    // In the Windows ANSI code page E9 is an accented e and 80 the euro sign. With the text flag
    // set, ReadString passes the bytes through unchanged.
    std::string bytes = "[S]\r\nName=caf\xE9 \x80";
    auto ansi = IniWith(bytes, false);
    ansi->SelectKey("S");
    EXPECT_EQ(ansi->ReadWide("Name", u""), u"caf\u00E9 \u20AC");
    auto raw = IniWith(bytes, true);
    raw->SelectKey("S");
    EXPECT_EQ(raw->ReadString("Name", ""), "caf\xE9 \x80");
}

TEST(SettingsStorageTest, WideTextsOfOldSettingsAreAnsi)
{
    auto ini = IniWith("[S]\r\nName=caf\xE9\r\nEmpty=");
    ini->SelectKey("S");
    SetSettingsVersion(40199999);
    EXPECT_EQ(ini->ReadWide("Name", u""), u"caf\u00E9");
    SetSettingsVersion(CurrentSettingsVersion);
    // A value that is present but empty overrides the default here, while ReadInt treats empty
    // text as missing.
    EXPECT_EQ(ini->ReadWide("Empty", u"def"), u"");
    EXPECT_EQ(ini->ReadWide("Missing", u"def"), u"def");
}

TEST(SettingsStorageTest, LongTextsAndHexBlobs)
{
    auto ini = IniWith("[S]\r\nLong=abc\r\nHex=00fFa1\r\nBroken=01zz02\r\nOdd=abc\r\n"
                       "[Old]\r\nCount=2\r\n0=he\r\n1=llo");
    ini->SelectKey("S");
    EXPECT_EQ(ini->ReadLongText("Long", "d"), "abc");
    EXPECT_EQ(ini->ReadHex("Hex"), std::string("\x00\xFF\xA1", 3));
    // The first bad pair turns itself and the rest into zeros: 02 is not read, but the length
    // stays three bytes.
    EXPECT_EQ(ini->ReadHex("Broken"), std::string("\x01\x00\x00", 3));
    EXPECT_EQ(ini->ReadHex("Missing"), "");
    uint8_t dest[2] = {9, 9};
    const uint8_t def[2] = {1, 2};
    // A fixed read needs exactly two digits per byte. Three digits for two bytes, and later six
    // for two, both give the default.
    ini->ReadHexFixed("Odd", dest, def, 2);
    EXPECT_EQ(dest[0], 1);
    ini->ReadHexFixed("Hex", dest, def, 3 - 1); // 6 digits are not 4
    EXPECT_EQ(dest[1], 2);
    uint8_t three[3];
    ini->ReadHexFixed("Hex", three, def, 3);
    EXPECT_EQ(three[1], 0xFF);

    SetSettingsVersion(40200003);
    ini->SelectKey("S");
    // In the older format a long text is a section of its own, with a count and numbered pieces:
    // "he" and "llo" join to "hello".
    EXPECT_EQ(ini->ReadLongText("Old", "d"), "hello");
    // S is selected again because the old form has just read from another section.
    ini->SelectKey("S");
    EXPECT_EQ(ini->ReadLongText("Nothing", "d"), "d");
    SetSettingsVersion(CurrentSettingsVersion);
}

TEST(SettingsStorageTest, WritersSkipDefaultsAndEmptyValues)
{
    std::string dir = zrv::test::ScratchDir();
    TIniFile ini(Utf8ToUtf16(dir + "/w.ini"), true, true);
    ini.SelectKey("S");
    // The last argument is the value to compare with; an equal one leaves no line, so A and D are
    // missing from the result.
    ini.WriteIntIfChanged("A", 3, 3);
    ini.WriteIntIfChanged("B", 4, 3);
    ini.WriteIntIfNonZero("C", 0);
    ini.WriteStrIfChanged("D", "x", "x");
    ini.WriteWideIfChanged("E", u"y", u"x");
    ini.WriteStrIfNotEmpty("F", "");
    ini.WriteWideIfNotEmpty("G", u"");
    const uint8_t bytes[3] = {0x00, 0xAB, 0x7F};
    ini.WriteHex("H", bytes, 3);
    EXPECT_EQ(ini.FileBytes(), "[S]\r\nB=4\r\nE=y\r\nH=00ab7f");
}

TEST(SettingsStorageTest, RegistryStorageClampsEveryStoredValue)
{
    Home();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Scrivora Word Processor\\Edit", true));
    reg.WriteInteger("Big", 99);
    reg.WriteInteger("Same", 5);
    reg.WriteInteger("Zero", 0);
    reg.WriteString("Name", "text");
    reg.CloseKey();

    TRegistryEx r;
    r.KeyPrefix = "\\Software\\Scrivora Word Processor\\";
    EXPECT_TRUE(r.KeyExists("Edit"));
    EXPECT_FALSE(r.KeyExists("View"));
    r.SelectKey("Edit");
    EXPECT_EQ(r.ReadInt("Big", 1, 5, 10), 10);
    // The stored 5 is raised to the minimum 6 although it equals the default; an INI file would
    // return 5. A missing value still gives the default as it is, 5 in the next line.
    EXPECT_EQ(r.ReadInt("Same", 6, 5, 10), 6); // no exception for the default here
    EXPECT_EQ(r.ReadInt("Missing", 6, 5, 10), 5);
    EXPECT_FALSE(r.ReadBool("Zero", true));
    EXPECT_TRUE(r.ReadBool("Big", false));
    EXPECT_EQ(r.ReadString("Name", "d"), "text");
    // Big holds a number, and reading it as text gives the default instead of converting it.
    EXPECT_EQ(r.ReadString("Big", "d"), "d");
    r.SelectKey("View");
    EXPECT_EQ(r.ReadInt("Big", 1, 5, 10), 5);
    // The View key did not exist until now, so this write has to create it.
    r.WriteInt("Made", 7);
    r.SelectKey("View");
    EXPECT_EQ(r.ReadIntDef("Made", 0), 7);
}

TEST(FileListTest, NewFormatReadsUntilTheFirstEmptyEntry)
{
    std::string home = Home();
    std::u16string user = GetProgramFolder(pfUserFolder);
    // A leading % stands for the user folder. The empty third entry ends the list, so the fourth
    // is not loaded.
    auto ini = IniWith("[RecentDocs]\r\n1=%a.rtf\r\n2=/x/b.rtf\r\n3=\r\n4=/x/c.rtf");
    TFileList list(TFileList::flkFiles);
    list.Load("RecentDocs", ini.get());
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], user + u"a.rtf");
    EXPECT_EQ(list[1], u"/x/b.rtf");
}

TEST(FileListTest, OldFormatCountsLettersAndSkipsEmptyEntries)
{
    Home();
    // Count covers A to C, so D is left out, and the empty B is skipped without ending the list.
    auto ini = IniWith("[OpenDoc_Files]\r\nCount=3\r\nA=/a\r\nB=\r\nC=/c\r\nD=/d\r\nLocked=1");
    SetSettingsVersion(40200003);
    TFileList list(TFileList::flkFolders);
    list.Load("OpenDoc_Files", ini.get());
    // Set back before the checks, since a failing ASSERT leaves the test at once and would pass
    // the old version on to later tests.
    SetSettingsVersion(CurrentSettingsVersion);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], u"/a");
    EXPECT_EQ(list[1], u"/c");
    EXPECT_TRUE(list.Locked);
}

TEST(FileListTest, LockedFolderListSurvivesSaveAndReloadAndIgnoresChanges)
{
    std::string home = Home();
    std::string path = home + "/l.ini";
    TFileList list(TFileList::flkFolders);
    list.AddFile(u"/one");
    list.AddFile(u"/two");
    list.Locked = true;
    list.AddFile(u"/three");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(list.Trim(0));
    {
        TIniFile ini(Utf8ToUtf16(path), true, true);
        list.Save("DocPaths", &ini);
    }
    // The newest entry is saved first, and the lock is stored with the list.
    EXPECT_EQ(ReadBytes(path), "[DocPaths]\r\n1=/two\r\n2=/one\r\nLocked=1");
    TIniFile back(Utf8ToUtf16(path), true, false);
    TFileList again(TFileList::flkFolders);
    again.Load("DocPaths", &back);
    EXPECT_TRUE(again.Locked);
    EXPECT_EQ(again.Count(), 2);
    // A file list does not read the flag.
    TFileList files(TFileList::flkFiles);
    files.Load("DocPaths", &back);
    EXPECT_FALSE(files.Locked);
}

TEST(FileListTest, AddFileMovesAnEqualNameToTheTopAndTrims)
{
    Home();
    // AddFile trims to this number, so adding the fourth name pushes out "/a".
    LiveOptions().General->Histories = 3;
    TFileList list(TFileList::flkFiles);
    for (const char16_t* n : {u"/a", u"/b", u"/c", u"/d"})
        list.AddFile(n);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0], u"/d");
    // An equal name is moved, not added twice: d, c, b becomes c, d, b.
    list.AddFile(u"/c");
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0], u"/c");
    EXPECT_EQ(list[1], u"/d");
    EXPECT_EQ(list[2], u"/b");
    list.AddFile(u"/D"); // another file on this system
    EXPECT_EQ(list[0], u"/D");
    EXPECT_EQ(list[1], u"/c");
    EXPECT_EQ(list[2], u"/d");
    EXPECT_TRUE(list.Trim(1));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_FALSE(list.Trim(1));
}

TEST(FileListTest, TrimRemovesMissingEntriesWhenTheOptionSaysSo)
{
    std::string home = Home();
    std::string real = home + "/real.rtf";
    WriteBytes(real, "x");
    TFileList list(TFileList::flkFiles);
    list.Items = {u"/no/such/file.rtf", Utf8ToUtf16(real)};
    // Two entries fit the limit of 5, so Trim can report a change only by dropping the missing
    // file, which it does once 0x100 is set.
    EXPECT_FALSE(list.Trim(5));
    LiveOptions().General->FlagsDOff = 0x100;
    EXPECT_TRUE(list.Trim(5));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], Utf8ToUtf16(real));
    LiveOptions().General->FlagsDOff = 0;

    TFileList folders(TFileList::flkFolders);
    folders.Items = {Utf8ToUtf16(home), u"/no/such/folder"};
    // Called directly, RemoveMissing works without the option, which is 0 again by now.
    EXPECT_TRUE(folders.RemoveMissing());
    EXPECT_EQ(folders.Count(), 1);
}

TEST(FileListTest, EntriesWithLineBreaksAreNotStored)
{
    std::string home = Home();
    TFileList list(TFileList::flkFiles);
    list.Items = {u"/ok.rtf", u"/bad\r\n[General]\r\nx.rtf", u"/fine.rtf"};
    std::string path = home + "/r.ini";
    {
        TIniFile ini(Utf8ToUtf16(path), true, true);
        list.Save("RecentDocs", &ini);
    }
    // The entries are numbered without a gap after the dropped one. A gap would matter, as loading
    // stops at the first empty entry.
    EXPECT_EQ(ReadBytes(path), "[RecentDocs]\r\n1=/ok.rtf\r\n2=/fine.rtf");
}

TEST(SettingsStorageTest, FailedSaveKeepsTheOldFile)
{
    std::string dir = zrv::test::ScratchDir();
    std::string path = dir + "/keep.ini";
    WriteBytes(path, "[Old]\r\nA=1");
    // A directory without write permission blocks creating and renaming files, not writing into an
    // existing one. The expected failure thus rests on Save making its new file beside the old
    // one.
    chmod(dir.c_str(), 0500);
    bool writable = access(dir.c_str(), W_OK) == 0; // root ignores the mode
    {
        TIniFile ini(Utf8ToUtf16(path), true, true);
        ini.SelectKey("New");
        ini.WriteInt("B", 2);
        EXPECT_EQ(ini.Save(), writable);
    }
    // Restored after the block, so the TIniFile is destroyed while the directory is still
    // read-only and cannot replace the old file late.
    chmod(dir.c_str(), 0700);
    if (!writable) {
        EXPECT_EQ(ReadBytes(path), "[Old]\r\nA=1");
    }
}

}
