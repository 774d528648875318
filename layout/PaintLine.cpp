/*
 * Paints one laid-out line of a paragraph into a device context, in passes chosen by the mode
 * bits: backgrounds, text and overlays. PaintLine builds a TLinePainter; its Paint sets up
 * colours, geometry and the starting format, and Walk then steps through the line's codes and
 * characters, gathering characters of one format into runs that FlushRun draws. Format, RunStart,
 * RunLength and FontDirty are shared by these steps, so a pending run must be flushed before a
 * format value it depends on changes. Underlines are queued during the walk and drawn after it.
 */
#include "layout/PaintLine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "document/Borders.h"
#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Formats.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Pools.h"
#include "document/Selection.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TabStops.h"
#include "document/TableRows.h"
#include "foundation/Colors.h"
#include "foundation/Imaging.h"
#include "foundation/ServiceBitmap.h"
#include "foundation/Units.h"
#include "layout/Box.h"
#include "layout/Line.h"
#include "layout/ListLabels.h"
#include "layout/LineDeps.h"
#include "layout/LineInternal.h"
#include "layout/Measure.h"
#include "layout/PaintBox.h"
#include "layout/PaintFont.h"
#include "layout/PaintLineInternal.h"
#include "layout/PaintView.h"
#include "layout/ParLines.h"
#include "layout/ViewState.h"
#include "platform/DC.h"
#include "platform/Region.h"

TLinePaintOptions LinePaintOptions;
TLinePaintServices LinePaintServices;

namespace {

} // namespace

// ---- colours and geometry -------------------------------------------------------------------

COLORREF AutoTextColor(const int32_t* format, COLORREF background, bool dimmed)
{
    // Dimming wins over an explicit text colour: the result is the light grey whatever the format
    // says, mapped to the palette when there is a colour manager.
    if (dimmed)
        return ColorManager ? ColorManager->MapToScheme(0xC0C0C0) : COLORREF(0xC0C0C0);
    const int32_t c = format[cpColor];
    // An explicit colour is returned as it is, even on a similar background; only automatic text
    // is adjusted for contrast.
    if (c != ColorAuto && c != PropUndefined)
        return COLORREF(c) & 0xFFFFFF;
    // 0xFF000000 stands for "no background". A colour masked to 24 bits can't take that value, so
    // a black background (0) still gets contrasting text.
    if (background != 0xFF000000)
        return EnsureContrastingColor(PaletteColor(dcAutoText, 0), background);
    return PaletteColor(dcAutoText, 0);
}

// Gives the sign that stands for a stored character when marks are shown. A character without a
// sign of its own comes back unchanged, so callers may pass any character.
char16_t MarkDisplayChar(char16_t c, bool spacesAsDots)
{
    switch (c) {
    case 0x02: return 0x00B6;
    // PaintSpecial passes 4 for a cell end and 5 for a row end; both show the same sign.
    case 0x04:
    case 0x05: return 0x00A4;
    case 0x0B:
    case 0x00A0: return 0x00B0;
    case 0x0C:
    case 0x0F: return u'-';
    case 0x20: return spacesAsDots ? 0x00B7 : 0x20;
    default: return c;
    }
}

const char16_t* BreakLabelText(int index)
{
    // The order is fixed by PaintSpecial: 0 is the page break, 1 the column break, and sections
    // use 2 plus their break kind.
    static const char16_t* const texts[] = {u"Page Break",
                                           u"Column Break",
                                           u"Section Break (Continuous)",
                                           u"Section Break (Next Page)",
                                           u"Section Break (Even Page)",
                                           u"Section Break (Odd Page)"};
    // An index outside 0 to 5 falls back to the first text instead of reading past the table.
    return index >= 0 && index < 6 ? texts[index] : texts[0];
}

// Rounds the scaled length up to a multiple of 4, so that SquiggleOffset can halve and quarter it
// without a remainder. A scaled value of 6 gives (6 + 3) / 4 * 4 = 8, while 4 stays 4.
int32_t SquigglePeriod()
{
    const int p = ScaleByDpi(4);
    return std::max(4, (p + 3) / 4 * 4);
}

// A triangle wave as high as a quarter period on either side of zero. With a period of 8, the
// positions 0 to 7 give 0, -1, -2, -1, 0, 1, 2, 1.
int32_t SquiggleOffset(int32_t h, int32_t period)
{
    const int32_t half = period / 2, quarter = period / 4;
    h %= period;
    // The remainder keeps the sign of h, so a negative position is moved into the period: -1 with
    // a period of 8 becomes 7, and the wave runs on unbroken across zero.
    if (h < 0)
        h += period;
    const int32_t t = std::abs(h % half - quarter) - quarter;
    return h < half ? t : -t;
}

// The painter knows the paragraph's dimming already.
static bool SpellMarksReady(TLine& line, bool dimmed)
{
    TPar& par = *line.Paragraph;
    // List labels and line numbers stand outside the document's paragraphs:
    // nothing of them is checked.
    if (par.Flags & pfLabel)
        return false;
    TDoc& doc = *par.Doc;
    const bool running = LinePaintServices.SpellcheckRunning();
    // A running spelling check shows its marks even when background checking is off, but the
    // underlining option must be on in either case.
    if (!(LinePaintOptions.BackgroundSpellcheck || running) || !LinePaintOptions.UnderlineMisspellings)
        return false;
    if (LinePaintServices.SpellcheckState(doc) == 1 ||
        (doc.View && ViewOf(doc).PrintPreview) || dimmed)
        return false;
    const int32_t from = line.First, to = line.First + line.Count;
    // Checking happens on demand during the paint, and just for this line's characters, unless a
    // spelling check is running already.
    if (!running && !par.IsRangeSpellChecked(from, to))
        LinePaintServices.CheckSpelling(doc, par, from, to);
    // Read after the check above, so that marks made by it are compared with the current
    // generation. Marks stamped with another generation count as stale and aren't shown.
    const int32_t generation = DocServices.SpellCheckState().Generation;
    // SpellMarkCount holds more than the count, so it is masked before the test for zero.
    return par.SpellStamp == generation && par.SpellMarks && (par.SpellMarkCount & SpellMarkCountMask) != 0;
}

// For callers that don't know the dimming yet. The line must have a paragraph with a document.
bool SpellMarksReady(TLine& line) { return SpellMarksReady(line, IsParagraphDimmed(*line.Paragraph->Doc, *line.Paragraph)); }

bool IsParagraphDimmed(TDoc& doc, TPar& par) { return LinePaintServices.IsParagraphDimmed(doc, par); }

// Appends to out without clearing it. A paragraph index out of range or an empty part adds
// nothing.
void FieldsOnParagraphPart(TDoc& doc, int32_t par, int32_t first, int32_t last, std::vector<TField*>& out)
{
    if (par < 0 || par >= doc.ParCount() || last <= first)
        return;
    TDocRange range{};
    SetDocRange(par, first, par, last, range);
    TList found;
    CollectFieldsInRange(doc, nullptr, range, found, 255, mkField);
    for (int i = 0; i < found.Count(); ++i)
        out.push_back(found.Obj<TField>(i));
}

bool SelectedPictureAt(TDoc& doc, int32_t par, int32_t charIndex)
{
    if (!IsPictureSelected(doc))
        return false;
    // Only the start of the first range is compared, since a selected picture is identified by its
    // paragraph and character position.
    const TDocPos& start = SelectionOf(doc).GetRange(0).Start;
    return start.Par == par && start.Offset == charIndex;
}

bool ListSelectionTakesLabels(TDoc& doc) { return doc.Flag(dfParSelectionMode); }

bool IsInactiveStoryParagraph(TDoc& doc, TPar& par)
{
    if (!LinePaintOptions.DimInactiveStory || doc.Flag(dfPaintsToDevice) || !doc.View || ViewOf(doc).PrintPreview)
        return false;
    // A list label or line number follows the paragraph that owns it.
    TPar& owner = (par.Flags & pfLabel) && par.LabelPar ? *par.LabelPar : par;
    // A label without an owner, or one owned by another label, can't be placed in a story and
    // stays undimmed.
    if (owner.Flags & pfLabel)
        return false;
    const bool inHeaders = doc.StoryOfParagraph(owner.GetIndex()) == stHeaders;
    // Exactly one of the two stories is inactive. With no header or footer being edited, a header
    // paragraph gives true != false and is dimmed, while a body paragraph gives false != false and
    // isn't; during header editing it is the other way round.
    return inHeaders != (ViewOf(doc).EditedHeaderFooter != nullptr);
}

// ---- the painter -------------------------------------------------------------------------------

TLinePainter::TLinePainter(TLine& line, HDC dc, int32_t x, uint32_t mode, int32_t y)
    : Line(line), Par(*line.Paragraph), Doc(*line.Paragraph->Doc), DC(dc), X(x), Y(y), Mode(mode)
{
}

int32_t TLinePainter::Zoomed(int32_t v) const { return ScaleByZoom(Doc, v); }

// Device position of the left edge of character k; k may equal Line.Count for the line's end. The
// whole distance is zoomed at once, so rounding errors don't add up along the line.
int32_t TLinePainter::CharX(int32_t k) const { return XB + Zoomed(GetCharX(Line, k)); }

// Size in half-points after the reductions for small capitals and for raised or lowered text. From
// 24 half-points, small capitals give 19, script text 16, and both together 12, as 52 % is 80 % of
// 65 %.
int32_t PaintFontSize(const int32_t* format, bool smallReduced)
{
    int32_t size = format[cpSize];
    // A missing or impossible size is taken as 24 half-points, which is 12 points.
    if (size == PropUndefined || size <= 0)
        size = 24;
    const bool small = PropSet(format[cpSmallCaps]) && smallReduced;
    const bool script = format[cpVertScript] == 1 || format[cpVertScript] == 2;
    if (small && script)
        return MulDiv(size, 52, 100);
    if (small)
        return MulDiv(size, 80, 100);
    if (script)
        return MulDiv(size, 65, 100);
    return size;
}

// Pixels from the run's top up from the baseline. It selects the measured font into dc, so a
// caller that goes on drawing must select its own font again.
int32_t RunRiseAboveBaseline(TDoc& doc, const int32_t* format, HDC dc)
{
    // From the unreduced ascent: small capitals take the script font's size
    // before their own reduction, which DrawRunAt makes good per sub-run.
    TPaintFontMetrics m;
    SelectPaintFont(format, HalfPointsToFontHeight(doc, PaintFontSize(format, false)), dc, m);
    // The script font has 65 % of the full size, so this recovers the full ascent: 13 becomes 20.
    // The small letters thus start at the top of the full-size ones.
    if (format[cpVertScript] == 1)
        return m.Ascent * 100 / 65;
    // Places the bottom of lowered text at the full-size descent. With a line height of 17 and a
    // descent of 4, the rise is 17 - 6 = 11, which leaves 6 pixels below the baseline.
    if (format[cpVertScript] == 2)
        return m.LineHeight - m.Descent * 100 / 65;
    return m.Ascent;
}

int32_t TLinePainter::FontSizeFor(bool smallReduced) const { return PaintFontSize(Format, smallReduced); }

// Selects the font that Format describes and fills Font with its metrics. Code that changes a font
// property in Format, or puts another font into DC, must set FontDirty so that this runs again
// before text is drawn.
void TLinePainter::SelectFont(bool smallReduced)
{
    SelectPaintFont(Format, HalfPointsToFontHeight(Doc, FontSizeFor(smallReduced)), DC, Font);
    FontDirty = false;
}

int32_t TLinePainter::RunTop()
{
    // BaselineOffset leads down from the line's top to the baseline, and the rise leads back up
    // from there to the run's top.
    const int32_t top = Y + BaselineOffset(Line, Format) - RunRiseAboveBaseline(Doc, Format, DC);
    // Measuring the rise left the unreduced font in DC, which may differ from the one the run
    // needs.
    FontDirty = true;
    return top;
}

// Resets Format to the character format at the line's start. Codes within the line then change it
// step by step, so after Walk it no longer describes the start.
void TLinePainter::LoadFormat()
{
    TCharFormat f;
    GetPooledCharFormat(&Doc, f, Line.FormatIndex);
    std::memcpy(Format, f.P, sizeof Format);
    FontDirty = true;
}

// Keeps TextColor and the DC in step. Code that calls the global SetTextColor for a passing colour
// has to put TextColor back into the DC itself.
void TLinePainter::SetTextColor(COLORREF c)
{
    TextColor = c;
    ::SetTextColor(DC, c);
}

void TLinePainter::Fill(const RECT& r, COLORREF c)
{
    // Empty and reversed rectangles are dropped, so callers can pass clipped results without
    // testing them.
    if (r.right > r.left && r.bottom > r.top)
        FillRectColor(DC, r, c);
}

// Draws text at (x, top) with the given advances.
void TLinePainter::Output(int32_t x, int32_t top, const char16_t* s, int n, const int* dx)
{
    if (n <= 0)
        return;
    // AscentShift is added here, so the tops handed in must not contain it. The given advances
    // place the glyphs where the layout wants them, not where the font's own widths would.
    ExtTextOutW(DC, x, top + Font.AscentShift, 0, nullptr, s, UINT(n), dx);
}

// Draws the pending run moved by dx and dy and leaves it pending, so that FlushRun can draw it
// several times for one effect. SameColor keeps the colour the DC already has, which may be the
// marks colour set by DrawAlone.
void TLinePainter::DrawRunAt(int32_t dx, int32_t dy, COLORREF color)
{
    const int32_t n = RunLength;
    if (n <= 0)
        return;
    const COLORREF saved = TextColor;
    if (color != SameColor)
        ::SetTextColor(DC, color);
    // Works on a copy, since the replacements below must not reach the paragraph's text.
    std::u16string s(Text + Line.First + RunStart, size_t(n));
    // Control characters and no-break spaces are drawn as blanks; the string keeps its length, so
    // the advances still fit character by character.
    for (char16_t& c : s)
        if (c < 0x20 || c == 0x00A0)
            c = u' ';
    // Set by DrawAlone for runs of one character: the sign to show in place of the stored one.
    if (LoneChar)
        s[0] = LoneChar;
    // The character being typed is left blank but keeps its advance, so its neighbours don't move.
    if (TypingBlank >= 0 && TypingBlank < n)
        s[size_t(TypingBlank)] = u' ';
    const bool small = PropSet(Format[cpSmallCaps]);
    const bool caps = small || PropSet(Format[cpAllCaps]);
    // Kept beside s because small capitals compare the two: where they differ, the letter was
    // lower case and is drawn reduced.
    std::u16string upper = s;
    if (caps)
        for (char16_t& c : upper)
            c = CapsChar(c, Format[cpLanguage]);
    std::vector<int> adv(size_t(n), 0);
    if (DirectWriteText && HasTextFormat()) {
        // Every character ends at its layout position at the zoom.
        for (int32_t i = 0; i < n; ++i)
            adv[size_t(i)] = CharX(RunStart + i + 1) - CharX(RunStart + i);
    } else {
        // The width of character 0 stands in the cache's second entry, hence the step of one.
        // Without a cache, or past the paragraph's end, the advance is 0.
        const int32_t* cache = Par.WidthCache ? Par.WidthCache.get() + 1 : nullptr;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t ci = Line.First + RunStart + i;
            adv[size_t(i)] = cache && ci < Par.Length ? cache[ci] : 0;
        }
    }
    const int32_t top = RunTopY + dy;
    if (small) {
        // Sub-runs of lower-case letters at 80 %, the rest at full size.
        int32_t i = 0;
        while (i < n) {
            // For "Ab1c" the capitals are "AB1C", which differ at b and c. That makes four
            // sub-runs: A at full size, b reduced, 1 at full size, c reduced.
            const bool lower = upper[size_t(i)] != s[size_t(i)];
            int32_t j = i + 1;
            while (j < n && (upper[size_t(j)] != s[size_t(j)]) == lower)
                ++j;
            SelectFont(lower);
            int32_t subTop = top;
            if (lower) {
                // Same baseline as the full-size letters.
                TPaintFontMetrics reduced = Font;
                TPaintFontMetrics full;
                // Small capitals are switched off while the full-size font is measured, since
                // Format itself goes to the font manager. Measuring leaves that font in DC, so the
                // reduced one is selected again before the output.
                Format[cpSmallCaps] = 0;
                SelectPaintFont(Format, HalfPointsToFontHeight(Doc, FontSizeFor(false)), DC, full);
                Format[cpSmallCaps] = 1;
                SelectFont(true);
                // The smaller ascent would lift the baseline, so the sub-run moves down by the
                // difference: ascents of 20 and 16 move it 4 pixels.
                subTop += full.Ascent - reduced.Ascent;
            }
            Output(CharX(RunStart + i) + dx, subTop, upper.data() + i, j - i, adv.data() + i);
            i = j;
        }
        // The last sub-run may have left the reduced font selected.
        FontDirty = true;
    } else {
        if (FontDirty)
            SelectFont(false);
        Output(CharX(RunStart) + dx, top, (caps ? upper : s).data(), n, adv.data());
    }
    // The hyphen of a divided word isn't part of the text. It is drawn with its right edge at the
    // line's end: with the end at 300 and a hyphen 5 pixels wide, it starts at 295.
    if ((Line.Flags & lfHyphenated) && RunStart + n >= Line.Count) {
        SIZE hs{};
        GetTextExtentPoint32W(DC, u"-", 1, &hs);
        TextOutW(DC, CharX(Line.Count) + dx - hs.cx, top + Font.AscentShift, u"-", 1);
    }
    // TextColor itself never changed here, so putting the saved value back brings the DC in step
    // with it again.
    if (color != SameColor)
        ::SetTextColor(DC, saved);
}

// A run of the second text path has a text format unless it is scaled horizontally.
bool TLinePainter::HasTextFormat() const
{
    const int32_t scale = Format[cpScale];
    // An undefined scale and a scale of 0 both count as unscaled, like 100.
    return scale == PropUndefined || scale == 0 || scale == 100;
}

// Draws the pending run as far as the mode asks for it, then moves RunStart behind it. With
// nothing pending it returns at once and leaves SymbolPending alone, so the codes between a SYMBOL
// field's start and its character don't end the borrowed font too early.
void TLinePainter::FlushRun()
{
    const int32_t n = RunLength;
    if (n <= 0)
        return;
    // Found once and before the font is selected, because RunTop puts a different font into DC.
    // DrawRunAt takes this top for each effect.
    RunTopY = RunTop();
    SelectFont(PropSet(Format[cpSmallCaps]) && !PropSet(Format[cpSmallCaps]));
    // Queued in any mode; the drawing waits for the overlays pass, where Paint draws the queue
    // after the walk.
    if (PropSet(Format[cpUnderline]))
        QueueUnderline(RunStart, RunStart + n);
    // The second text path draws runs with a text format in the text pass
    // and leaves the others to GDI in the overlays pass.
    const bool drawText = DirectWriteText ? (HasTextFormat() ? (Mode & pmText) != 0 : (Mode & pmOverlays) != 0)
                                          : (Mode & pmText) != 0;
    // Reset for each run, as the blank position counts from the run's start.
    TypingBlank = -1;
    if (drawText && (Mode & pmText))
        if (TTypingEffect* e = LinePaintServices.TypingEffectOf(Doc);
            e && (e->State == 2 || e->State == 3) && e->Par == &Par && e->Char >= Line.First + RunStart &&
            e->Char < Line.First + RunStart + n) {
            // The typed character is left out; the effect draws it.
            TypingBlank = e->Char - Line.First - RunStart;
            // State 2 means that the effect still lacks its data. The run's format, colour and
            // place are handed over once, and state 3 keeps later paints from overwriting them.
            if (e->State == 2) {
                const int32_t k = e->Char - Line.First;
                std::copy(std::begin(Format), std::end(Format), e->Format);
                e->TextColor = TextColor;
                const int32_t w = CharX(k + 1) - CharX(k);
                const int32_t h = std::max<int32_t>(1, Font.LineHeight);
                e->Cell = RECT{CharX(k), RunTopY, CharX(k) + w, RunTopY + h};
                // Room around the character for the effect to move in. A cell 8 wide and 16 high
                // at (100, 200) gives left 76, top 8, right 196 and bottom 440.
                e->Grown = RECT{e->Cell.left - 3 * w, e->Cell.top - 12 * h, e->Cell.left + 12 * w, e->Cell.top + 15 * h};
                e->State = 3;
            }
        }
    if (drawText) {
        const int32_t lh = std::max<int32_t>(1, Font.Ascent + Font.Descent);
        if (PropSet(Format[cpShadow])) {
            // Four percent of the font's height, at least one pixel, and one more to clear an
            // outline: a height of 50 gives 2, or 3 with an outline. The shadow is drawn first so
            // that the text covers it.
            const int32_t off = std::max<int32_t>(1, lh * 4 / 100) + (PropSet(Format[cpOutline]) ? 1 : 0);
            DrawRunAt(off, off, 0xC0C0C0);
        }
        if (PropSet(Format[cpOutline])) {
            static const int offs[8][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};
            // Eight copies, each a pixel off in another direction, and then one in the page colour
            // on top, leave a contour one pixel wide in the text colour.
            for (const auto& o : offs)
                DrawRunAt(o[0], o[1], TextColor);
            DrawRunAt(0, 0, PaletteColor(dcPageBackground, 0xFFFFFF));
        } else if (PropSet(Format[cpEmboss]) || PropSet(Format[cpEngrave])) {
            const int32_t off = std::max<int32_t>(1, lh * 2 / 100);
            DrawRunAt(0, 0, 0x808080);
            // The grey copy stays in place and the text lies over it, shifted up and left for
            // embossing, down and right for engraving. A height of 100 gives a shift of 2 pixels.
            const int32_t d = PropSet(Format[cpEmboss]) ? -off : off;
            DrawRunAt(d, d, TextColor);
        } else {
            DrawRunAt(0, 0, SameColor);
        }
    }
    if ((Mode & pmOverlays) && (PropSet(Format[cpStrike]) || PropSet(Format[cpDoubleStrike]))) {
        int32_t end = RunStart + n;
        // The bar must not run through the paragraph mark. For a line starting at 10 with 6
        // characters in a paragraph of 16, the end drops from 6 to 16 - 1 - 10 = 5.
        if (end >= Line.Count && Line.First + Line.Count >= Par.Length && Text[Par.Length - 1] == chParMark)
            end = std::min(end, Par.Length - 1 - Line.First);
        COLORREF c = TextColor;
        if ((c & 0xFFFFFF) == 0xFFFFFF && (PropSet(Format[cpEmboss]) || PropSet(Format[cpEngrave])))
            c = AutoTextColor(Format, Background, false);
        // Small capitals leave the last sub-run's font selected; the bar
        // follows the run's full-size font.
        if (FontDirty)
            SelectFont(false);
        const bool dbl = PropSet(Format[cpDoubleStrike]);
        const int32_t a = Font.Ascent;
        // The bar's place and thickness follow the ascent. With an ascent of 20, a single bar lies
        // 14 pixels below the run's top and is 1 thick; a double one takes rows 12 and 14, with a
        // gap of one bar's thickness.
        const int32_t top = RunTopY + a * (dbl ? 60 : 70) / 100;
        const int32_t t = std::max<int32_t>(1, a * 7 / 100);
        const int32_t x1 = CharX(RunStart), x2 = CharX(end);
        Fill(RECT{x1, top, x2, top + t}, c);
        if (dbl)
            Fill(RECT{x1, top + 2 * t, x2, top + 3 * t}, c);
    }
    RunStart += n;
    RunLength = 0;
    // The field's font served this run only, so the text's own font returns here.
    if (SymbolPending) {
        Format[cpFont] = SavedFont;
        SymbolPending = false;
        FontDirty = true;
    }
}

// Draws a character on its own, without the underline, strike-through and effects that a run would
// get. The pending run's range isn't touched, but RunTopY is overwritten.
void TLinePainter::DrawSingleChar(int32_t k, char16_t c, COLORREF color)
{
    if (FontDirty)
        SelectFont(false);
    RunTopY = RunTop();
    // Needed even if the font was valid before, as RunTop has just selected another.
    SelectFont(false);
    const int32_t* cache = Par.WidthCache ? Par.WidthCache.get() + 1 : nullptr;
    int adv = cache && Line.First + k < Par.Length ? cache[Line.First + k] : 0;
    const COLORREF saved = TextColor;
    ::SetTextColor(DC, color);
    Output(CharX(k), RunTopY, &c, 1, &adv);
    ::SetTextColor(DC, saved);
}

void TLinePainter::DrawMarkChar(int32_t k, char16_t display)
{
    // A face without the mark (or a symbol face) borrows the Normal style's.
    const int32_t font = Format[cpFont];
    const bool borrow = PaintFontIsSymbol(font) || !PaintFontHasChar(font, display);
    if (borrow) {
        // SelectFont reads the face from Format, so the loan is made there and taken back after
        // the drawing. FontDirty is set both times, or the DC would keep the wrong face.
        Format[cpFont] = DefaultCharFormat[cpFont];
        FontDirty = true;
    }
    DrawSingleChar(k, display, MarksColor());
    if (borrow) {
        Format[cpFont] = font;
        FontDirty = true;
    }
}

// One character drawn as a run of its own showing another, so that it keeps
// the underline, strike-through and effects of the text around it; a mark
// comes in the marks colour and borrows a face that has it.
void TLinePainter::DrawAlone(int32_t k, char16_t display, bool mark)
{
    // The text before this character must be drawn first, since the face and the run's range are
    // changed below.
    FlushRun();
    const int32_t font = Format[cpFont];
    const bool borrow = mark && (PaintFontIsSymbol(font) || !PaintFontHasChar(font, display));
    if (borrow) {
        Format[cpFont] = DefaultCharFormat[cpFont];
        FontDirty = true;
    }
    // The glyph in the marks colour; strike-through and effects keep the text's.
    if (mark && ColoredMarks)
        ::SetTextColor(DC, MarksColor());
    // Presents the character as a complete run. FlushRun leaves RunStart at k + 1, ready for the
    // text behind it.
    RunStart = k;
    RunLength = 1;
    LoneChar = display;
    FlushRun();
    // Left set, it would replace the first character of the next run.
    LoneChar = 0;
    if (mark && ColoredMarks)
        ::SetTextColor(DC, TextColor);
    if (borrow) {
        Format[cpFont] = font;
        FontDirty = true;
    }
}

COLORREF TLinePainter::MarksColor() const
{
    return ColoredMarks ? LinePaintOptions.MarksColor : TextColor;
}

// ---- backgrounds ----------------------------------------------------------------------------

RECT TextBandRect(TLine& line, int32_t x, int32_t y, int32_t a, int32_t b)
{
    TPar& p = *line.Paragraph;
    TDoc& doc = *p.Doc;
    // A line without a box has no margin to step over.
    const int32_t inset = line.Box ? line.Box->PixelMargins.Left : 0;
    RECT r;
    r.left = x + inset + ScaleByZoom(doc, GetCharX(line, a));
    r.right = x + inset + ScaleByZoom(doc, GetCharX(line, b));
    r.top = y;
    const int32_t v = GetParAttr(p.Format, ppLineSpacing);
    const int32_t multiple = GetParAttr(p.Format, ppLineMultiple);
    const int32_t textPx = ScaleByZoom(doc, (line.TextAscent + line.Descent) / 16);
    // A negative spacing is an exact line height, and what the text doesn't fill lies above it.
    // With 20 pixels of spacing and 15 of text, the band starts 5 lower; a spacing smaller than
    // the text shifts nothing.
    if (multiple == 0 && v != PropUndefined && v < 0)
        r.top += std::max(0, TwipsToPixelsY(doc, -v) - textPx);
    const int32_t h = GetPixelHeight(line);
    // 240 is one full line of a multiple spacing; an undefined spacing counts as single too.
    const bool single = (multiple != 0 && multiple != PropUndefined && v == 240) || v == PropUndefined;
    const int32_t above = SpaceAbove(line);
    // The last line's height takes in the space after (and a bottom border's room).
    const bool after = (line.First + line.Count >= p.Length || (line.Flags & lfLastRow)) &&
                       (p.SpaceAfterUsed > 0 || GetBorderSpaceBelow(p) > 0);
    // Where the line's height holds more than its text, the band ends at the text's own height,
    // and never beyond the line. Otherwise it takes the whole height. Ascent and descent are kept
    // in sixteenths of an unzoomed pixel, hence the division.
    if (!single || above > 0 || after)
        r.bottom = r.top + std::min(ScaleByZoom(doc, (line.Ascent + line.Descent) / 16 + TwipsToPixels(above)), h);
    else
        r.bottom = r.top + h;
    // Comes last, because the bottom was measured from a top that still included the space above.
    r.top += TwipsToPixelsY(doc, above);
    return r;
}

// Pixels from the line's top to the baseline of a run. Pass null for runFormat to get the line's
// baseline without any raising or lowering.
int32_t BaselineOffset(TLine& line, const int32_t* runFormat)
{
    TPar& p = *line.Paragraph;
    TDoc& doc = *p.Doc;
    int32_t o = 0;
    // Turned into twips, 20 to the unit. The value is subtracted below, so a positive offset
    // raises the run: 3 lifts it by 60 twips.
    if (runFormat && runFormat[cpVertOffset] != PropUndefined)
        o = runFormat[cpVertOffset] * 20;
    const int32_t above = SpaceAbove(line);
    if (line.Flags & lfDropCap)
        return TwipsToPixelsY(doc, (line.Height - above) * 80 / 100 + above - o);
    const int32_t v = GetParAttr(p.Format, ppLineSpacing);
    const int32_t multiple = GetParAttr(p.Format, ppLineMultiple);
    // With an exact height the baseline lies at 80 % of it: a spacing of -300 puts it 240 twips
    // below the space above, whatever the font.
    if (multiple == 0 && v != PropUndefined && v < 0)
        return TwipsToPixelsY(doc, above - 80 * v / 100 - o);
    // Sums in sixteenths of a pixel and applies the zoom in one step; 1600 is 16 times 100
    // percent. An ascent of 192 with no space above gives 192 * 150 / 1600 = 18 pixels at a zoom
    // of 150.
    int32_t r = MulDiv(TwipsToPixelsZoom(above - o, 1600) + line.Ascent, doc.Zoom, 1600);
    // Spacing below one line takes its cut from above the text, so the baseline moves up. At 180 a
    // text ascent of 16 pixels loses 16 * 60 / 240 = 4.
    if (multiple != 0 && multiple != PropUndefined && v != PropUndefined && v < 240)
        r -= MulDiv(ScaleByZoom(doc, line.TextAscent / 16), 240 - v, 240);
    return r;
}

// Goes through the content on its own, before the walk, so that the bands lie under the text. It
// starts from the line's first format, which LoadFormat must have loaded.
void TLinePainter::PaintHighlights()
{
    // Runs of one highlight colour; marks and breaks are never highlighted.
    int32_t color = Format[cpHighlight];
    int32_t runStart = 0, m = 0;
    const uint8_t* d = Par.Content.Data() + Line.ContentOffset;
    const int32_t len = Line.ContentLength;
    // Closes the stretch that began at runStart. The start moves on even when there was no colour
    // to paint. In unmarked "ab" followed by marked "cd", the first call paints nothing and the
    // second fills from 2 to 4.
    auto flush = [&](int32_t end) {
        if (end > runStart && color != ColorAuto && color != PropUndefined)
            FillTextBand(TextBandRect(Line, X, Y, runStart, end), COLORREF(color) & 0xFFFFFF);
        runStart = end;
    };
    for (int32_t o = 0; o < len;) {
        if (TPar::IsCodeAt(d + o)) {
            const uint8_t code = TPar::CodeOf(d + o);
            const int32_t arg = TPar::ArgOf(d + o);
            if (code == cpHighlight) {
                flush(m);
                color = arg;
            } else if (code == icSectionEnd || code == icCellEnd || code == icRowEnd) {
                // Stopping before the character is counted keeps the mark or break out of the last
                // band.
                break;
            } else if (code == icSpecial) {
                if (arg >= 2 && arg <= 8)
                    break;
                ++m;
            } else if (TPar::IsCharCode(code)) {
                ++m;
            }
            o += InlineCodeSize;
        } else {
            // A plain character takes two bytes of content; a code takes InlineCodeSize, whether
            // or not it stands for a character.
            ++m;
            o += 2;
        }
    }
    flush(std::min(m, Line.Count));
}

bool TypingEffectRuns(TDoc& doc)
{
    const TTypingEffect* e = LinePaintServices.TypingEffectOf(doc);
    return e && e->State >= 2;
}

// While the typing effect runs the highlight is laid over what the bitmap
// holds (channel by channel, as a marker pen would), so that the effect's
// saved background and the repainted line agree.
void TLinePainter::FillTextBand(const RECT& band, COLORREF c)
{
    // Lightened before either way of painting, so a dimmed line looks the same with and without
    // the effect.
    if (Dimmed)
        c = LightenColor(c);
    if (!TypingEffectRuns(Doc) || !ServiceBitmap || DC != ServiceBitmap->MemoryDC || !ServiceBitmap->Bits) {
        Fill(band, c);
        return;
    }
    RECT r = band;
    // The loop below writes straight to memory, where GDI's clipping doesn't apply, so the band is
    // cut to the clip rectangle and to the bitmap by hand.
    IntersectRect(&r, &r, &ServiceBitmap->ClipRect);
    RECT all{0, 0, ServiceBitmap->Width, ServiceBitmap->Height};
    IntersectRect(&r, &r, &all);
    // GDI may still hold drawing calls back; they have to reach the bitmap before its pixels are
    // read.
    GdiFlush();
    const uint32_t cr = GetRValue(c), cg = GetGValue(c), cb = GetBValue(c);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(ServiceBitmap->Bits) + size_t(y) * size_t(ServiceBitmap->Width);
        for (int32_t x = r.left; x < r.right; ++x) {
            const uint32_t px = row[x];
            const uint32_t pr = px >> 16 & 0xFF, pg = px >> 8 & 0xFF, pb = px & 0xFF;
            // Each channel is multiplied and scaled back: a white pixel (255) takes the
            // highlight's value, a black one stays 0, so existing text remains readable. The top
            // byte is kept.
            row[x] = (px & 0xFF000000) | (pr * cr / 255) << 16 | (pg * cg / 255) << 8 | (pb * cb / 255);
        }
    }
}

// A header or footer line shows selections only while its story is edited on
// its page and the line lies in the edited range.
bool TLinePainter::SelectableHere()
{
    // Lines outside the header and footer area, and lines without a box, are not restricted.
    if (!Line.Box || Line.Box->Area != arHeaders)
        return true;
    TDocView& v = ViewOf(Doc);
    if (!v.EditedHeaderFooter || !Line.Box->Page || Line.Box->Page->PageIndex != v.EditedPage)
        return false;
    const TDocRange& r = GetFieldRange(Doc, *v.EditedHeaderFooter);
    const int32_t pi = Par.GetIndex();
    return pi >= r.Start.Par && pi <= r.End.Par;
}

// The line's cell is selected as a whole (the box painter fills it).
bool TLinePainter::CellSelected(const TCompoundFragment& sel)
{
    // The search ends at the innermost cell, so in nested tables the outer cells aren't asked.
    for (TBox* b = Line.Box; b; b = b->Parent)
        if (b->Kind == bkCell)
            return IsCellBoxSelected(static_cast<TCellBox&>(*b), sel);
    return false;
}

// Puts the selection and the shown highlight layers into the paint regions. A layer other than the
// selection is swapped into the selection's place, so that PaintSelectionLayer serves them all;
// the second swap undoes the first.
void TLinePainter::PaintSelection()
{
    if ((Par.Flags & pfLabel) || !SelectableHere())
        return;
    for (int layer = hlSelection; layer < HighlightLayerCount; ++layer) {
        if (layer != hlSelection && !HighlightLayerShown(layer))
            continue;
        if (layer != hlSelection)
            SwapHighlightLayer(Doc, layer);
        // The ordinary band is left out where something else shows the selection: PaintListLabel
        // marks selected labels, and PaintObject tells a picture that it is selected.
        const bool skip = layer == hlSelection &&
                          (LinePaintServices.SelectsListLabels(Doc) || HoldsSelectedPicture());
        if (!skip)
            PaintSelectionLayer();
        if (layer != hlSelection)
            SwapHighlightLayer(Doc, layer);
    }
}

bool TLinePainter::HoldsSelectedPicture()
{
    for (int32_t k = Line.First; k < Line.First + Line.Count; ++k)
        if (LinePaintServices.IsPictureSelected(Doc, Par.GetIndex(), k))
            return true;
    return false;
}

// Cuts a range to the part on this line, in offsets within the paragraph rather than the line. Use
// from and to only when the result is true.
bool RangePartOnLine(TLine& line, const TDocRange& r, int32_t& from, int32_t& to)
{
    const TDocRange l = GetRange(line);
    const int32_t pi = l.Start.Par, first = l.Start.Offset, last = l.End.Offset;
    if (r.End.Par < pi || r.Start.Par > pi)
        return false;
    // A range running on into the next paragraph keeps the line end (its mark) selected.
    const bool goesOn = r.End.Par > pi;
    from = r.Start.Par < pi ? first : std::max(first, r.Start.Offset);
    to = goesOn ? last : std::min(last, r.End.Offset);
    // An empty part is dropped, except where the range begins right at the line's end and runs on
    // into the next paragraph. On a line from 10 to 20, such a range gives 20 to 20 and keeps the
    // mark selected.
    if (to < from || (to == from && !(goesOn && from == last)))
        return false;
    return from < last || goesOn;
}

// Finds the first and last range that touch the line, or -1 for both. Ranges between them may
// still miss it, so the caller has to test each one again.
bool SelectionRangesOnLine(TLine& line, int& first, int& last)
{
    const TCompoundFragment* sel = line.Paragraph && line.Paragraph->Doc ? line.Paragraph->Doc->Selections[0] : nullptr;
    first = last = -1;
    if (!sel)
        return false;
    int32_t from, to;
    for (int i = 0; i < sel->Count(); ++i)
        if (RangePartOnLine(line, sel->GetRange(i), from, to)) {
            if (first < 0)
                first = i;
            last = i;
        }
    return first >= 0;
}

void TLinePainter::PaintSelectionLayer()
{
    TCompoundFragment* sel = Doc.Selections[0];
    int firstRange, lastRange;
    if (!sel || IsCollapsedFragment(sel) || CellSelected(*sel) || !SelectionRangesOnLine(Line, firstRange, lastRange))
        return;
    for (int i = firstRange; i <= lastRange; ++i) {
        int32_t s, e;
        if (!RangePartOnLine(Line, sel->GetRange(i), s, e))
            continue;
        RECT rect;
        rect.left = XB + Zoomed(GetCharX(Line, s - Line.First));
        // An empty part, such as a lone paragraph mark, still gets two pixels so that it can be
        // seen.
        rect.right = std::max(rect.left + 2, XB + Zoomed(GetCharX(Line, e - Line.First)));
        rect.top = Y;
        rect.bottom = Y + PixelHeight;
        LinePaintServices.AddToSelectionRegion(Doc, rect);
    }
}

// Where the line stands in its run of paragraphs with equal borders.
void TLinePainter::BorderRunPlace(bool& firstOfRun, bool& lastOfRun) const
{
    const int32_t index = Par.GetIndex();
    // A label, or a paragraph without an index, counts as both first and last of its run, which
    // gives it a complete frame.
    int32_t first = index, last = index;
    if (index >= 0 && !(Par.Flags & pfLabel))
        GetBorderRunExtent(Doc, index, first, last);
    firstOfRun = first == index;
    lastOfRun = last == index;
}

// The area that the paragraph's shading takes on this line. PaintBorders uses it as the outer edge
// of its frame, so a change here moves both.
RECT TLinePainter::ShadingRect()
{
    const int32_t setIndex = GetParAttr(Par.Format, ppBorders);
    const TBorderSet& set = GetBorderSet(setIndex == PropUndefined ? 0 : setIndex);
    auto attr = [&](int i) {
        const int32_t v = GetParAttr(Par.Format, i);
        return v == PropUndefined ? 0 : v;
    };
    auto shown = [&](int b) { return set.B[b].Style != bsNone && set.B[b].Style != BorderStyleUnset; };
    // A shown side border pushes the area outwards by its width and its distance from the text; a
    // hidden one adds nothing.
    auto side = [&](int b) { return shown(b) ? set.B[b].Width + set.B[b].Spacing : 0; };
    TBox* box = Line.Box;
    const int32_t boxLeft = box ? box->Margins.Left : 0;
    int32_t boxWidth = box ? box->Bounds.Right - box->Bounds.Left : 0;
    const int32_t boxRight = box ? box->Margins.Right : 0;
    const bool inTable = box && box->FindTableBox() != nullptr;
    // In draft view the box may be wider than the text, so outside tables the width is held to the
    // section's text width plus the margins.
    if (Doc.ViewKind == vkDraft && !inTable)
        if (const TSection* section = SectionOfParagraph(Doc, Par.GetIndex()))
            boxWidth = std::min(boxWidth, boxLeft + section->PageSetup.TextWidth + boxRight);
    RECT r;
    // A hanging first line widens the area, while an indented one doesn't narrow it: a left indent
    // of 720 with a first indent of -360 starts at 360 twips, with +360 it starts at 720.
    r.left = X + TwipsToPixelsX(Doc, boxLeft + std::min(0, attr(ppFirstIndent)) + attr(ppLeftIndent) - side(bdLeft));
    r.right = X + TwipsToPixelsX(Doc, boxWidth - (boxRight + attr(ppRightIndent)) - side(bdRight));
    if (IsDraftView(Doc) && box) {
        r.left = std::max(r.left, X);
        r.right = std::min(r.right, X + box->PixelBounds.Right - box->PixelBounds.Left);
    }
    bool firstOfRun, lastOfRun;
    BorderRunPlace(firstOfRun, lastOfRun);
    r.top = Y;
    r.bottom = Y + PixelHeight;
    // The run is one box: only its first paragraph leaves its space above
    // out, only its last its space after.
    const bool firstLine = Line.LineIndex == ((Par.Flags & pfDropCap) ? 1 : 0);
    if (firstLine && firstOfRun) {
        const int32_t above = SpaceAbove(Line);
        // The area begins just high enough for the border and its distance. With 200 twips above,
        // a spacing of 20 and a width of 10, it starts 170 twips down, and never above the line's
        // top.
        if (shown(bdTop))
            r.top = std::max(Y, Y + TwipsToPixelsY(Doc, above - set.B[bdTop].Spacing - std::max(1, set.B[bdTop].Width)));
        else
            r.top += TwipsToPixelsY(Doc, above);
    }
    const bool lastLine = (Par.Lines && Line.LineIndex == Par.Lines->Count() - 1) || (Line.Flags & lfLastRow);
    if (lastLine && lastOfRun)
        r.bottom -= TwipsToPixelsY(Doc, Par.SpaceAfterUsed);
    // Inside a table cell the paragraph stays within the cell.
    if (box && box->Parent && box->Parent->Kind == bkCell) {
        // The box's pixel bounds count from its parent, so subtracting its left from X gives the
        // cell's edge in device pixels: 150 with a left of 10 gives 140.
        const int32_t cellLeft = X - box->PixelBounds.Left;
        r.left = std::max<int32_t>(r.left, cellLeft);
        r.right = std::min<int32_t>(r.right, cellLeft + box->Parent->PixelBounds.Right - box->Parent->PixelBounds.Left);
    }
    return r;
}

// Paint calls this only when a shading colour is set; an undefined value would be masked into a
// colour here.
void TLinePainter::PaintShading()
{
    COLORREF c = COLORREF(GetParAttr(Par.Format, ppShading)) & 0xFFFFFF;
    if (Dimmed)
        c = LightenColor(c);
    Fill(ShadingRect(), c);
}

void TLinePainter::PaintBorders()
{
    const int32_t index = GetParAttr(Par.Format, ppBorders);
    if (index == PropUndefined || index == 0)
        return;
    const TBorderSet& set = GetBorderSet(index);
    const RECT s = ShadingRect();
    auto shown = [&](int b) { return set.B[b].Style != bsNone && set.B[b].Style != BorderStyleUnset; };
    // Thin borders get at least one pixel, so they don't vanish at a small zoom.
    auto px = [&](int b) { return std::max(1, TwipsToPixelsY(Doc, set.B[b].Width)); };
    auto color = [&](int b) {
        const int32_t c = set.B[b].Color;
        if (Dimmed)
            return COLORREF(0xC0C0C0);
        return c == ColorAuto || c == PropUndefined ? PaletteColor(dcAutoText, 0) : COLORREF(c) & 0xFFFFFF;
    };
    bool firstOfRun, lastOfRun;
    BorderRunPlace(firstOfRun, lastOfRun);
    // Shortened below by the top and bottom borders, so that the side borders don't paint over the
    // corners.
    int32_t top = s.top, bottom = s.bottom;
    const bool firstLine = Line.LineIndex == ((Par.Flags & pfDropCap) ? 1 : 0);
    const bool lastLine = (Par.Lines && Line.LineIndex == Par.Lines->Count() - 1) || (Line.Flags & lfLastRow);
    const int32_t left = shown(bdLeft) ? px(bdLeft) : 0, right = shown(bdRight) ? px(bdRight) : 0;
    if (firstLine) {
        if (firstOfRun && shown(bdTop)) {
            // The side borders start below the top border.
            Fill(RECT{s.left, s.top, s.right, s.top + px(bdTop)}, color(bdTop));
            top += px(bdTop);
        } else if (!firstOfRun && shown(bdBetween)) {
            // Between two paragraphs of the run, inside the side borders.
            Fill(RECT{s.left + left, s.top, s.right - right, s.top + px(bdBetween)}, color(bdBetween));
        }
    }
    if (lastLine && lastOfRun && shown(bdBottom)) {
        // Painted upwards from the bottom edge, inside the shading area.
        Fill(RECT{s.left, s.bottom - px(bdBottom), s.right, s.bottom}, color(bdBottom));
        bottom -= px(bdBottom);
    }
    if (shown(bdLeft))
        Fill(RECT{s.left, top, s.left + left, bottom}, color(bdLeft));
    if (shown(bdRight))
        Fill(RECT{s.right - right, top, s.right, bottom}, color(bdRight));
}

void TLinePainter::PaintFieldShading()
{
    // The flag is set again only if some field was shaded, so the next paint of a line without
    // such fields can skip the collecting.
    Line.Flags &= ~lfMayShadeFields;
    std::vector<TField*> fields;
    LinePaintServices.CollectFields(Doc, Par.GetIndex(), Line.First, Line.First + Line.Count, fields);
    bool any = false;
    const int32_t pi = Par.GetIndex();
    for (TField* f : fields) {
        // SYMBOL fields show their character; index entries (XE) show nothing.
        if (!f || f->FieldType == ftSymbol || f->FieldType == ftXE)
            continue;
        // Cuts the field to this line, in positions from the line's start. On a line from 10 with
        // 20 characters, a field from 5 to 15 gives 0 to 5; a part in another paragraph reaches to
        // the line's edge.
        const int32_t a = f->Range.Start.Par < pi ? 0 : std::max(0, f->Range.Start.Offset - Line.First);
        const int32_t b = f->Range.End.Par > pi ? Line.Count : std::min(Line.Count, f->Range.End.Offset - Line.First);
        if (b <= a)
            continue;
        COLORREF c = 0xC0C0C0;
        if (Dimmed)
            c = LightenColor(c);
        if (Background != 0xFF000000)
            c = EnsureContrastingColor(c, Background);
        Fill(TextBandRect(Line, X, Y, a, b), c);
        any = true;
    }
    if (any)
        Line.Flags |= lfMayShadeFields;
}

// ---- inline objects ------------------------------------------------------------------------

void TLinePainter::PaintObject(int32_t handle, int32_t m)
{
    TShape* s = ShapeOfHandle(handle);
    // A floating shape's code only anchors it; the page paints it.
    if (!s || s->IsFloating())
        return;
    int32_t sx = 100, sy = 100;
    const bool label = Par.Flags & pfLabel;
    int32_t savedX = s->Props->ScaleX, savedY = s->Props->ScaleY;
    // A label's picture is drawn at the label's scale. The scale sits in the shape's own
    // properties, so the old values are saved above and put back after the drawing.
    if (label && Par.PictureScale > 0) {
        s->Props->ScaleX = s->Props->ScaleY = Par.PictureScale;
    }
    s->GetScale(sx, sy);
    const int32_t h = TwipsToZoomedPixelsY(Doc, s->Props->NaturalHeight, sy);
    const int32_t w = TwipsToZoomedPixelsX(Doc, s->Props->NaturalWidth, sx);
    const int32_t left = XB + Zoomed(GetCharX(Line, m));
    int32_t off = Format[cpVertOffset];
    off = off == PropUndefined ? 0 : TwipsToPixelsY(Doc, off * 20);
    // The picture stands on the baseline: its top is the ascent plus the space above, less its
    // height, and a positive offset lifts it further.
    const int32_t top = Zoomed(LayoutUnitsToTwips(Doc, Line.Ascent) + TwipsToPixels(SpaceAbove(Line)) -
                               TwipsToPixelsZoom(s->Props->NaturalHeight, sy)) -
                        off;
    TGraphicPaint p;
    p.DC = DC;
    p.Rect = RECT{left, Y + top, left + w, Y + top + h};
    // A horizontal rule fills the width the layout gave its character instead of its natural
    // width.
    if (s->IsHorizontalRule())
        p.Rect = RECT{left, Y + top, XB + Zoomed(GetCharX(Line, m + 1)), Y + top + h};
    const bool selected = Screen && SelectableHere() &&
                          LinePaintServices.IsPictureSelected(Doc, Par.GetIndex(), Line.First + m);
    p.Flags = (selected ? uint32_t(gdSelected) : 0u) | (Dimmed ? uint32_t(gdDimmed) : 0u);
    p.Background = Background;
    p.Zoom = Doc.Zoom;
    p.Printing = !Screen;
    p.SelectionRegion = ViewPaintRegions.Selection;
    s->Draw(p);
    if (label) {
        s->Props->ScaleX = savedX;
        s->Props->ScaleY = savedY;
    }
}

// ---- the walk ---------------------------------------------------------------------------------

void TLinePainter::Walk()
{
    // The offset o counts bytes of content and m counts characters of the line. Codes that stand
    // for no character move o alone.
    const uint8_t* d = Par.Content.Data() + Line.ContentOffset;
    const int32_t len = Line.ContentLength;
    int32_t m = 0;
    RunStart = 0;
    RunLength = 0;
    const bool marks = ShowMarks && Screen;
    for (int32_t o = 0; o < len && m <= Line.Count;) {
        if (!TPar::IsCodeAt(d + o)) {
            const char16_t c = Text[Line.First + m];
            const bool spaceLike = c != 0x20 && (c == 0x00A0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
                                                 c == 0x205F || c == 0x3000);
            // An ordinary space stays in its run unless marks are coloured, spaces show as dots or
            // the face is a symbol font. The other kinds of space are drawn alone, as a blank or
            // as their mark.
            if (spaceLike || (c == 0x20 && (ColoredMarks || (marks && LinePaintOptions.SpacesAsDots) ||
                                            PaintFontIsSymbol(Format[cpFont])))) {
                if (c == 0x20)
                    DrawAlone(m, marks ? MarkDisplayChar(c, LinePaintOptions.SpacesAsDots) : u' ', marks);
                else if (marks && c == 0x00A0)
                    DrawAlone(m, MarkDisplayChar(c, false), true);
                else
                    DrawAlone(m, u' ', false);
                RunStart = m + 1;
            } else {
                ++RunLength;
                // A SYMBOL field's font serves its one character, as measured.
                if (SymbolPending)
                    FlushRun();
            }
            ++m;
            o += 2;
            continue;
        }
        const uint8_t code = TPar::CodeOf(d + o);
        const int32_t arg = TPar::ArgOf(d + o);
        o += InlineCodeSize;
        if (code < CharPropCount) {
            switch (code) {
            case cpFont:
                // The pending text still belongs to the old font and has to be drawn before Format
                // changes. The same goes for the cases below.
                FlushRun();
                // While a SYMBOL field waits for its character, a font code changes only the font
                // to return to afterwards.
                if (SymbolPending)
                    SavedFont = arg;
                else {
                    Format[cpFont] = arg;
                    FontDirty = true;
                }
                break;
            case cpSize: case cpBold: case cpItalic: case cpSmallCaps: case cpAllCaps: case cpVertScript:
            case cpScale:
                FlushRun();
                Format[code] = arg;
                FontDirty = true;
                break;
            // These don't affect which font is selected. FlushRun reads them afresh for each run,
            // so drawing the text before them is enough.
            case cpStrike: case cpDoubleStrike: case cpUnderline: case cpUnderlineColor: case cpShadow:
            case cpOutline: case cpEmboss: case cpEngrave: case cpVertOffset:
                FlushRun();
                Format[code] = arg;
                break;
            case cpColor:
                FlushRun();
                Format[code] = arg;
                // Worked out after the flush, so that the earlier run keeps its own colour.
                SetTextColor(AutoTextColor(Format, Background, Dimmed));
                break;
            case cpLanguage:
                // Capitals are made by the text's language.
                if (PropSet(Format[cpSmallCaps]) || PropSet(Format[cpAllCaps]))
                    FlushRun();
                Format[code] = arg;
                break;
            case cpHighlight:
                // The bands themselves come from PaintHighlights.
                if (Dimmed) {
                    FlushRun();
                    Format[code] = arg;
                    SetTextColor(AutoTextColor(Format, Background, Dimmed));
                }
                break;
            default: break;
            }
            continue;
        }
        if (code == icMarkStart || code == icMarkEnd) {
            TField* f = FieldOfHandle(arg);
            if (!f)
                continue;
            if (f->Kind == mkNoteRef) {
                bool endnote = false;
                if (LineServices.NoteReference(arg, endnote))
                    NoteIsEndnote = endnote;
            }
            if (code == icMarkStart && f->Kind == mkField && f->FieldType == ftSymbol) {
                // Flushed first, so that the text before the field is drawn in its own font and
                // FlushRun doesn't take the switch back at once.
                FlushRun();
                SymbolPending = true;
                SavedFont = Format[cpFont];
                // The font the line builder measured the field in.
                if (const int32_t font = SymbolFontOfMarker(arg)) {
                    Format[cpFont] = font;
                    FontDirty = true;
                }
                // With the same font on both sides there is nothing to restore, and the character
                // can join the run around it.
                if (Format[cpFont] == SavedFont)
                    SymbolPending = false;
            } else if ((Mode & pmBackgrounds) && marks && f->Kind == mkField && f->FieldType == ftXE &&
                       code == icMarkStart) {
                DrawMarkerBracket(m, true, true, f->Flags);
            } else if (f->Kind == mkBookmark && (Mode & pmBackgrounds) && Screen) {
                // A bookmark with flag 0x4 shows its start bracket on screen even when marks are
                // hidden. The others need marks on and must not be hidden ones.
                const bool point = (f->Flags & 0x4) && code == icMarkStart;
                if (point || (marks && !(f->Flags & mfHiddenBookmark)))
                    DrawMarkerBracket(m, code == icMarkStart, false, f->Flags);
            }
            continue;
        }
        if (!TPar::IsCharCode(code)) {
            continue;
        }
        // One character of the line.
        int32_t special = -1;
        if (code == icSpecial)
            special = arg;
        else if (code == icSectionEnd)
            special = 3;
        else if (code == icCellEnd)
            special = 4;
        else if (code == icRowEnd)
            special = 5;
        // The code stands for one character, so the run before it ends here and the next one
        // starts behind it.
        FlushRun();
        RunStart = m;
        if (code == icObject) {
            // Objects belong to the backgrounds pass alone, or they would be drawn again in each
            // pass.
            if (Mode & pmBackgrounds)
                PaintObject(arg, m);
        } else {
            PaintSpecial(special, m, code == icSectionEnd ? arg : 0);
        }
        ++m;
        RunStart = m;
    }
    // The last run has no code behind it that would flush it.
    FlushRun();
}

void TLinePainter::PaintSpecial(int32_t special, int32_t m, int32_t sectionHandle)
{
    const bool marks = ShowMarks && Screen;
    switch (special) {
    case scParMark:
    case 4:
    case 5:
        if (marks && (Mode & pmText))
            DrawMarkChar(m, MarkDisplayChar(char16_t(special), false));
        break;
    case 3:
    case scColumnBreak:
    case scPageBreak:
        if (marks && (Mode & pmBackgrounds)) {
            int index = special == scPageBreak ? 0 : special == scColumnBreak ? 1 : 2;
            // The kind is held to 0 to 3 so that the label index stays within 2 to 5; kind 1 gives
            // 3, the next-page text. An unknown section keeps 2.
            if (special == 3)
                if (const TSection* section = SectionOfHandle(sectionHandle))
                    index = 2 + std::clamp(section->Format.BreakKind, 0, 3);
            DrawBreakLabel(m, index);
        }
        break;
    case scLineBreak:
        if (marks && (Mode & pmBackgrounds))
            DrawLineBreakMark(m);
        break;
    case scTab:
        if (Mode & pmBackgrounds)
            DrawTab(m);
        // A tab isn't part of a run, so FlushRun never sees it and its underline is queued here.
        if (PropSet(Format[cpUnderline]))
            QueueUnderline(m, m + 1);
        break;
    case scNoBreakSpace:
        // Called in every pass: FlushRun inside it decides by the mode what is drawn.
        DrawAlone(m, marks ? MarkDisplayChar(scNoBreakSpace, false) : u' ', marks);
        break;
    case scNoBreakHyphen:
        DrawAlone(m, u'-', marks);
        break;
    case scOptHyphen: {
        // No width means that the line isn't divided here, so at most a mark is shown. With a
        // width, and as the line's last character, it is a real hyphen and is also printed.
        const bool zeroWidth = GetCharX(Line, m + 1) == GetCharX(Line, m);
        if (zeroWidth) {
            if (marks && (Mode & pmOverlays))
                DrawOptionalHyphenMark(m);
        } else if (m == Line.Count - 1) {
            DrawAlone(m, u'-', marks);
        }
        break;
    }
    case scNoteRef:
        DrawNoteReference(m);
        if (PropSet(Format[cpUnderline]))
            QueueUnderline(m, m + 1);
        break;
    default: break;
    }
}

namespace {

// Lends the owner line's place and heights to a line painted in its stead.
struct TBorrowedPlace {
    TLine& L;
    TBox* Box;
    uint16_t BoxIndex;
    int32_t LineIndex, Height;
    int16_t Ascent, Descent, TextAscent;
    // The line's own values are saved before the owner's are copied in. The destructor puts them
    // back even when the painting throws, so the line has to outlive this object.
    TBorrowedPlace(TLine& l, const TLine& owner)
        : L(l), Box(l.Box), BoxIndex(l.BoxIndex), LineIndex(l.LineIndex), Height(l.Height), Ascent(l.Ascent),
          Descent(l.Descent), TextAscent(l.TextAscent)
    {
        l.Box = owner.Box;
        l.BoxIndex = owner.BoxIndex;
        l.LineIndex = owner.LineIndex;
        l.Height = owner.Height;
        l.Ascent = owner.Ascent;
        l.Descent = owner.Descent;
        l.TextAscent = owner.TextAscent;
    }
    ~TBorrowedPlace()
    {
        L.Box = Box;
        L.BoxIndex = BoxIndex;
        L.LineIndex = LineIndex;
        L.Height = Height;
        L.Ascent = Ascent;
        L.Descent = Descent;
        L.TextAscent = TextAscent;
    }
};

} // namespace

void TLinePainter::PaintListLabel()
{
    TPar& label = *Par.LabelPar;
    // The label follows its owner's paragraph format but is aligned left, because its position is
    // worked out below.
    label.Format = Par.Format;
    SetParAttr(label.Format, ppAlign, paLeft);
    // Laid out only when it has no lines yet. If the layout yields none either, there is nothing
    // to paint.
    if (!label.Lines || LineCount(label) == 0)
        ResetLines(label, true, 31680);
    if (!label.Lines || LineCount(label) == 0)
        return;
    TLine& first = *label.Lines->Obj<TLine>(0);
    TBorrowedPlace place(first, Line);
    // The label ends where the line's text begins: with the text at 720 and a label 300 wide, it
    // starts at 420 before zooming. The box's margin isn't added, since the nested painter borrows
    // the box and adds it itself.
    const int32_t lx = X + Zoomed(GetCharX(Line, 0) - GetCharX(first, first.Count));
    PaintLine(first, DC, lx, Mode, Y);
    // The nested painter has selected its own font into the same DC.
    FontDirty = true;
    // A selection that takes whole labels shows over the label area.
    if ((Mode & pmBackgrounds) && Screen && LinePaintServices.SelectsListLabels(Doc) && Doc.Selections[0] &&
        !IsCollapsedFragment(Doc.Selections[0])) {
        TDocPos start{};
        SetDocPos(Par.GetIndex(), 0, start);
        const TCompoundFragment& sel = *Doc.Selections[0];
        for (int i = 0; i < sel.Count(); ++i)
            if (DocPosInRangeInclusive(start, sel.GetRange(i))) {
                // Covers everything from the label's start to the line's first character,
                // including the gap between them.
                const RECT r{lx + Inset + Zoomed(GetCharX(first, 0)), Y, XB + Zoomed(GetCharX(Line, 0)),
                             Y + PixelHeight};
                LinePaintServices.AddToSelectionRegion(Doc, r);
                break;
            }
    }
}

void TLinePainter::PaintLineNumber()
{
    TSection* section = SectionOfParagraph(Doc, Par.GetIndex());
    if (!section)
        return;
    const int32_t step = section->PageSetup.LineNumberCountBy;
    if (step <= 0 || Line.LineNumber % step != 0)
        return;
    // The number is painted as a small paragraph of its own, so it goes through the same layout
    // and painting as text. The label flag keeps it from getting a number, label, shading or
    // borders itself.
    std::unique_ptr<TPar> tmp(NewParagraph(&Doc));
    tmp->Flags |= pfLabel;
    tmp->LabelPar = &Par; // its owner, not owned
    tmp->Format = Par.Format;
    SetParAttr(tmp->Format, ppAlign, paLeft);
    TCharFormat f = DefaultCharFormat;
    AppendFormatChanges(tmp->Content, f, nullptr);
    std::u16string digits;
    // Takes the digits from the right and puts each in front: 120 gives "0", "20", "120".
    for (int32_t n = Line.LineNumber; n > 0; n /= 10)
        digits.insert(digits.begin(), char16_t(u'0' + n % 10));
    tmp->AppendText(digits);
    tmp->Normalize();
    ResetLines(*tmp, true, 31680);
    if (LineCount(*tmp) == 0)
        return;
    TLine& l = *tmp->Lines->Obj<TLine>(0);
    // Declared after tmp, so it is undone while the paragraph and its line still exist.
    TBorrowedPlace place(l, Line);
    // Without a box no margin is added, so the number's place depends on X alone.
    l.Box = nullptr;
    int32_t distance = section->PageSetup.LineNumberDistance;
    // Without a distance of its own, the section uses 180 twips between several columns and 360
    // otherwise.
    if (distance <= 0)
        distance = section->Format.ColumnCount > 1 ? 180 : 360;
    const int32_t width = Zoomed(GetCharX(l, l.Count) - GetCharX(l, 0));
    // Taking off the width aligns the numbers on the right, so 9 and 10 end at the same distance
    // from the text.
    PaintLine(l, DC, X - width - TwipsToPixelsY(Doc, distance), pmText, Y);
    FontDirty = true;
}

// Runs the passes in painting order: shading, label and line number, highlights, field shading and
// selection, then the walk, and last the overlays. Each step may cover the one before it, so the
// order matters.
void TLinePainter::Paint()
{
    PixelHeight = GetPixelHeight(Line);
    Screen = !Doc.Flag(dfPaintsToDevice);
    // Lines outside what the view repaints are skipped early.
    if (Screen && ViewPaintRegions.InViewPaint && ServiceBitmap) {
        const int32_t w = Line.Box ? Line.Box->PixelBounds.Right - Line.Box->PixelBounds.Left : 0;
        // Five pixels are added on each side, so that a line just outside the clip rectangle is
        // still painted if its marks reach into it.
        const RECT r{X - 5, Y - 5, X + w + 5, Y + PixelHeight + 5};
        RECT meet;
        if (!IntersectRect(&meet, &r, &ServiceBitmap->ClipRect)) {
            GiveBackCaches();
            return;
        }
    }
    Line.Flags |= lfPainting;
    // The second text path applies only when exactly one of these passes runs; combined modes draw
    // their text through the ordinary path.
    DirectWriteText = UsesDirectWrite(Doc) && (Mode == pmText || Mode == pmOverlays);
    Dimmed = IsParagraphDimmed(Doc, Par);
    ShowMarks = LinePaintOptions.ShowMarks && !(Doc.View && ViewOf(Doc).PrintPreview);
    // Marks keep the text colour under any palette but the normal screen one.
    ColoredMarks = ShowMarks && LinePaintOptions.ColoredMarks && !Dimmed && Screen &&
                   (!ColorManager || ColorManager->CurrentPalette() == ColorManager->ScreenPalette());
    Inset = Line.Box ? Line.Box->PixelMargins.Left : 0;
    XB = X + Inset;
    const int32_t shading = GetParAttr(Par.Format, ppShading);
    // The paragraph's own shading wins; otherwise the shading of the cells around it counts, so
    // that automatic text contrasts with what lies under it.
    Background = shading != PropUndefined && shading >= 0 ? COLORREF(shading) & 0xFFFFFF : CellShadingAround(Line.Box);
    // Borrowed until ReleaseText at the end. If an exception comes between, PaintLine gives it
    // back.
    Text = Par.GetText();
    UpdateZoomedWidths(Line);
    LoadFormat();
    // Text is drawn without a background of its own, or each run would erase the shading and
    // highlights below it. Both settings are put back at the end.
    const int oldMode = SetBkMode(DC, TRANSPARENT);
    const UINT oldAlign = SetTextAlign(DC, TA_TOP | TA_LEFT);
    const bool label = Par.Flags & pfLabel;
    // Shading and bar tabs belong to the whole row, so they are painted with its first segment and
    // not repeated for the later ones.
    const bool laterSegment = (Line.Flags & (lfWrapRow | lfFirstSegment)) == lfWrapRow;
    if (Mode & pmBackgrounds) {
        if (shading != PropUndefined && shading >= 0 && !label && !(Line.Flags & lfDropCap) && !laterSegment)
            PaintShading();
    }
    if (!label && HasListLabel(Line))
        PaintListLabel();
    if ((Mode & pmText) && Line.LineNumber > 0 && !label)
        PaintLineNumber();
    if (Mode & pmBackgrounds) {
        if (Line.Flags & lfHighlight)
            PaintHighlights();
        const bool preview = Doc.View && ViewOf(Doc).PrintPreview;
        // Setting 2 shades fields except in print preview, setting 1 only while marks are shown.
        const bool shadeFields =
            (LinePaintOptions.FieldShading == 2 && !preview) || (LinePaintOptions.FieldShading == 1 && ShowMarks);
        if ((Par.Flags & pfMarkers) && (Line.Flags & lfMayShadeFields) && !label &&
            (Screen || LinePaintOptions.PrintFieldShading) && shadeFields)
            PaintFieldShading();
        if (Screen)
            PaintSelection();
        if (ShowMarks && Screen && !label)
            PaintParagraphMarker();
        PaintCollapseMarker();
    }
    // Set only now, because painting the label or line number has changed the DC's text colour.
    SetTextColor(AutoTextColor(Format, Background, Dimmed));
    Walk();
    // The walk leaves Format as it was at the line's end; the overlays start again from the line's
    // first format.
    LoadFormat();
    if (Mode & pmOverlays) {
        if (!label && !(Line.Flags & lfDropCap) && !laterSegment)
            PaintBarTabs();
        DrawQueuedUnderlines();
        if (Screen && SpellMarksReady(Line, Dimmed))
            PaintSquiggles();
        if (!label && !(Line.Flags & lfDropCap))
            PaintBorders();
    }
    SetTextAlign(DC, oldAlign);
    SetBkMode(DC, oldMode);
    // Must match GetText above; the pointer is cleared so that PaintLine can tell that nothing is
    // left to release.
    Par.ReleaseText();
    Text = nullptr;
    Line.Flags &= ~lfPainting;
    if (Mode == pmBackgrounds)
        WidenTextExtent(Y, Y + PixelHeight);
    GiveBackCaches();
}

// Under memory pressure a paragraph whose last line was painted (or skipped)
// gives its width cache back.
void TLinePainter::GiveBackCaches()
{
    if (Par.Lines && Line.LineIndex == Par.Lines->Count() - 1 && OverMemoryLimit()) {
        Par.WidthCache.reset();
        // Cleared in all lines, since the width cache belongs to the whole paragraph.
        for (int i = 0; i < Par.Lines->Count(); ++i)
            Par.Lines->Obj<TLine>(i)->Flags &= ~lfZoomedWidths;
        // The checked range goes with the marks, so the next paint checks
        // again rather than showing no misspellings.
        std::free(Par.SpellMarks);
        Par.SpellMarks = nullptr;
        Par.SpellMarkCount = 0;
        Par.CheckedFrom = Par.CheckedTo = 0;
    }
}

void PaintLine(TLine& line, HDC dc, int32_t x, uint32_t mode, int32_t y)
{
    // A line without a paragraph or document, or a missing device context, is passed over
    // silently.
    if (!line.Paragraph || !line.Paragraph->Doc || !dc)
        return;
    TLinePainter p(line, dc, x, mode, y);
    try {
        p.Paint();
    } catch (...) {
        // The painting flag must not outlive the attempt, so it is cleared before the exception
        // goes on to the caller.
        line.Flags &= ~lfPainting;
        if (p.Text)
            p.Par.ReleaseText(); // else the text stays borrowed and its cache held
        throw;
    }
}
