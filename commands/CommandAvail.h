#pragma once
// Availability of commands: the reason stack and the shorthand tests the
// band rules share. The public entry is IsCommandEnabled (Command.h).
#include <cstdint>
#include <vector>

#include "document/Formats.h"

class TDoc;

// Reason codes whose texts complete "This command is currently unavailable
// because %s." (0-109).
enum : uint8_t {
    urNoDocument = 0, urNoSaveNeeded = 1, urNothingToSave = 2, urNotPrintLayout = 3, urSinglePage = 4,
    urNoUndo = 5, urNoRedo = 6, urNoSelection = 7, urRowEndsOnly = 8, urNoClipboardData = 9,
    urMultipleSelection = 11, urSingleParagraph = 12, urHasTables = 13, urNoteEndMark = 14,
    urComplexMarkers = 15, urHasBreaks = 16, urDaridoZoda = 17, urDaridoZodaEmpty = 18,
    urNoFontCopied = 19, urNoParCopied = 20, urFormatBrush = 21, urHeaderFooter = 22, urNotesSelected = 23,
    urPreview = 24, urFullScreen = 25, urDraftWrapped = 26, urFewerThanTwoDocs = 27, urNewDocument = 73,
    urMapNoHeadingOneLevel = 55, urMapNoHeadingTwoLevels = 56, urMapNoHeadingLevels = 57, urMapTopLevel = 58,
    urMapDeepestLevel = 59, urNoFormatCopied = 74, urNothingToMinimize = 80, urNoneMinimizedByMinimizeAll = 81,
    urNoTable = 82, urObjectsSelected = 104, urNoDocumentNumber = 101, urNoClip = 72,
    urCollapsedHeadings = 103, urNoDeletableDocs = 109, ReasonCount = 110,
    urNoReason = 255, // refused without a reason to show
};

// Facts about the selection that several rules read: gathered once per
// selection state, not once per command (a whole-document selection makes
// each of them a walk over the text).
struct TSelectionFacts {
    TDoc* Doc = nullptr;
    uint64_t Generation = 0;
    int32_t Serial = 0, HistoryPos = 0, ParCount = 0;
    TDocPos Caret{};
    bool Selection = false, RowEndsOnly = false, AtRowEnd = false, InNotes = false;
    // Gathered on first asking (-1 until then): a selected paragraph lies in
    // a table; the first range holds a collapsed heading; the paragraphs the
    // first range covers hold a page, column or section break.
    int8_t TableParts = -1, CollapsedHeading = -1, Breaks = -1;
};

// The selected pictures and shapes, gathered once per selection state: with
// a whole document selected, gathering walks its text.
struct TShapeFacts {
    TDoc* Doc = nullptr;
    uint64_t Generation = 0;
    uint32_t LastOperation = 0;
    int32_t Serial = 0, HistoryPos = 0, ParCount = 0, Floating = 0;
    TDocPos Caret{};
    std::vector<int32_t> Handles;
};

// Deep enough for any nesting of tests asking about other ids; deeper
// levels share the last byte rather than running off the end.
constexpr int ReasonStackSize = 16;

// What the availability rules keep from one test to the next; the command
// manager holds it.
struct TAvailabilityState {
    // A reason per nesting level of the test; slot 0 stays below the outermost.
    uint8_t Reasons[ReasonStackSize] = {};
    int Level = 0;
    // The facts last gathered, and the generation ForgetSelectionFacts moves
    // on to outdate them.
    TSelectionFacts SelectionFacts;
    uint64_t Generation = 1;
    TShapeFacts ShapeFacts;
};
TAvailabilityState& Availability();

// Records a reason at the current level of the stack.
void SetUnavailableReason(uint8_t reason);
uint8_t CurrentUnavailableReason();

// The facts of the command target's selection, gathered again when the
// selection, the caret or the text changed.
TSelectionFacts& SelectionFactsOf(TDoc& doc);
// The selection changed: the gathered selection facts are read again.
void ForgetSelectionFacts();
// Changes whenever ForgetSelectionFacts runs, for rules that keep facts of their own.
uint64_t SelectionFactsGeneration();

// Shorthand tests: each records its reason when it fails.
bool NeedDoc(TDoc*& doc);
bool NoObjects(TDoc& doc);
bool NotRowEnds(TDoc& doc);
bool NoRowEndOnlySelection(TDoc& doc);
bool NotBrush();
bool NotHeaderFooter(TDoc& doc);
bool NotNotes(TDoc& doc);
bool NotPreview(TDoc& doc);
bool PrintLayout(TDoc& doc);
bool NeedSelection(TDoc& doc);
// The selection has table paragraphs (or the caret stands in a table) (13).
bool NoTableParts(TDoc& doc);
// A range of the selection, from its earlier end.
TDocRange OrderedSelectionRange(TDoc& doc, int i);
// Some paragraph of the selection lies in a table.
bool SelectionHasTableParts(TDoc& doc);
// The first range of the selection holds a collapsed heading.
bool FirstRangeHasCollapsedHeading(TDoc& doc);
// The handles of the selected pictures and shapes (ObjectBandAvail.cpp).
const std::vector<int32_t>& SelectedShapeHandles(TDoc& doc);
// Notes: more than one touched (32); the selection starts in note text (23).
bool NotSeveralNotes(TDoc& doc);
bool StartNotNoteText(TDoc& doc);

// The paste rule's clipboard reading: while the clipboard-changed flag is
// set, the manager's clipboard state is read again.
void RefreshClipboardState();

// The edit band's rules for the selected text (EditAvail.cpp) and for the
// reference commands (ReferenceAvail.cpp); handled is false for an id
// without a rule there.
bool EditTextCommandEnabled(TDoc& doc, int32_t id, bool& handled);

// The file band's availability rules (100-2999).
bool FileCommandEnabled(int32_t id);
