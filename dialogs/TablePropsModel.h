#pragma once
// The working copy of the Table Properties dialog: one row block per table
// row, the geometry derived from them (table left and width, column extents,
// the available width) and every change the dialog's controls make, kept
// apart from the form so that it can be driven and checked alone. Nothing
// here touches the document's rows; the document's selection is read, and
// Previous/Next move it. Its header names no row record, so that forms
// (whose enums clash with the table records') can include it.
#include <cstdint>
#include <vector>

#include "document/Formats.h"

class TDoc;
class TList;
class TTableRow;
struct TTableCell;
struct TableRowData;

// Fields of a row block the dialog reads and writes.
enum TRowField : int {
    rfAlignment, rfLeft, rfHeight, rfPreferredWidth, rfPadLeft, rfPadTop, rfPadRight, rfPadBottom,
    rfKeepTogether, rfHeaderRow, rfShading, rfCellCount
};
// Fields of a cell record.
enum TCellField : int {
    cfRightEdge, cfPadLeft, cfPadTop, cfPadRight, cfPadBottom, cfRelativeWidth, cfVerticalAlign, cfMergeStart,
    cfMerged, cfShading
};

// A border line as the Borders page shows and writes it. Style -1: no cell
// side contributes; BorderMixed: the sides differ.
struct TBorderLine {
    int32_t Width = 0;
    int32_t Style = -1;
    int32_t Color = int32_t(0xFF000000u);
    bool operator==(const TBorderLine&) const = default;
};
constexpr int32_t BorderMixed = INT32_MIN;
constexpr int32_t BorderStyleNoLine = 255;
constexpr int32_t BorderStyleSingle = 1;
// A cell of the working copy: row index in the table, cell index in the row.
struct TCellRef {
    int Row = 0;
    int Cell = 0;
    bool operator==(const TCellRef&) const = default;
};

// A column extent: the left and right edges of cells, twips.
struct TColumnExtent {
    int32_t Left = 0;
    int32_t Right = 0;
};

// The most a width, margin or height edit takes, twips.
constexpr int32_t MaxTableTwips = 31680;
// The narrowest a cell is made by a width change, twips.
constexpr int32_t MinCellWidth = 180;
// Undefined margin of a cell: the row's default applies.
constexpr int32_t MarginSameAsTable = INT32_MIN;

class TTablePropsModel {
public:
    // rows: the table's TTableRow items in order; range: the table's paragraphs.
    TTablePropsModel(TDoc* doc, const TList& rows, const TDocRange& range);
    ~TTablePropsModel();
    TTablePropsModel(const TTablePropsModel&) = delete;
    TTablePropsModel& operator=(const TTablePropsModel&) = delete;

    TDoc* Doc = nullptr;
    TDocRange TableRange{};
    std::vector<TTableRow*> Rows;
    // The working copy, one block per row. The rows as they were at opening
    // are the document's own: nothing changes them while the dialog is open.
    std::vector<TableRowData> Work;
    // Width that 100 % stands for, twips (set at opening).
    int32_t AvailableWidth = 0;
    // Where each row ends and each cell starts in the document (read at
    // opening; the paragraphs do not change while the dialog is open).
    std::vector<int32_t> RowEndPars;
    std::vector<std::vector<int32_t>> CellFirstPars;

    int RowCount() const;
    // A field of the working row, or of the row as it was at opening.
    int32_t Row(int row, TRowField field, bool opening = false) const;
    void SetRow(int row, TRowField field, int32_t value);
    int32_t Cell(const TCellRef& c, TCellField field) const;
    void SetCell(const TCellRef& c, TCellField field, int32_t value);
    // A side of a cell (0 left .. 3 bottom) as a line.
    TBorderLine CellBorder(const TCellRef& c, int side) const;
    // The working rows copied out, one block each.
    void CopyWorkTo(TableRowData* data) const;
    // The table selection kind of the document (0 text, 1 block, 2 rows, 3 table).
    uint8_t SelectionKind() const;
    bool HasSelection() const;
    // The selection is whole cells of the table.
    bool WholeCellsSelected() const;
    // Only row-end marks are selected, or the caret alone stands on one.
    bool RowEndsOnlyTargeted() const;
    // ---- geometry ----
    int32_t GetTableLeft() const;
    int32_t GetTableWidth() const;
    // Table width in hundredths of a percent of the available width.
    int32_t CurrentPercent() const;
    int32_t CellLeft(int row, int cell) const;
    int32_t CellWidth(const TCellRef& c) const { return CellRight(c) - CellLeft(c.Row, c.Cell); }
    int32_t CellRight(const TCellRef& c) const { return Cell(c, cfRightEdge); }
    TTableCell& CellOf(const TCellRef& c);
    const TTableCell& CellOf(const TCellRef& c) const;
    // Sorted distinct extents; within 3 twips at both ends counts as one.
    std::vector<TColumnExtent> GetColumnExtents() const;
    static bool IsContinuation(const TTableCell& c);
    bool IsContinuation(const TCellRef& c) const { return IsContinuation(CellOf(c)); }

    // ---- what the document's selection picks ----
    std::vector<int> GetSelectedRows() const;
    std::vector<int> GetSelectedColumns() const;
    // Cells of every row matching one of the columns' extents (within 4 twips).
    std::vector<TCellRef> GetColumnCells(const std::vector<int>& columns) const;
    // The selection's cells (or the caret's); with continuations the cells
    // merged below each merge start; the whole table when asked or when
    // the selection gives none.
    std::vector<TCellRef> GetTargetCells(bool continuations, bool wholeTable) const;
    // The row index of a paragraph of the table, -1 outside.
    int RowOfPar(int32_t par) const;
    // The row's paragraph range in the document.
    TDocRange RowRange(int row) const;

    // ---- changes ----
    // "Percent" (preferred width current percentage / 2) or units (0).
    void SetTableWidthKind(bool percent);
    // A new table width: twips, or tenths of a percent; every edge scales about the table's left.
    void ApplyTableWidth(bool percent, int32_t value);
    void SetAlignment(int32_t alignment);
    // Moves the table so that its left is indent.
    void SetIndent(int32_t indent);
    // side: 0 left, 1 top, 2 right, 3 bottom.
    void SetDefaultMargin(int side, int32_t twips);
    // Column or cell widths: twips, or tenths of a percent of the table width.
    void ApplyCellWidth(const std::vector<TCellRef>& cells, bool percent, int32_t value);
    void SetCellWidthKind(const std::vector<TCellRef>& cells, bool percent);
    void SetVerticalAlign(const std::vector<TCellRef>& cells, uint8_t align);
    // On: the margins follow the table; off: the first row's defaults at opening.
    void SetSameAsTable(const std::vector<TCellRef>& cells, bool on);
    void SetCellMargin(const std::vector<TCellRef>& cells, int side, int32_t twips);

    // The header-row flag may change for rows: contiguous, starting at the
    // first row or after a header row.
    bool HeaderRowAllowed(const std::vector<int>& rows) const;

    // Moves the document's selection to the row before the first selected
    // row or after the last one (wrapping around).
    void SelectNeighbourRow(bool next);
    // Moves it to the cells of the column extent before or after the
    // selected columns (wrapping around).
    void SelectNeighbourColumn(bool next);

private:
    std::vector<TCellRef> SelectionCells(bool caretOnRowEndCounts) const;
    // Moves cell c's right edge and those after it by delta.
    void ShiftFrom(int row, int cell, int32_t delta);
};

// Writes the working rows as the default table template ("Default
// Table.rtf" in the user folder) with the character and paragraph formats
// of each cell's first paragraph in doc; the file is replaced only when the
// new one is complete. False when it could not be written.
bool WriteDefaultTableTemplate(TDoc& doc, const TTablePropsModel& model);

// A distance times a single-precision factor, rounded to the nearest twip
// with halves to even.
int32_t RoundedScale(float factor, int32_t distance);

// ---- borders and shading ----

// Border positions: the four outer edges, inside horizontal, inside vertical.
enum : int { bpLeft = 0, bpTop = 1, bpRight = 2, bpBottom = 3, bpInsideH = 4, bpInsideV = 5, BorderPositionCount = 6 };

// Neighbours of a cell among a list of cells, by side (0 left .. 3 bottom):
// indexes into that list.
struct TCellNeighbors {
    uint8_t Sides = 0;
    std::vector<int> Side[4];
};

// The Borders page's program-wide clipboard: one line per position and
// whether all six were copied.
struct TTableBorderClipboard {
    TBorderLine Lines[BorderPositionCount];
    bool All = false;
};
TTableBorderClipboard& TableBorderClipboard();

// What the border and shading pages work on, besides the model.
class TTableBorders {
public:
    explicit TTableBorders(TTablePropsModel& model) : Model(model) {}
    TTablePropsModel& Model;

    // Neighbours of each cell of the list (merge continuations get none).
    std::vector<TCellNeighbors> GetCellNeighbors(const std::vector<TCellRef>& cells) const;
    // The six position states of the target cells (without continuations)
    // and the shape of the sample: 0 one cell, 1 one column, 2 one row, 3 a block.
    void UpdateStates(bool wholeTable);
    TBorderLine States[BorderPositionCount];
    int Shape = 0;
    // Writes the chosen line (or none, or the clipboard's when pasting) to
    // the positions in the masks (bit n: position n).
    void ApplyBorders(uint8_t remove, uint8_t set, bool paste, bool wholeTable, int32_t width, int32_t color);
    // The common shading of the target cells; nullopt-like: Mixed set.
    int32_t CommonShading(bool wholeTable, bool& mixed) const;
    // Shades the target cells; a row's shading first goes to its cells.
    void ApplyShading(bool wholeTable, int32_t color);
};
