/*
 * Gathers the regions a view paint touches, tints pixels for highlight layers, resolves and draws
 * table cell borders, and words the header and footer labels. The region helpers share one global
 * record: selected and repainted pieces are cut to the service bitmap's clip and joined to its
 * regions, while a highlight layer borrows the selection slot by being swapped in and later
 * swapped back. Borders go through a reusable buffer: Add settles overlaps line by line as cells
 * arrive, and Draw then paints the surviving pieces from weakest to strongest. Clear has to come
 * before the next table's borders are added, or the old pieces take part again.
 */
#include "layout/PaintView.h"

#include <algorithm>

#include "document/Doc.h"
#include "foundation/Colors.h"
#include "foundation/ServiceBitmap.h"
#include "layout/PaintDocView.h"
#include "layout/PaintLine.h"
#include "platform/DC.h"
#include "platform/Region.h"

TViewPaintRegions ViewPaintRegions;

// ---- regions of the view paint ------------------------------------------------------------------

void SwapHighlightLayer(TDoc& doc, int layer)
{
    // The selection itself and numbers outside the layer range are ignored, so only 1 to 3 swap.
    if (layer <= hlSelection || layer >= HighlightLayerCount)
        return;
    ViewPaintServices.SwapHighlightFragments(doc, layer);
    std::swap(ViewPaintRegions.Selection, ViewPaintRegions.Layers[layer]);
    // Both the document flag and Swapped toggle, so a second call undoes the first. That call must
    // name the same layer: it swaps whatever layer it is given, yet resets Swapped to 0
    // regardless.
    doc.SetFlag(dfLayerSwapped, !doc.Flag(dfLayerSwapped));
    ViewPaintRegions.Swapped = int8_t(ViewPaintRegions.Swapped ? 0 : layer);
}

bool HighlightLayerShown(int layer)
{
    // Bit n of Shown stands for layer n: with Shown = 8 only layer 3 is shown. The selection,
    // layer 0, never counts as a shown layer.
    return layer > hlSelection && layer < HighlightLayerCount && (ViewPaintRegions.Shown >> layer & 1);
}

namespace {

// Joins r to the region by union, so overlapping or repeated pieces do no harm. A missing region
// means that nobody collects these pieces, and the call does nothing.
void AddClipped(HRGN rgn, RECT r)
{
    if (!rgn)
        return;
    // Outside a view paint the piece is taken whole. A piece wholly outside the clip comes back
    // empty and is dropped by the next test.
    if (ServiceBitmap && ViewPaintRegions.InViewPaint)
        IntersectRect(&r, &r, &ServiceBitmap->ClipRect);
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    HRGN piece = CreateRectRgnIndirect(&r);
    CombineRgn(rgn, rgn, piece, RGN_OR);
    // CombineRgn has put the result into rgn, so the temporary region is still ours and would leak
    // a GDI handle if kept.
    DeleteObject(piece);
}

} // namespace

void AddToSelectionRegionBounds(TDoc& doc, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    RECT g{left, top, right, bottom};
    const int state = ViewPaintServices.TemporaryShowState(doc);
    // A swapped-in layer uses the same slot but must not blink, so only the real selection grows.
    // A piece spanning 10 to 20 then covers 8 to 22.
    if ((state == 3 || state == 5) && !doc.Flag(dfLayerSwapped))
        InflateRect(&g, 2, 2);
    AddClipped(ViewPaintRegions.Selection, g);
}

void AddToSelectionRegion(TDoc& doc, const RECT& r) { AddToSelectionRegionBounds(doc, r.left, r.top, r.right, r.bottom); }

void AddToSelectionRegionSized(TDoc& doc, int32_t left, int32_t top, int32_t width, int32_t height)
{
    AddToSelectionRegionBounds(doc, left, top, left + width, top + height);
}

void AddToPaintedRegion(TDoc&, const RECT& r)
{
    // Repainted pieces are recorded at their true size; the growth of selected pieces does not
    // apply here.
    AddClipped(ViewPaintRegions.Painted, r);
}

void WidenTextExtent(int32_t top, int32_t bottom)
{
    // The extent starts inverted, with Top at the largest value and Bottom at the smallest, so the
    // first call sets both ends and Top > Bottom means that no text was recorded.
    TTextExtent& e = ViewPaintRegions.TextExtent;
    e.Top = std::min(e.Top, top);
    e.Bottom = std::max(e.Bottom, bottom);
}

// ---- highlight passes ---------------------------------------------------------------------------

COLORREF HighlightPassColor(COLORREF selection, int pass)
{
    if (pass == 0)
        return selection & 0xFFFFFF;
    // Moves a channel a third of the way to white, but never below 208. Channel 0 gives 85 and is
    // raised to 208; channel 200 gives 200 + 18 = 218. Every pass other than 0 gets the same
    // colour.
    auto lighten = [](int c) { return std::max(208, c + (255 - c) / 3); };
    return COLORREF(lighten(GetRValue(selection))) | COLORREF(lighten(GetGValue(selection))) << 8 |
           COLORREF(lighten(GetBValue(selection))) << 16;
}

// Works in place on the caller's pixels, so blending the same area twice tints it twice. The
// stride counts pixels, not bytes, and r must lie within the bitmap because nothing is clipped
// here.
void BlendHighlight(uint32_t* bits, int32_t stride, const RECT& r, COLORREF color, int pattern, int32_t originX,
                    int32_t originY)
{
    const int cr = GetRValue(color), cg = GetGValue(color), cb = GetBValue(color);
    const bool dark = cr + cg + cb < 384;
    auto blend = [&](int c, int p) {
        // White pixels take the colour itself in both cases. On black, a dark channel of 50
        // becomes 255 (50 + 255, capped), while a light channel of 208 becomes 208 - 170 = 38, so
        // text stays readable against the tint.
        return dark ? std::min(255, c + (255 - p)) : std::max(0, c - (255 - p) * 2 / 3);
    };
    uint32_t lastIn = 0, lastOut = 0;
    bool haveLast = false;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint32_t* row = bits + size_t(y) * size_t(stride);
        for (int32_t x = r.left; x < r.right; ++x) {
            // The origin shifts the pattern's phase, so areas painted separately can continue one
            // another's stripes.
            const int32_t s = x + y + originX + originY;
            // Two of every six diagonals are painted. The double remainder keeps negative sums in
            // step: -1 becomes 5 and is skipped, where a plain remainder of -1 would pass as
            // painted.
            if (pattern == hpStripes && ((s % 6 + 6) % 6) > 1)
                continue;
            if (pattern == hpChecker && (s & 1) == 0)
                continue;
            const uint32_t px = row[x] & 0xFFFFFF;
            // Runs of equal pixels are common in page images, so the last blend is reused until
            // the source colour changes.
            if (!haveLast || px != lastIn) {
                const int pr = int(px >> 16 & 0xFF), pg = int(px >> 8 & 0xFF), pb = int(px & 0xFF);
                lastIn = px;
                lastOut = uint32_t(blend(cr, pr)) << 16 | uint32_t(blend(cg, pg)) << 8 | uint32_t(blend(cb, pb));
                haveLast = true;
            }
            // The top byte of the pixel is carried over unchanged.
            row[x] = (row[x] & 0xFF000000) | lastOut;
        }
    }
}

// ---- table cell borders -------------------------------------------------------------------------

TBorderLines& SharedBorderLines()
{
    static TBorderLines lines;
    return lines;
}

// Grows by doubling from 5461 pieces (256 KB at 48 bytes each) and never shrinks. For 1000 cells
// 8000 pieces are wanted, so 10922 are reserved; a negative count is treated as zero.
void TBorderLines::Reserve(int32_t cells)
{
    constexpr size_t MinPieces = 256 * 1024 / 48;
    const size_t wanted = std::max(MinPieces, size_t(std::max(cells, 0)) * 8);
    if (FPieces.capacity() >= wanted)
        return;
    size_t grown = std::max(FPieces.capacity(), MinPieces);
    while (grown < wanted)
        grown *= 2;
    FPieces.reserve(grown);
}

void TBorderLines::Clear()
{
    FPieces.clear();
    // The free list must go together with the pieces: a leftover index would make NewPiece write
    // into a slot that no longer exists.
    FFree.clear();
    FVertical.clear();
    FHorizontal.clear();
}

// Reuses the slot freed last before growing the buffer. Callers keep the returned index, not a
// pointer, since growth moves the pieces; for the same reason p must not refer into FPieces.
int32_t TBorderLines::NewPiece(const TPiece& p)
{
    if (!FFree.empty()) {
        const int32_t i = FFree.back();
        FFree.pop_back();
        FPieces[size_t(i)] = p;
        return i;
    }
    if (FPieces.size() == FPieces.capacity())
        FPieces.reserve(std::max<size_t>(FPieces.capacity() * 2, 256 * 1024 / 48));
    FPieces.push_back(p);
    return int32_t(FPieces.size() - 1);
}

std::vector<std::pair<int32_t, std::vector<TBorderLines::TPiece>>> TBorderLines::Lines(bool vertical) const
{
    std::vector<std::pair<int32_t, std::vector<TPiece>>> out;
    for (const TLineHead& h : vertical ? FVertical : FHorizontal) {
        out.push_back({h.Line, {}});
        for (int32_t i = h.First; i >= 0; i = FPieces[size_t(i)].Next)
            out.back().second.push_back(FPieces[size_t(i)]);
    }
    return out;
}

// Rebuilds the whole chain of one line: copies its pieces out, cuts the new border into them,
// merges equal neighbours and stores the result. Stored pieces of a line never overlap and stay in
// ascending order, which the loops here and in Draw rely on.
void TBorderLines::Add(bool vertical, int32_t line, int32_t from, int32_t to, const TBorder& border, bool gridline,
                       int32_t extendFrom, int32_t extendTo)
{
    from -= extendFrom;
    to += extendTo;
    if (to <= from)
        return;
    auto& heads = vertical ? FVertical : FHorizontal;
    auto it = std::lower_bound(heads.begin(), heads.end(), line,
                               [](const TLineHead& h, int32_t l) { return h.Line < l; });
    if (it == heads.end() || it->Line != line)
        it = heads.insert(it, TLineHead{line, -1});
    // The line's pieces in order, their slots given back.
    FScratch.clear();
    for (int32_t i = it->First; i >= 0; i = FPieces[size_t(i)].Next) {
        FScratch.push_back(FPieces[size_t(i)]);
        // Freed slots keep their contents until NewPiece reuses them, which happens only after
        // this walk, so reading Next is still valid.
        FFree.push_back(i);
    }
    auto stronger = [&](const TPiece& p) {
        if (p.Gridline != gridline)
            return !gridline; // a real border beats a gridline
        // Strictly greater: on a tie the border added earlier keeps the stretch.
        return CompareBorders(border, p.Border) > 0;
    };
    FOut.clear();
    int32_t cur = from;
    TPiece fresh;
    fresh.Border = border;
    fresh.Gridline = gridline;
    auto piece = [&](int32_t a, int32_t b, const TPiece& like) {
        if (b > a) {
            TPiece p = like;
            p.From = a;
            p.To = b;
            FOut.push_back(p);
        }
    };
    // Adding 10..30 over a weaker 0..15 and a stronger 20..40 gives old 0..10, new 10..15, new
    // 15..20, then the strong piece as 20..30 and 30..40. After merging, 0..10, 10..20 and 20..40
    // remain.
    for (const TPiece& p : FScratch) {
        if (p.To <= from || p.From >= to) {
            FOut.push_back(p);
            continue;
        }
        piece(cur, std::max(cur, p.From), fresh);
        piece(p.From, from, p);
        const int32_t a = std::max(p.From, from), b = std::min(p.To, to);
        piece(a, b, stronger(p) ? fresh : p);
        piece(to, p.To, p);
        cur = std::max(cur, b);
    }
    piece(cur, to, fresh);
    // A piece beyond `to` was copied before the closing new piece was appended, so the order has
    // to be restored before neighbours can be compared.
    std::sort(FOut.begin(), FOut.end(), [](const TPiece& a, const TPiece& b) { return a.From < b.From; });
    // Neighbours that rank equal become one piece.
    FScratch.clear();
    for (const TPiece& p : FOut) {
        if (!FScratch.empty() && FScratch.back().To == p.From && FScratch.back().Gridline == p.Gridline &&
            CompareBorders(FScratch.back().Border, p.Border) == 0 && FScratch.back().Border.Color == p.Border.Color)
            FScratch.back().To = p.To;
        else
            FScratch.push_back(p);
    }
    const size_t headIndex = size_t(it - heads.begin());
    int32_t next = -1;
    // Built from the back so that each piece already knows the index of its successor; the last
    // index obtained is the line's first piece.
    for (size_t k = FScratch.size(); k-- > 0;) {
        TPiece p = FScratch[k];
        p.Next = next;
        next = NewPiece(p);
    }
    heads[headIndex].First = next;
}

void TBorderLines::Draw(HDC dc, const TDrawStyle& style, int32_t (*pixelWidth)(const TBorder&))
{
    FItems.clear();
    for (int k = 0; k < 2; ++k)
        for (const TLineHead& h : k == 0 ? FVertical : FHorizontal)
            for (int32_t i = h.First; i >= 0; i = FPieces[size_t(i)].Next)
                FItems.push_back({k == 0, h.Line, i});
    // Later items paint over earlier ones, so gridlines go first and the strongest border last.
    // The sort is stable and vertical lines were collected first, so at equal rank the horizontal
    // line covers the crossing.
    std::stable_sort(FItems.begin(), FItems.end(), [&](const TItem& a, const TItem& b) {
        const TPiece& pa = FPieces[size_t(a.Piece)];
        const TPiece& pb = FPieces[size_t(b.Piece)];
        if (pa.Gridline != pb.Gridline)
            return pa.Gridline;
        return CompareBorders(pa.Border, pb.Border) < 0;
    });
    const RECT& in = style.Inside;
    for (const TItem& it : FItems) {
        const TPiece& p = FPieces[size_t(it.Piece)];
        const bool undefined = p.Border.Style == BorderStyleUnset && !p.Gridline;
        if (undefined && !style.Output)
            continue;
        const int32_t t = undefined ? 9 : std::max<int32_t>(1, pixelWidth(p.Border));
        // Centred on its line, inside the table box, cut at the page bottom.
        int32_t a = it.Line - t / 2, b = a + t;
        int32_t from = p.From, to = p.To;
        if (it.Vertical) {
            a = std::max<int32_t>(a, in.left);
            b = std::min<int32_t>(b, in.right);
            from = std::max<int32_t>(from, in.top);
            to = std::min<int32_t>({to, in.bottom, style.PageBottom});
        } else {
            a = std::max<int32_t>(a, in.top);
            b = std::min<int32_t>({b, in.bottom, style.PageBottom});
            from = std::max<int32_t>(from, in.left);
            to = std::min<int32_t>(to, in.right);
        }
        if (b <= a || to <= from)
            continue;
        auto bar = [&](int32_t s, int32_t e, int32_t ta, int32_t tb, COLORREF c) {
            FillRectColor(dc, it.Vertical ? RECT{ta, s, tb, e} : RECT{s, ta, e, tb}, c);
        };
        if (p.Gridline) {
            // Dotted in output (a pixel every 5), dashed on the screen.
            const int32_t step = style.Output ? 5 : 2;
            for (int32_t s = from; s < to; s += step)
                bar(s, s + 1, a, b, 0x808080);
            continue;
        }
        if (undefined) {
            for (int32_t i = -4; i <= 4; ++i) {
                // Darkest on the line itself, 228, and fading by 6 a pixel to 252 at four pixels
                // away.
                const int g = 228 + 6 * (i < 0 ? -i : i);
                const int32_t pos = it.Line + i;
                bar(from, to, pos, pos + 1, RGB(g, g, g));
            }
            continue;
        }
        const bool automatic = p.Border.Color == int32_t(0xFF000000);
        // Dimming replaces the colour on the screen only; output keeps the border's own colour.
        const COLORREF c = automatic || (style.Dimmed && !style.Output) ? style.AutoColor
                                                                          : COLORREF(p.Border.Color) & 0xFFFFFF;
        bar(from, to, a, b, c);
    }
}

// ---- header and footer labels ----------------------------------------------------------------------

const char16_t* const SameAsPreviousText = u"Same as Previous";

std::u16string HeaderFooterLabel(const THeaderFooterLabelInput& in)
{
    std::u16string text;
    // The first-page label takes precedence over odd and even. PageIndex counts from 0, so index 1
    // is the second page and is labelled even.
    if (in.DifferentFirstPage && in.FirstPageOfSection)
        text = in.Footer ? u"First Page Footer" : u"First Page Header";
    else if (in.OddEvenPages)
        text = in.PageIndex % 2 == 1 ? (in.Footer ? u"Even Page Footer" : u"Even Page Header")
                                     : (in.Footer ? u"Odd Page Footer" : u"Odd Page Header");
    else
        text = in.Footer ? u"Footer" : u"Header";
    if (in.SectionCount > 1) {
        std::u16string number;
        // Digits are put in front from the last to the first: 12 yields "2", then "12". The test
        // sits after the insertion so that 0 still gives one digit.
        for (int32_t n = std::max(0, in.SectionNumber); ; n /= 10) {
            number.insert(number.begin(), char16_t(u'0' + n % 10));
            if (n < 10)
                break;
        }
        text = u"Section " + number + u" " + text;
    }
    return text;
}

// The array must hold six entries. Zero entries are unset and never match, so a page story of 0
// always shows the label.
bool ShowsSameAsPrevious(const int32_t* sectionStories, int32_t pageStory)
{
    for (int i = 0; i < 6; ++i)
        if (sectionStories[i] && sectionStories[i] == pageStory)
            return false;
    return true;
}
