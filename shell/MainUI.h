#pragma once
// The main window's interface update and the layout of its docked bars.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

class TDoc;
class TMainForm;
class TMainMenu;
class TWinControl;
class TPopupMenu;

// The main window's menus (it owns them): its bar, the pop-up menus loaded
// by name, the bar's top-level captions and visibility (menus that were
// open keep their items until the bar is made again: only a change there
// rebuilds it), and what the window list last showed: the open documents in
// order with their captions, and which of them is active.
struct TMainMenus {
    TMainMenu* Bar = nullptr;
    std::vector<std::pair<std::string, TPopupMenu*>> Popups;
    std::vector<std::pair<std::u16string, bool>> BarState;
    struct TWindowList {
        std::vector<std::pair<TDoc*, std::u16string>> Docs;
        TDoc* Active = nullptr;
        bool operator==(const TWindowList&) const = default;
    } WindowList;
};

// One refresh of menus, bars and panels (reached through UpdateMainUINow and
// the idle pass).
void UpdateMainUI();
// While UpdateMainUI runs.
bool MainUIUpdating();
// The main window's caption: the program's title, with the open project's
// name when there is one.
void UpdateTitle();
// The caption of a document's window: its name, marked when it was opened
// as a copy, is read-only or was restored from a safe copy.
std::u16string DocWindowCaption(TDoc& doc);
// Sets the caption of doc's window (of every document's when null) and
// refreshes the menu's recent-file and window lists.
void UpdateDocCaptions(TDoc* doc = nullptr);
// The part of the main window's client area the docked bars leave, and
// the document area placed there.
RECT FreeClientRect();
SIZE GetFreeClientSize();
void AlignMdiClient();
// The idle pass's statistics slice and bar upkeep.
void MainUIIdleSteps();
// The main window's timers that drive the bars (100: zoom-button repeat,
// 13: activation under a passing drag).
void MainTimerSteps(uintptr_t id);
// The next idle pass counts the text at once (the selection or text changed).
void RestartBackgroundStatistics();
// The main menu from its resource, bound to the commands and attached to
// the main window, with the bars' pop-up menus.
void BuildMenus();
// The pop-up menu of that resource name, made, bound and given its refresh
// on first use; null when the resource is missing.
TPopupMenu* LoadPopupMenu(const char* name);
// Binds the main menu and every loaded pop-up menu again (new hot keys).
void RebindMenus();
// The status bar and the document bar of a new main window.
void CreateMainBars(TMainForm& mainForm);
// Forgets the menus of a main window that goes (it frees them).
void FreeMainMenus();
// Fills the shell's slots that the bars answer.
void InstallMainUI();
