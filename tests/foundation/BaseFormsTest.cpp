/*
 * Drives the base dialog and form classes through real window messages, clicks and keys, and
 * checks layout, modal results, help, commands and placement. ShowModal blocks until the dialog
 * closes, so modal tests queue their action with Later before calling it, and Pump lets queued
 * work run where no modal loop does. Hooks such as RunCommand and StatusBarHeight are global; the
 * fixture resets them before and after a test. The launch hook, the help manager and the main form
 * lie outside that reset, so the tests that set them clear them at their end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "tests/foundation/Later.h"
#include "tests/foundation/UserHome.h"
#include "foundation/BaseForms.h"
#include "foundation/Help.h"
#include "foundation/MsgBox.h"
#include "platform/App.h"
#include "platform/GuiTesting.h"
#include "platform/Input.h"
#include "platform/Launch.h"
#include "platform/SysMetrics.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Layout.h"

using namespace zrv::platform::testing;

using zrv::test::Later;

namespace {

class BaseForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::platform::EnsureApplication();
        // Lets the shared application object run again in case an earlier test in the process
        // terminated it.
        Application->ResumeAfterTerminate();
        BaseFormHooks() = TBaseFormHooks();
    }
    void TearDown() override { BaseFormHooks() = TBaseFormHooks(); }
};

TEST_F(BaseForms, ButtonRowPositions)
{
    struct Case {
        uint8_t set;
        std::vector<int> lefts; // OK, Apply, Cancel (-1 absent)
    };
    // Bit 1 stands for OK, 2 for Apply, 4 for Cancel. The row fills from the right: 300 - 8 - 74 =
    // 218 for the last button, then steps of 80 to 138 and 58. An absent button leaves no gap, so
    // with set 5 OK moves to 138.
    const Case cases[] = {{7, {58, 138, 218}}, {1, {218, -1, -1}}, {5, {138, -1, 218}}, {4, {-1, -1, 218}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.set));
        TForm f(nullptr);
        f.SetClientSize(300, 200);
        auto* row = new TDlgButtons(&f);
        row->ButtonSet = c.set;
        row->CreateButtons();
        TDlgButton* buttons[3] = {row->OkButton, row->ApplyButton, row->CancelButton};
        for (int i = 0; i < 3; ++i) {
            if (c.lefts[size_t(i)] < 0) {
                EXPECT_EQ(buttons[i], nullptr);
                continue;
            }
            ASSERT_NE(buttons[i], nullptr);
            EXPECT_EQ(buttons[i]->BoundsRect(), (RECT{c.lefts[size_t(i)], 170, c.lefts[size_t(i)] + 74, 192}));
            // Index names the button's role, not its place in the row: Cancel keeps 2 even when it
            // is alone.
            EXPECT_EQ(buttons[i]->Index, i);
        }
        if (row->OkButton) {
            EXPECT_EQ(row->OkButton->Caption(), u"OK");
            EXPECT_TRUE(row->OkButton->Default);
        }
        if (row->CancelButton) {
            EXPECT_EQ(row->CancelButton->Caption(), u"Cancel");
            EXPECT_TRUE(row->CancelButton->Cancel);
        }
        // Laying out again replaces the buttons.
        int before = f.ComponentCount();
        row->CreateButtons();
        EXPECT_EQ(f.ComponentCount(), before);
    }
}

TEST_F(BaseForms, LabelledControlsSitBesideOrBelowTheirLabelsAndTakeTheirAccessKeys)
{
    TStdDlgForm f(nullptr);
    auto* panel = new TPanel(&f);
    panel->SetParent(&f);
    auto* beside = new TEdit(&f);
    beside->SetParent(panel);
    auto* below = new TEdit(&f);
    below->SetParent(panel);
    TLayoutGrid grid(6);
    // The controls already have the panel as parent at this point, and the labels are expected to
    // end up in the same panel although no parent is passed.
    TLabel* besideLbl = f.AddLabelled(grid, u"&Width:", beside, 0, 0, 1, 1, 80);
    TLabel* belowLbl = f.AddLabelledAbove(grid, u"&Height:", below, 1, 0, 1, 1, 120, 0, false);
    // The panel takes the size the grid asks for before the grid is applied to it; the positions
    // checked below are set by Apply.
    const SIZE s = grid.SizeHint();
    panel->SetBounds(0, 0, s.cx, s.cy);
    grid.Apply(RECT{0, 0, s.cx, s.cy});

    for (auto [label, control] : {std::pair{besideLbl, beside}, std::pair{belowLbl, below}}) {
        EXPECT_EQ(label->Parent(), panel);
        EXPECT_EQ(label->FocusControl, control);
    }
    EXPECT_EQ(besideLbl->Caption(), u"&Width:");
    EXPECT_EQ(beside->Width(), 80);
    EXPECT_GE(beside->Left(), besideLbl->Left() + besideLbl->Width());
    // Only asks that the label starts above the control's bottom edge, so the two share a row
    // without needing equal tops.
    EXPECT_LT(besideLbl->Top(), beside->Top() + beside->Height());
    // Below: the label's row, then the control in the same column, at its own width.
    EXPECT_EQ(below->Left(), belowLbl->Left());
    EXPECT_GE(below->Top(), belowLbl->Top() + belowLbl->Height());
    EXPECT_GE(belowLbl->Top(), beside->Top() + beside->Height());
    EXPECT_EQ(below->Width(), 120);
}

// A dialog that counts the clicks of its row and may refuse the first Cancel.
class CountingDlg : public TStdDlgForm {
public:
    using TStdDlgForm::TStdDlgForm;
    // A click from a button other than Cancel counts in oks, so Apply would count there too;
    // others is for senders that are not row buttons.
    int cancels = 0, oks = 0, others = 0;
    int refuseCancels = 0;
    void ButtonRowClick(TObject* sender) override
    {
        // The base handler runs first, so that the mrNone set below for a refused Cancel is the
        // last word on ModalResult.
        TStdDlgForm::ButtonRowClick(sender);
        auto* b = dynamic_cast<TDlgButton*>(sender);
        if (!b) {
            ++others;
            return;
        }
        if (b->Index == 2) {
            ++cancels;
            if (refuseCancels > 0) {
                --refuseCancels;
                ModalResult = mrNone;
            }
        } else
            ++oks;
    }
};

TEST_F(BaseForms, CancelRunsOnceWhicheverWayTheDialogCloses)
{
    struct Case {
        const char* name;
        std::function<void(CountingDlg&)> close;
        int cancels;
    };
    const Case cases[] = {
        {"close box", [](CountingDlg& d) { SendClose(d.Handle()); }, 1},
        {"Escape", [](CountingDlg& d) { SendKey(d.Handle(), VK_ESCAPE, true); }, 1},
        {"Cancel button", [](CountingDlg& d) { d.Buttons()->CancelButton->Click(); }, 1},
        {"Close()", [](CountingDlg& d) { d.Close(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingDlg d(nullptr);
        // Capturing c and d by reference is fine here: ShowModal returns only after the close has
        // run, with both still in scope.
        Later(&d, [&] { c.close(d); });
        EXPECT_EQ(d.ShowModal(), mrCancel);
        // Exactly one: a close path that reached the Cancel handler both by the message and again
        // on closing would count two.
        EXPECT_EQ(d.cancels, c.cancels);
        EXPECT_EQ(d.oks, 0);
    }
}

TEST_F(BaseForms, RefusedCancelKeepsTheDialogOpenAndRunsAgainNextTime)
{
    CountingDlg d(nullptr);
    d.refuseCancels = 1;
    // The modal loop looks at the result between event passes, so the refused
    // close may show only after the next timer: wait for it, within bounds.
    int tries = 0;
    // Looks again by queuing itself until the first Cancel has been counted. At the 300th look it
    // goes on regardless, so a close that never arrives shows up as failed expectations. It
    // captures itself by reference and so has to outlive the modal loop.
    std::function<void()> second = [&] {
        if (d.cancels == 0 && ++tries < 300) {
            Later(&d, second);
            return;
        }
        EXPECT_TRUE(IsWindowVisible(d.Handle()));
        EXPECT_EQ(d.cancels, 1);
        SendClose(d.Handle());
    };
    Later(&d, [&] {
        SendClose(d.Handle());
        Later(&d, second);
    });
    EXPECT_EQ(d.ShowModal(), mrCancel);
    // One refused Cancel and one accepted: the second close must run the handler anew, not reuse
    // the first outcome.
    EXPECT_EQ(d.cancels, 2);
}

TEST_F(BaseForms, OkAndOtherSendersOfTheRow)
{
    CountingDlg d(nullptr);
    Later(&d, [&] { d.ButtonRowClick(&d); }); // Enter routed with the form as sender
    EXPECT_EQ(d.ShowModal(), mrOk);
    EXPECT_EQ(d.others, 1);
    EXPECT_EQ(d.cancels, 0);
    Later(&d, [&] { d.Buttons()->OkButton->Click(); });
    // The same dialog is shown a second time, so the result of the first round must not carry
    // over. oks is 1 because the first round came from the form and went into others.
    EXPECT_EQ(d.ShowModal(), mrOk);
    EXPECT_EQ(d.oks, 1);
    EXPECT_EQ(d.Buttons()->LastPressed, 0);
}

TEST_F(BaseForms, PopupReleasesItselfWhenDeactivatedOrModesCancelled)
{
    for (UINT how : {WM_ACTIVATE, WM_CANCELMODE}) {
        SCOPED_TRACE(how);
        bool destroyed = false;
        // There is no delete: the popup frees itself, and p must not be used after Pump.
        auto* p = new TPopupStayOnTopForm(nullptr);
        p->OnDestroy = [&](TObject*) { destroyed = true; };
        p->Show();
        SendMessageW(p->Handle(), how, how == WM_ACTIVATE ? WA_INACTIVE : 0, 0);
        // The release is deferred: the form still exists when its message handler returns and goes
        // away once the queue is pumped. Freeing it at once would pull the object from under the
        // running handler.
        EXPECT_FALSE(destroyed);
        Pump();
        EXPECT_TRUE(destroyed);
    }
}

TEST_F(BaseForms, ClipboardMessagesBecomeCommands)
{
    // Static, so that the lambda can reach it without a capture. It keeps its contents if the test
    // is repeated in one process, hence the clear.
    static std::vector<int> ran;
    ran.clear();
    BaseFormHooks().RunCommand = [](int id) {
        ran.push_back(id);
        return true;
    };
    TCommandForm f(nullptr);
    struct Case {
        UINT msg;
        LRESULT result;
    };
    // The first four messages return 1 when the hook has run the command; the last one is no
    // clipboard message, returns 0 and must add nothing to the list.
    for (Case c : {Case{WM_CUT, 1}, Case{WM_COPY, 1}, Case{WM_PASTE, 1}, Case{WM_CLEAR, 1}, Case{WM_USER + 5, 0}})
        EXPECT_EQ(SendMessageW(f.Handle(), c.msg, 0, 0), c.result) << c.msg;
    EXPECT_EQ(ran, (std::vector<int>{3420, 3340, 3360, 3200}));
}

TEST_F(BaseForms, HelpTopicAndContextHelpCommand)
{
    zrv::test::FreshUserHome();
    static std::vector<std::string> opened;
    opened.clear();
    zrv::platform::SetLaunchHook([](const std::vector<std::string>& argv) {
        opened.push_back(argv.back());
        return 0;
    });
    static int64_t now = 0;
    // Drops any existing manager, so the clock is set on a new one with no earlier help request to
    // debounce against.
    FreeHelpManager();
    GetHelpManager()->Clock = [] { return now; };
    TFormEx f(nullptr);
    EXPECT_FALSE(f.BorderIcons & biHelp);
    SendMessageW(f.Handle(), WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
    EXPECT_TRUE(opened.empty());
    f.SetHelpTopic(9000);
    EXPECT_TRUE(f.BorderIcons & biHelp);
    // Windows uses the low four bits of a WM_SYSCOMMAND parameter itself, so the form has to mask
    // them off before comparing; the 3 checks that.
    SendMessageW(f.Handle(), WM_SYSCOMMAND, SC_CONTEXTHELP | 3, 0);
    // Moves the fake clock on by the debounce time; without it the F1 request would count as a
    // repeat of the first and open nothing.
    now += HelpDebounceMs;
    // F1 in the dialog asks it for its help.
    f.Perform(WM_KEYDOWN, VK_F1, 1);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0].find("/help/_font_format.htm"), std::string::npos) << opened[0];
    EXPECT_EQ(opened[1], opened[0]);
    f.SetHelpTopic(0);
    EXPECT_FALSE(f.BorderIcons & biHelp);
    zrv::platform::SetLaunchHook(nullptr);
    FreeHelpManager();
}

TEST_F(BaseForms, ShownFormHidesKeyboardCuesUntilAltIsPressed)
{
    TFormEx f(nullptr);
    TForm plain(nullptr);
    // The last input was the mouse.
    plain.Show();
    // The click has to come before f is shown: the form takes its initial cue state from the kind
    // of input that came last.
    SendMouse(plain.Handle(), MouseAction::Press, 2, 2, VK_LBUTTON);
    SendMouse(plain.Handle(), MouseAction::Release, 2, 2, VK_LBUTTON);
    Pump();
    f.Show();
    Pump();
    EXPECT_EQ(SendMessageW(f.Handle(), WM_QUERYUISTATE, 0, 0), UISF_HIDEFOCUS | UISF_HIDEACCEL);
    EXPECT_FALSE(StyleUnderlinesAccessKeys(f.Handle()));
    EXPECT_FALSE(StyleDrawsFocusRect(f.Handle()));
    EXPECT_EQ(SendMessageW(plain.Handle(), WM_QUERYUISTATE, 0, 0), 0);
    // Alt brings back the access key underlines alone; the focus rectangle stays hidden.
    SendKey(f.Handle(), VK_MENU, true);
    SendKey(f.Handle(), VK_MENU, false);
    Pump();
    EXPECT_TRUE(StyleUnderlinesAccessKeys(f.Handle()));
    EXPECT_FALSE(StyleDrawsFocusRect(f.Handle()));
    f.Hide();
    plain.Hide();
}

TEST_F(BaseForms, NumberEditsValidatedFirstInvalidReports)
{
    // Both a component and a number edit, so the form can find it among the components it owns.
    // The counter is a reference shared by the fakes and shows how many were asked.
    struct Fake : TComponent, INumberEdit {
        Fake(TComponent* o, bool ok, int& asked) : TComponent(o), FOk(ok), FAsked(asked) {}
        bool ValidateValue() override
        {
            ++FAsked;
            return FOk;
        }
        bool FOk;
        int& FAsked;
    };
    TFormEx f(nullptr);
    int asked = 0;
    new Fake(&f, true, asked);
    EXPECT_TRUE(f.ValidateNumberEdits());
    new Fake(&f, false, asked);
    new Fake(&f, false, asked);
    // Reset so that the next pass is counted alone: the valid one and the first invalid one make
    // 2, and the third is not reached.
    asked = 0;
    EXPECT_FALSE(f.ValidateNumberEdits());
    EXPECT_EQ(asked, 2); // stops at the first invalid one
}

TEST(ScreenPlacement, AutoHideEdgesAndWorkArea)
{
    struct Case {
        TTaskbarEdge edge;
        RECT expected;
    };
    // Left and top expect a pixel off both opposite sides, such as 11 and 299 for left, while
    // right and bottom lose one on their own side alone.
    const Case cases[] = {{tbeNone, {10, 20, 300, 200}},
                          {tbeLeft, {11, 20, 299, 200}},
                          {tbeTop, {10, 21, 300, 199}},
                          {tbeRight, {10, 20, 299, 200}},
                          {tbeBottom, {10, 20, 300, 199}}};
    for (const Case& c : cases) {
        RECT r{10, 20, 300, 200};
        ReserveAutoHideTaskbarEdge(r, c.edge);
        EXPECT_EQ(r, c.expected) << c.edge;
    }
    RECT wa = GetMainMonitorWorkArea();
    RECT primary;
    GetWorkArea(&primary);
    // The work area depends on the machine, so two ways of asking for it are compared instead of
    // fixed numbers.
    EXPECT_EQ(wa, primary);
    EXPECT_GE(GetNonWorkAreaHeight(), 0);
}

TEST_F(BaseForms, FloatingFormPlacedOnceOverTheMainWindow)
{
    TForm main(nullptr);
    main.SetBounds(100, 100, 600, 400);
    main.Show();
    SetMainForm(&main);
    BaseFormHooks().StatusBarHeight = [] { return 20; };
    TFloatingNonModalForm f(nullptr);
    f.SetBounds(0, 0, 200, 50);
    f.RowOffset = 2;
    f.ShowFloating(true);
    EXPECT_TRUE(f.Placed);
    // 200 centres the form: (600 - 200) / 2. In the next check 40 is RowOffset 2 times the status
    // bar height 20, and 50 is the form's own height.
    EXPECT_EQ(f.Left(), main.Left() + 200);
    EXPECT_EQ(f.Top(), main.Top() + 400 - 40 - 50);
    f.Hide();
    f.SetBounds(5, 6, 200, 50);
    f.ShowFloating(true);
    EXPECT_EQ(f.Left(), 5); // kept where it was moved
    // main is a local variable, so the global reference to it is cleared before it goes out of
    // scope.
    SetMainForm(nullptr);
}

}
