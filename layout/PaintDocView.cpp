/*
 * Paints the visible part of a document into the shared service bitmap and copies it to the
 * window, and re-breaks or drops line layouts. PaintView refuses nested calls and runs
 * PaintViewOnce, whose TViewPaintScope opens fresh ViewPaintRegions and puts the caller's back at
 * the end. Pages are painted first, the highlight passes then blend over the regions, and the
 * transfer to the window comes last, so this order must stay. The page queries turn the scroll
 * position into page indexes through RowTops. RelayoutParagraph works on the pending post actions
 * of an edit and does not paint by itself.
 */
#include "layout/PaintDocView.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "foundation/Colors.h"
#include "foundation/Imaging.h"
#include "foundation/Lists.h"
#include "foundation/ServiceBitmap.h"
#include "foundation/Units.h"
#include "layout/Box.h"
#include "layout/Caret.h"
#include "layout/Flow.h"
#include "layout/Line.h"
#include "layout/ParLines.h"
#include "layout/ShapeLayout.h"
#include "layout/Pages.h"
#include "layout/Paginate.h"
#include "layout/PaintBox.h"
#include "layout/PaintLine.h"
#include "layout/PaintView.h"
#include "layout/ViewState.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Pen.h"
#include "platform/Region.h"

TViewPaintServices ViewPaintServices;

// The palette found is kept in the view state when applying, and the later call with apply false
// reads it from there. Without a colour manager both calls do nothing.
void ApplyPaintPalette(TDoc& doc, bool apply)
{
    if (!ColorManager)
        return;
    TDocView& v = ViewOf(doc);
    if (apply) {
        v.PaletteBeforePaint = ColorManager->CurrentPalette();
        if (v.PrintPreview)
            ColorManager->UsePrintPalette();
        else
            ColorManager->UseScreenPalette();
    } else if (v.PaletteBeforePaint == ColorManager->ScreenPalette()) {
        ColorManager->UseScreenPalette();
    } else if (v.PaletteBeforePaint) {
        // A remembered palette other than the screen one is taken for the print palette; a null
        // one leaves the present palette in force.
        ColorManager->UsePrintPalette();
    }
}

namespace {

// The clean-up at the end of a view paint, run however the paint ends: a
// paint that throws (a bitmap that cannot be had) must not leave its regions
// in view-paint state, or the view would never paint again.
class TViewPaintScope {
public:
    // Fresh regions for this paint; the caller's come back at the end.
    explicit TViewPaintScope(TDoc& doc)
        : FDoc(doc), FFlagDepth(doc.FlagStackDepth()), FSavedRegions(ViewPaintRegions)
    {
        // The caller's regions were already copied in the initializer list, so this reset loses
        // nothing.
        ViewPaintRegions = TViewPaintRegions{};
        ViewPaintRegions.Selection = CreateRectRgn(0, 0, 0, 0);
        ViewPaintRegions.InViewPaint = true;
        for (int layer = hlLocked; layer < HighlightLayerCount; ++layer)
            ViewPaintRegions.Layers[layer] = CreateRectRgn(0, 0, 0, 0);
    }
    TViewPaintScope(const TViewPaintScope&) = delete;
    TViewPaintScope& operator=(const TViewPaintScope&) = delete;
    ~TViewPaintScope()
    {
        // A paint that stopped while a layer stood in the selection slot
        // gives the document its selection back.
        if (ViewPaintRegions.Swapped) {
            // The destructor may be running because of an exception, and a second one leaving it
            // would end the program; errors of the clean-up are therefore dropped.
            try {
                SwapHighlightLayer(FDoc, ViewPaintRegions.Swapped);
            } catch (...) {
            }
        }
        // Pops whatever this paint pushed and did not pop, down to the depth found at the start,
        // so the caller's flags are back as they were.
        while (FDoc.FlagStackDepth() > FFlagDepth)
            FDoc.PopFlag();
        ReleaseWindowDC();
        try {
            RestoreViewOptions();
        } catch (...) {
        }
        DeleteObject(ViewPaintRegions.Selection);
        for (HRGN r : ViewPaintRegions.Layers)
            if (r)
                DeleteObject(r);
        if (ViewPaintRegions.ShapeFrames)
            DeleteObject(ViewPaintRegions.ShapeFrames);
        if (ViewPaintRegions.Painted)
            DeleteObject(ViewPaintRegions.Painted);
        // Comes after the deletes, which need this paint's handles. It also puts InViewPaint back
        // to the caller's value, which lets the next paint begin.
        ViewPaintRegions = FSavedRegions;
        if (ServiceBitmap)
            ServiceBitmap->ResetClipRect();
    }
    // The document's palette and view options are in force until they are restored.
    void ApplyViewOptions()
    {
        ViewPaintServices.ApplyViewOptions(FDoc, true);
        FOptionsApplied = true;
    }
    void RestoreViewOptions()
    {
        if (!FOptionsApplied)
            return;
        // Cleared before the call, so that the destructor does not restore a second time, even
        // when the call throws.
        FOptionsApplied = false;
        ViewPaintServices.ApplyViewOptions(FDoc, false);
    }
    // A second paint follows and applies them again.
    void KeepViewOptions() { FOptionsApplied = false; }
    // The window's device context obtained by this paint.
    void HoldWindowDC(HDC dc) { FWindowDC = dc; }
    void ReleaseWindowDC()
    {
        if (FWindowDC)
            ViewPaintServices.ReleaseWindowDC(FDoc, FWindowDC);
        // Makes a second call harmless: PaintViewOnce releases the context itself, and the
        // destructor calls this again.
        FWindowDC = nullptr;
    }

private:
    TDoc& FDoc;
    const int FFlagDepth;
    const TViewPaintRegions FSavedRegions;
    HDC FWindowDC = nullptr;
    bool FOptionsApplied = false;
};

// The row whose top is at most y and whose next row starts at or below y.
int32_t RowAt(TDocView& v, int32_t y)
{
    // -1 means that there are no rows at all; a y above the first row gives row 0.
    if (!v.RowTops || v.RowTops->Count() == 0)
        return -1;
    // Binary search for the last top not below y. With tops 0, 500, 1000 and y 700, row 1 matches,
    // row 2 does not, and the result is 1.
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

std::vector<RECT> RegionRects(HRGN rgn, const RECT& clip)
{
    std::vector<RECT> out;
    if (!rgn)
        return out;
    // The first call only counts the rectangles, the second fetches them.
    const int n = GetRegionRects(rgn, nullptr, 0);
    out.resize(size_t(std::max(n, 0)));
    GetRegionRects(rgn, out.data(), n);
    // Rectangles outside the clip become empty but stay in the list, so callers test for a
    // positive size before using one.
    for (RECT& r : out)
        IntersectRect(&r, &r, &clip);
    return out;
}

void Blend(HRGN rgn, COLORREF color, int pattern, const RECT& area, TDocView& v)
{
    // The pixels are written straight into the bitmap's memory, so area must lie within the
    // bitmap.
    for (const RECT& r : RegionRects(rgn, area))
        if (r.right > r.left && r.bottom > r.top)
            BlendHighlight(reinterpret_cast<uint32_t*>(ServiceBitmap->Bits), ServiceBitmap->Width, r, color,
                           pattern, v.ScrollOrigin.X, v.ScrollOrigin.Y);
}

void HighlightPasses(TDoc& doc, const RECT& area)
{
    TDocView& v = ViewOf(doc);
    // GDI may still hold drawing calls back in its batch; they must reach the bitmap before its
    // pixels are read and written directly.
    GdiFlush();
    const COLORREF selection = PaletteColor(dcSelection, 0xD77800);
    Blend(ViewPaintRegions.Selection, HighlightPassColor(selection, 0), hpSolid, area, v);
    Blend(ViewPaintRegions.ShapeFrames, HighlightPassColor(selection, 0), hpSolid, area, v);
    const int show = ViewPaintServices.TemporaryShowState(doc);
    // Only steps 3 and 5 draw the frame and the steps between leave it out, which makes it blink.
    // The flushes keep this GDI drawing in order with the direct blending before and after it.
    if ((show == 3 || show == 5) && ViewPaintRegions.Selection) {
        GdiFlush();
        HBRUSH frame = CreateSolidBrush(ViewPaintServices.BlinkFrameColor);
        FrameRgn(ServiceBitmap->MemoryDC, ViewPaintRegions.Selection, frame, 2, 2);
        DeleteObject(frame);
        GdiFlush();
    }
    static const int patterns[HighlightLayerCount] = {hpSolid, hpStripes, hpChecker, hpChecker};
    for (int layer = hlLocked; layer < HighlightLayerCount; ++layer) {
        if (!HighlightLayerShown(layer))
            continue;
        // The layer takes the place of the selection for one pass, as the blend below reads the
        // Selection region. The second, equal call exchanges them back, so the two must stay
        // paired.
        SwapHighlightLayer(doc, layer);
        Blend(ViewPaintRegions.Selection, HighlightPassColor(selection, layer), patterns[layer], area, v);
        SwapHighlightLayer(doc, layer);
    }
}

// The dotted outline of the active shape with a handle on each vertex.
void PaintActiveShapeOutline(TDoc& doc, HDC dc)
{
    // The outline shows only when the active shape is also the single entry of the first selection
    // list; print preview shows none.
    if (!doc.ActiveShape || ViewOf(doc).PrintPreview)
        return;
    const TList* selected = doc.SelectionLists[0];
    if (!selected || selected->Count() != 1 || int32_t(selected->Int(0)) != doc.ActiveShape)
        return;
    TShape* s = ShapeOfHandle(doc.ActiveShape);
    if (!s)
        return;
    std::unique_ptr<TMemory> pts(GetOutlinePoints(*s));
    const int n = pts ? int(pts->Length() / int32_t(sizeof(POINT))) : 0;
    if (n == 0)
        return;
    // GetOutlinePoints answers in window pixels, whereas the bitmap starts at the text area's
    // corner, so the origin is subtracted again.
    const TIntPoint o = TextAreaOrigin(doc);
    std::vector<POINT> local(static_cast<size_t>(n));
    std::memcpy(local.data(), pts->Data(), size_t(n) * sizeof(POINT));
    for (POINT& p : local) {
        p.x -= o.X;
        p.y -= o.Y;
    }
    GdiFlush();
    HPEN pen = CreatePen(PS_DOT, 1, 255);
    HGDIOBJ old = SelectObject(dc, pen);
    Polyline(dc, local.data(), n);
    SelectObject(dc, old);
    DeleteObject(pen);
    GdiFlush();
    if (n < 2)
        return;
    const int32_t size = ScaleByDpi(ShapeHandleSize);
    // One ring in page colour per 7 pixels of size: a 14-pixel handle gets 2 rings around a
    // 10-pixel filled core.
    const int32_t frames = size / 7;
    const COLORREF page = PaletteColor(dcPageBackground, 0xFFFFFF);
    // Stops before the last point, which repeats the first to close the outline and would get a
    // second handle on the same spot.
    for (int i = 0; i + 1 < n; ++i) {
        RECT h{local[size_t(i)].x - size / 2, local[size_t(i)].y - size / 2, 0, 0};
        h.right = h.left + size;
        h.bottom = h.top + size;
        for (int32_t k = 0; k < frames; ++k) {
            ServiceBitmap->FrameRect(h, page);
            InflateRect(&h, -1, -1);
        }
        ServiceBitmap->FillRect(h, ViewPaintServices.HandleFillColor);
    }
}

} // namespace

int32_t GetFirstVisiblePage(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    const int32_t r = RowAt(v, v.ScrollOrigin.Y);
    if (r < 0)
        return 0;
    // With the title page alone, row 0 holds one page and later rows start one page earlier. At 2
    // pages per row, row 1 starts at 2 - 1 = 1, and row 0 gives -1, raised to 0 below.
    int32_t page = r * std::max(1, v.PagesPerRow);
    if (ShowsTitlePageAlone(doc))
        --page;
    return std::max(0, page);
}

// The result follows from the rows alone and may lie beyond the pages laid out so far;
// PaintViewOnce then paginates up to it.
int32_t GetLastVisiblePage(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    int32_t r = RowAt(v, v.ScrollOrigin.Y);
    if (r < 0)
        return 0;
    const int32_t bottom = v.ScrollOrigin.Y + v.ClientSize.Y;
    // A row that starts exactly at the bottom edge is no longer visible.
    while (r + 1 < v.RowTops->Count() && int32_t(v.RowTops->Int(r + 1)) < bottom)
        ++r;
    const int32_t a = (r + 1) * std::max(1, v.PagesPerRow);
    // At 2 pages per row with the title page alone, row 1 gives a = 4 and page 2, and row 0 gives
    // a = 2 and page 0.
    return ShowsTitlePageAlone(doc) && a >= 2 ? a - 2 : a - 1;
}

TIntRect GetPageRect(TDoc& doc, int32_t index)
{
    if (TPage* page = PageAt(doc, index))
        return page->PixelBounds;
    TDocView& v = ViewOf(doc);
    // Without even one whole placeholder the answer is an empty rectangle.
    if (!v.Placeholders || v.Placeholders->Length() < int32_t(sizeof(TIntRect)))
        return TIntRect{};
    const int32_t count = v.Placeholders->Length() / int32_t(sizeof(TIntRect));
    // Placeholders count on from the laid-out pages: with 10 pages, index 12 is placeholder 2.
    // Indexes past the end get the last one.
    const int32_t k = std::min(index - PageCount(doc), count - 1);
    TIntRect r;
    std::memcpy(&r, v.Placeholders->Data() + size_t(std::max(0, k)) * sizeof(TIntRect), sizeof r);
    return r;
}

int32_t GetMostVisiblePage(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    const int32_t first = GetFirstVisiblePage(doc), last = GetLastVisiblePage(doc);
    const int32_t top = v.ScrollOrigin.Y, bottom = top + v.ClientSize.Y;
    int32_t best = first, bestDistance = INT32_MAX;
    for (int32_t i = first; i <= last; ++i) {
        const TIntRect r = GetPageRect(doc, i);
        // Sum of the distances of both edges. For a window from 300 to 1300, a page from 0 to 900
        // scores 300 + 400 = 700 and beats one from 920 to 1820 with 620 + 520 = 1140. On a tie
        // the earlier page stays.
        const int32_t d = std::abs(r.Top - top) + std::abs(r.Bottom - bottom);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
            // A page that lies wholly inside the window ends the search; later pages are not
            // compared any more.
            if (r.Top >= top && r.Bottom <= bottom)
                break;
        }
    }
    return best;
}

TMemory* GetOutlinePoints(TShape& shape)
{
    // Made before the checks, so that the caller gets an object to free even when there is no
    // outline.
    auto* out = new TMemory;
    const int32_t mode = shape.Props->WrapMode;
    if ((mode != wmTight && mode != wmThrough) || !ShapeIsPlaced(shape) || !shape.Page)
        return out;
    std::vector<std::pair<int32_t, int32_t>> pts;
    if (shape.Props->HasWrapPolygon()) {
        for (int i = 0; i < shape.Props->WrapPointCount(); ++i) {
            int32_t x, y;
            shape.Props->GetWrapPoint(i, x, y);
            pts.push_back({x, y});
        }
    } else {
        // The default square in its own vertex order: a dragged vertex index
        // names the same corner once the polygon is stored.
        pts = {{WrapPolygonUnits, 0}, {WrapPolygonUnits, WrapPolygonUnits}, {0, WrapPolygonUnits}, {0, 0}};
    }
    // While a vertex is being dragged, the outline shows it at the drag position; the stored
    // polygon is not touched.
    const TOutlineDrag drag = shape.Doc && shape.Doc->View ? ViewOf(*shape.Doc).OutlineDrag : TOutlineDrag{};
    if (drag.Active && shape.Handle == shape.Doc->ActiveShape) {
        // An index from 0 up moves that vertex. A negative one inserts a new vertex before index
        // -i: -1 puts it between vertices 0 and 1, and -4 in a square appends it after the last.
        const int32_t i = drag.Vertex;
        if (i >= 0 && i < int32_t(pts.size()))
            pts[size_t(i)] = {drag.X, drag.Y};
        else if (i < 0 && -i <= int32_t(pts.size()))
            pts.insert(pts.begin() + (-i), {drag.X, drag.Y});
    }
    if (pts.empty())
        return out;
    // Closes the outline. It has to follow the drag, so that a moved first vertex moves both ends.
    pts.push_back(pts.front());
    TDoc& doc = *shape.Doc;
    TPage& page = *shape.Page;
    RECT t = shape.Rect;
    const int index = page.Shapes ? page.Shapes->IndexOf(intptr_t(shape.Handle)) : -1;
    // ShapeRects runs parallel to the page's shape list. Its entry replaces shape.Rect only when
    // the list holds the shape and the data is long enough for a whole rectangle at that index.
    if (page.ShapeRects && index >= 0 && (index + 1) * int32_t(sizeof(RECT)) <= page.ShapeRects->Length())
        std::memcpy(&t, page.ShapeRects->Data() + size_t(index) * sizeof(RECT), sizeof(RECT));
    TIntRect f = TwipsRectToPixels(doc, TIntRect{t.left, t.top, t.right, t.bottom});
    TDocView& v = ViewOf(doc);
    const TIntPoint o = TextAreaOrigin(doc);
    // From page to window pixels: a page at 20, a text area at 5 and a scroll position of 100
    // shift the shape by -75.
    const int32_t dx = page.PixelBounds.Left + o.X - v.ScrollOrigin.X;
    const int32_t dy = page.PixelBounds.Top + o.Y - v.ScrollOrigin.Y;
    f = TIntRect{f.Left + dx, f.Top + dy, f.Right + dx, f.Bottom + dy};
    for (const auto& [x, y] : pts) {
        // Polygon coordinates are fractions of the shape's rectangle: 0 lies on the left edge,
        // WrapPolygonUnits on the right. MulDiv multiplies in 64 bits and rounds, so large values
        // do not overflow.
        const POINT p{f.Left + MulDiv(x, f.Right - f.Left, WrapPolygonUnits),
                      f.Top + MulDiv(y, f.Bottom - f.Top, WrapPolygonUnits)};
        out->AddData(&p, int32_t(sizeof p));
    }
    return out;
}

namespace {

// One paint of the view; true when Spotlight asks for another.
bool PaintViewOnce(TDoc& doc, HDC windowDC, const TCompoundFragment* update)
{
    // Stands first, so that whatever the paint sets up below is undone when it is left, by return
    // or by exception.
    TViewPaintScope scope(doc);
    TDocView& v = ViewOf(doc);
    const bool screen = !doc.Flag(dfPaintsToDevice);
    const bool spotlight = IsSpotlightActive(doc);
    if (spotlight) {
        ViewPaintServices.ComputeSpotlight(doc);
        doc.SetFlag(dfSpotlightRepaint, false);
    }
    HDC bitmap = ServiceBitmap->MemoryDC;
    // The bitmap may be larger or smaller than the window; the smaller extent of each bounds
    // filling, blending and transfer.
    const RECT area{0, 0, std::min(v.ClientSize.X, ServiceBitmap->Width), std::min(v.ClientSize.Y, ServiceBitmap->Height)};
    ServiceBitmap->ClipRect = area;
    for (int layer = hlLocked; layer < HighlightLayerCount; ++layer)
        if (screen && ViewPaintServices.HighlightLayerShows(doc, layer))
            ViewPaintRegions.Shown |= uint8_t(1 << layer);
    // In force before the first colour is looked up below.
    scope.ApplyViewOptions();
    // Background.
    const bool draftFill = IsDraftView(doc) || ViewPaintServices.PaintingPreviewImage();
    const bool fillPages = !draftFill;
    HDC target = screen ? bitmap : windowDC;
    if (!target) {
        // A device paint without a device context goes to the service bitmap instead.
        target = bitmap;
    }
    // A plain update leaves the rest of the bitmap as it is. Spotlight counts as a full paint,
    // since its pages are painted without the update fragment.
    if (!update || spotlight) {
        const COLORREF bg = draftFill ? PaletteColor(dcPageBackground, 0xFFFFFF) : PaletteColor(dcInterpageSpace, 0x808080);
        FillRectColor(target, area, bg);
    } else if (screen && IsDraftView(doc)) {
        // Draft view clears the bitmap even for an update; the window keeps its other parts,
        // because only the Painted rectangles are copied.
        FillRectColor(target, area, PaletteColor(dcPageBackground, 0xFFFFFF));
    }
    if (update)
        ViewPaintRegions.Painted = CreateRectRgn(0, 0, 0, 0);
    ViewPaintServices.HideOverlays(doc);
    // Popped after the transfer, or by the scope after an exception.
    doc.PushFlagOff(dfCaretMayShow);
    const int32_t pagesBefore = PageCount(doc);
    const int32_t first = GetFirstVisiblePage(doc);
    int32_t last = doc.Flag(dfFirstPageOnly) ? first : GetLastVisiblePage(doc);
    const TIntPoint origin = TextAreaOrigin(doc);
    HDC window = windowDC;
    for (int32_t i = first; i <= last; ++i) {
        // Pages are laid out only when the view reaches them. Without pagination, or once it has
        // reached the end, there is nothing more to paint.
        if (i >= PageCount(doc)) {
            if (doc.Flag(dfNoPagination) || v.PaginatedToEnd)
                break;
            Paginate(doc, PageCount(doc), last);
            // New pages can change the rows, so the last visible page is asked for again.
            if (!doc.Flag(dfFirstPageOnly))
                last = GetLastVisiblePage(doc);
            if (screen)
                ViewPaintServices.PagesAdded(doc);
            // Pagination brought no page for this index, so the loop must end here.
            if (i >= PageCount(doc))
                break;
        }
        TPage* page = PageAt(doc, i);
        if (!page)
            break;
        // The window's context is fetched only once there is a page to paint, and the scope takes
        // it at once so that an exception cannot leak it.
        if (!window) {
            window = ViewPaintServices.GetWindowDC(doc);
            scope.HoldWindowDC(window);
        }
        const RECT r{page->PixelBounds.Left - v.ScrollOrigin.X, page->PixelBounds.Top - v.ScrollOrigin.Y,
                     page->PixelBounds.Right - v.ScrollOrigin.X, page->PixelBounds.Bottom - v.ScrollOrigin.Y};
        if (fillPages && (!update || spotlight)) {
            // The shared bitmap is larger than the window: fill only what shows.
            RECT fill = r;
            // IntersectRect narrows fill to the visible part. For another target the first test
            // already succeeds, and the whole page is filled.
            if (target != bitmap || IntersectRect(&fill, &r, &area))
                FillRectColor(target, fill, PaletteColor(dcPageBackground, 0xFFFFFF));
        }
        PaintBox(*page, target, r.left, r.top, pmAll, spotlight ? nullptr : update);
        if (doc.ViewKind == vkPrintLayout && !v.PreviewDocument && (!update || spotlight)) {
            const int32_t frame = ScaleByDpi(1);
            const COLORREF c = PaletteColor(dcPageBorder, 0x404040);
            const RECT f{r.left - frame, r.top - frame, r.right + frame, r.bottom + frame};
            if (screen) {
                // The frame starts just outside the page and each further line lies one pixel
                // inwards.
                for (int32_t k = 0; k < std::max<int32_t>(1, ScreenUnits.LineWidth); ++k) {
                    const RECT g{f.left + k, f.top + k, f.right - k, f.bottom - k};
                    ServiceBitmap->FrameRect(g, c);
                }
            } else {
                HBRUSH b = CreateSolidBrush(c);
                FrameRect(target, &f, b);
                DeleteObject(b);
            }
        }
    }
    bool secondPaint = false;
    if (screen) {
        if (spotlight)
            ViewPaintServices.PaintSpotlight(doc);
        // Follows the Spotlight dimming, so that selection and layers are blended over the dimmed
        // page.
        HighlightPasses(doc, area);
        PaintActiveShapeOutline(doc, bitmap);
        secondPaint = ViewPaintServices.SpotlightWantsSecondPaint(doc);
        // One transfer to the window: the painted pieces, or the whole text area.
        if (window && !secondPaint) {
            GdiFlush();
            if (update) {
                for (const RECT& r : RegionRects(ViewPaintRegions.Painted, area))
                    if (r.right > r.left && r.bottom > r.top)
                        BitBlt(window, origin.X + r.left, origin.Y + r.top, r.right - r.left, r.bottom - r.top, bitmap,
                               r.left, r.top, SRCCOPY);
            } else {
                BitBlt(window, origin.X, origin.Y, area.right, area.bottom, bitmap, 0, 0, SRCCOPY);
            }
        }
    }
    // From here dfCaretMayShow has the caller's value again, which the test for the caret below
    // relies on.
    doc.PopFlag();
    scope.ReleaseWindowDC();
    if (secondPaint) {
        scope.KeepViewOptions();
        return true;
    }
    scope.RestoreViewOptions();
    if (doc.Flag(dfCaretMayShow))
        ViewPaintServices.ShowCaret(doc);
    // Reports a changed page count once more at the end; for device paints, which skip the report
    // in the loop, this is the only one.
    if (PageCount(doc) != pagesBefore)
        ViewPaintServices.PagesAdded(doc);
    doc.SetFlag(dfPaintedOnce, true);
    if (screen)
        doc.SetFlag(dfFindLayerShown, HighlightLayerShown(hlFind));
    return false;
}

} // namespace

void PaintView(TDoc& doc, HDC windowDC, const TCompoundFragment* update)
{
    if (!ServiceBitmap || !ServiceBitmap->MemoryDC)
        return;
    // Painting calls out to services that may ask for a paint themselves; such a nested call is
    // ignored, as regions and bitmap are in use.
    if (ViewPaintRegions.InViewPaint)
        return;
    // Before this paint begins: the animated letter's line is repainted even
    // when it lies outside the update.
    ViewPaintServices.StopTypingAnimation(doc, windowDC);
    if (PaintViewOnce(doc, windowDC, update)) {
        // The first paint's scope has ended by now, so the nesting check lets this call through.
        // It passes no update, because the whole view has to be painted and copied.
        PaintView(doc, windowDC, nullptr);
        ViewWindowHooks.RecreateCaret(doc);
    }
}

// Paints the whole view to the window's own context. Nothing happens while painting is locked, and
// the rulers stay as they are under dfScrollOriginOnly.
void Repaint(TDoc& doc)
{
    if (doc.Flag(dfPaintLocked))
        return;
    PaintView(doc, nullptr, nullptr);
    if (!doc.Flag(dfScrollOriginOnly))
        ViewPaintServices.RefreshRulers(doc);
}

// An error in one paragraph ends the loop here, unlike in DropAllLayouts.
void DropLineLayouts(TDoc& doc)
{
    for (int32_t i = 0; i < doc.ParCount(); ++i)
        ResetLines(*doc.Par(i), false, 0);
}

void DropAllLayouts(TDoc& doc)
{
    for (int32_t i = 0; i < doc.ParCount(); ++i) {
        // Each paragraph has its own try, so that one failure does not keep the others or the
        // pages from being dropped.
        try {
            ResetLines(*doc.Par(i), false, 0);
        } catch (...) {
        }
    }
    try {
        ClearPages(doc);
    } catch (...) {
    }
}

void RenumberParagraphs(TDoc& doc, int32_t from)
{
    // Paragraphs before the footnote story are left alone: with from = 3 and footnotes starting at
    // 10, numbering begins at 10.
    const int32_t start = std::max(from, doc.StoryFirstParagraph(stFootnotes));
    for (int32_t i = std::max(0, start); i < doc.ParCount(); ++i) {
        TPar& p = *doc.Par(i);
        p.IndexHint = i;
        // A label paragraph carries the index of the paragraph it belongs to.
        if (p.LabelPar)
            p.LabelPar->IndexHint = i;
    }
}

// ---- re-breaking one paragraph in place ---------------------------------------------------------

namespace {

// Lines that may be swapped in place: one box, no section-break line
// flags, no breaks that end columns or pages, no note references, no wrap
// around shapes (re-breaking without the flow's obstacles would be wrong).
bool MayRelayoutInPlace(TPar& par)
{
    // There must be at least one line, since the first line's box is the one the others are
    // compared with.
    if (!(par.Flags & pfLaidOut) || (par.Flags & pfWrapsShapes) || !par.Lines || !par.Lines->Count())
        return false;
    TBox* box = par.Lines->Obj<TLine>(0)->Box;
    if (!box)
        return false;
    for (int i = 0; i < par.Lines->Count(); ++i) {
        const TLine* l = par.Lines->Obj<TLine>(i);
        if (l->Box != box || (l->Flags & (lfSectionBreak | lfBeforeLoneSectionBreak | lfLoneSectionBreak)) ||
            l->FootnoteRef || l->EndnoteRef)
            return false;
    }
    for (const TContentItem& it : par.Items()) {
        if (it.IsCode() && it.Code() == icSpecial) {
            const int32_t a = it.Arg();
            if (a == scColumnBreak || a == scPageBreak || a == scNoteRef)
                return false;
        }
    }
    return true;
}

} // namespace

// Tries to fit the new lines into the places of the old ones; every other way out that gets as far
// as changing something drops the lines instead. Without post actions, or with an index out of
// range, it does nothing.
void RelayoutParagraph(TDoc& doc, int32_t index)
{
    if (index < 0 || index >= doc.ParCount())
        return;
    TPar& par = *doc.Par(index);
    TPostActions* pa = GetPostActions(&doc);
    if (!pa)
        return;
    if (pa->FirstPage != NoPage) {
        // Pagination runs anyway; the old lines no longer match the text.
        MarkChangedParagraph(&doc, index);
        ResetLines(par, false, 0);
        return;
    }
    bool done = false;
    if (IsPlaced(par)) {
        // Copied before MarkChangedParagraph adds to it. Only when nothing was remembered before
        // may the in-place way withdraw the mark, as otherwise it would also withdraw an earlier
        // change.
        const TDocRange remembered = pa->Changed;
        // Marking flags the paragraph's page; an in-place relayout takes that back.
        TBox* firstBox = par.Lines->Obj<TLine>(0)->Box;
        // A box without a Page is taken as the page itself.
        TBox* firstPage = firstBox->Page ? static_cast<TBox*>(firstBox->Page) : firstBox;
        const uint32_t pageDropped = firstPage->Flags & bfLinesDropped;
        MarkChangedParagraph(&doc, index);
        if (IsDocRangeEmpty(remembered) && MayRelayoutInPlace(par)) {
            std::vector<TPaginatedLineInfo> saved;
            std::vector<TLine*> old;
            for (int i = 0; i < par.Lines->Count(); ++i) {
                TLine* l = par.Lines->Obj<TLine>(i);
                // Keeps each line's placement, because BreakLines builds lines that stand in no
                // box.
                saved.emplace_back(*l);
                old.push_back(l);
            }
            TBox* box = saved[0].Box;
            TBox* page = box->Page ? static_cast<TBox*>(box->Page) : box;
            bool oldScaled = false;
            std::vector<int32_t> oldHeights;
            for (TLine* l : old) {
                // Heights are kept as plain numbers for the comparison; the old line pointers are
                // not used after BreakLines.
                oldHeights.push_back(l->Height);
                oldScaled = oldScaled || (l->Flags & lfObjectScaled);
            }
            // The old lines leave the box; the new ones are built unplaced.
            for (TLine* l : old) {
                // The slot is emptied only if it still holds this very line.
                if (box->Lines && l->BoxIndex < box->Lines->Count() && box->Lines->Get(l->BoxIndex) == l)
                    box->Lines->Put(l->BoxIndex, nullptr);
                l->Box = nullptr;
            }
            int32_t right = GetParAttr(par.Format, ppRightIndent);
            // An undefined indent counts as 0, and so does a negative one in draft view. Elsewhere
            // a negative indent widens the line: width 9000 and indent -200 break at 9200.
            if (right == PropUndefined || (right < 0 && IsDraftView(doc)))
                right = 0;
            if (!(par.Flags & pfTidy))
                par.Normalize();
            BreakLines(par, 0, GetLayoutWidth(box, index) - right, nullptr);
            par.Flags |= pfLaidOut;
            // Lines match when their count and each height are unchanged and no object was scaled,
            // before or after. Then nothing below the paragraph has to move.
            bool same = !oldScaled && LineCount(par) == int32_t(saved.size());
            for (int i = 0; same && i < LineCount(par); ++i) {
                const TLine* l = par.Lines->Obj<TLine>(i);
                same = l->Height == oldHeights[size_t(i)] && !(l->Flags & lfObjectScaled);
            }
            if (same) {
                for (int i = 0; i < LineCount(par); ++i) {
                    TLine* l = par.Lines->Obj<TLine>(i);
                    // The placement goes in before the box slot is looked up through BoxIndex.
                    saved[size_t(i)].RestoreInto(*l);
                    l->Height = saved[size_t(i)].Height;
                    if (box->Lines && l->BoxIndex < box->Lines->Count())
                        box->Lines->Put(l->BoxIndex, l);
                }
                // Puts the bit back to its value before the marking, so a drop flagged earlier by
                // another change survives.
                page->Flags = (page->Flags & ~bfLinesDropped) | pageDropped;
                // Withdraws the pagination request; the changed range set below covers just this
                // paragraph, from 0 to its length.
                pa->FirstPage = NoPage;
                TDocRange whole{};
                SetDocPos(index, 0, whole.Start);
                SetDocPos(index, par.Length, whole.End);
                pa->Changed = whole;
                // Walks outwards to the innermost cell and stops there. Its stored range is
                // renewed only when both ranges start in the same paragraph.
                for (TBox* b = box; b; b = b->Parent)
                    if (b->Kind == bkCell) {
                        auto* cell = static_cast<TCellBox*>(b);
                        TDocRange r;
                        GetCellRange(doc, index, r);
                        if (cell->CellRange.Start.Par == r.Start.Par)
                            cell->CellRange = r;
                        break;
                    }
                done = true;
            } else {
                // The old lines have already left the box, so the page is flagged and the marks
                // from MarkChangedParagraph stay for pagination.
                page->Flags |= bfLinesDropped;
            }
        }
    }
    // Also reached when the new lines did not match; they are dropped too.
    if (!done)
        ResetLines(par, false, 0);
}
