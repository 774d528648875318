/*
 * Provides MDI client and child windows on top of QMdiArea, translating between Qt's sub-windows
 * and the program's window messages. CreateMdiClient registers a TArea for the client,
 * MdiAttachChild wraps a child in a hidden QMdiSubWindow, MdiFrameShown activates it and
 * MdiFrameDestroyed takes it out again and picks a successor. Activation can start in Qt or in a
 * call from the program; both paths end in ActivationChanged, which compares with the recorded
 * active child and so sends WM_MDIACTIVATE once per change. The areas map is the shared state, and
 * AreaOf is the way to look into it.
 */
#include "platform/Mdi.h"

#include <QEvent>
#include <QMdiArea>
#include <QIcon>
#include <QMdiSubWindow>
#include <QMimeDatabase>
#include <QPointer>
#include <QTimer>
#include <QStyle>

#include <algorithm>
#include <map>

#include "platform/FrameTrace.h"
#include "platform/GuiInternal.h"
#include "platform/Input.h"

namespace zrv::platform {

namespace {

// The children stand in the order they were attached, which MdiNext walks; the stacking order is
// asked of the area when needed. The active member is the child last recorded as activated, or
// null, and can differ for a moment from what Qt reports.
struct TArea {
    QMdiArea* area = nullptr;
    HWND active = nullptr;
    std::vector<HWND> children;
};

std::map<HWND, TArea> areas;

TArea* AreaOf(HWND client)
{
    // Null both for a window that is no MDI client and for one no longer live. Look the area up
    // again after anything that may run program code, since the entry is erased with the client.
    auto it = areas.find(client);
    return it == areas.end() || !IsLive(client) ? nullptr : &it->second;
}

// Sends the activation change to the window losing it and to the one
// getting it, as the area reports it.
void ActivationChanged(HWND client, HWND now)
{
    TArea* a = AreaOf(client);
    if (!a || a->active == now)
        return;
    HWND old = a->active;
    // Recorded before any message goes out, so a handler that activates the same window again
    // returns at the test above instead of looping.
    a->active = now;
    if (old && IsLive(old))
        Deliver(old, WM_MDIACTIVATE, WPARAM(old), LPARAM(now));
    // Checked after the first delivery, because that handler may have destroyed the window about
    // to be activated.
    if (now && IsLive(now))
        Deliver(now, WM_MDIACTIVATE, WPARAM(old), LPARAM(now));
}

// The area's own close and resize events become the program's messages.
class TAreaFilter : public QObject {
public:
    TAreaFilter(HWND client, HWND child, QObject* parent)
        : QObject(parent), Client(client), Child(child), ForClient(child == nullptr)
    {
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The event is swallowed, so Qt does not close the frame by itself. The program gets
        // WM_CLOSE and decides, for example after asking to save.
        if (e->type() == QEvent::Close && Child) {
            e->ignore();
            if (IsLive(Child))
                Deliver(Child, WM_CLOSE, 0, 0);
            return true;
        }
        // Looked at once the events settle: the area itself hides a window
        // and shows it again while changing its state.
        if (e->type() == QEvent::HideToParent && Child && IsLive(Client))
            QTimer::singleShot(0, this, [this] { PassActivationOn(); });
        // Keeps the area filling the client, as no layout does it.
        if (e->type() == QEvent::Resize && ForClient && IsLive(Client)) {
            if (TArea* a = AreaOf(Client))
                a->area->setGeometry(0, 0, Client->widget->width(), Client->widget->height());
        }
        return QObject::eventFilter(o, e);
    }
    HWND Client;
    HWND Child;
    // Fixed at construction, because MdiFrameDestroyed sets Child to null later and a child's
    // filter must not then pass for the client's.
    bool ForClient;

private:
    // A hidden window gives the activation to the topmost window still
    // shown, or leaves the area without an active window.
    void PassActivationOn()
    {
        // By the time the timer fires the window may be visible again, destroyed or no longer
        // active; in each case nothing is left to pass on. The filter is the timer's context
        // object, so the call is dropped if the filter goes first.
        TArea* a = AreaOf(Client);
        if (!a || !Child || a->active != Child || !IsLive(Child) || !Child->frame || Child->frame->isVisible())
            return;
        for (HWND c : MdiChildrenTopFirst(Client))
            if (c != Child && c->frame && c->frame->isVisible()) {
                MdiActivate(c);
                return;
            }
        ActivationChanged(Client, nullptr);
    }
};

LRESULT ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Removes the bookkeeping alone. The QMdiArea is a Qt child of the client's widget and is
    // deleted with it.
    if (msg == WM_NCDESTROY) {
        auto it = areas.find(hwnd);
        if (it != areas.end())
            areas.erase(it);
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}

void MdiFrameShown(HWND child)
{
    if (!IsLive(child) || !child->frame || !child->parent)
        return;
    TArea* a = AreaOf(child->parent);
    if (!a)
        return;
    auto* sub = static_cast<QMdiSubWindow*>(child->frame);
    // This may already reach ActivationChanged through the area's signal; the direct call below
    // then finds the child recorded and does nothing.
    a->area->setActiveSubWindow(sub);
    // The offscreen platform activates nothing by itself.
    ActivationChanged(child->parent, child);
}

void MdiFrameDestroyed(HWND child)
{
    HWND client = child->parent;
    QWidget* frame = child->frame;
    // Cleared first, so that IsMdiChild and the searches by frame no longer match this child while
    // its frame is taken down.
    child->frame = nullptr;
    if (TArea* a = AreaOf(client)) {
        // Out of the list before the frame is hidden: the activation signals this causes can then
        // not select the dying child. It gets no WM_MDIACTIVATE for losing the activation either.
        a->children.erase(std::remove(a->children.begin(), a->children.end(), child), a->children.end());
        if (a->active == child)
            a->active = nullptr;
    }
    if (frame) {
        // Its filter must not reach the window that goes.
        for (QObject* c : frame->children())
            if (auto* f = dynamic_cast<TAreaFilter*>(c)) {
                frame->removeEventFilter(f);
                f->Child = nullptr;
            }
        frame->hide();
        // Deferred deletion, as this may run inside one of the frame's own events.
        frame->deleteLater();
    }
    // The area chose another window while this one went.
    if (TArea* a = AreaOf(client)) {
        HWND now = nullptr;
        if (QMdiSubWindow* s = a->area->activeSubWindow())
            for (HWND c : a->children)
                if (c->frame == s)
                    now = c;
        // With no choice from the area, the most recently attached child still visible is taken.
        if (!now && !a->children.empty()) {
            for (auto it = a->children.rbegin(); it != a->children.rend(); ++it)
                if ((*it)->frame && (*it)->frame->isVisible()) {
                    now = *it;
                    break;
                }
        }
        if (now)
            MdiActivate(now);
    }
}

}

using namespace zrv::platform;

HWND CreateMdiClient(HWND frame)
{
    if (!IsLive(frame))
        return nullptr;
    WindowCreateParams p;
    p.style = WS_CHILD | WS_VISIBLE;
    p.parent = frame;
    p.proc = ClientProc;
    HWND client = CreateWindowExW(p);
    if (!client)
        return nullptr;
    // Entered after the window exists, so messages sent during its creation find no area.
    TArea& a = areas[client];
    a.area = new QMdiArea(client->widget);
    a.area->setGeometry(0, 0, client->widget->width(), client->widget->height());
    a.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    a.area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    a.area->show();
    client->widget->installEventFilter(new TAreaFilter(client, nullptr, client->widget));
    // Captures the handle, not the TArea, and looks it up on each signal. A null sub-window is
    // passed over: the recorded child stays active until PassActivationOn or MdiFrameDestroyed
    // changes that.
    QObject::connect(a.area, &QMdiArea::subWindowActivated, a.area, [client](QMdiSubWindow* s) {
        TArea* a = AreaOf(client);
        if (!a || !s)
            return;
        for (HWND c : a->children)
            if (c->frame == s) {
                ActivationChanged(client, c);
                return;
            }
    });
    return client;
}

bool MdiAttachChild(HWND client, HWND child)
{
    TArea* a = AreaOf(client);
    // A child that already has a frame is refused, so it cannot be attached twice.
    if (!a || !IsLive(child) || child->parent != client || child->frame)
        return false;
    QWidget* w = child->widget;
    // Read before setWidget, which moves the widget into the frame and changes its geometry. It is
    // applied to the frame below, so the child's requested size includes title bar and borders.
    const QRect g = w->geometry();
    auto* sub = new QMdiSubWindow;
    // The frame must outlive a close; MdiFrameDestroyed is what deletes it.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setWidget(w);
    sub->setWindowTitle(QString::fromStdU16String(child->title));
    child->frame = sub;
    a->area->addSubWindow(sub);
    sub->installEventFilter(new TAreaFilter(client, child, sub));
    sub->hide();
    if (g.width() > 0 && g.height() > 0)
        sub->setGeometry(g);
    a->children.push_back(child);
    return true;
}

bool IsMdiChild(HWND hwnd) { return IsLive(hwnd) && hwnd->frame; }

HWND MdiGetActive(HWND client)
{
    TArea* a = AreaOf(client);
    return a && IsLive(a->active) ? a->active : nullptr;
}

void MdiActivate(HWND child)
{
    if (!IsLive(child) || !child->frame)
        return;
    if (TArea* a = AreaOf(child->parent))
        a->area->setActiveSubWindow(static_cast<QMdiSubWindow*>(child->frame));
    ActivationChanged(child->parent, child);
}

void MdiNext(HWND client, bool previous)
{
    TArea* a = AreaOf(client);
    if (!a || a->children.empty())
        return;
    auto it = std::find(a->children.begin(), a->children.end(), a->active);
    size_t n = a->children.size();
    size_t i = it == a->children.end() ? 0 : size_t(it - a->children.begin());
    // Adding n before subtracting keeps the unsigned index from wrapping: with three children,
    // going back from 0 gives (0 + 3 - 1) % 3 = 2. An active window not in the list counts as
    // index 0.
    i = previous ? (i + n - 1) % n : (i + 1) % n;
    MdiActivate(a->children[i]);
}

bool zrv::platform::MdiSystemKey(HWND from, int vk, bool shift)
{
    if (vk != VK_F4 && vk != VK_F6)
        return false;
    // Climbs from the focused control to the MDI child around it. If the chain ends without one,
    // the key is left to the caller.
    HWND child = from;
    while (IsLive(child) && !IsMdiChild(child))
        child = child->parent;
    if (!IsLive(child))
        return false;
    if (vk == VK_F4)
        Deliver(child, WM_CLOSE, 0, 0);
    else
        MdiNext(child->parent, shift);
    return true;
}

std::vector<HWND> MdiChildren(HWND client)
{
    TArea* a = AreaOf(client);
    // A copy, so a caller can close windows while going through it.
    return a ? a->children : std::vector<HWND>();
}

std::vector<HWND> MdiChildrenTopFirst(HWND client)
{
    std::vector<HWND> out;
    TArea* a = AreaOf(client);
    if (!a)
        return out;
    const QList<QMdiSubWindow*> stack = a->area->subWindowList(QMdiArea::StackingOrder);
    // Qt lists the stack from the bottom up, hence the reverse walk.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        for (HWND c : a->children)
            if (c->frame == *it)
                out.push_back(c);
    return out;
}

namespace {

// The shown windows that are not minimised, the topmost first; a maximised
// one is put back to normal so that it can take its place.
std::vector<QMdiSubWindow*> ArrangedWindows(HWND client)
{
    std::vector<QMdiSubWindow*> out;
    for (HWND c : MdiChildrenTopFirst(client)) {
        auto* sub = static_cast<QMdiSubWindow*>(c->frame);
        if (!sub || !sub->isVisible() || sub->isMinimized())
            continue;
        if (sub->isMaximized())
            sub->showNormal();
        out.push_back(sub);
    }
    return out;
}

} // namespace

void MdiCascade(HWND client)
{
    TArea* a = AreaOf(client);
    if (!a)
        return;
    // The toolkit's own cascade shrinks windows to their size hints: each
    // window here steps down by a title bar and keeps the rest of the area.
    std::vector<QMdiSubWindow*> shown = ArrangedWindows(client);
    // Bottom window first, so the topmost is placed and raised last and stays on top.
    std::reverse(shown.begin(), shown.end());
    if (shown.empty())
        return;
    const QRect area = a->area->viewport()->rect();
    const int step = std::max(8, shown.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, shown.front()));
    const int n = int(shown.size());
    // Four windows with a step of 30 in a width of 1000 get 1000 - 90 = 910 each. With thirty, 130
    // would be left, so half the width, 500, is used.
    const int w = std::max(area.width() - step * (n - 1), area.width() / 2);
    const int h = std::max(area.height() - step * (n - 1), area.height() / 2);
    for (int i = 0; i < n; ++i) {
        // Caps the offset so windows stay inside the area: at width 500 of 1000 and step 30,
        // window 17 would start at 510 and is held at 500.
        const int x = std::min(step * i, area.width() - w), y = std::min(step * i, area.height() - h);
        shown[size_t(i)]->setGeometry(area.left() + std::max(0, x), area.top() + std::max(0, y), w, h);
        shown[size_t(i)]->raise();
    }
}

void MdiTile(HWND client, bool horizontal)
{
    TArea* a = AreaOf(client);
    if (!a)
        return;
    const std::vector<QMdiSubWindow*> tiled = ArrangedWindows(client);
    if (tiled.empty())
        return;
    const QRect area = a->area->viewport()->rect();
    const int n = int(tiled.size());
    for (int i = 0; i < n; ++i) {
        QRect r;
        if (horizontal) {
            // Edges are computed from the total, not from a rounded row height, so no gap remains:
            // height 100 for three windows gives edges 0, 33, 66 and 100. The horizontal flag
            // stacks full-width rows.
            const int top = area.top() + area.height() * i / n, bottom = area.top() + area.height() * (i + 1) / n;
            r = QRect(area.left(), top, area.width(), bottom - top);
        } else {
            const int left = area.left() + area.width() * i / n, right = area.left() + area.width() * (i + 1) / n;
            r = QRect(left, area.top(), right - left, area.height());
        }
        tiled[size_t(i)]->setGeometry(r);
    }
}

void MdiSetMinimumSize(HWND child, int width, int height)
{
    if (IsLive(child) && child->frame)
        child->frame->setMinimumSize(std::max(0, width), std::max(0, height));
}

SIZE MdiFrameExtra(HWND child)
{
    if (!IsLive(child) || !child->frame)
        return SIZE{0, 0};
    QWidget* f = child->frame;
    // Before the first layout the real sizes mean little, so the difference of the size hints
    // stands in, never below zero. A shown frame of 408x330 around a 400x300 widget gives 8x30.
    if (!f->isVisible()) {
        // Measured on a frame not shown yet by what the style gives.
        const QSize hint = f->sizeHint() - child->widget->sizeHint();
        return SIZE{std::max(0, hint.width()), std::max(0, hint.height())};
    }
    return SIZE{f->width() - child->widget->width(), f->height() - child->widget->height()};
}

namespace {

bool ApplyFileIcon(QWidget* outer, const std::u16string& fileName)
{
    // Matching by extension uses the name alone, so the file need not exist or be readable.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QString::fromStdU16String(fileName), QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        return false;
    outer->setWindowIcon(icon);
    return true;
}

}

bool SetWindowFileIcon(HWND hwnd, const std::u16string& fileName)
{
    if (!IsLive(hwnd))
        return false;
    QWidget* outer = OuterWidget(hwnd);
    if (FrameSent())
        return ApplyFileIcon(outer, fileName);
    // Reading the type and icon databases the first time takes a while; at
    // start the first page goes on the screen before that.
    QPointer<QWidget> later(outer);
    // The widget may be destroyed before either callback runs, so both test the QPointer. The zero
    // timer moves the lookup out of the frame callback into the event loop.
    CallAfterNextFrame([later, fileName] {
        if (!later)
            return;
        QTimer::singleShot(0, later.data(), [later, fileName] {
            if (later)
                ApplyFileIcon(later, fileName);
        });
    });
    // Here true means the icon was scheduled; whether the theme has one is not known yet.
    return true;
}
