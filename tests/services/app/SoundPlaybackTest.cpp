// Sounds through a real sound server: the test starts its own PulseAudio
// with a null sink in a private runtime folder and records the sink's
// monitor while a child copy of this program plays an event. Without a
// server the silent output takes over, without a message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "foundation/MsgIntf.h"
#include "foundation/Settings.h"
#include "platform/App.h"
#include "platform/Audio.h"
#include "platform/Unicode.h"
#include "services/app/Sounds.h"
#include "tests/services/app/SoundFixtures.h"
#include "tests/support/TestSupport.h"

extern char** environ;

using namespace zrv::test;
using zrv::platform::Utf8ToUtf16;

namespace {

constexpr int32_t SaveEvent = 2060;

// Starts a program with an argument list; its output goes to outFile.
pid_t Spawn(const std::vector<std::string>& args, const std::string& outFile)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

// The environment of a test, put back afterwards.
class TEnvScope {
public:
    void Set(const char* name, const std::string& value)
    {
        Remember(name);
        setenv(name, value.c_str(), 1);
    }
    void Unset(const char* name)
    {
        Remember(name);
        unsetenv(name);
    }
    ~TEnvScope()
    {
        for (const auto& [name, value] : FSaved)
            value.first ? (void)setenv(name.c_str(), value.second.c_str(), 1) : (void)unsetenv(name.c_str());
    }

private:
    void Remember(const char* name)
    {
        if (FSaved.count(name))
            return;
        const char* v = getenv(name);
        FSaved[name] = {v != nullptr, v ? v : ""};
    }
    std::map<std::string, std::pair<bool, std::string>> FSaved;
};

int Boxes = 0;

// The part the child runs: plays the save event's own file and waits for its end.
TEST(SoundPlaybackChild, PlaysTheSaveSound)
{
    const char* wave = getenv("ZRV_SOUND_CHILD_WAVE");
    if (!wave)
        GTEST_SKIP() << "run by SoundPlayback.RealServerCarriesTheSound";
    zrv::platform::EnsureApplication();
    TSettingsStorage none;
    CreateSoundManager(&none);
    SoundSettings().SetOverride(SaveEvent, Utf8ToUtf16(wave));
    PlaySoundEvent(SaveEvent);
    ASSERT_TRUE(SoundDeviceAvailable());
    TSoundManager* m = GetSoundManager();
    ASSERT_EQ(m->Streams.size(), 1u);
    for (int i = 0; i < 300 && m->Streams[0]->IsPlaying(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(m->Streams[0]->IsPlaying());
    zrv::platform::DesktopAudio()->Drain(500);
    FreeSoundManager();
}

TEST(SoundPlayback, RealServerCarriesTheSound)
{
    if (!HaveProgram("pulseaudio") || !HaveProgram("parec"))
        GTEST_SKIP() << "pulseaudio and parec (pulseaudio, pulseaudio-utils) are not installed";
    const std::string dir = ScratchDir();
    chmod(dir.c_str(), 0700);
    TEnvScope env;
    env.Set("HOME", dir);
    env.Set("XDG_RUNTIME_DIR", dir);
    env.Set("PULSE_RUNTIME_PATH", dir);
    env.Set("PULSE_STATE_PATH", dir);
    env.Unset("PULSE_SERVER");
    const pid_t server = Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                "--disable-shm=yes",
                                "--load=module-native-protocol-unix socket=" + dir + "/native auth-anonymous=1",
                                "--load=module-null-sink sink_name=zrvtest rate=44100"},
                               dir + "/server.log");
    ASSERT_GT(server, 0);
    env.Set("PULSE_SERVER", "unix:" + dir + "/native");
    bool up = false;
    for (int i = 0; i < 500 && !(up = zrv::platform::SoundServerAnswers()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!up) {
        Stop(server);
        FAIL() << "the private sound server did not start: " << ReadBytes(dir + "/server.log");
    }
    const pid_t recorder = Spawn({"parec", "--device=zrvtest.monitor", "--raw", "--format=s16le", "--rate=44100",
                                  "--channels=2", "--latency-msec=20"},
                                 dir + "/monitor.raw");
    // Silence first, then half a second of a loud tone from the child.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const size_t before = ReadBytes(dir + "/monitor.raw").size();
    WriteBytes(dir + "/save.wav", Wave(1, 22050, 16, 11025, 12000));
    env.Set("ZRV_SOUND_CHILD_WAVE", dir + "/save.wav");
    // The child runs its one case whatever shard this is.
    env.Unset("GTEST_TOTAL_SHARDS");
    env.Unset("GTEST_SHARD_INDEX");
    const int status = RunProgram({"/proc/self/exe", "--gtest_filter=SoundPlaybackChild.PlaysTheSaveSound"},
                                  dir + "/child.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Stop(recorder);
    Stop(server);
    EXPECT_EQ(status, 0) << ReadBytes(dir + "/child.log");
    const std::string raw = ReadBytes(dir + "/monitor.raw");
    ASSERT_GT(raw.size(), before + 44100);
    auto loudest = [&raw](size_t from, size_t to) {
        int peak = 0;
        for (size_t i = from & ~size_t(1); i + 1 < to && i + 1 < raw.size(); i += 2)
            peak = std::max(peak, std::abs(int(int16_t(uint16_t(uint8_t(raw[i])) | uint16_t(uint8_t(raw[i + 1])) << 8))));
        return peak;
    };
    EXPECT_LT(loudest(0, before), 100) << "the monitor carried sound before the event";
    EXPECT_GT(loudest(before, raw.size()), 6000) << "the event's sound never reached the server";
}

TEST(SoundPlayback, WithoutAServerTheSilentOutputTakesOverWithoutAMessage)
{
    const std::string dir = ScratchDir();
    TEnvScope env;
    env.Set("XDG_RUNTIME_DIR", dir);
    env.Set("PULSE_SERVER", "unix:" + dir + "/nobody-listens");
    env.Unset("PULSE_RUNTIME_PATH");
    zrv::platform::CloseAudio();
    zrv::platform::UseRecordingAudio(nullptr);
    ResetSoundState();
    const TMsgHooks saved = MsgHooks();
    Boxes = 0;
    MsgHooks().MessageBox = [](const std::string&, int, uint16_t) {
        ++Boxes;
        return int(mrOk);
    };
    WriteBytes(dir + "/save.wav", Wave(1, 8000, 8, 800, 200));
    TSettingsStorage none;
    CreateSoundManager(&none);
    SoundSettings().SetOverride(SaveEvent, Utf8ToUtf16(dir + "/save.wav"));
    PlaySoundEvent(SaveEvent);
    TSoundManager* m = GetSoundManager();
    EXPECT_FALSE(SoundDeviceAvailable());
    ASSERT_TRUE(m->SystemSound);
    EXPECT_TRUE(m->SystemSound->IsPlaying()); // keeping time
    EXPECT_EQ(m->SystemSound->Output, zrv::platform::SilentAudio());
    for (int i = 0; i < 300 && m->SystemSound->IsPlaying(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(m->SystemSound->IsPlaying());
    FreeSoundManager();
    ResetSoundState();
    MsgHooks() = saved;
    EXPECT_EQ(Boxes, 0);
}

} // namespace
