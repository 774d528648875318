/*
 * Checks the picture routines on small bitmaps built in memory: scaling by screen resolution,
 * palette reduction and quantizing, resampling, cropping, rotating, lightening, the size limit and
 * metafile drawing. Expected values are mostly worked out by hand; the resampler is instead
 * compared with a slow reference filter written here in double precision. Make24 and WithColors
 * supply the source bitmaps, the second one with a known number of colours. Some tests change
 * global state (screen resolution, ColorManager, the progress hook, the interface zoom) and put it
 * back before they end, because later tests in the same process read it too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "foundation/BaseForms.h"
#include "foundation/Colors.h"
#include "foundation/EntryPoints.h"
#include "foundation/Imaging.h"
#include "foundation/Units.h"
#include "platform/Jpeg.h"
#include "platform/DC.h"
#include "platform/Metafile.h"

namespace {

// White is the default fill, and the crop test relies on it as the blank page.
std::unique_ptr<TBitmap> Make24(int w, int h, COLORREF fill = 0xFFFFFF)
{
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            b->SetPixel(x, y, fill);
    return b;
}

// Pixels of a bitmap with n distinct colours, in a pattern.
std::unique_ptr<TBitmap> WithColors(int n, int w = 40, int h = 30)
{
    auto b = Make24(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // The n colours really differ: red alone repeats after 256 steps, but green and blue
            // then tell them apart. For example, k = 0 and k = 256 both give red 0, with green 0
            // and 85. The bitmap needs at least n pixels, or some colours never appear.
            int k = (y * w + x) % n;
            b->SetPixel(x, y, RGB(uint8_t(k * 7), uint8_t(k / 3), uint8_t(255 - k % 200)));
        }
    return b;
}

// Sets the resolution for one scope. The destructor goes back to 96 dpi and 100 % on every way
// out, so a failing case can't change the scaling seen by later tests.
struct ScreenDpi {
    ScreenDpi(int dpi, int zoom) { SetScreenResolution(dpi, zoom); }
    ~ScreenDpi() { SetScreenResolution(96, 100); }
};

TEST(ImagingDpi, ScalesPixelSizesByTheScreenResolution)
{
    struct Case {
        int dpi, zoom, n, want;
    };
    // Fractions are cut, not rounded: 120 dpi at zoom 125 is 150, and 7 * 150 / 96 = 10.9 gives
    // 10. Likewise 3 * 120 / 96 = 3.75 gives 3.
    for (auto c : std::vector<Case>{{96, 100, 200, 200}, {144, 100, 100, 150}, {120, 125, 7, 10}, {120, 100, 3, 3},
                                    {192, 100, -5, -10}}) {
        ScreenDpi s(c.dpi, c.zoom);
        EXPECT_EQ(ScaleByDpi(c.n), c.want) << c.dpi << " " << c.zoom << " " << c.n;
        int v = c.n;
        ScaleByDpiInPlace(v);
        EXPECT_EQ(v, c.want);
    }
}

TEST(ImagingPalette, BitsPerPixelFollowTheColourCount)
{
    struct Case {
        int colors;
        bool eightBit;
        int bits;
    };
    // Without the flag the depth is the smallest of 1, 4 and 8 bits that holds the colours. With
    // it the 4-bit step is skipped, so 10 colours take 8 bits, yet 2 colours still take 1. Above
    // 256 colours the bitmap stays at 24 bits.
    for (auto c : std::vector<Case>{{1, false, 1}, {2, false, 1}, {3, false, 4}, {10, false, 4}, {16, false, 4},
                                    {17, false, 8}, {200, false, 8}, {256, false, 8}, {300, false, 24},
                                    {2, true, 1}, {10, true, 8}, {16, true, 8}, {17, true, 8}}) {
        auto b = WithColors(c.colors);
        // The reduction works in place, so a second, identical bitmap keeps the original pixels
        // for the comparison.
        auto before = WithColors(c.colors);
        ReduceBitmapColors(b.get(), c.eightBit);
        EXPECT_EQ(b->BitsPerPixel(), c.bits) << c.colors << " colours, 8-bit flag " << c.eightBit;
        int bad = 0;
        for (int y = 0; y < b->Height(); y++)
            for (int x = 0; x < b->Width(); x++)
                bad += b->Pixel(x, y) != before->Pixel(x, y);
        EXPECT_EQ(bad, 0) << c.colors;
        if (c.bits <= 8) {
            // Sorted ascending by red, green, blue.
            const auto& pal = b->Palette();
            // Limits the order check to the first n entries, since a palette may be longer than
            // the number of colours used. 200 colours check 200 entries; with the 8-bit flag and
            // three or more colours it is up to 17.
            int n = std::min<int>(int(pal.size()), c.eightBit && c.colors >= 3 ? 17 : c.colors);
            for (int i = 1; i < n; i++) {
                // Red goes into the high byte, the reverse of a COLORREF, so that comparing the
                // numbers compares red first, then green, then blue.
                auto v = [&](int k) { return pal[size_t(k)].peRed << 16 | pal[size_t(k)].peGreen << 8 | pal[size_t(k)].peBlue; };
                EXPECT_LT(v(i - 1), v(i)) << c.colors;
            }
        }
    }
}

TEST(ImagingPalette, TransparentColourTakesWhitesIndex)
{
    // No pixel is white to begin with, so the white read back at (0, 0) can come only from the
    // handling of the transparent colour.
    auto b = Make24(4, 4, RGB(255, 0, 255));
    b->SetPixel(1, 1, RGB(0, 0, 0));
    b->Transparent = true;
    b->SetTransparentColor(RGB(255, 0, 255));
    ReduceBitmapColors(b.get());
    EXPECT_EQ(b->BitsPerPixel(), 4); // magenta, black and the added white
    EXPECT_EQ(b->Pixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(b->Pixel(1, 1), RGB(0, 0, 0));
}

TEST(ImagingPalette, CollectingStopsAfterTheRowThatPassed256)
{
    // A row of 100 pixels holds 100 different colours, and with 1000 colours nothing repeats for
    // ten rows.
    auto b = WithColors(1000, 100, 20);
    std::vector<uint32_t> list;
    CollectColors(b.get(), list);
    // Rows of 100 new colours each, from the bottom: the third row passes 256.
    EXPECT_EQ(list.size(), 300u);
}

TEST(ImagingQuantize, PaletteSizeIsTwoToTheLevelPlusOne)
{
    // 997 colours are more than the largest palette of 256, so colours must be merged even at
    // level 7.
    auto src = WithColors(997, 60, 50);
    for (int level = 0; level <= 7; level++) {
        std::unique_ptr<TBitmap> q(QuantizeToPalette(src.get(), level, false));
        ASSERT_EQ(q->BitsPerPixel(), 8);
        EXPECT_EQ(q->Palette().size(), size_t(1) << (level + 1)) << level;
        std::set<int> used;
        for (int y = 0; y < q->Height(); y++)
            for (int x = 0; x < q->Width(); x++)
                used.insert(q->ScanLine(y)[x]);
        EXPECT_LE(used.size(), size_t(1) << (level + 1)) << level;
        // The set is sorted, so its last element is the highest index used; it must point inside
        // the palette, below 2 at level 0 and below 256 at level 7.
        EXPECT_LT(*used.rbegin(), 1 << (level + 1));
    }
}

TEST(ImagingQuantize, OctreeKeepsFewColoursExactly)
{
    auto src = WithColors(5);
    // Room for 16 leaves with 5 colours: nothing has to be merged, so the palette must hold the
    // exact source colours.
    TColorQuantizer q(16);
    q.Process(src.get());
    EXPECT_EQ(q.LeafCount(), 5);
    std::vector<PALETTEENTRY> pal;
    q.GetPalette(pal);
    ASSERT_EQ(pal.size(), 5u);
    // Compared as sets, because the order in which the leaves reach the palette is not part of the
    // check.
    std::set<COLORREF> got, want;
    for (auto& e : pal)
        got.insert(RGB(e.peRed, e.peGreen, e.peBlue));
    for (int k = 0; k < 5; k++)
        want.insert(RGB(uint8_t(k * 7), uint8_t(k / 3), uint8_t(255 - k)));
    EXPECT_EQ(got, want);
}

TEST(ImagingQuantize, OctreeLeafCountNeverExceedsTheMaximum)
{
    // A maximum of 1 is the extreme case, where all 2000 colours must fold into a single leaf.
    for (int max : {1, 2, 8, 64, 256}) {
        auto src = WithColors(2000, 80, 60);
        TColorQuantizer q(max);
        q.Process(src.get());
        EXPECT_LE(q.LeafCount(), max) << max;
        std::vector<PALETTEENTRY> pal;
        q.GetPalette(pal);
        EXPECT_EQ(int(pal.size()), q.LeafCount()) << max;
    }
}

TEST(ImagingQuantize, LevelZeroIsBlackAndWhiteWithoutDiffusion)
{
    // Grey 100 is 100 away from black and 155 from white, so it must turn black; the top row's 200
    // is nearer to white.
    auto src = Make24(8, 8, RGB(100, 100, 100));
    for (int x = 0; x < 8; x++)
        src->SetPixel(x, 0, RGB(200, 200, 200));
    std::unique_ptr<TBitmap> q(QuantizeToPalette(src.get(), 0, false));
    ASSERT_EQ(q->Palette().size(), 2u);
    // Without diffusion a mid grey is always its nearest colour, never a mix.
    for (int y = 1; y < 8; y++)
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(q->Pixel(x, y), RGB(0, 0, 0));
    for (int x = 0; x < 8; x++)
        EXPECT_EQ(q->Pixel(x, 0), RGB(255, 255, 255));
}

TEST(ImagingQuantize, DiffusionMixesColoursFromLevelFive)
{
    // A 64-colour palette of one grey region has one leaf: dithering only
    // matters when the palette lacks the colour, so use two greys.
    auto src = Make24(32, 32, RGB(0, 0, 0));
    for (int y = 0; y < 32; y++)
        for (int x = 16; x < 32; x++)
            src->SetPixel(x, y, RGB(255, 255, 255));
    // The index that Dither returns refers to this list: 0 is black and 1 is white.
    TColorLookup lookup({{0, 0, 0, 0}, {255, 255, 255, 0}});
    TDitherer d(4, &lookup, false);
    COLORREF c;
    int whites = 0;
    // Four rows of four pixels make 16 results, so half is 8 and the limits of 6 and 10 leave two
    // either way. NextRow must follow each full row, as the ditherer was made for a width of 4.
    for (int row = 0; row < 4; row++) {
        for (int k = 0; k < 4; k++)
            whites += d.Dither(128, 128, 128, c) == 1;
        d.NextRow();
    }
    // Half grey dithers to about half white.
    EXPECT_GE(whites, 6);
    EXPECT_LE(whites, 10);
    TDitherer plain(4, &lookup, true);
    int plainWhites = 0;
    for (int k = 0; k < 16; k++)
        plainWhites += plain.Dither(128, 128, 128, c) == 1;
    // With no error carried over, equal input gives equal output, so the 16 results are all white
    // or all black. Which of the two is left open, because 128 lies almost exactly in the middle.
    EXPECT_TRUE(plainWhites == 0 || plainWhites == 16);
}

TEST(ImagingQuantize, LookupTakesTheNearestEntryByChannelDistance)
{
    TColorLookup l({{0, 0, 0, 0}, {250, 0, 0, 0}, {0, 0, 250, 0}, {251, 0, 1, 0}});
    int r, g, b;
    // Red 200 is 50 away from entry 1 and 51 from entry 3. The call returns the index and hands
    // back the entry's own colour in r, g and b.
    EXPECT_EQ(l.FindNearest(200, 0, 0, r, g, b), 1);
    EXPECT_EQ(r, 250);
    EXPECT_EQ(l.FindNearest(10, 10, 200, r, g, b), 2);
    // Entries 1 and 3 share a cell: the first one serves it.
    EXPECT_EQ(l.FindNearest(251, 0, 1, r, g, b), 1);
}

// Straightforward separable Mitchell-Netravali (B = C = 1/3) in double
// precision with the same sample positions and edge rules, rounded once
// per pass.
std::vector<double> ReferenceAxis(const std::vector<double>& in, int dst)
{
    int src = int(in.size());
    // The first and last samples of both sizes coincide: 17 to 40 gives 39 / 16 = 2.4375, so i =
    // 39 falls on source position 16. A single source sample would divide by zero and takes dst as
    // its scale.
    double scale = src == 1 ? dst : double(std::max(dst - 1, 1)) / (src - 1);
    auto f = [](double x) {
        x = std::fabs(x);
        const double B = 1.0 / 3, C = 1.0 / 3;
        if (x < 1)
            return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
        if (x < 2)
            return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6;
        return 0.0;
    };
    std::vector<double> out(size_t(dst), 0.0);
    for (int i = 0; i < dst; i++) {
        double c = i / scale;
        // When shrinking, the filter is stretched by 1 / scale so that all source samples are
        // covered, and its weights are multiplied by scale to keep their sum near 1. From 40 to 13
        // the reach is 2 / (12 / 39) = 6.5 samples to either side.
        double support = scale >= 1 ? 2 : 2 / scale;
        double s = 0;
        for (int j = int(std::floor(c - support)); j <= int(std::ceil(c + support)); j++) {
            double w = scale >= 1 ? f(c - j) : f((c - j) * scale) * scale;
            // The two edges differ: positions left of 0 are mirrored, so -1 reads sample 1, while
            // positions past the end repeat the last sample.
            int k = std::min(std::abs(j), src - 1);
            s += in[size_t(k)] * w;
        }
        // The filter has negative parts, so a sum beside a hard edge can fall below 0 or rise
        // above 255.
        out[size_t(i)] = std::clamp(std::nearbyint(s), 0.0, 255.0);
    }
    return out;
}

TEST(ImagingResample, MatchesAReferenceMitchellFilterWithinOneLevel)
{
    struct Case {
        int sw, sh, dw, dh;
    };
    // The cases enlarge both axes, shrink both, keep the width while changing the height, and
    // shrink one axis while enlarging the other.
    for (auto c : std::vector<Case>{{17, 13, 40, 29}, {40, 30, 13, 9}, {9, 9, 9, 20}, {25, 4, 7, 11}}) {
        auto src = Make24(c.sw, c.sh);
        // A fixed seed makes the same noise on every run. Red and green are noisy, while blue is a
        // smooth ramp from left to right.
        uint32_t seed = 12345;
        for (int y = 0; y < c.sh; y++)
            for (int x = 0; x < c.sw; x++) {
                seed = seed * 1103515245 + 12345;
                src->SetPixel(x, y, RGB(uint8_t(seed >> 8), uint8_t(seed >> 16), uint8_t((x * 255) / c.sw)));
            }
        // Reference: rows then columns, per channel.
        std::vector<std::vector<double>> ref[3];
        for (int ch = 0; ch < 3; ch++) {
            std::vector<std::vector<double>> rows;
            for (int y = 0; y < c.sh; y++) {
                std::vector<double> line;
                for (int x = 0; x < c.sw; x++) {
                    COLORREF p = src->Pixel(x, y);
                    line.push_back(ch == 0 ? GetRValue(p) : ch == 1 ? GetGValue(p) : GetBValue(p));
                }
                // The column pass below reads these already rounded values, so the order of rows
                // before columns affects the result.
                rows.push_back(ReferenceAxis(line, c.dw));
            }
            ref[ch].assign(size_t(c.dh), std::vector<double>(size_t(c.dw)));
            for (int x = 0; x < c.dw; x++) {
                std::vector<double> col;
                for (int y = 0; y < c.sh; y++)
                    col.push_back(rows[size_t(y)][size_t(x)]);
                auto out = ReferenceAxis(col, c.dh);
                for (int y = 0; y < c.dh; y++)
                    ref[ch][size_t(y)][size_t(x)] = out[size_t(y)];
            }
        }
        std::unique_ptr<TBitmap> dst(CreateResized(src.get(), c.dw, c.dh, false));
        ASSERT_EQ(dst->Width(), c.dw);
        int worst = 0;
        for (int y = 0; y < c.dh; y++)
            for (int x = 0; x < c.dw; x++) {
                COLORREF p = dst->Pixel(x, y);
                int got[3] = {GetRValue(p), GetGValue(p), GetBValue(p)};
                for (int ch = 0; ch < 3; ch++)
                    worst = std::max(worst, std::abs(got[ch] - int(ref[ch][size_t(y)][size_t(x)])));
            }
        // Single-precision sums against double: at most one level apart.
        EXPECT_LE(worst, 1) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    }
}

TEST(ImagingResample, OnePixelWideSourceGivesEqualColumns)
{
    // The weights at whole offsets sum to 1: a single pixel spreads exactly.
    auto one = Make24(1, 1, RGB(10, 200, 77));
    std::unique_ptr<TBitmap> wide(CreateResized(one.get(), 5, 1, false));
    for (int x = 0; x < 5; x++)
        EXPECT_EQ(wide->Pixel(x, 0), RGB(10, 200, 77)) << x;

    // Red rises to 200 and green falls to 50 without wrapping. The rows differ, so the vertical
    // pass has real work to do, while the columns must stay alike.
    auto src = Make24(1, 6);
    for (int y = 0; y < 6; y++)
        src->SetPixel(0, y, RGB(uint8_t(y * 40), uint8_t(200 - y * 30), 77));
    std::unique_ptr<TBitmap> dst(CreateResized(src.get(), 5, 12, false));
    for (int y = 0; y < 12; y++)
        for (int x = 1; x < 5; x++)
            EXPECT_EQ(dst->Pixel(x, y), dst->Pixel(0, y)) << x << "," << y;
}

TEST(ImagingResample, SameSizeIsACopy)
{
    auto src = Make24(6, 6, 0);
    for (int i = 0; i < 6; i++)
        src->SetPixel(i, i, RGB(255, 255, 255));
    // A one-pixel white diagonal on black would show any filtering at once; even with the last
    // argument true the pixels must come back unchanged.
    std::unique_ptr<TBitmap> dst(CreateResized(src.get(), 6, 6, true));
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(dst->Pixel(x, y), src->Pixel(x, y));
}

TEST(ImagingResample, SharpeningKeepsUniformAndWhitensNearWhite)
{
    // A uniform area has no contrast to sharpen, so its colour must survive both the scaling and
    // the sharpening.
    for (COLORREF c : {RGB(100, 150, 200), RGB(0, 0, 0)}) {
        auto src = Make24(5, 5, c);
        auto dst = Make24(7, 7, 0);
        Resample(src.get(), dst.get(), true);
        for (int y = 0; y < 7; y++)
            for (int x = 0; x < 7; x++)
                EXPECT_EQ(dst->Pixel(x, y), c);
    }
    auto src = Make24(5, 5, RGB(251, 252, 253));
    auto dst = Make24(5, 5, 0);
    // Resample is called directly, because CreateResized has to return a plain copy at equal
    // sizes. With sharpening, the near-white 251, 252, 253 becomes pure white; without it, below,
    // the colour stays.
    Resample(src.get(), dst.get(), true);
    EXPECT_EQ(dst->Pixel(2, 2), RGB(255, 255, 255));
    auto dst2 = Make24(5, 5, 0);
    Resample(src.get(), dst2.get(), false);
    EXPECT_EQ(dst2->Pixel(2, 2), RGB(251, 252, 253));
}

TEST(ImagingCrop, KeepsAFivePixelBorderAroundTheContent)
{
    auto blank = Make24(100, 100);
    RECT r;
    AutoCropRect(blank.get(), r);
    // A page without content gives the last five pixels in the bottom right corner, not an empty
    // rectangle.
    EXPECT_EQ(r, (RECT{95, 95, 100, 100}));

    auto b = Make24(100, 100);
    for (int y = 20; y < 60; y++)
        for (int x = 30; x < 40; x++)
            b->SetPixel(x, y, RGB(0, 0, 0));
    AutoCropRect(b.get(), r);
    // The content covers columns 30 to 39 and rows 20 to 59. Five is taken from the first and
    // added to the last: 30 - 5 = 25 and 39 + 5 = 44, 20 - 5 = 15 and 59 + 5 = 64.
    EXPECT_EQ(r, (RECT{25, 15, 44, 64}));

    auto grey = Make24(50, 50, RGB(200, 200, 200));
    grey->SetPixel(25, 25, 0);
    AutoCropRect(grey.get(), r, RGB(200, 200, 200));
    EXPECT_EQ(r, (RECT{20, 20, 30, 30}));

    // Without a colour: the current palette's page background.
    ColorManager = new TColorManager;
    ColorManager->CurrentPalette()->Colors[3]->SetColor(RGB(200, 200, 200));
    AutoCropRect(grey.get(), r);
    // The other tests run without a colour manager, so the global pointer must be null again and
    // not left dangling.
    delete ColorManager;
    ColorManager = nullptr;
    EXPECT_EQ(r, (RECT{20, 20, 30, 30}));
}

TEST(ImagingQuantize, ProgressHearsEveryRowWhenAsked)
{
    auto src = WithColors(300, 40, 30);
    // Static, so that the hook's lambda can reach it without a capture. It outlives the test,
    // hence the clear.
    static std::vector<std::pair<int, int>> heard;
    heard.clear();
    const auto saved = BaseFormHooks().ImagingProgress;
    BaseFormHooks().ImagingProgress = [](int done, int total) { heard.emplace_back(done, total); };
    std::unique_ptr<TBitmap> quiet(QuantizeToPalette(src.get(), 3, false));
    EXPECT_TRUE(heard.empty());
    std::unique_ptr<TBitmap> shown(QuantizeToPalette(src.get(), 3, true));
    // Put back before the ASSERT below, which leaves the function when it fails and would
    // otherwise leave the hook set.
    BaseFormHooks().ImagingProgress = saved;
    ASSERT_EQ(heard.size(), 30u);
    EXPECT_EQ(heard.front(), std::make_pair(1, 30));
    EXPECT_EQ(heard.back(), std::make_pair(30, 30));
}

TEST(ImagingRotate, TurnsCounterClockwise)
{
    for (TPixelFormat pf : {pf24bit, pf8bit}) {
        TBitmap* b = new TBitmap;
        b->SetPixelFormat(pf);
        b->SetSize(3, 2);
        if (pf == pf8bit) {
            // In the 8-bit bitmap the bytes are palette indices, written straight into the rows;
            // Pixel turns them into colours when they are read.
            for (int y = 0; y < 2; y++)
                for (int x = 0; x < 3; x++)
                    b->ScanLine(y)[x] = uint8_t(y * 3 + x);
        } else {
            for (int y = 0; y < 2; y++)
                for (int x = 0; x < 3; x++)
                    b->SetPixel(x, y, RGB(uint8_t(y * 3 + x), 0, 0));
        }
        TBitmap* before = b;
        // The colours are copied out first, as b holds the turned picture afterwards.
        std::vector<COLORREF> px;
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 3; x++)
                px.push_back(b->Pixel(x, y));
        RotateBitmap(b);
        ASSERT_NE(b, nullptr);
        (void)before;
        EXPECT_EQ(b->Width(), 2);
        EXPECT_EQ(b->Height(), 3);
        // Source pixel (x, y) lands at (y, 2 - x): the top right corner (2, 0) becomes the top
        // left (0, 0).
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 3; x++)
                EXPECT_EQ(b->Pixel(y, 3 - 1 - x), px[size_t(y * 3 + x)]);
        delete b;
    }
}

TEST(ImagingLighten, ChannelsMoveTowardsWhite)
{
    // The factor counts tenths of the way to white, cut to a whole number: 0 + 255 * 0.7 = 178.5
    // gives 178, and 100 + 155 * 0.7 = 208.5 gives 208.
    EXPECT_EQ(LightenChannel(0), 178);
    EXPECT_EQ(LightenChannel(255), 255);
    EXPECT_EQ(LightenColor(RGB(0, 100, 255)), RGB(178, 208, 255));
    auto b = Make24(2, 1, RGB(0, 0, 0));
    // Half way with a factor of 5: 127.5 is cut to 127. The factor passed here must leave the
    // global LighteningFactor at 7.
    LightenBitmap(b.get(), 5);
    EXPECT_EQ(b->Pixel(0, 0), RGB(127, 127, 127));
    EXPECT_EQ(LighteningFactor, 7);
}

TEST(ImagingBitmap, PictureMemoryIsCapped)
{
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    // 20000 x 20000 at 3 bytes a pixel would take 1.2 billion bytes. The refused call must leave
    // the bitmap empty, not half set up.
    EXPECT_THROW(b.SetSize(20000, 20000), EInvalidPicture);
    EXPECT_TRUE(b.GetEmpty());
    EXPECT_FALSE(PictureSizeAllowed(0, 10));
    EXPECT_TRUE(PictureSizeAllowed(8192, 8192));
}

TEST(ImagingMetafile, RendersAtTheFrameSizeAndReducesColours)
{
    auto src = Make24(30, 20, RGB(255, 255, 255));
    for (int y = 5; y < 15; y++)
        for (int x = 3; x < 12; x++)
            src->SetPixel(x, y, RGB(0, 0, 128));
    std::unique_ptr<TMemoryStream> s(BitmapToMetafileStream(src.get()));
    ASSERT_GT(s->Size(), 88);
    TMetafile mf;
    mf.LoadFromStream(s.get());
    ASSERT_TRUE(mf.Enhanced());

    TBitmap out;
    // A size of 0 x 0 asks for the metafile's own frame size, here 30 x 20. The picture has two
    // colours, so it comes out at 1 bit per pixel.
    RenderMetafileToBitmap(&mf, &out, SIZE{0, 0});
    EXPECT_EQ(out.Width(), 30);
    EXPECT_EQ(out.Height(), 20);
    EXPECT_EQ(out.BitsPerPixel(), 1);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 30; x++)
            EXPECT_EQ(out.Pixel(x, y), src->Pixel(x, y)) << x << "," << y;

    TBitmap big;
    // At double size the blue box covers columns 6 to 23 and rows 10 to 29, so (15, 20) lies
    // inside it and (50, 20) outside.
    RenderMetafileToBitmap(&mf, &big, SIZE{60, 40});
    EXPECT_EQ(big.Width(), 60);
    EXPECT_EQ(big.Pixel(15, 20), RGB(0, 0, 128));
    EXPECT_EQ(big.Pixel(50, 20), RGB(255, 255, 255));

    TJPEGImage jpg;
    RenderMetafileToJpeg(&mf, &jpg, SIZE{30, 20});
    EXPECT_EQ(jpg.GetWidth(), 30);
    EXPECT_FALSE(jpg.GetEmpty());

    HBITMAP h = RenderMetafileToHandle(&mf, SIZE{30, 20});
    EXPECT_NE(h, nullptr);
    // The handle belongs to the caller, who has to delete it.
    if (h)
        DeleteObject(h);
    EXPECT_THROW(RenderMetafileToBitmap(&mf, &big, SIZE{50000, 50000}), EInvalidPicture);
}


TEST(ImagingScreen, GraphicsStartReadsTheScreenDpiUnderTheInterfaceZoom)
{
    // The zoom is global, so the old value is kept and set again at the end.
    int zoom = GuiZoom();
    SetGuiZoom(125);
    StartGraphics();
    EXPECT_NE(ScreenUnits.DC, nullptr);
    EXPECT_EQ(ScreenUnits.ResolutionUnscaled, GetDeviceCaps(ScreenUnits.DC, LOGPIXELSY));
    EXPECT_EQ(ScreenUnits.Resolution, MulDiv(ScreenUnits.ResolutionUnscaled, 125, 100));
    // Scaling 96 pixels gives the resolution itself, since 96 * Resolution / 96 leaves it
    // unchanged.
    EXPECT_EQ(ScaleByDpi(96), ScreenUnits.Resolution);
    DoneGraphics();
    EXPECT_EQ(ScreenUnits.DC, nullptr);
    SetGuiZoom(zoom);
    // StartGraphics replaced the resolution with that of the real screen; later tests expect 96
    // dpi at 100 %.
    SetScreenResolution(96, 100);
}

}
