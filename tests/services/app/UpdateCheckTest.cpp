#include <gtest/gtest.h>

#include <sodium.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/Folders.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "platform/App.h"
#include "platform/Format.h"
#include "platform/GuiTesting.h"
#include "platform/TempFolder.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"
#include "services/app/AppDialogHooks.h"
#include "services/app/HttpDownload.h"
#include "services/app/Notif.h"
#include "services/app/UpdateCheck.h"
#include "services/app/UpdateForms.h"
#include "services/app/UpdateVerify.h"
#include "setup/Sha256.h"
#include "tests/services/app/LocalHttpServer.h"
#include "tests/support/TestSupport.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;
using zrv::test::ServeFiles;
using zrv::test::TLocalServer;

namespace {

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A release key of the test's own.
struct TTestKey {
    TSigningKey Public{};
    std::string PublicHex() const
    {
        char hex[2 * sizeof Public + 1];
        sodium_bin2hex(hex, sizeof hex, Public.data(), Public.size());
        return hex;
    }
    uint8_t Secret[crypto_sign_SECRETKEYBYTES]{};
    TTestKey()
    {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(Public.data(), Secret);
    }
    std::string Sign(const std::string& content, const std::string& name, const std::string& version) const
    {
        const std::string message =
            ProgramSignatureMessage(TSha256::ToHex(TSha256::Of(content.data(), content.size())), name, version);
        uint8_t sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const uint8_t*>(message.data()), message.size(), Secret);
        char hex[2 * crypto_sign_BYTES + 1];
        sodium_bin2hex(hex, sizeof hex, sig, sizeof sig);
        return "name=" + name + "\nversion=" + version + "\nsignature=" + hex + "\n";
    }
};

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::platform::EnsureApplication();
        savedGeneral = *LiveOptions().General;
        savedLoadSave = *LiveOptions().LoadSave;
        *LiveOptions().General = TGeneralOptions();
        savedMsg = MsgHooks();
        savedApp = AppDialogHooks();
        savedState = ProgramState();
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            Boxes().push_back(text);
            return Answer();
        };
        Boxes().clear();
        Answer() = mrOk;
        DoneUpdateCheck();
        DoneNotifications();
        // Downloads run on workers that hand their state to this thread.
        MainThreadID = GetCurrentThreadId();
    }
    void TearDown() override
    {
        MainThreadID = 0;
        SetReleaseKeySetting("");
        SetUpdateServerSetting(u"");
        DoneUpdateCheck();
        DoneNotifications();
        DownloadThreadStatus().State = dsIdle;
        *LiveOptions().General = savedGeneral;
        *LiveOptions().LoadSave = savedLoadSave;
        MsgHooks() = savedMsg;
        AppDialogHooks() = savedApp;
        ProgramState() = savedState;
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
    std::string WriteInfo(const std::string& text)
    {
        const std::string path = zrv::test::ScratchDir() + "/update.txt";
        zrv::test::WriteBytes(path, text);
        return path;
    }
    static int64_t Today() { return int64_t(std::floor(Now())); }
    static std::string DateNumber(int64_t day)
    {
        int y = 0, m = 0, d = 0;
        DecodeDate(double(day), y, m, d);
        return std::to_string(y * 10000 + m * 100 + d);
    }
    TGeneralOptions savedGeneral;
    TLoadSaveOptions savedLoadSave;
    TMsgHooks savedMsg;
    TAppDialogHooks savedApp;
    TProgramState savedState;
};

TEST_F(UpdateCheckTest, VersionTextsBecomeNumbers)
{
    const struct {
        const char* Text;
        int32_t Number;
    } cases[] = {{"4.4.1.10", 40401010}, {"5", 50000000}, {"4.x", 40000000}, {"4.4.1.2", CurrentVersionNumber},
                 {"", 0}, {"4.4.1.2.7", 40401009}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ParseVersionNumber(c.Text), c.Number);
    }
}

TEST_F(UpdateCheckTest, NewerVersionsListTheirNotesNewestFirstAndOldNewsIsForgotten)
{
    LiveOptions().General->Notif1 = "old||seen";
    LiveOptions().General->Notif2 = "old||refused";
    const std::string info = "[General]\nUpdate_Count=6\nUpdate_URL=/download/scrivora4en\nBeta_Version=4.5.0.1\n"
                             "Beta_URL=https://example.org/beta\nSnd_Size=1234\n"
                             "[Update_1]\nVersion=4.4.1.1\nRelease_Date=20240101\nDetails=Old fixes\n"
                             "[Update_2]\nVersion=4.4.1.3\nRelease_Date=20240301\nDetails=Fix A||Fix B\n"
                             "[Update_3]\nVersion=4.4.2.0\nRelease_Date=20240601\nDetails=New things\n"
                             "[Update_4]\nRelease_Date=" + DateNumber(Today() - 31) + "\nDetails=Stale\nID=old\nURL=https://example.org/old\n"
                             "[Update_5]\nRelease_Date=" + DateNumber(Today() - 2) + "\nDetails=Fresh\x07 news\nID=fresh\nURL=https://example.org/fresh\n"
                             "[Update_6]\nRelease_Date=" + DateNumber(Today() - 2) + "\nDetails=Unwanted\nID=refused\nURL=https://example.org/r\n";
    ReadNewsFile(Utf8ToUtf16(WriteInfo(info)), Today());
    const TNewsData& d = NewsData();
    EXPECT_EQ(d.State, nsRead);
    EXPECT_TRUE(d.NewerFound);
    EXPECT_EQ(d.LatestVersion, "4.4.2.0");
    EXPECT_EQ(d.UpdateURL, "/download/scrivora4en");
    EXPECT_EQ(d.SoundSchemeSize, 1234);
    const size_t newest = d.Details.find("Version 4.4.2.0"), older = d.Details.find("Version 4.4.1.3");
    ASSERT_NE(newest, std::string::npos);
    ASSERT_NE(older, std::string::npos);
    EXPECT_LT(newest, older);
    EXPECT_NE(d.Details.find("Fix A\r\nFix B"), std::string::npos);
    EXPECT_EQ(d.Details.find("Old fixes"), std::string::npos);
    // Control codes from the server are dropped; refused and stale items stay out.
    EXPECT_EQ(d.News, "Fresh news\rfresh\rhttps://example.org/fresh");
    EXPECT_EQ(LiveOptions().General->Notif1, "seen");
    EXPECT_EQ(LiveOptions().General->Notif2, "refused");
}

TEST_F(UpdateCheckTest, ManualCheckReportsLatestBetaAndFailure)
{
    const struct {
        const char* Beta;
        bool ServerUp;
        const char* Expected;
    } cases[] = {
        {"4.4.1.2", true, "You are using the latest version of Scrivora."},
        {"", true, "You are using the latest version of Scrivora."},
        {"4.4.1.3", true, "But a new beta version of Scrivora - 4.4.1.3 - is available"},
        {"", false, "Cannot connect to the remote host 127.0.0.1."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected);
        Boxes().clear();
        Answer() = mrNo;
        const std::string info = std::string("[General]\nUpdate_Count=0\nBeta_Version=") + c.Beta + "\n";
        TLocalServer server(ServeFiles({{c.ServerUp ? "/upd/update_scrivora_en.txt" : "/none", info}}));
        SetUpdateServerSetting(u"http://" + server.Host() + u"/upd");
        CreateNotification(nkCheckFailed, "");
        CheckForUpdatesCommand();
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_NE(Boxes()[0].find(c.Expected), std::string::npos) << Boxes()[0];
        EXPECT_EQ(UpdateAutoState(), asHandled);
        // The manual check drops the failed-check notification.
        EXPECT_TRUE(PendingNotifications().empty());
        DoneNotifications();
    }
}

TEST_F(UpdateCheckTest, AutomaticCheckMakesItsNotifications)
{
    LiveOptions().General->Flags |= goCheckForUpdates;
    LiveOptions().General->Notif1 = "n1";
    LiveOptions().LoadSave->Flags |= lsBackupsOn;
    const std::string info = "[General]\nUpdate_Count=3\n[Update_1]\nVersion=4.4.2.0\nRelease_Date=20240601\n"
                             "Details=New\n[Update_2]\nRelease_Date=" + DateNumber(Today()) +
                             "\nDetails=One||Two\nID=n1\nURL=https://example.org/1\n"
                             "[Update_3]\nRelease_Date=" + DateNumber(Today()) +
                             "\nDetails=Three\nID=n2\nURL=https://example.org/2\n";
    TLocalServer server(ServeFiles({{"/update_scrivora_en.txt", info}}));
    SetUpdateServerSetting(u"http://" + server.Host());
    UpdateCheckIdleStep();
    EXPECT_EQ(UpdateAutoState(), asRunning);
    while (!NewsDownloadEnded())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    UpdateCheckIdleStep();
    EXPECT_EQ(UpdateAutoState(), asHandled);
    std::vector<uint8_t> kinds;
    for (const auto& n : PendingNotifications())
        kinds.push_back(n->Kind);
    // The sound scheme offer (made in every pass), two news items and the
    // new version; backups are on.
    EXPECT_EQ(kinds, (std::vector<uint8_t>{nkSoundScheme, nkNews, nkNews, nkNewVersion}));
    const TNotification& first = *PendingNotifications()[1];
    EXPECT_TRUE(first.Seen);
    EXPECT_EQ(first.Text.rfind("One\rTwo\r\r", 0), 0u);
    EXPECT_FALSE(PendingNotifications()[2]->Seen);
    DeliverPendingNotifications();
    EXPECT_NE(NotificationPopupText().find("New version of Scrivora - \x0C\x0E" "255\x0E" "4.4.2.0"), std::string::npos);

    // A failed check makes kind 2.
    DoneUpdateCheck();
    DoneNotifications();
    SetUpdateServerSetting(u"http://127.0.0.1:1");
    UpdateCheckIdleStep();
    while (!NewsDownloadEnded())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    UpdateCheckIdleStep();
    ASSERT_FALSE(PendingNotifications().empty());
    EXPECT_EQ(PendingNotifications().back()->Kind, nkCheckFailed);
}

TEST_F(UpdateCheckTest, ServersMustBeHttpsOrLoopback)
{
    const struct {
        const char16_t* Url;
        bool Valid;
    } cases[] = {{u"https://updates.example.org/zrv", true}, {u"http://updates.example.org", false},
                 {u"http://127.0.0.1:8080/x", true}, {u"http://localhost", true},
                 {u"ftp://example.org", false}, {u"https://user@example.org", false}, {u"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.Url));
        TServerAddress a;
        EXPECT_EQ(SplitServerAddress(c.Url, a), c.Valid);
    }
}

TEST_F(UpdateCheckTest, OnlyAVerifiedNewerSetupProgramIsSetToRunAtExit)
{
    const TTestKey key, otherKey;
    // Only 64 hexadecimal digits make a key.
    for (const std::string& bad : {std::string(), key.PublicHex().substr(1), key.PublicHex() + "0",
                                   "zz" + key.PublicHex().substr(2)}) {
        EXPECT_FALSE(SetReleaseKeySetting(bad)) << bad;
        EXPECT_EQ(ReleaseSigningKey(), nullptr);
        EXPECT_EQ(ReleaseKeySetting(), "");
    }
    ASSERT_TRUE(SetReleaseKeySetting(key.PublicHex()));
    EXPECT_EQ(ReleaseKeySetting(), key.PublicHex());
    const std::string program = std::string(40000, 'P') + "setup";
    const std::string other = std::string(40000, 'Q');
    const struct {
        const char* Name;
        std::string Served;
        std::string Signature; // empty: none on the server
        bool Runs;
        bool KeySet = true;
        const char* Why = "";
    } cases[] = {
        {"signed", program, key.Sign(program, "scrivora4en", "4.4.2.0"), true},
        {"signed, but no release key is set", program, key.Sign(program, "scrivora4en", "4.4.2.0"), false, false,
         "no release key is set"},
        {"unsigned", program, "", false, true, "without a signature"},
        {"wrong key", program, otherKey.Sign(program, "scrivora4en", "4.4.2.0"), false},
        {"another file's signature", program, key.Sign(other, "scrivora4en", "4.4.2.0"), false},
        {"another program", program, key.Sign(program, "zrv", "4.4.2.0"), false},
        {"older version", program, key.Sign(program, "scrivora4en", "4.4.1.1"), false},
        {"same version", program, key.Sign(program, "scrivora4en", "4.4.1.2"), false},
        {"truncated", program.substr(0, 20000), key.Sign(program, "scrivora4en", "4.4.2.0"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes().clear();
        ProgramState().PendingExitProgram.clear();
        SetReleaseKeySetting(c.KeySet ? key.PublicHex() : "");
        std::map<std::string, std::string> files{{"/download/scrivora4en", c.Served}};
        if (!c.Signature.empty())
            files["/download/scrivora4en.sig"] = c.Signature;
        TLocalServer server(ServeFiles(files));
        SetUpdateServerSetting(u"http://" + server.Host());
        NewsData().UpdateURL = "/download/scrivora4en";
        const std::u16string path = DownloadAndVerifySetup(nullptr);
        const std::string expected = zrv::platform::PrivateTempFolder() + "scrivora4en";
        if (c.Runs) {
            EXPECT_EQ(Utf16ToUtf8(path), expected);
            EXPECT_TRUE(Boxes().empty());
            struct stat st{};
            ASSERT_EQ(::stat(expected.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u);
            SetSetupToRunAtExit(path);
            EXPECT_EQ(ProgramState().PendingExitProgram, path);
            ASSERT_EQ(ProgramState().PendingExitArguments.size(), 2u);
            EXPECT_EQ(ProgramState().PendingExitArguments[0], u"-d");
            ::unlink(expected.c_str());
        } else {
            EXPECT_TRUE(path.empty());
            EXPECT_FALSE(Exists(expected));
            EXPECT_FALSE(Exists(expected + ".sig"));
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_NE(Boxes()[0].find("will not be run"), std::string::npos);
            EXPECT_NE(Boxes()[0].find(c.Why), std::string::npos) << Boxes()[0];
            EXPECT_TRUE(ProgramState().PendingExitProgram.empty());
        }
    }
}

TEST_F(UpdateCheckTest, ClosingTheDialogMidDownloadAsksAndNoGoesOn)
{
    NewsData().LatestVersion = "4.4.2.0";
    NewsData().Details = "Notes";
    TCheckUpdateForm form(nullptr);
    form.Downloading = true;
    form.CanClose = false;
    DownloadThreadStatus().State = dsRunning;
    Answer() = mrNo;
    bool canClose = true;
    form.FormCloseQuery(canClose);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(DownloadThreadStatus().State, dsRunning);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Do you really want to abort updating Scrivora?");
    Answer() = mrYes;
    form.FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_FALSE(form.Downloading);
    EXPECT_EQ(DownloadThreadStatus().State, dsIdle);
}

TEST_F(UpdateCheckTest, TheDialogShowsItsLogoBesideTheNotes)
{
    NewsData().LatestVersion = "4.4.2.0";
    NewsData().Details = "Notes";
    TCheckUpdateForm form(nullptr);
    form.Show();
    zrv::platform::testing::Pump(50);
    const int x = form.LogoImg->Left() + form.LogoImg->Width() / 2;
    // Dark blue at the top, light blue at the bottom; the notes beside it
    // stay on the form's own colour.
    auto blue = [](uint32_t c) { return int(c & 0xFF) > int(c >> 16) + 60; };
    EXPECT_TRUE(blue(zrv::platform::testing::GrabPixel(form.Handle(), x, form.LogoImg->Top() + 5)));
    EXPECT_TRUE(blue(zrv::platform::testing::GrabPixel(form.Handle(), x, form.LogoImg->Top() + form.LogoImg->Height() - 5)));
    EXPECT_GE(form.LogoImg->Width(), 60);
    EXPECT_LT(form.LogoImg->Left() + form.LogoImg->Width(), form.DetailsMemo->Left());
    form.Hide();
}

TEST_F(UpdateCheckTest, ThePrivateFolderIsTheUsersAlone)
{
    struct stat st{};
    ASSERT_EQ(::stat(zrv::platform::PrivateTempFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
}

} // namespace
