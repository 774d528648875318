#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Metafile.h"
#include "platform/WinGdi.h"
#include "tests/support/MetafileWriters.h"

namespace {

using zrv::platform::RenderMetafile;
using zrv::platform::TMetafileKind;
using zrv::test::Emf;
using zrv::test::Wmf;

bool Render(const std::vector<uint8_t>& data, int w, int h, TBitmap& out)
{
    return RenderMetafile(data.data(), data.size(), w, h, out);
}

// Bounding box of the pixels that are not white.
RECT Ink(TBitmap& b, COLORREF background = 0xFFFFFF)
{
    RECT r{b.Width(), b.Height(), -1, -1};
    for (int y = 0; y < b.Height(); y++)
        for (int x = 0; x < b.Width(); x++)
            if (b.Pixel(x, y) != background) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x);
                r.bottom = std::max<LONG>(r.bottom, y);
            }
    return r;
}

const COLORREF Red = RGB(255, 0, 0), Blue = RGB(0, 0, 255), White = RGB(255, 255, 255);

bool Inked(TBitmap& b, int x, int y) { return b.Pixel(x, y) != RGB(255, 255, 255); }

uint32_t FloatWord(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u;
}

// A packed DIB as words: 40-byte header and colour table, then the rows
// bottom-up (each given top-down as its bytes, padded to 4).
struct Dib {
    std::vector<uint32_t> info, bits;
};
Dib MakeDib(int w, std::vector<std::vector<uint8_t>> rows, int bpp, std::vector<uint32_t> colors = {})
{
    Dib d;
    int h = int(rows.size());
    std::vector<uint8_t> bytes;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        std::vector<uint8_t> row = *it;
        row.resize((row.size() + 3) / 4 * 4, 0);
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    for (size_t i = 0; i < bytes.size(); i += 4)
        d.bits.push_back(uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 |
                         uint32_t(bytes[i + 3]) << 24);
    d.info = {40, uint32_t(w), uint32_t(h), uint32_t(1 | bpp << 16), 0, uint32_t(bytes.size()), 0, 0,
              uint32_t(colors.size()), 0};
    d.info.insert(d.info.end(), colors.begin(), colors.end());
    return d;
}
// Appends source (and mask) DIBs after a record's fixed words and fills in
// their offset/size words at the given word indexes of the body.
void AttachDib(std::vector<uint32_t>& body, const Dib& d, size_t offBmiWord)
{
    uint32_t at = uint32_t(8 + body.size() * 4);
    body[offBmiWord] = at;
    body[offBmiWord + 1] = uint32_t(d.info.size() * 4);
    body[offBmiWord + 2] = at + uint32_t(d.info.size() * 4);
    body[offBmiWord + 3] = uint32_t(d.bits.size() * 4);
    body.insert(body.end(), d.info.begin(), d.info.end());
    body.insert(body.end(), d.bits.begin(), d.bits.end());
}

TEST(MetafileEmf, ShapesLandWhereTheFrameMapsThem)
{
    Emf e(100, 50);
    e.Brush(1, Red).Select(1).Stock(NULL_PEN).Rect(10, 10, 40, 30);
    e.Brush(2, Blue).Select(2).Polygon({{60, 10}, {90, 10}, {90, 40}, {60, 40}});
    auto data = e.Bytes();
    auto info = zrv::platform::ReadMetafileInfo(data.data(), data.size());
    EXPECT_EQ(info.kind, TMetafileKind::Emf);
    EXPECT_EQ(info.width, 100);
    EXPECT_EQ(info.height, 50);

    // Played at twice the size: every coordinate doubles.
    TBitmap b;
    ASSERT_TRUE(Render(data, 200, 100, b));
    EXPECT_EQ(b.Pixel(50, 40), Red);
    EXPECT_EQ(b.Pixel(10, 10), White);
    EXPECT_EQ(b.Pixel(85, 65), White);
    EXPECT_EQ(b.Pixel(150, 50), Blue);
    EXPECT_EQ(b.Pixel(110, 50), White);
}

TEST(MetafileEmf, PenOutlinesAndEllipses)
{
    Emf e(60, 60);
    e.Pen(1, PS_SOLID, 3, Blue).Select(1).Stock(NULL_BRUSH).Ellipse(10, 10, 50, 50);
    TBitmap b;
    ASSERT_TRUE(Render(e.Bytes(), 60, 60, b));
    EXPECT_EQ(b.Pixel(30, 30), White); // hollow
    EXPECT_EQ(b.Pixel(30, 10), Blue);  // top of the outline
    EXPECT_EQ(b.Pixel(10, 30), Blue);
    EXPECT_EQ(b.Pixel(12, 12), White); // outside the curve, inside the box
}

TEST(MetafileEmf, TextStartsAtItsReferencePoint)
{
    struct Case {
        const char* what;
        uint32_t align;
        int x, y;
        int inkLeftMin, inkLeftMax, inkTopMin, inkTopMax, inkBottomMin, inkBottomMax;
    };
    for (auto c : {Case{"top left", TA_TOP | TA_LEFT, 20, 20, 20, 25, 20, 28, 30, 42},
                   Case{"baseline", TA_BASELINE | TA_LEFT, 20, 60, 20, 25, 40, 48, 55, 61},
                   Case{"right", TA_TOP | TA_RIGHT, 150, 20, 90, 140, 20, 28, 30, 42}}) {
        Emf e(200, 100);
        e.Font(1, -20, u"Liberation Sans").Select(1).Rec(18, {TRANSPARENT}).Rec(22, {c.align});
        e.Text(c.x, c.y, u"HHH");
        TBitmap b;
        ASSERT_TRUE(Render(e.Bytes(), 200, 100, b));
        RECT ink = Ink(b);
        EXPECT_GE(ink.left, c.inkLeftMin) << c.what;
        EXPECT_LE(ink.left, c.inkLeftMax) << c.what;
        EXPECT_GE(ink.top, c.inkTopMin) << c.what;
        EXPECT_LE(ink.top, c.inkTopMax) << c.what;
        EXPECT_GE(ink.bottom, c.inkBottomMin) << c.what;
        EXPECT_LE(ink.bottom, c.inkBottomMax) << c.what;
        if (c.align & TA_RIGHT) {
            EXPECT_LE(ink.right, 151) << c.what;
        }
    }
}

TEST(MetafileEmf, AdvancesPlaceEachCharacter)
{
    Emf e(300, 60);
    e.Font(1, -20, u"Liberation Sans").Select(1).Rec(18, {TRANSPARENT});
    e.Text(10, 10, u"II", {200, 10});
    TBitmap b;
    ASSERT_TRUE(Render(e.Bytes(), 300, 60, b));
    RECT ink = Ink(b);
    EXPECT_LE(ink.left, 16);
    EXPECT_GE(ink.right, 208); // the second I sits 200 units on
    int middle = 0;
    for (int y = 0; y < 60; y++)
        for (int x = 40; x < 200; x++)
            middle += b.Pixel(x, y) != White;
    EXPECT_EQ(middle, 0);
}

TEST(MetafileEmf, UnknownRecordsAreSkipped)
{
    Emf e(40, 40);
    e.Rec(200, {1, 2, 3}).Rec(0x7FFF, {}).Brush(1, Red).Select(1).Stock(NULL_PEN).Rec(70, {4, 0}).Rect(0, 0, 40, 40);
    TBitmap b;
    ASSERT_TRUE(Render(e.Bytes(), 40, 40, b));
    EXPECT_EQ(b.Pixel(20, 20), Red);
}

TEST(MetafileEmf, ClipSaveRestoreAndTransforms)
{
    auto f = [](float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return u;
    };
    Emf e(100, 100);
    e.Brush(1, Red).Select(1).Stock(NULL_PEN);
    e.Rec(33, {});                                  // SAVEDC
    e.Rec(30, {0, 0, 50, 100});                     // INTERSECTCLIPRECT
    e.Rect(0, 0, 100, 20);                          // only the left half shows
    e.Rec(34, {uint32_t(-1)});                      // RESTOREDC
    e.Rect(0, 30, 100, 40);                         // whole width again
    e.Rec(35, {f(2), 0, 0, f(2), f(0), f(0)});      // SETWORLDTRANSFORM: scale 2
    e.Brush(2, Blue).Select(2).Rect(10, 30, 20, 40); // at 20..40, 60..80
    TBitmap b;
    ASSERT_TRUE(Render(e.Bytes(), 100, 100, b));
    EXPECT_EQ(b.Pixel(25, 10), Red);
    EXPECT_EQ(b.Pixel(75, 10), White);
    EXPECT_EQ(b.Pixel(75, 35), Red);
    EXPECT_EQ(b.Pixel(30, 70), Blue);
    EXPECT_EQ(b.Pixel(15, 70), White);
    EXPECT_EQ(b.Pixel(45, 70), White);
}

TEST(MetafileEmf, MappingModeWindowAndViewport)
{
    Emf e(100, 100);
    e.Rec(17, {8});               // MM_ANISOTROPIC
    e.Rec(9, {1000, 1000});       // window extent
    e.Rec(11, {100, 100});        // viewport extent
    e.Brush(1, Red).Select(1).Stock(NULL_PEN).Rect(500, 0, 1000, 1000);
    TBitmap b;
    ASSERT_TRUE(Render(e.Bytes(), 100, 100, b));
    EXPECT_EQ(b.Pixel(75, 50), Red);
    EXPECT_EQ(b.Pixel(25, 50), White);
}

TEST(MetafileEmf, StretchedBitmap)
{
    // 2 x 2 bottom-up 24-bit DIB: bottom row red, blue; top row white, red.
    Emf e(40, 40);
    std::vector<uint32_t> body = {0, 0, 39, 39, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, SRCCOPY, 40, 40};
    body.insert(body.end(), {40, 2, 2, 1 | (24 << 16), 0, 16, 0, 0, 0, 0});
    // rows padded to 8 bytes: B G R per pixel
    body.insert(body.end(), {0xFFFF0000u, 0x00000000u, 0x00FFFFFFu, 0x0000FF00u});
    e.Rec(81, body);
    TBitmap b;
    ASSERT_TRUE(Render(e.Bytes(), 40, 40, b));
    EXPECT_EQ(b.Pixel(5, 35), Red);
    EXPECT_EQ(b.Pixel(35, 35), Blue);
    EXPECT_EQ(b.Pixel(5, 5), White);
    EXPECT_EQ(b.Pixel(35, 5), Red);
}


TEST(MetafileEmf, ArcToDrawsToTheArcAlongItAndMovesThere)
{
    Emf e(100, 100);
    e.Pen(1, PS_SOLID, 1, Red).Select(1);
    e.Rec(27, {10, 50});                          // MOVETOEX
    e.Rec(55, {20, 20, 80, 80, 100, 50, 50, 0}); // ARCTO: from the radial to (100, 50) round to the one to (50, 0)
    e.Rec(54, {50, 0});                           // LINETO from where the arc ended
    TBitmap b;
    ASSERT_TRUE(Render(e.Bytes(), 100, 100, b));
    EXPECT_TRUE(Inked(b, 40, 50));  // the line to the arc's start (80, 50)
    EXPECT_FALSE(Inked(b, 90, 50)); // not on to the radial's end point
    EXPECT_TRUE(Inked(b, 71, 29) || Inked(b, 71, 28) || Inked(b, 72, 29)); // on the quarter arc
    EXPECT_FALSE(Inked(b, 50, 79)); // the lower half of the ellipse is not drawn
    EXPECT_TRUE(Inked(b, 50, 10));  // the line from the arc's end (50, 20)

    // ANGLEARC: counter-clockwise from 180 to 270 degrees on the screen.
    Emf a(100, 100);
    a.Pen(1, PS_SOLID, 1, Blue).Select(1).Rec(27, {20, 50});
    a.Rec(41, {50, 50, 30, FloatWord(180), FloatWord(90)});
    a.Rec(54, {90, 80});
    TBitmap c;
    ASSERT_TRUE(Render(a.Bytes(), 100, 100, c));
    EXPECT_TRUE(Inked(c, 29, 71) || Inked(c, 28, 71) || Inked(c, 29, 72));
    EXPECT_FALSE(Inked(c, 71, 29));
    EXPECT_TRUE(Inked(c, 70, 80)); // the line on from (50, 80)
}

TEST(MetafileEmf, PolyDrawFollowsItsPointKinds)
{
    Emf e(100, 100);
    e.Pen(1, PS_SOLID, 1, Red).Select(1);
    // Move, line, line closing the figure; then a curve from a new start.
    std::vector<uint32_t> body = {0, 0, 0, 0, 7, 10, 10, 90, 10, 90, 90, 10, 95, 40, 95, 60, 95, 90, 95};
    body.push_back(6 | 2 << 8 | (2 | 1) << 16 | 6 << 24);
    body.push_back(4 | 4 << 8 | 4 << 16);
    e.Rec(56, body);
    TBitmap b;
    ASSERT_TRUE(Render(e.Bytes(), 100, 100, b));
    EXPECT_TRUE(Inked(b, 50, 10));
    EXPECT_TRUE(Inked(b, 90, 50));
    EXPECT_TRUE(Inked(b, 50, 50) || Inked(b, 51, 50) || Inked(b, 49, 50)); // the closing diagonal
    EXPECT_FALSE(Inked(b, 30, 70));
    EXPECT_TRUE(Inked(b, 50, 95) || Inked(b, 50, 94) || Inked(b, 50, 96)); // the curve
}

TEST(MetafileEmf, MaskBltChoosesBetweenTwoOperations)
{
    // A 4 x 4 red source; the mask's left two columns are set. Where it is
    // set the source is copied; elsewhere the blue target is inverted.
    std::vector<std::vector<uint8_t>> rows(4);
    for (auto& r : rows)
        for (int x = 0; x < 4; x++)
            r.insert(r.end(), {0, 0, 255});
    Dib src = MakeDib(4, rows, 24);
    Dib mask = MakeDib(4, std::vector<std::vector<uint8_t>>(4, {0xC0}), 1, {0x000000, 0xFFFFFF});
    for (auto [rop4, right] : {std::pair<uint32_t, COLORREF>{0xAACC0020, Blue}, {0x55CC0020, RGB(255, 255, 0)}}) {
        Emf e(40, 40);
        e.Brush(1, Blue).Select(1).Stock(NULL_PEN).Rect(0, 0, 40, 40);
        std::vector<uint32_t> body = {0, 0, 0, 0, 10, 10, 4, 4, rop4, 0, 0, FloatWord(1), 0, 0, FloatWord(1), 0, 0,
                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        AttachDib(body, src, 19);
        AttachDib(body, mask, 26);
        e.Rec(78, body);
        TBitmap b;
        ASSERT_TRUE(Render(e.Bytes(), 40, 40, b));
        EXPECT_EQ(b.Pixel(10, 10), Red) << std::hex << rop4;
        EXPECT_EQ(b.Pixel(11, 13), Red) << std::hex << rop4;
        EXPECT_EQ(b.Pixel(12, 10), right) << std::hex << rop4;
        EXPECT_EQ(b.Pixel(13, 13), right) << std::hex << rop4;
        EXPECT_EQ(b.Pixel(14, 10), Blue) << std::hex << rop4;
    }
}

TEST(MetafileEmf, PlgBltMapsTheSourceOntoTheParallelogram)
{
    // 2 x 2: top row red, blue; bottom row green, white. The parallelogram
    // mirrors it left to right at ten times the size; the mask drops green.
    std::vector<std::vector<uint8_t>> rows = {{0, 0, 255, 255, 0, 0}, {0, 128, 0, 255, 255, 255}};
    Dib src = MakeDib(2, rows, 24);
    Dib mask = MakeDib(2, {{0xC0}, {0x40}}, 1, {0x000000, 0xFFFFFF});
    Emf e(40, 40);
    e.Brush(1, RGB(9, 9, 9)).Select(1).Stock(NULL_PEN).Rect(0, 0, 40, 40);
    std::vector<uint32_t> body = {0, 0, 0, 0, 30, 10, 10, 10, 30, 30, 0, 0, 2, 2, FloatWord(1), 0, 0, FloatWord(1),
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    AttachDib(body, src, 22);
    AttachDib(body, mask, 29);
    e.Rec(79, body);
    TBitmap b;
    ASSERT_TRUE(Render(e.Bytes(), 40, 40, b));
    EXPECT_EQ(b.Pixel(14, 14), Blue);
    EXPECT_EQ(b.Pixel(25, 14), Red);
    EXPECT_EQ(b.Pixel(14, 25), White);
    EXPECT_EQ(b.Pixel(25, 25), RGB(9, 9, 9)); // masked out: the target stays
    EXPECT_EQ(b.Pixel(5, 5), RGB(9, 9, 9));
}

TEST(MetafileEmf, WidenAndFlattenPaths)
{
    // A line widened by a 20-unit pen fills a band; a flattened ellipse
    // still fills its inside.
    Emf e(100, 100);
    e.Pen(1, PS_SOLID | PS_GEOMETRIC | PS_ENDCAP_FLAT, 20, Blue).Select(1).Brush(2, Red).Select(2);
    e.Rec(59, {}).Rec(27, {10, 30}).Rec(54, {90, 30}).Rec(60, {}); // BEGINPATH, MOVETO, LINETO, ENDPATH
    e.Rec(66, {});                                                  // WIDENPATH
    e.Rec(62, {0, 0, 0, 0});                                        // FILLPATH
    e.Rec(59, {}).Ellipse(20, 50, 80, 90).Rec(60, {}).Rec(65, {}).Rec(62, {0, 0, 0, 0});
    TBitmap b;
    ASSERT_TRUE(Render(e.Bytes(), 100, 100, b));
    EXPECT_EQ(b.Pixel(50, 25), Red);
    EXPECT_EQ(b.Pixel(50, 36), Red);
    EXPECT_EQ(b.Pixel(50, 17), White);
    EXPECT_EQ(b.Pixel(5, 30), White); // flat caps end at the line's ends
    EXPECT_EQ(b.Pixel(50, 70), Red);
    EXPECT_EQ(b.Pixel(22, 52), White);
}

TEST(MetafileEmf, TextMeasuresWithThePlatformFont)
{
    // The run is as wide as the platform font measures it, and glyph
    // indexes of that font draw the same run.
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Liberation Sans");
    ASSERT_NE(font, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent;
    GetTextExtentPoint32W(dc, u"HHHH", 4, &extent);
    WORD glyphs[4];
    GetGlyphIndicesW(dc, u"HHHH", 4, glyphs, 0);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    RECT inks[2];
    for (int run = 0; run < 2; run++) {
        Emf e(200, 60);
        e.Font(1, -20, u"Liberation Sans").Select(1).Rec(18, {TRANSPARENT});
        if (run == 0)
            e.Text(10, 10, u"HHHH");
        else
            e.Text(10, 10, std::u16string(glyphs, glyphs + 4), {}, ETO_GLYPH_INDEX);
        TBitmap b;
        ASSERT_TRUE(Render(e.Bytes(), 200, 60, b));
        inks[run] = Ink(b);
    }
    // The last H ends its side bearing short of the advance.
    EXPECT_NEAR(inks[0].right, 10 + extent.cx, 4);
    EXPECT_GT(inks[0].right, 10 + extent.cx - 5);
    EXPECT_EQ(inks[1].left, inks[0].left);
    EXPECT_EQ(inks[1].right, inks[0].right);
    EXPECT_EQ(inks[1].top, inks[0].top);
}

TEST(MetafileWmf, PlaceableWindowMapsOntoTheDestination)
{
    Wmf w(true, 1000, 500, 1000);
    w.WindowOrg(0, 0).WindowExt(1000, 500);
    w.Brush(Red).Select(0).NullPen().Select(1).Rect(0, 0, 500, 500);
    w.Rec(0x0999, {1, 2, 3}); // unknown
    w.Delete(0).Brush(Blue).Select(0).Rect(750, 250, 1000, 500);
    auto data = w.Bytes();
    auto info = zrv::platform::ReadMetafileInfo(data.data(), data.size());
    EXPECT_EQ(info.kind, TMetafileKind::PlaceableWmf);
    EXPECT_EQ(info.width, 96); // one inch
    EXPECT_EQ(info.height, 48);
    TBitmap b;
    ASSERT_TRUE(Render(data, 200, 100, b));
    EXPECT_EQ(b.Pixel(50, 50), Red);
    EXPECT_EQ(b.Pixel(150, 25), White);
    EXPECT_EQ(b.Pixel(180, 80), Blue);
}


TEST(MetafileWmf, ViewportAndMapModeRecordsMap)
{
    // The window maps onto a 100 x 50 viewport, which frames the picture;
    // moving the viewport origin later moves what follows.
    Wmf w(false);
    w.Rec(0x0103, {8}).WindowOrg(0, 0).WindowExt(1000, 1000).Rec(0x020E, {50, 100});
    w.Brush(Red).Select(0).NullPen().Select(1).Rect(0, 0, 500, 1000);
    w.Rec(0x020D, {0, 50}); // SETVIEWPORTORG (50, 0)
    w.Brush(Blue).Select(2).Rect(0, 0, 250, 500);
    TBitmap b;
    ASSERT_TRUE(Render(w.Bytes(), 200, 100, b));
    EXPECT_EQ(b.Pixel(50, 75), Red);
    EXPECT_EQ(b.Pixel(150, 75), White);
    EXPECT_EQ(b.Pixel(120, 20), Blue);
    EXPECT_EQ(b.Pixel(160, 20), White);
    EXPECT_EQ(b.Pixel(120, 60), White);

    // Back to the text mapping: logical units are the metafile's own pixels.
    Wmf t(false);
    t.WindowOrg(0, 0).WindowExt(100, 50).Rec(0x0103, {8}).Rec(0x0103, {1}); // anisotropic, then text
    t.Brush(Red).Select(0).NullPen().Select(1).Rect(50, 0, 100, 50);
    TBitmap c;
    ASSERT_TRUE(Render(t.Bytes(), 200, 100, c));
    EXPECT_EQ(c.Pixel(150, 50), Red);
    EXPECT_EQ(c.Pixel(50, 50), White);
}

TEST(MetafileWmf, RegionsFillFrameInvertAndClip)
{
    // An L of two scans: 10..90 x 10..30 and 10..30 x 30..90.
    std::vector<uint16_t> region = {0, 6, 0, 0, 0, 2, 4, 10, 10, 90, 90,
                                    2, 10, 30, 10, 90, 2,
                                    2, 30, 90, 10, 30, 2};
    auto withRegion = [&](Wmf& w) { w.Rec(0x06FF, region); };
    Wmf fill(false);
    fill.WindowOrg(0, 0).WindowExt(100, 100);
    withRegion(fill);                                       // object 0
    fill.Brush(Red);                                        // object 1
    fill.Rec(0x0228, {0, 1});                               // FILLREGION
    TBitmap b;
    ASSERT_TRUE(Render(fill.Bytes(), 100, 100, b));
    EXPECT_EQ(b.Pixel(80, 20), Red);
    EXPECT_EQ(b.Pixel(20, 80), Red);
    EXPECT_EQ(b.Pixel(60, 60), White);
    EXPECT_EQ(b.Pixel(5, 5), White);

    Wmf frame(false);
    frame.WindowOrg(0, 0).WindowExt(100, 100);
    withRegion(frame);
    frame.Brush(Blue).Rec(0x0429, {0, 1, 2, 3}); // FRAMEREGION, 3 wide and 2 high
    TBitmap c;
    ASSERT_TRUE(Render(frame.Bytes(), 100, 100, c));
    EXPECT_EQ(c.Pixel(50, 10), Blue);
    EXPECT_EQ(c.Pixel(50, 11), Blue);
    EXPECT_EQ(c.Pixel(50, 12), White); // inside the frame
    EXPECT_EQ(c.Pixel(12, 50), Blue);
    EXPECT_EQ(c.Pixel(13, 50), White);
    EXPECT_EQ(c.Pixel(29, 50), Blue);  // the inner edge of the L's foot
    EXPECT_EQ(c.Pixel(60, 60), White);

    Wmf clip(false);
    clip.WindowOrg(0, 0).WindowExt(100, 100);
    withRegion(clip);
    clip.Rec(0x012C, {0}); // SELECTCLIPREGION
    clip.Brush(Red).Select(1).NullPen().Select(2).Rect(0, 0, 100, 100);
    clip.Rec(0x012A, {0}); // INVERTREGION: red turns cyan
    TBitmap d;
    ASSERT_TRUE(Render(clip.Bytes(), 100, 100, d));
    EXPECT_EQ(d.Pixel(80, 20), RGB(0, 255, 255));
    EXPECT_EQ(d.Pixel(60, 60), White);
}

TEST(MetafileWmf, TextOutAtItsPosition)
{
    Wmf w(false);
    w.WindowOrg(0, 0).WindowExt(200, 100);
    w.Font(-20, "Liberation Sans").Select(0).Rec(0x0102, {TRANSPARENT, 0}).TextOut(100, 30, "HH");
    auto data = w.Bytes();
    auto info = zrv::platform::ReadMetafileInfo(data.data(), data.size());
    EXPECT_EQ(info.kind, TMetafileKind::Wmf);
    EXPECT_EQ(info.width, 200);
    TBitmap b;
    ASSERT_TRUE(Render(data, 200, 100, b));
    RECT ink = Ink(b);
    EXPECT_GE(ink.left, 100);
    EXPECT_LE(ink.left, 105);
    EXPECT_GE(ink.top, 30);
    EXPECT_LE(ink.top, 38);
}

TEST(Metafile, DamagedDataDoesNoHarm)
{
    Emf e(50, 50);
    e.Brush(1, Red).Select(1).Rect(0, 0, 50, 50);
    auto good = e.Bytes();
    std::vector<std::vector<uint8_t>> bad;
    bad.push_back({});
    bad.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 40));
    bad.push_back(std::vector<uint8_t>(good.begin(), good.end() - 30));
    auto huge = good;
    huge[88 + 4] = 0xF0; // first record claims far more bytes than there are
    bad.push_back(huge);
    Emf objects(50, 50);
    objects.Rec(39, {0x7FFFFFFF, BS_SOLID, Red, 0}).Rec(37, {0x7FFFFFFF}).Rec(40, {12345678});
    objects.Rec(3, {0, 0, 0, 0, 0x40000000}).Rec(84, {0, 0, 0, 0, 1, 0, 0, 5, 5, 0x7FFFFFFF, 0xFFFF0000u, 0, 0, 0, 0, 0, 0});
    objects.Rec(81, {0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 0xFFFFFFF0u, 40, 80, 16, 0, SRCCOPY, 10, 10});
    for (int i = 0; i < 3000; i++)
        objects.Rec(34, {uint32_t(-1)}).Rec(33, {});
    bad.push_back(objects.Bytes());
    // Frame and bounds at the ends of the integer range.
    Emf extreme(50, 50);
    extreme.data[2] = 0x80000000u;
    extreme.data[4] = 0x7FFFFFFFu;
    extreme.data[6] = 0x80000001u;
    extreme.data[8] = 0x7FFFFFFFu;
    extreme.Rec(30, {0x80000000u, 0x80000000u, 0x7FFFFFFFu, 0x7FFFFFFFu}).Rec(26, {0x7FFFFFFFu, 0x80000000u});
    extreme.Rect(-2147483647, 0, 2147483647, 10);
    bad.push_back(extreme.Bytes());
    auto flat = extreme;
    flat.data[6] = 0;
    flat.data[8] = 0;
    bad.push_back(flat.Bytes());
    Wmf w(true, 0, 0, 0);
    w.Rec(0x0324, {0xFFFF}).Rec(0x0A32, {1, 1, 0xFFFF, 0}).Rec(0x012D, {900}).Rec(0x0F43, {1, 2, 3});
    bad.push_back(w.Bytes());
    for (size_t i = 0; i < bad.size(); i++) {
        TBitmap b;
        Render(bad[i], 50, 50, b); // must neither crash nor hang
        SUCCEED() << i;
    }
    TBitmap none;
    std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(Render(text, 10, 10, none));
    EXPECT_TRUE(none.GetEmpty());
    EXPECT_FALSE(Render(good, 40000, 40000, none));
}

TEST(Metafile, BitmapRoundTripsThroughAnEnhancedMetafile)
{
    TBitmap src;
    src.SetPixelFormat(pf24bit);
    src.SetSize(7, 5);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 7; x++)
            src.SetPixel(x, y, RGB(uint8_t(x * 30), uint8_t(y * 50), 99));
    src.SetPixel(3, 2, RGB(1, 2, 3));
    src.Transparent = true;
    src.SetTransparentColor(RGB(1, 2, 3));
    auto emf = zrv::platform::MakeBitmapMetafile(src);
    auto info = zrv::platform::ReadMetafileInfo(emf.data(), emf.size());
    EXPECT_EQ(info.kind, TMetafileKind::Emf);
    EXPECT_EQ(info.width, 7);
    EXPECT_EQ(info.height, 5);
    TBitmap out;
    ASSERT_TRUE(Render(emf, 7, 5, out));
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 7; x++)
            if (x != 3 || y != 2) {
                EXPECT_EQ(out.Pixel(x, y), src.Pixel(x, y)) << x << "," << y;
            }
    EXPECT_EQ(out.Pixel(3, 2), White);

    TMetafile mf;
    mf.LoadFromBytes(emf.data(), emf.size());
    EXPECT_TRUE(mf.Enhanced());
    TBitmap assigned;
    mf.AssignTo(&assigned);
    EXPECT_EQ(assigned.Pixel(6, 4), src.Pixel(6, 4));
    TMemoryStream s;
    mf.SaveToStream(&s);
    EXPECT_EQ(size_t(s.Size()), emf.size());
}

}
