#include "platform/Registry.h"
#include "setup/InstRegistry.h"
#include "setup/InstallRecords.h"
#include "setup/SetupUtils.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

std::string ReadAll(const std::string& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

const char* const UninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Scrivora Word Processor";

} // namespace

TEST(InstRegistry, RoundTripThroughTheSharedStore)
{
    std::string path = zrv::test::ScratchDir() + "/cfg/zrv/registry";
    {
        TInstRegistry reg(path);
        ASSERT_TRUE(reg.Load()); // missing file: empty store
        EXPECT_FALSE(reg.KeyExists(TRegRoot::CurrentUser, "Software\\A"));
        EXPECT_TRUE(reg.WriteString(TRegRoot::CurrentUser, "Software\\A", "Text", "q\"uo\\te\nline\ttab"));
        EXPECT_TRUE(reg.WriteInteger(TRegRoot::CurrentUser, "Software\\A", "N", 0xFFFFFFFE));
        EXPECT_TRUE(reg.Save());
    }
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    TInstRegistry reg(path);
    std::string s;
    uint32_t n = 0;
    ASSERT_TRUE(reg.ReadString(TRegRoot::CurrentUser, "SOFTWARE\\a", "text", s));
    EXPECT_EQ(s, "q\"uo\\te\nline\ttab");
    ASSERT_TRUE(reg.ReadInteger(TRegRoot::CurrentUser, "Software\\A", "N", n));
    EXPECT_EQ(n, 0xFFFFFFFEu);
    EXPECT_FALSE(reg.ReadInteger(TRegRoot::CurrentUser, "Software\\A", "Text", n)); // another kind
    EXPECT_FALSE(reg.ReadString(TRegRoot::CurrentUser, "Software\\B", "Text", s));
    // a per-user installation keeps the machine's keys in the user's store
    EXPECT_TRUE(reg.KeyExists(TRegRoot::LocalMachine, "Software\\A"));
    EXPECT_TRUE(reg.DeleteKey(TRegRoot::CurrentUser, "software\\a"));
    EXPECT_FALSE(reg.KeyExists(TRegRoot::CurrentUser, "Software\\A"));

    // the store is the word processor's: what the setup writes, it reads
    TRegistry wp;
    zrv::platform::SetRegistryFileName(path);
    ASSERT_TRUE(reg.WriteString(TRegRoot::CurrentUser, InstallKeyPath, "MAINDIR", "/opt/S"));
    ASSERT_TRUE(wp.OpenKeyReadOnly(InstallKeyPath));
    EXPECT_EQ(wp.ReadString("MAINDIR").value_or(""), "/opt/S");
    zrv::platform::SetRegistryFileName("");
}

TEST(InstRegistry, WriteFailuresAreReported)
{
    std::string dir = zrv::test::ScratchDir();
    WriteText(dir + "/file", "x"); // a file where the store's folder should be
    TInstRegistry reg(dir + "/file/registry");
    EXPECT_FALSE(reg.WriteInteger(TRegRoot::CurrentUser, "Software\\A", "N", 1));
    EXPECT_FALSE(reg.Save());
    TRegistryWrite w;
    w.MainDir = dir;
    EXPECT_FALSE(WriteRegistry(reg, w));
}

TEST(InstallRecords, ComponentMask)
{
    struct Case {
        uint32_t Stored;
        bool Rows[4];
        uint32_t Written;
    } cases[] = {
        {0x7FFFFFFF, {false, true, true, true}, 0x7FFFFFFE}, // first installation, all components
        {0x7FFFFFFF, {false, false, true, false}, 0x7FFFFFF4},
        {0x00000100, {false, true, false, false}, 0x00000102}, // other bits stay
        {0x0000000F, {true, false, false, false}, 0x00000001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposeComps(c.Stored, c.Rows), c.Written) << std::hex << c.Stored;
}

TEST(InstallRecords, WriteRegistryAndReadItBack)
{
    std::string dir = zrv::test::ScratchDir();
    std::string program = dir + "/Scrivora/zrv";
    ForceSetupFolders(dir + "/Scrivora/");
    WriteText(program, std::string(5000, 'z'));
    TInstRegistry reg(dir + "/registry");

    TRegistryWrite w;
    w.MainDir = dir + "/Scrivora/";
    w.ProgramPath = program;
    w.DesktopShortcut = false;
    ASSERT_TRUE(WriteRegistry(reg, w));

    TInstRegistry again(dir + "/registry");
    ASSERT_TRUE(again.Load());
    TInstallKeyValues v = ReadInstallKey(again);
    EXPECT_TRUE(v.KeyExists);
    EXPECT_EQ(v.MainDir, dir + "/Scrivora");
    EXPECT_EQ(v.Comps, 0x7FFFFFFEu);
    EXPECT_TRUE(v.InstallToAll);
    EXPECT_FALSE(v.DesktopShortcut);
    EXPECT_TRUE(v.Launch);

    struct Expect {
        const char* Name;
        std::string Text;
    } strings[] = {
        {"DisplayIcon", program},
        {"DisplayName", "Scrivora Word Processor"},
        {"DisplayVersion", "4.4.1.2"},
        {"Publisher", "The Scrivora Word Processor Team"},
        {"UninstallString", "\"" + program + "\" -ui"},
    };
    for (const Expect& e : strings) {
        std::string s;
        ASSERT_TRUE(again.ReadString(TRegRoot::LocalMachine, UninstallKey, e.Name, s)) << e.Name;
        EXPECT_EQ(s, e.Text) << e.Name;
    }
    uint32_t size = 0;
    ASSERT_TRUE(again.ReadInteger(TRegRoot::LocalMachine, UninstallKey, "EstimatedSize", size));
    EXPECT_EQ(size, 4u); // 5000 div 1024

    // a stored folder that went away falls back to the programs folder
    again.WriteString(TRegRoot::CurrentUser, InstallKeyPath, "MAINDIR", dir + "/gone");
    EXPECT_EQ(ReadInstallKey(again).MainDir, GetSpecialFolder(csidlProgramFiles) + "/Scrivora");
}

TEST(InstallRecords, PortableWritesNoRegistryValue)
{
    std::string dir = zrv::test::ScratchDir();
    TInstRegistry reg(dir + "/registry");
    TRegistryWrite w;
    w.MainDir = dir;
    w.Portable = true;
    ASSERT_TRUE(WriteRegistry(reg, w));
    EXPECT_FALSE(std::ifstream(dir + "/registry").good());
    TInstallKeyValues v = ReadInstallKey(reg);
    EXPECT_FALSE(v.KeyExists);
    EXPECT_EQ(v.Comps, 0x7FFFFFFFu);
    EXPECT_TRUE(v.InstallToAll && v.DesktopShortcut && v.Launch);
}

TEST(InstallRecords, InstallLogKeepsOldLinesAndAddsNewOnes)
{
    std::string dir = zrv::test::ScratchDir();
    std::string path = dir + "/Install.log";
    WriteText(path, "Made Dir: /opt/S/\r\nFile Copy: /opt/S/zrv\r\n");
    TInstallLog log;
    ASSERT_TRUE(LoadInstallLogFile(path, log.Lines));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Made Dir: /opt/S/", "File Copy: /opt/S/zrv"}));
    SetupRun.Log = &log;
    AddToInstallLog("File Copy: /opt/S/ZRV");
    AddToInstallLog("File Copy: /opt/S/License.txt");
    SetupRun.Log = nullptr;
    ASSERT_TRUE(SaveInstallLogFile(path, log.Lines));
    EXPECT_EQ(ReadAll(path), "Made Dir: /opt/S/\r\nFile Copy: /opt/S/zrv\r\nFile Copy: /opt/S/License.txt\r\n");

    std::vector<std::string> none;
    EXPECT_TRUE(LoadInstallLogFile(dir + "/missing.log", none)); // a first installation
    EXPECT_TRUE(none.empty());
}

TEST(InstallRecords, InstallStamp)
{
    std::string dir = zrv::test::ScratchDir();
    const double t = 45351.75;
    ASSERT_TRUE(WriteInstallStamp(dir + "/install_stamp", t));
    std::string bytes = ReadAll(dir + "/install_stamp");
    ASSERT_EQ(bytes.size(), 8u);
    EXPECT_EQ(bytes, std::string("\x00\x00\x00\x00\xF8\x24\xE6\x40", 8)); // little-endian IEEE double
    EXPECT_EQ(ReadInstallStamp(dir + "/install_stamp"), t);
    WriteText(dir + "/short", "1234567");
    EXPECT_EQ(ReadInstallStamp(dir + "/short"), 0.0);
    EXPECT_EQ(ReadInstallStamp(dir + "/missing"), 0.0);
    EXPECT_EQ(UpdateLogStampLine(t), "*00000000F824E640");
}

TEST(InstallRecords, UpdateLogMerge)
{
    const double t1 = 45000.5, t2 = 45100.25, t3 = 45200.0;
    const std::string s1 = UpdateLogStampLine(t1), s2 = UpdateLogStampLine(t2), s3 = UpdateLogStampLine(t3);
    ASSERT_EQ(s3.size(), 17u);
    struct Case {
        const char* Why;
        std::vector<std::string> Existing, Public;
        std::vector<std::string> Result;
    } cases[] = {
        {"first run", {}, {"/p/T/b.rtf\t!", "/p/T/a.rtf\t!"}, {s3, "/p/T/a.rtf\t!", "/p/T/b.rtf\t!"}},
        {"no public files leaves the log", {s1, "/p/x"}, {}, {s1, "/p/x"}},
        {"a file installed again moves to the new block",
         {s1, "/p/T/a.rtf\t!", "/p/T/b.rtf\t!"},
         {"/p/T/a.rtf\t!"},
         {s1, "/p/T/b.rtf\t!", s3, "/p/T/a.rtf\t!"}},
        {"an emptied older block loses its stamp",
         {s1, "/p/T/a.rtf\t!", s2, "/p/C/x.rtf"},
         {"/P/t/A.RTF\t!"},
         {s2, "/p/C/x.rtf", s3, "/P/t/A.RTF\t!"}},
        {"an emptied last block and empty lines go",
         {s1, "/p/x", "", s2, "/p/y"},
         {"/p/y"},
         {s1, "/p/x", s3, "/p/y"}},
        {"runs of emptied blocks", {s1, "/p/a", s2, "/p/b"}, {"/p/a", "/p/b"}, {s3, "/p/a", "/p/b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MergeUpdateLog(c.Existing, c.Public, t3), c.Result) << c.Why;
}

TEST(InstallRecords, UpdateLogFile)
{
    std::string dir = zrv::test::ScratchDir();
    std::string path = dir + "/Update.log";
    ASSERT_TRUE(WriteUpdateLog(path, {}, 45000.0));
    EXPECT_FALSE(std::ifstream(path).good()); // nothing to record, nothing written
    ASSERT_TRUE(WriteUpdateLog(path, {"/p/T/a.rtf\t!"}, 45000.5));
    ASSERT_TRUE(WriteUpdateLog(path, {"/p/T/b.rtf"}, 45100.0));
    EXPECT_EQ(ReadAll(path), UpdateLogStampLine(45000.5) + "\r\n/p/T/a.rtf\t!\r\n" + UpdateLogStampLine(45100.0) +
                                 "\r\n/p/T/b.rtf\r\n");
}
