#pragma once
// What the commands reach of the find and Go To windows, without the
// toolkit-shaped headers of the forms themselves.
#include <cstdint>

// Commands 3640 (page 0) and 3641 (page 1).
void ShowFindWindow(int page);
// Commands 3645 to 3649: 0 find next, 1 replace, 2 last action, 3 replace all.
void RunFindCommand(int kind);
// Commands cmClearSearchHistory to cmFindWildcards (clear histories, toggle the three options).
void RunFindOptionCommand(int32_t id);
// Whether a find-window option command shows as ticked / is available.
bool FindOptionCommandChecked(int32_t id);
bool FindOptionCommandEnabled(int32_t id);
// The window's controls follow its state again (when it exists).
void RefreshFindWindowLayout();
// Command 4500.
void ShowGoTo();
// Hides the Go To window when it is shown (header and footer editing starts).
void HideGoTo();
// Hides the Find and Replace window when it is shown.
void HideFindWindow();

// Settings of section FindReplace, through the options holder.
void LoadFindSettings();
void SaveFindSettings();
// Frees both windows (exit).
void FreeFindWindows();
