#pragma once
// Wave sounds as voices of the sound output: TWaveStream reads the RIFF/WAVE
// layout of a file or of an image in memory and presents its sample data;
// TAudioStream plays one of them through an output, handing out the data
// and then silence as the output pulls. Headers come from outside files:
// only plain PCM of 8 or 16 bits with consistent sizes is taken, and a chunk
// that claims more than the file holds ends the walk.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Audio.h"

class TFileStream;

// The leading fields of the "fmt " chunk.
struct TWaveFormat {
    uint16_t FormatTag = 0;
    uint16_t Channels = 0;
    uint32_t SamplesPerSec = 0;
    uint32_t AvgBytesPerSec = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
};

class TWaveStream {
public:
    // An image in memory, read where it lies (the caller keeps it).
    TWaveStream(const uint8_t* data, int64_t size);
    virtual ~TWaveStream();
    TWaveStream(const TWaveStream&) = delete;
    TWaveStream& operator=(const TWaveStream&) = delete;

    // Finds the format and the sample data; DataSize stays 0 when the source
    // is no usable wave.
    void Parse();
    // Reads sample data from Position; the count read.
    int32_t Read(void* buffer, int32_t count);
    // Origin 0 the start, 1 the position, 2 the end; clamped to 0..DataSize.
    int64_t Seek(int64_t offset, int origin);

    int64_t Position = 0;
    int64_t DataOffset = 0;
    int64_t DataSize = 0;
    TWaveFormat Format;

protected:
    TWaveStream() = default;
    // Reads source bytes at pos; the count read.
    virtual int64_t SourceRead(int64_t pos, void* buffer, int64_t count);
    const uint8_t* FData = nullptr;
    int64_t FSize = 0;
};

// Over a file opened for reading (others may not write it while it plays);
// raises EFOpenError when it cannot be opened.
class TWaveFileStream : public TWaveStream {
public:
    explicit TWaveFileStream(const std::u16string& fileName);
    ~TWaveFileStream() override;

protected:
    int64_t SourceRead(int64_t pos, void* buffer, int64_t count) override;

private:
    std::unique_ptr<TFileStream> FFile;
};

class TAudioStream : public zrv::platform::TAudioVoice {
public:
    explicit TAudioStream(zrv::platform::TAudioOutput* output);
    ~TAudioStream() override;

    // A file that cannot be opened gives a wave without data.
    void LoadFile(const std::u16string& fileName);
    void LoadImage(const uint8_t* data, int64_t size);
    int64_t DataSize() const { return Wave ? Wave->DataSize : 0; }
    // True when it plays; false without data or when the output refused it.
    bool Start();
    // Moves to p (clamped to the last whole frame); a playing stream goes on from there.
    void SetPosition(int64_t p);
    void Stop();
    // Started and still sounding.
    bool IsPlaying() const;
    // Writes n bytes of what is left of the data at ReadPos, then silence
    // (128 for 8-bit waves, else 0).
    void Fill(uint8_t* out, int n);

    zrv::platform::TPcmFormat VoiceFormat() const override;
    bool Pull(uint8_t* out, int n) override;

    zrv::platform::TAudioOutput* Output;
    std::unique_ptr<TWaveStream> Wave;
    int64_t ReadPos = 0;
    int64_t PlayedPos = 0;
    bool Playing = false;
    int32_t EventId = 0;
    // The scheme's sample memory it reads, when it plays one.
    const uint8_t* SampleMemory = nullptr;

private:
    void WriteData(uint8_t* out, int n);
    void WriteSilence(uint8_t* out, int n);
};
