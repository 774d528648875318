#include "setup/AttachFiles.h"
#include "setup/SetupMessages.h"
#include "setup/SetupResources.h"
#include "setup/SetupUtils.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

namespace {

std::string ReadAll(const std::string& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

bool Exists(const std::string& p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::string DayCountText(double d)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

struct TInput {
    std::string Name, Content;
    double Date;
};

// Builds a setup program with the independent Python writer.
std::string BuildWithPython(const std::string& dir, const std::vector<TInput>& inputs)
{
    std::string exe = dir + "/program";
    WriteText(exe, std::string("\x7f" "ELF stand-in for the setup program\n"));
    std::string cmd = "python3 " + Quoted(zrv::test::DataPath("../setup/make_payload.py")) + " --exe " +
                      Quoted(exe) + " --out " + Quoted(dir + "/setup");
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::string src = dir + "/in" + std::to_string(i);
        WriteText(src, inputs[i].Content);
        cmd += " --entry " + Quoted(inputs[i].Name) + " " + Quoted(src) + " " + DayCountText(inputs[i].Date);
    }
    int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << cmd;
    return dir + "/setup";
}

std::string RawRecord(const std::string& ansiName, double date, const std::string& data, int64_t sizeField = -1)
{
    std::string r(1, char(ansiName.size()));
    r += ansiName;
    uint64_t bits;
    std::memcpy(&bits, &date, 8);
    for (int i = 0; i < 8; ++i)
        r += char(bits >> (8 * i));
    uint32_t size = sizeField < 0 ? uint32_t(data.size()) : uint32_t(sizeField);
    for (int i = 0; i < 4; ++i)
        r += char(size >> (8 * i));
    return r + data;
}

std::vector<uint8_t> Deflate(const std::string& raw)
{
    uLongf len = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(len);
    compress(out.data(), &len, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
    out.resize(len);
    return out;
}

// Answers each box by running a step first (e.g. clearing what blocked a write).
class TActingUI : public ISetupMessageUI {
public:
    std::vector<std::string> Texts;
    std::function<int()> Act;
    int Show(const std::string&, const std::string& text, TSetupMsgKind, TSetupButtonLayout) override
    {
        Texts.push_back(text);
        return Act();
    }
};

const double DateA = EncodeDayCount(2020, 5, 17, 13, 45, 10);
const double DateB = EncodeDayCount(2021, 11, 2, 8, 0, 0);
const double DateOdd = EncodeDayCount(2022, 1, 3, 9, 30, 11); // odd second: never equal on disk

class PayloadFixture : public ::testing::Test {
protected:
    // Python starts slowly here: one program serves the whole suite.
    static void SetUpTestSuite()
    {
        Program = BuildWithPython(zrv::test::ScratchDir(), {
            {"zrv", "\x7f" "ELF pretend program", DateA},
            {"License.txt", "License text", DateA},
            {"userdicen.tlx", "", DateB},
            {"Templates\\Letter.rtf", std::string(5000, 'L'), DateB},
            {"Templates\\Sub\\Memo.rtf", "{\\rtf1 memo}", DateB},
            {"English (American).cache", "first", DateA},
            {"english (american).CACHE", "second, later", DateB},
            {"Clip Library\\\xC3\xA9t\xC3\xA9.rtf", "summer", DateOdd},
        });
    }
    void SetUp() override
    {
        Dir = zrv::test::ScratchDir();
        Dest = Dir + "/dest";
        std::string program = Program;
        SetSetupProgramPath(program);
        Files = TAttachedFiles::FromSetupProgram();
        Files->PublicFolder = Dir + "/public/";
        SetupRun.Log = &Log;
        SetupRun.LogSuspended = 0;
        SetupRun.Silent = false;
        SetupRun.ExitCode = 0;
        SetSetupMessageUI(&UI);
    }
    void TearDown() override
    {
        SetSetupMessageUI(nullptr);
        SetSetupProgramPath("");
        SetupRun.Log = nullptr;
        SetupRun.LogSuspended = 0;
        SetupRun.Silent = false;
        SetupRun.ExitCode = 0;
    }
    int64_t Round(int64_t n) const { return RoundUpToClusters(Dest, n); }

    static inline std::string Program;
    std::string Dir, Dest;
    std::unique_ptr<TAttachedFiles> Files;
    TInstallLog Log;
    TScriptedMessageUI UI;
};

} // namespace

TEST_F(PayloadFixture, ReadsEveryRecord)
{
    ASSERT_EQ(Files->Entries.size(), 8u);
    const TAttachedFile& t = Files->Entries[3];
    EXPECT_EQ(t.Name, "Templates\\Letter.rtf");
    EXPECT_EQ(t.Size, 5000u);
    EXPECT_EQ(t.Date, DateB);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Files->DataOf(t)), t.Size), std::string(5000, 'L'));
    EXPECT_EQ(Files->Entries[2].Size, 0u);
    // names are stored in the Western code page and read as UTF-8
    EXPECT_EQ(Files->Entries[7].Name, "Clip Library\\\xC3\xA9t\xC3\xA9.rtf");
    EXPECT_EQ(Files->Entries[7].Date, DateOdd);
}

TEST_F(PayloadFixture, ComponentSizes)
{
    struct Case {
        std::string List;
        int64_t Size;
    } cases[] = {
        {"zrv\rLicense.txt", Round(20) + Round(12)},
        {"ZRV\rlicense.TXT\rnot there", Round(20) + Round(12)},
        {"userdicen.tlx", 0},
        {"Templates\\", Round(5000) + Round(12)},
        {"templates\\sub\\", Round(12)},
        // of two entries with one name, the later one counts, once
        {"ENGLISH (AMERICAN).CACHE", Round(13)},
        {"nothing", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Files->GetComponentSize(c.List, Dest), c.Size) << c.List;
}

TEST_F(PayloadFixture, DuplicateNames)
{
    // AddFiles takes the first in payload order, ExtractFile by name the last
    ASSERT_TRUE(Files->AddFiles("English (American).cache", Dest, 2, 1));
    ASSERT_EQ(Files->ComponentFiles[1].size(), 1u);
    EXPECT_EQ(Files->ComponentFiles[1][0].Entry, &Files->Entries[5]);
    ASSERT_TRUE(Files->ExtractFile(nullptr, "ENGLISH (American).cache", Dest + "/by-name"));
    EXPECT_EQ(ReadAll(Dest + "/by-name"), "second, later");
    EXPECT_FALSE(Files->ExtractFile(nullptr, "not in the payload", Dest + "/x"));
    EXPECT_FALSE(Exists(Dest + "/x"));
}

TEST_F(PayloadFixture, ExtractsWithDatesModesAndLog)
{
    Files->OverwriteAll = true;
    ASSERT_TRUE(Files->AddFiles("zrv", Dest, 1, 0));
    ASSERT_TRUE(Files->AddFiles("License.txt", Dest, 1, 0));
    SuspendInstallLog();
    ASSERT_TRUE(Files->AddFiles("userdicen.tlx", Dest + "/Spellcheck", 0, 1));
    ASSERT_TRUE(Files->AddFiles("Templates\\", Dest, 0, 2));
    ResumeInstallLog();
    ASSERT_EQ(Files->ComponentFiles[2].size(), 2u);
    EXPECT_TRUE(Files->ComponentFiles[0][0].Logged);
    EXPECT_FALSE(Files->ComponentFiles[2][0].Logged);
    EXPECT_EQ(Files->ComponentFiles[2][1].TargetPath, Dest + "/Templates/Sub/Memo.rtf");

    for (auto& list : Files->ComponentFiles)
        for (const TFileToInstall& item : list) {
            if (!item.Logged)
                SuspendInstallLog();
            ASSERT_TRUE(Files->ExtractFile(item)) << item.TargetPath;
            if (!item.Logged)
                ResumeInstallLog();
        }
    EXPECT_EQ(ReadAll(Dest + "/License.txt"), "License text");
    EXPECT_EQ(ReadAll(Dest + "/Templates/Sub/Memo.rtf"), "{\\rtf1 memo}");
    ASSERT_TRUE(Exists(Dest + "/Spellcheck/userdicen.tlx"));
    EXPECT_EQ(GetSetupFileSize(Dest + "/Spellcheck/userdicen.tlx"), 0);
    EXPECT_EQ(GetFileWriteDate(Dest + "/License.txt"), DateA);
    EXPECT_EQ(GetFileWriteDate(Dest + "/Templates/Letter.rtf"), DateB);
    struct stat st;
    ASSERT_EQ(stat((Dest + "/zrv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0111u); // the program can run
    ASSERT_EQ(stat((Dest + "/License.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u);
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"Made Dir: " + Dest + "/", "File Copy: " + Dest + "/zrv",
                                                   "File Copy: " + Dest + "/License.txt"}));
}

TEST_F(PayloadFixture, WriteModesByDate)
{
    ASSERT_TRUE(Files->ExtractFile(&Files->Entries[1], "", Dest + "/License.txt"));
    ASSERT_TRUE(Files->ExtractFile(&Files->Entries[7], "", Dest + "/Clip Library/\xC3\xA9t\xC3\xA9.rtf"));
    struct Case {
        const char* Name;
        int Mode;
        bool OverwriteAll;
        bool Added;
    } cases[] = {
        {"License.txt", 0, false, false},     // exists: the user's copy stays
        {"License.txt", 1, false, false},     // same date
        {"License.txt", 2, false, true},
        {"License.txt", 0, true, true},       // an ordinary installation writes all
        {"userdicen.tlx", 0, false, true},    // missing
        {"Clip Library\\", 1, false, true},   // odd second: the date on disk differs
    };
    for (const Case& c : cases) {
        Files->ClearComponent(0);
        Files->OverwriteAll = c.OverwriteAll;
        EXPECT_EQ(Files->AddFiles(c.Name, Dest, c.Mode, 0), c.Added) << c.Name << " mode " << c.Mode;
        EXPECT_EQ(Files->ComponentFiles[0].size(), c.Added ? 1u : 0u);
    }
    // another date on disk: mode 1 writes again
    timespec times[2] = {{0, UTIME_OMIT}, {DosDayCountToUnixTime(DateB), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (Dest + "/License.txt").c_str(), times, 0), 0);
    Files->ClearComponent(0);
    Files->OverwriteAll = false;
    EXPECT_TRUE(Files->AddFiles("License.txt", Dest, 1, 0));
}

TEST_F(PayloadFixture, PublicFilesAndFullTargetPath)
{
    std::string pub = Files->PublicFolder;
    Files->OverwriteAll = true;
    ASSERT_TRUE(Files->AddFiles("Templates\\", pub, 0, 2));
    Files->FullTargetPath = true;
    ASSERT_TRUE(Files->AddFiles("English (American).cache", pub + "Spellcheck/English (British).cache", 1, 1));
    Files->FullTargetPath = false;
    ASSERT_TRUE(Files->AddFiles("zrv", Dest, 1, 0));
    EXPECT_EQ(Files->PublicFiles,
              (std::vector<std::string>{pub + "Templates/Letter.rtf\t!", pub + "Templates/Sub/Memo.rtf\t!",
                                        pub + "Spellcheck/English (British).cache"}));
    ASSERT_TRUE(Files->ExtractFile(Files->ComponentFiles[1][0]));
    EXPECT_EQ(ReadAll(pub + "Spellcheck/English (British).cache"), "first");
}

TEST_F(PayloadFixture, RetryAfterAFailedWrite)
{
    // A file where the folder should be makes the write fail until it goes.
    ForceSetupFolders(Dest + "/");
    WriteText(Dest + "/Templates", "in the way");
    ASSERT_TRUE(Files->AddFiles("Templates\\Letter.rtf", Dest, 2, 2));
    TActingUI ui;
    ui.Act = [&] {
        unlink((Dest + "/Templates").c_str());
        return int(saRetry);
    };
    SetSetupMessageUI(&ui);
    EXPECT_TRUE(Files->ExtractFile(Files->ComponentFiles[2][0]));
    ASSERT_EQ(ui.Texts.size(), 1u);
    EXPECT_EQ(ui.Texts[0], "Cannot create file \"" + Dest + "/Templates/Letter.rtf\".\rAnother application might "
                           "already be using this file.\r\rPlease make sure that the setup of Scrivora Word "
                           "Processor is not blocked by your security software (firewall/antivirus) in any way."
                           "\rYou might want to temporarily disable your security software and try again.");
    EXPECT_EQ(ReadAll(Dest + "/Templates/Letter.rtf"), std::string(5000, 'L'));
}

TEST_F(PayloadFixture, AbortIgnoreAndSilentFailures)
{
    ForceSetupFolders(Dest + "/");
    WriteText(Dest + "/Templates", "in the way");
    ASSERT_TRUE(Files->AddFiles("Templates\\Letter.rtf", Dest, 2, 2));
    const TFileToInstall& item = Files->ComponentFiles[2][0];

    UI.Answers = {saRetry, saAbort};
    EXPECT_FALSE(Files->ExtractFile(item));
    EXPECT_EQ(UI.Shown.size(), 2u);

    UI.Answers = {saIgnore}; // skipped, but the run goes on as if written
    EXPECT_TRUE(Files->ExtractFile(item));
    EXPECT_FALSE(Exists(item.TargetPath));
    EXPECT_EQ(SetupRun.ExitCode, 0);

    SetupRun.Silent = true;
    size_t shown = UI.Shown.size();
    EXPECT_FALSE(Files->ExtractFile(item));
    EXPECT_EQ(SetupRun.ExitCode, 2);
    EXPECT_EQ(UI.Shown.size(), shown);
    EXPECT_TRUE(Log.Lines.empty() || Log.Lines.back().rfind("File Copy:", 0) != 0);
}

TEST_F(PayloadFixture, LinksInTheWayAreNotFollowed)
{
    std::string outside = zrv::test::ScratchDir();
    WriteText(outside + "/victim.txt", "untouched");
    ForceSetupFolders(Dest + "/");
    ASSERT_EQ(symlink(outside.c_str(), (Dest + "/Templates").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/victim.txt").c_str(), (Dest + "/License.txt").c_str()), 0);

    ASSERT_TRUE(Files->AddFiles("Templates\\", Dest, 2, 2));
    UI.DefaultAnswer = saAbort;
    for (const TFileToInstall& item : Files->ComponentFiles[2])
        EXPECT_FALSE(Files->ExtractFile(item));
    EXPECT_FALSE(Exists(outside + "/Letter.rtf"));
    EXPECT_FALSE(Exists(outside + "/Sub"));

    // a link at the target itself is replaced, not written through
    ASSERT_TRUE(Files->AddFiles("License.txt", Dest, 2, 0));
    ASSERT_TRUE(Files->ExtractFile(Files->ComponentFiles[0][0]));
    EXPECT_EQ(ReadAll(outside + "/victim.txt"), "untouched");
    struct stat st;
    ASSERT_EQ(lstat((Dest + "/License.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadAll(Dest + "/License.txt"), "License text");
}

TEST(Payload, DamagedPayloadsAreRefused)
{
    const double d = 44000.5;
    struct Case {
        const char* Why;
        std::string Raw;
    } cases[] = {
        {"parent folder", RawRecord("..\\evil", d, "x")},
        {"parent inside", RawRecord("a\\..\\..\\evil", d, "x")},
        {"absolute", RawRecord("\\etc\\evil", d, "x")},
        {"absolute slash", RawRecord("/etc/evil", d, "x")},
        {"drive", RawRecord("C:\\evil", d, "x")},
        {"empty part", RawRecord("a\\\\b", d, "x")},
        {"folder entry", RawRecord("a\\", d, "x")},
        {"empty name", RawRecord("", d, "x")},
        {"control character", RawRecord("a\nb", d, "x")},
        {"data past the end", RawRecord("a", d, "xyz", 4)},
        {"size past the end", RawRecord("a", d, "x") + std::string("\x05" "abc", 4)},
        {"date cut short", RawRecord("a", d, "x") + std::string("\x01" "b" "\x01\x02", 4)},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> z = Deflate(c.Raw);
        EXPECT_THROW(TAttachedFiles(z.data(), z.size()), ESetupDamaged) << c.Why;
    }
    // a sound record next to them is fine
    std::vector<uint8_t> ok = Deflate(RawRecord("Templates\\a.rtf", d, "x"));
    TAttachedFiles files(ok.data(), ok.size());
    EXPECT_EQ(files.Entries.size(), 1u);

    std::vector<uint8_t> notZlib = {1, 2, 3, 4, 5, 6};
    EXPECT_THROW(TAttachedFiles(notZlib.data(), notZlib.size()), ESetupDamaged);
    std::vector<uint8_t> cut(ok.begin(), ok.end() - 6);
    EXPECT_THROW(TAttachedFiles(cut.data(), cut.size()), ESetupDamaged);
    EXPECT_THROW(TAttachedFiles(ok.data(), 0), ESetupDamaged);
}

TEST(Payload, DamagedSetupProgramIsRefused)
{
    std::string dir = zrv::test::ScratchDir();
    std::string program = BuildWithPython(dir, {{"a.txt", std::string(3000, 'a'), 44000.0}});
    const std::string good = ReadAll(program);
    {
        TSetupResources res(program);
        ASSERT_NE(res.Find("FILES", "FILES"), nullptr);
        EXPECT_EQ(res.Find("LOGO", "PNG"), nullptr);
    }
    const size_t programSize = ReadAll(dir + "/program").size();
    struct Case {
        const char* Why;
        std::string Bytes;
        bool FailsOnOpen;
    };
    std::vector<Case> cases;
    std::string s = good;
    s[programSize + 5] ^= 1; // inside the compressed payload
    cases.push_back({"payload byte", s, false});
    s = good;
    s[s.size() - 64 - 10] ^= 1; // inside the directory
    cases.push_back({"directory byte", s, true});
    s = good;
    s[s.size() - 40] ^= 1; // block size in the trailer
    cases.push_back({"trailer size", s, true});
    cases.push_back({"cut short", good.substr(0, good.size() - 1), true});
    cases.push_back({"no payload", ReadAll(dir + "/program"), true});
    for (const Case& c : cases) {
        std::string path = dir + "/damaged";
        WriteText(path, c.Bytes);
        if (c.FailsOnOpen) {
            EXPECT_THROW(TSetupResources r(path), ESetupDamaged) << c.Why;
        } else {
            TSetupResources r(path);
            EXPECT_THROW(r.Load(*r.Find("FILES", "FILES")), ESetupDamaged) << c.Why;
        }
        SetSetupProgramPath(path);
        std::vector<uint8_t> data;
        EXPECT_THROW(LoadResourceData("FILES", "FILES", data), ESetupDamaged) << c.Why;
        EXPECT_THROW(TAttachedFiles::FromSetupProgram(), ESetupDamaged) << c.Why;
    }
    SetSetupProgramPath("");
}

#if defined(ZRV_SETUP_PROGRAM) && defined(ZRV_PROGRAM)
TEST(Payload, BuildStepPacksTheWordProcessor)
{
    const std::string setup = ZRV_SETUP_PROGRAM;
    if (!Exists(setup))
        GTEST_SKIP() << "the setup program has not been packed; build the target scrivora4en_setup";
    SetSetupProgramPath(setup);
    auto files = TAttachedFiles::FromSetupProgram();
    SetSetupProgramPath("");
    const TAttachedFile* zrv = nullptr;
    for (const TAttachedFile& f : files->Entries)
        if (f.Name == "zrv")
            zrv = &f;
    ASSERT_NE(zrv, nullptr);
    const std::string program = ReadAll(ZRV_PROGRAM);
    EXPECT_EQ(zrv->Size, program.size());
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(files->DataOf(*zrv)), zrv->Size) == program);
    EXPECT_EQ(zrv->Date, GetFileWriteDate(ZRV_PROGRAM));

    // the packed program checks itself; a damaged copy says so and stops
    const std::string quiet = "ASAN_OPTIONS=detect_leaks=0 ";
    int rc = std::system((quiet + Quoted(setup) + " --verify -S").c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 0);
    std::string dir = zrv::test::ScratchDir();
    std::string bytes = ReadAll(setup);
    bytes[bytes.size() - 64 - 200] ^= 0x40; // inside the payload or its directory
    WriteText(dir + "/damaged", bytes);
    chmod((dir + "/damaged").c_str(), 0755);
    rc = std::system((quiet + Quoted(dir + "/damaged") + " --verify -S 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 2);
}
#endif
