#include "document/TableSelection.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "foundation/Lists.h"

namespace {

TDocPos ParEnd(TDoc& doc, int32_t par)
{
    return DocPosAt(par, doc.GetParLength(par));
}

TDocRange Range(const TDocPos& a, const TDocPos& b)
{
    TDocRange r;
    SetDocRangeFromPos(a, b, r);
    return r;
}

void SetRanges(TCompoundFragment& f, const std::vector<TDocRange>& ranges)
{
    f.SetCount(int(ranges.size()));
    for (size_t i = 0; i < ranges.size(); ++i)
        f.GetRange(int(i)) = ranges[i];
}

// Splits one range at the rows it crosses; pieces come out in document order.
void SplitRangeByRows(TDoc& doc, TDocRange r, std::vector<TDocRange>& out)
{
    if (r.Start.Par == r.End.Par && r.End.Offset < doc.GetParLength(r.End.Par)) {
        out.push_back(r);
        return;
    }
    std::vector<TDocRange> pieces; // last piece first
    for (;;) {
        if (!ParInTable(doc, r.End.Par)) {
            // Text after a table stays one piece; only the part inside is cut.
            int32_t t = r.End.Par;
            while (t >= r.Start.Par && !ParInTable(doc, t))
                --t;
            if (t < r.Start.Par) {
                pieces.push_back(r);
                break;
            }
            pieces.push_back(Range(DocPosAt(t + 1, 0), r.End));
            r.End = ParEnd(doc, t);
        }
        const TDocRange row = RowRangeOf(doc, r.End.Par);
        if (CompareDocPos(r.Start, row.Start) < 0) {
            TDocPos e = r.End;
            if (e.Par == row.End.Par)
                e = ParEnd(doc, row.End.Par - 1);
            pieces.push_back(Range(row.Start, e));
            r.End = ParEnd(doc, row.Start.Par - 1);
            continue;
        }
        if (r.End.Par == row.End.Par && IsRowEndMark(doc, row.End.Par)) {
            if (r.Start.Par == row.End.Par)
                SetCollapsedDocRange(row.End.Par, 0, r);
            else
                r.End = ParEnd(doc, row.End.Par - 1);
        }
        pieces.push_back(r);
        break;
    }
    out.insert(out.end(), pieces.rbegin(), pieces.rend());
}

bool IsContinuation(TDoc& doc, int32_t par)
{
    return ParInTable(doc, par) && !IsRowEndMark(doc, par) && IsMergedCellContinuation(doc, par);
}

const TTableCell* CellRecord(TDoc& doc, int32_t par, const TTableRow** rowOut = nullptr)
{
    const TTableRow* row = GetRowData(doc, par);
    const int32_t i = GetCellIndex(doc, par);
    if (rowOut)
        *rowOut = row;
    if (!row || i < 0 || i >= row->CellCount || i >= MaxTableCells)
        return nullptr;
    return &row->Cells[i];
}

bool IsMergeStart(TDoc& doc, int32_t par)
{
    const TTableCell* c = CellRecord(doc, par);
    return c && c->MergeStart && c->Merged;
}

int32_t CellLeftEdge(const TTableRow& row, int i)
{
    return i > 0 ? row.Cells[i - 1].RightEdge : row.Left;
}

int32_t RowCellCount(TDoc& doc, int32_t par)
{
    const TTableRow* row = GetRowData(doc, par);
    return row ? row->CellCount : 0;
}

// The cells of a range, walked cell by cell: first paragraph of each.
template <class F>
void ForEachCell(TDoc& doc, const TDocRange& r, F&& f)
{
    int32_t p = r.Start.Par;
    while (p <= r.End.Par && p < doc.ParCount()) {
        if (!ParInTable(doc, p)) {
            ++p;
            continue;
        }
        const TDocRange cell = CellRangeOf(doc, p);
        f(cell);
        p = cell.End.Par + 1;
    }
}

int RangeCellCount(TDoc& doc, const TDocRange& r)
{
    int n = 0;
    ForEachCell(doc, r, [&](const TDocRange& cell) {
        if (!IsRowEndMark(doc, cell.Start.Par))
            ++n;
    });
    return n;
}

bool IsCollapsed(const TCompoundFragment& f)
{
    return IsCollapsedFragment(&f);
}

} // namespace

void EnsureTableRowNumbers(TDoc& doc, int32_t tablePar)
{
    TDocRange table;
    GetTableRange(doc, tablePar, table);
    TableLayoutServices.EnsureLaidOut(doc, std::min(table.End.Par + 1, doc.ParCount() - 1));
}

TCompoundFragment* SplitFragmentByRows(TDoc& doc, const TCompoundFragment& f)
{
    TFragmentLease copy(CloneCompoundFragment(f));
    MergeFragmentRanges(doc, *copy.F);
    std::vector<TDocRange> out;
    for (int i = 0; i < copy.F->Count(); ++i)
        SplitRangeByRows(doc, copy.F->GetRange(i), out);
    SetRanges(*copy.F, out);
    copy.F->Normalize();
    return copy.Take();
}

void SplitFragmentByCells(TDoc& doc, TCompoundFragment& f)
{
    for (int i = f.Count() - 1; i >= 0; --i) {
        TDocRange r = f.GetRange(i);
        if (!ParInTable(doc, r.Start.Par) || !ParInTable(doc, r.End.Par))
            continue;
        if (i > 0 && ParInTable(doc, f.GetRange(i - 1).Start.Par) &&
            InSameCell(doc, f.GetRange(i - 1).Start.Par, r.Start.Par)) {
            f.GetRange(i - 1).End = r.End;
            f.DeleteRange(i);
            continue;
        }
        const TDocRange startCell = CellRangeOf(doc, r.Start.Par);
        r.Start = startCell.Start;
        std::vector<TDocRange> split; // cells after the first, last first
        for (;;) {
            const TDocRange endCell = CellRangeOf(doc, r.End.Par);
            r.End = endCell.End;
            if (endCell.Start.Par <= startCell.Start.Par)
                break;
            split.push_back(endCell);
            r.End = ParEnd(doc, endCell.Start.Par - 1);
        }
        f.GetRange(i) = r;
        for (const TDocRange& c : split)
            f.InsertRange(i + 1, c);
    }
}

void GetTableRowsAtSelection(TDoc& doc, TList& list, TDocRange& range)
{
    const int32_t par = HasSelection(doc) ? SelectionOf(doc).GetRange(0).Start.Par : doc.Caret.Par;
    GetTableRows(doc, par, list, range);
}

TList* GetSelectedCellStarts(TDoc& doc)
{
    auto* list = new TList;
    if (!HasSelection(doc)) {
        if (ParInTable(doc, doc.Caret.Par) && !IsRowEndMark(doc, doc.Caret.Par))
            list->Add(CellRangeOf(doc, doc.Caret.Par).Start.Par);
        return list;
    }
    TFragmentLease rows(SplitFragmentByRows(doc, SelectionOf(doc)));
    if (IsCollapsed(*rows.F))
        return list;
    for (int i = 0; i < rows.F->Count(); ++i)
        ForEachCell(doc, rows.F->GetRange(i), [&](const TDocRange& cell) {
            if (!IsRowEndMark(doc, cell.Start.Par) && !list->Contains(cell.Start.Par))
                list->Add(cell.Start.Par);
        });
    return list;
}

uint8_t GetTableSelectionKind(TDoc& doc)
{
    if (!IsSelectionInOneTable(doc))
        return tskNone;
    TList rows;
    TDocRange table;
    if (!HasSelection(doc)) {
        if (!ParInTable(doc, doc.Caret.Par) || RowCellCount(doc, doc.Caret.Par) != 1)
            return tskNone;
        GetTableRows(doc, doc.Caret.Par, rows, table);
        return rows.Count() == 1 ? tskTable : tskRows;
    }
    TCompoundFragment& sel = SelectionOf(doc);
    TFragmentLease s(SplitFragmentByRows(doc, sel));
    GetTableRowsAtSelection(doc, rows, table);
    if (IsCollapsed(*s.F))
        return sel.Count() == rows.Count() ? tskTable : tskRows;

    // Merged cells count as selected with the cell they continue.
    {
        TFragmentLease wide(CloneCompoundFragment(sel));
        bool widened = false;
        for (int i = 0; i < wide.F->Count(); ++i) {
            TDocRange& r = wide.F->GetRange(i);
            if (!ParInTable(doc, r.End.Par) || !SameDocPos(r.End, CellRangeOf(doc, r.End.Par).End))
                continue;
            const TDocRange row = RowRangeOf(doc, r.Start.Par);
            int32_t p = CellRangeOf(doc, r.Start.Par).Start.Par;
            while (p > row.Start.Par && IsContinuation(doc, p - 1)) {
                p = CellRangeOf(doc, p - 1).Start.Par;
                r.Start = DocPosAt(p, 0);
                widened = true;
            }
            const TDocRange endRow = RowRangeOf(doc, r.End.Par);
            int32_t q = r.End.Par;
            while (q + 1 < endRow.End.Par && IsContinuation(doc, q + 1)) {
                q = CellRangeOf(doc, q + 1).End.Par;
                r.End = ParEnd(doc, q);
                widened = true;
            }
        }
        if (widened) {
            ReleaseCompoundFragment(s.Take());
            s.F = SplitFragmentByRows(doc, *wide.F);
            MergeFragmentRanges(doc, *s.F);
        }
    }
    EnsureTableRowNumbers(doc, table.Start.Par);

    const TCompoundFragment& S = *s.F;
    bool wholeRows = true;
    std::vector<int32_t> distinct;
    for (int i = 0; i < S.Count() && wholeRows; ++i) {
        const TDocRange& r = S.GetRange(i);
        const TDocRange row = RowRangeOf(doc, r.Start.Par);
        wholeRows = SameDocPos(r.Start, row.Start) && SameDocPos(r.End, ParEnd(doc, row.End.Par - 1));
        if (std::find(distinct.begin(), distinct.end(), row.Start.Par) == distinct.end())
            distinct.push_back(row.Start.Par);
    }
    if (wholeRows)
        return int(distinct.size()) == rows.Count() ? tskTable : tskRows;

    // The block is looked for within the selected rows: over the whole table
    // a block of some rows could never equal the selection.
    const int32_t firstRow = RowRangeOf(doc, S.GetRange(0).Start.Par).Start.Par;
    TDocRange bounds;
    SetDocRangeFromPos(S.GetRange(0).Start, S.GetRange(S.Count() - 1).End, bounds);
    TCompoundFragment* block = nullptr;
    for (int i = 0; i < S.Count(); ++i) {
        const TDocRange& r = S.GetRange(i);
        if (RowRangeOf(doc, r.Start.Par).Start.Par != firstRow)
            break;
        if (block && block->IndexOfContainingRange(r) >= 0)
            continue;
        int32_t x1, dummy, x2;
        GetCellBounds(doc, r.Start.Par, x1, dummy);
        GetCellBounds(doc, r.End.Par, dummy, x2);
        ReleaseCompoundFragment(block);
        block = GetColumnCells(doc, bounds, 0, x1, x2, rows.Count() - 1);
        MergeFragmentRanges(doc, *block);
    }
    TFragmentLease blockLease(block);
    if (block && block->SameRanges(S))
        return tskBlock;
    const TDocPos first = S.GetRange(0).Start;
    const TDocPos last = S.GetRange(S.Count() - 1).End;
    if (IsWholeCellsFragment(doc, S) && InSameCell(doc, first.Par, last.Par) && RowCellCount(doc, first.Par) == 1)
        return tskRows;
    return tskNone;
}

void CanMergeCells(TDoc& doc, TMergeCheck& check)
{
    check.Possible = 0;
    check.Reason = mrNotMultipleCells;
    if (!HasSelection(doc) || !IsSelectionInOneTable(doc))
        return;
    TFragmentLease s(SplitFragmentByRows(doc, SelectionOf(doc)));
    const TCompoundFragment& S = *s.F;
    if (IsCollapsed(S)) {
        check.Reason = mrRowEndsOnly;
        return;
    }
    const int32_t firstCell = CellRangeOf(doc, S.GetRange(0).Start.Par).Start.Par;
    bool oneCell = true;
    for (int i = 0; i < S.Count() && oneCell; ++i)
        oneCell = CellRangeOf(doc, S.GetRange(i).Start.Par).Start.Par == firstCell &&
                  CellRangeOf(doc, S.GetRange(i).End.Par).Start.Par == firstCell;
    if (oneCell)
        return;

    check.Reason = mrCannotMerge;
    check.Possible = 1;
    EnsureTableRowNumbers(doc, firstCell);
    std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> rows;
    bool failed = false;
    const auto record = [&](int32_t rowNumber, int32_t left, int32_t right) {
        if (!rows.empty() && rowNumber > rows.rbegin()->first + 1) {
            failed = true;
            return;
        }
        auto& v = rows[rowNumber];
        auto at = std::find_if(v.begin(), v.end(), [&](const auto& e) { return e.first > left; });
        v.insert(at, {left, right});
    };
    for (int i = 0; i < S.Count() && !failed; ++i)
        ForEachCell(doc, S.GetRange(i), [&](const TDocRange& cell) {
            const int32_t p = cell.Start.Par;
            if (failed || IsRowEndMark(doc, p) || IsMergedCellContinuation(doc, p))
                return;
            int32_t l, r;
            GetCellBounds(doc, p, l, r);
            const TTableRow* row = GetRowData(doc, p);
            const int32_t number = row ? row->RowNumber : 0;
            record(number, l, r);
            if (IsMergeStart(doc, p)) {
                std::unique_ptr<TList> below(GetContinuationCells(doc, p));
                for (int k = 1; k <= below->Count() && !failed; ++k)
                    record(number + k, l, r);
            }
        });
    if (failed || rows.empty()) {
        check.Possible = 0;
        return;
    }
    for (const auto& [number, v] : rows)
        for (size_t k = 1; k < v.size(); ++k)
            if (v[k].first != v[k - 1].second) {
                check.Possible = 0;
                return;
            }
    check.FirstRow = rows.begin()->first;
    check.LastRow = rows.rbegin()->first;
    check.BlockLeft = rows.begin()->second.front().first;
    check.BlockRight = rows.begin()->second.back().second;
    for (const auto& [number, v] : rows)
        if (v.front().first != check.BlockLeft || v.back().second != check.BlockRight) {
            check.Possible = 0;
            return;
        }
}

bool SameColumnSpan(const TTableRow& a, int firstA, int lastA, const TTableRow& b, int firstB, int lastB)
{
    if (lastA - firstA != lastB - firstB || firstA < 0 || firstB < 0 || lastA >= MaxTableCells ||
        lastB >= MaxTableCells)
        return false;
    for (int k = 0; k <= lastA - firstA; ++k)
        if (a.Cells[lastA - k].RightEdge != b.Cells[lastB - k].RightEdge)
            return false;
    return CellLeftEdge(a, firstA) == CellLeftEdge(b, firstB);
}

TCompoundFragment* GetMergeBlock(TDoc& doc, const TDocRange& tableRange)
{
    TFragmentLease s(SplitFragmentByRows(doc, SelectionOf(doc)));
    TCompoundFragment& S = *s.F;
    if (IsCollapsed(S))
        return s.Take();
    const auto fail = [&]() {
        S.Reset();
        return s.Take();
    };
    for (int i = 0; i < S.Count(); ++i) {
        const TDocRange& r = S.GetRange(i);
        if (!ParInTable(doc, r.Start.Par) || !ParInTable(doc, r.End.Par) ||
            !SameDocPos(r.Start, CellRangeOf(doc, r.Start.Par).Start) ||
            !SameDocPos(r.End, CellRangeOf(doc, r.End.Par).End))
            return fail();
    }
    for (int i = S.Count() - 1; i >= 1; --i) {
        TDocRange& r = S.GetRange(i);
        const TDocRange& prev = S.GetRange(i - 1);
        int32_t p = r.Start.Par - 1;
        while (p > prev.End.Par && IsContinuation(doc, p))
            --p;
        if (p < r.Start.Par - 1 && p == prev.End.Par && prev.End.Offset == doc.GetParLength(p))
            r.Start = prev.Start;
    }
    MergeFragmentRanges(doc, S);

    bool multiCell = false, hasMergeStart = false;
    std::vector<TDocRange> added;
    for (int i = 0; i < S.Count(); ++i) {
        const TDocRange r = S.GetRange(i);
        if (RangeCellCount(doc, r) > 1)
            multiCell = true;
        ForEachCell(doc, r, [&](const TDocRange& cell) {
            if (IsRowEndMark(doc, cell.Start.Par) || !IsMergeStart(doc, cell.Start.Par))
                return;
            hasMergeStart = true;
            std::unique_ptr<TList> below(GetContinuationCells(doc, cell.Start.Par));
            TDocRange row = RowRangeOf(doc, cell.Start.Par);
            for (int k = 0; k < below->Count() && row.End.Par < tableRange.End.Par; ++k) {
                row = RowRangeOf(doc, row.End.Par + 1);
                TDocRange c;
                GetNextCellRange(doc, row.Start.Par, int32_t(below->Int(k)), c);
                added.push_back(c);
            }
        });
    }
    for (const TDocRange& c : added)
        S.InsertRange(S.Count(), c);
    MergeFragmentRanges(doc, S);
    if (!multiCell)
        return fail();

    for (int i = 1; i < S.Count(); ++i)
        if (RowRangeOf(doc, S.GetRange(i).Start.Par).Start.Par !=
            RowRangeOf(doc, S.GetRange(i - 1).End.Par).End.Par + 1)
            return fail();
    bool continuationFirst = false;
    ForEachCell(doc, S.GetRange(0), [&](const TDocRange& cell) {
        if (IsContinuation(doc, cell.Start.Par))
            continuationFirst = true;
    });
    if (continuationFirst)
        return fail();
    if (hasMergeStart && S.Count() > 1) {
        const TDocRange& f = S.GetRange(0);
        const TTableRow* rowA = GetRowData(doc, f.Start.Par);
        for (int i = 1; i < S.Count(); ++i) {
            const TDocRange& r = S.GetRange(i);
            const TTableRow* rowB = GetRowData(doc, r.Start.Par);
            if (!rowA || !rowB ||
                !SameColumnSpan(*rowA, GetCellIndex(doc, f.Start.Par), GetCellIndex(doc, f.End.Par), *rowB,
                                GetCellIndex(doc, r.Start.Par), GetCellIndex(doc, r.End.Par)))
                return fail();
        }
    }
    return s.Take();
}
