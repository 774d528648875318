// The rulers' snapshot of the document: formats, page setup, caret place,
// columns and the caret's table row.
#include "shell/RulerState.h"

#include <algorithm>
#include <cstring>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/TableRows.h"
#include "foundation/Units.h"
#include "layout/Box.h"
#include "layout/Line.h"
#include "layout/Pages.h"
#include "layout/PaintDocView.h"
#include "layout/ViewState.h"

// ---- the snapshot ------------------------------------------------------------------------

namespace {

// Gives null when the caret's paragraph index is out of range or the paragraph has no lines yet.
// Otherwise LineHint is clamped into the line list, so a hint of 7 in a paragraph of 3 lines
// yields the last line, index 2.
TLine* LineAtCaret(TDoc& doc)
{
    if (doc.Caret.Par < 0 || doc.Caret.Par >= doc.ParCount())
        return nullptr;
    TPar* p = doc.Par(doc.Caret.Par);
    if (!p || !p->Lines || p->Lines->Count() == 0)
        return nullptr;
    return p->Lines->Obj<TLine>(std::clamp(doc.Caret.LineHint, 0, p->Lines->Count() - 1));
}

// Fills Cells and the two cell offsets from the table row around the line. It reads s.RowEnd, so
// the caller has to set that first, and it leaves CellRightOffset as a position that the caller
// still has to convert.
void TakeTableRow(TLine* line, TRulerState& s)
{
    // Zero is a valid position, so the zero fill alone would not end the list; each entry starts
    // undefined and only real boundaries overwrite it.
    for (auto& c : s.Cells)
        c[0] = c[1] = RulerUndefined;
    s.CellLeftOffset = s.CellRightOffset = 0;
    if (!line || !line->Box)
        return;
    auto* cell = static_cast<TCellBox*>(line->Box->FindCellBox());
    if (!cell || !cell->Row)
        return;
    TBox* table = cell->FindTableBox();
    const TTableRow& row = *cell->Row;
    // Row edges are relative to the table's content, so the table box's left and its left margin
    // are added to every position.
    const int32_t shift = table ? table->Bounds.Left + table->Margins.Left : 0;
    const int32_t rowPadL = row.PaddingLeft == RulerUndefined ? 0 : row.PaddingLeft;
    const int32_t rowPadR = row.PaddingRight == RulerUndefined ? 0 : row.PaddingRight;
    // A cell's own padding wins, then the row's, then 0 when both are undefined.
    auto padL = [&](int i) {
        return i >= 0 && i < row.CellCount && row.Cells[i].PaddingLeft != RulerUndefined ? row.Cells[i].PaddingLeft
                                                                                          : rowPadL;
    };
    auto padR = [&](int i) {
        return i >= 0 && i < row.CellCount && row.Cells[i].PaddingRight != RulerUndefined ? row.Cells[i].PaddingRight
                                                                                           : rowPadR;
    };
    const int count = std::clamp(row.CellCount, 0, MaxTableCells);
    int n = 0;
    // A row of n cells has n + 1 boundaries, each stored as the end of the text before it and the
    // start of the text after it. With Left 0, right edges 3000 and 6000, padding 100 and no
    // shift, the entries are (0, 100), (2900, 3100) and (5900, 6000). The outer edges have no
    // neighbour, so their outer padding is 0.
    for (int e = 0; e <= count && n < 64; ++e) {
        const int32_t edge = e == 0 ? row.Left : row.Cells[e - 1].RightEdge;
        if (edge == RulerUndefined)
            break;
        const int32_t before = e > 0 ? padR(e - 1) : 0;
        const int32_t after = e < count ? padL(e) : 0;
        s.Cells[n][0] = edge - before + shift;
        s.Cells[n][1] = edge + after + shift;
        ++n;
    }
    // At the row end the caret is in no cell, so both offsets stay 0 while the boundaries above
    // are still reported.
    if (s.RowEnd || cell->CellIndex < 0 || cell->CellIndex >= count)
        return;
    const int32_t left = cell->CellIndex == 0 ? row.Left : row.Cells[cell->CellIndex - 1].RightEdge;
    const int32_t right = row.Cells[cell->CellIndex].RightEdge;
    s.CellLeftOffset = left + padL(cell->CellIndex) + shift;
    // The right offset is from the cell's right to the column's right.
    s.CellRightOffset = RulerUndefined;
    s.CellRightOffset = right - padR(cell->CellIndex) + shift; // resolved against the column width below
}

} // namespace

// The steps depend on each other: the page setup and section must be in place before the caret's
// column is measured, and RowEnd before the table row is taken.
void TakeRulerState(TDoc& doc, const RECT* textArea, TRulerState& s)
{
    ClearRulerState(s);
    TDocView& v = ViewOf(doc);
    // The caret's paragraph is read directly; a selection's common format is
    // the one the selection keeps up to date.
    const int32_t first = std::clamp(GetSelStartPar(doc), 0, std::max(0, doc.ParCount() - 1));
    // An empty document leaves FirstFormat as zeros, since there is no paragraph to read.
    if (doc.ParCount() > 0)
        s.FirstFormat = doc.Par(first)->Format;
    s.CommonFormat = HasSelection(doc) ? doc.CurParFormat : s.FirstFormat;
    s.CaretPar = doc.Caret.Par;
    s.CaretOffset = doc.Caret.Offset;
    s.CaretPage = std::max(v.CaretPage, doc.Caret.PageIndex);
    GetCaretPageSetup(doc, doc.Caret, s.PageSetup);
    // Page indexes start at 0, so the second page, index 1, is the first to have its margins
    // swapped. Left 1440 and right 720 become 720 and 1440 there; the text width stays the same.
    if (s.PageSetup.MirrorMargins && (s.CaretPage & 1))
        std::swap(s.PageSetup.LeftMargin, s.PageSetup.RightMargin);
    // These pixel values are zeroed so that they cannot make two otherwise equal records differ.
    std::memset(s.PageSetup.Pixels, 0, sizeof s.PageSetup.Pixels);
    s.PageSetup.TextHeightPixels = 0;
    s.PageSetup.TextWidth = s.PageSetup.Width - s.PageSetup.LeftMargin - s.PageSetup.RightMargin;
    const TIntRect pr = GetPageRect(doc, s.CaretPage);
    s.PageRect = RECT{pr.Left, pr.Top, pr.Right, pr.Bottom};
    s.Zoom = doc.Zoom;
    s.ScrollX = v.ScrollOrigin.X;
    s.ScrollY = v.ScrollOrigin.Y;
    if (textArea)
        s.TextArea = *textArea;
    else
        s.TextArea = RECT{0, 0, v.ClientSize.X, v.ClientSize.Y};
    s.DefaultTab = doc.DefaultTab;
    s.Unit = MeasurementUnit;
    s.Preview = v.PrintPreview ? 1 : 0;
    s.WhiteSpaceHidden = HidesWhiteSpace(doc) ? 1 : 0;
    s.ViewKind = uint8_t(doc.ViewKind);
    TSection* section = doc.Sections && doc.Sections->Count() ? SectionOfParagraph(doc, std::max(0, doc.Caret.Par)) : nullptr;
    // The format is copied into the record, so the column count changed below for a header or
    // footer does not touch the document's section.
    if (section)
        s.Section = section->Format;
    else
        SetSectionFormatDefault(s.Section);
    TLine* line = LineAtCaret(doc);
    // Zero would mean the first column, so the cleared record needs an explicit -1.
    s.CaretColumn = -1;
    // While a header or footer is edited the record shows a single column and CaretColumn stays
    // -1, whatever the body's layout.
    if (v.EditedHeaderFooter) {
        s.Section.ColumnCount = 1;
        const int32_t handle = v.EditedHeaderFooter->Handle;
        // The section of the caret's page takes precedence over that of the caret's paragraph when
        // looking up the edited slot.
        TSection* owner = section;
        if (TPage* page = doc.Pages && s.CaretPage >= 0 && s.CaretPage < doc.Pages->Count() ? doc.Pages.At(s.CaretPage) : nullptr)
            if (page->Section)
                owner = page->Section;
        s.EditedHeaderFooter = 1; // a header unless the slot says footer
        if (owner)
            for (int k = 0; k < HeaderFooterCount; ++k)
                if (owner->HeadersFooters[k] == handle) {
                    // Slot k is stored as k + 1 because 0 means that no header or footer is
                    // edited; slot 2 becomes 3.
                    s.EditedHeaderFooter = 1 + k;
                    break;
                }
    } else if (line && line->Box && s.Section.ColumnCount > 1) {
        // A column index of 255 counts as no column and leaves CaretColumn at -1.
        if (TBox* column = line->Box->GetColumn(); column && column->ColumnIndex != 255)
            s.CaretColumn = column->ColumnIndex;
    }
    s.RowEnd = IsAtRowEnd(doc) ? 1 : 0;
    TakeTableRow(line, s);
    // Turns the cell's right position into a distance from the column's right edge: 5900 in a
    // column 9000 wide becomes 3100. Zero means that no cell was found, and is left alone. Without
    // a caret column the whole text width is used.
    if (s.CellRightOffset != 0 && !s.RowEnd) {
        int32_t colWidth = s.PageSetup.TextWidth;
        if (s.CaretColumn >= 0) {
            TColumnRec c{};
            GetColumnGeometry(s.Section, s.PageSetup, s.CaretColumn, c);
            colWidth = c.Width;
        }
        s.CellRightOffset = colWidth - s.CellRightOffset;
    }
    if (s.RowEnd)
        s.CellLeftOffset = s.CellRightOffset = 0;
}

// The argument is TRulerState's EditedHeaderFooter value, not a bare slot index, hence the 1 added
// to each constant.
bool IsFooterSlot(int32_t edited) { return edited == 1 + hfEvenFooter || edited == 1 + hfFooter || edited == 1 + hfFirstFooter; }

