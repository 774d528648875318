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
    h.Restore = [] {
        TMainForm* main = GetMainForm2();
        if (!main)
            return;
        if (main->WindowState() == wsMinimized)
            main->SetWindowState(wsNormal);
        main->Show();
        if (main->HandleAllocated())
            SetForegroundWindow(main->Handle());
    };
    h.IsMinimized = [] {
        TMainForm* main = GetMainForm2();
        return main && main->WindowState() == wsMinimized;
    };
    h.Minimize = [] {
        if (TMainForm* main = GetMainForm2())
            main->SetWindowState(wsMinimized);
    };
    // Nothing is answered while ending, while saving after an error, or while printing files.
    h.Refusing = [] {
        return (Application && Application->Terminated()) || EmergencySaveRunning() ||
               CommandLineParse().PrintMode == 2;
    };
    h.OpenDocument = [](const THandedOverDocument& doc) {
        TDocDispatcher* d = GetDocDispatcher();
        if (!d || !d->OpenFile(doc.Path) || doc.Code != icPrint || !ShellUnitHooks().ExecuteCommand)
            return;
        ShellUnitHooks().ExecuteCommand(cmPrintDocument);
        ShellUnitHooks().ExecuteCommand(cmCloseActiveDocument);
    };
}
