// The main window's idle pass over the document windows: requests gathered
// between two passes run once, scheduled updates wait for their deadline,
// and work that would disturb typing waits for a pause.
#include <gtest/gtest.h>

#include "commands/Command.h"
#include "commands/CommandParams.h"
#include "editing/Editing.h"
#include "editing/Fields.h"
#include "foundation/EntryPoints.h"
#include "layout/Caret.h"
#include "layout/Pages.h"
#include "layout/PaintDocView.h"
#include "layout/Paginate.h"
#include "layout/ViewState.h"
#include "resources/CommandIds.h"
#include "shell/DocFormSplit.h"
#include "shell/DocFormUpdate.h"
#include "tests/shell/ShellFixture.h"

namespace {

using namespace zrv::test;

uint32_t FakeNow = 1000;

class DocFormUpdateTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        savedClock = CaretServices.UpdateClock;
        savedOverlays = ViewPaintServices.HideOverlays;
        CaretServices.UpdateClock = [] { return FakeNow; };
        // Every view paint starts by removing the window's overlays.
        ViewPaintServices.HideOverlays = [](TDoc&) { ++Paints; };
        ASSERT_TRUE(Open(Write("idle.rtf", PagesRtf(6))));
        Doc = GetActiveDoc();
        ASSERT_NE(Doc, nullptr);
        Settle();
        Paints = 0;
    }
    void TearDown() override
    {
        CaretServices.UpdateClock = savedClock;
        ViewPaintServices.HideOverlays = savedOverlays;
        ShellTest::TearDown();
    }
    // One idle pass and the paints it leads to.
    int Pass()
    {
        Paints = 0;
        Settle();
        return Paints;
    }
    void Pause(uint32_t ms) { SetUserActivityTick(GetTicks() - ms); }

    static inline int Paints = 0;
    TDoc* Doc = nullptr;
    uint32_t (*savedClock)() = nullptr;
    void (*savedOverlays)(TDoc&) = nullptr;
};

TEST_F(DocFormUpdateTest, RequestsGatheredBetweenPassesRunOnce)
{
    TDocForm* form = FormOf(Doc);
    form->RelayoutPending = true;
    form->RepaintPending = true;
    for (int i = 0; i < 4; ++i)
        ScheduleUpdate(*Doc, 0);
    EXPECT_EQ(Pass(), 1) << "the re-layout, the repaint and the due updates share one paint";
    EXPECT_FALSE(form->RelayoutPending);
    EXPECT_FALSE(form->RepaintPending);
    EXPECT_FALSE(Doc->Flag(dfViewUpdatePending));
    EXPECT_EQ(Pass(), 0);
}

TEST_F(DocFormUpdateTest, AScheduledUpdateWaitsForItsDeadline)
{
    FakeNow = 5000;
    ScheduleUpdate(*Doc, 100);
    ScheduleUpdate(*Doc, 100);
    FakeNow += 60;
    EXPECT_EQ(Pass(), 0);
    EXPECT_TRUE(Doc->Flag(dfViewUpdatePending));
    FakeNow += 40;
    EXPECT_EQ(Pass(), 1);
    EXPECT_EQ(Pass(), 0);
}

TEST_F(DocFormUpdateTest, TheInactivePaneIsPaintedAgainOnceTheUserPauses)
{
    ToggleSplitView(*Doc);
    ASSERT_TRUE(ViewOf(*Doc).Split);
    Doc->SetFlag(dfOtherPaneStale, true);
    ASSERT_TRUE(WhileBusy(500, [&] { Pass(); }, [&] { Doc->SetFlag(dfOtherPaneStale, true); }));
    EXPECT_TRUE(Doc->Flag(dfOtherPaneStale)) << "not while the user types";
    Pause(600);
    EXPECT_EQ(Pass(), 1) << "one paint, into the pane's picture";
    EXPECT_FALSE(Doc->Flag(dfOtherPaneStale));
    ToggleSplitView(*Doc);
}

TEST_F(DocFormUpdateTest, FieldsReadTheTimeSinceTheLastInput)
{
    ASSERT_EQ(EditingServices.MillisecondsSinceActivity, &MillisecondsSinceUserActivity);
    Pause(700);
    EXPECT_GE(EditingServices.MillisecondsSinceActivity(), 700u);
    EXPECT_LT(EditingServices.MillisecondsSinceActivity(), 5000u);
    NoteUserActivity();
    EXPECT_LT(EditingServices.MillisecondsSinceActivity(), 100u);
}

} // namespace

namespace {

// An opened document's view is no longer held back once it is read: its
// caret may show, and scrolling moves the window's contents.
TEST_F(DocFormUpdateTest, AnOpenedDocumentsViewIsLetGo)
{
    struct Case {
        TDocFlag Flag;
        bool On;
    };
    for (const Case c : {Case{dfCaretMayShow, true}, Case{dfScrollOriginOnly, false}, Case{dfControlsArranged, false},
                         Case{dfNoZoomRepaint, false}, Case{dfKeepView, false}}) {
        SCOPED_TRACE(int(c.Flag));
        EXPECT_EQ(Doc->Flag(c.Flag), c.On);
    }
}

// A zoom takes the caret along: its size and place are those of the new zoom,
// not the ones it had before.
TEST_F(DocFormUpdateTest, TheCaretFollowsAZoom)
{
    FormOf(Doc)->SetFocus();
    MoveCaretTo(*Doc, 0, 5, 0);
    Settle();
    TDocView& v = ViewOf(*Doc);
    const int32_t height = v.CaretHeight;
    for (const int16_t percent : {200, 50}) {
        SCOPED_TRACE(percent);
        TZoomParam zoom;
        zoom.Percent = percent;
        ASSERT_TRUE(ExecuteCommandWithParam(cmSetZoom, &zoom));
        Settle();
        EXPECT_NEAR(v.CaretHeight, height * percent / 100, height * percent / 400 + 2);
        const TIntPoint shown = v.CaretPixel;
        UpdateCaretPixelPos(*Doc);
        EXPECT_EQ(shown.X, v.CaretPixel.X);
        EXPECT_EQ(shown.Y, v.CaretPixel.Y);
    }
}

} // namespace
