#include "dialogs/DialogHooks.h"

#include "dialogs/Hooks.h"

TDialogHooks& DialogHooks()
{
    static TDialogHooks hooks;
    return hooks;
}

void InstallDialogs()
{
    // The dialogs answer no lower library's slots yet; the command bands
    // reach them through the commands' installer.
}
