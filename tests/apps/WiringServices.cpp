// The find-and-clipboard and application-services libraries' hook slots,
// as their Hooks.h list them.
#include "tests/apps/WiringList.h"

#include "services/app/AppDialogHooks.h"
#include "services/find_clip/ClipServices.h"
#include "services/find_clip/Favorites.h"
#include "services/find_clip/FindCommands.h"

#include "services/app/Hooks.h"
#include "services/find_clip/Hooks.h"

std::vector<TListed> ListedServices()
{
    std::vector<TListed> out;
    ZRV_FINDCLIP_HOOKS(ZRV_SLOT)
    ZRV_APPSERVICES_HOOKS(ZRV_SLOT)
    return out;
}
