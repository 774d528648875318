/*
 * Edits copies of a table's row blocks: the constructor copies every row into Work and maps the
 * table's paragraphs to rows and cells, and the setters change only those copies until CopyWorkTo
 * hands them out. Cells store just their right edges, so widths, columns and vertical merges are
 * derived by comparing edges with a small tolerance. The selection methods turn the document's
 * selection or caret into lists of rows, columns and cells, and the change methods take such lists
 * as targets. TTableBorders uses the same targets plus neighbour lists to summarise and write
 * borders, and the template writer builds a scratch document from the rows.
 */
#include "dialogs/TablePropsModel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "document/TableSelection.h"
#include "editing/Editing.h"
#include "editing/TableShared.h"
#include "document/Styles.h"
#include "formats/native/DocSave.h"
#include "foundation/CharFormat.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "layout/Paginate.h"
#include "layout/Box.h"
#include "layout/Caret.h"
#include "layout/Line.h"
#include "layout/ViewState.h"
#include "platform/WinBase.h"

namespace {

using TLease = std::unique_ptr<TCompoundFragment, decltype(&ReleaseCompoundFragment)>;

// Scroll mode of Previous/Next: the caret comes into view.
constexpr int kScrollToCaretMode = 4;

// The width the table's first row may fill: the column box holding it in
// page view, else the text width of its section.
int32_t AvailableWidthOf(TDoc& doc, int32_t firstPar, int32_t rowEndPar)
{
    // Only page view gives a real column box, and the paragraph may have no lines yet, so each
    // pointer on the way is tested. Any gap falls through to the page setup below.
    if (doc.ViewKind == vkPrintLayout)
        if (TPar* p = doc.Par(firstPar); p && p->Lines && p->Lines->Count() > 0)
            if (TLine* line = p->Lines->Obj<TLine>(0); line && line->Box)
                if (TBox* table = line->Box->FindTableBox())
                    if (TBox* flow = table->GetFlowContainer(); flow && flow->InnerWidth() > 0)
                        return flow->InnerWidth();
    if (TSection* s = PageSetupSectionOf(doc, rowEndPar)) {
        // A 12240 twip page with margins of 1440 on both sides leaves 9360. A result of zero or
        // less is rejected, because CurrentPercent divides by this width.
        const TPageSetup& ps = s->PageSetup;
        if (ps.Width - ps.LeftMargin - ps.RightMargin > 0)
            return ps.Width - ps.LeftMargin - ps.RightMargin;
    }
    return 9360;
}

}

// A cell side as the Borders page shows it; a side a file left unset shows no line.
static TBorderLine LineOfBorder(const TBorder& b)
{
    // Unset and none become the same value here, so UpdateStates does not report a mix when some
    // sides are unset and others are explicitly none.
    if (b.Style == BorderStyleUnset || b.Style == bsNone)
        return TBorderLine{0, bsNone, ColorAuto};
    return TBorderLine{b.Width, b.Style, b.Color};
}

// Multiplies in float and rounds to the nearest integer, with halves going to the even neighbour
// in the default rounding mode: a factor of 0.5 turns 5 into 2 and 7 into 4.
int32_t RoundedScale(float factor, int32_t distance)
{
    const float scaled = float(distance) * factor;
    return int32_t(std::nearbyint(double(scaled)));
}

// ---- construction and geometry ----

TTablePropsModel::TTablePropsModel(TDoc* doc, const TList& rows, const TDocRange& range) : Doc(doc), TableRange(range)
{
    // Row blocks are large (about 10 KB): no regrowth copies.
    Rows.reserve(size_t(rows.Count()));
    Work.reserve(size_t(rows.Count()));
    // Rows keeps pointers to the caller's row items, which therefore must outlive the model. Work
    // receives a copy of each block, and all edits go there.
    for (int i = 0; i < rows.Count(); ++i) {
        auto* r = rows.Obj<TTableRow>(i);
        Rows.push_back(r);
        Work.push_back(r->Data());
    }
    // Set before the early return, so a model without a document or rows still has a positive
    // width for percentages.
    AvailableWidth = 9360;
    if (!Doc || Rows.empty())
        return;
    std::vector<int32_t> cells;
    bool cellStart = true;
    // Builds two parallel lists, one entry per row. If paragraphs 10 and 11 form one cell, 12 a
    // second and 13 the row end, then RowEndPars gets 13 and CellFirstPars gets {10, 12}.
    for (int32_t p = range.Start.Par; p <= range.End.Par && p < Doc->ParCount(); ++p) {
        const char16_t last = Doc->Par(p)->LastChar();
        if (last == chRowEnd) {
            RowEndPars.push_back(p);
            CellFirstPars.push_back(std::move(cells));
            // A moved-from vector has unspecified contents, so it is cleared before it collects
            // the next row.
            cells.clear();
            cellStart = true;
            continue;
        }
        if (cellStart)
            cells.push_back(p);
        // Only the paragraph after a cell end opens a new cell; further paragraphs of the same
        // cell are passed over.
        cellStart = last == chCellEnd;
    }
    AvailableWidth = AvailableWidthOf(*Doc, TableRange.Start.Par, RowEndPars.empty() ? range.End.Par : RowEndPars[0]);
}

TTablePropsModel::~TTablePropsModel() = default;

int TTablePropsModel::RowCount() const { return int(Work.size()); }

// The top cell of a vertical merge has MergeStart set; the cells hidden below it have Merged
// alone.
bool TTablePropsModel::IsContinuation(const TTableCell& c) { return c.Merged && !c.MergeStart; }
TTableCell& TTablePropsModel::CellOf(const TCellRef& c) { return Work[size_t(c.Row)].Cells[c.Cell]; }
const TTableCell& TTablePropsModel::CellOf(const TCellRef& c) const { return Work[size_t(c.Row)].Cells[c.Cell]; }

// Covers the int32_t fields only. KeepTogether and HeaderRow are stored as bytes, so Row and
// SetRow must deal with them before calling; they dereference the result without a null test.
static int32_t* RowFieldOf(TableRowData& r, TRowField f)
{
    switch (f) {
    case rfAlignment: return &r.Alignment;
    case rfLeft: return &r.Left;
    case rfHeight: return &r.Height;
    case rfPreferredWidth: return &r.PreferredWidth;
    case rfPadLeft: return &r.PaddingLeft;
    case rfPadTop: return &r.PaddingTop;
    case rfPadRight: return &r.PaddingRight;
    case rfPadBottom: return &r.PaddingBottom;
    case rfShading: return &r.Shading;
    case rfCellCount: return &r.CellCount;
    default: return nullptr;
    }
}

// With opening set, the value comes from the caller's row item instead of the working copy. The
// const_cast merely lets both cases share RowFieldOf; nothing is written through it.
int32_t TTablePropsModel::Row(int row, TRowField field, bool opening) const
{
    TableRowData& r = opening ? Rows[size_t(row)]->Data() : const_cast<TableRowData&>(Work[size_t(row)]);
    if (field == rfKeepTogether)
        return r.KeepTogether;
    if (field == rfHeaderRow)
        return r.HeaderRow;
    return *RowFieldOf(r, field);
}

void TTablePropsModel::SetRow(int row, TRowField field, int32_t value)
{
    TableRowData& r = Work[size_t(row)];
    if (field == rfKeepTogether)
        r.KeepTogether = uint8_t(value);
    else if (field == rfHeaderRow)
        r.HeaderRow = uint8_t(value);
    else
        *RowFieldOf(r, field) = value;
}

int32_t TTablePropsModel::Cell(const TCellRef& c, TCellField field) const
{
    const TTableCell& x = CellOf(c);
    switch (field) {
    case cfRightEdge: return x.RightEdge;
    case cfPadLeft: return x.PaddingLeft;
    case cfPadTop: return x.PaddingTop;
    case cfPadRight: return x.PaddingRight;
    case cfPadBottom: return x.PaddingBottom;
    case cfRelativeWidth: return x.RelativeWidth;
    case cfVerticalAlign: return x.VerticalAlign;
    case cfMergeStart: return x.MergeStart;
    case cfMerged: return x.Merged;
    case cfShading: return x.Shading;
    }
    return 0;
}

void TTablePropsModel::SetCell(const TCellRef& c, TCellField field, int32_t value)
{
    TTableCell& x = CellOf(c);
    switch (field) {
    case cfRightEdge: x.RightEdge = value; break;
    case cfPadLeft: x.PaddingLeft = value; break;
    case cfPadTop: x.PaddingTop = value; break;
    case cfPadRight: x.PaddingRight = value; break;
    case cfPadBottom: x.PaddingBottom = value; break;
    // The byte-sized fields keep only the low eight bits of the value.
    case cfRelativeWidth: x.RelativeWidth = uint8_t(value); break;
    case cfVerticalAlign: x.VerticalAlign = uint8_t(value); break;
    case cfMergeStart: x.MergeStart = uint8_t(value); break;
    case cfMerged: x.Merged = uint8_t(value); break;
    case cfShading: x.Shading = value; break;
    }
}

// The destination must have room for RowCount() blocks, in row order.
void TTablePropsModel::CopyWorkTo(TableRowData* data) const { std::copy(Work.begin(), Work.end(), data); }

uint8_t TTablePropsModel::SelectionKind() const { return Doc ? GetTableSelectionKind(*Doc) : 0; }
TBorderLine TTablePropsModel::CellBorder(const TCellRef& c, int side) const { return LineOfBorder(CellOf(c).Borders[side]); }

bool TTablePropsModel::HasSelection() const { return Doc && ::HasSelection(*Doc); }
bool TTablePropsModel::WholeCellsSelected() const
{
    return Doc && ::HasSelection(*Doc) && IsWholeCellsFragment(*Doc, SelectionOf(*Doc));
}
bool TTablePropsModel::RowEndsOnlyTargeted() const
{
    if (!Doc)
        return false;
    // A selection is judged as a whole; without one, the paragraph holding the caret decides.
    return ::HasSelection(*Doc) ? IsRowEndOnlySelection(*Doc) : IsRowEndMark(*Doc, CaretOf(*Doc).Par);
}

// Rows may start at different positions, so the table's left edge is that of the row reaching
// furthest left.
int32_t TTablePropsModel::GetTableLeft() const
{
    int32_t left = INT32_MAX;
    for (const TableRowData& r : Work)
        left = std::min(left, r.Left);
    // Keeps the INT32_MAX start value from escaping when there are no rows.
    return Work.empty() ? 0 : left;
}

// Measures from the table's left edge, not from each row's own. Rows spanning -100 to 5000 and 200
// to 5400 give a width of 5500. Rows without cells are skipped, as they have no last edge.
int32_t TTablePropsModel::GetTableWidth() const
{
    const int32_t left = GetTableLeft();
    int32_t width = 0;
    for (const TableRowData& r : Work)
        if (r.CellCount > 0)
            width = std::max(width, r.Cells[r.CellCount - 1].RightEdge - left);
    return width;
}

// The result is in hundredths of a percent: a table 4680 wide in 9360 available gives 5000.
int32_t TTablePropsModel::CurrentPercent() const
{
    return AvailableWidth > 0 ? MulDiv(GetTableWidth(), 10000, AvailableWidth) : 10000;
}

int32_t TTablePropsModel::CellLeft(int row, int cell) const
{
    const TableRowData& r = Work[size_t(row)];
    return cell == 0 ? r.Left : r.Cells[cell - 1].RightEdge;
}

// Lists the distinct left and right edge pairs of all cells; a position in this sorted list is
// what the other methods call a column. Extents may overlap: a row split at 2000 above a single
// cell from 0 to 4000 yields (0, 2000), (0, 4000) and (2000, 4000). Any change of edges can
// renumber the columns.
std::vector<TColumnExtent> TTablePropsModel::GetColumnExtents() const
{
    std::vector<TColumnExtent> out;
    for (int row = 0; row < RowCount(); ++row)
        for (int c = 0; c < Work[size_t(row)].CellCount; ++c) {
            const TColumnExtent e{CellLeft(row, c), CellRight({row, c})};
            if (std::none_of(out.begin(), out.end(), [&](const TColumnExtent& x) {
                    return SnapDelta(x.Left, e.Left) == 0 && SnapDelta(x.Right, e.Right) == 0;
                }))
                out.push_back(e);
        }
    std::sort(out.begin(), out.end(), [](const TColumnExtent& a, const TColumnExtent& b) {
        return a.Left != b.Left ? a.Left < b.Left : a.Right < b.Right;
    });
    return out;
}

// ---- the selection ----

int TTablePropsModel::RowOfPar(int32_t par) const
{
    if (par < TableRange.Start.Par || par > TableRange.End.Par)
        return -1;
    // RowEndPars is ascending, so the first end at or after the paragraph marks its row, and a row
    // end belongs to the row it closes. With ends {13, 17}, paragraph 13 is in row 0 and 14 in row
    // 1.
    const int row = int(std::lower_bound(RowEndPars.begin(), RowEndPars.end(), par) - RowEndPars.begin());
    return row < int(RowEndPars.size()) ? row : -1;
}

TDocRange TTablePropsModel::RowRange(int row) const
{
    TDocRange r{};
    if (!Doc || row < 0 || row >= int(RowEndPars.size()))
        return r;
    // A row begins right after the end of the row above; the first one begins with the table.
    const int32_t first = row == 0 ? TableRange.Start.Par : RowEndPars[size_t(row) - 1] + 1;
    GetRowRange(*Doc, first, r);
    return r;
}

std::vector<int> TTablePropsModel::GetSelectedRows() const
{
    std::vector<int> out;
    // The result is never empty, so callers may use front() and back() without a test.
    if (!Doc || RowEndPars.empty())
        return {0};
    auto rowOf = [&](int32_t par) { return std::max(RowOfPar(par), 0); };
    if (::HasSelection(*Doc)) {
        const TCompoundFragment& sel = SelectionOf(*Doc);
        for (int i = 0; i < sel.Count(); ++i) {
            TDocRange r = sel.GetRange(i);
            // A range may have been selected backwards. Its ends are put in order before it is
            // clipped to the table.
            if (CompareDocPos(r.Start, r.End) > 0)
                std::swap(r.Start, r.End);
            if (r.End.Par < TableRange.Start.Par || r.Start.Par > TableRange.End.Par)
                continue;
            const int first = rowOf(std::max(r.Start.Par, TableRange.Start.Par));
            const int last = rowOf(std::min(r.End.Par, TableRange.End.Par));
            for (int row = first; row <= last && row < RowCount(); ++row)
                out.push_back(row);
        }
    }
    // Reached without a selection, or when the selection misses the table. The caret is clamped
    // into the table first, so some row is found even if it stands outside.
    if (out.empty()) {
        const int row = rowOf(std::clamp(CaretOf(*Doc).Par, TableRange.Start.Par, TableRange.End.Par));
        out.push_back(std::min(row, RowCount() - 1));
    }
    std::sort(out.begin(), out.end());
    // Several ranges may touch the same row. Sorting first lets unique drop the repeats, and
    // HeaderRowAllowed needs ascending rows.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The cells of the selection split at rows and cells, or the caret's cell;
// row ends are left out.
std::vector<TCellRef> TTablePropsModel::SelectionCells(bool caretOnRowEndCounts) const
{
    std::vector<TCellRef> out;
    if (!Doc)
        return out;
    TDoc& doc = *Doc;
    const TDocRange& table = TableRange;
    auto cellAt = [&](int32_t par, std::vector<TCellRef>& into) {
        // A row end mark lies in no cell, so it adds nothing.
        const int row = RowOfPar(par);
        if (row < 0 || row >= RowCount() || par == RowEndPars[size_t(row)])
            return;
        const auto& cells = CellFirstPars[size_t(row)];
        // Finds the last cell that starts at or before the paragraph: with cells starting at {10,
        // 12}, paragraph 11 falls in cell 0.
        const int cell = int(std::upper_bound(cells.begin(), cells.end(), par) - cells.begin()) - 1;
        if (cell >= 0)
            into.push_back({row, cell});
    };
    if (::HasSelection(doc)) {
        // The lease releases the split copy on every way out; the document's own selection is not
        // the one being split.
        TLease rows(SplitFragmentByRows(doc, SelectionOf(doc)), &ReleaseCompoundFragment);
        if (rows) {
            SplitFragmentByCells(doc, *rows);
            for (int i = 0; i < rows->Count(); ++i) {
                const TDocRange& r = rows->GetRange(i);
                // A range may run backwards, so the lower paragraph identifies its cell.
                const int32_t par = std::min(r.Start.Par, r.End.Par);
                if (par >= table.Start.Par && par <= table.End.Par)
                    cellAt(par, out);
            }
        }
    } else if (caretOnRowEndCounts || !IsRowEndMark(doc, CaretOf(doc).Par)) {
        const int32_t par = CaretOf(doc).Par;
        if (par >= table.Start.Par && par <= table.End.Par)
            cellAt(par, out);
    }
    // Row order, then cell order, is more than tidiness: ApplyCellWidth expects the cells of one
    // row to stand together.
    std::sort(out.begin(), out.end(), [](const TCellRef& a, const TCellRef& b) {
        return a.Row != b.Row ? a.Row < b.Row : a.Cell < b.Cell;
    });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<int> TTablePropsModel::GetSelectedColumns() const
{
    std::vector<int> out;
    const std::vector<TColumnExtent> extents = GetColumnExtents();
    for (const TCellRef& c : SelectionCells(true)) {
            const int32_t l = CellLeft(c.Row, c.Cell), r = CellRight(c);
            for (size_t i = 0; i < extents.size(); ++i)
                if (NearlyEqualTwips(extents[i].Left, l) && NearlyEqualTwips(extents[i].Right, r))
                    out.push_back(int(i));
        }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    // Falls back to the first column so that SelectNeighbourColumn can take front() and back().
    if (out.empty())
        out.push_back(0);
    return out;
}

std::vector<TCellRef> TTablePropsModel::GetColumnCells(const std::vector<int>& columns) const
{
    std::vector<TCellRef> out;
    const std::vector<TColumnExtent> extents = GetColumnExtents();
    for (int row = 0; row < RowCount(); ++row)
        for (int c = 0; c < Work[size_t(row)].CellCount; ++c) {
            const int32_t l = CellLeft(row, c), r = CellRight({row, c});
            // Each cell is added at most once, even when several requested columns match its edges
            // within the tolerance.
            for (int col : columns)
                if (col >= 0 && col < int(extents.size()) && NearlyEqualTwips(extents[size_t(col)].Left, l) &&
                    NearlyEqualTwips(extents[size_t(col)].Right, r)) {
                    out.push_back({row, c});
                    break;
                }
        }
    return out;
}

std::vector<TCellRef> TTablePropsModel::GetTargetCells(bool continuations, bool wholeTable) const
{
    std::vector<TCellRef> cells;
    if (!wholeTable)
        cells = SelectionCells(false);
    // No cell selected means the whole table, so a caret or selection that covers only row ends
    // targets every cell.
    if (cells.empty())
        for (int row = 0; row < RowCount(); ++row)
            for (int c = 0; c < Work[size_t(row)].CellCount; ++c)
                cells.push_back({row, c});
    if (!continuations) {
        std::erase_if(cells, [this](const TCellRef& c) { return IsContinuation(CellOf(c)); });
        return cells;
    }
    // The cells merged below each merge start join it.
    std::vector<TCellRef> added;
    // Walks down from each merge start and stops at the first row without a continuation at the
    // same right edge. A merge covering rows 1 to 3 and started by a targeted cell thus adds its
    // cells in rows 2 and 3. They are gathered in a separate list because growing the one being
    // iterated would invalidate the loop.
    for (const TCellRef& c : cells) {
        if (!CellOf(c).MergeStart)
            continue;
        const int32_t right = CellRight(c);
        for (int row = c.Row + 1; row < RowCount(); ++row) {
            const TableRowData& r = Work[size_t(row)];
            int found = -1;
            for (int k = 0; k < r.CellCount; ++k)
                if (IsContinuation(r.Cells[k]) && NearlyEqualTwips(r.Cells[k].RightEdge, right))
                    found = k;
            if (found < 0)
                break;
            added.push_back({row, found});
        }
    }
    cells.insert(cells.end(), added.begin(), added.end());
    std::sort(cells.begin(), cells.end(), [](const TCellRef& a, const TCellRef& b) {
        return a.Row != b.Row ? a.Row < b.Row : a.Cell < b.Cell;
    });
    // A continuation can be both selected and added through its merge start, and must appear once.
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    return cells;
}

// ---- changes ----

void TTablePropsModel::ShiftFrom(int row, int cell, int32_t delta)
{
    // Moves the right edge of the given cell and of all cells after it, so only that cell changes
    // width. With edges 1000, 2000, 3000, cell 1 and a delta of 200, the edges become 1000, 2200,
    // 3200.
    TableRowData& r = Work[size_t(row)];
    for (int k = cell; k < r.CellCount; ++k)
        r.Cells[k].RightEdge += delta;
}

// Switches the unit without moving any edge. PreferredWidth holds half of the hundredths, so 100
// percent is stored as 5000, and 0 stands for a width that is not a percentage.
void TTablePropsModel::SetTableWidthKind(bool percent)
{
    const int32_t pct = CurrentPercent();
    for (TableRowData& r : Work)
        r.PreferredWidth = percent ? pct / 2 : 0;
}

// A percentage arrives in tenths: 500 means 50 percent and becomes 5000 hundredths. For a table
// now at 10000 the factor is 0.5 and the preferred width 2500. An absolute value is taken in the
// same unit as the edges.
void TTablePropsModel::ApplyTableWidth(bool percent, int32_t value)
{
    // Both are read before the loop, since they are computed from the edges the loop rewrites.
    const int32_t left = GetTableLeft(), width = GetTableWidth();
    float factor;
    int32_t preferred = 0;
    if (percent) {
        const int32_t hundredths = value * 10;
        const int32_t current = CurrentPercent();
        if (current <= 0)
            return;
        factor = float(hundredths) / float(current);
        preferred = hundredths / 2;
    } else {
        if (width <= 0)
            return;
        factor = float(value) / float(width);
    }
    for (TableRowData& r : Work) {
        r.PreferredWidth = preferred;
        // Every edge is scaled by its distance from the table's left edge, which stays put.
        // Scaling positions instead of single widths keeps rounding from adding up along a row,
        // and equal edges in different rows stay equal.
        r.Left = left + RoundedScale(factor, r.Left - left);
        for (int k = 0; k < r.CellCount; ++k)
            r.Cells[k].RightEdge = left + RoundedScale(factor, r.Cells[k].RightEdge - left);
    }
}

void TTablePropsModel::SetAlignment(int32_t alignment)
{
    for (TableRowData& r : Work)
        r.Alignment = alignment;
}

void TTablePropsModel::SetIndent(int32_t indent)
{
    // One shift for all rows keeps their offsets to each other and all widths. If the leftmost row
    // is at -100 and the indent is 0, everything moves by 100.
    const int32_t delta = indent - GetTableLeft();
    for (TableRowData& r : Work) {
        r.Left += delta;
        for (int k = 0; k < r.CellCount; ++k)
            r.Cells[k].RightEdge += delta;
    }
}

// Sides are numbered left, top, right, bottom from 0; the default branch serves side 3. The
// overload below uses the same order for cells.
static int32_t& PaddingOf(TableRowData& r, int side)
{
    switch (side) {
    case 0: return r.PaddingLeft;
    case 1: return r.PaddingTop;
    case 2: return r.PaddingRight;
    default: return r.PaddingBottom;
    }
}

static int32_t& PaddingOf(TTableCell& c, int side)
{
    switch (side) {
    case 0: return c.PaddingLeft;
    case 1: return c.PaddingTop;
    case 2: return c.PaddingRight;
    default: return c.PaddingBottom;
    }
}

void TTablePropsModel::SetDefaultMargin(int side, int32_t twips)
{
    for (TableRowData& r : Work)
        PaddingOf(r, side) = twips;
}

// Expects the cells grouped by row. An absolute width lets the row grow or shrink, while a
// percentage (in tenths) is balanced against the unselected cells of the row.
void TTablePropsModel::ApplyCellWidth(const std::vector<TCellRef>& cells, bool percent, int32_t value)
{
    // Taken once, so every row is measured against the width the table had before this change.
    const int32_t tableWidth = GetTableWidth();
    for (size_t i = 0; i < cells.size();) {
        const int row = cells[i].Row;
        std::vector<int> selected;
        for (; i < cells.size() && cells[i].Row == row; ++i)
            selected.push_back(cells[i].Cell);
        std::sort(selected.begin(), selected.end());
        TableRowData& r = Work[size_t(row)];
        if (!percent) {
            // Works from right to left; each shift carries the later cells along without altering
            // their widths. For cells 1000 and 1500 wide and a value of 1200, the edges go from
            // 1000, 2500 to 1000, 2200 and then to 1200, 2400.
            for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
                const int32_t delta = CellWidth({row, *it}) - value;
                ShiftFrom(row, *it, -delta);
            }
            continue;
        }
        const int n = int(selected.size());
        const int unselected = r.CellCount - n;
        // The share covers all selected cells of the row together: in a table 9000 wide, two cells
        // at 250 get 4500, or 2250 each.
        int32_t total = MulDiv(tableWidth, n * value, 1000);
        // Leaves at least MinCellWidth for each unselected cell, so the selected ones cannot claim
        // the whole row.
        total = std::min(total, r.Cells[r.CellCount - 1].RightEdge - r.Left - MinCellWidth * unselected);
        const int32_t target = total / n;
        auto isSelected = [&](int k) { return std::binary_search(selected.begin(), selected.end(), k); };
        for (int cell : selected) {
            const int32_t delta = target - CellWidth({row, cell});
            ShiftFrom(row, cell, delta);
            // The row keeps its width: the unselected cells give or take the change.
            int32_t remaining = delta;
            // Cells to the right are asked first, then those to the left. Freed space goes
            // entirely to the first unselected cell found; needed space is taken from one cell
            // after another, each down to MinCellWidth. Of three cells 1000 wide, narrowing the
            // middle one to 700 makes the right one 1300. Selected cells are passed over, so a
            // width already set stays.
            auto settle = [&](int k) {
                if (remaining == 0 || isSelected(k))
                    return;
                if (remaining < 0) {
                    ShiftFrom(row, k, -remaining);
                    remaining = 0;
                } else {
                    const int32_t take = std::min(remaining, std::max(CellWidth({row, k}) - MinCellWidth, 0));
                    ShiftFrom(row, k, -take);
                    remaining -= take;
                }
            };
            for (int k = cell + 1; k < r.CellCount && remaining != 0; ++k)
                settle(k);
            for (int k = cell - 1; k >= 0 && remaining != 0; --k)
                settle(k);
        }
    }
}

// Changes only the unit flag; edges stay where they are.
void TTablePropsModel::SetCellWidthKind(const std::vector<TCellRef>& cells, bool percent)
{
    for (const TCellRef& c : cells)
        CellOf(c).RelativeWidth = percent ? 1 : 0;
}

void TTablePropsModel::SetVerticalAlign(const std::vector<TCellRef>& cells, uint8_t align)
{
    for (const TCellRef& c : cells)
        CellOf(c).VerticalAlign = align;
}

void TTablePropsModel::SetSameAsTable(const std::vector<TCellRef>& cells, bool on)
{
    // Turning the option on stores the MarginSameAsTable marker on all four sides. Turning it off
    // gives the cells explicit margins, starting from the first row's defaults in Rows, the
    // caller's row items, not in Work.
    for (const TCellRef& c : cells)
        for (int side = 0; side < 4; ++side)
            PaddingOf(CellOf(c), side) = on ? MarginSameAsTable : (Rows.empty() ? 0 : PaddingOf(Rows[0]->Data(), side));
}

void TTablePropsModel::SetCellMargin(const std::vector<TCellRef>& cells, int side, int32_t twips)
{
    for (const TCellRef& c : cells)
        PaddingOf(CellOf(c), side) = twips;
}

bool TTablePropsModel::HeaderRowAllowed(const std::vector<int>& rows) const
{
    if (rows.empty())
        return false;
    // Header rows must form an unbroken block from the top of the table. The rows therefore have
    // to be consecutive and start at row 0 or directly below a header row: {1, 2} passes only if
    // row 0 is a header.
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i] != rows[i - 1] + 1)
            return false;
    return rows.front() == 0 || Work[size_t(rows.front() - 1)].HeaderRow == 1;
}

// ---- moving the document's selection ----

void TTablePropsModel::SelectNeighbourRow(bool next)
{
    if (!Doc || RowCount() == 0)
        return;
    const std::vector<int> rows = GetSelectedRows();
    const int n = RowCount();
    // Wraps at both ends. In a table of four rows, next after row 3 gives 0, and previous before
    // row 0 gives (0 - 1 + 4) % 4 = 3. Adding n keeps the remainder from being negative.
    const int target = next ? (rows.back() + 1) % n : (rows.front() - 1 + n) % n;
    const TDocRange r = RowRange(target);
    // The selection covers the whole row; the caret then goes to its start, so that is the place
    // scrolled into view.
    SetSelection(*Doc, r.Start.Par, 0, 0, r.End.Offset, r.End.Par);
    TDocPos start{};
    SetDocPos(r.Start.Par, 0, start);
    MoveCaretTo(*Doc, start, 0);
    ScrollToCaret(*Doc, kScrollToCaretMode);
}

void TTablePropsModel::SelectNeighbourColumn(bool next)
{
    if (!Doc || RowCount() == 0)
        return;
    const std::vector<TColumnExtent> extents = GetColumnExtents();
    const std::vector<int> selected = GetSelectedColumns();
    const int n = int(extents.size());
    // Rows without cells give no columns, and the modulo below needs a divisor other than zero.
    if (n == 0)
        return;
    const int target = next ? (selected.back() + 1) % n : (selected.front() - 1 + n) % n;
    TLease cells(NewCompoundFragment(), &ReleaseCompoundFragment);
    for (const TCellRef& c : GetColumnCells({target})) {
        // The cell comes from the row blocks but its paragraph from the map made in the
        // constructor. A cell that has no entry there cannot be located and is skipped.
        if (c.Row >= int(CellFirstPars.size()) || c.Cell >= int(CellFirstPars[size_t(c.Row)].size()))
            continue;
        TDocRange range{};
        GetCellRange(*Doc, CellFirstPars[size_t(c.Row)][size_t(c.Cell)], range);
        cells->InsertRange(cells->Count(), range);
    }
    // With nothing to select, the current selection is left alone; GetRange(0) below also needs at
    // least one range.
    if (cells->Count() == 0)
        return;
    // Cells were added one at a time, so their ranges are merged before they become the document's
    // selection.
    MergeFragmentRanges(*Doc, *cells);
    Doc->Selections[selCurrent]->AssignRanges(*cells);
    SelectionChanged(*Doc);
    RepaintFragment(*Doc, *cells);
    MoveCaretTo(*Doc, cells->GetRange(0).Start, 0);
    ScrollToCaret(*Doc, kScrollToCaretMode);
}

// ---- the default table template ----

bool WriteDefaultTableTemplate(TDoc& doc, const TTablePropsModel& model)
{
    TDoc* scratch = NewDocWithoutForm();
    if (!scratch)
        return false;
    // The scratch text is 10 pt, as new documents' default is not known here.
    TPar* first = scratch->Par(0);
    // The first paragraph is rebuilt from nothing: a size code of 20 half-points, then the
    // paragraph mark. Layout is reset afterwards, because the text changed beneath it.
    first->Content.SetLength(0);
    first->Length = 0;
    first->AppendCode(cpSize, 20);
    first->AppendCode(icSpecial, scParMark);
    first->Normalize();
    ResetLayout(*scratch);
    if (scratch->StyleList)
        scratch->StyleList->ImportDefaultStyle();

    // Each row goes into the stream as its empty cells followed by a row end. The counter includes
    // both kinds of paragraph, as InsertText is given the total: three rows of two cells make 9.
    TMemory stream;
    int32_t paragraphs = 0;
    for (int r = 0; r < model.RowCount(); ++r) {
        // Rows come from the working copy, so the template includes changes made in the dialog but
        // not yet applied to the table.
        const TableRowData& row = model.Work[size_t(r)];
        for (int c = 0; c < row.CellCount; ++c) {
            TCharFormat cf{};
            TParFormat pf = TableParFormat;
            SetCharFormatDefault(cf);
            // An empty cell takes the character and paragraph format at the start of the real
            // cell. Cells without a known paragraph keep the defaults.
            if (size_t(r) < model.CellFirstPars.size() && size_t(c) < model.CellFirstPars[size_t(r)].size()) {
                const int32_t par = model.CellFirstPars[size_t(r)][size_t(c)];
                cf = tableops::CharFormatAt(doc, par, 0);
                pf = doc.Par(par)->Format;
            }
            // Style and list attributes are zeroed so that the template does not refer to styles
            // or lists of the source document.
            for (int k : {int(ppStyle), int(ppList), int(ppListLevel), int(ppCollapsed)})
                SetParAttr(pf, k, 0);
            tableops::AppendEmptyCell(stream, cf, pf);
            ++paragraphs;
        }
        // The template gets a row object of its own, filled from the working block, so it shares
        // none with the edited table.
        auto* copy = new TTableRow;
        copy->Data() = row;
        tableops::AppendRowEnd(stream, copy, TableParFormat);
        ++paragraphs;
    }
    InsertText(*scratch, stream, TDocPos{}, 0, stMain, paragraphs);
    // SaveCopyToFile writes a new file and renames it over the old one.
    const uint8_t result = scratch->SaveCopyToFile(TOptionsHolder::DefaultTableFileName(), 0);
    // The scratch document is deleted whether or not saving worked; the result was fetched before
    // that.
    DeleteDocument(scratch);
    return result == srSaved;
}

// ---- borders and shading ----

TTableBorderClipboard& TableBorderClipboard()
{
    // Created on the first call and kept until the program ends, so copied borders outlast a
    // single dialog.
    static TTableBorderClipboard clip;
    return clip;
}

namespace {

// Marks a row or cell that has no shading of its own.
constexpr int32_t kNoShading = int32_t(0xFF000000u);

// Other fields start at zero, so CompareBorders sees only width, style and colour from the line.
TBorder BorderOf(const TBorderLine& l)
{
    TBorder b{};
    b.Width = l.Width;
    b.Style = l.Style;
    b.Color = l.Color;
    return b;
}

void WriteLine(TBorder& b, const TBorderLine& l)
{
    b.Width = l.Width;
    b.Style = l.Style;
    b.Color = l.Color;
}

// The side of a neighbour that lies on the same edge: left 0 pairs with right 2, and top 1 with
// bottom 3.
int Facing(int side) { return (side + 2) % 4; }

// Every cell of the table, merge continuations included, and where each row's cells start in that list.
struct TAllCells {
    std::vector<TCellRef> Cells;
    std::vector<int> RowStart;
    // Works because cells are listed row by row without gaps. If the rows start at 0, 3 and 5,
    // cell 1 of row 1 has index 4.
    int IndexOf(const TCellRef& c) const { return RowStart[size_t(c.Row)] + c.Cell; }
};

TAllCells AllCells(const TTablePropsModel& m)
{
    TAllCells a;
    for (int r = 0; r < m.RowCount(); ++r) {
        a.RowStart.push_back(int(a.Cells.size()));
        for (int c = 0; c < m.Row(r, rfCellCount); ++c)
            a.Cells.push_back({r, c});
    }
    return a;
}

} // namespace

// Finds which of the given cells touch each other, and on which side. The results are indexes into
// the given list, not into the table, so the same cell has other neighbours when the list differs.
// A merged cell counts with all the rows it spans, and continuations get empty entries because
// their merge start stands for them.
std::vector<TCellNeighbors> TTableBorders::GetCellNeighbors(const std::vector<TCellRef>& cells) const
{
    const TTablePropsModel& m = Model;
    const size_t n = cells.size();
    std::vector<TCellNeighbors> out(n);
    std::vector<int> first(n), last(n);
    std::vector<bool> continuation(n);
    std::vector<std::vector<int>> byRow(size_t(std::max(m.RowCount(), 0)));
    for (size_t i = 0; i < n; ++i) {
        const TCellRef& c = cells[i];
        first[i] = last[i] = c.Row;
        continuation[i] = m.IsContinuation(c);
        if (continuation[i])
            continue;
        if (m.Cell(c, cfMergeStart) && m.Cell(c, cfMerged)) {
            // The rows below holding a continuation at the same right edge.
            const int32_t right = m.CellRight(c);
            for (int r = c.Row + 1; r < m.RowCount(); ++r) {
                bool found = false;
                for (int k = 0; k < m.Row(r, rfCellCount) && !found; ++k)
                    found = m.IsContinuation(TCellRef{r, k}) && NearlyEqualTwips(m.CellRight({r, k}), right);
                if (!found)
                    break;
                last[i] = r;
            }
        }
        // A merged cell is entered under each row it covers, so cells beside its lower rows find
        // it too.
        for (int r = first[i]; r <= last[i]; ++r)
            byRow[size_t(r)].push_back(int(i));
    }
    // Holds the last cell that examined each candidate. A merged candidate turns up in several
    // rows but is then added only once.
    std::vector<size_t> seen(n, SIZE_MAX);
    for (size_t i = 0; i < n; ++i) {
        if (continuation[i])
            continue;
        const int32_t l = m.CellLeft(cells[i].Row, cells[i].Cell), r = m.CellRight(cells[i]);
        // Looking one row above and one below the cell's span reaches everything that can touch
        // it.
        for (int row = std::max(first[i] - 1, 0); row <= std::min(last[i] + 1, m.RowCount() - 1); ++row)
            for (int j : byRow[size_t(row)]) {
                if (size_t(j) == i || seen[size_t(j)] == i)
                    continue;
                seen[size_t(j)] = i;
                const int32_t jl = m.CellLeft(cells[size_t(j)].Row, cells[size_t(j)].Cell);
                const int32_t jr = m.CellRight(cells[size_t(j)]);
                auto add = [&](int side) {
                    out[i].Side[side].push_back(j);
                    out[i].Sides |= uint8_t(1u << side);
                };
                // Cells whose row spans overlap are side by side if their vertical edges meet.
                if (!(last[size_t(j)] < first[i] || first[size_t(j)] > last[i])) {
                    if (NearlyEqualTwips(jr, l))
                        add(cbLeft);
                    else if (NearlyEqualTwips(jl, r))
                        add(cbRight);
                }
                // Cells above or below must share more than 3 twips of edge, so touching at a
                // corner does not count. A cell from 0 to 2000 has no neighbour in one from 2000
                // to 4000, but has one in a cell from 1000 to 3000.
                if (std::min(r, jr) - std::max(l, jl) > 3) {
                    if (last[size_t(j)] == first[i] - 1)
                        add(cbTop);
                    else if (first[size_t(j)] == last[i] + 1)
                        add(cbBottom);
                }
            }
    }
    return out;
}

void TTableBorders::UpdateStates(bool wholeTable)
{
    const std::vector<TCellRef> targets = Model.GetTargetCells(false, wholeTable);
    // The neighbours among the targets tell outer edges from inside ones, while the list for the
    // whole table below supplies the borders facing each edge.
    const std::vector<TCellNeighbors> tn = GetCellNeighbors(targets);
    const TAllCells all = AllCells(Model);
    const std::vector<TCellNeighbors> wn = GetCellNeighbors(all.Cells);
    uint8_t sides = 0;
    for (const TCellNeighbors& x : tn)
        sides |= x.Sides;
    const bool columns = sides & ((1u << cbLeft) | (1u << cbRight));
    const bool rows = sides & ((1u << cbTop) | (1u << cbBottom));
    // 3 means the targets adjoin in both directions, 2 only side by side, 1 only one above the
    // other, and 0 not at all.
    Shape = rows && columns ? 3 : columns ? 2 : rows ? 1 : 0;
    for (TBorderLine& s : States)
        s = TBorderLine{};
    std::vector<bool> started(BorderPositionCount, false);
    for (size_t k = 0; k < targets.size(); ++k) {
        const TCellRef& t = targets[k];
        const TTableCell& cell = Model.CellOf(t);
        const TCellNeighbors& across = wn[size_t(all.IndexOf(t))];
        for (int s = 0; s < 4; ++s) {
            // A side with another target across it belongs to an inside position. For two targeted
            // cells in one row, the left cell's right side counts as bpInsideV and its left side
            // as bpLeft.
            const int pos = tn[k].Side[s].empty() ? s : (s == cbLeft || s == cbRight ? bpInsideV : bpInsideH);
            TBorderLine& state = States[pos];
            if (state.Style == BorderMixed)
                continue;
            // The first border is taken as it is; any later one that differs turns the position to
            // mixed, which is final, as the checks on BorderMixed skip the rest.
            auto fold = [&](const TBorderLine& e) {
                if (!started[size_t(pos)]) {
                    state = e;
                    started[size_t(pos)] = true;
                } else if (!(state == e)) {
                    state = TBorderLine{0, BorderMixed, ColorAuto};
                }
            };
            const TBorderLine own = LineOfBorder(cell.Borders[s]);
            // At the edge of the table there is no facing border, so the cell's own one is what
            // shows.
            if (across.Side[s].empty()) {
                fold(own);
                continue;
            }
            for (int nb : across.Side[s]) {
                if (state.Style == BorderMixed)
                    break;
                // The stronger of the two sides shows; the cell's own wins ties.
                const TBorderLine facing = LineOfBorder(Model.CellOf(all.Cells[size_t(nb)]).Borders[Facing(s)]);
                fold(CompareBorders(BorderOf(own), BorderOf(facing)) >= 0 ? own : facing);
            }
        }
    }
}

// Writes each chosen line to the targets and, where allowed, to the facing sides of their
// neighbours, since both sides of an edge take part in what is shown. Positions in neither mask
// stay unchanged, and remove wins over set.
void TTableBorders::ApplyBorders(uint8_t remove, uint8_t set, bool paste, bool wholeTable, int32_t width,
                                 int32_t color)
{
    const std::vector<TCellRef> targets = Model.GetTargetCells(true, wholeTable);
    const std::vector<TCellNeighbors> tn = GetCellNeighbors(targets);
    const TAllCells all = AllCells(Model);
    const std::vector<TCellNeighbors> wn = GetCellNeighbors(all.Cells);
    std::vector<bool> isTarget(all.Cells.size(), false);
    for (const TCellRef& t : targets)
        isTarget[size_t(all.IndexOf(t))] = true;

    // A neighbour's facing side follows where the change cannot show a
    // different border from the cells across its edge.
    auto setNeighbor = [&](int c, int side, const TBorderLine& line) {
        const TCellRef& cell = all.Cells[size_t(c)];
        TBorder& current = Model.CellOf(cell).Borders[side];
        bool take = wholeTable;
        const std::vector<int>& across = wn[size_t(c)].Side[side];
        if (!take && !across.empty() &&
            std::all_of(across.begin(), across.end(), [&](int a) { return isTarget[size_t(a)]; })) {
            take = true;
            // A wide neighbour at the start or end of its row may reach past the targets, where no
            // cell lies across. If it begins at 0 and the targets at 500, the line would also
            // appear along those 500 twips, so it is not taken.
            if (side == cbTop || side == cbBottom) {
                int32_t leftmost = INT32_MAX, rightmost = INT32_MIN;
                for (int a : across) {
                    leftmost = std::min(leftmost, Model.CellLeft(all.Cells[size_t(a)].Row, all.Cells[size_t(a)].Cell));
                    rightmost = std::max(rightmost, Model.CellRight(all.Cells[size_t(a)]));
                }
                const int32_t l = Model.CellLeft(cell.Row, cell.Cell), r = Model.CellRight(cell);
                if (cell.Cell == 0 && l < leftmost - 3)
                    take = false;
                if (cell.Cell == Model.Row(cell.Row, rfCellCount) - 1 && r > rightmost + 3)
                    take = false;
            }
        }
        // A weaker line may still replace the neighbour's border if every cell across has one at
        // least as strong, because those borders then decide what shows.
        if (!take && CompareBorders(BorderOf(line), current) < 0)
            take = std::all_of(across.begin(), across.end(), [&](int a) {
                return CompareBorders(BorderOf(line), Model.CellOf(all.Cells[size_t(a)]).Borders[Facing(side)]) <= 0;
            });
        if (take)
            WriteLine(current, line);
    };
    const TBorderLine none{0, bsNone, ColorAuto};
    // Cells run from last to first and positions from inside to outer. Where two writes reach the
    // same side the later one stays, so this order decides the outcome.
    for (size_t k = targets.size(); k-- > 0;) {
        const TCellRef& t = targets[k];
        const int ai = all.IndexOf(t);
        for (int pos = bpInsideV; pos >= bpLeft; --pos) {
            const uint8_t bit = uint8_t(1u << pos);
            if (!((remove | set) & bit))
                continue;
            TBorderLine line{width, bsSingle, color};
            if (remove & bit) {
                line = none;
            } else if (paste) {
                const TBorderLine& clip = TableBorderClipboard().Lines[pos];
                // A negative style on the clipboard leaves this position as it is.
                if (clip.Style < 0)
                    continue;
                line = clip.Style == bsNone ? none : clip;
            }
            auto write = [&](int side) {
                WriteLine(Model.CellOf(t).Borders[side], line);
                for (int nb : wn[size_t(ai)].Side[side])
                    setNeighbor(nb, Facing(side), line);
            };
            // Outer positions have the same numbers as the sides, so pos serves as the side here.
            // The line is written only where no other target lies across.
            if (pos <= bpBottom) {
                if (tn[k].Side[pos].empty())
                    write(pos);
            } else {
                // An inside position covers two opposite sides. In a two by two block, bpInsideH
                // writes the bottom of the upper cells and the top of the lower ones.
                const int sides[2] = {pos == bpInsideH ? cbTop : cbLeft, pos == bpInsideH ? cbBottom : cbRight};
                for (int side : sides)
                    if (!tn[k].Side[side].empty())
                        write(side);
            }
        }
    }
}

// Gives the colour shared by all targets. Differing colours set mixed and return kNoShading, so
// callers must test mixed to tell that from cells that are all unshaded.
int32_t TTableBorders::CommonShading(bool wholeTable, bool& mixed) const
{
    mixed = false;
    int32_t common = kNoShading;
    bool any = false;
    for (const TCellRef& t : Model.GetTargetCells(false, wholeTable)) {
        const int32_t s = Model.Cell(t, cfShading);
        if (!any) {
            common = s;
            any = true;
        } else if (s != common) {
            mixed = true;
            return kNoShading;
        }
    }
    return common;
}

void TTableBorders::ApplyShading(bool wholeTable, int32_t color)
{
    const std::vector<TCellRef> targets = Model.GetTargetCells(true, wholeTable);
    std::vector<bool> rowDone(size_t(Model.RowCount()), false);
    for (const TCellRef& t : targets) {
        if (rowDone[size_t(t.Row)])
            continue;
        // Targets often share a row, and its shading needs passing on just once.
        rowDone[size_t(t.Row)] = true;
        // The row's own shading passes to its unshaded cells first.
        const int32_t rowShading = Model.Row(t.Row, rfShading);
        if (rowShading == kNoShading)
            continue;
        for (int c = 0; c < Model.Row(t.Row, rfCellCount); ++c)
            if (Model.Cell({t.Row, c}, cfShading) == kNoShading)
                Model.SetCell({t.Row, c}, cfShading, rowShading);
        // Cleared only after the cells have taken it over. If one of three unshaded cells in a red
        // row is set to blue, the other two hold red themselves and the row holds nothing. A
        // target set to kNoShading thus does not fall back to the row's colour.
        Model.SetRow(t.Row, rfShading, kNoShading);
    }
    // Runs after all rows are done, so the chosen colour replaces whatever the targets took over
    // from their rows.
    for (const TCellRef& t : targets)
        Model.SetCell(t, cfShading, color);
}
