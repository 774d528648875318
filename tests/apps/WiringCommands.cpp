// The commands library's hook slots, as its Hooks.h lists them.
#include "tests/apps/WiringList.h"

#include "commands/BandHooks.h"
#include "commands/CommandHooks.h"
#include "commands/FileBandHooks.h"
#include "commands/FormatBandHooks.h"
#include "commands/Menus.h"
#include "commands/ObjectBandHooks.h"
#include "commands/PanelCommands.h"
#include "commands/HotKeys.h"

#include "commands/Hooks.h"

std::vector<TListed> ListedCommands()
{
    std::vector<TListed> out;
    ZRV_COMMANDS_HOOKS(ZRV_SLOT, ZRV_ALONE, ZRV_SETTING)
    return out;
}
