#include "layout/ViewState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "document/Doc.h"
#include "document/DocEvents.h"
#include "document/Sections.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "layout/Box.h"
#include "layout/Caret.h"
#include "layout/LineDeps.h"
#include "layout/Measure.h"
#include "layout/Pages.h"
#include "layout/Paginate.h"
#include "layout/PaintDocView.h"
#include "document/Fragment.h"
#include "platform/WinBase.h"

TViewWindowHooks ViewWindowHooks;

void ActivateDocument(TDoc& doc)
{
    ViewWindowHooks.Activate(doc);
}

namespace {

// a * b / c for b, c > 0, truncated; adds one when the remainder reaches `up`.
int32_t RoundedQuotient(int64_t product, int64_t divisor, int64_t up)
{
    int64_t q = product / divisor, r = product % divisor;
    if (r >= up)
        ++q;
    return int32_t(q);
}

int32_t ZoomPercentOf(int32_t value, int32_t percent)
{
    return RoundedQuotient(int64_t(value) * percent, 100, 50);
}

int32_t ClampZoom(int32_t z)
{
    return z < MinZoom ? MinZoom : z > MaxZoom ? MaxZoom : z;
}

// Line layouts and pages dropped; the view code's rebuild when it is there.
void DropLayout(TDoc& doc)
{
    // The Draft widths follow the view kind and, wrapped, the zoom.
    InvalidateDraftWidths(doc);
    ViewWindowHooks.DropLayout(doc);
}

}

TDocView::~TDocView()
{
    delete RowTops;
    delete Placeholders;
}

TDocView& ViewOf(TDoc& doc)
{
    if (!doc.View) {
        auto* v = new TDocView;
        v->ZoomedResolutionY = v->ZoomedResolutionX = ZoomPercentOf(ScreenUnits.Resolution, doc.Zoom);
        v->PixelZoom = doc.Zoom;
        v->LabelFontsGeneration = LayoutFontsGeneration();
        doc.View = v;
    }
    return *doc.View;
}

int32_t TwipsToPixelsY(TDoc& doc, int32_t twips)
{
    return RoundedQuotient(int64_t(twips) * ViewOf(doc).ZoomedResolutionY, 1440, 720);
}

int32_t TwipsToPixelsX(TDoc& doc, int32_t twips)
{
    return RoundedQuotient(int64_t(twips) * ViewOf(doc).ZoomedResolutionX, 1440, 720);
}

TIntRect TwipsRectToPixels(TDoc& doc, const TIntRect& r)
{
    return {TwipsToPixelsX(doc, r.Left), TwipsToPixelsY(doc, r.Top), TwipsToPixelsX(doc, r.Right),
            TwipsToPixelsY(doc, r.Bottom)};
}

int32_t TwipsToZoomedPixelsY(TDoc& doc, int32_t twips, int32_t percent)
{
    return RoundedQuotient(int64_t(twips) * ViewOf(doc).ZoomedResolutionY * percent, 144000, 72000);
}

int32_t TwipsToZoomedPixelsX(TDoc& doc, int32_t twips, int32_t percent)
{
    return RoundedQuotient(int64_t(twips) * ViewOf(doc).ZoomedResolutionX * percent, 144000, 72000);
}

int32_t PixelsToTwipsY(TDoc& doc, int32_t pixels)
{
    const int32_t res = ViewOf(doc).ZoomedResolutionY;
    return res > 0 ? MulDiv(pixels, 1440, res) : 0;
}

int32_t ScaleByZoom(TDoc& doc, int32_t value)
{
    if (doc.Zoom == 100)
        return value;
    return RoundedQuotient(int64_t(value) * doc.Zoom, 100, 50);
}

int32_t ScaleByPixelZoom(TDoc& doc, int32_t value)
{
    const int32_t z = ViewOf(doc).PixelZoom;
    if (z == 100)
        return value;
    return RoundedQuotient(int64_t(value) * z, 100, 50);
}

int32_t HalfPointsToFontHeight(TDoc& doc, int32_t halfPoints)
{
    const int32_t q = RoundedQuotient(int64_t(ViewOf(doc).ZoomedResolutionY) * halfPoints, 144, 72);
    return -(q > 3 ? q : 3);
}

int32_t TwipsToLayoutUnits(TDoc& doc, int32_t twips)
{
    return ::TwipsToLayoutUnits(twips, doc.Flag(dfZoomUnits), doc.Zoom);
}

int32_t TwipsToLayoutUnits2(TDoc& doc, int32_t twips)
{
    return ::TwipsToLayoutUnits(twips, doc.Flag(dfZoomUnits), ViewOf(doc).PixelZoom);
}

int32_t LayoutUnitsToTwips(TDoc& doc, int32_t units)
{
    return ::LayoutUnitsToTwips(units, doc.Flag(dfZoomUnits), doc.Zoom);
}

int32_t LayoutUnitsToTwips2(TDoc& doc, int32_t units)
{
    return ::LayoutUnitsToTwips(units, doc.Flag(dfZoomUnits), ViewOf(doc).PixelZoom);
}

bool IsDraftView(const TDoc& doc)
{
    return doc.ViewKind == vkDraft || doc.ViewKind == vkDraftWrapped;
}

bool IsSpotlightActive(TDoc& doc)
{
    const TDocView& v = ViewOf(doc);
    return v.Spotlight && !v.PrintPreview;
}

TPageExtents GetPageExtentsTwips(TDoc& doc)
{
    TPageExtents e;
    if (!doc.Sections || doc.Sections->Count() == 0)
        return e;
    e = {0, 0, 0};
    for (int i = 0; i < doc.Sections->Count(); ++i) {
        const TPageSetup& p = doc.Sections.At(i)->PageSetup;
        e.Width = std::max(e.Width, p.Width);
        e.Height = std::max(e.Height, p.Height);
        e.TextWidth = std::max(e.TextWidth, p.Width - p.LeftMargin - p.RightMargin);
    }
    return e;
}

void UpdateSectionPixelSizes(TDoc& doc)
{
    if (!doc.Sections)
        return;
    for (int i = 0; i < doc.Sections->Count(); ++i) {
        TPageSetup& p = doc.Sections.At(i)->PageSetup;
        int32_t* px = p.Pixels;
        px[0] = TwipsToPixels(p.Width);
        px[1] = TwipsToPixels(p.Height);
        px[2] = TwipsToPixels(p.LeftMargin);
        px[3] = TwipsToPixels(p.RightMargin);
        px[4] = TwipsToPixels(p.TopMargin);
        px[5] = TwipsToPixels(p.BottomMargin);
        px[6] = TwipsToPixelsX(doc, p.Width);
        px[7] = TwipsToPixelsY(doc, p.Height);
        px[8] = ScaleByPixelZoom(doc, px[2]);
        px[9] = ScaleByPixelZoom(doc, px[3]);
        px[10] = ScaleByZoom(doc, px[4]);
        px[11] = ScaleByZoom(doc, px[5]);
        p.TextHeightPixels = TwipsToPixels(p.Height - p.TopMargin - p.BottomMargin);
        p.TextWidth = p.Width - p.LeftMargin - p.RightMargin;
    }
    SetMaxPagePixels(doc);
}

void SetMaxPagePixels(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    v.MaxPageWidth100Px = TwipsToPixels(v.MaxPageWidth);
    v.MaxPageHeight100Px = TwipsToPixels(v.MaxPageHeight);
    v.MaxPageWidthPx = TwipsToPixelsX(doc, v.MaxPageWidth);
    v.MaxPageHeightPx = TwipsToPixelsY(doc, v.MaxPageHeight);
    v.MaxTextWidthPx = TwipsToPixelsX(doc, v.MaxTextWidth);
}

bool HasDocWindow(const TDoc& doc)
{
    return doc.Form || doc.Flag(dfHasWindow);
}

int32_t ComputeFitZoom(TDoc& doc)
{
    if (!HasDocWindow(doc))
        return doc.Zoom;
    TDocView& v = ViewOf(doc);
    // Whole pages: the scroll bars the window keeps decide the room.
    if (doc.ViewKind == vkPrintLayout && (v.ZoomMode == zmWholePage || v.ZoomMode == zmTwoPages) &&
        !doc.Flag(dfControlsArranged))
        ViewWindowHooks.ArrangeControls(doc);
    const int32_t w = v.ClientSize.X, h = v.ClientSize.Y;
    const TPageExtents e = GetPageExtentsTwips(doc);
    const int32_t W = std::max(1, TwipsToPixels(e.Width)), H = std::max(1, TwipsToPixels(e.Height));
    const int32_t T = std::max(1, TwipsToPixels(e.TextWidth));
    int32_t z = doc.Zoom;
    if (doc.ViewKind == vkPrintLayout) {
        switch (v.ZoomMode) {
        case zmPageWidth: z = (w - 20) * 100 / W; break;
        case zmTextWidth: z = MulDiv(w - 40, 100, T); break;
        case zmWholePage:
        case zmTwoPages: {
            z = v.ZoomMode == zmWholePage ? (w - 20) * 100 / W : (w - 33) * 100 / (2 * W);
            if (int64_t(H) * z / 100 > h - 20)
                z = (h - 20) * 100 / H;
            doc.SetFlag(dfScrollToPageTop, true);
            break;
        }
        default: break;
        }
    } else if (doc.ViewKind == vkDraft && v.ZoomMode == zmTextWidth) {
        z = MulDiv(w - ScaleByUIFont(57), 100, T);
    }
    return ClampZoom(z);
}

void SetZoomAt(TDoc& doc, int32_t percent, const TZoomAnchor* anchor)
{
    TDocView& v = ViewOf(doc);
    const int32_t old = doc.Zoom;
    const bool noWindow = doc.Flag(dfNoWindow) || !HasDocWindow(doc);
    TPage* P = nullptr;
    TZoomAnchor a;
    TIntRect keep;
    const int32_t perRowBefore = v.PagesPerRow;
    if (!noWindow) {
        P = PageAt(doc, GetMostVisiblePage(doc));
        if (anchor) {
            a = *anchor;
            a.ViewPoint = {MulDiv(a.ViewPoint.X, 100, old), MulDiv(a.ViewPoint.Y, 100, old)};
        } else if (P) {
            const int32_t top = v.ScrollOrigin.Y - P->PixelBounds.Top;
            keep = {MulDiv(v.ScrollOrigin.X, 100, old), MulDiv(top, 100, old),
                    MulDiv(v.ScrollOrigin.X + v.ClientSize.X, 100, old), MulDiv(top + v.ClientSize.Y, 100, old)};
        }
    }
    const int32_t oldResY = v.ZoomedResolutionY, oldResX = v.ZoomedResolutionX;
    // A zoom outside 10..500 would divide by zero or overflow later on.
    doc.Zoom = ClampZoom(percent);
    if (!doc.Flag(dfPaintsToDevice) && HasDocWindow(doc))
        doc.Zoom = ComputeFitZoom(doc);
    v.PixelZoom = doc.Zoom;
    v.ZoomedResolutionY = v.ZoomedResolutionX = ZoomPercentOf(ScreenUnits.Resolution, doc.Zoom);
    UpdateSectionPixelSizes(doc);
    if (v.ZoomedResolutionY != oldResY || v.ZoomedResolutionX != oldResX) {
        InvalidateDraftWidths(doc); // the wrapped view's width is the window's at the zoom
        // The pages keep their layout; their pixels follow the zoom.
        RefreshPagePixels(doc);
    }
    if (noWindow) {
        if (doc.Zoom != old)
            DocEvents.ViewChanged.Raise(doc, vcZoom);
        return;
    }

    ViewWindowHooks.HideCaret(doc);
    doc.PushFlagOn(dfScrollOriginOnly);
    if (doc.ViewKind == vkDraftWrapped && old != doc.Zoom) {
        // The text is wrapped to the window: a new zoom is a new width.
        doc.SetFlag(dfZoomLayoutValid, false);
        DropLayout(doc);
        doc.PushFlagOn(dfKeepSelectedShapes);
        ViewWindowHooks.LocateCaret(doc);
        doc.PopFlag();
        const int32_t n = doc.Pages ? doc.Pages->Count() : 0;
        bool live = false;
        for (int i = 0; i < n && P; ++i)
            live |= doc.Pages.At(i) == P;
        if (!live)
            P = n ? doc.Pages.At(n - 1) : nullptr;
    } else {
        ArrangePages(doc);
    }
    if (!doc.Flag(dfKeepOriginOnZoom)) {
        const int32_t w = v.ClientSize.X, h = v.ClientSize.Y;
        TIntPoint o = v.ScrollOrigin;
        bool scroll = true;
        if (anchor) {
            TIntPoint vp{ZoomPercentOf(a.ViewPoint.X, doc.Zoom), ZoomPercentOf(a.ViewPoint.Y, doc.Zoom)};
            if (a.Page != INT32_MIN && doc.Pages && a.Page >= 0 && a.Page < doc.Pages->Count()) {
                const TIntRect& b = doc.Pages.At(a.Page)->PixelBounds;
                vp.X += b.Left;
                vp.Y += b.Top;
            }
            o = {vp.X - a.WindowPoint.X, vp.Y - a.WindowPoint.Y};
            o.X = std::min(o.X, v.ViewExtent.X - w);
            o.Y = std::max(0, std::min(o.Y, v.ViewExtent.Y - h));
        } else if (doc.Flag(dfScrollToPageTop)) {
            if (P)
                o.Y = P->PixelBounds.Top - 10;
            doc.SetFlag(dfScrollToPageTop, false);
        } else if (P) {
            TIntRect target;
            TPage* caretPage = v.CaretPage >= 0 && doc.Pages && v.CaretPage < doc.Pages->Count()
                                   ? doc.Pages.At(v.CaretPage)
                                   : nullptr;
            if ((perRowBefore > 1 || v.PagesPerRow > 1) && caretPage) {
                target = caretPage->PixelBounds;
            } else {
                target = {std::max(P->PixelBounds.Left + PageTextLeft(*P) - 2 * ViewMargin,
                                   ZoomPercentOf(keep.Left, doc.Zoom)),
                          P->PixelBounds.Top + ZoomPercentOf(keep.Top, doc.Zoom), ZoomPercentOf(keep.Right, doc.Zoom),
                          P->PixelBounds.Top + ZoomPercentOf(keep.Bottom, doc.Zoom)};
            }
            o = ScrollToRectOrigin(doc, target);
        } else {
            scroll = false;
        }
        if (scroll)
            ScrollTo(doc, o);
    }
    doc.PopFlag();
    if (v.PrintPreview && ViewWindowHooks.IsActiveDocument(doc))
        if (TOptionsHolder* options = GetOptionsHolder()) {
            options->PreviewZoom = doc.Zoom;
            options->PreviewZoomKind = v.ZoomMode;
        }
    if (doc.Flag(dfCaretMayShow))
        ViewWindowHooks.RecreateCaret(doc);
    RequestSpotlightUpdate(doc);
    if (!doc.Flag(dfNoZoomRepaint)) {
        ViewWindowHooks.Repaint(doc);
        // The rulers' scale and origin follow the view.
        ViewPaintServices.RefreshRulers(doc);
    }
    if (doc.Zoom != old)
        DocEvents.ViewChanged.Raise(doc, vcZoom);
}

void SetZoom(TDoc& doc, int32_t percent)
{
    SetZoomAt(doc, percent, nullptr);
}

void RequestSpotlightUpdate(TDoc& doc)
{
    const TViewOptions* o = LiveOptions().View;
    if (IsSpotlightActive(doc) && o && (o->Spotlight & 0x40))
        doc.SetFlag(dfSpotlightUpdate, true);
}

void SwapInPreviewZoom(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    v.NormalZoom = doc.Zoom;
    v.NormalZoomMode = v.ZoomMode;
    const TOptionsHolder* options = GetOptionsHolder();
    doc.Zoom = ClampZoom(options ? options->PreviewZoom : 100);
    v.ZoomMode = uint8_t(std::clamp<int32_t>(options ? options->PreviewZoomKind : zmWholePage, 0, 4));
}

void RestoreNormalZoom(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    doc.Zoom = v.NormalZoom;
    v.ZoomMode = v.NormalZoomMode;
}

void SetPrintPreview(TDoc& doc, bool on)
{
    TDocView& v = ViewOf(doc);
    if (bool(v.PrintPreview) == on)
        return;
    if (v.Split)
        ViewWindowHooks.Unsplit(doc);
    v.PrintPreviewSwitching = true;
    doc.PushFlagOn(dfScrollOriginOnly);
    doc.PushFlagOn(dfNoZoomRepaint);
    const bool hidden = PageViewOptions.HideSpaceBetweenPages;
    if (on) {
        v.ViewKindBeforePreview = uint8_t(doc.ViewKind);
        v.OriginBeforePreview = v.ScrollOrigin;
        v.PrintPreview = 1;
        SwapInPreviewZoom(doc);
        SetZoom(doc, doc.Zoom);
        // Print preview always shows the pages whole, with the space between them.
        if (doc.ViewKind != vkPrintLayout || hidden) {
            doc.ViewKind = vkPrintLayout;
            DropLayout(doc);
        }
    } else {
        v.PrintPreview = 0;
        RestoreNormalZoom(doc);
        doc.SetFlag(dfZoomLayoutValid, false);
        SetZoom(doc, doc.Zoom);
        if (doc.ViewKind != v.ViewKindBeforePreview || hidden) {
            doc.ViewKind = v.ViewKindBeforePreview;
            DropLayout(doc);
        }
    }
    doc.PopFlag(); // 17
    ViewWindowHooks.ArrangeControls(doc);
    ArrangePages(doc);
    if (on) {
        ViewWindowHooks.RefreshPageFields(doc, PageViewOptions.UpdateFieldsBeforePrinting);
    } else {
        ScrollTo(doc, v.OriginBeforePreview);
    }
    DocEvents.ViewChanged.Raise(doc, vcCommands);
    doc.PopFlag(); // 14
    v.PrintPreviewSwitching = false;
    ViewWindowHooks.Repaint(doc);
}

void SetViewMode(TDoc& doc, int32_t kind)
{
    if (doc.ViewKind == kind)
        return;
    doc.ViewKind = kind;
    const bool plainText = doc.FileFormat == dfmtText;
    if (TNewDocOptions* o = LiveOptions().NewDoc) {
        if (plainText && PageViewOptions.RememberViewModeTXT)
            o->ViewModeTXT = kind;
        else if (!plainText && PageViewOptions.RememberViewMode)
            o->ViewMode = kind;
    }
    doc.PushFlagOn(dfScrollOriginOnly);
    doc.PushFlagsOn(dfControlsArranged, dfNoZoomRepaint);
    DocEvents.ViewChanged.Raise(doc, vcViewKind);
    doc.PopFlags(3);
    const bool hold = !ViewOf(doc).EditedHeaderFooter;
    if (hold)
        doc.PushFlagOn(dfKeepSelectedShapes);
    DropLayout(doc);
    ViewWindowHooks.LocateCaret(doc);
    if (hold)
        doc.PopFlag();
    DocEvents.ViewChanged.Raise(doc, vcCommands);
}

void ClampScrollPos(TDoc& doc, TIntPoint& point)
{
    if (doc.Flag(dfMeasuringCaret))
        return;
    const TDocView& v = ViewOf(doc);
    TPage* caretPage =
        doc.Pages && v.CaretPage >= 0 && v.CaretPage < doc.Pages->Count() ? doc.Pages.At(v.CaretPage) : nullptr;
    if (doc.ViewKind == vkPrintLayout && v.ZoomMode == zmTextWidth && caretPage) {
        // The text keeps a 20-pixel margin on the left.
        point.X = caretPage->PixelBounds.Left + PageTextLeft(*caretPage) - 20;
    } else {
        if (point.X > v.ViewExtent.X - v.ClientSize.X)
            point.X = v.ViewExtent.X - v.ClientSize.X;
        if (point.X < 0)
            point.X = 0;
    }
    if (point.Y > v.ViewExtent.Y - v.ClientSize.Y)
        point.Y = v.ViewExtent.Y - v.ClientSize.Y;
    if (point.Y < 0)
        point.Y = 0;
}

int32_t SnapToStops(int32_t x, int32_t extra, const int32_t* stops, int stopCount, bool altDisables, bool altDown)
{
    if (altDisables && altDown)
        return x;
    static const int32_t MajorHundredths[5] = {100, 100, 3600, 600, 2000};
    static const int32_t Ticks[5] = {16, 16, 20, 16, 16};
    const int unit = MeasurementUnit >= 0 && MeasurementUnit <= 4 ? MeasurementUnit : muMillimeters;
    const double g = double(UnitHundredthsToTwips(MajorHundredths[unit])) / Ticks[unit] * 0.5;
    int32_t grid = x;
    if (g > 0)
        grid = int32_t(std::nearbyint(std::nearbyint(double(x) / g) * g));
    grid = UnitHundredthsToTwips(TwipsToUnitHundredths(grid));
    int64_t tolerance = std::max<int64_t>(96, std::llabs(int64_t(x) - grid));
    int32_t result = grid;
    auto consider = [&](int32_t s) {
        if (s == INT32_MIN)
            return;
        const int64_t d = std::llabs(int64_t(x) - s);
        if (d < tolerance) {
            tolerance = d;
            result = s;
        }
    };
    consider(extra);
    for (int i = stopCount - 1; i >= 0; --i)
        consider(stops[i]);
    return result;
}

void ScrollTo(TDoc& doc, TIntPoint origin)
{
    TDocView& v = ViewOf(doc);
    ClampScrollPos(doc, origin);
    const int32_t dx = origin.X - v.ScrollOrigin.X, dy = origin.Y - v.ScrollOrigin.Y;
    if (dx != 0 || dy != 0) {
        if (doc.Flag(dfScrollOriginOnly)) {
            v.ScrollOrigin = origin;
        } else {
            const bool whole = (dx != 0 && dy != 0) || IsSpotlightActive(doc) || v.Split ||
                               std::abs(dx) > v.ClientSize.X * 17 / 20 || std::abs(dy) > v.ClientSize.Y * 17 / 20;
            // Moved window contents would carry the animated letter along.
            if (!whole)
                ViewPaintServices.StopTypingAnimation(doc, nullptr);
            v.ScrollOrigin = origin;
            if (whole) {
                ViewWindowHooks.Repaint(doc);
            } else {
                ViewWindowHooks.ScrollContents(doc, dx, dy);
                ViewPaintServices.RefreshRulers(doc);
            }
        }
    }
    ViewWindowHooks.UpdateScrollBars(doc);
    if (doc.Flag(dfCaretMayShow))
        ViewWindowHooks.RecreateCaret(doc);
    ViewOf(doc).Scrolled = true;
    // The partner of a side-by-side pair follows the document that leads.
    bool leads = false;
    TDoc* partner = ViewWindowHooks.SideBySidePartner(doc, leads);
    if (partner && partner != &doc && (leads || doc.Flag(dfWheelScroll))) {
        doc.SetFlag(dfWheelScroll, false);
        ScrollToY(*partner, v.ScrollOrigin.Y + v.SideBySideOffset);
    }
}

void ScrollToY(TDoc& doc, int32_t y)
{
    ScrollTo(doc, {ViewOf(doc).ScrollOrigin.X, y});
}

void BeginTemporaryViewMode(TDoc& doc, int32_t kind)
{
    TDocView& v = ViewOf(doc);
    // Only Print Layout shows headers and footers in place.
    if (kind != vkPrintLayout && v.EditedHeaderFooter) {
        CaretServices.LeaveHeaderFooterEditing(doc);
        // Without the editing unit, editing just ends.
        if (v.EditedHeaderFooter) {
            v.EditedHeaderFooter = nullptr;
            v.EditedPage = -1;
        }
    }
    v.SavedViewKind = uint8_t(doc.ViewKind);
    v.SavedOrigin = v.ScrollOrigin;
    doc.PushFlagsOn(dfControlsArranged, dfSwitchingView);
    doc.ViewKind = kind;
    doc.PushFlagOn(dfScrollOriginOnly);
    doc.PushFlagsOn(dfControlsArranged, dfNoZoomRepaint);
    doc.PushFlagOff(dfCaretMayShow);
    DropLayout(doc);
    doc.SetFlag(dfTemporaryViewMode, true);
}

void EndTemporaryViewMode(TDoc& doc, bool restore)
{
    if (!doc.Flag(dfTemporaryViewMode))
        return;
    TDocView& v = ViewOf(doc);
    if (restore) {
        doc.ViewKind = v.SavedViewKind;
        DropLayout(doc);
    }
    doc.PopFlags(4);
    const TPostActions* post = doc.PostActions[0];
    if (restore && (!post || post->FirstPage == NoPage)) {
        v.ScrollOrigin = v.SavedOrigin;
        PaginateAll(doc);
        ViewWindowHooks.LocateCaret(doc);
    }
    doc.PopFlags(2);
    doc.SetFlag(dfTemporaryViewMode, false);
}

bool UsesDirectWrite(TDoc& doc)
{
    return LineServices.DirectWriteReady && (LineServices.TextRendering == 3 || LineServices.TextRendering == 4) &&
           !doc.Flag(dfPaintsToDevice);
}
