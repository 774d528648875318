#pragma once
// Helpers the table operations share: the rows of a table as paragraph
// spans, the cells of a row, building rows as insertion streams, and
// applying new row blocks in one table-format step.
#include <cstdint>
#include <utility>
#include <vector>

#include "document/Doc.h"
#include "document/Formats.h"
#include "document/TableRows.h"
#include "editing/OpsCommon.h"

class TMemory;

namespace tableops {

using editops::At;
using editops::CharFormatAt;

// A row: its first paragraph, its row-end paragraph and its record.
struct TRowSpan {
    int32_t First = 0;
    int32_t End = 0;
    TTableRow* Row = nullptr;
};
// The rows of the table that holds par, in table order.
std::vector<TRowSpan> TableRowSpans(TDoc& doc, int32_t par);
// The row holding par.
TRowSpan RowSpanOf(TDoc& doc, int32_t par);
// The span of the row with that record in the table at tablePar; false when it is not there.
bool FindRowSpan(TDoc& doc, int32_t tablePar, const TTableRow* row, TRowSpan& out);
// First paragraphs of the cells of a row (without the row end).
std::vector<int32_t> CellStarts(TDoc& doc, const TRowSpan& row);
// The cell whose right edge is within tolerance of x, searching from the last; -1 when none.
int CellEndingAt(const TableRowData& data, int32_t x);

// A paragraph format made for a new table paragraph: keep-with-next,
// keep-together and page-break-before off, in-table on.
TParFormat TableCellFormat(const TParFormat& from);

// Stream pieces: an empty cell, and a row end carrying the row.
void AppendEmptyCell(TMemory& stream, const TCharFormat& format, const TParFormat& parFormat);
void AppendRowEnd(TMemory& stream, TTableRow* row, const TParFormat& parFormat);
// A new record with the cells and borders of like, fitted anew; merges are
// dropped unless keepMerges.
TTableRow* NewRowLike(const TTableRow& like, bool keepMerges = false);
// An empty copy of the row span (cell starts starts) as a stream: each cell
// with the formats of its first paragraph, then the row end carrying row.
void AppendEmptyRow(TDoc& doc, TMemory& stream, const TRowSpan& span, const std::vector<int32_t>& starts,
                    TTableRow* row);

// Applies new blocks to rows in one table-format step (ParAlignment -1).
void ApplyRows(TDoc& doc, const std::vector<std::pair<TTableRow*, TableRowData>>& rows, int32_t tablePar);

// Paragraph break at pos (with the format in effect there).
void SplitParagraphAt(TDoc& doc, const TDocPos& pos);
// Deletes whole paragraphs first..last.
void DeleteParagraphs(TDoc& doc, int32_t first, int32_t last);
// Inserts n empty cells before paragraph at, formatted like the cell whose last paragraph is like.
void InsertEmptyCells(TDoc& doc, int32_t at, int32_t like, int n);
// Inserts an empty cell paragraph in front of paragraph before.
void InsertEmptyCellAt(TDoc& doc, int32_t before, const TCharFormat& format, const TParFormat& parFormat);

// A cell's paddings, vertical alignment, borders and shading colour made those of another.
void CopyCellLook(const TTableCell& from, TTableCell& to);

// The document's flags raised for the lifetime of the object.
class TFlagScope {
public:
    TFlagScope(TDoc& doc, std::initializer_list<TDocFlag> flags) : FDoc(doc), FCount(int(flags.size()))
    {
        for (TDocFlag f : flags)
            doc.PushFlagOn(f);
    }
    ~TFlagScope() { FDoc.PopFlags(FCount); }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    TDoc& FDoc;
    int FCount;
};

} // namespace tableops
