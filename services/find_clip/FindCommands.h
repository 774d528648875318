#pragma once
// The search commands: find next, replace, replace all and select all on
// the active document, with the scope decision, the wrap-around prompts,
// one "Find/Replace" undo step per pass and the program's messages; and the
// background marking of a word's occurrences.
#include <cstdint>
#include <string>
#include <vector>

#include "services/find_clip/FindMatch.h"

class TDoc;

// Undo/Redo name of the search's steps.
constexpr uint8_t onFindReplace = 23;
// Optional messages of the wrap-around prompts.
constexpr int omWrapDocument = 14;
constexpr int omWrapSelection = 30;
// Select all stops at this many ranges.
constexpr int32_t MaxSelectedMatches = 32767;

// Last actions of the find window.
enum : uint8_t { faFindNext = 0, faReplace = 1, faReplaceAll = 3, faNone = 4 };

// The state of the find window the commands use (the window shows it).
struct TFindWindowState {
    std::u16string FindText;
    std::u16string ReplaceText;
    std::vector<std::u16string> FindHistory;
    std::vector<std::u16string> ReplaceHistory;
    uint8_t More = 0;
    uint8_t Page = 0;
    uint8_t LastAction = faNone;
    int WrapCount = 0;
    bool FindDone = false;
    bool ReplaceDone = false;
    bool Busy = false;
    // The scope radio buttons when shown: 0 not shown, 1 selection, 2 whole document.
    uint8_t ScopeChoice = 0;
    // The history length (setting Histories, 0 to 30).
    int HistoryLength = 10;
    bool Starting = false;
};
TFindWindowState& FindWindowState();

// What the commands, the search and the find and Go To windows ask of the
// program: the window's visibility and focus, views and repainting,
// progress, pending messages and Esc, the active document, running a
// command (the format bars) and the side panel's find tool. Defaults: no
// window or document, nothing to repaint or run, Esc never pressed, no
// panel (the window is used).
struct TFindCommandServices {
    bool (*WindowVisible)() = [] { return false; };
    bool (*WindowActive)() = [] { return false; };
    void (*ShowWindow)(bool show) = [](bool) {};
    // Shows the window with its find (false) or replace (true) box focused.
    void (*FocusBox)(bool replace) = [](bool) {};
    void (*RefreshScopeLabel)() = [] {};
    void (*FocusDocument)(TDoc& doc) = [](TDoc&) {};
    // Scrolls the selection (mode as the view's scrolling modes) into view and repaints.
    void (*ShowSelection)(TDoc& doc, int mode) = [](TDoc&, int) {};
    void (*Repaint)(TDoc& doc) = [](TDoc&) {};
    void (*FoundSound)() = [] {};
    // Lets pending messages run during a long search.
    void (*ProcessMessages)() = [] {};
    // Whether Esc was pressed since the watch began; Esc is watched from the
    // start of a command to its end.
    bool (*EscPressed)() = [] { return false; };
    void (*WatchEsc)(bool on) = [](bool) {};
    // Enables or disables the program's other windows around a command.
    void (*EnableOtherWindows)(bool enable) = [](bool) {};
    // The clipboard's text for ^c.
    std::u16string (*ClipboardText)() = [] { return std::u16string(); };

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
extern TFindCommandServices FindCommandServices;

bool CheckFindPattern(bool quiet);
bool CheckReplacePattern();
// Scope decision: 0 whole document, 1 the selection.
void DecideScope(TDoc& doc);
void PrepareScope(TDoc& doc);
// fromBrowse: the browse buttons run it (no return to the anchor).
void FindNext(TDoc& doc, bool fromBrowse = false);
void ReplaceOne(TDoc& doc, bool noFindAfter);
// False when Esc ended the run; count gets the total.
bool ReplaceAll(TDoc& doc, bool replace, bool quiet, int32_t* count = nullptr);
void ApplyReplacement(TDoc& doc, TSearchPos start, TSearchPos end);
// Word marking for one paragraph of the document's marked word.
void MarkWordOccurrences(TDoc& doc, int32_t par);
// Puts a text at the top of a history list.
void MoveToHistory(std::vector<std::u16string>& history, const std::u16string& text);
// The find window's commands: 0 find next, 1 replace, 2 last action again, 3 replace all.
void RunFindAction(TDoc& doc, int kind);
