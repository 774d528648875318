// The shell library's hook slots, as its Hooks.h lists them.
#include "tests/apps/WiringList.h"

#include "shell/RevealPanel.h"
#include "shell/ShellHooks.h"

#include "shell/Hooks.h"

std::vector<TListed> ListedShell()
{
    std::vector<TListed> out;
    ZRV_SHELL_HOOKS(ZRV_SLOT, ZRV_ALONE, ZRV_SETTING)
    return out;
}
