#pragma once
// The program's growable byte buffer and the pool of large work buffers.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/Object.h"

class TMemoryStream;

class TMemory : public TObject {
public:
    TMemory() = default;
    TMemory(const TMemory&) = delete;
    TMemory& operator=(const TMemory&) = delete;
    ~TMemory() override;

    uint8_t* Data() const { return FData; }
    int32_t Length() const { return FLength; }
    int32_t Capacity() const { return FCapacity; }
    // The content seen as UTF-16 code units (Length() / 2 of them).
    char16_t* Chars() const { return reinterpret_cast<char16_t*>(FData); }
    std::u16string_view WideText() const { return {Chars(), size_t(FLength) / 2}; }
    std::string_view AnsiText() const { return {reinterpret_cast<const char*>(FData), size_t(FLength)}; }

    // Lengths and positions are byte counts. Growth that fails raises
    // std::bad_alloc and leaves the buffer as it was.
    TMemory* SetLength(int32_t n);
    void EnsureLength(int32_t n);
    uint8_t* Extend(int32_t n);
    // Takes over a block from malloc; the buffer frees it.
    void Attach(void* block, int32_t size);
    void Clear() { SetLength(0); }
    virtual void Assign(const TMemory* source);
    TMemory* Clone() const;

    void SetData(const void* p, int32_t n);
    void SetAnsiText(std::string_view s);
    void SetWideText(std::u16string_view s);
    void AddData(const void* p, int32_t n);
    void AddMemory(const TMemory* other);
    void AddAnsiText(std::string_view s);
    void AddWideText(std::u16string_view s);

    // Per-character appends write in place while the capacity suffices.
    void AddByte(uint8_t b)
    {
        if (FLength < FCapacity) {
            FData[FLength++] = b;
            return;
        }
        GrowAndAdd(&b, 1);
    }
    void AddWord(uint16_t w)
    {
        uint8_t le[2] = {uint8_t(w), uint8_t(w >> 8)};
        if (FLength <= FCapacity - 2) {
            std::memcpy(FData + FLength, le, 2);
            FLength += 2;
            return;
        }
        GrowAndAdd(le, 2);
    }
    void AddInt(int32_t v)
    {
        uint32_t u = uint32_t(v);
        uint8_t le[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
        if (FLength <= FCapacity - 4) {
            std::memcpy(FData + FLength, le, 4);
            FLength += 4;
            return;
        }
        GrowAndAdd(le, 4);
    }
    void AddDoubleCR();
    void AddWordByte(uint16_t w, uint8_t b);
    void AddTwoWords(uint16_t a, uint16_t b);

    void InsertData(const void* p, int32_t pos, int32_t n);
    void DeleteData(int32_t pos, int32_t n);

    // Replaces the content by the whole file; raises EFOpenError or
    // EReadError (also for files longer than 2 GiB - 1) and then leaves the
    // buffer as it was.
    void LoadFromFile(std::u16string_view fileName);
    // For callers to whom a missing or unreadable file is an empty one:
    // returns false and leaves the buffer empty then.
    bool LoadFromFileOrEmpty(std::u16string_view fileName);
    // Writes the content to a new file that replaces the old one when
    // complete; raises EFCreateError or EWriteError.
    void SaveToFile(std::u16string_view fileName) const;

private:
    friend TMemory* AcquireWorkBuffer();
    void GrowAndAdd(const void* p, int32_t n);

    uint8_t* FData = nullptr;
    int32_t FLength = 0;
    int32_t FCapacity = 0;
};

TMemory* NewMemory();
TMemory* NewMemorySized(int32_t n);
TMemory* NewMemoryFromText(std::u16string_view s);
TMemory* NewMemoryFromFile(std::u16string_view fileName);
TMemoryStream* NewMemoryStream();

// Large scratch buffers that writers borrow and give back (last in, first
// out); a borrowed buffer starts at length 0 with its capacity kept.
TMemory* AcquireWorkBuffer();
void ReleaseWorkBuffer(TMemory* buffer);
int WorkBufferPoolCount();
