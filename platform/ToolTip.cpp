#include "platform/ToolTip.h"

#include <QApplication>
#include <QToolTip>

void ShowToolTipText(POINT screen, const std::u16string& text)
{
    if (!qApp)
        return;
    QToolTip::showText(QPoint(screen.x, screen.y), QString::fromUtf16(text.data(), qsizetype(text.size())));
}

void HideToolTipText()
{
    if (qApp && QToolTip::isVisible())
        QToolTip::hideText();
}
