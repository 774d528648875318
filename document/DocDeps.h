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

// The options holder's defaults, which the slots below answer with until
// something installs them.
int32_t OptionSaveFormat();
int32_t OptionEncoding();
std::u16string OptionUserName();

// Every slot starts as a function that answers as the fallback its comment gives.
struct TDocServices {
    // Markers, by the handle that codes 28 and 29 carry (the document's
    // marker unit installs them on first use).
    int (*MarkerKind)(int32_t marker) = [](int32_t) { return -1; };          // -1 when unknown
    int (*MarkerFieldType)(int32_t marker) = [](int32_t) { return -1; };     // -1 when unknown
    int32_t (*MarkerShape)(int32_t marker) = [](int32_t) { return int32_t(0); }; // shape of a kind-7 marker, 0 none
    // Shapes, by the handle that code 27 and anchor markers carry (the
    // shape unit installs them on first use). Default: no shape floats.
    bool (*ShapeFloats)(int32_t shape) = [](int32_t) { return false; };
    // Tells a shape where it sits (marker 0 for an inline object); default: nothing to tell.
    void (*PlaceShape)(int32_t shape, TPar* par, int32_t charIndex, int32_t marker) = [](int32_t, TPar*, int32_t,
                                                                                        int32_t) {};
    // Languages: whether its words split at apostrophes (proofing; no until installed).
    bool (*SplitsAtApostrophes)(int32_t language) = [](int32_t) { return false; };
    // Spell checking: the manager's generation and the number of loaded checkers (0 until installed).
    int32_t (*SpellGeneration)() = [] { return int32_t(0); };
    int (*SpellCheckerCount)() = [] { return 0; };
    // Options: the default format and encoding for saving, the user name
    // (until installed: the options holder's records).
    int32_t (*DefaultSaveFormat)() = OptionSaveFormat;
    int32_t (*DefaultEncoding)() = OptionEncoding;
    std::u16string (*UserName)() = OptionUserName;
    // Folders (ending with "/"): default documents, templates; the path of the
    // program's own reference document. Empty until installed (the reference
    // document then keeps its own file name).
    std::u16string (*DefaultDocumentsFolder)() = [] { return std::u16string(); };
    std::u16string (*TemplatesFolder)() = [] { return std::u16string(); };
    std::u16string (*DaridoZodaPath)() = [] { return std::u16string(); };
    // Parts of a new document made by their own units: the first section, the
    // style list, the window (none until installed).
    void (*CreateDefaultSection)(TDoc* doc) = [](TDoc*) {};
    TStyleList* (*CreateStyleList)(TDoc* doc) = [](TDoc*) -> TStyleList* { return nullptr; };
    TObject* (*CreateDocForm)(TDoc* doc) = [](TDoc*) -> TObject* { return nullptr; };
    // A new empty document: reset its layout, import the default styles,
    // place the caret at the start (nothing until installed).
    void (*PrepareNewDocument)(TDoc* doc) = [](TDoc*) {};
    // Shell: whether an open document uses a file name (no until installed).
    bool (*IsFileNameOpen)(const std::u16string& fileName) = [](const std::u16string&) { return false; };
    // Layout: frees its pooled boxes and lines when no document needs them.
    void (*EmptyLayoutPools)() = [] {};
    // Navigation: the sentence of a paragraph that starts at offset 0, as
    // [start, end) offsets; false when there is none. Until navigation
    // installs it, the whole paragraph before its mark (start and end as given) counts as one sentence.
    bool (*SentenceRange)(TDoc* doc, int32_t par, int32_t& start, int32_t& end) = [](TDoc*, int32_t, int32_t&,
                                                                                    int32_t&) { return true; };
};

extern TDocServices DocServices;
