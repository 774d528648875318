// Changing a table's shape: new rows and columns, new cells that push their
// neighbours aside, and deleting cells, rows or the whole table.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/TableSelection.h"
#include "document/Tables.h"
#include "editing/Editing.h"
#include "editing/OpsCommon.h"
#include "editing/Paragraphs.h"
#include "editing/TableOps.h"
#include "editing/TableShared.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "foundation/MsgIntf.h"
#include "platform/WinBase.h"

using namespace tableops;

namespace {

// Index of the cell whose left edge is within tolerance of x; -1 when none.
int CellStartingAt(const TableRowData& d, int32_t x)
{
    // Cells are tried from the left, so the first one within tolerance wins. InsertTableLine and
    // InsertColumns use the index as the place where a new cell goes.
    for (int c = 0; c < CellCountOf(d); ++c)
        if (NearlyEqualTwips(CellLeft(d, c), x))
            return c;
    return -1;
}

// The row's paragraph where cell b starts (the row-end paragraph past the last cell).
int32_t CellStartPar(TDoc& doc, const TRowSpan& row, int b)
{
    const std::vector<int32_t> starts = CellStarts(doc, row);
    // An index equal to the cell count is valid here. Text inserted at row.End lands just before
    // the row-end mark and so becomes a new last cell.
    return b < int(starts.size()) ? starts[size_t(b)] : row.End;
}

// Last paragraph of the cell starting at first.
int32_t CellLastPar(TDoc& doc, int32_t first)
{
    TDocRange c;
    GetCellRange(doc, first, c);
    return c.End.Par;
}

// The selection split by rows (a pooled copy), or nullptr without a selection.
editops::TLease RowsOfSelection(TDoc& doc)
{
    // The empty lease is how callers tell "no selection" apart from a selection that yields a
    // collapsed fragment, so both have to be tested.
    if (!HasSelection(doc))
        return editops::Lease(nullptr);
    return editops::Lease(SplitFragmentByRows(doc, SelectionRanges(doc)));
}

// The selection split by rows and then by cells, or the caret's cell.
editops::TLease CellsOfSelection(TDoc& doc)
{
    editops::TLease f = RowsOfSelection(doc);
    if (!f) {
        TDocRange cell;
        GetCellRange(doc, CaretOf(doc).Par, cell);
        f = editops::Lease(NewCompoundFragmentFromRange(cell));
    } else {
        MergeFragmentRanges(doc, *f);
    }
    // A collapsed fragment holds no cells to split and is handed back as it is. Callers therefore
    // still check the ranges they get for row-end marks or for paragraphs outside a table.
    if (!IsCollapsedFragment(f.get()))
        SplitFragmentByCells(doc, *f);
    return f;
}

// The proportional column: beside a selected block wide enough, the new
// column takes 1/(n+1) of the n selected cells' width from them.
struct TProportionalColumn {
    // On stays false unless all the conditions in ProportionalColumn hold, and the other fields
    // are to be used only when it is true. Two selected cells of 3000 twips each give Cells 2 and
    // Width 6000 / 3 = 2000.
    bool On = false;
    int32_t Width = 0;
    int Cells = 0;                // n
    std::vector<int32_t> Edges;   // right edges of the selected cells of the first row
};

TProportionalColumn ProportionalColumn(TDoc& doc, const std::vector<TRowSpan>& rows, int32_t x)
{
    TProportionalColumn out;
    const uint8_t kind = GetTableSelectionKind(doc);
    // Only a block or whole-table selection can give up width; with any other kind the caller
    // falls back to the narrowest cell at X.
    if (rows.empty() || (kind != tskBlock && kind != tskTable))
        return out;
    if (editops::TLease byRows = RowsOfSelection(doc); !byRows || IsCollapsedFragment(byRows.get()))
        return out;
    const TRowSpan& top = rows.front();
    const TableRowData& d = top.Row->Data();
    const std::vector<int32_t> starts = CellStarts(doc, top);
    editops::TLease cells = CellsOfSelection(doc);
    int first = INT32_MAX, last = -1;
    int32_t narrowest = INT32_MAX, total = 0;
    for (int i = 0; i < cells->Count(); ++i) {
        const int32_t par = cells->GetRange(i).Start.Par;
        // Only the first row of the table is measured. The rows below are compared with it later,
        // so a block that does not reach the first row collects no edges and gets no share.
        if (par < top.First || par >= top.End)
            continue;
        // Finds the cell that holds par: the last start not greater than it. With starts 10, 12,
        // 15 and par 13, upper_bound points at 15, index 2, and the cell is 1.
        const int c = int(std::upper_bound(starts.begin(), starts.end(), par) - starts.begin()) - 1;
        // An edge already collected is skipped, so a cell that appears in several ranges is
        // counted once in n and in the total.
        if (c < 0 || c >= CellCountOf(d) ||
            std::find(out.Edges.begin(), out.Edges.end(), d.Cells[c].RightEdge) != out.Edges.end())
            continue;
        const int32_t width = d.Cells[c].RightEdge - CellLeft(d, c);
        out.Edges.push_back(d.Cells[c].RightEdge);
        narrowest = std::min(narrowest, width);
        total += width;
        first = std::min(first, c);
        last = std::max(last, c);
    }
    const int n = int(out.Edges.size());
    // The narrowest cell must keep more than 179 twips after giving up its share. One cell of 358
    // twips would keep 179 and is refused, while one of 360 keeps 180 and passes. The product is
    // taken in 64 bits so that it cannot overflow.
    if (n == 0 || int64_t(n) * narrowest / (n + 1) <= 179)
        return out;
    // X has to be the row's left edge or the right edge of some cell. The span to compare is
    // widened to include that place, since the rows must agree there as well as under the block.
    if (NearlyEqualTwips(d.Left, x)) {
        first = 0;
    } else if (const int at = CellEndingAt(d, x); at >= 0) {
        first = std::min(first, at);
        last = std::max(last, at);
    } else {
        return out;
    }
    // Every other row must share the span's edges.
    for (size_t r = 1; r < rows.size(); ++r) {
        const TableRowData& o = rows[r].Row->Data();
        // A row too short to have the span's last cell ends the attempt before its cells are read.
        if (CellCountOf(o) <= last)
            return out;
        for (int c = first; c <= last; ++c)
            if (!NearlyEqualTwips(o.Cells[c].RightEdge, d.Cells[c].RightEdge) ||
                !NearlyEqualTwips(CellLeft(o, c), CellLeft(d, c)))
                return out;
    }
    out.On = true;
    out.Cells = n;
    out.Width = total / (n + 1);
    return out;
}

// The row's cells at the block's edges give up their share; the cells after each move left.
void ShrinkShareCells(TableRowData& d, const TProportionalColumn& share)
{
    const int n = CellCountOf(d);
    // The original right edges are kept apart because the loop overwrites them, while widths and
    // edge comparisons need the old values.
    std::vector<int32_t> right(size_t(std::max(n, 0)));
    for (int c = 0; c < n; ++c)
        right[size_t(c)] = d.Cells[c].RightEdge;
    int32_t shift = 0;
    for (int c = 0; c < n; ++c) {
        const int32_t left = c ? right[size_t(c - 1)] : d.Left;
        if (std::any_of(share.Edges.begin(), share.Edges.end(),
                        [&](int32_t e) { return NearlyEqualTwips(e, right[size_t(c)]); })) {
            const int32_t w = right[size_t(c)] - left;
            // shift sums what the cells so far have given up. For right edges 3000 and 6000, Left
            // 0 and two sharing cells, each cell keeps MulDiv(3000, 2, 3) = 2000, so the edges
            // become 2000 and 4000. The new column of 2000 then brings the row back to 6000.
            shift += w - MulDiv(w, share.Cells, share.Cells + 1);
        }
        d.Cells[c].RightEdge = right[size_t(c)] - shift;
    }
}

} // namespace

// ---- one row or one column (operation 70) -----------------------------------------------------

void InsertTableLine(TDoc& doc)
{
    // The request is copied, so the insertions below work from fixed values. The stored one is not
    // changed here, which lets InsertRows call this repeatedly with the same request.
    const TTableInsertRequest req = TableInsertRequestOf(doc);
    if (!ParInTable(doc, req.TablePar))
        return;
    if (req.Mode == 1) {
        TRowSpan tmpl;
        // The template must be a row of the table at TablePar; otherwise nothing is inserted.
        if (!req.TemplateRow || !FindRowSpan(doc, req.TablePar, req.TemplateRow, tmpl))
            return;
        TTableRow* row = NewRowLike(*req.TemplateRow, req.NextRow != nullptr);
        TMemory stream;
        const std::vector<int32_t> starts = CellStarts(doc, tmpl);
        AppendEmptyRow(doc, stream, tmpl, starts, row);
        int32_t at;
        TRowSpan next;
        // The new row goes in front of NextRow. If that is null or not found in this table, it
        // goes directly after the table's last paragraph.
        if (req.NextRow && FindRowSpan(doc, req.TablePar, req.NextRow, next)) {
            at = next.First;
        } else {
            TDocRange table;
            GetTableRange(doc, req.TablePar, table);
            at = table.End.Par + 1;
        }
        // The last argument counts the paragraphs: one for each cell and one for the row-end mark,
        // so a template with three cells gives 4.
        InsertText(doc, stream, At(at, 0), 0, doc.StoryOfParagraph(at), int32_t(starts.size()) + 1);
        SetPostActionCaret(doc, At(at, 0));
        ResetPostActionSelection(doc);
        return;
    }

    // A column at X: the new column is as wide as the narrowest cell starting
    // there, or, beside a selected block, takes its share of the block's width.
    const std::vector<TRowSpan> rows = TableRowSpans(doc, req.TablePar);
    const int32_t x = req.X;
    const TProportionalColumn share = ProportionalColumn(doc, rows, x);
    // INT32_MAX stands for "no width found yet", so the std::min calls below need no special first
    // case.
    int32_t w = share.On ? share.Width : INT32_MAX;
    if (!share.On)
        for (const TRowSpan& r : rows) {
            const TableRowData& d = r.Row->Data();
            const int b = CellStartingAt(d, x);
            if (b >= 0)
                w = std::min(w, d.Cells[b].RightEdge - CellLeft(d, b));
            else if (CellEndingAt(d, x) == CellCountOf(d) - 1 && CellCountOf(d) > 0)
                w = std::min(w, d.Cells[CellCountOf(d) - 1].RightEdge - CellLeft(d, CellCountOf(d) - 1));
        }
    // No row has a usable edge at X, so the table is left as it is.
    if (w == INT32_MAX || w <= 0)
        return;
    std::vector<std::pair<TTableRow*, TableRowData>> changes;
    TDocPos caret = CaretOf(doc);
    // Rows are handled from the bottom up because the spans were read once. Inserting a paragraph
    // in a lower row leaves the paragraph numbers of the rows above valid.
    for (size_t i = rows.size(); i-- > 0;) {
        const TRowSpan& r = rows[i];
        TableRowData d = r.Row->Data();
        const int n = CellCountOf(d);
        // This row begins to the right of X, so it gets no cell; all of it moves right by w to
        // stay lined up with the rows that grow.
        if (d.Left - x > 3) {
            d.Left += w;
            for (int c = 0; c < n; ++c)
                d.Cells[c].RightEdge += w;
            changes.emplace_back(r.Row, d);
            continue;
        }
        // b is the index the new cell will have: 0 at the row's left edge, otherwise one past the
        // cell that ends at X, up to n for the end of the row. -1 means the row has no edge there.
        int b = NearlyEqualTwips(d.Left, x) ? 0 : -1;
        if (b < 0) {
            const int e = CellEndingAt(d, x);
            b = e >= 0 ? e + 1 : -1;
        }
        if (b < 0) {
            // No edge at X: a cell across it grows.
            for (int c = 0; c < n; ++c)
                if (CellLeft(d, c) < x - 3 && d.Cells[c].RightEdge > x + 3) {
                    // The cell across X and those after it move their right edges by w, which
                    // widens that one cell and only shifts the rest. A row that ends before X
                    // matches no cell and stays unchanged.
                    for (int k = c; k < n; ++k)
                        d.Cells[k].RightEdge += w;
                    changes.emplace_back(r.Row, d);
                    break;
                }
            continue;
        }
        // A row that already holds MaxTableCells gets no new cell, which keeps the shifting below
        // inside the Cells array.
        if (n >= MaxTableCells)
            continue;
        // The shrinking must come after b was looked up, since it moves the edges that were
        // compared with X, and before edge is read, since the new cell starts at the shrunken
        // position.
        if (share.On)
            ShrinkShareCells(d, share);
        // The new cell takes its look from its left neighbour, or from the first cell when it goes
        // in front of the row.
        const int like = std::max(b - 1, 0);
        const int32_t likeFirst = CellStartPar(doc, r, like);
        const int32_t at = CellStartPar(doc, r, b);
        TMemory stream;
        TParFormat pf = doc.Par(likeFirst)->Format;
        AppendEmptyCell(stream, CharFormatAt(doc, likeFirst, 0), pf);
        InsertText(doc, stream, At(at, 0), 0, doc.StoryOfParagraph(at), 1);
        caret = At(at, 0);
        const int32_t edge = b == 0 ? d.Left : d.Cells[b - 1].RightEdge;
        // The loop stops above like, which leaves cell b as a copy of its left neighbour. With n 3
        // and b 2, old cell 2 goes to 3, cell 1 is copied to 2, and cell 1 itself stays.
        for (int c = n; c > like; --c)
            d.Cells[c] = d.Cells[c - 1];
        if (b == 0)
            d.Cells[0] = d.Cells[1];
        d.CellCount = n + 1;
        // The new cell starts with zero width and the loop below widens it. With right edges 1000,
        // 2000, 3000, b 1 and w 500, it is set to 1000, and the edges end as 1000, 1500, 2500,
        // 3500.
        d.Cells[b].RightEdge = edge;
        // The copied merge flags are cleared, so the new cell does not join its neighbour's
        // vertical merge.
        d.Cells[b].MergeStart = d.Cells[b].Merged = 0;
        for (int c = b; c <= n; ++c)
            d.Cells[c].RightEdge += w;
        changes.emplace_back(r.Row, d);
    }
    // The changed records were only collected so far; they are applied together once all the cell
    // paragraphs are in place.
    ApplyRows(doc, changes, req.TablePar);
    SetPostActionCaret(doc, caret);
    ResetPostActionSelection(doc);
}

// ---- rows --------------------------------------------------------------------------------------

bool InsertRows(TDoc& doc, bool above)
{
    const int32_t caretPar = HasSelection(doc) ? GetSelStartOrCaret(doc).Par : CaretOf(doc).Par;
    if (!ParInTable(doc, caretPar))
        return false;
    const int32_t tablePar = caretPar;
    std::vector<TRowSpan> rows = TableRowSpans(doc, tablePar);
    // A set keeps the row indices in order and free of duplicates, which the grouping into runs
    // below relies on.
    std::set<size_t> chosen;
    auto rowIndexOf = [&](int32_t par) -> int {
        for (size_t i = 0; i < rows.size(); ++i)
            if (par >= rows[i].First && par <= rows[i].End)
                return int(i);
        return -1;
    };
    if (editops::TLease sel = RowsOfSelection(doc)) {
        for (int i = 0; i < sel->Count(); ++i) {
            const int k = rowIndexOf(sel->GetRange(i).End.Par);
            if (k >= 0)
                chosen.insert(size_t(k));
        }
    }
    // No selected range ended in a row of this table, so the caret's row is used.
    if (chosen.empty()) {
        const int k = rowIndexOf(CaretOf(doc).Par);
        if (k < 0)
            return false;
        chosen.insert(size_t(k));
    }
    // Runs of neighbouring rows, from the last run up.
    std::vector<std::pair<size_t, size_t>> runs;
    // Consecutive indices are joined: rows 1, 2 and 5 become the runs (1, 2) and (5, 5). Each run
    // gets its new rows in one place, not one between each pair of selected rows.
    for (size_t k : chosen) {
        if (!runs.empty() && runs.back().second + 1 == k)
            runs.back().second = k;
        else
            runs.emplace_back(k, k);
    }
    {
        // The flag is held over all the insertions, and the table is normalised once after the
        // scope has closed.
        TFlagScope suspended(doc, {dfTableNormalizeSuspended});
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            TTableInsertRequest& req = TableInsertRequestOf(doc);
            req.Mode = 1;
            // rows still holds the spans from before any insertion. Working from the last run up
            // keeps this paragraph number valid for the runs still to come.
            req.TablePar = rows[it->first].First;
            if (above) {
                // Above, the run's first row is both the model and the row to insert before.
                // Below, the last row is the model, and the new rows go before the row that
                // follows it, or at the table's end when there is none.
                req.TemplateRow = req.NextRow = rows[it->first].Row;
            } else {
                req.TemplateRow = rows[it->second].Row;
                req.NextRow = it->second + 1 < rows.size() ? rows[it->second + 1].Row : nullptr;
            }
            // One row is added for each row of the run, so selecting three neighbouring rows
            // inserts three.
            for (size_t n = it->first; n <= it->second; ++n)
                InsertTableLine(doc);
        }
    }
    return NormalizeTable(doc, rows.front().First);
}

// ---- columns --------------------------------------------------------------------------------------

bool InsertColumns(TDoc& doc, bool left, const TCompoundFragment* fragment, bool checkOnly)
{
    // A given fragment replaces the selection entirely and must hold at least one range.
    // InsertCells passes one fragment per row.
    const TDocPos start = fragment ? fragment->GetRange(0).Start : GetSelStartOrCaret(doc);
    if (!ParInTable(doc, start.Par))
        return false;
    editops::TLease rowsOfSel = fragment ? editops::Lease(SplitFragmentByRows(doc, *fragment)) : RowsOfSelection(doc);
    // With only row-end marks selected there is no cell edge to work from, so x is not computed
    // and the cells are appended at the right end of the rows.
    const bool rowEndOnly = IsRowEndMark(doc, start.Par) || (rowsOfSel && IsCollapsedFragment(rowsOfSel.get())) ||
                            (!rowsOfSel && IsRowEndMark(doc, CaretOf(doc).Par));
    std::vector<TRowSpan> rows;
    // With a fragment only its own row changes, which is what pushes cells aside in InsertCells.
    // Without one every row of the table is considered.
    if (fragment)
        rows.push_back(RowSpanOf(doc, start.Par));
    else
        rows = TableRowSpans(doc, start.Par);

    // The cells of the first selected row: how many and where.
    int n = 1;
    int32_t x = 0;
    if (!rowEndOnly) {
        editops::TLease cells = rowsOfSel ? editops::Lease(CloneCompoundFragment(*rowsOfSel)) : editops::Lease(nullptr);
        if (!cells) {
            TDocRange c;
            GetCellRange(doc, CaretOf(doc).Par, c);
            cells = editops::Lease(NewCompoundFragmentFromRange(c));
        }
        // This is asked before the fragment is split by cells. Whole cells insert as many columns
        // as the first row has selected cells; a caret or partial selection inserts one.
        const bool whole = IsWholeCellsFragment(doc, *cells);
        SplitFragmentByCells(doc, *cells);
        const TRowSpan firstRow = RowSpanOf(doc, cells->GetRange(0).Start.Par);
        int32_t lo = INT32_MAX, hi = INT32_MIN;
        int count = 0;
        for (int i = 0; i < cells->Count(); ++i) {
            const int32_t p = cells->GetRange(i).Start.Par;
            // Only cells of the first selected row count towards n and the outer bounds; ranges in
            // later rows and row-end marks are passed over.
            if (p < firstRow.First || p > firstRow.End || IsRowEndMark(doc, p))
                continue;
            int32_t l, r;
            GetCellBounds(doc, p, l, r);
            lo = std::min(lo, l);
            hi = std::max(hi, r);
            ++count;
        }
        if (count == 0)
            return false;
        n = whole ? count : 1;
        // For a partial selection just the first cell sets the edge, however far the selection
        // reaches.
        if (!whole) {
            int32_t l, r;
            GetCellBounds(doc, cells->GetRange(0).Start.Par, l, r);
            lo = l;
            hi = r;
        }
        x = left ? lo : hi;
    }

    // Which rows receive cells, where, and the new width.
    struct TTarget {
        TRowSpan Row;
        int Index;
    };
    std::vector<TTarget> targets;
    int32_t w = INT32_MAX;
    for (const TRowSpan& r : rows) {
        const TableRowData& d = r.Row->Data();
        const int cnt = CellCountOf(d);
        if (cnt == 0)
            continue;
        if (rowEndOnly) {
            targets.push_back({r, cnt});
            continue;
        }
        int b = -1;
        if (left) {
            // A row with no cell edge at x gets no target and keeps its cells. The width is the
            // narrowest among the cells that do match.
            b = CellStartingAt(d, x);
            if (b >= 0)
                w = std::min(w, d.Cells[b].RightEdge - CellLeft(d, b));
        } else {
            const int e = CellEndingAt(d, x);
            if (e >= 0) {
                b = e + 1;
                w = std::min(w, d.Cells[e].RightEdge - CellLeft(d, e));
            }
        }
        if (b >= 0)
            targets.push_back({r, b});
    }
    // No width was found, as when cells are appended at the row ends, so the last cell of the
    // first row supplies it. The std::max keeps the index at 0 or above for a row without cells.
    if (w == INT32_MAX && !rows.empty()) {
        const TableRowData& d = rows.front().Row->Data();
        const int cnt = std::max(CellCountOf(d), 1);
        w = d.Cells[cnt - 1].RightEdge - CellLeft(d, cnt - 1);
    }
    // Every target is tested before the first change, so a refusal leaves the table untouched. A
    // check-only call stays silent and leaves the message to its caller.
    for (const TTarget& t : targets)
        if (CellCountOf(t.Row.Row->Data()) + n > MaxTableCells) {
            if (!checkOnly)
                ShowInformation(ColumnLimitMessage);
            return false;
        }
    if (checkOnly)
        return true;
    // Having nowhere to insert is not a refusal, so this still returns true.
    if (targets.empty())
        return true;

    std::vector<std::pair<TTableRow*, TableRowData>> changes;
    {
        TFlagScope suspended(doc, {dfTableNormalizeSuspended});
        for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
            const TRowSpan& r = it->Row;
            TableRowData d = r.Row->Data();
            const int cnt = CellCountOf(d);
            const int b = it->Index;
            // Inserting to the left copies the cell that is pushed aside; to the right or at the
            // row's end it copies the cell before the gap.
            const int tmplCell = left && b < cnt ? b : std::max(b - 1, 0);
            const int32_t tmplLast = CellLastPar(doc, CellStartPar(doc, r, tmplCell));
            InsertEmptyCells(doc, CellStartPar(doc, r, b), tmplLast, n);
            // The model is copied by value because its slot may be overwritten by the first new
            // cell.
            const TTableCell model = d.Cells[tmplCell];
            // Going from the last cell down keeps a cell from being overwritten before it has
            // moved. The gap is n cells and n * w twips wide.
            for (int c = cnt - 1; c >= b; --c) {
                d.Cells[c + n] = d.Cells[c];
                d.Cells[c + n].RightEdge += n * w;
            }
            const int32_t before = CellLeft(d, b);
            for (int k = 0; k < n; ++k) {
                d.Cells[b + k] = model;
                d.Cells[b + k].MergeStart = d.Cells[b + k].Merged = 0;
                // With right edges 1000 and 2000, b 1, n 2 and w 1000, the old cell moves to index
                // 3 with edge 4000, and the new ones end at 2000 and 3000.
                d.Cells[b + k].RightEdge = before + (k + 1) * w;
            }
            d.CellCount = cnt + n;
            changes.emplace_back(r.Row, d);
        }
        ApplyRows(doc, changes, rows.front().First);
    }
    NormalizeTable(doc, rows.front().First);
    ResetPostActionSelection(doc);
    return true;
}

bool CanAddColumn(TDoc& doc, int32_t tablePar)
{
    // The first full row ends the loop, so the message appears once at most.
    for (const TRowSpan& r : TableRowSpans(doc, tablePar))
        if (CellCountOf(r.Row->Data()) > MaxTableCells - 1) {
            ShowInformation(ColumnLimitMessage);
            return false;
        }
    return true;
}

// ---- cells ---------------------------------------------------------------------------------------

namespace {

// Ranges of a fragment grouped by their row's first paragraph.
std::map<int32_t, editops::TLease> GroupByRow(TDoc& doc, const TCompoundFragment& f)
{
    std::map<int32_t, editops::TLease> groups;
    for (int i = 0; i < f.Count(); ++i) {
        const TDocRange& r = f.GetRange(i);
        if (!ParInTable(doc, r.Start.Par))
            continue;
        // The row's first paragraph as key puts the groups in document order, which InsertCells
        // uses to walk them from the bottom. Ranges within a group keep the order they had in the
        // fragment.
        const int32_t key = RowSpanOf(doc, r.Start.Par).First;
        auto it = groups.find(key);
        if (it == groups.end())
            groups.emplace(key, editops::Lease(NewCompoundFragmentFromRange(r)));
        else
            it->second->InsertRange(it->second->Count(), r);
    }
    return groups;
}

void InsertCellsDown(TDoc& doc);

} // namespace

void InsertCells(TDoc& doc, bool down)
{
    if (!ParInTable(doc, GetSelStartOrCaret(doc).Par))
        return;
    // Shifting down needs a real cell. On a row-end mark, or with only row ends selected, the
    // request falls through to the sideways insertion even when down is true.
    if (down && !(HasSelection(doc) && IsRowEndOnlySelection(doc)) && !IsRowEndMark(doc, CaretOf(doc).Par)) {
        InsertCellsDown(doc);
        return;
    }
    editops::TLease rows = RowsOfSelection(doc);
    if (!rows) {
        TDocRange cell;
        GetCellRange(doc, CaretOf(doc).Par, cell);
        rows = editops::Lease(NewCompoundFragmentFromRange(cell));
    }
    const int32_t tablePar = GetSelStartOrCaret(doc).Par;
    std::map<int32_t, editops::TLease> groups = GroupByRow(doc, *rows);
    // A dry run over all the rows comes first, so a refusal for one of them leaves none changed.
    // The check itself shows nothing, hence the message here.
    for (auto& g : groups)
        if (!InsertColumns(doc, true, g.second.get(), true)) {
            ShowInformation(ColumnLimitMessage);
            return;
        }
    {
        TFlagScope suspended(doc, {dfTableNormalizeSuspended});
        // From the last row up, so earlier rows keep their places.
        for (auto it = groups.rbegin(); it != groups.rend(); ++it)
            InsertColumns(doc, true, it->second.get(), false);
    }
    NormalizeTable(doc, tablePar);
}

namespace {

// Shift down: the selected cells' contents move down along their columns
// into rows added at the table's end; the cells they leave stay empty.
// Marks: 1 a selected cell, 2 an empty cell to move into, 3 filled in this pass.
void InsertCellsDown(TDoc& doc)
{
    editops::TLease cells = CellsOfSelection(doc);
    std::vector<int32_t> starts;
    std::set<int32_t> rowsInvolved;
    for (int i = 0; i < cells->Count(); ++i) {
        const int32_t p = cells->GetRange(i).Start.Par;
        // Continuations of a merged cell are left out, as are row-end marks, which have no content
        // to move.
        if (!ParInTable(doc, p) || IsRowEndMark(doc, p) || IsMergedCellContinuation(doc, p))
            continue;
        starts.push_back(p);
        rowsInvolved.insert(RowSpanOf(doc, p).First);
    }
    if (starts.empty())
        return;
    const int32_t tablePar = starts.front();
    // The number of different rows touched sets how many rows are added below and how many passes
    // are made.
    const int k = int(rowsInvolved.size());
    {
        TFlagScope suspended(doc, {dfTableNormalizeSuspended});
        std::vector<TRowSpan> rows = TableRowSpans(doc, tablePar);
        const size_t oldRowCount = rows.size();
        // Cells are marked by row and cell index, not by paragraph. Paragraph numbers change with
        // each move, while after the rows are added these indices stay the same.
        std::map<std::pair<size_t, int>, int> marks;
        for (int32_t p : starts)
            for (size_t r = 0; r < rows.size(); ++r)
                if (p >= rows[r].First && p < rows[r].End)
                    marks[{r, GetCellIndex(doc, p)}] = 1;
        for (int i = 0; i < k; ++i) {
            TTableInsertRequest& req = TableInsertRequestOf(doc);
            req.Mode = 1;
            req.TablePar = tablePar;
            // rows is not read again inside this loop, so every added row copies the table's
            // original last row.
            req.TemplateRow = rows.back().Row;
            req.NextRow = nullptr;
            InsertTableLine(doc);
        }
        rows = TableRowSpans(doc, tablePar);
        for (size_t r = oldRowCount; r < rows.size(); ++r)
            for (int c = 0; c < CellCountOf(rows[r].Row->Data()); ++c)
                marks[{r, c}] = 2;
        auto markOf = [&](size_t r, int c) {
            auto it = marks.find({r, c});
            // A cell without a mark counts as 0: occupied and not selected, so a chain runs
            // through it and pushes its content down.
            return it == marks.end() ? 0 : it->second;
        };
        for (int pass = 0; pass < k; ++pass) {
            for (auto& m : marks)
                if (m.second == 3)
                    m.second = 0;
            std::vector<std::pair<size_t, int>> selected;
            for (const auto& m : marks)
                if (m.second == 1)
                    selected.push_back(m.first);
            // From the last row up, the last cell first.
            std::sort(selected.begin(), selected.end(), std::greater<>());
            for (const auto& [r0, c0] : selected) {
                const TableRowData& top = rows[r0].Row->Data();
                // Both edges are copied out here because the moves below change row records and
                // rebuild rows.
                const int32_t l = CellLeft(top, c0), rEdge = top.Cells[c0].RightEdge;
                // The chain lists the cells from the selected one down to the first empty one.
                // Each of them will hand its content to the next.
                std::vector<std::pair<size_t, int>> chain{{r0, c0}};
                bool ends = false;
                for (size_t r = r0 + 1; r < rows.size() && !ends; ++r) {
                    const TableRowData& d = rows[r].Row->Data();
                    int match = -1;
                    for (int c = 0; c < CellCountOf(d) && match < 0; ++c) {
                        const int32_t cl = CellLeft(d, c), cr = d.Cells[c].RightEdge;
                        // A lower cell belongs to the column if either edge agrees, if it covers
                        // the upper cell, or if it begins or ends inside it. For a cell from 1000
                        // to 2000, one from 1500 to 2500 matches, but one from 2000 to 3000 does
                        // not. The leftmost match is taken.
                        if (NearlyEqualTwips(cl, l) || NearlyEqualTwips(cr, rEdge) || (cl < l - 3 && cr > rEdge + 3) ||
                            (cl > l && cl < rEdge) || (cr > l && cr < rEdge))
                            match = c;
                    }
                    // A row with no matching cell, or with only the continuation of a merged one,
                    // is stepped over, and the search goes on below it.
                    if (match < 0 || (d.Cells[match].Merged && !d.Cells[match].MergeStart))
                        continue;
                    chain.emplace_back(r, match);
                    ends = markOf(r, match) == 2;
                }
                // Without an empty cell at the end there is no room, so this cell's content stays
                // where it is.
                if (!ends)
                    continue;
                // Bottom up: the lower cell takes the upper one's content and look.
                for (size_t i = chain.size() - 1; i >= 1; --i) {
                    const auto [ru, cu] = chain[i - 1];
                    const auto [rl, cl] = chain[i];
                    // The starts are looked up again for each link, since the previous move has
                    // shifted paragraph numbers.
                    const int32_t upperFirst = CellStarts(doc, rows[ru])[size_t(cu)];
                    const int32_t upperLast = CellLastPar(doc, upperFirst);
                    const int32_t lowerFirst = CellStarts(doc, rows[rl])[size_t(cl)];
                    const int32_t lowerLast = CellLastPar(doc, lowerFirst);
                    TableRowData d = rows[rl].Row->Data();
                    // The lower cell takes over the upper one's record but keeps its own right
                    // edge, so the geometry of its row does not change.
                    const int32_t keep = d.Cells[cl].RightEdge;
                    d.Cells[cl] = rows[ru].Row->Data().Cells[cu];
                    d.Cells[cl].RightEdge = keep;
                    ApplyRows(doc, {{rows[rl].Row, d}}, tablePar);
                    if (markOf(rl, cl) != 1)
                        marks[{rl, cl}] = 3;
                    {
                        TFlagScope edit(doc, {dfTableStructureEdit});
                        DeleteParagraphs(doc, lowerFirst, lowerLast);
                    }
                    // The empty cell goes in first, so the upper row never lacks a cell when its
                    // content leaves. With the upper cell at 5 to 6 and the lower at 9 to 10,
                    // deleting 9 to 10 and inserting at 5 puts the content at 6 to 7 and its
                    // target at 10.
                    InsertEmptyCellAt(doc, upperFirst, CharFormatAt(doc, upperFirst, 0), doc.Par(upperLast)->Format);
                    marks[{ru, cu}] = 2;
                    // The upper paragraphs moved one down; the lower cell's place is lowerFirst + 1.
                    MoveParagraphBlock(doc, upperFirst + 1, upperLast + 1, lowerFirst + 1);
                    // The spans must be read again before the next link, because the delete,
                    // insert and move changed paragraph numbers.
                    rows = TableRowSpans(doc, tablePar);
                    if (i == 1)
                        break;
                }
            }
        }
    }
    NormalizeTable(doc, tablePar);
    SetPostActionCaret(doc, At(starts.front(), 0));
    ResetPostActionSelection(doc);
}

} // namespace

// ---- deleting ------------------------------------------------------------------------------------

namespace {

// First and last paragraph of cell c of row r of the table at tablePar.
std::pair<int32_t, int32_t> CellPars(TDoc& doc, int32_t tablePar, size_t r, int c)
{
    // The rows are read anew on each call, so the answer holds even just after paragraphs have
    // moved. A row or cell that does not exist gives {-1, -1}.
    const std::vector<TRowSpan> rows = TableRowSpans(doc, tablePar);
    if (r >= rows.size())
        return {-1, -1};
    const std::vector<int32_t> starts = CellStarts(doc, rows[r]);
    if (c < 0 || size_t(c) >= starts.size())
        return {-1, -1};
    return {starts[size_t(c)], CellLastPar(doc, starts[size_t(c)])};
}

size_t RowIndexOf(const std::vector<TRowSpan>& rows, int32_t par)
{
    // The row-end mark counts as part of its row. The number of rows is returned when par lies in
    // none of them.
    for (size_t i = 0; i < rows.size(); ++i)
        if (par >= rows[i].First && par <= rows[i].End)
            return i;
    return rows.size();
}

// Deletes one cell shifting the cells below it up its column.
void DeleteCellShiftingUp(TDoc& doc, int32_t tablePar, const TDocRange& cell)
{
    std::vector<TRowSpan> rows = TableRowSpans(doc, tablePar);
    const size_t r0 = RowIndexOf(rows, cell.Start.Par);
    if (r0 >= rows.size())
        return;
    const int c0 = GetCellIndex(doc, cell.Start.Par);
    const TableRowData& d0 = rows[r0].Row->Data();
    const int32_t l = CellLeft(d0, c0), r = d0.Cells[c0].RightEdge;
    // The first entry is the cell to delete; the rest are the cells below it with the same edges.
    // Rows without such a cell, or with only a merge continuation there, are left out and keep
    // their content.
    std::vector<std::pair<size_t, int>> column{{r0, c0}};
    for (size_t i = r0 + 1; i < rows.size(); ++i) {
        const TableRowData& d = rows[i].Row->Data();
        for (int c = 0; c < CellCountOf(d); ++c)
            if (CellLeft(d, c) == l && NearlyEqualTwips(d.Cells[c].RightEdge, r)) {
                if (!(d.Cells[c].Merged && !d.Cells[c].MergeStart))
                    column.emplace_back(i, c);
                break;
            }
    }
    // The lowest cell moves first. Each one lands directly after the cell above, so the index of
    // the upper cell still finds its own content when its turn comes.
    for (size_t k = column.size() - 1; k >= 1; --k) {
        if (k == column.size() - 1) {
            const auto [first, last] = CellPars(doc, tablePar, column[k].first, column[k].second);
            // The bottom row would end up one cell short, so an empty cell in the same format is
            // put in after its last moving cell.
            InsertEmptyCellAt(doc, last + 1, CharFormatAt(doc, first, 0), doc.Par(last)->Format);
        }
        const auto [first, last] = CellPars(doc, tablePar, column[k].first, column[k].second);
        const auto [aboveFirst, aboveLast] = CellPars(doc, tablePar, column[k - 1].first, column[k - 1].second);
        (void)aboveFirst;
        MoveParagraphBlock(doc, first, last, aboveLast + 1);
    }
    // The cell below has been placed after this one, so r0 and c0 still address the cell to
    // delete. With cells A, B, C in a column, the rows now hold A and B, then C, then the empty
    // cell, and removing A leaves one in each.
    const auto [first, last] = CellPars(doc, tablePar, r0, c0);
    if (column.size() > 1) {
        DeleteParagraphs(doc, first, last);
    } else {
        // Nothing moves up: the cell stays, empty.
        const TDocPos end = At(last, std::max(doc.GetParLength(last) - 1, 0));
        if (!SameDocPos(At(first, 0), end))
            DeleteFragments(doc, nullptr, At(first, 0), dlEndAsGiven, end);
    }
    SetPostActionCaret(doc, At(first, 0));
}

} // namespace

void DeleteTableParts(TDoc& doc, uint8_t kind)
{
    const TDocPos at = GetSelStartOrCaret(doc);
    if (!ParInTable(doc, at.Par) || kind > 3)
        return;
    TDocRange table;
    GetTableRange(doc, at.Par, table);
    // Noted before any deletion, because the closing normalisation needs a paragraph of the table
    // after at may have lost its place.
    const int32_t tableFirst = table.Start.Par;
    {
        // Both flags cover all the deletions below and are dropped before the table is normalised.
        TFlagScope flags(doc, {dfTableNormalizeSuspended, dfTableStructureEdit});
        if (kind == 3) {
            DeleteParagraphs(doc, table.Start.Par, table.End.Par);
            SetPostActionCaret(doc, At(table.Start.Par, 0));
        } else if (kind == 2) {
            std::vector<TRowSpan> spans;
            editops::TLease sel = RowsOfSelection(doc);
            auto add = [&](int32_t par) {
                if (!ParInTable(doc, par))
                    return;
                const TRowSpan s = RowSpanOf(doc, par);
                // Both ends of each range are added, so a row can turn up more than once;
                // comparing First keeps it from being deleted twice.
                if (std::none_of(spans.begin(), spans.end(), [&](const TRowSpan& x) { return x.First == s.First; }))
                    spans.push_back(s);
            };
            if (sel && !IsCollapsedFragment(sel.get())) {
                for (int i = 0; i < sel->Count(); ++i)
                    add(sel->GetRange(i).Start.Par), add(sel->GetRange(i).End.Par);
            } else if (HasSelection(doc)) {
                // The rows fragment is collapsed here although there is a selection, so the rows
                // come from where the selection's own ranges start.
                const TCompoundFragment& s = SelectionRanges(doc);
                for (int i = 0; i < s.Count(); ++i)
                    add(s.GetRange(i).Start.Par);
            } else {
                add(at.Par);
            }
            std::sort(spans.begin(), spans.end(), [](const TRowSpan& a, const TRowSpan& b) { return a.First < b.First; });
            TCompoundFragment* f = NewCompoundFragment();
            f->SetCount(0);
            for (const TRowSpan& s : spans) {
                // The range runs to the start of the paragraph after the row, so the row-end mark
                // goes too. A row from 5 to 8 gives (5, 0) to (9, 0).
                TDocRange r;
                SetDocRange(s.First, 0, s.End + 1, 0, r);
                f->InsertRange(f->Count(), r);
            }
            if (f->Count() > 0) {
                DeleteFragments(doc, f, TDocPos{}, dlEndAsGiven, TDocPos{});
                SetPostActionCaret(doc, At(spans.front().First, 0));
            }
            ReleaseCompoundFragment(f);
        } else {
            editops::TLease cells = CellsOfSelection(doc);
            if (kind == 1) {
                // A merged cell goes with the cells that continue it.
                const int n = cells->Count();
                for (int i = 0; i < n; ++i) {
                    const int32_t p = cells->GetRange(i).Start.Par;
                    std::unique_ptr<TList> below(GetContinuationCells(doc, p));
                    TRowSpan row = RowSpanOf(doc, p);
                    for (int k = 0; below && k < below->Count(); ++k) {
                        // Each entry of the list belongs to the next row down, so row advances
                        // once per entry, starting from the merged cell's own row.
                        row = RowSpanOf(doc, row.End + 1);
                        TDocRange c;
                        GetNextCellRange(doc, row.First, int32_t(below->Int(k)), c);
                        cells->InsertRange(cells->Count(), c);
                    }
                }
                // The appended ranges stand at the end of the fragment. Merging and splitting
                // again follows because the grouping by row below looks only at neighbouring
                // entries.
                MergeFragmentRanges(doc, *cells);
                SplitFragmentByCells(doc, *cells);
            }
            // Whole rows are deleted as rows.
            std::vector<TDocRange> work;
            for (int i = 0; i < cells->Count(); ++i)
                if (ParInTable(doc, cells->GetRange(i).Start.Par) && !IsRowEndMark(doc, cells->GetRange(i).Start.Par))
                    work.push_back(cells->GetRange(i));
            std::vector<TDocRange> merged;
            for (size_t i = 0; i < work.size();) {
                const TRowSpan row = RowSpanOf(doc, work[i].Start.Par);
                size_t j = i;
                while (j < work.size() && work[j].Start.Par >= row.First && work[j].Start.Par < row.End)
                    ++j;
                const size_t inRow = j - i;
                // When as many cells are selected as the row has, they become one range ending on
                // the row-end paragraph. That end is how the loop below recognises a whole row.
                if (row.Row && int(inRow) == int(CellStarts(doc, row).size()))
                    merged.push_back(TDocRange{At(row.First, 0), At(row.End, 1)});
                else
                    merged.insert(merged.end(), work.begin() + long(i), work.begin() + long(j));
                i = j;
            }
            // Deleting from the last range up keeps the paragraph numbers of the earlier ranges
            // valid.
            for (auto it = merged.rbegin(); it != merged.rend(); ++it) {
                const TDocRange& rg = *it;
                const TRowSpan row = RowSpanOf(doc, rg.Start.Par);
                if (rg.Start.Par == row.First && rg.End.Par == row.End) {
                    DeleteParagraphs(doc, row.First, row.End);
                    SetPostActionCaret(doc, At(row.First, 0));
                } else if (kind == 1) {
                    TableRowData d = row.Row->Data();
                    const int c = GetCellIndex(doc, rg.Start.Par);
                    const int n = CellCountOf(d);
                    if (c < n) {
                        // The cells after the deleted one move one place left and back by its
                        // width. With right edges 1000, 2500, 4000, removing cell 1 takes off 1500
                        // and leaves 1000 and 2500.
                        const int32_t width = d.Cells[c].RightEdge - CellLeft(d, c);
                        for (int k = c; k + 1 < n; ++k) {
                            d.Cells[k] = d.Cells[k + 1];
                            d.Cells[k].RightEdge -= width;
                        }
                        d.CellCount = n - 1;
                        // The row record is changed before the paragraphs go, while row.End still
                        // points at the row-end mark.
                        FormatRow(doc, row.Row, row.End, d);
                    }
                    DeleteParagraphs(doc, rg.Start.Par, rg.End.Par);
                    // The clamp keeps the caret within the document if the deletion reached its
                    // last paragraph.
                    SetPostActionCaret(doc, At(std::min(rg.Start.Par, doc.ParCount() - 1), 0));
                } else {
                    DeleteCellShiftingUp(doc, rg.Start.Par, rg);
                }
            }
        }
    }
    // Removing all the rows may have left no table at this place, so that is tested before
    // normalising.
    if (kind != 3 && ParInTable(doc, tableFirst))
        NormalizeTable(doc, tableFirst);
    ResetPostActionSelection(doc);
}
