#include "platform/Theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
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


namespace {

bool ThemeInstalled(const QString& name)
{
    for (const QString& path : QIcon::themeSearchPaths())
        if (QDir(path + "/" + name).exists())
            return true;
    return false;
}

// Without a desktop session the toolkit names no theme (or only the bare
// hicolor one): the commonest full themes stand in, each the other's fallback.
void ChooseIconThemes()
{
    static bool chosen = false;
    if (chosen)
        return;
    chosen = true;
    const QString current = QIcon::themeName();
    if (current.isEmpty() || current == "hicolor") {
        for (const char* name : {"breeze", "Adwaita"})
            if (ThemeInstalled(name)) {
                QIcon::setThemeName(name);
                break;
            }
    }
    const QString fallback = QIcon::themeName() == "Adwaita" ? "breeze" : "Adwaita";
    if (QIcon::fallbackThemeName().isEmpty() && ThemeInstalled(fallback))
        QIcon::setFallbackThemeName(fallback);
}

}

bool RenderThemeIcon(const std::vector<std::string>& names, int size, uint32_t* pixels, int stride)
{
    if (!qGuiApp || size <= 0)
        return false;
    ChooseIconThemes();
    for (const std::string& name : names) {
        const QIcon icon = QIcon::fromTheme(QString::fromStdString(name));
        if (icon.isNull())
            continue;
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            icon.paint(&p, QRect(0, 0, size, size));
        }
        for (int y = 0; y < size; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < size; ++x)
                pixels[size_t(y) * size_t(stride) + size_t(x)] = row[x] & 0xFFFFFF;
        }
        return true;
    }
    return false;
}

}
