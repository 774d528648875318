/*
 * Locates the PCM samples inside a RIFF/WAVE source and feeds them to an audio output piece by
 * piece. Loading stops the voice, chooses a file or memory source and parses it, and Start then
 * registers the voice with the output. From there the output drives: Pull asks Fill, which takes
 * sample bytes through the wave's Read and pads with silence. ReadPos is where the next bytes come
 * from, while PlayedPos counts what was handed out and decides when the sound is over.
 */
#include "services/app/SoundStream.h"

#include <algorithm>
#include <cstring>

#include "platform/FileIO.h"
#include "platform/Streams.h"

namespace {

uint32_t Le32(const uint8_t* p)
{
    // Built byte by byte, so neither the alignment of p nor the machine's byte order matters: 44
    // AC 00 00 gives 0xAC44, which is 44100.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

constexpr uint16_t WaveFormatPcm = 1;
constexpr uint16_t WaveFormatExtensible = 0xFFFE;
// The GUID of PCM data after the sub-format's leading 16-bit tag.
constexpr uint8_t PcmSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint32_t MaxRate = 384000;

// Plain PCM whose sizes agree with each other.
bool UsablePcm(const uint8_t* fmt, uint32_t size, TWaveFormat& f)
{
    if (size < 16)
        return false;
    f.FormatTag = Le16(fmt);
    f.Channels = Le16(fmt + 2);
    f.SamplesPerSec = Le32(fmt + 4);
    f.AvgBytesPerSec = Le32(fmt + 8);
    f.BlockAlign = Le16(fmt + 12);
    f.BitsPerSample = Le16(fmt + 14);
    // Here the real tag opens the sub-format at offset 24 and its other 14 bytes end at 40, hence
    // the minimum size.
    if (f.FormatTag == WaveFormatExtensible) {
        if (size < 40 || Le16(fmt + 24) != WaveFormatPcm || std::memcmp(fmt + 26, PcmSubFormatTail, 14) != 0)
            return false;
    } else if (f.FormatTag != WaveFormatPcm)
        return false;
    // 16-bit stereo at 44100 needs a BlockAlign of 4 and 176400 bytes per second. The limits on
    // channels and rate are tested before the products, which therefore fit in 32 bits. A format
    // that passes has a BlockAlign of at least 1, and Parse divides by it.
    return (f.BitsPerSample == 8 || f.BitsPerSample == 16) && f.Channels >= 1 && f.Channels <= 8 &&
           f.SamplesPerSec >= 1 && f.SamplesPerSec <= MaxRate && f.BlockAlign == f.Channels * f.BitsPerSample / 8 &&
           f.AvgBytesPerSec == f.SamplesPerSec * f.BlockAlign;
}

} // namespace

TWaveStream::TWaveStream(const uint8_t* data, int64_t size) : FData(data), FSize(data ? std::max<int64_t>(size, 0) : 0)
{
}

TWaveStream::~TWaveStream() = default;

int64_t TWaveStream::SourceRead(int64_t pos, void* buffer, int64_t count)
{
    if (pos < 0 || pos >= FSize || count <= 0)
        return 0;
    const int64_t n = std::min(count, FSize - pos);
    std::memcpy(buffer, FData + pos, size_t(n));
    return n;
}

void TWaveStream::Parse()
{
    // Cleared first, so that every early return leaves a stream without data, even after an
    // earlier successful parse.
    DataSize = DataOffset = Position = 0;
    Format = TWaveFormat();
    uint8_t head[12];
    if (SourceRead(0, head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return;
    bool haveFormat = false;
    bool haveData = false;
    int64_t dataOffset = 0, dataSize = 0;
    int64_t pos = 12;
    // Files of countless empty chunks end the walk too.
    for (int chunks = 0; !(haveFormat && haveData) && chunks < 4096; ++chunks) {
        uint8_t chunk[8];
        if (SourceRead(pos, chunk, 8) != 8)
            break;
        const int64_t size = Le32(chunk + 4);
        const int64_t body = pos + 8;
        const int64_t present = FSize - body;
        if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            haveData = true;
            dataOffset = body;
            // A data chunk that claims more than is there keeps the bytes that are present.
            dataSize = std::min(size, present);
        } else if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
            // Only the fields read here: a longer chunk is skipped, not read.
            uint8_t fmt[40] = {};
            const int64_t want = std::min<int64_t>(size, sizeof fmt);
            // UsablePcm gets the declared size, not the count read, so a chunk shorter than 16
            // bytes is refused rather than judged by the zeros that fill the buffer.
            if (size > present || SourceRead(body, fmt, want) != want || !UsablePcm(fmt, uint32_t(size), Format))
                return;
            haveFormat = true;
        }
        if (size > present)
            break;
        // Chunks keep to even offsets.
        pos = body + size + (size & 1);
    }
    if (!haveFormat || !haveData)
        return;
    DataOffset = dataOffset;
    // Drops an incomplete last frame: 1003 bytes in frames of 4 become 1000.
    DataSize = dataSize / Format.BlockAlign * Format.BlockAlign;
}

int32_t TWaveStream::Read(void* buffer, int32_t count)
{
    // Position is public and may have been set directly, so it is brought into range before the
    // subtraction below.
    Position = std::clamp<int64_t>(Position, 0, DataSize);
    const int64_t n = std::min<int64_t>(std::max(count, 0), DataSize - Position);
    const int64_t got = n > 0 ? SourceRead(DataOffset + Position, buffer, n) : 0;
    Position += got;
    return int32_t(got);
}

int64_t TWaveStream::Seek(int64_t offset, int origin)
{
    const int64_t base = origin == 1 ? Position : origin == 2 ? DataSize : 0;
    Position = std::clamp<int64_t>(base + offset, 0, DataSize);
    return Position;
}

TWaveFileStream::TWaveFileStream(const std::u16string& fileName)
    : FFile(std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite))
{
    FSize = FFile->Size();
}

TWaveFileStream::~TWaveFileStream() = default;

int64_t TWaveFileStream::SourceRead(int64_t pos, void* buffer, int64_t count)
{
    if (pos < 0 || count <= 0)
        return 0;
    return int64_t(PreadUpTo(FFile->Handle(), buffer, size_t(count), uint64_t(pos)));
}

// ---- TAudioStream ----

TAudioStream::TAudioStream(zrv::platform::TAudioOutput* output) : Output(output) {}

TAudioStream::~TAudioStream()
{
    // The output holds a pointer to this voice, so it must let go before the members are
    // destroyed. The output has to outlive a playing stream.
    Stop();
}

void TAudioStream::LoadFile(const std::u16string& fileName)
{
    // The old Wave is about to be replaced, and the output must not pull from it meanwhile.
    Stop();
    try {
        Wave = std::make_unique<TWaveFileStream>(fileName);
    } catch (const EStreamError&) {
        Wave = std::make_unique<TWaveStream>(nullptr, 0);
    }
    Wave->Parse();
    ReadPos = PlayedPos = 0;
}

void TAudioStream::LoadImage(const uint8_t* data, int64_t size)
{
    Stop();
    Wave = std::make_unique<TWaveStream>(data, size);
    Wave->Parse();
    ReadPos = PlayedPos = 0;
}

bool TAudioStream::Start()
{
    if (DataSize() <= 0 || !Output)
        return false;
    // Set first because SetPosition adds the voice to the output only while Playing is true. It
    // clears the flag again when the output refuses, and that is the result returned.
    Playing = true;
    SetPosition(PlayedPos);
    return Playing;
}

void TAudioStream::SetPosition(int64_t p)
{
    const int64_t align = std::max<int64_t>(Wave ? Wave->Format.BlockAlign : 1, 1);
    // With 1000 bytes in frames of 4, a p of 5000 becomes 999 here and 996 after the alignment.
    p = std::clamp<int64_t>(p, 0, std::max<int64_t>(DataSize() - 1, 0));
    p -= p % align;
    // The output must not pull while the positions move.
    if (Playing)
        Output->Remove(this);
    PlayedPos = ReadPos = p;
    if (Playing && !Output->Add(this))
        Playing = false;
}

void TAudioStream::Stop()
{
    if (!Playing)
        return;
    Playing = false;
    Output->Remove(this);
}

bool TAudioStream::IsPlaying() const
{
    return Playing && Output->Playing(this);
}

zrv::platform::TPcmFormat TAudioStream::VoiceFormat() const
{
    zrv::platform::TPcmFormat f;
    if (Wave) {
        f.Rate = Wave->Format.SamplesPerSec;
        f.Channels = Wave->Format.Channels;
        f.Bits = Wave->Format.BitsPerSample;
        f.BlockAlign = Wave->Format.BlockAlign;
    }
    return f;
}

bool TAudioStream::Pull(uint8_t* out, int n)
{
    // The end is reported one pull after the last data. For 1000 bytes pulled 400 at a time, three
    // pulls return true, the third with 200 bytes of silence, and the fourth returns false.
    if (PlayedPos >= DataSize())
        return false;
    Fill(out, n);
    return true;
}

void TAudioStream::Fill(uint8_t* out, int n)
{
    const int64_t remaining = DataSize() - ReadPos;
    if (remaining <= 0)
        WriteSilence(out, n);
    else if (remaining < n) {
        WriteData(out, int(remaining));
        WriteSilence(out + remaining, n - int(remaining));
    } else
        WriteData(out, n);
    // Capped at the end of the data, while ReadPos also counts the silence: in a last pull of 400
    // with 200 bytes left, PlayedPos stops at 1000 and ReadPos reaches 1200.
    PlayedPos = std::min(PlayedPos + n, DataSize());
}

void TAudioStream::WriteData(uint8_t* out, int n)
{
    Wave->Seek(ReadPos, 0);
    const int got = std::max(Wave->Read(out, n), 0);
    ReadPos += got;
    // A file cut short while it plays: the rest is silence.
    if (got < n)
        WriteSilence(out + got, n - got);
}

void TAudioStream::WriteSilence(uint8_t* out, int n)
{
    // Samples of 8 bits are unsigned with their middle at 128, those of 16 bits are signed around
    // 0.
    std::memset(out, Wave && Wave->Format.BitsPerSample == 8 ? 128 : 0, size_t(n));
    ReadPos += n;
}
