#include <cstdlib>
#include <memory>

#include "document/Shapes.h"
#include "layout/ShapeLayout.h"
#include "tests/layout/LayoutTestSupport.h"

using namespace layouttest;

namespace {

class LineQueryTest : public LayoutFixture {};

TEST_F(LineQueryTest, CharXIsTheSameAtEveryZoomForAFixedFont)
{
    TPar* p = AddPar({u"abcdef", Mark});
    ResetLines(*p, true, 8640);
    TLine& l = L(p, 0);
    for (int32_t zoom : {100, 50, 200, 150}) {
        SCOPED_TRACE(zoom);
        SetZoom(*doc, zoom);
        for (int32_t n = 0; n <= 6; ++n)
            EXPECT_EQ(GetCharX(l, n), n * 8) << n;
        EXPECT_TRUE(l.Flags & lfZoomedWidths);
    }
}

TEST_F(LineQueryTest, ARuleKeepsItsSizeAtEveryZoom)
{
    // Half of a 6-inch column: 3 inches, 288 pixels; 30 twips high plus 100 of room.
    InstallShapeLayoutServices();
    auto rule = std::make_unique<TShape>(doc);
    rule->Props->WrapMode = wmInline;
    rule->Props->SetValue(spPctHR, 500);
    TPar* p = AddPar({C{icObject, rule->Handle}, Mark});
    ResetLines(*p, true, 8640);
    TLine& l = L(p, 0);
    ASSERT_TRUE(l.Flags & lfHorizontalRule);
    EXPECT_EQ(rule->Props->NaturalWidth, 4320);
    EXPECT_EQ(rule->Props->NaturalHeight, 130);
    for (int32_t zoom : {100, 50, 200}) {
        SCOPED_TRACE(zoom);
        SetZoom(*doc, zoom);
        EXPECT_EQ(GetCharX(l, 1) - GetCharX(l, 0), 288);
    }
}

struct CharXCase {
    int32_t zoom;
    int32_t sum;  // cached widths of the first two characters, zoomed pixels
    int32_t x;    // unzoomed pixels
};

TEST_F(LineQueryTest, CharXScalesTheCachedWidthsBackWithHalfUp)
{
    TPar* p = AddPar({u"abc", Mark});
    ResetLines(*p, true, 8640);
    TLine& l = L(p, 0);
    const CharXCase cases[] = {
        {100, 101, 101}, {50, 101, 202}, {200, 101, 51}, {200, 99, 50}, {75, 101, 135}, {75, 100, 133}, {300, 100, 34},
    };
    for (const CharXCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.sum);
        SetZoom(*doc, c.zoom);
        GetCharX(l, 0); // fills the cache for the zoom
        ASSERT_TRUE(l.Flags & lfZoomedWidths);
        p->WidthCache[1] = c.sum - 40;
        p->WidthCache[2] = 40;
        EXPECT_EQ(GetCharX(l, 2), l.XStart + c.x);
    }
}

TEST_F(LineQueryTest, CharIndexAtXTakesTheNearestBoundary)
{
    TPar* p = AddPar({u"abcdef", Mark});
    ResetLines(*p, true, 8640);
    TLine& l = L(p, 0);
    struct Case { int32_t x, index; } cases[] = {{-5, 0}, {0, 0}, {3, 0}, {5, 1}, {11, 1}, {13, 2}, {200, 6}};
    for (auto c : cases)
        EXPECT_EQ(CharIndexAtX(l, c.x), c.index) << c.x;
}

TEST_F(LineQueryTest, CharRangeInX)
{
    TPar* p = AddPar({u"abcdef", Mark});
    ResetLines(*p, true, 8640);
    TLine& l = L(p, 0);
    int32_t first = -1, last = -1;
    CharRangeInX(l, 10, 10, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    CharRangeInX(l, 30, 10, first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 4);
    CharRangeInX(l, 0, 1000, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 6) << "never past the paragraph mark";
}

TEST_F(LineQueryTest, PixelHeightAtTheZoom)
{
    TPar* p = AddPar({u"a", Mark});
    ResetLines(*p, true, 8640);
    EXPECT_EQ(GetPixelHeight(L(p, 0)), 16);
    SetZoom(*doc, 10);
    EXPECT_EQ(GetPixelHeight(L(p, 0)), 2);
    L(p, 0).Height = 0;
    EXPECT_EQ(GetPixelHeight(L(p, 0)), 1);
}

TEST_F(LineQueryTest, TextRunLengthAndWidths)
{
    const uint8_t run[] = {'a', 0, 'b', 0, 0, 0, 23, 9, 0, 0, 0, 1, 0};
    EXPECT_EQ(GetTextRunLength(run, sizeof run), 2);
    EXPECT_EQ(GetTextRunLength(run, 2), 1);
    const int32_t pos[] = {10, 18, 18, 30};
    int16_t widths[3];
    PositionsToWidths(pos, widths, 3);
    EXPECT_EQ(widths[0], 8);
    EXPECT_EQ(widths[1], 0);
    EXPECT_EQ(widths[2], 12);
    int32_t values[3];
    WidenWidths(widths, values, 3);
    EXPECT_EQ(values[2], 12);
}

}


namespace {

class ZoomedWidthsTest : public LayoutFixture {};

// A font whose zoomed advances round differently from the layout ones: the
// fitted widths keep every boundary within two zoomed pixels of its layout x
// on a left-aligned line, within one on others.
TEST_F(ZoomedWidthsTest, BoundariesStayWithTheLayoutPositions)
{
    font.AdvancePerMille = 530;
    for (int32_t align : {paLeft, paJustify, paRight}) {
        TParFormat fmt = DefaultParFormat;
        SetParAttr(fmt, ppAlign, align);
        TPar* p = AddPar({u"abcdefghijklm nopqrstuvwxyz abcdefghijklmno pqrstuvwxyz abcdefghij klmnopqrstuvwxyz", Mark});
        p->Format = fmt;
        ResetLines(*p, true, 6000);
        ASSERT_GE(LineCount(*p), 2);
        for (int32_t zoom : {100, 75, 150, 200}) {
            // Half a pixel of the box is lost when the sum is scaled back.
            const double bound = (align == paLeft ? 2 : 1) + zoom / 200.0;
            SetZoom(*doc, zoom);
            for (int i = 0; i < LineCount(*p); ++i) {
                TLine& l = L(p, i);
                for (int32_t k = 0; k <= l.Count; ++k) {
                    const double drift = (GetCharX(l, k) - l.Pos(k) / 16.0) * zoom / 100;
                    EXPECT_LE(std::abs(drift), bound) << "align " << align << " zoom " << zoom << " line " << i << " k " << k;
                }
            }
        }
        SetZoom(*doc, 100);
    }
}

}
