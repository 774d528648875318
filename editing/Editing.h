#pragma once
// The editing core: marker upkeep around every content change, inserting
// content streams and plain text, deleting and replacing ranges, typing, and
// the operation codes built on them (12, 13, 16, 17, 83, 84).
#include <cstdint>
#include <string>
#include <vector>

#include "document/Formats.h"
#include "foundation/Shell.h"
#include "editing/TableOps.h"
#include "platform/Keyboard.h"
#include "platform/Object.h"

class TCompoundFragment;
class TDoc;
class TField;
class TMemory;
class TPar;
struct HDC__;

// Flags of InsertText (and, passed through, of InsertPlainText).
enum : uint32_t {
    itNoRestoringCodes = 0x01,
    itSelectInserted = 0x02,
    itNoParagraphMark = 0x04,
    itSmartSpacing = 0x40,
    itBreaksStayInTables = 0x4000,
    itEveryCharCovered = 0x10000,
};
// Flags of DeleteFragments.
enum : uint32_t {
    dlNoParagraphMark = 0x0004,
    dlKeepLastFormat = 0x0008,
    dlNoNoteFollowUp = 0x0010,
    dlUpkeepFromEnd = 0x0020,
    dlSmartSpacing = 0x0040,
    dlSmartCut = 0x0080,
    dlDeleteCommand = 0x0100,
    dlEndAsGiven = 0x0200,
    dlListFormatPasses = 0x0800,
    dlNoSectionTransfer = 0x1000,
    dlShapes = 0x8000,
};

// A drop cap held between the two halves of a replace.
struct TDropCapHold {
    bool Active = false;
    int32_t Par = 0;
    int32_t Count = 0; // characters
    uint8_t Position = 0;
    uint8_t Lines = 0;
    int16_t Distance = 0;
    int32_t VerticalOffset = 0;
    int32_t LineHeight = 0;
    TCharFormat Format{}; // at the paragraph start
};

// Editing state a document keeps between operations.
class TEditState : public TObject {
public:
    // Marker codes detached for the current edit: which code (0 start, 1 end) and where it stood.
    struct TSavedMarker {
        TField* Field;
        int Which;
        TDocPos At;
    };
    std::vector<TSavedMarker> SavedMarkers;
    int UpkeepDepth = 0;
    TCharFormat DeletionFormats[2]{}; // first removed character, character after the range
    // The typing animation (state, character and look; see TypingAnimation.cpp).
    struct TTypingEffect* Animation = nullptr;
    TDocPos AnimationPos{};
    uint32_t AnimationFrameTime = 0;
    TDropCapHold DropCapHold;
    int32_t FixedLanguage = 0;
    int32_t KeptLanguage = 0;
    // Markers held by paragraph object across a paragraph move: start and end.
    struct TMovedMarker {
        TField* Field;
        const TPar* StartPar;
        int32_t StartOffset;
        const TPar* EndPar;
        int32_t EndOffset;
    };
    std::vector<TMovedMarker> MovedMarkers;
    // List definitions brought in by the last insertion (the document's own).
    std::vector<class TAutoList*> PastedLists;
    // Followed links and the current one (-1: none); the bookmark gone to last.
    std::vector<TField*> LinkHistory;
    int LinkHistoryIndex = -1;
    TField* LastVisitedBookmark = nullptr;
    // Operation 70's request, and the last Tab jump over a vertical merge:
    // the merge-start cell jumped to and the continuation paragraph it replaced.
    TTableInsertRequest TableInsert;
    int32_t CellJumpOrigin = -1;
    int32_t CellJumpSource = -1;
    // The line the hyphenation pass offers for manual hyphenation while it
    // re-breaks a paragraph: the paragraph and the line's first character.
    const TPar* HyphenationProbePar = nullptr;
    int32_t HyphenationProbeFirst = -1;
    ~TEditState() override;
};
TEditState& EditStateOf(TDoc& doc);

// The document's caret and selection.
TDocPos& CaretOf(TDoc& doc);
TCompoundFragment& SelectionRanges(TDoc& doc);
void SetPostActionCaret(TDoc& doc, const TDocPos& caret);
void SetPostActionSelection(TDoc& doc, const TDocPos& start, const TDocPos& end);
void ResetPostActionSelection(TDoc& doc);

// The English sets of smart spacing, which hold until AutoCorrect installs
// the language's own.
bool EnglishSpacingSets(TDoc& doc, const TDocPos& pos, std::u16string& noSpaceAfter, std::u16string& noSpaceBefore,
                        int& quoteStyle, bool& doubleSpaceAllowed);

// What the editing core asks of the units above it. Every slot starts as a
// function that answers as its comment says.
struct TEditingServices {
    // The Insert/Overtype switch of the program (default: it inserts).
    bool (*Overtype)() = [] { return false; };
    // The typing language inputs: keyboard layout language, clipboard
    // locale (default: 0, none known).
    int32_t (*KeyboardLanguage)() = [] { return int32_t(0); };
    int32_t (*ClipboardLocale)() = [] { return int32_t(0); };
    // AutoCorrect language sets of smart spacing at a position (default: the English sets).
    bool (*SpacingSets)(TDoc& doc, const TDocPos& pos, std::u16string& noSpaceAfter,
                        std::u16string& noSpaceBefore, int& quoteStyle, bool& doubleSpaceAllowed) = EnglishSpacingSets;
    // A split window shows notes in its other pane when the program's option
    // says so; called before a note is inserted or jumped into (default: no window).
    void (*SwitchSplitPaneForNote)(TDoc& doc) = [](TDoc&) {};
    // Milliseconds since the last recorded activity, for the idle refresh of
    // long documents (default: none recorded, the refresh runs).
    uint32_t (*MillisecondsSinceActivity)() = [] { return UINT32_MAX; };
    // Where a link that does not name this document goes (the link opener;
    // tests put their own in).
    void (*OpenLinkTarget)(std::u16string_view target) = ::OpenLinkTarget;
    // Manual hyphenation (Hyphenate.h): the dialog on a word with the
    // suggested breaks (letters before the hyphen), how many letters a break
    // must leave at the end (trailing) and keep at the start (leading). False on Cancel, else the
    // chosen break in chosen, -1 for "Don't Hyphenate". Default: no dialog;
    // the pass ends at the first word as if cancelled.
    bool (*ShowManualHyphenation)(const std::u16string& word, int32_t language,
                                  const std::vector<int32_t>& suggestions, int32_t& chosen, int32_t trailing,
                                  int32_t leading) = [](const std::u16string&, int32_t, const std::vector<int32_t>&,
                                                        int32_t&, int32_t, int32_t) { return false; };
    // Keyboard layout conversion (KeyboardLayouts.h): the "Convert Between
    // Keyboard Layouts" dialog over the layouts with the two indexes
    // preselected (kept different); false when cancelled. Default: no
    // dialog; the preselected pair is used.
    bool (*ChooseLayouts)(const std::vector<HKL>& layouts, int32_t& source, int32_t& dest) =
        [](const std::vector<HKL>&, int32_t&, int32_t&) { return true; };
};
extern TEditingServices EditingServices;

// ---- marker upkeep ---------------------------------------------------------------------

// One record for one code (which: 0 start, 1 end); present = 1 removes it, 0 inserts it.
void SetFieldMarker(TDoc& doc, TField* field, int32_t par, int32_t offset, int32_t skip, uint8_t present,
                    int which);
void InsertFieldMarkers(TDoc& doc, TField* field, int32_t startPar, int32_t startOffset, int32_t endPar,
                        int32_t endOffset);
void BeginMarkerUpkeep(TDoc& doc, const TDocPos& start, const TDocPos& end, bool insert);
// Before (save) and after a paragraph move whose markers follow the paragraphs.
void KeepMarkersAcrossMove(TDoc& doc, bool save);
void EndMarkerUpkeep(TDoc& doc, const TDocPos& a, const TDocPos& b);

// ---- inserting ---------------------------------------------------------------------------

// Plain text as the operations take it: UTF-16 code units, little-endian, in
// which the section-break form (U+000C U+0000 and one kind byte) leaves the
// text after it at an odd byte offset.
struct TPlainText {
    const uint8_t* Data = nullptr;
    size_t Bytes = 0;
    TPlainText() = default;
    TPlainText(std::u16string_view s)
        : Data(reinterpret_cast<const uint8_t*>(s.data())), Bytes(s.size() * sizeof(char16_t)) {}
    TPlainText(const std::u16string& s) : TPlainText(std::u16string_view(s)) {}
    TPlainText(const char16_t* s) : TPlainText(std::u16string_view(s)) {}
    TPlainText(const TMemory& m);
    // The code unit at a byte offset (-1 past the end).
    int32_t UnitAt(size_t byte) const { return byte + 1 < Bytes ? int32_t(Data[byte] | (Data[byte + 1] << 8)) : -1; }
    // A section-break form starts at the byte offset.
    bool SectionBreakAt(size_t byte) const { return UnitAt(byte) == 0x000C && byte + 4 < Bytes && UnitAt(byte + 2) == 0; }
    // Holds a CR, walking the units as insertion does.
    bool HasCR() const;
};

// Returns the end of the insertion.
TDocPos InsertText(TDoc& doc, const TMemory& content, const TDocPos& pos, uint32_t flags, int story,
                   int32_t paragraphBreaks);
void InsertPlainText(TDoc& doc, TPlainText text, const TDocPos& pos, uint32_t flags);
// Appends the section-break form of plain text: U+000C U+0000 and the kind in one byte.
void AddSectionBreakText(TMemory& text, uint8_t kind);

struct TSpacingContext {
    uint8_t Left = 0;
    uint8_t Right = 0;
    uint8_t RightNoSpaceAfter = 0;
    uint8_t RightNoSpaceBefore = 0;
    uint8_t Neither = 0;
};
struct TSmartSpacingResult {
    int32_t RemovedLeft = 0;
    int32_t RemovedRight = 0;
    int32_t Inserted = 0;
};
// White space of the spacing rules (tab is not in it).
bool IsSpacingWhite(char16_t c);
void ClassifySpacingContext(TDoc& doc, int32_t par, int32_t offset, TSpacingContext& out);
void FixSmartSpacing(TDoc& doc, const TDocPos& pos, TSmartSpacingResult& result);
// The smart-spacing punctuation not in a set: what the AutoCorrect rules
// dialog shows for the no-space-after and no-space-before sets.
std::u16string SpacingComplement(std::u16string_view set);
// Document order of two note references (positions as the field index has them).
int CompareNoteReferences(const TField* a, const TField* b);
void ReorderNotes(TDoc& doc);

// ---- deleting ------------------------------------------------------------------------------

void DeleteFragments(TDoc& doc, const TCompoundFragment* fragment, const TDocPos& start, uint32_t flags,
                     const TDocPos& end);
void ReplaceRangeWithText(TDoc& doc, const TDocPos& start, const TDocPos& end, uint32_t flags, TPlainText text);
void ReplaceRangeWithContent(TDoc& doc, const TDocPos& start, const TDocPos& end, uint32_t flags,
                             int32_t paragraphBreaks, const TMemory& content);
// The table repair after edits; true when rows were deleted.
bool NormalizeTable(TDoc& doc, int32_t par);

// ---- drop caps -------------------------------------------------------------------------------

// Removes a drop-cap marker; its letters take the format that follows them.
void RemoveDropCap(TDoc& doc, TField* field);
// Around a replace: a drop cap the position lies in is removed and held, then
// re-created over as many characters when its paragraph is still long enough.
void SuspendDropCap(TDoc& doc, const TDocPos& pos);
void ResumeDropCap(TDoc& doc);
// Removes the drop caps of a paragraph that an edit made invalid.
void CheckDropCaps(TDoc& doc, int32_t par);

// ---- typing --------------------------------------------------------------------------------

void TypeText(TDoc& doc, TPlainText text, uint32_t flags);
void TypeRichText(TDoc& doc, const TMemory& content, int32_t paragraphBreaks, uint32_t flags);
void PrepareSelectionForTyping(TDoc& doc);
void ComputeTypingLanguage(TDoc& doc, int32_t& language);
// The caret format's language, else the language at the character after the
// start of the first selection range.
int32_t GetTypingLanguage(TDoc& doc);
void BeginMultiSelectionOvertype(TDoc& doc);
void EndMultiSelectionOvertype(TDoc& doc);
// The typing handler's start of multiple-selection overtype: operation 83
// named "text input", then the overtype state on.
void StartMultiSelectionOvertype(TDoc& doc);
// The typing handler's part while multiple-selection overtype is on: the
// text goes in at every overtype mark (which moves past it), inside the open step.
void TypeAtOvertypeMarks(TDoc& doc, TPlainText text, uint32_t flags);
// The fast-navigation slot the document dispatcher keeps: its document and marks.
struct TFastNavigationSlot {
    TDoc* Doc = nullptr;
    std::vector<TField*>* Marks = nullptr;
    ~TFastNavigationSlot() { delete Marks; }
};
// Operation 84's routine: one hidden mark per selected range (or at the caret).
void SetFastNavigationMarks(TDoc& doc, TFastNavigationSlot& slot);

// ---- typing animation ------------------------------------------------------------------------
// States: 0 off, 1 armed, 2 insertion position recorded, 3 ready to draw (the
// view painter recorded the character), 4-13 frames drawn, 14 finished.

uint8_t TypingAnimationState(TDoc& doc);
// The document window's part when it types a character with the option on:
// a running animation stops; a character outside white space arms a new one.
void ArmTypingAnimation(TDoc& doc, char16_t typed);
// After the typing step: an animation the painter never reached is dropped.
void SettleTypingAnimation(TDoc& doc);
// Inserting at a position: an armed animation takes it.
void TypingAnimationInserts(TDoc& doc, const TDocPos& pos);
// The window's timer: the next frame when due.
void StepTypingAnimation(TDoc& doc);
// From state 4 on: ends the animation and repaints its rectangle (into dc,
// else the window's own).
void StopTypingAnimation(TDoc& doc, HDC__* dc);
void FreeTypingAnimation(TEditState& st);
// Installs the animation's hooks in the undo history and the view painter.
void InstallTypingAnimation();

// Registers the operation routines of this unit and its services with the document core.
void RegisterEditingOperations();
