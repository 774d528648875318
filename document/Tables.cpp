#include "document/Tables.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/UndoRecords.h"
#include "document/TableRows.h"
#include "foundation/Lists.h"

TTableLayoutServices TableLayoutServices;

void NumberTableRowsUpTo(TDoc& doc, int32_t par)
{
    for (int32_t p = 0; p <= par && p < doc.ParCount();) {
        if (!ParInTable(doc, p)) {
            ++p;
            continue;
        }
        TList rows;
        TDocRange table;
        GetTableRows(doc, p, rows, table);
        for (int i = 0; i < rows.Count(); ++i)
            rows.Obj<TTableRow>(i)->RowNumber = i;
        p = std::max(p + 1, table.End.Par + 1);
    }
}

namespace {

struct TSpan {
    int32_t First, Last;
};
struct TTableEntry {
    TDocRange Range;
    std::unique_ptr<TList> Rows;
};
struct TTableCaches {
    std::vector<TTableEntry> Tables;
    std::vector<TSpan> Rows;
    std::vector<TSpan> Cells;
    std::vector<std::pair<TSpan, int32_t>> CellIndexes;
};

// Keyed by the document's serial number, which no other document shares.
std::map<int32_t, TTableCaches>& AllCaches()
{
    static std::map<int32_t, TTableCaches> caches;
    return caches;
}

TTableCaches& Caches(TDoc& doc)
{
    return AllCaches()[doc.Serial];
}

template <class T, class F>
const T* FindRecent(const std::vector<T>& v, int32_t p, F span)
{
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (span(*it).First <= p && p <= span(*it).Last)
            return &*it;
    return nullptr;
}

char16_t LastCharOf(const TDoc& doc, int32_t par)
{
    return doc.Par(par)->LastChar();
}

constexpr int32_t CacheThreshold = 64;

}

bool ParInTable(const TDoc& doc, int32_t par)
{
    return par >= 0 && par < doc.ParCount() && GetParAttr(doc.Par(par)->Format, ppInTable) == 1;
}

bool SameTable(TDoc& doc, int32_t a, int32_t b)
{
    if (!ParInTable(doc, a) || !ParInTable(doc, b))
        return false;
    TDocRange ra, rb;
    GetTableRange(doc, a, ra);
    GetTableRange(doc, b, rb);
    return ra.Start.Par == rb.Start.Par;
}

bool IsRowEndMark(TDoc& doc, int32_t par)
{
    return ParInTable(doc, par) && doc.GetParLength(par) == 1 && LastCharOf(doc, par) == chRowEnd;
}

int32_t GetCellIndex(TDoc& doc, int32_t par)
{
    const TTableCaches& c = Caches(doc);
    if (auto hit = FindRecent(c.CellIndexes, par, [](const auto& e) { return e.first; }))
        return hit->second;
    int32_t count = 0;
    for (int32_t p = par - 1; p >= 0; --p) {
        if (!ParInTable(doc, p))
            break;
        const char16_t ch = LastCharOf(doc, p);
        if (ch == chRowEnd)
            break;
        if (ch == chCellEnd)
            ++count;
    }
    return count;
}

void GetCellRange(TDoc& doc, int32_t par, TDocRange& range)
{
    TTableCaches& c = Caches(doc);
    if (auto hit = FindRecent(c.Cells, par, [](const TSpan& s) { return s; })) {
        SetDocRange(hit->First, 0, hit->Last, doc.GetParLength(hit->Last), range);
        return;
    }
    const int32_t storyFirst = doc.StoryFirstParagraph(doc.StoryOfParagraph(par));
    const int32_t storyLast = doc.StoryLastParagraph(doc.StoryOfParagraph(par));
    int32_t start = par;
    while (start > storyFirst && ParInTable(doc, start - 1) && LastCharOf(doc, start - 1) != chCellEnd &&
           LastCharOf(doc, start - 1) != chRowEnd)
        --start;
    int32_t end = par;
    // Bounded by the story so that a malformed table cannot run off the list.
    while (end < storyLast && LastCharOf(doc, end) != chCellEnd && LastCharOf(doc, end) != chRowEnd)
        ++end;
    SetDocRange(start, 0, end, doc.GetParLength(end), range);
    if (end - start > CacheThreshold) {
        const int32_t index = GetCellIndex(doc, start);
        c.Cells.push_back({start, end});
        c.CellIndexes.push_back({{start, end}, index});
    }
}

void GetNextCellRange(TDoc& doc, int32_t par, int32_t n, TDocRange& range)
{
    GetCellRange(doc, par, range);
    for (int32_t i = 0; i < n && range.End.Par + 1 < doc.ParCount(); ++i)
        GetCellRange(doc, range.End.Par + 1, range);
}

bool InSameCell(TDoc& doc, int32_t p, int32_t q)
{
    TDocRange a, b;
    GetCellRange(doc, p, a);
    GetCellRange(doc, q, b);
    return a.Start.Par == b.Start.Par;
}

bool IsEmptyCellRange(const TDocRange& range)
{
    return range.Start.Par == range.End.Par && range.End.Offset == 1;
}

TDocRange CellRangeOf(TDoc& doc, int32_t par)
{
    TDocRange r;
    GetCellRange(doc, par, r);
    return r;
}

TDocRange RowRangeOf(TDoc& doc, int32_t par)
{
    TDocRange r;
    GetRowRange(doc, par, r);
    return r;
}

void GetRowRange(TDoc& doc, int32_t par, TDocRange& range)
{
    TTableCaches& c = Caches(doc);
    if (auto hit = FindRecent(c.Rows, par, [](const TSpan& s) { return s; })) {
        SetDocRange(hit->First, 0, hit->Last, 1, range);
        return;
    }
    const int32_t storyFirst = doc.StoryFirstParagraph(doc.StoryOfParagraph(par));
    const int32_t storyLast = doc.StoryLastParagraph(doc.StoryOfParagraph(par));
    int32_t start = par;
    while (start > storyFirst && ParInTable(doc, start - 1) && !IsRowEndMark(doc, start - 1))
        --start;
    int32_t end = par;
    while (end < storyLast && !IsRowEndMark(doc, end))
        ++end;
    SetDocRange(start, 0, end, 1, range);
    if (end - start > CacheThreshold)
        c.Rows.push_back({start, end});
}

TTableRow* GetRowData(TDoc& doc, int32_t par)
{
    TDocRange r;
    GetRowRange(doc, par, r);
    const TMemory& content = doc.Par(r.End.Par)->Content;
    if (content.Length() < InlineCodeSize || !TPar::IsCodeAt(content.Data()) ||
        TPar::CodeOf(content.Data()) != icRowEnd)
        return nullptr;
    return TableRowOfHandle(TPar::ArgOf(content.Data()));
}

void GetCellBounds(TDoc& doc, int32_t par, int32_t& left, int32_t& right)
{
    const int32_t i = GetCellIndex(doc, par);
    const TTableRow* row = GetRowData(doc, par);
    if (!row || i >= row->CellCount || i >= MaxTableCells) {
        left = right = NoCellBound;
        return;
    }
    left = i > 0 ? row->Cells[i - 1].RightEdge : row->Left;
    right = row->Cells[i].RightEdge;
}

void GetTableRange(TDoc& doc, int32_t par, TDocRange& range)
{
    TTableCaches& c = Caches(doc);
    if (auto hit = FindRecent(c.Tables, par, [](const TTableEntry& e) { return TSpan{e.Range.Start.Par, e.Range.End.Par}; })) {
        range = hit->Range;
        return;
    }
    const int32_t storyFirst = doc.StoryFirstParagraph(doc.StoryOfParagraph(par));
    const int32_t storyLast = doc.StoryLastParagraph(doc.StoryOfParagraph(par));
    int32_t start = par;
    while (start > storyFirst && ParInTable(doc, start - 1))
        --start;
    int32_t end = par;
    while (end < storyLast && ParInTable(doc, end + 1))
        ++end;
    SetDocRange(start, 0, end, doc.GetParLength(end), range);
    auto rows = std::make_unique<TList>();
    for (int32_t p = start; p <= end; ++p)
        if (IsRowEndMark(doc, p)) {
            const TMemory& content = doc.Par(p)->Content;
            if (TTableRow* row = TableRowOfHandle(TPar::ArgOf(content.Data())))
                rows->Add(row);
        }
    c.Tables.push_back({range, std::move(rows)});
}

void GetTableRows(TDoc& doc, int32_t par, TList& list, TDocRange& range)
{
    GetTableRange(doc, par, range);
    const TTableCaches& c = Caches(doc);
    for (auto it = c.Tables.rbegin(); it != c.Tables.rend(); ++it)
        if (SameDocRange(it->Range, range)) {
            list.Assign(it->Rows.get());
            return;
        }
    list.Clear();
}

void ClearTableCaches(TDoc& doc)
{
    auto& all = AllCaches();
    auto it = all.find(doc.Serial);
    if (it != all.end()) {
        it->second.Tables.clear();
        it->second.Rows.clear();
        it->second.Cells.clear();
        it->second.CellIndexes.clear();
    }
}

void FreeTableCaches(TDoc& doc)
{
    AllCaches().erase(doc.Serial);
}

TTableCacheCounts TableCacheCounts(TDoc& doc)
{
    const TTableCaches& c = Caches(doc);
    return {int(c.Tables.size()), int(c.Rows.size()), int(c.Cells.size()), int(c.CellIndexes.size())};
}

TList* GetTableColumnBoundaries(TDoc& doc, int32_t par, const TList* rows, bool merge)
{
    TList own;
    if (!rows) {
        TDocRange r;
        GetTableRows(doc, par, own, r);
        rows = &own;
    }
    std::vector<std::pair<int32_t, int>> edges;
    const auto add = [&](int32_t v) {
        for (auto& e : edges)
            if (e.first == v) {
                ++e.second;
                return;
            }
        edges.push_back({v, 1});
    };
    for (int i = rows->Count() - 1; i >= 0; --i) {
        const TTableRow* row = rows->Obj<TTableRow>(i);
        add(row->Left);
        const int n = std::min<int>(std::max<int>(row->CellCount, 0), MaxTableCells);
        for (int j = n - 1; j >= 0; --j)
            add(row->Cells[j].RightEdge);
    }
    std::stable_sort(edges.begin(), edges.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (merge) {
        for (int i = int(edges.size()) - 1; i >= 1;) {
            if (NearlyEqualTwips(edges[size_t(i)].first, edges[size_t(i - 1)].first)) {
                if (edges[size_t(i - 1)].second < edges[size_t(i)].second)
                    edges.erase(edges.begin() + (i - 1));
                else
                    edges.erase(edges.begin() + i);
                i -= 2;
            } else {
                --i;
            }
        }
    }
    TList* list = new TList;
    for (const auto& e : edges)
        list->Add(e.first);
    return list;
}

namespace {

// The cell of row whose right edge is within tolerance of x, searching from the last.
int CellAtEdge(const TTableRow& row, int32_t x)
{
    const int n = std::min<int>(std::max<int>(row.CellCount, 0), MaxTableCells);
    for (int j = n - 1; j >= 0; --j)
        if (NearlyEqualTwips(row.Cells[j].RightEdge, x))
            return j;
    return -1;
}

bool LayoutMayAnswer(TDoc& doc, int32_t par, TPlacedCell& cell)
{
    // Layout answers only between operations, undo and redo steps.
    return !doc.Flag(dfPerforming) && !doc.Flag(dfUndoRedoing) && TableLayoutServices.PlacedCell(doc, par, cell);
}

}

bool IsMergedCellContinuation(TDoc& doc, int32_t par)
{
    if (!ParInTable(doc, par))
        return false;
    if (TPlacedCell cell; LayoutMayAnswer(doc, par, cell))
        return cell.Continuation;
    const TTableRow* row = GetRowData(doc, par);
    const int32_t i = GetCellIndex(doc, par);
    if (!row || i >= row->CellCount || i >= MaxTableCells)
        return false;
    return row->Cells[i].Merged == 1 && row->Cells[i].MergeStart == 0;
}

int32_t GetMergedCellOrigin(TDoc& doc, int32_t par)
{
    if (!IsMergedCellContinuation(doc, par))
        return par;
    if (TPlacedCell cell; LayoutMayAnswer(doc, par, cell))
        return cell.MergeOrigin;
    const TTableRow* row = GetRowData(doc, par);
    const int32_t x = row->Cells[GetCellIndex(doc, par)].RightEdge;
    TDocRange table, r;
    GetTableRange(doc, par, table);
    int32_t result = table.Start.Par;
    GetRowRange(doc, par, r);
    while (r.Start.Par > table.Start.Par) {
        GetRowRange(doc, r.Start.Par - 1, r);
        const TTableRow* above = GetRowData(doc, r.Start.Par);
        const int j = above ? CellAtEdge(*above, x) : -1;
        if (j < 0)
            break;
        const TTableCell& cell = above->Cells[j];
        if (cell.Merged == 1 && cell.MergeStart == 1) {
            TDocRange cr;
            GetNextCellRange(doc, r.Start.Par, j, cr);
            result = cr.Start.Par;
            break;
        }
        if (cell.Merged != 1)
            break;
    }
    return result;
}

TList* GetContinuationCells(TDoc& doc, int32_t par)
{
    TList* list = new TList;
    const TTableRow* row = GetRowData(doc, par);
    const int32_t i = GetCellIndex(doc, par);
    if (!row || i >= row->CellCount || i >= MaxTableCells || !(row->Cells[i].MergeStart && row->Cells[i].Merged))
        return list;
    const int32_t x = row->Cells[i].RightEdge;
    TDocRange table, r;
    GetTableRange(doc, par, table);
    GetRowRange(doc, par, r);
    while (r.End.Par < table.End.Par) {
        GetRowRange(doc, r.End.Par + 1, r);
        const TTableRow* below = GetRowData(doc, r.Start.Par);
        const int j = below ? CellAtEdge(*below, x) : -1;
        if (j < 0 || !(below->Cells[j].Merged == 1 && below->Cells[j].MergeStart == 0))
            break;
        list->Add(j);
    }
    return list;
}

// ---- row formatting ---------------------------------------------------------------

TFormatRowsServices FormatRowsServices;

void AlignCellParagraphs(TDoc& doc, int32_t alignment)
{
    TParFormat format;
    SetParFormatUndefined(format);
    SetParAttr(format, ppAlign, alignment);
    if (!HasSelection(doc)) {
        if (!ParInTable(doc, doc.Caret.Par))
            return;
        TDocRange cell{};
        GetCellRange(doc, doc.Caret.Par, cell);
        FormatRowsServices.FormatParagraphs(doc, nullptr, &cell, format);
        return;
    }
    using TFragmentPtr = std::unique_ptr<TCompoundFragment, void (*)(TCompoundFragment*)>;
    TFragmentPtr ranges(CloneCompoundFragment(SelectionOf(doc)), ReleaseCompoundFragment);
    TDocRange bounds{};
    ranges->GetBounds(bounds);
    if (ParInTable(doc, bounds.Start.Par)) {
        TDocRange table{};
        GetTableRange(doc, bounds.Start.Par, table);
        TFragmentPtr ends(nullptr, ReleaseCompoundFragment);
        for (int32_t p = std::max(table.Start.Par, 1); p <= table.End.Par; ++p) {
            if (!IsRowEndMark(doc, p))
                continue;
            TDocRange end{};
            SetDocRange(p - 1, doc.GetParLength(p - 1), p, doc.GetParLength(p), end);
            if (!ends)
                ends.reset(NewCompoundFragmentFromRange(end));
            else
                ends->InsertRange(ends->Count(), end);
        }
        if (ends)
            ranges->Subtract(*ends);
    }
    FormatRowsServices.FormatParagraphs(doc, ranges.get(), nullptr, format);
}

bool FormatRows(TDoc& doc, TFormatRowsRequest& request)
{
    std::unique_ptr<TableRowData[]> data(request.RowData);
    request.RowData = nullptr;
    std::unique_ptr<TList> rows(request.Rows);
    request.Rows = nullptr;
    if (!rows || !data)
        return false;
    if (request.ParAlignment != -1)
        AlignCellParagraphs(doc, request.ParAlignment);

    std::unique_ptr<TList> edges(GetTableColumnBoundaries(doc, request.TablePar, nullptr, true));
    bool changed = false;
    for (int i = 0; i < rows->Count(); ++i) {
        TableRowData& d = data[size_t(i)];
        d.Left = SnapToNearEdge(d.Left, *edges);
        const int n = std::min<int>(std::max<int>(d.CellCount, 0), MaxTableCells);
        for (int j = 0; j < n; ++j)
            d.Cells[j].RightEdge = SnapToNearEdge(d.Cells[j].RightEdge, *edges);
        if (std::memcmp(&d, &rows->Obj<TTableRow>(i)->Data(), sizeof(TableRowData)) != 0)
            changed = true;
    }
    if (!changed)
        return false;
    request.Rows = rows.release();
    request.RowData = data.get();
    PerformFormatRows(doc, request);
    request.RowData = nullptr;
    // The undo unit frees the rows list when it takes it over.
    if (request.Rows) {
        delete request.Rows;
        request.Rows = nullptr;
    }
    if (doc.Flag(dfNormalizeAfterRowFormat))
        FormatRowsServices.NormalizeTable(doc, request.TablePar);
    return true;
}

bool FormatRow(TDoc& doc, TTableRow* row, int32_t par, const TableRowData& data)
{
    TFormatRowsRequest r;
    r.Rows = new TList;
    r.Rows->Add(row);
    r.RowData = new TableRowData[1];
    r.RowData[0] = data;
    r.TablePar = par;
    return FormatRows(doc, r);
}

TCompoundFragment* GetColumnCells(TDoc& doc, const TDocRange& range, int32_t minRow, int32_t x1, int32_t x2,
                                  int32_t maxRow)
{
    TableLayoutServices.EnsureLaidOut(doc, std::min(range.End.Par + 1, doc.ParCount() - 1));
    std::vector<TDocRange> cells;
    int32_t p = range.Start.Par;
    while (p <= range.End.Par && p < doc.ParCount()) {
        TDocRange row;
        GetRowRange(doc, p, row);
        const TTableRow* data = GetRowData(doc, p);
        const bool skip = minRow != INT32_MIN && data && (data->RowNumber < minRow || data->RowNumber > maxRow);
        if (!skip) {
            int32_t q = row.Start.Par;
            while (q <= row.End.Par) {
                TDocRange cell;
                GetCellRange(doc, q, cell);
                int32_t l, r;
                GetCellBounds(doc, q, l, r);
                const bool taken = (SnapDelta(l, x1) >= 0 && SnapDelta(l, x2) < 0) ||
                                   (SnapDelta(r, x1) > 0 && SnapDelta(r, x2) <= 0) ||
                                   (SnapDelta(l, x1) < 0 && SnapDelta(r, x2) > 0) ||
                                   (x1 == NoCellBound && l == NoCellBound);
                if (taken)
                    cells.push_back(cell);
                q = cell.End.Par + 1;
            }
        }
        p = row.End.Par + 1;
    }
    if (cells.empty()) {
        TDocRange empty;
        SetCollapsedDocRange(range.Start.Par, 0, empty);
        cells.push_back(empty);
    }
    TCompoundFragment* f = NewCompoundFragment();
    f->SetCount(int(cells.size()));
    for (size_t i = 0; i < cells.size(); ++i)
        f->GetRange(int(i)) = cells[i];
    return f;
}
