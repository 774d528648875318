#pragma once
// Table operations: creating tables and converting them from and to text,
// splitting and aligning them, inserting and deleting rows, columns and
// cells, merging, splitting and distributing cells, and moving between cells
// with Tab. Every routine runs inside an open step of PerformOperation;
// row records change only through FormatRows, paragraphs only through the
// insert, delete, replace-special-character and move primitives, and every
// operation ends by normalising its table.
#include <cstdint>

#include "document/Formats.h"
#include "document/OperationCodes.h"

class TCompoundFragment;
class TDoc;
class TList;
class TTableRow;

// The message of every refusal at the column limit.
extern const char* const ColumnLimitMessage;

// What operation 70 reads (filled by the caller; kept in the document's edit state).
struct TTableInsertRequest {
    uint8_t Mode = 1;                 // 1 a row, anything else a column
    int32_t TablePar = 0;
    TTableRow* TemplateRow = nullptr; // the row a new row copies
    TTableRow* NextRow = nullptr;     // the row before which it goes; nullptr after the last
    int32_t X = 0;                    // a column's edge, twips
};
TTableInsertRequest& TableInsertRequestOf(TDoc& doc);

// Arguments of operation 65 (no struct of its own among the shared ones).
struct TSplitCellsArgs {
    static constexpr TOperationCode Code = opSplitCells;
    int32_t Columns = 1;
    int32_t Rows = 1;
};

// Arguments of operation 63: the row change (see FormatRows).
struct TFormatRowsRequest;
struct TSetTablePropertiesArgs {
    static constexpr TOperationCode Code = opSetTableProperties;
    TFormatRowsRequest* Request = nullptr;
};


// ---- creating and converting ----
void InsertTable(TDoc& doc, int32_t rows, int32_t cols, bool allowAfterTable, const TList* rowList);
void ConvertTextToTable(TDoc& doc, int32_t cols, int32_t rows, int32_t separator);
// separator: as TOpConvertTableToText's.
void ConvertTableToText(TDoc& doc, int32_t separator);
void SplitTable(TDoc& doc);
void AlignTableWithPrevious(TDoc& doc, int32_t par);

// ---- rows, columns and cells ----
void InsertTableLine(TDoc& doc);
bool InsertRows(TDoc& doc, bool above);
// fragment nullptr: the selection. False when the column limit refused it.
bool InsertColumns(TDoc& doc, bool left, const TCompoundFragment* fragment, bool checkOnly);
void InsertCells(TDoc& doc, bool down);
// 0 cells shifting up, 1 cells shifting left, 2 rows, 3 the whole table.
void DeleteTableParts(TDoc& doc, uint8_t kind);
// The table under the mouse (its paragraph) may take one more column; tells why not.
bool CanAddColumn(TDoc& doc, int32_t tablePar);

// ---- merging, splitting, distributing ----
// Items in share i when n items are dealt into k shares (the first shares take the rest).
int32_t ShareOf(int32_t i, int32_t n, int32_t k);
void MergeCells(TDoc& doc);
void SplitCells(TDoc& doc, int32_t cols, int32_t rows);
void DistributeRowsEvenly(TDoc& doc);
bool DistributeColumnsEvenly(TDoc& doc);

// Enter on a row-end paragraph: operation 70 adds a row after the caret's row.
void EnterAtRowEnd(TDoc& doc);

// ---- moving between cells ----
void GoToNextCell(TDoc& doc, int32_t par);
void GoToPreviousCell(TDoc& doc, int32_t par);

// Registers operations 61-78 and the table slots of the units below.
void RegisterTableOperations();
