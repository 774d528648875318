/*
 * Drives a vertical scroll bar through window messages and direct calls, then checks its part
 * rectangles, position and event counts. The fixture builds a form holding a bar one cell wide and
 * twenty cells long, and hooks the events to counters. Tests write Max, PageSize and Position as
 * plain fields, so Layout has to run before Parts is read or a click is aimed at a part. Mouse and
 * timer input goes through Perform, so holding and repeating do not depend on a real clock.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/ScrollBarEx.h"
#include "platform/App.h"
#include "platform/Messages.h"
#include "platform/SysMetrics.h"
#include "platform/vcl/Forms.h"

namespace {

class ScrollBarExTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::platform::EnsureApplication();
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 400, 600);
        bar = new TScrollBarEx(form);
        bar->SetParent(form);
        l = bar->CellSize();
        bar->SetBounds(0, 0, l, 20 * l);
        bar->OnChange = [this](TScrollBarEx*) { ++changes; };
        bar->OnEnd = [this](TScrollBarEx*) { ++ends; };
        bar->OnButton = [this](TScrollBarEx*, int part) { buttons.push_back(part); };
    }
    // The bar got the form as its owner, so deleting the form releases both.
    void TearDown() override { delete form; }
    // Aims one pixel inside the top left corner, so the point belongs to this part and not to a
    // neighbour sharing the edge.
    void Down(const RECT& r) { bar->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 1, r.top + 1)); }
    void Up(const RECT& r) { bar->Perform(WM_LBUTTONUP, 0, MAKELPARAM(r.left + 1, r.top + 1)); }
    void Tick() { bar->Perform(WM_TIMER, ScrollRepeatTimer, 0); }

    TForm* form = nullptr;
    TScrollBarEx* bar = nullptr;
    int l = 0;
    int changes = 0, ends = 0;
    std::vector<int> buttons;
};

TEST_F(ScrollBarExTest, ShortBarsDropExtraButtonsAsTheyStopFitting)
{
    // The mask has one bit per part: 0 and 3 are the arrows, 1 and 2 track and thumb, 4 to 6 the
    // extra buttons. Four cells hold two arrows and two buttons; at three the buttons go, which
    // frees one cell for the track again.
    struct Case {
        int cells;
        uint8_t visible;
    } cases[] = {
        {10, 0x7F}, // everything, with track and thumb
        {5, 0x79},  // arrows and three buttons, no room for a track
        {4, 0x59},  // only previous and next
        {3, 0x0F},  // no button: arrows, track and thumb
        {2, 0x09},  // the arrows alone
    };
    bar->SetPartsWanted(0x71); // the other basic parts come along
    EXPECT_EQ(bar->PartsWanted(), 0x7F);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        bar->Layout(c.cells * l);
        EXPECT_EQ(bar->PartsVisible, c.visible);
        // Extra buttons sit at the end, one cell each, next last.
        if (c.visible & (1u << sbpNext)) {
            EXPECT_EQ(bar->Parts[sbpNext].bottom, c.cells * l);
            EXPECT_EQ(bar->Parts[sbpNext].bottom - bar->Parts[sbpNext].top, l);
        }
    }
}

TEST_F(ScrollBarExTest, ThumbStaysBetweenOneCellAndTheTrack)
{
    // The page of 20 over a range of 10 must be cut by Layout itself, as the fields are set
    // without any check. The empty range still needs a thumb of one cell.
    struct Case {
        int32_t max, page, position;
    } cases[] = {{100000, 1, 0}, {100000, 1, 99999}, {10, 10, 0}, {0, 0, 0}, {10, 20, 5}, {100, 50, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        bar->Max = c.max;
        bar->PageSize = c.page;
        bar->Position = c.position;
        bar->Layout();
        const RECT& track = bar->Parts[sbpTrack];
        const RECT& thumb = bar->Parts[sbpThumb];
        EXPECT_GE(thumb.bottom - thumb.top, l);
        EXPECT_GE(thumb.top, track.top);
        EXPECT_LE(thumb.bottom, track.bottom);
        EXPECT_LE(bar->PageSize, bar->Max - bar->Min);
    }
    // At the end of the range the thumb reaches the end of the track.
    bar->Max = 1000;
    bar->PageSize = 100;
    // 900 is Max - PageSize, where the thumb meets its stop; SetPosition would allow one more,
    // 901.
    bar->Position = 900;
    bar->Layout();
    EXPECT_EQ(bar->Parts[sbpThumb].bottom, bar->Parts[sbpTrack].bottom);
}

TEST_F(ScrollBarExTest, SetPositionLimitsToTheLastPage)
{
    bar->Max = 100;
    bar->PageSize = 10;
    bar->Layout();
    // The upper limit is Max - PageSize + 1, here 100 - 10 + 1 = 91.
    bar->SetPosition(500);
    EXPECT_EQ(bar->Position, 91);
    bar->SetPosition(-5);
    EXPECT_EQ(bar->Position, 0);
    EXPECT_EQ(changes, 2);
    bar->SetPosition(0);
    EXPECT_EQ(changes, 2); // unchanged: not reported
}

TEST_F(ScrollBarExTest, HoldingAnArrowStepsOnceWaitsThenRepeats)
{
    bar->Max = 100;
    bar->PageSize = 10;
    bar->Layout();
    Down(bar->Parts[sbpLineDown]);
    EXPECT_EQ(bar->Position, 1);
    EXPECT_EQ(bar->PressedPart(), sbpLineDown);
    // The press itself made the first step. The tick that completes ScrollRepeatDelayTicks makes
    // the second, so the loop stops one short of it.
    for (int i = 0; i < ScrollRepeatDelayTicks - 1; ++i)
        Tick();
    EXPECT_EQ(bar->Position, 1); // about half a second of nothing
    Tick();
    EXPECT_EQ(bar->Position, 2);
    Tick();
    Tick();
    EXPECT_EQ(bar->Position, 4); // then a step every tick
    Up(bar->Parts[sbpLineDown]);
    EXPECT_EQ(bar->RepeatCount(), 0);
    Tick();
    EXPECT_EQ(bar->Position, 4);
    EXPECT_EQ(ends, 1);
}

TEST_F(ScrollBarExTest, TrackPagesTowardsTheMouse)
{
    bar->Max = 100;
    bar->PageSize = 10;
    bar->LargeChange = 9;
    bar->Layout();
    const RECT track = bar->Parts[sbpTrack];
    // At position 0 the thumb is at the top, so a point near the track's end lies below it and
    // pages down by LargeChange, 0 + 9.
    bar->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, track.bottom - 2));
    EXPECT_EQ(bar->Position, 9);
    bar->Perform(WM_LBUTTONUP, 0, MAKELPARAM(1, track.bottom - 2));
    bar->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, track.top + 1));
    EXPECT_EQ(bar->Position, 0);
    bar->Perform(WM_LBUTTONUP, 0, MAKELPARAM(1, track.top + 1));
}

TEST_F(ScrollBarExTest, DraggingTheThumbMovesThePosition)
{
    int thumbs = 0;
    bar->OnThumb = [&](TScrollBarEx*) { ++thumbs; };
    bar->Max = 100;
    bar->PageSize = 10;
    bar->Layout();
    // A copy, not a reference: the later mouse points are measured from where the thumb was when
    // pressed.
    const RECT thumb = bar->Parts[sbpThumb];
    Down(thumb);
    EXPECT_EQ(thumbs, 1);
    // Moving by the whole free length maps to Max - PageSize = 90. Only a pull further down
    // reaches the limit of 91.
    bar->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1, thumb.top + 1 + bar->FreeLength()));
    EXPECT_EQ(bar->Position, 90);
    EXPECT_EQ(thumbs, 2);
    bar->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1, 10000));
    EXPECT_EQ(bar->Position, 91); // limited
    bar->Perform(WM_LBUTTONUP, 0, MAKELPARAM(1, 10000));
    EXPECT_EQ(ends, 1);
}

TEST_F(ScrollBarExTest, ReleaseElsewhereFiresOnlyTheEndEvent)
{
    bar->SetPartsWanted(0x7F);
    bar->Layout();
    ASSERT_EQ(bar->PartsVisible & 0x70, 0x70);
    Down(bar->Parts[sbpPrevious]);
    Up(bar->Parts[sbpNext]);
    EXPECT_TRUE(buttons.empty());
    EXPECT_EQ(ends, 1);
    Down(bar->Parts[sbpBrowse]);
    Up(bar->Parts[sbpBrowse]);
    EXPECT_EQ(buttons, std::vector<int>{sbpBrowse});
    EXPECT_EQ(ends, 2);
    // A cancelled mode ends the press too.
    Down(bar->Parts[sbpNext]);
    // No button-up message follows, so the cancel alone must clear the pressed part and fire
    // OnEnd, without OnButton.
    bar->Perform(WM_CANCELMODE, 0, 0);
    EXPECT_EQ(bar->PressedPart(), sbpNone);
    EXPECT_EQ(ends, 3);
    EXPECT_EQ(buttons.size(), 1u);
}

TEST_F(ScrollBarExTest, UpdateIfChangedLaysOutOnlyAfterAChange)
{
    bar->Max = 100;
    bar->PageSize = 10;
    bar->Layout();
    bar->RememberParams();
    const RECT before = bar->Parts[sbpThumb];
    bar->Position = 50; // not a parameter UpdateIfChanged watches
    bar->UpdateIfChanged();
    // Position went from 0 to 50, yet the thumb has not moved, which shows that no layout ran.
    EXPECT_EQ(bar->Parts[sbpThumb].top, before.top);
    bar->PageSize = 50;
    bar->UpdateIfChanged();
    EXPECT_GT(bar->Parts[sbpThumb].bottom - bar->Parts[sbpThumb].top, before.bottom - before.top);
}

} // namespace
