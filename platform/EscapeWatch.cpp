#include "platform/EscapeWatch.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace zrv::platform {

namespace {

int Depth = 0;
bool Pressed = false;

class EscapeFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            Pressed = true;
            return true;
        }
        return false;
    }
};

EscapeFilter* Filter = nullptr;

} // namespace

void StartEscapeWatch()
{
    if (Depth++ > 0)
        return;
    Pressed = false;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        Filter = new EscapeFilter(app);
        app->installEventFilter(Filter);
    }
}

void StopEscapeWatch()
{
    if (Depth == 0 || --Depth > 0)
        return;
    if (Filter) {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(Filter);
        delete Filter;
        Filter = nullptr;
    }
}

bool EscapePressedDuringWatch() { return Pressed; }

bool EscapeWatchRunning() { return Depth > 0; }

}
