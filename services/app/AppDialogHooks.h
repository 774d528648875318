#pragma once
// What the options and settings dialogs ask of the units above them (the
// command manager, the shell's windows, the instance hand-over). The shell's
// installer fills these; each slot starts as a do-nothing default that gives
// the fallback its comment names.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class TDoc;

struct TAppDialogHooks {
    // The document commands act on, or null (command manager). Default: none.
    TDoc* (*TargetDocument)() = [] { return static_cast<TDoc*>(nullptr); };
    // The open documents (dispatcher). Default: none.
    std::vector<TDoc*> (*OpenDocuments)() = [] { return std::vector<TDoc*>(); };
    // Runs a command, with a parameter, or with a document as its target
    // (command manager). Default: nothing runs; false.
    bool (*RunCommand)(int32_t id) = [](int32_t) { return false; };
    bool (*RunCommandWithParam)(int32_t id, const void* param) = [](int32_t, const void*) { return false; };
    bool (*RunCommandOn)(int32_t id, TDoc* doc) = [](int32_t, TDoc*) { return false; };
    // The name menus and hints show for a command (command manager).
    // Default: empty.
    std::u16string (*CommandName)(int32_t id) = [](int32_t) { return std::u16string(); };
    // Lays every document window out again and repaints it (shell).
    // Default: nothing.
    void (*RelayoutAllDocForms)() = [] {};
    // Brings the main window's bars (status bar, toolbars, captions) up to
    // date (shell). Default: nothing.
    void (*RefreshMainBars)() = [] {};
    // Starts the program again with these arguments once the main window
    // has closed, and closes it (shell). Default: nothing; the program runs on.
    void (*CloseForRestart)(const std::vector<std::u16string>& arguments) = [](const std::vector<std::u16string>&) {};
    // The main window is closing anyway (shell). Default: no.
    bool (*MainWindowClosing)() = [] { return false; };
    // Another copy of the program runs for this user (instance hand-over).
    // Default: none.
    bool (*OtherInstancesRunning)() = [] { return false; };
    // Brings a running copy started without settings to the front; false
    // when there is none (instance hand-over). Default: none.
    bool (*ActivateFactoryCopy)() = [] { return false; };
    // Full-screen mode is on (shell). Default: off.
    bool (*FullScreenOn)() = [] { return false; };
    // The main window takes dropped files or not (shell). Default: nothing.
    void (*AcceptDroppedFiles)(bool accept) = [](bool) {};
    // Resets the font lists of the font boxes after the favourites changed
    // (commands). Default: nothing.
    void (*ResetFontLists)() = [] {};
    // The template chooser on a template name relative to the templates
    // folder; true with the chosen one (shell). Default: cancelled.
    bool (*ChooseDocTemplate)(std::u16string& name) = [](std::u16string&) { return false; };
    // The templates folder, ending with '/' (shell). Default: empty.
    std::u16string (*TemplatesFolder)() = [] { return std::u16string(); };
    // Opens the default template of a document format for editing: an open
    // document of that file, else a new one the caller frees with
    // FreeTemplate (dispatcher); null when it cannot be opened.
    TDoc* (*OpenTemplate)(const std::u16string& path, bool& openedHere) = [](const std::u16string&, bool&) {
        return static_cast<TDoc*>(nullptr);
    };
    void (*FreeTemplate)(TDoc* doc) = [](TDoc*) {};
    // Dialogs of other units opened from the options: the spell-checker
    // settings, the caret options and the address books. Default: not
    // available.
    void (*ShowSpellcheckerSettings)() = [] {};
    // The options dialog closed (ok: with OK): the spell-checker files
    // changed meanwhile are kept or put back. Default: nothing was changed.
    void (*EndSpellcheckerChanges)(bool ok) = [](bool) {};
    void (*ShowCaretOptions)() = [] {};
    // A spell checker exists for the language (proofing). Default: none.
    bool (*HasSpellchecker)(int32_t language) = [](int32_t) { return false; };
    void (*ShowAddressBooks)() = [] {};
    // Runs the zoom command with a percentage and a zoom kind (0 the
    // percentage, 1 page width, 2 text width, 3 whole pages, 4 two pages)
    // on the command target (command manager). Default: nothing changes.
    void (*ZoomTarget)(int32_t percent, int32_t kind) = [](int32_t, int32_t) {};
    // The key repeat count of the active document window (shell). Default: 0.
    int32_t (*ActiveKeyRepeatCount)() = [] { return int32_t(0); };
    // The status bar's panel set changed (shell). Default: nothing.
    void (*StatusBarPanelsChanged)() = [] {};
    // Closes the main window, as its close button does (shell). Default:
    // nothing; the program runs on.
    void (*CloseMainWindow)() = [] {};
    // The status bar's notifications panel in screen coordinates, empty
    // when it does not show (shell). Default: empty; the notifications
    // popup stands at the work area's bottom right.
    RECT (*NotificationPanelRect)() = [] { return RECT{0, 0, 0, 0}; };
    // Languages whose missing proofing module was already offered in this
    // run (proofing). Default: none.
    std::vector<int32_t> (*OfferedProofingLanguages)() = [] { return std::vector<int32_t>(); };
    // Offers a language's proofing module once more, without a question
    // (proofing). Default: nothing is offered.
    void (*OfferProofingModuleAgain)(int32_t language) = [](int32_t) {};
};
TAppDialogHooks& AppDialogHooks();
