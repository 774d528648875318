/*
 * Keeps the single hook table that the panels fill in, built on the first call and returned by
 * reference afterwards, and tells which command ids belong to those hooks.
 */
#include "commands/PanelCommands.h"

#include "resources/CommandIds.h"

TPanelCommandHooks& PanelCommandHooks()
{
    static TPanelCommandHooks hooks;
    return hooks;
}

bool IsPanelListCommand(int32_t id)
{
    switch (id) {
    case cmGoToBookmark: case cmRenameBookmark: case cmDeleteBookmark: case cmLinkSelectionToBookmark:
    case cmDocMapExpandAll: case cmDocMapCollapseAll: case cmDeleteHeading: case cmDeleteHeadingWithBody:
    case cmConvertHeadingToBodyText: case cmSelectHeading: case cmSelectHeadingWithBody: case cmPromoteHeading:
    case cmDemoteHeading:
        return true;
    default: return false;
    }
}
