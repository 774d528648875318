#include "commands/FieldDialogCommands.h"

#include <vector>

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "dialogs/DialogHooks.h"
#include "dialogs/HyperlinkDialog.h"
#include "document/Doc.h"
#include "resources/CommandIds.h"

bool ExecuteFieldDialogCommand(TDoc& doc, int32_t id)
{
    switch (id) {
    case cmInsertHyperlink:
    case cmEditHyperlink: ShowHyperlinkDialog(doc, id); return true;
    default: return false;
    }
}

void InstallFieldDialogCommands()
{
    DialogHooks().OpenDocuments = [] {
        return CommandHooks().OpenDocuments ? CommandHooks().OpenDocuments() : std::vector<TDoc*>();
    };
}
