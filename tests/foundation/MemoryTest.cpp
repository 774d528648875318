/*
 * Checks TMemory, a growing byte buffer with typed appends, edits in the middle and whole-file
 * loading and saving, and the pool of work buffers built on it. Capacity goes up in powers of two
 * from 64 and is given back when the length becomes 0, except in work buffers, which keep their
 * storage for reuse. Several tests check that a refused or failed operation leaves the content as
 * it was. Files are written and read back with plain streams, independent of the code under test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "foundation/Memory.h"
#include "platform/Streams.h"
#include "platform/Unicode.h"
#include "tests/support/TestSupport.h"

using zrv::platform::Utf8ToUtf16;

namespace {

std::u16string Scratch(const char* name)
{
    return Utf8ToUtf16(zrv::test::ScratchDir() + "/" + name);
}

void WriteFile(const std::u16string& name, const std::string& bytes)
{
    std::ofstream f(zrv::platform::Utf16ToUtf8(name), std::ios::binary);
    f << bytes;
}

std::string ReadFile(const std::u16string& name)
{
    std::ifstream f(zrv::platform::Utf16ToUtf8(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}

// The capacity is the smallest power of two, at least 64, that holds the length. The cases sit on
// both sides of the steps: 64 stays at 64, 65 needs 128.
TEST(Memory, CapacityFollowsPowersOfTwoFrom64)
{
    struct Case {
        int32_t length;
        int32_t capacity;
    } cases[] = {{1, 64}, {63, 64}, {64, 64}, {65, 128}, {128, 128}, {1000, 1024},
                 {32768, 32768}, {32769, 65536}, {65536, 65536}};
    for (auto c : cases) {
        TMemory m;
        m.SetLength(c.length);
        EXPECT_EQ(m.Length(), c.length);
        EXPECT_EQ(m.Capacity(), c.capacity) << "length " << c.length;
    }
}

TEST(Memory, CapacityNeverShrinksUntilLengthZero)
{
    TMemory m;
    EXPECT_EQ(m.Length(), 0);
    EXPECT_EQ(m.Capacity(), 0);
    m.AddByte(7);
    EXPECT_EQ(m.Length(), 1);
    EXPECT_EQ(m.Capacity(), 64);
    m.SetLength(64);
    m.SetLength(10);
    EXPECT_EQ(m.Capacity(), 64);
    m.SetLength(1000);
    m.SetLength(1);
    // The length went from 1000 to 1, yet the 1024 bytes stay, and so does the byte written first.
    EXPECT_EQ(m.Capacity(), 1024);
    EXPECT_EQ(m.Data()[0], 7);
    // Length 0 is the one length that frees the storage, after which Data is null and growth
    // starts again at 64.
    m.SetLength(0);
    EXPECT_EQ(m.Capacity(), 0);
    EXPECT_EQ(m.Data(), nullptr);
    m.AddByte(1);
    EXPECT_EQ(m.Capacity(), 64);
}

TEST(Memory, GrowthKeepsContent)
{
    TMemory m;
    // The pattern differs between neighboring bytes, so a byte lost or moved in one of the
    // reallocations up to 8192 would show.
    for (int i = 0; i < 5000; ++i)
        m.AddByte(uint8_t(i * 7));
    ASSERT_EQ(m.Length(), 5000);
    EXPECT_EQ(m.Capacity(), 8192);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(m.Data()[i], uint8_t(i * 7)) << i;
}

TEST(Memory, AppendUpToCapacityWritesInPlace)
{
    TMemory m;
    m.SetLength(62);
    const uint8_t* before = m.Data();
    // 62 + 2 is exactly 64, so the word still fits and the storage may not move. The next byte
    // needs 65 and doubles the capacity.
    m.AddWord(0xABCD);
    EXPECT_EQ(m.Data(), before);
    EXPECT_EQ(m.Length(), 64);
    EXPECT_EQ(m.Capacity(), 64);
    EXPECT_EQ(m.Data()[62], 0xCD);
    EXPECT_EQ(m.Data()[63], 0xAB);
    m.AddByte(1);
    EXPECT_EQ(m.Capacity(), 128);
    EXPECT_EQ(m.Data()[62], 0xCD);
    EXPECT_EQ(m.Data()[64], 1);
}

TEST(Memory, AppendsAreLittleEndian)
{
    TMemory m;
    m.AddByte(0x11);
    m.AddWord(0x2233);
    m.AddInt(int32_t(0x8899AABB));
    m.AddDoubleCR();
    m.AddWordByte(0x4455, 0x66);
    m.AddTwoWords(0x0102, 0x0304);
    m.AddAnsiText("ab");
    m.AddWideText(u"\u20AC");
    // Words and integers are stored low byte first, while AddTwoWords keeps its arguments in
    // order: 0x0102 gives 02 01, then 0x0304 gives 04 03. The texts add no terminating zero, which
    // makes 20 bytes in all.
    const uint8_t want[] = {0x11, 0x33, 0x22, 0xBB, 0xAA, 0x99, 0x88, 0x0D, 0x0D, 0x55, 0x44,
                            0x66, 0x02, 0x01, 0x04, 0x03, 'a',  'b',  0xAC, 0x20};
    ASSERT_EQ(m.Length(), int32_t(sizeof want));
    EXPECT_EQ(0, std::memcmp(m.Data(), want, sizeof want));
}

TEST(Memory, AddIntAtCapacityEdge)
{
    // 61 + 4 does not fit 64: the value must go through growth whole.
    TMemory m;
    m.SetLength(61);
    m.AddInt(0x04030201);
    EXPECT_EQ(m.Capacity(), 128);
    EXPECT_EQ(m.Data()[61], 1);
    // The last byte of the value lies at 64, just past the old storage.
    EXPECT_EQ(m.Data()[64], 4);
}

TEST(Memory, InsertAndDelete)
{
    TMemory m;
    m.SetAnsiText("abcdef");
    // The arguments are source, position and count. A position equal to the length is allowed.
    m.InsertData("XY", 6, 2); // at the end: an append
    EXPECT_EQ(m.AnsiText(), "abcdefXY");
    m.InsertData("01", 0, 2); // prepend
    EXPECT_EQ(m.AnsiText(), "01abcdefXY");
    m.InsertData("-", 4, 1);
    EXPECT_EQ(m.AnsiText(), "01ab-cdefXY");
    // Position and count: from "01ab-cdefXY" the three characters "ab-" go.
    m.DeleteData(2, 3);
    EXPECT_EQ(m.AnsiText(), "01cdefXY");
    // Deleting everything is the same as setting length 0, so the storage goes too.
    m.DeleteData(0, m.Length());
    EXPECT_EQ(m.Length(), 0);
    EXPECT_EQ(m.Capacity(), 0);
}

TEST(Memory, InsertFromItsOwnContent)
{
    // Sources below, at and straddling the insertion point, and growth that
    // moves the storage while copying.
    struct Case {
        int32_t off, pos, n;
        const char* want;
    } cases[] = {
        {0, 6, 3, "abcdefabc"},
        {0, 0, 2, "ababcdef"},
        {3, 1, 2, "adebcdef"},
        {1, 3, 4, "abcbcdedef"},
    };
    for (auto c : cases) {
        TMemory m;
        m.SetAnsiText("abcdef");
        m.SetLength(64); // no spare room: the insertion reallocates
        m.SetLength(6);
        m.InsertData(m.Data() + c.off, c.pos, c.n);
        m.SetLength(m.Length()); // no-op
        EXPECT_EQ(m.AnsiText(), std::string_view(c.want)) << c.off << " " << c.pos << " " << c.n;
    }
    TMemory big;
    big.SetLength(64);
    for (int i = 0; i < 64; ++i)
        big.Data()[i] = uint8_t(i);
    // Growing may move the block that the source pointer points into, so the old bytes must stay
    // readable until they are copied.
    big.AddData(big.Data(), 64); // grows to 128 while reading itself
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(big.Data()[i], uint8_t(i % 64));
}

TEST(Memory, OutOfRangeEditsAreRefused)
{
    TMemory m;
    m.SetAnsiText("abc");
    // Position 3 would append, 4 lies beyond the end.
    EXPECT_THROW(m.InsertData("x", 4, 1), std::out_of_range);
    // 2 + 2 is 4, one more than the length.
    EXPECT_THROW(m.DeleteData(2, 2), std::out_of_range);
    EXPECT_THROW(m.DeleteData(-1, 1), std::out_of_range);
    EXPECT_EQ(m.AnsiText(), "abc");
}

TEST(Memory, FailedGrowthLeavesBufferUnchanged)
{
    TMemory m;
    m.SetAnsiText("keep");
    EXPECT_THROW(m.SetLength(-1), std::bad_alloc);
    // 4 + INT32_MAX does not fit 32 bits, so the sum must be caught before it wraps to a negative
    // length.
    EXPECT_THROW(m.Extend(INT32_MAX), std::bad_alloc);
    EXPECT_EQ(m.AnsiText(), "keep");
    EXPECT_EQ(m.Capacity(), 64);
}

TEST(Memory, AssignCloneAndSetData)
{
    TMemory a, empty;
    a.SetWideText(u"h\u00E9llo");
    // Lengths are in bytes: five UTF-16 units make 10.
    EXPECT_EQ(a.Length(), 10);
    EXPECT_EQ(a.WideText(), u"h\u00E9llo");
    TMemory* c = a.Clone();
    // The clone has storage of its own, so changing it leaves the source alone.
    EXPECT_NE(c->Data(), a.Data());
    EXPECT_EQ(c->WideText(), u"h\u00E9llo");
    // Assigning an empty buffer frees the storage, just as length 0 does.
    c->Assign(&empty);
    EXPECT_EQ(c->Length(), 0);
    EXPECT_EQ(c->Capacity(), 0);
    delete c;

    TMemory* t = NewMemoryFromText(u"ab");
    EXPECT_EQ(t->Length(), 4);
    EXPECT_EQ(t->Data()[0], 'a');
    EXPECT_EQ(t->Data()[1], 0);
    t->AddMemory(&a);
    EXPECT_EQ(t->WideText(), u"abh\u00E9llo");
    delete t;

    TMemory* s = NewMemorySized(100);
    EXPECT_EQ(s->Length(), 100);
    EXPECT_EQ(s->Capacity(), 128);
    // EnsureLength raises the length but does not lower it.
    s->EnsureLength(50);
    EXPECT_EQ(s->Length(), 100);
    s->EnsureLength(101);
    EXPECT_EQ(s->Length(), 101);
    // Returns the address of the first new byte, at the old length 101. It should be used before
    // the buffer grows again, as growth can move the storage.
    uint8_t* tail = s->Extend(3);
    EXPECT_EQ(tail, s->Data() + 101);
    EXPECT_EQ(s->Length(), 104);
    delete s;
}

TEST(Memory, AttachTakesTheBlockOver)
{
    TMemory m;
    m.SetAnsiText("old");
    // Attach takes ownership, so the block must come from malloc and the test does not free it.
    auto block = static_cast<uint8_t*>(std::malloc(10));
    std::memcpy(block, "0123456789", 10);
    m.Attach(block, 10);
    EXPECT_EQ(m.Data(), block);
    EXPECT_EQ(m.Length(), 10);
    // The capacity is the block's own size, not a power of two. The next growth returns to the
    // usual steps, and 11 bytes give 64.
    EXPECT_EQ(m.Capacity(), 10);
    m.AddByte('x'); // grows past the block's own size
    EXPECT_EQ(m.Capacity(), 64);
    EXPECT_EQ(m.AnsiText(), "0123456789x");
}

TEST(Memory, WorkBuffersComeBackLastInFirstOut)
{
    // Drain whatever earlier tests left in the pool.
    std::vector<TMemory*> held;
    // With the pool empty, the order checked below depends on a and b alone, and the first buffer
    // is a new one.
    while (WorkBufferPoolCount() > 0)
        held.push_back(AcquireWorkBuffer());

    TMemory* a = AcquireWorkBuffer();
    EXPECT_EQ(a->Length(), 0);
    EXPECT_EQ(a->Capacity(), 32768);
    // Needs more than 32768 and grows to 65536, which later tells this buffer from a new one.
    a->SetLength(40000);
    TMemory* b = AcquireWorkBuffer();
    ReleaseWorkBuffer(a);
    ReleaseWorkBuffer(b);
    EXPECT_EQ(AcquireWorkBuffer(), b);
    TMemory* again = AcquireWorkBuffer();
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->Length(), 0);
    // The release set the length to 0 but kept the grown storage, so the next user need not
    // allocate it again.
    EXPECT_EQ(again->Capacity(), 65536);
    again->AddByte(1); // storage kept at length 0
    EXPECT_EQ(again->Capacity(), 65536);
    ReleaseWorkBuffer(again);
    ReleaseWorkBuffer(b);
    for (TMemory* m : held)
        ReleaseWorkBuffer(m);
}

TEST(Memory, LoadFromFile)
{
    auto name = Scratch("data.bin");
    // The length is given because the bytes contain a zero, where a plain string would end.
    std::string bytes("\x01\x00\xFFxyz", 6);
    WriteFile(name, bytes);
    TMemory m;
    m.LoadFromFile(name);
    EXPECT_EQ(m.AnsiText(), bytes);

    auto empty = Scratch("empty.bin");
    WriteFile(empty, "");
    // An empty file replaces the earlier content and frees the storage.
    m.LoadFromFile(empty);
    EXPECT_EQ(m.Length(), 0);
    EXPECT_EQ(m.Capacity(), 0);

    TMemory* f = NewMemoryFromFile(name);
    EXPECT_EQ(f->AnsiText(), bytes);
    delete f;
}

TEST(Memory, LoadFromMissingFileReportsAndKeepsContent)
{
    TMemory m;
    m.SetAnsiText("before");
    EXPECT_THROW(m.LoadFromFile(Scratch("missing.bin")), EFOpenError);
    EXPECT_EQ(m.AnsiText(), "before");
    // A folder is refused with the same error as a missing file.
    EXPECT_THROW(m.LoadFromFile(Utf8ToUtf16(zrv::test::ScratchDir())), EFOpenError);
    EXPECT_THROW(NewMemoryFromFile(Scratch("missing.bin")), EFOpenError);

    // This variant reports failure by its result, and it drops the old content instead of keeping
    // it.
    EXPECT_FALSE(m.LoadFromFileOrEmpty(Scratch("missing.bin")));
    EXPECT_EQ(m.Length(), 0);
    EXPECT_EQ(m.Capacity(), 0);
}

TEST(Memory, LoadRefusesFilesBeyond32Bits)
{
    auto name = Scratch("huge.bin");
    {
        std::ofstream f(zrv::platform::Utf16ToUtf8(name), std::ios::binary);
    }
    // A sparse file: no disk space is used.
    ASSERT_EQ(0, truncate(zrv::platform::Utf16ToUtf8(name).c_str(), int64_t(INT32_MAX) + 1));
    TMemory m;
    m.SetAnsiText("kept");
    EXPECT_THROW(m.LoadFromFile(name), EReadError);
    // The size has to be refused before the buffer is touched.
    EXPECT_EQ(m.AnsiText(), "kept");
}

TEST(Memory, SaveToFileReplacesWhole)
{
    auto name = Scratch("out.bin");
    // The old file is longer than the new content, so leftover bytes would show.
    WriteFile(name, "a much longer old content");
    chmod(zrv::platform::Utf16ToUtf8(name).c_str(), 0640);
    TMemory m;
    m.SetAnsiText("new");
    m.SaveToFile(name);
    EXPECT_EQ(ReadFile(name), "new");
    struct stat st;
    ASSERT_EQ(0, stat(zrv::platform::Utf16ToUtf8(name).c_str(), &st));
    // The replaced file keeps the access rights of the old one, set explicitly above so that the
    // umask plays no part.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    TMemory empty;
    // An empty buffer has no storage, but saving it must still leave an empty file and not the old
    // content.
    empty.SaveToFile(name);
    EXPECT_EQ(ReadFile(name), "");

    EXPECT_THROW(m.SaveToFile(Scratch("no/such/folder/x.bin")), EFCreateError);
}
