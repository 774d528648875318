#pragma once
// The undo records that change the text itself: inserting and deleting rich
// content, inserting and removing marker codes, replacing characters in
// place, sorting and moving paragraphs. Each is an exchange: the same call
// undoes and redoes.
#include <cstdint>
#include <string>
#include <vector>

#include "document/Formats.h"
#include "document/Numbering.h"
#include "document/Undo.h"
#include "foundation/Memory.h"

class TDoc;
class TField;
class TList;
class TPar;

// Sets or clears the shape's removed flag (by handle) as its code or anchor
// leaves or enters the text.
void SetShapeRemoved(TDoc& doc, int32_t shape, bool removed);

// Without layout: the paragraph loses its laid-out flag; the paragraph is
// marked changed and loses its lines, for the post actions to lay it out again.
void ClearLaidOutFlag(TDoc& doc, TPar& par);
void MarkParagraphForLayout(TDoc& doc, int32_t par);

// Changed page setups make the tab cache stale.
void PagesChangedWithoutLayout(TDoc& doc, bool setups);

// What the text records ask of the units above the document core. Every
// slot starts as a function that answers as its comment says.
struct TTextRecordServices {
    // Drops a paragraph's laid-out lines (layout); default: the laid-out flag is cleared.
    void (*ResetLines)(TDoc& doc, TPar& par) = ClearLaidOutFlag;
    // Re-lays out one paragraph in place after a character-only change
    // (default: marked changed, its lines dropped).
    void (*RelayoutParagraph)(TDoc& doc, int32_t par) = MarkParagraphForLayout;
    // Saves (save = true) or restores the marker positions around a
    // paragraph move (default: the markers move with their paragraphs).
    void (*KeepMarkersAcrossMove)(TDoc& doc, bool save) = [](TDoc&, bool) {};
    // Sections came or went, or (setups = true) page setups changed: the
    // page layout is derived again, quietly, and a fitting zoom re-applied
    // (layout; default: no layout to derive, only the tab cache is reset).
    void (*PagesChanged)(TDoc& doc, bool setups) = PagesChangedWithoutLayout;
};
extern TTextRecordServices TextRecordServices;

// The character format in effect at a byte offset of a paragraph's stream.
void FormatAtByte(const TPar& par, int32_t byteOffset, TCharFormat& format);
// Byte offset of the run of codes that stands before the character at offset
// (the byte after the character before it; 0 at offset 0).
int32_t RunStartOfChar(const TPar& par, int32_t offset);
// Byte offset of the character at offset itself, past the codes before it;
// the stream length at or after the end.
int32_t ByteOfChar(const TPar& par, int32_t offset);
// Bytes of the stream item at byte o: 2 for a text unit, 9 for a code, 0 at
// the end or for a cut-off code.
int32_t StreamItemSize(const uint8_t* data, int32_t length, int32_t o);
// Characters of a content stream: text units plus one per code 23-27.
int32_t CountStreamChars(const uint8_t* data, int32_t length);

// Inserting (state 0) or deleting (state 1) content.
class TInsDelOperation : public TSubOperation {
public:
    explicit TInsDelOperation(TDoc* doc);
    ~TInsDelOperation() override;

    TDoc* Doc;
    TList* BoundaryMarkers = nullptr; // marker handles that stood at the insertion point
    uint8_t Story = 0;
    uint8_t State = 0;                // 1: the content is in the document
    uint8_t OwnsObjects = 0;
    uint8_t RememberEditPos = 0;
    uint8_t MarkParagraph = 1;
    TDocPos Start{};
    TDocPos End{};
    int32_t ParBreaks = 0;
    TMemory Content;                  // to insert, before the first exchange

    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
    TDocPos EditPosition() const;

private:
    void InsertFirstTime();
    void DeleteFirstTime();
    void SwapHeld();
    // True when objects left or entered the document.
    bool UpdateRegistries(const std::vector<int32_t>& leaving, const std::vector<int32_t>& entering);
    void Finish(bool inserted, int32_t removedPars, int32_t addedPars, bool moved);

    bool FPrepared = false;
    int32_t FPrefix = 0;              // bytes the start paragraph keeps at both ends
    int32_t FSuffix = 0;
    TMemory FMiddle;                  // the other state's middle bytes of the start paragraph
    TParFormat FFormat{};             // the other state's format of the start paragraph
    TList* FHeld = nullptr;           // the other state's paragraphs after the start paragraph
    int32_t FDocPars = 0;             // paragraphs after the anchor in the document's state
    int32_t FAnchorPar = 0;           // the paragraph that stays and holds the swapped bytes
    std::vector<int32_t> FOwned;      // handles of objects out of the document through this record
};

// Inserting or removing one or both codes of a marker.
class TInsDelFieldOperation : public TSubOperation {
public:
    TInsDelFieldOperation(TDoc* doc, TField* field, uint8_t which, uint8_t state);
    ~TInsDelFieldOperation() override;

    TDoc* Doc;
    uint8_t State;      // 1: the codes are in the document
    uint8_t Which;      // 1 start code, 2 end code, 3 both
    uint8_t Options = 0; // 1 never free the field, 2 the field anchors a shape
    TField* Field;
    TDocPos StartPos{};
    int32_t StartOrder = 0;
    TDocPos EndPos{};
    int32_t EndOrder = 0;

    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};
enum : uint8_t { ifoNeverFree = 1, ifoShapeAnchor = 2 };
constexpr int32_t AfterAllMarkers = 0x7FFFFFFF;

// Inserts a marker code at a position after up to skip marker codes; removes
// one and returns how many marker codes stood before it (-1 when absent).
void InsertMarkerCode(TDoc& doc, int32_t par, int32_t offset, int32_t skip, uint8_t code, int32_t handle);
int32_t RemoveMarkerCode(TDoc& doc, int32_t par, int32_t offset, uint8_t code, int32_t handle);

// Text units of a paragraph replaced in place by as many others.
class TFastReplaceTextOperation : public TSubOperation {
public:
    TFastReplaceTextOperation(TDoc* doc, int32_t par, int32_t offset, std::u16string text);
    TDoc* Doc;
    int32_t Par;
    int32_t Offset;
    std::u16string Text;
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

// One special character replaced by another kind (2, 4, 6, 7, 8).
class TFastReplaceTextOperation2 : public TSubOperation {
public:
    TFastReplaceTextOperation2(TDoc* doc, int32_t par, int32_t offset, uint8_t kind);
    TDoc* Doc;
    int32_t Par;
    int32_t Offset;
    uint8_t Kind;
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

// Sorting paragraphs; later runs replay the swaps, reversed each time.
class TSortParsOperation : public TSubOperation {
public:
    TSortParsOperation(TDoc* doc, int32_t first, int32_t last, bool descending);
    TDoc* Doc;
    bool Sorted = false;
    std::vector<std::pair<int32_t, int32_t>> Swaps;
    int32_t First;
    int32_t Last;
    uint8_t Descending;
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};
// The total order of the sort: the locale's comparison, then length, then code units.
int CompareParagraphTexts(std::u16string_view a, std::u16string_view b);

// Moving a block of paragraphs, within a story or between two.
class TMoveParsOperation : public TSubOperation {
public:
    TMoveParsOperation(TDoc* doc, int32_t first, int32_t count, int32_t target);
    TDoc* Doc;
    int32_t First;
    int32_t Count;
    int32_t Target;
    uint8_t BetweenStories = 0;
    uint8_t FieldsFollow = 0;
    uint8_t SourceStory = 0;
    uint8_t TargetStory = 0;
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

// Sets the first page to paginate again; nothing is swapped.
class TNullOperation : public TSubOperation {
public:
    TNullOperation(TDoc* doc, int32_t firstPage) : Doc(doc), FirstPage(firstPage) {}
    TDoc* Doc;
    int32_t FirstPage;
    void Undo() override;
    void Redo() override { Undo(); }
};

// Turns multiple-selection overtype off in both directions.
class TDeactivate_OvertypeMulSelection_Operation : public TSubOperation {
public:
    explicit TDeactivate_OvertypeMulSelection_Operation(TDoc* doc) : Doc(doc) {}
    TDoc* Doc;
    void Undo() override;
    void Redo() override { Undo(); }
};

// Whole paragraphs put in at the start of a story with the markers they
// hold; undone, the paragraphs leave and the markers are held detached.
class TInsertStoryParsOperation : public TSubOperation {
public:
    TInsertStoryParsOperation(TDoc* doc, int story) : Doc(doc), Story(story) {}
    ~TInsertStoryParsOperation() override;
    TDoc* Doc;
    int Story;
    std::vector<TPar*> Pars;     // in story order; owned while out of the document
    std::vector<TField*> Fields; // held in the document's detached markers while out
    bool Inside = false;
    // Appends a paragraph; the markers it starts that the document does not hold are taken along.
    void AddParagraph(TPar* par);
    void Redo() override;
    void Undo() override;

private:
    void Changed();
};

// Performs a record (slot 1) and hands it to the open step, which frees it
// when none is open.
void ExecuteRecord(TDoc* doc, TSubOperation* record);
