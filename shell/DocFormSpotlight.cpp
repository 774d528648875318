// Spotlight: the lit range around the caret or the selection, the band it
// makes on the screen, re-centring that band, and the dimming of the rest
// of the text area in the off-screen bitmap.
#include "shell/DocFormSpotlight.h"

#include <algorithm>
#include <climits>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "foundation/Options.h"
#include "foundation/ServiceBitmap.h"
#include "layout/Box.h"
#include "layout/Line.h"
#include "layout/PaintDocView.h"
#include "layout/PaintView.h"
#include "layout/ParLines.h"
#include "layout/Pages.h"
#include "layout/ScrollSelected.h"
#include "layout/ViewState.h"
#include "platform/Region.h"

namespace {


// Without view options the result is 0, so each option bit tests as off.
int32_t Options()
{
    const TViewOptions* o = LiveOptions().View;
    return o ? o->Spotlight : 0;
}

// A negative setting counts as 0. No band is shorter than that, so SpotlightBand leaves its height
// alone.
int32_t MinimumBand()
{
    const TViewOptions* o = LiveOptions().View;
    return o ? std::max(o->SpotlightH, 0) : 0;
}

// The highest dimming bit set: 0x02 level 1 .. 0x10 level 4.
int DimLevel(int32_t options)
{
    // Going from 4 down to 1 lets the strongest level win: with both 0x02 and 0x10 set the result
    // is 4.
    for (int level = 4; level >= 1; --level)
        if (options & (1 << level))
            return level;
    // Level 0 means no dimming bit is set; Dim can still run with it when blur alone is on.
    return 0;
}

// The climb starts at the box itself, so in nested tables the innermost cell is found.
TBox* CellBoxOf(TBox* box)
{
    for (TBox* b = box; b; b = b->Parent)
        if (b->Kind == bkCell)
            return b;
    return nullptr;
}

// The box whose width the band takes for a line (none in a Draft view
// outside tables: the text area's width).
TBox* EdgeBox(TDoc& doc, TLine& line)
{
    const int32_t par = line.Paragraph->GetIndex();
    const bool table = ParInTable(doc, par);
    // A null result makes GetLineEdge take the window's own left and right edges.
    if (doc.ViewKind != vkPrintLayout && !table)
        return nullptr;
    TDocView& v = ViewOf(doc);
    // While a header or footer is edited its own box gives the width, provided the line's page
    // shows the very field being edited; otherwise the choice falls through to the cell or column.
    if (v.EditedHeaderFooter && line.Box && line.Box->Page) {
        TPage* page = line.Box->Page;
        if (page->HeaderField == v.EditedHeaderFooter && page->HeaderBox)
            return page->HeaderBox;
        if (page->FooterField == v.EditedHeaderFooter && page->FooterBox)
            return page->FooterBox;
    }
    if (table)
        if (TBox* cell = CellBoxOf(line.Box))
            return cell;
    return line.Box ? line.Box->GetColumn() : nullptr;
}

// The result is in view coordinates, before the scroll origin is taken off. The line must have a
// box, because it is dereferenced without a test.
int32_t LineTop(TDoc& doc, TLine& line)
{
    const TIntPoint o = line.Box->LocalToView(TIntPoint{0, 0});
    return o.Y + line.Box->PixelMargins.Top + TwipsToPixelsY(doc, line.Top);
}

// Greys the pixels outside the band in place, between rowFrom and rowTo. Because each result is
// written over its source, a second run over the same rows would darken them again.
void Dim(const RECT& band, int level, bool blur, int32_t rowFrom, int32_t rowTo, int32_t width)
{
    TServiceBitmap* bitmap = ServiceBitmap;
    if (!bitmap || !bitmap->Bits)
        return;
    width = std::min(width, bitmap->Width);
    rowFrom = std::max(rowFrom, 0);
    rowTo = std::min(rowTo, bitmap->Height);
    // Level 4 keeps 2/6 of the brightness, level 1 keeps 5/6, and level 0 keeps all of it and just
    // removes the colour.
    const int32_t keep = 6 - level;
    for (int32_t y = rowFrom; y < rowTo; ++y) {
        // Rows are spaced by the bitmap's full width, not by the width clipped above, which limits
        // the columns alone.
        uint32_t* row = reinterpret_cast<uint32_t*>(bitmap->Bits) + size_t(y) * size_t(bitmap->Width);
        const bool rowInBand = y >= band.top && y < band.bottom;
        auto sum = [](uint32_t p) { return int32_t(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)); };
        auto grey = [](int32_t g) {
            const uint32_t c = uint32_t(std::clamp(g, 0, 255));
            return (c << 16) | (c << 8) | c;
        };
        if (!blur) {
            // The sum of three channels over 18 is their mean over 6. White at level 4 gives 2 *
            // 765 / 18 = 85.
            for (int32_t x = 0; x < width; ++x)
                if (!rowInBand || x < band.left || x >= band.right)
                    row[x] = grey(keep * sum(row[x]) / 18);
            continue;
        }
        // A running sum over eleven values: five before, the pixel, five after;
        // white stands in beyond the row's ends.
        int32_t s = 6 * 765;
        for (int32_t k = 0; k < 5; ++k)
            s += k < width ? sum(row[k]) : 765;
        // The ring holds sums taken before their pixels were overwritten, so what leaves the
        // running sum is the original value and not the grey written over it.
        int32_t history[5] = {765, 765, 765, 765, 765};
        int at = 0;
        for (int32_t x = 0; x < width; ++x) {
            s -= history[at];
            history[at] = sum(row[x]);
            at = (at + 1) % 5;
            s += x + 5 < width - 1 ? sum(row[x + 5]) : 765;
            // The divisor is 18 times the eleven values in the sum, so an all-white row at level 4
            // again gives 2 * 8415 / 198 = 85. Pixels inside the band stay as they are but still
            // feed the sum of their neighbours.
            if (!rowInBand || x < band.left || x >= band.right)
                row[x] = grey(keep * s / 198);
        }
    }
}

} // namespace

void GetSpotlightRange(TDoc& doc, TDocRange& out)
{
    const bool paragraphs = Options() & slParagraph;
    if (HasSelection(doc)) {
        const TCompoundFragment& sel = SelectionOf(doc);
        // A selection of several fragments is lit as one stretch, from the first fragment's start
        // to the last one's end.
        out.Start = sel.GetRange(0).Start;
        out.End = sel.GetRange(sel.Count() - 1).End;
        if (paragraphs) {
            out.Start.Offset = 0;
            out.End.Offset = doc.GetParLength(out.End.Par);
        }
        const bool startTable = ParInTable(doc, out.Start.Par), endTable = ParInTable(doc, out.End.Par);
        // A range within a single cell keeps its own ends. Otherwise an end that lies in a table
        // moves out to its row's start or end, while an end outside tables stays put.
        if ((startTable || endTable) && !(startTable && endTable && InSameCell(doc, out.Start.Par, out.End.Par))) {
            TDocRange row;
            if (startTable) {
                GetRowRange(doc, out.Start.Par, row);
                out.Start = row.Start;
            }
            if (endTable) {
                GetRowRange(doc, out.End.Par, row);
                out.End = row.End;
            }
        }
        return;
    }
    const TDocPos& c = doc.Caret;
    // The whole paragraph is the default result; the steps below narrow it to one line when line
    // mode is on and the paragraph's lines can be used.
    SetDocRange(c.Par, 0, c.Par, doc.GetParLength(c.Par), out);
    TPar& p = *doc.Par(c.Par);
    const int32_t n = (p.Flags & pfLaidOut) && p.Lines ? p.Lines->Count() : 0;
    if (paragraphs || n == 0)
        return;
    const TLine* last = p.Lines->Obj<TLine>(n - 1);
    // A caret beyond the last line's characters means the lines do not cover it, so the whole
    // paragraph stays lit.
    if (c.Offset > last->First + last->Count)
        return;
    // The hint may be out of range for the present lines: a hint of 7 with three lines picks index
    // 2.
    const TLine* l = p.Lines->Obj<TLine>(std::clamp(c.LineHint, 0, n - 1));
    out.Start.Offset = l->First;
    out.End.Offset = l->First + l->Count;
}

TLine* FindLineOfPos(TDoc& doc, const TDocPos& pos, int32_t lineHint)
{
    if (pos.Par < 0 || pos.Par >= doc.ParCount())
        return nullptr;
    TPar& p = *doc.Par(pos.Par);
    const int32_t n = (p.Flags & pfLaidOut) && p.Lines ? p.Lines->Count() : 0;
    if (n == 0)
        return nullptr;
    const TLine* last = p.Lines->Obj<TLine>(n - 1);
    // The last line is tested before searching, so an offset that the lines do not cover never
    // reaches LineIndexOfChar.
    if (!IsLineOnLivePage(last) || pos.Offset > last->First + last->Count)
        return nullptr;
    TLine* l = p.Lines->Obj<TLine>(LineIndexOfChar(p, pos.Offset, lineHint, false));
    return IsLineOnLivePage(l) ? l : nullptr;
}

TIntPoint GetLineEdge(TDoc& doc, TLine& line, const TDocPos& pos, bool end)
{
    // Scroll origin and client size come from the live view; box positions are in view
    // coordinates, hence the subtractions below.
    const TDocView& v = ViewOf(doc);
    TIntPoint p;
    if (TBox* box = EdgeBox(doc, line)) {
        const int32_t left = box->LocalToView(TIntPoint{0, 0}).X - v.ScrollOrigin.X;
        // The left edge lies one pixel outside the box. For a box 500 wide that starts at 100, the
        // edges are 99 and 600.
        p.X = end ? left + (box->PixelBounds.Right - box->PixelBounds.Left) : left - 1;
    } else {
        p.X = end ? v.ClientSize.X - 1 : 0;
    }
    const int32_t top = LineTop(doc, line) - v.ScrollOrigin.Y;
    p.Y = end ? top + GetPixelHeight(line) : top;
    // The end on a row's end mark: the row's bottom, from the cell before it.
    if (end && !v.EditedHeaderFooter && pos.Par > 0 && IsRowEndMark(doc, pos.Par)) {
        // The paragraph before the end mark belongs to the row's last cell, and
        // GetMergedCellOrigin leads to the cell whose box is measured. If that cell has no placed
        // line, the bottom computed from the line itself stands.
        TPar& cell = *doc.Par(GetMergedCellOrigin(doc, pos.Par - 1));
        const int32_t n = (cell.Flags & pfLaidOut) && cell.Lines ? cell.Lines->Count() : 0;
        TLine* l = n ? cell.Lines->Obj<TLine>(n - 1) : nullptr;
        if (TBox* box = l && IsLineOnLivePage(l) ? CellBoxOf(l->Box) : nullptr)
            p.Y = box->LocalToView(TIntPoint{0, 0}).Y + (box->PixelBounds.Bottom - box->PixelBounds.Top) -
                  v.ScrollOrigin.Y;
    }
    return p;
}

// Finds the lines at both ends, decides whether one rectangle can represent them, then builds it
// from GetLineEdge's two corners. The band is left unset when the result is false.
bool SpotlightBand(TDoc& doc, const TDocRange& range, RECT& band)
{
    const bool paragraphs = Options() & slParagraph;
    TLine* first = FindLineOfPos(doc, range.Start, INT_MAX);
    TLine* last = FindLineOfPos(doc, range.End, 0);
    if (!first || !last)
        return false;
    TDocPos from = range.Start, to = range.End;
    const int32_t par = range.Start.Par;
    // One rectangle can cover the range when both ends share a line, when the view is a draft, or
    // when both lie in the same column of the same story.
    bool drawn = first == last || IsDraftView(doc);
    if (!drawn && doc.StoryOfParagraph(par) == doc.StoryOfParagraph(range.End.Par) && first->Box && last->Box &&
        first->Box->GetColumn() && first->Box->GetColumn() == last->Box->GetColumn())
        drawn = true;
    if (!drawn && paragraphs && range.End.Par == par) {
        // A paragraph continued in another column or on another page: only
        // its part beside the selection's end (or the caret) is lit.
        TLine* anchor = last;
        if (HasSelection(doc)) {
            const TCompoundFragment& sel = SelectionOf(doc);
            TLine* a = FindLineOfPos(doc, sel.GetRange(0).Start, INT_MAX);
            TLine* b = FindLineOfPos(doc, sel.GetRange(sel.Count() - 1).End, 0);
            // When the selection itself spans two columns there is no single part to light, so no
            // band is made.
            if (!a || !b || !a->Box || !b->Box || a->Box->GetColumn() != b->Box->GetColumn())
                return false;
            anchor = b;
        } else if (TLine* c = FindLineOfPos(doc, doc.Caret, doc.Caret.LineHint)) {
            anchor = c;
        }
        TBox* column = anchor->Box ? anchor->Box->GetColumn() : nullptr;
        TPar& p = *doc.Par(par);
        TLine* a = nullptr;
        TLine* b = nullptr;
        // Lines is non-null here, because the first line was found in this same paragraph. The
        // loop keeps the first and last placed lines that share the anchor's column.
        for (int i = 0; i < p.Lines->Count(); ++i) {
            TLine* l = p.Lines->Obj<TLine>(i);
            if (!IsLineOnLivePage(l) || !l->Box || l->Box->GetColumn() != column)
                continue;
            if (!a)
                a = l;
            b = l;
        }
        if (!a)
            return false;
        first = a;
        last = b;
        // The ends move with the lines, because the edge and table tests below work from these
        // positions and not from the caller's range.
        SetDocPos(par, a->First, from);
        SetDocPos(par, b->First + b->Count, to);
        doc.SetFlag(dfSpotlightRepaint, true);
        drawn = true;
    }
    if (!drawn)
        return false;
    const TIntPoint lt = GetLineEdge(doc, *first, from, false);
    const TIntPoint rb = GetLineEdge(doc, *last, to, true);
    band = RECT{lt.X, lt.Y - 1, rb.X, rb.Y + 1};
    const bool startTable = ParInTable(doc, from.Par), endTable = ParInTable(doc, to.Par);
    // Ends in different tables, or one inside and one outside, have unrelated left and right
    // edges, so the band takes the full window width.
    if (startTable != endTable || (startTable && !SameTable(doc, from.Par, to.Par))) {
        band.left = 0;
        band.right = ViewOf(doc).ClientSize.X;
    }
    const int32_t minimum = MinimumBand();
    // The band grows around its centre: 100 to 120 with a minimum of 50 becomes 85 to 135.
    // Deriving the bottom from the new top keeps the height exact for odd minimums too.
    if (band.bottom - band.top < minimum) {
        const int32_t centre = (band.top + band.bottom) / 2;
        band.top = centre - minimum / 2;
        band.bottom = band.top + minimum;
    }
    return true;
}

void PaintSpotlight(TDoc& doc)
{
    // The wish from an earlier paint is dropped first, so a second paint happens just when this
    // pass scrolls.
    SetSpotlightRepaintWanted(doc, false);
    const int32_t options = Options();
    if (!(options & (slBlur | slDimMask)) && !doc.Flag(dfSpotlightUpdate))
        return;
    TDocView& v = ViewOf(doc);
    // Leaving here, or where no band is found, keeps dfSpotlightUpdate set, so centring is tried
    // again at a later paint.
    if (IsDocRangeEmpty(v.SpotlightRange))
        return;
    RECT band;
    if (!SpotlightBand(doc, v.SpotlightRange, band))
        return;
    if (doc.Flag(dfSpotlightUpdate)) {
        // Cleared before scrolling, so the paint that follows goes on to the dimming instead of
        // centring again.
        doc.SetFlag(dfSpotlightUpdate, false);
        if (options & slCentre) {
            const int32_t height = band.bottom - band.top;
            // With the origin at 1000, a band 40 high at 500 and a window 600 high, y is 1000 +
            // 500 - 280 = 1220.
            const int32_t y = v.ScrollOrigin.Y + band.top - (v.ClientSize.Y - height) / 2;
            TIntPoint want{v.ScrollOrigin.X, y};
            ClampScrollPos(doc, want);
            // The clamped position is compared, so a band near the document's start or end that
            // cannot be centred does not ask for another paint.
            if (want.Y != v.ScrollOrigin.Y) {
                doc.PushFlagOn(dfScrollOriginOnly);
                ScrollToY(doc, y);
                doc.PopFlag();
                SetSpotlightRepaintWanted(doc, true);
                // The bitmap still shows the text at the old origin, so dimming is left to the
                // second paint.
                return;
            }
        }
    }
    if (!(options & (slBlur | slDimMask)))
        return;
    // A fragment paint processes only the rows it repainted.
    int32_t top = 0, bottom = v.ClientSize.Y;
    if (ViewPaintRegions.Painted) {
        RECT box{};
        GetRgnBox(ViewPaintRegions.Painted, &box);
        // Rows outside the repainted region still hold their earlier dimming and must not be
        // dimmed twice.
        top = std::max<int32_t>(top, box.top);
        bottom = std::min<int32_t>(bottom, box.bottom);
    }
    Dim(band, DimLevel(options), options & slBlur, top, bottom, v.ClientSize.X);
}

bool SpotlightRangeChanged(TDoc& doc)
{
    TDocRange now;
    GetSpotlightRange(doc, now);
    // The new range is stored whether or not it differs, so a change is reported once and the next
    // call compares with it.
    TDocRange& stored = ViewOf(doc).SpotlightRange;
    const bool changed = !SameDocPos(now.Start, stored.Start) || !SameDocPos(now.End, stored.End);
    stored = now;
    return changed;
}

void InstallSpotlight()
{
    // PaintSpotlight reads the stored range and does not compute it, so this hook or
    // SpotlightRangeChanged has to have filled it beforehand.
    ViewPaintServices.ComputeSpotlight = [](TDoc& doc) { GetSpotlightRange(doc, ViewOf(doc).SpotlightRange); };
    ViewPaintServices.PaintSpotlight = PaintSpotlight;
    ViewPaintServices.SpotlightWantsSecondPaint = TakeSpotlightRepaintWanted;
    ScrollServices.SpotlightRangeChanged = SpotlightRangeChanged;
}
