// Merging a rectangle of cells, splitting cells into a grid, and evening
// out row heights and cell widths.
#include <algorithm>
#include <cmath>
#include <memory>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/TableSelection.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "editing/OpsCommon.h"
#include "editing/Paragraphs.h"
#include "editing/TableOps.h"
#include "editing/TableShared.h"
#include "foundation/Lists.h"
#include "layout/Box.h"
#include "layout/Line.h"
#include "layout/ScrollSelected.h"
#include "layout/ViewState.h"
#include "platform/WinBase.h"

using namespace tableops;

// Deals n items into k shares as evenly as whole numbers allow; the first n % k shares get one
// more. Seven items in three shares give 3, 2 and 2. A share is at least 1 even when the items run
// out: two items in four shares give 1, 1, 1, 1, which adds up to more than n, so callers must
// limit a share to what is left.
int32_t ShareOf(int32_t i, int32_t n, int32_t k)
{
    if (k <= 0)
        return std::max(n, 1);
    return std::max(n / k + (i < n % k ? 1 : 0), 1);
}

namespace {

// Cell content in the merge's sense: more than one paragraph, or text.
bool CellHasContent(TDoc& doc, int32_t first, int32_t last)
{
    // A lone paragraph of length 1 holds just its end mark, so such a cell counts as empty.
    return last > first || doc.GetParLength(first) != 1;
}

int32_t LastParOfCell(TDoc& doc, int32_t first)
{
    TDocRange c;
    GetCellRange(doc, first, c);
    return c.End.Par;
}

// Laid-out cell boxes of the table whose first paragraph is tableFirst, on every page.
template <class F>
void ForEachCellBox(TDoc& doc, F&& f)
{
    if (!doc.Pages)
        return;
    struct TWalk {
        static void Box(TBox* b, F& f)
        {
            for (int i = 0; i < b->Count(); ++i) {
                TBox* c = b->Child(i);
                if (auto* cell = dynamic_cast<TCellBox*>(c))
                    f(*cell);
                // The walk goes on below a cell box too, so cells nested inside a cell reach f
                // after the outer one.
                Box(c, f);
            }
        }
    };
    // Boxes are not filtered by table here; f sees the cell boxes of the whole document and has to
    // pick its own.
    for (int i = 0; i < doc.Pages->Count(); ++i)
        TWalk::Box(doc.Pages.At(i), f);
}

// The laid-out height of the cell box holding par's cell; 0 when not laid out.
int32_t LaidOutCellHeight(TDoc& doc, int32_t par)
{
    int32_t h = 0;
    // The match is by paragraph range. If several boxes hold par, the tallest one counts; their
    // heights are not added up.
    ForEachCellBox(doc, [&](TCellBox& b) {
        if (b.CellIndex >= 0 && b.CellRange.Start.Par <= par && par <= b.CellRange.End.Par)
            h = std::max(h, b.Height());
    });
    return h;
}

} // namespace

// ---- merge ----------------------------------------------------------------------------------------

void MergeCells(TDoc& doc)
{
    TMergeCheck check;
    CanMergeCells(doc, check);
    if (!check.Possible)
        return;
    editops::TLease split = editops::Lease(SplitFragmentByRows(doc, SelectionRanges(doc)));
    const int32_t tablePar = split->GetRange(0).Start.Par;
    TFlagScope edit(doc, {dfTableStructureEdit});
    EnsureTableRowNumbers(doc, tablePar);
    std::vector<TRowSpan> all = TableRowSpans(doc, tablePar);
    // The row numbers in check become indices into all below, so a range that doesn't fit the rows
    // found now ends the merge before anything is changed in the cells.
    if (check.FirstRow < 0 || check.LastRow >= int32_t(all.size()) || check.FirstRow > check.LastRow)
        return;
    const size_t firstRow = size_t(check.FirstRow), lastRow = size_t(check.LastRow);
    const bool severalRows = lastRow > firstRow;
    std::vector<TableRowData> data;
    // The new layout is worked out on copies of the row records. The rows themselves get it in one
    // go from ApplyRows, after the surplus cell paragraphs are gone.
    for (size_t r = firstRow; r <= lastRow; ++r)
        data.push_back(all[r].Row->Data());
    std::vector<int> mergedIndex(data.size(), 0);

    // Bottom row first: the spans in all were taken once, and deleting paragraphs in a lower row
    // leaves the paragraph numbers of the rows above it valid.
    for (size_t i = data.size(); i-- > 0;) {
        TableRowData& d = data[i];
        const int n = CellCountOf(d);
        if (n == 0)
            continue;
        // e becomes the block's last cell in this row, found by its right edge; if no edge
        // matches, the row's last cell stands. With right edges 1000, 2000, 3000, 4000 and a block
        // from 1000 to 3000, e is 2 and f below becomes 1.
        int e = n - 1;
        for (int c = n - 2; c >= 0; --c)
            if (NearlyEqualTwips(d.Cells[c].RightEdge, check.BlockRight)) {
                e = c;
                break;
            }
        int f = 0;
        while (f < n && d.Cells[f].RightEdge <= check.BlockLeft)
            ++f;
        // Keeps f a valid index when every cell of the row ends at or before the block's left
        // edge.
        f = std::min(f, e);
        mergedIndex[i] = f;
        const TRowSpan& span = all[firstRow + i];
        const std::vector<int32_t> starts = CellStarts(doc, span);
        // If the cells outside the block are all merged already, this merge leaves the row without
        // a single unmerged cell. The height it has on screen now is therefore written into the
        // record, taken from the block's first unmerged cell; if that cell isn't laid out, Height
        // stays 0.
        if (d.Height == 0 && severalRows) {
            bool outsideMerged = true;
            for (int c = 0; c < n && outsideMerged; ++c)
                if (c < f || c > e)
                    outsideMerged = d.Cells[c].Merged == 1;
            if (outsideMerged) {
                for (int c = f; c <= e && c < int(starts.size()); ++c)
                    if (!d.Cells[c].Merged) {
                        if (const int32_t h = LaidOutCellHeight(doc, starts[size_t(c)]); h > 0)
                            d.Height = h;
                        break;
                    }
            }
        }
        if (e > f && e < int(starts.size())) {
            bool contentMet = false, lastKept = false;
            // Right to left, so that deletions don't shift the starts still to be visited. Cells
            // with content stay and empty ones go, except that the first cell stays when none had
            // content, because the merged cell needs one paragraph to end it.
            for (int c = e; c >= f; --c) {
                const int32_t first = starts[size_t(c)];
                const int32_t last = LastParOfCell(doc, first);
                const bool content = CellHasContent(doc, first, last);
                if (content || (c == f && !contentMet)) {
                    // A kept cell further right now supplies the cell end, so this one's end turns
                    // into a paragraph mark and the two run together. From "A", empty, "C" the
                    // middle cell is deleted and "A" and "C" become two paragraphs of one cell.
                    if (lastKept)
                        ReplaceSpecialChar(doc, last, doc.GetParLength(last) - 1, scParMark);
                    lastKept = true;
                    contentMet = contentMet || content;
                } else {
                    DeleteParagraphs(doc, first, last);
                }
            }
            d.Cells[f].RightEdge = d.Cells[e].RightEdge;
            if (i == 0)
                d.Cells[f].Borders[cbRight] = d.Cells[e].Borders[cbRight];
            // Closes the gap left by the absorbed cells. With f = 1, e = 2 and n = 4, old cell 3
            // moves to index 2 and the count drops to 3.
            for (int c = e + 1; c < n; ++c)
                d.Cells[f + 1 + (c - e - 1)] = d.Cells[c];
            d.CellCount = n - (e - f);
        }
        // The block's cell in the top row starts the vertical merge; those in lower rows continue
        // it. Cells left of f haven't moved, so mergedIndex stays right for the new layout.
        d.Cells[f].Merged = 1;
        d.Cells[f].MergeStart = i == 0 ? 1 : 0;
    }
    // The merged cell's lower edge is that of its lowest row, so each row's part of the merge gets
    // that row's bottom border.
    const TBorder bottom = data.back().Cells[mergedIndex.back()].Borders[cbBottom];
    std::vector<std::pair<TTableRow*, TableRowData>> changes;
    for (size_t i = 0; i < data.size(); ++i) {
        data[i].Cells[mergedIndex[i]].Borders[cbBottom] = bottom;
        changes.emplace_back(all[firstRow + i].Row, data[i]);
    }
    ApplyRows(doc, changes, tablePar);

    if (severalRows) {
        for (size_t i = 1; i < data.size(); ++i) {
            // The spans are fetched again in each round, since the previous round may have moved
            // paragraphs between the rows.
            all = TableRowSpans(doc, tablePar);
            const int32_t topFirst = CellStarts(doc, all[firstRow])[size_t(mergedIndex[0])];
            const int32_t topLast = LastParOfCell(doc, topFirst);
            const int32_t lowFirst = CellStarts(doc, all[firstRow + i])[size_t(mergedIndex[i])];
            const int32_t lowLast = LastParOfCell(doc, lowFirst);
            if (!CellHasContent(doc, lowFirst, lowLast))
                continue;
            if (!CellHasContent(doc, topFirst, topLast)) {
                // The empty top cell and the lower content change places.
                const int32_t count = lowLast - lowFirst + 1;
                // With the empty top cell at 5 and lower content at 9 to 10, the first move puts
                // the content at 5 to 6 and the empty cell at 7. The second puts that cell before
                // paragraph 11, where the lower content used to end. Both blocks keep their own
                // cell ends, so neither row's cell count changes.
                MoveParagraphBlock(doc, lowFirst, lowLast, topFirst);
                MoveParagraphBlock(doc, topFirst + count, topFirst + count, lowLast + 1);
            } else {
                // The top cell gives up its cell end, so the content that follows stays in the
                // same cell and closes it with its own end. The lower row would lose a cell by
                // this, so an empty one is inserted first; that pushes the lower content down by
                // one, hence the + 1 on its range.
                ReplaceSpecialChar(doc, topLast, doc.GetParLength(topLast) - 1, scParMark);
                InsertEmptyCellAt(doc, lowFirst, CharFormatAt(doc, lowFirst, 0), doc.Par(lowLast)->Format);
                MoveParagraphBlock(doc, lowFirst + 1, lowLast + 1, topLast + 1);
            }
        }
    }
    all = TableRowSpans(doc, tablePar);
    const int32_t tableFirst = all.empty() ? tablePar : all.front().First;
    {
        // Normalisation runs with the structure flag of the merge still up.
        NormalizeTable(doc, tableFirst);
    }
    all = TableRowSpans(doc, tableFirst);
    // Normalising may have changed the rows, so the merged cell is looked up afresh. If it can't
    // be found, the caret goes to the table's start without a selection.
    if (ParInTable(doc, tableFirst) && firstRow < all.size()) {
        const std::vector<int32_t> starts = CellStarts(doc, all[firstRow]);
        if (size_t(mergedIndex[0]) < starts.size()) {
            const int32_t first = starts[size_t(mergedIndex[0])];
            const int32_t last = LastParOfCell(doc, first);
            SetPostActionSelection(doc, At(first, 0), At(last, doc.GetParLength(last)));
            SetPostActionCaret(doc, At(first, 0));
            return;
        }
    }
    SetPostActionCaret(doc, At(tableFirst, 0));
    ResetPostActionSelection(doc);
}

// ---- split ----------------------------------------------------------------------------------------

namespace {

// Moves paragraphs [from, from + count) of the cell starting at sourceFirst
// into the place of the empty cell paragraph target (below them); the moved
// share ends the cell there, and the source ends again when it gave its last
// paragraph away. Returns how many paragraphs moved.
int32_t DealShare(TDoc& doc, int32_t sourceFirst, int32_t from, int32_t count, int32_t target)
{
    const int32_t sourceLast = LastParOfCell(doc, sourceFirst);
    count = std::min(count, sourceLast - from + 1);
    // The source cell must keep at least its first paragraph, so a share can't begin there.
    if (count <= 0 || from <= sourceFirst)
        return 0;
    const bool tookLast = from + count - 1 >= sourceLast;
    // target has to lie below the source, so deleting it doesn't shift the share. The share then
    // leaves from above the insertion point, which is why its last paragraph ends up at target -
    // 1.
    DeleteParagraphs(doc, target, target);
    MoveParagraphBlock(doc, from, from + count - 1, target);
    const int32_t shareLast = target - 1;
    if (doc.Par(shareLast)->LastChar() != chCellEnd)
        ReplaceSpecialChar(doc, shareLast, doc.GetParLength(shareLast) - 1, 4);
    // The source's cell end went away with its last paragraph, so the paragraph now left at its
    // end has to close the cell.
    if (tookLast && doc.Par(from - 1)->LastChar() != chCellEnd)
        ReplaceSpecialChar(doc, from - 1, doc.GetParLength(from - 1) - 1, 4);
    return count;
}

// Splits the cell starting at first into cols columns, dealing its paragraphs
// out; the range from the cell's start to the end of its last new cell.
TDocRange SplitIntoColumns(TDoc& doc, int32_t first, int cols)
{
    const TRowSpan row = RowSpanOf(doc, first);
    const int idx = GetCellIndex(doc, first);
    int32_t last = LastParOfCell(doc, first);
    TDocRange out{At(first, 0), At(last, doc.GetParLength(last))};
    if (cols < 2 || !row.Row)
        return out;
    TableRowData d = row.Row->Data();
    const int n = CellCountOf(d);
    // A row that would exceed MaxTableCells is left as it is, and the range of the unsplit cell is
    // returned.
    if (idx >= n || n + cols - 1 > MaxTableCells)
        return out;
    const int32_t right = d.Cells[idx].RightEdge;
    // The edges are counted back from the right one, so that edge stays exact and the remainder
    // falls to the first new cell. A cell from 0 to 1000 in three columns gets step 333 and edges
    // 334, 667, 1000.
    const int32_t step = (right - CellLeft(d, idx)) / cols;
    // Shifts from the right end inward, so no cell is overwritten before it has been copied.
    for (int c = n - 1; c > idx; --c)
        d.Cells[c + cols - 1] = d.Cells[c];
    for (int m = 1; m < cols; ++m)
        d.Cells[idx + m] = d.Cells[idx];
    for (int m = 0; m < cols; ++m)
        d.Cells[idx + m].RightEdge = right - step * (cols - 1 - m);
    d.CellCount = n + cols - 1;
    const int32_t paragraphs = last - first + 1;
    {
        const TCharFormat cf = CharFormatAt(doc, first, 0);
        TParFormat pf = doc.Par(first)->Format;
        SetParAttr(pf, ppInTable, 1);
        TMemory stream;
        for (int m = 1; m < cols; ++m)
            AppendEmptyCell(stream, cf, pf);
        InsertText(doc, stream, At(last + 1, 0), 0, doc.StoryOfParagraph(first), cols - 1);
    }
    // From the last share back, so the source keeps the front.
    int32_t offsets[MaxTableCells + 1];
    offsets[0] = 0;
    // With fewer paragraphs than columns the offsets run past the end: two paragraphs in three
    // columns give 0, 1, 2, 3. The loop below skips shares that start beyond the text, and their
    // cells stay empty.
    for (int m = 0; m < cols; ++m)
        offsets[m + 1] = offsets[m] + ShareOf(m, paragraphs, cols);
    int32_t moved = 0;
    for (int m = cols - 1; m >= 1; --m) {
        if (offsets[m] >= paragraphs)
            continue;
        // Shares already dealt have left the source for places below this target, so it has moved
        // up by that many. For paragraphs 10 to 14 in three columns the empty cells are at 15 and
        // 16: the last share goes to 16 and takes one paragraph, after which the other empty cell
        // is at 14.
        const int32_t target = last + 1 + (m - 1) - moved;
        moved += DealShare(doc, first, first + offsets[m], std::min(offsets[m + 1], paragraphs) - offsets[m], target);
    }
    // The record is written once the text holds the new cells, so that its cell count and the cell
    // ends in the row agree.
    FormatRow(doc, row.Row, RowSpanOf(doc, first).End, d);
    const std::vector<int32_t> starts = CellStarts(doc, RowSpanOf(doc, first));
    const int lastNew = std::min(idx + cols - 1, int(starts.size()) - 1);
    last = LastParOfCell(doc, starts[size_t(lastNew)]);
    out.End = At(last, doc.GetParLength(last));
    return out;
}

int RoundHalfEven(double v)
{
    return int(std::nearbyint(v));
}

// Splits the cell starting at p into rows: new rows below it, or the rows
// of its own merge, each taking the next share of its paragraphs. The cells
// to split into columns afterwards are added to parts (row record, cell index).
void SplitIntoRows(TDoc& doc, int32_t p, int R, std::vector<std::pair<TTableRow*, int>>& parts)
{
    const int32_t paragraphs = LastParOfCell(doc, p) - p + 1;
    int32_t l, x;
    GetCellBounds(doc, p, l, x);
    std::unique_ptr<TList> below(GetContinuationCells(doc, p));
    // The cell already covers k + 1 rows. Rows are added only if that is fewer than R; otherwise
    // the existing rows are shared out.
    const int k = below ? below->Count() : 0;
    if (k < R - 1) {
        const int extra = R - 1 - k;
        for (int g = k; g >= 0; --g) {
            // The extra rows are spread over the k + 1 present ones, the upper rows getting the
            // remainder. With k = 1 and R = 5, three are needed: two below the first row and one
            // below the second. Going from the last row up keeps the count of g rows from p right.
            const int count = extra / (k + 1) + (g < extra % (k + 1) ? 1 : 0);
            for (int j = 0; j < count; ++j) {
                TRowSpan above = RowSpanOf(doc, p);
                for (int h = 0; h < g; ++h)
                    above = RowSpanOf(doc, above.End + 1);
                // A row like the one above, every cell but the split one continuing it.
                TableRowData upper = above.Row->Data();
                auto* row = new TTableRow;
                row->Data() = upper;
                row->Refit = 1;
                const int un = CellCountOf(upper);
                for (int c = 0; c < un; ++c) {
                    // The split cell, known by its right edge x, stands alone in the new row. The
                    // other cells continue the one above, which becomes a merge start unless it
                    // already belongs to a merge, so they look unsplit.
                    if (NearlyEqualTwips(upper.Cells[c].RightEdge, x)) {
                        row->Cells[c].Merged = row->Cells[c].MergeStart = 0;
                        continue;
                    }
                    row->Cells[c].Merged = 1;
                    row->Cells[c].MergeStart = 0;
                    if (!upper.Cells[c].Merged)
                        upper.Cells[c].Merged = upper.Cells[c].MergeStart = 1;
                }
                const TCharFormat cf = CharFormatAt(doc, above.First, 0);
                const TParFormat pf = doc.Par(above.First)->Format;
                TMemory stream;
                for (int c = 0; c < un; ++c)
                    AppendEmptyCell(stream, cf, pf);
                AppendRowEnd(stream, row, doc.Par(above.End)->Format);
                InsertText(doc, stream, At(above.End + 1, 0), 0, doc.StoryOfParagraph(above.End), un + 1);
                FormatRow(doc, above.Row, above.End, upper);
            }
        }
    }
    const int rowsBelow = std::max(R - 1, k);
    // Rows are remembered by record, because dealing out paragraphs changes their paragraph
    // numbers.
    std::vector<TTableRow*> records;
    for (TRowSpan r = RowSpanOf(doc, p); int(records.size()) < rowsBelow && ParInTable(doc, r.End + 1);) {
        r = RowSpanOf(doc, r.End + 1);
        records.push_back(r.Row);
    }
    const double q = double(R) / double(k + 1);
    const int32_t firstShare = ShareOf(0, paragraphs, R);
    int counter = 1;
    for (int i = 0; i < int(records.size()); ++i) {
        if (R - 1 < k) {
            // With more rows than parts, only some rows start a new part. For four rows and R = 2,
            // q is 0.5: the first row below rounds to 0 and is skipped, the second gives 1 and
            // starts part 1, and the third stays with it. Where two neighbouring rows round to the
            // same part, the nearer one is taken.
            const int a = RoundHalfEven(q * (i + 1)), b = RoundHalfEven(q * (i + 2));
            if (R - 1 < counter || a != counter ||
                (a >= b && std::fabs(a - q * (i + 1)) >= std::fabs(b - q * (i + 2))))
                continue;
        }
        TRowSpan row;
        if (!FindRowSpan(doc, p, records[size_t(i)], row))
            continue;
        TableRowData d = row.Row->Data();
        const int c = CellEndingAt(d, x);
        if (c < 0)
            continue;
        // Starts a merge of its own here, cutting it off from the part above; skipped rows below
        // go on continuing it.
        d.Cells[c].MergeStart = 1;
        d.Cells[c].Merged = 1;
        FormatRow(doc, row.Row, row.End, d);
        const int32_t target = CellStarts(doc, row)[size_t(c)];
        // The source keeps its first share; the next share comes from right after it.
        if (LastParOfCell(doc, p) - p + 1 > firstShare)
            DealShare(doc, p, p + firstShare, ShareOf(counter, paragraphs, R), target);
        parts.emplace_back(row.Row, c);
        ++counter;
    }
}

} // namespace

void SplitCells(TDoc& doc, int32_t cols, int32_t rowsWanted)
{
    cols = std::clamp<int32_t>(cols, 1, MaxTableCells);
    rowsWanted = std::clamp<int32_t>(rowsWanted, 1, MaxTableCells);
    if (cols == 1 && rowsWanted == 1)
        return;
    std::unique_ptr<TList> starts(GetSelectedCellStarts(doc));
    if (!starts || starts->Count() == 0)
        return;
    TFlagScope edit(doc, {dfTableStructureEdit});
    std::vector<int32_t> cells;
    for (int i = 0; i < starts->Count(); ++i)
        cells.push_back(int32_t(starts->Int(i)));
    // Sorted, so that the loop below can work from the last cell back and the earlier starts keep
    // their paragraph numbers. The first one also serves later as the fixed point for finding
    // rows.
    std::sort(cells.begin(), cells.end());
    const int32_t firstSelected = cells.front();
    // Cells split into columns so far (row, index); later splits to their left move them right.
    std::vector<std::pair<TTableRow*, int>> done;
    // The cell starts of the row with that record; false when the row has
    // left the table or has no cell index.
    auto cellStarts = [&](TTableRow* rowRecord, int index, std::vector<int32_t>& cs) {
        TRowSpan r;
        if (!FindRowSpan(doc, firstSelected, rowRecord, r))
            return false;
        cs = CellStarts(doc, r);
        return size_t(index) < cs.size();
    };
    auto splitColumns = [&](TTableRow* rowRecord, int index, bool isResult) {
        std::vector<int32_t> cs;
        if (!cellStarts(rowRecord, index, cs))
            return;
        SplitIntoColumns(doc, cs[size_t(index)], cols);
        // With three columns, splitting cell 1 moves a cell noted at index 4 of the same row to 6.
        for (auto& d : done)
            if (d.first == rowRecord && d.second > index)
                d.second += cols - 1;
        if (isResult)
            done.emplace_back(rowRecord, index);
    };
    for (size_t s = cells.size(); s-- > 0;) {
        const int32_t p = cells[s];
        // A continuation has no split of its own; it is handled together with the cell that starts
        // its merge.
        if (IsMergedCellContinuation(doc, p))
            continue;
        std::vector<std::pair<TTableRow*, int>> parts{{RowSpanOf(doc, p).Row, GetCellIndex(doc, p)}};
        if (rowsWanted > 1)
            SplitIntoRows(doc, p, rowsWanted, parts);
        // Continuation cells of a merge that stays are split along with it.
        std::vector<std::pair<TTableRow*, int>> followers;
        // Without a split into rows the vertical merge stays, so its lower cells must be cut at
        // the same columns to keep their edges in line with the top one.
        if (rowsWanted == 1) {
            std::unique_ptr<TList> below(GetContinuationCells(doc, p));
            TRowSpan r = RowSpanOf(doc, p);
            for (int k = 0; below && k < below->Count(); ++k) {
                r = RowSpanOf(doc, r.End + 1);
                followers.emplace_back(r.Row, int(below->Int(k)));
            }
        }
        // Bottom up, so the rows above keep their places.
        for (size_t t = followers.size(); t-- > 0;)
            splitColumns(followers[t].first, followers[t].second, false);
        for (size_t t = parts.size(); t-- > 0;)
            splitColumns(parts[t].first, parts[t].second, true);
    }
    std::vector<TDocRange> result;
    for (const auto& [rowRecord, index] : done) {
        std::vector<int32_t> cs;
        if (!cellStarts(rowRecord, index, cs))
            continue;
        const int32_t lastCell = cs[std::min(size_t(index + cols - 1), cs.size() - 1)];
        const int32_t last = LastParOfCell(doc, lastCell);
        result.push_back(TDocRange{At(cs[size_t(index)], 0), At(last, doc.GetParLength(last))});
    }
    const bool rowsDeleted = NormalizeTable(doc, firstSelected);
    TCompoundFragment* f = NewCompoundFragment();
    f->SetCount(0);
    // The ranges were taken before normalising. Once rows are deleted their paragraph numbers
    // can't be relied on, so the fragment stays empty and the selection is reset instead.
    if (!rowsDeleted)
        for (const TDocRange& r : result)
            f->InsertRange(f->Count(), r);
    if (f->Count() > 0) {
        f->Normalize();
        GetPostActions(&doc)->Selection->AssignRanges(*f);
    } else {
        ResetPostActionSelection(doc);
    }
    ReleaseCompoundFragment(f);
    SetPostActionCaret(doc, At(firstSelected, 0));
}

// ---- distributing ---------------------------------------------------------------------------------

namespace {

// Sums for one row over the table boxes it appears in. Boxes counts those, so dividing by it gives
// the height per box; 0 means the row wasn't measured.
struct TRowMeasure {
    int64_t Height = 0;
    int64_t Content = 0;
    int32_t Boxes = 0;
};

// Height of the lines a box holds, its descendants' included.
int64_t LinesHeight(const TBox& b)
{
    int64_t h = 0;
    for (int i = 0; i < b.LineCountHere(); ++i)
        h += b.LineAt(i)->Height;
    for (int i = 0; i < b.Count(); ++i)
        h += LinesHeight(*b.Child(i));
    return h;
}

// Stops at a table box, so tables nested inside it aren't listed separately.
void CollectTableBoxes(TBox* b, std::vector<TTableBox*>& out)
{
    for (int i = 0; i < b->Count(); ++i) {
        TBox* c = b->Child(i);
        if (auto* t = dynamic_cast<TTableBox*>(c))
            out.push_back(t);
        else
            CollectTableBoxes(c, out);
    }
}

// Enters neither cells nor nested tables, so out holds just the cells of the table box passed in.
void CollectCellBoxes(TBox* b, std::vector<TCellBox*>& out)
{
    for (int i = 0; i < b->Count(); ++i) {
        TBox* c = b->Child(i);
        if (auto* cell = dynamic_cast<TCellBox*>(c))
            out.push_back(cell);
        else if (!dynamic_cast<TTableBox*>(c))
            CollectCellBoxes(c, out);
    }
}

// Per row of rows: heights of its cell boxes, summed over the table's boxes on every page.
std::vector<TRowMeasure> MeasureRowHeights(TDoc& doc, int32_t tablePar, const std::vector<TTableRow*>& rows)
{
    std::vector<TRowMeasure> out(rows.size());
    TDocRange table;
    GetTableRange(doc, tablePar, table);
    // A document without a window is never laid out: nothing to measure.
    if (!HasDocWindow(doc))
        return out;
    EnsureParagraphLaidOut(doc, table.End.Par);
    if (!doc.Pages)
        return out;
    std::vector<TTableBox*> boxes;
    for (int i = 0; i < doc.Pages->Count(); ++i)
        CollectTableBoxes(doc.Pages.At(i), boxes);
    bool counted = false;
    for (TTableBox* t : boxes) {
        if (t->FirstParagraph < table.Start.Par || t->FirstParagraph > table.End.Par)
            continue;
        std::vector<TCellBox*> cells;
        CollectCellBoxes(t, cells);
        // One entry per row for this table box: tallest cell, then tallest content. The -1 marks a
        // row with no counted cell here, which keeps it out of the sums.
        std::vector<std::pair<int32_t, int64_t>> best(rows.size(), {-1, 0});
        for (size_t ci = 0; ci < cells.size(); ++ci) {
            TCellBox* c = cells[ci];
            if (!(c->Flags & bfCell) || (c->Flags & bfRowEnd) || !c->Cell)
                continue;
            // The height of a vertically merged cell says little about a single row, so it is left
            // out. The exception is a merge start that is the first cell of the only table box,
            // with nothing counted before.
            if (c->Cell->Merged) {
                const bool soleStart = c->Cell->MergeStart && ci == 0 && boxes.size() == 1 && !counted;
                if (!soleStart)
                    continue;
            }
            const auto it = std::find(rows.begin(), rows.end(), c->Row);
            if (it == rows.end())
                continue;
            auto& b = best[size_t(it - rows.begin())];
            b.first = std::max(b.first, c->Height());
            b.second = std::max(b.second, LinesHeight(*c));
            counted = true;
        }
        for (size_t r = 0; r < rows.size(); ++r)
            if (best[r].first >= 0) {
                out[r].Height += best[r].first;
                out[r].Content += best[r].second;
                ++out[r].Boxes;
            }
    }
    return out;
}

// The rows a distribute command acts on: those of the selection, else the table's.
std::vector<TRowSpan> RowsToDistribute(TDoc& doc, int32_t tablePar)
{
    std::vector<TRowSpan> all = TableRowSpans(doc, tablePar);
    if (!HasSelection(doc))
        return all;
    editops::TLease split = editops::Lease(SplitFragmentByRows(doc, SelectionRanges(doc)));
    const TCompoundFragment& use = IsCollapsedFragment(split.get()) ? SelectionRanges(doc) : *split;
    std::vector<TRowSpan> chosen;
    for (int i = 0; i < use.Count(); ++i) {
        // Each range is placed by its last paragraph, and a row touched by several ranges is taken
        // once.
        const int32_t p = use.GetRange(i).End.Par;
        for (const TRowSpan& r : all)
            if (p >= r.First && p <= r.End &&
                std::none_of(chosen.begin(), chosen.end(), [&](const TRowSpan& c) { return c.Row == r.Row; }))
                chosen.push_back(r);
    }
    return chosen.empty() ? all : chosen;
}

TableRowData DistributeCellWidths(const TableRowData& row, int i, int j)
{
    TableRowData d = row;
    j = std::min(j, CellCountOf(d) - 1);
    if (i < 0 || i >= j)
        return d;
    const int32_t a = CellLeft(d, i), b = d.Cells[j].RightEdge;
    // Each edge is computed from the left side a, not from the previous edge, so rounding errors
    // don't add up; the right edge of cell j stays put. Three cells between 0 and 1000 get edges
    // 333, 667 and 1000.
    for (int m = i; m < j; ++m)
        d.Cells[m].RightEdge = a + MulDiv(b - a, m - i + 1, j - i + 1);
    return d;
}

} // namespace

void DistributeRowsEvenly(TDoc& doc)
{
    const int32_t tablePar = GetSelStartOrCaret(doc).Par;
    if (!ParInTable(doc, tablePar))
        return;
    const std::vector<TRowSpan> rows = RowsToDistribute(doc, tablePar);
    std::vector<TTableRow*> records;
    for (const TRowSpan& r : rows)
        records.push_back(r.Row);
    const std::vector<TRowMeasure> m = MeasureRowHeights(doc, tablePar, records);
    double sum = 0;
    int32_t minimum = 0;
    bool any = false;
    for (const TRowMeasure& r : m)
        if (r.Boxes > 0) {
            any = true;
            sum += double(r.Height) / r.Boxes;
            // The common height must not fall below the content of the fullest row, so the largest
            // content per box is kept as a lower limit.
            minimum = std::max(minimum, MulDiv(int32_t(r.Content), 1, r.Boxes));
        }
    // Nothing laid out: nothing to measure, the heights stay.
    if (!any || rows.empty())
        return;
    const int32_t average = int32_t(std::nearbyint(sum / double(rows.size())));
    // Rows of 300, 500 and 700 average 500; if one of them holds 620 of text, all three get 620.
    const int32_t height = std::max(average, minimum);
    std::vector<std::pair<TTableRow*, TableRowData>> changes;
    for (const TRowSpan& r : rows) {
        TableRowData d = r.Row->Data();
        d.Height = d.Height < 0 ? -height : height;
        changes.emplace_back(r.Row, d);
    }
    ApplyRows(doc, changes, tablePar);
}

bool DistributeColumnsEvenly(TDoc& doc)
{
    const int32_t tablePar = GetSelStartOrCaret(doc).Par;
    if (!ParInTable(doc, tablePar))
        return false;
    std::vector<std::pair<TTableRow*, TableRowData>> changes;
    if (HasSelection(doc)) {
        TDocRange table;
        GetTableRange(doc, tablePar, table);
        editops::TLease block = editops::Lease(GetMergeBlock(doc, table));
        if (IsCollapsedFragment(block.get()))
            return false;
        for (int i = 0; i < block->Count(); ++i) {
            const TDocRange& r = block->GetRange(i);
            const TRowSpan row = RowSpanOf(doc, r.End.Par);
            const int first = GetCellIndex(doc, r.Start.Par), last = GetCellIndex(doc, r.End.Par);
            // A row can occur in more than one range. The later range then builds on the widths
            // already changed, since starting from the row's own record would lose them.
            auto it = std::find_if(changes.begin(), changes.end(), [&](const auto& c) { return c.first == row.Row; });
            const TableRowData d = DistributeCellWidths(it != changes.end() ? it->second : row.Row->Data(), first, last);
            if (it != changes.end())
                it->second = d;
            else
                changes.emplace_back(row.Row, d);
        }
    } else {
        for (const TRowSpan& r : TableRowSpans(doc, tablePar))
            changes.emplace_back(r.Row, DistributeCellWidths(r.Row->Data(), 0, CellCountOf(r.Row->Data()) - 1));
    }
    ApplyRows(doc, changes, tablePar);
    return NormalizeTable(doc, tablePar);
}
