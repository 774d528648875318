// The toolkit's control drag session and border resize grip, driven by
// their steps and messages.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Messages.h"
#include "platform/vcl/DragControl.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ResizeGrip.h"
#include "tests/platform/GuiFixture.h"

namespace {

// Logs what a drag session tells its target, so the test can check the order of states and the
// number of drops. Accept sets the answer DragOver gives; a leave is refused whatever Accept says.
struct TRecordingTarget : IDragTarget {
    bool Accept = true;
    std::vector<TDragState> States;
    int Drops = 0;
    bool DragOver(TDragControlObject*, POINT, TDragState state) override
    {
        States.push_back(state);
        return Accept && state != dsDragLeave;
    }
    void DragDrop(TDragControlObject*, POINT) override { ++Drops; }
};

// Counts EndDrag calls and keeps the target passed, so a test can tell a drop that was taken from
// a refused or cancelled one.
struct TRecordingObject : TDragControlObject {
    using TDragControlObject::TDragControlObject;
    int Ends = 0;
    IDragTarget* EndedOn = nullptr;
    void EndDrag(IDragTarget* target, POINT) override
    {
        ++Ends;
        EndedOn = target;
    }
};

TEST(DragSession, DropsOnAnAcceptingTargetAndCancelsOnEsc)
{
    TForm form(nullptr);
    auto* panel = new TCustomControl(&form);
    panel->SetParent(&form);
    TRecordingTarget target;
    SetDragTarget(panel, &target);
    struct Case {
        bool accept, esc;
        int drops;
        bool endedOnTarget, cancelled;
    };
    // The second row is a plain drop on a target that refuses: no DragDrop, and EndDrag does not
    // get the target, yet the object is not marked cancelled.
    const Case cases[] = {{true, false, 1, true, false}, {false, false, 0, false, false}, {true, true, 0, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accept * 10 + c.esc);
        // Assigning in place clears the log but keeps the address registered with the panel. It
        // also sets Accept back to true, so the case's value has to follow.
        target = TRecordingTarget{};
        target.Accept = c.accept;
        TRecordingObject object(panel);
        TDragSession s(&object);
        s.Move(POINT{1, 1}, panel);
        s.Move(POINT{2, 2}, panel);
        EXPECT_EQ(s.Accepted, c.accept);
        if (c.esc)
            s.Cancel(POINT{2, 2});
        else
            s.Drop(POINT{2, 2});
        // Ending the drag may log further states, so only the first two are fixed; the assert
        // guards the indexing below.
        ASSERT_GE(target.States.size(), 2u);
        EXPECT_EQ(target.States[0], dsDragEnter);
        EXPECT_EQ(target.States[1], dsDragMove);
        EXPECT_EQ(target.Drops, c.drops);
        EXPECT_EQ(object.Ends, 1);
        EXPECT_EQ(object.EndedOn == &target, c.endedOnTarget);
        EXPECT_EQ(object.Cancelled, c.cancelled);
    }
    // Leaving the target tells it.
    target = TRecordingTarget{};
    TRecordingObject object(panel);
    TDragSession s(&object);
    s.Move(POINT{1, 1}, panel);
    s.Move(POINT{500, 500}, nullptr);
    EXPECT_EQ(target.States.back(), dsDragLeave);
    EXPECT_FALSE(s.Accepted);
    // The target is destroyed before the form, so the panel must let go of it first.
    SetDragTarget(panel, nullptr);
}

TEST(ResizeGrip, DragsTheEdgeWithinItsLimitsAndResetsOnDoubleClick)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 200);
    auto* bar = new TCustomControl(&form);
    bar->SetParent(&form);
    bar->SetBounds(0, 0, 100, 30);
    TResizeGrip grip;
    grip.MinWidth = 60;
    grip.MaxWidth = 180;
    int resized = -1, resets = 0;
    grip.OnResized = [&](int w) { resized = w; };
    grip.OnReset = [&] { ++resets; };
    SetResizeGrip(bar, &grip);
    // Away from the edge nothing is taken.
    EXPECT_FALSE(ResizeGripMessage(bar, WM_LBUTTONDOWN, POINT{50, 10}));
    struct Case {
        int to, width;
    };
    // The grab at 99 is one pixel inside the right edge of the 100 wide bar, and that offset is
    // kept: 129 gives 130, while 500 would give 501 and is held to 180, and 5 would give 6 and is
    // raised to 60.
    for (const Case& c : {Case{129, 130}, Case{500, 180}, Case{5, 60}}) {
        SCOPED_TRACE(c.to);
        ASSERT_TRUE(ResizeGripMessage(bar, WM_LBUTTONDOWN, POINT{99, 10}));
        EXPECT_TRUE(grip.Dragging());
        EXPECT_TRUE(ResizeGripMessage(bar, WM_MOUSEMOVE, POINT{c.to, 10}));
        EXPECT_TRUE(ResizeGripMessage(bar, WM_LBUTTONUP, POINT{c.to, 10}));
        EXPECT_EQ(resized, c.width);
        EXPECT_FALSE(grip.Dragging());
    }
    EXPECT_TRUE(ResizeGripMessage(bar, WM_LBUTTONDBLCLK, POINT{99, 10}));
    EXPECT_EQ(resets, 1);
    grip.Enabled = false;
    EXPECT_FALSE(ResizeGripMessage(bar, WM_LBUTTONDOWN, POINT{99, 10}));
    // The grip goes out of scope before the form that owns the bar, so it is detached here.
    SetResizeGrip(bar, nullptr);
}

}
