#include "commands/Hooks.h"

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/CommandState.h"
#include "document/Selection.h"
#include "editing/HeaderFooter.h"
#include "foundation/BaseForms.h"
#include "foundation/Options.h"
#include "layout/ViewState.h"

namespace {

void InvalidateMainUI()
{
    if (CommandHooks().InvalidateMainUI)
        CommandHooks().InvalidateMainUI();
}

} // namespace

void InstallCommands()
{
    CreateCommandManager();

    BaseFormHooks().RunCommand = [](int command) { ExecuteCommand(command); };
    TOptionsHooks& o = OptionsHooks();
    o.ExecuteCommand = [](int id) { ExecuteCommand(id); };
    o.PushCommandTargetDoc = PushCommandTargetDoc;
    o.PopCommandTargetDoc = PopCommandTargetDoc;
    o.CurrentMouseMode = [] { return int(MouseToolMode); };

    HeaderFooterServices.RunCommand = [](TDoc& doc, int32_t command) {
        PushCommandTargetDoc(&doc);
        ExecuteCommand(command);
        PopCommandTargetDoc();
    };

    SelectionServices.RefreshCommandState = [](TDoc& doc) {
        SelectionStateChanged(doc);
        InvalidateMainUI();
    };
    ViewWindowHooks.RefreshCommands = [](TDoc& doc) {
        SelectionStateChanged(doc);
        InvalidateMainUI();
    };
}
