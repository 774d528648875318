#include "layout/PaintCaret.h"
#include "platform/Graphics.h"
#include "tests/layout/LayoutTestSupport.h"

int32_t StartRealFonts(const char16_t* face);
void StopRealFonts();

using namespace layouttest;

namespace {

class PaintCaretTest : public LayoutFixture {
protected:
    void SetUp() override
    {
        LayoutFixture::SetUp();
        SetLayoutMeasurer(nullptr);
        serif = StartRealFonts(u"Liberation Serif");
        format = DefaultCharFormat;
        format[cpFont] = serif;
    }
    void TearDown() override
    {
        FreeCaretBitmap();
        StopRealFonts();
        LayoutFixture::TearDown();
    }
    int32_t serif = 0;
    TCharFormat format{};
};

TEST_F(PaintCaretTest, HoldingAKeyGivesEndDotsEvenWithoutTheOption)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TCaretOptions o;
    const TCaretSize plain = BuildCaretBitmap(doc, o, format.P, 0);
    EXPECT_EQ(plain.Width, DefaultCaretWidth);
    EXPECT_EQ(plain.Dot, 0);
    EXPECT_GT(plain.Height, 10);
    const TCaretSize held = BuildCaretBitmap(doc, o, format.P, cbDraw | cbKeyHeld);
    EXPECT_EQ(held.Dot, 23); // ScaleByDpi(2 x 9 + 5) at 96 DPI
    EXPECT_EQ(held.Width, 23);
    EXPECT_EQ(held.YOffset, 22);
    EXPECT_EQ(held.Height, plain.Height + 44);
    // The bar is drawn in the centre column between the dots, in white (inverting).
    TBitmap* b = CaretBitmap();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Pixel(11, held.Height / 2), COLORREF(0xFFFFFF));
    EXPECT_EQ(b->Pixel(2, held.Height / 2), COLORREF(0));
}

TEST_F(PaintCaretTest, ModeWidthsColoursAndItalicSlant)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TCaretOptions o;
    o.InsertWidth = 2;
    o.OverWidth = 5;
    o.OverColor = 0x0000FF;
    EXPECT_EQ(BuildCaretBitmap(doc, o, format.P, 0).Width, 2);
    const TCaretSize over = BuildCaretBitmap(doc, o, format.P, cbOvertype | cbDraw);
    EXPECT_EQ(over.Width, 5);
    EXPECT_EQ(CaretBitmap()->Pixel(2, 3), COLORREF(0xFFFF00)); // NOT red
    format[cpItalic] = 1;
    const TCaretSize italic = BuildCaretBitmap(doc, o, format.P, 0);
    EXPECT_EQ(italic.Slant, (italic.Height + 3) / 4);
    EXPECT_EQ(italic.Width, 2 + italic.Slant - 1);
    o.ItalicCursors = false;
    EXPECT_EQ(BuildCaretBitmap(doc, o, format.P, 0).Slant, 0);
    o.ItalicCursors = true;
    format[cpItalic] = 0;
}

// The bar is as tall as the text painted at the caret: small capitals are
// measured in their reduced font and scaled back up, scripts keep their size.
TEST_F(PaintCaretTest, TheBarIsAsTallAsTheTextPaintedAtTheCaret)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TCaretOptions o;
    struct {
        int32_t Size;
    } sizes[] = {{20}, {24}, {48}, {72}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.Size);
        format[cpSize] = c.Size;
        format[cpSmallCaps] = 0;
        format[cpVertScript] = 0;
        const int32_t upright = BuildCaretBitmap(doc, o, format.P, 0).Height;
        format[cpSmallCaps] = 1;
        const int32_t small = BuildCaretBitmap(doc, o, format.P, 0).Height;
        // Rounding of the reduced font only: never the quarter taller the
        // full-size font scaled up would give.
        EXPECT_NEAR(small, upright, 2 + upright / 40);
        format[cpVertScript] = 1;
        const int32_t smallScript = BuildCaretBitmap(doc, o, format.P, 0).Height;
        format[cpSmallCaps] = 0;
        const int32_t script = BuildCaretBitmap(doc, o, format.P, 0).Height;
        EXPECT_LT(script, upright * 3 / 4);
        EXPECT_GT(script, upright / 2);
        EXPECT_NEAR(smallScript, script, 2 + script / 40);
        format[cpVertScript] = 2;
        EXPECT_EQ(BuildCaretBitmap(doc, o, format.P, 0).Height, script);
    }
}

}

#include "foundation/Colors.h"
#include "layout/PaintLine.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"

namespace {

// The caret and the painter agree: from the rise above the baseline the
// painter draws a run at, the caret bar as tall as the caret bitmap covers
// the letters painted there, in scripts and small capitals too.
TEST_F(PaintCaretTest, TheCaretCoversTheLettersPaintedAtIt)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    struct Case {
        const char* name;
        int32_t smallCaps, script;
    } cases[] = {{"plain", 0, 0}, {"small capitals", 1, 0}, {"superscript", 0, 1}, {"subscript", 0, 2},
                 {"small superscript", 1, 1}, {"small subscript", 1, 2}};
    TCaretOptions o;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TPar* p = AddPar({C{cpFont, serif}, C{cpSize, 80}, u"H", C{cpSmallCaps, k.smallCaps},
                          C{cpVertScript, k.script}, u"Hh", Mark});
        p->Format = DefaultParFormat;
        ResetLines(*p, true, 8640);
        TLine& l = L(p, 0);
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bmp = CreateCompatibleBitmap(dc, 300, 160);
        HGDIOBJ old = SelectObject(dc, bmp);
        FillRectColor(dc, RECT{0, 0, 300, 160}, 0xFFFFFF);
        PaintLine(l, dc, 10, pmAll, 10);
        TCharFormat f = format;
        f[cpSize] = 80;
        f[cpSmallCaps] = k.smallCaps;
        f[cpVertScript] = k.script;
        const int32_t top = 10 + BaselineOffset(l) - RunRiseAboveBaseline(*doc, f.P, dc);
        const int32_t bottom = top + BuildCaretBitmap(doc, o, f.P, 0).Height;
        // The ink of the run's two letters.
        const int32_t x1 = 10 + ScaleByZoom(*doc, GetCharX(l, 1)), x2 = 10 + ScaleByZoom(*doc, GetCharX(l, 3));
        int first = -1, last = -1;
        for (int y = 0; y < 160; ++y)
            for (int x = x1; x < x2; ++x)
                if ((GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF) {
                    if (first < 0)
                        first = y;
                    last = y;
                    break;
                }
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
        ASSERT_GE(first, 0);
        EXPECT_GE(first, top);
        EXPECT_LE(last, bottom);
        // No taller than the font's ascent and descent over capitals.
        EXPECT_LT(bottom - top, (last - first + 1) * 2);
    }
}

}
