#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/CompoundFile.h"
#include "platform/Unicode.h"
#include "tests/support/TestSupport.h"

using namespace zrv::platform;

namespace {

std::vector<uint8_t> LoadFixture(const std::string& name)
{
    std::ifstream f(zrv::test::DataPath("native/" + name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

std::u16string U(const std::string& s) { return Utf8ToUtf16(s); }

std::vector<uint8_t> Pattern(size_t n, int mul)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t((i * size_t(mul)) & 0xFF);
    return v;
}

}

TEST(CompoundFile, ListsStreamsOfFixture)
{
    std::string err;
    auto cf = CompoundFile::OpenFile(U(zrv::test::DataPath("native/cfb/simple.cfb")), &err);
    ASSERT_TRUE(cf) << err;
    // The same list the olefile module gives, in the format's sibling order.
    std::vector<std::u16string> expected = {u"Big", u"Alpha", u"Empty", u"Storage1/Inner", u"Storage1/Deeper/Leaf",
                                            u"\x05SummaryInformation"};
    auto paths = cf->StreamPaths();
    std::sort(paths.begin(), paths.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);
}

TEST(CompoundFile, ReadsSmallLargeEmptyAndNestedStreams)
{
    auto bytes = LoadFixture("cfb/simple.cfb");
    auto cf = CompoundFile::OpenMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(cf);
    std::vector<uint8_t> out;
    int alpha = cf->Find(u"alpha"); // names compare without case
    ASSERT_GE(alpha, 0);
    ASSERT_TRUE(cf->ReadStream(alpha, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "hello compound world");

    int big = cf->Find(u"Big");
    ASSERT_TRUE(cf->ReadStream(big, out));
    EXPECT_EQ(out, Pattern(10000, 7));
    // A read across sector boundaries in the middle of the stream.
    uint8_t part[700];
    ASSERT_EQ(cf->ReadAt(big, 1000, part, sizeof part), 700);
    EXPECT_TRUE(std::equal(part, part + 700, out.begin() + 1000));
    EXPECT_EQ(cf->ReadAt(big, 9990, part, sizeof part), 10);
    EXPECT_EQ(cf->ReadAt(big, 20000, part, sizeof part), 0);

    ASSERT_TRUE(cf->ReadStream(cf->Find(u"Empty"), out));
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(cf->ReadStream(cf->Find(u"Storage1/Deeper/Leaf"), out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "leaf");
    ASSERT_TRUE(cf->ReadStream(cf->Find(u"Storage1/Inner"), out));
    EXPECT_EQ(out.size(), 170u);
    EXPECT_EQ(cf->Find(u"Storage1/Missing"), -1);
    EXPECT_EQ(cf->Find(u"Alpha/Nothing"), -1);
    // A storage is not a stream.
    EXPECT_FALSE(cf->ReadStream(cf->Find(u"Storage1"), out));
}

TEST(CompoundFile, ReadsVersion4)
{
    auto bytes = LoadFixture("cfb/version4.cfb");
    auto cf = CompoundFile::OpenMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(cf);
    EXPECT_EQ(cf->MajorVersion(), 4);
    std::vector<uint8_t> out;
    ASSERT_TRUE(cf->ReadStream(cf->Find(u"Big"), out));
    EXPECT_EQ(out, Pattern(10000, 7));
}

TEST(CompoundFile, SummaryInformationProperties)
{
    auto bytes = LoadFixture("cfb/simple.cfb");
    auto cf = CompoundFile::OpenMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(cf);
    std::vector<uint8_t> out;
    ASSERT_TRUE(cf->ReadStream(cf->Find(u"\x05SummaryInformation"), out));
    std::vector<OlePropertySection> sections;
    ASSERT_TRUE(ReadPropertySet(out.data(), out.size(), sections));
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(0, std::memcmp(sections[0].Fmtid, FMTID_SummaryInformation, 16));
    EXPECT_EQ(sections[0].CodePage, 1252);
    ASSERT_TRUE(sections[0].Get(2));
    EXPECT_EQ(sections[0].Get(2)->Text, u"A title");
    ASSERT_TRUE(sections[0].Get(4));
    EXPECT_EQ(sections[0].Get(4)->Text, u"Author \u00e9");
    ASSERT_TRUE(sections[0].Get(14));
    EXPECT_EQ(sections[0].Get(14)->Int, 7);
    ASSERT_TRUE(sections[0].Get(13));
    EXPECT_EQ(uint64_t(sections[0].Get(13)->Int), 0x01D0000000000000ull);
    EXPECT_EQ(sections[0].Get(99), nullptr);

    // Every cut of the stream either parses or fails; it never reads past the end.
    for (size_t n = 0; n < out.size(); ++n) {
        std::vector<uint8_t> cut(out.begin(), out.begin() + long(n));
        std::vector<OlePropertySection> s;
        ReadPropertySet(cut.data(), cut.size(), s);
    }
}

TEST(CompoundFile, PropertySetRoundTrip)
{
    std::vector<OlePropertyValue> values(4);
    values[0].Id = 2, values[0].Type = VT_LPSTR, values[0].Text = u"Caf\u00e9";
    values[1].Id = 4, values[1].Type = VT_LPWSTR, values[1].Text = u"\u0416\u0443\u043a";
    values[2].Id = 14, values[2].Type = VT_I4, values[2].Int = -5;
    values[3].Id = 12, values[3].Type = VT_FILETIME, values[3].Int = 0x0123456789ABCDEF;
    auto bytes = BuildPropertySet(FMTID_SummaryInformation, values);
    std::vector<OlePropertySection> sections;
    ASSERT_TRUE(ReadPropertySet(bytes.data(), bytes.size(), sections));
    ASSERT_EQ(sections.size(), 1u);
    for (const auto& v : values) {
        const OlePropertyValue* got = sections[0].Get(v.Id);
        ASSERT_TRUE(got) << v.Id;
        EXPECT_EQ(got->Type, v.Type);
        EXPECT_EQ(got->Text, v.Text);
        EXPECT_EQ(got->Int, v.Int);
    }
}

TEST(CompoundFile, DamagedFilesFailCleanly)
{
    struct Case {
        const char* file;
        bool opens;        // the header and directory are sound
        const char16_t* badStream; // a stream whose chain is damaged
    } cases[] = {
        {"cfb/truncated.cfb", false, nullptr},
        {"cfb/cyclic_fat.cfb", true, u"Big"},
        {"cfb/sector_past_end.cfb", true, u"Big"},
        {"cfb/directory_loop.cfb", false, nullptr},
        {"cfb/huge_fat_count.cfb", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto bytes = LoadFixture(c.file);
        ASSERT_FALSE(bytes.empty());
        std::string err;
        auto cf = CompoundFile::OpenMemory(bytes.data(), bytes.size(), &err);
        EXPECT_EQ(bool(cf), c.opens) << err;
        if (!cf) {
            EXPECT_FALSE(err.empty());
            continue;
        }
        std::vector<uint8_t> out;
        EXPECT_FALSE(cf->ReadStream(cf->Find(c.badStream), out));
        uint8_t buf[16];
        EXPECT_EQ(cf->ReadAt(cf->Find(c.badStream), 0, buf, sizeof buf), -1);
        // The undamaged streams still read.
        EXPECT_TRUE(cf->ReadStream(cf->Find(u"Alpha"), out));
    }
}

TEST(CompoundFile, EveryTruncationFailsOrReadsWithinBounds)
{
    auto bytes = LoadFixture("cfb/simple.cfb");
    for (size_t n = 0; n <= bytes.size(); n += 97) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
        auto cf = CompoundFile::OpenMemory(cut.data(), cut.size());
        if (!cf) continue;
        std::vector<uint8_t> out;
        for (const auto& p : cf->StreamPaths()) cf->ReadStream(cf->Find(p), out);
    }
    EXPECT_FALSE(CompoundFile::OpenMemory(nullptr, 0));
    EXPECT_FALSE(CompoundFile::OpenMemory(bytes.data(), 511));
}

TEST(CompoundFile, WriterOutputReadsBack)
{
    // Small (mini stream), exactly-at-cutoff, large, empty and nested streams,
    // and enough siblings for a tree several levels deep.
    CompoundFileWriter w;
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> streams = {
        {u"WordDocument", Pattern(5000, 3)}, {u"1Table", Pattern(4096, 5)}, {u"Data", Pattern(4095, 11)},
        {u"Empty", {}}, {u"ObjectPool/_1/\x01Ole", Pattern(20, 1)}, {u"ObjectPool/_1/\x03ObjInfo", Pattern(6, 2)},
    };
    for (int i = 0; i < 20; ++i) streams.push_back({U("S" + std::to_string(i)), Pattern(size_t(i * 37), i + 1)});
    for (auto& [p, d] : streams) w.AddStream(p, d.data(), d.size());
    auto file = w.Build();
    ASSERT_EQ(file.size() % 512, 0u);
    auto cf = CompoundFile::OpenMemory(file.data(), file.size());
    ASSERT_TRUE(cf);
    EXPECT_EQ(cf->StreamPaths().size(), streams.size());
    for (auto& [p, d] : streams) {
        std::vector<uint8_t> out;
        int e = cf->Find(p);
        ASSERT_GE(e, 0);
        ASSERT_TRUE(cf->ReadStream(e, out));
        EXPECT_EQ(out, d);
    }
    // Saved to disk and checked by signature.
    std::u16string path = U(zrv::test::ScratchDir() + "/w.cfb");
    ASSERT_TRUE(w.Save(path));
    EXPECT_TRUE(StgIsStorageFile(path));
    EXPECT_FALSE(StgIsStorageFile(U(zrv::test::DataPath("native/cfb"))));
}

TEST(CompoundFile, WriterNeedsDifatBeyond109FatSectors)
{
    // 109 FAT sectors map 109 * 128 sectors; a larger file needs DIFAT sectors.
    std::vector<uint8_t> big = Pattern(109u * 128u * 512u + 4096u, 13);
    CompoundFileWriter w;
    w.AddStream(u"Huge", big.data(), big.size());
    auto file = w.Build();
    ASSERT_GT(file.size(), 109u * 128u * 512u);
    auto cf = CompoundFile::OpenMemory(file.data(), file.size());
    ASSERT_TRUE(cf);
    std::vector<uint8_t> out;
    ASSERT_TRUE(cf->ReadStream(cf->Find(u"Huge"), out));
    EXPECT_TRUE(out == big);
}
