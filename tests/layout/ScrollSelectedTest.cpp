#include <gtest/gtest.h>

#include "document/Fragment.h"
#include "document/Lists.h"
#include "document/Numbering.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "foundation/Options.h"
#include "layout/Box.h"
#include "layout/Line.h"
#include "layout/ListLabels.h"
#include "layout/Pages.h"
#include "layout/PaintDocView.h"
#include "layout/PaintFont.h"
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
    void TearDown() override
    {
        FreePaintFontManager(); // the caret's size selects its font
        PaginateFixture::TearDown();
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
    TIntRect caret;
    ASSERT_TRUE(GetCaretPixelRect(*doc, TDocPos{3, 0, 0, 0}, caret));
    EXPECT_EQ(a.Right - a.Left, caret.Right - caret.Left + 28); // widened 14 pixels each side
    EXPECT_EQ(a.Top, caret.Top - 2);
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

TEST_F(ScrollSelectedTest, TheSelectionIsOnScreenWhenEveryRangeIs)
{
    SelectionOf(*doc).SetSingleRange(3, 0, 3, 1);
    EXPECT_TRUE(IsSelectionFullyVisible(*doc));
    SelectionOf(*doc).InsertRange(1, Range(150, 0, 150, 1));
    EXPECT_FALSE(IsSelectionFullyVisible(*doc));
    // Only pages up to the one after the window are laid out for the answer.
    ClearPages(*doc);
    ViewOf(*doc).PaginatedToEnd = 0;
    EXPECT_TRUE(IsRangeOnScreen(*doc, Range(3, 0, 3, 1)));
    EXPECT_LE(PageCount(*doc), GetLastVisiblePage(*doc) + 2);
    // The furthest range end is laid out before the answer; only pages up to it.
    EXPECT_FALSE(IsParagraphPlaced(*doc, 150));
    EnsureParagraphLaidOut(*doc, 150);
    EXPECT_TRUE(IsParagraphPlaced(*doc, 150));
    EXPECT_LT(PageCount(*doc), 4 + 3);
    SelectionOf(*doc).SetSingleRange(150, 0, 150, 1);
    EXPECT_TRUE(IsSelectionOutOfView(*doc));
    SelectionOf(*doc).InsertRange(0, Range(3, 0, 3, 1));
    EXPECT_FALSE(IsSelectionOutOfView(*doc));
    // The answer comes from the visible pages, before the pages holding the
    // selection's end are laid out, and stays once they are.
    struct TCase {
        TDocRange Range;
        bool Visible;
    } cases[] = {{Range(3, 0, 150, 1), true}, {Range(150, 0, 190, 1), false}, {Range(0, 0, 199, 1), true}};
    for (const TCase& c : cases) {
        ClearPages(*doc);
        SelectionOf(*doc).SetSingleRange(c.Range.Start.Par, c.Range.Start.Offset, c.Range.End.Par,
                                         c.Range.End.Offset);
        EXPECT_EQ(IsSelectionFullyVisible(*doc), c.Visible) << c.Range.End.Par;
        EXPECT_LE(PageCount(*doc), GetLastVisiblePage(*doc) + 2);
        PaginateAll(*doc);
        EXPECT_EQ(IsSelectionFullyVisible(*doc), c.Visible) << c.Range.End.Par;
    }
}

TEST_F(ScrollSelectedTest, TheEditedHeaderBoundsTheCurrentStoryAndSpotlightAsksForWholeRepaints)
{
    InstallScrollSelectedServices();
    TDocView& v = ViewOf(*doc);
    TDocRange r;
    GetCurrentStoryRange(*doc, r);
    EXPECT_EQ(r.Start.Par, 0);
    EXPECT_EQ(r.End.Par, 199);
    TField* edited = NewFieldOfKind(mkHeaderFooter);
    SetDocRange(5, 0, 6, doc->GetParLength(6), edited->Range);
    v.EditedHeaderFooter = edited;
    GetCurrentStoryRange(*doc, r);
    v.EditedHeaderFooter = nullptr;
    delete edited;
    EXPECT_EQ(r.Start.Par, 5);
    EXPECT_EQ(r.End.Par, 6);

    EXPECT_FALSE(SpotlightNeedsRepaint(*doc));
    doc->SetFlag(dfSpotlightRepaint, true);
    EXPECT_FALSE(SpotlightNeedsRepaint(*doc)) << "Spotlight is off";
    v.Spotlight = 1;
    EXPECT_TRUE(SpotlightNeedsRepaint(*doc));
    doc->SetFlag(dfSpotlightRepaint, false);
    EXPECT_FALSE(SpotlightNeedsRepaint(*doc));
    ScrollServices.SpotlightRangeChanged = [](TDoc&) { return true; };
    EXPECT_TRUE(SpotlightNeedsRepaint(*doc)) << "the lit range moved";
    ScrollServices.SpotlightRangeChanged = TScrollServices{}.SpotlightRangeChanged;
    v.Spotlight = 0;
}

TEST_F(ScrollSelectedTest, ToolbarAllowanceAndSpotlightKeepingItsBand)
{
    const TIntRect top{10, 10, 40, 30};
    ViewOf(*doc).ScrollOrigin.Y = 0;
    EXPECT_EQ(CalcScrollToRect(*doc, TIntRect{10, 300, 40, 320}, 0, true).Y, 0);
    ViewOf(*doc).ScrollOrigin.Y = 5;
    EXPECT_EQ(CalcScrollToRect(*doc, top, 0, true).Y, 5);
    ScrollServices.ToolbarCover = [](TDoc&) { return 40; };
    // The panel covers the window's top: the rectangle must come out below it.
    EXPECT_EQ(CalcScrollToRect(*doc, TIntRect{10, 100, 40, 120}, 0, true).Y, 5);
    EXPECT_EQ(CalcScrollToRect(*doc, TIntRect{10, 30, 40, 50}, 0, true).Y, 0);
    EXPECT_EQ(CalcScrollToRect(*doc, TIntRect{10, 30, 40, 50}, 0, false).Y, 5);
    doc->SetFlag(dfNavigating, true); // during a navigation move it is not allowed for
    EXPECT_EQ(CalcScrollToRect(*doc, TIntRect{10, 30, 40, 50}, 0, true).Y, 5);
    doc->SetFlag(dfNavigating, false);
    ScrollServices.ToolbarCover = TScrollServices{}.ToolbarCover;
    // Spotlight keeping its band centred never moves the origin.
    const TIntRect low{10, 900, 40, 920};
    // The stored Spotlight option word's bit 0x40 keeps it centred.
    ViewOf(*doc).Spotlight = 1;
    const int32_t stored = LiveOptions().View->Spotlight;
    LiveOptions().View->Spotlight = stored | 0x40;
    EXPECT_EQ(CalcScrollToRect(*doc, low, 1).Y, 5);
    LiveOptions().View->Spotlight = stored & ~0x40;
    EXPECT_EQ(CalcScrollToRect(*doc, low, 1).Y, 920 - 300);
    LiveOptions().View->Spotlight = stored;
    ViewOf(*doc).Spotlight = 0;
}

// A numbered paragraph, and one whose first line holds only a page break.
class CaretLabelTest : public layouttest::PaginateFixture {
protected:
    void SetUp() override
    {
        PaginateFixture::SetUp();
        savedNumbering = NumberingServices;
        InstallListLabelServices();
        TAutoList* list = NewAutoList();
        doc->Lists->Add(list);
        list->Levels[0].LevelText = std::u16string(1, char16_t(0)) + u".";
        for (bool pageBreak : {false, true}) {
            TPar* p = NewParagraph(doc);
            p->Format = DefaultParFormat;
            SetParAttr(p->Format, ppList, list->Handle);
            SetParAttr(p->Format, ppListLevel, 0);
            SetParAttr(p->Format, ppLeftIndent, 720);
            SetParAttr(p->Format, ppFirstIndent, -360);
            if (pageBreak)
                p->AppendCode(icSpecial, scPageBreak);
            p->AppendText(u"text");
            p->AppendCode(icSpecial, scParMark);
            AddToMainStory(p);
        }
        RenumberLists(*doc, true);
        SetZoom(*doc, 100);
        Run();
        ViewOf(*doc).ClientSize = TIntPoint{900, 600};
    }
    void TearDown() override
    {
        NumberingServices = savedNumbering;
        FreePaintFontManager();
        PaginateFixture::TearDown();
    }
    TNumberingServices savedNumbering;
};

TEST_F(CaretLabelTest, ScrollingToTheStartOfANumberedParagraphTakesInItsLabel)
{
    TIntRect caret, scroll;
    // The label stands in front of the first line: the rectangle moves left by its width.
    ASSERT_TRUE(GetCaretRectAt(*doc, TDocPos{0, 0, 0, 0}, caret));
    ASSERT_TRUE(CaretScrollRect(*doc, TDocPos{0, 0, 0, 0}, scroll));
    TLine& label = *doc->Par(0)->LabelPar->Lines->Obj<TLine>(0);
    const int32_t width = GetCharX(label, label.Count) - GetCharX(label, 0);
    ASSERT_GT(width, 0);
    EXPECT_EQ(caret.Left - scroll.Left, width);
    ASSERT_TRUE(CaretScrollRect(*doc, TDocPos{0, 1, 0, 0}, scroll));
    ASSERT_TRUE(GetCaretRectAt(*doc, TDocPos{0, 1, 0, 0}, caret));
    EXPECT_EQ(scroll.Left, caret.Left) << "not after the paragraph's start";
    // The label goes with the line after the page break, not with the break's line.
    ASSERT_TRUE(GetCaretRectAt(*doc, TDocPos{1, 0, 0, 0}, caret));
    ASSERT_TRUE(CaretScrollRect(*doc, TDocPos{1, 0, 0, 0}, scroll));
    EXPECT_EQ(scroll.Left, caret.Left);
}

// The caret's top follows the baseline, the script position and the raise.
class CaretPlaceTest : public layouttest::PaginateFixture {
protected:
    void SetUp() override
    {
        PaginateFixture::SetUp();
        TPar* p = NewParagraph(doc);
        p->Format = DefaultParFormat;
        p->AppendText(u"ab");
        p->AppendCode(uint8_t(cpVertOffset), 6); // raised 6 points
        p->AppendText(u"c");
        p->AppendCode(uint8_t(cpVertOffset), PropUndefined);
        p->AppendCode(uint8_t(cpVertScript), 1);
        p->AppendText(u"d");
        p->AppendCode(uint8_t(cpVertScript), 2);
        p->AppendText(u"e");
        p->AppendCode(icSpecial, scParMark);
        AddToMainStory(p);
        SetZoom(*doc, 100);
        Run();
    }
    void TearDown() override
    {
        FreePaintFontManager();
        PaginateFixture::TearDown();
    }
    int32_t Top(int32_t offset)
    {
        TIntRect r;
        EXPECT_TRUE(GetCaretPixelRect(*doc, TDocPos{0, offset, 0, 0}, r));
        return r.Top;
    }
};

TEST_F(CaretPlaceTest, RaiseAndScriptMoveTheCaret)
{
    const int32_t plain = Top(1);
    EXPECT_EQ(Top(0), plain);
    EXPECT_EQ(plain - Top(2), 8); // 120 twips at 96 DPI
    // A superscript's text, and so its caret, keeps to the top of the
    // full-size text (its 65 % ascent x 100/65); a subscript's starts lower.
    EXPECT_NEAR(Top(3), plain, 1);
    EXPECT_GT(Top(4), plain);
}

}
