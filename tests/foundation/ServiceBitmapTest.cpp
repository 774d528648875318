/*
 * Checks drawing into a 32-bit pixel buffer, and the glyph and sample bitmaps offered to the
 * interface. The first fixture paints red on a small white bitmap and reads rows or columns back
 * as text, so an expected picture can be compared as a string. The glyph fixture loads the shared
 * strip from the compiled-in resource and compares cut-out cells with it pixel by pixel.
 * ScreenUnits, ServiceBitmap and ColorManager are globals that the drawing code reads, so whatever
 * a test changes there has to be put back before the next one runs.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/Colors.h"
#include "foundation/ServiceBitmap.h"
#include "foundation/Units.h"
#include "foundation/PNG.h"
#include "platform/SysMetrics.h"
#include "platform/Resources.h"
#include "tests/platform/GuiFixture.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
// A COLORREF keeps red in its low byte, while a pixel word keeps it in bits 16 to 23. RGB(255, 0,
// 0) is 0x0000FF as a COLORREF and 0xFF0000 in the buffer.
constexpr uint32_t kRedWord = 0xFF0000;

class ServiceBitmapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScreenUnits.LineWidth = 1;
        sb = new TServiceBitmap;
        // The constructor takes its size from the monitor and leaves Bits null, so the small size
        // must be set before AllocateBits.
        sb->Width = 24;
        sb->Height = 12;
        sb->AllocateBits();
        sb->FillBounds(0, 0, 24, 12, RGB(255, 255, 255));
    }
    void TearDown() override
    {
        delete sb;
        ScreenUnits.LineWidth = 1;
    }
    // Rows lie top down, Width words apart. The mask drops the fourth byte, which carries no
    // colour. The point must lie inside the bitmap, as nothing is checked here.
    uint32_t At(int x, int y) const { return reinterpret_cast<uint32_t*>(sb->Bits)[y * sb->Width + x] & 0xFFFFFF; }
    // One row as a string: '#' for red, '.' for anything else.
    std::string RowText(int y, int from = 0, int to = -1) const
    {
        std::string s;
        for (int x = from; x < (to < 0 ? sb->Width : to); ++x)
            s += At(x, y) == kRedWord ? '#' : '.';
        return s;
    }
    std::string ColumnText(int x) const
    {
        std::string s;
        for (int y = 0; y < sb->Height; ++y)
            s += At(x, y) == kRedWord ? '#' : '.';
        return s;
    }
    TServiceBitmap* sb = nullptr;
};

TEST_F(ServiceBitmapTest, CreatedFromTheMonitorSizePlusMargin)
{
    // The margin is 32 on both sides: 800 + 32 = 832 and 600 + 32 = 632.
    ScreenUnits.MainMonitor = SIZE{800, 600};
    TServiceBitmap b;
    EXPECT_EQ(b.Width, 832);
    EXPECT_EQ(b.Height, 632);
    EXPECT_EQ(b.Bits, nullptr);
    ScreenUnits.MainMonitor = SIZE{};
    EXPECT_EQ(sb->ClipRect, (RECT{0, 0, 24, 12}));
    EXPECT_EQ(ColorToPixel(RGB(0x12, 0x34, 0x56)), 0x123456u);
}

TEST_F(ServiceBitmapTest, FillsHonourTheClipRectangle)
{
    // Right and bottom are exclusive, so columns 4 to 9 and rows 2 to 5 can be painted.
    sb->ClipRect = RECT{4, 2, 10, 6};
    sb->FillBounds(0, 0, 24, 12, kRed);
    EXPECT_EQ(RowText(1), "........................");
    EXPECT_EQ(RowText(2), "....######..............");
    EXPECT_EQ(RowText(5), "....######..............");
    EXPECT_EQ(RowText(6), "........................");
    // Wholly outside, empty and inverted rectangles write nothing.
    sb->FillBounds(12, 0, 20, 12, RGB(0, 0, 255));
    sb->FillBounds(5, 3, 5, 5, RGB(0, 0, 255));
    sb->FillBounds(6, 3, 8, 3, RGB(0, 0, 255));
    sb->FillSized(7, 4, -2, 2, RGB(0, 0, 255));
    // A single blue pixel anywhere would mean that one of the four fills above wrote something.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x)
            EXPECT_NE(At(x, y), 0x0000FFu) << x << "," << y;
    // A clip rectangle beyond the bitmap is cut to the bitmap.
    sb->ClipRect = RECT{-50, -50, 500, 500};
    // Without the cut, a fill of this size would write outside the buffer.
    sb->FillBounds(-10, -10, 100, 100, RGB(0, 255, 0));
    EXPECT_EQ(At(23, 11), 0x00FF00u);
}

TEST_F(ServiceBitmapTest, FramesAndThickFrames)
{
    sb->FrameBounds(1, 1, 7, 5, kRed);
    EXPECT_EQ(RowText(1, 0, 8), ".######.");
    EXPECT_EQ(RowText(2, 0, 8), ".#....#.");
    EXPECT_EQ(RowText(4, 0, 8), ".######.");
    sb->ResetClipRect();
    sb->FillBounds(0, 0, 24, 12, RGB(255, 255, 255));
    // The thick frame grows inwards: the outer edge stays at columns 1 to 8, and two pixels on
    // each side leave columns 3 to 6 open.
    ScreenUnits.LineWidth = 2;
    sb->FrameRectThick(RECT{1, 1, 9, 9}, kRed);
    EXPECT_EQ(RowText(1, 0, 10), ".########.");
    EXPECT_EQ(RowText(2, 0, 10), ".########.");
    EXPECT_EQ(RowText(3, 0, 10), ".##....##.");
    EXPECT_EQ(RowText(8, 0, 10), ".########.");
}

TEST_F(ServiceBitmapTest, SetPixelIgnoresTheClipButNotTheBitmap)
{
    sb->ClipRect = RECT{0, 0, 2, 2};
    // Byte offset of pixel (5, 3): (3 * 24 + 5) * 4 = 308. It lies outside the clip rectangle but
    // inside the bitmap.
    uint8_t* p = sb->Bits + (3 * 24 + 5) * 4;
    p[3] = 0x77;
    sb->SetPixel(5, 3, RGB(1, 2, 3));
    EXPECT_EQ(At(5, 3), 0x010203u);
    EXPECT_EQ(p[3], 0x77) << "the fourth byte stays";
    // The buffer has 24 * 12 = 288 pixels; unchecked, (-1, 0) would be index -1 and (0, 12) index
    // 288, both outside it.
    sb->SetPixel(-1, 0, kRed);
    sb->SetPixel(24, 0, kRed);
    sb->SetPixel(0, 12, kRed);
    EXPECT_EQ(RowText(0), "........................");
}

struct DashCase {
    // x2 is the last column that may be painted, not one past it: the case starting at -1 with a
    // period of 3 still paints column 23.
    int width, style, x1, x2, clipLeft;
    const char* row; // the first row, columns 0-23
};

class DashTest : public ServiceBitmapTest, public ::testing::WithParamInterface<DashCase> {};

TEST_P(DashTest, PatternAndPhase)
{
    const DashCase& k = GetParam();
    ScreenUnits.LineWidth = k.width;
    sb->ClipRect.left = k.clipLeft;
    sb->DashLineH(k.x1, k.x2, 0, kRed, k.style);
    EXPECT_EQ(RowText(0), k.row);
    // Runs for lines thicker than one pixel. The check after it makes sure that the row just below
    // the line stays white.
    for (int row = 1; row < k.width; ++row)
        EXPECT_EQ(RowText(row), k.row) << "the line is as thick as the interface lines";
    EXPECT_EQ(RowText(k.width), "........................");
}

// With width 1, style 0 is one on, one off; 1 is one on, two off; 2 is one on, four off. Style 3
// repeats 1 on, 2 off, 1 on, 4 off, and style 4 repeats 2 on, 1 off, 2 on, 3 off. The line width
// scales dashes and gaps alike, so style 0 at width 2 becomes two on, two off.
INSTANTIATE_TEST_SUITE_P(
    Styles, DashTest,
    ::testing::Values(DashCase{1, 0, 0, 23, 0, "#.#.#.#.#.#.#.#.#.#.#.#."},
                      DashCase{1, 1, 0, 23, 0, "#..#..#..#..#..#..#..#.."},
                      DashCase{1, 2, 0, 23, 0, "#....#....#....#....#..."},
                      DashCase{1, 3, 0, 23, 0, "#..#....#..#....#..#...."},
                      DashCase{1, 4, 0, 23, 0, "##.##...##.##...##.##..."},
                      DashCase{2, 0, 0, 23, 0, "##..##..##..##..##..##.."},
                      // Starting left of the clip keeps the phase of the start point.
                      DashCase{1, 1, -1, 23, 0, "..#..#..#..#..#..#..#..#"},
                      DashCase{1, 2, 0, 23, 3, ".....#....#....#....#..."},
                      DashCase{1, 0, 3, 8, 0, "...#.#.#................"},
                      DashCase{1, 0, 30, 40, 0, "........................"}));

TEST_F(ServiceBitmapTest, VerticalDashesKeepTheirPhase)
{
    sb->ClipRect.top = 2;
    // Dashes start at rows 0, 3, 6 and 9. The clip hides row 0, and the rest stay in place instead
    // of starting afresh at row 2.
    sb->DashLineV(3, 0, 11, kRed, 1);
    EXPECT_EQ(ColumnText(3), "...#..#..#..");
    ScreenUnits.LineWidth = 2;
    sb->ResetClipRect();
    sb->DashLineV(10, 0, 11, kRed, 0);
    EXPECT_EQ(ColumnText(10), "##..##..##..");
    EXPECT_EQ(ColumnText(11), "##..##..##..");
}

TEST_F(ServiceBitmapTest, GrowsButNeverShrinks)
{
    // GrowServiceBitmap works on the global, so the fixture's bitmap stands in for it. The pointer
    // is cleared at the end because TearDown deletes that bitmap.
    ServiceBitmap = sb;
    GrowServiceBitmap(10, 10);
    EXPECT_EQ(sb->Width, 24);
    EXPECT_EQ(sb->Height, 12);
    // 100 + 32 = 132, and the height becomes 5 + 32 = 37 although 5 would have fitted in 12.
    GrowServiceBitmap(100, 5); // both sides take the margin once either grows
    EXPECT_EQ(sb->Width, 132);
    EXPECT_EQ(sb->Height, 37);
    GrowServiceBitmap(50, 20);
    EXPECT_EQ(sb->Width, 132);
    EXPECT_EQ(sb->Height, 37);
    ASSERT_NE(sb->Bits, nullptr);
    sb->FillBounds(0, 0, 132, 37, kRed); // the new pixels are there
    EXPECT_EQ(At(131, 36), kRedWord);
    ServiceBitmap = nullptr;
}

std::vector<uint8_t> StripBytes()
{
    auto d = zrv::platform::FindResourceData("PNG", "SHAREDGLYPHS");
    return std::vector<uint8_t>(d.begin(), d.end());
}

COLORREF PixelOf(TBitmap* b, int x, int y) { return b->Pixel(x, y) & 0xFFFFFF; }

class GlyphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes = StripBytes();
        ASSERT_FALSE(bytes.empty()) << "the strip is compiled in";
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can use the
        // strip without checking it.
        ASSERT_TRUE(LoadSharedGlyphsFrom(bytes.data(), bytes.size()));
    }
    void TearDown() override
    {
        FreeSharedGlyphs();
        ScreenUnits.Resolution = 96;
    }
    std::vector<uint8_t> bytes;
};

TEST_F(GlyphTest, StripHasTheBindingGeometry)
{
    // 25 cells of 16 and 11 cells of 21 pixels: 400 + 231 = 631.
    EXPECT_EQ(SharedGlyphStrip()->Width(), 631);
    EXPECT_EQ(SharedGlyphStrip()->Height(), 16);
    struct {
        // From 25 on, a cell starts at 400 + (index - 25) * 21, so 35 is at 610. Indexes wrap at
        // 128: 153 gives cell 25 and -125 gives cell 3.
        int index, x, width;
    } cells[] = {{0, 0, 16}, {24, 384, 16}, {25, 400, 21}, {35, 610, 21}, {128 + 25, 400, 21}, {-128 + 3, 48, 16}};
    for (auto& c : cells) {
        int x, w;
        SharedGlyphCell(c.index, x, w);
        EXPECT_EQ(x, c.x) << c.index;
        EXPECT_EQ(w, c.width) << c.index;
    }
}

TEST_F(GlyphTest, CellsReplaceTheKeyColour)
{
    const COLORREF bg = RGB(10, 20, 30);
    for (int index : {0, 7, 24, 25, 35}) {
        int x0, w;
        SharedGlyphCell(index, x0, w);
        // GetSharedGlyph hands over a new bitmap, which the caller must delete.
        TBitmap* g = GetSharedGlyph(index, bg);
        ASSERT_EQ(g->Width(), w);
        ASSERT_EQ(g->Height(), 16);
        int keyed = 0, kept = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < w; ++x) {
                COLORREF s = PixelOf(SharedGlyphStrip(), x0 + x, y), d = PixelOf(g, x, y);
                // This olive is the key colour that marks see-through pixels in the strip. The
                // one-to-one comparison works because no scaling takes place at 96 dpi.
                if (s == RGB(128, 128, 0)) {
                    EXPECT_EQ(d, bg);
                    ++keyed;
                } else {
                    EXPECT_EQ(d, s);
                    ++kept;
                }
            }
        EXPECT_GT(keyed, 0) << index;
        EXPECT_GT(kept, 0) << "cell " << index << " draws something";
        delete g;
    }
    // Index 60 lies past the last cell, 35, and gives a plain background bitmap instead of null.
    TBitmap* past = GetSharedGlyph(60, bg);
    EXPECT_EQ(past->Width(), 16);
    EXPECT_EQ(PixelOf(past, 8, 8), bg);
    delete past;
}

TEST_F(GlyphTest, GlyphsScaleWithTheDpi)
{
    // Sizes scale by Resolution / 96: 21 * 192 / 96 = 42 here, and 16 * 120 / 96 = 20 below.
    ScreenUnits.Resolution = 192;
    TBitmap* g = GetSharedGlyph(25, RGB(255, 255, 255));
    EXPECT_EQ(g->Width(), 42);
    EXPECT_EQ(g->Height(), 32);
    delete g;
    ScreenUnits.Resolution = 120;
    g = GetSharedGlyph(3, RGB(255, 255, 255));
    EXPECT_EQ(g->Width(), 20);
    delete g;
}

TEST(PictureSamples, MadeInThePaletteAndFreed)
{
    // The palette must exist before the samples are made, since their page colours are compared
    // with it.
    ColorManager = new TColorManager;
    MakePictureSamples();
    for (int i = 0; i < 7; ++i) {
        TBitmap* b = WrapSample(i);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->Width(), 36);
        EXPECT_EQ(b->Height(), 36);
    }
    EXPECT_EQ(WrapSample(7), nullptr);
    for (int i = 0; i < 9; ++i) {
        TBitmap* b = PositionSample(i);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->Width(), 40);
        EXPECT_EQ(b->Height(), 56);
        EXPECT_EQ(PixelOf(b, 0, 0), ColorManager->Color(dcPageBorder));
        EXPECT_EQ(PixelOf(b, 39, 55), ColorManager->Color(dcPageBorder));
    }
    EXPECT_EQ(PositionSample(-1), nullptr);
    // Beside the picture, style 4 (top and bottom) leaves the page blank
    // where style 6 (in front of text) has its text bars.
    auto lum = [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); };
    EXPECT_EQ(PixelOf(WrapSample(4), 3, 16), ColorManager->Color(dcPageBackground));
    EXPECT_LT(lum(PixelOf(WrapSample(6), 3, 16)), lum(ColorManager->Color(dcPageBackground)));
    // Position 0 puts the picture top left, position 8 bottom right.
    EXPECT_LT(lum(PixelOf(PositionSample(0), 12, 14)), lum(PixelOf(PositionSample(8), 12, 14)));
    // Samples stay owned by the module, unlike glyphs, so callers keep plain pointers and do not
    // delete them. A second MakePictureSamples must therefore leave existing ones in place.
    TBitmap* kept = WrapSample(2);
    MakePictureSamples();
    EXPECT_EQ(WrapSample(2), kept) << "made once";
    FreePictureSamples();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(WrapSample(i), nullptr);
    EXPECT_EQ(PositionSample(8), nullptr);
    delete ColorManager;
    ColorManager = nullptr;
    FreeServiceBitmap();
}

}
