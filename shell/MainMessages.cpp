#include "shell/MainMessages.h"

#include "foundation/CommandLine.h"
#include "foundation/Instance.h"
#include "platform/App.h"
#include "resources/CommandIds.h"
#include "shell/DocDisp.h"
#include "shell/Main.h"
#include "shell/ShellHooks.h"

void InstallMainMessages()
{
    TInstanceReceiverHooks& h = InstanceReceiverHooks();
    // Nothing is answered while ending, while saving after an error, or while printing files.
    h.Refusing = [] {
        return ProgramTerminating() || EmergencySaveRunning() ||
               CommandLineParse().PrintMode == 2;
    };
    h.OpenDocument = [](const THandedOverDocument& doc) {
        TDocDispatcher* d = GetDocDispatcher();
        if (!d || !d->OpenFile(doc.Path) || doc.Code != icPrint)
            return true;
        ShellUnitHooks().ExecuteCommand(cmPrintDocument);
        ShellUnitHooks().ExecuteCommand(cmCloseActiveDocument);
        return true;
    };
}
