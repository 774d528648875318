#include <gtest/gtest.h>

#include "foundation/Folders.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "platform/Audio.h"
#include "platform/Unicode.h"
#include "services/app/AppDialogHooks.h"
#include "services/app/Notif.h"
#include "services/app/SoundEvents.h"
#include "services/app/Sounds.h"
#include "tests/services/app/LocalHttpServer.h"
#include "tests/services/app/SoundFixtures.h"
#include "tests/support/TestSupport.h"

using namespace zrv::test;
using zrv::platform::TRecordingAudioOutput;
using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

// A short wave whose level names it.
std::string Tone(int level, int frames = 2000)
{
    return Wave(1, 44100, 16, frames, level);
}

class SoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = ScratchDir();
        savedMsg = MsgHooks();
        savedBox = MsgBoxHooks();
        savedApp = AppDialogHooks();
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            Boxes().push_back(text);
            return int(mrOk);
        };
        MsgBoxHooks().Beep = [](int type) { zrv::platform::PlayDesktopSound(type); };
        MsgBoxHooks().SchemeHasSound = [](int type) { return zrv::platform::DesktopHasSound(type); };
        Boxes().clear();
        zrv::platform::UseRecordingAudio(&out);
        ResetSoundState();
        TSettingsStorage none;
        CreateSoundManager(&none);
        m = GetSoundManager();
    }
    void TearDown() override
    {
        FreeSoundManager();
        zrv::platform::UseRecordingAudio(nullptr);
        ResetSoundState();
        MsgHooks() = savedMsg;
        MsgBoxHooks() = savedBox;
        AppDialogHooks() = savedApp;
    }
    static std::vector<std::string>& Boxes()
    {
        static std::vector<std::string> b;
        return b;
    }
    std::u16string WriteFile(const std::string& name, const std::string& bytes)
    {
        WriteBytes(dir + "/" + name, bytes);
        return Utf8ToUtf16(dir + "/" + name);
    }
    void UseScheme(const std::vector<std::pair<std::string, std::string>>& samples)
    {
        SoundSettings().SchemeFile = WriteFile("s" + std::to_string(++schemes) + ".ssn", Scheme(samples));
        m->LoadScheme();
        ASSERT_TRUE(m->Scheme && m->Scheme->Plugin) << "scheme not loaded";
    }
    // The sample the last stream started plays, by name; "" when none.
    std::string LastSample()
    {
        if (m->Streams.empty() || !m->Streams.back()->IsPlaying())
            return "";
        for (const auto& [name, sample] : m->Scheme->Names)
            if (const std::vector<uint8_t>* d = sample->GetData(); d && d->data() == m->Streams.back()->SampleMemory)
                return name;
        return "?";
    }
    void FinishAll()
    {
        out.Render(44100);
        ASSERT_EQ(out.VoiceCount(), 0);
    }

    std::string dir;
    int schemes = 0;
    TRecordingAudioOutput out;
    TSoundManager* m = nullptr;
    TMsgHooks savedMsg;
    TMsgBoxHooks savedBox;
    TAppDialogHooks savedApp;
};

std::vector<std::pair<std::string, std::string>> ThreeSets()
{
    std::vector<std::pair<std::string, std::string>> s;
    for (int set = 1; set <= 3; ++set) {
        const int keys = set == 1 ? 30 : 4;
        for (int k = 1; k <= keys; ++k)
            s.emplace_back(TypewriterKeyName(set, k), Tone(100 * set + k));
        for (const char* what : {"SPACE", "RET", "BELL"})
            s.emplace_back(TypewriterSampleName(set, what), Tone(50 * set));
    }
    s.emplace_back("MISSPELLEDWORD", Tone(7000));
    s.emplace_back("DELETE", Tone(7100));
    return s;
}

TEST(SoundEventsTest, TableIsSortedAndFindsEveryName)
{
    for (int i = 0; i < SoundEventCount; ++i) {
        SCOPED_TRACE(SoundEventNames[i].Name);
        if (i > 0) {
            EXPECT_LT(std::string(SoundEventNames[i - 1].Name), std::string(SoundEventNames[i].Name));
        }
        EXPECT_EQ(EventIdByName(SoundEventNames[i].Name), SoundEventNames[i].Id);
    }
    EXPECT_EQ(EventIdByName("TYPE_KEY_Q"), 12116);
    EXPECT_EQ(EventIdByName("opendoc"), -1);
    EXPECT_EQ(EventIdByName(""), -1);
    EXPECT_EQ(EventIdByName("ZZZ"), -1);
}

TEST_F(SoundsTest, TypewriterSamplesFollowTheSetAndTheKey)
{
    UseScheme(ThreeSets());
    ASSERT_EQ(m->Scheme->SetCount, 3);
    EXPECT_EQ(m->Scheme->KeyCount[1], 30);
    struct Case {
        int tw;
        int32_t event;
        int32_t typed;
        const char* sample;
    } cases[] = {
        {0, seKeystroke, 65, "TW_1_KEY_06"}, {1, seKeystroke, 65, "TW_1_KEY_06"},
        {5, seKeystroke, 65, "TW_3_KEY_02"}, {2, seKeystroke, 32, "TW_2_SPACE"},
        {0, seKeystroke, 29, "TW_1_KEY_30"}, {0, seCarriageReturn, 65, "TW_1_RET"},
        {3, seMarginBell, 65, "TW_3_BELL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        SoundSettings().TW = c.tw;
        m->TypedChar = c.typed;
        EXPECT_TRUE(m->PlayEvent(c.event));
        EXPECT_EQ(LastSample(), c.sample);
        FinishAll();
    }
}

TEST_F(SoundsTest, OwnFilesAnswerForTheirFamilies)
{
    const std::u16string key = WriteFile("key.wav", Tone(1234));
    const std::u16string click = WriteFile("click.wav", Tone(4321));
    SoundSettings().SetOverride(seKeystroke, key);
    SoundSettings().SetOverride(seMouseClick, click);
    struct Case {
        int32_t id;
        std::u16string file;
    } cases[] = {{12100, key}, {12125, key}, {12209, key}, {12300, key}, {12400, key}, {12450, key},
                 {12460, u""}, {12500, u""}, {13100, click}, {13000, click}, {2020, u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(SoundSettings().GetOverride(c.id), c.file);
        EXPECT_EQ(m->HasSoundForEvent(c.id, false), !c.file.empty());
        EXPECT_FALSE(m->PlayEvent(c.id)); // an own file answers false even while it plays
        EXPECT_EQ(out.VoiceCount(), c.file.empty() ? 0 : 1);
        FinishAll();
    }
    // A missing own file plays nothing.
    SoundSettings().SetOverride(seKeystroke, Utf8ToUtf16(dir + "/gone.wav"));
    m->PlayEvent(12100);
    EXPECT_EQ(out.VoiceCount(), 0);
}

TEST_F(SoundsTest, SixOrdinarySoundsAtOnceWhilePriorityEventsStillPlay)
{
    UseScheme(ThreeSets());
    for (int i = 0; i < 6; ++i) {
        m->TypedChar = 'a' + i;
        EXPECT_TRUE(m->PlayEvent(seKeystroke)) << i;
    }
    m->TypedChar = 'z';
    EXPECT_FALSE(m->PlayEvent(seKeystroke));
    EXPECT_EQ(out.VoiceCount(), 6);
    EXPECT_TRUE(m->PlayEvent(seMisspelledWord));
    EXPECT_EQ(out.VoiceCount(), 7);
    // Once they have played, keys sound again.
    FinishAll();
    EXPECT_TRUE(m->PlayEvent(seKeystroke));
}

TEST_F(SoundsTest, HeldDeleteDoesNotRestartItsSound)
{
    UseScheme(ThreeSets());
    static int32_t repeat;
    AppDialogHooks().ActiveKeyRepeatCount = [] { return repeat; };
    repeat = 1;
    PlaySoundEvent(seDelete);
    ASSERT_EQ(out.VoiceCount(), 1);
    repeat = 2;
    PlaySoundEvent(seDelete);
    PlaySoundEvent(seDelete);
    EXPECT_EQ(out.VoiceCount(), 1);
    EXPECT_EQ(m->Streams.size(), 1u);
    // Once it has played, the held key sounds again.
    FinishAll();
    PlaySoundEvent(seDelete);
    EXPECT_EQ(out.VoiceCount(), 1);
}

TEST_F(SoundsTest, MutedNothingPlaysNotEvenTheBeep)
{
    UseScheme(ThreeSets());
    SuspendSounds();
    EXPECT_FALSE(m->PlayEvent(seKeystroke));
    EXPECT_FALSE(m->PlayEvent(seErrorMsg));
    ResumeSounds();
    EXPECT_EQ(out.VoiceCount(), 0);
    EXPECT_TRUE(out.Beeps.empty());
    // Unmuted, a message event without a sample of its own asks the desktop.
    EXPECT_FALSE(m->PlayEvent(seErrorMsg));
    EXPECT_FALSE(m->PlayEvent(seConfirmationMsg));
    EXPECT_EQ(out.Beeps, (std::vector<int>{16, 32}));
    SoundSettings().DisabledEvents = {seErrorMsg};
    EXPECT_FALSE(m->PlayEvent(seErrorMsg));
    EXPECT_EQ(out.Beeps.size(), 2u);
}

TEST_F(SoundsTest, SchemesCountSetsAndKeysWithoutGaps)
{
    UseScheme({{"TW_1_KEY_01", Tone(1)}, {"TW_1_KEY_02", Tone(2)}, {"TW_1_KEY_03", Tone(3)},
               {"TW_1_KEY_04", Tone(4)}, {"TW_1_KEY_05", Tone(5)}, {"TW_1_KEY_07", Tone(7)},
               {"TW_3_KEY_01", Tone(31)}, {"OPENDOC", ""}, {"SAVEDOC", Tone(10)}, {"SAVEDOC", Tone(20)},
               {"NotAnEvent", Tone(30)}});
    EXPECT_EQ(m->Scheme->SetCount, 1);
    EXPECT_EQ(m->Scheme->KeyCount[1], 5);
    // EVENT without WAVE never plays.
    EXPECT_FALSE(m->HasSoundForEvent(2020, false));
    EXPECT_FALSE(m->PlayEvent(2020));
    EXPECT_TRUE(m->HasSoundForEvent(2020, true));
    // Of two samples for one event the later plays.
    ASSERT_TRUE(m->PlayEvent(2060));
    out.Render(100);
    EXPECT_EQ(out.Recorded[2 * 50], 20);
}

TEST_F(SoundsTest, UnusableSamplesAreDropped)
{
    UseScheme({{"OPENDOC", "not a wave at all"}, {"CLOSEDOC", Tone(9)}});
    EXPECT_FALSE(m->PlayEvent(2020));
    EXPECT_EQ(m->Scheme->GetEventWave(2020), nullptr);
    EXPECT_TRUE(m->PlayEvent(2040));
    // A sample inflates to at most 64 MiB; one that would grow past its cap is dropped.
    EXPECT_EQ(MaxSampleBytes, size_t(64) << 20);
    const std::string wave = Tone(9, 500);
    const std::string packed = Deflate(wave);
    const auto* p = reinterpret_cast<const uint8_t*>(packed.data());
    std::vector<uint8_t> out;
    EXPECT_TRUE(InflateSampleWave(p, packed.size(), wave.size(), out));
    EXPECT_EQ(out.size(), wave.size());
    EXPECT_FALSE(InflateSampleWave(p, packed.size(), wave.size() - 1, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(InflateSampleWave(p, packed.size() - 3, wave.size(), out)); // cut short
}

TEST_F(SoundsTest, BadSchemeIsDroppedFromTheSettings)
{
    SoundSettings().SchemeFile = WriteFile("bad.ssn", Signature(SchemeSignature) + "\x01");
    m->LoadScheme();
    EXPECT_TRUE(m->Loaded);
    EXPECT_TRUE(SoundSettings().SchemeFile.empty());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("is not a valid data plugin."), std::string::npos);
    // A scheme whose sample is no element list fails as a whole.
    Boxes().clear();
    SoundSettings().SchemeFile =
        WriteFile("bad2.ssn", Signature(SchemeSignature) + Element("SOUND", "xx") + Element("SOUND", ""));
    m->LoadScheme();
    EXPECT_TRUE(SoundSettings().SchemeFile.empty());
    EXPECT_FALSE(m->HasSoundForEvent(2020, false));
}

TEST_F(SoundsTest, UnloadingTheSchemeStopsItsVoicesFirst)
{
    UseScheme(ThreeSets());
    const std::u16string own = WriteFile("own.wav", Tone(5));
    SoundSettings().SetOverride(2060, own);
    m->TypedChar = 'q';
    ASSERT_TRUE(m->PlayEvent(seKeystroke));
    m->PlayEvent(2060);
    ASSERT_EQ(out.VoiceCount(), 2);
    m->UnloadScheme();
    // The own file's voice reads no scheme memory and plays on.
    EXPECT_EQ(out.VoiceCount(), 1);
    out.Render(100);
    EXPECT_EQ(out.Recorded[2 * 50], 5);
}

TEST_F(SoundsTest, SettingsRoundTripAndTw1IsNotWritten)
{
    TSoundSettings s;
    s.SchemeFile = u"/x/Standard.ssn";
    s.TW = 1;
    s.DisabledEvents = {2060, 12000};
    s.Overrides = {{u"/w/a.wav", 12000}, {u"/w/b.wav", 13000}};
    const std::u16string path = Utf8ToUtf16(dir + "/sounds.ini");
    {
        TIniFile ini(path, true, true);
        s.Save(&ini);
        const std::string bytes = ini.FileBytes();
        EXPECT_EQ(bytes.find("TW="), std::string::npos);
        EXPECT_NE(bytes.find("[Sounds\\Overrides]"), std::string::npos);
        ASSERT_TRUE(ini.Save());
    }
    TSoundSettings back;
    {
        TIniFile ini(path, true, false);
        back.Load(&ini);
    }
    EXPECT_EQ(back.SchemeFile, s.SchemeFile);
    EXPECT_EQ(back.TW, 0);
    EXPECT_EQ(back.DisabledEvents, s.DisabledEvents);
    EXPECT_EQ(back.Overrides, s.Overrides);
    s.TW = 2;
    TIniFile ini(Utf8ToUtf16(dir + "/tw.ini"), true, true);
    s.Save(&ini);
    EXPECT_NE(ini.FileBytes().find("TW=2"), std::string::npos);
    // Assign leaves the typewriter alone.
    TSoundSettings other;
    other.TW = 4;
    other.Assign(s);
    EXPECT_EQ(other.TW, 4);
    EXPECT_EQ(other.Overrides, s.Overrides);
}

} // namespace

namespace {

TEST_F(SoundsTest, StandardSchemeIsOfferedOnlyOverHttpsAndOnlyOnce)
{
    static int asked;
    asked = 0;
    MsgHooks().MessageBox = [](const std::string& text, int kind, uint16_t buttons) {
        EXPECT_EQ(text, "Would you like to download and install the \"Standard\" sound scheme with sounds of multiple "
                        "typewriters?");
        EXPECT_EQ(kind, mkConfirmation);
        EXPECT_EQ(buttons, mbYes | mbNo);
        ++asked;
        return int(mrNo);
    };
    const std::u16string before = DownloadServerSetting();
    for (const char16_t* url : {u"", u"http://downloads.example/", u"ftp://x/"}) {
        SetDownloadServerSetting(url);
        EXPECT_FALSE(DownloadStandardScheme(false));
    }
    EXPECT_EQ(asked, 0);
    SetDownloadServerSetting(u"https://downloads.example/");
    EXPECT_FALSE(DownloadStandardScheme(false)); // answered No
    EXPECT_EQ(asked, 1);
    // The user folder of a home of the test's own.
    const char* home = getenv("HOME");
    const std::string savedHome = home ? home : "";
    setenv("HOME", dir.c_str(), 1);
    ResetProgramFolders();
    const std::u16string target = GetProgramFolder(pfUserFolder) + u"Standard.ssn";
    ASSERT_EQ(Utf16ToUtf8(target).rfind(dir, 0), 0u);
    WriteBytes(Utf16ToUtf8(target), Signature(SchemeSignature));
    EXPECT_FALSE(DownloadStandardScheme(false)); // already there: not asked
    EXPECT_EQ(asked, 1);
    setenv("HOME", savedHome.c_str(), 1);
    ResetProgramFolders();
    SetDownloadServerSetting(before);
    EXPECT_TRUE(SoundSettings().SchemeFile.empty());
}


// The update notice offers a newer standard scheme; installing it answers
// the notice, and a failed download keeps the scheme the user has.
TEST_F(SoundsTest, DownloadedStandardSchemeReplacesTheOldOneAndItsUpdateNotice)
{
    const std::string fresh = Scheme({{"SaveDocument", Tone(3000)}});
    bool serve = false;
    TLocalServer server([&](int fd, const TRequest& r, int) {
        if (serve && r.Path == "/zrv/download/sounds/Standard.ssn")
            Send(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(fresh.size()) +
                         "\r\n\r\n" + fresh);
        else
            Send(fd, "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    });
    const char* home = getenv("HOME");
    const std::string savedHome = home ? home : "";
    setenv("HOME", dir.c_str(), 1);
    ResetProgramFolders();
    const std::u16string before = DownloadServerSetting();
    SetDownloadServerSetting(u"http://" + server.Host() + u"/zrv/");
    const std::string target = Utf16ToUtf8(GetProgramFolder(pfUserFolder)) + "Standard.ssn";
    const std::string old = Scheme({{"SaveDocument", Tone(1000)}});
    WriteBytes(target, old);
    SoundSettings().SchemeFile = u"Other.ssn";
    SoundSettings().DisabledEvents = {seCopy};
    DoneNotifications();
    InitNotifications();
    CreateNotification(nkSoundScheme, "install");
    CreateNotification(nkSchemeUpdate, "update");
    const auto kinds = [] {
        std::vector<int> k;
        for (const auto& n : PendingNotifications())
            k.push_back(n->Kind);
        return k;
    };

    EXPECT_FALSE(DownloadStandardScheme(true));
    EXPECT_EQ(ReadBytes(target), old);
    EXPECT_EQ(SoundSettings().SchemeFile, u"Other.ssn");
    EXPECT_EQ(SoundSettings().DisabledEvents.size(), 1u);
    EXPECT_EQ(kinds(), (std::vector<int>{nkSoundScheme, nkSchemeUpdate}));

    serve = true;
    EXPECT_TRUE(DownloadStandardScheme(true));
    EXPECT_EQ(ReadBytes(target), fresh);
    EXPECT_EQ(SoundSettings().SchemeFile, u"Standard.ssn");
    EXPECT_TRUE(SoundSettings().DisabledEvents.empty());
    EXPECT_TRUE(m->Scheme && m->Scheme->Plugin);
    EXPECT_EQ(kinds(), (std::vector<int>{nkSoundScheme}));
    EXPECT_NE(::access((target + ".download").c_str(), F_OK), 0);

    DoneNotifications();
    SetDownloadServerSetting(before);
    setenv("HOME", savedHome.c_str(), 1);
    ResetProgramFolders();
}

} // namespace
