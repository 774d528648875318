/*
 * Resamples each voice by straight lines between neighbouring source frames and adds up the
 * results. Add puts a voice into a free slot; Mix then fills the output in chunks, MixChunk sums
 * the slots, and NextFrame fetches source frames, calling the voice's Pull when a slot's buffer
 * runs out. One lock guards the slots and is held through a whole Mix, so Remove waits for a
 * running Mix, and a Pull must not call back into the mixer. A slot frees itself when its voice
 * runs dry.
 */
#include <algorithm>
#include <cstring>

#include "platform/Audio.h"

namespace zrv::platform {

namespace {
constexpr int SlotBytes = 4096; // pulled from a voice at a time
constexpr int ChunkFrames = 512;
} // namespace

struct TAudioMixer::TSlot {
    TAudioVoice* Voice = nullptr;
    TPcmFormat Format;
    double Step = 1; // source frames per output frame
    double Pos = 1;  // between Prev (0) and Cur (1)
    float Prev[2] = {0, 0};
    float Cur[2] = {0, 0};
    int Length = 0; // bytes in Buffer
    int Next = 0;   // next frame in Buffer
    bool SourceDone = false;
    uint8_t Buffer[SlotBytes];

    // The next source frame as left and right; false once the sound is over.
    bool NextFrame(float* lr)
    {
        const int align = Format.BlockAlign;
        // Length is a whole number of frames, so this holds just when the buffer is used up. At
        // 44100 Hz 16-bit stereo a refill is 441 frames, 1764 bytes.
        if (Next + align > Length) {
            if (SourceDone)
                return false;
            // About 10 ms at a time, so that a voice ends soon after its sound.
            const int n = std::clamp(int(Format.Rate / 100), 1, SlotBytes / align) * align;
            if (!Voice->Pull(Buffer, n)) {
                SourceDone = true;
                return false;
            }
            Length = n;
            Next = 0;
        }
        const uint8_t* p = Buffer + Next;
        Next += align;
        float sum[2] = {0, 0};
        int count[2] = {0, 0};
        for (int c = 0; c < Format.Channels; ++c) {
            float v;
            if (Format.Bits == 8)
                v = float((int(p[c]) - 128) * 256);
            else
                v = float(int16_t(uint16_t(p[2 * c]) | uint16_t(p[2 * c + 1]) << 8));
            // Even channels go left and odd ones right; each side is averaged below, so more
            // channels do not make a louder sound.
            sum[c & 1] += v;
            ++count[c & 1];
        }
        // Add refuses zero channels, so the left count is at least 1; mono leaves the right count
        // at 0 and copies the left.
        lr[0] = sum[0] / float(count[0]);
        lr[1] = count[1] ? sum[1] / float(count[1]) : lr[0];
        return true;
    }
};

TAudioMixer::TAudioMixer() : FSlots(new TSlot[MaxVoices]) {}
TAudioMixer::~TAudioMixer() = default;

bool TAudioMixer::Add(TAudioVoice* voice)
{
    const TPcmFormat f = voice->VoiceFormat();
    if (f.Rate == 0 || (f.Bits != 8 && f.Bits != 16) || f.Channels < 1 || f.Channels > 8 ||
        f.BlockAlign != f.Channels * f.Bits / 8)
        return false;
    std::lock_guard<std::mutex> lock(FLock);
    for (int i = 0; i < MaxVoices; ++i) {
        TSlot& s = FSlots[i];
        if (s.Voice)
            continue;
        s.Voice = voice;
        s.Format = f;
        s.Step = double(f.Rate) / OutRate;
        // Makes MixChunk fetch a frame before its first output, gliding from silence into the
        // sound.
        s.Pos = 1;
        s.Prev[0] = s.Prev[1] = s.Cur[0] = s.Cur[1] = 0;
        s.Length = s.Next = 0;
        s.SourceDone = false;
        FUsed = std::max(FUsed, i + 1);
        return true;
    }
    return false;
}

void TAudioMixer::Remove(TAudioVoice* voice)
{
    std::lock_guard<std::mutex> lock(FLock);
    // Leaves FUsed as it is; MixChunk lowers it.
    for (int i = 0; i < FUsed; ++i)
        if (FSlots[i].Voice == voice)
            FSlots[i].Voice = nullptr;
}

bool TAudioMixer::Playing(const TAudioVoice* voice) const
{
    std::lock_guard<std::mutex> lock(FLock);
    for (int i = 0; i < FUsed; ++i)
        if (FSlots[i].Voice == voice)
            return true;
    return false;
}

int TAudioMixer::VoiceCount() const
{
    std::lock_guard<std::mutex> lock(FLock);
    int n = 0;
    for (int i = 0; i < FUsed; ++i)
        n += FSlots[i].Voice != nullptr;
    return n;
}

void TAudioMixer::MixChunk(int32_t* sum, int frames)
{
    std::fill(sum, sum + 2 * frames, 0);
    for (int i = 0; i < FUsed; ++i) {
        TSlot& s = FSlots[i];
        if (!s.Voice)
            continue;
        for (int k = 0; k < frames; ++k) {
            bool over = false;
            // At 88200 Hz Step is 2, so this takes two source frames for each output frame; at
            // 22050 Hz it takes one for every second output frame.
            while (s.Pos >= 1) {
                s.Prev[0] = s.Cur[0];
                s.Prev[1] = s.Cur[1];
                if (!s.NextFrame(s.Cur)) {
                    over = true;
                    break;
                }
                s.Pos -= 1;
            }
            if (over) {
                s.Voice = nullptr;
                break;
            }
            const float t = float(s.Pos);
            sum[2 * k] += int32_t(s.Prev[0] + (s.Cur[0] - s.Prev[0]) * t);
            sum[2 * k + 1] += int32_t(s.Prev[1] + (s.Cur[1] - s.Prev[1]) * t);
            s.Pos += s.Step;
        }
    }
    while (FUsed > 0 && !FSlots[FUsed - 1].Voice)
        --FUsed;
}

void TAudioMixer::Mix(int16_t* out, int frames)
{
    int32_t sum[2 * ChunkFrames];
    std::lock_guard<std::mutex> lock(FLock);
    while (frames > 0) {
        const int n = std::min(frames, ChunkFrames);
        if (FUsed == 0)
            std::memset(out, 0, size_t(n) * 2 * sizeof(int16_t));
        else {
            MixChunk(sum, n);
            // 64 voices at full level reach about 2.1 million, which fits the 32-bit sum; the cut
            // to 16 bits comes only here.
            for (int i = 0; i < 2 * n; ++i)
                out[i] = int16_t(std::clamp(sum[i], -32768, 32767));
        }
        out += 2 * n;
        frames -= n;
    }
}

} // namespace zrv::platform
