/*
 * Checks colour naming, colour schemes and palettes, the mapping of colours to a background, and
 * the drawing helpers for wavy, dotted and underline samples. The colour tests compare returned
 * values; the drawing tests paint into a bitmap in memory and read pixels back. A scheme entry of
 * -1 means not set and falls back to a default, and UpdateColors carries changes of a manager's
 * scheme into what it returns. ScreenUnits.LineWidth is global and scales the drawing, so tests
 * set it before they draw. The last test replaces a hook and puts it back.
 */
#include <gtest/gtest.h>

#include "foundation/BaseForms.h"
#include "foundation/Colors.h"
#include "platform/WinTypes.h"
#include "foundation/ServiceBitmap.h"
#include "foundation/Units.h"
#include "platform/Graphics.h"
#include "platform/SysMetrics.h"
#include "tests/platform/GuiFixture.h"

namespace {

TEST(Colors, Names)
{
    TColorManager m;
    EXPECT_EQ(m.GetColorName(RGB(255, 0, 0)), u"Red");
    EXPECT_EQ(m.GetColorName(RGB(1, 2, 3)), u"RGB(1,2,3)");
    EXPECT_EQ(m.GetColorName(clAutomatic), u"Auto");
    EXPECT_EQ(m.GetColorName(RGB(0, 255, 255)), u"Aqua") << "one name per value";
    EXPECT_EQ(m.GetColorName(RGB(255, 255, 255)), u"White");
    EXPECT_EQ(m.GetColorName(RGB(0, 0, 0)), u"Black");
    EXPECT_EQ(m.GetColorName(RGB(0x66, 0x33, 0x99)), u"Rebecca Purple");
    // A bit in the top byte is enough to miss the name. The fallback text still shows just the
    // three channels.
    EXPECT_EQ(m.GetColorName(RGB(255, 0, 0) | 0x01000000), u"RGB(255,0,0)") << "exact 32-bit match only";
}

TEST(Colors, SchemeText)
{
    TColorScheme s;
    // No colour is set, so there is nothing to write.
    EXPECT_EQ(SchemeToText(s), u"");
    s.Colors[0] = 0x00FF8000;
    EXPECT_EQ(SchemeToText(s), u"00FF8000");
    s.Colors[2] = 0x12;
    // Each colour takes eight hex digits, and its place in the text is its index. The unset entry
    // 1 is written as FFFFFFFF to keep entry 2 in place, while unset entries at the end are left
    // out.
    EXPECT_EQ(SchemeToText(s), u"00FF8000FFFFFFFF00000012");

    TColorScheme back;
    // Lower case digits are accepted too.
    TextToScheme(u"00ff8000FFFFFFFF00000012", back);
    EXPECT_EQ(back.Colors[0], 0x00FF8000);
    EXPECT_EQ(back.Colors[1], -1);
    EXPECT_EQ(back.Colors[2], 0x12);
    EXPECT_EQ(back.Colors[3], -1);

    // The scheme still holds the colours read above, so this shows that reading resets entries the
    // text doesn't mention.
    TextToScheme(u"", back);
    for (int c : back.Colors)
        EXPECT_EQ(c, -1);
    TextToScheme(u"0000000A000B", back); // a trailing partial group is ignored
    // Twelve digits make one full group, 0000000A = 10, and four left over.
    EXPECT_EQ(back.Colors[0], 10);
    EXPECT_EQ(back.Colors[1], -1);
    std::u16string many;
    // Two groups more than the scheme has entries, so reading has to stop at index 14.
    for (int i = 0; i < 17; ++i)
        many += u"00000001";
    TextToScheme(many, back);
    EXPECT_EQ(back.Colors[14], 1) << "at most fifteen groups";
}

TEST(Colors, SchemeDefaultsAndPageMargin)
{
    TColorScheme s;
    EXPECT_EQ(GetSchemeColor(s, dcSelection), RGB(200, 223, 247));
    EXPECT_EQ(GetSchemeColor(s, dcAutoText), GetSysColor(COLOR_WINDOWTEXT));
    // The page margin looks for a colour in three steps: its own, then the page background, then
    // the system window colour. The checks below fill them in from the back.
    EXPECT_EQ(GetSchemeColor(s, dcPageMargin), GetSysColor(COLOR_WINDOW));
    s.Colors[dcPageBackground] = int32_t(RGB(10, 20, 30));
    EXPECT_EQ(GetSchemeColor(s, dcPageMargin), RGB(10, 20, 30));
    s.Colors[dcPageMargin] = int32_t(RGB(1, 1, 1));
    EXPECT_EQ(GetSchemeColor(s, dcPageMargin), RGB(1, 1, 1));
}

TEST(Colors, PalettesAndBrushes)
{
    TColorManager m;
    EXPECT_EQ(m.CurrentPalette(), m.ScreenPalette());
    TColorPalette* print = m.GetPrintPalette();
    // Most printing colours are fixed. Entries 9 to 11 follow the system's window and window text
    // colours, so they are asked for here and not written as numbers.
    const COLORREF expect[15] = {0,
                                 RGB(168, 205, 241),
                                 0,
                                 RGB(255, 255, 255),
                                 RGB(176, 176, 176),
                                 RGB(128, 128, 128),
                                 0,
                                 RGB(240, 240, 240),
                                 RGB(192, 192, 192),
                                 GetSysColor(COLOR_WINDOW),
                                 GetSysColor(COLOR_WINDOWTEXT),
                                 GetSysColor(COLOR_WINDOWTEXT),
                                 RGB(160, 160, 160),
                                 RGB(255, 0, 0),
                                 0};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(print->Colors[i]->Color, expect[i]) << i;
    // Color reads from whichever palette is current, so the same index gives another answer after
    // the switch.
    m.UsePrintPalette();
    EXPECT_EQ(m.Color(dcPageBackground), RGB(255, 255, 255));
    m.UseScreenPalette();
    TPaletteColor* c = m.ScreenPalette()->Colors[dcSelection];
    HBRUSH b = c->GetBrush();
    // The brush is kept by the palette colour and handed out again, so the handle isn't the
    // caller's to delete.
    EXPECT_EQ(c->GetBrush(), b) << "made once";
    LOGBRUSH lb;
    GetObjectW(b, sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, RGB(200, 223, 247));
    // The change is made in the scheme; UpdateColors is what brings it into the palettes.
    m.ModeScheme.Colors[dcSelection] = int32_t(RGB(1, 2, 3));
    m.UpdateColors();
    EXPECT_EQ(m.Color(dcSelection), RGB(1, 2, 3));
}

TEST(Colors, Contrast)
{
    // The ratio is that of the relative luminances, each with 0.05 added. Black on white gives
    // 1.05 / 0.05 = 21, the highest possible value.
    EXPECT_NEAR(ContrastRatio(RGB(128, 128, 128), RGB(255, 255, 255)), 3.95, 0.01);
    EXPECT_NEAR(ContrastRatio(0, RGB(255, 255, 255)), 21.0, 1e-9);
    // Grey on white at 3.95 is left alone. Yellow on white, at about 1.07, is replaced by black,
    // and near-black on black, at about 1.14, by white.
    EXPECT_EQ(EnsureContrastingColor(RGB(128, 128, 128), RGB(255, 255, 255)), RGB(128, 128, 128));
    EXPECT_EQ(EnsureContrastingColor(RGB(255, 255, 0), RGB(255, 255, 255)), RGB(0, 0, 0));
    EXPECT_EQ(EnsureContrastingColor(RGB(20, 20, 20), RGB(0, 0, 0)), RGB(255, 255, 255));
}

struct MapCase {
    COLORREF color, background, expect;
};

TEST(Colors, MapToBackground)
{
    // In the notes below g is the background's channel and k is 255 less the colour's. For red in
    // the fourth case k = 55 and 40 + 55 = 95. For green in the fifth k = 5 and 20 + 12.5 rounds
    // to 33. In the last, red has k = 255 against 200, which leaves 55 over, and blue pays for it:
    // 200 - 55 = 145.
    const MapCase cases[] = {
        {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0)},
        {RGB(0, 0, 0), RGB(30, 30, 30), RGB(255, 255, 255)}, // overflow, second pass changes nothing
        {RGB(12, 200, 99), RGB(255, 255, 255), RGB(12, 200, 99)}, // a white page changes nothing
        // Dark background, g + k < 256: g + k (g >= 32) or g + 2.5k (g < 32).
        {RGB(200, 255, 255), RGB(40, 40, 20), RGB(95, 40, 20)},
        {RGB(255, 250, 255), RGB(40, 20, 40), RGB(40, 33, 40)},
        // Light background: g > 128 below k gives 0 and an overflow that the
        // second pass takes from the channels in order, blue first.
        {RGB(0, 255, 255), RGB(200, 200, 200), RGB(0, 200, 145)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapColorToBackground(c.color, c.background), c.expect)
            << std::hex << c.color << " on " << c.background;
    TColorManager m;
    m.ModeScheme.Colors[dcPageBackground] = int32_t(RGB(30, 30, 30));
    m.UpdateColors();
    EXPECT_EQ(m.MapToScheme(0), RGB(255, 255, 255));
    // Automatic as the background stands for the page background of the scheme, so the answer is
    // the same as above. An explicit white leaves black as it is.
    EXPECT_EQ(m.MapToBackground(0, clAutomatic), RGB(255, 255, 255));
    EXPECT_EQ(m.MapToBackground(0, RGB(255, 255, 255)), 0u);
}

TEST(Colors, WavyLinePoints)
{
    // The vertices lie half a period apart, here 3, and swing to either side of y = 10.
    std::vector<POINT> p = WavyLinePoints(0, 12, 10, 0, 6, 1, 1);
    ASSERT_EQ(p.size(), 7u); // x = 0, 3, ... 18: the grid runs one period past the right
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(p[i].x, 3 * int(i));
        EXPECT_EQ(p[i].y, i % 2 == 0 ? 11 : 9);
    }
    // Phase origin shifts the grid; wide pens give two points a vertex.
    p = WavyLinePoints(2, 14, 10, 1, 6, 3, 3);
    ASSERT_GE(p.size(), 4u);
    ASSERT_EQ(p.size() % 2, 0u);
    // With these numbers 2 - 3 + 1 - 1 = -1, so the grid starts left of the line and relies on
    // clipping when drawn.
    EXPECT_EQ(p[0].x, 2 - (2 + 1) % 6 + 1 - 1); // x0 = x + 1 - w/2
    EXPECT_EQ(p[1].x, p[0].x + 2);
    EXPECT_EQ(p[0].y, 10 + 3 - 1) << "moved half the pen toward the baseline";
    EXPECT_EQ(p[2].y, 10 - 3 + 1);
    // Half of a period of 1 is 0 in whole numbers, so the grid couldn't advance. In the next call
    // the right end lies before the start. Both give no points.
    EXPECT_TRUE(WavyLinePoints(0, 10, 5, 0, 1, 1, 1).empty());
    EXPECT_TRUE(WavyLinePoints(10, 0, 5, 0, 6, 1, 1).empty());

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(dc, 40, 20);
    HGDIOBJ old = SelectObject(dc, b);
    PatBlt(dc, 0, 0, 40, 20, WHITENESS);
    DrawWavyLine(dc, 0, 12, 10, 0, 6, 1, 1, RGB(255, 0, 0));
    // Counted apart on both sides of x = 12, because the points run on to 18 and just the clip
    // keeps the rest unpainted.
    int inside = 0, outside = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            if (GetPixel(dc, x, y) == RGB(255, 0, 0))
                ++(x < 12 ? inside : outside);
    EXPECT_GT(inside, 6) << "drawn through the points";
    EXPECT_EQ(outside, 0) << "clipped at the right";
    // The clip is restored.
    RECT box;
    GetClipBox(dc, &box);
    EXPECT_EQ(box, (RECT{0, 0, 40, 20}));
    DrawWavyLine(dc, 0, 10, 5, 0, 0, 1, 1, 0); // no period: nothing, no fault
    // GDI doesn't delete a bitmap while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(b);
    DeleteDC(dc);
}

// Rows that hold a pixel of the colour within the rectangle.
std::vector<int> InkRows(HDC dc, const RECT& r, COLORREF c)
{
    std::vector<int> rows;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (GetPixel(dc, x, y) == c) {
                rows.push_back(y);
                // One pixel is enough, so a row is listed once. Rows come out in ascending order,
                // which lets callers use the first and last as the extent.
                break;
            }
    return rows;
}

TEST(Colors, UnderlineSamples)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(dc, 60, 21);
    HGDIOBJ old = SelectObject(dc, b);
    const RECT r{0, 0, 60, 21};
    const COLORREF ink = RGB(0, 0, 200);
    auto draw = [&](int style) {
        // Paints over the previous sample, so that each style is judged alone.
        FillRectColor(dc, r, RGB(255, 255, 255));
        DrawUnderlineSample(dc, r, style, false, ink);
    };
    // The row and column numbers below hold for a line width of 1. The rectangle is 21 high, which
    // makes row 10 its middle.
    ScreenUnits.LineWidth = 1;
    draw(1);
    EXPECT_EQ(InkRows(dc, r, ink), std::vector<int>{10});
    draw(3);
    EXPECT_EQ(InkRows(dc, r, ink), (std::vector<int>{9, 11}));
    draw(4); // dots 2 long every 4
    EXPECT_EQ(GetPixel(dc, 0, 10), ink);
    EXPECT_EQ(GetPixel(dc, 1, 10), ink);
    EXPECT_NE(GetPixel(dc, 2, 10), ink);
    EXPECT_EQ(GetPixel(dc, 4, 10), ink);
    draw(20);
    EXPECT_EQ(InkRows(dc, r, ink), (std::vector<int>{9, 10}));
    draw(9); // dash 8, dot at 10
    // The dash covers 0 to 7 and the dot 10 and 11, with gaps of two between them. The pattern
    // starts again at 14.
    EXPECT_EQ(GetPixel(dc, 7, 10), ink);
    EXPECT_NE(GetPixel(dc, 8, 10), ink);
    EXPECT_EQ(GetPixel(dc, 10, 10), ink);
    EXPECT_NE(GetPixel(dc, 12, 10), ink);
    EXPECT_EQ(GetPixel(dc, 14, 10), ink);
    draw(43); // two waves 4w apart around the middle
    std::vector<int> rows = InkRows(dc, r, ink);
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows.front(), 8);
    EXPECT_GE(rows.back(), 12);
    EXPECT_TRUE(std::find(rows.begin(), rows.end(), 10) == rows.end()) << "a gap between the waves";
    // An unknown style draws nothing.
    draw(99);
    EXPECT_TRUE(InkRows(dc, r, ink).empty());
    // On a canvas the bars take its brush colour.
    FillRectColor(dc, r, RGB(255, 255, 255));
    TCanvas canvas(dc);
    canvas.BrushColor = RGB(0, 150, 0);
    DrawUnderlineSample(&canvas, r, 6, false);
    EXPECT_EQ(InkRows(dc, r, RGB(0, 150, 0)), (std::vector<int>{9, 10}));
    SelectObject(dc, old);
    DeleteObject(b);
    DeleteDC(dc);
}

TEST(Colors, Geometry)
{
    RECT r{0, 0, 10, 10};
    EXPECT_TRUE(IntersectRectInPlace(r, RECT{5, 5, 20, 20}));
    EXPECT_EQ(r, (RECT{5, 5, 10, 10}));
    RECT away{0, 0, 10, 10};
    EXPECT_FALSE(IntersectRectInPlace(away, RECT{20, 0, 30, 10}));
    EXPECT_EQ(away.top, 0) << "stops after the horizontal test";
    // The limit is inclusive: a distance of 1 is near with a tolerance of 1. Past an end the
    // distance to that end counts, so x = 12 is 2 away from 10. A segment of no length acts as a
    // point, and (3, 4) is 5 away from it.
    struct {
        POINT p, a, b;
        int tol;
        bool near;
    } cases[] = {{{5, 1}, {0, 0}, {10, 0}, 1, true},  {{5, 2}, {0, 0}, {10, 0}, 1, false},
                 {{12, 0}, {0, 0}, {10, 0}, 2, true}, {{13, 0}, {0, 0}, {10, 0}, 2, false},
                 {{3, 4}, {0, 0}, {0, 0}, 5, true},   {{3, 4}, {0, 0}, {0, 0}, 4, false}};
    for (auto& c : cases)
        EXPECT_EQ(PointNearSegment(c.p, c.a, c.b, c.tol), c.near) << c.p.x << "," << c.p.y;
    // Starts empty, so the region consists of just what is added. The exclusion comes last and
    // takes a corner out of the first rectangle: (1, 1) goes and (3, 3) stays.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    AddRectToRegion(RECT{0, 0, 4, 4}, rgn);
    AddPixelToRegion(9, 9, rgn);
    ExcludeRectFromRegion(RECT{0, 0, 2, 2}, rgn);
    EXPECT_TRUE(PtInRegion(rgn, 9, 9));
    EXPECT_TRUE(PtInRegion(rgn, 3, 3));
    EXPECT_FALSE(PtInRegion(rgn, 1, 1));
    DeleteObject(rgn);
}

TEST(Colors, DottedLines)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(dc, 20, 6);
    HGDIOBJ old = SelectObject(dc, b);
    ScreenUnits.LineWidth = 2;
    // At this width the dots cover two rows and stand five apart from 1 on. The one at 11 shows
    // that the end position is included.
    DottedLineH(dc, 1, 11, RGB(255, 0, 0), 2);
    for (int x = 0; x < 20; ++x)
        for (int y : {2, 3})
            EXPECT_EQ(GetPixel(dc, x, y) == RGB(255, 0, 0), x == 1 || x == 6 || x == 11) << x << "," << y;
    EXPECT_NE(GetPixel(dc, 1, 4), RGB(255, 0, 0));
    // Put back because the setting is shared with the other drawing code.
    ScreenUnits.LineWidth = 1;
    SelectObject(dc, old);
    DeleteObject(b);
    DeleteDC(dc);
}


TEST(ColorsGeometry, WorkspaceToScreenRectFollowsTheFindWindow)
{
    RECT in{10, 20, 110, 70}, out{};
    const auto saved = BaseFormHooks().FindWindowCorners;
    // A newly made hook record supplies the default, so the first check doesn't depend on what was
    // installed before.
    BaseFormHooks().FindWindowCorners = TBaseFormHooks().FindWindowCorners;
    WorkspaceToScreenRect(in, out);
    EXPECT_EQ(out, in) << "no find window: no offset";
    BaseFormHooks().FindWindowCorners = [](POINT& current, POINT& normal) {
        current = POINT{300, 240};
        normal = POINT{260, 200};
        return true;
    };
    WorkspaceToScreenRect(in, out);
    BaseFormHooks().FindWindowCorners = saved;
    // The offset is the current corner less the normal one, 300 - 260 = 40 and 240 - 200 = 40,
    // added to both corners of the rectangle. Its size stays the same.
    EXPECT_EQ(out, (RECT{50, 60, 150, 110}));
}

}
