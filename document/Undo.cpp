/*
 * Keeps a document's undo history as a list of finished steps and moves a position through it. A
 * change begins a step, which goes on the document's stack of open steps, collects records while
 * it is on top, and is popped before it is ended. HistoryPos is the index of the last step that is
 * done, or -1 when none is, so undo takes that step and redo the one after it. Selection and caret
 * are left in the post actions, which are applied once at the end of an undo or redo.
 */
#include "document/Undo.h"

#include <unordered_map>
#include <vector>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocEvents.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Selection.h"
#include "document/Fields.h"
#include "foundation/Constants.h"
#include "foundation/Options.h"
#include "platform/Unicode.h"

using zrv::platform::Utf8ToUtf16;

TUndoServices UndoServices;

namespace {

// Open steps per document, keyed by the document.
std::unordered_map<const TDoc*, std::vector<TOperation*>>& OperationStacks()
{
    // An entry can be nullptr. While one is on top, new records are deleted at once and
    // GetPostActions hands out the second set of post actions.
    static std::unordered_map<const TDoc*, std::vector<TOperation*>> stacks;
    return stacks;
}

TCompoundFragment* CurrentSelection(TDoc* doc)
{
    return doc->Selections[selCurrent];
}

TDocPos CurrentCaret(TDoc* doc)
{
    return doc->Caret;
}

void FreeSnapshot(TList*& list)
{
    if (list)
        TList::FreeWithObjects(list);
    list = nullptr;
}

// Writes a field snapshot back without recording it: the nullptr entry on the stack makes
// AddSubOperation delete the records that come up meanwhile. The entry and the flag are taken back
// on an exception too, because an entry left behind would keep later records out of the history.
void RestoreSnapshot(TOperation* op, TObject* field, TList* list)
{
    if (!list)
        return;
    TDoc* doc = op->Doc;
    // The results change around the caret, which stays where it was.
    const TDocPos caret = CurrentCaret(doc);
    doc->SetFlag(dfRestoringFields, true);
    PushOperation(doc, nullptr);
    try {
        UndoServices.FieldSnapshot(doc, field, list, true);
    } catch (...) {
        PopOperation(doc);
        doc->SetFlag(dfRestoringFields, false);
        throw;
    }
    PopOperation(doc);
    doc->SetFlag(dfRestoringFields, false);
    doc->Caret = caret;
}

// Puts the step's name in place of the first %s; a pattern without one is used as it stands.
std::u16string ProgressCaption(const char* pattern, uint8_t nameIndex)
{
    std::u16string caption = Utf8ToUtf16(pattern);
    const size_t at = caption.find(u"%s");
    if (at != std::u16string::npos)
        caption.replace(at, 2, Utf8ToUtf16(OperationName(nameIndex)));
    return caption;
}

bool SameCaretPar(const TOperation* a, const TOperation* b)
{
    // Typing two letters leaves the caret at offsets 4 and 5, a difference of 1, so the steps
    // touch. Moving the caret to offset 9 before the second letter gives 4 and 10, which keeps
    // them apart.
    const int32_t d = a->CaretAfter.Offset - b->CaretAfter.Offset;
    return a->CaretAfter.Par == b->CaretAfter.Par && d >= -1 && d <= 1;
}

// Whether next, the step an undo or redo meets after taking done, goes with
// it as one typing run: letters with letters; a word with the space next to
// it while no space has been taken; a lone space, taken first, with the word
// on its other side.
bool SameTypingRun(const TOperation* done, const TOperation* next, int steps, int spaces)
{
    // Undoing the typed text "x ab" takes b, a and the space before them, as no space was taken so
    // far, and stops at x because three steps are done by then. With "ab " the space goes first,
    // steps and spaces are both 1, and b and then a join it.
    if (done->Kind != next->Kind || !SameCaretPar(done, next))
        return false;
    const uint8_t d = done->OpFlags, n = next->OpFlags;
    return ((d & opWordChar) && (n & opWordChar)) || ((d & opWordChar) && (n & opSpace) && spaces == 0) ||
           ((d & opSpace) && (n & opWordChar) && steps == 1 && spaces == 1);
}

bool GroupUndoOn()
{
    // Typing is grouped when there are no edit options to ask.
    const TEditOptions* edit = LiveOptions().Edit;
    return !edit || (edit->Flags & eoGroupUndo);
}

// Gives up the markers beyond the current position, because the steps that lead to them are about
// to go. A marker equal to the position stays.
void ClearLastMarkerAfter(TDoc* doc)
{
    for (int32_t* m : {&doc->SavedMarker, &doc->SafeCopyMarker, &doc->BackupMarker})
        if (*m != UnreachableMarker && doc->HistoryPos < *m)
            *m = UnreachableMarker;
}

void FreeSteps(TDoc* doc, int from, int count)
{
    TList* h = doc->UndoHistory;
    // Last first, so a step never outlives one recorded after it.
    for (int i = from + count - 1; i >= from; --i) {
        TObject* step = h->Obj<TObject>(i);
        // The slot is cleared before the delete, so the list holds no pointer to a freed step
        // while destructors run.
        h->Put(i, nullptr);
        delete step;
    }
    h->DeleteRange(from, count);
}

// The common tail of undo and redo: post actions under the keep-view flag,
// the state flags and markers.
void FinishUndoRedo(TDoc* doc, TOperation* last, bool refresh, bool all = false)
{
    // A step closed under the keep-view flag must not move the view now either, so the flag is on
    // while the post actions run. The same holds when there was no step at all.
    const bool pushed = !last || !(last->OpFlags & opScrolls);
    if (pushed)
        doc->PushFlagOn(dfKeepView);
    if (refresh) {
        ApplyPostActions(doc);
    }
    if (pushed)
        doc->PopFlag();
    // Cleared only now, since the post actions above still run under these flags.
    doc->SetFlag(dfUndoing, false);
    doc->SetFlag(dfUndoRedoing, false);
    doc->SetFlag(dfMinimalScroll, false);
    if (refresh) {
        // Coming back to the saved position makes the document unmodified again. UnreachableMarker
        // lies far below -1, the lowest position, so a lost marker never matches and the document
        // stays modified.
        doc->SetModified(doc->HistoryPos != doc->SavedMarker);
        // Undo all and redo all update the window even while a link is followed.
        if (all || !doc->Flag(dfFollowingLink))
            DocEvents.ViewChanged.Raise(*doc, vcMainWindowNow);
    }
    doc->SetFlag(dfChangedSinceSafeCopy, doc->HistoryPos != doc->SafeCopyMarker);
    doc->SetFlag(dfUntouched, false);
}

// Leaves the critical edit on every way out.
struct TCriticalEditScope {
    TDoc* Doc;
    explicit TCriticalEditScope(TDoc* d) : Doc(d) { Doc->EnterCriticalEdit(); }
    ~TCriticalEditScope() { Doc->LeaveCriticalEdit(); }
};

} // namespace

// ---- TOperation ---------------------------------------------------------------------

TOperation::TOperation(TDoc* doc) : Doc(doc) {}

// Frees the records from last to first, the order in which they are undone. The partner's Link is
// cleared at the end, because it would otherwise point to a freed step.
TOperation::~TOperation()
{
    for (int i = Count() - 1; i >= 0; --i) {
        TObject* r = Obj<TObject>(i);
        DeleteLast();
        delete r;
    }
    ReleaseCompoundFragment(SelectionBefore);
    ReleaseCompoundFragment(SelectionAfter);
    FreeSnapshot(FieldsBefore);
    FreeSnapshot(FieldsAfter);
    if (Link && Link->Link == this)
        Link->Link = nullptr;
}

void TOperation::Undo()
{
    if (FieldsAfter)
        RestoreSnapshot(this, SnapshotFieldAfter, FieldsAfter);
    // Progress is shown from 50 records on, and only when none is up already, so a step undone
    // within a longer action does not start a second display.
    const bool progress = IsLong() && !DocServices.ProgressShown();
    if (progress)
        DocServices.BeginProgress(ProgressCaption("Undoing %s ...", NameIndex), Count());
    const int n = Count();
    for (int i = n - 1; i >= 0; --i) {
        // Reset before each record, so a value left by one does not carry over to the next; only
        // what the last record run sets can survive.
        GetPostActions(Doc)->ScrollX = NoPage;
        Record(i)->Undo();
        // Reports the records done so far: with 50 of them, i = 49 gives 1 and i = 0 gives 50.
        if (progress)
            DocServices.Progress(n - i);
    }
    if (progress)
        DocServices.EndProgress(false);
    // The document's own selection and caret are not set here. They wait in the post actions,
    // which FinishUndoRedo applies when a refresh is asked for.
    TPostActions* pa = GetPostActions(Doc);
    if (SelectionBefore)
        pa->Selection->AssignRanges(*SelectionBefore);
    pa->Caret = CaretBefore;

    if (Link && !Doc->Flag(dfFollowingLink)) {
        // The partner step in the other document is undone as well, but only while it is that
        // document's current step; otherwise a different step would be undone. The flag on the
        // other document keeps the partner from following its own Link back to this step.
        TDoc* other = Link->Doc;
        if (other->HistoryPos >= 0 && other->HistoryPos < HistoryCount(other) &&
            HistoryStep(other, other->HistoryPos) == Link) {
            other->SetFlag(dfFollowingLink, true);
            UndoStep(other, true);
            other->SetFlag(dfFollowingLink, false);
            if (ActivateAfterUndo)
                UndoServices.ActivateDocument(ActivateAfterUndo);
        }
    }
}

// The mirror of Undo: the snapshot from before the step goes back first, the records run forwards,
// and the selection and caret from after the step go to the post actions.
void TOperation::Redo()
{
    if (FieldsBefore)
        RestoreSnapshot(this, SnapshotFieldBefore, FieldsBefore);
    const bool progress = IsLong() && !DocServices.ProgressShown();
    if (progress)
        DocServices.BeginProgress(ProgressCaption("Redoing %s ...", NameIndex), Count());
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        GetPostActions(Doc)->ScrollX = NoPage;
        Record(i)->Redo();
        if (progress)
            DocServices.Progress(i);
    }
    if (progress)
        DocServices.EndProgress(false);
    TPostActions* pa = GetPostActions(Doc);
    if (SelectionAfter)
        pa->Selection->AssignRanges(*SelectionAfter);
    pa->Caret = CaretAfter;

    if (Link && !Doc->Flag(dfFollowingLink)) {
        TDoc* other = Link->Doc;
        // Redo looks one past the other document's position, since its partner step must be the
        // next one to redo there.
        const int next = other->HistoryPos + 1;
        if (next < HistoryCount(other) && HistoryStep(other, next) == Link) {
            other->SetFlag(dfFollowingLink, true);
            RedoStep(other);
            other->SetFlag(dfFollowingLink, false);
            if (ActivateAfterRedo)
                UndoServices.ActivateDocument(ActivateAfterRedo);
        }
    }
}

// ---- opening and closing steps ---------------------------------------------------------

TOperation* BeginOperation(TDoc* doc, uint8_t nameIndex)
{
    UndoServices.EndTypingAnimation(doc);
    auto* op = new TOperation(doc);
    // Ids start at 1 and also count steps that are later dropped as empty, so 0 can stand for "no
    // step" in GetLastOperationId and GetNextOperationId.
    op->Id = ++doc->OperationsBegun;
    op->NameIndex = nameIndex;
    if (TCompoundFragment* sel = CurrentSelection(doc))
        op->SelectionBefore = CloneCompoundFragment(*sel);
    else
        op->SelectionBefore = NewCompoundFragment();
    op->SelectionAfter = NewCompoundFragment();
    op->CaretBefore = CurrentCaret(doc);
    // A snapshot is taken only while a header or footer is edited. Otherwise FieldsBefore stays
    // nullptr and Redo skips the restore.
    if (TObject* field = SelectionServices.EditedHeaderFooter(*doc, nullptr)) {
        op->SnapshotFieldBefore = field;
        op->FieldsBefore = NewList();
        UndoServices.FieldSnapshot(doc, field, op->FieldsBefore, false);
    }
    PushOperation(doc, op);
    return op;
}

void PushOperation(TDoc* doc, TOperation* op)
{
    OperationStacks()[doc].push_back(op);
}

void PopOperation(TDoc* doc)
{
    auto& stacks = OperationStacks();
    auto it = stacks.find(doc);
    if (it == stacks.end())
        return;
    // The entry stays when empty, so that steps cost no allocation here.
    if (!it->second.empty())
        it->second.pop_back();
}

// Returns nullptr in two cases: no step is open, or a nullptr entry is on top. AddSubOperation
// treats both alike; GetPostActions tells them apart by the stack depth.
TOperation* OpenOperation(const TDoc* doc)
{
    auto& stacks = OperationStacks();
    auto it = stacks.find(doc);
    return it == stacks.end() || it->second.empty() ? nullptr : it->second.back();
}

void ForgetOperationStack(const TDoc* doc) { OperationStacks().erase(doc); }

int OperationStackDepth(const TDoc* doc)
{
    auto& stacks = OperationStacks();
    auto it = stacks.find(doc);
    return it == stacks.end() ? 0 : int(it->second.size());
}

void AddSubOperation(TDoc* doc, TSubOperation* record)
{
    if (!record)
        return;
    // With no open step the record is deleted before this returns, so a caller must not use it
    // afterwards.
    if (TOperation* op = OpenOperation(doc)) {
        op->Add(record);
        return;
    }
    delete record;
}

void EndOperation(TDoc* doc, TOperation* op)
{
    if (!op)
        return;
    // A step without records leaves no trace: the modified flag, the markers and the steps that
    // can be redone stay as they were.
    if (op->Count() == 0) {
        delete op;
        return;
    }
    doc->SetModified(true);
    if (TCompoundFragment* sel = CurrentSelection(doc))
        op->SelectionAfter->AssignRanges(*sel);
    op->CaretAfter = CurrentCaret(doc);
    if (!doc->Flag(dfKeepView))
        op->OpFlags |= opScrolls;
    // This must come before the position moves. With the save at 3 and two steps undone from there
    // to 1, the new step gets index 2. With the position at 2 the new step takes index 3 itself,
    // and a marker tested after the move would wrongly pass as saved.
    ClearLastMarkerAfter(doc);
    ++doc->HistoryPos;
    TList* h = doc->UndoHistory;
    // The new step replaces what could be redone: with five steps and the position moved from 2 to
    // 3, steps 3 and 4 are freed and the new one is added as index 3.
    if (doc->HistoryPos < h->Count())
        FreeSteps(doc, doc->HistoryPos, h->Count() - doc->HistoryPos);
    h->Add(op);
    doc->SetFlag(dfChangedSinceSafeCopy, true);
    doc->SetFlag(dfUntouched, false);
    DocEvents.ViewChanged.Raise(*doc, vcMainWindow);
}

// ---- queries ----------------------------------------------------------------------

int HistoryCount(const TDoc* doc)
{
    return doc->UndoHistory ? doc->UndoHistory->Count() : 0;
}

TOperation* HistoryStep(const TDoc* doc, int index)
{
    return doc->UndoHistory.At(index);
}

uint32_t GetLastOperationId(const TDoc* doc)
{
    const int n = HistoryCount(doc);
    return n ? HistoryStep(doc, n - 1)->Id : 0;
}

uint32_t GetNextOperationId(const TDoc* doc)
{
    const int next = doc->HistoryPos + 1;
    return next < HistoryCount(doc) ? HistoryStep(doc, next)->Id : 0;
}

int CountOperationsSince(const TDoc* doc, uint32_t id)
{
    const int n = HistoryCount(doc);
    int count = 0;
    // An id that is not in the history counts all steps: with ids 3, 5 and 8, asking for 5 gives 1
    // and asking for 4 gives 3.
    for (int i = n - 1; i >= 0 && HistoryStep(doc, i)->Id != id; --i)
        ++count;
    return count;
}

TPostActions* GetPostActions(TDoc* doc)
{
    // A stack that is not empty and yet has no open step can only have a nullptr entry on top.
    // Nested work then writes to its own post actions and leaves those of the outer action alone.
    if (OperationStackDepth(doc) > 0 && !OpenOperation(doc))
        return doc->PostActions[1];
    return doc->PostActions[0];
}

void KeepSelectionAfter(TDoc& doc)
{
    TPostActions* pa = GetPostActions(&doc);
    pa->Selection->AssignRanges(SelectionOf(doc));
    pa->Caret = doc.Caret;
}

std::u16string UndoStepName(const TDoc* doc)
{
    if (doc->HistoryPos < 0 || doc->HistoryPos >= HistoryCount(doc))
        return {};
    return Utf8ToUtf16(OperationName(HistoryStep(doc, doc->HistoryPos)->NameIndex));
}

std::u16string RedoStepName(const TDoc* doc)
{
    const int next = doc->HistoryPos + 1;
    if (next >= HistoryCount(doc))
        return {};
    return Utf8ToUtf16(OperationName(HistoryStep(doc, next)->NameIndex));
}

// ---- undo and redo -----------------------------------------------------------------

namespace {

TOperation* HistoryStepOrNull(const TDoc* doc, int index)
{
    return index >= 0 && index < HistoryCount(doc) ? HistoryStep(doc, index) : nullptr;
}

// Undoes or redoes one step: an operation with those chained to it, or a run
// of typing when undo groups it. The mark that chains two operations sits on
// the later of them.
void StepHistory(TDoc* doc, bool undo, bool refresh)
{
    // On the way out the critical edit is left first and the event step ends after it, as locals
    // are destroyed in reverse order.
    TDocEventStep step(*doc);
    TCriticalEditScope edit(doc);
    if (undo)
        doc->SetFlag(dfUndoing, true);
    doc->SetFlag(dfUndoRedoing, true);
    // Undo takes the current operation, redo the one after it.
    auto nextIndex = [&] { return undo ? doc->HistoryPos : doc->HistoryPos + 1; };
    int j = 0, i = 0;
    TOperation* done = nullptr;
    const bool group = GroupUndoOn();
    while (TOperation* op = HistoryStepOrNull(doc, nextIndex())) {
        done = op;
        doc->SetFlag(dfKeepSelectedShapes, false);
        if (undo) {
            done->Undo();
            --doc->HistoryPos;
        } else {
            done->Redo();
            ++doc->HistoryPos;
        }
        // Counts for SameTypingRun: j is the number of steps taken, i the number of spaces among
        // them.
        ++j;
        if (done->OpFlags & opSpace)
            ++i;
        // The position has moved by now, so this is the step that would follow the one just taken.
        TOperation* next = HistoryStepOrNull(doc, nextIndex());
        if (!next)
            break;
        if (group && SameTypingRun(done, next, j, i))
            continue;
        // If step 5 is chained to step 4, undo sees the mark on the step it has just taken, while
        // redo, having taken 4, must look ahead at 5.
        if (!((undo ? done : next)->OpFlags & opChained))
            break;
    }
    // A single typed or deleted character needs little scrolling. The flag is set before
    // FinishUndoRedo, which runs the post actions and then clears it.
    if (j == 1 && done && (done->OpFlags & (opWordChar | opSpace)))
        doc->SetFlag(dfMinimalScroll, true);
    FinishUndoRedo(doc, done, refresh);
}

} // namespace

void UndoStep(TDoc* doc, bool refresh)
{
    StepHistory(doc, true, refresh);
}

void RedoStep(TDoc* doc)
{
    StepHistory(doc, false, true);
}

// Takes the steps one by one without grouping, because all of them go anyway. The post actions run
// once at the end, and the last step undone decides whether the view may scroll.
void UndoAll(TDoc* doc)
{
    TDocEventStep step(*doc);
    TCriticalEditScope edit(doc);
    doc->SetFlag(dfUndoing, true);
    doc->SetFlag(dfUndoRedoing, true);
    TOperation* last = nullptr;
    while (doc->HistoryPos >= 0) {
        last = HistoryStep(doc, doc->HistoryPos);
        doc->SetFlag(dfKeepSelectedShapes, false);
        last->Undo();
        --doc->HistoryPos;
    }
    doc->HistoryPos = -1;
    FinishUndoRedo(doc, last, true, true);
}

void RedoAll(TDoc* doc)
{
    TDocEventStep step(*doc);
    TCriticalEditScope edit(doc);
    doc->SetFlag(dfUndoRedoing, true);
    TOperation* last = nullptr;
    while (doc->HistoryPos + 1 < HistoryCount(doc)) {
        last = HistoryStep(doc, doc->HistoryPos + 1);
        doc->SetFlag(dfKeepSelectedShapes, false);
        last->Redo();
        ++doc->HistoryPos;
    }
    FinishUndoRedo(doc, last, true, true);
}

// ---- trimming ----------------------------------------------------------------------

void ClearUndoPart(TDoc* doc)
{
    const int32_t pos = doc->HistoryPos;
    for (int32_t* m : {&doc->SavedMarker, &doc->SafeCopyMarker, &doc->BackupMarker}) {
        if (*m == UnreachableMarker)
            continue;
        *m = pos < *m ? *m - pos - 1 : UnreachableMarker;
    }
    if (pos >= 0)
        FreeSteps(doc, 0, pos + 1);
    doc->HistoryPos = -1;
    DocEvents.ViewChanged.Raise(*doc, vcMainWindow);
}

void ClearRedoPart(TDoc* doc)
{
    // Markers in the part to be freed go first, so that none can match a step recorded there
    // later.
    ClearLastMarkerAfter(doc);
    const int from = doc->HistoryPos + 1;
    if (from < HistoryCount(doc))
        FreeSteps(doc, from, HistoryCount(doc) - from);
    DocEvents.ViewChanged.Raise(*doc, vcMainWindow);
}

namespace {

TOperation* StepRecordedSince(TDoc* doc, uint32_t idBefore)
{
    const int n = HistoryCount(doc);
    // A keystroke that changed nothing leaves the last id as it was, since EndOperation drops an
    // empty step. Without this test the flags would land on an older step.
    if (n == 0 || GetLastOperationId(doc) == idBefore)
        return nullptr;
    return HistoryStep(doc, n - 1);
}

} // namespace

void MarkTypingStep(TDoc* doc, uint32_t idBefore, char16_t typed)
{
    if (TOperation* op = StepRecordedSince(doc, idBefore))
        op->OpFlags |= typed == u' ' ? opSpace : opWordChar;
}

void MarkDeletingStep(TDoc* doc, uint32_t idBefore, char16_t deleted)
{
    TOperation* op = StepRecordedSince(doc, idBefore);
    if (!op)
        return;
    // The kind keeps deletions from joining a run of typed characters in SameTypingRun. A deleted
    // character below the space gets neither flag, so its step does not join a run.
    op->Kind = okDeleting;
    if (deleted == u' ' || deleted == scNoBreakSpace)
        op->OpFlags |= opSpace;
    else if (deleted > u' ')
        op->OpFlags |= opWordChar;
}

bool IsPageDependentFieldType(int type)
{
    switch (type) {
    case 10: case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 23:
    case 26: case 27: case 28: case 29: case 31: case 32: case 33: case 37:
    case 65: case 66: case 69: case 72:
        return true;
    default:
        return false;
    }
}
