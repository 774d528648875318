// The table operation codes and the slots of lower units that the table
// operations answer.
#include "editing/TableOps.h"

#include "document/Doc.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Tables.h"
#include "editing/Editing.h"
#include "editing/Paragraphs.h"
#include "layout/PaintDocView.h"
#include "layout/ViewState.h"

// Binds the table operation codes to the routines that change a document's tables.
// RegisterTableOperations fills the slots once, and from then on an operation reaches its routine
// through a small lambda that unpacks the call's arguments and, for some codes, stores a success
// flag in call.Result. Adding a single row or column takes a detour through shared state: the
// caller first fills the TTableInsertRequest kept in the document's edit state, then
// InsertTableLine reads it. EnterAtRowEnd shows that order for one row, filling the request and
// then running opApplyTableDrag.
const char* const ColumnLimitMessage = "This operation would exceed the maximum number of columns in a table row.";

// Returns a reference into the edit state, so what a caller writes here is still there when
// InsertTableLine reads it, and stays until someone overwrites it.
TTableInsertRequest& TableInsertRequestOf(TDoc& doc)
{
    return EditStateOf(doc).TableInsert;
}

void EnterAtRowEnd(TDoc& doc)
{
    const int32_t par = CaretOf(doc).Par;
    // On any other paragraph the request is left untouched and no operation runs.
    if (!IsRowEndMark(doc, par))
        return;
    TTableInsertRequest& req = TableInsertRequestOf(doc);
    // Assigning a fresh value clears whatever an earlier insertion left behind, such as its X or
    // NextRow.
    req = TTableInsertRequest{};
    req.Mode = 1;
    req.TablePar = par;
    req.TemplateRow = GetRowData(doc, par);
    // The paragraph after a row-end mark is either the start of the next row or already outside
    // the table. In the second case NextRow is nullptr, which makes InsertTableLine append after
    // the last row.
    req.NextRow = ParInTable(doc, par + 1) ? GetRowData(doc, par + 1) : nullptr;
    RunOperation(&doc, opApplyTableDrag);
}

// The first slot of each registration does the work; the other two stay nullptr except where an
// operation needs something more.
void RegisterTableOperations()
{
    RegisterOperation(opInsertTable, {[](TDoc* doc, TOperationCall& call) {
                               const auto& a = call.Args<TOpInsertTable>();
                               InsertTable(*doc, a.Rows, a.Columns, false, a.List);
                           },
                           nullptr, nullptr});
    RegisterOperation(opConvertTextToTable, {[](TDoc* doc, TOperationCall& call) {
                               const auto& a = call.Args<TOpConvertTextToTable>();
                               ConvertTextToTable(*doc, a.Columns, a.Rows, a.Separator);
                           },
                           nullptr, nullptr});
    RegisterOperation(opConvertTableToText, {[](TDoc* doc, TOperationCall& call) {
                               ConvertTableToText(*doc, call.Args<TOpConvertTableToText>().Separator);
                           },
                           nullptr, nullptr});
    RegisterOperation(opSplitTable, {[](TDoc* doc, TOperationCall&) { SplitTable(*doc); }, nullptr, nullptr});
    RegisterOperation(opAlignTableWithAbove, {[](TDoc* doc, TOperationCall& call) {
                               AlignTableWithPrevious(*doc, call.Args<TOpAlignTableWithAbove>().FirstPar);
                           },
                           nullptr, nullptr});
    // This code may be run without arguments. Params is therefore tested before Args is read, and
    // the caret's paragraph stands in for Par.
    RegisterOperation(opAddRowAfterLastCell, {[](TDoc* doc, TOperationCall& call) {
                               GoToNextCell(*doc, call.Params ? call.Args<TOpAddRowAfterLastCell>().Par : CaretOf(*doc).Par);
                           },
                           nullptr,
                           [](TDoc* doc, TOperationCall&) {
                               // A move records nothing, so no post actions paint the cell it selected.
                               if (!doc->Flag(dfRecorded) && HasDocWindow(*doc))
                                   Repaint(*doc);
                           }});
    // A null Request makes the operation do nothing.
    RegisterOperation(opSetTableProperties, {[](TDoc* doc, TOperationCall& call) {
                               if (TFormatRowsRequest* request = call.Args<TSetTablePropertiesArgs>().Request)
                                   FormatRows(*doc, *request);
                           },
                           nullptr, nullptr});
    RegisterOperation(opMergeCells, {[](TDoc* doc, TOperationCall&) { MergeCells(*doc); }, nullptr, nullptr});
    RegisterOperation(opSplitCells, {[](TDoc* doc, TOperationCall& call) {
                               const auto& a = call.Args<TSplitCellsArgs>();
                               SplitCells(*doc, a.Columns, a.Rows);
                           },
                           nullptr, nullptr});
    RegisterOperation(opDeleteTableParts, {[](TDoc* doc, TOperationCall& call) {
                               DeleteTableParts(*doc, call.Args<TOpDeleteTableParts>().Mode);
                           },
                           nullptr, nullptr});
    RegisterOperation(opDistributeRows, {[](TDoc* doc, TOperationCall&) { DistributeRowsEvenly(*doc); }, nullptr, nullptr});
    RegisterOperation(opDistributeColumns, {[](TDoc* doc, TOperationCall& call) {
                               call.Result = DistributeColumnsEvenly(*doc);
                           },
                           nullptr, nullptr});
    RegisterOperation(opApplyTableDrag, {[](TDoc* doc, TOperationCall&) { InsertTableLine(*doc); }, nullptr, nullptr});
    RegisterOperation(opInsertRowsAbove, {[](TDoc* doc, TOperationCall& call) {
                               call.Result = InsertRows(*doc, true);
                           },
                           nullptr, nullptr});
    RegisterOperation(opInsertRowsBelow, {[](TDoc* doc, TOperationCall& call) {
                               call.Result = InsertRows(*doc, false);
                           },
                           nullptr, nullptr});
    // The nullptr fragment means the current selection or caret, and the last false asks for the
    // real insertion, not just the limit check. Result is false when the insertion was refused.
    RegisterOperation(opInsertColumnsLeft, {[](TDoc* doc, TOperationCall& call) {
                               call.Result = InsertColumns(*doc, true, nullptr, false);
                           },
                           nullptr, nullptr});
    RegisterOperation(opInsertColumnsRight, {[](TDoc* doc, TOperationCall& call) {
                               call.Result = InsertColumns(*doc, false, nullptr, false);
                           },
                           nullptr, nullptr});
    RegisterOperation(opInsertCells, {[](TDoc* doc, TOperationCall& call) {
                               InsertCells(*doc, call.Args<TOpInsertCells>().Down != 0);
                           },
                           nullptr, nullptr});
}
