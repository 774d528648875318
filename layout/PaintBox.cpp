/*
 * Paints a laid-out page, or one box of it, onto a device context. PaintBox walks the box tree
 * from the page down to cells and line boxes, and places shapes, borders, margin shading and
 * editing overlays around that walk in a fixed order. A fragment limits the repaint to the lines
 * it touches, unless the page's shapes call for a full paint on screen. Header rows and header
 * stories are lent to a page or laid out again while it paints, so guard objects give cells,
 * shapes, clip and layout back even when a paint throws. Painting also fills shared view state,
 * such as the selection and painted regions, so it is more than a read of the document.
 */
#include "layout/PaintBox.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "foundation/Colors.h"
#include "foundation/Imaging.h"
#include "foundation/Memory.h"
#include "foundation/ServiceBitmap.h"
#include "foundation/Units.h"
#include "layout/Box.h"
#include "layout/Line.h"
#include "layout/Pages.h"
#include "layout/Paginate.h"
#include "layout/PaintDocView.h"
#include "layout/PaintLine.h"
#include "layout/PaintView.h"
#include "layout/ParLines.h"
#include "layout/ShapeLayout.h"
#include "layout/TableFlow.h"
#include "layout/ViewState.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "foundation/Fonts.h"
#include "platform/DC.h"
#include "platform/Font.h"
#include "platform/Region.h"

TBoxPaintOptions BoxPaintOptions;
TBoxPaintState BoxPaintState;

// The fallback is used while no ColorManager exists, so painting works without a palette.
COLORREF PaletteColor(int index, COLORREF fallback) { return ColorManager ? ColorManager->Color(index) : fallback; }

// Climbs to the nearest cell and stops there, shaded or not: text in an unshaded cell of a nested
// table does not take the outer cell's colour. The answer 0xFF000000 means no shading and cannot
// clash with a real one, since real colours are masked to their low 24 bits.
COLORREF CellShadingAround(const TBox* box)
{
    for (const TBox* b = box; b; b = b->Parent)
        if (b->Kind == bkCell) {
            const TTableCell* cell = static_cast<const TCellBox*>(b)->Cell;
            if (cell && cell->Shading != ColorAuto && cell->Shading != PropUndefined)
                return COLORREF(cell->Shading) & 0xFFFFFF;
            break;
        }
    return 0xFF000000;
}

namespace {

constexpr COLORREF Silver = 0xC0C0C0;
constexpr COLORREF Grey = 0x808080;
// How far a selected shape's selection reaches past its rectangle: its
// sizing handles stand half outside it.
constexpr int32_t ShapeSelectionMargin = ShapeHandleSize / 2;

COLORREF TextColorOfPalette() { return PaletteColor(dcAutoText, 0); }
// At least 1, because Dash advances by this amount and would never end with a step of 0.
int32_t Unit() { return std::max<int32_t>(1, ScreenUnits.LineWidth); }

bool Screen(TDoc& doc) { return !doc.Flag(dfPaintsToDevice); }
bool IsPreview(TDoc& doc) { return doc.View && ViewOf(doc).PreviewDocument; }

bool Dimmed(TDoc& doc, TPar& par)
{
    return IsParagraphDimmed(doc, par);
}

// The list holds shape handles, not pointers, so the handle is what gets looked up. A document
// without the list has nothing selected.
bool InSelectedShapeList(TDoc& doc, const TShape& s)
{
    const TList* l = doc.SelectionLists[slSelectedShapes];
    return l && l->IndexOf(intptr_t(s.Handle)) >= 0;
}

// Selected through the document's selected-shape list (or marked by the caller).
bool IsShapeSelected(TDoc& doc, const TShape& s) { return (s.Flags & shSelected) || InSelectedShapeList(doc, s); }

// A full paint of a page takes each shape's selected mark from the selection
// and forgets which were framed: the frames are added again as they paint.
void RefreshShapeMarks(TPage& page)
{
    if (!page.Shapes)
        return;
    TDoc& doc = *page.Doc;
    for (int i = 0; i < page.Shapes->Count(); ++i)
        if (TShape* s = ShapeOfHandle(int32_t(page.Shapes->Int(i)))) {
            // Both marks are cleared first and the selected one is then set from the list alone,
            // so a mark the caller had set by hand does not outlast a full paint.
            s->Flags &= uint8_t(~(shSelected | shFramed));
            if (InSelectedShapeList(doc, *s))
                s->Flags |= shSelected;
        }
}

// Pixel sizes of the overlays, scaled with the screen DPI.
int32_t ShapeFrameWidth() { return ScaleByDpi(6); }
int32_t AnchorMarkerWidth() { return ScaleByDpi(14); }
int32_t AnchorMarkerHeight() { return ScaleByDpi(15); }

TPage* PageOf(TBox& box) { return box.Kind == bkPage ? static_cast<TPage*>(&box) : box.Page; }

// ViewOf is reached only when the document has a view; the order of the two tests matters for
// documents painted without one.
bool EditingHeaders(TDoc& doc) { return doc.View && ViewOf(doc).EditedHeaderFooter; }

// Fills on the service bitmap when painting into it, else on the device context.
void Fill(HDC dc, const RECT& r, COLORREF c)
{
    if (ServiceBitmap && dc == ServiceBitmap->MemoryDC) {
        // GDI may still hold earlier calls in its batch. They are flushed so that they land before
        // the bitmap's own fill and do not appear over it later.
        GdiFlush();
        ServiceBitmap->FillRect(r, c);
    } else {
        FillRectColor(dc, r, c);
    }
}

// Draws nested one-pixel frames inwards, so a thick frame stays inside the rectangle. With r =
// 0,0,10,10 and times = 2 the first round covers the outer ring and the second the ring of
// 1,1,9,9. The rectangle is passed by value, so the caller's copy is not shrunk.
void Frame(HDC dc, RECT r, COLORREF c, int32_t times)
{
    for (int32_t k = 0; k < times; ++k) {
        Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, c);
        Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, c);
        Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, c);
        Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, c);
        InflateRect(&r, -1, -1);
    }
}

// Dashed lines in one of the five patterns, anchored at their start.
void Dash(HDC dc, bool vertical, int32_t at, int32_t from, int32_t to, COLORREF c, int style)
{
    if (ServiceBitmap && dc == ServiceBitmap->MemoryDC) {
        if (vertical)
            ServiceBitmap->DashLineV(at, from, to, c, style);
        else
            ServiceBitmap->DashLineH(from, to, at, c, style);
        return;
    }
    const TDashPattern& pat = DashPatterns[style];
    const int32_t u = Unit();
    // Steps one pattern cell per unit and wraps round at the pattern's length. The end is
    // inclusive: with u = 2, from 0 to 4, the cells cover 0-2, 2-4 and 4-5, the last one cut at to
    // + 1.
    for (int32_t p = from, cell = 0; p <= to; p += u, cell = (cell + 1) % pat.Length)
        if (pat.Cells[cell]) {
            const int32_t e = std::min(p + u, to + 1);
            FillRectColor(dc, vertical ? RECT{at, p, at + u, e} : RECT{p, at, e, at + u}, c);
        }
}

// Absolute pixel offset of a box inside its page.
void OffsetInPage(const TBox* b, int32_t& x, int32_t& y)
{
    // Adds up the pixel positions of the box and its parents and stops before the page, whose own
    // position is not part of the sum. A null box gives 0, 0.
    x = y = 0;
    for (; b && b->Kind != bkPage; b = b->Parent) {
        x += b->PixelBounds.Left;
        y += b->PixelBounds.Top;
    }
}

// ---- lines -------------------------------------------------------------------------------------

bool LineMeets(TLine& line, const TCompoundFragment& f)
{
    const int32_t pi = line.Paragraph->GetIndex();
    for (int i = 0; i < f.Count(); ++i) {
        const TDocRange& r = f.GetRange(i);
        if (r.End.Par < pi || r.Start.Par > pi)
            continue;
        // The range is cut to this paragraph: one that begins in an earlier paragraph starts at 0
        // here, and one that ends in a later paragraph has no upper bound.
        const int32_t a = r.Start.Par < pi ? 0 : r.Start.Offset;
        const int32_t b = r.End.Par > pi ? 0x7FFFFFFF : r.End.Offset;
        // Both ends count as touching. A line with First 10 and Count 5 meets an empty range at
        // 15, and so does the next line, which starts at 15, so a position on a line break brings
        // in both lines.
        if (a <= line.First + line.Count && b >= line.First)
            return true;
    }
    return false;
}

void PaintOneLine(TLine& line, HDC dc, int32_t x, int32_t top, uint32_t passes)
{
    // The paragraph's text is cached around the painting of this single line. The two calls belong
    // together, and callers need not prepare anything.
    CacheParagraphText(*line.Paragraph);
    PaintLine(line, dc, x, passes, top + TwipsToPixelsY(*line.Paragraph->Doc, line.Top));
    // Held beyond this line the text would outlive an edit of the paragraph.
    ClearParagraphTextCache(*line.Paragraph->Doc);
}

// What lies behind a line box: its cell's shading, else the page.
COLORREF BackgroundOf(TBox& box)
{
    const COLORREF shading = CellShadingAround(&box);
    return shading != 0xFF000000 ? shading : PaletteColor(dcPageBackground, 0xFFFFFF);
}

// With a fragment, marks the lines to repaint and clears their bands, then paints the marked
// lines. Without one, paints the lines that meet the clip. In both cases x and y are the box's
// corner in device pixels, and line tops count from the box's top margin.
void PaintLinesOf(TBox& box, HDC dc, int32_t x, int32_t y, uint32_t passes, const TCompoundFragment* fragment)
{
    TDoc& doc = *box.Doc;
    const int32_t top = y + box.PixelMargins.Top;
    const int n = box.LineCountHere();
    if (fragment) {
        // The lines the fragment touches, with up to 4 rows of neighbours on each side.
        // Beside a drop capital (a box of its own next to the line box) every line repaints.
        bool dropCaps = false;
        for (int i = 0; i < box.Count() && !dropCaps; ++i)
            dropCaps = box.Child(i) && (box.Child(i)->Flags & bfDropCapBox);
        // A drop capital's own box is among its parent's children. It is kept out of this search,
        // since it would otherwise find itself.
        for (int i = 0; box.Parent && !(box.Flags & bfDropCapBox) && i < box.Parent->Count() && !dropCaps; ++i)
            dropCaps = box.Parent->Child(i) && (box.Parent->Child(i)->Flags & bfDropCapBox);
        // Lines are only marked here and painted after the loop. Neighbourhoods overlap, so the
        // marks keep a line from being painted twice, and a band filled for a later line cannot
        // wipe out a line that is already painted.
        std::vector<char> take(size_t(std::max(n, 0)), 0);
        for (int i = 0; i < n; ++i) {
            TLine* line = box.LineAt(i);
            if (!line || !line->Paragraph || !(dropCaps || LineMeets(*line, *fragment)))
                continue;
            int rows = 0, a = i;
            for (int k = i - 1; k >= 0 && rows <= 4; --k) {
                TLine* l = box.LineAt(k);
                if (l && (!(l->Flags & lfWrapRow) || (l->Flags & lfFirstSegment)))
                    ++rows;
                if (rows <= 4)
                    a = k;
            }
            rows = 0;
            int b = i;
            for (int k = i + 1; k < n && rows <= 4; ++k) {
                TLine* l = box.LineAt(k);
                if (l && (!(l->Flags & lfWrapRow) || (l->Flags & lfFirstSegment)))
                    ++rows;
                if (rows <= 4)
                    b = k;
            }
            for (int k = a; k <= b; ++k)
                take[size_t(k)] = 1;
            // The band from the previous line's top to the next line's bottom.
            TLine* prev = box.LineAt(std::max(0, i - 1));
            TLine* next = box.LineAt(std::min(n - 1, i + 1));
            const int32_t ly = top + TwipsToPixelsY(doc, line->Top);
            const int32_t bandTop = prev ? top + TwipsToPixelsY(doc, prev->Top) : ly;
            int32_t bandBottom = ly + GetPixelHeight(*line) + 3;
            if (next)
                bandBottom = std::max(bandBottom, top + TwipsToPixelsY(doc, next->Top) + GetPixelHeight(*next));
            // The band may not run past the box's lower edge, or its background fill would paint
            // over what stands below the box.
            bandBottom = std::min(bandBottom, y + box.PixelBounds.Bottom - box.PixelBounds.Top);
            // The smaller top wins, so the band still covers this line when the previous one in
            // the list does not stand above it.
            const RECT band{x, std::min(bandTop, ly), x + box.PixelBounds.Right - box.PixelBounds.Left, bandBottom};
            AddToPaintedRegion(doc, band);
            // The lines are painted again on their own background, laid
            // once: the text and overlay passes of the second text path
            // paint over the first.
            if (passes & pmBackgrounds)
                Fill(dc, band, BackgroundOf(box));
        }
        for (int i = 0; i < n; ++i)
            if (take[size_t(i)])
                if (TLine* line = box.LineAt(i); line && line->Paragraph)
                    PaintOneLine(*line, dc, x, top, passes);
        return;
    }
    RECT clip{};
    const bool clipped = GetClipBox(dc, &clip) != NULLREGION;
    for (int i = 0; i < n; ++i) {
        TLine* line = box.LineAt(i);
        if (!line || !line->Paragraph)
            continue;
        const int32_t ly = top + TwipsToPixelsY(doc, line->Top);
        if (clipped && Screen(doc) && (ly + GetPixelHeight(*line) + 5 < clip.top || ly - 5 >= clip.bottom))
            continue;
        PaintOneLine(*line, dc, x, top, passes);
    }
}

// ---- cells -------------------------------------------------------------------------------------

bool InEditedHeaderOrOutside(TDoc& doc, TBox& box, const TDocRange& range)
{
    // A box outside the header area passes at once. A header or footer box counts only on the page
    // being edited, and only if the range starts in a paragraph of the edited story, so the same
    // story shown on other pages does not look selected.
    if (box.Area != arHeaders)
        return true;
    TDocView& v = ViewOf(doc);
    TPage* page = PageOf(box);
    if (!v.EditedHeaderFooter || !page || page->PageIndex != v.EditedPage)
        return false;
    const TDocRange& r = GetFieldRange(doc, *v.EditedHeaderFooter);
    return range.Start.Par >= r.Start.Par && range.Start.Par <= r.End.Par;
}

void PaintCellBackground(TCellBox& cell, HDC dc, int32_t x, int32_t y)
{
    TDoc& doc = *cell.Doc;
    const RECT r{x, y, x + cell.PixelBounds.Right - cell.PixelBounds.Left,
                 y + cell.PixelBounds.Bottom - cell.PixelBounds.Top};
    // The selection is collected before the early returns below, because a cell without shading,
    // or a row end, can be selected too.
    if (Screen(doc) && ViewPaintRegions.Selection && InEditedHeaderOrOutside(doc, cell, cell.CellRange)) {
        // The selection itself is tested as it stands; another shown layer is swapped into the
        // selection slot for its test. The second swap undoes the first, so nothing may leave the
        // loop body between the two, or the document would go on with the wrong selection.
        for (int layer = hlSelection; layer < HighlightLayerCount; ++layer) {
            if (layer != hlSelection && !HighlightLayerShown(layer))
                continue;
            if (layer != hlSelection)
                SwapHighlightLayer(doc, layer);
            if (doc.Selections[0] && IsCellBoxSelected(cell, *doc.Selections[0]))
                AddToSelectionRegion(doc, r);
            if (layer != hlSelection)
                SwapHighlightLayer(doc, layer);
        }
    }
    if (!cell.Cell || (cell.Flags & bfRowEnd))
        return;
    const int32_t shading = cell.Cell->Shading;
    // Both values mean that there is no colour to fill, so whatever was painted behind the cell
    // stays visible.
    if (shading == int32_t(0xFF000000) || shading == PropUndefined)
        return;
    COLORREF c = COLORREF(shading) & 0xFFFFFF;
    // The paragraph index is checked against the document before it is used, and a cell with no
    // valid start is simply not dimmed.
    if (cell.CellRange.Start.Par >= 0 && cell.CellRange.Start.Par < doc.ParCount() &&
        Dimmed(doc, *doc.Par(cell.CellRange.Start.Par)))
        c = LightenColor(c);
    if (doc.Flag(dfPaintsToDevice))
        FillRectColor(dc, r, c);
    else
        Fill(dc, r, c);
}

// Uses the width already worked out in pixels, or else 15 twips to a pixel, which is 96 per inch.
// A width of 30 gives 2; a width of 10 gives 0 and is raised to 1, so a thin border does not
// vanish.
int32_t BorderPixels(const TBorder& b) { return b.PixelWidth > 0 ? b.PixelWidth : std::max(1, b.Width / 15); }

// Borders of the real cells of a table box, the stronger one winning where two meet.
void PaintCellBorders(TTableBox& table, HDC dc, int32_t x, int32_t y)
{
    TDoc& doc = *table.Doc;
    const bool draft = IsDraftView(doc);
    const bool screen = Screen(doc);
    const bool grid = BoxPaintOptions.Gridlines && screen && !IsPreview(doc);
    bool dimmed = false;
    if (screen && table.FirstParagraph >= 0 && table.FirstParagraph < doc.ParCount())
        dimmed = Dimmed(doc, *doc.Par(table.FirstParagraph));
    // The buffer is kept from paint to paint.
    TBorderLines& lines = SharedBorderLines();
    // The buffer is shared, so what the previous table left in it must go before this table's
    // edges are added.
    lines.Clear();
    lines.Reserve(table.Count());
    for (int i = 0; i < table.Count(); ++i) {
        TBox* child = table.Child(i);
        if (!child || child->Kind != bkCell || (child->Flags & (bfMergedAway | bfRowEnd)))
            continue;
        auto& cell = static_cast<TCellBox&>(*child);
        if (!cell.Cell)
            continue;
        const int32_t l = x + cell.PixelBounds.Left, r = x + cell.PixelBounds.Right;
        const int32_t t = y + cell.PixelBounds.Top, b = y + cell.PixelBounds.Bottom;
        const TBorder* bs = cell.Cell->Borders;
        // Half the width of the border that crosses at an edge's end, handed on with the edge so
        // that corners can be joined. A 4 pixel top border gives 2 for the upper end of the left
        // and right edges; an absent or unset border gives 0.
        auto half = [&](int side) {
            const TBorder& br = bs[side];
            return br.Style == bsNone || br.Style == BorderStyleUnset ? 0
                                                                      : TwipsToPixelsY(doc, br.Width) / 2;
        };
        // Queues one edge. A side without a border is dropped unless gridlines are shown; then it
        // goes in with a width of 10 twips and the none mark, which tells it apart from a real
        // border. An unset style leaves PixelWidth at 0, so that BorderPixels falls back to Width.
        auto add = [&](bool vertical, int32_t line, int32_t from, int32_t to, const TBorder& border, int32_t e1,
                       int32_t e2) {
            const bool none = border.Style == bsNone;
            if (none && !grid)
                return;
            TBorder px = border;
            px.PixelWidth = border.Style == BorderStyleUnset ? 0 : std::max(1, TwipsToPixelsY(doc, border.Width));
            if (none)
                px.PixelWidth = std::max(1, TwipsToPixelsY(doc, 10));
            lines.Add(vertical, line, from, to, px, none, e1, e2);
        };
        // Both cells at a shared side queue it, so inner edges arrive twice and are settled in the
        // line buffer, not here.
        add(true, l, t, b, bs[cbLeft], half(cbTop), half(cbBottom));
        add(true, r, t, b, bs[cbRight], half(cbTop), half(cbBottom));
        // In draft view a cell cut by a page break is left open at the cut: the top is drawn only
        // where the cell begins, the bottom only where it ends. A first row part gets its top only
        // in the part that starts the table.
        const bool firstPart = table.Count() > 0 && (cell.Flags & bfFirstRowPart);
        if (!draft || ((cell.Flags & bfCellBegins) && (!firstPart || (table.Flags & bfTableStart))))
            add(false, t, l, r, bs[cbTop], half(cbLeft), half(cbRight));
        if (!draft || (cell.Flags & bfCellEnds))
            add(false, b, l, r, bs[cbBottom], half(cbLeft), half(cbRight));
    }
    const COLORREF autoColor = dimmed ? Silver : TextColorOfPalette();
    const RECT inside{x, y, x + table.PixelBounds.Right - table.PixelBounds.Left,
                      y + table.PixelBounds.Bottom - table.PixelBounds.Top};
    // The start value means no limit. In draft view the page's lower edge is worked out from the
    // table: with y = 500, the table 300 below the page's top and a page 1000 high, the page
    // starts at 200 and ends at 1200.
    int32_t pageBottom = 0x3FFFFFFF;
    if (draft && table.Page) {
        int32_t px, py;
        OffsetInPage(&table, px, py);
        pageBottom = y - py + table.Page->PixelBounds.Bottom - table.Page->PixelBounds.Top;
    }
    lines.Draw(dc, TBorderLines::TDrawStyle{!screen, dimmed, autoColor, inside, pageBottom}, BorderPixels);
}

// ---- repeated header rows ------------------------------------------------------------------------

struct TBorrowedCells;
// Declared ahead because the destructor of TBorrowedCells calls it.
void ReturnHeaderCells(TBorrowedCells& b);

// Given back however the paint ends: the cells belong to the first part.
struct TBorrowedCells {
    TTableBox* Table = nullptr;
    std::vector<TCellBox*> Cells;
    // The shift put on the cells, in twips and in pixels. Both are kept so that exactly the same
    // amounts can be taken off again.
    int32_t DX = 0, DXPixels = 0;
    ~TBorrowedCells() { ReturnHeaderCells(*this); }
};

// The header cells of the table's first part, put in front of a continuing part.
void BorrowHeaderCells(TTableBox& table, TBorrowedCells& out)
{
    // The part that starts the table has its header rows already, and a table without header
    // height repeats none. In both cases out.Table stays null and giving back does nothing.
    if ((table.Flags & bfTableStart) || table.HeaderHeight <= 0)
        return;
    TTableBox* first = FirstTableBoxOf(*table.Doc, table.FirstParagraph);
    if (!first || first == &table)
        return;
    out.Table = &table;
    // The cells sit at the first part's left edge and must move to this part's. With left margins
    // of 300 here and 100 there they shift 200 to the right. Vertical positions are used as they
    // are.
    out.DX = table.Margins.Left - first->Margins.Left;
    out.DXPixels = table.PixelMargins.Left - first->PixelMargins.Left;
    std::vector<TBox*> cells;
    for (int i = 0; i < first->Count(); ++i) {
        TBox* c = first->Child(i);
        if (!c || c->Kind != bkCell || (c->Flags & (bfMergedAway | bfRowEnd)))
            continue;
        auto* cell = static_cast<TCellBox*>(c);
        // A row counts as a header row only if it ends no later than the last header paragraph.
        if (cell->RowRange.End.Par > table.HeaderLastParagraph)
            continue;
        out.Cells.push_back(cell);
    }
    // Goes from the last cell to the first because each goes in at index 0: inserting C, B, A
    // leaves A, B, C in front of the table's own cells. These are the first part's own objects and
    // no copies, so until they are returned their shifted bounds show there as well.
    for (size_t k = out.Cells.size(); k-- > 0;) {
        TCellBox* c = out.Cells[k];
        c->Bounds.Left += out.DX;
        c->Bounds.Right += out.DX;
        c->PixelBounds.Left += out.DXPixels;
        c->PixelBounds.Right += out.DXPixels;
        table.Insert(0, c);
    }
}

void ReturnHeaderCells(TBorrowedCells& b)
{
    if (!b.Table)
        return;
    TTableBox* table = b.Table;
    // Cleared first, so that a second call returns at once. PaintBox gives the cells back itself
    // and the destructor calls again; without this the shift would be taken off twice.
    b.Table = nullptr;
    for (TCellBox* c : b.Cells) {
        const int i = table->IndexOf(c);
        if (i >= 0)
            table->Delete(i);
        c->Bounds.Left -= b.DX;
        c->Bounds.Right -= b.DX;
        c->PixelBounds.Left -= b.DXPixels;
        c->PixelBounds.Right -= b.DXPixels;
    }
}

struct TBorrowedShapes;
void ReturnHeaderShapes(TBorrowedShapes& b);

// Shapes anchored in the header rows of a table that continues on this page,
// given back however the paint ends.
struct TBorrowedShapes {
    TPage* Page = nullptr;
    // Moved keeps the rectangle a shape had before its shift, and Added the handles put into the
    // page's list. A shape can be in Added alone when it needed no shift.
    std::vector<std::pair<TShape*, RECT>> Moved;
    std::vector<int32_t> Added;
    ~TBorrowedShapes() { ReturnHeaderShapes(*this); }
};

// Gathers the continuing parts that repeat header rows. It does not go into a table, so tables
// nested in cells are not collected, nor into line boxes.
void CollectRepeatedTables(TBox& box, std::vector<TTableBox*>& out)
{
    for (int i = 0; i < box.Count(); ++i) {
        TBox* c = box.Child(i);
        if (!c)
            continue;
        if (c->Kind == bkTable) {
            auto* t = static_cast<TTableBox*>(c);
            if (!(t->Flags & bfTableStart) && t->HeaderHeight > 0)
                out.push_back(t);
        } else if (!(c->Flags & bfLineBox)) {
            CollectRepeatedTables(*c, out);
        }
    }
}

void BorrowHeaderShapes(TPage& page, TBorrowedShapes& out)
{
    std::vector<TTableBox*> tables;
    CollectRepeatedTables(page, tables);
    TDoc& doc = *page.Doc;
    out.Page = &page;
    for (TTableBox* t : tables) {
        TTableBox* first = FirstTableBoxOf(doc, t->FirstParagraph);
        if (!first || first == t || !first->Page || !first->Page->Shapes)
            continue;
        int32_t fx, fy, tx, ty;
        OffsetInPage(first, fx, fy);
        OffsetInPage(t, tx, ty);
        // The distance between the two parts within their pages, in twips like the shape
        // rectangles. If the first part stands 400 pixels down its page and this one 100, the
        // shapes move up by 300 pixels' worth of twips.
        const int32_t dy = PixelsToTwipsY(doc, ty - fy);
        for (int i = 0; i < first->Page->Shapes->Count(); ++i) {
            const int32_t h = int32_t(first->Page->Shapes->Int(i));
            TShape* s = ShapeOfHandle(h);
            // A shape the page already lists is left alone. Adding it again would paint it twice,
            // and giving it back would then remove the page's own entry.
            if (!s || !s->AnchorPar || page.Shapes->IndexOf(intptr_t(h)) >= 0)
                continue;
            const int32_t ap = s->AnchorPar->GetIndex();
            if (ap < t->FirstParagraph || ap > t->HeaderLastParagraph)
                continue;
            const int32_t posrelv = s->Props->GetValue(spPosRelV);
            // Only shapes with these two values follow the table. With any other value the
            // rectangle is left alone and the shape shows at the same place as on the first part's
            // page.
            if (posrelv == 2 || posrelv == 3) {
                out.Moved.push_back({s, s->Rect});
                OffsetRect(&s->Rect, 0, dy);
            }
            page.Shapes->Add(intptr_t(h));
            out.Added.push_back(h);
        }
    }
}

// Takes out what was added and puts back the rectangles. Both lists end up empty, so the
// destructor's later call finds nothing to do.
void ReturnHeaderShapes(TBorrowedShapes& b)
{
    for (int32_t h : b.Added) {
        const int i = b.Page->Shapes->IndexOf(intptr_t(h));
        if (i >= 0)
            b.Page->Shapes->Delete(i);
    }
    for (auto& [s, r] : b.Moved)
        s->Rect = r;
    b.Added.clear();
    b.Moved.clear();
}

// ---- shapes ------------------------------------------------------------------------------------

// Where the flow last placed the shapes anchored in a story.
struct TSavedStoryShapes {
    // What a new layout of the story can change in a shape. The pointers are borrowed, so the
    // shapes, pages and boxes must outlive the record.
    struct TPlace {
        TShape* Shape;
        RECT Rect;
        TPage* Page;
        TBox* CellBox;
        int32_t AnchorLineStart;
        uint8_t StoryKind;
    };
    std::vector<TPlace> Places;
};

// Walks the paragraphs first to last, both included, and records the shapes anchored in them. It
// must run before the story is laid out again.
void SaveStoryShapes(TDoc& doc, int32_t first, int32_t last, TSavedStoryShapes& out)
{
    for (int32_t k = first; k <= last; ++k) {
        TPar* p = doc.Par(k);
        if (!p || !p->AnchoredShapes)
            continue;
        for (int i = 0; i < p->AnchoredShapes->Count(); ++i)
            if (TShape* s = ShapeOfHandle(int32_t(p->AnchoredShapes->Int(i))))
                out.Places.push_back({s, s->Rect, s->Page, s->CellBox, s->AnchorLineStart, s->StoryKind});
    }
}

void RestoreStoryShapes(const TSavedStoryShapes& saved)
{
    for (const auto& p : saved.Places) {
        p.Shape->Rect = p.Rect;
        p.Shape->Page = p.Page;
        p.Shape->CellBox = p.CellBox;
        p.Shape->AnchorLineStart = p.AnchorLineStart;
        p.Shape->StoryKind = p.StoryKind;
    }
}

// A page's shape list and saved shape rectangles, put back after a header
// or footer was laid out on it for painting.
class TSavedPageShapes {
public:
    // Copies the shape list and the raw bytes of the rectangles, which go together by index and so
    // have to be restored together.
    explicit TSavedPageShapes(TPage& page) : FPage(page)
    {
        if (page.Shapes)
            FShapes = page.Shapes->PooledCopy();
        if (page.ShapeRects)
            FRects.assign(page.ShapeRects->Data(), page.ShapeRects->Data() + page.ShapeRects->Length());
    }
    ~TSavedPageShapes() { Restore(); }
    // Works once, whether called by hand or from the destructor. The old content is copied back
    // into the page's own list object, so pointers to that list stay good, and the pooled copy is
    // released.
    void Restore()
    {
        if (FDone)
            return;
        FDone = true;
        if (FShapes) {
            if (FPage.Shapes)
                FPage.Shapes->Assign(FShapes);
            FShapes->Release();
            FShapes = nullptr;
        }
        if (FPage.ShapeRects) {
            // Cleared even when nothing had been saved, so rectangles recorded during the
            // temporary layout do not stay behind.
            FPage.ShapeRects->Clear();
            if (!FRects.empty())
                FPage.ShapeRects->AddData(FRects.data(), int32_t(FRects.size()));
        }
    }

private:
    TPage& FPage;
    TList* FShapes = nullptr;
    std::vector<uint8_t> FRects;
    bool FDone = false;
};

RECT ShapeRectOnPage(TPage& page, TShape& s, int index)
{
    RECT r = s.Rect;
    // The page's own record wins over the shape's Rect, since a shape of a header story can show
    // on many pages. The entry must lie wholly inside the buffer: with 16 byte rectangles, index 2
    // needs 48 bytes. A shape past the recorded entries, as a borrowed header shape can be, uses
    // its own Rect.
    if (page.ShapeRects && index >= 0 && (index + 1) * int32_t(sizeof(RECT)) <= page.ShapeRects->Length())
        std::memcpy(&r, page.ShapeRects->Data() + size_t(index) * sizeof(RECT), sizeof(RECT));
    return r;
}

RECT ShapePixelRect(TPage& page, TShape& s, int index, int32_t x, int32_t y)
{
    const RECT t = ShapeRectOnPage(page, s, index);
    const TIntRect r = TwipsRectToPixels(*page.Doc, TIntRect{t.left, t.top, t.right, t.bottom});
    return RECT{x + r.Left, y + r.Top, x + r.Right, y + r.Bottom};
}

// The device context's clip region and the service bitmap's paint
// rectangle, narrowed to a page and put back however its paint ends: the
// bitmap's context is shared by every later paint.
class TPageClip {
public:
    TPageClip(HDC dc, const RECT& r) : FDC(dc)
    {
        // The clip is saved alone: restoring a whole DC state would undo the
        // font that the font manager remembers as selected.
        FSaved = CreateRectRgn(0, 0, 0, 0);
        // GetClipRgn answers 1 when the context has a clip region and 0 when it has none. The
        // destructor needs the answer to choose between putting the region back and removing the
        // clip altogether.
        FHad = GetClipRgn(dc, FSaved);
        RECT clip = r;
        if (ServiceBitmap && dc == ServiceBitmap->MemoryDC) {
            // The bitmap has its own ClipRect for direct fills, which do not heed the GDI clip.
            // Both are narrowed to the same rectangle, or fills and text would be cut at different
            // edges.
            FBitmap = true;
            FBitmapClip = ServiceBitmap->ClipRect;
            // The bitmap is sized for the screen; a view paint keeps to the
            // window's text area, and what lies outside it is not painted.
            IntersectRect(&clip, &clip, &ServiceBitmap->ClipRect);
            ServiceBitmap->ClipRect = clip;
        }
        IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    }
    // The object owns a region handle, and a copy would delete it a second time.
    TPageClip(const TPageClip&) = delete;
    TPageClip& operator=(const TPageClip&) = delete;
    ~TPageClip()
    {
        if (FBitmap && ServiceBitmap)
            ServiceBitmap->ClipRect = FBitmapClip;
        // Clips may be nested, as for a text box inside a page. They unwind in reverse order, so
        // each one puts back what it found.
        SelectClipRgn(FDC, FHad == 1 ? FSaved : nullptr);
        DeleteObject(FSaved);
    }

private:
    HDC FDC;
    HRGN FSaved = nullptr;
    int FHad = 0;
    bool FBitmap = false;
    RECT FBitmapClip{};
};

// A text box's outline (Office drawing properties: fLine 508, colour 448,
// width 459 in EMU) and its text.
void PaintShapeText(TPage& page, TShape& s, const RECT& pixels, HDC dc, int32_t x, int32_t y, uint32_t passes,
                    const TCompoundFragment* fragment)
{
    const TShapeProps& props = *s.Props;
    // The outline belongs to the background pass, so a paint split into passes draws it once.
    if ((passes & pmBackgrounds) && props.HasValue(spLine) && props.GetValue(spLine)) {
        const int32_t color = props.HasValue(448) ? props.GetValue(448) : 0;
        const int32_t emu = props.HasValue(459) ? props.GetValue(459) : 9525;
        // Without a stored width, 9525 EMU at 635 to the twip give 15 twips, one pixel at 96 DPI
        // and full size. The clamp keeps damaged or extreme widths between 1 and 240 twips, and
        // the result is at least one pixel.
        const int32_t width = std::max(1, TwipsToPixelsX(*page.Doc, std::clamp(emu / EmuPerTwip, 1, 240)));
        // A colour with anything in its top byte is not a plain RGB value and is drawn as black.
        Frame(dc, pixels, (uint32_t(color) & 0xFF000000u) ? COLORREF(0) : COLORREF(color), width);
    }
    if (TBox* b = ShapeTextBoxOn(page, s)) {
        // Text taller than its box is cut off at the box's edge.
        TPageClip clip(dc, pixels);
        PaintBox(*b, dc, x + b->PixelBounds.Left, y + b->PixelBounds.Top, passes, fragment);
    }
}

// Paints one of four groups of the page's shapes: header story or body, behind or in front of the
// text. PaintBox calls it once per group, with the text boxes in between.
void PaintShapes(TPage& page, HDC dc, int32_t x, int32_t y, bool headerLayer, bool behind, uint32_t passes,
                 const TCompoundFragment* fragment)
{
    const bool partial = fragment != nullptr;
    if (!page.Shapes)
        return;
    TDoc& doc = *page.Doc;
    // The list index travels with the shape. Sorting changes the order, but the page's recorded
    // rectangles are still found by the original position.
    std::vector<std::pair<TShape*, int>> shapes;
    for (int i = 0; i < page.Shapes->Count(); ++i)
        if (TShape* s = ShapeOfHandle(int32_t(page.Shapes->Int(i))))
            if (!(s->Flags & shRemoved) && (s->StoryKind == 3) == headerLayer && s->IsBehindText() == behind)
                shapes.push_back({s, i});
    // Stable, so shapes that rank equal in the stacking keep the order of the page's list and do
    // not change places between paints.
    std::stable_sort(shapes.begin(), shapes.end(),
                     [](const auto& a, const auto& b) { return ShapeStacksBefore(*a.first, *b.first); });
    const bool screen = Screen(doc);
    for (auto& [s, index] : shapes) {
        TGraphicPaint p;
        p.DC = dc;
        p.Rect = ShapePixelRect(page, *s, index, x, y);
        p.Zoom = doc.Zoom;
        p.Printing = !screen;
        p.Unit = Unit();
        const bool dimmed = screen && s->AnchorPar && Dimmed(doc, *s->AnchorPar);
        p.Flags = dimmed ? uint32_t(gdDimmed) : 0u;
        if (screen && IsShapeSelected(doc, *s)) {
            if (partial) {
                AddToPaintedRegion(doc, p.Rect);
            } else {
                // The selection region gets the shape plus its handles, while the frame region
                // below is cut to the visible part and reaches no further than the shape.
                RECT grown = p.Rect;
                InflateRect(&grown, ShapeSelectionMargin, ShapeSelectionMargin);
                AddToSelectionRegion(doc, grown);
                RECT clipped = p.Rect;
                if (ServiceBitmap)
                    IntersectRect(&clipped, &clipped, &ServiceBitmap->ClipRect);
                // The frame region lives only as long as a view paint.
                if (clipped.right > clipped.left && ViewPaintRegions.InViewPaint) {
                    if (!ViewPaintRegions.ShapeFrames)
                        ViewPaintRegions.ShapeFrames = CreateRectRgn(0, 0, 0, 0);
                    HRGN outer = CreateRectRgnIndirect(&clipped);
                    RECT in = clipped;
                    // The frame is a ring: the visible rectangle less the same rectangle shrunk on
                    // all sides. With a frame width of 6, a 100 by 60 shape loses an inner 88 by
                    // 48. The two helper regions are deleted here, while ShapeFrames keeps the
                    // union.
                    InflateRect(&in, -ShapeFrameWidth(), -ShapeFrameWidth());
                    HRGN inner = CreateRectRgnIndirect(&in);
                    CombineRgn(outer, outer, inner, RGN_DIFF);
                    CombineRgn(ViewPaintRegions.ShapeFrames, ViewPaintRegions.ShapeFrames, outer, RGN_OR);
                    DeleteObject(inner);
                    DeleteObject(outer);
                }
                // Remembered on the shape, so that ShapesNeedFullPaint turns the next partial
                // paint into a full one.
                s->Flags |= shFramed;
            }
        }
        // A text box without a fill has no picture: the text behind shows.
        if (!s->TextParCount || s->Picture->Kind != gkNone)
            s->Draw(p);
        // Text comes after the picture so that the shape's fill does not cover it.
        if (s->TextParCount)
            PaintShapeText(page, *s, p.Rect, dc, x, y, passes, fragment);
    }
}

// A partial paint of a page becomes a full one when a shape is dimmed,
// framed, does not wrap or lies behind the text.
bool ShapesNeedFullPaint(TPage& page)
{
    if (!page.Shapes)
        return false;
    TDoc& doc = *page.Doc;
    for (int i = 0; i < page.Shapes->Count(); ++i) {
        TShape* s = ShapeOfHandle(int32_t(page.Shapes->Int(i)));
        if (!s || (s->Flags & shRemoved))
            continue;
        // A partial paint lays plain background over the bands of the changed lines, which would
        // wipe out a shape that shows behind or among the text. One such shape is enough for a
        // full paint. Removed shapes do not count.
        const bool dimmed = s->AnchorPar && Dimmed(doc, *s->AnchorPar);
        if (dimmed || (s->Flags & shFramed) || s->GetWrapMode() == wmNone || s->IsBehindText())
            return true;
    }
    return false;
}

void PaintShapeFrames(TPage& page, HDC dc, int32_t x, int32_t y)
{
    if (!page.Shapes)
        return;
    TDoc& doc = *page.Doc;
    // While a header or footer is edited, frames show only on the page where it is edited,
    // although its shapes can appear on others.
    if (EditingHeaders(doc) && page.PageIndex != ViewOf(doc).EditedPage)
        return;
    const COLORREF frame = PaletteColor(dcPageBorder, 0x404040);
    const COLORREF fill = PaletteColor(dcSelection, 0xD77800);
    for (int i = 0; i < page.Shapes->Count(); ++i) {
        TShape* s = ShapeOfHandle(int32_t(page.Shapes->Int(i)));
        if (!s || (s->Flags & shRemoved) || !IsShapeSelected(doc, *s))
            continue;
        const RECT r = ShapePixelRect(page, *s, i, x, y);
        Frame(dc, r, frame, 1);
        TShapeHandles handles;
        GetHandleRects(r, doc.ActiveShape != 0, handles);
        // Handles are numbered 1 to 8 in the bit set but stored from index 0, hence Rects[k - 1].
        // Bit 0 is not tested.
        for (int k = 1; k <= 8; ++k) {
            if (!(handles.Set & (1 << k)))
                continue;
            RECT h = handles.Rects[k - 1];
            Frame(dc, h, frame, Unit());
            // The fill is shrunk by the outline's thickness, so the outline drawn just before
            // stays visible around it.
            InflateRect(&h, -Unit(), -Unit());
            Fill(dc, h, fill);
        }
    }
}

// ---- page overlays -------------------------------------------------------------------------------

// The text area of a page (pixels relative to the page).
RECT TextArea(TPage& page, bool fullHeight)
{
    TDoc& doc = *page.Doc;
    const int32_t w = page.PixelBounds.Right - page.PixelBounds.Left;
    const int32_t h = page.PixelBounds.Bottom - page.PixelBounds.Top;
    // Margins in twips for a page without a section: 1.25 inches at the sides, 1 inch at top and
    // bottom.
    int32_t lm = 1800, rm = 1800, tm = 1440, bm = 1440;
    if (page.Section) {
        const TPageSetup& ps = page.Section->PageSetup;
        lm = ps.LeftMargin;
        rm = ps.RightMargin;
        tm = ps.TopMargin;
        bm = ps.BottomMargin;
        // Mirrored margins swap on pages with an odd PageIndex. With 1800 left and 1000 right, the
        // page with index 1 has 1000 on its left.
        if (ps.MirrorMargins && (page.PageIndex % 2) == 1)
            std::swap(lm, rm);
    }
    RECT r{TwipsToPixelsX(doc, lm), TwipsToPixelsY(doc, tm), w - TwipsToPixelsX(doc, rm),
           h - TwipsToPixelsY(doc, bm)};
    // A header taller than the top margin pushes the text area down: with a margin of 96 pixels
    // and a header ending at 130, the area starts at 130. The footer raises the lower edge in the
    // same way.
    if (page.HeaderBox)
        r.top = std::max<int32_t>(r.top, page.HeaderBox->PixelBounds.Bottom);
    // The area keeps its bounds while its content is released between paints.
    if (page.FooterBox)
        r.bottom = std::min<int32_t>(r.bottom, page.FooterBox->PixelBounds.Top);
    // Comes last because it overrides both the margins and the header and footer limits; only the
    // side margins remain.
    if (fullHeight) {
        r.top = 0;
        r.bottom = h;
    }
    return r;
}

// Sets the corners slightly apart from the margins. Channels of 64 and more drop by 4 and lower
// ones rise by 4, so none leaves the range 0 to 255: 240 becomes 236, 63 becomes 67.
COLORREF CornerColor(COLORREF c)
{
    auto move = [](int v) { return v >= 64 ? v - 4 : v + 4; };
    return RGB(move(GetRValue(c)), move(GetGValue(c)), move(GetBValue(c)));
}

void ShadeMargins(TPage& page, HDC dc, int32_t x, int32_t y)
{
    const COLORREF c = BoxPaintOptions.PageMarginColor;
    // A colour with a nonzero top byte means that margins are not shaded.
    if (c & 0xFF000000)
        return;
    TDoc& doc = *page.Doc;
    // With the full height, top is 0 and bottom is the page's height, so the upper and lower bands
    // and all four corners come out empty and only the side margins are filled.
    const RECT t = TextArea(page, HidesWhiteSpace(doc) || EditingHeaders(doc));
    const int32_t w = page.PixelBounds.Right - page.PixelBounds.Left;
    const int32_t h = page.PixelBounds.Bottom - page.PixelBounds.Top;
    const COLORREF corner = CornerColor(c);
    // Four sides, then four corners. The eight rectangles meet without overlapping and leave the
    // text area itself untouched.
    Fill(dc, RECT{x + t.left, y, x + t.right, y + t.top}, c);
    Fill(dc, RECT{x + t.left, y + t.bottom, x + t.right, y + h}, c);
    Fill(dc, RECT{x, y + t.top, x + t.left, y + t.bottom}, c);
    Fill(dc, RECT{x + t.right, y + t.top, x + w, y + t.bottom}, c);
    Fill(dc, RECT{x, y, x + t.left, y + t.top}, corner);
    Fill(dc, RECT{x + t.right, y, x + w, y + t.top}, corner);
    Fill(dc, RECT{x, y + t.bottom, x + t.left, y + h}, corner);
    Fill(dc, RECT{x + t.right, y + t.bottom, x + w, y + h}, corner);
}

int DashStyle() { return BoxPaintOptions.HeavierMarginBorders ? 4 : 3; }

void PaintMarginBorders(TPage& page, HDC dc, int32_t x, int32_t y)
{
    TDoc& doc = *page.Doc;
    const RECT t = TextArea(page, false);
    const int32_t w = page.PixelBounds.Right - page.PixelBounds.Left;
    const int32_t h = page.PixelBounds.Bottom - page.PixelBounds.Top;
    const int32_t u = Unit();
    const COLORREF c = PaletteColor(dcPageMarginBorder, Silver);
    // The horizontal lines are left out when white space is hidden. While headers are edited they
    // are left out too, and PaintHeaderFooterLabels draws lines at the header and footer edges.
    if (!HidesWhiteSpace(doc) && !EditingHeaders(doc)) {
        Dash(dc, false, y + t.top - u, x, x + w - 1, c, DashStyle());
        Dash(dc, false, y + t.bottom, x, x + w - 1, c, DashStyle());
    }
    // The lines stand just outside the text area: the left one ends where the text begins and the
    // right one starts where it ends. Dash includes its end position, hence h - 1.
    Dash(dc, true, x + t.left - u, y, y + h - 1, c, DashStyle());
    Dash(dc, true, x + t.right, y, y + h - 1, c, DashStyle());
}

// Counts from 1. A missing section, or one that the list does not hold, is reported as 1.
int32_t SectionNumber(TDoc& doc, TSection* s)
{
    const int i = s ? doc.Sections->IndexOf(s) : -1;
    return i < 0 ? 1 : i + 1;
}

void PaintHeaderFooterLabels(TPage& page, HDC dc, int32_t x, int32_t y)
{
    TDoc& doc = *page.Doc;
    const int32_t w = page.PixelBounds.Right - page.PixelBounds.Left;
    const int32_t u = Unit();
    const int32_t inset = ScaleByDpi(4);
    const RECT t = TextArea(page, false);
    // Labels line up with the margin lines when those are drawn, and otherwise keep a small inset
    // from the page's edges.
    const int32_t left = BoxPaintOptions.PageMarginBorders ? x + t.left : x + inset;
    const int32_t right = BoxPaintOptions.PageMarginBorders ? x + t.right : x + w - inset;
    LOGFONTW lf{};
    // At a zoom of 50 or less the 8 points shrink to 7 (6.8 rounded).
    const int points = doc.Zoom <= 50 ? MulDiv(8, 85, 100) : 8;
    // A negative height asks for the character height without internal leading. At 96 DPI, 8
    // points give 8 * 96 / 72, rounded to 11 pixels.
    lf.lfHeight = -MulDiv(points, ScaleByDpi(96), 72);
    lf.lfWeight = FW_NORMAL;
    const std::u16string& face = FontRegistry.InterfaceFace.empty() ? std::u16string(u"DejaVu Sans") : FontRegistry.InterfaceFace;
    // At most 31 characters are copied; the structure was zeroed, so the name stays terminated.
    std::memcpy(lf.lfFaceName, face.data(), std::min<size_t>(face.size(), 31) * sizeof(char16_t));
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ oldFont = SelectObject(dc, font);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, TextColorOfPalette());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    const COLORREF lineColor = PaletteColor(dcPageMarginBorder, Silver);
    TSection* s = page.Section;
    const int32_t sections = doc.Sections ? doc.Sections->Count() : 1;
    for (int k = 0; k < 2; ++k) {
        const bool footer = k == 1;
        TBox* area = footer ? page.FooterBox : page.HeaderBox;
        if (!area)
            continue;
        const int32_t top = y + area->PixelBounds.Top, bottom = y + area->PixelBounds.Bottom;
        Dash(dc, false, top - u, x, x + w - 1, lineColor, DashStyle());
        Dash(dc, false, bottom, x, x + w - 1, lineColor, DashStyle());
        THeaderFooterLabelInput in;
        in.Footer = footer;
        in.DifferentFirstPage = s && s->PageSetup.DifferentFirstPage;
        in.OddEvenPages = s && s->PageSetup.OddEvenPages;
        // The section starts on this page only if the first body line belongs to its first
        // paragraph and also begins at character 0. A first paragraph carried over from the page
        // before has a larger First.
        if (TLine* first = page.GetFirstLine(AreaBit(arBody)); first && s)
            in.FirstPageOfSection = first->Paragraph->GetIndex() == s->FirstPar && first->First == 0;
        in.PageIndex = page.PageIndex;
        in.SectionNumber = SectionNumber(doc, s);
        in.SectionCount = sections;
        const std::u16string label = HeaderFooterLabel(in);
        // The header's label stands above the header's upper line, and the footer's below its
        // lower line.
        const int32_t ty = footer ? bottom + u : top - u - tm.tmHeight;
        TextOutW(dc, left, ty, label.data(), int(label.size()));
        TField* field = footer ? page.FooterField : page.HeaderField;
        if (s && field && ShowsSameAsPrevious(s->HeadersFooters, field->Handle)) {
            const int n = int(std::char_traits<char16_t>::length(SameAsPreviousText));
            // The text is measured first because it is set against the right edge.
            SIZE sz{};
            GetTextExtentPoint32W(dc, SameAsPreviousText, n, &sz);
            TextOutW(dc, right - sz.cx, ty, SameAsPreviousText, n);
        }
    }
    // The context goes on being used for other painting, so colour, mode and font are put back.
    // The font must be out of the context before it can be deleted.
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

// ---- table handles -------------------------------------------------------------------------------

TTableBox* FindTableOnPage(TBox& box, int32_t firstParagraph)
{
    // Depth first, with a table tested before its own content. The parts of a table share
    // FirstParagraph, so the result is the first part found on this page, and null if the table
    // has none here.
    for (int i = 0; i < box.Count(); ++i) {
        TBox* c = box.Child(i);
        if (!c || (c->Flags & bfLineBox))
            continue;
        if (c->Kind == bkTable && static_cast<TTableBox*>(c)->FirstParagraph == firstParagraph)
            return static_cast<TTableBox*>(c);
        if (TTableBox* t = FindTableOnPage(*c, firstParagraph))
            return t;
    }
    return nullptr;
}

// The handle rectangles are the table box's own pixels.
RECT HandleRectAt(const TIntRect& r, int32_t x, int32_t y) { return RECT{x + r.Left, y + r.Top, x + r.Right, y + r.Bottom}; }

// A three pixel bar centred on gx, with the fill between two frame lines so that it stands out on
// both light and dark cells.
void GuideBar(HDC dc, int32_t gx, int32_t top, int32_t bottom, COLORREF frame, COLORREF fill)
{
    Fill(dc, RECT{gx - 1, top, gx, bottom}, frame);
    Fill(dc, RECT{gx, top, gx + 1, bottom}, fill);
    Fill(dc, RECT{gx + 1, top, gx + 2, bottom}, frame);
}

// Works in two modes: without a drag it shows the handles of the active table, during one it shows
// the dragged box and the column guides. A page that has no part of the table paints nothing.
void PaintTableHandles(TPage& page, HDC dc, int32_t x, int32_t y)
{
    TDoc& doc = *page.Doc;
    if (BoxPaintState.ActiveTableParagraph < 0)
        return;
    TTableBox* table = FindTableOnPage(page, BoxPaintState.ActiveTableParagraph);
    if (!table)
        return;
    int32_t tx, ty;
    OffsetInPage(table, tx, ty);
    tx += x;
    ty += y;
    const COLORREF red = ColorManager ? ColorManager->MapToScheme(0x0000FF) : COLORREF(0x0000FF);
    if (!BoxPaintState.TableDrag) {
        if (doc.ViewKind != vkPrintLayout)
            return;
        // A table spread over pages shows its move handle at the part that starts it and its
        // resize handle at the part that ends it.
        if (table->Flags & bfTableStart) {
            RECT m = HandleRectAt(table->MoveHandleRect, tx, ty);
            Frame(dc, m, red, 1);
            // A four-way arrow: bars through the middle with heads at the ends.
            const int32_t cx = (m.left + m.right) / 2, cy = (m.top + m.bottom) / 2;
            // Half the handle less a small border, and never under 2. A handle 15 wide gives r =
            // 5, so the bars are 11 pixels long.
            const int32_t r = std::max<int32_t>(2, (m.right - m.left) / 2 - 2);
            Fill(dc, RECT{cx - r, cy, cx + r + 1, cy + 1}, red);
            Fill(dc, RECT{cx, cy - r, cx + 1, cy + r + 1}, red);
            // The arrow heads widen away from the tips: one pixel in from a tip the stroke is 3
            // long, two pixels in it is 5.
            for (int32_t k = 1; k <= 2; ++k) {
                Fill(dc, RECT{cx - r + k, cy - k, cx - r + k + 1, cy + k + 1}, red);
                Fill(dc, RECT{cx + r - k, cy - k, cx + r - k + 1, cy + k + 1}, red);
                Fill(dc, RECT{cx - k, cy - r + k, cx + k + 1, cy - r + k + 1}, red);
                Fill(dc, RECT{cx - k, cy + r - k, cx + k + 1, cy + r - k + 1}, red);
            }
        }
        if (table->Flags & bfTableEnd)
            Frame(dc, HandleRectAt(table->ResizeHandleRect, tx, ty), red, 1);
        return;
    }
    // Drag feedback, unclipped, on the page of the dragged box alone.
    if (page.PageIndex != BoxPaintState.DragPage)
        return;
    const COLORREF fill = PaletteColor(dcSelection, 0xD77800);
    // The bitmap's clip rectangle is lifted so that the feedback can reach past the page, and is
    // put back at the end for the painting that follows.
    const RECT saved = ServiceBitmap ? ServiceBitmap->ClipRect : RECT{};
    if (ServiceBitmap)
        ServiceBitmap->ResetClipRect();
    RECT d = BoxPaintState.DragRect;
    OffsetRect(&d, x, y);
    Fill(dc, d, fill);
    Frame(dc, d, red, Unit());
    const int32_t size = ScaleByDpi(20);
    // A plus sign centred in the dragged box's corner area. With size = 20 both strokes run from 5
    // to 15, and each is one pixel thick, at 9.
    Fill(dc, RECT{d.left + size / 4, d.top + size / 4 + size / 4 - 1, d.left + size / 4 + size / 2, d.top + size / 2},
         red);
    Fill(dc, RECT{d.left + size / 2 - 1, d.top + size / 4, d.left + size / 2, d.top + size / 4 + size / 2}, red);
    const int32_t boundary = BoxPaintState.DragBoundary;
    for (int i = 0; i < table->Count(); ++i) {
        TBox* c = table->Child(i);
        if (!c || c->Kind != bkCell || (c->Flags & (bfMergedAway | bfRowEnd)))
            continue;
        auto* cell = static_cast<TCellBox*>(c);
        if (BoxPaintState.DragWithinRow && cell->RowRange.Start.Par != BoxPaintState.DragRowParagraph)
            continue;
        // Edges are compared in twips with a little tolerance, since the rows of a column need not
        // agree exactly. For a boundary at 2000, edges from 1996 to 2004 get a guide. When
        // dragging within a row, both edges of its cells are shown without that test.
        for (int32_t edge : {cell->Bounds.Left, cell->Bounds.Right})
            if (BoxPaintState.DragWithinRow || std::abs(edge - boundary) <= 4) {
                const int32_t gx = tx + TwipsToPixelsX(doc, edge);
                GuideBar(dc, gx, ty + cell->PixelBounds.Top, ty + cell->PixelBounds.Bottom, red, fill);
            }
    }
    if (ServiceBitmap)
        ServiceBitmap->ClipRect = saved;
}

// ---- anchor marker -------------------------------------------------------------------------------

void InvertAnchor(HDC dc, const RECT& r)
{
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    // The whole figure is measured in sevenths of the width. A marker 14 wide gives s = 2, with a
    // ring 7 pixels wide around the middle.
    const int32_t s = std::max<int32_t>(1, w / 7);
    const int32_t cx = r.left + w / 2;
    auto inv = [&](int32_t l, int32_t t, int32_t rr, int32_t b) {
        RECT q{l, t, rr, b};
        InvertRect(dc, &q);
    };
    // Ring.
    inv(cx - s - s / 2, r.top, cx + s + s / 2 + 1, r.top + s);
    inv(cx - s - s / 2, r.top + s, cx - s / 2, r.top + 2 * s);
    inv(cx + s / 2 + 1, r.top + s, cx + s + s / 2 + 1, r.top + 2 * s);
    inv(cx - s - s / 2, r.top + 2 * s, cx + s + s / 2 + 1, r.top + 3 * s);
    // Shank and cross bar.
    inv(cx - s / 2, r.top + 3 * s, cx - s / 2 + s, r.bottom - s);
    inv(r.left + s, r.top + 4 * s, r.right - s, r.top + 5 * s);
    // Arms curving up at both ends.
    inv(r.left + 2 * s, r.bottom - s, r.right - 2 * s, r.bottom);
    inv(r.left + s, r.bottom - 2 * s, r.left + 2 * s, r.bottom - s);
    inv(r.right - 2 * s, r.bottom - 2 * s, r.right - s, r.bottom - s);
    inv(r.left, r.bottom - 3 * s, r.left + s, r.bottom - 2 * s);
    inv(r.right - s, r.bottom - 3 * s, r.right, r.bottom - 2 * s);
    (void)h;
}

// A header or footer laid out again to paint another page, released however
// the paint ends: the edited story gets back its lines, its shapes' places
// and its field positions on the page where it is edited, and the page its
// own record of shapes.
class THeaderFooterPaint {
public:
    // Must be created before the story is laid out again, as it records the state from before. The
    // page's shapes are saved in every case; paragraphs and shape places only for the edited
    // story, whose current layout is still needed on the page where it is edited.
    THeaderFooterPaint(TBox& area, TPage& page, TField& field, bool edited)
        : FArea(area), FDoc(*page.Doc), FPageShapes(page)
    {
        if (!edited)
            return;
        const TDocRange& r = GetFieldRange(FDoc, field);
        FFirst = r.Start.Par;
        FLast = std::min(r.End.Par, FDoc.ParCount() - 1);
        for (int32_t k = FFirst; k <= FLast; ++k) {
            FStates.push_back(std::make_unique<TParLayoutState>());
            SaveLayoutState(*FDoc.Par(k), *FStates.back());
        }
        SaveStoryShapes(FDoc, FFirst, FLast, FShapes);
        FEdited = true;
    }
    THeaderFooterPaint(const THeaderFooterPaint&) = delete;
    THeaderFooterPaint& operator=(const THeaderFooterPaint&) = delete;
    ~THeaderFooterPaint()
    {
        // A destructor that throws while another exception is under way ends the program, so
        // errors in the clean-up are swallowed here. The normal path calls Finish directly, where
        // they are reported.
        try {
            Finish();
        } catch (...) {
        }
    }
    void Finish()
    {
        if (FDone)
            return;
        FDone = true;
        // The content is not kept per page.
        ReleaseChildBoxes(&FArea);
        FPageShapes.Restore();
        if (!FEdited)
            return;
        // State k belongs to paragraph FFirst + k. Field positions are refreshed only after the
        // lines and shape places are back, so that they follow the restored layout.
        for (size_t k = 0; k < FStates.size(); ++k)
            RestoreLayoutState(*FDoc.Par(FFirst + int32_t(k)), *FStates[k]);
        RestoreStoryShapes(FShapes);
        // The page's field results moved markers of the edited range.
        RefreshFieldPositions(FDoc, FFirst, FLast);
    }

private:
    TBox& FArea;
    TDoc& FDoc;
    TSavedPageShapes FPageShapes;
    std::vector<std::unique_ptr<TParLayoutState>> FStates;
    TSavedStoryShapes FShapes;
    int32_t FFirst = 0, FLast = -1;
    bool FEdited = false;
    bool FDone = false;
};

} // namespace

// A cell is selected when its start lies in one of the ranges, ends included. A selection that
// begins further inside the cell does not select it, and a collapsed one selects nothing.
bool IsCellBoxSelected(const TCellBox& cell, const TCompoundFragment& sel)
{
    if (IsCollapsedFragment(&sel))
        return false;
    for (int i = 0; i < sel.Count(); ++i)
        if (DocPosInRangeInclusive(cell.CellRange.Start, sel.GetRange(i)))
            return true;
    return false;
}

// Finds where the anchor sign of the selected or dragged shape stands, in pixels relative to the
// page. On success it also stores the rectangle and page in the view; on failure both out and the
// view's record stay as they were.
bool GetAnchorMarkerRect(TDoc& doc, TPage& page, RECT& out)
{
    if (!page.Shapes || (EditingHeaders(doc) && page.PageIndex != ViewOf(doc).EditedPage))
        return false;
    TPar* anchor = nullptr;
    // During a drag of the anchor on this page, the paragraph under the drag takes the place of
    // the selected shapes' own anchor.
    if (BoxPaintState.DraggedAnchorParagraph >= 0 && BoxPaintState.DraggedAnchorPage == page.PageIndex &&
        BoxPaintState.DraggedAnchorParagraph < doc.ParCount()) {
        anchor = doc.Par(BoxPaintState.DraggedAnchorParagraph);
    } else {
        bool any = false;
        for (int i = 0; i < page.Shapes->Count(); ++i) {
            TShape* s = ShapeOfHandle(int32_t(page.Shapes->Int(i)));
            if (!s || (s->Flags & shRemoved) || !IsShapeSelected(doc, *s))
                continue;
            // Several selected shapes get a marker only if they share one anchor paragraph.
            if (any && s->AnchorPar != anchor)
                return false;
            anchor = s->AnchorPar;
            any = true;
        }
    }
    if (!anchor || !anchor->Lines)
        return false;
    // A paragraph can run over several pages; the marker goes to its first line on this one.
    TLine* line = nullptr;
    for (int i = 0; i < anchor->Lines->Count() && !line; ++i) {
        TLine* l = anchor->Lines->Obj<TLine>(i);
        if (l->Box && PageOf(*l->Box) == &page)
            line = l;
    }
    if (!line)
        return false;
    const int32_t AnchorW = AnchorMarkerWidth(), AnchorH = AnchorMarkerHeight();
    int32_t bx, by;
    OffsetInPage(line->Box, bx, by);
    const bool inTable = line->Box->FindTableBox() != nullptr;
    int32_t start = GetCharX(*line, 0);
    // The first line's label stands left of the text, so its width is taken off and the marker
    // clears the label too.
    if (anchor->LabelPar && anchor->LabelPar->Lines && LineCount(*anchor->LabelPar) && line->LineIndex == 0) {
        TLine& label = *anchor->LabelPar->Lines->Obj<TLine>(0);
        start -= GetCharX(label, label.Count) - GetCharX(label, 0);
    }
    // The marker starts 8/3 of its width left of the text: 37 pixels for a width of 14.
    int32_t x = bx + line->Box->PixelMargins.Left + ScaleByZoom(doc, start) - AnchorW * 8 / 3;
    int32_t y = by + line->Box->PixelMargins.Top + TwipsToPixelsY(doc, line->Top) + BaselineOffset(*line);
    const int32_t pw = page.PixelBounds.Right - page.PixelBounds.Left;
    const int32_t ph = page.PixelBounds.Bottom - page.PixelBounds.Top;
    // In a table the marker may stick out past the page's left edge by a third of its width.
    // Elsewhere it is kept on the page, and the inner max keeps the upper bound from falling below
    // the lower on a very narrow page, which std::clamp does not allow.
    if (inTable)
        x = std::max(x, -AnchorW / 3);
    else
        x = std::clamp(x, AnchorW / 3, std::max(AnchorW / 3, pw - AnchorW));
    y = std::clamp(y, 0, std::max(0, ph - AnchorH));
    RECT r{x, y, x + AnchorW, y + AnchorH};
    for (int i = 0; i < page.Shapes->Count(); ++i) {
        TShape* s = ShapeOfHandle(int32_t(page.Shapes->Int(i)));
        if (!s || (s->Flags & shRemoved))
            continue;
        const RECT sr = ShapePixelRect(page, *s, i, 0, 0);
        RECT meet;
        // Moves the marker left, clear of a shape it would cover. With the marker at 100, the
        // shape at 90 and a width of 14 it goes to 100 - (10 + 28) = 62, though not below a third
        // of its width. Later shapes are tested against the moved rectangle.
        if (IntersectRect(&meet, &r, &sr)) {
            const int32_t nx = std::max(AnchorW / 3, r.left - (std::abs(r.left - sr.left) + 2 * AnchorW));
            OffsetRect(&r, nx - r.left, 0);
        }
    }
    out = r;
    TDocView& v = ViewOf(doc);
    v.AnchorMarkerRect = TIntRect{r.left, r.top, r.right, r.bottom};
    v.AnchorMarkerPage = page.PageIndex;
    return true;
}

// Paints a box whose corner is at x, y in device pixels; children are placed by adding their own
// PixelBounds. The order inside decides what covers what: own lines and background, children,
// table borders, then overlays. A null fragment means a full paint, and passes selects the parts
// to draw.
void PaintBox(TBox& box, HDC dc, int32_t x, int32_t y, uint32_t passes, const TCompoundFragment* fragment)
{
    if (box.Flags & bfMergedAway)
        return;
    TDoc& doc = *box.Doc;
    const bool screen = Screen(doc);
    const int32_t w = box.PixelBounds.Right - box.PixelBounds.Left;
    const int32_t h = box.PixelBounds.Bottom - box.PixelBounds.Top;
    RECT rect{x, y, x + w, y + h};
    if (screen) {
        RECT clip{}, meet;
        // A box outside the clip is skipped with all its content. Pages are exempt, because their
        // overlays can reach beyond the page's rectangle.
        if (GetClipBox(dc, &clip) != NULLREGION && !IntersectRect(&meet, &rect, &clip) && box.Kind != bkPage)
            return;
        // While headers are edited with the text hidden, the cut is made at the page's direct
        // children, which takes out the whole body below them.
        if (EditingHeaders(doc) && BoxPaintOptions.HideDocumentText && box.Parent && box.Parent->Kind == bkPage &&
            box.Area != arHeaders)
            return;
    }
    const bool page = box.Kind == bkPage;
    auto* asPage = page ? static_cast<TPage*>(&box) : nullptr;
    TBorrowedShapes borrowedShapes;
    std::optional<TPageClip> clip;
    if (page) {
        // Borrowed first, so that the shapes of repeated header rows also count in the test for a
        // full paint and in the refresh of the marks.
        if (box.Flags & bfRepeatsHeader)
            BorrowHeaderShapes(*asPage, borrowedShapes);
        // Dropping the fragment here makes the whole page repaint, so its full rectangle has to be
        // reported as painted as well.
        if (screen && fragment && ShapesNeedFullPaint(*asPage)) {
            fragment = nullptr;
            AddToPaintedRegion(doc, rect);
        }
        if (screen && !fragment)
            RefreshShapeMarks(*asPage);
        if (IsPreview(doc)) {
            RECT m{};
            // In a preview the clip shrinks by the margins the printer cannot reach, so the page
            // shows what would really come out.
            if (ViewPaintServices.UnprintableMargins(doc, *asPage, m)) {
                rect.left += m.left;
                rect.top += m.top;
                rect.right -= m.right;
                rect.bottom -= m.bottom;
            }
        } else if (doc.ViewKind == vkPrintLayout && !box.IsEmpty(0) && !fragment) {
            ShadeMargins(*asPage, dc, x, y);
        }
        clip.emplace(dc, rect);
    }
    // Header and footer content is laid out again for the page it is painted on.
    if ((box.Flags & bfStoryArea) && box.Area == arHeaders && !fragment && box.Page) {
        TPage* pg = box.Page;
        TField* field = &box == pg->HeaderBox ? pg->HeaderField : &box == pg->FooterBox ? pg->FooterField : nullptr;
        TDocView& v = ViewOf(doc);
        // The edited story on its own page is live and is painted from its existing boxes by the
        // code below. The others share one story between pages and are laid out for this page
        // first.
        if (field && !(field == v.EditedHeaderFooter && pg->PageIndex == v.EditedPage)) {
            // Laid out for painting only.
            THeaderFooterPaint laidOut(box, *pg, *field, field == v.EditedHeaderFooter);
            RelayoutHeaderFooter(pg, field);
            for (int i = 0; i < box.Count(); ++i)
                if (TBox* c = box.Child(i))
                    PaintBox(*c, dc, x + c->PixelBounds.Left, y + c->PixelBounds.Top, passes, nullptr);
            // Called here and not left to the destructor, so that an error in putting the layout
            // back reaches the caller. The jump then skips the normal child painting, as the
            // children are painted already and released.
            laidOut.Finish();
            goto overlays;
        }
    }
    if ((box.Flags & (bfLineBox | bfDropCapBox)) == (bfLineBox | bfDropCapBox) && fragment && doc.Selections[0]) {
        // A drop capital repaints against the selection as it stands now; a
        // copy, since the layers are swapped through the selection slot
        // while lines paint.
        TCompoundFragment* selection = CloneCompoundFragment(*doc.Selections[0]);
        try {
            PaintLinesOf(box, dc, x, y, passes, selection);
        } catch (...) {
            ReleaseCompoundFragment(selection);
            throw;
        }
        ReleaseCompoundFragment(selection);
    } else if (box.Flags & bfLineBox) {
        PaintLinesOf(box, dc, x, y, passes, fragment);
    }
    // Filled before the children are painted, so the text ends up on top of the shading.
    if (box.Kind == bkCell && (passes & pmBackgrounds))
        PaintCellBackground(static_cast<TCellBox&>(box), dc, x, y);
    {
        // The block closes before the label below, because C++ does not let the goto above jump
        // into the scope of these initialised variables.
        TBorrowedCells borrowed;
        if (box.Kind == bkTable)
            BorrowHeaderCells(static_cast<TTableBox&>(box), borrowed);
        auto paintChild = [&](TBox* c) {
            if (c)
                PaintBox(*c, dc, x + c->PixelBounds.Left, y + c->PixelBounds.Top, passes, fragment);
        };
        // With the second text path a direct child of the page is painted in
        // three passes; the text pass is clipped to the text the first found.
        auto paintPageChild = [&](TBox* c) {
            // Splitting happens only for a full set of passes. The calls made further down carry a
            // single pass and so go straight through.
            if (!UsesDirectWrite(doc) || passes != pmAll) {
                paintChild(c);
                return;
            }
            const int32_t cx = x + c->PixelBounds.Left, cy = y + c->PixelBounds.Top;
            TTextExtent& text = ViewPaintRegions.TextExtent;
            // Reset for each child; the background pass then records the text it meets. If Top
            // still lies below Bottom afterwards, there is no text and the text pass is skipped.
            text = TTextExtent{};
            PaintBox(*c, dc, cx, cy, pmBackgrounds, fragment);
            if (text.Top <= text.Bottom) {
                HRGN keep = CreateRectRgn(0, 0, 0, 0);
                const int had = GetClipRgn(dc, keep);
                // The text pass keeps to the text found plus 5 pixels, but inside the child. For a
                // child from 0 to 400 with text from 100 to 150 the clip runs from 95 to 155.
                IntersectClipRect(dc, cx, std::max(cy, text.Top - 5),
                                  cx + c->PixelBounds.Right - c->PixelBounds.Left,
                                  std::min(cy + c->PixelBounds.Bottom - c->PixelBounds.Top, text.Bottom + 5));
                PaintBox(*c, dc, cx, cy, pmText, fragment);
                SelectClipRgn(dc, had == 1 ? keep : nullptr);
                DeleteObject(keep);
            }
            PaintBox(*c, dc, cx, cy, pmOverlays, fragment);
        };
        if (page) {
            // The header and footer layer first, then the body.
            for (int layer = 0; layer < 2; ++layer) {
                const bool headers = layer == 0;
                PaintShapes(*asPage, dc, x, y, headers, true, passes, fragment);
                for (int i = 0; i < box.Count(); ++i) {
                    TBox* c = box.Child(i);
                    // Boxes holding a shape's text are passed over, since PaintShapeText paints
                    // them together with their shape and at its place in the stacking.
                    if (c && (c->Area == arHeaders) == headers && c->Area != arShapeText)
                        paintPageChild(c);
                }
                PaintShapes(*asPage, dc, x, y, headers, false, passes, fragment);
            }
        } else {
            for (int i = 0; i < box.Count(); ++i)
                paintChild(box.Child(i));
        }
        // Borders follow the cells so that shading does not cover them. The borrowed header cells
        // are still in the table at this point, and their borders are drawn with the rest.
        if ((passes & pmOverlays) && box.Kind == bkTable)
            PaintCellBorders(static_cast<TTableBox&>(box), dc, x, y);
        ReturnHeaderCells(borrowed);
    }
overlays:
    if (passes & pmOverlays) {
        if ((box.Flags & bfStoryArea) && (box.Area == arFootnotes || box.Area == arEndnotes) && box.Parent &&
            (box.Parent->Flags & bfColumn) && box.Margins.Top > 0 &&
            (box.Area == arFootnotes ? BoxPaintOptions.ShowNoteSeparators : BoxPaintOptions.ShowEndnoteSeparators)) {
            // The separator above notes is 2 inches long, or as wide as the box's text if that is
            // less. It is centred in the top margin: a margin of 11 pixels and a line of 1 put it
            // 5 pixels down.
            const int32_t len = std::min(TwipsToPixelsX(doc, 2880), w - box.PixelMargins.Left - box.PixelMargins.Right);
            const int32_t t = std::max(1, TwipsToPixelsY(doc, 16));
            const int32_t top = y + (box.PixelMargins.Top - t) / 2;
            const int32_t left = x + box.PixelMargins.Left;
            const COLORREF c = !screen || IsPreview(doc) ? TextColorOfPalette() : Silver;
            Fill(dc, RECT{left, top, left + len, top + t}, c);
        }
        if ((box.Flags & bfBand) && box.SeparatorHeight > 0) {
            // Stops one short of the end, as a rule stands between two columns and none follows
            // the last.
            for (int i = 0; i + 1 < box.Count(); ++i) {
                TBox* col = box.Child(i);
                if (!col || !(col->Flags & bfColumn))
                    continue;
                const int32_t edge = x + col->PixelBounds.Right;
                const int32_t top = y + col->PixelBounds.Top;
                const int32_t lh = TwipsToPixelsY(doc, box.SeparatorHeight);
                if (!screen) {
                    // On a device the rule is 16 twips wide and centred on the column's right
                    // edge; on screen it is one unit wide and ends at that edge.
                    const int32_t lw = std::max(1, TwipsToPixelsX(doc, 16));
                    FillRectColor(dc, RECT{edge - lw / 2, top, edge - lw / 2 + lw, top + lh}, TextColorOfPalette());
                } else {
                    Fill(dc, RECT{edge - Unit(), top, edge, top + lh},
                         EditingHeaders(doc) ? Silver : TextColorOfPalette());
                }
            }
        }
    }
    if (page) {
        // Given back before the overlays, so the frames and the anchor marker deal only with the
        // page's own shapes.
        ReturnHeaderShapes(borrowedShapes);
        if (screen && (passes & pmOverlays)) {
            if (doc.ViewKind == vkPrintLayout && !IsPreview(doc) && !box.IsEmpty(0)) {
                if (BoxPaintOptions.PageMarginBorders)
                    PaintMarginBorders(*asPage, dc, x, y);
                if (EditingHeaders(doc))
                    PaintHeaderFooterLabels(*asPage, dc, x, y);
            }
            PaintTableHandles(*asPage, dc, x, y);
            PaintShapeFrames(*asPage, dc, x, y);
            RECT a;
            // The rectangle comes back relative to the page and is moved to where the page is
            // painted. The copy stored in the view stays relative.
            if (GetAnchorMarkerRect(doc, *asPage, a)) {
                OffsetRect(&a, x, y);
                GdiFlush();
                InvertAnchor(dc, a);
            }
        }
    }
}

// Paints a page at its own pixel size on white, without a window. Returns null if there is no such
// page; otherwise the bitmap belongs to the caller, who must delete it.
HBITMAP RenderPage(TDoc& doc, int32_t index)
{
    TPage* page = PageAt(doc, index);
    if (!page)
        return nullptr;
    // Must come first, because the bitmap's size is taken from the pixel bounds.
    page->UpdatePixelGeometry();
    const int32_t w = std::max(1, page->PixelBounds.Right - page->PixelBounds.Left);
    const int32_t h = std::max(1, page->PixelBounds.Bottom - page->PixelBounds.Top);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ old = SelectObject(dc, bmp);
    FillRectColor(dc, RECT{0, 0, w, h}, 0xFFFFFF);
    PaintBox(*page, dc, 0, 0, pmAll);
    // The bitmap is taken out of the context before the context goes, so the caller gets one that
    // can be selected elsewhere.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bmp;
}
