#pragma once
// The setup program's entry: reads the command line, runs the wizard
// (shown, or clicked through silently) and writes what the run leaves for
// the uninstaller.
#include <string>
#include <vector>

#include "setup/MainDlg.h"
#include "setup/SetupMessages.h"

// Runs the setup with the payload and registry of site; returns the exit
// code (0 done, 1 the word processor runs, 2 a file could not be written or
// the licence read, 3 not enough space). The application object must exist.
int SetupMain(TSetupSite site);

// Whether the command line asks for a silent run ("-S" or "/S").
bool IsSilentSwitch(const std::string& param);

// The setup's message boxes as dialogs of the window system.
class TFormMessageUI : public ISetupMessageUI {
public:
    int Show(const std::string& caption, const std::string& text, TSetupMsgKind icon,
             TSetupButtonLayout buttons) override;
};

extern const char* const InstallLogNotSavedMsg;
