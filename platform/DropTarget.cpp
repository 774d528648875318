#include "platform/DropTarget.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <memory>

#include "platform/ClipboardInternal.h"
#include "platform/GuiInternal.h"
#include "platform/Messages.h"

namespace zrv::platform {

namespace {

TDragData DataOf(const QDropEvent* e)
{
    TDragData data;
    const QMimeData* m = e->mimeData();
    if (m && m->hasUrls())
        for (const QUrl& url : m->urls())
            if (url.isLocalFile() && !url.toLocalFile().isEmpty())
                data.Files.push_back(url.toLocalFile().toStdU16String());
    data.HasText = m && (m->hasText() || m->hasHtml());
    data.Content = m;
    data.FromThisProgram = e->source() != nullptr;
    const Qt::DropActions actions = e->possibleActions();
    data.Allowed = (actions & Qt::CopyAction ? DROPEFFECT_COPY : 0) | (actions & Qt::MoveAction ? DROPEFFECT_MOVE : 0);
    return data;
}

DWORD KeysOf(const QDropEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers();
    return (mods & Qt::ShiftModifier ? MK_SHIFT : 0) | (mods & Qt::ControlModifier ? MK_CONTROL : 0) |
           (mods & Qt::AltModifier ? MK_ALT : 0);
}

POINT PointOf(const QDropEvent* e)
{
    const QPoint p = e->position().toPoint();
    return POINT{p.x(), p.y()};
}

// The drag goes on to the window's moves either way; the effect only says
// whether a release here would drop.
void Answer(QDropEvent* e, DWORD effect)
{
    if (effect & DROPEFFECT_MOVE)
        e->setDropAction(Qt::MoveAction);
    else if (effect & DROPEFFECT_COPY)
        e->setDropAction(Qt::CopyAction);
    if (effect != DROPEFFECT_NONE)
        e->accept();
    else
        e->ignore();
}

class TargetFilter : public QObject {
public:
    TargetFilter(HWND h, TDropTarget* t, QObject* parent) : QObject(parent), hwnd(h), target(t) {}
    HWND hwnd;
    TDropTarget* target;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (!IsLive(hwnd))
            return QObject::eventFilter(watched, e);
        switch (e->type()) {
        case QEvent::DragEnter: {
            auto* d = static_cast<QDragEnterEvent*>(e);
            const DWORD effect = target->DragEnter(DataOf(d), KeysOf(d), PointOf(d));
            Answer(d, effect);
            // Moves keep coming only to a window that took the enter.
            d->accept();
            if (effect == DROPEFFECT_NONE)
                d->setDropAction(Qt::IgnoreAction);
            return true;
        }
        case QEvent::DragMove: {
            auto* d = static_cast<QDragMoveEvent*>(e);
            Answer(d, target->DragOver(KeysOf(d), PointOf(d)));
            return true;
        }
        case QEvent::DragLeave:
            target->DragLeave();
            return true;
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            Answer(d, target->Drop(DataOf(d), KeysOf(d), PointOf(d)));
            return true;
        }
        default: return QObject::eventFilter(watched, e);
        }
    }
};

void RemoveFilters(QWidget* w)
{
    // Not findChildren: without its own meta-object a filter would match every child.
    for (QObject* o : w->children())
        if (auto* f = dynamic_cast<TargetFilter*>(o)) {
            w->removeEventFilter(f);
            f->deleteLater();
        }
}

// The drag this program started: whether its loop runs, and the loop a test
// runs in place of the toolkit's.
struct TOutgoingDrag {
    bool Running = false;
    zrv::platform::testing::TDragLoop TestLoop = nullptr;
};
TOutgoingDrag outgoing;

} // namespace

} // namespace zrv::platform

using namespace zrv::platform;

void ReadDragAsClipboard(const TDragData* data)
{
    SetClipboardSource(data && data->Content ? static_cast<const QMimeData*>(data->Content) : nullptr);
}

bool ReadingDragAsClipboard() { return ClipboardSourceSet(); }

void BeginDragContent() { CaptureClipboardWrites(true); }

DWORD DoDragDrop(HWND source, DWORD allowed)
{
    CaptureClipboardWrites(false);
    std::unique_ptr<QMimeData> content = TakeCapturedClipboard();
    if (!content || outgoing.Running || !source || !IsLive(source) || !source->widget)
        return DROPEFFECT_NONE;
    const Qt::DropActions actions = (allowed & DROPEFFECT_COPY ? Qt::CopyAction : Qt::IgnoreAction) |
                                    (allowed & DROPEFFECT_MOVE ? Qt::MoveAction : Qt::IgnoreAction);
    if (outgoing.TestLoop) {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const QString& type : content->formats()) {
            const QByteArray bytes = content->data(type);
            pairs.emplace_back(type.toStdString(), std::string(bytes.constData(), size_t(bytes.size())));
        }
        return outgoing.TestLoop(pairs, allowed);
    }
    outgoing.Running = true;
    auto* drag = new QDrag(source->widget);
    drag->setMimeData(content.release());
    const Qt::DropAction done = drag->exec(actions, allowed & DROPEFFECT_MOVE ? Qt::MoveAction : Qt::CopyAction);
    outgoing.Running = false;
    return done == Qt::MoveAction ? DROPEFFECT_MOVE : done == Qt::CopyAction ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

void CancelDragDrop()
{
    if (outgoing.Running)
        QDrag::cancel();
}

bool DragDropRunning() { return outgoing.Running; }

void RegisterDragDrop(HWND hwnd, TDropTarget* target)
{
    if (!hwnd || !IsLive(hwnd) || !hwnd->widget || !target)
        return;
    QWidget* w = hwnd->widget;
    RemoveFilters(w);
    w->setAcceptDrops(true);
    w->installEventFilter(new TargetFilter(hwnd, target, w));
}

void RevokeDragDrop(HWND hwnd)
{
    if (!hwnd || !IsLive(hwnd) || !hwnd->widget)
        return;
    RemoveFilters(hwnd->widget);
    hwnd->widget->setAcceptDrops(false);
}

namespace zrv::platform::testing {

void SetDragLoop(TDragLoop loop) { outgoing.TestLoop = loop; }

DWORD DragOverWindow(HWND hwnd, const std::vector<POINT>& points, const TDragData& data, DWORD keys, TDragEnd end,
                     const std::string& rtf, const std::vector<std::pair<std::string, std::string>>& more)
{
    if (!hwnd || !IsLive(hwnd) || !hwnd->widget || points.empty())
        return DROPEFFECT_NONE;
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::u16string& f : data.Files)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdU16String(f)));
    if (!urls.isEmpty())
        mime.setUrls(urls);
    if (data.HasText)
        mime.setText(QStringLiteral("text"));
    if (!rtf.empty())
        mime.setData(QStringLiteral("text/rtf"), QByteArray(rtf.data(), qsizetype(rtf.size())));
    for (const auto& [type, bytes] : more)
        mime.setData(QString::fromStdString(type), QByteArray(bytes.data(), qsizetype(bytes.size())));
    const Qt::DropActions actions = (data.Allowed & DROPEFFECT_COPY ? Qt::CopyAction : Qt::IgnoreAction) |
                                    (data.Allowed & DROPEFFECT_MOVE ? Qt::MoveAction : Qt::IgnoreAction);
    const Qt::KeyboardModifiers mods = (keys & MK_SHIFT ? Qt::ShiftModifier : Qt::NoModifier) |
                                       (keys & MK_CONTROL ? Qt::ControlModifier : Qt::NoModifier) |
                                       (keys & MK_ALT ? Qt::AltModifier : Qt::NoModifier);
    QWidget* target = hwnd->widget;
    auto at = [](POINT p) { return QPoint(p.x, p.y); };
    QDragEnterEvent enter(at(points.front()), actions, &mime, Qt::LeftButton, mods);
    QCoreApplication::sendEvent(target, &enter);
    DWORD effect = DROPEFFECT_NONE;
    auto effectOf = [](const QDropEvent& e) -> DWORD {
        if (!e.isAccepted())
            return DROPEFFECT_NONE;
        return e.dropAction() == Qt::MoveAction ? DROPEFFECT_MOVE
               : e.dropAction() == Qt::CopyAction ? DROPEFFECT_COPY
                                                  : DROPEFFECT_NONE;
    };
    for (const POINT& p : points) {
        QDragMoveEvent move(at(p), actions, &mime, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(target, &move);
        effect = effectOf(move);
    }
    if (end == TDragEnd::Drop) {
        QDropEvent dropEvent(QPointF(at(points.back())), actions, &mime, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(target, &dropEvent);
        return effectOf(dropEvent);
    }
    if (end == TDragEnd::Leave) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(target, &leave);
    }
    return effect;
}

} // namespace zrv::platform::testing
