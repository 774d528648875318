// Tab and Shift+Tab between cells. Cells that continue a vertical merge are
// never entered: the move jumps to the merge's first cell and remembers
// where it came from, so the next step goes on from the right row.
#include <algorithm>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "editing/Editing.h"
#include "editing/TableOps.h"
#include "editing/TableShared.h"
#include "foundation/Memory.h"
#include "layout/Caret.h"
#include "layout/ScrollSelected.h"
#include "layout/ViewState.h"

using namespace tableops;

namespace {

// A continuation cell as target becomes its merge's first cell; the jump is remembered.
int32_t JumpTarget(TDoc& doc, int32_t q, int32_t source)
{
    for (int guard = 0; guard < 64 && IsMergedCellContinuation(doc, q); ++guard) {
        TEditState& st = EditStateOf(doc);
        st.CellJumpSource = source;
        const int32_t origin = GetMergedCellOrigin(doc, q);
        if (origin == q)
            break;
        st.CellJumpOrigin = origin;
        q = origin;
        source = q;
    }
    return q;
}

// Where a step starts: after a jump into a merge, from the cell it replaced.
int32_t StepOrigin(TDoc& doc, int32_t p)
{
    const TEditState& st = EditStateOf(doc);
    TDocRange cell;
    GetCellRange(doc, p, cell);
    if (st.CellJumpOrigin >= 0 && cell.Start.Par == st.CellJumpOrigin && st.CellJumpSource >= 0 &&
        st.CellJumpSource < doc.ParCount() && ParInTable(doc, st.CellJumpSource) && !IsRowEndMark(doc, p)) {
        const TTableRow* row = GetRowData(doc, p);
        const int i = GetCellIndex(doc, p);
        if (row && i < CellCountOf(*row) && row->Cells[i].MergeStart)
            return st.CellJumpSource;
    }
    return p;
}

// The cell's content from its start to just before its cell end; an empty cell gives its start.
TDocRange CellContent(TDoc& doc, int32_t par)
{
    TDocRange cell;
    GetCellRange(doc, par, cell);
    TDocPos end = cell.End;
    end.Offset = std::max(0, doc.GetParLength(end.Par) - 1);
    return TDocRange{cell.Start, end};
}

// Selects a cell's content, or places the caret in an empty cell, and shows it.
void SelectCell(TDoc& doc, int32_t par)
{
    const TDocRange r = CellContent(doc, par);
    doc.PushFlagOn(dfNoSelectionRepaint);
    if (SameDocPos(r.Start, r.End)) {
        SetSelection(doc, r.Start.Par, r.Start.Offset, 0, r.Start.Offset, r.Start.Par);
        MoveCaretTo(doc, r.Start, 4);
    } else {
        SetSelection(doc, r.Start.Par, r.Start.Offset, 0, r.End.Offset, r.End.Par);
        doc.SelAnchor = r.Start;
        MoveCaretTo(doc, r.Start, 0);
    }
    doc.PopFlag();
    if (HasDocWindow(doc))
        ScrollToCaret(doc, smRoomAround);
}

} // namespace

void GoToNextCell(TDoc& doc, int32_t par)
{
    if (!ParInTable(doc, par))
        return;
    int32_t p = StepOrigin(doc, par);
    const TRowSpan row = RowSpanOf(doc, p);
    if (!row.Row)
        return;
    const std::vector<int32_t> starts = CellStarts(doc, row);
    const int n = int(starts.size());
    const int i = IsRowEndMark(doc, p) ? n : GetCellIndex(doc, p);
    const bool lastRow = !ParInTable(doc, row.End + 1);
    if ((i >= n - 1) && lastRow) {
        // Tab in the last cell: a new row like this one, without merges.
        const int32_t from = i >= n ? starts.back() : starts[size_t(i)];
        const TCharFormat cf = CharFormatAt(doc, from, 0);
        const TParFormat pf = doc.Par(from)->Format;
        TTableRow* newRow = NewRowLike(*row.Row);
        TMemory stream;
        for (int c = 0; c < n; ++c)
            AppendEmptyCell(stream, cf, pf);
        AppendRowEnd(stream, newRow, doc.Par(row.End)->Format);
        InsertText(doc, stream, At(row.End + 1, 0), 0, doc.StoryOfParagraph(row.End), n + 1);
        SetPostActionCaret(doc, At(row.End + 1, 0));
        ResetPostActionSelection(doc);
        return;
    }
    int32_t target;
    if (i < n - 1) {
        target = starts[size_t(i + 1)];
    } else {
        const TRowSpan next = RowSpanOf(doc, row.End + 1);
        if (HasDocWindow(doc))
            EnsureParagraphLaidOut(doc, next.End);
        target = next.First;
    }
    target = JumpTarget(doc, target, target);
    SelectCell(doc, target);
}

void GoToPreviousCell(TDoc& doc, int32_t par)
{
    if (!ParInTable(doc, par))
        return;
    const int32_t p = StepOrigin(doc, par);
    const TRowSpan row = RowSpanOf(doc, p);
    const std::vector<int32_t> starts = CellStarts(doc, row);
    const int i = IsRowEndMark(doc, p) ? int(starts.size()) : GetCellIndex(doc, p);
    const bool firstRow = row.First == 0 || !ParInTable(doc, row.First - 1);
    if (i == 0 && firstRow)
        return;
    int32_t target;
    if (i == 0) {
        const TRowSpan prev = RowSpanOf(doc, row.First - 1);
        const std::vector<int32_t> cs = CellStarts(doc, prev);
        if (cs.empty())
            return;
        target = cs.back();
        target = JumpTarget(doc, target, target);
    } else {
        target = starts[size_t(std::min(i, int(starts.size())) - 1)];
        TDocRange cell;
        GetCellRange(doc, target, cell);
        target = JumpTarget(doc, target, cell.End.Par);
    }
    SelectCell(doc, target);
}
