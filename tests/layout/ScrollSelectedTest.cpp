#include <gtest/gtest.h>

#include "document/Fragment.h"
#include "document/Selection.h"
#include "layout/Pages.h"
#include "layout/Paginate.h"
#include "layout/ScrollSelected.h"
#include "tests/layout/PaginateSupport.h"

namespace {

// 200 one-line paragraphs: four pages; the window shows 600 pixels.
class ScrollSelectedTest : public layouttest::PaginateFixture {
protected:
    void SetUp() override
    {
        PaginateFixture::SetUp();
        Pars(200);
        SetZoom(*doc, 100);
        Run();
        TDocView& v = ViewOf(*doc);
        v.ClientSize = TIntPoint{900, 600};
        doc->SetFlag(dfHasWindow, true);
        ArrangePages(*doc);
        doc->SetFlag(dfHasWindow, false);
        v.ScrollOrigin = TIntPoint{0, 0};
    }
    TDocRange Range(int32_t sp, int32_t so, int32_t ep, int32_t eo)
    {
        TDocRange r;
        SetDocRange(sp, so, ep, eo, r);
        return r;
    }
    int32_t OriginY() { return ViewOf(*doc).ScrollOrigin.Y; }
};

TEST_F(ScrollSelectedTest, RangesOnScreenAndCaretRectangles)
{
    EXPECT_TRUE(IsRangeOnScreen(*doc, Range(3, 0, 3, 1)));
    EXPECT_FALSE(IsRangeOnScreen(*doc, Range(150, 0, 150, 1)));
    TIntRect a, b;
    ASSERT_TRUE(GetCaretRectAt(*doc, TDocPos{3, 0, 0, 0}, a));
    ASSERT_TRUE(GetCaretRectAt(*doc, TDocPos{4, 0, 0, 0}, b));
    EXPECT_EQ(b.Top - a.Top, 16); // 240-twip lines at 96 DPI
    EXPECT_EQ(a.Right - a.Left, 28); // widened 14 pixels each side
    // Scrolling by the window: page 3's range comes into view.
    ViewOf(*doc).ScrollOrigin.Y = PageAt(*doc, 2)->PixelBounds.Top;
    EXPECT_FALSE(IsRangeOnScreen(*doc, Range(3, 0, 3, 1)));
    EXPECT_TRUE(IsRangeOnScreen(*doc, Range(120, 0, 120, 1)));
}

TEST_F(ScrollSelectedTest, EachCallShowsTheNextSelectedRange)
{
    TCompoundFragment& sel = SelectionOf(*doc);
    sel.SetSingleRange(5, 0, 5, 1);
    sel.InsertRange(1, Range(150, 0, 150, 1));
    doc->Caret = TDocPos{5, 0, 0, 0};
    ScrollToNextSelected(*doc);
    // The hidden range below stands in the upper half of the window.
    TIntRect r;
    ASSERT_TRUE(GetCaretRectAt(*doc, TDocPos{150, 0, 0, 0}, r));
    EXPECT_GE(r.Top, OriginY());
    EXPECT_LE(r.Bottom, OriginY() + 300);
    EXPECT_TRUE(IsRangeOnScreen(*doc, sel.GetRange(1)));
    EXPECT_FALSE(IsRangeOnScreen(*doc, sel.GetRange(0)));
    EXPECT_EQ(doc->Caret.Par, 5); // the caret record is kept
    // Nothing hidden below any more: back up to the first range.
    ScrollToNextSelected(*doc);
    EXPECT_TRUE(IsRangeOnScreen(*doc, sel.GetRange(0)));
}

TEST_F(ScrollSelectedTest, AVisibleRangeRunningOnBelowScrollsByMostOfTheWindow)
{
    SelectionOf(*doc).SetSingleRange(2, 0, 100, 1);
    ScrollToNextSelected(*doc);
    EXPECT_EQ(OriginY(), 540);
    // Without a selection nothing moves.
    SelectionOf(*doc).SetSingleRange(2, 0, 2, 0);
    ScrollToNextSelected(*doc);
    EXPECT_EQ(OriginY(), 540);
}

TEST_F(ScrollSelectedTest, ScrollPositionsForARectangle)
{
    // Below the window: mode 1 brings its bottom into the upper half, mode 0 just into view.
    const TIntRect low{10, 900, 40, 920};
    EXPECT_EQ(CalcScrollToRect(*doc, low, 1).Y, 920 - 300);
    EXPECT_EQ(CalcScrollToRect(*doc, low, 2).Y, 920 - 30);
    EXPECT_EQ(CalcScrollToRect(*doc, low, 0).Y, 920 - 600);
    // Above the window: its top.
    ViewOf(*doc).ScrollOrigin.Y = 1000;
    EXPECT_EQ(CalcScrollToRect(*doc, low, 1).Y, 900);
}

}
