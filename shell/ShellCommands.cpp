// The shell's answers to the command layer: which documents exist, which
// one is active, and the main window's clock and interface refresh.
#include "shell/ShellInstall.h"

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "shell/DocDisp.h"
#include "shell/Main.h"
#include "shell/ShellHooks.h"

void InstallShellCommandHooks()
{
    TCommandHooks& c = CommandHooks();
    c.ActiveDoc = GetActiveDoc;
    c.OpenDocuments = [] {
        TDocDispatcher* d = GetDocDispatcher();
        return d ? d->OpenDocs : std::vector<TDoc*>();
    };
    c.SelectedDocuments = [] {
        TDocDispatcher* d = GetDocDispatcher();
        return d ? d->SelectedDocs : std::vector<TDoc*>();
    };
    c.NoteUserActivity = NoteUserActivity;
    c.InvalidateMainUI = InvalidateMainUI;
    c.MainWindowEnabled = [] {
        TMainForm* main = GetMainForm2();
        return !main || main->Enabled();
    };
    ShellUnitHooks().ExecuteCommand = [](int32_t id) { ExecuteCommand(id); };
}
