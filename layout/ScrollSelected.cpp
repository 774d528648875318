/*
 * Answers whether ranges and shapes are on screen, and works out the scroll origin that brings a
 * caret, a rectangle or the next selected item into the window. Rectangles are in view pixels and
 * are compared with the window made of scroll origin and client size. A text position is resolved
 * to its laid-out line, then to a caret rectangle, which is widened before CalcScrollToRect turns
 * it into a clamped origin; the caller does the scrolling. Several of the visibility checks
 * paginate first, so asking can extend the layout.
 */
#include "layout/ScrollSelected.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/UndoText.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "layout/Box.h"
#include "layout/Caret.h"
#include "layout/Line.h"
#include "layout/ListLabels.h"
#include "layout/PaintCaret.h"
#include "layout/PaintDocView.h"
#include "layout/PaintLine.h"
#include "layout/Paginate.h"
#include "platform/DC.h"

namespace {

TIntRect Window(TDoc& doc)
{
    const TDocView& v = ViewOf(doc);
    return {v.ScrollOrigin.X, v.ScrollOrigin.Y, v.ScrollOrigin.X + v.ClientSize.X,
            v.ScrollOrigin.Y + v.ClientSize.Y};
}

// The comparisons are strict, so rectangles that merely touch do not meet: one ending at 100 and
// one starting at 100 share nothing.
bool Meets(const TIntRect& a, const TIntRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The band of characters a..b of a placed line, view pixels.
bool LineBand(TLine& line, int32_t a, int32_t b, TIntRect& out)
{
    if (!line.Box || !IsLineOnLivePage(&line))
        return false;
    TDoc& doc = *line.Paragraph->Doc;
    const TIntPoint origin = line.Box->LocalToView(TIntPoint{0, 0});
    const int32_t top = origin.Y + line.Box->PixelMargins.Top + TwipsToPixelsY(doc, line.Top);
    const RECT r = TextBandRect(line, origin.X, top, a, b);
    out = {r.left, r.top, r.right, r.bottom};
    return true;
}

// The line of a paragraph that holds a character offset (the last line for
// the paragraph end).
TLine* LineAt(TDoc& doc, const TDocPos& pos)
{
    if (pos.Par < 0 || pos.Par >= doc.ParCount())
        return nullptr;
    TPar* p = doc.Par(pos.Par);
    if (!(p->Flags & pfLaidOut) || !p->Lines || p->Lines->Count() == 0)
        return nullptr;
    TLine* found = nullptr;
    // Keeps the last line that starts at or before the offset. With lines starting at 0, 40 and
    // 85, offset 40 gives the second line and offset 200 the third.
    for (int i = 0; i < p->Lines->Count(); ++i) {
        TLine* l = p->Lines->Obj<TLine>(i);
        if (l && l->First <= pos.Offset)
            found = l;
    }
    return found;
}

// Something ScrollToNextSelected may scroll to. Start is set for text alone; a shape leaves it at
// its default.
struct TCandidate {
    bool IsShape = false;
    TDocPos Start{};
    TIntRect Rect{};
};

TIntRect ShapeViewRect(TDoc& doc, const TShape& s)
{
    TIntRect r{};
    if (!s.Page)
        return r;
    const TIntRect& page = static_cast<const TBox*>(s.Page)->PixelBounds;
    r.Left = page.Left + TwipsToPixelsX(doc, s.Rect.left);
    r.Top = page.Top + TwipsToPixelsY(doc, s.Rect.top);
    r.Right = page.Left + TwipsToPixelsX(doc, s.Rect.right);
    r.Bottom = page.Top + TwipsToPixelsY(doc, s.Rect.bottom);
    return r;
}

// The first or last character of a range as a range of its own. An end at offset 0 steps back into
// the paragraph before: for an end at paragraph 7, offset 0, with paragraph 6 of length 12, the
// start becomes paragraph 6, offset 11. It does not step to a paragraph before the range's first.
TDocRange OneChar(TDoc& doc, const TDocPos& at, bool last, const TDocRange& range)
{
    TDocRange r{};
    if (last) {
        r.End = range.End;
        r.Start = range.End;
        if (r.Start.Offset > 0)
            --r.Start.Offset;
        else if (r.Start.Par > range.Start.Par)
            SetDocPos(r.Start.Par - 1, std::max(doc.GetParLength(r.Start.Par - 1) - 1, 0), r.Start);
    } else {
        r.Start = at;
        r.End = at;
        ++r.End.Offset;
    }
    return r;
}

} // namespace

bool IsRangeOnScreen(TDoc& doc, const TDocRange& range)
{
    const TDocView& v = ViewOf(doc);
    // Pages up to the one after the last visible page.
    if (!doc.Flag(dfNoPagination) && !v.PaginatedToEnd) {
        const int32_t want = GetLastVisiblePage(doc) + 1;
        if (PageCount(doc) <= want)
            Paginate(doc, PageCount(doc), want);
    }
    const TIntRect w = Window(doc);
    const int32_t first = GetFirstVisiblePage(doc);
    const int32_t last = std::min(GetLastVisiblePage(doc), PageCount(doc) - 1);
    for (int32_t i = std::max(first, 0); i <= last; ++i) {
        TPage* page = PageAt(doc, i);
        if (!page)
            break;
        TList* lines = page->CollectLines(AllStoryAreas);
        bool met = false;
        // A hit ends the loop through met instead of returning, so that the collected list is
        // released first.
        for (int k = 0; k < lines->Count() && !met; ++k) {
            TLine* l = lines->Obj<TLine>(k);
            if (!l || !l->Paragraph)
                continue;
            const int32_t par = l->Paragraph->GetIndex();
            if (par < range.Start.Par || par > range.End.Par)
                continue;
            // The characters of the line the range covers.
            const int32_t from = par == range.Start.Par ? std::max(range.Start.Offset, l->First) : l->First;
            // For a line starting at 40 with 30 characters and a range from 50 to 200 in one
            // paragraph, from is 50 and to is 70, which LineBand gets as 10 to 30.
            const int32_t to = par == range.End.Par ? std::min(range.End.Offset, l->First + l->Count)
                                                    : l->First + l->Count;
            // A line with no covered characters is skipped, but an empty stretch is let through
            // when the range stays in one paragraph, so that a bare caret position can be tested.
            if (to < from || (to == from && !(par == range.Start.Par && par == range.End.Par)))
                continue;
            TIntRect band;
            if (!LineBand(*l, from - l->First, to - l->First, band))
                continue;
            // The band is trimmed on each side so that a mere sliver at the window's edge does not
            // count. A band of 200 by 20 loses 10 left and right and 4 above and below.
            const int32_t dx = std::min(10, (band.Right - band.Left) / 5), dy = (band.Bottom - band.Top) / 5;
            band.Left += dx;
            band.Right -= dx;
            band.Top += dy;
            band.Bottom -= dy;
            // An empty band at the window's left edge would fail the strict test in Meets; one
            // pixel of width lets it pass.
            if (band.Right <= band.Left)
                band.Right = band.Left + 1;
            met = Meets(band, w);
        }
        lines->Release();
        if (met)
            return true;
    }
    return false;
}

bool IsShapeOnScreen(TDoc& doc, int32_t shape)
{
    const TShape* s = ShapeOfHandle(shape);
    return s && s->IsFloating() && s->Page && Meets(ShapeViewRect(doc, *s), Window(doc));
}

void EnsureParagraphLaidOut(TDoc& doc, int32_t par)
{
    // Pages are laid out in growing batches until the paragraph has its place.
    const TDocView& v = ViewOf(doc);
    // Doubling k makes the batches reach 2, 4, then 8 pages past the current count, so a far
    // paragraph needs few rounds. A round that adds no page and leaves the paragraph unplaced ends
    // the loop, which could otherwise run forever.
    for (int32_t k = 1; par >= 0 && par < doc.ParCount() && !IsParagraphPlaced(doc, par); k *= 2) {
        if (doc.Flag(dfNoPagination) || v.PaginatedToEnd)
            break;
        const int32_t n = PageCount(doc);
        Paginate(doc, n, n + 2 * k);
        if (PageCount(doc) == n && !IsParagraphPlaced(doc, par))
            break;
    }
}

// One visible part is enough for each range and each shape; none has to fit the window as a whole.
bool IsSelectionFullyVisible(TDoc& doc)
{
    const TCompoundFragment& sel = SelectionOf(doc);
    const TList& shapes = *doc.SelectionLists[slSelectedShapes];
    // A range is judged on the visible pages alone, which it lays out itself:
    // laying out pages up to the selection's end (all of them after Select
    // All) cannot change its answer, and costs a full pagination per command
    // state refresh.
    for (int i = 0; i < sel.Count(); ++i)
        if (!IsRangeOnScreen(doc, sel.GetRange(i)))
            return false;
    if (shapes.Count() == 0)
        return true;
    // A shape is placed with its anchor paragraph.
    int32_t furthest = 0;
    // Laying out up to the furthest anchor serves the other shapes too, since their anchors come
    // no later.
    for (int i = 0; i < shapes.Count(); ++i)
        furthest = std::max(furthest, ShapeAnchorParOf(doc, int32_t(shapes.Int(i))));
    EnsureParagraphLaidOut(doc, std::min(furthest, doc.ParCount() - 1));
    for (int i = 0; i < shapes.Count(); ++i)
        if (!IsShapeOnScreen(doc, int32_t(shapes.Int(i))))
            return false;
    return true;
}

// Paginates the whole document first, because IsShapeOnScreen counts a shape without a page as off
// screen. With no ranges and no shapes the answer is true.
bool IsSelectionOutOfView(TDoc& doc)
{
    PaginateAll(doc);
    const TCompoundFragment& sel = SelectionOf(doc);
    const TList& shapes = *doc.SelectionLists[slSelectedShapes];
    for (int i = 0; i < sel.Count(); ++i)
        if (IsRangeOnScreen(doc, sel.GetRange(i)))
            return false;
    for (int i = 0; i < shapes.Count(); ++i)
        if (IsShapeOnScreen(doc, int32_t(shapes.Int(i))))
            return false;
    return true;
}

TField* ViewEditedHeaderFooter(TDoc& doc, TSection** section)
{
    TField* edited = doc.View ? ViewOf(doc).EditedHeaderFooter : nullptr;
    if (section) {
        TPage* p = edited ? PageAt(doc, ViewOf(doc).EditedPage) : nullptr;
        *section = p ? p->Section : nullptr;
    }
    return edited;
}

bool SpotlightNeedsRepaint(TDoc& doc)
{
    if (!IsSpotlightActive(doc))
        return false;
    // Asked before the flag is looked at, so the check runs even when the flag alone would settle
    // the answer.
    const bool moved = ScrollServices.SpotlightRangeChanged(doc);
    return moved || doc.Flag(dfSpotlightRepaint);
}

void InstallScrollSelectedServices()
{
    SelectionServices.Paginate = PaginateAll;
    SelectionServices.Repaint = [](TDoc& doc, const TCompoundFragment* f) {
        if (!f || SpotlightNeedsRepaint(doc) || FragmentHasTableMarks(doc, *f))
            Repaint(doc);
        else
            PaintView(doc, nullptr, f);
    };
    // The header or footer being edited is the view's.
    SelectionServices.EditedHeaderFooter = ViewEditedHeaderFooter;
}

TScrollServices ScrollServices;

bool CaretPixelOnLine(TDoc& doc, TLine& l, int32_t offset, const int32_t* format, const TCaretSize& size,
                      TIntPoint& at)
{
    const int32_t n = std::clamp(offset - l.First, 0, std::max(l.Count, 0));
    TIntRect band;
    // An empty band at n gives the caret's x. Success also proves that the line has a box, which
    // the code below dereferences.
    if (!LineBand(l, n, n, band))
        return false;
    const TIntPoint origin = l.Box->LocalToView(TIntPoint{0, 0});
    const int32_t lineTop = origin.Y + l.Box->PixelMargins.Top + TwipsToPixelsY(doc, l.Top);
    // The baseline.
    int32_t y = lineTop + BaselineOffset(l);
    // A drop cap with its own line height takes its baseline from 80 percent of that height. The
    // value is subtracted, so a height of -600 puts the baseline 480 twips below the space above.
    if (l.Flags & lfDropCap)
        if (TField* cap = DropCapOfParagraph(doc, l.Paragraph->GetIndex()))
            if (const auto* s = static_cast<const TDropCapSettings*>(cap->Object); s && s->LineHeight)
                y = lineTop + TwipsToPixelsY(doc, SpaceAbove(l) - s->LineHeight * 80 / 100);
    // The caret's top is the top of the text painted in the format.
    HDC measure = CreateCompatibleDC(nullptr);
    y -= RunRiseAboveBaseline(doc, format, measure);
    DeleteDC(measure);
    // The undefined mark must be tested first, or it would be scaled as if it were an offset. A
    // value of 3 becomes 60 twips and raises the caret.
    if (format[cpVertOffset] != PropUndefined)
        y -= TwipsToPixelsY(doc, format[cpVertOffset] * 20);
    at = {band.Left - size.XOffset, y - size.YOffset};
    return true;
}

bool GetCaretPixelRect(TDoc& doc, const TDocPos& pos, TIntRect& caret)
{
    TLine* l = LineAt(doc, pos);
    if (!l)
        return false;
    TPar& par = *l->Paragraph;
    TCharFormat f;
    // The offset after the last character has no format of its own, so the last character's is
    // used: offset 5 in a paragraph of length 5 reads character 4.
    FormatAtByte(par, ByteOfChar(par, std::min(pos.Offset, std::max(par.Length - 1, 0))), f);
    const TCaretSize size = BuildCaretBitmap(&doc, CaretOptions, f.P, 0);
    TIntPoint at;
    if (!CaretPixelOnLine(doc, *l, pos.Offset, f.P, size, at))
        return false;
    caret = {at.X, at.Y, at.X + std::max(size.Width, 1), at.Y + std::max(size.Height, 1)};
    return true;
}

// The caret's rectangle with 14 pixels added at each side and 2 above and below.
// ExtendCaretScrollRect takes those 4 pixels of height off again, so the two must change together.
bool GetCaretRectAt(TDoc& doc, const TDocPos& pos, TIntRect& rect)
{
    if (!GetCaretPixelRect(doc, pos, rect))
        return false;
    rect.Left -= 14;
    rect.Right += 14;
    rect.Top -= 2;
    rect.Bottom += 2;
    return true;
}

namespace {

// Raised by the part of the window an auto-hiding toolbar panel covers.
void AllowForToolbar(TDoc& doc, TIntRect& r)
{
    if (!doc.Flag(dfNavigating))
        r.Top -= ScrollServices.ToolbarCover(doc);
}

} // namespace

void ExtendCaretScrollRect(TDoc& doc, TLine& l, int32_t offset, int mode, TIntRect& r)
{
    const TDocView& v = ViewOf(doc);
    // The caret's own height (the rectangle is widened by 2 above and below).
    const int32_t h = std::max(1, r.Bottom - r.Top - 4);
    const int32_t free = std::max(0, v.ClientSize.Y - (r.Bottom - r.Top));
    // Mode 4 adds two caret heights above and below, 5 up to six above, 6 up to six below, and 7
    // makes the rectangle as tall as the window. For a rectangle 20 high h is 16, so mode 5 adds
    // 96, or 40 if the window is 60 high.
    switch (mode) {
    case 4:
        r.Top -= 2 * h;
        r.Bottom += 2 * h;
        break;
    case 5:
        r.Top -= std::min(6 * h, free);
        break;
    case 6:
        r.Bottom += std::min(6 * h, free);
        break;
    case 7:
        r.Top = r.Bottom - v.ClientSize.Y;
        break;
    default:
        r.Bottom += 4 + ScrollServices.PaddedBorder(doc);
        break;
    }
    // At least as tall as most of the line's ascent.
    const int32_t ascent = MulDiv(l.Ascent, doc.Zoom, 1600);
    // An ascent of 100 pixels asks for a height of 110, but a window 80 high limits it to 72. The
    // growth goes upward, as the bottom stays fixed.
    const int32_t tall = std::min(v.ClientSize.Y * 9 / 10, ascent * 110 / 100);
    if (r.Bottom - r.Top < tall)
        r.Top = r.Bottom - tall;
    // A list label in front of the paragraph's first line comes into view too.
    TPar& par = *l.Paragraph;
    // The rectangle is shifted left by the label's width, not widened, and by at most nine tenths
    // of the window. LabelPar is used only after LineShowsListLabel has confirmed a label.
    if (offset == 0 && LineShowsListLabel(*par.Lines->Obj<TLine>(0))) {
        TLine& label = *par.LabelPar->Lines->Obj<TLine>(0);
        const int32_t width = ScaleByZoom(doc, GetCharX(label, label.Count) - GetCharX(label, 0));
        const int32_t shift = std::min(v.ClientSize.X * 9 / 10, width);
        r.Left -= shift;
        r.Right -= shift;
    }
    AllowForToolbar(doc, r);
}

bool CaretScrollRect(TDoc& doc, const TDocPos& pos, TIntRect& r)
{
    if (!GetCaretRectAt(doc, pos, r))
        return false;
    // LineAt cannot return null here, since GetCaretRectAt has just succeeded through the same
    // lookup.
    ExtendCaretScrollRect(doc, *LineAt(doc, pos), pos.Offset, 0, r);
    return true;
}

bool SpotlightKeepsCentredOption()
{
    const TViewOptions* o = LiveOptions().View;
    return o && (o->Spotlight & 0x40);
}

TIntPoint CalcScrollToRect(TDoc& doc, const TIntRect& rect, int mode, bool allowToolbar)
{
    const TDocView& v = ViewOf(doc);
    TIntPoint o = v.ScrollOrigin;
    if (IsSpotlightActive(doc) && SpotlightKeepsCentredOption())
        return o;
    TIntRect r = rect;
    const int32_t w = v.ClientSize.X, h = v.ClientSize.Y;
    // Moves no further than needed: with the window at 0 to 800, a rectangle from 900 to 950 gives
    // 150. One at least as wide as the window is aligned by its left edge.
    if (r.Left < o.X)
        o.X = r.Left;
    else if (r.Right > o.X + w)
        o.X = r.Right - r.Left < w ? o.X + (r.Right - (o.X + w)) : r.Left;
    if (mode == 3 && v.ZoomMode != zmTextWidth) {
        if (o.X < v.ScrollOrigin.X)
            o.X -= w / 5;
        else if (o.X > v.ScrollOrigin.X)
            o.X += w / 5;
    }
    if (allowToolbar)
        AllowForToolbar(doc, r);
    const int32_t y0 = o.Y;
    if (r.Top < o.Y) {
        o.Y = r.Top;
    } else if (mode == 1 || mode == 2) {
        // Modes 1 and 2 bring the rectangle's bottom up to a distance d from the window's top.
        // With h 600 and a bottom at 1000, mode 1 has d 300 and gives 700; mode 2 has d 30, raised
        // to 40 for a rectangle 40 high, and gives 960. The max below keeps the view from going
        // back up.
        int32_t d = mode == 1 ? h / 2 : h / 20;
        if (mode == 2)
            d = std::max(d, r.Bottom - r.Top);
        if (r.Bottom > o.Y + d)
            o.Y = std::max(o.Y, r.Bottom - d);
    } else if (r.Bottom > o.Y + h) {
        o.Y = r.Bottom - r.Top < h ? o.Y + (r.Bottom - (o.Y + h)) : r.Top;
    }
    // Goes a third of the spare height further in the same direction: a window of 600 and a
    // rectangle of 60 add 180. The clamp afterwards limits the result.
    if (doc.Flag(dfKeyboardOvershoot) && o.Y != y0 && r.Bottom - r.Top < h) {
        const int32_t third = (h - (r.Bottom - r.Top)) / 3;
        o.Y += o.Y < y0 ? -third : third;
    }
    ClampScrollPos(doc, o);
    return o;
}

TIntPoint ScrollToRectOrigin(TDoc& doc, const TIntRect& r)
{
    return CalcScrollToRect(doc, r, 0, false);
}

void ScrollToNextSelected(TDoc& doc)
{
    // The flag and the saved caret span the whole method, so both exits restore the caret and pop
    // the flag.
    doc.PushFlagOn(dfKeepSelectedShapes);
    const TDocPos savedCaret = doc.Caret;
    PaginateAll(doc);
    TDocView& v = ViewOf(doc);
    const TIntRect w = Window(doc);

    std::vector<TDocRange> shown, hidden;
    if (HasSelection(doc)) {
        const TCompoundFragment& sel = SelectionOf(doc);
        for (int i = 0; i < sel.Count(); ++i)
            (IsRangeOnScreen(doc, sel.GetRange(i)) ? shown : hidden).push_back(sel.GetRange(i));
    }
    std::vector<TIntRect> shownShapes, hiddenShapes;
    if (TList* shapes = doc.SelectionLists[slSelectedShapes])
        for (int i = 0; i < shapes->Count(); ++i)
            if (const TShape* s = ShapeOfHandle(int32_t(shapes->Int(i))); s && s->IsFloating() && s->Page) {
                const TIntRect r = ShapeViewRect(doc, *s);
                (Meets(r, w) ? shownShapes : hiddenShapes).push_back(r);
            }

    // A visible item that runs on below the window: a page further down first.
    bool down = false;
    for (auto it = shown.rbegin(); it != shown.rend() && !down; ++it)
        down = !IsRangeOnScreen(doc, OneChar(doc, it->End, true, *it));
    for (const TIntRect& r : shownShapes)
        down = down || r.Bottom > w.Bottom;
    if (down) {
        const TIntPoint before = v.ScrollOrigin;
        // Nine tenths of a window leaves some of the old view in sight. If nothing moves, as at
        // the document's end, the search below goes on to another item.
        ScrollToY(doc, before.Y + v.ClientSize.Y * 9 / 10);
        if (v.ScrollOrigin.Y != before.Y || v.ScrollOrigin.X != before.X) {
            doc.Caret = savedCaret;
            doc.PopFlag();
            return;
        }
    }

    bool chosen = false;
    TCandidate best;
    if (!hidden.empty() || !hiddenShapes.empty()) {
        std::vector<TCandidate> all;
        doc.PushFlagOn(dfMeasuringCaret);
        for (const TDocRange& r : hidden) {
            TCandidate c;
            c.Start = r.Start;
            if (GetCaretRectAt(doc, r.Start, c.Rect))
                all.push_back(c);
        }
        doc.PopFlag();
        for (const TIntRect& r : hiddenShapes) {
            TCandidate c;
            c.IsShape = true;
            c.Rect = r;
            all.push_back(c);
        }
        // The first pass takes the nearest item ending below the window; the second wraps round to
        // the topmost. With bottoms at 300, 2500 and 4000, a window ending at 1600 leads to 2500
        // and one ending at 5600 leads to 300.
        for (int pass = 0; pass < 2 && !chosen; ++pass)
            for (const TCandidate& c : all)
                if ((pass == 1 || c.Rect.Bottom > w.Bottom) && (!chosen || c.Rect.Bottom < best.Rect.Bottom)) {
                    best = c;
                    chosen = true;
                }
    } else {
        // With nothing hidden, the view goes back to the highest start above the window, among
        // ranges whose first or last character is off screen.
        for (const TDocRange& r : shown) {
            if (IsRangeOnScreen(doc, OneChar(doc, r.Start, false, r)) &&
                IsRangeOnScreen(doc, OneChar(doc, r.End, true, r)))
                continue;
            TCandidate c;
            c.Start = r.Start;
            if (GetCaretRectAt(doc, r.Start, c.Rect) && c.Rect.Top < w.Top &&
                (!chosen || c.Rect.Top < best.Rect.Top)) {
                best = c;
                chosen = true;
            }
        }
    }

    if (chosen) {
        doc.PushFlagOn(dfScrollOriginOnly);
        // Switched off for the scroll and put back after it, as CalcScrollToRect returns the old
        // origin while an active spotlight has its option set.
        const uint8_t spotlight = v.Spotlight;
        v.Spotlight = 0;
        TIntRect target = best.Rect;
        if (!best.IsShape) {
            MoveCaretTo(doc, best.Start, 0);
            // Replaces the plain caret rectangle with the widened one; if the caret cannot be
            // placed, target keeps best.Rect.
            CaretScrollRect(doc, best.Start, target);
        }
        ScrollTo(doc, CalcScrollToRect(doc, target, 1, false));
        v.Spotlight = spotlight;
        doc.PopFlag();
        doc.SetFlag(dfSpotlightUpdate, false);
        doc.SetFlag(dfSpotlightRecentring, false);
        ViewWindowHooks.Repaint(doc);
    }
    doc.Caret = savedCaret;
    doc.PopFlag();
}
