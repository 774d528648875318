/*
 * Checks the file helpers that carry on until a whole transfer is done, and the little-endian
 * readers and writers. The file tests share a fixture that opens a fresh temporary file for each
 * of them.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ByteOrder.h"
#include "platform/FileIO.h"

namespace {

class FileIOTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkstemp fills in the X characters. The name is removed right
        // after opening, so the file vanishes when the descriptor is closed, even if a test fails.
        char name[] = "/tmp/zrv-fileio-XXXXXX";
        Fd = ::mkstemp(name);
        ASSERT_GE(Fd, 0);
        ::unlink(name);
    }
    void TearDown() override
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    int Fd = -1;
};

TEST_F(FileIOTest, WholeTransfersAndShortReads)
{
    const std::string text = "0123456789";
    ASSERT_EQ(WriteAll(Fd, text.data(), text.size()), 0);
    // Overwrites bytes 4 and 5 without moving the file position, which WriteAll left at 10.
    ASSERT_TRUE(PwriteAll(Fd, "AB", 2, 4));

    char buf[16] = {};
    ASSERT_TRUE(PreadAll(Fd, buf, 10, 0));
    EXPECT_EQ(std::string(buf, 10), "0123AB6789");
    // Past the end: a short read is a failure for the exact form, a count for the other.
    EXPECT_FALSE(PreadAll(Fd, buf, 4, 8));
    // Only 2 of the 10 bytes lie beyond offset 8. Asking for nothing succeeds even past the end.
    EXPECT_EQ(PreadUpTo(Fd, buf, 4, 8), 2u);
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_EQ(PreadUpTo(Fd, buf, 4, 20), 0u);
    EXPECT_TRUE(PreadAll(Fd, buf, 0, 20));

    // From the file position: whole, then what is left, then nothing.
    ASSERT_EQ(::lseek(Fd, 0, SEEK_SET), 0);
    EXPECT_EQ(ReadUpTo(Fd, buf, 6), 6);
    EXPECT_EQ(std::string(buf, 6), "0123AB");
    EXPECT_EQ(ReadUpTo(Fd, buf, 16), 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(ReadUpTo(Fd, buf, 16), 0);
}

TEST_F(FileIOTest, FailuresAreReported)
{
    ::close(Fd);
    const int closed = Fd;
    // Keeps TearDown from closing the same number again, which could by then belong to another
    // file.
    Fd = -1;
    char buf[4] = {};
    // The ways of failing differ: an errno value, false, a count of 0, or -1. PreadUpTo gives 0 at
    // the end of the file too.
    EXPECT_EQ(WriteAll(closed, "x", 1), EBADF);
    EXPECT_FALSE(PwriteAll(closed, "x", 1, 0));
    EXPECT_FALSE(PreadAll(closed, buf, 1, 0));
    EXPECT_EQ(PreadUpTo(closed, buf, 1, 0), 0u);
    EXPECT_EQ(ReadUpTo(closed, buf, 1), -1);
}

TEST(ByteOrder, FieldsAreLittleEndian)
{
    // The last byte has its top bit set, so the 64-bit value also uses the highest bit.
    const uint8_t bytes[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
    EXPECT_EQ(GetLE16(bytes), 0x0201);
    EXPECT_EQ(GetLE32(bytes), 0x04030201u);
    EXPECT_EQ(GetLE64(bytes), 0x8807060504030201ull);

    uint8_t out[8] = {};
    PutLE64(out, 0x8807060504030201ull);
    EXPECT_EQ(std::memcmp(out, bytes, 8), 0);
    PutLE16(out, 0xBEEF);
    // Written at offset 2, which is not a multiple of 4, and it must leave the two bytes before it
    // alone.
    PutLE32(out + 2, 0xDEADBEEF);
    const uint8_t want[6] = {0xEF, 0xBE, 0xEF, 0xBE, 0xAD, 0xDE};
    EXPECT_EQ(std::memcmp(out, want, 6), 0);

    std::vector<uint8_t> v;
    AppendLE16(v, 0x0201);
    AppendLE32(v, 0x06050403);
    EXPECT_EQ(v, std::vector<uint8_t>(bytes, bytes + 6));
}

} // namespace
