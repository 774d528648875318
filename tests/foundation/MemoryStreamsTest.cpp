/*
 * Checks memory and file streams: positions, sizes, the errors they raise and what ends up on
 * disk. A file stream opened with fmCreate leaves the old file in place until it is committed or
 * destroyed normally.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "foundation/Memory.h"
#include "platform/Streams.h"
#include "platform/Unicode.h"
#include "tests/support/TestSupport.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {
// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& name)
{
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
}

TEST(Streams, MemoryStreamReadWriteSeek)
{
    TMemoryStream* s = NewMemoryStream();
    EXPECT_EQ(s->Size(), 0);
    s->WriteBuffer("hello", 5);
    EXPECT_EQ(s->Position(), 5);
    // Goes from 5 back to 2, so the four bytes cover positions 2 to 5 and the size grows from 5 to
    // 6.
    s->Seek(-3, soCurrent);
    s->WriteBuffer("LLOW", 4);
    EXPECT_EQ(s->Size(), 6);
    s->SetPosition(0);
    char buf[8] = {};
    EXPECT_EQ(s->Read(buf, 8), 6);
    EXPECT_EQ(std::string(buf, 6), "heLLOW");
    EXPECT_EQ(s->Read(buf, 8), 0);
    // Read may return less than asked, even 0, but ReadBuffer throws if it cannot get everything.
    EXPECT_THROW(s->ReadBuffer(buf, 1), EReadError);
    EXPECT_THROW(s->Seek(-1, soBeginning), EStreamError);
    // The position becomes 6 + 2 = 8, and the write makes the size 9 with zeros at 6 and 7.
    s->Seek(2, soEnd); // past the end; a write fills the gap
    s->WriteBuffer("!", 1);
    EXPECT_EQ(s->Size(), 9);
    EXPECT_EQ(std::string(static_cast<char*>(s->Memory()) + 6, 3), std::string("\0\0!", 3));
    // Shrinking also pulls the position back, from 9 to 3.
    s->SetSize(3);
    EXPECT_EQ(s->Position(), 3);
    EXPECT_EQ(std::string(static_cast<char*>(s->Memory()), 3), "heL");
    s->Clear();
    EXPECT_EQ(s->Size(), 0);
    delete s;
}

TEST(Streams, FileStreamCreateReplacesOnlyWhenComplete)
{
    std::string dir = zrv::test::ScratchDir();
    std::u16string name = Utf8ToUtf16(dir + "/f.txt");
    {
        TFileStream f(name, fmCreate);
        f.WriteBuffer("first", 5);
    }
    EXPECT_EQ(ReadFile(dir + "/f.txt"), "first");

    // An exception while writing leaves the old file as it was.
    try {
        TFileStream f(name, fmCreate);
        f.WriteBuffer("partial", 7);
        // The stream is destroyed while the exception unwinds, and that must discard the new
        // content instead of putting it in place.
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ReadFile(dir + "/f.txt"), "first");

    {
        TFileStream f(name, fmCreate);
        f.WriteBuffer("second", 6);
        f.Commit();
        // Commit puts the file in place at once, while the stream still exists.
        EXPECT_EQ(ReadFile(dir + "/f.txt"), "second");
    }
    // No new files are left behind in the folder.
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);

    TFileStream r(name, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(r.Size(), 6);
    TMemoryStream m;
    // A count of 0 copies the whole source stream.
    m.CopyFrom(&r, 0);
    EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), 6), "second");
    EXPECT_THROW(TFileStream(Utf8ToUtf16(dir + "/none"), fmOpenRead), EFOpenError);
    // The folder itself is missing here, so creating fails with an error type of its own.
    EXPECT_THROW(TFileStream(Utf8ToUtf16(dir + "/no/x"), fmCreate), EFCreateError);
}

TEST(Streams, MemoryStreamFiles)
{
    std::string dir = zrv::test::ScratchDir();
    TMemoryStream m;
    m.WriteBuffer("abc", 3);
    m.SaveToFile(Utf8ToUtf16(dir + "/m.bin"));
    TMemoryStream n;
    n.LoadFromFile(Utf8ToUtf16(dir + "/m.bin"));
    EXPECT_EQ(n.Size(), 3);
    EXPECT_EQ(n.Position(), 0);
    EXPECT_EQ(std::string(static_cast<char*>(n.Memory()), 3), "abc");
    // A failed load must leave the earlier three bytes alone.
    EXPECT_THROW(n.LoadFromFile(Utf8ToUtf16(dir + "/none")), EFOpenError);
    EXPECT_EQ(n.Size(), 3);
}
