#pragma once
// Painting one laid-out line at a pixel origin: shading, highlights, field
// shading and selection, list labels and line numbers, text runs with their
// fonts, colours and effects, inline objects, underlines, strike-through,
// spell-check squiggles, formatting marks and borders. Glyphs stand at the
// x positions layout computed.
#include <cstdint>
#include <vector>

#include "platform/GdiTypes.h"

class TDoc;
class TField;
class TLine;
class TPar;
struct TDocRange;

// Paint passes.
enum : uint32_t { pmBackgrounds = 1, pmText = 2, pmOverlays = 4, pmAll = 7 };

// View options and state the line painter reads. The options dialog and the
// document window keep them up to date.
struct TLinePaintOptions {
    bool ShowMarks = false;           // formatting marks ("Special Symbols")
    bool SpacesAsDots = true;         // spaces shown as dots with marks shown
    bool ShowParagraphMarker = true;  // the paragraph-properties marker with marks shown
    int32_t FieldShading = 2;         // 0 never, 1 with marks shown, 2 always
    bool PrintFieldShading = false;   // output (print, preview images) shows field shading too
    bool ColoredMarks = false;        // the colour mode defines a marks colour
    bool DimInactiveStory = true;     // the view option that dims the story not being edited
    COLORREF MarksColor = 0xC08000;
    COLORREF BookmarkColor = 0x0000C0;
    bool BackgroundSpellcheck = true; // spell checking as you type
    bool UnderlineMisspellings = true; // "&Underline misspellings"
};
extern TLinePaintOptions LinePaintOptions;

// The typing effect of a document (run by the editing operations): while it
// waits (state 2) or runs (3) on a character, the painter leaves that
// character out; in state 2 it records the character's look and cell.
struct TTypingEffect {
    int State = 0;
    TPar* Par = nullptr;
    int32_t Char = 0;              // character index in the paragraph
    int32_t Format[23] = {};       // the character's format
    COLORREF TextColor = 0;
    RECT Cell{};                   // pixels
    RECT Grown{};                  // the area the effect animates in
};

// Layout's own answers, which the slots below start with. The story rule:
// with the dimming option on a screen document outside print preview, a
// paragraph of the story not being edited (headers and footers while the
// body is edited, everything else while a header or footer is). Spotlight's
// grey band is a pixel effect of the view, not part of it.
bool IsInactiveStoryParagraph(TDoc& doc, TPar& par);
void AddToSelectionRegion(TDoc& doc, const RECT& r);
// Fields (marker kind 0) whose range meets [first, last) of a paragraph.
void FieldsOnParagraphPart(TDoc& doc, int32_t par, int32_t first, int32_t last, std::vector<TField*>& out);
// The selected picture is the one character the single selection holds.
bool SelectedPictureAt(TDoc& doc, int32_t par, int32_t charIndex);
bool CanCollapseHeading(TDoc& doc, int32_t par);
// A list selection (paragraph selection mode) shows over the labels.
bool ListSelectionTakesLabels(TDoc& doc);

// Seams of the line painter: each starts as layout's own reading of the
// document (tests put stand-ins in), or, for what only a unit above layout
// knows, as the answer of a document without that unit.
struct TLinePaintServices {
    bool (*IsParagraphDimmed)(TDoc& doc, TPar& par) = ::IsInactiveStoryParagraph;
    // Proofing: the spell-check manager is running a check; the document's
    // spell-check state (1: marks are not shown); checks the words of
    // characters [from, to) of a paragraph now, bringing its spell marks up
    // to date. Without a proofing unit nothing runs and no line is checked.
    bool (*SpellcheckRunning)() = [] { return false; };
    int (*SpellcheckState)(TDoc& doc) = [](TDoc&) { return 0; };
    void (*CheckSpelling)(TDoc& doc, TPar& par, int32_t from, int32_t to) = [](TDoc&, TPar&, int32_t, int32_t) {};
    // Adds a pixel rectangle to the document's selection region.
    void (*AddToSelectionRegion)(TDoc& doc, const RECT& r) = ::AddToSelectionRegion;
    void (*CollectFields)(TDoc& doc, int32_t par, int32_t first, int32_t last, std::vector<TField*>& out) =
        FieldsOnParagraphPart;
    bool (*IsPictureSelected)(TDoc& doc, int32_t par, int32_t charIndex) = SelectedPictureAt;
    // Collapsed headings: the heading can be collapsed; the heading under the
    // mouse (the document window; -1 none).
    bool (*CanCollapseHeading)(TDoc& doc, int32_t par) = ::CanCollapseHeading;
    int32_t (*HeadingUnderMouse)(TDoc& doc) = [](TDoc&) { return int32_t(-1); };
    // The typing effect of the document (editing); none without it.
    TTypingEffect* (*TypingEffectOf)(TDoc& doc) = [](TDoc&) -> TTypingEffect* { return nullptr; };
    // The selection takes whole list labels (the label painter shows it).
    bool (*SelectsListLabels)(TDoc& doc) = ListSelectionTakesLabels;
};
extern TLinePaintServices LinePaintServices;


void PaintLine(TLine& line, HDC dc, int32_t x, uint32_t mode, int32_t y);
// Shown dimmed, as LinePaintServices answers.
bool IsParagraphDimmed(TDoc& doc, TPar& par);
// Pixels from the line top to the baseline at the zoom; the vertical offset
// of runFormat, when given, raises or lowers it.
int32_t BaselineOffset(TLine& line, const int32_t* runFormat = nullptr);
// The size in half-points a run of the format is painted in: 65 % in a
// superscript or subscript; smallReduced takes small capitals' lower-case
// letters at 80 % more (52 % in a script).
int32_t PaintFontSize(const int32_t* format, bool smallReduced);
// How far above its baseline a run of the format starts, in pixels at the
// document's zoom: the ascent of the font its capitals are painted in; a
// superscript keeps to the top of the full-size text and a subscript to its
// bottom. The caret stands on the same top. Selects that font into dc.
int32_t RunRiseAboveBaseline(TDoc& doc, const int32_t* format, HDC dc);
// The text band of characters a..b of the line painted at (x, y).
RECT TextBandRect(TLine& line, int32_t x, int32_t y, int32_t a, int32_t b);
// The spell marks of the line's paragraph are current and worth drawing;
// checks the line first when it has not been checked yet.
bool SpellMarksReady(TLine& line);
// The selection's ranges that meet the line, as first and last index; false when none.
bool SelectionRangesOnLine(TLine& line, int& first, int& last);
// The part of a range inside the line (paragraph character indexes); false
// when the range does not meet it.
bool RangePartOnLine(TLine& line, const TDocRange& r, int32_t& from, int32_t& to);
// The colour of automatic text on a background (0xFF000000: none).
COLORREF AutoTextColor(const int32_t* format, COLORREF background, bool dimmed);

// ---- parts shared with the box painter and tests ----
// Squiggle offsets: the row offset of column h (0, -1, 0, +1 at 96 DPI).
int32_t SquiggleOffset(int32_t h, int32_t period);
int32_t SquigglePeriod();
// The display character of a formatting mark, or the character itself.
char16_t MarkDisplayChar(char16_t c, bool spacesAsDots);
// Break labels: "Page Break", "Column Break", "Section Break (...)".
const char16_t* BreakLabelText(int index);
