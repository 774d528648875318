// Tables under the mouse: a cell border moves a column boundary or sets a
// row's height, the move handle moves the table sideways, the size handle
// scales it, and an insert marker adds a row or a column. A guide follows
// the mouse; the release writes the changed rows back as one step.
#include <algorithm>

#include "document/Doc.h"
#include "document/Tables.h"
#include "foundation/Lists.h"
#include "layout/Box.h"
#include "layout/Paginate.h"
#include "layout/ViewState.h"
#include "platform/DC.h"
#include "platform/Window.h"
#include "shell/DocForm.h"
#include "shell/DocFormDrag.h"
#include "shell/DocFormMouseInternal.h"

// The row unit's snapping to a table's edges (its header clashes with the
// controls' names).
int32_t SnapToNearEdge(int32_t x, const TList& edges);

namespace {

int32_t ToTwips(TDoc& doc, int32_t pixels)
{
    return PixelsToTwipsY(doc, pixels);
}

int32_t ToPixels(TDoc& doc, int32_t twips)
{
    return TwipsToPixelsY(doc, twips);
}

// Each row's height in one table box (its tallest cell); inBox: the
// height so far in this box, -1 while the row has no cell in it.
void AddRowPieces(const TBox& b, std::vector<TRowPieces>& out, std::vector<int32_t>& inBox)
{
    for (int i = 0; i < b.Count(); ++i) {
        const TBox* c = b.Child(i);
        if (c->Kind == bkCell) {
            const auto* cell = static_cast<const TCellBox*>(c);
            auto it = std::find_if(out.begin(), out.end(), [&](const TRowPieces& p) { return p.Row == cell->Row; });
            if (it == out.end()) {
                out.push_back({cell->Row, 0, 0});
                inBox.push_back(-1);
                it = out.end() - 1;
            }
            const size_t k = size_t(it - out.begin());
            inBox[k] = std::max(inBox[k], 0);
            if (c->Height() > inBox[k]) {
                it->Height += c->Height() - inBox[k];
                inBox[k] = c->Height();
            }
        }
        // Tables inside cells are rows of their own.
        if (c->Kind != bkTable)
            AddRowPieces(*c, out, inBox);
    }
}

// The boxes of the table that starts at par, anywhere below b.
void FindTableBoxes(const TBox& b, int32_t par, std::vector<const TBox*>& out)
{
    for (int i = 0; i < b.Count(); ++i) {
        const TBox* c = b.Child(i);
        if (c->Kind == bkTable && static_cast<const TTableBox*>(c)->FirstParagraph == par)
            out.push_back(c);
        else
            FindTableBoxes(*c, par, out);
    }
}

} // namespace

std::vector<TRowPieces> CollectRowPieces(TDoc& doc, const TBox& tableBox)
{
    const int32_t par = static_cast<const TTableBox&>(tableBox).FirstParagraph;
    const TBox* top = &tableBox;
    while (top->Parent)
        top = top->Parent;
    std::vector<const TBox*> boxes;
    if (top->Kind != bkPage) {
        boxes.push_back(&tableBox);
    } else {
        // A table's pages follow one another: from the box's page both ways
        // while pages hold a box of it.
        const int32_t at = static_cast<const TPage*>(top)->PageIndex;
        std::vector<const TBox*> before;
        for (int32_t i = at - 1; const TPage* page = PageAt(doc, i); --i) {
            const size_t n = before.size();
            FindTableBoxes(*page, par, before);
            if (before.size() == n)
                break;
        }
        boxes.assign(before.rbegin(), before.rend());
        for (int32_t i = at; const TPage* page = PageAt(doc, i); ++i) {
            const size_t n = boxes.size();
            FindTableBoxes(*page, par, boxes);
            if (boxes.size() == n)
                break;
        }
        if (boxes.empty())
            boxes.push_back(&tableBox);
    }
    std::vector<TRowPieces> out;
    for (const TBox* box : boxes) {
        std::vector<int32_t> inBox(out.size(), -1);
        AddRowPieces(*box, out, inBox);
        for (size_t k = 0; k < out.size(); ++k)
            if (inBox[k] >= 0)
                ++out[k].Pieces;
    }
    return out;
}

void InvertBorderLine(TDocForm& f)
{
    TTableBorderDrag& d = DragsOf(f).Border;
    if (!f.HandleAllocated() || d.CurX == NoHitPos)
        return;
    HDC dc = GetDC(f.Handle());
    if (d.Kind == 2) {
        const POINT p = f.DocToClient(POINT{d.CurX, d.CurY});
        RECT line = d.BorderKind == 7 ? RECT{f.TextArea.left, p.y, f.TextArea.right, p.y + 1}
                                      : RECT{p.x, f.TextArea.top, p.x + 1, f.TextArea.bottom};
        InvertRect(dc, &line);
    } else if (d.TableBox) {
        RECT r = BoxViewRect(*d.TableBox);
        if (d.Kind == 0) {
            OffsetRect(&r, d.CurX - d.StartX, 0);
        } else {
            r.right += d.CurX - d.StartX;
            r.bottom += d.CurY - d.StartY;
        }
        const POINT a = f.DocToClient(POINT{r.left, r.top}), b = f.DocToClient(POINT{r.right, r.bottom});
        RECT c{a.x, a.y, b.x, b.y};
        InflateRect(&c, 2, 2);
        DrawFocusRect(dc, &c);
    }
    ReleaseDC(f.Handle(), dc);
    d.LineDrawn = !d.LineDrawn;
}

void StartTableBorderDrag(TDocForm& f, int32_t x, int32_t y, const TDocHitInfo& hit, uint32_t keys)
{
    TDoc& doc = *f.Doc;
    TTableBorderDrag& d = DragsOf(f).Border;
    d = TTableBorderDrag{};
    f.HideCaretIfShown();
    d.GrabX = hit.GrabX;
    d.GrabY = hit.GrabY;
    const POINT v = f.ClientToDoc(POINT{x, y});
    d.StartX = d.MinX = d.MaxX = v.x + d.GrabX;
    d.StartY = d.MinY = d.MaxY = v.y + d.GrabY;
    d.Shift = keys & MK_SHIFT;
    d.Ctrl = keys & MK_CONTROL;
    TBorderRows rows;
    if (hit.OnTableMoveHandle || hit.OnTableSizeHandle) {
        if (!hit.TableBox)
            return;
        const auto* table = static_cast<const TTableBox*>(hit.TableBox);
        d.Kind = hit.OnTableMoveHandle ? 0 : 1;
        d.TableBox = hit.TableBox;
        CollectTableRows(doc, table->FirstParagraph, rows);
        const RECT tr = BoxViewRect(*table);
        const RECT container = table->Parent ? BoxViewRect(*table->Parent) : tr;
        if (d.Kind == 0) {
            d.MinX = d.StartX - std::max<int32_t>(tr.left - container.left, 0);
        } else {
            const int32_t width = ToTwips(doc, tr.right - tr.left), height = ToTwips(doc, tr.bottom - tr.top);
            d.MinX = d.StartX - ToPixels(doc, std::max(width - 180 * rows.MaxCells, 0));
            d.MinY = d.StartY - ToPixels(doc, std::max(height - 180, 0));
            d.MaxY = d.MinY + ToPixels(doc, SectionTextHeight(doc, table->FirstParagraph));
        }
        d.MaxX = d.StartX + std::max<int32_t>(container.right - tr.right, 0);
    } else if (hit.CellBorder && hit.BorderCell) {
        d.Kind = 2;
        d.BorderCell = hit.BorderCell;
        d.BorderKind = hit.CellBorder;
        if (!CollectBorderRows(doc, *hit.BorderCell, d.BorderKind, rows))
            return;
        const int32_t par = static_cast<const TCellBox*>(hit.BorderCell)->CellRange.Start.Par;
        if (d.BorderKind == 7) {
            const RECT r = BoxViewRect(*hit.BorderCell);
            d.MinY = d.StartY + (r.top - r.bottom);
            d.MaxY = d.MinY + ToPixels(doc, SectionTextHeight(doc, par));
        } else {
            d.Boundary = rows.Boundary;
            const int32_t viewWidth = std::max(ViewOf(doc).ViewExtent.X, d.StartX + 1);
            d.LeftLimitX =
                rows.HasLeft ? d.StartX - ToPixels(doc, std::max(rows.Boundary - rows.LeftEdge - 180, 0)) : 0;
            d.RightLimitX = rows.HasRight ? d.StartX + ToPixels(doc, std::max(rows.RightEdge - rows.Boundary - 180, 0))
                                          : viewWidth;
            d.MinX = d.Ctrl ? 0 : d.LeftLimitX;
            d.MaxX = d.Shift || d.Ctrl ? viewWidth : d.RightLimitX;
        }
    } else {
        return;
    }
    d.Rows = rows.Rows;
    if (d.Kind <= 1 || !d.Rows.empty()) {
        f.MouseFlags |= mfTableBorderDrag;
        if (f.HandleAllocated())
            SetCapture(f.Handle());
        TrackBorderDrag(f, x, y);
    }
}

void TrackBorderDrag(TDocForm& f, int32_t x, int32_t y)
{
    TDoc& doc = *f.Doc;
    TTableBorderDrag& d = DragsOf(f).Border;
    const POINT v = f.ClientToDoc(POINT{x, y});
    int32_t px = std::clamp(v.x + d.GrabX, std::min(d.MinX, d.MaxX), std::max(d.MinX, d.MaxX));
    const int32_t py = std::clamp(v.y + d.GrabY, std::min(d.MinY, d.MaxY), std::max(d.MinY, d.MaxY));
    if (d.Kind == 2 && d.BorderKind != 7) {
        // The table's other column boundaries draw the dragged one.
        d.NewBoundary = d.Boundary + ToTwips(doc, px - d.StartX);
        std::unique_ptr<TList> edges(GetTableColumnBoundaries(
            doc, static_cast<const TCellBox*>(d.BorderCell)->CellRange.Start.Par, nullptr, true));
        if (edges && d.NewBoundary != d.Boundary)
            d.NewBoundary = SnapToNearEdge(d.NewBoundary, *edges);
        px = d.StartX + ToPixels(doc, d.NewBoundary - d.Boundary);
    }
    if (d.LineDrawn && px == d.CurX && py == d.CurY)
        return;
    if (d.LineDrawn)
        InvertBorderLine(f);
    d.CurX = px;
    d.CurY = py;
    InvertBorderLine(f);
}

void CommitTableBorderDrag(TDocForm& f)
{
    TDoc& doc = *f.Doc;
    const TTableBorderDrag d = DragsOf(f).Border;
    DragsOf(f).Border = TTableBorderDrag{};
    if (d.CurX == NoHitPos || (d.CurX == d.StartX && d.CurY == d.StartY) || d.Rows.empty())
        return;
    TBorderChange c;
    c.Kind = d.Kind;
    c.BorderKind = d.BorderKind;
    c.Mode = d.Ctrl ? 2 : d.Shift ? 1 : 0;
    c.Boundary = d.Boundary;
    c.NewBoundary = d.NewBoundary;
    c.Low = d.Boundary + ToTwips(doc, d.LeftLimitX - d.StartX);
    c.High = d.Boundary + ToTwips(doc, d.RightLimitX - d.StartX);
    c.NewHeight = ToTwips(doc, d.CurY - d.MinY);
    c.Down = d.CurY > d.StartY;
    c.Shift = ToTwips(doc, d.CurX - d.StartX);
    if (d.Kind == 1 && d.TableBox) {
        const RECT tr = BoxViewRect(*d.TableBox);
        if (d.StartX != tr.left)
            c.XFactor = double(d.CurX - tr.left) / double(d.StartX - tr.left);
        c.Heights = CollectRowPieces(doc, *d.TableBox);
        int32_t total = 0;
        for (const TRowPieces& h : c.Heights)
            total += h.Height;
        if (total > 0)
            c.YFactor = double(ToTwips(doc, d.CurY - d.StartY) + total) / total;
    }
    CommitBorderRows(doc, d.Rows, c);
}

void InsertAtTableMarker(TDocForm& f, const TDocHitInfo& hit)
{
    if (!hit.TableBox || !hit.TableMarker.Kind)
        return;
    f.ShownMarker = hit.TableMarker;
    InsertTableMarkerLine(*f.Doc, hit.TableMarker.Kind, static_cast<const TTableBox*>(hit.TableBox)->FirstParagraph,
                          hit.TableMarker.Row, hit.TableMarker.Boundary);
}
