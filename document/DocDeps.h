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

struct TDocServices {
    // Markers, by the handle that codes 28 and 29 carry.
    int (*MarkerKind)(int32_t marker) = nullptr;          // -1 when unknown
    int (*MarkerFieldType)(int32_t marker) = nullptr;     // -1 when unknown
    int32_t (*MarkerShape)(int32_t marker) = nullptr;     // shape handle of a kind-7 marker, 0 when none
    // Shapes, by the handle that code 27 and anchor markers carry.
    bool (*ShapeFloats)(int32_t shape) = nullptr;
    // Tells a shape where it sits (marker 0 for an inline object).
    void (*PlaceShape)(int32_t shape, TPar* par, int32_t charIndex, int32_t marker) = nullptr;
    // Fonts: true when the registered font entry is a symbol font.
    bool (*IsSymbolFont)(int32_t font) = nullptr;
    // Languages: the ANSI code page of a language (1252 until installed), and
    // whether its words split at apostrophes (proofing; no until installed).
    uint32_t (*LanguageCodePage)(int32_t language) = nullptr;
    bool (*SplitsAtApostrophes)(int32_t language) = nullptr;
    // Spell checking: the manager's generation and the number of loaded checkers.
    int32_t (*SpellGeneration)() = nullptr;
    int (*SpellCheckerCount)() = nullptr;
    // Options: the default format and encoding for saving, the user name
    // (until installed: the options holder's records).
    int32_t (*DefaultSaveFormat)() = nullptr;
    int32_t (*DefaultEncoding)() = nullptr;
    std::u16string (*UserName)() = nullptr;
    // Folders (ending with "/"): default documents, templates; the path of the
    // program's own reference document.
    std::u16string (*DefaultDocumentsFolder)() = nullptr;
    std::u16string (*TemplatesFolder)() = nullptr;
    std::u16string (*DaridoZodaPath)() = nullptr;
    // Parts of a new document made by their own units: the first section, the
    // style list, the window.
    void (*CreateDefaultSection)(TDoc* doc) = nullptr;
    TStyleList* (*CreateStyleList)(TDoc* doc) = nullptr;
    TObject* (*CreateDocForm)(TDoc* doc) = nullptr;
    // A new empty document: reset its layout, import the default styles,
    // place the caret at the start.
    void (*PrepareNewDocument)(TDoc* doc) = nullptr;
    // Shell: whether an open document uses a file name.
    bool (*IsFileNameOpen)(const std::u16string& fileName) = nullptr;
    // Layout: frees its pooled boxes and lines when no document needs them.
    void (*EmptyLayoutPools)() = nullptr;
    // Navigation: the sentence of a paragraph that starts at offset 0, as
    // [start, end) offsets. Until navigation installs it, the whole paragraph
    // before its mark counts as one sentence.
    bool (*SentenceRange)(TDoc* doc, int32_t par, int32_t& start, int32_t& end) = nullptr;
};

extern TDocServices DocServices;
