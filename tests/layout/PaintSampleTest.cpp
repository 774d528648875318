/*
 * Draws miniature page previews with DrawPageSample into a 220 x 160 memory bitmap and checks the
 * result pixel by pixel. The fixture builds the bitmap, canvas and a default page setup for each
 * test; a test alters the setup, draws, then reads colours back through the same device context.
 * Expected positions are recomputed from the scaling rule: the page is fitted into the rectangle
 * less 10 pixels a side and centred.
 */
#include <gtest/gtest.h>

#include "document/Sections.h"
#include "foundation/Colors.h"
#include "layout/PaintSample.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/Graphics.h"
#include "tests/platform/GuiFixture.h"

namespace {

class PageSampleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::platform::EnsureApplication();
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateCompatibleBitmap(dc, 220, 160);
        old = SelectObject(dc, bmp);
        canvas.SetHandle(dc);
        // Green appears nowhere in the page's own white, black and greys, so it identifies the
        // area around the page.
        canvas.BrushColor = 0x00FF00;
        setup = TPageSetup{};
        // Sizes are in twips, 1440 to the inch: a Letter page with one-inch margins.
        setup.Width = 12240;
        setup.Height = 15840;
        setup.LeftMargin = setup.RightMargin = 1440;
        setup.TopMargin = setup.BottomMargin = 1440;
    }
    void TearDown() override
    {
        // The bitmap must leave the context first, since GDI does not delete one that is still
        // selected.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    COLORREF At(int x, int y) { return GetPixel(dc, x, y) & 0xFFFFFF; }
    // Columns of the sample that hold a pixel of colour c on row y.
    int Count(int y, COLORREF c)
    {
        int n = 0;
        for (int x = 0; x < 220; ++x)
            n += At(x, y) == c;
        return n;
    }
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    TCanvas canvas;
    TPageSetup setup{};
};

TEST_F(PageSampleTest, OnePageIsCentredFramedWithStripesInsideTheMargins)
{
    TPageNumberOptions numbers; // bottom right
    DrawPageSample(canvas, RECT{0, 0, 220, 160}, setup, psFramed, 0, &numbers, nullptr);
    // d = max(12240 / 200, 15840 / 140) = 113.14: a page of 108 x 140 in the middle.
    const double d = 15840.0 / 140;
    const int pw = int(12240 / d), ph = int(15840 / d);
    // Gives x = (220 - 108) / 2 = 56 and y = (160 - 140) / 2 = 10.
    const int x = (220 - pw) / 2, y = (160 - ph) / 2;
    EXPECT_EQ(At(2, 80), COLORREF(0x00FF00)) << "the canvas brush around the page";
    EXPECT_EQ(At(x, y + 20), COLORREF(0)) << "framed";
    EXPECT_EQ(At(x + pw, y + 20), COLORREF(0x808080)) << "with a shadow";
    // Stripes between the margins (1440 / d = 13 pixels), none in them.
    const int row = y + 13 + 2 * 3;
    // Row 10 + 13 + 6 = 29 is the fourth stripe; stripes take every second row, so row 30 is
    // blank.
    EXPECT_EQ(At(x + 5, row), COLORREF(0xFFFFFF));
    EXPECT_EQ(At(x + pw / 2, row), COLORREF(0xA0A0A0));
    EXPECT_EQ(At(x + pw / 2, row + 1), COLORREF(0xFFFFFF));
    // The page number: a 2 x 3 mark at the right margin in the bottom margin.
    int marks = 0;
    // The scan stays one pixel inside the page so that the black frame is not counted.
    for (int yy = y + ph - 13; yy < y + ph - 1; ++yy)
        for (int xx = x + 1; xx < x + pw - 1; ++xx)
            marks += At(xx, yy) == 0;
    EXPECT_EQ(marks, 6);
}

TEST_F(PageSampleTest, MirroredMarginsShowTwoFacingPagesAndColumnsWithALineBetween)
{
    setup.MirrorMargins = 1;
    setup.LeftMargin = 2880;
    DrawPageSample(canvas, RECT{0, 0, 220, 160}, setup, psFramed, 0, nullptr, nullptr);
    const int mid = 80;
    int frames = 0;
    // Counts where black begins, so each page adds two: its left and right frame edges.
    for (int x = 1; x < 220; ++x)
        frames += At(x, mid) == 0 && At(x - 1, mid) != 0;
    EXPECT_EQ(frames, 4) << "two framed pages";
    // Two equal columns with a line between them on a single page.
    setup.MirrorMargins = 0;
    setup.LeftMargin = 1440;
    TSectionFormat f{};
    f.ColumnCount = 2;
    f.EqualWidth = 1;
    f.Spacing = 1440;
    f.LineBetween = 1;
    DrawPageSample(canvas, RECT{0, 0, 220, 160}, setup, 0, 0, nullptr, &f);
    // Stripes, a gap, the line, a gap, stripes.
    int runs = 0;
    bool in = false;
    const int row = 80 - (80 % 2 == 0 ? 0 : 1);
    for (int x = 0; x < 220; ++x) {
        // Looking at two adjacent rows finds a stripe whichever one it falls on; the dividing line
        // matches the same grey.
        const bool s = At(x, row) == 0xA0A0A0 || At(x, row + 1) == 0xA0A0A0;
        runs += s && !in;
        in = s;
    }
    EXPECT_EQ(runs, 3);
}

TEST_F(PageSampleTest, EnvelopeModeDrawsAddressesAndAStamp)
{
    setup.Width = 9360 * 2;
    setup.Height = 5220 * 2;
    DrawPageSample(canvas, RECT{0, 0, 220, 160}, setup, psEnvelope, 0, nullptr, nullptr);
    // Here the width decides, 93.6 against 74.6, giving a 200 x 111 page at (10, 24).
    const double d = std::max(18720.0 / 200, 10440.0 / 140);
    const int pw = int(18720 / d), ph = int(10440 / d);
    const int x = (220 - pw) / 2, y = (160 - ph) / 2;
    const int side = (pw + ph) / 16;
    EXPECT_EQ(At(x + pw - pw / 20 - side / 2, y + ph / 20 + side / 2), COLORREF(0xA0A0A0)) << "stamp";
    EXPECT_EQ(At(x + MulDiv(4000, pw, 10000) + 2, y + MulDiv(5000, ph, 10000)), COLORREF(0xA0A0A0)) << "delivery";
    EXPECT_EQ(At(x + MulDiv(1000, pw, 10000) + 2, y + MulDiv(1000, ph, 10000)), COLORREF(0xA0A0A0)) << "return";
    TPageSampleEnvelope noReturn;
    noReturn.PrintsReturnAddress = false;
    // Draws over the previous sample, so the old return address must be painted out as well.
    DrawPageSample(canvas, RECT{0, 0, 220, 160}, setup, psEnvelope, 0, nullptr, nullptr, &noReturn);
    EXPECT_NE(At(x + MulDiv(1000, pw, 10000) + 2, y + MulDiv(1000, ph, 10000)), COLORREF(0xA0A0A0));
}

}
