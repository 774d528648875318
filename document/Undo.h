#pragma once
// The undo history of a document: steps (TOperation) made of undo records
// (TSubOperation), opened and closed around every change, undone and redone
// with typing steps grouped, and markers tying history positions to the last
// save, safe copy and backup.
#include <cstdint>
#include <string>

#include "document/Formats.h"
#include "foundation/Lists.h"

class TCompoundFragment;
class TDoc;
class TPostActions;

// Marker value of a history position that can no longer be reached.
constexpr int32_t UnreachableMarker = INT32_MIN;

// Flags of a step.
enum : uint8_t {
    opWordChar = 1,   // typed or deleted one word character
    opSpace = 2,      // typed or deleted one space
    opChained = 4,    // undone and redone together with the step before it
    opScrolls = 8,    // closed while the keep-view flag was off
};
// Kinds compared when typing steps are grouped.
enum : uint8_t { okTyping = 0, okDeleting = 1 };

// Name indexes the history itself looks at.
enum : uint8_t {
    onFormatParagraph = 5,
    onDragAndDrop = 21,
    onFormatBookmarks = 42,
    onFormatHyperlinks = 43,
    onLockSelection = 64,
    onFastNavigation = 66,
};

// One undo record; slot 0 undoes, slot 1 redoes.
class TSubOperation : public TObject {
public:
    virtual void Undo() = 0;
    virtual void Redo() = 0;
};

class TOperation : public TList {
public:
    explicit TOperation(TDoc* doc);
    ~TOperation() override;

    TList* FieldsBefore = nullptr;     // snapshot records, see TFieldSnapshot
    TList* FieldsAfter = nullptr;
    TObject* SnapshotFieldBefore = nullptr;
    TObject* SnapshotFieldAfter = nullptr;
    uint32_t Id = 0;
    uint8_t OpFlags = 0;
    uint8_t Kind = okTyping;
    uint8_t NameIndex = 0;
    TDoc* Doc;
    TCompoundFragment* SelectionBefore = nullptr; // pooled
    TCompoundFragment* SelectionAfter = nullptr;  // pooled
    TDocPos CaretBefore{};
    TDocPos CaretAfter{};
    TOperation* Link = nullptr;
    TDoc* ActivateAfterUndo = nullptr;
    TDoc* ActivateAfterRedo = nullptr;

    TSubOperation* Record(int i) const { return Obj<TSubOperation>(i); }
    bool IsLong() const { return Count() > 49; }
    bool IsNavigationOnly() const { return NameIndex == onLockSelection || NameIndex == onFastNavigation; }
    void Undo();
    void Redo();
};

// One entry of a field snapshot: the field's cached result text at the time.
class TFieldSnapshot : public TObject {
public:
    std::u16string Text;
    TObject* Field = nullptr;
};

// What the history asks of the units above the document core. Every slot
// starts as a function that answers as its comment says: no window.
struct TUndoServices {
    // Stops a running typing animation before a step opens (default: none runs).
    void (*EndTypingAnimation)(TDoc* doc) = [](TDoc*) {};
    // Header or footer editing (SelectionServices.EditedHeaderFooter): takes
    // a snapshot of page-dependent field results into list, or (restore =
    // true) writes one back and evaluates those fields again (default: nothing).
    void (*FieldSnapshot)(TDoc* doc, TObject* field, TList* list, bool restore) = [](TDoc*, TObject*, TList*, bool) {};
    // Brings a document forward (default: no window, nothing to do).
    void (*ActivateDocument)(TDoc* doc) = [](TDoc*) {};
};

extern TUndoServices UndoServices;

// ---- the document's history ----------------------------------------------------

TOperation* BeginOperation(TDoc* doc, uint8_t nameIndex);
void PushOperation(TDoc* doc, TOperation* op);
void PopOperation(TDoc* doc);
// The step that receives new records; nullptr when records are freed at once.
TOperation* OpenOperation(const TDoc* doc);
int OperationStackDepth(const TDoc* doc);
// Takes ownership of the record.
void AddSubOperation(TDoc* doc, TSubOperation* record);
// The caller has popped the step. A step without records is freed.
void EndOperation(TDoc* doc, TOperation* op);

int HistoryCount(const TDoc* doc);
TOperation* HistoryStep(const TDoc* doc, int index);
uint32_t GetLastOperationId(const TDoc* doc);
uint32_t GetNextOperationId(const TDoc* doc);
int CountOperationsSince(const TDoc* doc, uint32_t id);

void UndoStep(TDoc* doc, bool refresh);
void RedoStep(TDoc* doc);
void UndoAll(TDoc* doc);
void RedoAll(TDoc* doc);
void ClearUndoPart(TDoc* doc);
void ClearRedoPart(TDoc* doc);

// The nested record while a nil entry tops the operation stack, else the main one.
TPostActions* GetPostActions(TDoc* doc);
// The post actions of the open step keep the selection and the caret.
void KeepSelectionAfter(TDoc& doc);

// The captions of the Undo and Redo commands: the name of the step that
// would be undone or redone; empty when there is none.
std::u16string UndoStepName(const TDoc* doc);
std::u16string RedoStepName(const TDoc* doc);

// The typing flags of the step a keystroke just recorded, set by the window
// after a typed character (operation 13) and by the delete commands after a
// character deleted by Backspace or Delete (operation 16). Nothing happens
// when no step entered the history since idBefore (GetLastOperationId).
void MarkTypingStep(TDoc* doc, uint32_t idBefore, char16_t typed);
void MarkDeletingStep(TDoc* doc, uint32_t idBefore, char16_t deleted);

// Page-dependent Word field types of the snapshots.
bool IsPageDependentFieldType(int type);
