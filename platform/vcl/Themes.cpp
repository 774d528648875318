#include "platform/vcl/Themes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

namespace {

TThemeServices* g_themeServices = nullptr;

// A new desktop palette reaches the application object (and, later, each
// window); a change of the desktop's theme reaches every top-level window
// at once. The watcher turns such a burst into one notification once the
// events are delivered. Style changes of single widgets are their own.
class ThemeWatcher : public QObject {
public:
    explicit ThemeWatcher(TThemeServices* owner) : FOwner(owner) {}

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const bool change = (e->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance()) ||
                            e->type() == QEvent::ThemeChange;
        if (change && !FPending) {
            FPending = true;
            QTimer::singleShot(0, this, [this] {
                FPending = false;
                FOwner->ThemeChanged();
            });
        }
        return QObject::eventFilter(watched, e);
    }

private:
    TThemeServices* FOwner;
    bool FPending = false;
};

}

TThemeServices::TThemeServices()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        auto* watcher = new ThemeWatcher(this);
        app->installEventFilter(watcher);
        FWatcher = watcher;
    }
}

TThemeServices::~TThemeServices()
{
    auto* watcher = static_cast<ThemeWatcher*>(FWatcher);
    if (watcher && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(watcher);
    delete watcher;
}

void TThemeServices::ThemeChanged()
{
    ++FChangeCount;
    if (OnThemeChange)
        OnThemeChange(this);
}

TThemeServices* ThemeServices() { return g_themeServices; }

void zrv::platform::CreateThemeServices()
{
    if (!g_themeServices)
        g_themeServices = new TThemeServices;
}

void zrv::platform::FreeThemeServices()
{
    delete g_themeServices;
    g_themeServices = nullptr;
}
