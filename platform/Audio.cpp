#include "platform/Audio.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/AudioInternal.h"

namespace zrv::platform {

bool TAudioOutput::Add(TAudioVoice* voice)
{
    return !Failed() && FMixer.Add(voice);
}

TSilentAudioOutput::TSilentAudioOutput()
{
    FThread = std::thread([this] { Run(); });
}

TSilentAudioOutput::~TSilentAudioOutput()
{
    {
        std::lock_guard<std::mutex> lock(FWakeLock);
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
}

bool TSilentAudioOutput::Add(TAudioVoice* voice)
{
    if (!TAudioOutput::Add(voice))
        return false;
    // Under the lock, so that the wake-up cannot fall between its test and its wait.
    { std::lock_guard<std::mutex> lock(FWakeLock); }
    FWake.notify_all();
    return true;
}

void TSilentAudioOutput::Run()
{
    constexpr int TickMs = 20;
    constexpr int TickFrames = TAudioMixer::OutRate * TickMs / 1000;
    int16_t scratch[2 * TickFrames];
    auto next = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(FWakeLock);
    while (!FStop) {
        if (FMixer.VoiceCount() == 0) {
            // Idle until a voice comes; Add wakes it.
            FWake.wait_for(lock, std::chrono::milliseconds(200));
            next = std::chrono::steady_clock::now();
            continue;
        }
        next += std::chrono::milliseconds(TickMs);
        FWake.wait_until(lock, next, [this] { return FStop; });
        if (!FStop)
            FMixer.Mix(scratch, TickFrames);
    }
}

void TRecordingAudioOutput::Render(int frames)
{
    const size_t at = Recorded.size();
    Recorded.resize(at + size_t(frames) * 2);
    FMixer.Mix(Recorded.data() + at, frames);
}

namespace {

struct TAudioState {
    std::unique_ptr<TAudioOutput> Desktop;
    bool DesktopTried = false;
    std::unique_ptr<TAudioOutput> Silent;
    TRecordingAudioOutput* Recording = nullptr;
};

TAudioState& State()
{
    static TAudioState state;
    return state;
}

bool UnixSocketAnswers(const std::string& path)
{
    sockaddr_un a{};
    if (path.empty() || path.size() >= sizeof(a.sun_path))
        return false;
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.data(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    close(fd);
    return ok;
}

std::string Env(const char* name)
{
    const char* v = getenv(name);
    return v ? v : "";
}

} // namespace

bool SoundServerAnswers()
{
    // The client library's own order: the server list, the runtime path, the
    // user's runtime folder, the system-wide server.
    const std::string servers = Env("PULSE_SERVER");
    if (!servers.empty()) {
        std::istringstream in(servers);
        std::string entry;
        while (in >> entry) {
            if (entry[0] == '{')
                entry = entry.substr(std::min(entry.size(), entry.find('}') + 1));
            if (entry.rfind("unix:", 0) == 0)
                entry = entry.substr(5);
            if (entry.empty())
                continue;
            if (entry[0] != '/')
                return true; // a network server: the client finds out
            if (UnixSocketAnswers(entry))
                return true;
        }
        return false;
    }
    const std::string runtimePath = Env("PULSE_RUNTIME_PATH");
    if (!runtimePath.empty())
        return UnixSocketAnswers(runtimePath + "/native");
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    if (!runtime.empty() && UnixSocketAnswers(runtime + "/pulse/native"))
        return true;
    return UnixSocketAnswers("/run/pulse/native") || UnixSocketAnswers("/var/run/pulse/native");
}

TAudioOutput* DesktopAudio()
{
    TAudioState& s = State();
    if (s.Recording)
        return s.Recording;
    if (!s.DesktopTried) {
        s.DesktopTried = true;
        if (SoundServerAnswers())
            s.Desktop = OpenSinkOutput();
    }
    return s.Desktop.get();
}

TAudioOutput* SilentAudio()
{
    TAudioState& s = State();
    if (!s.Silent)
        s.Silent = std::make_unique<TSilentAudioOutput>();
    return s.Silent.get();
}

void CloseAudio()
{
    TAudioState& s = State();
    s.Desktop.reset();
    s.Silent.reset();
    s.DesktopTried = false;
}

void UseRecordingAudio(TRecordingAudioOutput* output)
{
    State().Recording = output;
}

TRecordingAudioOutput* RecordingAudio()
{
    return State().Recording;
}

} // namespace zrv::platform
