#include "platform/ToolTip.h"

#include <algorithm>

#include <QApplication>
#include <QTextDocument>
#include <QToolTip>

namespace {

int g_timeFactor = 1;
THintTimes g_hintTimes;
std::u16string g_shown;

}

THintTimes& HintTimes() { return g_hintTimes; }

void ShowToolTipText(POINT screen, const std::u16string& text, int displayMs)
{
    if (!qApp)
        return;
    QString t = QString::fromUtf16(text.data(), qsizetype(text.size()));
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Hints may carry names from documents: never read as markup.
    if (Qt::mightBeRichText(t))
        t = Qt::convertFromPlainText(t, Qt::WhiteSpaceNormal);
    const int ms = (displayMs > 0 ? displayMs : g_hintTimes.HidePause) * g_timeFactor;
    QToolTip::showText(QPoint(screen.x, screen.y), t, nullptr, QRect(), std::max(1, ms));
    g_shown = text;
}

void HideToolTipText()
{
    if (qApp && QToolTip::isVisible())
        QToolTip::hideText();
    g_shown.clear();
}

void SetToolTipTimeFactor(int factor) { g_timeFactor = std::max(1, factor); }

int ToolTipTimeFactor() { return g_timeFactor; }

std::u16string ShownToolTipText()
{
    if (!qApp || !QToolTip::isVisible())
        return {};
    return g_shown;
}
