// Underlines, squiggles, tabs and formatting marks of a painted line.
#include <algorithm>
#include <cstring>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/TabStops.h"
#include "foundation/Colors.h"
#include "foundation/Imaging.h"
#include "foundation/ServiceBitmap.h"
#include "foundation/Units.h"
#include "layout/CollapsedHeadings.h"
#include "layout/Line.h"
#include "layout/ListLabels.h"
#include "layout/LineDeps.h"
#include "layout/PaintLine.h"
#include "layout/PaintLineInternal.h"
#include "layout/ParLines.h"
#include "layout/ViewState.h"
#include "platform/DC.h"
#include "platform/Font.h"

namespace {

// The floor of 1 matters beyond looks: DashH advances by this amount, so a width of 0 would keep
// its loop from ever ending.
int32_t U() { return std::max<int32_t>(1, ScreenUnits.LineWidth); }

// Percentages in tenths of a percent of h, rounded.
int32_t Pct(int32_t h, int32_t tenths) { return MulDiv(h, tenths, 1000); }

// Empty or inverted rectangles are dropped here, so callers can clip with min and max and pass the
// result on without testing it.
void FillRectOn(HDC dc, int32_t l, int32_t t, int32_t r, int32_t b, COLORREF c)
{
    if (r > l && b > t)
        FillRectColor(dc, RECT{l, t, r, b}, c);
}

// A dashed horizontal line of one of the five dash patterns.
void DashH(HDC dc, int32_t x1, int32_t x2, int32_t y, COLORREF c, int style)
{
    // The clamp keeps an out-of-range style inside the table: -1 draws pattern 0 and 9 draws
    // pattern 4.
    const TDashPattern& pat = DashPatterns[std::clamp(style, 0, 4)];
    const int u = U();
    // i counts cells, not pixels, and starts at 0 on each call, so the dashes begin at x1 instead
    // of lining up with neighbouring lines as DrawPatternBand does. The last cell is cut off at
    // x2.
    for (int32_t x = x1, i = 0; x < x2; x += u, ++i)
        if (pat.Cells[i % pat.Length])
            FillRectOn(dc, x, y, std::min(x + u, x2), y + u, c);
}

// On-off pattern of an underline band: lengths of alternating on and off
// stretches, anchored to the document's horizontal origin.
void DrawPatternBand(HDC dc, int32_t x1, int32_t x2, int32_t top, int32_t height, COLORREF c,
                     const std::vector<int32_t>& pattern, int32_t origin)
{
    int32_t period = 0;
    for (int32_t v : pattern)
        period += v;
    // An empty pattern has no period to take a remainder by, so the band becomes one solid bar.
    if (period <= 0) {
        FillRectOn(dc, x1, top, x2, top + height, c);
        return;
    }
    // The phase is how far x1 lies inside a period. With {7, 2}, x1 = 20 and origin 0 it is 20 % 9
    // = 2, so drawing starts at 18 and the first dash, 18 to 25, is clipped to 20 to 25. The next
    // one starts at 27. C++ remainders keep the sign of the dividend, hence the correction below
    // for negative sums.
    int32_t phase = (x1 + origin) % period;
    if (phase < 0)
        phase += period;
    int32_t x = x1 - phase;
    while (x < x2) {
        for (size_t i = 0; i < pattern.size() && x < x2; ++i) {
            if (i % 2 == 0)
                FillRectOn(dc, std::max(x, x1), top, std::min(x + pattern[i], x2), top + height, c);
            x += pattern[i];
        }
    }
}

// Tells whether b can be drawn in one stroke with a. They must touch, and agree in style and in
// both colors; the text color counts because an automatic underline color is worked out from the
// format.
bool SameUnderlineRun(const TUnderlineSegment& a, const TUnderlineSegment& b)
{
    if (b.Start != a.End)
        return false;
    const int32_t* fa = a.Format;
    const int32_t* fb = b.Format;
    if (fa[cpUnderline] != fb[cpUnderline] || fa[cpUnderlineColor] != fb[cpUnderlineColor] ||
        fa[cpColor] != fb[cpColor])
        return false;
    if ((fa[cpVertScript] == 2) != (fb[cpVertScript] == 2))
        return false;
    const int32_t oa = fa[cpVertOffset] == PropUndefined ? 0 : fa[cpVertOffset];
    const int32_t ob = fb[cpVertOffset] == PropUndefined ? 0 : fb[cpVertOffset];
    // Offsets of zero or less share one line whatever their values, while positive ones must be
    // equal: -6 and 0 join, 6 and 6 join, 6 and 0 do not.
    return (oa <= 0 && ob <= 0) || (oa == ob && oa > 0);
}

} // namespace

// ---- underlines -------------------------------------------------------------------------------

void TLinePainter::QueueUnderline(int32_t start, int32_t end)
{
    // On the paragraph's last line the underline stops before the paragraph mark. With Par.Length
    // 10, Line.First 6 and Line.Count 4, an end of 4 becomes 3. A segment holding just the mark
    // turns empty and is dropped by the test below.
    const bool lastLine = Line.First + Line.Count >= Par.Length;
    if (lastLine && !(Par.Flags & pfLabel) && end >= Line.Count && Text[Par.Length - 1] == chParMark)
        end = std::min(end, Par.Length - 1 - Line.First);
    if (end <= start)
        return;
    TUnderlineSegment s;
    s.Start = start;
    s.End = end;
    // SelectFont is called here only to read the metrics, so the flag is put back afterwards and
    // queueing leaves it as the caller had it.
    const bool dirty = FontDirty;
    s.RunTop = RunTop();
    SelectFont(false);
    FontDirty = dirty;
    s.Ascent = int16_t(Font.Ascent);
    s.Descent = int16_t(Font.Descent);
    // The segment carries its own copy because Format is working state that other methods
    // overwrite, and drawing happens later, in DrawQueuedUnderlines.
    std::memcpy(s.Format, Format, sizeof s.Format);
    Underlines.push_back(s);
}

// Joins neighbouring segments into runs, picks colors and effects for each run and hands the
// strokes to DrawUnderline. Only segments next to each other in the queue are compared, so they
// must have been queued in text order to join.
void TLinePainter::DrawQueuedUnderlines()
{
    const size_t n = Underlines.size();
    for (size_t i = 0; i < n;) {
        TUnderlineSegment merged = Underlines[i];
        bool bold = PropSet(merged.Format[cpBold]);
        size_t j = i + 1;
        // The next segment is compared with the last one taken in, since merged keeps the format
        // of the first.
        TUnderlineSegment last = merged;
        while (j < n && SameUnderlineRun(last, Underlines[j])) {
            const TUnderlineSegment& b = Underlines[j];
            // The run counts as bold only if every piece is bold; one regular piece gives the
            // whole line the regular thickness.
            bold = bold && PropSet(b.Format[cpBold]);
            // The piece with the largest ascent sets the position and size for the whole run, so
            // the line stays level across font sizes. Ascents of 12, 20 and 16 use the top, ascent
            // and descent of the 20 piece; on a tie the earlier piece stays.
            if (b.Ascent > merged.Ascent) {
                merged.RunTop = b.RunTop;
                merged.Ascent = b.Ascent;
                merged.Descent = b.Descent;
            }
            merged.End = b.End;
            last = b;
            ++j;
        }
        merged.Format[cpBold] = bold ? 1 : 0;
        const int32_t* f = merged.Format;
        int32_t colorValue = f[cpUnderlineColor];
        COLORREF color = colorValue == ColorAuto || colorValue == PropUndefined
                             ? AutoTextColor(f, Background, Dimmed)
                             : COLORREF(colorValue) & 0xFFFFFF;
        std::vector<std::pair<int32_t, int32_t>> stretches;
        if (f[cpUnderline] == ulWords) {
            // Words only: stretches of characters that are not spaces or controls.
            int32_t a = -1;
            // The loop runs one step past the last character so that a word reaching the end is
            // closed too. For "ab cd" from 0 to 5 it yields 0 to 2 and 3 to 5. The bound is tested
            // before Text is read, so the extra step reads no character.
            for (int32_t k = merged.Start; k <= merged.End; ++k) {
                const bool ink = k < merged.End && Text[Line.First + k] != 0x20 && Text[Line.First + k] >= 12;
                if (ink && a < 0)
                    a = k;
                else if (!ink && a >= 0) {
                    stretches.push_back({a, k});
                    a = -1;
                }
            }
            // The splitting has done the work of this style, so each stretch is now drawn as a
            // plain single line. This changes f as well, because f points into merged.Format.
            merged.Format[cpUnderline] = ulSingle;
        } else {
            stretches.push_back({merged.Start, merged.End});
        }
        const int32_t h = merged.Ascent + merged.Descent;
        for (const auto& [a, b] : stretches) {
            const int32_t x1 = CharX(a), x2 = CharX(b);
            if (PropSet(f[cpShadow])) {
                // The shadow lies 4 percent of the font height away, at least one pixel, plus one
                // more for outlined text: a height of 50 gives 2, or 3 with outline. It is drawn
                // first so the real line covers it where they overlap.
                const int32_t off = std::max<int32_t>(1, h * 4 / 100) + (PropSet(f[cpOutline]) ? 1 : 0);
                DrawUnderline(merged, x1 + off, x2 + off, off, 0xC0C0C0);
            }
            if (PropSet(f[cpEmboss]) || PropSet(f[cpEngrave])) {
                // A gray line stays in place and the colored one goes over it, moved up for emboss
                // and down for engrave. If both properties are set, emboss decides.
                DrawUnderline(merged, x1, x2, 0, 0x808080);
                const int32_t off = std::max<int32_t>(1, h * 2 / 100);
                DrawUnderline(merged, x1, x2, PropSet(f[cpEmboss]) ? -off : off, color);
            } else {
                DrawUnderline(merged, x1, x2, 0, color);
            }
        }
        i = j;
    }
    Underlines.clear();
}

// Draws one stretch of underline in the style of its format. Every distance scales with the ascent
// and has a pixel minimum, so that styles stay distinct at small sizes. With an ascent of 20 a
// thin band starts 2 pixels below y0 and is 1 pixel high, or 2 when bold.
void TLinePainter::DrawUnderline(const TUnderlineSegment& s, int32_t x1, int32_t x2, int32_t offset, COLORREF c)
{
    const int32_t H = s.Ascent;
    const int32_t* f = s.Format;
    const bool B = PropSet(f[cpBold]);
    // The effects do not add up; the largest shift wins. With an ascent of 50, shadow asks for 2
    // pixels, emboss for 1 and outline for 1, so the line moves down by 2.
    int32_t shift = 0;
    if (PropSet(f[cpShadow]))
        shift = Pct(H, 40);
    if (PropSet(f[cpEmboss]) || PropSet(f[cpEngrave]))
        shift = std::max(shift, Pct(H, 20));
    if (PropSet(f[cpOutline]))
        shift = std::max(shift, 1);
    const int32_t y0 = s.RunTop + offset + H + shift;
    // Patterns line up across runs, anchored to the document's origin;
    // while the typing effect runs each starts at its own left end.
    const int32_t origin = TypingEffectRuns(Doc) ? -x1 : Doc.View ? ViewOf(Doc).ScrollOrigin.X : 0;
    const int32_t dotted = std::max(2, Pct(H, 40));
    // With an ascent of 10 the minimums take over: dash 7 and gap 2, long dash 18 and gap 5. With
    // an ascent of 20 the percentages do: 12 and 3, then 26 and 7.
    const int32_t dash = std::max(7, Pct(H, 600)), dashGap = std::max(2, Pct(H, 150));
    const int32_t longDash = std::max(18, Pct(H, 1300)), longGap = std::max(5, Pct(H, 350));
    const int32_t A = std::max(2, Pct(H, 120));
    // Bands of the patterned styles.
    const int32_t thinTop = y0 + std::max(1, Pct(H, 120));
    const int32_t thinHeight = std::max(1, Pct(H, B ? 90 : 70));
    const int32_t thickTop = y0 + std::max(1, Pct(H, 70));
    const int32_t thickHeight = std::max(2, Pct(H, 120));
    auto wave = [&](int32_t y, int32_t length, int32_t thickness, int32_t amplitude) {
        // An odd length grows by one, 5 to 6, so that half a wave is a whole number of pixels.
        // This must come before the phase, which is taken modulo the final length.
        length += length % 2;
        // When origin is -x1 the sum is 0 and the wave begins at phase 0 at its own left end.
        int32_t phase = (x1 + origin) % length;
        if (phase < 0)
            phase += length;
        DrawWavyLine(DC, x1, x2, y, phase, length, amplitude, thickness, c);
    };
    switch (f[cpUnderline]) {
    case ulDouble: {
        const int32_t t = std::max(1, Pct(H, B ? 53 : 33));
        const int32_t top = y0 + std::max(1, Pct(H, 68));
        FillRectOn(DC, x1, top, x2, top + t, c);
        // The step is measured from top to top. With an ascent of 20 the lines are 1 pixel thick
        // at y0 + 1 and y0 + 4; the minimum step of 2 keeps a gap between them when the font is
        // tiny.
        const int32_t second = top + std::max(2, Pct(H, B ? 163 : 155));
        FillRectOn(DC, x1, second, x2, second + t, c);
        break;
    }
    case ulDotted: DrawPatternBand(DC, x1, x2, thinTop, thinHeight, c, {dotted, dotted}, origin); break;
    case ulThick: FillRectOn(DC, x1, thickTop, x2, thickTop + thickHeight, c); break;
    case ulDash: DrawPatternBand(DC, x1, x2, thinTop, thinHeight, c, {dash, dashGap}, origin); break;
    case ulDashDot: DrawPatternBand(DC, x1, x2, thinTop, thinHeight, c, {dash, A, A, A}, origin); break;
    case ulDashDotDot: DrawPatternBand(DC, x1, x2, thinTop, thinHeight, c, {dash, A, A, A, A, A}, origin); break;
    case ulWave:
        wave(y0 + Pct(H, 120), std::max(4, Pct(H, 180)), std::max(1, Pct(H, B ? 40 : 30)), std::max(1, Pct(H, 60)));
        break;
    case ulThickDotted: {
        const int32_t top = y0 + std::max(1, Pct(H, 80));
        DrawPatternBand(DC, x1, x2, top, std::max(2, Pct(H, B ? 130 : 110)), c, {dotted, dotted}, origin);
        break;
    }
    case ulThickDash: DrawPatternBand(DC, x1, x2, thickTop, thickHeight, c, {dash, dashGap}, origin); break;
    case ulThickDashDot: DrawPatternBand(DC, x1, x2, thickTop, thickHeight, c, {dash, A, A, A}, origin); break;
    case ulThickDashDotDot:
        DrawPatternBand(DC, x1, x2, thickTop, thickHeight, c, {dash, A, A, A, A, A}, origin);
        break;
    case ulHeavyWave:
        wave(y0 + Pct(H, 120), std::max(4, Pct(H, 180)), std::max(2, Pct(H, B ? 60 : 50)), std::max(1, Pct(H, 60)));
        break;
    case ulLongDash: DrawPatternBand(DC, x1, x2, thinTop, thinHeight, c, {longDash, longGap}, origin); break;
    case ulDoubleWave: {
        const int32_t first = y0 + Pct(H, 100);
        const int32_t t = std::max(1, Pct(H, B ? 40 : 30));
        wave(first, std::max(4, Pct(H, 200)), t, std::max(1, Pct(H, 40)));
        // Same start and same length give the same phase, so the second wave runs parallel to the
        // first.
        wave(first + std::max(2, Pct(H, 100)), std::max(4, Pct(H, 200)), t, std::max(1, Pct(H, 40)));
        break;
    }
    case ulThickLongDash:
        DrawPatternBand(DC, x1, x2, thickTop, thickHeight, c, {longDash, longGap}, origin);
        break;
    // Takes the single style, the words style after its conversion in DrawQueuedUnderlines, and
    // any value without a case of its own.
    default: {
        const int32_t top = y0 + std::max(1, Pct(H, 120));
        FillRectOn(DC, x1, top, x2, top + std::max(1, Pct(H, B ? 110 : 70)), c);
        break;
    }
    }
}

// ---- squiggles ----------------------------------------------------------------------------------

void TLinePainter::PaintSquiggles()
{
    if (!Par.SpellMarks)
        return;
    // SpellMarkCount holds more than the number of marks, so the count has to be masked out before
    // use.
    const int32_t count = int32_t(Par.SpellMarkCount & SpellMarkCountMask);
    const int32_t first = Line.First, last = Line.First + Line.Count;
    // Going backwards draws the mark with the lowest index last, which leaves it on top where
    // marks overlap.
    for (int32_t i = count - 1; i >= 0; --i) {
        const TSpellMark& mark = Par.SpellMarks[i];
        // Both ranges exclude their end, so a mark ending exactly where the line starts is
        // skipped.
        if (mark.Kind == SpellMarkKindMain || mark.Second <= first || mark.First >= last)
            continue;
        // The mark is cut to the line and made relative to it: on a line covering 40 to 80, a mark
        // from 35 to 50 is drawn from 0 to 10. The low 24 bits of Kind serve as the color.
        DrawSquiggle(std::max(mark.First, first) - first, std::min(mark.Second, last) - first,
                     COLORREF(mark.Kind) & 0xFFFFFF);
    }
}

// Draws the wave under characters a to b, counted from the line's start. The color is adjusted to
// the line's own background, or to the page color when Background is 0xFF000000.
void TLinePainter::DrawSquiggle(int32_t a, int32_t b, COLORREF color)
{
    if (ColorManager)
        color = EnsureContrastingColor(color, Background == 0xFF000000 ? ColorManager->Color(dcPageBackground)
                                                                       : Background);
    const int32_t P = SquigglePeriod();
    const int u = U();
    int32_t base;
    if (Line.Flags & lfDropCap) {
        // For a drop cap the wave is placed one period above the bottom of the line's height, not
        // at a baseline.
        base = TwipsToPixelsY(Doc, SpaceAbove(Line) + Line.Height) - P;
    } else if (Par.Flags & pfVertOffset) {
        // The offset of the marked text's own format.
        int32_t saved[CharPropCount];
        // Format is borrowed as scratch space for the replay below, so it and FontDirty are saved
        // here and restored once the baseline is known.
        std::memcpy(saved, Format, sizeof saved);
        const bool dirty = FontDirty;
        LoadFormat();
        const uint8_t* d = Par.Content.Data() + Line.ContentOffset;
        // Replays the line's content up to character a to find the format in force there. Text
        // takes two bytes per character; a property code changes Format without counting, while a
        // character code counts as one. Since the test is m <= a, codes standing directly before
        // character a are still applied.
        for (int32_t o = 0, m = 0; o < Line.ContentLength && m <= a;) {
            if (!TPar::IsCodeAt(d + o)) {
                ++m;
                o += 2;
                continue;
            }
            const uint8_t code = TPar::CodeOf(d + o);
            if (code < CharPropCount)
                Format[code] = TPar::ArgOf(d + o);
            else if (TPar::IsCharCode(code))
                ++m;
            o += InlineCodeSize;
        }
        base = BaselineOffset(Line, Format);
        std::memcpy(Format, saved, sizeof saved);
        FontDirty = dirty;
    } else {
        base = BaselineOffset(Line);
    }
    const int32_t x1 = CharX(a), x2 = CharX(b);
    for (int32_t x = x1; x < x2; ++x) {
        // The wave is measured from XB, not from x1, so separate marks on the same line keep to
        // one common wave.
        const int32_t y = Y + 2 * u + base + SquiggleOffset(x - XB, P);
        FillRectOn(DC, x, y, x + 1, y + u, color);
    }
}

// ---- tabs -----------------------------------------------------------------------------------------

void TLinePainter::DrawTab(int32_t m)
{
    const uint8_t kindLeader = ResolvedTabAt(Line, Line.First + m);
    // One byte holds both values: 0x31 means kind 1 with leader 3.
    const int kind = kindLeader & 0xF, leader = kindLeader >> 4;
    const int32_t x1 = CharX(m), x2 = CharX(m + 1);
    const int32_t top = RunTop();
    SelectFont(false);
    const int32_t a = Font.Ascent;
    if (ShowMarks && Screen) {
        int32_t L = ScaleByDpi(6);
        // The half length is made even so that the arrowhead, built in steps of two pixels, fits
        // on the shaft.
        L += L % 2;
        const int u = U();
        const int32_t cx = (x1 + x2) / 2, cy = top + a / 2;
        const COLORREF c = MarksColor();
        FillRectOn(DC, cx - L, cy, cx + L, cy + u, c);
        // Builds the arrowhead from shrinking columns. With L = 6 and u = 1 the first column is 5
        // pixels high at cx, the next 3 pixels high at cx + 2, and the shaft alone forms the tip.
        if (L > 3)
            for (int32_t n = L / 2 - 1, i = 0; n >= 1; --n, ++i)
                FillRectOn(DC, cx + 2 * i, cy - n, cx + 2 * i + 2, cy + n + u, c);
    }
    if (leader >= 1 && leader <= 6) {
        static const char16_t chars[7] = {0, u'.', u'-', u'_', 0x5C, 0xF2, u'b'};
        // Small caps are turned off while the leader is measured and drawn, then restored.
        // FontDirty is set at the end because the selected font no longer matches Format.
        const int32_t savedSmall = Format[cpSmallCaps];
        Format[cpSmallCaps] = 0;
        SelectFont(false);
        const char16_t ch = chars[leader];
        SIZE sz{};
        GetTextExtentPoint32W(DC, &ch, 1, &sz);
        const int32_t w = std::max<int32_t>(1, sz.cx);
        const int32_t cell = x2 - x1;
        int32_t count = cell / w;
        // The rest of the division goes to the left, so the last character ends at the tab's right
        // edge. A cell of 50 with characters 4 wide holds 12 and starts at 2.
        int32_t start = cell % w;
        if (leader == tlUnderline) {
            // The underline leader gets a fifth more characters, at least one, to leave no gap at
            // the end: 12 become 14. Even a tab narrower than one character gets a line this way.
            count += std::max(1, count * 20 / 100);
            start = 0;
        } else if (kind == tkCenter) {
            start /= 2;
        }
        if (count > 0) {
            std::u16string s(size_t(count), ch);
            std::vector<int> adv(size_t(count), w);
            if (leader == tlUnderline) {
                RECT clip{x1, top, x2, top + Font.Ascent + Font.Descent};
                SaveDC(DC);
                // The surplus characters would run into the text after the tab, so they are
                // clipped to the cell. The clip lasts only until RestoreDC.
                IntersectClipRect(DC, clip.left, clip.top, clip.right, clip.bottom);
                TextOutW(DC, x1 + start, top + Font.AscentShift, s.data(), count);
                RestoreDC(DC, -1);
            } else {
                // Explicit advances hold every character to the measured width, which is what the
                // count was based on.
                ExtTextOutW(DC, x1 + start, top + Font.AscentShift, 0, nullptr, s.data(), UINT(count), adv.data());
            }
        }
        Format[cpSmallCaps] = savedSmall;
        FontDirty = true;
    }
}

void TLinePainter::PaintBarTabs()
{
    // The paragraph's own table: the working one of effective stops has no bars.
    const int32_t index = GetParAttr(Par.Format, ppTabs);
    // Index 0 or below means there is no table to look at, and one past the end is ignored too.
    if (index <= 0 || index >= TabManager().Count())
        return;
    const TTabTable* t = TabManager().Table(index);
    if (!t)
        return;
    // The bar is 20 twips, or one point, wide and never thinner than a pixel.
    const int32_t w = std::max(1, TwipsToPixelsY(Doc, 20));
    for (int i = 0; i < t->Count(); ++i) {
        const uint32_t stop = t->Stop(i);
        if (TabKind(stop) != tkBar)
            continue;
        const int32_t x = XB + TwipsToPixelsX(Doc, TabPosition(stop));
        RECT r{x, Y, x + w, Y + PixelHeight};
        // Inverting keeps the bar visible on different backgrounds, but painting it twice over the
        // same pixels erases it.
        InvertRect(DC, &r);
    }
}

// ---- marks ------------------------------------------------------------------------------------------

void TLinePainter::DrawLineBreakMark(int32_t m)
{
    const int u = U();
    const int32_t top = RunTop();
    SelectFont(false);
    const int32_t cx = (CharX(m) + CharX(m + 1)) / 2;
    const int32_t w = Zoomed(11);
    const int32_t x = cx - w / 2;
    // The figure is 7u high and is centered within the ascent.
    const int32_t y = top + (Font.Ascent - 7 * u) / 2;
    const COLORREF c = MarksColor();
    // A shaft, two columns growing to the right that form a head pointing left, and a riser at the
    // right end make up the return arrow.
    FillRectOn(DC, x, y + 4 * u, x + 9 * u, y + 5 * u, c);
    FillRectOn(DC, x + u, y + 3 * u, x + 3 * u, y + 6 * u, c);
    FillRectOn(DC, x + 2 * u, y + 2 * u, x + 4 * u, y + 7 * u, c);
    FillRectOn(DC, x + 9 * u, y, x + 10 * u, y + 4 * u, c);
}

// Writes the label of a break with dashed lines on both sides. It selects a font of its own,
// bypassing SelectFont, and so leaves FontDirty set for whatever is drawn next.
void TLinePainter::DrawBreakLabel(int32_t m, int index)
{
    const char16_t* text = BreakLabelText(index);
    const int len = int(std::char_traits<char16_t>::length(text));
    LOGFONTW lf;
    lf.lfHeight = HalfPointsToFontHeight(Doc, 16);
    lf.lfWeight = FW_NORMAL;
    const char16_t face[] = u"Arial";
    std::memcpy(lf.lfFaceName, face, sizeof face);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(DC, font);
    SIZE sz{};
    GetTextExtentPoint32W(DC, text, len, &sz);
    TEXTMETRICW tm;
    GetTextMetricsW(DC, &tm);
    const int32_t x1 = CharX(m);
    // The box is as wide as the cell but leaves at least 15 pixels on each side of the text. A
    // text of 40 in a cell of 100 starts 30 pixels in; in a cell of 10 the box grows to 70 and the
    // text starts at 15.
    const int32_t boxWidth = std::max<int32_t>(CharX(m + 1) - x1, sz.cx + 30);
    const int32_t tx = x1 + (boxWidth - sz.cx) / 2;
    const int32_t baseline = Y + BaselineOffset(Line);
    const COLORREF c = MarksColor();
    const COLORREF savedColor = ::SetTextColor(DC, c);
    TextOutW(DC, tx, baseline - tm.tmAscent, text, len);
    ::SetTextColor(DC, savedColor);
    // The old font goes back first, because a font must not be deleted while it is selected into a
    // DC.
    SelectObject(DC, old);
    DeleteObject(font);
    FontDirty = true;
    if (boxWidth > sz.cx + 2) {
        const int u = U();
        const int32_t mid = baseline - tm.tmAscent + sz.cy / 2;
        auto lines = [&](int32_t a, int32_t b) {
            if (index == 0)
                DashH(DC, a, b, mid, c, 0);
            else if (index == 1)
                DashH(DC, a, b, mid, c, 1);
            else {
                // Other labels get a double line, one stroke above and one below the middle with a
                // gap of u between them.
                DashH(DC, a, b, mid - u, c, 1);
                DashH(DC, a, b, mid + u, c, 1);
            }
        };
        lines(x1, tx);
        lines(tx + sz.cx, x1 + boxWidth);
    }
}

// Draws a stem with an arm to the right at the top and a foot to the left at the bottom. The size
// comes from u and the font height, not from the cell, so the mark shows even if the cell has no
// width.
void TLinePainter::DrawOptionalHyphenMark(int32_t m)
{
    const int u = U();
    const int32_t top = RunTop();
    SelectFont(false);
    const int32_t cx = (CharX(m) + CharX(m + 1)) / 2;
    const int32_t y1 = top + 2 * u, y2 = top + Font.Ascent + Font.Descent - 2 * u;
    const COLORREF c = MarksColor();
    FillRectOn(DC, cx, y1, cx + u, y2, c);
    FillRectOn(DC, cx + u, y1, cx + 4 * u, y1 + u, c);
    FillRectOn(DC, cx - 3 * u, y2 - u, cx, y2, c);
}

void TLinePainter::DrawMarkerBracket(int32_t m, bool start, bool field, uint8_t flags)
{
    const int u = U();
    const RECT band = TextBandRect(Line, X, Y, m, m);
    const int32_t x = band.left;
    const int32_t top = band.top;
    // The height is a sixteenth of the line's ascent plus descent, but at least 2u + 1.
    const int32_t bottom = band.top + std::max<int32_t>(2 * u + 1, Zoomed((Line.Ascent + Line.Descent) / 16));
    // This flag overrides the other shapes: a plain red tick, 2u wide and centered on the
    // position, replaces the bracket.
    if (flags & 0x4) {
        COLORREF red = 0x0000FF;
        if (Background != 0xFF000000)
            red = EnsureContrastingColor(red, Background);
        FillRectOn(DC, x - u, top, x + u, bottom, red);
        return;
    }
    const COLORREF c = Dimmed ? TextColor : LinePaintOptions.BookmarkColor;
    if (field) {
        // A stepped bracket of 8u: ticks stepping down on each side, then a bottom line.
        const int32_t left = x - 4 * u;
        // The two rows of ticks close in on each other by u per step and meet at i = 3, where both
        // cover left + 3u to left + 5u.
        for (int i = 0; i < 4; ++i) {
            FillRectOn(DC, left + i * u, top + 2 * i * u, left + i * u + 2 * u, top + 2 * i * u + 2 * u, c);
            FillRectOn(DC, left + 6 * u - i * u, top + 2 * i * u, left + 8 * u - i * u, top + 2 * i * u + 2 * u, c);
        }
        FillRectOn(DC, left, bottom - u, left + 8 * u, bottom, c);
        return;
    }
    // The upright of both kinds ends at x + u / 2, and only the arms differ: to the right for a
    // start, to the left for an end. A start and an end at the same position therefore share one
    // upright.
    const int32_t left = start ? x + u / 2 - 2 * u : x + u / 2 - 5 * u;
    FillRectOn(DC, left, top, left + 5 * u, top + 2 * u, c);
    FillRectOn(DC, left, bottom - 2 * u, left + 5 * u, bottom, c);
    if (start)
        FillRectOn(DC, left, top, left + 2 * u, bottom, c);
    else
        FillRectOn(DC, left + 3 * u, top, left + 5 * u, bottom, c);
}

// Where the line's first ink starts: its list label when it shows one, else its text.
int32_t TLinePainter::LeadStart()
{
    int32_t start = XB + Zoomed(GetCharX(Line, 0));
    // The label's width counts only if its own paragraph has been laid out; otherwise the text
    // start is returned. With the text at 100 and a label 24 wide the result is 76.
    if (HasListLabel(Line) && Par.LabelPar->Lines && LineCount(*Par.LabelPar)) {
        TLine& label = *Par.LabelPar->Lines->Obj<TLine>(0);
        start -= Zoomed(GetCharX(label, label.Count) - GetCharX(label, 0));
    }
    return start;
}

// Paints a small square left of the first line when at least one of four paragraph properties is
// set.
void TLinePainter::PaintParagraphMarker()
{
    if (!LinePaintOptions.ShowParagraphMarker || Line.LineIndex != 0)
        return;
    auto set = [&](int p) { return PropSet(GetParAttr(Par.Format, p)); };
    if (!(set(ppKeepNext) || set(ppKeepTogether) || set(ppPageBreakBefore) || set(ppNoLineNumbers)))
        return;
    const int32_t s = std::max(1, TwipsToPixelsY(Doc, 60));
    // The square sits two of its sides left of the text, or of a label reaching further left, but
    // keeps a minimum distance from X. With s = 4 and Inset 30, a lead 12 left of XB gives 10;
    // with Inset 5 and no such lead the sum is -3 and the minimum of 2 applies.
    const int32_t x = X + std::max(std::max(2, s / 3), Inset + std::min(0, LeadStart() - XB) - 2 * s);
    const RECT band = TextBandRect(Line, X, Y, 0, 0);
    const int32_t y = (band.top + band.bottom - s) / 2;
    FillRectOn(DC, x, y, x + s, y + s, Dimmed ? COLORREF(0xC0C0C0) : LinePaintOptions.MarksColor);
}

// Paints the box beside a collapsible heading. A collapsed heading shows it permanently, an
// expanded one only while the mouse is over it, and nothing is shown while a header or footer is
// being edited.
void TLinePainter::PaintCollapseMarker()
{
    if (Line.LineIndex != 0 || (Par.Flags & pfLabel) || (Doc.View && ViewOf(Doc).EditedHeaderFooter))
        return;
    const int32_t index = Par.GetIndex();
    if (!LinePaintServices.CanCollapseHeading(Doc, index))
        return;
    const bool collapsed = PropSet(GetParAttr(Par.Format, ppCollapsed));
    const bool hovered = LinePaintServices.HeadingUnderMouse(Doc) == index;
    if (!collapsed && !hovered)
        return;
    const int32_t S = CollapseMarkerSide();
    const int32_t start = LeadStart();
    const RECT band = TextBandRect(Line, X, Y, 0, 0);
    // One side length stays free between box and lead: with S = 9 and a start of 100 the box
    // covers 82 to 91.
    const int32_t right = start - S, left = right - S;
    const int32_t top = (band.top + band.bottom - S) / 2, bottom = top + S;
    const COLORREF page = ColorManager ? ColorManager->Color(dcPageBackground) : COLORREF(0xFFFFFF);
    const COLORREF red = EnsureContrastingColor(0x0000FF, page);
    // The box is filled with the page color first, so the red is matched to that color and not to
    // the line's background.
    FillRectOn(DC, left, top, right, bottom, page);
    const int32_t mid = (top + bottom) / 2;
    FillRectOn(DC, left + 2, mid, right - 2, mid + 1, red);
    // The extra upright turns the minus into a plus.
    if (collapsed) {
        const int32_t cx = (left + right) / 2;
        FillRectOn(DC, cx, top + 2, cx + 1, bottom - 2, red);
    }
    FillRectOn(DC, left, top, right, top + 1, red);
    FillRectOn(DC, left, bottom - 1, right, bottom, red);
    FillRectOn(DC, left, top, left + 1, bottom, red);
    FillRectOn(DC, right - 1, top, right, bottom, red);
}

// Draws a footnote or endnote mark at character m. The frame belongs to the background pass and
// the glyphs to the text pass, so one call may do either or both.
void TLinePainter::DrawNoteReference(int32_t m)
{
    std::u16string mark = LineServices.NoteRefText(Par, Line.First + m);
    if (mark.empty())
        mark = u"?";
    const int32_t top = RunTop();
    SelectFont(false);
    if ((Mode & pmBackgrounds) && ShowMarks && Screen) {
        RECT r{CharX(m), top, CharX(m + 1), top + Font.Ascent + Font.Descent};
        DrawFocusRect(DC, &r);
    }
    if (!(Mode & pmText))
        return;
    // Symbol marks of several characters share the reference's cell one
    // pixel at a time; other marks advance by their own glyphs.
    const int32_t n = int32_t(mark.size());
    // The section is looked up only for marks of several characters, since a single one has
    // nothing to share.
    const TSection* section = n > 1 ? SectionOfParagraph(Doc, Par.GetIndex()) : nullptr;
    const bool share =
        section && (NoteIsEndnote ? section->Endnotes : section->Footnotes).NumberFormat == NoteSymbolFormat;
    const int32_t cell = CharX(m + 1) - CharX(m);
    XShift = 0;
    for (int32_t i = 0; i < n; ++i) {
        const char16_t ch = mark[size_t(i)];
        TextOutW(DC, CharX(m) + XShift, top + Font.AscentShift, &ch, 1);
        int32_t w;
        if (share) {
            // The first characters take the remainder, so the widths add up to the cell exactly:
            // 11 pixels for 3 characters are split 4, 4, 3.
            w = cell / n + (i < cell % n ? 1 : 0);
        } else {
            SIZE sz{};
            GetTextExtentPoint32W(DC, &ch, 1, &sz);
            w = sz.cx;
        }
        XShift += w;
    }
    // XShift belongs to the painter, so it must not keep the offset of this mark for later
    // drawing.
    XShift = 0;
}
