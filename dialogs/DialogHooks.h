#pragma once
// What the formatting dialogs ask of the units above them (the command
// manager, hot keys, the shell's default template, the clip library). The
// commands' and the shell's installers fill these; each slot starts as a
// do-nothing default that gives the fallback its comment names.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/Formats.h"
#include "platform/GdiTypes.h"

class TComboBox;
class TDoc;

struct TDialogHooks {
    // The active document (command target), or null (command manager).
    // Default: none, so previews show their own sample text.
    TDoc* (*ActiveDocument)() = [] { return static_cast<TDoc*>(nullptr); };
    // Marks the command states for refresh after a format clipboard changed
    // (command manager). Default: nothing.
    void (*InvalidateCommandStates)() = [] {};
    // Asks the question followed by the default template's line and on Yes
    // applies change(arg, template) to the default template, saving it
    // unless it is open (shell). Default: nothing changes; false.
    bool (*ChangeDefaultTemplate)(const std::u16string& question, void (*change)(const void* arg, TDoc& doc),
                                  const void* arg) = [](const std::u16string&, void (*)(const void*, TDoc&),
                                                        const void*) { return false; };
    // The hot-key manager's favourite symbols ("font\tcode" lines) and
    // symbol hot keys ("font\tcode\tkey" lines), edited in place (hot keys).
    // Default: lists of the dialogs' own, kept for the run.
    std::vector<std::u16string>* (*FavoriteSymbols)() = [] {
        static std::vector<std::u16string> list;
        return &list;
    };
    std::vector<std::u16string>* (*SymbolHotKeys)() = [] {
        static std::vector<std::u16string> list;
        return &list;
    };
    // After the dialogs changed either list: they are kept for the next run
    // (hot keys). Default: nothing.
    void (*SymbolListsChanged)() = [] {};
    // The text of a packed hot key, and of a command's first hot key (hot
    // keys). Default: empty.
    std::u16string (*KeyText)(uint32_t key) = [](uint32_t) { return std::u16string(); };
    std::u16string (*CommandKeyText)(int32_t id) = [](int32_t) { return std::u16string(); };
    // Runs a command with a document as its target (command manager).
    // Default: nothing runs; false.
    bool (*RunCommand)(int32_t id, TDoc* target) = [](int32_t, TDoc*) { return false; };
    // The Hot Key dialog on a key (0 none) for a description used in its
    // conflict messages; true on OK with the key chosen (hot keys).
    // Default: no dialog; false.
    bool (*EditHotKey)(const std::u16string& description, uint32_t& key) = [](const std::u16string&, uint32_t&) {
        return false;
    };
    // Closes the document open in a window under that file name, asking
    // first when it holds unsaved changes; false when the user keeps it
    // open (shell). Default: no windows, nothing to close; true.
    bool (*CloseOpenDocument)(const std::u16string& fileName) = [](const std::u16string&) { return true; };
    // The default printer's minimum margins (twips: left, top, right,
    // bottom) for a paper size and orientation, from the printing unit's
    // cache (printing). Default: all 0, as with no printer.
    RECT (*PrinterMinMargins)(int32_t width, int32_t height, uint8_t orientation) = [](int32_t, int32_t, uint8_t) {
        return RECT{0, 0, 0, 0};
    };
    // The Bookmarks dialog choosing one of the document's bookmarks into
    // name (side panel). Default: no chooser; false.
    bool (*ChooseBookmark)(TDoc& doc, std::u16string& name) = [](TDoc&, std::u16string&) { return false; };
    // The language's AutoCorrect option "Use nonbreaking spaces when
    // required" (AutoCorrect). Default: off.
    bool (*NonBreakingDateSpaces)(int32_t language) = [](int32_t) { return false; };
    // The template files of the templates folder with the two built-in
    // ones (full paths, sorted), and that folder with its final "/" (shell).
    // Default: none, and an empty folder.
    std::vector<std::u16string> (*ListTemplates)() = [] { return std::vector<std::u16string>(); };
    std::u16string (*TemplatesFolder)() = [] { return std::u16string(); };
    // Shows a range of the document for a while (the hover highlight of the
    // index panel) and ends the show (shell). Default: nothing is shown.
    void (*ShowFragmentTemporarily)(TDoc& doc, const TDocRange& range) = [](TDoc&, const TDocRange&) {};
    void (*EndTemporaryShow)(TDoc& doc) = [](TDoc&) {};
    // The open documents (document list). Default: none.
    std::vector<TDoc*> (*OpenDocuments)() = [] { return std::vector<TDoc*>(); };
    // Gives a font box the font box previews of the toolbars beside its open
    // list: the highlighted font at `points` (the selection's size when
    // larger) times `factor`, drawing sample(font) when that is not empty
    // (toolbar manager). Default: no previews.
    void (*AttachFontPreview)(TComboBox* box, int points, int factor,
                              std::function<std::u16string(const std::u16string& font)> sample) =
        [](TComboBox*, int, int, std::function<std::u16string(const std::u16string&)>) {};
};
TDialogHooks& DialogHooks();
