#pragma once
// One open document: paragraphs of four stories in one list, markers, style
// list, selections, state flags and the pools it owns. Objects of the units
// built on top of the core (sections, markers, lists, shapes, styles, undo
// steps, pages, view state, window) are held as TObject or in lists typed by
// their class, which is only declared here, and freed through their virtual
// destructors; those units create them.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/DocFlags.h"
#include "document/Formats.h"
#include "document/ParText.h"
#include "foundation/Lists.h"
#include "platform/Object.h"

class TAutoList;
class TCompoundFragment;
class TDocProps;
class TDocView;
class TEditState;
class TField;
class TFieldIndexData;
class TOperation;
class TPage;
class TSection;
class TSectionIndex;
class TShape;
struct TWordFrequencies;
class TTableRow;
class TStyleList;
class TMemory;
class TPar;
class TPostActions;
class TSplitView_PaneData;
struct TDocOpeningOptions;
struct TDocSavingOptions;

using TDateTime = double;

// What "Save as Web" writes into a page's head: kept with the document while
// it is open, not saved with it.
struct TWebPageInfo {
    std::u16string Title, Keywords, Author;
};

enum : int { stMain = 0, stFootnotes = 1, stEndnotes = 2, stHeaders = 3, StoryCount = 4 };

// Document format codes, also the index of their default extension.
enum : int32_t {
    dfmtRtf = 0, dfmtDoc = 1, dfmtDocx = 2, dfmtOdt = 3, dfmtCod = 4, dfmtWri = 5, dfmtText = 6,
};

constexpr int SelectionCount = 13;
constexpr int MarkerListCount = 10;

// An object of a unit built on the core, owned by the document and typed by
// its class, which is only declared here; the core frees it through TObject.
template <class T>
class TObjectOf {
public:
    TObjectOf() = default;
    TObjectOf(std::nullptr_t) {}
    TObjectOf(T* object) : FObject(object) {}
    explicit TObjectOf(TObject* object) : FObject(object) {}

    operator T*() const { return static_cast<T*>(FObject); }
    T* operator->() const { return static_cast<T*>(FObject); }
    explicit operator bool() const { return FObject != nullptr; }
    TObject* Object() const { return FObject; }

private:
    TObject* FObject = nullptr;
};

// Formatting census of the reveal-formatting view.
struct TRevealedFormatting {
    TList* Lists[2] = {nullptr, nullptr};
    TListOf<TCompoundFragment> Fragments; // pooled
};

struct TDocFileState;

class TDoc : public TObject {
public:
    explicit TDoc(bool withWindow);
    ~TDoc() override;
    TDoc(const TDoc&) = delete;
    TDoc& operator=(const TDoc&) = delete;

    int32_t Serial = 0;
    TParTexts ParTexts;                   // the text the paragraphs lend; outlives them
    TListOf<TPar> Paragraphs;             // story after story
    int32_t StorySize[StoryCount] = {};
    TListOf<TSection> Sections;           // at least one once the section unit runs
    TListOf<TSectionIndex> SectionRanges; // the section index, made on first use (owned)
    TListOf<TField> Markers;              // owned
    TListOf<TField> DetachedMarkers;      // taken out of the text, kept for undo (owned)
    TList* MarkerLists[MarkerListCount] = {}; // work lists of the marker index (not owning)
    TObjectOf<TFieldIndexData> BookmarkNames; // the marker index's sorted names and work lists
    TObject* NamesList = nullptr;
    TObject* IndexEntries = nullptr;
    TListOf<TAutoList> Lists;             // list definitions (owned)
    TList* SecondLists = nullptr;
    TListOf<TShape> Shapes;               // floating shapes and pictures (owned)
    TListOf<TTableRow> Rows;              // records of the row-end codes (owned)
    TListOf<TPage> Pages;                 // owned; empty until pagination
    TStyleList* StyleList = nullptr;      // made by the style unit; points back to the document

    TListOf<TOperation> UndoHistory;      // owned
    int32_t HistoryPos = -1;
    uint32_t OperationsBegun = 0;         // the running number of this document's steps (the first gets 1)
    int32_t SavedMarker = -1;
    int32_t SafeCopyMarker = INT32_MIN;
    int32_t BackupMarker = INT32_MIN;
    uint8_t RecordsUndo = 0;              // set with a window; tests may set it directly
    uint8_t NameOverride = 255;           // replaces the name of the next recorded step; 255 none
    TObjectOf<TEditState> EditState;      // state of the editing operations (owned)
    TObjectOf<TWordFrequencies> WordFrequencies; // the word-frequency table (owned)
    uint32_t WordFrequencyMarks = 0;      // stale marks: a table build that sees them move stops
    // What the step running now changed, told when it ends (DocEvents.h).
    TDocRange PendingTextChange{};
    uint32_t PendingFormatChange = 0;     // fc* bits
    uint8_t TextChangePending = 0;
    uint16_t EventStepDepth = 0;
    // Paragraphs (first, last) hidden under collapsed headings, in order (HiddenText.h).
    std::vector<std::pair<int32_t, int32_t>> HiddenBlocks;
    bool HiddenBlocksMade = false;

    TPostActions* PostActions[2] = {nullptr, nullptr}; // main, nested steps
    TCompoundFragment* Selections[SelectionCount] = {};
    TCompoundFragment* LateFragments[2] = {};           // made later by the selection and find code
    TSplitView_PaneData* PaneData = nullptr;
    TRevealedFormatting Reveal[3];
    TList* SelectionLists[3] = {};        // shape handles (Int), by slSelectedShapes and slAnchoredShapes
    TList* OccurrenceLists[2] = {};

    TParFormat CurParFormat{};            // common to the selection, or the caret paragraph's
    TCharFormat CurCharFormat{};          // the typing format
    // Selection state beside the ranges (Selection.h).
    TDocPos Caret{};
    TDocPos SelAnchor{};
    int32_t ActiveShape = 0;              // shape handle, 0 = none
    TCharFormat FormatBeforeCaret{};
    TCharFormat FormatAtCaret{};
    TCharFormat FormatAfterCaret{};
    TCharFormat EdgeFormats[2]{};
    int32_t CurHighlight = ColorAuto;
    int32_t CurFontColor = ColorAuto;
    TCharFormat NoteMarkFormat[2]{};      // footnote and endnote reference marks
    // The formats of the first removed character and of the character after
    // the removed range, recorded by the last removal of content.
    TCharFormat LastDeletionFormats[2]{};
    int32_t DefaultTab = 720;             // twips between default tab stops; set through SetDefaultTab
    uint8_t AutoHyphenate = 1;
    int32_t HyphenationZone = 360;
    int32_t FieldCounts[3] = {1, 1, 1};   // pages, words, characters for page-dependent fields

    TDocProps* Props = nullptr;           // document properties, made on first use (DocPropsOf)
    std::u16string Author;
    std::u16string LastAuthor;
    TDateTime CreationTime = 0;
    TDateTime RevisionTime = 0;

    std::u16string FileName;
    TDocPos LastEditPos{};                // where the last edit was made (EditPositions.h)
    bool RestoredCopy = false;            // read from its safe copy, not yet saved to its own file
    int32_t FileFormat = dfmtRtf;
    int32_t SaveFormat = dfmtRtf;
    int32_t SaveEncoding = 0;
    std::unique_ptr<TDocFileState> FileState; // the opening and saving marks; goes with the document
    int FileHandle = -1;                  // the open file, kept while the document is open
    uint8_t ReadOnly = 0;
    uint8_t Template = 0;
    std::u16string SafeCopyName;
    int SafeCopyHandle = -1;
    uint8_t HasSafeCopy = 0;
    std::u16string SaveAsWebName;
    TWebPageInfo WebInfo;
    bool IsDaridoZoda = false;            // the program's own reference document

    uint8_t Modified = 0;
    uint8_t Flags[DocFlagCount] = {};

    int32_t Zoom = 100;
    int32_t ViewKind = 0;
    TObjectOf<TDocView> View;             // the rest of the view state (view unit)
    TObject* Form = nullptr;              // the document window
    std::u16string PanelStyle;            // stored name of the style last chosen in the Styles panel
    TDateTime OpeningTime = 0;

    TMemory* WorkBuffers[2] = {nullptr, nullptr};
    TMemory* Work800 = nullptr;
    TList* WorkList = nullptr;
    TList* Slots50 = nullptr;             // 50 empty slots
    TListOf<TList> ListOfLists;           // lists of lists (each inner list owned)
    TMemory* CharFormatPool = nullptr;    // pooled character formats of laid-out lines

    // A distance of 0 or less (files can carry one) becomes the default 720.
    void SetDefaultTab(int32_t twips);

    // ---- stories ------------------------------------------------------------
    int32_t ParCount() const;
    TPar* Par(int32_t index) const;
    int StoryOfParagraph(int32_t index) const;
    bool IsNoteParagraph(int32_t index) const;
    int32_t StoryFirstParagraph(int story) const;
    int32_t StoryLastParagraph(int story) const;
    int32_t GetParLength(int32_t index) const;

    // ---- state flags ------------------------------------------------------------
    bool Flag(TDocFlag n) const { return Flags[n] != 0; }
    void SetFlag(TDocFlag n, bool on) { Flags[n] = on ? 1 : 0; }
    void PushFlagOn(TDocFlag n);
    void PushFlagOff(TDocFlag n);
    void PushFlagsOn(TDocFlag a, TDocFlag b);
    void PopFlag();
    void PopFlags(int n);
    int FlagStackDepth() const { return FFlagCount; }

    void EnterCriticalEdit();
    void LeaveCriticalEdit();
    void SetModified(bool value);
    bool IsModifiedOrNew() const;

    // ---- names ------------------------------------------------------------------------
    std::u16string GetDisplayFileName() const;
    std::u16string MakeUntitledName() const;
    std::u16string ProposeFileName(const std::u16string& defaultPath, bool keepInvalid);

    bool IsTemplate() const;

    // ---- opening and saving: defined by the file formats (formats/native/DocIO.cpp) ----
    // Reads a file or a memory buffer into the document.
    bool Open(TDocOpeningOptions& options);
    // 0 on success, else the failing writer's code (2 for a failure inside it).
    uint8_t SaveToFile(TDocSavingOptions& options);
    // True: do not save in this format. range may be null (the whole document).
    bool ConfirmFormatLoss(const TDocRange* range, int32_t format);
    void CloseFileHandle();
    // After the user switched the read-only mark.
    void ApplyReadOnlyState();
    // ---- file commands: defined by the file formats (formats/native/DocSave.cpp) ----
    // 0 saved, 1 cancelled or refused, 2 the target could not be made.
    uint8_t Save();
    uint8_t SaveAs(const std::u16string& name, bool withDialog);
    uint8_t SaveCopyAs();
    uint8_t SaveAsTemplate();
    // The selection written to a file the user chooses.
    void SaveSelectionAs();
    // Writes the document to another file; its own name, format and saved state stay.
    uint8_t SaveCopyToFile(const std::u16string& path, uint8_t flags);
    // Writes or refreshes the safe copy (the shell's timer).
    void WriteSafeCopy();

    void InitNewDocument();

private:
    void PushFlag(TDocFlag n, bool value);

    uint16_t* FFlagStack = nullptr;
    int32_t FFlagCount = 0;
    int32_t FFlagCapacity = 0;
};

// Whether the document with that running number still exists.
bool IsDocSerialAlive(int32_t serial);

TDoc* NewDocWithForm();
TDoc* NewDocWithoutForm();
// A new empty paragraph of the document; the caller inserts it into the list.
TPar* NewParagraph(TDoc* doc);

// Replaces control characters (and, unless keepInvalid, characters a file
// name may not hold) by spaces, then trims spaces at both ends.
std::u16string SanitizeFileName(std::u16string_view text, bool keepInvalid);

// The untitled-name counter (process-wide, 1..99).
// The critical-edit bracket: the document being changed inside it, and the nesting.
struct TCriticalEdit {
    TDoc* Doc = nullptr;
    int32_t Depth = 0;
};
extern TCriticalEdit CriticalEdit;

// Module globals, made by the start routine.
extern TList* MarkerIndexList;            // nil at index 0

// Module start routine: preset formats, pools and globals. Module end: frees them.
void DocumentModuleStart(uint16_t userLanguage);
void DocumentModuleEnd();
// Run by the main window when no document needs the pools.
void EmptyDocumentPools();
