/*
 * Writes ZIP archives with ZipFolder and TZipFile, reads them back through TUnpackedZip, and
 * checks both against the raw bytes and outside programs. ReadCentral decodes the directory on its
 * own, so a mistake shared by writer and reader still shows. For input that the writer does not
 * produce, tests patch header fields in place or build archives by hand in StreamedArchive. The
 * reader lists names with a caller's prefix in front, and the same prefixed name is then used to
 * look up and extract. Hooks for messages and progress are global and have to be put back after a
 * test.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/DocDeps.h"
#include "formats/markup/XML.h"
#include "formats/markup/Zip.h"
#include "platform/Unicode.h"
#include "tests/formats/markup/MarkupTestUtil.h"
#include "tests/support/TestSupport.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;
using namespace zrv::test;
namespace fs = std::filesystem;

namespace {

// One central directory record, with the fields in the file's own units: DOS time and date, and
// localOffset counted from the start of the archive.
struct CentralEntry {
    std::string name;
    uint16_t flags, method, time, date;
    uint32_t crc, compressed, size, localOffset, attributes;
};

// The central directory as written, read independently of the unit.
std::vector<CentralEntry> ReadCentral(const std::string& zip)
{
    std::vector<CentralEntry> out;
    // The end record takes 22 bytes when there is no archive comment. Anything shorter gives an
    // empty list, which the callers' count checks then report.
    if (zip.size() < 22)
        return out;
    // Takes the end record to be the last 22 bytes, so the helper suits only archives without a
    // comment. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    const size_t end = zip.size() - 22;
    EXPECT_EQ(Le32(zip, end), 0x06054B50u);
    const uint16_t count = Le16(zip, end + 10);
    EXPECT_EQ(Le16(zip, end + 8), count);
    size_t pos = Le32(zip, end + 16);
    // The directory must end exactly where the end record starts: its offset plus its length is
    // the end record's position.
    EXPECT_EQ(pos + Le32(zip, end + 12), end);
    for (uint16_t i = 0; i < count; ++i) {
        EXPECT_EQ(Le32(zip, pos), 0x02014B50u);
        CentralEntry e;
        e.flags = Le16(zip, pos + 8);
        e.method = Le16(zip, pos + 10);
        e.time = Le16(zip, pos + 12);
        e.date = Le16(zip, pos + 14);
        e.crc = Le32(zip, pos + 16);
        e.compressed = Le32(zip, pos + 20);
        e.size = Le32(zip, pos + 24);
        e.attributes = Le32(zip, pos + 38);
        e.localOffset = Le32(zip, pos + 42);
        const uint16_t n = Le16(zip, pos + 28);
        e.name = zip.substr(pos + 46, n);
        out.push_back(e);
        // A record is 46 fixed bytes followed by name, extra field and comment, whose lengths
        // stand at 28, 30 and 32. Leaving one out would put the next signature check in the wrong
        // place.
        pos += 46 + n + Le16(zip, pos + 30) + Le16(zip, pos + 32);
    }
    return out;
}

// A reader over a file, with the handle it needs kept open.
struct Reader {
    int fd = -1;
    std::unique_ptr<TUnpackedZip> zip;
    Reader(const std::string& path, const std::string& prefix = "")
    {
        // A file that cannot be opened leaves fd at -1, which the reader takes as an archive with
        // no entries.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        zip = std::make_unique<TUnpackedZip>(fd, Utf8ToUtf16(prefix));
    }
    ~Reader()
    {
        // The reader goes before its handle is closed. Left to the member destructors, it would be
        // destroyed after the body, with the descriptor already closed.
        zip.reset();
        if (fd >= 0)
            ::close(fd);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> v;
        for (int i = 0; i < zip->Count(); ++i)
            v.push_back(Utf16ToUtf8(zip->Strings(i)));
        return v;
    }
};

std::u16string U(const std::string& s)
{
    return Utf8ToUtf16(s);
}

// The unit's hooks back at their initial values after every test.
class ZipTest : public ::testing::Test {
protected:
    // Only the ZIP hooks are reset here. A test that changes DocServices has to save and restore
    // it itself.
    void TearDown() override { ZipUiHooks = TZipUiHooks{}; }
};

// The hook lambdas capture nothing and record into these two lists. They outlive a test, so a test
// that uses one clears it first.
std::vector<std::string> gErrors;
std::vector<std::string> gEvents;

} // namespace

// 0xCBF43926 is the standard check value of CRC-32 for the digits 1 to 9. The last line feeds the
// result for "1234" back in with "56789" and must reach the same value, so callers can pass a
// finished CRC as the start of the next piece.
TEST(ZipCrc, KnownValuesAndContinuation)
{
    EXPECT_EQ(UpdateCrc32(0, "", 0), 0u);
    EXPECT_EQ(UpdateCrc32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(UpdateCrc32(UpdateCrc32(0, "1234", 4), "56789", 5), 0xCBF43926u);
}

// Zips a folder laid out as an EPUB and checks the byte positions that the format prescribes for
// its first entry, then the order and methods of the rest.
TEST_F(ZipTest, FolderWithMimetypePassesOutsideCheckers)
{
    const std::string dir = ScratchDir();
    const std::string src = dir + "/pkg/";
    WriteBytes(src + "META-INF/container.xml", "<container/>");
    WriteBytes(src + "OEBPS/content.opf", std::string(5000, 'x') + "opf");
    WriteBytes(src + "OEBPS/c.xhtml", "<html>c</html>");
    WriteBytes(src + "OEBPS/B.xhtml", "<html>B</html>");
    WriteBytes(src + "OEBPS/a.xhtml", "<html>a</html>");
    WriteBytes(src + "OEBPS/empty.css", "");
    TZipFolderOptions options;
    // The text comes from the options, not from a file in the folder, and leads to an extra first
    // entry: six files on disk, seven in the archive.
    options.MimetypeText = "application/epub+zip";
    const std::string archive = dir + "/book.epub";
    ASSERT_TRUE(ZipFolder(U(src), U(archive), options));

    const std::string zip = ReadBytes(archive);
    // "mimetype" first, stored, no extra field: its data at offset 38.
    ASSERT_GT(zip.size(), 58u);
    EXPECT_EQ(Le32(zip, 0), 0x04034B50u);
    // Offset 8 is the method, 0 for stored, and 26 and 28 are the lengths of name and extra field.
    // An extra field would move the text away from offset 38.
    EXPECT_EQ(Le16(zip, 8), 0u);
    EXPECT_EQ(Le16(zip, 26), 8u);
    EXPECT_EQ(Le16(zip, 28), 0u);
    EXPECT_EQ(zip.substr(30, 8), "mimetype");
    EXPECT_EQ(zip.substr(38, 20), "application/epub+zip");

    const auto entries = ReadCentral(zip);
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name);
    // Sorted by the locale's order, not by bytes: a, B, c.
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[0], "mimetype");
    EXPECT_EQ(names[1], "META-INF/container.xml");
    // A missing name gives the size of the list. The chain a before B before c, with c below the
    // size, therefore also proves that all three are present.
    auto at = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(at("OEBPS/a.xhtml"), at("OEBPS/B.xhtml"));
    EXPECT_LT(at("OEBPS/B.xhtml"), at("OEBPS/c.xhtml"));
    EXPECT_LT(at("OEBPS/c.xhtml"), std::ptrdiff_t(names.size()));
    for (const auto& e : entries) {
        EXPECT_EQ(e.method, e.name == "mimetype" ? 0 : 8) << e.name;
        // Deflated entries carry flag bit 1, which in the ZIP format describes the compression
        // setting. It has no meaning for the stored entry, whose flags stay 0.
        EXPECT_EQ(e.flags, e.name == "mimetype" ? 0 : 2) << e.name;
        // 0x20 is the DOS archive attribute. The other bits are masked out, as they depend on the
        // file.
        EXPECT_EQ(e.attributes & 0x20u, 0x20u);
    }
    const auto empty = entries[size_t(at("OEBPS/empty.css"))];
    EXPECT_EQ(empty.size, 0u);
    EXPECT_EQ(empty.compressed, 2u); // an empty raw deflate stream
    EXPECT_EQ(empty.crc, 0u);

    if (HaveProgram("unzip"))
        EXPECT_EQ(RunQuiet("unzip -t '" + archive + "'"), 0);
    else
        GTEST_LOG_(INFO) << "unzip not installed; its check skipped";
    if (HaveProgram("python3"))
        EXPECT_EQ(RunQuiet("python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                           "sys.exit(z.testzip() is not None or z.namelist()[0] != 'mimetype')\" '" +
                           archive + "'"),
                  0);
    else
        GTEST_LOG_(INFO) << "python3 not installed; its check skipped";
}

// Sends files through ZipFolder and ExtractZipEntry and compares the bytes. The set has a text of
// 200000 bytes, binary data, names with brackets and a leading dot, and a name outside ASCII.
TEST_F(ZipTest, WrittenArchiveReadsBackExactly)
{
    const std::string dir = ScratchDir();
    const std::string src = dir + "/src/";
    std::string big;
    // The largest product is 199999 * 7919 = 1583792081, which still fits an int. The letters
    // repeat every 26 steps, so the text deflates well.
    for (int i = 0; i < 200000; ++i)
        big += char('a' + (i * 7919) % 26);
    const std::vector<std::pair<std::string, std::string>> files = {
        {"word/document.xml", big},
        {"word/media/image1.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40000, '\x01')},
        {"[Content_Types].xml", "<Types/>"},
        {"_rels/.rels", "<Relationships/>"},
        {"docProps/Grüße.xml", "<x>ü</x>"},
    };
    for (const auto& [n, d] : files)
        WriteBytes(src + n, d);
    TZipFolderOptions options;
    // With this option the picture is stored and the other parts are deflated, as the loop over
    // the directory checks.
    options.StorePictures = true;
    const std::string archive = dir + "/out.docx";
    ASSERT_TRUE(ZipFolder(U(src), U(archive), options));

    for (const auto& e : ReadCentral(ReadBytes(archive)))
        EXPECT_EQ(e.method, e.name.ends_with(".png") ? 0 : 8) << e.name;

    Reader r(archive, dir + "/unpacked/");
    ASSERT_EQ(r.zip->Count(), int(files.size()));
    for (const auto& [n, d] : files) {
        const std::string listed = dir + "/unpacked/" + n;
        ASSERT_GE(r.zip->IndexOf(U(listed)), 0) << n;
        // An empty target means the listed path itself, so the unpacked folder in the prefix
        // decides where the file goes. The second call names a target of its own in a folder that
        // does not exist yet.
        ASSERT_TRUE(ExtractZipEntry(r.zip.get(), U(listed), u"")) << n;
        EXPECT_EQ(ReadBytes(listed), d) << n;
        const std::string target = dir + "/copies/" + fs::path(n).filename().string();
        ASSERT_TRUE(ExtractZipEntry(r.zip.get(), U(listed), U(target))) << n;
        EXPECT_EQ(ReadBytes(target), d) << n;
    }
    // Lookups ignore case.
    EXPECT_GE(r.zip->IndexOf(U(dir + "/UNPACKED/WORD/Document.XML")), 0);
}

// ReadZipEntryEnds returns the first and last bytes of an entry without writing a file. The test
// runs once on deflated and once on stored data, since the end of a deflate stream can be reached
// only by decoding what comes before it.
TEST_F(ZipTest, TheEndsOfAnEntryAreItsFirstAndLastBytes)
{
    const std::string dir = ScratchDir();
    std::string big;
    // The lines differ from one another, so a head or tail cut at the wrong place would not match
    // by chance.
    for (int i = 0; big.size() < 300000; ++i)
        big += "line " + std::to_string(i * 7919 % 100003) + "\n";
    // Four zero bytes follow the data in both results. Callers get the entry's real length in size
    // and must not take it from head or tail.
    const std::string pad(4, '\0');
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored);
        TZipFile zip;
        zip.StoreOnly = stored;
        ASSERT_TRUE(zip.Open(U(dir + "/ends.zip")));
        zip.AddData(big.data(), big.size(), u"big.txt");
        zip.AddData("tiny", 4, u"tiny.txt");
        ASSERT_TRUE(zip.Finish());
        Reader r(dir + "/ends.zip", dir + "/");
        std::string head, tail;
        uint32_t size = 0;
        // The entry is longer than both limits: head is its first 100000 bytes and tail its last
        // 70000.
        ASSERT_TRUE(ReadZipEntryEnds(r.zip.get(), U(dir + "/big.txt"), 100000, 70000, head, tail, size));
        EXPECT_EQ(size, big.size());
        EXPECT_EQ(head, big.substr(0, 100000) + pad);
        EXPECT_EQ(tail, big.substr(big.size() - 70000) + pad);
        // An entry shorter than the limits comes back whole in both strings.
        ASSERT_TRUE(ReadZipEntryEnds(r.zip.get(), U(dir + "/tiny.txt"), 100000, 70000, head, tail, size));
        EXPECT_EQ(size, 4u);
        EXPECT_EQ(head, "tiny" + pad);
        EXPECT_EQ(tail, "tiny" + pad);
        EXPECT_FALSE(ReadZipEntryEnds(r.zip.get(), U(dir + "/none.txt"), 100, 100, head, tail, size));
    }
}

// An entry name that was already used gets a number, so one archive does not hold the same name
// twice.
TEST_F(ZipTest, RepeatedNamesGetNumbers)
{
    const std::string dir = ScratchDir();
    WriteBytes(dir + "/s", "x");
    TZipFile zip;
    ASSERT_TRUE(zip.Open(U(dir + "/n.zip")));
    // Names are compared without case but keep the spelling given, so IMAGE.PNG after two
    // image.png becomes "IMAGE (3).PNG". The number goes before the last dot of the file name:
    // "X.TAR (2).GZ". The dot in "a.b/readme" belongs to the folder and is no extension. The order
    // of the rows matters, as a number depends on the rows before it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"image.png", "image.png"},     {"image.png", "image (2).png"}, {"IMAGE.PNG", "IMAGE (3).PNG"},
        {"readme", "readme"},           {"readme", "readme (2)"},       {"a.b/readme", "a.b/readme"},
        {"a.b/readme", "a.b/readme (2)"}, {"x.tar.gz", "x.tar.gz"},     {"X.TAR.GZ", "X.TAR (2).GZ"},
    };
    for (const auto& [given, written] : cases)
        ASSERT_TRUE(zip.AddFile(U(dir + "/s"), U(given))) << given;
    ASSERT_TRUE(zip.Finish());
    const auto entries = ReadCentral(ReadBytes(dir + "/n.zip"));
    ASSERT_EQ(entries.size(), cases.size());
    // The directory lists entries in the order they were added, which lets the two lists be
    // compared by index.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(entries[i].name, cases[i].second);
}

// A name outside ASCII is written as UTF-8 with flag bit 11 set. A plain ASCII name leaves the bit
// clear.
TEST_F(ZipTest, NameEncoding)
{
    const std::string dir = ScratchDir();
    WriteBytes(dir + "/s", "x");
    struct Case {
        std::u16string name;
        std::string bytes;
        bool utf8;
    };
    const std::vector<Case> cases = {
        {u"plain/ascii.txt", "plain/ascii.txt", false},
        {u"\u00DC.txt", "\xC3\x9C.txt", true},
        {u"\u65E5.txt", "\xE6\x97\xA5.txt", true},
        // Beyond the BMP: one 4-byte sequence, not two 3-byte surrogates.
        {u"\U0001F600.txt", "\xF0\x9F\x98\x80.txt", true},
    };
    TZipFile zip;
    ASSERT_TRUE(zip.Open(U(dir + "/e.zip")));
    for (const auto& c : cases)
        ASSERT_TRUE(zip.AddFile(U(dir + "/s"), c.name));
    ASSERT_TRUE(zip.Finish());
    const std::string bytes = ReadBytes(dir + "/e.zip");
    const auto entries = ReadCentral(bytes);
    ASSERT_EQ(entries.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(entries[i].name, cases[i].bytes);
        // 0x0800 is bit 11. The other flag bits are left out of the comparison, as they say
        // nothing about the name.
        EXPECT_EQ((entries[i].flags & 0x0800) != 0, cases[i].utf8) << cases[i].bytes;
        // The local header says the same.
        EXPECT_EQ(Le16(bytes, entries[i].localOffset + 6), entries[i].flags);
        // In the local header the flags stand at 6 and the name at 30. Readers may use either copy
        // of the name, so the two have to agree.
        EXPECT_EQ(bytes.substr(entries[i].localOffset + 30, cases[i].bytes.size()), cases[i].bytes);
    }
    Reader r(dir + "/e.zip", "p/");
    // The prefix is put before the name as plain text with no separator added, so a caller has to
    // supply its own slash.
    for (const auto& c : cases)
        EXPECT_GE(r.zip->IndexOf(u"p/" + c.name), 0) << c.bytes;
}

TEST_F(ZipTest, OlderSixByteNamesAreRead)
{
    // Older archives of the program carry a character beyond the BMP as two
    // 3-byte surrogates.
    const std::string dir = ScratchDir();
    TZipFile zip;
    ASSERT_TRUE(zip.Open(U(dir + "/o.zip")));
    // The six X characters hold the place for the six bytes put in below, so no length or offset
    // in the archive has to change.
    ASSERT_TRUE(zip.AddData("smile", 5, u"XXXXXX.txt"));
    ASSERT_TRUE(zip.Finish());
    std::string bytes = ReadBytes(dir + "/o.zip");
    // The two 3-byte groups encode the surrogates D83D and DE00, which together are U+1F600.
    const std::string cesu = "\xED\xA0\xBD\xED\xB8\x80";
    const size_t central = Le32(bytes, bytes.size() - 22 + 16);
    // The only entry starts at offset 0, so its name is at 30 in the local header and 46 bytes
    // into the central record. The CRC covers the data alone and stays valid.
    bytes.replace(30, 6, cesu);
    bytes.replace(central + 46, 6, cesu);
    // 0x0800 marks the name as UTF-8 and 2 is what the writer sets on deflated entries. An ASCII
    // name was written without the first bit, so both headers need it added.
    SetLe16(bytes, 6, 0x0802);
    SetLe16(bytes, central + 8, 0x0802);
    WriteBytes(dir + "/o.zip", bytes);
    Reader r(dir + "/o.zip", dir + "/x/");
    ASSERT_EQ(r.zip->Count(), 1);
    EXPECT_EQ(r.zip->Strings(0), U(dir + "/x/") + u"\U0001F600.txt");
    ASSERT_TRUE(ExtractZipEntry(r.zip.get(), r.zip->Strings(0), u""));
    EXPECT_EQ(ReadBytes(dir + "/x/\xF0\x9F\x98\x80.txt"), "smile");
}

// Checks two limits of the writer, the length of a name and the number of entries, from both
// sides.
TEST_F(ZipTest, LongNamesAndEntryLimit)
{
    const std::string dir = ScratchDir();
    WriteBytes(dir + "/s", "x");
    TZipFile zip;
    ASSERT_TRUE(zip.Open(U(dir + "/l.zip")));
    zip.StoreOnly = 1;
    EXPECT_TRUE(zip.AddFile(U(dir + "/s"), std::u16string(978, u'n')));
    // One character more than the longest accepted name. The failure stays with the archive: Error
    // remains 1, Finish refuses, and no file appears, although the first entry went in.
    EXPECT_FALSE(zip.AddFile(U(dir + "/s"), std::u16string(979, u'n')));
    EXPECT_EQ(zip.Error(), 1);
    EXPECT_FALSE(zip.Finish());
    EXPECT_FALSE(fs::exists(dir + "/l.zip"));

    TZipFile many;
    ASSERT_TRUE(many.Open(U(dir + "/m.zip")));
    many.StoreOnly = 1;
    many.ShowProgress = 0;
    int added = 0;
    // The loop adds as many entries as the limit allows, and the next one is refused. 65535 is the
    // largest count that the 16-bit fields of the end record can hold.
    for (int i = 0; i < ZipMaxEntries; ++i)
        added += many.AddData("x", 1, U(std::to_string(i)));
    EXPECT_EQ(added, 65535);
    // The refused entry does not change the count.
    EXPECT_FALSE(many.AddData("x", 1, u"one-too-many"));
    EXPECT_EQ(many.EntryCount(), 65535);
}

// A count of 65535 is 0xFFFF, the same bits that announce a ZIP64 end record. The reader must
// accept it as a plain count when no such record exists.
TEST_F(ZipTest, EntryLimitArchiveIsValid)
{
    const std::string dir = ScratchDir();
    TZipFile many;
    ASSERT_TRUE(many.Open(U(dir + "/m.zip")));
    many.StoreOnly = 1;
    for (int i = 0; i < ZipMaxEntries; ++i)
        ASSERT_TRUE(many.AddData("x", 1, U(std::to_string(i))));
    ASSERT_TRUE(many.Finish());
    Reader r(dir + "/m.zip");
    EXPECT_EQ(r.zip->Count(), 65535);
    EXPECT_GE(r.zip->IndexOf(u"65534"), 0);
}

// A failed archive must leave the old file untouched. New data can replace it only when Finish
// succeeds.
TEST_F(ZipTest, MissingSourceReportsAndKeepsOldArchive)
{
    const std::string dir = ScratchDir();
    WriteBytes(dir + "/old.zip", "old content");
    WriteBytes(dir + "/ok", "ok");
    gErrors.clear();
    ZipUiHooks.ShowErrorBox = [](const std::string& t) { gErrors.push_back(t); };
    TZipFile zip;
    ASSERT_TRUE(zip.Open(U(dir + "/old.zip")));
    // One good entry is added first, so Finish refuses because of the later failure and not
    // because the archive is empty.
    EXPECT_TRUE(zip.AddFile(U(dir + "/ok"), u"ok"));
    EXPECT_FALSE(zip.AddFile(U(dir + "/missing.xml"), u"missing.xml"));
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "Cannot open file \"" + dir + "/missing.xml\".");
    EXPECT_FALSE(zip.Finish());
    EXPECT_EQ(ReadBytes(dir + "/old.zip"), "old content");
    // Nothing else is left in the folder.
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++files;
    // The old archive and the source file "ok". A leftover temporary file would make it three.
    EXPECT_EQ(files, 2);

    // Links in a zipped folder are not followed.
    const std::string src = dir + "/src/";
    WriteBytes(src + "a.xml", "a");
    fs::create_symlink(dir + "/ok", src + "link.xml");
    WriteBytes(src + "b.xml", "b");
    ASSERT_TRUE(ZipFolder(U(src), U(dir + "/f.zip")));
    // Two entries, a.xml and b.xml, so the link was left out and the archive was still made.
    EXPECT_EQ(ReadCentral(ReadBytes(dir + "/f.zip")).size(), 2u);
    // The folder of the target has to exist: unlike SaveXml, ZipFolder does not create it.
    EXPECT_FALSE(ZipFolder(U(src), U(dir + "/nofolder/f.zip")));
    // A member whose data cannot be read gives no archive; the old one stays.
    TZipFolderOptions options;
    // SourceNames maps a member's path to an index in SourcePaths. Index 0 sends b.xml to
    // gone.xml, which does not exist, even though b.xml itself could be read.
    options.SourcePaths.push_back(U(dir + "/gone.xml"));
    options.SourceNames.Add(U(src + "b.xml"), 0);
    EXPECT_FALSE(ZipFolder(U(src), U(dir + "/f.zip"), options));
    EXPECT_EQ(ReadCentral(ReadBytes(dir + "/f.zip")).size(), 2u);
    // One message came from missing.xml above, and the two failed ZipFolder calls added one more
    // between them.
    EXPECT_EQ(gErrors.size(), 2u);
}

TEST_F(ZipTest, ProgressHooks)
{
    const std::string dir = ScratchDir();
    WriteBytes(dir + "/big", std::string(40000, 'q'));
    gEvents.clear();
    // Copied so that it can be put back at the end, because the fixture resets only the ZIP hooks.
    const TDocServices savedServices = DocServices;
    DocServices.BeginProgress = [](const std::u16string& caption, int64_t max) {
        gEvents.push_back("begin " + std::to_string(max) + " " + Utf16ToUtf8(caption));
    };
    DocServices.Progress = [](int64_t pos) { gEvents.push_back("at " + std::to_string(pos)); };
    DocServices.EndProgress = [](bool finish) { gEvents.push_back(finish ? "end finish" : "end"); };
    // The brackets make it visible that the caption was passed through the hook, and that it shows
    // the entry name and not the path of the source file.
    ZipUiHooks.ShortenPathForStatus = [](const std::u16string& p) { return "<" + Utf16ToUtf8(p) + ">"; };
    TZipFile zip;
    ASSERT_TRUE(zip.Open(U(dir + "/p.zip")));
    ASSERT_TRUE(zip.AddFile(U(dir + "/big"), u"word/document.xml"));
    // 40000 bytes are read in steps of 16384, so the positions are 16384, 32768 and then the rest,
    // up to 40000.
    const std::vector<std::string> expected = {"begin 40000 Zipping file \"<word/document.xml>\" ...", "at 16384",
                                               "at 32768", "at 40000", "end finish"};
    EXPECT_EQ(gEvents, expected);
    gEvents.clear();
    // With ShowProgress at 0 the same file causes no events, though the hooks are still in place.
    zip.ShowProgress = 0;
    ASSERT_TRUE(zip.AddFile(U(dir + "/big"), u"quiet.xml"));
    EXPECT_TRUE(gEvents.empty());
    EXPECT_TRUE(zip.Finish());
    DocServices = savedServices;
}

// A member's bytes need not come from the file in the zipped folder. They can be taken from
// another path or from XML still held in memory.
TEST_F(ZipTest, SourcesFromOtherFilesAndPendingXml)
{
    const std::string dir = ScratchDir();
    const std::string src = dir + "/src/";
    // An empty file that only gives the archive its entry name. The bytes come from elsewhere.jpg.
    WriteBytes(src + "word/media/image1.jpg", "");
    WriteBytes(dir + "/elsewhere.jpg", "real picture bytes");
    TZipFolderOptions options;
    options.SourcePaths.push_back(U(dir + "/elsewhere.jpg"));
    // Written in another case on purpose: the lookup of a member's path ignores case. The 0 is the
    // index into SourcePaths.
    options.SourceNames.Add(U(src + "WORD/media/IMAGE1.jpg"), 0);

    TXmlAttrStore attrs;
    TXML* root = NewXmlNode(attrs);
    root->Name = "w:document";
    root->AddChild("w:body")->Text = u"in memory";
    root->FileName = U(src + "word/document.xml");
    TPendingXmlPart pending;
    // With a pending part given, SaveXml leaves an empty file on disk and keeps the bytes in
    // memory. The tree can be released right after, since the text has already been produced.
    SaveXml(root, "<?xml version=\"1.0\"?>", 1000, &pending);
    ReleaseXmlTree(root);
    EXPECT_EQ(Utf16ToUtf8(pending.File), src + "word/document.xml");
    EXPECT_EQ(ReadBytes(src + "word/document.xml"), "");

    options.Pending = &pending;
    ASSERT_TRUE(ZipFolder(U(src), U(dir + "/o.docx"), options));
    // ZipFolder uses the pending part up and empties both its path and its buffer.
    EXPECT_TRUE(pending.File.empty());
    EXPECT_EQ(pending.Data.get(), nullptr);
    Reader r(dir + "/o.docx", dir + "/x/");
    ASSERT_TRUE(ExtractZipEntry(r.zip.get(), U(dir + "/x/word/document.xml"), u""));
    EXPECT_EQ(ReadBytes(dir + "/x/word/document.xml"), "<?xml version=\"1.0\"?><w:document><w:body>in memory</w:body></w:document>");
    ASSERT_TRUE(ExtractZipEntry(r.zip.get(), U(dir + "/x/word/media/image1.jpg"), u""));
    EXPECT_EQ(ReadBytes(dir + "/x/word/media/image1.jpg"), "real picture bytes");
}

TEST_F(ZipTest, PythonArchiveListsAndExtracts)
{
    const std::string dir = ScratchDir();
    Reader r(DataPath("markup/python_mix.zip"), dir + "/");
    // Folders and empty entries are not listed; the rest sorted ignoring case.
    const std::vector<std::string> expected = {
        dir + "/deflated.txt", dir + "/emoji_\xF0\x9F\x98\x80.txt", dir + "/folder/\xC3\xBCn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9.xml",
        dir + "/stored.txt", dir + "/\xE6\x97\xA5\xE6\x9C\xAC/\xE6\x96\x87\xE6\x9B\xB8.txt"};
    // The prefix ends in a slash and stands before the entry names unchanged. The comparison fixes
    // the order as well as the set of names.
    EXPECT_EQ(r.Names(), expected);
    std::string hello;
    for (int i = 0; i < 500; ++i)
        hello += "hello deflate ";
    const std::vector<std::pair<std::string, std::string>> contents = {
        {expected[0], hello}, {expected[1], "smile"}, {expected[2], "<a>\xC3\xBC</a>"},
        {expected[3], "stored bytes\n"}, {expected[4], "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"}};
    // Extracting to the listed names also has to create the folders that the names contain.
    for (const auto& [name, data] : contents) {
        ASSERT_TRUE(ExtractZipEntry(r.zip.get(), U(name), u"")) << name;
        EXPECT_EQ(ReadBytes(name), data) << name;
    }
}

// The parts lie unpacked beside the sample archives, so the expected names and bytes come from the
// folder and not from the reader under test.
TEST_F(ZipTest, OfficePackagesListAndExtractExactly)
{
    for (const std::string kind : {"odt", "docx"}) {
        SCOPED_TRACE(kind);
        const std::string parts = DataPath("markup/" + kind + "_parts/");
        const std::string dir = ScratchDir() + "/";
        Reader r(DataPath("markup/sample." + kind), dir);
        std::vector<std::string> expected;
        for (const auto& e : fs::recursive_directory_iterator(parts))
            if (e.is_regular_file())
                expected.push_back(dir + fs::relative(e.path(), parts).string());
        // Sorts with ZipFoldCase, the folding used for listed names. A plain byte sort would put
        // capitals before small letters and give another order.
        std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
            return ZipFoldCase(U(a)) < ZipFoldCase(U(b));
        });
        EXPECT_EQ(r.Names(), expected);
        for (const auto& name : expected) {
            ASSERT_TRUE(ExtractZipEntry(r.zip.get(), U(name), u"")) << name;
            // Cutting off the scratch prefix turns the listed name back into the path below the
            // parts folder.
            EXPECT_EQ(ReadBytes(name), ReadBytes(parts + name.substr(dir.size()))) << name;
        }
    }
}

// Reading the directory ends at the first entry that cannot be unpacked. Entries before it stay
// usable, and those after it are not listed.
TEST_F(ZipTest, ListingStopsAtEncryptedOrUnknownMethod)
{
    const std::string dir = ScratchDir();
    {
        Reader r(DataPath("markup/method12.zip"));
        const std::vector<std::string> expected = {"one.txt", "two.txt"};
        EXPECT_EQ(r.Names(), expected);
    }
    // Mark the first entry encrypted, in the central record as the reader sees it.
    std::string zip = ReadBytes(DataPath("markup/python_mix.zip"));
    const size_t central = Le32(zip, zip.size() - 22 + 16);
    // Bit 0 of the flags marks an encrypted entry. As it is set on the first record, nothing is
    // listed at all, and later entries such as stored.txt cannot be extracted either.
    SetLe16(zip, central + 8, uint16_t(Le16(zip, central + 8) | 1));
    WriteBytes(dir + "/enc.zip", zip);
    Reader r(dir + "/enc.zip");
    EXPECT_EQ(r.zip->Count(), 0);
    EXPECT_FALSE(ExtractZipEntry(r.zip.get(), u"stored.txt", U(dir + "/t")));

    // An encrypted third entry leaves the first two.
    std::string third = ReadBytes(DataPath("markup/method12.zip"));
    size_t pos = Le32(third, third.size() - 22 + 16);
    // Steps over two records, 46 bytes plus name, extra field and comment for each, to reach the
    // third.
    for (int i = 0; i < 2; ++i)
        pos += 46 + Le16(third, pos + 28) + Le16(third, pos + 30) + Le16(third, pos + 32);
    // The third entry's method would stop the listing by itself. Setting it to stored leaves the
    // encryption bit as the only reason to stop.
    SetLe16(third, pos + 10, 0);
    SetLe16(third, pos + 8, 1);
    WriteBytes(dir + "/enc3.zip", third);
    Reader r3(dir + "/enc3.zip");
    EXPECT_EQ(r3.zip->Count(), 2);
}

namespace {

// A stored entry as streaming writers make it: flag bit 3, zero sizes and CRC in
// the local header, a data descriptor after the data; with zip64 the central
// record's sizes and offset are 0xFFFFFFFF and its extra field holds them.
struct StreamedEntry {
    std::string name, data;
    bool zip64 = false;
    // Makes the local extra field differ in length from the central one, so the start of the data
    // can be found only from the local header.
    uint16_t localExtra = 0; // padding bytes in the local header's extra field
};

// Builds an archive byte by byte: local entries first, then the directory collected meanwhile,
// then the end records. Fields not set stay zero from the fill, which also supplies the upper
// halves of the 64-bit values.
std::string StreamedArchive(const std::vector<StreamedEntry>& entries, const std::string& comment, bool zip64End)
{
    std::string out, central;
    for (const StreamedEntry& e : entries) {
        const uint32_t crc = UpdateCrc32(0, e.data.data(), e.data.size());
        const size_t local = out.size();
        std::string lh(30, '\0');
        SetLe32(lh, 0, 0x04034B50);
        SetLe16(lh, 4, 20);
        // Bit 3 says that CRC and sizes follow the data. They stay zero in this header, so a
        // reader has to take them from the central record.
        SetLe16(lh, 6, 0x0008);
        SetLe16(lh, 26, uint16_t(e.name.size()));
        SetLe16(lh, 28, e.localExtra);
        out += lh + e.name + std::string(e.localExtra, '\0') + e.data;
        // The data descriptor: signature, CRC, compressed size and size, 16 bytes in all. The two
        // sizes are equal because the data is stored.
        std::string dd(16, '\0');
        SetLe32(dd, 0, 0x08074B50);
        SetLe32(dd, 4, crc);
        SetLe32(dd, 8, uint32_t(e.data.size()));
        SetLe32(dd, 12, uint32_t(e.data.size()));
        out += dd;
        std::string cr(46, '\0'), extra;
        SetLe32(cr, 0, 0x02014B50);
        SetLe16(cr, 4, 45);
        SetLe16(cr, 6, 45);
        SetLe16(cr, 8, 0x0008);
        SetLe32(cr, 16, crc);
        // 0xFFFFFFFF in a 32-bit field means that the real value is in the ZIP64 extra field built
        // below.
        SetLe32(cr, 20, e.zip64 ? 0xFFFFFFFFu : uint32_t(e.data.size()));
        SetLe32(cr, 24, e.zip64 ? 0xFFFFFFFFu : uint32_t(e.data.size()));
        SetLe32(cr, 42, e.zip64 ? 0xFFFFFFFFu : uint32_t(local));
        if (e.zip64) {
            // Four bytes of header, with id 1 and length 24, then three 8-byte values at 4, 12 and
            // 20: size, compressed size and local offset. The order is fixed by the format.
            extra.assign(4 + 24, '\0');
            SetLe16(extra, 0, 0x0001);
            SetLe16(extra, 2, 24);
            SetLe32(extra, 4, uint32_t(e.data.size()));
            SetLe32(extra, 12, uint32_t(e.data.size()));
            SetLe32(extra, 20, uint32_t(local));
        }
        SetLe16(cr, 28, uint16_t(e.name.size()));
        SetLe16(cr, 30, uint16_t(extra.size()));
        central += cr + e.name + extra;
    }
    // Taken before the directory is appended, so it is the position of the first central record.
    const size_t dirOffset = out.size();
    out += central;
    std::string end(22, '\0');
    SetLe32(end, 0, 0x06054B50);
    SetLe16(end, 8, uint16_t(entries.size()));
    SetLe16(end, 10, uint16_t(entries.size()));
    SetLe32(end, 12, uint32_t(central.size()));
    SetLe32(end, 16, uint32_t(dirOffset));
    if (zip64End) {
        // The ZIP64 end record has 56 bytes and its locator 20. The record's own length field
        // leaves out its first 12 bytes, hence 44.
        std::string e64(56, '\0'), loc(20, '\0');
        SetLe32(e64, 0, 0x06064B50);
        SetLe32(e64, 4, 44);
        SetLe32(e64, 24, uint32_t(entries.size()));
        SetLe32(e64, 32, uint32_t(entries.size()));
        SetLe32(e64, 40, uint32_t(central.size()));
        SetLe32(e64, 48, uint32_t(dirOffset));
        SetLe32(loc, 0, 0x07064B50);
        // The locator must point at the ZIP64 end record, which starts at the present end of the
        // output. That is why the position is read before the two are appended.
        SetLe32(loc, 8, uint32_t(out.size()));
        SetLe32(loc, 16, 1);
        out += e64 + loc;
        // The ordinary end record now holds only markers, so a reader that ignores the ZIP64
        // record finds no usable count or offset.
        SetLe16(end, 8, 0xFFFF);
        SetLe16(end, 10, 0xFFFF);
        SetLe32(end, 12, 0xFFFFFFFFu);
        SetLe32(end, 16, 0xFFFFFFFFu);
    }
    // The comment's length goes into the last field of the end record. The reader needs it to tell
    // the real end record from similar bytes further on.
    SetLe16(end, 20, uint16_t(comment.size()));
    return out + end + comment;
}

}

TEST_F(ZipTest, StreamedEntriesZip64FieldsAndCommentsAreRead)
{
    const std::string dir = ScratchDir();
    struct Case {
        const char* what;
        std::vector<StreamedEntry> entries;
        std::string comment;
        bool zip64End;
    };
    // The comment in the last case ends with the four signature bytes of an end record. A search
    // backwards from the end meets them first, but only 4 bytes remain there instead of the 22
    // that a record needs, so it has to go on looking.
    const std::vector<Case> cases = {
        {"data descriptors", {{"a.xml", "<a/>"}, {"word/b.xml", "bee"}}, "", false},
        {"padded local extra field", {{"a.xml", "<a/>", false, 7}, {"word/b.xml", "bee", false, 3}}, "", false},
        {"zip64 sizes and offsets", {{"a.xml", "<a/>", true}, {"word/b.xml", "bee", true}}, "", false},
        {"zip64 end record", {{"a.xml", "<a/>", true}, {"word/b.xml", "bee"}}, "", true},
        {"archive comment", {{"a.xml", "<a/>"}, {"word/b.xml", "bee"}}, "written by a tool PK\x05\x06", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir + "/s.zip", StreamedArchive(c.entries, c.comment, c.zip64End));
        Reader r(dir + "/s.zip", dir + "/x/");
        ASSERT_EQ(r.Names(), (std::vector<std::string>{dir + "/x/a.xml", dir + "/x/word/b.xml"}));
        for (const StreamedEntry& e : c.entries) {
            // The same target is used for the two entries, so the second extraction also shows
            // that an existing file is replaced.
            ASSERT_TRUE(ExtractZipEntry(r.zip.get(), U(dir + "/x/" + e.name), U(dir + "/out")));
            EXPECT_EQ(ReadBytes(dir + "/out"), e.data);
        }
    }
}

// Names that climb out of the folder, start at a root or a drive, or begin with "./" are left out
// of the listing. Extraction looks names up in that listing, so they cannot be unpacked under the
// prefixed or the bare name.
TEST_F(ZipTest, UnsafeNamesAreNotListed)
{
    const std::string dir = ScratchDir();
    Reader r(DataPath("markup/unsafe_names.zip"), dir + "/t/");
    const std::vector<std::string> expected = {dir + "/t/ok/fine.xml"};
    EXPECT_EQ(r.Names(), expected);
    for (const char* name : {"../x.xml", "C:/x.xml", "/abs.xml", "a/../../b.xml", "a\\..\\..\\c.xml", "./d.xml"}) {
        EXPECT_FALSE(ExtractZipEntry(r.zip.get(), U(dir + "/t/" + name), u"")) << name;
        EXPECT_FALSE(ExtractZipEntry(r.zip.get(), U(name), u"")) << name;
    }
    // The two places where "../x.xml" and "a/../../b.xml" would end up, counted from the folder t.
    EXPECT_FALSE(fs::exists(dir + "/x.xml"));
    EXPECT_FALSE(fs::exists(dir + "/b.xml"));
}

TEST_F(ZipTest, ExtractionFollowsNoLinks)
{
    const std::string dir = ScratchDir();
    fs::create_directories(dir + "/outside");
    fs::create_directories(dir + "/t");
    // The folder that the entry needs is a link to a place outside the target, so extraction has
    // to fail instead of writing through it.
    fs::create_directory_symlink(dir + "/outside", dir + "/t/ok");
    Reader r(DataPath("markup/unsafe_names.zip"), dir + "/t/");
    EXPECT_FALSE(ExtractZipEntry(r.zip.get(), U(dir + "/t/ok/fine.xml"), u""));
    EXPECT_FALSE(fs::exists(dir + "/outside/fine.xml"));

    // A link in place of the file itself is replaced, not written through.
    fs::remove(dir + "/t/ok");
    fs::create_directories(dir + "/t/ok");
    WriteBytes(dir + "/outside/victim", "keep");
    fs::create_symlink(dir + "/outside/victim", dir + "/t/ok/fine.xml");
    // The same reader failed on this entry before, so a failed attempt must not be remembered as
    // done.
    ASSERT_TRUE(ExtractZipEntry(r.zip.get(), U(dir + "/t/ok/fine.xml"), u""));
    EXPECT_EQ(ReadBytes(dir + "/outside/victim"), "keep");
    EXPECT_FALSE(fs::is_symlink(dir + "/t/ok/fine.xml"));
    EXPECT_EQ(ReadBytes(dir + "/t/ok/fine.xml"), "data of ok/fine.xml");
}

// The reader remembers which entries it has unpacked to their listed path and reports success for
// them without writing again.
TEST_F(ZipTest, ExtractingTwiceWritesOnce)
{
    const std::string dir = ScratchDir();
    Reader r(DataPath("markup/python_mix.zip"), dir + "/");
    const std::u16string name = U(dir + "/stored.txt");
    ASSERT_TRUE(ExtractZipEntry(r.zip.get(), name, u""));
    // Deleting the file shows the difference: the second call returns true, yet the file does not
    // come back. Code that removes an unpacked file cannot get it again this way.
    fs::remove(dir + "/stored.txt");
    EXPECT_TRUE(ExtractZipEntry(r.zip.get(), name, u""));
    EXPECT_FALSE(fs::exists(dir + "/stored.txt"));
    // A target is always written.
    EXPECT_TRUE(ExtractZipEntry(r.zip.get(), name, U(dir + "/again.txt")));
    EXPECT_EQ(ReadBytes(dir + "/again.txt"), "stored bytes\n");
    EXPECT_FALSE(ExtractZipEntry(r.zip.get(), U(dir + "/not-there.txt"), u""));
}

// Changes one field or byte of a good archive per case and expects extraction to refuse the entry
// and leave no file behind.
TEST_F(ZipTest, DamagedEntriesFailToExtract)
{
    const std::string dir = ScratchDir();
    const std::string good = ReadBytes(DataPath("markup/python_mix.zip"));
    const auto entries = ReadCentral(good);
    // Gives the number of entries when the name is missing, which the two ASSERT_LT checks turn
    // into a clear failure.
    auto find = [&](const std::string& n) {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == n)
                return i;
        return entries.size();
    };
    const size_t deflated = find("deflated.txt"), stored = find("stored.txt");
    ASSERT_LT(deflated, entries.size());
    ASSERT_LT(stored, entries.size());
    // Finds a central record by walking over the ones before it, as the records differ in length.
    auto recordOf = [&](size_t index) {
        size_t pos = Le32(good, good.size() - 22 + 16);
        for (size_t i = 0; i < index; ++i)
            pos += 46 + Le16(good, pos + 28) + Le16(good, pos + 30) + Le16(good, pos + 32);
        return pos;
    };
    // Finds the first data byte: the local header of 30 bytes, then the name and extra field with
    // the lengths given in that header.
    auto dataOf = [&](size_t index) {
        const size_t local = entries[index].localOffset;
        return local + 30 + Le16(good, local + 26) + Le16(good, local + 28);
    };
    struct Case {
        const char* what;
        const char* entry;
        std::string bytes;
    };
    std::vector<Case> cases;
    {
        std::string b = good;
        // Offset 16 of the central record is the CRC. Flipping one bit leaves the data intact, so
        // only the comparison at the end can notice.
        SetLe32(b, recordOf(deflated) + 16, entries[deflated].crc ^ 1);
        cases.push_back({"wrong CRC, deflated", "deflated.txt", b});
    }
    {
        std::string b = good;
        SetLe32(b, recordOf(stored) + 16, entries[stored].crc ^ 0x80000000u);
        cases.push_back({"wrong CRC, stored", "stored.txt", b});
    }
    {
        std::string b = good;
        // Changes a byte inside the compressed data, while sizes and CRC in the directory still
        // describe the good entry.
        b[dataOf(deflated) + 3] = char(b[dataOf(deflated) + 3] ^ 0x5A);
        cases.push_back({"corrupt deflate data", "deflated.txt", b});
    }
    {
        std::string b = good;
        // Offset 24 is the unpacked size. One too many and one too few are both tried, as the
        // stream must end exactly at the declared size.
        SetLe32(b, recordOf(deflated) + 24, entries[deflated].size + 1);
        cases.push_back({"declared size too large", "deflated.txt", b});
    }
    {
        std::string b = good;
        SetLe32(b, recordOf(deflated) + 24, entries[deflated].size - 1);
        cases.push_back({"declared size too small", "deflated.txt", b});
    }
    {
        std::string b = good;
        // Deflate expands data by at most about 1032 to 1, so a size like this for a small entry
        // can be seen to be wrong from the two sizes alone.
        SetLe32(b, recordOf(deflated) + 24, 0x7FFFFFFFu);
        cases.push_back({"size beyond what deflate can give", "deflated.txt", b});
    }
    {
        std::string b = good;
        // For a stored entry the compressed and unpacked sizes must be equal.
        SetLe32(b, recordOf(stored) + 24, entries[stored].size + 1);
        cases.push_back({"stored sizes disagree", "stored.txt", b});
    }
    for (const auto& c : cases) {
        WriteBytes(dir + "/bad.zip", c.bytes);
        Reader r(dir + "/bad.zip", dir + "/out/");
        const std::u16string name = U(dir + "/out/" + c.entry);
        // Listing does not look at the data, so the damaged entry is still found and the failures
        // below really come from extraction.
        ASSERT_GE(r.zip->IndexOf(name), 0) << c.what;
        EXPECT_FALSE(ExtractZipEntry(r.zip.get(), name, u"")) << c.what;
        EXPECT_FALSE(ExtractZipEntry(r.zip.get(), name, U(dir + "/target"))) << c.what;
        EXPECT_FALSE(fs::exists(dir + "/out/" + c.entry)) << c.what;
        std::string head, tail;
        uint32_t size = 0;
        EXPECT_FALSE(ReadZipEntryEnds(r.zip.get(), name, 8, 8, head, tail, size)) << c.what;
        // A failed read hands back no partial data in either string.
        EXPECT_TRUE(head.empty() && tail.empty()) << c.what;
    }
    // A target that cannot be written is a failure too.
    Reader r(DataPath("markup/python_mix.zip"), dir + "/");
    WriteBytes(dir + "/a-file", "");
    // The path runs through a plain file, so its folder cannot be made. In the last check the
    // target is itself a folder.
    EXPECT_FALSE(ExtractZipEntry(r.zip.get(), U(dir + "/stored.txt"), U(dir + "/a-file/sub/t.txt")));
    fs::create_directories(dir + "/a-dir");
    EXPECT_FALSE(ExtractZipEntry(r.zip.get(), U(dir + "/stored.txt"), U(dir + "/a-dir")));
}

TEST_F(ZipTest, NonArchivesAndTruncationsListSafely)
{
    const std::string dir = ScratchDir();
    // An empty file, the first two letters of a signature, plain text, and a local header
    // signature with no directory after it.
    for (const std::string& content : {std::string(), std::string("PK"), std::string("not a zip at all"),
                                       std::string("PK\x03\x04") + std::string(40, '\0')}) {
        WriteBytes(dir + "/n.zip", content);
        Reader r(dir + "/n.zip");
        EXPECT_EQ(r.zip->Count(), 0);
    }
    {
        TUnpackedZip closed(-1, u"");
        EXPECT_EQ(closed.Count(), 0);
    }
    // Every truncation and a damaged byte at every offset of a real archive.
    const std::string good = ReadBytes(DataPath("markup/python_mix.zip"));
    for (size_t n = 0; n < good.size(); ++n) {
        WriteBytes(dir + "/t.zip", good.substr(0, n));
        Reader r(dir + "/t.zip", dir + "/o/");
        EXPECT_EQ(r.zip->Count(), 0) << n; // the end record is gone
        std::string damaged = good;
        // Flips the eight bits of a single byte, so over the loop the damage visits headers,
        // names, data and the end record in turn.
        damaged[n] = char(damaged[n] ^ 0xFF);
        WriteBytes(dir + "/d.zip", damaged);
        Reader d(dir + "/d.zip", dir + "/o/");
        // The results are not checked, since some damage leaves an entry readable. What counts is
        // that listing and extraction return: a crash or an exception would fail the test.
        for (int i = 0; i < d.zip->Count(); ++i)
            ExtractZipEntry(d.zip.get(), d.zip->Strings(i), U(dir + "/o/x"));
    }
}

TEST_F(ZipTest, DatesAndAttributesOfSources)
{
    const std::string dir = ScratchDir();
    WriteBytes(dir + "/rw", "a");
    WriteBytes(dir + "/ro", "b");
    WriteBytes(dir + "/old", "c");
    // 17 May 2024 10:30:45 local time: DOS time counts two-second steps.
    struct tm t {};
    // struct tm counts years from 1900 and months from 0, so 124 and 4 mean May 2024. The -1 below
    // lets mktime work out daylight saving time.
    t.tm_year = 124;
    t.tm_mon = 4;
    t.tm_mday = 17;
    t.tm_hour = 10;
    t.tm_min = 30;
    t.tm_sec = 45;
    t.tm_isdst = -1;
    const struct timeval stamp[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
    ASSERT_EQ(::utimes((dir + "/rw").c_str(), stamp), 0);
    ASSERT_EQ(::utimes((dir + "/ro").c_str(), stamp), 0);
    ::chmod((dir + "/ro").c_str(), 0444);
    // 365 days after the start of 1970, well before 1980, where DOS dates begin.
    const struct timeval early[2] = {{86400 * 365, 0}, {86400 * 365, 0}};
    ASSERT_EQ(::utimes((dir + "/old").c_str(), early), 0);
    TZipFile zip;
    ASSERT_TRUE(zip.Open(U(dir + "/d.zip")));
    ASSERT_TRUE(zip.AddFile(U(dir + "/rw"), u"rw"));
    ASSERT_TRUE(zip.AddFile(U(dir + "/ro"), u"ro"));
    ASSERT_TRUE(zip.AddFile(U(dir + "/old"), u"old"));
    ASSERT_TRUE(zip.Finish());
    const std::string bytes = ReadBytes(dir + "/d.zip");
    const auto entries = ReadCentral(bytes);
    ASSERT_EQ(entries.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        // Hours, minutes and two-second steps packed into 16 bits: 45 seconds become 22, so the
        // odd second is lost.
        EXPECT_EQ(entries[i].time, (10 << 11) | (30 << 5) | 22);
        // Years count from 1980, so 2024 is stored as 44, above 4 bits of month and 5 bits of day.
        EXPECT_EQ(entries[i].date, (44 << 9) | (5 << 5) | 17);
        EXPECT_EQ(Le16(bytes, entries[i].localOffset + 10), entries[i].time);
        EXPECT_EQ(Le16(bytes, entries[i].localOffset + 12), entries[i].date);
    }
    EXPECT_EQ(entries[0].attributes, 0x20u);
    // The archive bit 0x20 plus the read-only bit 0x01.
    EXPECT_EQ(entries[1].attributes, 0x21u);
    // Before 1980 the earliest DOS date stands in.
    EXPECT_EQ(entries[2].date, (0 << 9) | (1 << 5) | 1);
}

TEST_F(ZipTest, NamesWithoutUtf8FlagUseOemCodePage)
{
    const std::string dir = ScratchDir();
    TZipFile zip;
    ASSERT_TRUE(zip.Open(U(dir + "/oem.zip")));
    // An ASCII name is written without the UTF-8 flag, which is the state this test needs. The two
    // X characters keep the place for two one-byte characters.
    ASSERT_TRUE(zip.AddData("x", 1, u"XX.txt"));
    ASSERT_TRUE(zip.Finish());
    std::string bytes = ReadBytes(dir + "/oem.zip");
    const size_t central = Le32(bytes, bytes.size() - 22 + 16);
    // 0x81 and 0xE1 are ü and ß in code page 437.
    for (size_t at : {size_t(30), central + 46}) {
        bytes[at] = char(0x81);
        bytes[at + 1] = char(0xE1);
    }
    WriteBytes(dir + "/oem.zip", bytes);
    Reader r(dir + "/oem.zip");
    ASSERT_EQ(r.zip->Count(), 1);
    EXPECT_EQ(r.zip->Strings(0), u"\u00FC\u00DF.txt");
}

TEST_F(ZipTest, OfficeSuiteArchivesListAndExtract)
{
    // Written by an office suite: data descriptors, folder entries, a stored
    // picture among deflated parts.
    for (const std::string file : {"lo_converted.docx", "lo_converted.odt"}) {
        SCOPED_TRACE(file);
        std::vector<std::pair<std::string, std::pair<uint32_t, uint32_t>>> expected;
        {
            std::istringstream list(ReadBytes(DataPath("markup/" + file + ".list")));
            std::string name, size, crc;
            // A line of the list holds name, size and CRC separated by tabs, with the CRC in
            // hexadecimal.
            while (std::getline(list, name, '\t') && std::getline(list, size, '\t') && std::getline(list, crc))
                expected.push_back({name, {uint32_t(std::stoul(size)), uint32_t(std::stoul(crc, nullptr, 16))}});
        }
        // Guards against a missing or empty list, with which the loop below would check nothing.
        ASSERT_GT(expected.size(), 5u);
        const std::string dir = ScratchDir() + "/";
        Reader r(DataPath("markup/" + file), dir);
        ASSERT_EQ(r.zip->Count(), int(expected.size()));
        for (const auto& [name, sizeCrc] : expected) {
            const std::string listed = dir + name;
            ASSERT_TRUE(ExtractZipEntry(r.zip.get(), U(listed), u"")) << name;
            const std::string data = ReadBytes(listed);
            EXPECT_EQ(data.size(), sizeCrc.first) << name;
            // Compares size and CRC with the list, so no unpacked copies of the parts are needed
            // beside the archives.
            EXPECT_EQ(UpdateCrc32(0, data.data(), data.size()), sizeCrc.second) << name;
        }
    }
}

// Has an office suite convert two packages to text, which shows that a real consumer accepts what
// ZipFolder writes. The test is skipped where the suite is not installed.
TEST_F(ZipTest, OfficeSuiteReadsWrittenPackages)
{
    if (!HaveProgram("soffice"))
        GTEST_SKIP() << "soffice not installed";
    const std::string dir = ScratchDir();
    // The "mimetype" entry comes from the options, not from the folder.
    fs::copy(DataPath("markup/odt_parts"), dir + "/odt", fs::copy_options::recursive);
    fs::remove(dir + "/odt/mimetype");
    TZipFolderOptions odt;
    odt.MimetypeText = "application/vnd.oasis.opendocument.text";
    ASSERT_TRUE(ZipFolder(U(dir + "/odt/"), U(dir + "/from_odt.odt"), odt));
    // Uses the default options: a docx package needs no "mimetype" entry.
    ASSERT_TRUE(ZipFolder(U(DataPath("markup/docx_parts/")), U(dir + "/from_docx.docx")));
    // One start of the office suite for both files, with a private profile.
    ASSERT_EQ(RunQuiet("cd '" + dir + "' && soffice -env:UserInstallation=file://" + dir +
                       "/profile --headless --convert-to txt:Text --outdir '" + dir +
                       "/txt' from_odt.odt from_docx.docx"),
              0);
    // Looks for one phrase from each document and not for the whole text, because the layout of
    // the converted file is up to the suite.
    EXPECT_NE(ReadBytes(dir + "/txt/from_odt.txt").find("Cell one"), std::string::npos);
    EXPECT_NE(ReadBytes(dir + "/txt/from_docx.txt").find("Text with bold"), std::string::npos);
}
