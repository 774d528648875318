/*
 * The tests draw through GDI calls into memory bitmaps and read the pixels back, or compare font
 * measures with numbers computed from the font files themselves. Canvas is the usual drawing
 * surface: a memory context with a white 32-bit bitmap whose words can be read directly. Handles
 * follow one order throughout: select, draw, select the previous object back, delete, since a
 * selected object refuses deletion. Two colour orders meet here: RGB() keeps red in the low byte,
 * while pixel words and Canvas::At use 0xRRGGBB. The font tests need the Liberation, DejaVu,
 * Carlito and Caladea families installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/DrawBitmap.h"
#include "platform/FontFile.h"
#include "platform/WinGdi.h"
#include "tests/platform/GuiFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// A memory context over a fresh 32-bit DIB section whose pixels the test reads.
struct Canvas {
    // The canvas owns the context and the bitmap. A copy would release both a second time, so hand
    // it on by pointer or reference.
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    // Points into the bitmap's own memory and is valid until the destructor deletes the bitmap.
    uint32_t* bits = nullptr;
    int w, h;
    Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) : w(width), h(height)
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biWidth = w;
        // A negative height puts the top row first, so row y starts at bits[y * w]. At 32 bits per
        // pixel the rows need no padding.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        // The previous bitmap is kept so that the destructor can put it back.
        old = SelectObject(dc, bmp);
        HBRUSH b = CreateSolidBrush(fill);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    // The order matters: the bitmap has to leave the context before it can be deleted.
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
    // 0xRRGGBB of a pixel, read straight from the bits.
    uint32_t At(int x, int y)
    {
        // Drawing may still be pending, so it is flushed before the memory is read directly.
        GdiFlush();
        // The top byte is not part of the colour and is masked off.
        return bits[y * w + x] & 0xFFFFFF;
    }
};

TEST(Gdi, NewThirtyTwoBitBitmapsStartAsZeroWordsSmallAndLarge)
{
    // 16 x 16 comes from the toolkit's memory, 1100 x 1000 (over 1 MiB) from
    // fresh pages that nothing writes before the drawing does.
    for (int side : {16, 1100}) {
        SCOPED_TRACE(side);
        HDC dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biWidth = side;
        // The small bitmap is 16 x 16 and the large one 1100 x 1000, both stored top row first.
        bi.bmiHeader.biHeight = -(side == 16 ? 16 : 1000);
        bi.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        ASSERT_NE(bmp, nullptr);
        const int height = -bi.bmiHeader.biHeight;
        auto* bits = static_cast<uint32_t*>(p);
        HGDIOBJ old = SelectObject(dc, bmp);
        EXPECT_EQ(bits[0], 0u);
        EXPECT_EQ(bits[size_t(side) * size_t(height) - 1], 0u);
        EXPECT_EQ(GetPixel(dc, side - 1, height - 1), RGB(0, 0, 0));
        HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
        // Paints the 4 x 4 square in the bottom right corner, which holds the last word of the
        // bitmap.
        RECT r{side - 4, height - 4, side, height};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        GdiFlush();
        // 10, 20 and 30 are 0x0A, 0x14 and 0x1E.
        EXPECT_EQ(bits[size_t(side) * size_t(height) - 1] & 0xFFFFFF, 0x0A141Eu);
        // This pixel lies diagonally just outside the painted square.
        EXPECT_EQ(GetPixel(dc, side - 5, height - 5), RGB(0, 0, 0));
        // Drawn elsewhere, the untouched part stays black.
        HDC other = CreateCompatibleDC(nullptr);
        HBITMAP copy = CreateCompatibleBitmap(dc, 8, 8);
        HGDIOBJ oldCopy = SelectObject(other, copy);
        // The copied corner holds both kinds of pixel: (0, 0) comes from the untouched part and
        // the painted square starts at (4, 4).
        BitBlt(other, 0, 0, 8, 8, dc, side - 8, height - 8, SRCCOPY);
        EXPECT_EQ(GetPixel(other, 0, 0), RGB(0, 0, 0));
        EXPECT_EQ(GetPixel(other, 7, 7), RGB(10, 20, 30));
        SelectObject(other, oldCopy);
        DeleteObject(copy);
        DeleteDC(other);
        // Selecting the old bitmap back releases the section, so that it can be deleted before the
        // context.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
}

TEST(Gdi, DibSectionBitsAreTheDrawingSurface)
{
    Canvas c(8, 4);
    ASSERT_NE(c.bits, nullptr);
    EXPECT_EQ(c.At(3, 2), 0xFFFFFFu);
    // Word 1 * 8 + 2 is the pixel at x 2, y 1.
    c.bits[1 * 8 + 2] = 0x00123456; // a direct write shows through GDI
    EXPECT_EQ(GetPixel(c.dc, 2, 1), RGB(0x12, 0x34, 0x56));
    SetPixelV(c.dc, 5, 3, RGB(1, 2, 3));
    EXPECT_EQ(c.At(5, 3), 0x010203u);

    BITMAPINFO bottomUp{};
    bottomUp.bmiHeader.biWidth = 4;
    // A positive height asks for the bottom row first, a layout this CreateDIBSection refuses.
    bottomUp.bmiHeader.biHeight = 4;
    bottomUp.bmiHeader.biBitCount = 32;
    // Starts as a non-null value so that the check below can tell a cleared pointer from an
    // untouched one.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, &bottomUp, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
}

TEST(Gdi, RectangleLinesAndClipping)
{
    Canvas c(20, 20);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ op = SelectObject(c.dc, pen);
    HGDIOBJ ob = SelectObject(c.dc, brush);
    // Covers 2 to 7 in both directions, with the pen on the outline and the brush inside.
    Rectangle(c.dc, 2, 2, 8, 8);
    EXPECT_EQ(c.At(2, 2), 0xFF0000u);
    EXPECT_EQ(c.At(7, 7), 0xFF0000u);
    EXPECT_EQ(c.At(8, 8), 0xFFFFFFu) << "right and bottom are exclusive";
    EXPECT_EQ(c.At(4, 4), 0x0000FFu);

    MoveToEx(c.dc, 10, 12, nullptr);
    LineTo(c.dc, 15, 12);
    EXPECT_EQ(c.At(10, 12), 0xFF0000u);
    EXPECT_EQ(c.At(14, 12), 0xFF0000u);
    EXPECT_EQ(c.At(15, 12), 0xFFFFFFu) << "the end point is not drawn";

    // From here on drawing reaches rows 15 to 19 alone, although the fill below asks for the whole
    // canvas.
    IntersectClipRect(c.dc, 0, 15, 20, 20);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    RECT all{0, 0, 20, 20};
    FillRect(c.dc, &all, green);
    EXPECT_EQ(c.At(4, 4), 0x0000FFu) << "outside the clip";
    EXPECT_EQ(c.At(4, 16), 0x00FF00u);
    // A null region removes the clip.
    SelectClipRgn(c.dc, nullptr);
    // Pen and brush leave the context first, or the deletions below would be refused.
    SelectObject(c.dc, op);
    SelectObject(c.dc, ob);
    // Stock objects belong to the system, so deleting one reports failure.
    EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(green));
}

// Deletion fails while the pen is selected, works once it is out of the context, and fails again
// on the handle that no longer exists.
TEST(Gdi, SelectedObjectsAreNotDeleted)
{
    Canvas c(4, 4);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HGDIOBJ old = SelectObject(c.dc, pen);
    EXPECT_FALSE(DeleteObject(pen));
    SelectObject(c.dc, old);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen)) << "a dead handle is refused";
}

TEST(Gdi, SavedStatesKeepTheirObjectsAndStateUntilRestoredOrDeleted)
{
    Canvas c(4, 4);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HGDIOBJ old = SelectObject(c.dc, pen);
    SetTextColor(c.dc, RGB(1, 2, 3));
    // The return value is the number of the saved state, 1 for the first.
    EXPECT_EQ(SaveDC(c.dc), 1);
    // The pen leaves the current state here but stays in the saved one, which is enough to block
    // its deletion.
    SelectObject(c.dc, old);
    SetTextColor(c.dc, RGB(9, 9, 9));
    EXPECT_FALSE(DeleteObject(pen)) << "the saved state still holds it";
    // -1 means the most recently saved state. Restoring brings back the colour and selects the pen
    // again, so it must be taken out once more before it can be deleted.
    EXPECT_TRUE(RestoreDC(c.dc, -1));
    EXPECT_EQ(GetTextColor(c.dc), RGB(1, 2, 3));
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), pen);
    EXPECT_FALSE(RestoreDC(c.dc, -1)) << "nothing is saved any more";
    SelectObject(c.dc, old);
    EXPECT_TRUE(DeleteObject(pen));

    // A context deleted with states still saved lets their objects go.
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // Saved twice, so that deleting the context has to let go of the brush at more than one level.
    SaveDC(dc);
    SaveDC(dc);
    SelectObject(dc, oldBrush);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(brush));
}

// The first call of each pair also shows the value a new context starts with: opaque background,
// white brush colour and no extra spacing.
TEST(Gdi, StateSettersGiveThePreviousValueAndRefuseDeadContexts)
{
    Canvas c(4, 4);
    EXPECT_EQ(SetBkMode(c.dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(c.dc, OPAQUE), TRANSPARENT);
    EXPECT_EQ(SetDCBrushColor(c.dc, RGB(1, 1, 1)), RGB(255, 255, 255));
    EXPECT_EQ(SetDCBrushColor(c.dc, 0), RGB(1, 1, 1));
    EXPECT_EQ(SetTextCharacterExtra(c.dc, 3), 0);
    EXPECT_EQ(SetTextCharacterExtra(c.dc, 0), 3);
    // A deleted context has no previous value to return, so each setter gives its own error value.
    // Character spacing cannot use 0 for this, since 0 is an ordinary spacing.
    HDC dead = CreateCompatibleDC(nullptr);
    DeleteDC(dead);
    EXPECT_EQ(SetBkMode(dead, OPAQUE), 0);
    EXPECT_EQ(SetDCPenColor(dead, 0), CLR_INVALID);
    EXPECT_EQ(SetTextCharacterExtra(dead, 0), int(0x80000000));
    EXPECT_EQ(SetPolyFillMode(dead, ALTERNATE), 0);
}

// The colours are written as 0xRRGGBB, and expect is the bitwise result for the operation's
// inputs.
struct RopCase {
    DWORD rop;
    uint32_t src, dst, pat, expect;
};

class RopTest : public ::testing::TestWithParam<RopCase> {};

// Fills source and destination with one colour each, selects the pattern as the destination's
// brush, blits, and checks one pixel.
TEST_P(RopTest, BlitComputesTheOperation)
{
    const RopCase& k = GetParam();
    // RGB() wants separate channels, so 0x123456 is split into 0x12, 0x34 and 0x56.
    Canvas src(2, 2, RGB(k.src >> 16, (k.src >> 8) & 0xFF, k.src & 0xFF));
    Canvas dst(2, 2, RGB(k.dst >> 16, (k.dst >> 8) & 0xFF, k.dst & 0xFF));
    HBRUSH pb = CreateSolidBrush(RGB(k.pat >> 16, (k.pat >> 8) & 0xFF, k.pat & 0xFF));
    HGDIOBJ ob = SelectObject(dst.dc, pb);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, k.rop));
    EXPECT_EQ(dst.At(1, 1), k.expect);
    SelectObject(dst.dc, ob);
    DeleteObject(pb);
}

// Examples: SRCAND gives 0xF0F0F0 & 0x3C3C3C = 0x303030, and MERGECOPY combines source and
// pattern, 0x0F0F0F & 0xFF00FF = 0x0F000F. BLACKNESS starts from white and WHITENESS from black,
// so a blit that did nothing would fail.
INSTANTIATE_TEST_SUITE_P(
    Rops, RopTest,
    ::testing::Values(RopCase{SRCCOPY, 0x123456, 0xFFFFFF, 0, 0x123456},
                      RopCase{SRCAND, 0xF0F0F0, 0x3C3C3C, 0, 0x303030},
                      RopCase{SRCPAINT, 0xF00000, 0x000F00, 0, 0xF00F00},
                      RopCase{SRCINVERT, 0xFF00FF, 0x0F0F0F, 0, 0xF00FF0},
                      RopCase{NOTSRCCOPY, 0x00FF00, 0, 0, 0xFF00FF},
                      RopCase{DSTINVERT, 0, 0x102030, 0, 0xEFDFCF},
                      RopCase{PATCOPY, 0, 0, 0xABCDEF, 0xABCDEF},
                      RopCase{PATINVERT, 0, 0x00FFFF, 0xFFFF00, 0xFF00FF},
                      RopCase{MERGECOPY, 0x0F0F0F, 0, 0xFF00FF, 0x0F000F},
                      RopCase{BLACKNESS, 0xFFFFFF, 0xFFFFFF, 0, 0},
                      RopCase{WHITENESS, 0, 0, 0, 0xFFFFFF}));

// A straight copy takes a faster path than the other operations; both must
// give the same pixels: clipped, moved by the origin, and black where the
// source rectangle leaves the source.
TEST(Gdi, StraightCopiesMatchTheGeneralBlit)
{
    // A Clip whose right edge is 0 means that the row uses no clip.
    const struct {
        int X, Y, W, H, SX, SY;
        RECT Clip;
        POINT Origin;
    } cases[] = {
        {0, 0, 8, 6, 0, 0, {0, 0, 0, 0}, {0, 0}},
        {2, 1, 5, 4, 1, 2, {0, 0, 0, 0}, {0, 0}},
        {0, 0, 8, 6, 4, 3, {0, 0, 0, 0}, {0, 0}},     // half the source lies outside it
        {0, 0, 8, 6, -3, -2, {0, 0, 0, 0}, {0, 0}},   // and before it
        {0, 0, 8, 6, 0, 0, {2, 1, 5, 4}, {0, 0}},     // clipped
        {0, 0, 6, 4, 1, 1, {0, 0, 0, 0}, {2, 1}},     // moved by the viewport origin
        {-2, -1, 12, 9, 0, 0, {0, 0, 0, 0}, {0, 0}},  // past every edge of the destination
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y << " " << c.W << "x" << c.H << " from " << c.SX << ","
                                        << c.SY);
        Canvas src(8, 6);
        // Every source pixel gets a colour of its own, so a copy that is off by one row or column
        // shows up.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                SetPixel(src.dc, x, y, RGB(x * 30, y * 40, 7));
        // Both start from the same colour, 0xC86432, which the source does not contain; pixels
        // still holding it were not touched.
        Canvas fast(8, 6, RGB(200, 100, 50)), general(8, 6, RGB(200, 100, 50));
        for (Canvas* d : {&fast, &general}) {
            if (c.Clip.right > 0)
                IntersectClipRect(d->dc, c.Clip.left, c.Clip.top, c.Clip.right, c.Clip.bottom);
            SetViewportOrgEx(d->dc, c.Origin.x, c.Origin.y, nullptr);
        }
        ASSERT_TRUE(BitBlt(fast.dc, c.X, c.Y, c.W, c.H, src.dc, c.SX, c.SY, SRCCOPY));
        // Equal source and destination sizes make this the same copy, done by the general routine.
        ASSERT_TRUE(StretchBlt(general.dc, c.X, c.Y, c.W, c.H, src.dc, c.SX, c.SY, c.W, c.H, SRCCOPY));
        int changed = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                EXPECT_EQ(fast.At(x, y), general.At(x, y)) << x << "," << y;
                changed += fast.At(x, y) != 0xC86432u;
            }
        // Guards against both calls agreeing because neither drew anything.
        EXPECT_GT(changed, 0);
    }
}

// A one-bit source has no colours of its own; the destination context supplies them, with a 1
// giving the background colour and a 0 the text colour.
TEST(Gdi, MonochromeBlitsUseTextAndBackgroundColours)
{
    // 1 0 / 0 1 as a monochrome bitmap (rows padded to 16 bits).
    const uint8_t rows[4] = {0x80, 0, 0x40, 0};
    HBITMAP mono = CreateBitmap(2, 2, 1, 1, rows);
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mdc, mono);
    Canvas dst(2, 2);
    SetTextColor(dst.dc, RGB(255, 0, 0));
    SetBkColor(dst.dc, RGB(0, 0, 255));
    BitBlt(dst.dc, 0, 0, 2, 2, mdc, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), 0x0000FFu) << "1 bits take the background colour";
    EXPECT_EQ(dst.At(1, 0), 0xFF0000u) << "0 bits take the text colour";
    EXPECT_EQ(dst.At(1, 1), 0x0000FFu);

    // Mask blit: the foreground operation where the mask is 1.
    Canvas src(2, 2, RGB(0, 255, 0));
    Canvas back(2, 2, RGB(9, 9, 9));
    // Without a mask the foreground operation applies to all pixels.
    MaskBlt(back.dc, 0, 0, 2, 2, src.dc, 0, 0, nullptr, 0, 0, SRCCOPY);
    EXPECT_EQ(back.At(0, 0), 0x00FF00u);
    // The mask is passed as a bitmap handle, so the bitmap leaves its context first.
    SelectObject(mdc, old);
    Canvas masked(2, 2, RGB(9, 9, 9));
    MaskBlt(masked.dc, 0, 0, 2, 2, src.dc, 0, 0, mono, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029));
    EXPECT_EQ(masked.At(0, 0), 0x00FF00u);
    // The mask bit here is 0, which selects the background operation; with this code it leaves the
    // destination as it was.
    EXPECT_EQ(masked.At(1, 0), 0x090909u);
    DeleteDC(mdc);
    DeleteObject(mono);
}

TEST(Gdi, StretchAndTransparentBlits)
{
    Canvas src(2, 1);
    SetPixelV(src.dc, 0, 0, RGB(255, 0, 0));
    SetPixelV(src.dc, 1, 0, RGB(128, 128, 0));
    Canvas dst(4, 2, RGB(0, 0, 0));
    // Each source pixel becomes a 2 x 2 block, so columns 0 and 1 are red and columns 2 and 3 take
    // the other colour.
    StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(dst.At(0, 1), 0xFF0000u);
    EXPECT_EQ(dst.At(3, 0), 0x808000u);
    Canvas t(2, 1, RGB(1, 1, 1));
    TransparentBlt(t.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, RGB(128, 128, 0));
    EXPECT_EQ(t.At(0, 0), 0xFF0000u);
    EXPECT_EQ(t.At(1, 0), 0x010101u) << "the key colour leaves the destination";
}

TEST(Gdi, RegionsCombineAndClip)
{
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    // CombineRgn writes into a region that already exists, so an empty one is made to receive the
    // results.
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    // The overlap of the two squares is the single rectangle from 5 to 10, hence a simple region.
    EXPECT_EQ(CombineRgn(r, a, b, RGN_AND), SIMPLEREGION);
    RECT box;
    GetRgnBox(r, &box);
    EXPECT_EQ(box, (RECT{5, 5, 10, 10}));
    // The union has a stepped outline. The point (12, 2) lies inside its bounding box but in
    // neither square.
    EXPECT_EQ(CombineRgn(r, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(r, 12, 12));
    EXPECT_FALSE(PtInRegion(r, 12, 2));
    // A region minus itself leaves nothing.
    EXPECT_EQ(CombineRgn(r, a, a, RGN_DIFF), NULLREGION);
    Canvas c(16, 16);
    SelectClipRgn(c.dc, b);
    PatBlt(c.dc, 0, 0, 16, 16, BLACKNESS);
    EXPECT_EQ(c.At(2, 2), 0xFFFFFFu);
    EXPECT_EQ(c.At(6, 6), 0u);
    for (HRGN h : {a, b, r})
        DeleteObject(h);
}

// The focus frame is drawn by inverting dots, so a second call with the same rectangle removes it.
TEST(Gdi, FocusRectInvertsAndRestores)
{
    Canvas c(10, 10);
    RECT r{1, 1, 9, 9};
    DrawFocusRect(c.dc, &r);
    int changed = 0;
    // The top edge covers 8 pixels, x 1 to 8, and an inverted white pixel is black.
    for (int x = 1; x < 9; ++x)
        changed += c.At(x, 1) == 0;
    EXPECT_EQ(changed, 4) << "every other pixel";
    DrawFocusRect(c.dc, &r);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(c.At(x, 1), 0xFFFFFFu);
}

struct BmpCase {
    int depth;
};
// The parameter is the number of bits per pixel.
class BmpRoundTrip : public ::testing::TestWithParam<int> {};

// Draws two opposite corners, saves the bitmap, loads it again and expects the same depth and the
// same pixels.
TEST_P(BmpRoundTrip, SavesAndLoadsEveryDepth)
{
    int depth = GetParam();
    // A 5 x 3 picture; odd widths exercise the row padding.
    std::vector<uint8_t> rows(64 * 3, 0);
    HBITMAP b = CreateBitmap(5, 3, 1, UINT(depth), nullptr);
    ASSERT_TRUE(b);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    if (depth <= 8) {
        // RGBQUAD lists blue, green, red, so the entries are black, white, red and green. The
        // one-bit case sets the first two alone.
        RGBQUAD pal[4] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}};
        SetDIBColorTable(dc, 0, depth == 1 ? 2 : 4, pal);
    }
    // The test colour has to be in the palette exactly, or the pixel would come back as some other
    // entry. With one bit that leaves white.
    COLORREF on = depth == 1 ? RGB(255, 255, 255) : RGB(255, 0, 0);
    SetPixelV(dc, 0, 0, on);
    SetPixelV(dc, 4, 2, on);
    // The bitmap is taken out of the context before it is saved.
    SelectObject(dc, old);
    std::vector<uint8_t> bmp = zrv::platform::SaveBitmapToBmp(b);
    // The two BMP headers together take 14 + 40 = 54 bytes, so a larger size means that something
    // follows them.
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    // Byte 28 is the low byte of the bits-per-pixel field.
    EXPECT_EQ(bmp[28], depth);
    HBITMAP back = zrv::platform::LoadBitmapFromBmp(bmp.data(), bmp.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(zrv::platform::BitmapDepth(back), depth);
    HDC dc2 = CreateCompatibleDC(nullptr);
    old = SelectObject(dc2, back);
    EXPECT_EQ(GetPixel(dc2, 0, 0), on);
    EXPECT_EQ(GetPixel(dc2, 4, 2), on);
    // This pixel was never drawn and has to come back black.
    EXPECT_EQ(GetPixel(dc2, 2, 1), RGB(0, 0, 0));
    SelectObject(dc2, old);
    DeleteDC(dc);
    DeleteDC(dc2);
    DeleteObject(b);
    DeleteObject(back);
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpRoundTrip, ::testing::Values(1, 4, 8, 24, 32));

TEST(Gdi, DamagedBmpIsRefused)
{
    HBITMAP b = CreateCompatibleBitmap(nullptr, 3, 3);
    std::vector<uint8_t> bmp = zrv::platform::SaveBitmapToBmp(b);
    DeleteObject(b);
    // Truncated pixels, a huge width, a bad offset, and nonsense.
    std::vector<std::vector<uint8_t>> bad;
    // Eight bytes fewer leave the pixel data shorter than the header promises.
    bad.emplace_back(bmp.begin(), bmp.end() - 8);
    auto wide = bmp;
    // Bytes 18 to 21 hold the width, low byte first; this makes it 0x7FFFFFFF, which would
    // overflow a careless size calculation.
    wide[18] = 0xFF;
    wide[19] = 0xFF;
    wide[20] = 0xFF;
    wide[21] = 0x7F;
    bad.push_back(wide);
    auto off = bmp;
    // Bytes 10 to 13 hold the position of the pixels. 0xFFF0 is 65520, far beyond the end of a 3 x
    // 3 picture.
    off[10] = 0xF0;
    off[11] = 0xFF;
    bad.push_back(off);
    // Sixty times the letter B: the first byte of the signature fits, the second does not.
    bad.push_back(std::vector<uint8_t>(60, 0x42));
    for (auto& d : bad)
        EXPECT_EQ(zrv::platform::LoadBitmapFromBmp(d.data(), d.size()), nullptr);
}

// Fonts ----------------------------------------------------------------------

HFONT MakeFont(const char16_t* face, int height, int weight = FW_NORMAL, int width = 0)
{
    return CreateFontW(height, width, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
}

// A file that cannot be opened gives an empty vector, so callers that need the data have to check
// for that.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

// Only a part of the path is compared, so the directory the fonts are installed in does not
// matter.
TEST(GdiFont, StandInFacesResolveToMetricCompatibleFiles)
{
    struct {
        const char16_t* face;
        const char* file;
    } cases[] = {{u"Arial", "LiberationSans-Regular"},
                 {u"Times New Roman", "LiberationSerif-Regular"},
                 {u"Courier New", "LiberationMono-Regular"},
                 {u"Calibri", "Carlito-Regular"},
                 {u"Cambria", "Caladea-Regular"}};
    for (auto& c : cases) {
        auto ref = zrv::platform::MatchFontFile(c.face, 400, false);
        EXPECT_NE(ref.path.find(c.file), std::string::npos) << ref.path;
    }
    auto bold = zrv::platform::MatchFontFile(u"Arial", 700, false);
    EXPECT_NE(bold.path.find("LiberationSans-Bold"), std::string::npos) << bold.path;
}

// Reads the advances straight from the font file and expects the GDI widths to be the same
// numbers, scaled and rounded.
TEST(GdiFont, WidthsMatchTheFontFileAdvances)
{
    auto ref = zrv::platform::MatchFontFile(u"Liberation Serif", 400, false);
    ASSERT_FALSE(ref.path.empty());
    std::vector<uint8_t> bytes = ReadFile(ref.path);
    zrv::platform::SfntFont font;
    ASSERT_TRUE(font.Open(zrv::platform::FontBytes(bytes.data(), bytes.size())));
    zrv::platform::FaceMetrics m;
    ASSERT_TRUE(zrv::platform::ReadFaceMetrics(font, m));
    zrv::platform::CharToGlyph cmap;
    ASSERT_TRUE(cmap.Load(font));

    HDC dc = CreateCompatibleDC(nullptr);
    const int em = 200;
    HFONT f = MakeFont(u"Liberation Serif", -em);
    HGDIOBJ old = SelectObject(dc, f);
    for (char16_t ch : std::u16string(u"AVWaimx.,;Q\u00e9\u20ac")) {
        uint16_t adv;
        int16_t lsb;
        ASSERT_TRUE(zrv::platform::GlyphHMetrics(font, m, cmap.Glyph(ch), adv, lsb));
        // Font units are scaled to pixels and rounded to the nearest. With 2048 units per em, an
        // advance of 1479 gives 1479 * 200 / 2048 = 144.4, so 144.
        int expect = int(std::floor(double(adv) * em / m.unitsPerEm + 0.5));
        ABC abc;
        ASSERT_TRUE(GetCharABCWidthsW(dc, ch, ch, &abc));
        // The space before the glyph, its box and the space after it add up to the advance; the
        // outer two may be negative.
        EXPECT_EQ(abc.abcA + int(abc.abcB) + abc.abcC, expect) << char(ch);
        int w;
        GetCharWidth32W(dc, ch, ch, &w);
        EXPECT_EQ(w, expect);
    }
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    // The font was made with a negative height, so the cell height without its internal leading is
    // the em size.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, em);
    EXPECT_EQ(tm.tmAscent, int(std::floor(double(m.winAscent) * em / m.unitsPerEm + 0.5)));
    SIZE sz;
    GetTextExtentPoint32W(dc, u"AV", 2, &sz);
    int a, v;
    GetCharWidth32W(dc, 'A', 'A', &a);
    GetCharWidth32W(dc, 'V', 'V', &v);
    // The extent is the plain sum of the advances: the kerning of this pair is not applied.
    EXPECT_EQ(sz.cx, a + v);
    EXPECT_EQ(sz.cy, tm.tmHeight);
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
}

TEST(GdiFont, WidthScalesAdvancesAndFitCounts)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT normal = MakeFont(u"Arial", -100);
    HGDIOBJ old = SelectObject(dc, normal);
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    int w1;
    GetCharWidth32W(dc, 'M', 'M', &w1);
    // Asking for half the average width squeezes the whole face, so a single letter should be
    // about half as wide too. The tolerance below allows for rounding.
    HFONT half = MakeFont(u"Arial", -100, FW_NORMAL, tm.tmAveCharWidth / 2);
    SelectObject(dc, half);
    int w2;
    GetCharWidth32W(dc, 'M', 'M', &w2);
    EXPECT_NEAR(w2, w1 / 2, 2);
    int fit = 0;
    int dx[4];
    SIZE sz;
    // The limit has room for two letters plus one pixel, so two fit. The running widths are still
    // filled in for all four.
    GetTextExtentExPointW(dc, u"MMMM", 4, w2 * 2 + 1, &fit, dx, &sz);
    EXPECT_EQ(fit, 2);
    EXPECT_EQ(dx[3], 4 * w2);
    SelectObject(dc, old);
    DeleteObject(normal);
    DeleteObject(half);
    DeleteDC(dc);
}

TEST(GdiFont, KerningPairsComeFromTheKernTable)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // The large size keeps small kerning values from rounding to zero.
    HFONT f = MakeFont(u"Liberation Sans", -1000);
    HGDIOBJ old = SelectObject(dc, f);
    // Without a buffer the call returns the number of pairs; the second call fills a buffer of
    // that size.
    DWORD n = GetKerningPairsW(dc, 0, nullptr);
    ASSERT_GT(n, 0u);
    std::vector<KERNINGPAIR> pairs(n);
    ASSERT_EQ(GetKerningPairsW(dc, n, pairs.data()), n);
    bool sorted = true;
    int av = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        // The order is by first character, then by second.
        if (i && (pairs[i - 1].wFirst > pairs[i].wFirst ||
                  (pairs[i - 1].wFirst == pairs[i].wFirst && pairs[i - 1].wSecond > pairs[i].wSecond)))
            sorted = false;
        if (pairs[i].wFirst == 'A' && pairs[i].wSecond == 'V')
            av = pairs[i].iKernAmount;
    }
    EXPECT_TRUE(sorted);
    EXPECT_LT(av, 0) << "A and V move closer";
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
}

TEST(GdiFont, FontDataReadsTables)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = MakeFont(u"DejaVu Sans", -20);
    HGDIOBJ old = SelectObject(dc, f);
    DWORD cmap = MakeTableTag('c', 'm', 'a', 'p');
    // Without a buffer the call returns the size of the table.
    DWORD size = GetFontData(dc, cmap, 0, nullptr, 0);
    ASSERT_NE(size, GDI_ERROR);
    std::vector<uint8_t> buf(size);
    EXPECT_EQ(GetFontData(dc, cmap, 0, buf.data(), size), size);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 0) << "cmap version 0";
    EXPECT_EQ(GetFontData(dc, MakeTableTag('z', 'z', 'z', 'z'), 0, nullptr, 0), GDI_ERROR);
    // An offset past the end of the table is an error, not an empty read.
    EXPECT_EQ(GetFontData(dc, cmap, size + 1, nullptr, 0), GDI_ERROR);
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
}

TEST(GdiFont, EnumerationReportsFamiliesAndStandIns)
{
    std::vector<std::u16string> names;
    LOGFONTW filter;
    filter.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(nullptr, &filter,
                        [&](const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM) {
                            names.emplace_back(lf->lfFaceName);
                            EXPECT_TRUE(tm->tmPitchAndFamily & TMPF_VECTOR);
                            EXPECT_EQ(type, TRUETYPE_FONTTYPE);
                            // A non-zero result keeps the enumeration going.
                            return 1;
                        },
                        0, 0);
    auto has = [&](const char16_t* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    EXPECT_TRUE(has(u"Liberation Serif"));
    EXPECT_TRUE(has(u"DejaVu Sans"));
    EXPECT_TRUE(has(u"Times New Roman"));
    EXPECT_TRUE(has(u"Calibri"));
}

TEST(GdiFont, TextOutDrawsGlyphsAtTheirPlace)
{
    Canvas c(60, 40);
    HFONT f = MakeFont(u"DejaVu Sans", -30);
    HGDIOBJ old = SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, RGB(0, 0, 0));
    ASSERT_TRUE(TextOutW(c.dc, 5, 2, u"\u2588", 1)); // a full block
    TEXTMETRICW tm;
    GetTextMetricsW(c.dc, &tm);
    int w;
    GetCharWidth32W(c.dc, 0x2588, 0x2588, &w);
    // The block fills its cell, so the middle of its width, five pixels above the baseline, must
    // be solid text colour.
    EXPECT_EQ(c.At(5 + w / 2, 2 + tm.tmAscent - 5), 0u);
    // Three pixels past the advance the canvas must still be white.
    EXPECT_EQ(c.At(5 + w + 3, 2 + tm.tmAscent - 5), 0xFFFFFFu);
    SelectObject(c.dc, old);
    DeleteObject(f);
}

// The character after a single '&' is underlined just below the baseline;
// "&&" and DT_NOPREFIX draw no underline. Letters without descenders keep
// that row blank otherwise.
TEST(GdiFont, DrawTextUnderlinesTheAccessKey)
{
    struct Case {
        const char16_t* text;
        UINT flags;
        const char16_t* firstLine; // when the key sits on the second line
        int underlined;            // index in the drawn line, -1 for none
        const char16_t* drawn;     // the line that holds the key
    };
    const Case cases[] = {
        {u"&oxo", 0, nullptr, 0, u"oxo"},
        {u"ox&o", 0, nullptr, 2, u"oxo"},
        {u"o&&xo", 0, nullptr, -1, u"o&xo"},
        {u"&oxo", DT_NOPREFIX, nullptr, -1, u"&oxo"},
        {u"oxo\noo&x", 0, u"oxo", 2, u"oox"},
        {u"oxo\roo&x", 0, u"oxo", 2, u"oox"},
        {u"oxo\r\noo&x", 0, u"oxo", 2, u"oox"},
        {u"oxo oo&x", DT_WORDBREAK, u"oxo", 2, u"oox"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.text, k.text + std::char_traits<char16_t>::length(k.text)));
        Canvas c(200, 80);
        HFONT f = MakeFont(u"DejaVu Sans", -20);
        HGDIOBJ old = SelectObject(c.dc, f);
        SetBkMode(c.dc, TRANSPARENT);
        SetTextColor(c.dc, RGB(0, 0, 0));
        TEXTMETRICW tm;
        GetTextMetricsW(c.dc, &tm);
        // Measures the first n characters as drawn, without any '&'.
        auto extent = [&](const char16_t* t, int n) {
            SIZE sz{};
            GetTextExtentPoint32W(c.dc, t, n, &sz);
            return int(sz.cx);
        };
        // One pixel more than the first line needs, so in the word break row the second word no
        // longer fits and wraps. Rows without a first line get the full canvas width.
        const int width = k.firstLine ? extent(k.firstLine, int(std::char_traits<char16_t>::length(k.firstLine))) + 1
                                      : 200;
        RECT r{0, 0, width, 80};
        DrawTextW(c.dc, k.text, -1, &r, k.flags);
        // The first row below the baseline. When the key is on the second line, that line starts
        // one text height further down.
        const int row = (k.firstLine ? tm.tmHeight : 0) + tm.tmAscent + 1;
        // The columns from and to bound the key's cell. In "ox&o" the index is 2, so they are the
        // widths of "ox" and "oxo". Without an underline the range is empty and all dark pixels
        // count as outside.
        const int from = k.underlined < 0 ? 0 : extent(k.drawn, k.underlined);
        const int to = k.underlined < 0 ? 0 : extent(k.drawn, k.underlined + 1);
        int darkInside = 0, darkOutside = 0;
        for (int x = 0; x < 200; ++x) {
            const bool dark = (c.At(x, row) & 0xFF) < 0x80;
            if (x >= from && x < to)
                darkInside += dark;
            else
                darkOutside += dark;
        }
        if (k.underlined >= 0) {
            // Three quarters of the cell is enough, so the underline may stop a little short of
            // the edges.
            EXPECT_GE(darkInside, (to - from) * 3 / 4);
        }
        EXPECT_EQ(darkOutside, 0);
        SelectObject(c.dc, old);
        DeleteObject(f);
    }
}

// The black box must hold exactly the pixels the glyph inks when drawn
// (give or take the antialiased edge), wherever it sits on the baseline.
TEST(GdiFont, GlyphMetricsBoxTheInkOfTheGlyph)
{
    // The canvas is 260 pixels square; these positions leave room on all sides for descenders,
    // accents and overhang.
    const int em = 120, baseline = 150, originX = 40;
    // Each matrix entry is a fixed-point number with the fraction first, so {0, 1} is 1.0.
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    for (const char16_t* face : {u"Liberation Serif", u"DejaVu Sans"}) {
        HFONT f = MakeFont(face, -em);
        for (char16_t ch : std::u16string(u"HgjQy.\u00c9")) {
            SCOPED_TRACE(testing::Message() << char(ch) << " " << (face[0] == 'L' ? "serif" : "sans"));
            Canvas c(260, 260);
            HGDIOBJ old = SelectObject(c.dc, f);
            GLYPHMETRICS gm;
            ASSERT_NE(GetGlyphOutlineW(c.dc, ch, GGO_METRICS, &gm, 0, nullptr, &identity), GDI_ERROR);
            int adv;
            GetCharWidth32W(c.dc, ch, ch, &adv);
            EXPECT_EQ(gm.gmCellIncX, adv);
            EXPECT_EQ(gm.gmCellIncY, 0);
            TEXTMETRICW tm;
            GetTextMetricsW(c.dc, &tm);
            SetBkMode(c.dc, TRANSPARENT);
            SetTextColor(c.dc, RGB(0, 0, 0));
            // TextOutW takes the top of the cell by default; subtracting the ascent puts the
            // baseline on row 150.
            TextOutW(c.dc, originX, baseline - tm.tmAscent, &ch, 1);
            // The bounds start inside out, so the first dark pixel sets all four. If right is
            // still -1 afterwards, nothing was drawn.
            int left = c.w, right = -1, top = c.h, bottom = -1;
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    if ((c.At(x, y) & 0xFF) < 0x80) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            ASSERT_GE(right, 0) << "nothing drawn";
            EXPECT_NEAR(gm.gmptGlyphOrigin.x, left - originX, 1);
            // The origin's y counts upwards from the baseline to the top of the box: ink starting
            // at row 70 gives 150 - 70 = 80.
            EXPECT_NEAR(gm.gmptGlyphOrigin.y, baseline - top, 1);
            // The size may be off by two, one pixel of soft edge on either side.
            EXPECT_NEAR(int(gm.gmBlackBoxX), right - left + 1, 2);
            EXPECT_NEAR(int(gm.gmBlackBoxY), bottom - top + 1, 2);
            SelectObject(c.dc, old);
        }
        DeleteObject(f);
    }
}

TEST(GdiFont, GlyphMetricsOfBlanksAndRefusedForms)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = MakeFont(u"Liberation Sans", -100);
    HGDIOBJ old = SelectObject(dc, f);
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm;
    // A blank has no outline but still succeeds, and reports a box of one by one pixel rather than
    // an empty one.
    ASSERT_EQ(GetGlyphOutlineW(dc, ' ', GGO_METRICS, &gm, 0, nullptr, &identity), 0u);
    EXPECT_EQ(gm.gmBlackBoxX, 1u);
    EXPECT_EQ(gm.gmBlackBoxY, 1u);
    EXPECT_EQ(gm.gmptGlyphOrigin.y, 0);
    int adv;
    GetCharWidth32W(dc, ' ', ' ', &adv);
    EXPECT_EQ(gm.gmCellIncX, adv);
    // Glyphs scale with the font: a cap height at twice the size is twice as tall.
    GLYPHMETRICS small, large;
    ASSERT_EQ(GetGlyphOutlineW(dc, 'H', GGO_METRICS, &small, 0, nullptr, &identity), 0u);
    HFONT big = MakeFont(u"Liberation Sans", -200);
    // Selecting the larger font also releases the smaller one.
    SelectObject(dc, big);
    ASSERT_EQ(GetGlyphOutlineW(dc, 'H', GGO_METRICS, &large, 0, nullptr, &identity), 0u);
    EXPECT_NEAR(large.gmBlackBoxY, 2 * small.gmBlackBoxY, 1);
    EXPECT_EQ(small.gmBlackBoxY, UINT(small.gmptGlyphOrigin.y)) << "H stands on the baseline";
    // This matrix scales by 2.0. Transforms other than the identity are refused here, as are a
    // missing matrix, a format of 1 and a null context.
    const MAT2 doubled{{0, 2}, {0, 0}, {0, 0}, {0, 2}};
    EXPECT_EQ(GetGlyphOutlineW(dc, 'H', GGO_METRICS, &gm, 0, nullptr, &doubled), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineW(dc, 'H', GGO_METRICS, &gm, 0, nullptr, nullptr), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineW(dc, 'H', 1, &gm, 0, nullptr, &identity), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineW(nullptr, 'H', GGO_METRICS, &gm, 0, nullptr, &identity), GDI_ERROR);
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteObject(big);
    DeleteDC(dc);
}

// A damaged font file must read as no font, never crash: every truncation
// of a real file and a few corrupted directories.
TEST(FontFile, DamagedFilesAreRefused)
{
    auto ref = zrv::platform::MatchFontFile(u"Liberation Sans", 400, false);
    std::vector<uint8_t> bytes = ReadFile(ref.path);
    ASSERT_GT(bytes.size(), 1000u);
    // The cuts fall in the 12-byte header, right after it, inside the table directory, and further
    // into the file.
    for (size_t cut : {size_t(0), size_t(5), size_t(12), size_t(40), size_t(300), bytes.size() / 2}) {
        zrv::platform::SfntFont font;
        zrv::platform::FontBytes data(bytes.data(), cut);
        // Opening may succeed on a damaged file. The results of the readers are ignored here,
        // since the point is that they return at all.
        if (font.Open(data)) {
            zrv::platform::FaceMetrics m;
            zrv::platform::ReadFaceMetrics(font, m);
            zrv::platform::CharToGlyph cmap;
            if (cmap.Load(font))
                (void)cmap.Glyph('A'); // the mapping is built from the damaged subtable
            zrv::platform::ReadKernPairs(font);
            zrv::platform::ReadFontName(font, 1);
        }
    }
    // Offsets pointing far outside the file.
    auto broken = bytes;
    // The number of tables is a 16-bit value at byte 4, high byte first.
    size_t tables = size_t(bytes[4]) << 8 | bytes[5];
    // Directory records of 16 bytes follow the 12-byte header, with the table's offset at byte 8
    // of each. Setting its upper half to 0x7FFF points almost 2 GB into the file.
    for (size_t i = 12; i < 12 + 16 * tables; i += 16) {
        broken[i + 8] = 0x7F;
        broken[i + 9] = 0xFF;
    }
    zrv::platform::SfntFont font;
    // The directory itself is intact, so opening works; the failure shows when a table is read.
    ASSERT_TRUE(font.Open(zrv::platform::FontBytes(broken.data(), broken.size())));
    zrv::platform::FaceMetrics m;
    EXPECT_FALSE(zrv::platform::ReadFaceMetrics(font, m));
    zrv::platform::CharToGlyph cmap;
    if (cmap.Load(font))
        (void)cmap.Glyph('A');
    zrv::platform::ReadKernPairs(font);
    // Three bytes cannot even hold the four-byte tag at the start, so no font is counted.
    EXPECT_EQ(zrv::platform::SfntFont::FontCount(zrv::platform::FontBytes(bytes.data(), 3)), 0u);
}


// A header with a full colour table.
struct InfoWithColors {
    BITMAPINFOHEADER bmiHeader;
    // BITMAPINFO declares a single colour entry; this layout has room for a full 8-bit palette
    // behind the same header.
    RGBQUAD bmiColors[256];
    // The cast relies on the colours following the header directly, as they do in BITMAPINFO. The
    // pointer is good for as long as this object lives.
    const BITMAPINFO* Get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

TEST(GdiBitmap, FourBitSectionsShareTheirPackedPixels)
{
    InfoWithColors bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biWidth = 5;
    bi.bmiHeader.biHeight = -3;
    bi.bmiHeader.biBitCount = 4;
    bi.bmiHeader.biClrUsed = 16;
    // RGBQUAD starts with blue, so entry i has blue i * 16 and red 255 - i * 16. The color helper
    // below builds the same value as a COLORREF.
    for (int i = 0; i < 16; ++i)
        bi.bmiColors[i] = RGBQUAD{uint8_t(i * 16), 0, uint8_t(255 - i * 16), 0};
    auto color = [](int i) { return RGB(255 - i * 16, 0, i * 16); };
    HDC dc = CreateCompatibleDC(nullptr);
    void* p = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, bi.Get(), DIB_RGB_COLORS, &p, nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    auto* bits = static_cast<uint8_t*>(p);
    BITMAP bm;
    ASSERT_EQ(GetObjectW(bmp, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidthBytes, 4); // five nibbles in a 32-bit row
    EXPECT_EQ(bm.bmBitsPixel, 4);
    EXPECT_EQ(bm.bmBits, p);
    // Two pixels share a byte and the left one sits in the high nibble.
    bits[0] = 0x30;     // pixel (0, 0): index 3
    // Rows are 4 bytes apart, and pixel 3 is the low nibble of the row's second byte.
    bits[4 + 1] = 0x07; // pixel (3, 1): index 7
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(GetPixel(dc, 0, 0), color(3));
    EXPECT_EQ(GetPixel(dc, 3, 1), color(7));
    SetPixelV(dc, 4, 2, color(9));
    GdiFlush();
    // Row 2 starts at byte 8 and pixel 4 is the high nibble of the third byte there.
    EXPECT_EQ(bits[8 + 2] >> 4, 9); // drawing lands in the nibbles
    bits[0] = 0x35;                 // written while selected, after the flush
    HBRUSH brush = CreateSolidBrush(color(1));
    // Fills pixels 2 and 3, which are both halves of bits[1], hence 0x11 below.
    RECT r{2, 0, 4, 1};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    GdiFlush();
    EXPECT_EQ(bits[0], 0x35);       // the program's pixel was kept
    EXPECT_EQ(bits[1], 0x11);
    EXPECT_EQ(bits[8 + 2] >> 4, 9);
    SelectObject(dc, old);
    // Read as a source, the nibbles give the palette colours.
    bits[4 + 2] = 0xA0;
    Canvas c(5, 3);
    HGDIOBJ o2 = SelectObject(dc, bmp);
    BitBlt(c.dc, 0, 0, 5, 3, dc, 0, 0, SRCCOPY);
    // Swaps red and blue to get from a COLORREF to a pixel word. Pixel (1, 0) is the low nibble of
    // 0x35, index 5, which gives red 175 and blue 80, so 0xAF0050.
    EXPECT_EQ(c.At(1, 0), uint32_t(color(5) & 0xFF) << 16 | (color(5) & 0xFF00) | (color(5) >> 16 & 0xFF));
    EXPECT_EQ(c.At(4, 1), uint32_t(color(10) & 0xFF) << 16 | (color(10) & 0xFF00) | (color(10) >> 16 & 0xFF));
    SelectObject(dc, o2);
    DeleteDC(dc);
    DeleteObject(bmp);
}

TEST(GdiBitmap, DrawBitmapCopiesWholeOrPartAndLetsTheBitmapGo)
{
    // A 4 x 3 red bitmap with a blue bottom right corner.
    HBITMAP src = CreateCompatibleBitmap(nullptr, 4, 3);
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, src);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT all{0, 0, 4, 3};
        FillRect(dc, &all, red);
        DeleteObject(red);
        SetPixelV(dc, 3, 2, RGB(0, 0, 255));
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    Canvas whole(8, 6);
    // The bitmap covers x 2 to 5 and y 1 to 3, so its blue corner at (3, 2) lands on (5, 3). The
    // white pixels checked below lie just outside.
    zrv::platform::DrawBitmap(whole.dc, 2, 1, src);
    EXPECT_EQ(whole.At(2, 1), 0xFF0000u);
    EXPECT_EQ(whole.At(5, 3), 0x0000FFu);
    EXPECT_EQ(whole.At(1, 1), 0xFFFFFFu);
    EXPECT_EQ(whole.At(6, 3), 0xFFFFFFu);
    EXPECT_EQ(whole.At(5, 4), 0xFFFFFFu);

    Canvas part(8, 6);
    // The size given limits the drawing to 2 x 2 pixels, x and y from 1 to 2.
    zrv::platform::DrawBitmap(part.dc, 1, 1, 2, 2, src);
    EXPECT_EQ(part.At(2, 2), 0xFF0000u);
    EXPECT_EQ(part.At(3, 2), 0xFFFFFFu);
    EXPECT_EQ(part.At(2, 3), 0xFFFFFFu);

    // No bitmap: nothing drawn.
    zrv::platform::DrawBitmap(part.dc, 0, 0, nullptr);
    EXPECT_EQ(part.At(0, 0), 0xFFFFFFu);

    // The bitmap is no longer selected anywhere: it can be drawn into again.
    HDC again = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(again, src);
    // A bitmap can be selected into one context at a time, so a null here would mean that
    // DrawBitmap had kept it.
    EXPECT_NE(old, nullptr);
    EXPECT_EQ(GetPixel(again, 3, 2), RGB(0, 0, 255));
    SelectObject(again, old);
    DeleteDC(again);
    EXPECT_TRUE(DeleteObject(src));
}

TEST(GdiBitmap, EightBitSectionsTakeWritesBetweenDrawings)
{
    InfoWithColors bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biWidth = 4;
    bi.bmiHeader.biHeight = -2;
    bi.bmiHeader.biBitCount = 8;
    bi.bmiHeader.biClrUsed = 3;
    // Blue comes first in RGBQUAD, so index 1 is red and index 2 is blue.
    bi.bmiColors[1] = RGBQUAD{0, 0, 255, 0};
    bi.bmiColors[2] = RGBQUAD{255, 0, 0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    void* p = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, bi.Get(), DIB_RGB_COLORS, &p, nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    auto* bits = static_cast<uint8_t*>(p);
    HGDIOBJ old = SelectObject(dc, bmp);
    SetPixelV(dc, 0, 0, RGB(255, 0, 0));
    GdiFlush();
    // Drawing red stores the index of the palette's red entry.
    EXPECT_EQ(bits[0], 1);
    bits[1] = 2;
    // This drawing comes after a direct write to the neighbouring pixel and must not overwrite it
    // with an older copy of the row.
    SetPixelV(dc, 2, 0, RGB(255, 0, 0));
    GdiFlush();
    EXPECT_EQ(bits[0], 1);
    EXPECT_EQ(bits[1], 2);
    EXPECT_EQ(bits[2], 1);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
}

TEST(GdiFont, FacesWithoutBoldAreEmboldened)
{
    // This family has a regular face only; Liberation Sans has a bold one.
    auto ref = zrv::platform::MatchFontFile(u"DejaVu Math TeX Gyre", 700, false);
    // If the family is not installed, matching ends up at some other file, and the widths below
    // would prove nothing.
    if (ref.path.find("DejaVuMathTeXGyre") == std::string::npos)
        GTEST_SKIP() << "no DejaVu Math TeX Gyre: " << ref.path;
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT regular = MakeFont(u"DejaVu Math TeX Gyre", -48);
    HFONT bold = MakeFont(u"DejaVu Math TeX Gyre", -48, FW_BOLD);
    HGDIOBJ old = SelectObject(dc, regular);
    int wr, wb;
    TEXTMETRICW tr, tb;
    GetCharWidth32W(dc, 'l', 'l', &wr);
    GetTextMetricsW(dc, &tr);
    SelectObject(dc, bold);
    GetCharWidth32W(dc, 'l', 'l', &wb);
    GetTextMetricsW(dc, &tb);
    EXPECT_EQ(wb, wr + 2); // 48 / 24 pixels wider
    EXPECT_EQ(tb.tmAveCharWidth, tr.tmAveCharWidth + 2);
    EXPECT_EQ(tb.tmHeight, tr.tmHeight);
    ABC abc;
    GetCharABCWidthsW(dc, 'l', 'l', &abc);
    EXPECT_EQ(abc.abcA + int(abc.abcB) + abc.abcC, wb);
    SelectObject(dc, old);
    // Drawn, the strokes are thicker.
    auto ink = [&](HFONT f) {
        Canvas c(60, 70);
        SelectObject(c.dc, f);
        SetBkMode(c.dc, TRANSPARENT);
        // With this alignment the y given to TextOutW is the baseline, not the top of the cell.
        SetTextAlign(c.dc, TA_BASELINE);
        TextOutW(c.dc, 10, 55, u"l", 1);
        // A stock font takes the place of f, so the canvas no longer holds it.
        SelectObject(c.dc, GetStockObject(DEFAULT_GUI_FONT));
        int dark = 0;
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 60; ++x)
                dark += c.At(x, y) < 0x808080;
        return dark;
    };
    int thin = ink(regular), thick = ink(bold);
    EXPECT_GT(thick, thin + 40);
    DeleteObject(regular);
    DeleteObject(bold);
    // For comparison, a family with a bold file of its own: its widths must come from that file
    // without the extra pixels.
    HFONT realBold = MakeFont(u"Liberation Sans", -48, FW_BOLD);
    SelectObject(dc, realBold);
    auto file = zrv::platform::MatchFontFile(u"Liberation Sans", 700, false);
    std::vector<uint8_t> bytes = ReadFile(file.path);
    zrv::platform::SfntFont font;
    ASSERT_TRUE(font.Open(zrv::platform::FontBytes(bytes.data(), bytes.size())));
    zrv::platform::FaceMetrics m;
    ASSERT_TRUE(zrv::platform::ReadFaceMetrics(font, m));
    zrv::platform::CharToGlyph cmap;
    cmap.Load(font);
    uint16_t adv;
    int16_t lsb;
    zrv::platform::GlyphHMetrics(font, m, cmap.Glyph('l'), adv, lsb);
    GetCharWidth32W(dc, 'l', 'l', &wb);
    EXPECT_EQ(wb, int(std::floor(double(adv) * 48 / m.unitsPerEm + 0.5))); // a real bold face is not widened
    SelectObject(dc, old);
    DeleteObject(realBold);
    DeleteDC(dc);
}

// A collection of two fonts, their tables moved to where they now lie.
std::vector<uint8_t> MakeCollection(const std::vector<std::vector<uint8_t>>& fonts)
{
    // The collection header: the tag, version 1.0 and the number of fonts as four bytes, high byte
    // first. Only the lowest is filled in, which is enough for up to 255 fonts.
    std::vector<uint8_t> out = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, uint8_t(fonts.size())};
    // The fonts start after the 12-byte header and one 4-byte position per font, so at byte 20 for
    // two.
    size_t at = 12 + 4 * fonts.size();
    std::vector<size_t> bases;
    for (const auto& f : fonts) {
        bases.push_back(at);
        // Sizes are rounded up to a multiple of four, so 1001 bytes take 1004.
        at += (f.size() + 3) / 4 * 4;
    }
    for (size_t b : bases)
        for (int k = 3; k >= 0; --k)
            out.push_back(uint8_t(b >> (8 * k)));
    for (size_t i = 0; i < fonts.size(); ++i) {
        // Works on a copy, since the offsets in its directory are changed below.
        std::vector<uint8_t> f = fonts[i];
        size_t tables = size_t(f[4]) << 8 | f[5];
        for (size_t t = 0; t < tables; ++t) {
            uint8_t* o = &f[12 + 16 * t + 8];
            uint32_t v = uint32_t(o[0]) << 24 | uint32_t(o[1]) << 16 | uint32_t(o[2]) << 8 | o[3];
            // Table offsets count from the start of the whole file, so each one grows by the
            // position of its font.
            v += uint32_t(bases[i]);
            for (int k = 0; k < 4; ++k)
                o[k] = uint8_t(v >> (24 - 8 * k));
        }
        // The padding has to match the rounding used for the positions above, or the next font
        // would not lie where its entry says.
        f.resize((f.size() + 3) / 4 * 4, 0);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

TEST(GdiFont, FacesPastTheFirstOfACollection)
{
    auto sans = ReadFile(zrv::platform::MatchFontFile(u"Liberation Sans", 400, false).path);
    auto serif = ReadFile(zrv::platform::MatchFontFile(u"Liberation Serif", 400, false).path);
    ASSERT_FALSE(sans.empty());
    ASSERT_FALSE(serif.empty());
    auto ttc = MakeCollection({sans, serif});
    EXPECT_EQ(zrv::platform::SfntFont::FontCount(zrv::platform::FontBytes(ttc.data(), ttc.size())), 2u);
    // The last argument picks the font within the collection, counting from zero; 2 is past the
    // end and gives null.
    HFONT second = zrv::platform::CreateFontFromMemory(ttc.data(), ttc.size(), -40, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(zrv::platform::CreateFontFromMemory(ttc.data(), ttc.size(), -40, 2), nullptr);
    HFONT reference = MakeFont(u"Liberation Serif", -40);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, second);
    char16_t face[LF_FACESIZE];
    GetTextFaceW(dc, LF_FACESIZE, face);
    EXPECT_EQ(std::u16string(face), u"Liberation Serif");
    int widths[26], expected[26];
    GetCharWidth32W(dc, 'a', 'z', widths);
    // The face's own data starts at its table directory; the whole
    // collection is there under its own tag.
    uint8_t head[4];
    ASSERT_EQ(GetFontData(dc, 0, 0, head, 4), 4u);
    // A TrueType font begins with version 1.0, so this is the face's own header and not the
    // collection's tag.
    EXPECT_EQ(head[0] << 24 | head[1] << 16 | head[2] << 8 | head[3], 0x00010000);
    // The second font starts after the 20 bytes of header and positions and the padded first font;
    // the rest of the file counts as its data.
    EXPECT_EQ(GetFontData(dc, 0, 0, nullptr, 0), DWORD(ttc.size() - (12 + 8 + (sans.size() + 3) / 4 * 4)));
    EXPECT_EQ(GetFontData(dc, MakeTableTag('t', 't', 'c', 'f'), 0, nullptr, 0), DWORD(ttc.size()));
    SelectObject(dc, reference);
    GetCharWidth32W(dc, 'a', 'z', expected);
    // A font from a file of its own has no collection to return.
    EXPECT_EQ(GetFontData(dc, MakeTableTag('t', 't', 'c', 'f'), 0, nullptr, 0), GDI_ERROR);
    // The widths have to match the separately installed serif face, which shows that the second
    // font's tables were read and not the first's.
    EXPECT_TRUE(std::equal(widths, widths + 26, expected));
    SelectObject(dc, old);
    DeleteObject(second);
    DeleteObject(reference);
    DeleteDC(dc);
    // Added as a private font file, both faces count.
    std::string path = zrv::test::ScratchDir() + "/pair.ttc";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(ttc.data()), std::streamsize(ttc.size()));
    // Each byte of the path becomes one UTF-16 unit, which is correct for ASCII paths.
    std::u16string wide(path.begin(), path.end());
    EXPECT_EQ(AddFontResourceExW(wide, FR_PRIVATE, nullptr), 2);
    // Takes the private fonts out again, so later tests do not find them.
    EXPECT_TRUE(RemoveFontResourceExW(wide, FR_PRIVATE, nullptr));
}

}
