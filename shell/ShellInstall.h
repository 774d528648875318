#pragma once
// The application shell's part of the program's start-up: the main window,
// the document dispatcher and the document windows take their places in the
// program block and answer the lower libraries' window hooks.

// Installs every hook the shell fills; called once from the program's start-up.
void InstallShell();
// The shell's part of the program block's last step: its windows and
// managers, before the other units' managers go.
void FreeShellManagers();

// The options and settings dialogs: their commands and the slots they answer.
void InstallAppDialogs();
// The spelling commands' routines (part of InstallAppDialogs).
void RegisterSpellingCommands();

// The command layer's view of the documents and the main window.
void InstallShellCommandHooks();
// Closes the main window, when there is one, for a program that waits to be
// launched once this one has gone.
void CloseMainWindowForLaunch();
