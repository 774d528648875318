// The table operation codes and the slots of lower units that the table
// operations answer.
#include "editing/TableOps.h"

#include "document/Doc.h"
#include "document/Operations.h"
#include "editing/Editing.h"
#include "editing/Paragraphs.h"

const char* const ColumnLimitMessage = "This operation would exceed the maximum number of columns in a table row.";

TTableInsertRequest& TableInsertRequestOf(TDoc& doc)
{
    return EditStateOf(doc).TableInsert;
}

void RegisterTableOperations()
{
    RegisterOperation(opInsertTable, {[](TDoc* doc, TOperationCall& call) {
                               const auto& a = call.Arg<TInsertTableArgs>(0);
                               InsertTable(*doc, a.Rows, a.Columns, a.AllowAfterTable, a.RowList);
                           },
                           nullptr, nullptr});
    RegisterOperation(opConvertTextToTable, {[](TDoc* doc, TOperationCall& call) {
                               const auto& a = call.Arg<TTextToTableArgs>(0);
                               ConvertTextToTable(*doc, a.Columns, a.Rows, a.Separator);
                           },
                           nullptr, nullptr});
    RegisterOperation(opConvertTableToText, {[](TDoc* doc, TOperationCall&) { ConvertTableToText(*doc); }, nullptr, nullptr});
    RegisterOperation(opSplitTable, {[](TDoc* doc, TOperationCall&) { SplitTable(*doc); }, nullptr, nullptr});
    RegisterOperation(opAlignTableWithAbove, {[](TDoc* doc, TOperationCall& call) {
                               AlignTableWithPrevious(*doc, call.Arg<int32_t>(0));
                           },
                           nullptr, nullptr});
}
