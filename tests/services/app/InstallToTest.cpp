#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "foundation/Elevation.h"
#include "foundation/Folders.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Shell.h"
#include "foundation/SysData.h"
#include "platform/App.h"
#include "platform/GuiTesting.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "platform/Unicode.h"
#include "services/app/AppDialogHooks.h"
#include "services/app/InstallTo.h"
#include "services/app/InstallToForm.h"
#include "setup/InstRegistry.h"
#include "setup/InstallRecords.h"
#include "tests/support/TestSupport.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

class InstallToTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::platform::EnsureApplication();
        home = zrv::test::ScratchDir();
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"})
            if (const char* v = std::getenv(name))
                saved.emplace_back(name, v);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        zrv::platform::SetRegistryFileName(home + "/.config/zrv/registry");
        zrv::platform::SetRunsForEveryoneOverride(0);
        zrv::platform::SetSystemFolderRoot(home + "/system");
        savedLocation = ProgramLocation();
        savedMsg = MsgHooks();
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            Boxes().push_back(text);
            return Answer();
        };
        Boxes().clear();
        Answer() = mrOk;
        FreeSysData();
        ResetProgramFolders();
        ResetTempFolder();
    }
    void TearDown() override
    {
        MsgHooks() = savedMsg;
        SetProgramLocation(savedLocation);
        zrv::platform::SetRunsForEveryoneOverride(-1);
        zrv::platform::SetSystemFolderRoot("");
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            unsetenv(name);
        for (const auto& [name, value] : saved)
            setenv(name.c_str(), value.c_str(), 1);
        FreeSysData();
        ResetProgramFolders();
        ResetTempFolder();
    }
    // A program file where the running copy lies.
    void PlaceProgram(const std::string& folder, bool portable)
    {
        ForceFolders(Utf8ToUtf16(folder));
        zrv::test::WriteBytes(folder + "/zrv", "#!/bin/sh\nexit 0\n");
        ::chmod((folder + "/zrv").c_str(), 0755);
        if (portable)
            zrv::test::WriteBytes(folder + "/Scrivora.ini", "[General]\nRunCount=3\n");
        DecideProgramLocation(Utf8ToUtf16(folder + "/zrv"));
        ResetProgramFolders();
        ASSERT_EQ(IsPortable(), portable);
    }
    static bool Copy(uint8_t target, const std::string& destination)
    {
        TInstallThreadStatus status;
        {
            TInstallThread thread(BuildInstallCopyList(target, Utf8ToUtf16(destination)), status);
            while (status.State == dsRunning || status.State == dsAsking) {
                AnswerInstallQuestion(status);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return status.State == dsFinished;
    }
    static std::vector<std::string>& Boxes()
    {
        static std::vector<std::string> b;
        return b;
    }
    static int& Answer()
    {
        static int a = mrOk;
        return a;
    }
    std::string home;
    std::vector<std::pair<std::string, std::string>> saved;
    TProgramLocation savedLocation;
    TMsgHooks savedMsg;
};

TEST_F(InstallToTest, DestinationsAreNormalisedAndProgramFoldersRefused)
{
    const struct {
        const char16_t* Text;
        const char16_t* Root;
        const char16_t* Expected;
    } cases[] = {{u"/media/usb", u"/media/usb", u"/media/usb/Scrivora"},
                 {u" docs/copy ", u"/media/usb", u"/media/usb/docs/copy"},
                 {u"/srv/copies/", u"/", u"/srv/copies"},
                 {u"/", u"/", u"/Scrivora"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.Text));
        EXPECT_EQ(NormalizeInstallDestination(c.Text, c.Root), c.Expected);
    }
    const struct {
        std::string Path;
        bool Allowed;
    } places[] = {{home + "/system/usr/local/Scrivora", false}, {home + "/system/opt/Scrivora", false},
                  {home + "/.local/Scrivora", false},
                  {home + "/Portable/Scrivora", true}};
    for (const auto& p : places) {
        SCOPED_TRACE(p.Path);
        EXPECT_EQ(InstallDestinationAllowed(itPortableTarget, Utf8ToUtf16(p.Path)), p.Allowed);
        EXPECT_TRUE(InstallDestinationAllowed(itOrdinaryTarget, Utf8ToUtf16(p.Path)));
    }
}

TEST_F(InstallToTest, APortableCopyInAnEmptyFolderStartsAsPortable)
{
    PlaceProgram(home + "/installed", false);
    const std::string user = Utf16ToUtf8(GetProgramFolder(pfUserFolder));
    ForceFolders(Utf8ToUtf16(user + "Templates"));
    zrv::test::WriteBytes(user + "Templates/Letter.rtf", "{\\rtf1 letter}");
    const std::string dest = home + "/stick/Scrivora/";
    ASSERT_TRUE(Copy(itPortableTarget, dest));
    EXPECT_EQ(zrv::test::ReadBytes(dest + "Templates/Letter.rtf"), "{\\rtf1 letter}");
    EXPECT_TRUE(Exists(dest + "Scrivora.ini"));
    struct stat st{};
    ASSERT_EQ(::stat((dest + "zrv").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & 0100);
    EXPECT_TRUE(FinishInstall(itPortableTarget, Utf8ToUtf16(dest)));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find(dest + "zrv"), std::string::npos);
    // No records for a portable copy, and the copy decides it is portable.
    EXPECT_FALSE(Exists(dest + "Install.log"));
    DecideProgramLocation(Utf8ToUtf16(dest + "zrv"));
    EXPECT_TRUE(IsPortable());
}

TEST_F(InstallToTest, AnOrdinaryCopyFromAPortableOneUsesThePerUserLayout)
{
    const std::string portable = home + "/stick/Scrivora";
    ForceFolders(Utf8ToUtf16(portable + "/Templates"));
    ForceFolders(Utf8ToUtf16(portable + "/Temp"));
    zrv::test::WriteBytes(portable + "/Templates/Memo.rtf", "{\\rtf1 memo}");
    zrv::test::WriteBytes(portable + "/Temp/junk.tmp", "junk");
    PlaceProgram(portable, true);
    const std::string dest = home + "/.local/lib/Scrivora/";
    ASSERT_TRUE(Copy(itOrdinaryTarget, dest));
    const std::string user = Utf16ToUtf8(GetInstallToFolder(4));
    EXPECT_EQ(zrv::test::ReadBytes(user + "Templates/Memo.rtf"), "{\\rtf1 memo}");
    EXPECT_TRUE(Exists(user + "Scrivora.ini"));
    EXPECT_FALSE(Exists(user + "Temp"));
    EXPECT_TRUE(Exists(dest + "zrv"));
    ASSERT_TRUE(FinishInstall(itOrdinaryTarget, Utf8ToUtf16(dest)));
    std::vector<std::string> log;
    ASSERT_TRUE(LoadInstallLogFile(dest + "Install.log", log));
    EXPECT_NE(std::find(log.begin(), log.end(), "File Copy: " + dest + "zrv"), log.end());
    const std::string entry = home + "/.local/share/applications/Scrivora Word Processor.desktop";
    ASSERT_TRUE(Exists(entry));
    EXPECT_NE(std::find(log.begin(), log.end(), "File Copy: " + entry), log.end());
    if (Exists("/usr/bin/desktop-file-validate")) {
        EXPECT_EQ(std::system(("/usr/bin/desktop-file-validate '" + entry + "'").c_str()), 0);
    }
    TInstRegistry registry;
    const TInstallKeyValues key = ReadInstallKey(registry);
    EXPECT_TRUE(key.KeyExists);
    EXPECT_EQ(key.MainDir + "/", dest);
}

TEST_F(InstallToTest, TheUninstallerOfACopyRemovesWhatTheCopyBroughtAndNothingElse)
{
    const std::string portable = home + "/stick/Scrivora";
    ForceFolders(Utf8ToUtf16(portable + "/Templates"));
    zrv::test::WriteBytes(portable + "/Templates/Memo.rtf", "{\\rtf1 memo}");
    PlaceProgram(portable, true);
    const std::string dest = home + "/.local/lib/Scrivora/";
    ASSERT_TRUE(Copy(itOrdinaryTarget, dest));
    ASSERT_TRUE(FinishInstall(itOrdinaryTarget, Utf8ToUtf16(dest)));
    const std::string user = Utf16ToUtf8(GetInstallToFolder(4));
    const std::string apps = home + "/.local/share/applications/";
    const std::string entry = apps + "Scrivora Word Processor.desktop";
    ASSERT_TRUE(Exists(entry));
    // What the user put beside the copy afterwards.
    zrv::test::WriteBytes(dest + "mine.txt", "mine");
    zrv::test::WriteBytes(apps + "other-program.desktop", "[Desktop Entry]\n");
    zrv::test::WriteBytes(user + "Letter.rtf", "{\\rtf1 letter}");

    TUninstallPlaces places;
    places.ProgramPath = dest + "zrv";
    places.InstallFolder = dest.substr(0, dest.size() - 1);
    places.EntryFolders = {apps.substr(0, apps.size() - 1)};
    places.DataFolder = home + "/.local/share/Scrivora";
    places.UserFolder = user;
    places.InstanceSocket = home + "/no-copy-runs";
    Answer() = mrYes;
    ASSERT_TRUE(Uninstall(places));
    for (const std::string& gone : {dest + "zrv", dest + "Install.log", entry})
        EXPECT_FALSE(Exists(gone)) << gone;
    for (const std::string& kept : {dest + "mine.txt", apps + "other-program.desktop", user + "Letter.rtf",
                                    user + "Templates/Memo.rtf", portable + "/zrv", portable + "/Templates/Memo.rtf"})
        EXPECT_TRUE(Exists(kept)) << kept;
}

TEST_F(InstallToTest, AnAbortedCopyWritesNoRecords)
{
    PlaceProgram(home + "/stick/Scrivora", true);
    const std::string dest = home + "/.local/lib/Scrivora/";
    // The program's target is taken by a folder: its copy fails and is answered Abort.
    ForceFolders(Utf8ToUtf16(dest + "zrv/inside"));
    Answer() = mrAbort;
    TInstallToForm form(nullptr);
    form.Destination = Utf8ToUtf16(dest);
    form.CopyCount = 1;
    {
        TInstallThread thread(BuildInstallCopyList(itOrdinaryTarget, Utf8ToUtf16(dest)), form.Status);
        while (form.Status.State == dsRunning || form.Status.State == dsAsking) {
            form.CopyTimerTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    form.CopyTimerTick();
    EXPECT_EQ(form.Status.State, dsFailed);
    EXPECT_EQ(form.ModalResult, mrCancel);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes()[0].find("Error writing file"), std::string::npos);
    EXPECT_FALSE(Exists(dest + "Install.log"));
    EXPECT_FALSE(Exists(home + "/.local/share/applications/Scrivora Word Processor.desktop"));
    EXPECT_FALSE(TInstRegistry().KeyExists(TRegRoot::CurrentUser, InstallKeyPath));
}

// The left panel: the running copy's kind on top, the target's below the
// arrow (a blue screen for an ordinary copy, an orange stick for a portable).
TEST_F(InstallToTest, ThePanelShowsFromWhichKindToWhich)
{
    using zrv::platform::testing::GrabPixel;
    auto count = [](TInstallToForm& f, int top, bool (*kind)(uint32_t)) {
        int n = 0;
        for (int y = top; y < top + f.Img->Height() / 3; y += 4)
            for (int x = 0; x < f.Img->Width(); x += 4)
                n += kind(GrabPixel(f.Handle(), x, y));
        return n;
    };
    auto blue = [](uint32_t c) { return int(c & 0xFF) > int((c >> 16) & 0xFF) + 80; };
    auto orange = [](uint32_t c) { return int((c >> 16) & 0xFF) > int(c & 0xFF) + 120; };
    for (bool portable : {false, true}) {
        PlaceProgram(home + (portable ? "/stick/Scrivora" : "/.local/lib/Scrivora"), portable);
        TInstallToForm form(nullptr);
        form.Show();
        zrv::platform::testing::Pump(50);
        const int band = form.Img->Height() / 3;
        bool (*running)(uint32_t) = portable ? +orange : +blue;
        bool (*target)(uint32_t) = portable ? +blue : +orange;
        EXPECT_GT(count(form, 0, running), 5) << portable;
        EXPECT_EQ(count(form, 0, target), 0) << portable;
        EXPECT_GT(count(form, 2 * band, target), 5) << portable;
        EXPECT_EQ(count(form, 2 * band, running), 0) << portable;
        EXPECT_LT(form.Img->Width(), form.IntroLbl->Left());
        form.Hide();
    }
}

} // namespace
