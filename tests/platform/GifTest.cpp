/*
 * Checks the GIF decoder and encoder from two sides. Small helpers build GIF files byte by byte,
 * so decoding is tested against data that the encoder had no part in: Gif wraps the output of
 * Frame, which in turn wraps the output of Lzw. The last test then sends 8-bit bitmaps through
 * EncodeGif and DecodeGif and compares colours, so the encoder is judged by what the decoder reads
 * back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Gif.h"

namespace {

using Bytes = std::vector<uint8_t>;

// GIF stores 16-bit numbers low byte first.
void Put16(Bytes& v, int x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

// Image data of 2-bit indexes coded with 3-bit LZW codes: a clear code
// before every pair of pixels keeps the code width from growing.
Bytes Lzw(const std::vector<int>& pixels)
{
    std::vector<int> codes;
    for (size_t i = 0; i < pixels.size(); i++) {
        if (i % 2 == 0)
            codes.push_back(4);
        codes.push_back(pixels[i]);
    }
    codes.push_back(5);
    Bytes packed;
    uint32_t acc = 0;
    int bits = 0;
    // Codes are packed from the lowest bit up and may straddle bytes. Pixels {2, 3} give codes 4,
    // 2, 3, 5: the first three make 9 bits, so 0xD4 goes out and one bit stays; code 5 lands above
    // it and the leftover 4 bits are flushed as 0x0A.
    for (int c : codes) {
        acc |= uint32_t(c) << bits;
        bits += 3;
        while (bits >= 8) {
            packed.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits)
        packed.push_back(uint8_t(acc));
    Bytes out = {2};
    // A length byte precedes each block, so a block holds at most 255 bytes; a zero length ends
    // the image data.
    for (size_t i = 0; i < packed.size(); i += 255) {
        size_t n = std::min<size_t>(255, packed.size() - i);
        out.push_back(uint8_t(n));
        out.insert(out.end(), packed.begin() + long(i), packed.begin() + long(i + n));
    }
    out.push_back(0);
    return out;
}

// A negative transparent index leaves out the graphic control block, which has to stand before the
// image it applies to.
Bytes Frame(int w, int h, const std::vector<int>& pixels, int transparent = -1)
{
    Bytes f;
    if (transparent >= 0)
        f.insert(f.end(), {0x21, 0xF9, 4, 1, 0, 0, uint8_t(transparent), 0});
    f.push_back(0x2C);
    Put16(f, 0);
    Put16(f, 0);
    Put16(f, w);
    Put16(f, h);
    // Zero flags mean no local colour table and no interlacing, so indexes refer to the global
    // table.
    f.push_back(0);
    Bytes z = Lzw(pixels);
    f.insert(f.end(), z.begin(), z.end());
    return f;
}

Bytes Gif(int sw, int sh, std::initializer_list<Bytes> frames)
{
    Bytes g = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(g, sw);
    Put16(g, sh);
    g.insert(g.end(), {0x81, 0, 0}); // global table of 4 entries
    g.insert(g.end(), {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30});
    for (auto& f : frames)
        g.insert(g.end(), f.begin(), f.end());
    g.push_back(0x3B);
    return g;
}

TEST(Gif, FirstFrameDecodes)
{
    std::vector<int> first = {0, 1, 2, 3, 3, 2, 1, 0};
    // The second frame is all green, so a decoder that drew it over the first would fail at pixel
    // (0, 0), which must stay red.
    std::vector<int> second(8, 1);
    Bytes g = Gif(4, 2, {Frame(4, 2, first), Frame(4, 2, second)});
    TBitmap out;
    ASSERT_TRUE(zrv::platform::DecodeGif(g.data(), g.size(), out));
    ASSERT_EQ(out.Width(), 4);
    ASSERT_EQ(out.Height(), 2);
    const COLORREF pal[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(10, 20, 30)};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(out.Pixel(x, y), pal[first[size_t(y * 4 + x)]]) << x << "," << y;
}

TEST(Gif, TransparentPixelsBecomeWhite)
{
    Bytes g = Gif(2, 1, {Frame(2, 1, {2, 3}, 2)});
    TBitmap out;
    ASSERT_TRUE(zrv::platform::DecodeGif(g.data(), g.size(), out));
    // Index 2 is blue in the table, so white can come only from the transparency handling.
    EXPECT_EQ(out.Pixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(out.Pixel(1, 0), RGB(10, 20, 30));
}

TEST(Gif, DamagedOrOversizedDataIsRefused)
{
    Bytes good = Gif(4, 2, {Frame(4, 2, {0, 1, 2, 3, 3, 2, 1, 0})});
    struct Case {
        const char* what;
        Bytes data;
    };
    Bytes badSig = good;
    badSig[3] = '7';
    badSig[4] = '7';
    // The ten-byte case stops right after the screen size. The huge screen has a well-formed 1x1
    // frame, so its 3.6 billion pixels are the reason to refuse it.
    std::vector<Case> cases = {
        {"empty", {}},
        {"signature", badSig},
        {"header only", Bytes(good.begin(), good.begin() + 10)},
        {"huge screen", Gif(60000, 60000, {Frame(1, 1, {0})})},
    };
    for (auto& c : cases) {
        TBitmap out;
        EXPECT_FALSE(zrv::platform::DecodeGif(c.data.data(), c.data.size(), out)) << c.what;
        EXPECT_TRUE(out.GetEmpty()) << c.what;
    }
}

// Written pictures read back pixel for pixel: tiny tables, noise that fills
// the code table many times over, and long runs that reach 12-bit codes.
TEST(Gif, WrittenPicturesReadBackUnchanged)
{
    const struct {
        const char* what;
        int w, h, colors;
        bool noise;
    } cases[] = {
        {"one pixel", 1, 1, 1, false},   {"three colours", 3, 2, 3, true},  {"odd table", 37, 11, 17, true},
        {"noise", 640, 480, 256, true}, {"one colour", 900, 700, 2, false}, {"stripes", 300, 200, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PALETTEENTRY> palette;
        // Green differs for every index up to 255, so a wrong index always shows up as a wrong
        // colour.
        for (int i = 0; i < c.colors; ++i)
            palette.push_back(PALETTEENTRY{uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 131), 0});
        TBitmap picture;
        picture.SetPixelFormat(pf8bit);
        picture.SetPalette(palette);
        picture.SetSize(c.w, c.h);
        uint32_t seed = 12345;
        for (int y = 0; y < c.h; ++y) {
            uint8_t* row = picture.ScanLine(y);
            for (int x = 0; x < c.w; ++x) {
                // The fixed seed repeats the same noise on every run; the upper bits are used
                // because the low bits of such a generator repeat quickly.
                seed = seed * 1103515245u + 12345u;
                row[x] = uint8_t(c.noise ? (seed >> 16) % uint32_t(c.colors) : (x / 7 + y) % c.colors);
            }
        }
        const Bytes g = zrv::platform::EncodeGif(picture);
        // Signature, screen descriptor and trailer alone take 6 + 7 + 1 bytes; stopping here also
        // keeps the reads below in bounds.
        ASSERT_GE(g.size(), 14u);
        EXPECT_EQ(std::string(g.begin(), g.begin() + 6), "GIF89a");
        EXPECT_EQ(g.back(), 0x3B);
        TBitmap back;
        ASSERT_TRUE(zrv::platform::DecodeGif(g.data(), g.size(), back));
        ASSERT_EQ(back.Width(), c.w);
        ASSERT_EQ(back.Height(), c.h);
        // Mismatches are counted so that a broken picture gives one failure, not thousands.
        int wrong = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const PALETTEENTRY& e = palette[picture.ScanLine(y)[x]];
                wrong += back.Pixel(x, y) != RGB(e.peRed, e.peGreen, e.peBlue);
            }
        EXPECT_EQ(wrong, 0);
    }
    // A bitmap without palette indexes must yield an empty result.
    TBitmap deep;
    deep.SetPixelFormat(pf24bit);
    deep.SetSize(2, 2);
    EXPECT_TRUE(zrv::platform::EncodeGif(deep).empty());
}

}
