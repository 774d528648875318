/*
 * Checks the conversions between twips, pixels and layout units, and the scroll and view-mode
 * state that a document's view keeps. The first group calls the conversion functions on the
 * fixture's document and compares exact numbers at several zooms. The second group swaps the
 * global window and paint hooks for counters, so a scroll can be judged by whether it repainted or
 * moved the contents. These hooks, the measurement unit and a caret service are shared globals, so
 * whoever changes one puts it back.
 */
#include "tests/layout/LayoutTestSupport.h"

#include "document/Fields.h"
#include "foundation/Units.h"
#include "layout/Caret.h"
#include "layout/PaintDocView.h"

using namespace layouttest;

namespace {

class ViewStateTest : public LayoutFixture {};

TEST_F(ViewStateTest, TwipsToPixelsRoundsHalfUpAndTruncatesNegatives)
{
    // At 96 pixels per inch a pixel is 15 twips: 7 is below half a pixel and gives 0, 8 is above
    // it and gives 1. For negatives the fraction is dropped, so -8 gives 0 and not -1.
    struct Case { int32_t twips, pixels; } cases[] = {{15, 1}, {7, 0}, {8, 1}, {-8, 0}, {-15, -1}, {1440, 96}};
    for (auto c : cases) {
        EXPECT_EQ(TwipsToPixelsY(*doc, c.twips), c.pixels) << c.twips;
        EXPECT_EQ(TwipsToPixelsX(*doc, c.twips), c.pixels) << c.twips;
    }
}

TEST_F(ViewStateTest, ZoomChangesTheResolutionsAndIsLimited)
{
    // Requests are held to 10 to 500 percent, and the resolution is 96 times the zoom, rounded: 10
    // % gives 9.6 and so 10, 500 % gives 480.
    struct Case { int32_t requested, zoom, resolution; } cases[] = {
        {5, 10, 10}, {900, 500, 480}, {150, 150, 144}, {100, 100, 96}};
    for (auto c : cases) {
        SetZoom(*doc, c.requested);
        EXPECT_EQ(doc->Zoom, c.zoom);
        EXPECT_EQ(ViewOf(*doc).ZoomedResolutionY, c.resolution);
        EXPECT_EQ(ViewOf(*doc).PixelZoom, c.zoom);
    }
    SetZoom(*doc, 200);
    EXPECT_EQ(TwipsToPixelsY(*doc, 1440), 192);
    EXPECT_EQ(PixelsToTwipsY(*doc, 192), 1440);
    EXPECT_EQ(ScaleByZoom(*doc, 7), 14);
    // The percentage applies on top of the current zoom: an inch is 192 pixels at 200 %, and 50 %
    // of that is 96.
    EXPECT_EQ(TwipsToZoomedPixelsX(*doc, 1440, 50), 96);
    // The largest page extents (a letter page) at 100 % and at the zoom.
    EXPECT_EQ(ViewOf(*doc).MaxPageWidth100Px, 816);
    EXPECT_EQ(ViewOf(*doc).MaxPageWidthPx, 1632);
    EXPECT_EQ(ViewOf(*doc).MaxPageHeightPx, 2112);
    SetZoom(*doc, 75);
    // The 100 % extents stay put while the zoomed ones follow: 11 inches are 1056 pixels, and 75 %
    // of them 792.
    EXPECT_EQ(ViewOf(*doc).MaxPageHeight100Px, 1056);
    EXPECT_EQ(ViewOf(*doc).MaxPageHeightPx, 792);
    EXPECT_EQ(ScaleByZoom(*doc, 2), 2) << "1.5 rounds up";
    EXPECT_EQ(ScaleByZoom(*doc, -2), -1) << "negative values truncate";
}

TEST_F(ViewStateTest, FontHeightIsNeverSmallerThanThree)
{
    // Heights come back negative, and the minimum applies to their size: one point would be about
    // 1.3 pixels but yields -3, while 12 points give 16 pixels at 96 per inch.
    EXPECT_EQ(HalfPointsToFontHeight(*doc, 2), -3);
    EXPECT_EQ(HalfPointsToFontHeight(*doc, 24), -16);
    SetZoom(*doc, 200);
    EXPECT_EQ(HalfPointsToFontHeight(*doc, 24), -32);
}

TEST_F(ViewStateTest, LayoutUnitsFollowTheZoomOnlyWhileZoomUnitsAreOn)
{
    SetZoom(*doc, 50);
    // With the flag off a twip is 16 units whatever the zoom, so 10 give 160. With it on they
    // shrink to 50 %, which is 5, and the way back must undo exactly that.
    EXPECT_EQ(TwipsToLayoutUnits(*doc, 10), 160);
    doc->SetFlag(dfZoomUnits, true);
    EXPECT_EQ(TwipsToLayoutUnits(*doc, 10), 5);
    EXPECT_EQ(LayoutUnitsToTwips(*doc, 5), 10);
    doc->SetFlag(dfZoomUnits, false);
}

TEST_F(ViewStateTest, SnapToStops)
{
    // The grid depends on this global, so the test fixes it to inches and restores it for the
    // tests that follow.
    const int32_t saved = MeasurementUnit;
    MeasurementUnit = muInches;
    EXPECT_EQ(SnapToStops(100, INT32_MIN, nullptr, 0, false, false), 86);
    const int32_t stops[] = {160};
    // A stop 60 away still beats the grid position 86, but one 300 away is out of reach and the
    // grid wins again.
    EXPECT_EQ(SnapToStops(100, INT32_MIN, stops, 1, false, false), 160);
    const int32_t far[] = {400};
    EXPECT_EQ(SnapToStops(100, INT32_MIN, far, 1, false, false), 86);
    EXPECT_EQ(SnapToStops(100, INT32_MIN, stops, 1, true, true), 100) << "Alt turns snapping off";
    EXPECT_EQ(SnapToStops(100, 110, stops, 1, false, false), 110) << "the closer extra stop wins";
    MeasurementUnit = saved;
}

TEST_F(ViewStateTest, ClampScrollPos)
{
    TDocView& v = ViewOf(*doc);
    // The furthest origin is the extent less the client size: 1000 - 800 = 200 across and 5000 -
    // 600 = 4400 down. Lower values become 0.
    v.ViewExtent = {1000, 5000};
    v.ClientSize = {800, 600};
    TIntPoint p{-5, 9000};
    ClampScrollPos(*doc, p);
    EXPECT_EQ(p.X, 0);
    EXPECT_EQ(p.Y, 4400);
    p = {500, -1};
    ClampScrollPos(*doc, p);
    EXPECT_EQ(p.X, 200);
    EXPECT_EQ(p.Y, 0);
}

}

namespace {

// Kept at namespace scope so that the hook lambdas can count without capturing anything.
int Repaints = 0;
int Moves = 0;
int Rulers = 0;

class ScrollTest : public LayoutFixture {
protected:
    void SetUp() override
    {
        LayoutFixture::SetUp();
        // Saved after the base SetUp, so TearDown puts back the hooks exactly as the base left
        // them, and does so before the base TearDown runs.
        saved = ViewWindowHooks;
        Repaints = Moves = Rulers = 0;
        savedPaint = ViewPaintServices;
        ViewPaintServices.RefreshRulers = [](TDoc&) { ++Rulers; };
        ViewWindowHooks.Repaint = [](TDoc&) { ++Repaints; };
        ViewWindowHooks.ScrollContents = [](TDoc&, int32_t, int32_t) { ++Moves; };
        TDocView& v = ViewOf(*doc);
        v.ViewExtent = {2000, 10000};
        v.ClientSize = {1000, 600};
    }
    void TearDown() override
    {
        ViewWindowHooks = saved;
        ViewPaintServices = savedPaint;
        LayoutFixture::TearDown();
    }
    TViewWindowHooks saved;
    TViewPaintServices savedPaint;
};

TEST_F(ScrollTest, SmallScrollsMoveTheContentsLargeOnesRepaint)
{
    // The limit is measured against the client size of 1000 by 600: 510 of 600 is 85 % and still
    // moves, 516 is 86 % and repaints. All targets lie within the scrollable range, so clamping
    // never alters them.
    struct Case { TIntPoint from, to; int repaints, moves; } cases[] = {
        {{0, 0}, {0, 510}, 0, 1},      // 85 % of the client height
        {{0, 0}, {0, 516}, 1, 0},      // 86 %
        {{0, 600}, {0, 90}, 0, 1},     // 85 % upwards
        {{0, 0}, {850, 0}, 0, 1},      // 85 % of the width
        {{0, 0}, {860, 0}, 1, 0},
        {{0, 0}, {10, 20}, 1, 0},      // both coordinates change
        {{5, 5}, {5, 5}, 0, 0},        // no change
    };
    for (const Case& c : cases) {
        ViewOf(*doc).ScrollOrigin = c.from;
        Repaints = Moves = Rulers = 0;
        ScrollTo(*doc, c.to);
        EXPECT_EQ(Repaints, c.repaints) << c.to.X << "," << c.to.Y;
        EXPECT_EQ(Moves, c.moves) << c.to.X << "," << c.to.Y;
        EXPECT_EQ(Rulers, c.moves) << "moved contents refresh the rulers";
        EXPECT_EQ(ViewOf(*doc).ScrollOrigin.Y, c.to.Y);
    }
    EXPECT_TRUE(ViewOf(*doc).Scrolled);
}

// A new zoom repaints the view and the rulers with it, whichever way the
// origin moved (a page-sized jump repaints the view without touching them).
TEST_F(ScrollTest, AZoomChangeRefreshesTheRulers)
{
    doc->SetFlag(dfHasWindow, true);
    doc->SetFlag(dfNoWindow, false);
    for (int32_t zoom : {36, 100}) {
        SCOPED_TRACE(zoom);
        Rulers = Repaints = 0;
        SetZoom(*doc, zoom);
        EXPECT_EQ(doc->Zoom, zoom);
        // At least one, not exactly one: how often a zoom change repaints is left open.
        EXPECT_GE(Repaints, 1);
        EXPECT_GE(Rulers, 1);
    }
    doc->SetFlag(dfHasWindow, false);
}

TEST_F(ScrollTest, OriginOnlyFlagStoresWithoutPainting)
{
    // The flag is pushed and popped around the call, so its earlier value returns.
    doc->PushFlagOn(dfScrollOriginOnly);
    ScrollTo(*doc, {0, 50000});
    doc->PopFlag();
    EXPECT_EQ(ViewOf(*doc).ScrollOrigin.Y, 10000 - 600) << "clamped to the view";
    EXPECT_EQ(Repaints + Moves, 0);
}

TEST_F(ScrollTest, TemporaryViewModeComesBack)
{
    doc->ViewKind = vkPrintLayout;
    ViewOf(*doc).ScrollOrigin = {0, 300};
    // Beginning and ending must balance on the flag stack. The depth is compared again after a
    // surplus end, which must pop nothing.
    const int depth = doc->FlagStackDepth();
    BeginTemporaryViewMode(*doc, vkDraft);
    EXPECT_EQ(doc->ViewKind, vkDraft);
    EXPECT_TRUE(doc->Flag(dfTemporaryViewMode));
    EXPECT_FALSE(doc->Flag(dfCaretMayShow));
    // Disturbs the origin and the pagination state on purpose, so the checks after the end show
    // that both were really brought back.
    ViewOf(*doc).ScrollOrigin = {0, 0};
    ViewOf(*doc).PaginatedToEnd = 0;
    EndTemporaryViewMode(*doc, true);
    EXPECT_EQ(doc->ViewKind, vkPrintLayout);
    EXPECT_EQ(ViewOf(*doc).ScrollOrigin.Y, 300);
    EXPECT_TRUE(ViewOf(*doc).PaginatedToEnd) << "laid out again to its end in the view kind it came back to";
    EXPECT_EQ(doc->FlagStackDepth(), depth);
    EXPECT_FALSE(doc->Flag(dfTemporaryViewMode));
    EndTemporaryViewMode(*doc, true); // nothing to end
    EXPECT_EQ(doc->FlagStackDepth(), depth);
}

TEST_F(ScrollTest, ATemporaryViewKindDropsTheLayoutAndLeavesHeaderEditing)
{
    TPar* p = AddPar({u"abc", Mark});
    ResetLines(*p, true, 9360);
    doc->ViewKind = vkPrintLayout;
    TDocView& v = ViewOf(*doc);
    TField header;
    v.EditedHeaderFooter = &header;
    v.EditedPage = 2;
    // Print Layout shows headers in place: editing goes on.
    BeginTemporaryViewMode(*doc, vkPrintLayout);
    EXPECT_EQ(v.EditedHeaderFooter, &header);
    EXPECT_EQ(LineCount(*p), 0) << "without the view code's rebuild the lines are dropped";
    EndTemporaryViewMode(*doc, false);
    // Another kind ends the editing: by the editing unit when it is there.
    static int left = 0;
    // The lambda captures nothing and reaches the counter because it is static. It stands in for
    // the editing unit and must run just once over a begin and end pair.
    CaretServices.LeaveHeaderFooterEditing = [](TDoc& d) {
        ++left;
        ViewOf(d).EditedHeaderFooter = nullptr;
    };
    BeginTemporaryViewMode(*doc, vkDraft);
    EndTemporaryViewMode(*doc, false);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(v.EditedHeaderFooter, nullptr);
    // With the default service back, the view mode code has to clear the edited field and reset
    // the page to -1 itself.
    CaretServices.LeaveHeaderFooterEditing = TCaretServices{}.LeaveHeaderFooterEditing;
    v.EditedHeaderFooter = &header;
    BeginTemporaryViewMode(*doc, vkDraftWrapped);
    EndTemporaryViewMode(*doc, false);
    EXPECT_EQ(v.EditedHeaderFooter, nullptr);
    EXPECT_EQ(v.EditedPage, -1);
}

}
