#pragma once
// What the commands reach of the find and Go To windows, without the
// toolkit-shaped headers of the forms themselves.
#include <cstdint>
#include <vector>

class TDoc;

// Commands 3640 (page 0) and 3641 (page 1).
void ShowFindWindow(int page);
// Commands 3645 to 3649: 0 find next, 1 replace, 2 last action, 3 replace all.
void RunFindCommand(int kind);
// Commands 3669 to 3672 (clear histories, toggle the three options).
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

// What the windows ask of the program: the active document, running a
// command (the format bars) and the side panel's find tool. Defaults: no
// document, nothing runs, no panel (the window is used).
struct TFindWindowServices {
    TDoc* (*ActiveDoc)() = [] { return static_cast<TDoc*>(nullptr); };
    // Every open document (closing the window ends a series of searches in each).
    std::vector<TDoc*> (*OpenDocs)() = [] { return std::vector<TDoc*>(); };
    void (*RunCommand)(int32_t id) = [](int32_t) {};
    // Shows the find tool in the window's place on the page's terms; false
    // when the side panel cannot be shown now.
    bool (*ShowFindPanel)(int page) = [](int) { return false; };
    // The find tool exists and is visible.
    bool (*FindPanelShown)() = [] { return false; };
    // Runs a pending interface update at once.
    void (*FlushUIUpdate)() = [] {};
    // Brings a document's window forward (a batch works in each in turn).
    void (*ActivateDoc)(TDoc& doc) = [](TDoc&) {};
    // Draws or removes the active document's caret marker while a tool
    // window has the focus.
    void (*InactiveCaret)(bool show) = [](bool) {};
};
extern TFindWindowServices FindWindowServices;

// Settings of section FindReplace, through the options holder.
void LoadFindSettings();
void SaveFindSettings();
// Frees both windows (exit).
void FreeFindWindows();
