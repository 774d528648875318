#include "foundation/Memory.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <new>

#include "foundation/Lists.h"
#include "platform/Streams.h"

TMemory::~TMemory()
{
    if (FCapacity > 0)
        std::free(FData);
}

TMemory* TMemory::SetLength(int32_t n)
{
    if (n == FLength)
        return this;
    if (n < 0)
        throw std::bad_alloc();
    if (n == 0) {
        // A pooled work buffer keeps its storage at length 0; only the pool
        // sets that state, so every other path releases it here.
        if (FCapacity > 0)
            std::free(FData);
        FData = nullptr;
        FCapacity = 0;
        FLength = 0;
        return this;
    }
    if (FCapacity >= n) {
        FLength = n;
        return this;
    }
    int64_t cap = 64;
    while (cap < n)
        cap *= 2;
    if (cap > INT32_MAX)
        cap = INT32_MAX;
    void* p = FCapacity > 0 ? std::realloc(FData, size_t(cap)) : std::malloc(size_t(cap));
    if (!p)
        throw std::bad_alloc();
    FData = static_cast<uint8_t*>(p);
    FCapacity = int32_t(cap);
    FLength = n;
    return this;
}

void TMemory::EnsureLength(int32_t n)
{
    if (n > FLength)
        SetLength(n);
}

namespace {
int32_t CheckedSum(int32_t a, int32_t b)
{
    if (b < 0 || a > INT32_MAX - b)
        throw std::bad_alloc();
    return a + b;
}
}

uint8_t* TMemory::Extend(int32_t n)
{
    int32_t old = FLength;
    SetLength(CheckedSum(old, n));
    return FData + old;
}

void TMemory::Attach(void* block, int32_t size)
{
    SetLength(0);
    if (!block || size <= 0) {
        std::free(block);
        return;
    }
    FData = static_cast<uint8_t*>(block);
    FLength = FCapacity = size;
}

void TMemory::Assign(const TMemory* source)
{
    if (source == this)
        return;
    SetData(source->FData, source->FLength);
}

TMemory* TMemory::Clone() const
{
    TMemory* m = NewMemory();
    try {
        m->Assign(this);
    } catch (...) {
        delete m;
        throw;
    }
    return m;
}

void TMemory::SetData(const void* p, int32_t n)
{
    SetLength(n);
    if (n > 0)
        std::memmove(FData, p, size_t(n));
}

void TMemory::SetAnsiText(std::string_view s)
{
    if (s.size() > size_t(INT32_MAX))
        throw std::bad_alloc();
    SetData(s.data(), int32_t(s.size()));
}

void TMemory::SetWideText(std::u16string_view s)
{
    if (s.size() > size_t(INT32_MAX / 2))
        throw std::bad_alloc();
    SetData(s.data(), int32_t(s.size() * 2));
}

void TMemory::AddData(const void* p, int32_t n)
{
    if (n <= 0)
        return;
    // p may point into this buffer, which growth can move.
    if (p >= FData && p < FData + FLength) {
        ptrdiff_t off = static_cast<const uint8_t*>(p) - FData;
        uint8_t* dst = Extend(n);
        std::memmove(dst, FData + off, size_t(n));
        return;
    }
    std::memcpy(Extend(n), p, size_t(n));
}

void TMemory::GrowAndAdd(const void* p, int32_t n)
{
    std::memcpy(Extend(n), p, size_t(n));
}

void TMemory::AddMemory(const TMemory* other)
{
    AddData(other->FData, other->FLength);
}

void TMemory::AddAnsiText(std::string_view s)
{
    if (s.size() > size_t(INT32_MAX))
        throw std::bad_alloc();
    AddData(s.data(), int32_t(s.size()));
}

void TMemory::AddWideText(std::u16string_view s)
{
    if (s.size() > size_t(INT32_MAX / 2))
        throw std::bad_alloc();
    int32_t n = int32_t(s.size() * 2);
    if (n == 0)
        return;
    uint8_t* dst = Extend(n);
    for (char16_t c : s) {
        *dst++ = uint8_t(c);
        *dst++ = uint8_t(c >> 8);
    }
}

void TMemory::AddDoubleCR()
{
    static const uint8_t crcr[2] = {0x0D, 0x0D};
    AddData(crcr, 2);
}

void TMemory::AddWordByte(uint16_t w, uint8_t b)
{
    uint8_t v[3] = {uint8_t(w), uint8_t(w >> 8), b};
    AddData(v, 3);
}

void TMemory::AddTwoWords(uint16_t a, uint16_t b)
{
    uint8_t v[4] = {uint8_t(a), uint8_t(a >> 8), uint8_t(b), uint8_t(b >> 8)};
    AddData(v, 4);
}

void TMemory::InsertData(const void* p, int32_t pos, int32_t n)
{
    if (n <= 0)
        return;
    if (pos < 0 || pos > FLength)
        throw std::out_of_range("TMemory::InsertData");
    int32_t old = FLength;
    // Keep the source if it lies in this buffer, which growth can move.
    bool inside = p >= FData && p < FData + FLength;
    ptrdiff_t off = inside ? static_cast<const uint8_t*>(p) - FData : 0;
    SetLength(CheckedSum(old, n));
    std::memmove(FData + pos + n, FData + pos, size_t(old - pos));
    if (inside) {
        // Bytes of the source at or past pos moved up by n.
        const uint8_t* src = FData + off;
        if (off >= pos)
            src += n;
        if (off < pos && off + n > pos) {
            // The source straddles the gap: its first part is below pos, the
            // rest moved up by n.
            int32_t first = int32_t(pos - off);
            std::memmove(FData + pos, FData + off, size_t(first));
            std::memmove(FData + pos + first, FData + pos + n, size_t(n - first));
            return;
        }
        std::memmove(FData + pos, src, size_t(n));
        return;
    }
    std::memcpy(FData + pos, p, size_t(n));
}

void TMemory::DeleteData(int32_t pos, int32_t n)
{
    if (n <= 0)
        return;
    if (pos < 0 || pos > FLength || n > FLength - pos)
        throw std::out_of_range("TMemory::DeleteData");
    std::memmove(FData + pos, FData + pos + n, size_t(FLength - pos - n));
    SetLength(FLength - n);
}

namespace {
void* AllocForLoad(void* context, int64_t size)
{
    auto m = static_cast<TMemory*>(context);
    m->SetLength(int32_t(size));
    return m->Data();
}
}

void TMemory::LoadFromFile(std::u16string_view fileName)
{
    // Read into a fresh buffer so that a failure leaves this one untouched.
    TMemory tmp;
    zrv::platform::ReadWholeFile(fileName, INT32_MAX, AllocForLoad, &tmp);
    SetLength(0);
    FData = tmp.FData;
    FLength = tmp.FLength;
    FCapacity = tmp.FCapacity;
    tmp.FData = nullptr;
    tmp.FLength = tmp.FCapacity = 0;
}

bool TMemory::LoadFromFileOrEmpty(std::u16string_view fileName)
{
    try {
        LoadFromFile(fileName);
        return true;
    } catch (const EStreamError&) {
        SetLength(0);
        return false;
    }
}

void TMemory::SaveToFile(std::u16string_view fileName) const
{
    zrv::platform::WriteFileReplacing(fileName, FData, size_t(FLength));
}

// ---- creation ----

TMemory* NewMemory()
{
    return new TMemory;
}

TMemory* NewMemorySized(int32_t n)
{
    auto m = std::make_unique<TMemory>();
    m->SetLength(n);
    return m.release();
}

TMemory* NewMemoryFromText(std::u16string_view s)
{
    auto m = std::make_unique<TMemory>();
    m->SetWideText(s);
    return m.release();
}

TMemory* NewMemoryFromFile(std::u16string_view fileName)
{
    auto m = std::make_unique<TMemory>();
    m->LoadFromFile(fileName);
    return m.release();
}

TMemoryStream* NewMemoryStream()
{
    return new TMemoryStream;
}

// ---- work buffers ----

namespace {
struct WorkPool {
    TList* list = nullptr;
    bool gone = false;
    ~WorkPool()
    {
        if (list) {
            for (int i = list->Count() - 1; i >= 0; --i)
                delete list->Obj<TMemory>(i);
            delete list;
        }
        list = nullptr;
        gone = true;
    }
};

WorkPool& Work()
{
    static WorkPool pool;
    if (!pool.list && !pool.gone)
        pool.list = NewList();
    return pool;
}
}

void InitWorkBufferPool()
{
    Work();
}

TMemory* AcquireWorkBuffer()
{
    WorkPool& pool = Work();
    TMemory* m;
    if (pool.list && pool.list->Count() > 0) {
        m = pool.list->Obj<TMemory>(pool.list->Count() - 1);
        pool.list->DeleteLast();
    } else {
        m = NewMemorySized(32768);
    }
    m->FLength = 0;
    return m;
}

void ReleaseWorkBuffer(TMemory* buffer)
{
    if (!buffer)
        return;
    WorkPool& pool = Work();
    if (!pool.list) {
        delete buffer;
        return;
    }
    pool.list->Add(buffer);
}

int WorkBufferPoolCount()
{
    WorkPool& pool = Work();
    return pool.list ? pool.list->Count() : 0;
}
