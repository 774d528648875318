/*
 * Feeds voices of known samples to the audio mixer and checks the 16-bit stereo it produces. A
 * test voice hands out raw bytes until its data runs out, and the mixer converts rate, width and
 * channels, sums the voices and drops those that have ended. Voices are passed as plain pointers
 * and stay owned by the test. The last test uses the silent output instead, which has to consume
 * its voice by the clock.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Audio.h"

using namespace zrv::platform;

namespace {

// A voice of raw frames in its own format, then silence.
class TRawVoice : public TAudioVoice {
public:
    TRawVoice(TPcmFormat f, std::vector<uint8_t> data) : F(f), Data(std::move(data)) {}
    TPcmFormat VoiceFormat() const override { return F; }
    bool Pull(uint8_t* out, int n) override
    {
        // The pull that runs past the data still succeeds and is padded with silence; only the
        // next one reports the end. Silence is 128 for unsigned 8-bit samples and 0 for 16-bit
        // ones.
        if (Pos >= Data.size())
            return false;
        for (int i = 0; i < n; ++i)
            out[i] = Pos + i < Data.size() ? Data[Pos + i] : (F.Bits == 8 ? 128 : 0);
        Pos += size_t(n);
        return true;
    }
    TPcmFormat F;
    std::vector<uint8_t> Data;
    size_t Pos = 0;
};

// Builds interleaved little-endian frames, low byte first, with one value per channel repeated in
// every frame.
std::vector<uint8_t> Frames16(std::initializer_list<int> perChannel, int frames)
{
    std::vector<uint8_t> d;
    for (int i = 0; i < frames; ++i)
        for (int v : perChannel) {
            d.push_back(uint8_t(v & 0xFF));
            d.push_back(uint8_t((v >> 8) & 0xFF));
        }
    return d;
}

TEST(AudioMixerTest, ConvertsFormatsToStereo)
{
    // An 8-bit sample is taken relative to 128 and scaled by 256, so 138 becomes 2560 and 124
    // becomes -1024. The length follows the rate: 2205 frames at 22050 Hz last 4410 output frames.
    // Four channels average in pairs, the first with the third: (100 + 300) / 2 = 200 on the left.
    struct Case {
        const char* what;
        TPcmFormat f;
        std::vector<uint8_t> data;
        int left, right;
        int frames; // output frames the sound lasts
    } cases[] = {
        {"mono 16-bit", {44100, 1, 16, 2}, Frames16({1000}, 4410), 1000, 1000, 4410},
        {"stereo 16-bit", {44100, 2, 16, 4}, Frames16({1000, -2000}, 4410), 1000, -2000, 4410},
        {"mono 8-bit", {44100, 1, 8, 1}, std::vector<uint8_t>(4410, 128 + 10), 2560, 2560, 4410},
        {"stereo 8-bit below the middle", {44100, 2, 8, 2}, std::vector<uint8_t>(8820, 128 - 4), -1024, -1024, 4410},
        {"22.05 kHz lasts twice as long", {22050, 1, 16, 2}, Frames16({300}, 2205), 300, 300, 4410},
        {"88.2 kHz half as long", {88200, 2, 16, 4}, Frames16({300, 300}, 8820), 300, 300, 4410},
        {"quad folds into two", {44100, 4, 16, 8}, Frames16({100, 200, 300, 400}, 4410), 200, 300, 4410},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAudioMixer m;
        TRawVoice v(c.f, c.data);
        ASSERT_TRUE(m.Add(&v));
        // Room for 8820 stereo frames, twice what a case lasts, so each voice ends inside this
        // single mix and must be gone afterwards.
        std::vector<int16_t> out(2 * 8820);
        m.Mix(out.data(), 8820);
        EXPECT_FALSE(m.Playing(&v));
        // Away from the edges the level is exact; past the end, silence.
        for (int k = 10; k < c.frames - 10; k += 97) {
            EXPECT_EQ(out[2 * k], c.left) << k;
            EXPECT_EQ(out[2 * k + 1], c.right) << k;
        }
        for (int k = c.frames + 10; k < 8820; k += 97)
            EXPECT_EQ(out[2 * k], 0) << k;
    }
}

TEST(AudioMixerTest, SumsVoicesAndClips)
{
    TAudioMixer m;
    TRawVoice a({44100, 1, 16, 2}, Frames16({20000}, 1000));
    TRawVoice b({44100, 1, 16, 2}, Frames16({20000}, 1000));
    TRawVoice c({44100, 1, 16, 2}, Frames16({-100}, 1000));
    ASSERT_TRUE(m.Add(&a));
    ASSERT_TRUE(m.Add(&c));
    std::vector<int16_t> out(200);
    m.Mix(out.data(), 100);
    // Index 100 is the left sample of frame 50: 20000 - 100 = 19900. With the third voice the sum
    // would be 39900, which is held at 32767 instead of wrapping.
    EXPECT_EQ(out[100], 19900);
    ASSERT_TRUE(m.Add(&b));
    m.Mix(out.data(), 100);
    EXPECT_EQ(out[100], 32767);
    EXPECT_EQ(m.VoiceCount(), 3);
    m.Remove(&a);
    EXPECT_FALSE(m.Playing(&a));
    EXPECT_EQ(m.VoiceCount(), 2);
}

TEST(AudioMixerTest, RefusesFormatsItCannotMix)
{
    TAudioMixer m;
    // The fields are rate, channels, bits and bytes per frame. Each entry breaks one rule: no
    // rate, 24 bits, nine channels, and a stereo frame of 2 bytes where 16-bit stereo takes 4.
    const TPcmFormat bad[] = {{0, 1, 16, 2}, {44100, 1, 24, 3}, {44100, 9, 16, 18}, {44100, 2, 16, 2}};
    for (const TPcmFormat& f : bad) {
        TRawVoice v(f, {0, 0});
        EXPECT_FALSE(m.Add(&v));
    }
    // Held through pointers so that the voices keep their addresses while the vector grows; the
    // mixer knows them only by address.
    std::vector<std::unique_ptr<TRawVoice>> many;
    for (int i = 0; i < TAudioMixer::MaxVoices; ++i) {
        many.push_back(std::make_unique<TRawVoice>(TPcmFormat{8000, 1, 8, 1}, std::vector<uint8_t>(10, 1)));
        EXPECT_TRUE(m.Add(many.back().get()));
    }
    TRawVoice extra({8000, 1, 8, 1}, {1});
    EXPECT_FALSE(m.Add(&extra));
}

TEST(AudioMixerTest, SilentOutputKeepsTime)
{
    TSilentAudioOutput out;
    TRawVoice v({8000, 1, 8, 1}, std::vector<uint8_t>(80, 200)); // 10 ms
    ASSERT_TRUE(out.Add(&v));
    // Nothing here calls Mix, so the voice can end only if the output pulls by itself. The wait
    // allows about two seconds for 10 ms of sound.
    for (int i = 0; i < 400 && out.Playing(&v); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(out.Playing(&v));
}

} // namespace
