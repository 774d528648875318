#include "platform/vcl/Forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cwctype>
#include <functional>
#include <stdexcept>

#include "platform/AccessKeys.h"
#include "platform/App.h"
#include "platform/Cursor.h"
#include "platform/GuiInternal.h"
#include "platform/Input.h"
#include "platform/Mdi.h"
#include "platform/SysMetrics.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclInternal.h"

namespace {
TScreen screenObject;
}

TScreen* const Screen = &screenObject;

TCustomForm* GetMainForm() { return Screen->MainForm(); }
void SetMainForm(TCustomForm* form) { Screen->SetMainForm(form); }

// ---------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner)
{
    FVisible = false;
    FColor = clBtnFace;
    FWidth = 320;
    FHeight = 240;
    Screen->AddForm(this);
}

TCustomForm::~TCustomForm()
{
    *FAlive = false;
    FDestroying = true;
    if (OnDestroy)
        OnDestroy(this);
    Screen->RemoveForm(this);
    if (TCustomForm* mainForm = Screen->MainForm(); mainForm == this)
        Screen->SetMainForm(nullptr);
    else if (mainForm && mainForm->FActiveControl == this)
        mainForm->FActiveControl = nullptr;
    FCanvas.ReleaseObjects();
    if (FMenu)
        FMenu->SetForm(nullptr);
    FMenu = nullptr;
    // The bar goes with the window, after the owned menu's items. A child
    // form's window may already be gone with its parent's.
    if (FHandle && IsWindow(FHandle))
        zrv::platform::ReleaseMenuBar(FHandle->menuBar);
    // Controls and owned components go while this is still a form.
    FActiveControl = nullptr;
    DestroyControls();
    DestroyComponents();
    DestroyWnd();
}

void TCustomForm::CreateParams(WindowCreateParams& p)
{
    p.style = BorderStyle == bsNone ? WS_POPUP : WS_OVERLAPPEDWINDOW;
    p.exStyle = 0;
    if (FormStyle == fsStayOnTop)
        p.exStyle |= WS_EX_TOPMOST;
    if (BorderStyle == bsToolWindow || BorderStyle == bsSizeToolWin)
        p.exStyle |= WS_EX_TOOLWINDOW;
    p.x = FLeft;
    p.y = FTop;
    p.width = FWidth;
    p.height = FHeight;
    p.title = FText;
    p.parent = nullptr;
    TCustomForm* const mainForm = GetMainForm();
    if (FormStyle == fsMDIChild && mainForm && mainForm != this && mainForm->ClientHandle()) {
        p.style = WS_CHILD | WS_OVERLAPPEDWINDOW;
        p.parent = mainForm->ClientHandle();
    }
}

void TCustomForm::CreateWnd()
{
    TWinControl::CreateWnd();
    if (!FHandle)
        return;
    if (FormStyle == fsMDIChild && GetParent(FHandle))
        MdiAttachChild(GetParent(FHandle), FHandle);
    if (FormStyle == fsMDIForm && !FClientHandle)
        FClientHandle = CreateMdiClient(FHandle);
    ApplyWindowFlags();
    AttachMenu();
}

void TCustomForm::SetMenu(TMainMenu* menu, bool rebuild)
{
    if (menu == FMenu && !rebuild)
        return;
    if (FMenu && FMenu != menu)
        FMenu->SetForm(nullptr);
    if (menu && menu->Form() && menu->Form() != this)
        menu->Form()->SetMenu(nullptr);
    FMenu = menu;
    if (FMenu)
        FMenu->SetForm(this);
    if (FHandle)
        AttachMenu();
}

void TCustomForm::AttachMenu()
{
    zrv::platform::ReleaseMenuBar(FHandle->menuBar);
    zrv::platform::SetMenuBarWidget(FHandle, FMenu ? static_cast<QWidget*>(FMenu->MakeBar()) : nullptr);
}

bool TCustomForm::IsShortCut(WORD key, TShiftState shift)
{
    // F1 asks a window without a menu for its help, as the system's help
    // key does; a form that answers took the key.
    if (!FMenu && key == VK_F1 && shift == 0 && Perform(WM_HELP, 0, 0))
        return true;
    if (!FMenu) {
        // A document window's keys reach the menu bar of the main window.
        TCustomForm* main = GetMainForm();
        return FormStyle == fsMDIChild && main && main != this && main->IsShortCut(key, shift);
    }
    if (FMenu->IsShortCut(key, shift))
        return true;
    if (shift == ssAlt && key >= '0' && key <= 'Z')
        return FMenu->OpenItem(FMenu->FindAccessKey(char16_t(key)));
    return false;
}

bool TCustomForm::ActivateMenuBar()
{
    if (FMenu)
        return FMenu->EnterKeyboardMode();
    TCustomForm* main = GetMainForm();
    return FormStyle == fsMDIChild && main && main != this && main->ActivateMenuBar();
}

void TCustomForm::ApplyWindowFlags()
{
    QWidget* w = zrv::platform::WidgetOf(FHandle);
    if (!w || w->isVisible() || IsMdiChild(FHandle))
        return;
    Qt::WindowFlags f;
    switch (BorderStyle) {
    case bsNone: f = Qt::Tool | Qt::FramelessWindowHint; break;
    case bsDialog: f = Qt::Dialog; break;
    case bsToolWindow:
    case bsSizeToolWin: f = Qt::Tool; break;
    default: f = Qt::Window; break;
    }
    if (BorderStyle != bsNone) {
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (BorderIcons & biSystemMenu)
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (BorderStyle == bsSingle || BorderStyle == bsSizeable) {
            if (BorderIcons & biMinimize)
                f |= Qt::WindowMinimizeButtonHint;
            if (BorderIcons & biMaximize)
                f |= Qt::WindowMaximizeButtonHint;
        }
        if (BorderIcons & biHelp)
            f |= Qt::WindowContextHelpButtonHint;
    }
    if (FormStyle == fsStayOnTop)
        f |= Qt::WindowStaysOnTopHint;
    // A window put over its monitor stays without its frame when shown.
    const Qt::WindowStates state = w->windowState();
    if (FHandle->fullScreen)
        f = (f & ~Qt::CustomizeWindowHint) | Qt::FramelessWindowHint;
    w->setWindowFlags(f);
    if (FHandle->fullScreen)
        w->setWindowState(state);
    bool fixed = BorderStyle == bsSingle || BorderStyle == bsDialog || BorderStyle == bsToolWindow ||
                 BorderStyle == bsNone;
    if (fixed)
        w->setFixedSize(w->size());
    else {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

int TCustomForm::ClientWidth() const { return TWinControl::ClientWidth(); }
int TCustomForm::ClientHeight() const { return TWinControl::ClientHeight(); }

void TCustomForm::SetClientSize(int width, int height) { SetBounds(FLeft, FTop, width, height); }

void TCustomForm::SetVisible(bool v)
{
    if (v == FVisible && (!FHandle || bool(IsWindowVisible(FHandle)) == v))
        return;
    if (v) {
        Handle();
        if (!FPositioned) {
            FPositioned = true;
            ApplyPosition();
        }
        ApplyWindowFlags();
        DoShow();
        FVisible = true;
        if (FHandle)
            ShowWindow(FHandle, SW_SHOW);
        Perform(CM_SHOWINGCHANGED, 0, 0);
        if (FActiveControl && FActiveControl->CanFocus())
            FActiveControl->SetFocus();
        else
            SelectNext(nullptr, true);
    } else {
        DoHide();
        FVisible = false;
        if (FHandle)
            ShowWindow(FHandle, SW_HIDE);
    }
}

void TCustomForm::Show()
{
    SetVisible(true);
    BringToFront();
}

void TCustomForm::BringToFront()
{
    if (FHandle && IsMdiChild(FHandle))
        MdiActivate(FHandle);
    else if (FHandle && IsWindowVisible(FHandle))
        SetForegroundWindow(FHandle);
}

void TCustomForm::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TCustomForm::DoHide()
{
    if (OnHide)
        OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& action)
{
    if (OnClose)
        OnClose(this, action);
}

bool TCustomForm::CloseQuery()
{
    bool can = true;
    if (OnCloseQuery)
        OnCloseQuery(this, can);
    return can;
}

int TCustomForm::ShowModal()
{
    if (FModal || (FHandle && IsWindowVisible(FHandle)))
        throw std::logic_error("Cannot make a visible window modal");
    zrv::platform::EnsureApplication();
    HWND previous = GetActiveWindow();
    ModalResult = mrNone;
    FModal = true;
    Handle();
    if (QWidget* w = zrv::platform::WidgetOf(FHandle))
        w->setWindowModality(Qt::ApplicationModal);
    std::shared_ptr<bool> alive = FAlive;
    Show();
    Application->ModalLoop([&] {
        if (!*alive)
            return true;
        if (ModalResult != mrNone && CloseModal())
            return true;
        if (ModalResult != mrNone)
            ModalResult = mrNone;
        return false;
    });
    if (!*alive)
        return mrCancel;
    if (ModalResult == mrNone)
        ModalResult = mrCancel; // the application ended the loop
    int result = ModalResult;
    FModal = false;
    if (FHandle) {
        SetVisible(false);
        if (QWidget* w = zrv::platform::WidgetOf(FHandle))
            w->setWindowModality(Qt::NonModal);
    }
    if (previous && IsWindow(previous) && IsWindowVisible(previous))
        SetActiveWindow(previous);
    return result;
}

bool TCustomForm::CloseModal()
{
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    switch (action) {
    case caNone:
        ModalResult = mrNone;
        return false;
    case caFree:
        Release();
        return true;
    default:
        return true;
    }
}

void TCustomForm::Close()
{
    if (FModal) {
        ModalResult = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone)
        return;
    if (this == GetMainForm() && Application) {
        Application->Terminate();
        return;
    }
    switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
    }
}

void TCustomForm::Release()
{
    if (FReleasing)
        return;
    FReleasing = true;
    if (!PostMessageW(Handle(), CM_RELEASE, 0, 0))
        FReleasing = false;
}

TWindowState TCustomForm::WindowState() const
{
    if (!FHandle)
        return wsNormal;
    if (IsIconic(FHandle))
        return wsMinimized;
    if (IsZoomed(FHandle))
        return wsMaximized;
    return wsNormal;
}

void TCustomForm::SetWindowState(TWindowState s)
{
    HWND h = Handle();
    switch (s) {
    case wsMinimized: ShowWindow(h, SW_MINIMIZE); break;
    case wsMaximized: ShowWindow(h, SW_SHOWMAXIMIZED); break;
    default:
        if (IsWindowVisible(h))
            ShowWindow(h, SW_RESTORE);
        break;
    }
}

bool TCustomForm::Active() const { return FHandle && GetActiveWindow() == FHandle; }

void TCustomForm::SetActiveControl(TWinControl* c)
{
    FActiveControl = c;
}

void TCustomForm::CollectTabControls(TWinControl* parent, std::vector<TWinControl*>& out)
{
    std::vector<TWinControl*> kids;
    for (int i = 0; i < parent->ControlCount(); ++i)
        if (auto* w = dynamic_cast<TWinControl*>(parent->Controls(i)))
            kids.push_back(w);
    std::stable_sort(kids.begin(), kids.end(), [](TWinControl* a, TWinControl* b) { return a->TabOrder < b->TabOrder; });
    for (TWinControl* w : kids) {
        if (!w->Visible() || !w->Enabled())
            continue;
        if (w->TabStop)
            out.push_back(w);
        CollectTabControls(w, out);
    }
}

void TCustomForm::SelectNext(TWinControl* current, bool forward)
{
    std::vector<TWinControl*> order;
    CollectTabControls(this, order);
    if (order.empty())
        return;
    auto it = std::find(order.begin(), order.end(), current);
    size_t i;
    if (it == order.end())
        i = forward ? 0 : order.size() - 1;
    else {
        size_t at = size_t(it - order.begin());
        i = forward ? (at + 1) % order.size() : (at + order.size() - 1) % order.size();
    }
    if (order[i]->CanFocus())
        order[i]->SetFocus();
}

void TCustomForm::RegisterButton(TButton* b)
{
    if (std::find(FButtons.begin(), FButtons.end(), b) == FButtons.end())
        FButtons.push_back(b);
}

void TCustomForm::UnregisterButton(TButton* b)
{
    FButtons.erase(std::remove(FButtons.begin(), FButtons.end(), b), FButtons.end());
}

namespace {

// Dialogs and tool windows, not the main window or one with a menu bar.
bool DialogLike(const TCustomForm& form)
{
    return form.Modal() || (!form.Menu() && &form != GetMainForm() && form.FormStyle != fsMDIForm);
}

}

bool TCustomForm::DialogKey(WORD key, TShiftState shift)
{
    auto usable = [](TButton* b) { return b->Showing() && b->Enabled(); };
    switch (key) {
    case VK_RETURN: {
        if (shift & (ssAlt | ssCtrl))
            return false;
        // The focused button acts as the default one.
        if (auto* b = dynamic_cast<TButton*>(FindFocusedControl()); b && b->GetParentForm() == this && usable(b)) {
            b->Click();
            return true;
        }
        for (TButton* b : FButtons)
            if (b->Default && usable(b)) {
                b->Click();
                return true;
            }
        return false;
    }
    case VK_ESCAPE:
        for (TButton* b : FButtons)
            if (b->Cancel && usable(b)) {
                b->Click();
                return true;
            }
        return false;
    case VK_TAB:
        if (shift & ssAlt)
            return false;
        if (shift & ssCtrl)
            return TurnPageByKey(*this, DialogLike(*this), !(shift & ssShift));
        SelectNext(FindFocusedControl(), !(shift & ssShift));
        return true;
    case VK_NEXT:
    case VK_PRIOR:
        if ((shift & (ssAlt | ssCtrl | ssShift)) != ssCtrl)
            return false;
        return TurnPageByKey(*this, DialogLike(*this), key == VK_NEXT);
    default:
        return false;
    }
}

bool TCustomForm::DialogChar(char16_t key, TWinControl* from, bool alt)
{
    // Only dialogs and tool windows: Alt with a letter in a window with a
    // menu bar opens its menus.
    if (!DialogLike(*this) || (!alt && !dynamic_cast<TButtonControl*>(from)))
        return false;
    auto upper = [](char16_t c) { return char16_t(std::towupper(wint_t(c))); };
    auto accessKey = [&](const std::u16string& caption) -> char16_t {
        return upper(zrv::platform::CaptionAccessChar(caption));
    };
    const char16_t want = upper(key);
    // Shown as far as this form goes: a hidden form lends its panels to the
    // toolkit's file dialogs, where its controls show without it.
    auto shown = [this](const TControl* c) {
        for (; c && c != this; c = c->Parent())
            if (!c->Visible())
                return false;
        return c == this;
    };
    for (TButton* b : FButtons)
        if (b->Showing() && b->Enabled() && accessKey(b->Caption()) == want) {
            b->Click();
            return true;
        }
    if (!alt)
        return false;
    // Alt with the letter of a check box, a radio button or a label: the
    // control (the label's control) takes the focus; a check box toggles and
    // a radio button is chosen, as a click would.
    // The toolkit's own click: the state moves on (grey included) and OnClick
    // runs, as for the user's click. False when the control has no widget yet.
    auto toolkitClick = [](TWinControl* c) {
        auto* ab = c->Hosted() ? qobject_cast<QAbstractButton*>(c->Hosted()->widget) : nullptr;
        if (ab)
            ab->click();
        return ab != nullptr;
    };
    std::function<bool(TWinControl*)> walk = [&](TWinControl* parent) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            TControl* c = parent->Controls(i);
            if (!c->Visible() || !c->Enabled())
                continue;
            if (auto* l = dynamic_cast<TLabel*>(c)) {
                if (l->ShowAccelChar && l->FocusControl && shown(l->FocusControl) && l->FocusControl->Enabled() &&
                    accessKey(l->Caption()) == want) {
                    l->FocusControl->SetFocus();
                    // As a dialog does, an edit reached by its label's key is
                    // selected whole, so typing replaces its value.
                    if (auto* edit = dynamic_cast<TCustomEdit*>(l->FocusControl))
                        edit->SelectAll();
                    return true;
                }
            } else if (auto* box = dynamic_cast<TCheckBox*>(c)) {
                if (accessKey(box->Caption()) == want) {
                    box->SetFocus();
                    if (!toolkitClick(box))
                        box->SetChecked(!box->Checked());
                    return true;
                }
            } else if (auto* radio = dynamic_cast<TRadioButton*>(c)) {
                if (accessKey(radio->Caption()) == want) {
                    radio->SetFocus();
                    if (!toolkitClick(radio)) {
                        if (radio->Checked())
                            radio->Click();
                        else
                            radio->SetChecked(true);
                    }
                    return true;
                }
            } else if (auto* w = dynamic_cast<TWinControl*>(c); w && walk(w)) {
                return true;
            }
        }
        return false;
    };
    return walk(this);
}

void TCustomForm::ApplyPosition()
{
    RECT area;
    GetWorkArea(&area);
    auto centreOver = [&](const RECT& r) {
        int x = r.left + ((r.right - r.left) - FWidth) / 2;
        int y = r.top + ((r.bottom - r.top) - FHeight) / 2;
        // Never off the work area's top-left corner.
        x = std::max(int(area.left), std::min(x, int(area.right) - FWidth));
        y = std::max(int(area.top), std::min(y, int(area.bottom) - FHeight));
        SetBounds(std::max(int(area.left), x), std::max(int(area.top), y), FWidth, FHeight);
    };
    auto formRect = [](TCustomForm* f) {
        RECT r;
        r = f->BoundsRect();
        return r;
    };
    TCustomForm* const mainForm = GetMainForm();
    switch (Position) {
    case poScreenCenter:
    case poDesktopCenter: centreOver(area); break;
    case poMainFormCenter:
        if (mainForm && mainForm != this && mainForm->Visible())
            centreOver(formRect(mainForm));
        else
            centreOver(area);
        break;
    case poOwnerFormCenter:
        if (auto* o = dynamic_cast<TCustomForm*>(Owner()); o && o->Visible())
            centreOver(formRect(o));
        else if (mainForm && mainForm != this && mainForm->Visible())
            centreOver(formRect(mainForm));
        else
            centreOver(area);
        break;
    default: break;
    }
}

void TCustomForm::PaintWindow(HDC dc)
{
    TWinControl::PaintWindow(dc);
    if (OnPaint) {
        FCanvas.SetContext(dc);
        FCanvas.Font.Assign(FFont);
        FCanvas.Brush.SetColor(FColor);
        OnPaint(this);
        FCanvas.ReleaseObjects();
        FCanvas.SetContext(nullptr);
    }
}

void TCustomForm::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_CLOSE:
        Close();
        return;
    case CM_RELEASE:
        delete this;
        return;
    case WM_ACTIVATE:
        if (LOWORD(m.WParam) != WA_INACTIVE) {
            if (FActiveControl && FActiveControl->CanFocus() && !FActiveControl->Focused())
                FActiveControl->SetFocus();
            if (OnActivate)
                OnActivate(this);
        } else if (OnDeactivate)
            OnDeactivate(this);
        return;
    case WM_MOVE:
        if (FHandle) {
            // A document window's place is its frame's place in its area, as it was set.
            if (HWND area = FormStyle == fsMDIChild ? GetParent(FHandle) : nullptr) {
                RECT r{0, 0, 0, 0};
                GetWindowRect(FHandle, &r);
                POINT o{r.left, r.top};
                ::ScreenToClient(area, &o);
                FLeft = o.x;
                FTop = o.y;
                return;
            }
            POINT o{0, 0};
            ::ClientToScreen(FHandle, &o);
            FLeft = o.x;
            FTop = o.y;
        }
        return;
    case WM_SHOWWINDOW:
        if (!m.WParam)
            FVisible = false;
        TWinControl::WndProc(m);
        return;
    default:
        TWinControl::WndProc(m);
        return;
    }
}

// ---------------------------------------------------------------------------

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }
int TScreen::PixelsPerInch() const { return zrv::platform::ScreenDpi(); }
RECT TScreen::WorkAreaRect() const
{
    RECT r;
    GetWorkArea(&r);
    return r;
}
RECT TScreen::DesktopRect() const
{
    int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}
int TScreen::MonitorCount() const { return std::max(1, GetSystemMetrics(SM_CMONITORS)); }

TCustomForm* TScreen::ActiveForm() const
{
    HWND a = GetActiveWindow();
    for (TCustomForm* f : FForms)
        if (f->HandleAllocated() && f->Handle() == a)
            return f;
    return nullptr;
}

TWinControl* TScreen::ActiveControl() const { return FindFocusedControl(); }

HCURSOR TScreen::Cursors(int index) const
{
    if (index > 0) {
        auto it = FCursors.find(index);
        return it == FCursors.end() ? nullptr : it->second;
    }
    LPCWSTR_ID id = IDC_ARROW;
    switch (index) {
    case crCross: id = IDC_CROSS; break;
    case crIBeam: id = IDC_IBEAM; break;
    case crSizeNESW: id = IDC_SIZENESW; break;
    case crSizeNS: id = IDC_SIZENS; break;
    case crSizeNWSE: id = IDC_SIZENWSE; break;
    case crSizeWE: id = IDC_SIZEWE; break;
    case crUpArrow: id = IDC_UPARROW; break;
    case crHourGlass: id = IDC_WAIT; break;
    case crNo: id = IDC_NO; break;
    case crAppStart: id = IDC_APPSTARTING; break;
    case crHelp: id = IDC_HELP; break;
    case crHandPoint: id = IDC_HAND; break;
    case crSizeAll: id = IDC_SIZEALL; break;
    default: break;
    }
    return LoadCursorW(id);
}

void TScreen::SetCursors(int index, HCURSOR cursor)
{
    if (index > 0)
        FCursors[index] = cursor;
}

void TScreen::SetCursor(int cursor)
{
    if (cursor == FCursor)
        return;
    FCursor = cursor;
    zrv::platform::EnsureApplication();
    QApplication::restoreOverrideCursor();
    if (cursor == crHourGlass)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (cursor != crDefault)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
}

void TScreen::AddForm(TCustomForm* f) { FForms.push_back(f); }
void TScreen::RemoveForm(TCustomForm* f) { FForms.erase(std::remove(FForms.begin(), FForms.end(), f), FForms.end()); }
