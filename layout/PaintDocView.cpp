#include "layout/PaintDocView.h"

#include <algorithm>
#include <vector>

#include "document/Doc.h"
#include "foundation/Colors.h"
#include "foundation/Lists.h"
#include "foundation/ServiceBitmap.h"
#include "layout/Box.h"
#include "layout/Paginate.h"
#include "layout/PaintBox.h"
#include "layout/PaintLine.h"
#include "layout/PaintView.h"
#include "layout/ViewState.h"
#include "platform/DC.h"
#include "platform/Region.h"

namespace {

COLORREF Palette(int index, COLORREF fallback) { return ColorManager ? ColorManager->Color(index) : fallback; }

// The row whose top is at most y and whose next row starts at or below y.
int32_t RowAt(TDocView& v, int32_t y)
{
    if (!v.RowTops || v.RowTops->Count() == 0)
        return -1;
    int32_t lo = 0, hi = v.RowTops->Count() - 1, found = 0;
    while (lo <= hi) {
        const int32_t m = (lo + hi) / 2;
        if (int32_t(v.RowTops->Int(m)) <= y) {
            found = m;
            lo = m + 1;
        } else {
            hi = m - 1;
        }
    }
    return found;
}

} // namespace

int32_t GetFirstVisiblePage(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    const int32_t r = RowAt(v, v.ScrollOrigin.Y);
    return r < 0 ? 0 : std::max(0, r * std::max(1, v.PagesPerRow));
}

int32_t GetLastVisiblePage(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    int32_t r = RowAt(v, v.ScrollOrigin.Y);
    if (r < 0)
        return 0;
    const int32_t bottom = v.ScrollOrigin.Y + v.ClientSize.Y;
    while (r + 1 < v.RowTops->Count() && int32_t(v.RowTops->Int(r + 1)) < bottom)
        ++r;
    return (r + 1) * std::max(1, v.PagesPerRow) - 1;
}

void PaintView(TDoc& doc)
{
    if (!ServiceBitmap || !ServiceBitmap->MemoryDC)
        return;
    TDocView& v = ViewOf(doc);
    HDC dc = ServiceBitmap->MemoryDC;
    const RECT area{0, 0, std::min(v.ClientSize.X, ServiceBitmap->Width), std::min(v.ClientSize.Y, ServiceBitmap->Height)};
    ServiceBitmap->ClipRect = area;
    HRGN saved = PaintSelectionRegion;
    PaintSelectionRegion = CreateRectRgn(0, 0, 0, 0);
    const bool draft = IsDraftView(doc);
    FillRectColor(dc, area, draft ? Palette(dcPageBackground, 0xFFFFFF) : Palette(dcInterpageSpace, 0x808080));
    const int32_t first = GetFirstVisiblePage(doc);
    const int32_t last = std::min(GetLastVisiblePage(doc), PageCount(doc) - 1);
    for (int32_t i = first; i <= last; ++i) {
        TPage* page = PageAt(doc, i);
        if (!page)
            break;
        const RECT r{page->PixelBounds.Left - v.ScrollOrigin.X, page->PixelBounds.Top - v.ScrollOrigin.Y,
                     page->PixelBounds.Right - v.ScrollOrigin.X, page->PixelBounds.Bottom - v.ScrollOrigin.Y};
        if (!draft)
            FillRectColor(dc, r, Palette(dcPageBackground, 0xFFFFFF));
        PaintBox(*page, dc, r.left, r.top, pmAll);
        if (doc.ViewKind == vkPrintLayout) {
            const int32_t u = std::max(1, int32_t(InterfaceLineWidth));
            const COLORREF frame = Palette(dcPageBorder, 0x404040);
            for (int32_t k = 1; k <= u; ++k) {
                const RECT f{r.left - k, r.top - k, r.right + k, r.bottom + k};
                ServiceBitmap->FrameRect(f, frame);
            }
        }
    }
    // The selection, blended over what was painted.
    GdiFlush();
    RECT box{};
    if (GetRgnBox(PaintSelectionRegion, &box) != NULLREGION) {
        const COLORREF color = HighlightPassColor(Palette(dcSelection, 0xD77800), 0);
        const int n = GetRegionRects(PaintSelectionRegion, nullptr, 0);
        std::vector<RECT> rects(size_t(std::max(n, 0)));
        GetRegionRects(PaintSelectionRegion, rects.data(), n);
        for (RECT r : rects) {
            IntersectRect(&r, &r, &area);
            BlendHighlight(reinterpret_cast<uint32_t*>(ServiceBitmap->Bits), ServiceBitmap->Width, r, color, hpSolid,
                           v.ScrollOrigin.X, v.ScrollOrigin.Y);
        }
    }
    DeleteObject(PaintSelectionRegion);
    PaintSelectionRegion = saved;
    ServiceBitmap->ResetClipRect();
}
