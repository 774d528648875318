#pragma once
// What the shell asks of units built on top of it or beside it. Each slot
// says what it does and what its default does until a unit fills it.
#include <cstdint>
#include <string>
#include <vector>

class TDoc;

struct TShellUnitHooks {
    // Runs a command by id (command manager); default: the command does nothing.
    void (*ExecuteCommand)(int32_t id) = [](int32_t) {};
    // Refreshes menus, toolbars and the status bar once (main window UI
    // update); default: nothing shows the state.
    void (*UpdateMainUI)() = [] {};
    // Saves a document to its file, through Save As when it has none
    // (saving); default: the save fails and the document stays open.
    bool (*SaveDocument)(TDoc* doc) = [](TDoc*) { return false; };
    // Save As offering a name (the emergency save); default: nothing is saved.
    bool (*SaveDocumentAs)(TDoc* doc, const std::u16string& proposedName) = [](TDoc*, const std::u16string&) { return false; };
    // Places the caret of the document's view in its window (caret unit);
    // default: no caret shows.
    void (*PlaceCaret)(TDoc& doc) = [](TDoc&) {};
    // Inserts a picture file at the caret (paste-file operation); empty:
    // the new document stays empty.
    bool (*InsertPictureFile)(TDoc* doc, const std::u16string& path) = [](TDoc*, const std::u16string&) { return false; };
    // Adds a path to the recent-documents lists; default: no list keeps it.
    void (*AddRecentDocument)(const std::u16string& path) = [](const std::u16string&) {};
    // Shows one popup made of the named section menus ("-" a separator) at
    // a screen point, item states updated (menus); default: no menu shows.
    void (*ShowContextMenu)(const std::vector<std::string>& menus, int x, int y) = [](const std::vector<std::string>&, int, int) {};
    // The open-document list dialog under a title, without one document
    // (application services); the chosen document, or none. Default: none.
    TDoc* (*ChooseOpenDocument)(const std::u16string& title, TDoc* excluded) = [](const std::u16string&, TDoc*) { return static_cast<TDoc*>(nullptr); };
    // Runs the quick personalization wizard, at the first start when the
    // user accepted the offer (personalization wizard); default: nothing runs.
    void (*RunQuickPersonalization)(bool firstRun) = [](bool) {};
};
TShellUnitHooks& ShellUnitHooks();

// The typing sounds (sounds unit). Until it is installed: silence, which keeps time.
struct TShellSoundHooks {
    // The scheme has a sound for the event.
    bool (*HasSound)(int32_t event) = [](int32_t) { return false; };
    // Plays an event; interrupt stops what plays, repeat marks a key that repeats.
    void (*Play)(int32_t event, bool interrupt, bool repeat) = [](int32_t, bool, bool) {};
    // The key of the last key sound, kept by the sound manager.
    int32_t (*LastKey)() = [] { return int32_t(0); };
    void (*SetLastKey)(int32_t key) = [](int32_t) {};
    // Typing sounds are on; sounds play through the sound device.
    bool (*TypingSoundsOn)() = [] { return false; };
    bool (*UsesSoundDevice)() = [] { return false; };
    void (*Suspend)(bool suspend) = [](bool) {};
};
TShellSoundHooks& ShellSoundHooks();
