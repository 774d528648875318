// Page arrangement, zoom modes, Draft widths and the measuring font.
#include "layout/Pages.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "foundation/Utils.h"
#include "layout/Box.h"
#include "layout/CollapsedHeadings.h"
#include "layout/LineInternal.h"
#include "layout/Measure.h"
#include "layout/Paginate.h"
#include "layout/ShapeLayout.h"

TPageViewOptions PageViewOptions;

namespace {

constexpr int32_t Gap = 10;

int32_t ScreenPixelsToTwips(int32_t px)
{
    return ScreenUnits.Resolution > 0 ? MulDiv(px, 1440, ScreenUnits.Resolution) : 0;
}

// Moves the page's shapes up by dy twips.
void MoveShapesUp(TPage& page, int32_t dy)
{
    if (!dy)
        return;
    for (int i = 0; i < page.Shapes->Count(); ++i) {
        const auto h = int32_t(page.Shapes->Int(i));
        TIntRect r;
        if (ShapeRect(h, r)) {
            r.Top -= dy;
            r.Bottom -= dy;
            SetShapeRect(h, r);
        }
    }
}

// Moves the page's children up by dy pixels.
void MoveChildPixelsUp(TPage& page, int32_t dy)
{
    for (int i = 0; dy && i < page.Count(); ++i) {
        page.Child(i)->PixelBounds.Top -= dy;
        page.Child(i)->PixelBounds.Bottom -= dy;
    }
}

// The crop of a page's top (twips): its content moves up by it.
void SetCropTop(TDoc& doc, TPage& page, int32_t crop)
{
    if (page.CropTop == crop)
        return;
    MoveShapesUp(page, crop - page.CropTop);
    MoveChildPixelsUp(page, TwipsToPixelsY(doc, crop) - TwipsToPixelsY(doc, page.CropTop));
    page.CropTop = crop;
}

// Lowest bottom of the page's shapes (page twips, before the crop), or `low`.
int32_t LowestShapeBottom(TPage& page, int32_t low)
{
    for (int i = 0; i < page.Shapes->Count(); ++i) {
        TIntRect r;
        if (ShapeRect(int32_t(page.Shapes->Int(i)), r))
            low = std::max(low, r.Bottom + page.CropTop);
    }
    return low;
}

// Takes the header and footer areas, and the shapes they placed, out of the page.
void DropHeadersAndFooters(TPage& page)
{
    for (int i = page.Count() - 1; i >= 0; --i) {
        TBox* c = page.Child(i);
        if (c->Area == arHeaders && !(c->Flags & bfBand))
            RemoveAndReleaseBox(c);
    }
    page.HeaderBox = page.FooterBox = nullptr;
    for (int i = page.Shapes->Count() - 1; i >= 0; --i)
        if (ShapeInHeaderFooter(int32_t(page.Shapes->Int(i))))
            page.Shapes->Delete(i);
}

}

void RefreshPagePixels(TDoc& doc)
{
    for (int i = 0; doc.Pages && i < doc.Pages->Count(); ++i) {
        TPage& page = *doc.Pages.At(i);
        page.UpdatePixelGeometry();
        MoveChildPixelsUp(page, TwipsToPixelsY(doc, page.CropTop));
    }
}

int32_t PageTextLeft(TPage& page)
{
    for (int i = 0; i < page.Count(); ++i) {
        TBox* band = page.Child(i);
        if (!(band->Flags & bfBand) || band->Count() == 0)
            continue;
        TBox* column = band->Child(0);
        return band->PixelBounds.Left + column->PixelBounds.Left + column->PixelMargins.Left;
    }
    return page.PixelMargins.Left;
}

TIntPoint GetMaxPageExtents(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    UpdateMaxPageExtents(doc);
    return {TwipsToPixelsX(doc, v.MaxPageWidth), TwipsToPixelsY(doc, v.MaxPageHeight)};
}

void InvalidateDraftWidths(TDoc& doc)
{
    ViewOf(doc).DraftValid = 0;
}

void GetDraftWidths(TDoc& doc, int32_t& margin, int32_t& textWidth, int32_t& wrapWidth)
{
    TDocView& v = ViewOf(doc);
    if (v.DraftValid) {
        margin = v.DraftMargin;
        textWidth = v.DraftTextWidth;
        wrapWidth = v.DraftWrapWidth;
        return;
    }
    // Room for the collapse marker left of the text.
    margin = ScreenPixelsToTwips(ScaleByUIFont(24 + CollapseMarkerSide() / 2));
    if (doc.ViewKind == vkDraftWrapped) {
        textWidth = std::max(0, PixelsToTwipsY(doc, v.ClientSize.X) - 2 * margin);
    } else {
        textWidth = 0;
        for (int i = 0; i < doc.Sections->Count(); ++i)
            textWidth = std::max(textWidth, doc.Sections.At(i)->PageSetup.TextWidth);
        if (!textWidth)
            textWidth = 9360;
    }
    // Tables wider than the text make the text width.
    const int32_t last = doc.StoryLastParagraph(stMain);
    int32_t lo = 0, hi = 0;
    for (int32_t p = 0; p <= last; ++p) {
        if (!ParInTable(doc, p))
            continue;
        TList rows;
        TDocRange t;
        GetTableRows(doc, p, rows, t);
        for (int i = 0; i < rows.Count(); ++i) {
            TTableRow* r = rows.Obj<TTableRow>(i);
            lo = std::min(lo, r->Left);
            const int n = std::clamp(r->CellCount, 1, MaxTableCells);
            if (r->Cells[n - 1].RightEdge != EdgeUnset)
                hi = std::max(hi, r->Cells[n - 1].RightEdge);
        }
        p = t.End.Par;
    }
    textWidth = std::max(textWidth, hi - lo);
    // So do floating shapes wider than it.
    for (int i = 0; doc.Shapes && i < doc.Shapes->Count(); ++i) {
        const TShape* sh = doc.Shapes.At(i);
        if (!sh || !sh->Props || sh->Props->WrapMode == wmInline)
            continue;
        const RECT& r = sh->Props->Stored;
        const int32_t scale = sh->Props->ScaleX > 0 ? sh->Props->ScaleX : 100;
        const int32_t w = r.right > r.left ? r.right - r.left : int32_t(int64_t(sh->Props->NaturalWidth) * scale / 100);
        textWidth = std::max(textWidth, w);
    }
    wrapWidth = textWidth;
    if (margin != v.DraftMargin || textWidth != v.DraftTextWidth || wrapWidth != v.DraftWrapWidth) {
        v.DraftMargin = margin;
        v.DraftTextWidth = textWidth;
        v.DraftWrapWidth = wrapWidth;
        v.LayoutWidthChanged = 1;
    }
    v.DraftValid = 1;
}

void SetZoomMode(TDoc& doc, int32_t mode)
{
    TDocView& v = ViewOf(doc);
    const uint8_t old = v.ZoomMode;
    v.ZoomMode = uint8_t(std::clamp(mode, 0, 4));
    const int32_t z = ComputeFitZoom(doc);
    if (z != doc.Zoom || old != v.ZoomMode)
        SetZoom(doc, z);
}

bool ShowsTitlePageAlone(TDoc& doc)
{
    return ViewOf(doc).ZoomMode == zmTwoPages && doc.ViewKind == vkPrintLayout && PageViewOptions.TitlePageAlone;
}

int32_t PageRowTop(TDoc& doc, int32_t row)
{
    TDocView& v = ViewOf(doc);
    if (!v.RowTops || row < 0 || row >= v.RowTops->Count())
        return -1;
    return int32_t(v.RowTops->Int(row));
}

void ArrangePages(TDoc& doc)
{
    if (!HasDocWindow(doc))
        return;
    TDocView& v = ViewOf(doc);
    // The scroll bars may come or go: the client size is read after.
    if (!v.WindowLayoutLocked)
        ViewWindowHooks.ArrangeControls(doc);
    const bool print = doc.ViewKind == vkPrintLayout;
    // Print preview always shows the space between the pages.
    const bool hidden = HidesWhiteSpace(doc);
    const int32_t clientW = v.ClientSize.X, clientH = v.ClientSize.Y;
    const TIntPoint ext = GetMaxPageExtents(doc);
    const int32_t pageW = std::max(1, ext.X);
    const int32_t count = doc.Pages->Count();
    int32_t perRow;
    if (!print || PageViewOptions.OneColumnOfPages || (v.ZoomMode >= zmPageWidth && v.ZoomMode <= zmWholePage))
        perRow = 1;
    else if (v.ZoomMode == zmTwoPages)
        perRow = 2;
    else
        perRow = std::clamp((clientW - Gap) / (pageW + Gap), 1, std::max(1, count));
    v.PagesPerRow = perRow;
    const bool titleAlone = ShowsTitlePageAlone(doc);
    const int32_t shift = titleAlone ? 1 : 0;
    int32_t margin = 0, draftText = 0, wrap = 0;
    if (!print)
        GetDraftWidths(doc, margin, draftText, wrap);
    const int32_t draftW = TwipsToPixelsX(doc, 2 * margin + draftText);
    int32_t extentW = print ? (pageW + Gap) * perRow + Gap : draftW;
    extentW = std::max(extentW, clientW);
    if (!v.RowTops)
        v.RowTops = NewList();
    if (!v.Placeholders)
        v.Placeholders = new TMemory;
    v.RowTops->Clear();
    v.Placeholders->SetLength(0);
    v.LastRow = -1;
    v.LastPlaceholder = -1;
    const TViewOptions* viewOptions = LiveOptions().View;
    const int32_t spotlight =
        IsSpotlightActive(doc) && viewOptions && (viewOptions->Spotlight & 0x40) ? v.SpotlightBand / 2 : 0;
    int32_t y = spotlight;
    int32_t row = -1, rowH = 0, x = 0;
    const int32_t prevExtentH = v.ViewExtent.Y;
    const int32_t slots = v.PaginatedToEnd ? count + shift : 0x7FFFFFFF;
    int32_t lastNonEmptyH = 0;
    TSection* first = doc.Sections->Count() ? doc.Sections.At(0) : nullptr;
    int32_t extentH = 0;
    for (int32_t slot = 0; slot < slots; ++slot) {
        const int32_t pageIndex = slot - shift;
        TPage* page = pageIndex >= 0 && pageIndex < count ? doc.Pages.At(pageIndex) : nullptr;
        int32_t h;
        if (titleAlone && slot == 0) {
            h = 0;
        } else if (count == 0) {
            h = first ? first->PageSetup.Height : 15840;
            h = TwipsToPixelsY(doc, h) - (print ? 0 : 1);
        } else if (!page) {
            h = lastNonEmptyH;
        } else if (!print) {
            int32_t topCrop = 0, bottom = page->Height();
            if (page->Count()) {
                TBox* f = page->Child(0);
                TBox* l = page->LastChild();
                topCrop = f->Bounds.Top + f->Margins.Top;
                bottom = l->Bounds.Bottom - l->Margins.Bottom;
            }
            bottom = std::max(LowestShapeBottom(*page, bottom), topCrop);
            SetCropTop(doc, *page, topCrop);
            h = std::max(0, TwipsToPixelsY(doc, bottom - topCrop) - 1);
        } else if (!hidden) {
            h = TwipsToPixelsY(doc, page->Height());
        } else if (page->IsEmpty(0)) {
            h = -2;
            page->Shapes->Clear();
        } else {
            DropHeadersAndFooters(*page);
            int32_t top = 0, bottom = page->Height();
            if (page->Count()) {
                TBox* f = page->Child(0);
                TBox* l = page->LastChild();
                top = std::max(0, f->Bounds.Top + f->Margins.Top - 100);
                bottom = std::min(page->Height(), l->Bounds.Bottom - l->Margins.Bottom + 100);
            }
            if (pageIndex == count - 1 && v.PaginatedToEnd)
                bottom = page->Height(); // the last page keeps the rest of the page below its crop
            SetCropTop(doc, *page, top);
            h = TwipsToPixelsY(doc, std::max(0, bottom - top));
        }
        if (page && h > 0)
            lastNonEmptyH = h;
        const int32_t r = slot / perRow;
        if (r != row) {
            if (row >= 0) {
                y += rowH;
                if (print && !hidden)
                    y += Gap;
                else if (hidden)
                    y += 2;
            } else {
                if (print && !hidden)
                    y += Gap;
                else if (hidden)
                    y += 5;
                else if (!print) {
                    y += Gap;
                    if (ParInTable(doc, 0))
                        y += Gap;
                }
            }
            row = r;
            // An empty page's -2 takes back the gap before the next row.
            rowH = h;
            if (print)
                x = PageViewOptions.CenteredPrintLayout ? (extentW - perRow * (pageW + Gap) + Gap) / 2 : Gap;
            else if ((doc.ViewKind == vkDraftWrapped && PageViewOptions.CenteredDraft) || v.ForceCentering)
                x = (extentW - draftW) / 2;
            else
                x = TwipsToPixelsX(doc, margin);
            if (!v.PaginatedToEnd && !page && y + h > prevExtentH + 10 && slot >= count + shift)
                break;
            v.RowTops->Add(intptr_t(y));
            v.LastRow = row;
        } else if (!v.PaginatedToEnd && !page && y + h > prevExtentH + 10 && slot >= count + shift) {
            break;
        }
        rowH = std::max(rowH, h);
        if (page) {
            int32_t px = x;
            if (print && perRow == 1) {
                const int32_t w = TwipsToPixelsX(doc, page->Width());
                if (w < pageW)
                    px = (clientW - 20 - w) / 2 + Gap;
            }
            const int32_t w = print ? TwipsToPixelsX(doc, page->Width()) : draftW;
            page->PixelBounds = {px, y, px + w, y + std::max(h, 0)};
        } else if (!(titleAlone && slot == 0)) {
            TIntRect rc{x, y, x + pageW, y + std::max(h, 0)};
            v.Placeholders->AddData(&rc, sizeof rc);
            ++v.LastPlaceholder;
        }
        x += pageW + Gap;
        extentH = y + rowH;
        if (!page && lastNonEmptyH <= 0 && slot >= count + shift)
            break; // placeholders without height would never pass the extent
    }
    extentH += hidden ? 5 : Gap;
    extentH = std::max(extentH, clientH);
    extentH += spotlight;
    if (!v.PaginatedToEnd)
        extentH = std::max(extentH, prevExtentH);
    const int32_t oldW = v.ViewExtent.X;
    v.ViewExtent = {extentW, extentH};
    if (!doc.Flag(dfSwitchingView)) {
        TIntPoint o = v.ScrollOrigin;
        o.X = std::max(0, std::min(o.X, extentW - clientW));
        o.Y = std::max(0, std::min(o.Y, extentH - clientH));
        if (o.X != v.ScrollOrigin.X || o.Y != v.ScrollOrigin.Y) {
            doc.PushFlagOn(dfScrollOriginOnly);
            ScrollTo(doc, o);
            doc.PopFlag();
        }
        v.ScrollPage = {clientW * 90 / 100, clientH * 90 / 100};
        if (print && (v.ZoomMode == zmWholePage || v.ZoomMode == zmTwoPages))
            v.ScrollPage.Y = TwipsToPixelsY(doc, v.MaxPageHeight) + Gap;
        ViewWindowHooks.UpdateScrollBars(doc);
        ViewWindowHooks.PagesArranged(doc, oldW != extentW && v.WindowLayoutLocked);
    }
}

bool HidesWhiteSpace(TDoc& doc)
{
    const TDocView& v = ViewOf(doc);
    return doc.ViewKind == vkPrintLayout && PageViewOptions.HideSpaceBetweenPages && !v.PreviewDocument &&
           !v.PrintPreview;
}

void SelectFormatFont(TDoc& doc, const int32_t* format, uint32_t options, int32_t* ascent, int32_t* descent)
{
    TMeasurer& m = LayoutMeasurer();
    const int32_t full = format[cpSize] == PropUndefined ? 24 : format[cpSize];
    int32_t size = full;
    const bool smallCaps = (options & sfSmallCaps) && format[cpSmallCaps] > 0;
    if (smallCaps)
        size = size * 80 / 100;
    const int32_t height = (options & sfZoomed) ? HalfPointsToFontHeight(doc, size)
                                                : -std::max(3, MulDiv(size, LayoutResolution, 144));
    const bool kerning = (options & sfKerning) && format[cpKerning] > 0 && size >= format[cpKerning];
    m.SelectFont(format, height, kerning);
    if (ascent)
        *ascent = m.Ascent();
    if (descent)
        *descent = m.Descent();
    if ((options & sfScript) && format[cpVertScript] > 0) {
        const int32_t scriptSize = smallCaps ? int32_t(int64_t(full) * 5200 / 10000) : full * 65 / 100;
        const int32_t h2 = (options & sfZoomed) ? HalfPointsToFontHeight(doc, scriptSize)
                                                : -std::max(3, MulDiv(scriptSize, LayoutResolution, 144));
        m.SelectFont(format, h2, kerning);
    }
}
