/*
 * Maps window handles and messages onto Qt widgets: Qt events enter through WindowWidget and leave
 * as messages, while the API functions act on the widget and send the messages that belong to the
 * change. One shared record holds the live windows, the focus, the activation and the capture, and
 * a handle is usable only while it is in that record. A message handler may destroy windows, so a
 * handle has to be tested with IsLive again after a delivery. Programs draw into a backing image
 * in client coordinates, which the paint event copies to the screen below the menu bar.
 * Destruction frees the window object at once, but its widget lives on until Qt's event loop
 * deletes it.
 */
#include "platform/Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <unordered_set>

#include "platform/App.h"
#include "platform/Cursor.h"
#include "platform/GuiInternal.h"
#include "platform/Input.h"
#include "platform/Region.h"
#include "platform/DC.h"
#include "platform/GdiInternal.h"
#include "platform/WindowPaint.h"
#include "platform/Brush.h"
#include "platform/CaptureWatch.h"
#include "platform/Sizing.h"
#include "platform/SysMetrics.h"
#include "platform/Timer.h"
#include "platform/Unicode.h"
#include "platform/WindowFocus.h"
#include "platform/WindowOwner.h"

namespace zrv::platform {

namespace {

// The window manager: the windows made and not yet destroyed, which of them
// have the focus, the activation and the mouse capture, and who hears of
// capture changes.
struct TWindowManager {
    // Membership decides whether a handle is usable. The lookup compares pointer values and never
    // reads the object, so even a handle to a freed window can be asked about.
    std::unordered_set<HWND> Live;
    std::vector<HWND> Order; // creation order, for children and broadcasts
    HWND Focus = nullptr;
    HWND Capture = nullptr;
    HWND Active = nullptr;
    // Called with the new holder, or with null after a release, and only if the capture is still
    // in that state once the old holder has handled WM_CAPTURECHANGED.
    void (*CaptureWatch)(HWND) = nullptr;
    // A test's resize counts as the user's (SetResizeAsUser).
    bool ResizeAsUser = false;
};

TWindowManager windows;

POINT ToPoint(QPoint p) { return POINT{p.x(), p.y()}; }

// Builds the MK_ mask for the wParam of mouse and wheel messages: the left button with Shift gives
// MK_LBUTTON | MK_SHIFT. Alt has no bit here, so a handler learns of it from the key state.
WPARAM MouseKeys(Qt::MouseButtons b, Qt::KeyboardModifiers m)
{
    WPARAM w = 0;
    if (b & Qt::LeftButton)
        w |= MK_LBUTTON;
    if (b & Qt::RightButton)
        w |= MK_RBUTTON;
    if (b & Qt::MiddleButton)
        w |= MK_MBUTTON;
    if (m & Qt::ShiftModifier)
        w |= MK_SHIFT;
    if (m & Qt::ControlModifier)
        w |= MK_CONTROL;
    return w;
}

// Overwrites the modifier state with what the current event reports, before its message goes out.
// A Shift released while another program had the keyboard is thus corrected by the next key, mouse
// or wheel event.
void NoteModifiers(Qt::KeyboardModifiers m)
{
    SetKeyDown(VK_SHIFT, m & Qt::ShiftModifier);
    SetKeyDown(VK_CONTROL, m & Qt::ControlModifier);
    SetKeyDown(VK_MENU, m & Qt::AltModifier);
}

// A button missing from the set is marked as up, which is why a move first passes its set through
// ButtonsOfMove.
void NoteButtons(Qt::MouseButtons b)
{
    SetKeyDown(VK_LBUTTON, b & Qt::LeftButton);
    SetKeyDown(VK_RBUTTON, b & Qt::RightButton);
    SetKeyDown(VK_MBUTTON, b & Qt::MiddleButton);
}

// The buttons a move reports. A press another program sends to the window
// never reaches the server's pointer state, so the moves after it say no
// button is held; while a window holds the mouse, a button stays down from
// its press message to its release message, as the window was told.
Qt::MouseButtons ButtonsOfMove(Qt::MouseButtons reported)
{
    // Without a capture the report is taken as it is, so a button wrongly left down is cleared by
    // the next move.
    if (!GetCapture())
        return reported;
    // The set can only grow: a report of no buttons while VK_LBUTTON is still down gives
    // LeftButton. GetKeyState carries the down state in bit 0x8000.
    Qt::MouseButtons held = reported;
    if (GetKeyState(VK_LBUTTON) & 0x8000)
        held |= Qt::LeftButton;
    if (GetKeyState(VK_RBUTTON) & 0x8000)
        held |= Qt::RightButton;
    if (GetKeyState(VK_MBUTTON) & 0x8000)
        held |= Qt::MiddleButton;
    return held;
}

}

// A top-level window hears of a new place or size first and may change it.
void PositionChanging(HWND hwnd, int& x, int& y, int& cx, int& cy, UINT& flags)
{
    // Children and windows inside an MDI frame are not asked; the caller goes on with its own
    // values.
    if (hwnd->parent || hwnd->frame)
        return;
    WINDOWPOS wp;
    wp.hwnd = hwnd;
    wp.x = x;
    wp.y = y;
    wp.cx = cx;
    wp.cy = cy;
    wp.flags = flags;
    // The handler edits wp through the pointer in lParam, so the message must be sent and not
    // queued. wp is a local and can still be read if the handler destroyed the window, but callers
    // must test IsLive before using hwnd again.
    Deliver(hwnd, WM_WINDOWPOSCHANGING, 0, LPARAM(&wp));
    x = wp.x;
    y = wp.y;
    cx = wp.cx;
    cy = wp.cy;
    flags = wp.flags;
}

// The smallest size a top-level window lets itself be given, as its answer
// to a proposal of none, becomes the hint the window manager keeps to while
// the user drags the frame.
void HintMinimumSize(HWND hwnd, QWidget* w)
{
    const QRect g = w->geometry();
    // A handler that enforces a least size raises the proposed 0 by 0 to it. One that leaves the
    // zeros alone gives no hint.
    int x = g.x(), y = g.y(), cx = 0, cy = 0;
    UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    PositionChanging(hwnd, x, y, cx, cy, flags);
    // The answer is a client size, while the widget also contains the menu bar: an answer 200 high
    // with a bar of 22 gives a minimum height of 222.
    if (IsLive(hwnd) && (cx > 0 || cy > 0))
        w->setMinimumSize(std::max(0, cx), std::max(0, cy) + ClientTop(hwnd));
}

// The Qt side of one window. DestroyWindow sets hwnd to null while the widget may still be running
// a handler, so events test hwnd first, and several handlers keep a copy of it to ask IsLive about
// after a delivery.
class WindowWidget : public QWidget {
public:
    WindowWidget(HWND h, QWidget* parent) : QWidget(parent), hwnd(h)
    {
        // The paint event covers the client area from the backing image, so Qt is told not to fill
        // a background beneath it.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_InputMethodEnabled);
        // Without tracking, Qt reports moves only while a button is down, and a window would get
        // no WM_MOUSEMOVE or WM_SETCURSOR from plain hovering.
        setMouseTracking(true);
        setFocusPolicy(Qt::ClickFocus);
    }

    HWND hwnd;
    // True while WM_PAINT is being handled. Refresh then asks for no update, since a paint that
    // requests the next paint would never come to rest.
    bool inPaint = false;

protected:
    bool event(QEvent* e) override
    {
        if (!hwnd)
            return QWidget::event(e);
        switch (e->type()) {
        case QEvent::ShortcutOverride:
            // Keys belong to the window's own handlers, not to shortcuts.
            e->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Tab and Backtab too: the program moves focus itself.
            keyEvent(static_cast<QKeyEvent*>(e), e->type() == QEvent::KeyPress);
            return true;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            // Activation belongs to top-level windows; a widget with a parent swallows the event
            // without sending a message.
            if (!parentWidget())
                activation(e->type() == QEvent::WindowActivate);
            return true;
        default:
            return QWidget::event(e);
        }
    }

    void activation(bool active)
    {
        HWND self = hwnd;
        if (active) {
            // The record changes before the message goes out, so GetActiveWindow called from the
            // handler already gives this window. lParam names the one that was active before, or
            // null.
            HWND old = windows.Active;
            windows.Active = self;
            Deliver(self, WM_ACTIVATE, WA_ACTIVE, LPARAM(old));
        } else {
            // A drag must not outlast the activation: a capture holder anywhere in this window's
            // tree is told to cancel first. Its handler may destroy this window, hence the test
            // that follows.
            if (windows.Capture && GetAncestorRoot(windows.Capture) == self)
                Deliver(windows.Capture, WM_CANCELMODE, 0, 0);
            if (IsLive(self)) {
                // Another window may have become active by now, and its entry must stay.
                if (windows.Active == self)
                    windows.Active = nullptr;
                Deliver(self, WM_ACTIVATE, WA_INACTIVE, 0);
            }
        }
    }

    void paintEvent(QPaintEvent* e) override
    {
        if (!hwnd)
            return;
        HWND self = hwnd;
        // The image must have the client's size before WM_PAINT, because BeginPaint hands out a DC
        // that draws on it.
        EnsureBacking(self);
        // With nothing invalid, for instance after the window was merely uncovered, the image is
        // copied again without asking the program to paint.
        if (!self->invalid.isEmpty()) {
            inPaint = true;
            Deliver(self, WM_PAINT, 0, 0);
            if (!IsLive(self))
                return;
            inPaint = false;
            // A handler that neither painted nor called the default would
            // otherwise be asked again for ever.
            self->invalid = QRegion();
            self->eraseNeeded = false;
        }
        // Painters open on the backing image are flushed before it is read. The same call stands
        // before the image is replaced, scrolled or freed.
        FlushPaintersOn(&self->backing);
        QPainter p(this);
        const int top = ClientTop(self);
        // The event's rectangle is in widget coordinates, the image in client ones. With a menu
        // bar of 20, a rectangle starting at y 0 is cut to start at 20 and is filled from the
        // image's row 0.
        QRect r = e->rect() & QRect(0, top, width(), height() - top);
        if (!r.isEmpty())
            p.drawImage(r, self->backing, r.translated(0, -top));
        p.translate(0, top);
        PaintCaretOverlay(self, p);
    }

    void resizeEvent(QResizeEvent* e) override
    {
        // The order of the tests matters. When sizedByUser changes the size, its setGeometry has
        // already run this handler again for the final size, so the outer event must stay silent.
        // Only a size that stands is then held against the minimum.
        if (!hwnd || sizedByUser(e) || keptToMinimum(e))
            return;
        // The backing image follows at the next paint or drawing: the sizes a
        // window passes through while it is set up cost no image each.
        const int top = ClientTop(hwnd);
        if (hwnd->menuBar)
            hwnd->menuBar->setGeometry(0, 0, e->size().width(), top);
        const int h = std::max(0, e->size().height() - top);
        hwnd->invalid = QRegion(0, 0, e->size().width(), h);
        hwnd->eraseNeeded = true;
        // Minimized is tested first, because Qt keeps the maximized state set on a window that was
        // minimized from it.
        WPARAM kind = isMinimized() ? SIZE_MINIMIZED : isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
        Deliver(hwnd, WM_SIZE, kind, MAKELPARAM(e->size().width(), h));
    }

    // Without a window manager the window system gives a top-level window
    // any size it is asked for: one below the window's hinted smallest size
    // goes back to it, and the window never hears of the smaller one.
    bool keptToMinimum(QResizeEvent* e)
    {
        if (parentWidget() || hwnd->frame || (windowState() & Qt::WindowMinimized))
            return false;
        const QSize least = minimumSize(), now = e->size();
        if (least.isEmpty() || (now.width() >= least.width() && now.height() >= least.height()))
            return false;
        // Takes the larger value for each side: 150 by 400 against a least size of 200 by 300
        // gives 200 by 400.
        const QSize wanted = now.expandedTo(least);
        QPointer<WindowWidget> self(this);
        // The native window is resized only after the current resize event has returned. By then
        // the widget may have been deleted, which the QPointer shows, or may have lost its native
        // window. The new size arrives as an event of its own and brings the WM_SIZE held back
        // here.
        QTimer::singleShot(0, this, [self, wanted] {
            if (self && self->windowHandle())
                self->windowHandle()->resize(wanted);
        });
        return true;
    }

    // A size the window manager gives a top-level window in its normal state
    // comes from the user dragging the frame: the window hears it first and
    // may change it. True when it did; the changed size has been applied and
    // reported by then.
    bool sizedByUser(QResizeEvent* e)
    {
        // Shared by all windows. It keeps the resize event caused by setGeometry below from being
        // taken for another drag by the user.
        static bool sizing = false;
        // Spontaneous events come from the window system, not from a call in the program. An
        // invalid old size leaves nothing to compare the new one with.
        if (sizing || !(e->spontaneous() || windows.ResizeAsUser) || parentWidget() || hwnd->frame || !e->oldSize().isValid() ||
            (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
            return false;
        const bool wide = e->size().width() != e->oldSize().width(), high = e->size().height() != e->oldSize().height();
        if (!wide && !high)
            return false;
        const QRect outer = frameGeometry(), inner = geometry();
        // The exclusive edges are computed from the sizes because QRect::right() is the last pixel
        // inside: left 10 and width 100 give 110 here, where right() would say 109.
        RECT r{outer.left(), outer.top(), outer.left() + outer.width(), outer.top() + outer.height()};
        const RECT proposed = r;
        HWND self = hwnd;
        sizing = true;
        // Qt does not tell which edge was dragged, so it is derived from the change: width alone
        // counts as the right edge, height alone as the bottom edge, both as the corner between
        // them.
        Deliver(self, WM_SIZING, wide && high ? WMSZ_BOTTOMRIGHT : wide ? WMSZ_RIGHT : WMSZ_BOTTOM, LPARAM(&r));
        // The sizing handler answers with an outer rectangle, while PositionChanging deals in
        // client sizes. With an outer height of 639, an inner one of 600 and a menu bar of 20,
        // frameH is 59 and cy is 580; the same 59 is added back to rebuild r.
        if (IsLive(self)) {
            // In the sizes MoveWindow takes: the frame and the menu bar left out.
            const int frameW = outer.width() - inner.width(), frameH = outer.height() - inner.height() + ClientTop(self);
            int x = r.left, y = r.top, cx = r.right - r.left - frameW, cy = r.bottom - r.top - frameH;
            UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
            PositionChanging(self, x, y, cx, cy, flags);
            r = RECT{x, y, x + cx + frameW, y + cy + frameH};
        }
        const bool changed = r.left != proposed.left || r.top != proposed.top || r.right != proposed.right ||
                             r.bottom != proposed.bottom;
        if (changed && IsLive(self)) {
            const int frameW = outer.width() - inner.width(), frameH = outer.height() - inner.height();
            // setGeometry wants the place and size inside the frame, so r is moved in by the
            // frame's left and top thickness. The menu bar stays in this height, as it is part of
            // the widget.
            setGeometry(r.left + inner.left() - outer.left(), r.top + inner.top() - outer.top(),
                        std::max(0, int(r.right - r.left) - frameW), std::max(0, int(r.bottom - r.top) - frameH));
        }
        sizing = false;
        // A destroyed window also gives true, which stops resizeEvent before it uses hwnd.
        return changed || !IsLive(self);
    }

    // Every window hears when the mouse leaves it, as if it had asked for it
    // with TrackMouseEvent; one holding the capture still gets the moves.
    void leaveEvent(QEvent*) override
    {
        if (hwnd && IsLive(hwnd) && windows.Capture != hwnd)
            Deliver(hwnd, WM_MOUSELEAVE, 0, 0);
    }

    void moveEvent(QMoveEvent*) override
    {
        if (!hwnd)
            return;
        // A child reports its place in the parent's client area, a top-level window the screen
        // position of its own client corner, below the menu bar.
        QPoint p = parentWidget() ? WidgetToClient(hwnd->parent, pos()) : mapToGlobal(QPoint(0, ClientTop(hwnd)));
        Deliver(hwnd, WM_MOVE, 0, MAKELPARAM(p.x(), p.y()));
    }

    // The window that gets the mouse, with local turned into its client
    // coordinates.
    HWND mouseTarget(QPoint& local)
    {
        // The capture holder gets the mouse wherever the pointer is. The point goes through screen
        // coordinates because the two widgets may belong to different top-level windows, and it
        // can come out negative or beyond the holder's size.
        if (windows.Capture && windows.Capture != hwnd && IsLive(windows.Capture)) {
            QPoint g = mapToGlobal(local);
            local = WidgetToClient(windows.Capture, windows.Capture->widget->mapFromGlobal(g));
            return windows.Capture;
        }
        local = WidgetToClient(hwnd, local);
        return hwnd;
    }

    void mouseMessage(QMouseEvent* e, UINT base)
    {
        QPoint local = e->position().toPoint();
        // Key state, cursor position and message stamp are all set before the delivery, so a
        // handler that asks for them sees this event and not the one before.
        NoteButtons(e->buttons());
        NoteModifiers(e->modifiers());
        SetCursorPosition(ToPoint(mapToGlobal(local)));
        HWND target = mouseTarget(local);
        UINT msg;
        // Relies on the messages of each button being numbered in the order down, up,
        // double-click: WM_LBUTTONDOWN plus 2 is WM_LBUTTONDBLCLK. A target without doubleClicks
        // gets the second press as a plain down, so quick clicking loses no press.
        int offset; // 0 down, 1 up, 2 double
        switch (e->type()) {
        case QEvent::MouseButtonPress: offset = 0; break;
        case QEvent::MouseButtonRelease: offset = 1; break;
        default: offset = target->doubleClicks ? 2 : 0; break;
        }
        switch (e->button()) {
        case Qt::LeftButton: msg = WM_LBUTTONDOWN; break;
        case Qt::RightButton: msg = WM_RBUTTONDOWN; break;
        case Qt::MiddleButton: msg = WM_MBUTTONDOWN; break;
        // Other buttons send no message, though the key state and the cursor position have been
        // brought up to date by then.
        default: return;
        }
        (void)base;
        SetMessageStamp(GetTickCount(), ToPoint(mapToGlobal(e->position().toPoint())));
        Deliver(target, msg + offset, MouseKeys(e->buttons(), e->modifiers()), MAKELPARAM(local.x(), local.y()));
        e->accept();
    }

    void mousePressEvent(QMouseEvent* e) override { if (hwnd) mouseMessage(e, 0); }
    void mouseReleaseEvent(QMouseEvent* e) override { if (hwnd) mouseMessage(e, 0); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { if (hwnd) mouseMessage(e, 0); }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!hwnd)
            return;
        QPoint local = e->position().toPoint();
        const Qt::MouseButtons buttons = ButtonsOfMove(e->buttons());
        NoteButtons(buttons);
        NoteModifiers(e->modifiers());
        SetCursorPosition(ToPoint(mapToGlobal(local)));
        HWND target = mouseTarget(local);
        SetMessageStamp(GetTickCount(), ToPoint(mapToGlobal(e->position().toPoint())));
        // During a capture the cursor is not asked for, so a drag keeps the one it has set. The
        // handler may destroy the target, which is why it is tested again before the move is sent.
        if (!windows.Capture)
            Deliver(target, WM_SETCURSOR, WPARAM(target), MAKELPARAM(1 /*HTCLIENT*/, WM_MOUSEMOVE));
        if (IsLive(target))
            Deliver(target, WM_MOUSEMOVE, MouseKeys(buttons, e->modifiers()), MAKELPARAM(local.x(), local.y()));
        e->accept();
    }

    void wheelEvent(QWheelEvent* e) override
    {
        if (!hwnd)
            return;
        HWND self = hwnd;
        NoteModifiers(e->modifiers());
        // Wheel messages carry the screen position, unlike the button and move messages, which
        // carry client coordinates.
        QPoint g = e->globalPosition().toPoint();
        WPARAM keys = MouseKeys(e->buttons(), e->modifiers());
        auto step = [&](int& remainder, int delta, UINT msg) {
            // Fine-grained wheels report small deltas; the handlers expect
            // whole notches of 120.
            remainder += delta;
            // Two deltas of 80 show the carry: the first leaves 80 and sends nothing, the second
            // makes 160, sends one notch of 120 and keeps 40. Division rounds toward zero, so
            // turning the other way sends -120 and keeps -40.
            int notches = remainder / WHEEL_DELTA;
            if (notches == 0)
                return;
            // Settled before the delivery, because remainder refers into the window object, which
            // the handler may free.
            remainder -= notches * WHEEL_DELTA;
            int d = notches * WHEEL_DELTA;
            if (IsLive(self))
                Deliver(self, msg, MAKEWPARAM(int(keys), d), MAKELPARAM(g.x(), g.y()));
        };
        step(self->wheelRemainder, e->angleDelta().y(), WM_MOUSEWHEEL);
        if (IsLive(self))
            step(self->hwheelRemainder, e->angleDelta().x(), WM_MOUSEHWHEEL);
        e->accept();
    }

    // One key event can send a key message and then, for a press, either one dead-character
    // message or a character message for each UTF-16 unit of its text. The key state is brought up
    // to date before these go out, and all of them share the same lParam.
    void keyEvent(QKeyEvent* e, bool down)
    {
        HWND self = hwnd;
        const int qtKey = e->key();
        bool keypad = e->modifiers() & Qt::KeypadModifier;
        int vk = VirtualKeyFromQt(qtKey, keypad);
        // A key that types a letter of another script still has its place.
        if (!vk && qtKey > 0 && qtKey < 0x01000000)
            vk = VirtualKeyFromScanCode(e->nativeScanCode());
        Qt::KeyboardModifiers mods = e->modifiers();
        NoteModifiers(mods);
        // AltGr is right Alt: it types characters and is never Alt itself.
        const bool altGr = vk == VK_RMENU;
        // The right Alt key gets a state of its own and is then reported as VK_MENU. The skip
        // below leaves the VK_MENU state alone, so AltGr by itself does not turn typed characters
        // into system ones.
        if (altGr) {
            SetKeyDown(VK_RMENU, down);
            vk = VK_MENU;
        }
        // Num Lock is inferred from what a keypad key means: a digit shows that it is on, a
        // navigation key or Clear that it is off.
        if (keypad && vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
            SetKeyToggled(VK_NUMLOCK, true);
        else if (keypad && ((vk >= VK_PRIOR && vk <= VK_DELETE) || vk == VK_CLEAR))
            SetKeyToggled(VK_NUMLOCK, false);
        if ((vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) && !altGr)
            SetKeyDown(vk, down);
        // For ordinary keys the old state is read before the next step overwrites it; otherwise a
        // first press would look like a repeat.
        bool wasDown = GetKeyState(vk) & 0x8000;
        if (vk && vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU)
            SetKeyDown(vk, down);
        bool alt = GetKeyState(VK_MENU) & 0x8000;
        bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
        // Alt alone makes a system key, but Ctrl with Alt does not, since some layouts type
        // characters with that pair. F10, and Alt itself without Ctrl, count as system keys too;
        // AltGr never does.
        bool sys = !altGr && ((alt && !ctrl) || vk == VK_F10 || (vk == VK_MENU && !ctrl));
        // The low word is a repeat count of 1 and the scan code sits in bits 16 to 23: scan code
        // 0x1E gives 0x001E0001.
        LPARAM lp = 1 | (LPARAM(e->nativeScanCode() & 0xFF) << 16);
        // Bit 24 marks extended keys. It lets a handler tell the separate arrow and paging keys
        // from those on the keypad, and the keypad's Enter from the main one.
        if ((vk >= VK_PRIOR && vk <= VK_DELETE && !keypad) || altGr || (keypad && vk == VK_DIVIDE) ||
            (keypad && vk == VK_RETURN))
            lp |= LPARAM(1) << 24;
        if (alt)
            lp |= LPARAM(1) << 29;
        if (down && (wasDown || e->isAutoRepeat()))
            lp |= LPARAM(1) << 30;
        // A release always has bit 30 (the key was down before) and bit 31 (it is going up).
        if (!down)
            lp |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
        lp = LPARAM(uint32_t(lp));
        // MDI shortcuts with Ctrl are offered before the window hears of the key. When one is
        // taken, no key or character message follows.
        if (down && ctrl && !alt && MdiSystemKey(self, vk, GetKeyState(VK_SHIFT) & 0x8000)) {
            e->accept();
            return;
        }
        if (vk) {
            UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
            Deliver(self, msg, WPARAM(vk), lp);
        }
        if (down && IsLive(self)) {
            // A dead key sends its accent and stops here; no WM_CHAR goes out for this press.
            if (char16_t dead = DeadKeyChar(qtKey)) {
                Deliver(self, sys && alt ? WM_SYSDEADCHAR : WM_DEADCHAR, WPARAM(dead), lp);
                e->accept();
                return;
            }
            // A character outside the basic plane is two UTF-16 units and therefore arrives as two
            // messages. A handler may close the window between them, so the loop tests for that
            // each time.
            std::u16string text = e->text().toStdU16String();
            // Alt with keypad digits types its character when Alt goes up.
            if (alt && !ctrl && keypad && vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
                text.clear();
            for (char16_t c : text) {
                if (!IsLive(self))
                    break;
                Deliver(self, sys && alt ? WM_SYSCHAR : WM_CHAR, WPARAM(c), lp);
            }
        }
        e->accept();
    }

    void inputMethodEvent(QInputMethodEvent* e) override
    {
        HWND self = hwnd;
        const std::u16string text = e->commitString().toStdU16String();
        e->accept();
        if (!self || text.empty())
            return;
        // The whole string is handed over before the first character goes out, so it is already
        // set when a WM_IME_CHAR handler runs.
        SetImeResult(self, text);
        for (char16_t c : text) {
            if (!IsLive(self))
                break;
            // DefWindowProcW turns this into WM_CHAR, so a window that handles only WM_CHAR still
            // gets the composed text.
            Deliver(self, WM_IME_CHAR, WPARAM(c), 1);
        }
    }

    void focusInEvent(QFocusEvent*) override
    {
        // SetFocus records the new window before it moves Qt's focus, so the event that follows
        // stops here and no message is sent twice. What gets past are changes that Qt started,
        // such as a click.
        if (!hwnd || windows.Focus == hwnd)
            return;
        HWND old = windows.Focus;
        windows.Focus = hwnd;
        if (old && IsLive(old))
            Deliver(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
        // The handler of WM_KILLFOCUS may have moved the focus on or destroyed this window.
        // WM_SETFOCUS goes out only if the record still names it.
        if (IsLive(hwnd) && windows.Focus == hwnd)
            Deliver(hwnd, WM_SETFOCUS, WPARAM(old), 0);
    }

    void focusOutEvent(QFocusEvent*) override
    {
        if (!hwnd || windows.Focus != hwnd)
            return;
        // Focus left for a widget that is not ours, or for another program.
        QWidget* now = QApplication::focusWidget();
        // When another of these windows takes the focus, its focusInEvent sends the WM_KILLFOCUS;
        // sending it here as well would double it.
        if (now && WindowOf(now))
            return;
        windows.Focus = nullptr;
        Deliver(hwnd, WM_KILLFOCUS, 0, 0);
    }

    void closeEvent(QCloseEvent* e) override
    {
        // Ignoring the event keeps Qt from closing the widget itself. The window decides in
        // WM_CLOSE, whose default handling destroys it.
        e->ignore();
        if (hwnd)
            Deliver(hwnd, WM_CLOSE, 0, 0);
    }

    void timerEvent(QTimerEvent* e) override
    {
        if (hwnd)
            TimerFired(hwnd, e->timerId());
    }
};

bool IsLive(HWND hwnd) { return hwnd && windows.Live.count(hwnd); }

// Gives null for widgets of other classes, such as the menu bar, and for a widget whose window is
// destroyed but which Qt has yet to delete.
HWND WindowOf(const QWidget* w)
{
    auto* ww = dynamic_cast<const WindowWidget*>(w);
    return ww && IsLive(ww->hwnd) ? ww->hwnd : nullptr;
}

QWidget* WidgetOf(HWND hwnd) { return IsLive(hwnd) ? hwnd->widget : nullptr; }

LRESULT Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return SendMessageW(hwnd, msg, wParam, lParam);
}

// Makes room for the bar by growing the widget, so the client area keeps its size. With a client
// 300 high and a first bar of 22, the widget becomes 322 high and the children move down by 22. A
// null bar takes the room away again.
void SetMenuBarWidget(HWND hwnd, QWidget* bar)
{
    if (!IsLive(hwnd) || hwnd->parent || hwnd->menuBar == bar)
        return;
    QWidget* w = hwnd->widget;
    const int oldInset = hwnd->menuInset;
    const int clientHeight = w->height() - oldInset;
    if (hwnd->menuBar) {
        hwnd->menuBar->hide();
        // Deleted from the event loop, so this may be called while the old bar is still handling
        // an event.
        hwnd->menuBar->deleteLater();
    }
    hwnd->menuBar = bar;
    hwnd->menuInset = 0;
    if (bar) {
        bar->setParent(w);
        if (hwnd->menuHidden)
            bar->hide();
        else {
            hwnd->menuInset = std::max(1, bar->sizeHint().height());
            bar->setGeometry(0, 0, w->width(), hwnd->menuInset);
            bar->show();
        }
    }
    // Children keep their client positions.
    for (HWND c : windows.Order)
        if (c->parent == hwnd) {
            QPoint p = c->widget->pos();
            c->widget->move(p.x(), p.y() + hwnd->menuInset - oldInset);
        }
    // Equal limits mark a window the user may not resize. A plain resize would be held to the old
    // limits, so setFixedSize moves both along with the size.
    const bool fixed = w->minimumSize() == w->maximumSize();
    const QSize size(w->width(), clientHeight + hwnd->menuInset);
    if (fixed)
        w->setFixedSize(size);
    else
        w->resize(size);
    w->update();
}

// Brings the image to the client's size, with at least one pixel each way, since a QImage without
// area is null and cannot be painted on. The old picture is kept from the top left corner and new
// room starts out white.
void EnsureBacking(HWND hwnd)
{
    QSize size = hwnd->widget->size() - QSize(0, ClientTop(hwnd));
    if (size.width() < 1)
        size.setWidth(1);
    if (size.height() < 1)
        size.setHeight(1);
    if (hwnd->backing.size() == size)
        return;
    FlushPaintersOn(&hwnd->backing);
    QImage next = NewPixelImage(size.width(), size.height(), QImage::Format_RGB32);
    next.fill(Qt::white);
    if (!hwnd->backing.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, hwnd->backing);
    }
    hwnd->backing = std::move(next);
}

}

using namespace zrv::platform;

// Gives null if the parent is not live, if WM_CREATE answers -1, or if a handler destroyed the
// window before the call ended.
HWND CreateWindowExW(const WindowCreateParams& params)
{
    EnsureApplication();
    if (params.parent && !IsLive(params.parent))
        return nullptr;
    HWND h = new HWND__;
    h->proc = params.proc;
    h->parent = params.parent;
    // The visible bit is not stored: GetWindowStyle reads it from the widget, so it cannot go
    // stale.
    h->style = params.style & ~WS_VISIBLE;
    h->exStyle = params.exStyle;
    h->background = params.background;
    h->doubleClicks = params.doubleClicks;
    h->title = params.title;
    QWidget* parentWidget = params.parent ? params.parent->widget : nullptr;
    h->widget = new WindowWidget(h, parentWidget);
    if (!parentWidget) {
        Qt::WindowFlags f = Qt::Window;
        if (params.style & WS_POPUP)
            f = Qt::Tool | Qt::FramelessWindowHint;
        if (params.exStyle & WS_EX_TOOLWINDOW)
            f |= Qt::Tool;
        if (params.exStyle & WS_EX_TOPMOST)
            f |= Qt::WindowStaysOnTopHint;
        h->widget->setWindowFlags(f);
        h->widget->setWindowTitle(QString::fromStdU16String(params.title));
    }
    // Registered before the first message, because a WM_CREATE handler uses the new handle and the
    // functions it calls test IsLive.
    windows.Live.insert(h);
    windows.Order.push_back(h);
    int x = params.x == CW_USEDEFAULT ? 0 : params.x;
    int y = params.y == CW_USEDEFAULT ? 0 : params.y;
    int w = params.width == CW_USEDEFAULT ? 640 : std::max(0, params.width);
    int ht = params.height == CW_USEDEFAULT ? 480 : std::max(0, params.height);
    // A child's position is counted from the parent's client area: y 10 under a parent with a 22
    // high menu bar puts the widget at 32.
    h->widget->setGeometry(x, y + ClientTop(params.parent), w, ht);
    // A child made hidden stays hidden when its parent shows.
    if (parentWidget && !(params.style & WS_VISIBLE))
        h->widget->hide();
    if (params.style & WS_DISABLED)
        h->widget->setEnabled(false);
    if (SendMessageW(h, WM_CREATE, 0, params.createParam) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    // Shown only after WM_CREATE, so children made in that handler exist when the window first
    // appears.
    if (IsLive(h) && (params.style & WS_VISIBLE))
        ShowWindow(h, SW_SHOW);
    return IsLive(h) ? h : nullptr;
}

// Returns a copied list, since destroying a child takes it out of Order and would upset a loop
// running over it.
static void CollectChildren(HWND h, std::vector<HWND>& out)
{
    for (HWND c : windows.Order)
        if (c->parent == h)
            out.push_back(c);
}

// The window hears WM_DESTROY while its children still exist, then the children go, then it hears
// WM_NCDESTROY and leaves the record. Only after that is the object freed.
BOOL DestroyWindow(HWND hwnd)
{
    if (!IsLive(hwnd) || hwnd->destroying)
        return FALSE;
    // A handler that calls DestroyWindow again for the same window gets FALSE instead of starting
    // the sequence twice.
    hwnd->destroying = true;
    // Released while the window can still receive its WM_CAPTURECHANGED.
    if (windows.Capture == hwnd)
        ReleaseCapture();
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    CollectChildren(hwnd, children);
    for (HWND c : children)
        DestroyWindow(c);
    if (!IsLive(hwnd))
        return TRUE;
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    KillAllTimers(hwnd);
    CaretWindowDestroyed(hwnd);
    // The handlers above may have given the window the focus, the activation or the capture again.
    // No pointer to it may stay in the record once it is freed.
    if (windows.Focus == hwnd)
        windows.Focus = nullptr;
    if (windows.Active == hwnd)
        windows.Active = nullptr;
    if (windows.Capture == hwnd)
        windows.Capture = nullptr;
    FlushPaintersOn(&hwnd->backing);
    windows.Live.erase(hwnd);
    windows.Order.erase(std::find(windows.Order.begin(), windows.Order.end(), hwnd));
    auto* w = static_cast<WindowWidget*>(hwnd->widget);
    // Cuts the widget off before the object is freed, so events that still reach it find null.
    w->hwnd = nullptr;
    w->hide();
    // The widget may be inside one of its own event handlers.
    w->deleteLater();
    if (hwnd->frame)
        MdiFrameDestroyed(hwnd);
    delete hwnd;
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return IsLive(hwnd) ? TRUE : FALSE; }

LRESULT CallWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!IsLive(hwnd))
        return 0;
    if (hwnd->proc) {
        // The local copy also keeps the procedure intact if its own handler destroys the window.
        WNDPROC proc = hwnd->proc; // the handler may replace it
        return proc(hwnd, msg, wParam, lParam);
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool SetWindowProc(HWND hwnd, WNDPROC proc)
{
    if (!IsLive(hwnd))
        return false;
    hwnd->proc = std::move(proc);
    return true;
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!IsLive(hwnd))
        return 0;
    switch (msg) {
    case WM_ERASEBKGND: {
        // Zero means that nothing was erased; BeginPaint then tells the program so through fErase.
        if (!hwnd->background)
            return 0;
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(HDC(wParam), &r, hwnd->background);
        return 1;
    }
    case WM_PAINT: {
        // The empty pair still does work: BeginPaint takes the invalid region and has the
        // background erased if that is due, and EndPaint asks for the refresh.
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_IME_CHAR:
        return Deliver(hwnd, WM_CHAR, wParam, lParam);
    case WM_CANCELMODE:
        if (windows.Capture == hwnd)
            ReleaseCapture();
        return 0;
    case WM_SETCURSOR:
        // The parent is asked first, and a nonzero answer from it ends the matter. The arrow is
        // set only if it declined and the low word of lParam is 1, the client area.
        if (hwnd->parent && IsLive(hwnd->parent) && SendMessageW(hwnd->parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        if (LOWORD(uintptr_t(lParam)) == 1)
            SetCursor(LoadCursorW(IDC_ARROW));
        return FALSE;
    case WM_SYSKEYDOWN:
        // Bit 29 says that Alt is down. Alt+F4 goes to the root window, so it closes the whole
        // window even with the focus in a child. Shift+F10 asks for the context menu, with -1 in
        // place of a pointer position.
        if (wParam == WPARAM(VK_F4) && (lParam & (LPARAM(1) << 29)))
            SendMessageW(GetAncestorRoot(hwnd), WM_CLOSE, 0, 0);
        else if (wParam == WPARAM(VK_F10) && (GetKeyState(VK_SHIFT) & 0x8000) && !(GetKeyState(VK_CONTROL) & 0x8000) &&
                 !(lParam & (LPARAM(1) << 29)))
            SendMessageW(hwnd, WM_CONTEXTMENU, WPARAM(hwnd), LPARAM(-1));
        return 0;
    case WM_KEYDOWN:
        // The menu key asks for the context menu once, not while it repeats.
        if (wParam == WPARAM(VK_APPS) && !(lParam & (LPARAM(1) << 30)))
            SendMessageW(hwnd, WM_CONTEXTMENU, WPARAM(hwnd), LPARAM(-1));
        return 0;
    case WM_CHANGEUISTATE:
        // The cues belong to the top-level window.
        if (QWidget* top = WidgetOf(GetAncestorRoot(hwnd)))
            ChangeUiState(top->window(), LOWORD(uint32_t(wParam)), HIWORD(uint32_t(wParam)));
        return 0;
    case WM_QUERYUISTATE:
        return UiStateOf(hwnd->widget);
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // Unhandled wheel turns go up to the parent, as Windows does.
        if (hwnd->parent && IsLive(hwnd->parent))
            return SendMessageW(hwnd->parent, msg, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}

LPARAM GetWindowUserData(HWND hwnd) { return IsLive(hwnd) ? hwnd->userData : 0; }
void SetWindowUserData(HWND hwnd, LPARAM value)
{
    if (IsLive(hwnd))
        hwnd->userData = value;
}
DWORD GetWindowStyle(HWND hwnd)
{
    if (!IsLive(hwnd))
        return 0;
    DWORD s = hwnd->style;
    // Asked of the widget each time. Qt also reports a child as not visible while its parent is
    // hidden.
    if (hwnd->widget->isVisible())
        s |= WS_VISIBLE;
    if (!hwnd->widget->isEnabled())
        s |= WS_DISABLED;
    return s;
}

HWND GetParent(HWND hwnd) { return IsLive(hwnd) ? hwnd->parent : nullptr; }

// Null is returned on failure and also when the window had no parent before.
HWND SetParent(HWND hwnd, HWND newParent)
{
    if (!IsLive(hwnd) || (newParent && !IsLive(newParent)) || hwnd == newParent)
        return nullptr;
    // Meeting hwnd on the way up means the new parent lies inside it. Such a ring would make
    // GetAncestorRoot run for ever.
    for (HWND p = newParent; p; p = p->parent)
        if (p == hwnd)
            return nullptr; // would make a cycle
    HWND old = hwnd->parent;
    bool visible = hwnd->widget->isVisible();
    hwnd->parent = newParent;
    hwnd->widget->setParent(newParent ? newParent->widget : nullptr);
    // QWidget::setParent hides the widget, so one that was visible has to be shown again.
    if (visible)
        hwnd->widget->show();
    return old;
}

HWND GetAncestorRoot(HWND hwnd)
{
    if (!IsLive(hwnd))
        return nullptr;
    while (hwnd->parent)
        hwnd = hwnd->parent;
    return hwnd;
}

// Counts descendants at any depth, but a window is not its own child.
BOOL IsChild(HWND parent, HWND hwnd)
{
    if (!IsLive(parent) || !IsLive(hwnd))
        return FALSE;
    for (HWND p = hwnd->parent; p; p = p->parent)
        if (p == parent)
            return TRUE;
    return FALSE;
}

// Returns whether the window was visible before the call, not whether the call worked.
BOOL ShowWindow(HWND hwnd, int cmd)
{
    if (!IsLive(hwnd))
        return FALSE;
    QWidget* w = OuterWidget(hwnd);
    // The frame is what gets shown, hidden or minimized below, so the widget inside it has to be
    // made visible separately.
    if (hwnd->frame && cmd != SW_HIDE)
        hwnd->widget->show();
    BOOL was = w->isVisible();
    bool show = cmd != SW_HIDE;
    // Sent only when the visibility is about to change, and before it does. The handler may
    // destroy the window.
    if (bool(was) != show)
        SendMessageW(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
    if (!IsLive(hwnd))
        return was;
    // Qt activates a window it shows unless told otherwise. A window shown
    // without activation is a tip (a hint) unless it has a title bar: then
    // it is a tool window that takes no focus, so it keeps its frame.
    if (w->isWindow() && !w->isVisible() && (cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWNA)) {
        w->setAttribute(Qt::WA_ShowWithoutActivating, true);
        const Qt::WindowFlags f = w->windowFlags();
        const bool titled = (f & Qt::WindowTitleHint) && !(f & Qt::FramelessWindowHint);
        // The type bits are cleared first because Tool and ToolTip are values of one field; left
        // in, the old type would mix with the new.
        w->setWindowFlags(titled ? (f & ~Qt::WindowType_Mask) | Qt::Tool | Qt::WindowDoesNotAcceptFocus
                                 : (f & ~Qt::WindowType_Mask) | Qt::ToolTip);
    }
    // Windows of fixed size are left out: a new minimum would break the equal limits by which they
    // are known.
    if (show && w->isWindow() && !hwnd->parent && !hwnd->frame && w->minimumSize() != w->maximumSize())
        HintMinimumSize(hwnd, w);
    switch (cmd) {
    case SW_HIDE: w->hide(); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE: w->showMinimized(); break;
    case SW_SHOWMAXIMIZED: w->showMaximized(); break;
    case SW_RESTORE:
    case SW_SHOWNORMAL: w->isWindow() || hwnd->frame ? w->showNormal() : w->show(); break;
    default: w->show(); break;
    }
    if (show && hwnd->frame && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA && cmd != SW_MINIMIZE)
        MdiFrameShown(hwnd);
    if (show && w->isWindow() && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA && cmd != SW_MINIMIZE) {
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            w->raise(); // the offscreen platform has no stacking order
        // The activation comes back as a Qt event, and that event sends WM_ACTIVATE.
        w->activateWindow();
    }
    return was;
}

void SetWindowOwner(HWND window, HWND owner)
{
    // A widget has no native window until Qt creates one, so a call before the first showing does
    // nothing.
    if (!IsLive(window) || !OuterWidget(window)->isWindow() || !OuterWidget(window)->windowHandle())
        return;
    // Stays null if the owner is not live or is the window itself, which clears an owner set
    // earlier.
    QWindow* parent = nullptr;
    if (IsLive(owner))
        if (QWidget* top = OuterWidget(owner)->window(); top && top != OuterWidget(window))
            parent = top->windowHandle();
    // Qt lets a modal window's transients take input.
    OuterWidget(window)->windowHandle()->setTransientParent(parent);
}

BOOL IsWindowVisible(HWND hwnd) { return IsLive(hwnd) && OuterWidget(hwnd)->isVisible(); }
BOOL IsIconic(HWND hwnd) { return IsLive(hwnd) && OuterWidget(hwnd)->isMinimized(); }
BOOL IsZoomed(HWND hwnd) { return IsLive(hwnd) && OuterWidget(hwnd)->isMaximized(); }

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement)
{
    if (!IsLive(hwnd) || !placement)
        return FALSE;
    QWidget* w = OuterWidget(hwnd);
    placement->showCmd = w->isMinimized() ? SW_SHOWMINIMIZED : w->isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    QRect r = w->geometry();
    // In these states geometry() is not the normal rectangle. Top-level windows know it from
    // normalGeometry; an MDI frame gives an empty one, which SetWindowPlacement leaves unapplied.
    if (w->isMinimized() || w->isMaximized() || w->isFullScreen())
        r = w->isWindow() ? w->normalGeometry() : QRect();
    placement->rcNormalPosition = r.isEmpty() ? RECT{0, 0, 0, 0} : RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement)
{
    if (!IsLive(hwnd) || !placement)
        return FALSE;
    QWidget* w = OuterWidget(hwnd);
    constexpr Qt::WindowStates kSized = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    // The window goes back to normal first, so that the rectangle is applied as its normal place;
    // the wanted state follows. A hidden widget only has its state bits cleared, since showNormal
    // would make it appear.
    if (w->windowState() & kSized) {
        if (w->isVisible())
            w->showNormal();
        else
            w->setWindowState(w->windowState() & ~kSized);
    }
    const RECT& r = placement->rcNormalPosition;
    if (r.right > r.left && r.bottom > r.top)
        w->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (placement->showCmd == SW_SHOWMAXIMIZED)
        ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    else if (placement->showCmd == SW_SHOWMINIMIZED || placement->showCmd == SW_MINIMIZE)
        ShowWindow(hwnd, SW_MINIMIZE);
    return TRUE;
}

BOOL SetWindowFullScreen(HWND hwnd, bool on, bool keepPanels)
{
    if (!IsLive(hwnd) || hwnd->parent || hwnd->frame)
        return FALSE;
    QWidget* w = hwnd->widget;
    // Read before the frame changes, as that hides the window; only one that was visible is shown
    // again.
    const bool visible = w->isVisible();
    hwnd->fullScreen = on;
    // Changing the frame makes a new native window, which hides it.
    w->setWindowFlag(Qt::FramelessWindowHint, on);
    if (on) {
        // With keepPanels the window is maximized over the available area, which leaves out task
        // bars and docks; otherwise it covers the whole screen.
        QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        if (screen)
            // Set here too: without a window manager nobody else sizes it.
            w->setGeometry(keepPanels ? screen->availableGeometry() : screen->geometry());
        if (visible)
            keepPanels ? w->showMaximized() : w->showFullScreen();
        else
            w->setWindowState((w->windowState() & ~Qt::WindowMinimized) |
                              (keepPanels ? Qt::WindowMaximized : Qt::WindowFullScreen));
    } else {
        w->setWindowState(w->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        if (visible)
            w->show();
    }
    if (visible && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        w->raise();
        w->activateWindow();
    }
    return TRUE;
}

BOOL ShowMenuBar(HWND hwnd, bool show)
{
    if (!IsLive(hwnd) || hwnd->parent)
        return FALSE;
    // Kept even if there is no bar yet, because SetMenuBarWidget looks at it when one is set
    // later.
    hwnd->menuHidden = !show;
    QWidget* bar = hwnd->menuBar;
    if (!bar)
        return TRUE;
    QWidget* w = hwnd->widget;
    const int oldInset = hwnd->menuInset;
    const int inset = show ? std::max(1, bar->sizeHint().height()) : 0;
    if (inset == oldInset)
        return TRUE;
    hwnd->menuInset = inset;
    bar->setVisible(show);
    if (show)
        bar->setGeometry(0, 0, w->width(), inset);
    for (HWND c : windows.Order)
        if (c->parent == hwnd) {
            const QPoint p = c->widget->pos();
            // Hiding a bar of 22 gives 0 - 22, so the children move up with the client's new top
            // edge.
            c->widget->move(p.x(), p.y() + inset - oldInset);
        }
    // The window keeps its size; its client area changes by the bar's room.
    const int h = std::max(0, w->height() - inset);
    // The widget's own size stays the same, so no resize event will come. The invalid region and
    // WM_SIZE are therefore produced here, as resizeEvent would do it.
    hwnd->invalid = QRegion(0, 0, w->width(), h);
    hwnd->eraseNeeded = true;
    const WPARAM kind = w->isMinimized() ? SIZE_MINIMIZED : w->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
    Deliver(hwnd, WM_SIZE, kind, MAKELPARAM(w->width(), h));
    w->update();
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    if (!IsLive(hwnd) || !rect)
        return FALSE;
    QWidget* w = OuterWidget(hwnd);
    // For a top-level window this includes the title bar and borders. A child or an MDI frame is
    // mapped to the screen, so the result is in screen coordinates either way.
    QRect g = w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    *rect = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    if (!IsLive(hwnd) || !rect)
        return FALSE;
    *rect = RECT{0, 0, hwnd->widget->width(), std::max(0, hwnd->widget->height() - ClientTop(hwnd))};
    return TRUE;
}

namespace {

// A top-level window the user may not resize holds its size as both its
// least and its largest; a size the program gives it moves both.
void SetOuterGeometry(QWidget* w, const QRect& g)
{
    if (w->isWindow() && w->minimumSize() == w->maximumSize() && w->size() != g.size())
        w->setFixedSize(g.size());
    w->setGeometry(g);
}

}

// For a window without an MDI frame, width and height mean the client area and the menu bar is
// added: a height of 300 with a bar of 22 makes the widget 322 high. A framed window passes them
// to its frame unchanged.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    if (!IsLive(hwnd))
        return FALSE;
    UINT flags = SWP_NOZORDER;
    PositionChanging(hwnd, x, y, width, height, flags);
    if (!IsLive(hwnd))
        return FALSE;
    if (hwnd->frame)
        hwnd->frame->setGeometry(x, y, std::max(0, width), std::max(0, height));
    else
        SetOuterGeometry(hwnd->widget, QRect(x, y + ClientTop(hwnd->parent), std::max(0, width),
                                             std::max(0, height) + ClientTop(hwnd)));
    if (repaint)
        InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!IsLive(hwnd))
        return FALSE;
    // A call that neither moves nor resizes makes no proposal. The flags are passed by reference,
    // so a handler can add SWP_NOMOVE or SWP_NOSIZE and hold back that part of the change.
    if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
        PositionChanging(hwnd, x, y, cx, cy, flags);
        if (!IsLive(hwnd))
            return FALSE;
    }
    QWidget* w = OuterWidget(hwnd);
    const int inset = hwnd->frame ? 0 : ClientTop(hwnd->parent);
    // Starts from the present geometry, so the part the flags exclude keeps its value.
    QRect g = w->geometry();
    if (!(flags & SWP_NOMOVE))
        g.moveTo(x, y + inset);
    if (!(flags & SWP_NOSIZE))
        g.setSize(QSize(std::max(0, cx), std::max(0, cy) + (hwnd->frame ? 0 : ClientTop(hwnd))));
    SetOuterGeometry(w, g);
    if (!(flags & SWP_NOZORDER) && insertAfter == nullptr)
        w->raise();
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* p)
{
    if (!IsLive(hwnd) || !p)
        return FALSE;
    QPoint g = hwnd->widget->mapToGlobal(QPoint(p->x, p->y + ClientTop(hwnd)));
    *p = POINT{g.x(), g.y()};
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* p)
{
    if (!IsLive(hwnd) || !p)
        return FALSE;
    QPoint l = WidgetToClient(hwnd, hwnd->widget->mapFromGlobal(QPoint(p->x, p->y)));
    *p = POINT{l.x(), l.y()};
    return TRUE;
}

// Null stands for the screen. The shift is the distance between the two client corners: from one
// at (100, 50) to one at (30, 20), each point gains (70, 30). The result packs both shifts, x in
// the low word.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    POINT o{0, 0};
    if (from)
        ClientToScreen(from, &o);
    POINT t{0, 0};
    if (to)
        ClientToScreen(to, &t);
    int dx = o.x - t.x, dy = o.y - t.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELPARAM(dx, dy);
}

HWND WindowFromPoint(POINT sp)
{
    QWidget* w = QApplication::widgetAt(sp.x, sp.y);
    // The topmost widget may be one that is no window here, such as a menu bar, so the search
    // climbs to the nearest ancestor that is.
    while (w) {
        if (HWND h = WindowOf(w))
            return h;
        w = w->parentWidget();
    }
    return nullptr;
}

BOOL SetWindowTextW(HWND hwnd, const std::u16string& text)
{
    if (!IsLive(hwnd))
        return FALSE;
    // Stored for children too, which have no title in Qt to read it back from.
    hwnd->title = text;
    if (hwnd->frame)
        hwnd->frame->setWindowTitle(QString::fromStdU16String(text));
    else if (hwnd->widget->isWindow())
        hwnd->widget->setWindowTitle(QString::fromStdU16String(text));
    return TRUE;
}

std::u16string GetWindowTextW(HWND hwnd) { return IsLive(hwnd) ? hwnd->title : std::u16string(); }

HWND SetFocus(HWND hwnd)
{
    HWND old = windows.Focus;
    if (hwnd && !IsLive(hwnd))
        return nullptr;
    if (hwnd == old)
        return old;
    // Recorded before either message, so GetFocus gives the new window inside both handlers. If
    // the WM_KILLFOCUS handler moves the focus elsewhere, the test below drops the rest of this
    // change.
    windows.Focus = hwnd;
    if (old && IsLive(old))
        SendMessageW(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
    if (hwnd && IsLive(hwnd) && windows.Focus == hwnd) {
        SendMessageW(hwnd, WM_SETFOCUS, WPARAM(old), 0);
        if (IsLive(hwnd))
            hwnd->widget->setFocus(Qt::OtherFocusReason);
    }
    // The old window may have been destroyed by its own handler, and a dead handle is not handed
    // out.
    return IsLive(old) ? old : nullptr;
}

void SetWindowTakesClickFocus(HWND hwnd, bool takes)
{
    if (IsLive(hwnd))
        hwnd->widget->setFocusPolicy(takes ? Qt::ClickFocus : Qt::NoFocus);
}

void SetWindowTransparentForInput(HWND hwnd, bool transparent)
{
    if (!IsLive(hwnd))
        return;
    // The attribute lets the mouse through to other widgets of this program; the window flag asks
    // the window system to let input through to whatever lies behind the window.
    hwnd->widget->setAttribute(Qt::WA_TransparentForMouseEvents, transparent);
    if (hwnd->widget->isWindow())
        hwnd->widget->setWindowFlag(Qt::WindowTransparentForInput, transparent);
}

bool WindowTakesClickFocus(HWND hwnd) { return IsLive(hwnd) && (hwnd->widget->focusPolicy() & Qt::ClickFocus); }

HWND GetFocus() { return IsLive(windows.Focus) ? windows.Focus : nullptr; }
HWND GetActiveWindow() { return IsLive(windows.Active) ? windows.Active : nullptr; }

HWND SetActiveWindow(HWND hwnd)
{
    HWND old = GetActiveWindow();
    // This only asks for activation; the record changes when the activation event arrives.
    if (IsLive(hwnd))
        GetAncestorRoot(hwnd)->widget->activateWindow();
    return old;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    if (!IsLive(hwnd))
        return FALSE;
    QWidget* w = GetAncestorRoot(hwnd)->widget;
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        w->raise();
    w->activateWindow();
    return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    if (!IsLive(hwnd))
        return FALSE;
    BOOL wasDisabled = !hwnd->widget->isEnabled();
    // A drag in the window or in one of its descendants is cancelled before it is disabled, or the
    // capture would go on feeding it mouse messages.
    if (!enable && windows.Capture && (windows.Capture == hwnd || IsChild(hwnd, windows.Capture)))
        SendMessageW(windows.Capture, WM_CANCELMODE, 0, 0);
    if (IsLive(hwnd)) {
        hwnd->widget->setEnabled(enable);
        SendMessageW(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) { return IsLive(hwnd) && hwnd->widget->isEnabled(); }

void zrv::platform::WatchMouseCapture(void (*changed)(HWND capture)) { windows.CaptureWatch = changed; }
void zrv::platform::SetResizeAsUser(bool on) { windows.ResizeAsUser = on; }

// A null or dead handle changes nothing; dropping the capture is left to ReleaseCapture. The
// record changes before the old holder is told, so if its handler takes the capture again, that
// later call wins and the watcher is not told of this one.
HWND SetCapture(HWND hwnd)
{
    HWND old = GetCapture();
    if (!IsLive(hwnd) || old == hwnd)
        return old;
    windows.Capture = hwnd;
    if (old)
        SendMessageW(old, WM_CAPTURECHANGED, 0, LPARAM(hwnd));
    if (windows.CaptureWatch && windows.Capture == hwnd)
        windows.CaptureWatch(hwnd);
    return old;
}

BOOL ReleaseCapture()
{
    HWND old = GetCapture();
    windows.Capture = nullptr;
    if (old)
        SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    // The handler may have captured the mouse again, in which case the watcher must not hear of a
    // release.
    if (old && windows.CaptureWatch && !windows.Capture)
        windows.CaptureWatch(nullptr);
    return TRUE;
}

HWND GetCapture() { return IsLive(windows.Capture) ? windows.Capture : nullptr; }

static void Refresh(HWND hwnd, const QRect& r)
{
    auto* w = static_cast<WindowWidget*>(hwnd->widget);
    // During WM_PAINT no request is needed: paintEvent copies the image when the handler returns,
    // and UpdateWindow asks for an update itself.
    if (!w->inPaint)
        w->update(ClientToWidget(hwnd, r));
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    if (!IsLive(hwnd))
        return FALSE;
    QRect client(0, 0, hwnd->widget->width(), hwnd->widget->height() - ClientTop(hwnd));
    QRect r = rect ? QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top) & client : client;
    if (r.isEmpty())
        return TRUE;
    // Areas add up until the next paint. The erase flag covers the whole region, and a later call
    // without erase does not take it back. The update below only schedules a paint event.
    hwnd->invalid += r;
    if (erase)
        hwnd->eraseNeeded = true;
    hwnd->widget->update(ClientToWidget(hwnd, r));
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    if (!IsLive(hwnd))
        return FALSE;
    // A paint event already scheduled still comes, but for what was validated it only copies the
    // image.
    if (!rect)
        hwnd->invalid = QRegion();
    else
        hwnd->invalid -= QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL)
{
    if (!IsLive(hwnd))
        return FALSE;
    // The bounding rectangle may include valid parts: small squares in two opposite corners give
    // the whole area between them.
    QRect b = hwnd->invalid.boundingRect();
    if (rect)
        *rect = b.isEmpty() ? RECT{} : RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return !b.isEmpty();
}

BOOL UpdateWindow(HWND hwnd)
{
    if (!IsLive(hwnd))
        return FALSE;
    // Sends WM_PAINT at once instead of waiting for Qt's paint event. A hidden window keeps its
    // invalid region for later.
    if (!hwnd->invalid.isEmpty() && hwnd->widget->isVisible()) {
        static_cast<WindowWidget*>(hwnd->widget)->inPaint = true;
        SendMessageW(hwnd, WM_PAINT, 0, 0);
        if (!IsLive(hwnd))
            return TRUE;
        static_cast<WindowWidget*>(hwnd->widget)->inPaint = false;
        // Cleared even if the handler did not, so the update that follows only copies the image to
        // the screen.
        hwnd->invalid = QRegion();
        hwnd->widget->update();
    }
    return TRUE;
}

BOOL ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip)
{
    if (!IsLive(hwnd))
        return FALSE;
    EnsureBacking(hwnd);
    QRect client(0, 0, hwnd->backing.width(), hwnd->backing.height());
    QRect area = scroll ? QRect(scroll->left, scroll->top, scroll->right - scroll->left, scroll->bottom - scroll->top) & client : client;
    if (clip)
        area &= QRect(clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top);
    if (area.isEmpty())
        return TRUE;
    FlushPaintersOn(&hwnd->backing);
    // The pixels are copied out first because the source and its new place overlap.
    QImage copy = hwnd->backing.copy(area);
    // Scrolling an area 100 high by dy -10 leaves rows 0 to 90 filled with moved pixels; rows 90
    // to 100 are exposed and become invalid.
    QRect moved = area.translated(dx, dy) & area;
    {
        QPainter p(&hwnd->backing);
        p.setClipRect(area);
        p.drawImage(area.topLeft() + QPoint(dx, dy), copy);
    }
    QRegion exposed = QRegion(area) - QRegion(moved);
    hwnd->invalid.translate(0, 0);
    // Parts still waiting to be painted move along with the pixels, or stale content would be
    // taken for valid in its new place. Invalid parts outside the area stay where they are.
    QRegion shifted = (hwnd->invalid & area).translated(dx, dy) & area;
    hwnd->invalid = (hwnd->invalid - QRegion(area)) + shifted + exposed;
    hwnd->eraseNeeded = true;
    hwnd->widget->update(ClientToWidget(hwnd, area));
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    if (!IsLive(hwnd) || !ps)
        return nullptr;
    EnsureBacking(hwnd);
    // The invalid region passes from the window to the DC, where it becomes the clip that confines
    // the drawing.
    QRegion region = hwnd->invalid;
    if (region.isEmpty())
        region = QRegion(0, 0, 0, 0);
    QRect b = region.boundingRect();
    ps->rcPaint = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    hwnd->invalid = QRegion();
    // An empty system clip would mean "no clip"; a region that paints
    // nothing is given as a zero-sized one outside the image.
    QRegion sys = region.isEmpty() ? QRegion(-1, -1, 1, 1) : region;
    HDC dc = CreateSurfaceDC(&hwnd->backing, hwnd, sys);
    ps->hdc = dc;
    ps->fErase = FALSE;
    if (hwnd->eraseNeeded) {
        // Cleared before the message, so a BeginPaint inside the erase handler does not ask for it
        // again. A nonzero answer means the background is done; otherwise fErase leaves it to the
        // program.
        hwnd->eraseNeeded = false;
        ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, WPARAM(dc), 0) ? FALSE : TRUE;
    }
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (!ps || !ps->hdc)
        return FALSE;
    // The DC is released even if the window was destroyed during painting; only the refresh needs
    // it live.
    DeleteSurfaceDC(ps->hdc);
    if (IsLive(hwnd))
        Refresh(hwnd, QRect(ps->rcPaint.left, ps->rcPaint.top, ps->rcPaint.right - ps->rcPaint.left,
                            ps->rcPaint.bottom - ps->rcPaint.top));
    return TRUE;
}

HDC GetDC(HWND hwnd)
{
    // A null window gets a memory DC, a live one a DC on its backing image. ReleaseDC chooses how
    // to free it by the same test, so it must be given the same hwnd.
    if (!hwnd)
        return CreateCompatibleDC(nullptr);
    if (!IsLive(hwnd))
        return nullptr;
    EnsureBacking(hwnd);
    return CreateSurfaceDC(&hwnd->backing, hwnd, QRegion());
}

int ReleaseDC(HWND hwnd, HDC hdc)
{
    if (!hdc)
        return 0;
    if (!hwnd) {
        DeleteDC(hdc);
        return 1;
    }
    DeleteSurfaceDC(hdc);
    if (IsLive(hwnd))
        Refresh(hwnd, QRect(0, 0, hwnd->backing.width(), hwnd->backing.height()));
    return 1;
}

void BroadcastMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The list is taken first, because handlers may create or destroy windows and so change Order
    // during the loop.
    std::vector<HWND> tops;
    for (HWND h : windows.Order)
        if (!h->parent)
            tops.push_back(h);
    for (HWND h : tops)
        SendMessageW(h, msg, wParam, lParam);
}

BOOL PaintWindowInto(HWND hwnd, HDC dc, int x, int y)
{
    QWidget* w = IsLive(hwnd) && IsLiveDC(dc) ? WidgetOf(hwnd) : nullptr;
    QImage* surface = w ? PixelsFor(dc) : nullptr;
    if (!surface)
        return FALSE;
    // grab renders the widget together with its children. The rectangle starts below the menu bar,
    // so only the client area is drawn into the DC.
    const QPixmap look = w->grab(QRect(0, ClientTop(hwnd), w->width(), w->height() - ClientTop(hwnd)));
    QPainter p(surface);
    p.drawPixmap(LogicalToDevice(dc, x, y), look);
    return TRUE;
}
