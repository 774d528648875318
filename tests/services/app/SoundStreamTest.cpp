#include <gtest/gtest.h>

#include "platform/Audio.h"
#include "platform/Unicode.h"
#include "services/app/SoundStream.h"
#include "tests/services/app/SoundFixtures.h"
#include "tests/support/TestSupport.h"

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;
using zrv::platform::TRecordingAudioOutput;

namespace {

const uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

TEST(WaveStreamTest, HostileHeadersGiveNoData)
{
    const std::string fmt = Chunk("fmt ", FmtBody(1, 8000, 16));
    const std::string data = Chunk("data", std::string(100, '\x01'));
    std::string longFmt = FmtBody(2, 8000, 8) + std::string(1000, 'x');
    struct Case {
        const char* what;
        std::string bytes;
        int64_t dataSize;
    } cases[] = {
        {"plain", Riff(fmt + data), 100},
        {"not RIFF", "RIFX" + Riff(fmt + data).substr(4), 0},
        {"not a wave at all", "hello world, this is text", 0},
        {"fmt below 16 bytes", Riff(Chunk("fmt ", FmtBody(1, 8000, 16).substr(0, 14)) + data), 0},
        {"compressed", Riff(Chunk("fmt ", FmtBody(1, 8000, 16, 2)) + data), 0},
        {"24 bits", Riff(Chunk("fmt ", FmtBody(1, 8000, 24)) + data), 0},
        {"no channels", Riff(Chunk("fmt ", FmtBody(0, 8000, 16, 1, 2, 16000)) + data), 0},
        {"nine channels", Riff(Chunk("fmt ", FmtBody(9, 8000, 16)) + data), 0},
        {"block alignment 0", Riff(Chunk("fmt ", FmtBody(1, 8000, 16, 1, 0, 16000)) + data), 0},
        {"block alignment not the frame", Riff(Chunk("fmt ", FmtBody(1, 8000, 16, 1, 4)) + data), 0},
        {"byte rate 0", Riff(Chunk("fmt ", FmtBody(1, 8000, 16, 1, -1, 0)) + data), 0},
        {"byte rate not rate times frame", Riff(Chunk("fmt ", FmtBody(1, 8000, 16, 1, -1, 8000)) + data), 0},
        {"rate 0", Riff(Chunk("fmt ", FmtBody(1, 0, 16)) + data), 0},
        {"long fmt read in part", Riff(Chunk("fmt ", longFmt) + Chunk("data", std::string(10, '\x80'))), 10},
        {"fmt past the end", Riff(Chunk("fmt ", FmtBody(1, 8000, 16), 4000)), 0},
        {"data claims more than present", Riff(fmt + Chunk("data", std::string(101, '\x01'), 1 << 30)), 100},
        {"data odd bytes of 16-bit", Riff(fmt + Chunk("data", std::string(7, '\x01'))), 6},
        {"odd chunk padded", Riff(Chunk("LIST", "abc") + fmt + data), 100},
        {"chunk past the end before fmt", Riff(Chunk("junk", "abcd", 1 << 30) + fmt + data), 0},
        {"data before fmt", Riff(data + fmt), 100},
        {"no data chunk", Riff(fmt), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWaveStream w(Bytes(c.bytes), int64_t(c.bytes.size()));
        w.Parse();
        EXPECT_EQ(w.DataSize, c.dataSize);
        if (c.dataSize) {
            std::string got(size_t(c.dataSize) + 10, '\0');
            EXPECT_EQ(w.Read(got.data(), int32_t(got.size())), c.dataSize);
            EXPECT_EQ(c.bytes.substr(size_t(w.DataOffset), size_t(c.dataSize)), got.substr(0, size_t(c.dataSize)));
        }
    }
}

TEST(WaveStreamTest, ExtensiblePcmIsTaken)
{
    std::string ext = FmtBody(2, 44100, 16, 0xFFFE);
    PutLe(ext, 22, 2);       // extra size
    PutLe(ext, 16, 2);       // valid bits
    PutLe(ext, 3, 4);        // channel mask
    PutLe(ext, 1, 2);        // PCM
    ext += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    const std::string wave = Riff(Chunk("fmt ", ext) + Chunk("data", std::string(8, '\x02')));
    TWaveStream w(Bytes(wave), int64_t(wave.size()));
    w.Parse();
    EXPECT_EQ(w.DataSize, 8);
    std::string floats = ext;
    floats[24] = 3; // IEEE float
    const std::string other = Riff(Chunk("fmt ", floats) + Chunk("data", std::string(8, '\x02')));
    TWaveStream f(Bytes(other), int64_t(other.size()));
    f.Parse();
    EXPECT_EQ(f.DataSize, 0);
}

TEST(WaveStreamTest, SeekClampsToTheData)
{
    const std::string wave = Wave(1, 8000, 8, 50, 200);
    TWaveStream w(Bytes(wave), int64_t(wave.size()));
    w.Parse();
    EXPECT_EQ(w.Seek(-5, 0), 0);
    EXPECT_EQ(w.Seek(500, 1), 50);
    EXPECT_EQ(w.Seek(-10, 2), 40);
    char b[20];
    EXPECT_EQ(w.Read(b, 20), 10);
}

TEST(AudioStreamTest, PadsWithTheSilenceOfItsFormat)
{
    struct Case {
        uint16_t bits;
        uint8_t silence;
    } cases[] = {{8, 128}, {16, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const std::string wave = Wave(1, 8000, c.bits, 4, c.bits == 8 ? 7 : 0x0707);
        TAudioStream s(nullptr);
        s.LoadImage(Bytes(wave), int64_t(wave.size()));
        uint8_t buf[32];
        s.Fill(buf, 32);
        const int data = 4 * c.bits / 8;
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(buf[i], i < data ? 7 : c.silence) << i;
        EXPECT_EQ(s.PlayedPos, s.DataSize());
        EXPECT_FALSE(s.Pull(buf, 32)); // all handed out
    }
}

TEST(AudioStreamTest, SetPositionPastTheEndClampsToTheLastWholeFrame)
{
    const std::string wave = Wave(2, 8000, 16, 10, 1); // 40 bytes, frames of 4
    TRecordingAudioOutput out;
    TAudioStream s(&out);
    s.LoadImage(Bytes(wave), int64_t(wave.size()));
    s.SetPosition(1000);
    EXPECT_EQ(s.PlayedPos, 36);
    s.SetPosition(7);
    EXPECT_EQ(s.PlayedPos, 4);
    s.SetPosition(-3);
    EXPECT_EQ(s.PlayedPos, 0);
}

TEST(AudioStreamTest, NonWaveFilesHaveNoDataAndDoNotStart)
{
    const std::string dir = ScratchDir();
    WriteBytes(dir + "/text.wav", "just some text, not a wave");
    TRecordingAudioOutput out;
    for (const char* name : {"/text.wav", "/missing.wav"}) {
        SCOPED_TRACE(name);
        TAudioStream s(&out);
        s.LoadFile(Utf8ToUtf16(dir + name));
        EXPECT_EQ(s.DataSize(), 0);
        EXPECT_FALSE(s.Start());
        EXPECT_FALSE(s.IsPlaying());
    }
    EXPECT_EQ(out.VoiceCount(), 0);
}

TEST(AudioStreamTest, OneSecondSoundThenSilence)
{
    // A file source, as an own wave file plays.
    const std::string dir = ScratchDir();
    WriteBytes(dir + "/one.wav", Wave(2, 44100, 16, 44100, 1000));
    TRecordingAudioOutput out;
    TAudioStream s(&out);
    s.LoadFile(Utf8ToUtf16(dir + "/one.wav"));
    ASSERT_TRUE(s.Start());
    EXPECT_TRUE(s.IsPlaying());
    out.Render(44100 / 2);
    EXPECT_TRUE(s.IsPlaying());
    out.Render(44100);
    EXPECT_FALSE(s.IsPlaying());
    const std::vector<int16_t>& r = out.Recorded;
    ASSERT_EQ(r.size(), size_t(3 * 44100));
    int sounding = 0;
    for (int i = 0; i < 44100 * 3 / 2; ++i)
        if (r[2 * i] == 1000 && r[2 * i + 1] == 1000)
            ++sounding;
        else
            EXPECT_EQ(r[2 * i], 0) << i;
    EXPECT_NEAR(sounding, 44100, 2);
    EXPECT_EQ(r[2 * 44000], 1000);
    EXPECT_EQ(r[2 * 44200], 0);
}

} // namespace
