/*
 * Drives the form and control library through real windows and checks what a program using it
 * would notice: ownership, modal results, focus, layout, painting and keyboard cues. Tests build a
 * form, act through methods or synthetic input, and call Pump to let queued messages run before
 * they look at the outcome. Because ShowModal blocks its caller, modal tests plant their action
 * beforehand with WhenShown, and a timer on the form runs it inside the modal loop. Controls are
 * created with new and handed to an owner or parent, so destroying the form frees them. The tests
 * that replace the application's main form put the earlier one back before deleting their own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/App.h"
#include "platform/DC.h"
#include "platform/GuiTesting.h"
#include "platform/Input.h"
#include "platform/Mdi.h"
#include "platform/Unicode.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Layout.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/GuiFixture.h"

using namespace zrv::platform::testing;

namespace {

// Counts its own destruction so tests see who frees what.
class Tracked : public TComponent {
public:
    // The log is held by reference, so the vector must outlive each component that writes to it.
    Tracked(TComponent* owner, std::vector<std::string>& log, std::string name)
        : TComponent(owner), FLog(log), FName(std::move(name))
    {
    }
    // Runs ahead of the base destructor, which is what frees the owned components. That is why a
    // Tracked writes its own name before the names of those it owns.
    ~Tracked() override { FLog.push_back(FName); }

private:
    std::vector<std::string>& FLog;
    std::string FName;
};

// Deleting b by hand logs "b" first. Root then frees last to first: c, which logs "c" and in turn
// frees "c1", and finally "a".
TEST(Component, OwnerFreesOwnedLastFirstAndFreedOnesLeave)
{
    std::vector<std::string> log;
    auto* root = new TComponent(nullptr);
    new Tracked(root, log, "a");
    auto* b = new Tracked(root, log, "b");
    auto* c = new Tracked(root, log, "c");
    // Owned by c, not by root, so it does not count towards root: once b is gone, a and c make the
    // expected 2.
    new Tracked(c, log, "c1");
    b->Name = u"Second";
    // Names are matched without regard to case: "Second" answers to "SECOND".
    EXPECT_EQ(root->FindComponent(u"SECOND"), b);
    delete b; // leaves the owner's list
    EXPECT_EQ(root->ComponentCount(), 2);
    EXPECT_EQ(root->FindComponent(u"second"), nullptr);
    delete root;
    // An owner's own destructor runs before it frees what it owns.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "c", "c1", "a"}));
}

// A small modal dialog with an edit, a default OK button and a Cancel button, each button counting
// its clicks. The click handlers capture this, so a Dialog must stay where it was built and not be
// copied or moved.
struct Dialog {
    TForm* form;
    TEdit* edit;
    TButton* ok;
    TButton* cancel;
    int okClicks = 0, cancelClicks = 0;

    Dialog()
    {
        form = new TForm(nullptr);
        form->BorderStyle = bsDialog;
        form->Position = poScreenCenter;
        form->SetBounds(0, 0, 300, 120);
        edit = new TEdit(form);
        edit->SetParent(form);
        edit->SetBounds(8, 8, 200, 21);
        ok = new TButton(form);
        ok->SetParent(form);
        ok->SetCaption(u"OK");
        ok->Default = true;
        // Pressing the button hands this value to the form as its ModalResult, which ends the
        // modal loop and becomes the return value of ShowModal.
        ok->ModalResult = mrOk;
        ok->SetBounds(120, 80, 75, 25);
        ok->OnClick = [this](TObject*) { ++okClicks; };
        cancel = new TButton(form);
        cancel->SetParent(form);
        cancel->SetCaption(u"Cancel");
        // Makes Escape press this button, as Default above makes Enter press OK.
        cancel->Cancel = true;
        cancel->ModalResult = mrCancel;
        cancel->SetBounds(200, 80, 75, 25);
        cancel->OnClick = [this](TObject*) { ++cancelClicks; };
    }
    // The form owns the edit, the buttons and the timers that WhenShown adds, so this one delete
    // frees them all.
    ~Dialog() { delete form; }
};

// Runs action from the modal loop once the form shows.
void WhenShown(TForm* form, std::function<void()> action)
{
    // The form owns the timer, so nobody else has to delete it. The action is copied into the
    // handler, but whatever it captured by reference must live until ShowModal returns.
    auto* t = new TTimer(form);
    t->SetInterval(1);
    t->SetOnTimer([t, action](TObject*) {
        // Stopped before the action runs: an action may pump messages itself, and a timer of 1 ms
        // still running would then start it a second time.
        t->SetEnabled(false);
        action();
    });
}

// Each way of leaving the dialog must give the right result and click the right button exactly
// once. The close box also yields mrCancel, but without clicking the Cancel button, so both
// counters stay at 0.
TEST(Forms, ModalButtonsEnterEscapeAndClose)
{
    struct Case {
        const char* name;
        std::function<void(Dialog&)> act;
        int result, ok, cancel;
    };
    const Case cases[] = {
        {"click OK", [](Dialog& d) { d.ok->Click(); }, mrOk, 1, 0},
        {"Enter presses the default", [](Dialog& d) { SendKey(d.form->Handle(), VK_RETURN, true); }, mrOk, 1, 0},
        {"Escape presses cancel", [](Dialog& d) { SendKey(d.form->Handle(), VK_ESCAPE, true); }, mrCancel, 0, 1},
        {"close box", [](Dialog& d) { SendClose(d.form->Handle()); }, mrCancel, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case starts both counters at 0 and leaves no ModalResult from the
        // case before.
        Dialog d;
        WhenShown(d.form, [&] { c.act(d); });
        EXPECT_EQ(d.form->ShowModal(), c.result);
        EXPECT_EQ(d.okClicks, c.ok);
        EXPECT_EQ(d.cancelClicks, c.cancel);
        // The form object outlives ShowModal, so its handle can still be asked whether the window
        // was hidden.
        EXPECT_FALSE(IsWindowVisible(d.form->Handle()));
    }
}

// A button's access key answers a modal dialog: with Alt anywhere, alone
// on a button; in an edit the letter is typed.
TEST(Forms, AccessKeysPressTheirButtons)
{
    // The edit field holds the text expected in the edit afterwards, which tells a key taken as a
    // command from one that was typed.
    struct Case {
        const char* name;
        std::function<void(Dialog&, TButton* no)> act;
        int result, noClicks;
        const char16_t* edit;
    };
    const Case cases[] = {
        {"Alt+N on the form", [](Dialog& d, TButton*) { SendKey(d.form->Handle(), 'N', true, u"n", ModAlt); }, mrNo, 1,
         u""},
        {"N on a focused button",
         [](Dialog& d, TButton*) {
             // The focus goes to OK, not to No, so the bare letter has to find another button than
             // the one that receives it.
             d.ok->SetFocus();
             SendKeyToControl(d.ok->Handle(), 'N', true, u"n");
         },
         mrNo, 1, u""},
        {"Alt+N from the edit",
         [](Dialog& d, TButton*) {
             d.edit->SetFocus();
             SendKeyToControl(d.edit->Handle(), 'N', true, u"n", ModAlt);
         },
         mrNo, 1, u""},
        {"N in the edit is typed",
         [](Dialog& d, TButton*) {
             d.edit->SetFocus();
             SendKeyToControl(d.edit->Handle(), 'N', true, u"n");
         },
         mrCancel, 0, u"n"},
        {"a disabled button stays",
         [](Dialog& d, TButton* no) {
             // With its button disabled, Alt+N must do nothing at all: no click, no text in the
             // edit, and the dialog is left for Cancel to end with mrCancel.
             no->SetEnabled(false);
             SendKey(d.form->Handle(), 'N', true, u"n", ModAlt);
         },
         mrCancel, 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zrv::platform::ResetInputState(); // no Alt left held by the case before
        Dialog d;
        auto* no = new TButton(d.form);
        no->SetParent(d.form);
        // The ampersand marks N as the access key that all the cases press.
        no->SetCaption(u"&No");
        no->ModalResult = mrNo;
        // Spans 40 to 115 across, clear of OK, which starts at 120.
        no->SetBounds(40, 80, 75, 25);
        int noClicks = 0;
        no->OnClick = [&](TObject*) { ++noClicks; };
        WhenShown(d.form, [&] {
            c.act(d, no);
            // Lets the key travel through the message queue before ModalResult is read. Without
            // this pass the check below could see mrNone and click Cancel although the key was
            // about to press No.
            Pump();
            // A key that pressed nothing leaves the dialog to Cancel.
            if (d.form->ModalResult == mrNone)
                d.cancel->Click();
        });
        EXPECT_EQ(d.form->ShowModal(), c.result);
        EXPECT_EQ(noClicks, c.noClicks);
        // Readable after the modal loop has ended because the form lives until d goes out of
        // scope.
        EXPECT_EQ(d.edit->Text(), c.edit);
    }
}

// The form is asked twice. The first close is refused and must leave the dialog open with its
// result cleared; the second is allowed and decides what ShowModal returns.
TEST(Forms, CloseQueryKeepsModalFormOpenUntilAllowed)
{
    Dialog d;
    int asked = 0;
    d.form->OnCloseQuery = [&](TObject*, bool& can) {
        ++asked;
        // The first question gives 1 > 1, which is false and refuses; the second gives 2 > 1 and
        // allows the close.
        can = asked > 1;
    };
    // Starts at a value other than the expected caHide, so the final check fails if OnClose is not
    // raised.
    TCloseAction seen = caNone;
    d.form->OnClose = [&](TObject*, TCloseAction& a) { seen = a; };
    WhenShown(d.form, [&] {
        d.ok->Click(); // refused
        // The refusal is looked at from a later pass of the modal loop, once this handler has
        // returned and the loop has dealt with the first result.
        auto* again = new TTimer(d.form);
        again->SetInterval(1);
        // The timer pointer is captured by value because the local variable holding it is gone by
        // the time the timer fires.
        again->SetOnTimer([&, again](TObject*) {
            again->SetEnabled(false);
            EXPECT_TRUE(IsWindowVisible(d.form->Handle()));
            // A refused close has to reset the result. If mrOk stayed behind, the loop would have
            // reason to try closing again without any user action.
            EXPECT_EQ(d.form->ModalResult, mrNone);
            // Pressing the other button shows which attempt counted: the result must be mrCancel,
            // not the mrOk that was refused.
            d.cancel->Click();
        });
    });
    EXPECT_EQ(d.form->ShowModal(), mrCancel);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(seen, caHide);
}

// A form already on screen cannot be turned into a modal one; the call must report this by
// throwing instead of entering a loop.
TEST(Forms, ShowModalOfVisibleFormThrows)
{
    Dialog d;
    d.form->Show();
    EXPECT_THROW(d.form->ShowModal(), std::logic_error);
}

TEST(Forms, CloseWithCaFreeReleasesOnNextPass)
{
    bool destroyed = false;
    // Allocated with new and not deleted here, because caFree makes the form delete itself. After
    // the Pump below, f must not be used again.
    auto* f = new TForm(nullptr);
    f->OnDestroy = [&](TObject*) { destroyed = true; };
    f->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
    f->Show();
    f->Close();
    EXPECT_FALSE(destroyed); // still usable by the caller
    // The release was put off by Close and happens while messages are processed, so a caller can
    // still touch the form after Close returns.
    Pump();
    EXPECT_TRUE(destroyed);
}

TEST(Forms, ScreenCentreAndOwnerCentre)
{
    // The work area need not begin at 0, for instance beside a docked panel, so the expected
    // positions below add its left and top.
    RECT area = Screen->WorkAreaRect();
    TForm owner(nullptr);
    owner.SetBounds(area.left + 10, area.top + 10, 400, 300);
    owner.Show();
    auto* f = new TForm(&owner);
    f->SetBounds(0, 0, 200, 100);
    f->Position = poOwnerFormCenter;
    f->Show();
    // Half of what is left over on each side: (400 - 200) / 2 = 100 across and (300 - 100) / 2 =
    // 100 down.
    EXPECT_EQ(f->Left(), owner.Left() + 100);
    EXPECT_EQ(f->Top(), owner.Top() + 100);
    TForm s(nullptr);
    s.SetBounds(0, 0, 200, 100);
    s.Position = poScreenCenter;
    s.Show();
    // With a work area from 0 to 1920, for example, the left edge would be (1920 - 200) / 2 = 860.
    EXPECT_EQ(s.Left(), area.left + (area.right - area.left - 200) / 2);
    EXPECT_EQ(s.Top(), area.top + (area.bottom - area.top - 100) / 2);
}

// A border the user cannot drag does not keep the program from sizing the
// window: a pop-up reused for contents of another size, or a dialog that
// grows, takes each new size, shown or hidden when it is given.
TEST(Forms, TheProgramResizesWindowsOfEveryBorderStyle)
{
    // Pairs a border style with whether the form is hidden while it gets its new size. The
    // borderless style is tried both ways.
    struct Case {
        TFormBorderStyle style;
        bool hiddenBetween;
    } cases[] = {{bsNone, true}, {bsNone, false}, {bsDialog, true}, {bsSingle, false}, {bsSizeable, true}};
    for (const Case& c : cases) {
        // Packs both fields into one number for the failure message: the last digit is the hidden
        // flag and the digits before it are the style.
        SCOPED_TRACE(int(c.style) * 10 + int(c.hiddenBetween));
        TForm f(nullptr);
        f.BorderStyle = c.style;
        f.SetBounds(10, 10, 256, 24);
        f.Show();
        Pump();
        // From 256 by 24 the window first becomes narrower and much taller, then smaller in both
        // directions, so a size fixed at the first showing would be caught either way.
        for (SIZE size : {SIZE{202, 182}, SIZE{120, 40}}) {
            if (c.hiddenBetween)
                f.Hide();
            f.SetBounds(20, 30, size.cx, size.cy);
            // Brings the form back if it was hidden; in the other cases it is already visible and
            // the call leaves it so.
            f.Show();
            Pump();
            RECT r{};
            GetClientRect(f.Handle(), &r);
            // A client rectangle starts at 0, 0, so right and bottom are its width and height.
            // They must equal the size given to SetBounds, whatever the border style.
            EXPECT_EQ(r.right, size.cx);
            EXPECT_EQ(r.bottom, size.cy);
        }
    }
}

// Top and bottom panels take their strips at full width, and the client panel gets what remains
// between them.
TEST(Controls, AlignPlacesChildrenInOrder)
{
    TForm f(nullptr);
    f.SetBounds(0, 0, 300, 200);
    f.Show();
    auto* top = new TPanel(&f);
    top->SetParent(&f);
    top->SetHeight(30);
    top->Align = alTop;
    auto* bottom = new TPanel(&f);
    bottom->SetParent(&f);
    bottom->SetHeight(20);
    bottom->Align = alBottom;
    auto* client = new TPanel(&f);
    client->SetParent(&f);
    client->Align = alClient;
    // Lays the children out with the alignments just assigned, so that their bounds can be read
    // without waiting for a message pass.
    f.Realign();
    int w = f.ClientWidth(), h = f.ClientHeight();
    EXPECT_EQ(top->BoundsRect(), (RECT{0, 0, w, 30}));
    EXPECT_EQ(bottom->BoundsRect(), (RECT{0, h - 20, w, h}));
    EXPECT_EQ(client->BoundsRect(), (RECT{0, 30, w, h - 20}));
    // Changing the size must lay the children out again without another Realign: the client panel
    // then ends at 250 - 20 = 230.
    f.SetClientSize(400, 250);
    EXPECT_EQ(client->BoundsRect(), (RECT{0, 30, 400, 230}));
}

// Ownership and parenthood differ here: keeper owns both controls, while the form is the panel's
// parent and the panel the button's. Destroying the form must free the whole chain and also take
// both out of keeper's list, or keeper would later delete them a second time.
TEST(Controls, ChildControlsFreedWithParentEvenWhenOwnedElsewhere)
{
    std::vector<std::string> log;
    // Declared outside the inner block so that it outlives the form and its count can be read
    // afterwards.
    TComponent keeper(nullptr);
    bool gone = false;
    {
        TForm f(nullptr);
        auto* p = new TPanel(&keeper); // owned by keeper, parented on the form
        p->SetParent(&f);
        auto* b = new TButton(&keeper);
        b->SetParent(p);
        // Set only by a click, so the last check proves that tearing the controls down raises no
        // OnClick.
        b->OnClick = [&](TObject*) { gone = true; };
        f.Show();
        EXPECT_EQ(keeper.ComponentCount(), 2);
    }
    EXPECT_EQ(keeper.ComponentCount(), 0);
    EXPECT_FALSE(gone);
}

TEST(Controls, EditChangeAndKeyEvents)
{
    TForm f(nullptr);
    auto* e = new TEdit(&f);
    e->SetParent(&f);
    int changes = 0;
    e->OnChange = [&](TObject*) { ++changes; };
    std::vector<WORD> keys;
    // The key arrives by reference; a handler that sets it to 0 keeps the edit from acting on it.
    e->OnKeyDown = [&](TObject*, WORD& k, TShiftState) {
        keys.push_back(k);
        if (k == 'X')
            k = 0; // eaten
    };
    e->OnKeyPress = [&](TObject*, char16_t& c) {
        if (c == u'b')
            c = 0;
    };
    f.Show();
    // Text assigned by the program raises OnChange once but does not count as a user's edit, so
    // Modified stays false.
    e->SetText(u"abc");
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(e->Modified);
    // Text set from code shows from its start.
    EXPECT_EQ(e->SelStart(), 0);
    e->SetFocus();
    Pump();
    e->SetSelStart(3);
    // Hands the message to the control directly instead of queuing it, so the key is recorded by
    // the time the next line looks.
    e->Perform(WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(keys, (std::vector<WORD>{'A'}));
    e->SelectAll();
    EXPECT_EQ(e->SelLength(), 3);
    EXPECT_EQ(e->SelText(), u"abc");
    // Replacing the selection, here the whole text, counts as editing, in contrast to SetText
    // above, and therefore sets Modified.
    e->SetSelText(u"xyz");
    EXPECT_EQ(e->Text(), u"xyz");
    EXPECT_TRUE(e->Modified);
}

TEST(Controls, AModifierLetGoOverAnEditLeavesTheKeyTable)
{
    TForm f(nullptr);
    auto* e = new TEdit(&f);
    e->SetParent(&f);
    f.Show();
    e->SetFocus();
    Pump();
    // As the X server tells them: the modifiers held before the key.
    SendKeyToControl(e->Handle(), VK_CONTROL, true);
    Pump();
    // The high bit of the key state is set while the key is down.
    EXPECT_TRUE(GetKeyState(VK_CONTROL) & 0x8000);
    // The release still carries ModCtrl, since the modifiers describe the moment before the event.
    // The key table has to follow the released key itself; going by the modifiers would leave Ctrl
    // held.
    SendKeyToControl(e->Handle(), VK_CONTROL, false, {}, ModCtrl);
    Pump();
    EXPECT_FALSE(GetKeyState(VK_CONTROL) & 0x8000);
}

// Text set before the form has a window shows from its start once it has one,
// as the system's edit does (a dialog's long read-only folder path).
TEST(Controls, EditTextSetBeforeShowingShowsFromItsStart)
{
    TForm f(nullptr);
    auto* e = new TEdit(&f);
    e->SetParent(&f);
    e->SetText(u"/home/user/Documents/a folder with a long name/and another one/");
    f.Show();
    Pump();
    EXPECT_EQ(e->SelStart(), 0);
    // Limiting the length afterwards leaves the cursor where it was.
    e->SetSelStart(5);
    e->SetMaxLength(100);
    EXPECT_EQ(e->SelStart(), 5);
}

// An edit that the program (or the keyboard) gives the focus selects its whole
// text, so that typing replaces it: "Start at" focuses its number "1", and
// typing 5 makes it 5, not 15. Its start stays in view.
TEST(Controls, AnEditGivenTheFocusSelectsItsTextForTyping)
{
    TForm f(nullptr);
    // A second edit gives the form another control that can hold the focus before number is given
    // it.
    auto* first = new TEdit(&f);
    first->SetParent(&f);
    auto* number = new TEdit(&f);
    number->SetParent(&f);
    number->SetTop(30);
    f.Show();
    Pump();
    number->SetText(u"1");
    number->SetFocus();
    Pump();
    EXPECT_EQ(number->SelStart(), 0);
    // The whole text is one character long, so a start of 0 and a length of 1 mean everything is
    // selected, and the 5 typed next replaces it.
    EXPECT_EQ(number->SelLength(), 1);
    SendKeyToControl(number->Handle(), '5', true, u"5");
    SendKeyToControl(number->Handle(), '5', false);
    Pump();
    EXPECT_EQ(number->Text(), u"5");
}

TEST(Controls, TimerFiresUntilDisabled)
{
    TComponent owner(nullptr);
    auto* t = new TTimer(&owner);
    int fired = 0;
    t->SetInterval(1);
    t->SetOnTimer([&](TObject*) {
        // The timer is switched off from within its own handler, at the third firing.
        if (++fired == 3)
            t->SetEnabled(false);
    });
    // Waits in steps of 20 for at most 20 rounds and stops early once three firings are in, so a
    // timer that does not fire fails the test instead of hanging it.
    for (int i = 0; i < 20 && fired < 3; ++i)
        Pump(20);
    // Extra time in which a timer of 1 ms that was not really stopped would fire again and push
    // the count past 3.
    Pump(40);
    EXPECT_EQ(fired, 3);
}

TEST(Controls, LabelAccessCharAndRadioGroups)
{
    TForm f(nullptr);
    auto* l = new TLabel(&f);
    l->SetParent(&f);
    l->SetCaption(u"a & b");
    // Without DT_NOPREFIX the ampersand is read as an access key mark; with it, as happens once
    // ShowAccelChar is off, it is drawn as a plain character.
    EXPECT_EQ(l->DrawTextFlags() & DT_NOPREFIX, 0u);
    l->ShowAccelChar = false;
    EXPECT_NE(l->DrawTextFlags() & DT_NOPREFIX, 0u);
    EXPECT_GT(l->Width(), 0);

    auto* r1 = new TRadioButton(&f);
    r1->SetParent(&f);
    auto* r2 = new TRadioButton(&f);
    r2->SetParent(&f);
    // Both buttons share a parent and so form one group, in which checking the second clears the
    // first.
    r1->SetChecked(true);
    r2->SetChecked(true);
    EXPECT_FALSE(r1->Checked());
    EXPECT_TRUE(r2->Checked());
}

TEST(Controls, CheckBoxStateRaisesClick)
{
    TForm f(nullptr);
    auto* c = new TCheckBox(&f);
    c->SetParent(&f);
    int clicks = 0;
    c->OnClick = [&](TObject*) { ++clicks; };
    c->SetChecked(true);
    // The state is already true, so this call changes nothing and must not raise a second click.
    c->SetChecked(true);
    EXPECT_TRUE(c->Checked());
    EXPECT_EQ(clicks, 1);
}

TEST(Controls, CheckAndRadioCaptionsTakeTheFontColour)
{
    TForm f(nullptr);
    f.SetBounds(0, 0, 240, 120);
    auto* check = new TCheckBox(&f);
    auto* radio = new TRadioButton(&f);
    // The casts give both pointers one type, which the braced list needs.
    for (TButtonControl* c : {static_cast<TButtonControl*>(check), static_cast<TButtonControl*>(radio)}) {
        c->SetParent(&f);
        c->SetCaption(u"Mmmm Wwww");
    }
    check->SetBounds(8, 8, 200, 24);
    radio->SetBounds(8, 48, 200, 24);
    // Written as 0xRRGGBB for the pixel count, whereas RGB builds a value with red in the low
    // byte: RGB(0xE0, 0, 0) is 0x0000E0.
    constexpr uint32_t Red = 0xE00000;
    // Before the window exists, and after it shows.
    check->Font()->SetColor(TColor(RGB(0xE0, 0, 0)));
    f.Show();
    Pump();
    // Both areas start at 30, which is 22 to the right of the controls' left edge at 8, to leave
    // out the box or circle and count only caption pixels. The other edges are those of the
    // controls: 8 + 200 = 208 and 8 + 24 = 32.
    const RECT checkArea{30, 8, 208, 32}, radioArea{30, 48, 208, 72};
    EXPECT_GT(CountPixelsNear(f.Handle(), checkArea, Red, 40), 10);
    EXPECT_EQ(CountPixelsNear(f.Handle(), radioArea, Red, 40), 0);
    // The colours change places on a visible form, so each control must repaint: one has to gain
    // the red and the other has to lose it.
    radio->Font()->SetColor(TColor(RGB(0xE0, 0, 0)));
    check->Font()->SetColor(clWindowText);
    Pump();
    EXPECT_GT(CountPixelsNear(f.Handle(), radioArea, Red, 40), 10);
    EXPECT_EQ(CountPixelsNear(f.Handle(), checkArea, Red, 40), 0);
}

// A CR (or CR LF) in a caption starts a second line: the caption asks for
// more height and less width than the same words on one line.
TEST(Controls, ButtonCaptionsBreakAtCarriageReturns)
{
    TForm f(nullptr);
    // Measures the control through a layout grid made for this one call, so each caption gets a
    // fresh size hint.
    auto size = [](TButtonControl* c, const std::u16string& caption) {
        c->SetCaption(caption);
        TLayoutGrid measure(0, 0);
        measure.Add(c, 0, 0);
        return measure.SizeHint();
    };
    for (TButtonControl* c : {static_cast<TButtonControl*>(new TButton(&f)),
                              static_cast<TButtonControl*>(new TCheckBox(&f)),
                              static_cast<TButtonControl*>(new TRadioButton(&f))}) {
        c->SetParent(&f);
        // The same words on one line are the yardstick for both broken captions, taken anew for
        // each kind of control because their sizes differ.
        const SIZE one = size(c, u"Automatically switch between the Light and Dark modes");
        for (const char16_t* two : {u"Automatically switch between\rthe Light and Dark modes",
                                    u"Automatically switch between\r\nthe Light and Dark modes"}) {
            SCOPED_TRACE(zrv::platform::Utf16ToUtf8(two));
            const SIZE s = size(c, two);
            EXPECT_GT(s.cy, one.cy);
            EXPECT_LT(s.cx, one.cx);
        }
    }
}

TEST(Controls, ACaptionChangedOnAShownButtonIsDrawn)
{
    TForm f(nullptr);
    f.SetBounds(0, 0, 260, 160);
    // CaptionAt skips what is drawn before the caption: 22 for the box or circle, 2 for a push
    // button's edge.
    const struct {
        TButtonControl* Control;
        RECT Bounds; // the caption's area is from Left + CaptionAt on
        int CaptionAt;
    } cases[] = {
        {new TButton(&f), {8, 8, 208, 36}, 2},
        {new TCheckBox(&f), {8, 48, 208, 72}, 22},
        {new TRadioButton(&f), {8, 88, 208, 112}, 22},
    };
    for (const auto& c : cases) {
        c.Control->SetParent(&f);
        c.Control->SetBounds(c.Bounds.left, c.Bounds.top, c.Bounds.right - c.Bounds.left,
                             c.Bounds.bottom - c.Bounds.top);
    }
    f.Show();
    Pump();
    // Counts nearly black pixels in the caption's area, kept 2 inside the other edges. For the
    // check box that is from 8 + 22 = 30 to 206 across and from 50 to 70 down.
    auto dark = [&](const RECT& b, int at) {
        return CountPixelsNear(f.Handle(), RECT{b.left + at, b.top + 2, b.right - 2, b.bottom - 2}, 0x000000, 60);
    };
    // Taken while the captions are still empty, so dark pixels that belong to the control's own
    // drawing are not mistaken for text.
    std::vector<int> before;
    for (const auto& c : cases)
        before.push_back(dark(c.Bounds, c.CaptionAt));
    // The captions change only now, after the form has been painted, so the new text appears only
    // if the change itself causes a repaint.
    for (const auto& c : cases)
        c.Control->SetCaption(u"Mmmm Wwww");
    Pump();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_GT(dark(cases[i].Bounds, cases[i].CaptionAt), before[i] + 10) << i;
}

TEST(Forms, ATitledWindowShownWithoutActivationKeepsItsFrameAndAPopupIsATip)
{
    TForm titled(nullptr);
    titled.BorderStyle = bsDialog;
    titled.FormStyle = fsStayOnTop;
    titled.SetCaption(u"Select object");
    titled.SetBounds(10, 10, 120, 60);
    TForm popup(nullptr);
    popup.BorderStyle = bsNone;
    popup.SetBounds(10, 100, 120, 60);
    for (TForm* f : {&titled, &popup}) {
        // Goes to the window directly, since this way of showing asks for no activation. Both
        // windows must become visible without taking the focus; they differ only in whether a
        // title frame remains.
        ShowWindow(f->Handle(), SW_SHOWNOACTIVATE);
        Pump();
        EXPECT_TRUE(IsWindowVisible(f->Handle()));
        EXPECT_TRUE(TakesNoFocus(f->Handle()));
    }
    EXPECT_TRUE(HasTitleFrame(titled.Handle()));
    EXPECT_FALSE(HasTitleFrame(popup.Handle()));
}

TEST(Controls, ComboAndListItems)
{
    TForm f(nullptr);
    auto* cb = new TComboBox(&f);
    cb->SetParent(&f);
    cb->Style = csDropDownList;
    cb->SetItems({u"one", u"two"});
    cb->SetItemIndex(1);
    EXPECT_EQ(cb->Text(), u"two");
    // The list has two items, so 5 is out of range and clears the selection to -1 instead of
    // keeping the old one.
    cb->SetItemIndex(5);
    EXPECT_EQ(cb->ItemIndex(), -1);
    // An edit part too narrow for its text shows the text's start, as the
    // font box of a toolbar shows a long font name.
    auto* named = new TComboBox(&f);
    named->SetParent(&f);
    // A width of 60 is too little for either name, so the view would have to scroll if the cursor
    // were put at the end.
    named->SetBounds(0, 40, 60, 24);
    named->SetItems({u"Liberation Sans Narrow", u"Nimbus Roman"});
    f.Show();
    named->SetText(u"Liberation Sans Narrow");
    EXPECT_EQ(named->SelStart(), 0);
    // Choosing an item replaces the text by another route than SetText and must also leave the
    // cursor at the start.
    named->SetItemIndex(1);
    EXPECT_EQ(named->SelStart(), 0);
    auto* lb = new TListBox(&f);
    lb->SetParent(&f);
    lb->Add(u"x");
    lb->Add(u"y");
    lb->SetItemIndex(1);
    EXPECT_EQ(lb->ItemIndex(), 1);
    // Emptying the list has to drop the selection too; an index of 1 would otherwise point at an
    // item that no longer exists.
    lb->Clear();
    EXPECT_EQ(lb->ItemIndex(), -1);
    EXPECT_EQ(lb->Count(), 0);
}

TEST(Controls, CustomControlPaintsThroughCanvas)
{
    // Overrides Paint to fill its whole client area, which shows that the canvas is ready for
    // drawing when Paint is called.
    class Red : public TCustomControl {
    public:
        using TCustomControl::TCustomControl;

    protected:
        void Paint() override
        {
            FCanvas.Brush.SetColor(clRed);
            FCanvas.FillRect(ClientRect());
        }
    };
    TForm f(nullptr);
    f.SetBounds(0, 0, 200, 200);
    auto* r = new Red(&f);
    r->SetParent(&f);
    r->SetBounds(10, 10, 50, 50);
    f.Show();
    Pump(20);
    // The middle of a control of 50 by 50. The pixel reads as 0xRRGGBB, so pure red is 0xFF0000.
    EXPECT_EQ(GrabPixel(r->Handle(), 25, 25), 0xFF0000u);
}

}

// Follows one form through the states of its cues: both visible, both hidden after a mouse click,
// then access keys back with Alt and the focus rectangle back with Tab. Each step builds on the
// state and on the kind of input left by the one before, so their order matters.
TEST(Forms, KeyboardCuesHiddenUntilAltOrKeyboardNavigation)
{
    zrv::platform::EnsureApplication();
    // The answer is a set of hide flags, so 0 means that both cues are visible.
    auto query = [](HWND h) { return int(SendMessageW(h, WM_QUERYUISTATE, 0, 0)); };
    // The action sits in the low word and the flags in the high word. UIS_INITIALIZE leaves it to
    // the last input whether the flags are set or cleared.
    const WPARAM both = MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL);

    TForm f(nullptr);
    auto* edit = new TEdit(&f);
    edit->SetParent(&f);
    f.Show();
    Pump();
    // A plain form keeps its cues shown.
    EXPECT_EQ(query(f.Handle()), 0);
    EXPECT_TRUE(StyleUnderlinesAccessKeys(f.Handle()));
    EXPECT_TRUE(StyleDrawsFocusRect(f.Handle()));

    // After mouse input, initialising hides both cues; children answer for
    // their window.
    SendMouse(f.Handle(), MouseAction::Press, 2, 2, VK_LBUTTON);
    SendMouse(f.Handle(), MouseAction::Release, 2, 2, VK_LBUTTON);
    Pump();
    // Sent to the edit, yet the state belongs to the window as a whole, so the form must report
    // the same flags.
    SendMessageW(edit->Handle(), WM_CHANGEUISTATE, both, 0);
    EXPECT_EQ(query(f.Handle()), UISF_HIDEFOCUS | UISF_HIDEACCEL);
    EXPECT_EQ(query(edit->Handle()), UISF_HIDEFOCUS | UISF_HIDEACCEL);
    EXPECT_FALSE(StyleUnderlinesAccessKeys(edit->Handle()));
    EXPECT_FALSE(StyleDrawsFocusRect(f.Handle()));

    // Alt shows the access keys only; Tab then shows the focus.
    SendKey(f.Handle(), VK_MENU, true);
    SendKey(f.Handle(), VK_MENU, false);
    Pump();
    EXPECT_EQ(query(f.Handle()), UISF_HIDEFOCUS);
    EXPECT_TRUE(StyleUnderlinesAccessKeys(f.Handle()));
    EXPECT_FALSE(StyleDrawsFocusRect(f.Handle()));
    SendKey(f.Handle(), VK_TAB, true);
    SendKey(f.Handle(), VK_TAB, false);
    Pump();
    EXPECT_EQ(query(f.Handle()), 0);
    EXPECT_TRUE(StyleDrawsFocusRect(f.Handle()));

    // Initialised right after keyboard input, the cues stay shown; an
    // explicit set still hides them.
    SendMessageW(f.Handle(), WM_CHANGEUISTATE, both, 0);
    EXPECT_EQ(query(f.Handle()), 0);
    // UIS_SET does not look at the last input, which was Tab here, so it hides the access keys
    // where initialising did not.
    SendMessageW(f.Handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEACCEL), 0);
    EXPECT_EQ(query(f.Handle()), UISF_HIDEACCEL);
    f.Hide();
}

TEST(Forms, StyleIconsReadLateLookAsTheBaseStylesOwn)
{
    zrv::platform::EnsureApplication();
    EXPECT_TRUE(StyleIconsMatchBaseStyle());
}

// Hiding the active document window activates the topmost one still shown;
// hiding the last leaves none active.
TEST(Forms, AHiddenDocumentWindowPassesTheActivationOn)
{
    // The main form is shared by the whole test program, so the earlier one is kept and put back
    // at the end.
    TCustomForm* const savedMain = GetMainForm();
    auto* main = new TForm(nullptr);
    main->FormStyle = fsMDIForm;
    main->SetBounds(0, 0, 500, 300);
    // Has to come before the document windows: they are given neither owner nor parent, so the
    // main form is what links them to their frame.
    SetMainForm(main);
    main->Show();
    std::vector<TForm*> docs;
    for (int i = 0; i < 3; ++i) {
        docs.push_back(new TForm(nullptr));
        docs.back()->FormStyle = fsMDIChild;
        docs.back()->SetBounds(10 * i, 10 * i, 300, 200);
        docs.back()->Show();
        Pump();
    }
    HWND client = main->ClientHandle();
    ASSERT_EQ(MdiGetActive(client), docs[2]->Handle());
    // Activating the first and then the third leaves them stacked as 2, 0, 1 from the top. Hiding
    // 2 must therefore choose 0, where going by creation order would choose 1.
    MdiActivate(docs[0]->Handle());
    MdiActivate(docs[2]->Handle());
    docs[2]->Hide();
    Pump();
    EXPECT_EQ(MdiGetActive(client), docs[0]->Handle());
    // An inactive window that hides changes nothing.
    docs[1]->Hide();
    Pump();
    EXPECT_EQ(MdiGetActive(client), docs[0]->Handle());
    // Window 1 is hidden already, so no document window is left to take the activation.
    docs[0]->Hide();
    Pump();
    EXPECT_EQ(MdiGetActive(client), nullptr);
    // The document windows have no owner and are deleted by hand, before the frame that holds
    // them.
    for (TForm* d : docs)
        delete d;
    SetMainForm(savedMain);
    delete main;
}

TEST(Forms, AfterADialogTheMainWindowReturnsToTheDocumentWindowLastFocused)
{
    TCustomForm* const savedMain = GetMainForm();
    auto* main = new TForm(nullptr);
    main->FormStyle = fsMDIForm;
    main->SetBounds(0, 0, 500, 300);
    SetMainForm(main);
    // Sits on the main form itself, not on the document, and so competes with the document for the
    // focus after the dialog.
    auto* box = new TEdit(main);
    box->SetParent(main);
    box->SetBounds(4, 4, 120, 21);
    main->Show();
    auto* doc = new TForm(nullptr);
    doc->FormStyle = fsMDIChild;
    doc->SetBounds(0, 40, 300, 200);
    doc->Show();
    Pump();

    box->SetFocus();
    Pump();
    // Stops the test here if the focus did not arrive, since the result after the dialog would
    // then say nothing about which of the two came last.
    ASSERT_TRUE(box->Focused());
    doc->SetFocus();
    Pump();
    ASSERT_TRUE(doc->Focused());
    {
        // The inner block destroys the dialog before the focus is checked, so it cannot still be
        // holding it.
        Dialog d;
        WhenShown(d.form, [&] { d.ok->Click(); });
        EXPECT_EQ(d.form->ShowModal(), mrOk);
    }
    Pump(20);
    EXPECT_FALSE(box->Focused());
    EXPECT_TRUE(doc->Focused());

    // A document window that goes is forgotten.
    delete doc;
    // The main form must not go on pointing at the deleted document as its active control.
    EXPECT_EQ(main->ActiveControl(), nullptr);
    SetMainForm(savedMain);
    delete main;
}
