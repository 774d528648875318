// The row records a table drag reads at the press and writes back at the
// release. Kept apart from the window code: the row unit's names clash
// with the controls' names.
#include <algorithm>
#include <cmath>
#include <memory>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "editing/TableOps.h"
#include "foundation/Lists.h"
#include "layout/Box.h"
#include "shell/DocFormDrag.h"

namespace {

// In twips, 1440 to the inch, this is an eighth of an inch. It is more than the floor for scaled
// widths: the section text height and the height of a row made only of continuations use it too.
constexpr int32_t MinCellTwips = 180;

bool IsContinuation(const TTableCell& c)
{
    return c.Merged && !c.MergeStart;
}

// The pointers are copied out of the list and stay owned by the document's row records. Callers
// compare them by address and take an index as the row's place in the table, so the order must be
// that of the table.
std::vector<TTableRow*> TableRowsOf(TDoc& doc, int32_t par)
{
    TList list;
    TDocRange range{};
    GetTableRows(doc, par, list, range);
    std::vector<TTableRow*> rows;
    for (int i = 0; i < list.Count(); ++i)
        rows.push_back(list.Obj<TTableRow>(i));
    return rows;
}

// Which cells of from..to scale: the selected ones of a row's mask, or all
// when none of them is selected.
std::vector<bool> ScaledCells(int n, int from, int to, const std::vector<bool>* mask)
{
    // Cells outside from..to stay true, which does no harm as long as callers read only the range
    // they asked for. A mask must have an entry for each cell of the row.
    std::vector<bool> scaled(size_t(std::max(n, 0)), true);
    if (!mask)
        return scaled;
    bool any = false;
    for (int c = from; c <= to; ++c)
        any = any || (*mask)[size_t(c)];
    if (any)
        for (int c = from; c <= to; ++c)
            scaled[size_t(c)] = (*mask)[size_t(c)];
    return scaled;
}

// The cells of one side of the boundary scale so that the row's ends stay,
// widths rounded cell by cell from the outside in.
void ScaleAcross(TableRowData& r, int l, int rc, int32_t boundary, int32_t moved, const std::vector<bool>* mask)
{
    const int n = CellCountOf(r);
    const int32_t right = n > 0 ? r.Cells[n - 1].RightEdge : r.Left;
    std::vector<int32_t> widths(size_t(std::max(n, 0)));
    // All widths are taken before the first edge moves, because the loops below overwrite the
    // edges these differences are made of.
    for (int c = 0; c < n; ++c)
        widths[size_t(c)] = r.Cells[c].RightEdge - CellLeft(r, c);
    // An unscaled cell keeps its width; a scaled one gets its share of the target. With scaled
    // widths 1000 and 500, sum 1500 and target 1200, the first becomes 1000 * 1200 / 1500 = 800. A
    // sum of zero would divide by zero, so then the widths stay.
    auto scaledWidth = [&](const std::vector<bool>& scaled, int c, int32_t sum, int32_t target) {
        const int32_t w = widths[size_t(c)];
        return scaled[size_t(c)] && sum > 0 ? int32_t(std::lround(double(w) * target / sum)) : w;
    };
    if (l >= 0) {
        const std::vector<bool> scaled = ScaledCells(n, 0, l, mask);
        int32_t sum = 0;
        for (int c = 0; c <= l; ++c)
            sum += scaled[size_t(c)] ? widths[size_t(c)] : 0;
        int32_t edge = r.Left;
        // The sum counts scaled cells only, so the whole change falls on them. For a row from 0
        // with edges 1000 and 1500 and the boundary moved from 1500 to 1200, the first edge
        // becomes 800.
        for (int c = 0; c < l; ++c) {
            edge += scaledWidth(scaled, c, sum, sum + moved - boundary);
            r.Cells[c].RightEdge = edge;
        }
        // The cell at the boundary is not computed but ends exactly at the new place, so it takes
        // up what rounding left over. In the example it runs from 800 to 1200.
        r.Cells[l].RightEdge = moved;
    } else {
        // With no cell to the left, the boundary is the row's own left edge, so the row's start
        // moves.
        r.Left = moved;
    }
    if (rc >= 0) {
        const std::vector<bool> scaled = ScaledCells(n, rc, n - 1, mask);
        int32_t sum = 0;
        for (int c = rc; c < n; ++c)
            sum += scaled[size_t(c)] ? widths[size_t(c)] : 0;
        int32_t edge = right;
        // The right side is laid from the fixed right end inwards, and the last cell's edge is
        // never written. Cells of 600 and 300 ending at 1900, with the boundary moved from 1000 to
        // 1300, have target 600: the last becomes 200, so the edge before it is 1700 and the first
        // keeps 400.
        for (int c = n - 1; c > rc; --c) {
            edge -= scaledWidth(scaled, c, sum, sum - (moved - boundary));
            r.Cells[c - 1].RightEdge = edge;
        }
    }
}

// Ctrl: no scaled cell on the shrinking side falls below the minimum width.
int32_t LimitScaledDelta(const TableRowData& r, int l, int rc, int32_t delta, const std::vector<bool>* mask)
{
    const int n = CellCountOf(r);
    // A negative delta shrinks the cells left of the boundary, a positive one those right of it.
    // At an outer edge of the row there may be none on that side, and the delta then passes
    // unlimited.
    const int from = delta < 0 ? 0 : rc, to = delta < 0 ? l : n - 1;
    if (from < 0 || to < from)
        return delta;
    const std::vector<bool> scaled = ScaledCells(n, from, to, mask);
    int32_t sum = 0, smallest = INT32_MAX;
    for (int c = from; c <= to; ++c) {
        if (!scaled[size_t(c)])
            continue;
        const int32_t w = r.Cells[c].RightEdge - CellLeft(r, c);
        sum += w;
        smallest = std::min(smallest, w);
    }
    // A scaled cell without width cannot shrink, and it would be the divisor below.
    if (smallest <= 0)
        return 0;
    if (smallest == INT32_MAX)
        return delta;
    // Scaled cells shrink in proportion, so the smallest reaches the minimum first. Widths 360 and
    // 720 can go down to a sum of 1080 * 180 / 360 = 540, which leaves room for 540. If the
    // smallest is already below 180 the difference is negative and room becomes 0. The product is
    // taken in 64 bits so that it cannot overflow.
    const int32_t room = std::max<int32_t>(sum - int32_t(int64_t(sum) * MinCellTwips / smallest), 0);
    return delta < 0 ? std::max(delta, -room) : std::min(delta, room);
}

// The rows (indexes into the table's rows) of the vertical merge that the
// continuation cell ending at edge in row k belongs to.
std::vector<size_t> MergeRowsOf(const std::vector<TTableRow*>& all, size_t k, int32_t edge)
{
    // Rows can differ in their number of cells, so the cells of a merge are matched by their right
    // edge, within the tolerance, and not by index.
    auto cellAt = [&](size_t row) -> const TTableCell* {
        const TableRowData& d = all[row]->Data();
        for (int c = 0; c < CellCountOf(d); ++c)
            if (NearlyEqualTwips(d.Cells[c].RightEdge, edge))
                return &d.Cells[c];
        return nullptr;
    };
    std::vector<size_t> out{k};
    // Upwards the walk takes in the cell that starts the merge and ends there; a row with no
    // merged cell at this edge ends it as well.
    for (size_t j = k; j-- > 0;) {
        const TTableCell* c = cellAt(j);
        if (!c || !c->Merged)
            break;
        out.push_back(j);
        if (c->MergeStart)
            break;
    }
    // Downwards only continuations belong to it, since a cell that starts a merge begins the next
    // one. The result is not in table order: row k comes first, then the rows above, then those
    // below.
    for (size_t j = k + 1; j < all.size(); ++j) {
        const TTableCell* c = cellAt(j);
        if (!c || !IsContinuation(*c))
            break;
        out.push_back(j);
    }
    return out;
}

// Whether Shift (mode 1) or Ctrl (mode 2) can move the boundary of these
// rows: every merge continuation on the side that changes must have its
// whole merge among them, and Ctrl over merged cells needs rows of one
// width. Ctrl with a selection the rows do not share alike scales only
// the selected cells of each row (mode 3, masks per row).
bool ModeFits(TDoc& doc, const std::vector<TTableRow*>& rows, const TableRowData* data, int32_t boundary, int& mode,
              int32_t delta, std::vector<std::vector<bool>>& masks)
{
    // The first row decides which table is meant, so rows must not be empty, and a row of another
    // table makes the mode fail.
    const std::vector<TTableRow*> all = TableRowsOf(doc, rows.front()->FirstPar);
    std::vector<bool> inRows(all.size(), false);
    std::vector<size_t> index(rows.size(), 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto at = std::find(all.begin(), all.end(), rows[i]);
        if (at == all.end())
            return false;
        index[i] = size_t(at - all.begin());
        inRows[index[i]] = true;
    }
    bool merged = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TableRowData& d = data[i];
        int l = -1, rc = -1;
        if (FindRowBoundary(d, boundary, l, rc) < 0)
            continue;
        // Mode 1 looks at the cells right of the boundary, which it carries along. Mode 2 looks at
        // the side that shrinks: the right for a positive delta, otherwise the left.
        const bool rightSide = mode == 1 || delta > 0;
        const int from = rightSide ? rc : 0, to = rightSide ? CellCountOf(d) - 1 : l;
        for (int c = std::max(from, 0); from >= 0 && c <= to; ++c) {
            if (!IsContinuation(d.Cells[c]))
                continue;
            merged = true;
            // If a merge covers three rows and only two of them are being changed, its cells would
            // no longer line up, so the mode is refused.
            for (size_t j : MergeRowsOf(all, index[i], d.Cells[c].RightEdge))
                if (!inRows[j])
                    return false;
        }
    }
    if (mode != 2)
        return true;
    if (merged) {
        // The ends are compared exactly here, without the tolerance used for finding boundaries.
        const int32_t left = data[0].Left, end = data[0].Cells[std::max(CellCountOf(data[0]) - 1, 0)].RightEdge;
        for (size_t i = 1; i < rows.size(); ++i)
            if (data[i].Left != left || data[i].Cells[std::max(CellCountOf(data[i]) - 1, 0)].RightEdge != end)
                return false;
    }
    // A selection inside the table: the selected cells of each row.
    if (!HasSelection(doc))
        return true;
    TDocRange bounds{};
    SelectionOf(doc).GetBounds(bounds);
    // A selection that reaches beyond the table picks no cells: mode 2 stays, the masks stay empty
    // and every cell scales.
    if (bounds.Start.Par < all.front()->FirstPar || bounds.End.Par > all.back()->RowEndPar)
        return true;
    masks.assign(rows.size(), {});
    const TCompoundFragment& sel = SelectionOf(doc);
    for (size_t i = 0; i < rows.size(); ++i) {
        masks[i].assign(size_t(CellCountOf(data[i])), false);
        for (int k = 0; k < sel.Count(); ++k) {
            const TDocRange& r = sel.GetRange(k);
            // The row's last paragraph, RowEndPar, is left out because it ends the row and is not
            // in a cell.
            for (int32_t p = std::max(r.Start.Par, rows[i]->FirstPar); p <= std::min(r.End.Par, rows[i]->RowEndPar - 1);
                 ++p) {
                const int32_t c = GetCellIndex(doc, p);
                if (c >= 0 && size_t(c) < masks[i].size())
                    masks[i][size_t(c)] = true;
            }
        }
    }
    // Only masks that differ lead to mode 3. If cell 1 is selected in both of two rows, mode 2
    // stays and all cells scale; cell 1 in one row and cells 1 and 2 in the other give mode 3. A
    // single row has nothing to differ from.
    for (size_t i = 1; i < masks.size(); ++i)
        if (masks[i] != masks[0]) {
            mode = 3;
            return true;
        }
    masks.clear();
    return true;
}

} // namespace

// Returns the boundary's index from 0, the row's left edge, to n, its right end, or -1. In a row
// of three cells the left edge gives cells -1 and 0, the first inner boundary 0 and 1, the right
// end 2 and -1. Test the result and not the cells: a row without cells can match at index 0 with
// both cells -1.
int FindRowBoundary(const TableRowData& row, int32_t boundary, int& leftCell, int& rightCell)
{
    const int n = CellCountOf(row);
    for (int i = 0; i <= n; ++i)
        if (NearlyEqualTwips(CellLeft(row, i), boundary)) {
            leftCell = i - 1;
            rightCell = i < n ? i : -1;
            return i;
        }
    leftCell = rightCell = -1;
    return -1;
}

bool MergeGoesOn(const TBox& box)
{
    // The layout keeps the index of the merge's last row, not a count.
    const auto& cell = static_cast<const TCellBox&>(box);
    // The kind is tested first because the other fields exist only in a cell's box. With
    // MergeLastRow 4, a box in row 2 goes on and one in row 4 does not.
    return box.Kind == bkCell && cell.Row && cell.MergeLastRow > cell.Row->RowNumber;
}

int32_t SectionTextHeight(TDoc& doc, int32_t par)
{
    const TSection* s = PageSetupSectionOf(doc, par);
    if (!s)
        return 15840;
    // The floor holds when the margins use up the page. It also keeps the limit above 1, which the
    // height clamp in CommitBorderRows needs.
    return std::max(s->PageSetup.Height - s->PageSetup.TopMargin - s->PageSetup.BottomMargin, MinCellTwips);
}

void CollectTableRows(TDoc& doc, int32_t tablePar, TBorderRows& out)
{
    out = TBorderRows{};
    for (TTableRow* r : TableRowsOf(doc, tablePar)) {
        // Rows are kept by handle, not by pointer, so that the commit can look them up again and
        // pass over those that are gone.
        out.Rows.push_back(r->Handle);
        out.MaxCells = std::max(out.MaxCells, CellCountOf(r->Data()));
    }
}

bool CollectBorderRows(TDoc& doc, const TBox& box, uint8_t borderKind, TBorderRows& out)
{
    out = TBorderRows{};
    if (box.Kind != bkCell)
        return false;
    const auto& cell = static_cast<const TCellBox&>(box);
    if (!cell.Row)
        return false;
    const int32_t par = cell.CellRange.Start.Par;
    TableLayoutServices.EnsureLaidOut(doc, par);
    const std::vector<TTableRow*> rows = TableRowsOf(doc, par);
    auto at = std::find(rows.begin(), rows.end(), cell.Row);
    if (at == rows.end())
        return false;
    if (borderKind == 7) {
        // A vertical merge's bottom belongs to its last row; a row of
        // continuations only is set through the row above that owns a cell.
        if (MergeGoesOn(cell) && cell.MergeLastRow < int32_t(rows.size()))
            at = rows.begin() + cell.MergeLastRow;
        for (;; --at) {
            const TableRowData& d = (*at)->Data();
            bool owns = false;
            for (int i = 0; i < CellCountOf(d) && !owns; ++i)
                owns = !IsContinuation(d.Cells[i]);
            if (owns || at == rows.begin())
                break;
        }
        // A bottom border changes one row's height, so one handle is enough; the boundary and the
        // edge limits keep their defaults.
        out.Rows.push_back((*at)->Handle);
        return true;
    }
    const TableRowData& own = cell.Row->Data();
    const int index = std::clamp(cell.CellIndex, 0, MaxTableCells - 1);
    // Kind 5 is the cell's right border; the others that get here use its left edge.
    out.Boundary = borderKind == 5 ? own.Cells[index].RightEdge : CellLeft(own, index);
    const bool wholeCells = HasSelection(doc) && IsWholeCellsFragment(doc, SelectionOf(doc));
    auto hasBoundary = [&](const TTableRow* r) {
        int l = -1, rc = -1;
        if (FindRowBoundary(r->Data(), out.Boundary, l, rc) < 0)
            return false;
        // A row whose cell on either side of the boundary continues a merge does not count as
        // having it, and so ends a group.
        return !(l >= 0 && IsContinuation(r->Data().Cells[l])) && !(rc >= 0 && IsContinuation(r->Data().Cells[rc]));
    };
    // With whole cells selected only the selected rows start a group.
    auto startsGroup = [&](const TTableRow* r) {
        if (!wholeCells)
            return true;
        const TCompoundFragment& sel = SelectionOf(doc);
        for (int i = 0; i < sel.Count(); ++i)
            if (sel.GetRange(i).Start.Par <= r->RowEndPar && sel.GetRange(i).End.Par >= r->FirstPar)
                return true;
        return false;
    };
    // Each starting row grows into the unbroken run of rows around it that have the boundary,
    // selected or not. If rows 0, 1, 3 and 4 have it and whole cells are selected in row 3, rows 3
    // and 4 are taken; without such a selection all four are.
    std::vector<bool> taken(rows.size(), false);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (taken[i] || !startsGroup(rows[i]) || !hasBoundary(rows[i]))
            continue;
        size_t a = i, b = i;
        while (a > 0 && hasBoundary(rows[a - 1]))
            --a;
        while (b + 1 < rows.size() && hasBoundary(rows[b + 1]))
            ++b;
        for (size_t k = a; k <= b; ++k)
            taken[k] = true;
    }
    // The limits start wide open and narrow to the tightest row: left neighbours starting at 1000
    // and 1400 give LeftEdge 1400. HasLeft and HasRight tell whether a limit was found at all.
    out.LeftEdge = INT32_MIN;
    out.RightEdge = INT32_MAX;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!taken[i])
            continue;
        out.Rows.push_back(rows[i]->Handle);
        const TableRowData& d = rows[i]->Data();
        int l = -1, r = -1;
        FindRowBoundary(d, out.Boundary, l, r);
        if (l >= 0) {
            out.HasLeft = true;
            out.LeftEdge = std::max(out.LeftEdge, CellLeft(d, l));
        }
        if (r >= 0) {
            out.HasRight = true;
            out.RightEdge = std::min(out.RightEdge, d.Cells[r].RightEdge);
        }
    }
    return !out.Rows.empty();
}

bool CommitBorderRows(TDoc& doc, const std::vector<int32_t>& handles, const TBorderChange& c)
{
    std::vector<TTableRow*> rows;
    for (int32_t h : handles)
        if (TTableRow* r = TableRowOfHandle(h))
            rows.push_back(r);
    if (rows.empty())
        return false;
    // All changes are made on copies. The rows themselves change only through the operation at the
    // end, which gets the copies in the same order as the rows.
    std::unique_ptr<TableRowData[]> data(new TableRowData[rows.size()]);
    for (size_t i = 0; i < rows.size(); ++i)
        data[i] = rows[i]->Data();
    const int32_t firstPar = rows.front()->FirstPar;
    if (c.Kind == 2 && c.BorderKind == 7) {
        TableRowData& r = data[0];
        // A height of 0 stands for a row with no height set, so a drag never produces it.
        int32_t height = std::max(c.NewHeight, 1);
        bool allContinue = CellCountOf(r) > 0;
        for (int i = 0; i < CellCountOf(r); ++i)
            allContinue = allContinue && IsContinuation(r.Cells[i]);
        // A row made only of continuations is not shrunk below the minimum: from 400, a drag to
        // 100 gives 180.
        if (allContinue && height < std::abs(r.Height))
            height = std::max(height, MinCellTwips);
        // The sign of the height is kept: -300 dragged to 420 becomes -420. A row with no height
        // gets one only when dragged down; dragged up it stays at 0.
        if (r.Height < 0)
            r.Height = -height;
        else if (r.Height > 0 || c.Down)
            r.Height = height;
    } else if (c.Kind == 2) {
        int32_t delta = c.NewBoundary - c.Boundary;
        int mode = c.Mode;
        std::vector<std::vector<bool>> masks;
        // A mode the rows cannot follow becomes the plain move, silently.
        if (mode != 0 && !ModeFits(doc, rows, data.get(), c.Boundary, mode, delta, masks))
            mode = 0;
        auto maskOf = [&](size_t i) { return mode == 3 ? &masks[i] : nullptr; };
        // The plain move is held between Low and High: boundary 2000 with delta -700 and Low 1500
        // leaves -500. Mode 1 takes its delta as it comes.
        if (mode == 0)
            delta = std::clamp(c.Boundary + delta, c.Low, c.High) - c.Boundary;
        else if (mode >= 2)
            for (size_t i = 0; i < rows.size(); ++i) {
                int l = -1, rc = -1;
                if (FindRowBoundary(data[i], c.Boundary, l, rc) >= 0)
                    delta = LimitScaledDelta(data[i], l, rc, delta, maskOf(i));
            }
        for (size_t i = 0; i < rows.size(); ++i) {
            TableRowData& r = data[i];
            int l = -1, rc = -1;
            if (FindRowBoundary(r, c.Boundary, l, rc) < 0)
                continue;
            if (mode >= 2) {
                ScaleAcross(r, l, rc, c.Boundary, c.Boundary + delta, maskOf(i));
                continue;
            }
            // Moving one edge widens one neighbour and narrows the other. With edges 1000, 2000,
            // 3000 and delta 200 at the first, mode 0 gives 1200, 2000, 3000 and mode 1 gives
            // 1200, 2200, 3200.
            if (l >= 0)
                r.Cells[l].RightEdge += delta;
            else
                r.Left += delta;
            // Shift: the cells to the right keep their widths.
            if (mode == 1)
                for (int k = rc; rc >= 0 && k < CellCountOf(r); ++k)
                    r.Cells[k].RightEdge += delta;
        }
    } else if (c.Kind == 0) {
        for (size_t i = 0; i < rows.size(); ++i) {
            // Edges are positions and not widths, so moving the table means moving the left edge
            // and every right edge alike.
            data[i].Left += c.Shift;
            for (int k = 0; k < CellCountOf(data[i]); ++k)
                data[i].Cells[k].RightEdge += c.Shift;
        }
    } else {
        int32_t l = INT32_MAX;
        for (size_t i = 0; i < rows.size(); ++i)
            l = std::min(l, data[i].Left);
        const int32_t limit = SectionTextHeight(doc, firstPar);
        // Scaling is about the leftmost row start, which stays put: with l 100 and factor 1.5, an
        // edge at 1100 goes to 1600. Positions are rounded, not widths, so edges equal in several
        // rows stay equal.
        auto scale = [&](int32_t v) { return l + int32_t(std::lround((v - l) * c.XFactor)); };
        for (size_t i = 0; i < rows.size(); ++i) {
            TableRowData& r = data[i];
            r.Left = scale(r.Left);
            for (int k = 0; k < CellCountOf(r); ++k)
                r.Cells[k].RightEdge = scale(r.Cells[k].RightEdge);
            if (r.Height == 0)
                continue;
            // A row cut by page breaks sets the height of each of its pieces.
            double laid = std::abs(r.Height);
            // The height as laid out, where known, replaces the stored one: 900 over 3 pieces is
            // 300, and a factor of 1.2 makes it 360. The sign still comes from the stored height.
            for (const TRowPieces& h : c.Heights)
                if (h.Row == rows[i] && h.Pieces > 0)
                    laid = double(h.Height) / h.Pieces;
            const int32_t h = std::clamp<int32_t>(int32_t(std::lround(laid * c.YFactor)), 1, limit);
            r.Height = r.Height < 0 ? -h : h;
        }
    }
    TFormatRowsRequest request;
    request.Rows = new TList;
    for (TTableRow* r : rows)
        request.Rows->Add(r);
    // From here the array is no longer freed by its smart pointer, so an early return before the
    // deletes below would leak it if the operation had not taken it.
    request.RowData = data.release();
    request.TablePar = firstPar;
    // Whether anything was done is read from the document's last operation id, which the caller
    // gets as true or false.
    const uint32_t before = GetLastOperationId(&doc);
    PerformOperation(&doc, TSetTablePropertiesArgs{.Request = &request});
    // The operation takes both; left over only when it did not run.
    delete[] request.RowData;
    delete request.Rows;
    return GetLastOperationId(&doc) != before;
}

void InsertTableMarkerLine(TDoc& doc, uint8_t kind, int32_t tablePar, TTableRow* row, int32_t x)
{
    if (kind == 2 && !CanAddColumn(doc, tablePar))
        return;
    TTableInsertRequest& req = TableInsertRequestOf(doc);
    // The request belongs to the document and is how the operation, which gets only the document,
    // learns what to insert. It is cleared first so that nothing of an earlier insert remains.
    req = TTableInsertRequest{};
    req.Mode = kind;
    req.TablePar = tablePar;
    req.X = x;
    if (kind == 1) {
        const std::vector<TTableRow*> rows = TableRowsOf(doc, tablePar);
        if (rows.empty())
            return;
        req.NextRow = row;
        auto at = std::find(rows.begin(), rows.end(), row);
        // A new row copies the row above it; at the top, the first row.
        req.TemplateRow = at == rows.end() ? rows.back() : at == rows.begin() ? *at : *(at - 1);
    }
    RunOperation(&doc, opApplyTableDrag);
}
