// What the desktop tells the program reaches every top-level window as the
// message of the same meaning: the program becoming active or inactive
// (WM_ACTIVATEAPP), new system colours (WM_SYSCOLORCHANGE) and other changed
// desktop settings (WM_SETTINGCHANGE). A burst of toolkit events becomes
// one message.
#include <QApplication>
#include <QEvent>
#include <QTimer>

#include "platform/Messages.h"

namespace zrv::platform {

namespace {

class DesktopWatcher : public QObject {
public:
    explicit DesktopWatcher(QApplication* app) : QObject(app)
    {
        app->installEventFilter(this);
        QObject::connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            const bool now = state == Qt::ApplicationActive;
            if (now == active)
                return;
            active = now;
            BroadcastMessage(WM_ACTIVATEAPP, now ? 1 : 0, 0);
        });
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance())
            Queue(WM_SYSCOLORCHANGE, colorsPending);
        else if (e->type() == QEvent::ThemeChange)
            Queue(WM_SETTINGCHANGE, settingsPending);
        return false;
    }

private:
    void Queue(UINT msg, bool& pending)
    {
        if (pending)
            return;
        pending = true;
        QTimer::singleShot(0, this, [msg, &pending] {
            pending = false;
            BroadcastMessage(msg, 0, 0);
        });
    }

    bool active = false;
    bool colorsPending = false;
    bool settingsPending = false;
};

}

void StartDesktopMessages(QApplication* app) { new DesktopWatcher(app); }

}
