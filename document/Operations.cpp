/*
 * Runs every document change through one dispatcher. The editing units fill a table of routines by
 * operation code, and Perform looks the code up, opens an undo step, runs the routine inside a
 * bracket of document flags, applies the post actions and then closes the step or throws it away,
 * depending on whether anything was recorded. Follow-ups come last and may start operations of
 * their own, which are chained to the step before. The post actions go to the installed pass, or
 * to a headless one that only moves caret and selection. Flags on the document carry state between
 * these stages, so their order matters.
 */
#include "document/Operations.h"

#include <array>

#include "document/Doc.h"
#include "document/DocEvents.h"
#include "document/Fragment.h"
#include "document/Undo.h"
#include "document/Styles.h"
#include "document/UndoStyleRecords.h"
#include "document/Selection.h"
#include "document/Fields.h"
#include "foundation/Constants.h"
#include "foundation/Lists.h"

TDispatchServices DispatchServices;

namespace {

// Function-local, so the table exists at the first call even if a unit registers during static
// initialization. A slot nobody filled holds null routines.
std::array<TOperationEntry, OperationCodeCount>& OperationTable()
{
    static std::array<TOperationEntry, OperationCodeCount> table{};
    return table;
}

// Default name index per code; 255 where the arguments decide or no name is given.
constexpr uint8_t Variable = 254;
// The position is the operation code, so a new code needs its entry at exactly its own place.
// Entries equal to Variable send OperationNameIndex on to its switch over the arguments.
constexpr uint8_t CodeNames[OperationCodeCount] = {
    1, 5, 9, 9, 10, 4, 6, Variable, Variable, 7,            // 0-9
    Variable, 27, 15, 15, 13, 13, 20, 15, 13, 24,           // 10-19
    25, 26, 58, Variable, 39, 40, 40, 41, 42, 42,           // 20-29
    63, 63, 0, 43, 44, 43, 43, 45, 47, 46,                  // 30-39
    46, 48, 47, 49, 51, 41, 16, 52, 53, 56,                 // 40-49
    48, 57, 57, 57, 57, 57, 35, 57, 57, 59,                 // 50-59
    59, 61, 61, 61, 61, 61, 61, 61, 61, 61,                 // 60-69
    61, 61, 61, 61, 61, 61, 40, 61, 61, 62,                 // 70-79
    63, 64, 41, 0, 0, 35, 67,                               // 80-86
};

// The post actions record of the headless pass: caret and selection only.
void HeadlessPass(TDoc& doc, TPostActions& actions)
{
    if (TCompoundFragment* sel = doc.Selections[selCurrent]) {
        // A requested selection that spans something is copied into the current one. With none, or
        // a collapsed one, the selection shrinks to an empty range at the new caret. The caret
        // itself is taken over in both cases.
        const TCompoundFragment* want = actions.Selection;
        if (want && !IsCollapsedFragment(want))
            sel->AssignRanges(*want);
        else
            sel->SetSingleRange(actions.Caret.Par, actions.Caret.Offset, actions.Caret.Par, actions.Caret.Offset);
        doc.Caret = actions.Caret;
    }
    // Done even when the document has no current selection, so old requests do not leak into the
    // next step.
    actions.Reset();
}

// Null selects the headless pass. The pointer is only borrowed: whoever installs a pass keeps it
// alive and deletes it.
TPostActionPass* Pass = nullptr;

// Paragraph-selection mode of the selection model, and the flag that holds it.


// Clears the flags of the call on every way out.
struct TPerformBracket {
    TDoc* Doc;
    explicit TPerformBracket(TDoc* d) : Doc(d)
    {
        Doc->EnterCriticalEdit();
        Doc->SetFlag(dfPerforming, true);
        Doc->SetFlag(dfPaintLocked, true);
    }
    // Runs during unwinding too, so a throwing routine cannot leave the document locked for
    // painting. dfRulersChanged is cleared here as well, which is why Perform has to look at it
    // before the bracket closes.
    ~TPerformBracket()
    {
        Doc->LeaveCriticalEdit();
        Doc->SetFlag(dfPerforming, false);
        Doc->SetFlag(dfRulersChanged, false);
        Doc->SetFlag(dfPaintLocked, false);
    }
};

} // namespace

// A second registration replaces the whole entry, follow-ups included. Codes out of range are
// ignored.
void RegisterOperation(TOperationCode code, const TOperationEntry& entry)
{
    if (code < OperationCodeCount)
        OperationTable()[code] = entry;
}

const TOperationEntry& OperationEntry(TOperationCode code)
{
    // Codes out of range share one empty entry, so callers get a valid reference and need to test
    // only the routine pointers.
    static const TOperationEntry none{};
    return code < OperationCodeCount ? OperationTable()[code] : none;
}

uint8_t OperationNameIndex(const TOperationCall& call)
{
    if (call.Code >= OperationCodeCount)
        return 0;
    const uint8_t name = CodeNames[call.Code];
    if (name != Variable)
        return name;
    switch (call.Code) {
    case opResetToStyleFormat: return call.Args<TOpResetToStyleFormat>().Characters == 0 ? 5 : 9;
    case opStepParagraphFormat: {
        const uint8_t mode = call.Args<TOpStepParagraphFormat>().Mode;
        return mode == 6 || mode == 7 ? 57 : 5;
    }
    case opApplyStyleListChanges: {
        // An info whose style list holds styles names the step differently.
        const TFormatStyleListInfo* info = call.Args<TOpApplyStyleListChanges>().Info;
        return info && info->Styles->Count() > 0 ? 8 : 7;
    }
    case opChangeCase: {
        // Mode 2 gives 28 + 2 = 30. A sum that reaches OperationNameCount becomes 0, the value for
        // no name.
        const int n = 28 + call.Args<TOpChangeCase>().Mode;
        return uint8_t(n < int(OperationNameCount) ? n : 0);
    }
    default: return 0;
    }
}

bool IsKeepViewOperation(TOperationCode code)
{
    return code == opChangePageSettings || code == opShrinkPageCount || code == opUpdateStyleFromFormat;
}

bool IsTypingOperation(TOperationCode code)
{
    switch (code) {
    case opTypeRichText: case opTypeText: case opPaste: case opInsertClip: case opDeleteFragments:
    case opReplaceRangeWithText: case opCopyRangeTo: case opJoinParagraphs: case opSplitParagraphs:
    case opInsertTableOfContents: case opInsertEmptyField: case opInsertField: case opInsertSymbol:
    case opInsertEnvelope: case opInsertNote: case opInsertTable: case opMergeCells: case opSplitCells:
    case opSplitTable: case opDeleteTableParts: case opApplyTableDrag: case opInsertRowsAbove:
    case opInsertRowsBelow: case opInsertColumnsLeft: case opInsertColumnsRight: case opInsertCells:
    case opConvertTableToText: case opConvertTextToTable:
        return true;
    default:
        return false;
    }
}

void ChainLastOperation(TDoc* doc)
{
    const int n = HistoryCount(doc);
    if (n > 0)
        HistoryStep(doc, n - 1)->OpFlags |= opChained;
}

void RunChainedOperation(TDoc* doc, TOperationCode code, uint8_t nameIndex)
{
    RunChainedOperationWith(doc, code, nameIndex, nullptr);
}

void RunChainedOperationWith(TDoc* doc, TOperationCode code, uint8_t nameIndex, const void* params)
{
    // The id tells whether the step recorded anything. If it is unchanged, the last step in the
    // history is an older one, and chaining that would tie it to a step it has nothing to do with.
    const uint32_t before = GetLastOperationId(doc);
    doc->NameOverride = nameIndex;
    PerformOperationWith(doc, code, params);
    // Perform uses up the override only when it closes a recorded step. After an empty one it is
    // still set and would rename the next operation.
    doc->NameOverride = NoNameOverride;
    if (GetLastOperationId(doc) != before)
        ChainLastOperation(doc);
}

namespace {

// Follow-ups the dispatch runs itself, whichever unit registered the routine.
void BuiltInFollowUp(TDoc* doc, const TOperationCall& call)
{
    switch (call.Code) {
    case opPaste:
    case opCopyRangeTo:
        if (!doc->Flag(dfKeepStatusMessage))
            DispatchServices.ClearStatusMessage(doc);
        break;
    case opSplitCells: // the split rows share the table's height again
        // Runs after the split's own step has closed, so the row heights become a second step,
        // chained so that one undo takes back both.
        RunChainedOperation(doc, opDistributeRows, 61);
        break;
    default:
        break;
    }
}

// The state some codes' routines run in.
void RunRoutine(TDoc* doc, const TOperationEntry& entry, TOperationCall& call)
{
    switch (call.Code) {
    case opPaste:
    case opInsertClip:
        doc->PushFlagOn(call.Code == opPaste ? dfPasting : dfInsertingSpecial);
        // The pushed flag has to be popped on both ways out, or the document would go on behaving
        // as if the paste were still running.
        try {
            entry.Routine(doc, call);
        } catch (...) {
            doc->PopFlag();
            throw;
        }
        doc->PopFlag();
        return;
    case opChangeCase:
        // Lifts the paint lock the bracket has just set, for this routine only.
        doc->SetFlag(dfPaintLocked, false);
        break;
    default:
        break;
    }
    entry.Routine(doc, call);
}

// The inner block holds everything that needs the performing flags; the follow-ups after it run
// with the bracket closed. While the routine runs, op is the open operation that collects its
// records. Afterwards it is either handed to EndOperation or deleted here, never both.
void Perform(TDoc* doc, TOperationCall& call)
{
    const TOperationCode code = call.Code;
    const TOperationEntry& entry = OperationEntry(code);
    // The operation's text change is told once, after its follow-ups.
    TDocEventStep step(*doc);
    {
        TPerformBracket bracket(doc);
        doc->SetFlag(dfRecorded, false);
        doc->SetFlag(dfRecreateCaret, false);
        if (!doc->Flag(dfHoldParSelectionMode))
            doc->SetFlag(dfParSelectionMode, false);
        // A missing state word counts as bit 0x2000 being clear, so the jump-back document is
        // forgotten.
        const bool keepJumpBack = DispatchServices.ProgramStateWord && (*DispatchServices.ProgramStateWord & 0x2000);
        if (!keepJumpBack)
            DispatchServices.ForgetJumpBack(doc);

        TOperation* op = BeginOperation(doc, 0);
        op->NameIndex = OperationNameIndex(call);
        const bool typing = IsTypingOperation(code);
        try {
            if (typing)
                doc->SetFlag(dfTextOperation, true);
            if (entry.Routine)
                RunRoutine(doc, entry, call);
        } catch (...) {
            // What the routine changed stays; its records stay undoable.
            PopOperation(doc);
            doc->SetFlag(dfTextOperation, false);
            // Changes made before the exception are kept as a step if they can be undone. No post
            // actions and no follow-ups run on this way out.
            if (doc->RecordsUndo && op->Count() > 0)
                EndOperation(doc, op);
            else
                delete op;
            throw;
        }
        PopOperation(doc);
        doc->SetFlag(dfTextOperation, false);
        // Has to come before the end of the block, where the bracket clears dfRulersChanged.
        if (doc->Flag(dfRulersChanged))
            DocEvents.ViewChanged.Raise(*doc, vcRulers);

        // An operation without records changed nothing undoable: it leaves no step, and its post
        // actions are not applied.
        const bool recorded = op->Count() > 0;
        doc->SetFlag(dfRecorded, recorded);
        if (recorded && doc->RecordsUndo) {
            // The header or footer being edited now, which the routine may have changed.
            if (TObject* field = SelectionServices.EditedHeaderFooter(*doc, nullptr)) {
                op->SnapshotFieldAfter = field;
                op->FieldsAfter = NewList();
                UndoServices.FieldSnapshot(doc, field, op->FieldsAfter, false);
            }
            const bool keepView = IsKeepViewOperation(code);
            if (keepView)
                doc->PushFlagOn(dfKeepView);
            ApplyPostActions(doc);
            if (keepView)
                doc->PopFlag();
            // Replaces the default name and is reset before the follow-up below, so that steps
            // started there do not inherit it.
            if (doc->NameOverride != NoNameOverride) {
                op->NameIndex = doc->NameOverride;
                doc->NameOverride = NoNameOverride;
            }
            EndOperation(doc, op);
            doc->SetFlag(dfUntouched, false);
            if (entry.RecordedFollowUp)
                entry.RecordedFollowUp(doc, call);
            // A follow-up that runs another operation resets dfRecorded at its start, so the flag
            // is set again to speak for this operation.
            doc->SetFlag(dfRecorded, true);
        } else {
            // Without a window the changes stay but leave no undo step; the
            // view work still has to be done.
            if (recorded)
                ApplyPostActions(doc);
            delete op;
        }
    }
    // The built-in follow-up goes first, then the registered one. Both also run when nothing was
    // recorded.
    BuiltInFollowUp(doc, call);
    if (entry.FollowUp)
        entry.FollowUp(doc, call);
    if (doc->Flag(dfRecreateCaret))
        DocEvents.ViewChanged.Raise(*doc, vcCaret);
}

} // namespace

void RunOperation(TDoc* doc, TOperationCode code)
{
    PerformOperationWith(doc, code, nullptr);
}

// The arguments are not copied, so they must live until the follow-ups are done. params has to
// point to the struct that belongs to code: Args compares the requested type with Code but cannot
// check what the pointer really refers to.
void PerformOperationWith(TDoc* doc, TOperationCode code, const void* params)
{
    TOperationCall call;
    call.Code = code;
    call.Params = params;
    Perform(doc, call);
}

// ---- post actions ------------------------------------------------------------------------------

void InstallPostActionPass(TPostActionPass* pass)
{
    // The pass installed before is simply replaced, neither deleted nor notified.
    Pass = pass;
}

TPostActionPass* InstalledPostActionPass()
{
    return Pass;
}

void MarkChangedParagraph(TDoc* doc, int32_t par)
{
    if (doc->Flag(dfPageFields))
        return;
    if (Pass) {
        Pass->MarkChangedParagraph(*doc, par);
        return;
    }
    // Without layout there are no pages: only the step's notes.
    TPostActions* pa = GetPostActions(doc);
    pa->Changed = TDocRange{};
    // The notes are made only while an operation is open; outside one, only the changed range is
    // emptied.
    if (OpenOperation(doc)) {
        doc->SetFlag(dfParChangedInStep, true);
        if (doc->StoryOfParagraph(par) == stHeaders)
            doc->SetFlag(dfHeaderFooterChanged, true);
    }
}

void ApplyPostActions(TDoc* doc)
{
    // The record is passed by reference, and the pass that handles it is also the one that resets
    // it.
    TPostActions* pa = GetPostActions(doc);
    if (Pass)
        Pass->Apply(*doc, *pa);
    else
        HeadlessPass(*doc, *pa);
}
