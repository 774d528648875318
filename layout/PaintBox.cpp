#include "layout/PaintBox.h"

#include <algorithm>
#include <vector>

#include "document/Doc.h"
#include "document/Pictures.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "foundation/Colors.h"
#include "foundation/Imaging.h"
#include "foundation/Memory.h"
#include "foundation/Units.h"
#include "layout/Box.h"
#include "layout/Line.h"
#include "layout/Paginate.h"
#include "layout/PaintLine.h"
#include "layout/PaintView.h"
#include "layout/ViewState.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"

TBoxPaintOptions BoxPaintOptions;

namespace {

COLORREF TextColorOfPalette() { return ColorManager ? ColorManager->Color(dcAutoText) : COLORREF(0); }

void PaintLinesOf(TBox& box, HDC dc, int32_t x, int32_t y, uint32_t passes)
{
    TDoc& doc = *box.Doc;
    const int32_t top = y + box.PixelMargins.Top;
    RECT clip{};
    const bool clipped = GetClipBox(dc, &clip) != NULLREGION;
    for (int i = 0; i < box.LineCountHere(); ++i) {
        TLine* line = box.LineAt(i);
        if (!line || !line->Paragraph)
            continue;
        const int32_t ly = top + TwipsToPixelsY(doc, line->Top);
        if (clipped && (ly + GetPixelHeight(*line) + 5 < clip.top || ly - 5 >= clip.bottom))
            continue;
        CacheParagraphText(line->Paragraph);
        PaintLine(*line, dc, x, passes, ly);
    }
}

void PaintCellBackground(TCellBox& cell, HDC dc, int32_t x, int32_t y)
{
    if (!cell.Cell || (cell.Flags & bfRowEnd))
        return;
    const int32_t shading = cell.Cell->Shading;
    if (shading == int32_t(0xFF000000) || shading == PropUndefined)
        return;
    const RECT r{x, y, x + cell.PixelBounds.Right - cell.PixelBounds.Left,
                 y + cell.PixelBounds.Bottom - cell.PixelBounds.Top};
    FillRectColor(dc, r, COLORREF(shading) & 0xFFFFFF);
}

int32_t BorderPixels(const TBorder& b) { return b.PixelWidth > 0 ? b.PixelWidth : std::max(1, b.Width / 15); }

// Borders of the real cells of a table box, the stronger one winning where two meet.
void PaintCellBorders(TBox& table, HDC dc, int32_t x, int32_t y)
{
    TDoc& doc = *table.Doc;
    const bool draft = IsDraftView(doc);
    const bool grid = BoxPaintOptions.Gridlines && !doc.Flag(dfPaintsToDevice);
    TBorderLines lines;
    for (int i = 0; i < table.Count(); ++i) {
        TBox* child = table.Child(i);
        if (!child || child->Kind != bkCell || (child->Flags & (bfMergedAway | bfRowEnd)))
            continue;
        auto& cell = static_cast<TCellBox&>(*child);
        if (!cell.Cell)
            continue;
        const int32_t l = x + cell.PixelBounds.Left, r = x + cell.PixelBounds.Right;
        const int32_t t = y + cell.PixelBounds.Top, b = y + cell.PixelBounds.Bottom;
        auto add = [&](bool vertical, int32_t line, int32_t from, int32_t to, const TBorder& border) {
            const bool none = border.Style == bsNone;
            if (none && !grid)
                return;
            TBorder px = border;
            px.PixelWidth = std::max(1, TwipsToPixelsY(doc, border.Width));
            lines.Add(vertical, line, from, to, px, none);
        };
        add(true, l, t, b, cell.Cell->Borders[cbLeft]);
        add(true, r, t, b, cell.Cell->Borders[cbRight]);
        if (!draft || (cell.Flags & bfCellBegins))
            add(false, t, l, r, cell.Cell->Borders[cbTop]);
        if (!draft || (cell.Flags & bfCellEnds))
            add(false, b, l, r, cell.Cell->Borders[cbBottom]);
    }
    lines.Draw(dc, TextColorOfPalette(), BorderPixels);
}

void PaintShapes(TPage& page, HDC dc, int32_t x, int32_t y, bool headerLayer, bool behind)
{
    if (!page.Shapes)
        return;
    TDoc& doc = *page.Doc;
    std::vector<TShape*> shapes;
    for (int i = 0; i < page.Shapes->Count(); ++i)
        if (TShape* s = ShapeOfHandle(int32_t(page.Shapes->Int(i))))
            if (!(s->Flags & shRemoved) && (s->StoryKind == 3) == headerLayer && s->IsBehindText() == behind)
                shapes.push_back(s);
    std::stable_sort(shapes.begin(), shapes.end(),
                     [](const TShape* a, const TShape* b) { return ShapeStacksBefore(*a, *b); });
    for (TShape* s : shapes) {
        const TIntRect r = TwipsRectToPixels(doc, TIntRect{s->Rect.left, s->Rect.top, s->Rect.right, s->Rect.bottom});
        TGraphicPaint p;
        p.DC = dc;
        p.Rect = RECT{x + r.Left, y + r.Top, x + r.Right, y + r.Bottom};
        p.Zoom = doc.Zoom;
        p.Printing = doc.Flag(dfPaintsToDevice);
        p.Flags = (s->Flags & shSelected) ? uint32_t(gdSelected) : 0u;
        p.SelectionRegion = PaintSelectionRegion;
        s->Draw(p);
    }
}

void PaintNoteSeparator(TBox& area, HDC dc, int32_t x, int32_t y)
{
    TDoc& doc = *area.Doc;
    const int32_t len = std::min(TwipsToPixelsX(doc, 2880), area.PixelBounds.Right - area.PixelBounds.Left -
                                                                area.PixelMargins.Left - area.PixelMargins.Right);
    const int32_t t = std::max(1, TwipsToPixelsY(doc, 16));
    const int32_t top = y + (area.PixelMargins.Top - t) / 2;
    const int32_t left = x + area.PixelMargins.Left;
    const COLORREF c = doc.Flag(dfPaintsToDevice) ? TextColorOfPalette() : COLORREF(0xC0C0C0);
    FillRectColor(dc, RECT{left, top, left + len, top + t}, c);
}

void PaintColumnLines(TBox& band, HDC dc, int32_t x, int32_t y)
{
    TDoc& doc = *band.Doc;
    const bool output = doc.Flag(dfPaintsToDevice);
    for (int i = 0; i + 1 < band.Count(); ++i) {
        TBox* col = band.Child(i);
        if (!col || !(col->Flags & bfColumn))
            continue;
        const int32_t edge = x + col->PixelBounds.Right;
        const int32_t top = y + col->PixelBounds.Top;
        const int32_t h = TwipsToPixelsY(doc, band.SeparatorHeight);
        if (output) {
            const int32_t w = std::max(1, TwipsToPixelsX(doc, 16));
            FillRectColor(dc, RECT{edge - w / 2, top, edge - w / 2 + w, top + h}, TextColorOfPalette());
        } else {
            FillRectColor(dc, RECT{edge - 1, top, edge, top + h}, TextColorOfPalette());
        }
    }
}

} // namespace

void PaintBox(TBox& box, HDC dc, int32_t x, int32_t y, uint32_t passes)
{
    if (box.Flags & bfMergedAway)
        return;
    if (box.Flags & bfLineBox) {
        PaintLinesOf(box, dc, x, y, passes);
    }
    if (box.Kind == bkCell && (passes & pmBackgrounds))
        PaintCellBackground(static_cast<TCellBox&>(box), dc, x, y);
    auto paintChild = [&](TBox* c) {
        if (c)
            PaintBox(*c, dc, x + c->PixelBounds.Left, y + c->PixelBounds.Top, passes);
    };
    if (box.Kind == bkPage) {
        auto& page = static_cast<TPage&>(box);
        // The header and footer layer first, then the body.
        for (int layer = 0; layer < 2; ++layer) {
            const bool headers = layer == 0;
            PaintShapes(page, dc, x, y, headers, true);
            for (int i = 0; i < box.Count(); ++i) {
                TBox* c = box.Child(i);
                if (c && (c->Area == arHeaders) == headers)
                    paintChild(c);
            }
            PaintShapes(page, dc, x, y, headers, false);
        }
    } else {
        for (int i = 0; i < box.Count(); ++i)
            paintChild(box.Child(i));
    }
    if (passes & pmOverlays) {
        if (box.Kind == bkTable)
            PaintCellBorders(box, dc, x, y);
        if ((box.Flags & bfStoryArea) && (box.Area == arFootnotes || box.Area == arEndnotes) && box.Parent &&
            (box.Parent->Flags & bfColumn) && box.Margins.Top > 0 && BoxPaintOptions.ShowNoteSeparators)
            PaintNoteSeparator(box, dc, x, y);
        if ((box.Flags & bfBand) && box.SeparatorHeight > 0)
            PaintColumnLines(box, dc, x, y);
    }
}

HBITMAP RenderPage(TDoc& doc, int32_t index)
{
    TPage* page = PageAt(doc, index);
    if (!page)
        return nullptr;
    page->UpdatePixelGeometry();
    const int32_t w = std::max(1, page->PixelBounds.Right - page->PixelBounds.Left);
    const int32_t h = std::max(1, page->PixelBounds.Bottom - page->PixelBounds.Top);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ old = SelectObject(dc, bmp);
    FillRectColor(dc, RECT{0, 0, w, h}, 0xFFFFFF);
    PaintBox(*page, dc, 0, 0, pmAll);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bmp;
}
