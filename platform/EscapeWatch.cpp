#include "platform/EscapeWatch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <vector>

#include "platform/GuiInternal.h"

namespace zrv::platform {

namespace {

class EscapeFilter : public QObject {
public:
    EscapeFilter(QObject* parent, bool& pressed) : QObject(parent), FPressed(pressed) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            FPressed = true;
            return true;
        }
        return false;
    }

private:
    bool& FPressed;
};

class HoldFilter : public QObject {
public:
    HoldFilter(QObject* parent, QWidget* except) : QObject(parent)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != except)
                FHeld.emplace_back(w);
    }
    bool eventFilter(QObject* target, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::Close:
            break;
        default:
            return false;
        }
        auto* w = qobject_cast<QWidget*>(target);
        if (!w || !Held(w->window()))
            return false;
        // A close event left accepted would still close the window.
        event->ignore();
        return true;
    }

private:
    bool Held(const QWidget* top) const
    {
        for (const QPointer<QWidget>& h : FHeld)
            if (h == top)
                return true;
        return false;
    }
    std::vector<QPointer<QWidget>> FHeld;
};

// Watches and holds nest; the outermost one owns the filter.
struct TLongCommandInput {
    int Depth = 0;
    bool Pressed = false;
    EscapeFilter* Filter = nullptr;
    int HoldDepth = 0;
    HoldFilter* Hold = nullptr;
};

TLongCommandInput watch;

// Takes the outermost watch's or hold's filter off the application.
template <class Filter>
void DropFilter(Filter*& filter)
{
    if (!filter)
        return;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(filter);
    delete filter;
    filter = nullptr;
}

} // namespace

void StartEscapeWatch()
{
    if (watch.Depth++ > 0)
        return;
    watch.Pressed = false;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        watch.Filter = new EscapeFilter(app, watch.Pressed);
        app->installEventFilter(watch.Filter);
    }
}

void StopEscapeWatch()
{
    if (watch.Depth == 0 || --watch.Depth > 0)
        return;
    DropFilter(watch.Filter);
}

bool EscapePressedDuringWatch() { return watch.Pressed; }

bool EscapeWatchRunning() { return watch.Depth > 0; }

void HoldOtherWindows(HWND except)
{
    if (watch.HoldDepth++ > 0)
        return;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QWidget* keep = except && IsLive(except) ? OuterWidget(except)->window() : nullptr;
        watch.Hold = new HoldFilter(app, keep);
        app->installEventFilter(watch.Hold);
    }
}

void ReleaseOtherWindows()
{
    if (watch.HoldDepth == 0 || --watch.HoldDepth > 0)
        return;
    DropFilter(watch.Hold);
}

}
