#include "platform/vcl/Hints.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <unordered_map>

#include "platform/GuiInternal.h"
#include "platform/Input.h"
#include "platform/ToolTip.h"
#include "platform/vcl/VclInternal.h"

namespace zrv::platform {

namespace {

// The hint part of a hint text: what stands before a "|".
std::u16string HintShortText(const std::u16string& s) { return s.substr(0, s.find(u'|')); }

bool HintRectHolds(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

class HintManager : public QObject {
public:
    HintManager() : QObject(qApp)
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { TimerExpired(); });
        qApp->installEventFilter(this);
    }

    TControl* control = nullptr; // whose hint shows or is waited for
    RECT cursorRect{};           // in the control's client coordinates
    std::u16string source;       // the control's Hint when it was taken
    POINT mouse{};               // screen
    bool active = false;         // a hint showed since the last cancel
    bool showing = false;
    std::u16string shown; // the text of the tip it showed
    uint64_t moves = 0;
    QTimer timer;

    std::function<void()> hideOwn; // the control's own window
    std::unordered_map<TControl*, int> pauses; // controls with a pause of their own

    void HideOwn()
    {
        if (auto hide = std::move(hideOwn)) {
            hideOwn = nullptr;
            hide();
        }
    }

    // Hides the tip this manager showed; a control may have shown its own since.
    void HideShown()
    {
        if (showing && ShownToolTipText() == shown)
            HideToolTipText();
        showing = false;
    }

    void Cancel()
    {
        HideOwn();
        timer.stop();
        HideShown();
        control = nullptr;
        active = false;
    }

    void Forget(TControl* c)
    {
        pauses.erase(c);
        if (c != control)
            return;
        hideOwn = nullptr; // its windows go with it
        Cancel();
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!o->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(o);
        if (w->windowType() == Qt::ToolTip)
            return false;
        switch (e->type()) {
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->buttons() != Qt::NoButton) {
                Cancel();
                break;
            }
            // After the control had the move: it may have changed its hint.
            Queue(w, m->globalPosition().toPoint());
            break;
        }
        case QEvent::Enter:
            Queue(w, static_cast<QEnterEvent*>(e)->globalPosition().toPoint());
            break;
        case QEvent::Leave: {
            // The mouse went elsewhere; when no other control took it, the hint goes.
            const uint64_t seen = moves;
            QMetaObject::invokeMethod(this, [this, seen] { if (seen == moves) Cancel(); }, Qt::QueuedConnection);
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::WindowDeactivate:
            Cancel();
            break;
        default: break;
        }
        return false;
    }

    void Queue(QWidget* w, QPoint global)
    {
        ++moves;
        QPointer<QWidget> guard(w);
        QMetaObject::invokeMethod(
            this, [this, guard, global] { if (guard) Track(guard, POINT{global.x(), global.y()}); },
            Qt::QueuedConnection);
    }

    // The control under the point: the windowed control of the widget, or
    // a control without a window standing on it there.
    static TControl* ControlAt(QWidget* w, POINT screen)
    {
        TWinControl* win = nullptr;
        for (QWidget* q = w; q && !win; q = q->parentWidget())
            if (HWND h = WindowOf(q))
                win = FindControl(h);
        if (!win)
            return nullptr;
        const POINT p = win->ScreenToClient(screen);
        for (int i = win->ControlCount() - 1; i >= 0; --i) {
            TControl* c = win->Controls(i);
            if (!dynamic_cast<TWinControl*>(c) && c->Visible() && HintRectHolds(c->BoundsRect(), p))
                return c;
        }
        return win;
    }

    void Track(QWidget* w, POINT screen)
    {
        mouse = screen;
        if (GetCapture()) {
            Cancel();
            return;
        }
        TControl* c = ControlAt(w, screen);
        while (c && !c->ShowHint)
            c = c->Parent();
        if (!c) {
            Cancel();
            return;
        }
        if (c == control && HintRectHolds(cursorRect, c->ScreenToClient(screen)) && c->Hint == source)
            return;
        // A new control, a new place or a new text: wait again, shortly
        // while hints are showing.
        HideOwn();
        HideShown();
        control = c;
        cursorRect = c->ClientRect();
        source = c->Hint;
        const THintTimes& t = HintTimes();
        const auto own = pauses.find(c);
        timer.start(std::max(1, active ? t.ShortPause : own != pauses.end() ? own->second : t.Pause));
    }

    void TimerExpired()
    {
        if (!control)
            return;
        THintInfo info;
        info.HintControl = control;
        info.CursorPos = control->ScreenToClient(mouse);
        info.CursorRect = control->ClientRect();
        info.HintPos = mouse;
        info.HintStr = HintShortText(control->Hint);
        info.HideTimeout = HintTimes().HidePause;
        // A control without a window has its parent answer for it.
        TWinControl* asked = dynamic_cast<TWinControl*>(control);
        if (!asked)
            asked = control->Parent();
        if (asked && asked->Perform(CM_HINTSHOW, 0, LPARAM(&info)) != 0)
            info.HintStr.clear();
        if (!control)
            return; // the answer freed it
        hideOwn = std::move(info.OnHide);
        cursorRect = info.CursorRect;
        if (info.HintStr.empty()) {
            HideShown();
        } else {
            ShowToolTipText(info.HintPos, info.HintStr, info.HideTimeout);
            shown = info.HintStr;
            showing = true;
            active = true;
        }
        if (info.ReshowTimeout > 0)
            timer.start(info.ReshowTimeout);
    }
};

QPointer<HintManager> TheHintManager;

}

void StartHints()
{
    if (!TheHintManager && qApp)
        TheHintManager = new HintManager;
}

void ControlGoing(TControl* c)
{
    if (TheHintManager)
        TheHintManager->Forget(c);
}

}

void SetHintPause(TControl* control, int ms)
{
    zrv::platform::StartHints();
    auto& manager = zrv::platform::TheHintManager;
    if (!manager || !control)
        return;
    if (ms > 0)
        manager->pauses[control] = ms;
    else
        manager->pauses.erase(control);
}

void CancelHint()
{
    if (zrv::platform::TheHintManager)
        zrv::platform::TheHintManager->Cancel();
}

TControl* HintControl() { return zrv::platform::TheHintManager ? zrv::platform::TheHintManager->control : nullptr; }
