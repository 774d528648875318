#pragma once
// What the line builder asks of shapes, fields, notes, proofing and
// options. Each unit above layout installs its answers when it starts; until
// then the defaults answer as a document without it.
#include <cstdint>
#include <string>
#include <vector>

class TField;
class TLine;
class TPar;

// What the line builder needs of an inline object (code 27).
struct TInlineObjectInfo {
    bool HorizontalRule = false;
    bool FitToColumn = false;
    int32_t NaturalWidth = 0;   // twips
    int32_t NaturalHeight = 0;  // twips
    int32_t ScaleX = 100;       // percent
    int32_t ScaleY = 100;
    // Horizontal-rule properties: pctHR (tenths of a percent), dxWidthHR,
    // dxHeightHR (twips), alignHR (0 left, 1 centre, 2 right).
    int32_t PctHR = 0;
    int32_t WidthHR = 0;
    int32_t HeightHR = 0;
    int32_t AlignHR = 0;
};

// Layout's own answers, which the slots below start with.
bool ShapeInlineObjectInfo(int32_t shape, TInlineObjectInfo& info);
void SetShapeFittedScale(int32_t shape, int32_t scale);
TField* NoteReferenceOfMarker(int32_t marker, bool& endnote);
std::u16string DocumentNoteRefText(TPar& par, int32_t charIndex);
int32_t DropCapExactHeight(TPar& par);
// No language has hyphenation data (a document without proofing).
bool NoHyphenationPoints(int32_t language, const std::u16string& word, std::vector<int32_t>& points);

// Seams of the line builder: each starts as layout's own reading of the
// document (tests put stand-ins in), or, for what only a unit above layout
// knows, as the answer of a document without that unit.
struct TLineServices {
    // false when the handle names no object; the item then takes no room.
    bool (*InlineObject)(int32_t shape, TInlineObjectInfo& info) = ShapeInlineObjectInfo;
    // Records the fitted scale of an object marked to fit its column.
    void (*SetFittedScale)(int32_t shape, int32_t scale) = SetShapeFittedScale;
    // The note-reference field of a marker (kind 3) and whether its note is an endnote.
    TField* (*NoteReference)(int32_t marker, bool& endnote) = NoteReferenceOfMarker;
    // The mark text of the note reference at a character of a paragraph.
    std::u16string (*NoteRefText)(TPar& par, int32_t charIndex) = DocumentNoteRefText;
    // Hyphenation data (proofing): true when the language has patterns or
    // exceptions; for a non-empty word the letter counts after which it may
    // break are appended, ascending. Without proofing no language has data.
    bool (*HyphenationPoints)(int32_t language, const std::u16string& word, std::vector<int32_t>& points) =
        NoHyphenationPoints;
    // Manual hyphenation works on this line (the manual hyphenation pass,
    // editing); off without it.
    bool (*ManualHyphenation)(TLine& line) = [](TLine&) { return false; };
    // Header and footer stories on a page: the page-dependent fields of the
    // range read as on that page (the range's end offset becomes its
    // paragraph's length; the field update; default: they read as they are).
    void (*UpdatePageFields)(TDoc& doc, TField* story, int32_t pageIndex, TDocRange& range) =
        [](TDoc&, TField*, int32_t, TDocRange&) {};
    // The exact height (twips, positive) of a paragraph's drop-cap line; 0: none.
    int32_t (*DropCapLineHeight)(TPar& par) = DropCapExactHeight;
    // Text rendering through the glyph-run path (the painting unit).
    bool DirectWriteReady = false;
    int32_t TextRendering = 4;              // the TxtRender option
};

extern TLineServices LineServices;
