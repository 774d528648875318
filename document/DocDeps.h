#pragma once
// What the document core asks of units that are built on top of it (markers,
// shapes, proofing, fonts, the shell). Each of those units installs its
// answers in DocServices when it starts; until then the defaults hold, which
// answer as a document without markers, shapes, spell checkers or windows.
#include <cstdint>
#include <string>

#include "platform/Object.h"

class TDoc;
class TPar;
class TStyleList;

// Marker kinds of the TField in codes 28 and 29.
enum : int {
    mkField = 0, mkBookmark = 1, mkNoteBody = 2, mkNoteRef = 3, mkNoteMark = 4,
    mkHeaderFooter = 5, mkLocked = 6, mkShapeAnchor = 7, mkDropCap = 8,
};
// Word field types the paragraph stream treats specially.
enum : int { ftXE = 4, ftSymbol = 57 };

// What the options holder names: the default format for saving, the
// encoding of plain text, and the user name (the account's full name when
// the options give none).
int32_t OptionSaveFormat();
int32_t OptionEncoding();
std::u16string OptionUserName();

// What the spell check tells of itself: a new generation makes every
// paragraph's checked ranges and marks stale.
struct TSpellCheckState {
    int32_t Generation = 0;
    int Checkers = 0;
};

// Every slot starts as a function that answers as the fallback its comment gives.
struct TDocServices {
    // Spell checking: the manager's generation and the number of loaded checkers (0 until installed).
    TSpellCheckState (*SpellCheckState)() = [] { return TSpellCheckState{}; };
    // Folders (ending with "/"): default documents, templates; the path of the
    // program's own reference document. Empty until installed (the reference
    // document then keeps its own file name).
    std::u16string (*DefaultDocumentsFolder)() = [] { return std::u16string(); };
    std::u16string (*TemplatesFolder)() = [] { return std::u16string(); };
    std::u16string (*DaridoZodaPath)() = [] { return std::u16string(); };
    // The window of a new document (none until installed).
    TObject* (*CreateDocForm)(TDoc* doc) = [](TDoc*) -> TObject* { return nullptr; };
    // A new empty document: reset its layout, import the default styles,
    // place the caret at the start (nothing until installed).
    void (*PrepareNewDocument)(TDoc* doc) = [](TDoc*) {};
    // Shell: the document open in a window under that file name, else
    // nullptr (none until installed).
    TDoc* (*FindOpenDocument)(const std::u16string& fileName) = [](const std::u16string&) -> TDoc* {
        return nullptr;
    };
    // Layout: frees its pooled boxes and lines when no document needs them.
    void (*EmptyLayoutPools)() = [] {};
    // Progress of a long step in the status bar, for every library that
    // runs one (reading and saving files, zipping, searching): whether one
    // is shown already; start with a caption and a range; move; end
    // (completed: the bar is shown full first). Default: none is shown.
    bool (*ProgressShown)() = [] { return false; };
    void (*BeginProgress)(const std::u16string& caption, int64_t range) = [](const std::u16string&, int64_t) {};
    void (*Progress)(int64_t value) = [](int64_t) {};
    void (*EndProgress)(bool completed) = [](bool) {};
};

extern TDocServices DocServices;
