#include "setup/PNG.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <zlib.h>

namespace {

std::vector<uint8_t> ReadFixture(const std::string& name)
{
    std::ifstream f(zrv::test::DataPath("setup/" + name), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

COLORREF PaletteColour(int i) { return RGB(uint8_t(i), uint8_t(255 - i), uint8_t(i * 3 % 256)); }

void PutBE32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(uint8_t(x >> s));
}

void AddChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
    PutBE32(png, uint32_t(data.size()));
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBE32(png, 0); // not checked
}

std::vector<uint8_t> Zip(const std::vector<uint8_t>& raw)
{
    uLongf len = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(len);
    compress(out.data(), &len, raw.data(), uLong(raw.size()));
    out.resize(len);
    return out;
}

// A small 8-bit indexed image built by hand, for the damaged variants.
std::vector<uint8_t> HandMade(uint32_t w, uint32_t h, const std::vector<uint8_t>& rawRows, bool withPalette = true,
                              uint8_t interlace = 0)
{
    std::vector<uint8_t> png = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<uint8_t> ihdr;
    PutBE32(ihdr, w);
    PutBE32(ihdr, h);
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, interlace});
    AddChunk(png, "IHDR", ihdr);
    if (withPalette)
        AddChunk(png, "PLTE", std::vector<uint8_t>(12, 7));
    AddChunk(png, "IDAT", Zip(rawRows));
    AddChunk(png, "IEND", {});
    return png;
}

} // namespace

TEST(SetupPNG, LogoDecodesToTheExpectedPixels)
{
    for (const char* name : {"logo_indexed.png", "logo_split.png"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> data = ReadFixture(name);
        ASSERT_FALSE(data.empty());
        TPNGImage img;
        img.LoadFromStream(data.data(), data.size());
        ASSERT_EQ(img.Width, 120);
        ASSERT_EQ(img.Height, 260);
        EXPECT_EQ(img.PixelBits, 8);
        ASSERT_EQ(img.Palette.size(), 256u);
        EXPECT_EQ(img.Palette[200], PaletteColour(200));
        int wrong = 0;
        for (int y = 0; y < 260; ++y)
            for (int x = 0; x < 120; ++x)
                wrong += img.PixelIndex(x, y) != (x * 7 + y * 3) % 256;
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(img.PixelColor(5, 9), PaletteColour((5 * 7 + 9 * 3) % 256));
    }
}

TEST(SetupPNG, LowBitDepthsKeepTheirIndices)
{
    struct Case {
        const char* Name;
        int Depth, PixelBits;
    } cases[] = {{"indexed1.png", 1, 1}, {"indexed2.png", 2, 4}, {"indexed4.png", 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> data = ReadFixture(c.Name);
        TPNGImage img;
        img.LoadFromStream(data.data(), data.size());
        ASSERT_EQ(img.Width, 9);
        ASSERT_EQ(img.Height, 3);
        EXPECT_EQ(img.PixelBits, c.PixelBits);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 9; ++x) {
                int expected = (x + 2 * y) % (1 << c.Depth);
                EXPECT_EQ(img.PixelIndex(x, y), expected) << x << "," << y;
                EXPECT_EQ(img.PixelColor(x, y), PaletteColour(expected));
            }
    }
}

TEST(SetupPNG, TrueColourAndGrey)
{
    std::vector<uint8_t> data = ReadFixture("rgb8.png");
    TPNGImage img;
    img.LoadFromStream(data.data(), data.size());
    ASSERT_EQ(img.PixelBits, 32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(img.PixelColor(x, y), RGB(uint8_t(x * 16), uint8_t(y * 32), uint8_t(x + y))) << x << "," << y;
            EXPECT_EQ(img.PixelAlpha(x, y), 255);
        }

    data = ReadFixture("rgba16.png");
    img.LoadFromStream(data.data(), data.size());
    ASSERT_EQ(img.Width, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(img.PixelColor(x, y), RGB(uint8_t(x * 30), uint8_t(y * 60), 200)) << x << "," << y;
            EXPECT_EQ(img.PixelAlpha(x, y), 100 + x);
        }

    data = ReadFixture("grey8.png");
    img.LoadFromStream(data.data(), data.size());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            uint8_t g = uint8_t(x * 50 + y);
            EXPECT_EQ(img.PixelColor(x, y), RGB(g, g, g));
        }
}

TEST(SetupPNG, RowFilters)
{
    // Average takes floor((left + above) / 2), the left of the first byte being 0.
    const uint8_t prior[4] = {10, 21, 200, 255};
    struct Case {
        int Filter;
        uint8_t Row[4];
        uint8_t Out[4];
    } cases[] = {
        {0, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {1, {1, 2, 3, 4}, {1, 3, 6, 10}},
        {2, {1, 2, 3, 4}, {11, 23, 203, 3}},
        {3, {1, 2, 3, 4}, {1 + 5, 2 + (6 + 21) / 2, 3 + (15 + 200) / 2, uint8_t(4 + (110 + 255) / 2)}},
        // Paeth: x=0 predicts above; later bytes pick the nearest of left, above, upper-left
        {4, {1, 2, 3, 4}, {11, 23, 203, uint8_t(4 + 255)}},
    };
    for (const Case& c : cases) {
        uint8_t row[4];
        std::memcpy(row, c.Row, 4);
        UnfilterPNGRow(c.Filter, row, prior, 4, 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(row[i], c.Out[i]) << "filter " << c.Filter << " byte " << i;
    }
    uint8_t row[4] = {};
    EXPECT_THROW(UnfilterPNGRow(5, row, prior, 4, 1), EInvalidGraphic);
}

TEST(SetupPNG, DamagedAndUnsupportedImagesAreRefused)
{
    const std::vector<uint8_t> rows = {0, 1, 2, 0, 2, 1}; // 2x2, filter 0
    std::vector<uint8_t> good = HandMade(2, 2, rows);
    TPNGImage img;
    img.LoadFromStream(good.data(), good.size());
    ASSERT_EQ(img.PixelIndex(1, 1), 1);

    std::vector<std::pair<const char*, std::vector<uint8_t>>> bad;
    {
        auto v = good;
        v[0] = 0;
        bad.push_back({"signature", v});
    }
    bad.push_back({"filter 5", HandMade(2, 2, {5, 1, 2, 0, 2, 1})});
    bad.push_back({"rows cut short", HandMade(2, 2, {0, 1, 2})});
    bad.push_back({"zero width", HandMade(0, 2, rows)});
    bad.push_back({"huge", HandMade(100000, 100000, rows)});
    bad.push_back({"no palette", HandMade(2, 2, rows, false)});
    bad.push_back({"interlaced", HandMade(2, 2, rows, true, 1)});
    {
        // a chunk whose length runs past the end
        auto v = good;
        v[8 + 8 + 13 + 4 + 3] = 0xFF; // low byte of the PLTE length
        bad.push_back({"chunk length", v});
    }
    {
        auto v = good;
        v.resize(40);
        bad.push_back({"truncated", v});
    }
    {
        // IHDR not first
        std::vector<uint8_t> v = {137, 80, 78, 71, 13, 10, 26, 10};
        AddChunk(v, "IEND", {});
        bad.push_back({"no header", v});
    }
    {
        std::vector<uint8_t> v(good.begin(), good.end());
        std::vector<uint8_t> idatless = {137, 80, 78, 71, 13, 10, 26, 10};
        idatless.insert(idatless.end(), v.begin() + 8, v.begin() + 8 + 25 + 24);
        AddChunk(idatless, "IEND", {});
        bad.push_back({"no image data", idatless});
    }
    for (auto& [why, v] : bad) {
        TPNGImage keep = img;
        EXPECT_THROW(keep.LoadFromStream(v.data(), v.size()), EInvalidGraphic) << why;
        EXPECT_EQ(keep.Width, 2) << why; // the old image stays
    }
}
