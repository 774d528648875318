#include "platform/ToolTip.h"

#include <algorithm>

#include <QApplication>
#include <QToolTip>

namespace {

int g_timeFactor = 1;

// The toolkit's own rule: ten seconds, longer for long texts.
int UsualToolTipTime(const QString& text) { return 10000 + 40 * int(std::max<qsizetype>(0, text.size() - 100)); }

}

void ShowToolTipText(POINT screen, const std::u16string& text)
{
    if (!qApp)
        return;
    const QString t = QString::fromUtf16(text.data(), qsizetype(text.size()));
    QToolTip::showText(QPoint(screen.x, screen.y), t, nullptr, QRect(),
                       g_timeFactor == 1 ? -1 : g_timeFactor * UsualToolTipTime(t));
}

void HideToolTipText()
{
    if (qApp && QToolTip::isVisible())
        QToolTip::hideText();
}

void SetToolTipTimeFactor(int factor) { g_timeFactor = std::max(1, factor); }

int ToolTipTimeFactor() { return g_timeFactor; }
