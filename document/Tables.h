#pragma once
// Table structure: a table is a run of in-table paragraphs of one story, cut
// into cells by cell ends and into rows by row-end paragraphs that carry
// the row records. The queries find cells, rows and tables around a
// paragraph; caches keep long cells, rows and whole tables cheap to find.
#include <cstdint>

#include "document/Formats.h"

class TDoc;
class TList;
class TTableRow;
class TCompoundFragment;

// Without layout: the rows of every table up to par numbered by their
// place in their table, as pagination numbers them.
void NumberTableRowsUpTo(TDoc& doc, int32_t par);

// A laid-out cell paragraph as pagination placed it.
struct TPlacedCell {
    bool Continuation = false; // its cell box continues the cell from the page before
    int32_t MergeOrigin = -1;  // the paragraph that starts its merged cell (itself when not merged)
};

// What layout knows of a laid-out table; until layout installs it, nothing
// is laid out and the queries answer from the row records.
struct TTableLayoutServices {
    // Whether par is laid out; then what the cell box holding its first line
    // tells (default: nothing is laid out, false).
    bool (*PlacedCell)(TDoc& doc, int32_t par, TPlacedCell& out) = [](TDoc&, int32_t, TPlacedCell&) {
        return false;
    };
    // Lays the document out at least up to par (row numbers become current;
    // default: the rows are numbered from the row records).
    void (*EnsureLaidOut)(TDoc& doc, int32_t par) = NumberTableRowsUpTo;
};
extern TTableLayoutServices TableLayoutServices;

bool ParInTable(const TDoc& doc, int32_t par);
// Both paragraphs lie in one table.
bool SameTable(TDoc& doc, int32_t a, int32_t b);
bool IsRowEndMark(TDoc& doc, int32_t par);
int32_t GetCellIndex(TDoc& doc, int32_t par);
void GetCellRange(TDoc& doc, int32_t par, TDocRange& range);
void GetNextCellRange(TDoc& doc, int32_t par, int32_t n, TDocRange& range);
bool InSameCell(TDoc& doc, int32_t p, int32_t q);
bool IsEmptyCellRange(const TDocRange& range);
void GetRowRange(TDoc& doc, int32_t par, TDocRange& range);
// The two ranges as values.
TDocRange CellRangeOf(TDoc& doc, int32_t par);
TDocRange RowRangeOf(TDoc& doc, int32_t par);
TTableRow* GetRowData(TDoc& doc, int32_t par);
void GetCellBounds(TDoc& doc, int32_t par, int32_t& left, int32_t& right);
void GetTableRange(TDoc& doc, int32_t par, TDocRange& range);
// list gets the table's row records in table order (its content replaced).
void GetTableRows(TDoc& doc, int32_t par, TList& list, TDocRange& range);
void ClearTableCaches(TDoc& doc);
// Forgets the caches of a document that is going away.
void FreeTableCaches(TDoc& doc);
// Sorted edges of the table (integer items, the caller's list); rows may be null.
TList* GetTableColumnBoundaries(TDoc& doc, int32_t par, const TList* rows, bool merge);
// Continuation-cell indexes below the merge-start cell of par (the caller's list).
TList* GetContinuationCells(TDoc& doc, int32_t par);
bool IsMergedCellContinuation(TDoc& doc, int32_t par);
int32_t GetMergedCellOrigin(TDoc& doc, int32_t par);

// Sizes of the caches, for tests.
struct TTableCacheCounts {
    int Tables, Rows, Cells, CellIndexes;
};
TTableCacheCounts TableCacheCounts(TDoc& doc);

// ---- row formatting ----

struct TableRowData;

// Operation 63: new row blocks for rows of one table.
struct TFormatRowsRequest {
    TList* Rows = nullptr;               // TTableRow items; ownership passes to FormatRows
    TableRowData* RowData = nullptr;     // new[] block, one per row; always freed by FormatRows
    int32_t ParAlignment = -1;           // -1: paragraphs stay as they are
    int32_t TablePar = 0;
    int32_t UndoPages[2] = {INT32_MIN, 0};
    int32_t RedoPages[2] = {INT32_MIN, 0};
    TDocPos Position{};
};

// Records and performs the change as one undo step; takes the rows list.
void PerformFormatRows(TDoc& doc, TFormatRowsRequest& request);
// The cell paragraphs of the selection (without the row ends of the table
// it starts in), or of the caret's cell, take the alignment.
void AlignCellParagraphs(TDoc& doc, int32_t alignment);

// What table and tab formatting ask of the editing unit.
struct TFormatRowsServices {
    // Table normalisation after row formatting (dfNormalizeAfterRowFormat;
    // default: the table stays as it is).
    bool (*NormalizeTable)(TDoc& doc, int32_t par) = [](TDoc&, int32_t) { return false; };
    // Formats the paragraphs of a fragment or a range inside the nested step
    // (default: they stay as they are).
    void (*FormatParagraphs)(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range,
                             const TParFormat& format) = [](TDoc&, const TCompoundFragment*, const TDocRange*,
                                                            const TParFormat&) {};
};
extern TFormatRowsServices FormatRowsServices;

// True when a row changed.
bool FormatRows(TDoc& doc, TFormatRowsRequest& request);
bool FormatRow(TDoc& doc, TTableRow* row, int32_t par, const TableRowData& data);

// The cells of the table range's rows (row numbers minRow..maxRow, or all
// with minRow 0x80000000) that meet the interval x1..x2; one empty range
// when none does. The caller releases the fragment.
TCompoundFragment* GetColumnCells(TDoc& doc, const TDocRange& range, int32_t minRow, int32_t x1, int32_t x2,
                                  int32_t maxRow);
