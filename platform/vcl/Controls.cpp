/*
 * Builds a tree of controls on top of window handles and hosted Qt widgets. A control's window is
 * made on demand, from CreateWnd, and making a parent's window makes those of its children too.
 * Native messages arrive through StaticWndProc, while events of a hosted widget are caught by
 * HostFilter and passed on with Perform, so both kinds of input end in the same WndProc. From
 * there, keys and characters go through the form, its menus and its dialog handling, and mouse
 * messages go to the windowless control under the pointer, if there is one. Windowless controls
 * have no handle and are painted, hit-tested and invalidated through their parent. Position and
 * size live in FLeft, FTop, FWidth and FHeight, which SetBounds, WM_SIZE and Realign keep in step
 * with the window.
 */
#include "platform/vcl/Controls.h"

#include "platform/Cursor.h"
#include "platform/vcl/StdCtrls.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <unordered_map>

#include "platform/App.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/GuiInternal.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ResizeGrip.h"
#include "platform/vcl/VclInternal.h"

namespace zrv::platform {

namespace {

// Maps each live window to its control. CreateWnd adds the entry once the window exists and
// DestroyWnd erases it before the window goes, so a lookup does not yield a control whose window
// is being torn down.
std::unordered_map<HWND, TWinControl*>& ControlsByHandle()
{
    static std::unordered_map<HWND, TWinControl*> map;
    return map;
}

// Covers the keyboard modifiers only; the mouse button bits of a shift state come from MouseShift.
TShiftState ShiftFromQt(Qt::KeyboardModifiers m)
{
    TShiftState s = 0;
    if (m & Qt::ShiftModifier)
        s |= ssShift;
    if (m & Qt::ControlModifier)
        s |= ssCtrl;
    if (m & Qt::AltModifier)
        s |= ssAlt;
    return s;
}

// A modifier let go while a menu or a control held the keyboard never
// reached the key table: the event's own modifiers are the truth, and a
// modifier key's own press or release.
TShiftState NoteShift(const QKeyEvent* k, int vk, bool down)
{
    TShiftState shift = ShiftFromQt(k->modifiers());
    zrv::platform::SetKeyDown(VK_SHIFT, shift & ssShift);
    zrv::platform::SetKeyDown(VK_CONTROL, shift & ssCtrl);
    zrv::platform::SetKeyDown(VK_MENU, shift & ssAlt);
    // Written last so that a modifier's own event overrides the flags: releasing Shift marks
    // VK_SHIFT as up even if the event still carries the Shift flag. The returned state is the
    // flags alone.
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU)
        zrv::platform::SetKeyDown(vk, down);
    return shift;
}

// Brings the key events and focus changes of a hosted widget to its control,
// so that key events, Enter, Escape and Tab behave as on the windows of the
// layer.
class HostFilter : public QObject {
public:
    // Made without a parent; CreateWnd hands it to the hosted widget, which then frees it.
    explicit HostFilter(TWinControl* c) : QObject(nullptr), control(c) {}
    TWinControl* control;

    // Returning true keeps the event from the widget. Only key presses and grip mouse events can
    // be eaten; releases and focus changes are reported to the control and still reach the widget.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            int vk = VirtualKeyFromQt(k->key(), k->modifiers() & Qt::KeypadModifier);
            TShiftState shift = NoteShift(k, vk, true);
            // Qt reports Shift+Tab as a key of its own; here it becomes VK_TAB, with the direction
            // left to ssShift in the shift state.
            if (k->key() == Qt::Key_Backtab)
                vk = VK_TAB;
            // The shift state travels in the upper 32 bits of LPARAM, where WndProc reads it back;
            // the low 1 is the repeat count. The || matters: once WM_KEYDOWN is taken, KeyText is
            // not called and no WM_CHAR follows.
            return control->Perform(WM_KEYDOWN, WPARAM(vk), LPARAM(shift) << 32 | 1) != 0 ||
                   KeyText(k);
        }
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(e);
            int vk = VirtualKeyFromQt(k->key(), k->modifiers() & Qt::KeypadModifier);
            // The key table is updated before WM_KEYUP, because that message carries no shift
            // state here and WndProc asks for the current one.
            NoteShift(k, vk, false);
            control->Perform(WM_KEYUP, WPARAM(vk), 0);
            return false;
        }
        case QEvent::FocusIn:
            control->Perform(WM_SETFOCUS, 0, 0);
            return false;
        case QEvent::FocusOut:
            control->Perform(WM_KILLFOCUS, 0, 0);
            return false;
        // Without mouse tracking Qt sends moves only while a button is held, so the grip would not
        // notice a pointer that merely hovers.
        case QEvent::Enter:
            // A border grip shows its cursor as soon as the mouse is over it.
            if (ResizeGripOf(control))
                static_cast<QWidget*>(watched)->setMouseTracking(true);
            return false;
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            return GripMouse(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(e));
        default:
            return false;
        }
    }

    // The widget's mouse goes to the control's border grip first; a press on
    // the grip never reaches the widget.
    bool GripMouse(QWidget* w, QMouseEvent* m)
    {
        // A move has no button of its own, so it passes this test, as do left button events; other
        // buttons go straight to the widget.
        if (!ResizeGripOf(control) || (m->button() != Qt::NoButton && m->button() != Qt::LeftButton))
            return false;
        UINT msg = WM_MOUSEMOVE;
        switch (m->type()) {
        case QEvent::MouseButtonPress: msg = WM_LBUTTONDOWN; break;
        case QEvent::MouseButtonDblClick: msg = WM_LBUTTONDBLCLK; break;
        case QEvent::MouseButtonRelease: msg = WM_LBUTTONUP; break;
        default: break;
        }
        // Goes by way of screen coordinates, since the event's position is relative to the widget
        // and the grip expects the control's client coordinates.
        const QPoint g = m->globalPosition().toPoint();
        const bool taken = ResizeGripMessage(control, msg, control->ScreenToClient(POINT{g.x(), g.y()}));
        // The hosted widget covers the control's window and has its own cursor, so the control's
        // choice is copied onto it after the grip has handled the message.
        if (control->Cursor == crSizeWE)
            w->setCursor(Qt::SizeHorCursor);
        else
            w->unsetCursor();
        return taken;
    }

    // The characters typed go through OnKeyPress; a handler that clears the
    // key eats the event.
    bool KeyText(QKeyEvent* k)
    {
        // Only a single UTF-16 unit that is not a control character counts as typed text. "a" goes
        // on as 0x61; Enter (0x0D) is left to WM_KEYDOWN; a character outside the basic plane
        // gives two units and goes to the widget without OnKeyPress.
        std::u16string text = k->text().toStdU16String();
        if (text.size() != 1 || text[0] < 0x20 || text[0] == 0x7F)
            return false;
        return control->Perform(WM_CHAR, WPARAM(text[0]), 0) != 0;
    }
};

}

// Tests HandleAllocated first because Handle() would create the window; a control without one
// gives null.
QWidget* ControlWidget(TWinControl* c) { return c && c->HandleAllocated() ? WidgetOf(c->Handle()) : nullptr; }

QColor QColorOf(TColor c)
{
    // A COLORREF keeps red in its lowest byte, so 0x0000FF becomes QColor(255, 0, 0).
    COLORREF rgb = ColorToRGB(c);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

QFont QFontOf(TFont* f)
{
    QFont q(QString::fromStdU16String(f->Name()));
    int h = f->Height();
    // A negative height is the character height and is used as it is; a positive one includes the
    // spacing of the line and is cut to three quarters. So -12 and 16 both give 12 pixels. A
    // height of 0 becomes 1, as Qt needs a size above zero.
    q.setPixelSize(std::max(1, h < 0 ? -h : h * 3 / 4));
    q.setBold(f->Style() & fsBold);
    q.setItalic(f->Style() & fsItalic);
    q.setUnderline(f->Style() & fsUnderline);
    q.setStrikeOut(f->Style() & fsStrikeOut);
    return q;
}

QString AccessText(const std::u16string& s)
{
    // A caption breaks its line at CR or CR LF, as a multi-line button's does.
    QString q = QString::fromStdU16String(s);
    // The pairs go first; replacing single CRs first would turn each CR LF into two line breaks.
    q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    q.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return q;
}

}

using namespace zrv::platform;

// Null for a window that belongs to no control.
TWinControl* FindControl(HWND hwnd)
{
    auto& m = ControlsByHandle();
    auto it = m.find(hwnd);
    return it == m.end() ? nullptr : it->second;
}

// The focus may sit on a widget inside a hosted one, such as the line edit of a combo box, so the
// search climbs from Qt's focus widget to the first ancestor whose window has a control. If that
// finds nothing, the layer's own focus window decides.
TWinControl* FindFocusedControl()
{
    QWidget* w = QApplication::focusWidget();
    for (; w; w = w->parentWidget())
        if (HWND h = WindowOf(w))
            if (TWinControl* c = FindControl(h))
                return c;
    return FindControl(GetFocus());
}

// ---------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl()
{
    ControlGoing(this);
    if (FParent)
        FParent->RemoveControl(this);
}

// A null parent detaches the control. Adding a parent's own child again does nothing, so its place
// in the list stays.
void TControl::SetParent(TWinControl* parent)
{
    if (parent == FParent || parent == this)
        return;
    if (FParent)
        FParent->RemoveControl(this);
    // Set before InsertControl, which may realign at once. The font follows before ParentChanged,
    // because that call may create the window and a hosted widget takes its font then.
    FParent = parent;
    if (FParent) {
        FParent->InsertControl(this);
        if (ParentFont)
            FFont.Assign(*FParent->Font());
    }
    ParentChanged();
}

// The version for windowless controls; TWinControl overrides it. Negative sizes become 0, and
// unchanged bounds return early, so repeated layouts cause no events or repaints.
void TControl::SetBounds(int left, int top, int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight)
        return;
    bool sized = width != FWidth || height != FHeight;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    BoundsChanged();
    // An aligned control that changes its bounds shifts its neighbours. While Realign itself
    // places a control, Align is alNone, so this does not run again.
    if (FParent && Align != alNone)
        FParent->Realign();
    if (sized && OnResize && !dynamic_cast<TWinControl*>(this))
        OnResize(this);
    // The parent paints windowless controls, so it repaints as a whole, covering both the old
    // place and the new one.
    if (FParent && !dynamic_cast<TWinControl*>(this))
        FParent->Invalidate();
}

// Without a window, the offset is added and the parent is asked, up to the first control that has
// one. For a label at (10, 5), the point (3, 3) becomes (13, 8) in its parent. No window is
// created on the way.
POINT TControl::ClientToScreen(POINT p) const
{
    if (auto* w = dynamic_cast<const TWinControl*>(this); w && w->HandleAllocated()) {
        ::ClientToScreen(const_cast<TWinControl*>(w)->Handle(), &p);
        return p;
    }
    p.x += FLeft;
    p.y += FTop;
    return FParent ? FParent->ClientToScreen(p) : p;
}

POINT TControl::ScreenToClient(POINT p) const
{
    // Finds where the client origin stands on the screen and subtracts it: with the origin at
    // (100, 50), the screen point (130, 60) gives (30, 10).
    POINT o = ClientToScreen(POINT{0, 0});
    return POINT{p.x - o.x, p.y - o.y};
}

void TControl::SetVisible(bool v)
{
    if (v == FVisible)
        return;
    FVisible = v;
    VisibleChanged();
    if (FParent && !dynamic_cast<TWinControl*>(this))
        FParent->Invalidate();
    // Realign skips hidden controls, so the neighbours take the freed space, or give it back when
    // the control shows again.
    if (FParent && Align != alNone)
        FParent->Realign();
}

// Goes by the visible flags of the control and its ancestors, not by whether a window exists.
bool TControl::Showing() const
{
    for (const TControl* c = this; c; c = c->FParent)
        if (!c->FVisible)
            return false;
    return true;
}

void TControl::SetEnabled(bool v)
{
    if (v == FEnabled)
        return;
    FEnabled = v;
    EnabledChanged();
    Invalidate();
}

void TControl::SetCaption(const std::u16string& s)
{
    // Skipped only when the reported text and the stored one both match; if either differs, the
    // caption is stored and passed to TextChanged again.
    if (s == GetText() && s == FText)
        return;
    FText = s;
    TextChanged();
    Invalidate();
}

void TControl::SetColor(TColor c)
{
    FColor = c;
    Invalidate();
}

// Marks just this control's rectangle in the parent's window, and does nothing until the parent
// has one.
void TControl::Invalidate()
{
    if (FParent && FParent->HandleAllocated()) {
        RECT r = BoundsRect();
        InvalidateRect(FParent->Handle(), &r, TRUE);
    }
}

void TControl::Repaint()
{
    Invalidate();
    // UpdateWindow paints the invalid area now instead of waiting for the next paint message.
    if (FParent && FParent->HandleAllocated())
        UpdateWindow(FParent->Handle());
}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

// Climbs to the root of the tree and gives null when that is not a form. A form without a parent
// returns itself, which is why callers compare the result with this.
TCustomForm* TControl::GetParentForm() const
{
    const TControl* c = this;
    while (c->FParent)
        c = c->FParent;
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

// ---------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl()
{
    // Child controls go with their parent, as owned components do with
    // their owner; each leaves this list as it is freed.
    DestroyControls();
    // Comes after the children are freed, so their windows are gone before the window that
    // contains them.
    DestroyWnd();
}

void TWinControl::DestroyControls()
{
    // The child is taken off the list and loses its parent before it is deleted, so its destructor
    // does not call RemoveControl here. The list is read afresh each round, since freeing one
    // child may free others.
    while (!FControls.empty()) {
        TControl* c = FControls.back();
        FControls.pop_back();
        c->FParent = nullptr;
        delete c;
    }
}

void TWinControl::InsertControl(TControl* c)
{
    // The order of the list is the stacking order: PaintControls paints from the front, and
    // WndProc searches from the back, so the control added last is on top for both.
    FControls.push_back(c);
    if (c->Align != alNone)
        Realign();
}

void TWinControl::RemoveControl(TControl* c)
{
    // A control that is not in the list is ignored.
    auto it = std::find(FControls.begin(), FControls.end(), c);
    if (it == FControls.end())
        return;
    FControls.erase(it);
    c->FParent = nullptr;
    // The form must not keep a removed control as its active one; a form already being destroyed
    // is left alone.
    if (auto* form = GetParentForm(); form && !form->Destroying())
        if (auto* w = dynamic_cast<TWinControl*>(c); w && form->ActiveControl() == w)
            form->SetActiveControl(nullptr);
    Invalidate();
}

// Creates the window on first use. The result can still be null, for instance for a control that
// is not a form and has no parent.
HWND TWinControl::Handle()
{
    if (!FHandle)
        CreateWnd();
    return FHandle;
}

void TWinControl::CreateParams(WindowCreateParams& p)
{
    p.style = WS_CHILD | WS_TABSTOP;
    p.x = FLeft;
    p.y = FTop;
    p.width = FWidth;
    p.height = FHeight;
    p.title = FText;
    // Asking for the parent's handle may create the parent's window, and its CreateWnd then calls
    // CreateWnd for this control too. That is why CreateWnd looks at FHandle again after this
    // returns.
    p.parent = FParent ? FParent->Handle() : nullptr;
}

// CreateWindowExW can send messages before it returns the handle, so the first message stores it
// and handlers can already use FHandle.
LRESULT TWinControl::StaticWndProc(TWinControl* self, HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (!self->FHandle)
        self->FHandle = h; // messages sent during creation
    TMessage m{msg, w, l, 0};
    self->WndProc(m);
    return m.Result;
}

void TWinControl::CreateWnd()
{
    // Only a form may have a window without a parent. Other controls wait until ParentChanged or
    // the parent's own CreateWnd calls again.
    if (FHandle || (dynamic_cast<TCustomForm*>(this) == nullptr && (!FParent)))
        return;
    WindowCreateParams p;
    CreateParams(p);
    // Making the parent's window makes its children's, this one's included.
    if (FHandle)
        return;
    if (!dynamic_cast<TCustomForm*>(this) && !p.parent)
        return;
    TWinControl* self = this;
    p.proc = [self](HWND h, UINT msg, WPARAM w, LPARAM l) { return StaticWndProc(self, h, msg, w, l); };
    HWND h = CreateWindowExW(p);
    if (!h)
        return;
    FHandle = h;
    ControlsByHandle()[h] = this;
    StartHints();
    // A control disabled before it had a window passes that state on now.
    if (!FEnabled)
        EnableWindow(h, FALSE);
    // A derived class may install its Qt widget here through SetHosted; the block below wires it
    // up.
    CreateHosted();
    if (FHosted) {
        auto* filter = new HostFilter(this);
        // The widget owns the filter, so both go together when the widget is deleted.
        filter->setParent(FHosted->widget);
        FHosted->filter = filter;
        FHosted->widget->installEventFilter(filter);
        FHosted->widget->setFont(QFontOf(&FFont));
        UpdateHostedGeometry();
        FHosted->widget->show();
    }
    // Children made before the parent had a window get theirs now.
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c))
            w->CreateWnd();
    // Shown last, once the hosted widget and the children are in place, and without being
    // activated. Forms are not shown here.
    if (!dynamic_cast<TCustomForm*>(this) && FVisible)
        ShowWindow(h, SW_SHOWNA);
}

// Safe to call without a window or a hosted widget; each part is skipped if it is not there.
void TWinControl::DestroyWnd()
{
    if (FHosted) {
        QWidget* w = FHosted->widget;
        // Nothing of the widget may reach this control any more.
        if (FHosted->filter)
            w->removeEventFilter(FHosted->filter);
        QObject::disconnect(w, nullptr, nullptr, nullptr);
        for (QObject* o : FHosted->connected)
            QObject::disconnect(o, nullptr, nullptr, nullptr);
        w->hide();
        // Deferred because this may run inside one of the widget's own signals, such as a click
        // whose handler frees the control.
        w->deleteLater();
        delete FHosted;
        FHosted = nullptr;
    }
    if (FHandle) {
        HWND h = FHandle;
        // The handle is cleared and unmapped and the window procedure removed before
        // DestroyWindow, so messages sent while the window goes do not reach this control.
        FHandle = nullptr;
        ControlsByHandle().erase(h);
        SetWindowProc(h, nullptr);
        DestroyWindow(h);
    }
}

// Takes ownership of the structure and frees the one held before; null only clears it.
void TWinControl::SetHosted(HostedWidget* w)
{
    delete FHosted;
    FHosted = w;
    if (!w)
        return;
    // The control's pop-up menu replaces the widget's own where one is set.
    QWidget* target = w->widget;
    // In an editable combo box, right clicks land on the line edit, so the menu is attached there.
    if (auto* combo = qobject_cast<QComboBox*>(target); combo && combo->lineEdit())
        target = combo->lineEdit();
    target->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(target, &QWidget::customContextMenuRequested, target, [this, target](const QPoint& p) {
        const QPoint global = target->mapToGlobal(p);
        if (PopupMenu) {
            PopupMenu->Popup(global.x(), global.y());
            return;
        }
        // The custom policy switches off the widget's built-in menu, so line edits and plain text
        // edits get their standard one made here. The caller owns that menu and deletes it after
        // exec returns.
        QMenu* menu = nullptr;
        if (auto* edit = qobject_cast<QLineEdit*>(target))
            menu = edit->createStandardContextMenu();
        else if (auto* text = qobject_cast<QPlainTextEdit*>(target))
            menu = text->createStandardContextMenu();
        if (menu) {
            menu->exec(global);
            delete menu;
        }
    });
}

// The hosted widget fills the whole client area, so it must follow each change of the window's
// size.
void TWinControl::UpdateHostedGeometry()
{
    if (FHosted && FHandle) {
        RECT r;
        GetClientRect(FHandle, &r);
        FHosted->widget->setGeometry(0, 0, r.right, r.bottom);
    }
}

void TWinControl::ParentChanged()
{
    // Without a window there is nothing to move: one is made now if the parent has one, otherwise
    // later by the parent's CreateWnd.
    if (!FHandle) {
        if (FParent && FParent->HandleAllocated())
            CreateWnd();
        return;
    }
    if (FParent) {
        ::SetParent(FHandle, FParent->Handle());
        // Leaving a parent that is hidden by now, the window was taken as
        // hidden too; a visible control shows on its new parent.
        if (FVisible)
            ShowWindow(FHandle, SW_SHOWNA);
    }
}

void TWinControl::SetBounds(int left, int top, int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    bool sized = width != FWidth || height != FHeight;
    if (left == FLeft && top == FTop && !sized)
        return;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    if (FHandle) {
        // MoveWindow can bring a WM_SIZE back here. The flag makes WndProc skip its own layout, so
        // Realign and Resize run once, at the end of this method.
        FInResize = true;
        MoveWindow(FHandle, left, top, width, height, TRUE);
        FInResize = false;
        UpdateHostedGeometry();
    }
    if (FParent && Align != alNone)
        FParent->Realign();
    BoundsChanged();
    if (sized) {
        // The children are laid out first, so an OnResize handler sees them in their new places.
        Realign();
        Resize();
    }
}

void TWinControl::Resize()
{
    if (OnResize)
        OnResize(this);
}

int TWinControl::ClientWidth() const
{
    // Before a window exists the stored width stands in, so aligned children can be placed early.
    if (!FHandle)
        return FWidth;
    RECT r;
    GetClientRect(FHandle, &r);
    return r.right;
}

int TWinControl::ClientHeight() const
{
    if (!FHandle)
        return FHeight;
    RECT r;
    GetClientRect(FHandle, &r);
    return r.bottom;
}

void TWinControl::SetVisible(bool v)
{
    if (v == FVisible)
        return;
    // The base class goes first: it realigns the parent, so a control being shown already has its
    // final bounds when its window appears.
    TControl::SetVisible(v);
    if (FHandle)
        ShowWindow(FHandle, v ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::SetEnabled(bool v)
{
    if (v == FEnabled)
        return;
    FEnabled = v;
    if (FHandle)
        EnableWindow(FHandle, v);
    EnabledChanged();
}

void TWinControl::Invalidate()
{
    if (FHandle)
        InvalidateRect(FHandle, nullptr, TRUE);
    if (FHosted)
        FHosted->widget->update();
}

void TWinControl::Repaint()
{
    Invalidate();
    if (FHandle)
        UpdateWindow(FHandle);
}

// Needs the control and all its ancestors both visible and enabled; it does not say whether a
// window exists.
bool TWinControl::CanFocus() const
{
    for (const TControl* c = this; c; c = c->FParent)
        if (!c->FVisible || !c->FEnabled)
            return false;
    return true;
}

bool TWinControl::Focused() const
{
    if (!FHandle)
        return false;
    // With a hosted widget the keyboard focus is on that widget and not on the control's own
    // window.
    if (FHosted)
        return FHosted->widget->hasFocus();
    return GetFocus() == FHandle;
}

void TWinControl::SetFocus()
{
    // The form is told even when there is no window yet, so the choice is recorded before the
    // early return.
    if (auto* form = GetParentForm())
        form->SetActiveControl(this);
    if (!FHandle)
        return;
    if (FHosted)
        FHosted->widget->setFocus(Qt::OtherFocusReason);
    else
        ::SetFocus(FHandle);
}

// Lays out aligned children kind by kind, each taking its strip from what is left; within a kind,
// list order decides. In a 200 x 100 client area, a top bar 20 high gets (0, 0, 200, 20), a left
// panel 50 wide gets (0, 20, 50, 80), and the alClient child the remaining (50, 20, 150, 80).
// Hidden children take no room.
void TWinControl::Realign()
{
    if (FControls.empty())
        return;
    int l = 0, t = 0, r = ClientWidth(), b = ClientHeight();
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : FControls) {
            if (c->Align != a || !c->FVisible)
                continue;
            TAlign keep = c->Align;
            c->Align = alNone; // no re-entry while placing
            switch (a) {
            case alTop: c->SetBounds(l, t, r - l, c->FHeight); t += c->FHeight; break;
            case alBottom: c->SetBounds(l, b - c->FHeight, r - l, c->FHeight); b -= c->FHeight; break;
            case alLeft: c->SetBounds(l, t, c->FWidth, b - t); l += c->FWidth; break;
            case alRight: c->SetBounds(r - c->FWidth, t, c->FWidth, b - t); r -= c->FWidth; break;
            // An alClient child leaves the remaining area as it is, so several of them cover the
            // same space. If the strips used up more than there was, the size is negative and
            // SetBounds makes it 0.
            default: c->SetBounds(l, t, r - l, b - t); break;
            }
            c->Align = keep;
        }
    }
}

// Calls WndProc directly, without a queue, and works even for a control without a window.
// HostFilter relies on the result to know whether a key was taken.
LRESULT TWinControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam)
{
    TMessage m{msg, wParam, lParam, 0};
    WndProc(m);
    return m.Result;
}

void TWinControl::DefaultHandler(TMessage& m)
{
    m.Result = FHandle ? DefWindowProcW(FHandle, m.Msg, m.WParam, m.LParam) : 0;
}

// With KeyPreview the form sees the key before the control. A handler that sets the key to 0 ends
// the handling; one that changes it passes the new key on to the checks that follow in WndProc.
bool TWinControl::DoKeyDown(WORD& key, TShiftState shift)
{
    TCustomForm* form = GetParentForm();
    if (form && form != this && form->KeyPreview && form->OnKeyDown) {
        form->OnKeyDown(form, key, shift);
        if (key == 0)
            return true;
    }
    if (OnKeyDown) {
        OnKeyDown(this, key, shift);
        if (key == 0)
            return true;
    }
    return false;
}

bool TWinControl::DoKeyPress(char16_t& key)
{
    TCustomForm* form = GetParentForm();
    if (form && form != this && form->KeyPreview && form->OnKeyPress) {
        form->OnKeyPress(form, key);
        if (key == 0)
            return true;
    }
    if (OnKeyPress) {
        OnKeyPress(this, key);
        if (key == 0)
            return true;
    }
    return false;
}

void TWinControl::DoKeyUp(WORD& key, TShiftState shift)
{
    TCustomForm* form = GetParentForm();
    if (form && form != this && form->KeyPreview && form->OnKeyUp)
        form->OnKeyUp(form, key, shift);
    // A form handler that cleared the key keeps it from the control's own OnKeyUp.
    if (key && OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TWinControl::PaintWindow(HDC dc)
{
    RECT r{0, 0, ClientWidth(), ClientHeight()};
    HBRUSH b = CreateSolidBrush(ColorToRGB(FColor));
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// Runs after PaintWindow, so windowless controls lie on top of the background. Children with
// windows get their own WM_PAINT.
void TWinControl::PaintControls(HDC dc)
{
    for (TControl* c : FControls)
        if (auto* g = dynamic_cast<TGraphicControl*>(c); g && g->Visible())
            g->PaintOn(dc);
}

void TWinControl::ApplyColor()
{
    if (FHosted) {
        QPalette p = FHosted->widget->palette();
        p.setColor(QPalette::Window, QColorOf(FColor));
        FHosted->widget->setPalette(p);
    }
}

void TWinControl::TextChanged()
{
    if (FHandle)
        SetWindowTextW(FHandle, FText);
}

void TWinControl::FontChanged()
{
    if (FHosted)
        FHosted->widget->setFont(QFontOf(&FFont));
    // The new font runs down the tree through each child's FontChanged and stops at children with
    // ParentFont off.
    for (TControl* c : FControls)
        if (c->ParentFont) {
            c->FFont.Assign(FFont);
            c->FontChanged();
        }
}

static TShiftState MouseShift(WPARAM w)
{
    TShiftState s = 0;
    if (w & MK_SHIFT)
        s |= ssShift;
    if (w & MK_CONTROL)
        s |= ssCtrl;
    if (w & MK_LBUTTON)
        s |= ssLeft;
    if (w & MK_RBUTTON)
        s |= ssRight;
    if (w & MK_MBUTTON)
        s |= ssMiddle;
    // Mouse messages have no flag for Alt, so its state is read from the keyboard; the high bit
    // means it is down.
    if (GetKeyState(VK_MENU) & 0x8000)
        s |= ssAlt;
    return s;
}

// For WM_KEYDOWN and WM_CHAR, a Result other than 0 means the key was taken, and HostFilter then
// keeps it from the hosted widget.
void TWinControl::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_SIZE:
        if (!FInResize && FHandle) {
            // A form's bounds are its client area: the window manager owns
            // the frame and says its size only once the window shows.
            RECT r;
            if (FParent)
                GetWindowRect(FHandle, &r);
            else
                GetClientRect(FHandle, &r);
            bool sized = r.right - r.left != FWidth || r.bottom - r.top != FHeight;
            FWidth = r.right - r.left;
            FHeight = r.bottom - r.top;
            UpdateHostedGeometry();
            // A control without a parent is laid out again on each such message, even when the
            // stored size already matches.
            if (sized || !FParent) {
                Realign();
                Resize();
            }
        }
        UpdateHostedGeometry();
        return;
    case WM_ERASEBKGND:
        // Reports the background as erased, since WM_PAINT fills it.
        m.Result = 1;
        return;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(FHandle, &ps);
        if (dc) {
            PaintWindow(dc);
            PaintControls(dc);
        }
        EndPaint(FHandle, &ps);
        return;
    }
    // The order is fixed: menu shortcuts, then OnKeyDown of form and control, then Alt with a
    // letter or digit, then dialog keys, and last the default handling. The first step that takes
    // the key ends it.
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        WORD key = WORD(m.WParam);
        // Uses the shift state HostFilter packed into the upper half; when that half is 0, the
        // current keyboard state is used.
        TShiftState shift = m.LParam >> 32 ? TShiftState(uint64_t(m.LParam) >> 32) : KeyboardShiftState();
        if (TCustomForm* form = GetParentForm())
            form->MenuKeyArmed = false;
        // The form's menu keys come before the control's own handling.
        if (TCustomForm* form = GetParentForm(); form && form->IsShortCut(key, shift)) {
            m.Result = 1;
            return;
        }
        if (DoKeyDown(key, shift)) {
            m.Result = 1;
            return;
        }
        // Ctrl must be up because Ctrl+Alt is how AltGr arrives on many keyboards, where it types
        // characters.
        if ((shift & ssAlt) && !(shift & ssCtrl) && ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')))
            if (TCustomForm* form = GetParentForm(); form && form->DialogChar(char16_t(key), this, true)) {
                m.Result = 1;
                return;
            }
        // A memo that wants returns (or tabs) keeps them from the dialog.
        const auto* memo = dynamic_cast<const TMemo*>(this);
        // With Alt or Ctrl held the memo does not claim the key, so Ctrl+Tab still reaches the
        // form's DialogKey.
        const bool memoKey = memo && !(shift & (ssAlt | ssCtrl)) &&
                             ((key == VK_RETURN && memo->WantReturns) || (key == VK_TAB && memo->WantTabs));
        const bool pageKey = (key == VK_PRIOR || key == VK_NEXT) && (shift & ssCtrl);
        if ((key == VK_RETURN || key == VK_ESCAPE || key == VK_TAB || pageKey) && !memoKey) {
            if (TCustomForm* form = GetParentForm(); form && form->DialogKey(key, shift)) {
                m.Result = 1;
                return;
            }
        }
        // Each key press disarms the menu key, and only a lone F10 or Alt that nothing took arms
        // it again. So Alt pressed and released opens the menu bar, while in Alt+F the F disarms
        // it before Alt is let go.
        if (TCustomForm* form = GetParentForm())
            form->MenuKeyArmed = (key == VK_F10 && !(shift & (ssShift | ssCtrl | ssAlt))) ||
                                 (key == VK_MENU && !(shift & (ssShift | ssCtrl)));
        // A hosted widget does the default handling itself, as the result of 0 lets the event
        // through to it.
        if (!FHosted)
            DefaultHandler(m);
        return;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        WORD key = WORD(m.WParam);
        TCustomForm* const form = GetParentForm();
        if ((key == VK_F10 || key == VK_MENU) && form && form->MenuKeyArmed) {
            form->MenuKeyArmed = false;
            if (form->ActivateMenuBar()) {
                m.Result = 0;
                return;
            }
        }
        DoKeyUp(key, KeyboardShiftState());
        return;
    }
    case WM_CHAR: {
        char16_t key = char16_t(m.WParam);
        bool taken = DoKeyPress(key);
        // Characters above the space that no handler took are offered to the form's DialogChar;
        // the false marks them as typed without Alt.
        if (!taken && key > u' ')
            if (TCustomForm* form = GetParentForm())
                taken = form->DialogChar(key, this, false);
        m.Result = taken ? 1 : 0;
        return;
    }
    case WM_SETCURSOR: {
        // The control under the mouse (a windowless one included) decides.
        TControl* over = this;
        POINT p{};
        if (GetCursorPos(&p) && ::ScreenToClient(FHandle, &p))
            for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
                if (TControl* c = *it; dynamic_cast<TGraphicControl*>(c) && c->FVisible && p.x >= c->FLeft &&
                                       p.x < c->FLeft + c->FWidth && p.y >= c->FTop && p.y < c->FTop + c->FHeight) {
                    over = c;
                    break;
                }
        HCURSOR shape = over->Cursor != crDefault ? Screen->Cursors(over->Cursor) : nullptr;
        // The low word is the hit-test code, and 1 is the client area; elsewhere, and for
        // crDefault, the default handler picks the cursor.
        if (shape && LOWORD(uintptr_t(m.LParam)) == 1) {
            ::SetCursor(shape);
            m.Result = 1;
            return;
        }
        DefaultHandler(m);
        return;
    }
    case WM_SETFOCUS:
        if (TCustomForm* form = GetParentForm()) {
            if (form != this)
                form->SetActiveControl(this);
            // Reactivated after a dialog, the main window gives the focus back
            // to its document window, not to the control it last had itself.
            if (TCustomForm* main = GetMainForm(); main && main != form && form->FormStyle == fsMDIChild)
                main->SetActiveControl(form);
        }
        // Raised after the form has its new active control, so the handler already sees it.
        if (OnEnter)
            OnEnter(this);
        return;
    case WM_KILLFOCUS:
        if (OnExit)
            OnExit(this);
        return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE: {
        int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
        TShiftState shift = MouseShift(m.WParam);
        // Controls without a window get the mouse where they stand.
        TControl* target = this;
        // Searched from the back, so the topmost control wins, and the position is made relative
        // to it: with a control at (40, 10), a press at (45, 12) arrives as (5, 2).
        for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
            TControl* c = *it;
            if (dynamic_cast<TGraphicControl*>(c) && c->FVisible && x >= c->FLeft && x < c->FLeft + c->FWidth &&
                y >= c->FTop && y < c->FTop + c->FHeight) {
                target = c;
                x -= c->FLeft;
                y -= c->FTop;
                break;
            }
        }
        // A disabled windowless control swallows the mouse; the message does not fall through to
        // the parent.
        if (target != this && !target->FEnabled)
            return;
        TMouseButton b = (m.Msg == WM_RBUTTONDOWN || m.Msg == WM_RBUTTONUP) ? mbRight
                         : (m.Msg == WM_MBUTTONDOWN || m.Msg == WM_MBUTTONUP) ? mbMiddle
                                                                              : mbLeft;
        switch (m.Msg) {
        case WM_MOUSEMOVE:
            if (target->OnMouseMove)
                target->OnMouseMove(target, shift, x, y);
            break;
        // A double click arrives in place of a second press, so OnMouseDown is raised too, with
        // ssDouble, before OnDblClick.
        case WM_LBUTTONDBLCLK:
            if (target->OnMouseDown)
                target->OnMouseDown(target, mbLeft, shift | ssDouble, x, y);
            if (target->OnDblClick)
                target->OnDblClick(target);
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (target->OnMouseDown)
                target->OnMouseDown(target, b, shift, x, y);
            break;
        default:
            if (target->OnMouseUp)
                target->OnMouseUp(target, b, shift, x, y);
            // A left release counts as a click only inside the target's bounds. A control with a
            // hosted widget does not get Click from here for itself, but windowless controls on it
            // do.
            if (m.Msg == WM_LBUTTONUP && x >= 0 && y >= 0 && x < target->FWidth && y < target->FHeight &&
                (target != this || !FHosted))
                target->Click();
            break;
        }
        return;
    }
    default:
        DefaultHandler(m);
        return;
    }
}

// ---------------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner)
{
    FCanvas.Font.Assign(FFont);
}

TCustomControl::~TCustomControl() { FCanvas.ReleaseObjects(); }

void TCustomControl::Paint()
{
    if (OnPaint)
        OnPaint(this);
}

// The canvas has a context only while Paint runs. Font and brush are set afresh each time, so what
// one Paint changes does not carry over. Unlike the base version, this does not fill the
// background.
void TCustomControl::PaintWindow(HDC dc)
{
    FCanvas.SetContext(dc);
    FCanvas.Font.Assign(FFont);
    FCanvas.Brush.SetColor(FColor);
    Paint();
    FCanvas.ReleaseObjects();
    FCanvas.SetContext(nullptr);
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}
TGraphicControl::~TGraphicControl() { FCanvas.ReleaseObjects(); }

// Paint draws as if the control's corner were (0, 0). For a 16 x 16 control at (40, 10), the
// origin moves there and drawing is clipped at (56, 26). The clip is given in the shifted
// coordinates, so it must follow the offset.
void TGraphicControl::PaintOn(HDC dc)
{
    int saved = SaveDC(dc);
    OffsetViewportOrgEx(dc, FLeft, FTop, nullptr);
    IntersectClipRect(dc, 0, 0, FWidth, FHeight);
    FCanvas.SetContext(dc);
    FCanvas.Font.Assign(FFont);
    Paint();
    // The canvas lets go of its objects while it still has the context; RestoreDC then undoes the
    // offset and the clip for the next control.
    FCanvas.ReleaseObjects();
    FCanvas.SetContext(nullptr);
    RestoreDC(dc, saved);
}
