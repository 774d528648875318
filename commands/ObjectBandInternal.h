#pragma once
// What the object band's executor and its availability rules share: the
// table rows the selection touches and the header-row rule.
#include <cstdint>
#include <vector>

class TDoc;
class TTableRow;

struct TSelectedRow {
    TTableRow* Row = nullptr;
    int32_t FirstPar = 0;   // the first selected cell's paragraph
    int32_t Index = 0;      // the row's place in its table
    std::vector<int> Cells; // indexes of the selected cells
};

// The rows of the selected cells (or of the caret's cell) in table order.
std::vector<TSelectedRow> SelectedRows(TDoc& doc);
// Repeat as Header Row sets the flag (rather than clearing it): the rows
// are contiguous, start the table or follow a header row, and are not all
// header rows already.
bool HeaderRowsWouldBeSet(TDoc& doc);
// The selected rows could become header rows or some already is one.
bool HeaderRowsApplicable(TDoc& doc);
