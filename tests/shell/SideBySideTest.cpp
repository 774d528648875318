/*
 * Drives the side-by-side view through real commands and reads back window bounds, scroll origins,
 * zoom values and menu checks. The fixture opens two twenty-page documents, A then B, so B is
 * active and becomes the leader when a test starts the view. Later expectations build on the
 * positions and zooms that earlier steps left, so statements inside a test can't be reordered
 * freely. The tests share the live general options, whose flag bits they flip. The zoom test also
 * puts a recording routine into the command table to see which document is zoomed, and in which
 * order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "commands/Command.h"
#include "commands/CommandParams.h"
#include "document/Doc.h"
#include "foundation/Options.h"
#include "layout/Paginate.h"
#include "layout/ViewState.h"
#include "resources/CommandIds.h"
#include "shell/SideBySide.h"
#include "tests/shell/ShellFixture.h"

namespace {

using namespace zrv::test;

class SideBySideTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The tests set and clear bits in these live flags, so TearDown writes the saved word back
        // before the base fixture is torn down.
        SavedFlags = LiveOptions().General->Flags;
        LiveOptions().NewDoc->Maximize = false;
    }
    void TearDown() override
    {
        LiveOptions().General->Flags = SavedFlags;
        ShellTest::TearDown();
    }
    // Two long documents; the second is the active one.
    bool OpenPair()
    {
        // Opening order fixes the roles: a.rtf lands at index 0 and b.rtf at index 1. A failed
        // open returns before OpenDocs is indexed.
        if (!Open(Write("a.rtf", PagesRtf(20))) || !Open(Write("b.rtf", PagesRtf(20, "Leaf"))))
            return false;
        A = GetDocDispatcher()->OpenDocs[0];
        B = GetDocDispatcher()->OpenDocs[1];
        // Both documents are laid out in full first, because the tests scroll thousands of units
        // down and compare exact positions.
        for (TDoc* d : {A, B})
            PaginateAll(*d);
        return GetActiveDoc() == B;
    }
    static int32_t Y(TDoc* d) { return ViewOf(*d).ScrollOrigin.Y; }
    static RECT Bounds(TDoc* d) { return FormOf(d)->BoundsRect(); }
    TDoc* A = nullptr;
    TDoc* B = nullptr;
    uint32_t SavedFlags = 0;
};

TEST_F(SideBySideTest, TheTargetAndItsPartnerShareTheAreaAndScrollTogether)
{
    ASSERT_TRUE(OpenPair());
    // 0x1000 is the bit that the sync column of the zoom test switches. It is set here so that
    // scrolling is already coupled when the view starts.
    LiveOptions().General->Flags |= 0x1000u;
    LiveOptions().General->Flags &= ~0x80000u;
    const RECT before = Bounds(A);
    const int32_t zoomBefore = A->Zoom;
    ASSERT_TRUE(ExecuteCommand(90400));
    ASSERT_TRUE(IsSideBySide());
    // The command's target leads, on the left.
    EXPECT_EQ(SideBySideFirst(), B);
    EXPECT_EQ(GetActiveDoc(), B);
    const RECT area = Main->MdiClientRect();
    const RECT left = Bounds(B), right = Bounds(A);
    EXPECT_EQ(left.left, area.left + 4);
    EXPECT_EQ(left.right, right.left);
    EXPECT_EQ(left.top, right.top);
    // The pair is inset by 4 on either side and splits the rest evenly. With an area 1008 wide,
    // each window gets (1008 - 8) / 2 = 500: B spans 4 to 504 and A 504 to 1004, measured from the
    // area's left edge.
    EXPECT_EQ(right.right - right.left, (area.right - area.left - 8) / 2);
    // Both take the side-by-side zoom kind (text width by default).
    EXPECT_EQ(ViewOf(*A).ZoomMode, LiveOptions().General->SideBySideZoomKind);
    EXPECT_EQ(ViewOf(*B).ZoomMode, LiveOptions().General->SideBySideZoomKind);

    // The leading document takes the other along; the other alone does not.
    ScrollToY(*B, 3000);
    EXPECT_EQ(Y(A), 3000);
    ScrollToY(*A, 1000);
    EXPECT_EQ(Y(B), 3000);
    // Synchronised scrolling turned off and on keeps the distance of that moment.
    ASSERT_TRUE(ExecuteCommand(90401));
    ScrollToY(*B, 3500);
    EXPECT_EQ(Y(A), 1000);
    ASSERT_TRUE(ExecuteCommand(90401));
    ScrollToY(*B, 4000);
    // The distance was taken when synchronising came back on: B stood at 3500 and A at 1000, so
    // 2500 apart. B at 4000 therefore puts A at 1500, not back level with B.
    EXPECT_EQ(Y(A), 1500);

    // Tiled one above the other.
    ASSERT_TRUE(ExecuteCommand(90402));
    EXPECT_EQ(Bounds(B).bottom, Bounds(A).top);
    EXPECT_EQ(Bounds(B).left, Bounds(A).left);

    // Leaving the view must undo its effect on A's bounds and zoom, which were recorded before the
    // view started.
    ASSERT_TRUE(ExecuteCommand(90407));
    EXPECT_FALSE(IsSideBySide());
    const RECT after = Bounds(A);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(A->Zoom, zoomBefore);
    // Outside the view the documents scroll alone.
    const int32_t y = Y(A);
    ScrollToY(*B, 500);
    EXPECT_EQ(Y(A), y);
}

// The Window menu's checks follow the view and its options.
TEST_F(SideBySideTest, TheMenuChecksFollowTheViewAndItsOptions)
{
    ASSERT_TRUE(OpenPair());
    // Clearing both bits gives a known start, whatever the options held: no synchronising, and
    // tiling side by side, hence the lone check on cmTileVertically.
    LiveOptions().General->Flags &= ~(goSideBySideSync | goSideBySideOneAboveOther);
    auto checks = [] {
        std::vector<int> out;
        for (int32_t id : {cmViewSideBySide, cmSynchronizedScrolling, cmTileHorizontally, cmTileVertically})
            out.push_back(GetCommandState(id));
        return out;
    };
    EXPECT_EQ(checks(), (std::vector<int>{0, 0, 0, 1}));
    // The steps are cumulative, each starting from the state the previous one left. The last one
    // leaves the view, yet the synchronising check stays at 1 because it mirrors an option and not
    // the view itself.
    struct Step {
        int32_t Command;
        std::vector<int> Checks;
    } steps[] = {
        {cmViewSideBySide, {1, 0, 0, 1}},
        {cmSynchronizedScrolling, {1, 1, 0, 1}},
        {cmTileHorizontally, {1, 1, 1, 0}},
        {cmTileVertically, {1, 1, 0, 1}},
        {cmViewSideBySide, {0, 1, 0, 1}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Command);
        ASSERT_TRUE(ExecuteCommand(s.Command));
        EXPECT_EQ(checks(), s.Checks);
    }
}

TEST_F(SideBySideTest, ClosingOneOfThePairEndsTheView)
{
    ASSERT_TRUE(OpenPair());
    ASSERT_TRUE(ExecuteCommand(90400));
    ASSERT_TRUE(IsSideBySide());
    // The leader is the one closed, so SideBySideFirst has to become null and not keep pointing at
    // B. From here on the test uses A alone.
    GetDocDispatcher()->CloseDocument(B, true);
    Settle();
    EXPECT_FALSE(IsSideBySide());
    EXPECT_EQ(SideBySideFirst(), nullptr);
    ScrollToY(*A, 800);
    EXPECT_EQ(Y(A), 800);
}

// The zoom band's runs, by target, under the side-by-side view's own.
std::vector<TDoc*> g_zoomed;
TParamBandExecutor g_zoomBand = nullptr;

void CountingZoomBand(int32_t id, const void* param)
{
    // The target is recorded before the real routine runs, so the list shows the order in which
    // the documents were zoomed.
    g_zoomed.push_back(GetCommandTargetDoc());
    g_zoomBand(id, param);
}

TEST_F(SideBySideTest, AZoomOfOneOfASynchronisedPairZoomsTheOtherOnce)
{
    // The counter goes between the band's own routine and the view's wrapper.
    RegisterParamCommandBands();
    // Order matters: the band's routine must be registered before it can be fetched, and
    // InstallSideBySide comes last so that its wrapper ends up outside the counter. The partner's
    // zoom then passes through the counter too.
    g_zoomBand = GetParamBandExecutor(206000);
    RegisterParamBandExecutor(206000, CountingZoomBand);
    InstallSideBySide();
    ASSERT_TRUE(OpenPair());
    TGeneralOptions& g = *LiveOptions().General;
    g.Flags |= 0x1000u;
    ASSERT_TRUE(ExecuteCommand(90400));
    ASSERT_EQ(SideBySideFirst(), B);
    auto zoom = [&](TDoc* target, int16_t percent, uint8_t mode) {
        g_zoomed.clear();
        TZoomParam p;
        p.Percent = percent;
        p.Mode = mode;
        // The push makes either document the target without activating it. The pop comes before
        // the result is returned, so the target stack stays balanced even if the command fails.
        PushCommandTargetDoc(target);
        const bool ran = ExecuteCommandWithParam(cmSetZoom, &p);
        PopCommandTargetDoc();
        return ran;
    };
    struct Case {
        const char* name;
        bool sync;
        TDoc* target;
        int16_t percent;
        uint8_t mode;
        int32_t a, b;
        std::vector<TDoc*> runs;
        int32_t remembered; // -1: unchanged
    };
    // Rows run in order and inherit zooms. The third asks for 900 and is clamped to 500 in both
    // documents, which is why A still shows 500 in the fourth, where B alone goes to 120. In the
    // last row A zooms by itself, and the remembered zoom stays at the leader's 120.
    const Case cases[] = {
        {"the leader zooms", true, B, 150, 0, 150, 150, {B, A}, 150},
        {"the second zooms", true, A, 70, 0, 70, 70, {A, B}, 70},
        {"clamped alike", true, B, 900, 0, 500, 500, {B, A}, 500},
        {"unsynchronised, the leader", false, B, 120, 0, 500, 120, {B}, 120},
        {"unsynchronised, the second", false, A, 90, 0, 90, 120, {A}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sync)
            g.Flags |= 0x1000u;
        else
            g.Flags &= ~0x1000u;
        const int32_t remembered = g.SideBySideZoom;
        ASSERT_TRUE(zoom(c.target, c.percent, c.mode));
        EXPECT_EQ(A->Zoom, c.a);
        EXPECT_EQ(B->Zoom, c.b);
        EXPECT_EQ(g_zoomed, c.runs);
        EXPECT_EQ(g.SideBySideZoom, c.remembered < 0 ? remembered : c.remembered);
        EXPECT_TRUE(IsSideBySide());
    }
    // A zoom mode goes to the partner as a mode; a step follows as a percent.
    g.Flags |= 0x1000u;
    ASSERT_TRUE(zoom(B, 0, zmPageWidth));
    EXPECT_EQ(ViewOf(*A).ZoomMode, zmPageWidth);
    EXPECT_EQ(g.SideBySideZoomKind, zmPageWidth);
    TZoomStepParam step;
    step.ZoomIn = 1;
    step.Step = 10;
    // Brings both documents to a fixed 200 percent first, so that one step of 10 has a definite
    // result, 210, and the page-width mode set above is gone.
    ASSERT_TRUE(zoom(A, 200, 0));
    g_zoomed.clear();
    PushCommandTargetDoc(A);
    ASSERT_TRUE(ExecuteCommandWithParam(cmSetZoomStep, &step));
    PopCommandTargetDoc();
    EXPECT_EQ(A->Zoom, 210);
    EXPECT_EQ(B->Zoom, 210);
    EXPECT_EQ(ViewOf(*B).ZoomMode, zmFixed);
    // Outside the view each document zooms alone.
    ASSERT_TRUE(ExecuteCommand(90407));
    // The zoom helper clears the record first, so a single entry for A proves that the partner was
    // not zoomed along.
    ASSERT_TRUE(zoom(A, 80, 0));
    EXPECT_EQ(A->Zoom, 80);
    EXPECT_NE(B->Zoom, 80);
    EXPECT_EQ(g_zoomed, std::vector<TDoc*>{A});
}

} // namespace
