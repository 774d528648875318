/*
 * Tests TPNGImage from both sides, reading PNG data and writing it. Small helpers assemble a PNG
 * byte by byte, with zlib packing the rows, so a test can control each header field, palette and
 * filter byte, including invalid ones; Load and Save then carry the bytes through a TMemoryStream.
 * The PngCorpus tests share a set of generated pictures with reference pixels, made once by a
 * Python script, while the PngRead and PngWrite tests build their own input. Reading tests check
 * pixels, palettes or the exception raised; writing tests split the saved bytes back into chunks
 * and inspect them.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/PNG.h"
#include "platform/Unicode.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A file that can't be opened gives an empty vector, not an error here. ExpectPixels rejects that
// by its size check.
Bytes ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Appends the most significant byte first, as PNG stores its numbers: 1000 becomes 0, 0, 3, 232.
void PutBE(Bytes& v, uint32_t x)
{
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(uint8_t(x >> s));
}

// The length field counts the data alone, so the result is 12 bytes longer than data: length, type
// and CRC take four each. Exactly four characters of type are read.
Bytes Chunk(const char* type, const Bytes& data)
{
    Bytes out;
    PutBE(out, uint32_t(data.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, data.data(), uInt(data.size()));
    PutBE(out, uint32_t(crc));
    return out;
}

// Builds the 13 data bytes: two four-byte sizes, then five single bytes. The fixed zeros are the
// compression and filter methods, for which PNG defines only 0. Nothing is checked, so tests can
// ask for impossible headers.
Bytes Ihdr(uint32_t w, uint32_t h, uint8_t depth, uint8_t ct, uint8_t interlace = 0)
{
    Bytes d;
    PutBE(d, w);
    PutBE(d, h);
    d.insert(d.end(), {depth, ct, 0, 0, interlace});
    return Chunk("IHDR", d);
}

// raw must already hold a filter byte in front of each row. The buffer starts at zlib's worst-case
// size and is cut to the length that compress reports in n.
Bytes Deflate(const Bytes& raw)
{
    uLongf n = compressBound(uLong(raw.size()));
    Bytes out(n);
    compress(out.data(), &n, raw.data(), uLong(raw.size()));
    out.resize(n);
    return out;
}

// expected is an upper limit: longer data makes uncompress fail and the test with it, while
// shorter data is trimmed to its real length.
Bytes Inflate(const Bytes& z, size_t expected)
{
    Bytes out(expected);
    uLongf n = uLongf(expected);
    EXPECT_EQ(uncompress(out.data(), &n, z.data(), uLong(z.size())), Z_OK);
    out.resize(n);
    return out;
}

// Puts the chunks after the signature in the order given and adds none itself, so a test can leave
// out IHDR, IDAT or IEND.
Bytes Png(std::initializer_list<Bytes> chunks)
{
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (auto& c : chunks)
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

void Load(TPNGImage& img, const Bytes& data)
{
    TMemoryStream s;
    if (!data.empty())
        s.WriteBuffer(data.data(), int32_t(data.size()));
    // Writing leaves the position at the end, so without this rewind the image would find nothing
    // to read.
    s.SetPosition(0);
    img.LoadFromStream(&s);
}

// Takes the image as non-const because saving can change it: a 32-bit picture is 24-bit
// afterwards. The bytes are copied out before the stream is destroyed.
Bytes Save(TPNGImage& img)
{
    TMemoryStream s;
    img.SaveToStream(&s);
    const auto* p = static_cast<const uint8_t*>(s.Memory());
    return Bytes(p, p + s.Size());
}

// The chunks of a written PNG, by type, with their data.
std::vector<std::pair<std::string, Bytes>> Chunks(const Bytes& png)
{
    std::vector<std::pair<std::string, Bytes>> out;
    // Skips the eight signature bytes. A 13-byte IHDR then moves p from 8 to 33, which is 12 bytes
    // of framing plus the data.
    size_t p = 8;
    while (p + 12 <= png.size()) {
        uint32_t len = uint32_t(png[p]) << 24 | uint32_t(png[p + 1]) << 16 | uint32_t(png[p + 2]) << 8 | png[p + 3];
        out.emplace_back(std::string(png.begin() + long(p) + 4, png.begin() + long(p) + 8),
                         Bytes(png.begin() + long(p) + 8, png.begin() + long(p + 8 + len)));
        p += 12 + len;
    }
    return out;
}

// One line of the manifest. The name is the stem of both the .png and its .rgb reference, and bits
// is the BitsPerPixel expected after loading.
struct CorpusCase {
    std::string name;
    int bits;
};

class PngCorpus : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = zrv::test::ScratchDir();
        std::string cmd = "python3 '" + zrv::test::DataPath("../foundation/png_corpus.py") + "' '" + dir + "'";
        // A failed assertion only leaves this function, with cases still empty. The count check in
        // the decoding test then fails as well.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream m(dir + "/manifest.txt");
        std::string name;
        int bits;
        while (m >> name >> bits)
            cases.push_back({name, bits});
    }
    // Compares with a reference of eight header bytes followed by three bytes per pixel, row by
    // row without padding. In a picture 4 wide, pixel (2, 1) starts at 8 + (1 * 4 + 2) * 3 = 26. A
    // failed ASSERT here ends this helper but not the calling test.
    static void ExpectPixels(TBitmap& img, const Bytes& exp, const std::string& name)
    {
        ASSERT_GE(exp.size(), 8u);
        // Sizes are low byte first, and only two bytes of each are used: 44, 1 means 300.
        // References must therefore stay below 65536 each way.
        int w = exp[0] | exp[1] << 8, h = exp[4] | exp[5] << 8;
        ASSERT_EQ(img.Width(), w) << name;
        ASSERT_EQ(img.Height(), h) << name;
        int bad = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const uint8_t* e = &exp[8 + (size_t(y) * w + x) * 3];
                COLORREF c = img.Pixel(x, y);
                // bad goes up only on a mismatch, so the first three wrong pixels are reported and
                // the rest of a broken picture stays quiet.
                if (c != RGB(e[0], e[1], e[2]) && bad++ < 3)
                    ADD_FAILURE() << name << " at " << x << "," << y << ": got " << std::hex << c << " want "
                                  << RGB(e[0], e[1], e[2]);
            }
    }
    static inline std::string dir;
    static inline std::vector<CorpusCase> cases;
};

TEST_F(PngCorpus, DecodesEveryCaseToTheReferencePixels)
{
    // Without this the loop would pass on an empty or cut-off manifest.
    ASSERT_GT(cases.size(), 100u);
    for (auto& c : cases) {
        TPNGImage img;
        Load(img, ReadFile(dir + "/" + c.name + ".png"));
        EXPECT_EQ(img.BitsPerPixel(), c.bits) << c.name;
        ExpectPixels(img, ReadFile(dir + "/" + c.name + ".rgb"), c.name);
    }
}

TEST_F(PngCorpus, WrittenFilesPassPngcheckAndReadBackEqual)
{
    if (std::system("pngcheck -h >/dev/null 2>&1") == 127)
        GTEST_SKIP() << "pngcheck is not installed";
    std::string out = zrv::test::ScratchDir();
    std::string files;
    for (auto& c : cases) {
        TPNGImage img;
        Load(img, ReadFile(dir + "/" + c.name + ".png"));
        Bytes png = Save(img);
        std::string path = out + "/" + c.name + ".png";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // pngcheck opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
        files += " '" + path + "'";
        TPNGImage back;
        Load(back, png);
        EXPECT_EQ(back.BitsPerPixel(), img.BitsPerPixel()) << c.name;
        // Compares with the original reference, not with img, so the written file must hold the
        // right pixels and not merely match the first load.
        ExpectPixels(back, ReadFile(dir + "/" + c.name + ".rgb"), c.name + " (written)");
    }
    std::string cmd = "pngcheck -q" + files + " >/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "pngcheck rejected a written file";
}

TEST_F(PngCorpus, SplitImageDataReadsLikeOneChunk)
{
    TPNGImage one, split;
    Bytes raw;
    for (int y = 0; y < 4; y++) {
        // Each row starts with filter byte 0, meaning the samples are stored unchanged.
        raw.push_back(0);
        for (int x = 0; x < 6; x++)
            raw.insert(raw.end(), {uint8_t(x * 40), uint8_t(y * 60), uint8_t(x * y)});
    }
    Bytes z = Deflate(raw);
    Load(one, Png({Ihdr(6, 4, 8, 2), Chunk("IDAT", z), Chunk("IEND", {})}));
    // Cuts one zlib stream after bytes 3 and 4, inside the compressed data. With an empty IDAT in
    // between, the reader has to treat all the pieces as one continuous stream.
    Bytes a(z.begin(), z.begin() + 3), b(z.begin() + 3, z.begin() + 4), c(z.begin() + 4, z.end());
    Load(split, Png({Ihdr(6, 4, 8, 2), Chunk("IDAT", a), Chunk("IDAT", {}), Chunk("IDAT", b), Chunk("IDAT", c),
                     Chunk("IEND", {})}));
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(one.Pixel(x, y), split.Pixel(x, y));
}

TEST(PngRead, AlphaIsCompositedOverWhite)
{
    // After the filter byte come half-transparent red, a fully transparent colour and opaque
    // black. At alpha 128, green is 0 * 128/255 + 255 * 127/255 = 127; at alpha 0 the stored
    // colour has no effect and white remains.
    Bytes raw = {0, 255, 0, 0, 128, 10, 20, 30, 0, 0, 0, 0, 255};
    TPNGImage img;
    Load(img, Png({Ihdr(3, 1, 8, 6), Chunk("IDAT", Deflate(raw)), Chunk("IEND", {})}));
    EXPECT_EQ(img.PixelFormat(), pf24bit);
    EXPECT_EQ(img.Pixel(0, 0), RGB(255, 127, 127));
    EXPECT_EQ(img.Pixel(1, 0), RGB(255, 255, 255));
    EXPECT_EQ(img.Pixel(2, 0), RGB(0, 0, 0));
}

TEST(PngRead, TwoBitPaletteIsWidenedToSixteenEntries)
{
    Bytes plte = {10, 0, 0, 0, 20, 0, 0, 0, 30, 40, 40, 40};
    Bytes raw = {0, 0x1B}; // samples 0 1 2 3
    TPNGImage img;
    Load(img, Png({Ihdr(4, 1, 2, 3), Chunk("PLTE", plte), Chunk("IDAT", Deflate(raw)), Chunk("IEND", {})}));
    ASSERT_EQ(img.PixelFormat(), pf4bit);
    ASSERT_EQ(img.Palette().size(), 16u);
    // A 2-bit index k is stored as the 4-bit index 5k, so 0 1 2 3 become 0 5 10 15, or bytes 0x05
    // 0xAF. Entry 5k must thus hold the same colour as entry k.
    for (int k = 1; k <= 3; k++) {
        EXPECT_EQ(img.Palette()[size_t(5 * k)].peRed, img.Palette()[size_t(k)].peRed);
        EXPECT_EQ(img.Palette()[size_t(5 * k)].peBlue, img.Palette()[size_t(k)].peBlue);
    }
    EXPECT_EQ(img.ScanLine(0)[0], 0x05);
    EXPECT_EQ(img.ScanLine(0)[1], 0xAF);
    EXPECT_EQ(img.Pixel(3, 0), RGB(40, 40, 40));
}

TEST(PngRead, GreyRampCarriesNoCollapseFlag)
{
    TPNGImage img;
    Load(img, Png({Ihdr(2, 1, 4, 0), Chunk("IDAT", Deflate({0, 0x0F})), Chunk("IEND", {})}));
    ASSERT_EQ(img.Palette().size(), 16u);
    // Sixteen greys spread over 0 to 255 lie 17 apart.
    EXPECT_EQ(img.Palette()[1].peRed, 17);
    for (auto& e : img.Palette())
        EXPECT_EQ(e.peFlags, PC_NOCOLLAPSE);
}

TEST(PngRead, IndexesPastThePaletteShowItsLastEntry)
{
    Bytes plte = {1, 2, 3, 200, 100, 50};
    TPNGImage img;
    Load(img, Png({Ihdr(3, 1, 8, 3), Chunk("PLTE", plte), Chunk("IDAT", Deflate({0, 0, 1, 250})),
                   Chunk("IEND", {})}));
    EXPECT_EQ(img.Pixel(0, 0), RGB(1, 2, 3));
    EXPECT_EQ(img.Pixel(2, 0), RGB(200, 100, 50));
    // The stored index itself is changed from 250 to 1, the last of the two entries, not just the
    // colour shown for it.
    EXPECT_EQ(img.ScanLine(0)[2], 1);
}

TEST(PngRead, PaletteIsClampedToTheBitDepth)
{
    Bytes plte;
    for (int i = 0; i < 300; i++)
        plte.insert(plte.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    TPNGImage img;
    // One bit can address two entries, so 298 of the 300 are dropped. 0x40 holds the samples 0 and
    // 1.
    Load(img, Png({Ihdr(2, 1, 1, 3), Chunk("PLTE", plte), Chunk("IDAT", Deflate({0, 0x40})), Chunk("IEND", {})}));
    EXPECT_EQ(img.Palette().size(), 2u);
    EXPECT_EQ(img.Pixel(1, 0), RGB(1, 1, 1));
}

TEST(PngRead, ZeroGammaFails)
{
    TPNGImage img;
    // The row data is complete for one grey pixel, which leaves the gamma of 0 as the cause of the
    // exception.
    EXPECT_THROW(Load(img, Png({Ihdr(1, 1, 8, 0), Chunk("gAMA", {0, 0, 0, 0}), Chunk("IDAT", Deflate({0, 9})),
                                Chunk("IEND", {})})),
                 EAbort);
}

TEST(PngRead, DataThatCannotFillTheRowsFailsBeforeThePictureIsMade)
{
    // 3 x 14.8 million rows from a few bytes: no deflate stream expands so far.
    TPNGImage img;
    // Three 1-bit pixels and a filter byte take 2 bytes a row, so 14,811,145 rows need about 29.6
    // million bytes, and the stream unpacks to 64.
    EXPECT_THROW(Load(img, Png({Ihdr(3, 0x00E20009, 1, 0), Chunk("IDAT", Deflate(Bytes(64, 0))), Chunk("IEND", {})})),
                 EAbort);
    // A height still at 0 shows that the failure came before the image was given its size.
    EXPECT_EQ(img.Height(), 0);
    // Rows that all-zero data does fill are read.
    Bytes raw(size_t(2) * 2000, 0);
    EXPECT_NO_THROW(Load(img, Png({Ihdr(8, 2000, 1, 0), Chunk("IDAT", Deflate(raw)), Chunk("IEND", {})})));
    EXPECT_EQ(img.Height(), 2000);
}

TEST(PngRead, DamagedFilesFail)
{
    // A filter byte and three samples: exactly one row of a 3 x 1 8-bit grey picture. The cases
    // that use it with another header therefore fail on the header, the palette or the amount of
    // data.
    Bytes okIdat = Chunk("IDAT", Deflate({0, 1, 2, 3}));
    Bytes z13 = Deflate(Bytes(14, 0));
    // Removes the four-byte zlib checksum and the last two bytes of compressed data before it.
    // Uncut, the stream would fill the 13 x 1 row.
    z13.resize(z13.size() - 6);
    struct Case {
        const char* what;
        Bytes png;
    };
    std::vector<Case> cases = {
        {"bad signature", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0B}},
        {"empty", Bytes{}},
        {"no IHDR", Png({okIdat, Chunk("IEND", {})})},
        {"no IDAT", Png({Ihdr(3, 1, 8, 0), Chunk("IEND", {})})},
        {"zero width", Png({Ihdr(0, 1, 8, 0), okIdat, Chunk("IEND", {})})},
        {"zero height", Png({Ihdr(3, 0, 8, 0), okIdat, Chunk("IEND", {})})},
        {"huge", Png({Ihdr(100000, 100000, 8, 0), okIdat, Chunk("IEND", {})})},
        {"width past 2^31", Png({Ihdr(0x80000001u, 1, 8, 0), okIdat, Chunk("IEND", {})})},
        {"short IHDR", Png({Chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1}), okIdat, Chunk("IEND", {})})},
        {"colour type 5", Png({Ihdr(3, 1, 8, 5), okIdat, Chunk("IEND", {})})},
        {"RGB at depth 4", Png({Ihdr(3, 1, 4, 2), okIdat, Chunk("IEND", {})})},
        {"palette at depth 16", Png({Ihdr(3, 1, 16, 3), Chunk("PLTE", {0, 0, 0}), okIdat, Chunk("IEND", {})})},
        {"grey at depth 3", Png({Ihdr(3, 1, 3, 0), okIdat, Chunk("IEND", {})})},
        {"interlace 2", Png({Ihdr(3, 1, 8, 0, 2), okIdat, Chunk("IEND", {})})},
        {"palette without PLTE", Png({Ihdr(3, 1, 8, 3), okIdat, Chunk("IEND", {})})},
        {"PLTE of 4 bytes", Png({Ihdr(3, 1, 8, 3), Chunk("PLTE", {1, 2, 3, 4}), okIdat, Chunk("IEND", {})})},
        {"empty PLTE", Png({Ihdr(3, 1, 8, 3), Chunk("PLTE", {}), okIdat, Chunk("IEND", {})})},
        {"filter 5", Png({Ihdr(3, 1, 8, 0), Chunk("IDAT", Deflate({5, 1, 2, 3})), Chunk("IEND", {})})},
        {"short data", Png({Ihdr(3, 2, 8, 0), okIdat, Chunk("IEND", {})})},
        {"not zlib", Png({Ihdr(3, 1, 8, 0), Chunk("IDAT", {1, 2, 3, 4, 5}), Chunk("IEND", {})})},
        {"truncated zlib", Png({Ihdr(13, 1, 8, 0), Chunk("IDAT", z13),
                                Chunk("IEND", {})})},
    };
    // Each case gets a new image, so nothing left from an earlier failure can affect the next.
    for (auto& c : cases) {
        TPNGImage img;
        EXPECT_THROW(Load(img, c.png), EAbort) << c.what;
    }
}

// The chunk announces 1000 bytes but only three follow. This surfaces as EReadError, unlike the
// EAbort expected for the damaged files above.
TEST(PngRead, ChunkRunningPastTheEndIsAReadError)
{
    Bytes png = Png({Ihdr(3, 1, 8, 0)});
    PutBE(png, 1000);
    png.insert(png.end(), {'I', 'D', 'A', 'T', 1, 2, 3});
    TPNGImage img;
    EXPECT_THROW(Load(img, png), EReadError);
}

// A capital first letter marks a chunk as critical in PNG, yet ABCD must not stop the load, and
// neither may a chunk placed after IEND.
TEST(PngRead, UnknownCriticalChunksAreSkipped)
{
    TPNGImage img;
    Load(img, Png({Ihdr(2, 1, 8, 0), Chunk("ABCD", {1, 2, 3}), Chunk("IDAT", Deflate({0, 7, 9})),
                   Chunk("IEND", {}), Chunk("JUNK", {9})}));
    EXPECT_EQ(img.Pixel(1, 0), RGB(9, 9, 9));
}

TEST(PngWrite, ThirtyTwoBitPictureBecomesRgb)
{
    TPNGImage img;
    img.SetPixelFormat(pf32bit);
    img.SetSize(3, 2);
    img.SetPixel(1, 1, RGB(10, 20, 30));
    Bytes png = Save(img);
    // Saving converts the source image itself, not a copy, so callers see the new pixel format
    // afterwards.
    EXPECT_EQ(img.PixelFormat(), pf24bit);
    auto ch = Chunks(png);
    ASSERT_GE(ch.size(), 3u);
    EXPECT_EQ(ch[0].first, "IHDR");
    // Bytes 8 and 9 of IHDR are the bit depth and colour type, here 8 bits and RGB.
    EXPECT_EQ(ch[0].second[8], 8);
    EXPECT_EQ(ch[0].second[9], 2);
    EXPECT_EQ(ch[1].first, "IDAT");
    EXPECT_EQ(ch.back().first, "IEND");
    TPNGImage back;
    Load(back, png);
    EXPECT_EQ(back.Pixel(1, 1), RGB(10, 20, 30));
    EXPECT_EQ(back.Pixel(0, 0), RGB(255, 255, 255));
}

TEST(PngWrite, OneBitPictureHasTwoEntryPalette)
{
    TPNGImage img;
    img.SetPixelFormat(pf1bit);
    // Nine 1-bit pixels need a second byte in each row, and pixel 8 is the one that falls in it.
    img.SetSize(9, 2);
    img.SetPixel(8, 1, RGB(0, 0, 0));
    auto ch = Chunks(Save(img));
    ASSERT_GE(ch.size(), 4u);
    EXPECT_EQ(ch[0].second[8], 1);
    EXPECT_EQ(ch[0].second[9], 3);
    EXPECT_EQ(ch[1].first, "PLTE");
    EXPECT_EQ(ch[1].second.size(), 6u);
}

TEST(PngWrite, FilterIsChosenByRepeatedBytes)
{
    // Sub stores the difference from the byte to the left, so the ascending row turns into one 0
    // and eleven 1s, a long run. The third row has no equal neighbours either way.
    struct Case {
        const char* what;
        std::vector<uint8_t> row;
        uint8_t filter;
    };
    std::vector<Case> cases = {
        {"ascending: Sub", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 1},
        {"constant: None wins the tie", std::vector<uint8_t>(12, 5), 0},
        {"no runs: None", {0, 7, 1, 9, 3, 200, 14, 60, 2, 99, 150, 33}, 0},
    };
    for (auto& c : cases) {
        TPNGImage img;
        img.SetPixelFormat(pf8bit);
        img.SetSize(int(c.row.size()), 1);
        std::copy(c.row.begin(), c.row.end(), img.ScanLine(0));
        auto ch = Chunks(Save(img));
        // For a palette picture the chunks run IHDR, PLTE, IDAT, so index 2 is the image data. The
        // extra byte is the row's filter type, which lands in raw[0].
        Bytes raw = Inflate(ch[2].second, c.row.size() + 1);
        EXPECT_EQ(raw[0], c.filter) << c.what;
    }
}

TEST(PngWrite, PaletteIsPaddedToTheIndexesUsed)
{
    TPNGImage img;
    img.SetPixelFormat(pf8bit);
    img.SetPalette({{1, 2, 3, 0}, {4, 5, 6, 0}});
    img.SetSize(2, 1);
    img.ScanLine(0)[0] = 0;
    // Uses an index beyond the two-entry palette. The written one must reach entry 9, giving 10 *
    // 3 = 30 bytes, and byte 27, the red of entry 9, is 4 because the padding repeats the last
    // real entry.
    img.ScanLine(0)[1] = 9;
    auto ch = Chunks(Save(img));
    ASSERT_EQ(ch[1].first, "PLTE");
    EXPECT_EQ(ch[1].second.size(), 30u);
    EXPECT_EQ(ch[1].second[27], 4);
}

}
