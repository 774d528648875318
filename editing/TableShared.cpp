#include "editing/TableShared.h"

#include <algorithm>
#include <iterator>

#include "document/Par.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "editing/Editing.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"

namespace tableops {

std::vector<TRowSpan> TableRowSpans(TDoc& doc, int32_t par)
{
    std::vector<TRowSpan> out;
    if (!ParInTable(doc, par))
        return out;
    TDocRange table;
    GetTableRange(doc, par, table);
    int32_t first = table.Start.Par;
    for (int32_t p = table.Start.Par; p <= table.End.Par && p < doc.ParCount(); ++p)
        if (IsRowEndMark(doc, p)) {
            out.push_back({first, p, GetRowData(doc, p)});
            first = p + 1;
        }
    return out;
}

TRowSpan RowSpanOf(TDoc& doc, int32_t par)
{
    TDocRange r;
    GetRowRange(doc, par, r);
    return {r.Start.Par, r.End.Par, GetRowData(doc, par)};
}

bool FindRowSpan(TDoc& doc, int32_t tablePar, const TTableRow* row, TRowSpan& out)
{
    for (const TRowSpan& r : TableRowSpans(doc, tablePar))
        if (r.Row == row) {
            out = r;
            return true;
        }
    return false;
}

std::vector<int32_t> CellStarts(TDoc& doc, const TRowSpan& row)
{
    std::vector<int32_t> out;
    for (int32_t p = row.First; p < row.End;) {
        TDocRange c;
        GetCellRange(doc, p, c);
        out.push_back(c.Start.Par);
        p = c.End.Par + 1;
    }
    return out;
}

int CellEndingAt(const TableRowData& data, int32_t x)
{
    for (int c = CellCountOf(data) - 1; c >= 0; --c)
        if (NearlyEqualTwips(data.Cells[c].RightEdge, x))
            return c;
    return -1;
}

TParFormat TableCellFormat(const TParFormat& from)
{
    TParFormat f = from;
    SetParAttr(f, ppKeepNext, 0);
    SetParAttr(f, ppKeepTogether, 0);
    SetParAttr(f, ppPageBreakBefore, 0);
    SetParAttr(f, ppInTable, 1);
    return f;
}

void AppendEmptyCell(TMemory& stream, const TCharFormat& format, const TParFormat& parFormat)
{
    AppendFormatChanges(stream, format, nullptr);
    AppendFormatCode(stream, icCellEnd, 0);
    AppendParFormatBlock(stream, parFormat);
}

void AppendRowEnd(TMemory& stream, TTableRow* row, const TParFormat& parFormat)
{
    AppendFormatCode(stream, icRowEnd, row->Handle);
    AppendParFormatBlock(stream, parFormat);
}

TTableRow* NewRowLike(const TTableRow& like, bool keepMerges)
{
    auto* row = new TTableRow;
    row->Data() = like.Data();
    row->CellCount = std::clamp<int32_t>(row->CellCount, 1, MaxTableCells);
    if (!keepMerges)
        for (TTableCell& c : row->Cells)
            c.MergeStart = c.Merged = 0;
    row->Refit = 1;
    return row;
}

void AppendEmptyRow(TDoc& doc, TMemory& stream, const TRowSpan& span, const std::vector<int32_t>& starts,
                    TTableRow* row)
{
    for (int32_t p : starts)
        AppendEmptyCell(stream, CharFormatAt(doc, p, 0), doc.Par(p)->Format);
    AppendFormatChanges(stream, CharFormatAt(doc, span.End, 0), nullptr);
    AppendRowEnd(stream, row, doc.Par(span.End)->Format);
}

void ApplyRows(TDoc& doc, const std::vector<std::pair<TTableRow*, TableRowData>>& rows, int32_t tablePar)
{
    if (rows.empty())
        return;
    TFormatRowsRequest r;
    r.Rows = new TList;
    r.RowData = new TableRowData[rows.size()];
    for (size_t i = 0; i < rows.size(); ++i) {
        r.Rows->Add(rows[i].first);
        r.RowData[i] = rows[i].second;
    }
    r.TablePar = tablePar;
    r.Position = CaretOf(doc);
    FormatRows(doc, r);
}

void SplitParagraphAt(TDoc& doc, const TDocPos& pos)
{
    UpdateCurrentFormat(doc, pos, false);
    InsertPlainText(doc, u"\r", pos, 0);
}

void DeleteParagraphs(TDoc& doc, int32_t first, int32_t last)
{
    if (last < first)
        return;
    DeleteFragments(doc, nullptr, At(first, 0), dlEndAsGiven, At(last + 1, 0));
}

void InsertEmptyCellAt(TDoc& doc, int32_t before, const TCharFormat& format, const TParFormat& parFormat)
{
    TMemory stream;
    AppendEmptyCell(stream, format, parFormat);
    InsertText(doc, stream, At(before, 0), 0, doc.StoryOfParagraph(before), 1);
}

void InsertEmptyCells(TDoc& doc, int32_t at, int32_t like, int n)
{
    if (n <= 0)
        return;
    const TCharFormat cf = CharFormatAt(doc, like, std::max(doc.GetParLength(like) - 1, 0));
    TParFormat pf = doc.Par(like)->Format;
    SetParAttr(pf, ppInTable, 1);
    TMemory stream;
    for (int i = 0; i < n; ++i)
        AppendEmptyCell(stream, cf, pf);
    InsertText(doc, stream, At(at, 0), 0, doc.StoryOfParagraph(at), n);
}

void CopyCellLook(const TTableCell& from, TTableCell& to)
{
    to.PaddingLeft = from.PaddingLeft;
    to.PaddingTop = from.PaddingTop;
    to.PaddingRight = from.PaddingRight;
    to.PaddingBottom = from.PaddingBottom;
    to.VerticalAlign = from.VerticalAlign;
    std::copy(std::begin(from.Borders), std::end(from.Borders), std::begin(to.Borders));
    to.Shading = from.Shading;
}

} // namespace tableops
