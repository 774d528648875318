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
        CaretKeyHeld = false;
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
    CaretKeyHeld = true;
    const TCaretSize held = BuildCaretBitmap(doc, o, format.P, cbDraw);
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
    ItalicCursors = false;
    EXPECT_EQ(BuildCaretBitmap(doc, o, format.P, 0).Slant, 0);
    ItalicCursors = true;
    format[cpItalic] = 0;
    const int32_t upright = BuildCaretBitmap(doc, o, format.P, 0).Height;
    format[cpSmallCaps] = 1;
    EXPECT_EQ(BuildCaretBitmap(doc, o, format.P, 0).Height, upright * 100 / 80);
}

}
