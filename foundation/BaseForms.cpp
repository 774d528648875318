/*
 * Supplies the closing, help, button-row and placement behaviour that other windows build on. A
 * click on a TDlgButton sets the form's ModalResult and then reports to its row, which notes the
 * index in LastPressed before raising OnClick. TFormEx looks at that index when a form closes with
 * mrCancel, so the Cancel handling also runs when no button was pressed. Other subsystems are
 * reached through one shared hook table; until its pointers are replaced, commands count as not
 * run and the status bar has no height.
 */
#include "foundation/BaseForms.h"

#include <algorithm>
#include <bit>

#include "foundation/Help.h"
#include "foundation/MsgBox.h"
#include "foundation/Units.h"
#include "platform/SysMetrics.h"
#include "platform/Unicode.h"
#include "platform/Window.h"
#include "platform/vcl/Layout.h"

namespace {
TBaseFormHooks g_hooks;
}

TBaseFormHooks& BaseFormHooks() { return g_hooks; }

bool CommandManagerHandlesMessage(TMessage& m)
{
    int command;
    switch (m.Msg) {
    case WM_CUT: command = 3420; break;
    case WM_COPY: command = 3340; break;
    case WM_PASTE: command = 3360; break;
    case WM_CLEAR: command = 3200; break;
    default: return false;
    }
    if (!g_hooks.RunCommand(command))
        return false;
    // TCommandForm ignores the return value and recognises a command that ran by this non-zero
    // result.
    m.Result = 1;
    return true;
}

// ---------------------------------------------------------------------------

TFormEx::TFormEx(TComponent* AOwner) : TForm(AOwner)
{
    OnCloseQuery = [this](TObject*, bool& canClose) { CloseRule(canClose); };
}

void TFormEx::SetHelpTopic(int topic)
{
    FHelpTopic = topic;
    if (topic)
        BorderIcons |= biHelp;
    else
        BorderIcons &= TBorderIcons(~biHelp);
    ApplyWindowFlags();
}

bool TFormEx::ValidateNumberEdits()
{
    // Walks the components the form owns, not the child controls, so a number edit with another
    // owner is not checked. The walk stops at the first invalid edit, so only one reports itself.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* e = dynamic_cast<INumberEdit*>(Components(i)); e && !e->ValidateValue())
            return false;
    return true;
}

// Only a close with mrCancel is examined. If Cancel (index 2) was not the last button pressed, its
// Click is run here, which sets mrCancel again and raises the handlers; a handler that resets
// ModalResult to mrNone keeps the form open. The search runs backwards and ends at the first row
// found with a Cancel button.
void TFormEx::CloseRule(bool& canClose)
{
    if (ModalResult != mrCancel)
        return;
    for (int i = ComponentCount() - 1; i >= 0; --i) {
        auto* row = dynamic_cast<TDlgButtons*>(Components(i));
        if (!row || !row->CancelButton)
            continue;
        if (row->LastPressed != 2) {
            row->CancelButton->Click();
            if (ModalResult == mrNone)
                canClose = false;
        }
        // A later close (after a handler kept the dialog open) must run the
        // Cancel handling again.
        row->LastPressed = 255;
        return;
    }
}

void TFormEx::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_HELP:
        if (FHelpTopic)
            GetHelpManager()->ShowTopic(FHelpTopic);
        m.Result = FHelpTopic ? 1 : 0;
        return;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of a WM_SYSCOMMAND parameter itself, so they are
        // masked off before comparing. The command is turned into WM_HELP and not passed on, so
        // the title-bar help button shows the topic at once.
        if ((m.WParam & 0xFFF0) == SC_CONTEXTHELP) {
            m.Result = Perform(WM_HELP, 0, 0);
            return;
        }
        break;
    case CM_SHOWINGCHANGED:
        // Focus rectangles and access-key underlines wait for the keyboard.
        TForm::WndProc(m);
        Perform(WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
        return;
    default: break;
    }
    TForm::WndProc(m);
}

// ---------------------------------------------------------------------------

TDlgButtons::TDlgButtons(TComponent* AOwner) : TComponent(AOwner) {}

void TDlgButtons::Scale()
{
    // A second pass would enlarge sizes that are already scaled.
    if (FScaled)
        return;
    FScaled = true;
    for (int* v : {&ButtonWidth, &ButtonHeight, &RightMargin, &BottomMargin, &Gap})
        *v = ScaleByUIFont(*v);
}

void TDlgButtons::CreateButtons()
{
    auto* form = dynamic_cast<TCustomForm*>(Owner());
    if (!form)
        return;
    // Old buttons go first, so the row can be rebuilt after ButtonSet or the sizes change.
    // Pointers to them kept elsewhere become invalid, and a button that is no longer in the set
    // stays null.
    for (TDlgButton** b : {&OkButton, &ApplyButton, &CancelButton}) {
        delete *b;
        *b = nullptr;
    }
    // n counts the wanted buttons and k those already placed: the default set 5 is binary 101, so
    // n is 2.
    int n = std::popcount(unsigned(ButtonSet & 7));
    int k = 0;
    for (uint8_t i = 0; i < 3; ++i) {
        if (!(ButtonSet & (1u << i)))
            continue;
        auto* b = new TDlgButton(form, this, i);
        b->SetParent(form);
        switch (i) {
        case 0:
            b->ModalResult = mrOk;
            b->Default = true;
            OkButton = b;
            break;
        case 1:
            // Apply closes with the same result as OK; the index, 1 against 0, tells a handler
            // which was pressed.
            b->SetCaption(u"Apply");
            b->ModalResult = mrOk;
            ApplyButton = b;
            break;
        default:
            b->ModalResult = mrCancel;
            b->Cancel = true;
            CancelButton = b;
            break;
        }
        if (i == 0)
            b->SetCaption(zrv::platform::Utf8ToUtf16(MsgBoxes.ButtonCaptions[mbiOK]));
        if (i == 2)
            b->SetCaption(zrv::platform::Utf8ToUtf16(MsgBoxes.ButtonCaptions[mbiCancel]));
        // Counts back from the right edge over the buttons still to come. With a client width of
        // 400, the unscaled sizes and two buttons, the lefts are 400-8-148-6 = 238 and 400-8-74 =
        // 318, so the last one ends at 392. The client size is read now; a later resize is not
        // followed here.
        int left = form->ClientWidth() - RightMargin - (n - k) * ButtonWidth - (n - k - 1) * Gap;
        int top = form->ClientHeight() - BottomMargin - ButtonHeight;
        b->SetBounds(left, top, ButtonWidth, ButtonHeight);
        ++k;
    }
}

void TDlgButtons::ButtonClicked(TDlgButton* b)
{
    // Stored before the event, so that a handler which closes the form already leaves CloseRule
    // the right index.
    LastPressed = b->Index;
    if (OnClick)
        OnClick(b, b->Index);
}

TDlgButton::TDlgButton(TComponent* AOwner, TDlgButtons* row, uint8_t index)
    : TButton(AOwner), Index(index), FRow(row)
{
}

void TDlgButton::Click()
{
    // The form's result first, then the row's event (which may clear it).
    if (ModalResult != mrNone)
        if (auto* f = GetParentForm())
            f->ModalResult = ModalResult;
    if (OnClick)
        OnClick(this);
    FRow->ButtonClicked(this);
}

// ---------------------------------------------------------------------------

TStdDlgForm::TStdDlgForm(TComponent* AOwner) : TFormEx(AOwner)
{
    BorderStyle = bsDialog;
    FButtons = new TDlgButtons(this);
    // Connected through a lambda that makes a virtual call, so a click reaches the override of a
    // derived form. Scale has to come before CreateButtons, which takes its bounds from the scaled
    // fields.
    FButtons->OnClick = [this](TObject* sender, int) { ButtonRowClick(sender); };
    FButtons->Scale();
    FButtons->CreateButtons();
}

void TStdDlgForm::ButtonRowClick(TObject* sender)
{
    if (!dynamic_cast<TDlgButton*>(sender))
        ModalResult = mrOk;
}

TFloatingNonModalForm::TFloatingNonModalForm(TComponent* AOwner) : TFormEx(AOwner) {}

void TFloatingNonModalForm::ShowFloating(bool show)
{
    // A window already on screen is neither moved nor raised.
    if (Visible() && HandleAllocated() && IsWindowVisible(Handle()))
        return;
    if (!Placed) {
        if (TCustomForm* main = GetMainForm()) {
            int status = g_hooks.StatusBarHeight();
            int left = main->Left() + (main->Width() - Width()) / 2;
            // With the main window at top 100 and 800 high, a status bar of 20, RowOffset 1 and a
            // form height of 200, top is 680: the form ends at 880, one status-bar height above
            // the main window's lower edge.
            int top = main->Top() + main->Height() - RowOffset * status - Height();
            SetBounds(left, top, Width(), Height());
        }
        // Set even without a main window, so placement is tried once and later calls keep the
        // position the form has. With show false, the call only places the form; it does not hide
        // it.
        Placed = true;
    }
    if (show) {
        Show();
        BringToFront();
    }
}

TShadowedForm::TShadowedForm(TComponent* AOwner) : TForm(AOwner) {}

TPopupStayOnTopForm::TPopupStayOnTopForm(TComponent* AOwner) : TShadowedForm(AOwner) {}

void TPopupStayOnTopForm::WndProc(TMessage& m)
{
    // The base class still handles the message on this object afterwards, so Release must put off
    // the destruction, as it does in the VCL.
    if (m.Msg == WM_ACTIVATE && LOWORD(m.WParam) == WA_INACTIVE)
        Release();
    TShadowedForm::WndProc(m);
    if (m.Msg == WM_CANCELMODE)
        Release();
}

TCommandForm::TCommandForm(TComponent* AOwner) : TForm(AOwner) {}

void TCommandForm::WndProc(TMessage& m)
{
    CommandManagerHandlesMessage(m);
    // The base class gets the message even when a command ran and may overwrite the result, so a
    // non-zero one is kept and put back.
    LRESULT handled = m.Result;
    TForm::WndProc(m);
    if (handled)
        m.Result = handled;
}

// ---------------------------------------------------------------------------

RECT GetMainMonitorWorkArea()
{
    if (TCustomForm* main = GetMainForm(); main && main->HandleAllocated()) {
        MONITORINFO mi;
        if (GetMonitorInfoW(MonitorFromWindow(main->Handle(), MONITOR_DEFAULTTOPRIMARY), &mi))
            return mi.rcWork;
    }
    RECT r;
    GetWorkArea(&r);
    return r;
}

TTaskbarEdge AutoHideTaskbarEdge() { return tbeNone; }

void ReserveAutoHideTaskbarEdge(RECT& rect) { ReserveAutoHideTaskbarEdge(rect, AutoHideTaskbarEdge()); }

void ReserveAutoHideTaskbarEdge(RECT& r, TTaskbarEdge edge)
{
    // r.right is the width and r.bottom the height here.
    switch (edge) {
    // Moving the left edge needs the width cut as well to hold the right edge still: left 0 and
    // width 1920 become 1 and 1919. For the right and bottom edges, the size alone changes.
    case tbeLeft: r.left += 1; r.right -= 1; break;
    case tbeTop: r.top += 1; r.bottom -= 1; break;
    case tbeRight: r.right -= 1; break;
    case tbeBottom: r.bottom -= 1; break;
    default: break;
    }
}

int GetNonWorkAreaHeight()
{
    MONITORINFO mi;
    HMONITOR m = nullptr;
    if (TCustomForm* main = GetMainForm(); main && main->HandleAllocated())
        m = MonitorFromWindow(main->Handle(), MONITOR_DEFAULTTOPRIMARY);
    else
        m = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (!GetMonitorInfoW(m, &mi))
        return 0;
    return (mi.rcMonitor.bottom - mi.rcMonitor.top) - (mi.rcWork.bottom - mi.rcWork.top);
}

// Themes are always on in a current Windows, whose padded border is 4
// pixels at 96 DPI.
int GetPaddedBorderWidth() { return MulDiv(4, zrv::platform::ScreenDpi(), 96); }

TLabel* TFormEx::NewLabel(TWinControl* parent, const std::u16string& caption, TWinControl* focus)
{
    auto* l = new TLabel(this);
    l->SetParent(parent);
    l->SetCaption(caption);
    l->FocusControl = focus;
    // Comes after the caption is set, since the label is sized to it.
    l->AdjustBounds();
    return l;
}

TLabel* TStdDlgForm::AddLabelled(TLayoutGrid& grid, const std::u16string& caption, TWinControl* control, int row,
                                 int column, int rowSpan, int columnSpan, int width, int height, bool stretch)
{
    // The control must already have its parent, because the label is placed on the same one. The
    // spans and sizes apply to the control alone.
    TLabel* l = NewLabel(control->Parent(), caption, control);
    grid.Add(l, row, column);
    grid.Add(control, row, column + 1, rowSpan, columnSpan, width, height, stretch);
    return l;
}

TLabel* TStdDlgForm::AddLabelledAbove(TLayoutGrid& grid, const std::u16string& caption, TWinControl* control,
                                      int row, int column, int rowSpan, int columnSpan, int width, int height,
                                      bool stretch)
{
    TLabel* l = NewLabel(control->Parent(), caption, control);
    grid.Add(l, row, column);
    grid.Add(control, row + 1, column, rowSpan, columnSpan, width, height, stretch);
    return l;
}
