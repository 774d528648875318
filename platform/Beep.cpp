/*
 * Sounds the toolkit's beep; does nothing when no application object exists.
 */
#include "platform/Beep.h"

#include <QApplication>

namespace zrv::platform {

void DefaultBeep()
{
    if (qApp)
        QApplication::beep();
}

} // namespace zrv::platform
