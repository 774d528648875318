#include "platform/Theme.h"

#include <QGuiApplication>
#include <QPalette>

namespace zrv::platform {

bool DesktopAppearanceKnown() { return qGuiApp != nullptr; }

bool DesktopPrefersDark()
{
    if (!qGuiApp)
        return false;
    // The palette the desktop's theme gives the toolkit.
    const QPalette p = QGuiApplication::palette();
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}

}
