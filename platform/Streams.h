#pragma once
// Byte streams: an abstract stream, a growable memory stream and a file stream.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Object.h"

// Failures of streams; the message carries the system's reason.
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// File stream modes: one access mode or fmCreate, or-ed with one share mode.
// Share modes other than fmShareDenyWrite are accepted and ignored.
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;
constexpr uint16_t fmCreate = 0xFF00;

class TStream : public TObject {
public:
    // Both return the number of bytes moved, which may be fewer than asked.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t Position();
    void SetPosition(int64_t pos);
    virtual int64_t Size();
    virtual void SetSize(int64_t size) = 0;

    // Read or write exactly count bytes or raise EReadError / EWriteError.
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);
    // Copies count bytes from source (count 0: all of source from its start).
    int64_t CopyFrom(TStream* source, int64_t count);
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;
    ~TMemoryStream() override;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FSize; }
    void SetSize(int64_t size) override;

    void Clear();
    void* Memory() const { return FMemory; }
    void LoadFromStream(TStream* stream);
    void SaveToStream(TStream* stream);
    void LoadFromFile(std::u16string_view fileName);
    void SaveToFile(std::u16string_view fileName);

private:
    void SetCapacity(int64_t capacity);

    uint8_t* FMemory = nullptr;
    int64_t FSize = 0;
    int64_t FPosition = 0;
    int64_t FCapacity = 0;
};

// fmCreate writes a new file beside the target that replaces it when the
// stream is destroyed (a write failure leaves the old file in place).
class TFileStream : public TStream {
public:
    TFileStream(std::u16string_view fileName, uint16_t mode);
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
    ~TFileStream() override;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;

    // For fmCreate: flushes and renames the new file over the target; raises
    // EWriteError when that fails. The destructor calls it when not yet done.
    void Commit();
    const std::string& FileName() const { return FPath; }
    int Handle() const { return FFd; }

private:
    std::string FPath;     // target, UTF-8
    std::string FTempPath; // new file while writing with fmCreate
    int FFd = -1;
    int FUncaught = 0;     // exceptions in flight when created
    bool FFailed = false;
};

namespace zrv::platform {

// Reads a whole file into the block that alloc(context, size) returns;
// raises EFOpenError or EReadError. Files longer than maxSize raise
// EReadError before alloc is called.
void ReadWholeFile(std::u16string_view fileName, int64_t maxSize,
                   void* (*alloc)(void* context, int64_t size), void* context);
// Whether the file exists and can be opened for reading.
bool FileReadable(std::u16string_view fileName);

// Writes data to a new file in the target's folder and renames it over the
// target once complete; raises EFCreateError / EWriteError and then leaves
// the old file untouched. A new file gets newFileMode (less the umask); a
// replaced one keeps its own permission bits.
void WriteFileReplacing(std::u16string_view fileName, const void* data, size_t size, unsigned newFileMode = 0666);

}
