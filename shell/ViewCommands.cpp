// The View band's executor.
#include "shell/ViewCommands.h"

#include "commands/Command.h"
#include "commands/SameAsPreviousCommand.h"
#include "layout/ViewState.h"
#include "shell/DocFormSplit.h"
#include "shell/FullScreen.h"
#include "shell/HeaderFooterCommands.h"
#include "shell/Main.h"

void ExecuteViewCommand(int32_t id)
{
    if (id >= 8100 && id <= 8102) {
        TDoc* doc = GetCommandTargetDoc();
        if (!doc)
            return;
        SetViewMode(*doc, id == 8100 ? vkDraft : id == 8101 ? vkPrintLayout : vkDraftWrapped);
    } else if (id >= 8125 && id <= 8133)
        ExecuteSplitCommand(id);
    else if (id == 7000)
        ToggleFullScreen();
    else if (id == 7340)
        ExecuteSameAsPreviousCommand(id);
    else if (TDoc* doc = GetCommandTargetDoc(); !doc || !ExecuteHeaderFooterCommand(*doc, id))
        return;
    // The view band brings the menus and bars up to date at once.
    UpdateMainUINow();
}

void InstallViewCommands() { RegisterBandExecutor(TCommandBand::View, ExecuteViewCommand); }
