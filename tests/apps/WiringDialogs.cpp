// The dialogs library's hook slots, as its Hooks.h lists them.
#include "tests/apps/WiringList.h"

#include "dialogs/DialogHooks.h"
#include "dialogs/ListGallery.h"
#include "dialogs/ListPreview.h"
#include "dialogs/SectionsPanel.h"

#include "dialogs/Hooks.h"

std::vector<TListed> ListedDialogs()
{
    std::vector<TListed> out;
    ZRV_DIALOGS_HOOKS(ZRV_SLOT, ZRV_ALONE, ZRV_SETTING)
    return out;
}
