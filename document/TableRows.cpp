#include "document/TableRows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Handles.h"
#include "document/Par.h"
#include "foundation/Lists.h"
#include "platform/WinBase.h"

TTableRow::TTableRow() : TableRowData{}
{
    Handle = NewObjectHandle(this, hkTableRow);
}

TTableRow::~TTableRow()
{
    FreeObjectHandle(Handle);
}

TTableRow* TableRowOfHandle(int32_t handle)
{
    return HandleTo<TTableRow>(handle, hkTableRow);
}

void ResetBorder(TBorder& border)
{
    std::memset(&border, 0, sizeof(border));
    border.Style = bsNone;
    border.Color = int32_t(0xFF000000u);
    border.Spacing = DefaultBorderSpacing;
}

void InitTableCell(TTableCell& cell)
{
    std::memset(&cell, 0, sizeof(cell));
    cell.RightEdge = EdgeUnset;
    cell.PaddingLeft = cell.PaddingTop = cell.PaddingRight = cell.PaddingBottom = PropUndefined;
    for (TBorder& b : cell.Borders)
        ResetBorder(b);
    cell.Shading = int32_t(0xFF000000u);
    cell.PatternColor = PropUndefined;
}

void InitTableRowData(TableRowData& data, int32_t cellCount)
{
    std::memset(&data, 0, sizeof(data));
    for (TBorder& b : data.RowBorders)
        ResetBorder(b);
    data.Shading = int32_t(0xFF000000u);
    data.PatternColor = PropUndefined;
    data.ShadingPercent = PropUndefined;
    data.CellCount = cellCount < 1 ? 1 : cellCount > MaxTableCells ? MaxTableCells : cellCount;
    for (TTableCell& c : data.Cells)
        InitTableCell(c);
}

void CopyTableCellFormat(const TTableCell& source, TTableCell& dest)
{
    std::memcpy(dest.Borders, source.Borders, sizeof(dest.Borders));
}

int CellCountOf(const TableRowData& data)
{
    return std::clamp<int>(data.CellCount, 0, MaxTableCells);
}

int32_t CellLeft(const TableRowData& data, int i)
{
    return i <= 0 ? data.Left : data.Cells[std::min(i, MaxTableCells) - 1].RightEdge;
}

int32_t SnapDelta(int32_t a, int32_t b)
{
    const int64_t d = int64_t(a) - b;
    return d > 3 || d < -3 ? int32_t(d) : 0;
}

bool NearlyEqualTwips(int32_t a, int32_t b)
{
    return std::llabs(int64_t(a) - b) < 4;
}

int32_t SnapToNearEdge(int32_t x, const TList& edges)
{
    for (int i = edges.Count() - 1; i >= 0; --i)
        if (NearlyEqualTwips(x, int32_t(edges.Int(i))))
            return int32_t(edges.Int(i));
    return x;
}

namespace {

int32_t ScaleAbout(int32_t value, int32_t origin, double factor)
{
    // Halves to even: the default rounding mode.
    const double v = double(origin) + std::nearbyint((double(value) - origin) * factor);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

int32_t ScaledIfMoved(int32_t value, int32_t origin, double factor)
{
    const int32_t n = ScaleAbout(value, origin, factor);
    return NearlyEqualTwips(n, value) ? value : n;
}

}

void RespaceRows(TList& rows, int32_t width, bool keepWidths)
{
    const int count = rows.Count();
    for (int i = count - 1; i >= 0; --i) {
        TTableRow* row = rows.Obj<TTableRow>(i);
        const int n = row->CellCount < 1 ? 1 : row->CellCount > MaxTableCells ? MaxTableCells : row->CellCount;
        bool unset = false;
        for (int j = 0; j < n && !unset; ++j)
            unset = row->Cells[j].RightEdge == EdgeUnset;
        if (!unset)
            continue;
        for (int j = 0; j < n; ++j)
            row->Cells[j].RightEdge = row->Left + MulDiv(width, j + 1, n);
        row->FittedWidth = width;
        row->AppliedWidth = width;
    }
    if (keepWidths || count == 0)
        return;

    const int32_t p = rows.Obj<TTableRow>(0)->PreferredWidth;
    if (p != 0) {
        const int32_t target = MulDiv(width, p, 5000);
        int32_t origin = INT32_MAX;
        for (int i = 0; i < count; ++i)
            origin = std::min(origin, rows.Obj<TTableRow>(i)->Left);
        int64_t extent = 0;
        for (int i = 0; i < count; ++i) {
            TTableRow* row = rows.Obj<TTableRow>(i);
            const int n = row->CellCount < 1 ? 1 : row->CellCount > MaxTableCells ? MaxTableCells : row->CellCount;
            extent = std::max<int64_t>(extent, int64_t(row->Cells[n - 1].RightEdge) - origin);
        }
        // Without a positive extent there is nothing to scale about.
        if (extent > 0) {
            const double factor = double(target) / double(extent);
            for (int i = count - 1; i >= 0; --i) {
                TTableRow* row = rows.Obj<TTableRow>(i);
                if (row->PreferredWidth == 0 || row->AppliedWidth == target)
                    continue;
                const int n =
                    row->CellCount < 1 ? 1 : row->CellCount > MaxTableCells ? MaxTableCells : row->CellCount;
                row->Left = ScaledIfMoved(row->Left, origin, factor);
                for (int j = 0; j < n; ++j)
                    row->Cells[j].RightEdge = ScaledIfMoved(row->Cells[j].RightEdge, origin, factor);
                row->AppliedWidth = target;
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        TTableRow* row = rows.Obj<TTableRow>(i);
        row->FittedWidth = width;
        row->Refit = 0;
    }
}

// ---- border and shading runs ----------------------------------------------

namespace {

bool InTable(const TDoc& doc, int32_t par)
{
    return GetParAttr(doc.Par(par)->Format, ppInTable) == 1;
}

bool EndsCellOrRow(const TDoc& doc, int32_t par)
{
    const char16_t c = doc.Par(par)->LastChar();
    return c == chCellEnd || c == chRowEnd;
}

// The paragraphs a border or shading run may not leave.
void RunLimits(TDoc& doc, int32_t par, int32_t& low, int32_t& high)
{
    const int story = doc.StoryOfParagraph(par);
    const int32_t storyFirst = doc.StoryFirstParagraph(story);
    const int32_t storyLast = doc.StoryLastParagraph(story);
    low = storyFirst;
    high = storyLast;
    if (InTable(doc, par)) {
        low = par;
        while (low > storyFirst && InTable(doc, low - 1) && !EndsCellOrRow(doc, low - 1))
            --low;
        high = par;
        while (high < storyLast && !EndsCellOrRow(doc, high))
            ++high;
        return;
    }
    if (story == stMain) {
        low = par;
        while (low > storyFirst && doc.Par(low - 1)->GetEndingSection() == 0)
            --low;
        high = par;
        while (high < storyLast && doc.Par(high)->GetEndingSection() == 0)
            ++high;
    } else if (story == stHeaders) {
        TDocPos pos;
        SetDocPosAtParStart(par, pos);
        if (TField* marker = FindMarkerOfKindAt(doc, pos, mkHeaderFooter)) {
            const TDocRange& r = GetFieldRange(doc, *marker);
            low = std::max(storyFirst, r.Start.Par);
            high = std::min(storyLast, r.End.Par);
        }
    }
}

bool ContinuesRun(const TParFormat& f, const TParFormat& g, int property)
{
    if (GetParAttr(f, ppBorders) != GetParAttr(g, ppBorders))
        return false;
    if (property == ppShading &&
        (GetParAttr(g, ppShading) < 0 || GetParAttr(g, ppShading) != GetParAttr(f, ppShading)))
        return false;
    if (!NearlyEqualTwips(GetParAttr(f, ppLeftIndent), GetParAttr(g, ppLeftIndent)) ||
        !NearlyEqualTwips(GetParAttr(f, ppRightIndent), GetParAttr(g, ppRightIndent)))
        return false;
    const int32_t a = GetParAttr(f, ppFirstIndent);
    const int32_t b = GetParAttr(g, ppFirstIndent);
    return NearlyEqualTwips(a, b) || (a >= 0 && b >= 0);
}

}

void GetFormatRunExtent(TDoc& doc, int32_t par, int property, int32_t& first, int32_t& last)
{
    first = last = par;
    if (par < 0 || par >= doc.ParCount())
        return;
    int32_t low, high;
    RunLimits(doc, par, low, high);
    const TParFormat& f = doc.Par(par)->Format;
    while (first > low && ContinuesRun(f, doc.Par(first - 1)->Format, property))
        --first;
    while (last < high && ContinuesRun(f, doc.Par(last + 1)->Format, property))
        ++last;
}
