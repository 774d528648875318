#include "shell/ProgramServices.h"

#include "document/Styles.h"
#include "document/TabStops.h"
#include "foundation/CommandLine.h"
#include "foundation/Instance.h"
#include "foundation/Layouts.h"
#include "foundation/Program.h"
#include "shell/DocBar.h"
#include "shell/DocDisp.h"
#include "shell/Main.h"
#include "shell/ShellHooks.h"
#include "shell/ViewSettings.h"

namespace {

// The running copy takes no longer path (it reads at most this many characters).
constexpr size_t kHandOverPathLimit = 1024;
constexpr int32_t cmdFullScreen = 7000;

void SuspendSounds(bool suspend)
{
    if (ShellSoundHooks().Suspend)
        ShellSoundHooks().Suspend(suspend);
}

}

bool HandOverToRunningCopy()
{
    // A path the other copy would refuse would be lost: this copy opens it.
    for (const std::u16string& file : CommandLineParse().FileList)
        if (file.size() > kHandOverPathLimit)
            return false;
    return HandOver();
}

void StartupDone()
{
    // The idle pass kept the document bar as it was while the documents opened.
    if (GetActiveDoc())
        UpdateDocBar();
}

void InstallProgramServices()
{
    TProgramHooks& h = ProgramHooks();
    h.HandOverToRunningInstance = HandOverToRunningCopy;
    // The managers of the shared step that the program block does not make itself.
    h.CreateSharedManagers = [] {
        CreateStyleManager();
        TabManager();
        GetLayoutManager().Refresh();
    };
    h.FullScreen = [] {
        SuspendSounds(true);
        if (ShellUnitHooks().ExecuteCommand)
            ShellUnitHooks().ExecuteCommand(cmdFullScreen);
        if (TMainForm* main = GetMainForm2())
            main->HandleNeeded();
        SuspendSounds(false);
    };
    h.AfterStartup = StartupDone;
    InstallViewSettings();
}
