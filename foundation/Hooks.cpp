#include "foundation/Hooks.h"

#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "platform/LocaleInfo.h"

void InstallFoundation()
{
    InstallMessageBoxHooks();
    // A first run measures in the units of the user's locale.
    OptionsHooks().UserLocaleMetric = [] { return UserLocaleIsMetric(); };
}
