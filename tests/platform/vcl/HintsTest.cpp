/*
 * Checks when hints appear, change and go as the mouse moves over controls. Each test sets the
 * global hint times, moves a synthetic mouse and pumps messages; the hint code then asks the
 * control through CM_HINTSHOW, and the outcome is read back from the tool tip text and
 * HintControl. The times are chosen so that a wrong pause shows clearly: about 10 where a hint
 * should come, 60000 where it should not. The fixture restores the shared times after each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/GuiTesting.h"
#include "platform/Input.h"
#include "platform/ToolTip.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Hints.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/GuiFixture.h"

using namespace zrv::platform::testing;

namespace {

// A control that answers CM_HINTSHOW as a test tells it.
class AskedControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // Returning 0 lets the hint appear with whatever the function wrote into the info; 1 keeps the
    // standard tip away. Left empty, the control behaves as its base class does.
    std::function<LRESULT(THintInfo&)> Answer;
    int Asked = 0;

protected:
    void WndProc(TMessage& m) override
    {
        if (m.Msg == CM_HINTSHOW) {
            // Counted even when no Answer is set, so tests can tell how often the control was
            // asked.
            ++Asked;
            if (Answer) {
                m.Result = Answer(*reinterpret_cast<THintInfo*>(m.LParam));
                return;
            }
        }
        TCustomControl::WndProc(m);
    }
};

class Box : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
};

// Pumps in steps of 20 until the condition holds, up to 250 rounds for the default 5000. The
// condition is tried once more after the last round, so a change made by that round still counts.
bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (done())
            return true;
        Pump(20);
    }
    return done();
}

class Hints : public ::testing::Test {
protected:
    void SetUp() override
    {
        // HintTimes gives access to the shared settings themselves, so they are copied here before
        // a test overwrites them.
        saved = HintTimes();
        form.SetBounds(100, 100, 400, 200);
        a = Place(new AskedControl(&form), 10, u"Open a document");
        b = Place(new AskedControl(&form), 110, u"Save the document");
        plain = Place(new AskedControl(&form), 210, u"");
        // Place turns ShowHint on for each control, so it is switched off again afterwards.
        plain->ShowHint = false;
        form.Show();
        Pump();
    }
    void TearDown() override
    {
        // Drops a hint that is waiting or visible while the form and its controls still exist.
        CancelHint();
        HintTimes() = saved;
    }
    template <class C> C* Place(C* c, int left, const std::u16string& hint)
    {
        c->SetParent(&form);
        // Controls are 80 wide and sit at 10, 110 and 210, so they do not overlap and each move
        // has one clear target.
        c->SetBounds(left, 10, 80, 60);
        c->Hint = hint;
        c->ShowHint = true;
        return c;
    }
    void MoveTo(TWinControl* c, int x = 20, int y = 20) { SendMouse(c->Handle(), MouseAction::Move, x, y, 0); }
    static bool Shows(const std::u16string& text) { return ShownToolTipText() == text; }

    THintTimes saved;
    TForm form{nullptr};
    AskedControl* a = nullptr;
    AskedControl* b = nullptr;
    AskedControl* plain = nullptr;
};

TEST_F(Hints, ShowAfterThePauseAndGoWithTheDisplayTime)
{
    // A pause of 400, a short pause of 10 and a display time of 300. Looking after 50 falls within
    // the pause. The last wait of 600 lies between 400 and 400 + 300 = 700, so a hint that wrongly
    // came back would be visible then.
    HintTimes() = THintTimes{400, 10, 300};
    MoveTo(a);
    Pump(50);
    EXPECT_EQ(HintControl(), a);
    EXPECT_EQ(ShownToolTipText(), u"") << "before the pause";
    ASSERT_TRUE(WaitFor([] { return Shows(u"Open a document"); }));
    EXPECT_EQ(a->Asked, 1);
    EXPECT_TRUE(WaitFor([] { return ShownToolTipText().empty(); })) << "after the display time";
    // Resting on the same control does not bring it back.
    MoveTo(a, 30, 30);
    Pump(600);
    EXPECT_EQ(ShownToolTipText(), u"");
}

TEST_F(Hints, TheShortPauseHoldsWhileHintsShowAndACancelEndsIt)
{
    HintTimes() = THintTimes{10, 10, 60000};
    MoveTo(a);
    ASSERT_TRUE(WaitFor([] { return Shows(u"Open a document"); }));
    // From now on the full pause would be far longer than the wait.
    HintTimes().Pause = 60000;
    // With the full pause at 60000, the hint can arrive within the 5000 of WaitFor only by way of
    // the short pause.
    MoveTo(b);
    EXPECT_TRUE(WaitFor([] { return Shows(u"Save the document"); }));
    // A control without hints cancels: the next hint waits the full pause.
    MoveTo(plain);
    Pump(100);
    EXPECT_EQ(HintControl(), nullptr);
    EXPECT_EQ(ShownToolTipText(), u"");
    MoveTo(b);
    Pump(500);
    EXPECT_EQ(HintControl(), b);
    EXPECT_EQ(ShownToolTipText(), u"");
}

// A control that shows a tip of its own (moving onto it cancelled the hint
// before the control's tip came) keeps it.
TEST_F(Hints, ATipAControlShowsItselfOutlivesTheHintItReplaced)
{
    HintTimes() = THintTimes{10, 10, 60000};
    MoveTo(a);
    ASSERT_TRUE(WaitFor([] { return Shows(u"Open a document"); }));
    ShowToolTipText(POINT{300, 300}, u"The control's own");
    MoveTo(plain);
    Pump(100);
    EXPECT_EQ(HintControl(), nullptr);
    EXPECT_EQ(ShownToolTipText(), u"The control's own");
    // Cancelling a hint leaves this tip alone, as just checked, so the test has to remove it
    // itself.
    HideToolTipText();
}

TEST_F(Hints, AClickOrAKeyHidesTheHint)
{
    HintTimes() = THintTimes{10, 10, 60000};
    // The first round clicks the mouse, the second presses a key.
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        MoveTo(b);
        ASSERT_TRUE(WaitFor([] { return Shows(u"Save the document"); }));
        if (way == 0)
            SendMouse(b->Handle(), MouseAction::Press, 20, 20, VK_LBUTTON);
        else
            SendKey(b->Handle(), 'X', true, u"x");
        Pump(50);
        EXPECT_EQ(ShownToolTipText(), u"");
        EXPECT_EQ(HintControl(), nullptr);
        // Releases the button or key so that the next round or test does not start with it held
        // down.
        if (way == 0)
            SendMouse(b->Handle(), MouseAction::Release, 20, 20, VK_LBUTTON);
        else
            SendKey(b->Handle(), 'X', false);
        Pump(50);
        // Leaves b, so that the next move onto it counts as entering it again.
        MoveTo(plain);
        Pump(50);
    }
}

TEST_F(Hints, TheControlChangesNarrowsOrRefusesItsHint)
{
    HintTimes() = THintTimes{10, 10, 60000};
    a->Answer = [](THintInfo& i) {
        i.HintStr = u"Line " + std::u16string(1, char16_t(u'0' + i.CursorPos.y / 20));
        i.CursorRect = RECT{0, i.CursorPos.y / 20 * 20, 80, i.CursorPos.y / 20 * 20 + 20};
        return LRESULT(0);
    };
    MoveTo(a, 10, 5);
    ASSERT_TRUE(WaitFor([] { return Shows(u"Line 0"); }));
    MoveTo(a, 15, 15); // inside the rectangle: the hint stays
    Pump(100);
    EXPECT_EQ(a->Asked, 1);
    MoveTo(a, 10, 45);
    EXPECT_TRUE(WaitFor([] { return Shows(u"Line 2"); }));

    b->Answer = [](THintInfo&) { return LRESULT(1); };
    MoveTo(b);
    EXPECT_TRUE(WaitFor([this] { return b->Asked > 0; }));
    // Waits well past the pause of 10, so a refused hint that still appeared would be seen.
    Pump(50);
    EXPECT_EQ(ShownToolTipText(), u"");
}

TEST_F(Hints, AControlWithoutAWindowHasItsParentAnswer)
{
    HintTimes() = THintTimes{10, 10, 60000};
    auto* box = new Box(&form);
    box->SetParent(plain);
    // Covers 40 to 80 within its parent: a mouse at x = 10 is beside it and one at x = 50 is on
    // it.
    box->SetBounds(40, 0, 40, 60);
    // The tip takes the part before the bar, "Pictures".
    box->Hint = u"Pictures|long text the status bar would show";
    box->ShowHint = true;
    TControl* asked = nullptr;
    plain->Answer = [&](THintInfo& i) {
        asked = i.HintControl;
        return LRESULT(0);
    };
    MoveTo(plain, 10, 10); // beside the box: its parent shows no hint
    Pump(100);
    EXPECT_EQ(HintControl(), nullptr);
    MoveTo(plain, 50, 10);
    ASSERT_TRUE(WaitFor([] { return Shows(u"Pictures"); }));
    EXPECT_EQ(asked, box);
    // A control going while its hint waits is forgotten.
    HintTimes().ShortPause = 300;
    box->Hint = u"Other";
    // The changed text starts a new wait of 300, so 20 later the hint is still pending when the
    // box is deleted.
    MoveTo(plain, 55, 10);
    Pump(20);
    EXPECT_EQ(HintControl(), box);
    delete box;
    EXPECT_EQ(HintControl(), nullptr);
    // Longer than the pending 300, so a timer that survived the box would have fired by now.
    Pump(400);
    EXPECT_EQ(ShownToolTipText(), u"");
}

TEST_F(Hints, AControlsOwnWindowIsHiddenWhenTheHintGoes)
{
    HintTimes() = THintTimes{10, 10, 60000};
    int shown = 0, hidden = 0;
    a->Answer = [&](THintInfo& i) {
        ++shown;
        // Has the control asked again after 50, which is how the count reaches 2 without any mouse
        // movement. Being asked again must not call OnHide.
        i.ReshowTimeout = 50;
        i.OnHide = [&hidden] { ++hidden; };
        return LRESULT(1);
    };
    MoveTo(a);
    ASSERT_TRUE(WaitFor([&] { return shown >= 2; })) << "asked again";
    EXPECT_EQ(ShownToolTipText(), u"");
    EXPECT_EQ(hidden, 0);
    MoveTo(plain);
    EXPECT_TRUE(WaitFor([&] { return hidden == 1; }));
    // A control going takes its windows along: nothing is called.
    MoveTo(a);
    ASSERT_TRUE(WaitFor([&] { return shown >= 3; }));
    const int before = hidden;
    delete a;
    // The fixture's pointer would otherwise dangle; the form has already dropped the control from
    // those it owns.
    a = nullptr;
    EXPECT_EQ(hidden, before);
    EXPECT_EQ(HintControl(), nullptr);
}

TEST_F(Hints, AHintChangedUnderTheMouseShowsAgain)
{
    HintTimes() = THintTimes{10, 10, 60000};
    // The text depends on the height within one control: 10 gives "Heading 1" and 40 gives
    // "Normal". The mouse does not leave the control, so the changed text alone must bring the new
    // hint.
    a->OnMouseMove = [this](TObject*, TShiftState, int, int y) { a->Hint = y < 30 ? u"Heading 1" : u"Normal"; };
    MoveTo(a, 10, 10);
    ASSERT_TRUE(WaitFor([] { return Shows(u"Heading 1"); }));
    MoveTo(a, 10, 40);
    EXPECT_TRUE(WaitFor([] { return Shows(u"Normal"); }));
}

TEST(ToolTip, CarriageReturnsBreakLinesAndMarkupShowsAsText)
{
    ShowToolTipText(POINT{50, 50}, u"Modified.\r\rClick to <b>save</b>.");
    EXPECT_EQ(ShownToolTipText(), u"Modified.\r\rClick to <b>save</b>.");
    HideToolTipText();
    EXPECT_EQ(ShownToolTipText(), u"");
}

}

TEST_F(Hints, AControlWithAPauseOfItsOwnWaitsThatPause)
{
    HintTimes() = THintTimes{60000, 60000, 60000};
    // All the common times are 60000, so only this control's own pause of 30 can bring a hint
    // while WaitFor is waiting.
    SetHintPause(a, 30);
    MoveTo(a);
    EXPECT_TRUE(WaitFor([] { return Shows(u"Open a document"); }));
    CancelHint();
    // The others keep the usual pause.
    MoveTo(b);
    Pump(400);
    EXPECT_EQ(HintControl(), b);
    EXPECT_EQ(ShownToolTipText(), u"");
    // Back to the usual pause.
    SetHintPause(a, 0);
    CancelHint();
    MoveTo(a);
    // Far more than the former 30, so a hint would appear here if the control's own pause were
    // still in force.
    Pump(400);
    EXPECT_EQ(HintControl(), a);
    EXPECT_EQ(ShownToolTipText(), u"");
}
