#pragma once
// Sound output. The program mixes its sounds itself and hands one stream to
// an output: the desktop's sound server (PulseAudio, or PipeWire serving the
// same protocol), a silent output that keeps time where no server answers,
// or a recording output for tests. Each output pulls its voices on its own
// thread under one lock; pulling allocates nothing.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zrv::platform {

struct TPcmFormat {
    uint32_t Rate = 0;
    uint16_t Channels = 0;
    uint16_t Bits = 0;       // 8 (unsigned) or 16 (signed)
    uint16_t BlockAlign = 0; // bytes of one frame
};

// One sound the output pulls. Its owner keeps it alive until it is removed
// or no longer playing.
class TAudioVoice {
public:
    virtual ~TAudioVoice() = default;
    virtual TPcmFormat VoiceFormat() const = 0;
    // Writes n bytes (whole frames) in the voice's own format: what is left
    // of the sound, then silence. False when the whole sound had already
    // been handed out before this call (out is left alone).
    virtual bool Pull(uint8_t* out, int n) = 0;
};

// Mixes the voices into 44.1 kHz 16-bit stereo, converting 8- and 16-bit PCM
// of any rate and 1 to 8 channels.
class TAudioMixer {
public:
    static constexpr int OutRate = 44100;
    static constexpr int OutChannels = 2;
    static constexpr int MaxVoices = 64;

    TAudioMixer();
    ~TAudioMixer();
    TAudioMixer(const TAudioMixer&) = delete;
    TAudioMixer& operator=(const TAudioMixer&) = delete;

    // False when the format cannot be mixed or every slot is taken.
    bool Add(TAudioVoice* voice);
    // After the return the mixer no longer touches the voice.
    void Remove(TAudioVoice* voice);
    bool Playing(const TAudioVoice* voice) const;
    int VoiceCount() const;
    // Fills frames of interleaved stereo from the voices; silence when none.
    void Mix(int16_t* out, int frames);

private:
    struct TSlot;
    void MixChunk(int32_t* sum, int frames);
    mutable std::mutex FLock;
    std::unique_ptr<TSlot[]> FSlots;
    int FUsed = 0; // slots up to the last taken one
};

class TAudioOutput {
public:
    virtual ~TAudioOutput() = default;
    // Starts pulling the voice; false when the output failed or the voice
    // cannot play.
    virtual bool Add(TAudioVoice* voice);
    void Remove(TAudioVoice* voice) { FMixer.Remove(voice); }
    // The voice still has sound to hand out.
    bool Playing(const TAudioVoice* voice) const { return FMixer.Playing(voice); }
    int VoiceCount() const { return FMixer.VoiceCount(); }
    // Waits, at most ms, until no voice plays and what they handed out has
    // been heard. Outputs that are heard by no one return at once.
    virtual void Drain(int ms) { (void)ms; }
    // The output stopped working (its server went away).
    virtual bool Failed() const { return false; }

protected:
    TAudioMixer FMixer;
};

// Pulls its voices at their real pace and throws the sound away.
class TSilentAudioOutput : public TAudioOutput {
public:
    TSilentAudioOutput();
    ~TSilentAudioOutput() override;
    bool Add(TAudioVoice* voice) override;

private:
    void Run();
    std::mutex FWakeLock;
    std::condition_variable FWake;
    bool FStop = false;
    std::thread FThread;
};

// Tests pull this one themselves and look at what it played.
class TRecordingAudioOutput : public TAudioOutput {
public:
    // Mixes frames of stereo and appends them to Recorded.
    void Render(int frames);
    std::vector<int16_t> Recorded;
    // The message-box types whose desktop sound was asked for.
    std::vector<int> Beeps;
};

// The desktop's sound server, opened on first use and kept to the end of
// the run; none when no server answers (nothing is started to make one).
// While a recording output is set for tests, that one instead.
TAudioOutput* DesktopAudio();
// The output that keeps time without a sound server.
TAudioOutput* SilentAudio();
// Closes both (at exit; a later call opens them again).
void CloseAudio();
void UseRecordingAudio(TRecordingAudioOutput* output);

// A sound server answers on its socket. Asked before anything connects, so
// that no client library starts a server of its own.
bool SoundServerAnswers();

// The desktop sound theme's sound of a message-box type (16 error,
// 32 question, 48 warning, 64 information), through the server; else the
// toolkit's beep.
void PlayDesktopSound(int type);
// The sound theme has a sound of that type.
bool DesktopHasSound(int type);

} // namespace zrv::platform
