#include "layout/Caret.h"

#include <algorithm>
#include <climits>

#include "document/Doc.h"
#include "document/DocEvents.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "foundation/Lists.h"
#include "layout/Box.h"
#include "layout/CollapsedHeadings.h"
#include "layout/Line.h"
#include "layout/ListLabels.h"
#include "layout/PaintCaret.h"
#include "layout/PaintDocView.h"
#include "layout/Pages.h"
#include "layout/Paginate.h"
#include "layout/ParLines.h"
#include "layout/ScrollSelected.h"
#include "platform/Caret.h"
#include "platform/DC.h"
#include "platform/Graphics.h"
#include "platform/WinBase.h"

TCaretServices CaretServices;

namespace {

HWND Focused(TDoc& doc)
{
    return CaretServices.FocusedWindow(doc);
}

bool IsBreakChar(char16_t c)
{
    return c >= chParMark && c <= scPageBreak;
}

// The caret's line (by its line hint), nullptr when its paragraph has none.
TLine* CaretLine(TDoc& doc, const TDocPos& pos)
{
    if (pos.Par < 0 || pos.Par >= doc.ParCount())
        return nullptr;
    TPar& p = *doc.Par(pos.Par);
    const int32_t n = LineCount(p);
    if (!(p.Flags & pfLaidOut) || n == 0)
        return nullptr;
    return p.Lines->Obj<TLine>(std::clamp(pos.LineHint, 0, n - 1));
}

bool Placed(TDoc& doc, int32_t par)
{
    TPar& p = *doc.Par(par);
    const int32_t n = LineCount(p);
    return (p.Flags & pfLaidOut) && n > 0 && IsLineOnLivePage(p.Lines->Obj<TLine>(n - 1));
}

bool ShapesSelected(TDoc& doc)
{
    TList* l = doc.SelectionLists[slSelectedShapes];
    return l && l->Count() > 0;
}

} // namespace

// ---- the deferred view update ----------------------------------------------------------

void ScheduleUpdate(TDoc& doc, int32_t ms)
{
    ViewOf(doc).UpdateDeadline = ms > 0 ? CaretServices.UpdateClock() + uint32_t(ms) : uint32_t(ms);
    doc.SetFlag(dfViewUpdatePending, true);
}

bool IsUpdateDue(TDoc& doc)
{
    // Tick counts wrap: the deadline is due once it lies at or before now.
    return doc.Flag(dfViewUpdatePending) && int32_t(CaretServices.UpdateClock() - ViewOf(doc).UpdateDeadline) >= 0;
}

bool RunDueUpdate(TDoc& doc)
{
    if (!IsUpdateDue(doc))
        return false;
    doc.SetFlag(dfViewUpdatePending, false);
    Repaint(doc);
    return true;
}

// ---- positions -------------------------------------------------------------------------

void LocatePosition(TDoc& doc, TDocPos& pos, bool preferPrevLine)
{
    if (pos.Par < 0 || pos.Par >= doc.ParCount())
        return;
    doc.PushFlagOff(dfCaretMayShow);
    for (int32_t k = 1; !Placed(doc, pos.Par); k *= 2) {
        int32_t n = PageCount(doc);
        if (k == 1) {
            // Text hidden under collapsed headings is shown first.
            for (int32_t heading; (heading = ExpandHidingHeading(doc, pos.Par)) >= 0;) {
                TPar& h = *doc.Par(heading);
                if ((h.Flags & pfLaidOut) && LineCount(h) > 0 && IsLineOnLivePage(h.Lines->Obj<TLine>(0)))
                    n = std::min(n, h.Lines->Obj<TLine>(0)->Box->Page->PageIndex);
                ScheduleUpdate(doc, 0);
            }
        }
        if (doc.Flag(dfNoPagination) || (ViewOf(doc).PaginatedToEnd && n >= PageCount(doc)))
            break;
        Paginate(doc, n, n + 2 * k);
        if (PageCount(doc) <= n)
            break;
    }
    TPar& p = *doc.Par(pos.Par);
    if ((p.Flags & pfLaidOut) && LineCount(p) > 0) {
        const int32_t line = LineIndexOfChar(p, pos.Offset, pos.LineHint, preferPrevLine);
        pos.LineHint = line;
        const TLine* l = p.Lines->Obj<TLine>(line);
        if (IsLineOnLivePage(l))
            pos.PageIndex = l->Box->Page->PageIndex;
    }
    doc.PopFlag();
}

TDocPos GetParEndPos(TDoc& doc, int32_t par)
{
    TDocPos pos{};
    SetDocPos(par, doc.GetParLength(par), pos);
    return pos;
}

bool PrevCharPos(TDoc& doc, TDocPos& pos)
{
    if (pos.Offset > 0) {
        --pos.Offset;
        return true;
    }
    if (pos.Par <= 0)
        return false;
    --pos.Par;
    pos.Offset = std::max(doc.GetParLength(pos.Par) - 1, 0);
    return true;
}

// ---- the caret's place and shape ---------------------------------------------------------------

void UpdateCaretPixelPos(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    TLine* l = CaretLine(doc, doc.Caret);
    if (!l || !l->Box)
        return;
    TCaretSize size;
    size.Width = v.CaretWidth;
    size.Height = v.CaretHeight;
    size.XOffset = v.CaretXOffset;
    size.YOffset = v.CaretYOffset;
    TIntPoint at;
    if (CaretPixelOnLine(doc, *l, doc.Caret.Offset, v.CaretFormat.P, size, at))
        v.CaretPixel = at;
}

void UpdateCaretShape(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    if (HasSelection(doc) || (doc.Flag(dfCaretShapeFollowsText) && !doc.Flag(dfKeepTypingFormat)))
        GetCharFormatAtPos(doc, doc.Caret, v.CaretFormat);
    else
        v.CaretFormat = doc.CurCharFormat;
    SelectFormatFont(doc, v.CaretFormat.P, sfZoomed | sfScript | sfSmallCaps, &v.CaretAscent, &v.CaretDescent);
    const bool over = CaretServices.Overtype(doc);
    const TCaretSize size = BuildCaretBitmap(&doc, CaretOptions, v.CaretFormat.P, cbDraw | (over ? uint32_t(cbOvertype) : 0u));
    v.CaretWidth = std::max(size.Width, 1);
    v.CaretHeight = std::max(size.Height, 1);
    v.CaretXOffset = size.XOffset;
    v.CaretYOffset = size.YOffset;
}

TIntRect GetCaretRect(TDoc& doc)
{
    const TDocView& v = ViewOf(doc);
    return {v.CaretPixel.X - 14, v.CaretPixel.Y - 2, v.CaretPixel.X + v.CaretWidth + 14,
            v.CaretPixel.Y + v.CaretHeight + 2};
}

bool IsCaretVisible(TDoc& doc)
{
    const TDocView& v = ViewOf(doc);
    const TIntRect r = GetCaretRect(doc);
    return r.Left >= v.ScrollOrigin.X && r.Top >= v.ScrollOrigin.Y && r.Right <= v.ScrollOrigin.X + v.ClientSize.X &&
           r.Bottom <= v.ScrollOrigin.Y + v.ClientSize.Y;
}

void ScrollToCaret(TDoc& doc, int mode)
{
    if (doc.Flag(dfKeepView))
        return;
    if (IsSpotlightActive(doc) && SpotlightKeepsCentredOption()) {
        doc.SetFlag(dfSpotlightRecentring, true);
        return;
    }
    TLine* l = CaretLine(doc, doc.Caret);
    if (!l || !l->Box)
        return;
    TIntRect r = GetCaretRect(doc);
    ExtendCaretScrollRect(doc, *l, doc.Caret.Offset, mode, r);
    const TDocView& v = ViewOf(doc);
    const bool inside = r.Left >= v.ScrollOrigin.X && r.Top >= v.ScrollOrigin.Y &&
                        r.Right <= v.ScrollOrigin.X + v.ClientSize.X && r.Bottom <= v.ScrollOrigin.Y + v.ClientSize.Y;
    if (mode == smUpperHalf || mode == smNearTop || !inside)
        ScrollTo(doc, CalcScrollToRect(doc, r, mode, false));
}

TIntPoint TextAreaOrigin(TDoc& doc)
{
    return ViewPaintServices.TextAreaOrigin(doc);
}

namespace {

HBITMAP CaretBitmapHandle()
{
    TBitmap* b = CaretBitmap();
    return b ? static_cast<HBITMAP>(GetCurrentObject(b->CanvasHandle(), OBJ_BITMAP)) : nullptr;
}

} // namespace

void PlaceSystemCaret(TDoc& doc)
{
    const TDocView& v = ViewOf(doc);
    const TIntPoint o = TextAreaOrigin(doc);
    ::SetCaretPos(o.X + v.CaretPixel.X - v.ScrollOrigin.X, o.Y + v.CaretPixel.Y - v.ScrollOrigin.Y);
}

void InvertCaret(TDoc& doc, HDC paintDC)
{
    TBitmap* b = CaretBitmap();
    if (!b)
        return;
    HDC dc = paintDC ? paintDC : ViewPaintServices.GetWindowDC(doc);
    if (!dc)
        return;
    const TDocView& v = ViewOf(doc);
    const TIntPoint o = TextAreaOrigin(doc);
    BitBlt(dc, o.X + v.CaretPixel.X - v.ScrollOrigin.X, o.Y + v.CaretPixel.Y - v.ScrollOrigin.Y, v.CaretWidth,
           v.CaretHeight, b->CanvasHandle(), 0, 0, SRCINVERT);
    if (!paintDC)
        ViewPaintServices.ReleaseWindowDC(doc, dc);
}

void CreateSystemCaret(TDoc& doc)
{
    HWND w = Focused(doc);
    if (!w)
        return;
    // A document that never placed its caret shapes it now.
    if (!CaretBitmap() && doc.Caret.Par >= 0 && doc.Caret.Par < doc.ParCount()) {
        LocatePosition(doc, doc.Caret, false);
        UpdateCaretShape(doc);
        UpdateCaretPixelPos(doc);
    }
    DestroyCaret();
    const TDocView& v = ViewOf(doc);
    CreateCaret(w, CaretBitmapHandle(), v.CaretWidth, v.CaretHeight);
    PlaceSystemCaret(doc);
}

void ShowCaretAfterPaint(TDoc& doc)
{
    if (HWND w = Focused(doc)) {
        PlaceSystemCaret(doc);
        ShowCaret(w);
    }
}

void RecreateSystemCaret(TDoc& doc)
{
    CreateSystemCaret(doc);
    if (HWND w = Focused(doc); w && doc.Flag(dfCaretMayShow))
        ShowCaret(w);
}

// ---- moving ----------------------------------------------------------------------------------

namespace {

void RefreshCaret(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    if (!HasSelection(doc)) {
        doc.CurParFormat = doc.Par(doc.Caret.Par)->Format;
        if (!doc.Flag(dfKeepTypingFormat)) {
            GetCharFormatAtPos(doc, doc.Caret, doc.CurCharFormat);
            doc.SetFlag(dfTypingFormatFollows, false);
        }
    }
    HWND w = Focused(doc);
    if (w)
        DestroyCaret();
    if (!doc.Flag(dfKeepCaretShape))
        UpdateCaretShape(doc);
    if (w)
        CreateCaret(w, CaretBitmapHandle(), v.CaretWidth, v.CaretHeight);
    UpdateCaretPixelPos(doc);
    ScrollToCaret(doc, doc.Flag(dfMinimalScroll) ? smMargin : smPlain);
    TIntPoint clamped = v.ScrollOrigin;
    ClampScrollPos(doc, clamped);
    if (clamped.X != v.ScrollOrigin.X)
        ScrollTo(doc, clamped);
    if (w) {
        PlaceSystemCaret(doc);
        if (doc.Flag(dfCaretMayShow))
            ShowCaret(w);
    }
    DocEvents.ViewChanged.Raise(doc, vcCommands);
}

void SpotlightFollows(TDoc& doc)
{
    if (!IsSpotlightActive(doc))
        return;
    const bool moved = ScrollServices.SpotlightRangeChanged(doc);
    if (moved || doc.Flag(dfSpotlightRepaint))
        Repaint(doc);
}

} // namespace

void SetCaretPos(TDoc& doc, const TDocPos& pos, uint32_t flags)
{
    TDocView& v = ViewOf(doc);
    if (!doc.Flag(dfHoldParSelectionMode))
        doc.SetFlag(dfParSelectionMode, false);
    if (!doc.Flag(dfKeepSelectedShapes) && ShapesSelected(doc)) {
        doc.SelectionLists[slSelectedShapes]->Clear();
        ScheduleUpdate(doc, 0);
    }
    ValidateActiveShape(doc);

    const TDocPos old = doc.Caret;
    doc.Caret = pos;
    if (!HasSelection(doc))
        flags &= ~cpfCancelSelection;
    else if (flags & cpfCancelSelection)
        CancelSelection(doc, 1);

    TDocPos& c = doc.Caret;
    if (c.Par >= 0 && c.Par < doc.ParCount()) {
        TPar& p = *doc.Par(c.Par);
        // The drop capital's characters stand on their own line.
        if (c.LineHint == 0 && LineCount(p) > 1)
            if (TField* cap = DropCapOfParagraph(doc, c.Par); cap && cap->Range.End.Offset == c.Offset)
                c.LineHint = 1;
        if (!(flags & cpfMayStayAfterBreak) &&
            (!HasSelection(doc) || CaretServices.DraggingSelection(doc))) {
            TLine* l = CaretLine(doc, c);
            if (l && l->Count > 0 && c.Offset == l->First + l->Count && IsBreakChar(p.CharAt(c.Offset - 1))) {
                --c.Offset;
                LocatePosition(doc, c, false);
            }
        }
    }

    if (!(flags & cpfNoRefresh)) {
        bool refresh = !(flags & cpfRefreshWhenNeeded);
        if (!refresh) {
            refresh = c.LineHint != old.LineHint || (flags & cpfCancelSelection) || doc.Flag(dfTypingFormatFollows) ||
                      c.Par != old.Par || c.Offset != old.Offset;
            if (!refresh) {
                UpdateCaretPixelPos(doc);
                refresh = !IsCaretVisible(doc);
            }
        }
        if (refresh)
            RefreshCaret(doc);
    }
    if (!doc.Flag(dfKeepView))
        SpotlightFollows(doc);

    // The word typed last is checked once the caret leaves it.
    TDocPos word{};
    int32_t length = 0;
    if (CaretServices.TypedWordPending(doc, word, length) &&
        (HasSelection(doc) || c.Par != word.Par || c.Offset < word.Offset || c.Offset > word.Offset + length))
        CaretServices.CheckTypedWord(doc);

    doc.SetFlag(dfUntouched, false);
    if (v.RememberedCell != INT32_MIN) {
        bool inside = ParInTable(doc, c.Par);
        if (inside) {
            TDocRange cell;
            GetCellRange(doc, c.Par, cell);
            inside = cell.Start.Par == v.RememberedCell;
        }
        if (!inside)
            v.RememberedCell = INT32_MIN;
    }
    if (!SameDocPos(old, c))
        DocEvents.SelectionChanged.Raise(doc);
}

void MoveCaretTo(TDoc& doc, int32_t par, int32_t offset, uint32_t flags, int32_t lineHint)
{
    if (doc.ParCount() == 0)
        return;
    par = std::clamp(par, 0, doc.ParCount() - 1);
    while (par + 1 < doc.ParCount() && IsMergedCellContinuation(doc, par)) {
        ++par;
        offset = 0;
    }
    TDocPos pos{};
    SetDocPos(par, std::clamp(offset, 0, doc.GetParLength(par)), pos);
    pos.LineHint = lineHint;
    LocatePosition(doc, pos, false);
    SetCaretPos(doc, pos, flags);
}

void MoveCaretWithSelection(TDoc& doc, const TDocPos& target, int mode, uint16_t key)
{
    doc.PushFlagOn(dfNavigating);
    RequestSpotlightUpdate(doc);
    TDocPos to = target;
    // Hidden paragraphs are passed over.
    while (to.Par + 1 < doc.ParCount() && IsParHidden(doc, to.Par))
        SetDocPos(to.Par + 1, 0, to);
    const bool overshoot = CaretServices.KeyboardOvershoot() && key >= 35 && key <= 40;
    if (overshoot)
        doc.SetFlag(dfKeyboardOvershoot, true);
    LocatePosition(doc, to, CaretServices.PrefersLineEnd(doc));
    if (mode == 1) {
        SetCaretPos(doc, to, cpfRefreshWhenNeeded | cpfCancelSelection);
    } else if (mode != 0) {
        SetCaretPos(doc, to, cpfRefreshWhenNeeded);
    } else {
        const bool had = HasSelection(doc);
        if (!had)
            doc.SelAnchor = doc.Caret;
        const TDocPos anchor = doc.SelAnchor;
        TDocPos end = to;
        if (to.Offset == 0 && to.Par > anchor.Par)
            end = GetParEndPos(doc, to.Par - 1);
        const bool forward = end.Par > anchor.Par || (end.Par == anchor.Par && end.Offset >= anchor.Offset);
        const TDocPos& a = forward ? anchor : end;
        const TDocPos& b = forward ? end : anchor;
        SetSelection(doc, a.Par, a.Offset, ssNoCommandRefresh, b.Offset, b.Par);
        doc.SelAnchor = anchor;
        const bool has = HasSelection(doc);
        if (!had || has) {
            SetCaretPos(doc, to, cpfRefreshWhenNeeded);
        } else {
            TDocPos back = anchor;
            LocatePosition(doc, back, false);
            SetCaretPos(doc, back, 0);
        }
        if (had != has)
            DocEvents.ViewChanged.Raise(doc, vcCommands);
    }
    doc.SetFlag(dfKeyboardOvershoot, false);
    if (doc.Flag(dfSpotlightUpdate) && IsSpotlightActive(doc)) {
        doc.SetFlag(dfSpotlightUpdate, false);
        SpotlightFollows(doc);
    }
    CaretServices.StartOccurrenceSearch(doc);
    CaretServices.RememberEditPosition(doc, doc.Caret);
    doc.PopFlag();
}

void RebuildLayout(TDoc& doc)
{
    CaretServices.CancelMouseModes(doc);
    if (ViewOf(doc).EditedHeaderFooter)
        CaretServices.LeaveHeaderFooterEditing(doc);
    DropLineLayouts(doc);
    doc.SetFlag(dfLayoutsDropped, true);
    ClearPages(doc);
    TDocPos caret = doc.Caret;
    LocatePosition(doc, caret, false);
    doc.PushFlagOn(dfScrollOriginOnly);
    SetCaretPos(doc, caret, 0);
    doc.PopFlag();
    RequestSpotlightUpdate(doc);
    Repaint(doc);
}

void InstallCaretServices()
{
    SelectionServices.MoveCaretTo = [](TDoc& doc, const TDocPos& pos, uint32_t flags) {
        MoveCaretTo(doc, pos.Par, pos.Offset, flags, pos.LineHint);
    };
    DocEvents.ViewChanged.Subscribe([](TDoc& doc, uint32_t what) {
        if (what & vcShapes)
            ScheduleUpdate(doc, 0);
    });
    ViewWindowHooks.DropLayout = RebuildLayout;
    ViewWindowHooks.LocateCaret = [](TDoc& doc) {
        if (doc.Caret.Par >= 0 && doc.Caret.Par < doc.ParCount())
            LocatePosition(doc, doc.Caret, false);
    };
    ViewWindowHooks.HideCaret = [](TDoc& doc) {
        if (HWND w = Focused(doc))
            HideCaret(w);
    };
    // The document window, installed later, repaints in its own way.
    if (ViewWindowHooks.Repaint == TViewWindowHooks().Repaint)
        ViewWindowHooks.Repaint = Repaint;
    DocEvents.ViewChanged.Subscribe([](TDoc& doc, uint32_t what) {
        if ((what & vcCaret) && doc.Flag(dfCaretMayShow))
            RecreateSystemCaret(doc);
    });
}
