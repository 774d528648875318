#include "foundation/Hooks.h"

#include "foundation/Languages.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/LocaleInfo.h"

void InstallFoundation()
{
    InstallMessageBoxHooks();
    // A first run measures in the units of the user's locale.
    OptionsHooks().UserLocaleMetric = [] { return UserLocaleIsMetric(); };
    OptionsHooks().SaveLanguages = [](TIniFile* ini) {
        GetLangManager().SaveHistory(ini);
        return true;
    };
}
