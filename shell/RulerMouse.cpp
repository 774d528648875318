// The rulers under the mouse: hit kinds, cursors, the drags and their one
// document step on release, hints, the ghost tab and the rulers' hooks.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "commands/Command.h"
#include "document/Doc.h"
#include "document/DocEvents.h"
#include "document/DocFlags.h"
#include "document/Fragment.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Selection.h"
#include "document/Statistics.h"
#include "document/TabStops.h"
#include "editing/Format.h"
#include "editing/SectionsApply.h"
#include "foundation/Folders.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Sounds.h"
#include "foundation/Units.h"
#include "layout/PaintDocView.h"
#include "layout/ViewState.h"
#include "platform/DC.h"
#include "platform/Input.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "platform/vcl/Forms.h"
#include "resources/CommandIds.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/DocFormDrag.h"
#include "shell/DocFormHint.h"
#include "shell/Main.h"
#include "shell/Ruler.h"
#include "shell/StatusBar.h"

// Turns mouse input on a horizontal or vertical ruler into previews and then into document
// operations. WndProc routes messages to MouseDown, MouseMove and MouseUp; HitTest names what lies
// under the pointer, and the same hit drives the cursor, the hint and the kind of drag. A drag
// keeps its starting values and its current values in ModeInfo, and each step recomputes from the
// starting values, changes the preview and redraws. The document changes on release, except that a
// click in the text area adds a tab on the press. Each way out of a drag runs through EndDrag or
// CancelMode, which remove the feedback and release the capture.
void DrawTabGlyph(int kind, int32_t hotX, int32_t bottom, int color);

namespace {

// Identifies the hint timer within the ruler's window; WndProc passes other timer ids on to the
// base class.
constexpr uintptr_t RulerHintTimer = 1;
constexpr int32_t TabsDialogCommand = 209100;

// GetKeyState reports a pressed key in the high bit; the low bit is only the toggle state, so it
// is masked out.
bool AltDown() { return (GetKeyState(VK_MENU) & 0x8000) != 0; }

// Left and top belong to the rectangle, right and bottom do not, so two rectangles that share an
// edge never both claim a pixel.
bool In(const RECT& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The tab table of a paragraph format, or null for none or undefined.
const TTabTable* TabTableOf(const TParFormat& f)
{
    // An undefined attribute means that the selected paragraphs disagree, so there is no single
    // table to show or edit.
    if (IsParAttrUndefined(f, ppTabs))
        return nullptr;
    // The format stores a table number, not the table. Number 0 counts as no table, and a number
    // at or past Count() is rejected, so callers need to check only for null.
    const int32_t index = int16_t(GetParAttr(f, ppTabs));
    return index >= 1 && index < TabManager().Count() ? TabManager().Table(index) : nullptr;
}

// The cast to 16 bits brings back the sign, which outdents and indents reaching into the margin
// need.
int32_t Indent(const TParFormat& f, int prop) { return int16_t(GetParAttr(f, prop)); }

// Runs operation 6 with a new table built from the old one.
void ApplyTabTable(TDoc& doc, const TTabTable& table)
{
    TTabRequest request;
    request.DefaultTab = doc.DefaultTab;
    // Paragraphs refer to tables by number, so the edited table is looked up or registered first
    // and the request carries its number. This is why callers edit a copy and leave the table in
    // the manager alone.
    request.TabTable = TabManager().FindOrAdd(table);
    PerformOperation(&doc, TOpFormatTabs{&request});
    PlayEventSound(11060);
}

// Copies the stops as raw words, so position, kind and leader travel together. A null source adds
// nothing, which lets AddTabAt start from an empty table.
void CopyTable(const TTabTable* from, TTabTable& to)
{
    if (from)
        for (int i = 0; i < from->Count(); ++i)
            to.Add(from->Int(i));
}

// The range the page setup of a margin drag goes to: the selection when it is
// one range holding the caret, else the caret's paragraph, widened to whole
// sections that share one page setup.
TDocRange MarginRange(TDoc& doc)
{
    TDocRange r{doc.Caret, doc.Caret};
    const TCompoundFragment& sel = SelectionOf(doc);
    if (HasSingleSelection(doc) && sel.Count() == 1 && IsPosInSelection(doc, doc.Caret)) {
        r = sel.GetRange(0);
        // A selection can run backwards; the section lookups below need the start first.
        if (CompareDocPos(r.Start, r.End) > 0)
            std::swap(r.Start, r.End);
    }
    TSection* first = PageSetupSectionOf(doc, std::max(0, r.Start.Par));
    TSection* last = SectionOfParagraph(doc, std::max(0, r.End.Par));
    // Without both sections there is nothing to widen to, so the range goes back as it stands.
    if (!first || !last)
        return r;
    // Stays -1 if the section is not in the list, and the widening loop is then skipped.
    int index = -1;
    for (int i = 0; i < doc.Sections->Count(); ++i)
        if (doc.Sections.At(i) == last)
            index = i;
    // A section whose BreakKind is 0 draws in the one after it. With kinds 0, 0, 2 and last at the
    // first section, the loop goes on to the second and third and stops there, because the third
    // has a nonzero kind.
    while (index >= 0 && index + 1 < doc.Sections->Count() && doc.Sections.At(index)->Format.BreakKind == 0)
        last = doc.Sections.At(++index);
    TDocRange a{}, b{};
    GetParRange(doc, first->FirstPar, a);
    GetParRange(doc, last->LastPar, b);
    return TDocRange{a.Start, b.End};
}

} // namespace

// Finds the spacing of equal columns by trial: it runs the real column geometry for each candidate
// and keeps the one whose gap edge lies nearest to m. With equal widths a new spacing moves the
// columns as well, so the edge does not simply follow the mouse.
int32_t SnapEqualColumnSpacing(const TSectionFormat& f, const TPageSetup& p, int32_t gap, bool rightEdge, int32_t m,
                               int32_t initial, int32_t halfSubdivision)
{
    const int count = std::max(2, std::min(f.ColumnCount, MaxColumns));
    const int32_t tw = std::max(p.TextWidth, 0);
    // At least 1, or the search loop below would never advance.
    const int32_t step = std::max(1, halfSubdivision);
    int32_t best = initial, bestDistance = INT32_MAX;
    auto edgeOf = [&](int32_t s) {
        // Works on a copy, so that trying a spacing leaves the caller's section untouched.
        TSectionFormat g = f;
        g.Spacing = s;
        TColumnRec c{};
        GetColumnGeometry(g, p, gap, c);
        // The end of the column is the gap's left edge; adding the space after it gives the right
        // edge.
        return c.X + c.Width + (rightEdge ? c.SpaceAfter : 0);
    };
    // The initial spacing wins ties.
    bestDistance = std::abs(edgeOf(initial) - m);
    for (int32_t s = 0; s <= tw; s += step) {
        const int32_t d = std::abs(edgeOf(s) - m);
        // The strict comparison keeps the earlier candidate on a tie. If the initial spacing and a
        // later candidate both miss m by 12, the initial one stays.
        if (d < bestDistance) {
            best = s;
            bestDistance = d;
        }
    }
    (void)count;
    return best;
}

// Converts a client x into twips from the left edge of the current column. The result is negative
// to the left of that edge, and the indent drags rely on this to reach into the margin.
int32_t TRuler::ColumnTwipsAt(int32_t x) const
{
    int32_t colLeft = 0, colRight = 0, colWidth = 0;
    GetColumnOffsets(colLeft, colRight, colWidth);
    return Twips(x - TextRect.left - colLeft);
}

// ---- hit testing ------------------------------------------------------------------------------

TRulerHit TRuler::HitTest(int32_t x, int32_t y) const
{
    const TRulerMetrics& m = RulerMetrics;
    const TRulerState& s = State;
    // Later tests overwrite earlier ones, so their order is the priority: areas first, then margin
    // edges, cell boundaries, column gaps, indent markers and, last, tab stops.
    TRulerHit hit;
    const bool print = PrintLayout();
    if (Vertical) {
        if (s.WhiteSpaceHidden && !s.Preview)
            return hit;
        if (In(TopArea, x, y))
            hit.Kind = rhTopMarginArea;
        else if (In(BottomArea, x, y))
            hit.Kind = rhBottomMarginArea;
        else if (In(TextRect, x, y))
            hit.Kind = rhTextArea;
        if (x >= Band.left && x < Band.right) {
            // The strip for grabbing the edge lies outside the text rectangle and gives way to the
            // margin area above it.
            if (y >= TextRect.top - m.EdgeTolerance && y < TextRect.top && y >= TopArea.bottom) {
                hit.Kind = rhTopEdge;
                // GrabOffset is the distance from the pointer to the edge itself. With the edge at
                // 100 and a press at 98 it is -2, and MouseMove subtracts it to get 100 again, so
                // the edge does not jump when the drag starts.
                hit.GrabOffset = y - TextRect.top;
            } else if (y >= TextRect.bottom && y < TextRect.bottom + m.EdgeTolerance) {
                hit.Kind = rhBottomEdge;
                hit.GrabOffset = y - TextRect.bottom;
            }
        }
        return hit;
    }
    // The corner square comes first and returns at once, so nothing drawn under it can be hit.
    if (x < m.Selector && y < m.Selector) {
        hit.Kind = rhTabSelector;
        return hit;
    }
    if (In(LeftArea, x, y)) {
        // Page margins can be changed only in print layout; elsewhere these areas count as no hit.
        hit.Kind = print ? rhLeftMarginArea : rhNone;
    } else if (In(RightArea, x, y)) {
        hit.Kind = print ? rhRightMarginArea : rhNone;
    } else {
        // Level with the text but above or below its rectangle the hit is rhTextColumn. A single
        // click there does nothing, while a double click still opens the tabs dialog.
        if (x >= TextRect.left && x < TextRect.right)
            hit.Kind = y >= TextRect.top && y < TextRect.bottom ? rhTextArea : rhTextColumn;
        if (print && y >= Band.top && y < Band.bottom) {
            if (x >= TextRect.left - m.EdgeTolerance && x < TextRect.left) {
                hit.Kind = rhLeftMarginEdge;
                hit.GrabOffset = x - TextRect.left;
            } else if (x >= TextRect.right && x < TextRect.right + m.EdgeTolerance) {
                hit.Kind = rhRightMarginEdge;
                hit.GrabOffset = x - TextRect.right;
            }
        }
    }
    // Runs backwards, so where boundaries overlap the one with the highest index wins.
    for (int i = CellRectCount - 1; i >= 0; --i)
        if (In(CellRects[i], x, y)) {
            hit.Kind = rhCellBoundary;
            hit.GrabOffset = 0;
            break;
        }
    if (print && s.Section.ColumnCount >= 2 && y >= Band.top && y < Band.bottom) {
        // Limited to MaxColumns so that a larger count in the section cannot run past the columns
        // handled here.
        const int count = std::min(s.Section.ColumnCount, MaxColumns);
        for (int i = 0; i + 1 < count; ++i) {
            TColumnRec a{}, b{};
            GetColumnGeometry(s.Section, s.PageSetup, i, a);
            GetColumnGeometry(s.Section, s.PageSetup, i + 1, b);
            // l and r widen the gap by the tolerance on both sides. For a gap from 200 to 230 with
            // a tolerance of 3, pixels 197 to 199 are the left edge, 230 to 232 the right edge,
            // and the gap itself lies between them.
            const int32_t l = TextRect.left + Px(a.X + a.Width) - m.GapTolerance;
            const int32_t r = TextRect.left + Px(b.X) + m.GapTolerance;
            if (x < l || x >= r)
                continue;
            hit.Gap = i;
            if (x < l + m.GapTolerance) {
                hit.Kind = rhGapLeftEdge;
                hit.GrabOffset = x - (l + m.GapTolerance);
            } else if (x >= r - m.GapTolerance) {
                hit.Kind = rhGapRightEdge;
                hit.GrabOffset = x + m.GapTolerance - r;
            } else if (s.Section.EqualWidth) {
                hit.Kind = rhColumnGap;
            } else {
                const int32_t centre = (l + r) / 2, half = m.GripSquare / 2 + 1;
                // The grip's target stays two pixels inside the band at top and bottom, and one
                // pixel beyond half the square to either side.
                const bool inGrip = x >= centre - half && x <= centre + half && y >= Band.top + 2 && y < Band.bottom - 2;
                hit.Kind = inGrip ? rhGapGrip : rhColumnGap;
                hit.GrabOffset = inGrip ? x - centre : 0;
            }
            break;
        }
    }
    // At the end of a table row there is no paragraph to format, so markers and tab stops are not
    // tested.
    if (s.RowEnd)
        return hit;
    int32_t colLeft = 0, colRight = 0, colWidth = 0;
    GetColumnOffsets(colLeft, colRight, colWidth);
    // Zero point of the paragraph's indents and tabs: the column's left edge, moved in by the
    // cell's offset.
    const int32_t base = TextRect.left + colLeft + Px(s.CellLeftOffset);
    const TParFormat& c = s.CommonFormat;
    // First-line and left indent are taken from one source together, because the first-line marker
    // stands at their sum. If either differs within the selection, both come from the first
    // paragraph.
    const bool leftUndef = IsParAttrUndefined(c, ppFirstIndent) || IsParAttrUndefined(c, ppLeftIndent);
    const TParFormat& lf = leftUndef ? s.FirstFormat : c;
    const TParFormat& rf = IsParAttrUndefined(c, ppRightIndent) ? s.FirstFormat : c;
    const int32_t half = m.MarkerWidth / 2, six = 6 * std::max(1, m.LineWidth);
    const int32_t firstX = base + Px(Indent(lf, ppLeftIndent) + Indent(lf, ppFirstIndent));
    const int32_t leftX = base + Px(Indent(lf, ppLeftIndent));
    // The right marker is measured inwards from the column's right edge, so a larger indent puts
    // it further left.
    const int32_t rightX = TextRect.right - colRight - Px(Indent(rf, ppRightIndent) + s.CellRightOffset);
    // The horizontal test includes both ends; the vertical one leaves out the bottom, so the left
    // indent and the box below it do not overlap.
    auto marker = [&](int32_t cx, int32_t top, int32_t bottom) { return std::abs(x - cx) <= half && y >= top && y < bottom; };
    if (marker(firstX, m.FirstLineTop, m.FirstLineTop + six)) {
        hit.Kind = rhFirstLineIndent;
        hit.GrabOffset = x - firstX;
    } else if (marker(leftX, Band.bottom - six, Band.bottom)) {
        hit.Kind = rhLeftIndent;
        hit.GrabOffset = x - leftX;
    } else if (marker(leftX, Band.bottom, Band.bottom + m.BoxHeight)) {
        hit.Kind = rhLeftIndentBox;
        hit.GrabOffset = x - leftX;
    } else if (marker(rightX, Band.bottom - six, Band.bottom)) {
        hit.Kind = rhRightIndent;
        hit.GrabOffset = x - rightX;
    }
    if (const TTabTable* table = TabTableOf(c))
        for (int i = 0; i < table->Count(); ++i) {
            int32_t pos = 0;
            int kind = 0, leader = 0;
            DecodeTabStop(table->Stop(i), pos, kind, leader);
            // The kind is used as an index into TabGlyph, so it is kept within the five rows read
            // here.
            kind = std::clamp(kind, 0, 4);
            // Entry 2 of a glyph row is the column of its hot spot, so the rectangle is shifted
            // left to put that spot on the tab position. Entries 0 and 1 are width and height.
            const int32_t gl = base + Px(pos) - m.TabGlyph[kind][2];
            const RECT r{gl, Band.bottom - m.TabGlyph[kind][1], gl + m.TabGlyph[kind][0], Band.bottom};
            if (In(r, x, y)) {
                hit.Kind = rhTabStop;
                hit.GrabOffset = x - gl;
                hit.TabIndex = i;
                break;
            }
        }
    return hit;
}

// ---- hints ---------------------------------------------------------------------------------------

std::u16string TRuler::HintFor(const TRulerHit& hit) const
{
    const TRulerState& s = State;
    const TPageSetup& p = s.PageSetup;
    // The parity test is the same as in MouseUp, which exchanges left and right on the same pages
    // when it writes mirrored margins.
    const bool mirror = p.MirrorMargins != 0, odd = (s.CaretPage & 1) != 0;
    // Puts the value, in the user's unit, in place of the first %s; a pattern without one comes
    // back unchanged.
    auto fmt = [](std::u16string pattern, int32_t twips) {
        const size_t at = pattern.find(u"%s");
        if (at != std::u16string::npos)
            pattern.replace(at, 2, FormatTwipsInUnit(twips));
        return pattern;
    };
    const TParFormat& c = s.CommonFormat;
    switch (hit.Kind) {
    case rhTabSelector: return u"Tab selector switch";
    case rhLeftMarginArea:
        return fmt(!mirror ? u"Page left margin (%s)" : odd ? u"Page outside margin (%s)" : u"Page inside margin (%s)",
                   p.LeftMargin);
    case rhLeftMarginEdge:
        return !mirror ? u"Change page left margin" : odd ? u"Change page outside margin" : u"Change page inside margin";
    case rhTextArea:
        // The hint depends on the ghost tab and not only on the hit, so UpdateGhost has to run
        // before this is asked.
        if (!Vertical && GhostShown)
            return fmt(u"Add new tab position: %s", GhostPos);
        return u"";
    case rhRightMarginEdge:
        return !mirror ? u"Change page right margin" : odd ? u"Change page inside margin" : u"Change page outside margin";
    case rhRightMarginArea:
        return fmt(!mirror ? u"Page right margin (%s)" : odd ? u"Page inside margin (%s)" : u"Page outside margin (%s)",
                   p.RightMargin);
    case rhFirstLineIndent: {
        const bool undef = IsParAttrUndefined(c, ppFirstIndent) || IsParAttrUndefined(c, ppLeftIndent);
        const int32_t v = Indent(undef ? s.FirstFormat : c, ppFirstIndent);
        // The sign chooses the wording and the number is shown without it: -360 reads as an
        // outdent of 360 twips.
        std::u16string t = fmt(v < 0 ? u"First line outdent (%s)" : u"First line indent (%s)", std::abs(v));
        if (undef)
            t += u" (selected paragraphs have not the same value of first line indent/outdent each)";
        return t;
    }
    case rhLeftIndent:
    case rhLeftIndentBox: {
        const bool undef = IsParAttrUndefined(c, ppFirstIndent) || IsParAttrUndefined(c, ppLeftIndent);
        std::u16string t = fmt(u"Left indent (%s)", Indent(undef ? s.FirstFormat : c, ppLeftIndent));
        if (undef)
            t += u" (selected paragraphs have not the same value of left indent each)";
        return t;
    }
    case rhRightIndent: {
        const bool undef = IsParAttrUndefined(c, ppRightIndent);
        std::u16string t = fmt(u"Right indent (%s)", Indent(undef ? s.FirstFormat : c, ppRightIndent));
        if (undef)
            t += u" (selected paragraphs have not the same value of right indent each)";
        return t;
    }
    case rhTabStop:
        // The stop is read only if the index still fits the current table.
        if (const TTabTable* table = TabTableOf(c); table && hit.TabIndex >= 0 && hit.TabIndex < table->Count())
            return fmt(u"Tab position (%s)", TabPosition(table->Stop(hit.TabIndex)));
        return u"";
    case rhTopMarginArea:
        // While a footer is edited this area does not stand for the top margin, so it gets no
        // hint; while a header is edited it stands for the header distance.
        if (s.EditedHeaderFooter && IsFooterSlot(s.EditedHeaderFooter))
            return u"";
        return fmt(u"Top margin (%s)", s.EditedHeaderFooter ? p.HeaderDistance : p.TopMargin);
    case rhTopEdge: return u"Change top margin";
    case rhBottomMarginArea:
        if (s.EditedHeaderFooter && !IsFooterSlot(s.EditedHeaderFooter))
            return u"";
        return fmt(u"Bottom margin (%s)", s.EditedHeaderFooter ? p.FooterDistance : p.BottomMargin);
    case rhBottomEdge: return u"Change bottom margin";
    case rhColumnGap: {
        TColumnRec col{};
        // A gap is known by the column to its left, whose SpaceAfter is its width.
        GetColumnGeometry(s.Section, s.PageSetup, std::max(0, hit.Gap), col);
        return fmt(u"Column spacing: %s", col.SpaceAfter);
    }
    case rhGapLeftEdge:
    case rhGapRightEdge: return u"Change column spacing";
    case rhGapGrip: return u"Resize columns";
    default: return u"";
    }
}

void TRuler::ShowPendingHint()
{
    if (!HandleAllocated())
        return;
    // A Windows timer keeps firing until it is killed. It is stopped here and started again only
    // after a hint has been shown, so the two early exits below leave it off.
    KillTimer(Handle(), RulerHintTimer);
    POINT at{};
    // The pointer may have moved since the timer was set, so the current position is asked for and
    // tested afresh.
    GetCursorPos(&at);
    POINT local = at;
    ::ScreenToClient(Handle(), &local);
    // During a drag the value box takes the hint's place, and outside the ruler there is nothing
    // to describe.
    if (GetCapture() == Handle() || !In(RECT{0, 0, Width(), Height()}, local.x, local.y)) {
        HideHintWindow(HintWindow);
        HintText.clear();
        return;
    }
    const TRulerHit hit = HitTest(local.x, local.y);
    const std::u16string text = HintFor(hit);
    if (text.empty()) {
        HideHintWindow(HintWindow);
        HintText.clear();
        return;
    }
    HintText = text;
    // Below the standard place, so that the value under the mouse stays readable.
    at.y += 20 + 5;
    ShowHintWindow(HintWindow, text, at);
    const bool ghost = hit.Kind == rhTextArea && GhostShown;
    // Runs again while the pointer rests, so the hint follows changes under a still mouse; it
    // checks twice as often over a ghost tab.
    SetTimer(Handle(), RulerHintTimer, ghost ? 250 : 500, nullptr);
}

// ---- the ghost tab ---------------------------------------------------------------------------------

void TRuler::UpdateGhost(int32_t x, int32_t y)
{
    if (Vertical)
        return;
    bool show = false;
    int32_t pos = 0;
    // A held button means a drag here or in the document, and a ghost tab would only get in its
    // way.
    const bool busy = (Doc && IsMouseOperationActive(*Doc)) || (GetKeyState(VK_LBUTTON) & 0x8000);
    if (!busy && MouseInside && !State.RowEnd && In(TextRect, x, y)) {
        int32_t colLeft = 0, colRight = 0, colWidth = 0;
        GetColumnOffsets(colLeft, colRight, colWidth);
        // Snaps with the same arguments as AddTabAt, so the ghost stands exactly where a click
        // would put the tab.
        pos = SnapTwipsToGrid(ColumnTwipsAt(x) - State.CellLeftOffset, NoHitPos, nullptr, false);
        const TTabTable* table = TabTableOf(State.CommonFormat);
        // These are the places AddTabAt accepts: right of zero, within the column width and not
        // already taken.
        show = pos > 0 && pos <= colWidth && !(table && HasTabStop(*table, pos));
    }
    // Redraws only when something visible changes; a hidden ghost that stays hidden needs no
    // drawing, wherever the mouse went.
    if (show == GhostShown && (!show || pos == GhostPos))
        return;
    GhostShown = show;
    GhostPos = pos;
    Draw(State);
}

// ---- feedback --------------------------------------------------------------------------------------

void TRuler::InvertGuideLine(int32_t at, bool side)
{
    // Draws by inverting pixels, so a second call with the same arguments erases the line. Calls
    // therefore come in pairs, and the form must not repaint under a line between them.
    if (!Form || !Form->HandleAllocated())
        return;
    HDC dc = GetDC(Form->Handle());
    const int32_t lw = std::max(1, RulerMetrics.LineWidth);
    if (!Vertical) {
        // The line is drawn on the form, so the position within the ruler is shifted by where the
        // ruler stands.
        const int32_t x = Left() + at;
        for (int32_t y = 0; y < Form->ClientHeight(); y += 8)
            for (int k = 0; k < (side ? 1 : 3); ++k) {
                RECT r{x, y + 2 * k, x + lw, y + 2 * k + 1};
                InvertRect(dc, &r);
            }
    } else {
        const int32_t y = Top() + at;
        for (int32_t x = 0; x < Form->ClientWidth(); x += 8)
            for (int k = 0; k < (side ? 1 : 3); ++k) {
                RECT r{x + 2 * k, y, x + 2 * k + 1, y + lw};
                InvertRect(dc, &r);
            }
    }
    ReleaseDC(Form->Handle(), dc);
}

void TRuler::HideDragFeedback()
{
    // RulerUndefined marks a line that is not on screen. Only drawn lines are inverted again, and
    // the reset below makes a repeated call leave the form alone, which CancelMode relies on.
    TRulerModeInfo& mi = ModeInfo;
    if (mi.GuideMain != RulerUndefined)
        InvertGuideLine(mi.GuideMain, false);
    if (mi.GuideSide1 != RulerUndefined)
        InvertGuideLine(mi.GuideSide1, true);
    if (mi.GuideSide2 != RulerUndefined)
        InvertGuideLine(mi.GuideSide2, true);
    mi.GuideMain = mi.GuideSide1 = mi.GuideSide2 = RulerUndefined;
    HideHintWindow(mi.ValueBox);
    mi.ValueText.clear();
    mi.FeedbackShown = false;
}

void TRuler::ShowDragFeedback(int32_t a)
{
    TRulerModeInfo& mi = ModeInfo;
    std::u16string text;
    switch (mi.Mode) {
    case rmMargin: text = FormatTwipsInUnit(mi.NewValue); break;
    case rmIndent: {
        const TParFormat& f = mi.WorkingFormat;
        const int prop = mi.Marker == imFirstLine ? ppFirstIndent : mi.Marker == imRight ? ppRightIndent : ppLeftIndent;
        text = FormatTwipsInUnit(Indent(f, prop));
        break;
    }
    case rmTab: text = FormatTwipsInUnit(mi.TabNew); break;
    case rmGapEdge: text = FormatTwipsInUnit(mi.NewSpacing); break;
    case rmGapMove: text = FormatTwipsInUnit(mi.NewWidth1) + u"     " + FormatTwipsInUnit(mi.NewWidth2); break;
    default: return;
    }
    int32_t side = RulerUndefined;
    if (mi.Mode == rmGapMove && Px(mi.NewSpacing) / 2 > 3)
        side = Px(mi.NewSpacing) / 2;
    // Leaves the feedback alone when neither text nor position has changed, which avoids flicker.
    if (mi.FeedbackShown && text == mi.ValueText && mi.GuideMain == a)
        return;
    // The old lines are erased before the new positions are stored, since erasing needs the old
    // ones. The call also clears ValueText, so the new text is set after it.
    HideDragFeedback();
    mi.ValueText = text;
    if (HandleAllocated()) {
        POINT at = Vertical ? POINT{Width() + 20, a + 1} : POINT{a + 1, Height() + 20};
        ::ClientToScreen(Handle(), &at);
        ShowHintWindow(mi.ValueBox, text, at);
    }
    mi.GuideMain = a;
    InvertGuideLine(a, false);
    if (side != RulerUndefined) {
        mi.GuideSide1 = a - side;
        mi.GuideSide2 = a + side;
        InvertGuideLine(mi.GuideSide1, true);
        InvertGuideLine(mi.GuideSide2, true);
    }
    mi.FeedbackShown = true;
}

int32_t TRuler::FeedbackPosition() const
{
    const TRulerModeInfo& mi = ModeInfo;
    int32_t colLeft = 0, colRight = 0, colWidth = 0;
    GetColumnOffsets(colLeft, colRight, colWidth);
    const int32_t base = TextRect.left + colLeft + Px(State.CellLeftOffset);
    switch (mi.Mode) {
    case rmMargin:
        // Margin edges are read from the drawn rectangles and not from NewValue, so the ruler has
        // to take in the new page setup first; ShowStep draws before it asks.
        switch (mi.Edge) {
        case reLeft: return TextRect.left;
        case reRight: return TextRect.right;
        case reTop: return TextRect.top;
        default: return TextRect.bottom;
        }
    case rmIndent: {
        const TParFormat& f = mi.WorkingFormat;
        if (mi.Marker == imFirstLine)
            return base + Px(Indent(f, ppLeftIndent) + Indent(f, ppFirstIndent));
        if (mi.Marker == imRight)
            return TextRect.right - colRight - Px(Indent(f, ppRightIndent) + State.CellRightOffset);
        return base + Px(Indent(f, ppLeftIndent));
    }
    case rmTab: return base + Px(mi.TabNew);
    case rmGapEdge:
    case rmGapMove: {
        TColumnRec a{}, b{};
        GetColumnGeometry(State.Section, State.PageSetup, mi.Gap, a);
        GetColumnGeometry(State.Section, State.PageSetup, mi.Gap + 1, b);
        const int32_t l = TextRect.left + Px(a.X + a.Width), r = TextRect.left + Px(b.X);
        // A moving gap is marked at its centre, a dragged edge at the edge itself.
        return mi.Mode == rmGapMove ? (l + r) / 2 : mi.RightEdge ? r : l;
    }
    default: return 0;
    }
}

// ---- button down -----------------------------------------------------------------------------------

void TRuler::StartMarginDrag(const TRulerHit& hit)
{
    TRulerModeInfo& mi = ModeInfo;
    const TPageSetup& p = State.PageSetup;
    const int32_t edited = State.EditedHeaderFooter;
    const bool header = edited && !IsFooterSlot(edited), footer = edited && IsFooterSlot(edited);
    // Field names the page setup value that the drag changes: 0 left, 1 right, 2 top, 3 bottom
    // margin, 4 header distance, 5 footer distance. MarginStep and MouseUp switch on the same
    // numbers, so all three must be changed together.
    mi.Mode = rmMargin;
    switch (hit.Kind) {
    case rhLeftMarginEdge:
        mi.Edge = reLeft;
        mi.Field = 0;
        mi.InitialValue = p.LeftMargin;
        // EdgeOffset is the edge's distance in pixels from the end of the band that MarginStep
        // measures from; the two must use the same end.
        mi.EdgeOffset = TextRect.left - Band.left;
        break;
    case rhRightMarginEdge:
        mi.Edge = reRight;
        mi.Field = 1;
        mi.InitialValue = p.RightMargin;
        mi.EdgeOffset = Band.right - TextRect.right;
        break;
    case rhTopEdge:
        mi.Edge = reTop;
        // Editing a header or footer gives the edges other meanings. The top edge changes the
        // header distance in a header and the bottom margin in a footer.
        mi.Field = header ? 4 : footer ? 3 : 2;
        mi.InitialValue = header ? p.HeaderDistance : footer ? p.BottomMargin : p.TopMargin;
        mi.EdgeOffset = footer ? Band.bottom - TextRect.top : TextRect.top - Band.top;
        break;
    default:
        mi.Edge = reBottom;
        // In a footer the bottom edge changes the footer distance; in a header it is the lower end
        // of the header zone and changes the top margin.
        mi.Field = footer ? 5 : header ? 2 : 3;
        mi.InitialValue = footer ? p.FooterDistance : header ? p.TopMargin : p.BottomMargin;
        mi.EdgeOffset = header ? TextRect.bottom - Band.top : Band.bottom - TextRect.bottom;
        break;
    }
    // Starting equal lets MouseUp recognise a press without movement and leave the document
    // unchanged.
    mi.NewValue = mi.InitialValue;
}

void TRuler::AddTabAt(int32_t x)
{
    if (!Doc)
        return;
    const TTabTable* table = TabTableOf(State.CommonFormat);
    // The limit is checked before the position, so a full table gives the message wherever the
    // click falls.
    if (table && table->Count() >= MaxTabStops) {
        Draw(State);
        ShowMessageBox("Too many tab stops.", mkInformation, mbOK);
        return;
    }
    int32_t colLeft = 0, colRight = 0, colWidth = 0;
    GetColumnOffsets(colLeft, colRight, colWidth);
    const int32_t pos = SnapTwipsToGrid(ColumnTwipsAt(x) - State.CellLeftOffset, NoHitPos, nullptr, false);
    // Drops a position at or left of zero, beyond the column width or already taken, without a
    // message.
    if (pos <= 0 || pos > colWidth || (table && HasTabStop(*table, pos)))
        return;
    TTabTable copy;
    CopyTable(table, copy);
    AddTabStop(copy, pos, RulerTabKind(), tlNone);
    // A new stop can fall between existing ones, so the order is restored before the table is
    // registered.
    SortTabStops(copy);
    ApplyTabTable(*Doc, copy);
}

void TRuler::MouseDown(int32_t x, int32_t y, bool dbl)
{
    if (!Doc)
        return;
    HideHintWindow(HintWindow);
    HintText.clear();
    if (Form && Form->HandleAllocated()) {
        // Pending painting is finished and the caret hidden before guide lines are drawn. Either
        // one changing pixels under an inverted line would leave marks when the line is inverted
        // again.
        UpdateWindow(Form->Handle());
        Form->HideCaretIfShown();
    }
    if (GhostShown) {
        GhostShown = false;
        Draw(State);
    }
    const TRulerHit hit = HitTest(x, y);
    TRulerModeInfo& mi = ModeInfo;
    mi.GrabOffset = hit.GrabOffset;
    if (dbl) {
        int32_t id = 0;
        switch (hit.Kind) {
        case rhTabSelector:
            // Steps through kinds 0 to 4 and back to 0. The second press of a fast pair arrives as
            // a double click, so it steps as well and no click is lost.
            SetRulerTabKind((RulerTabKind() + 1) % 5);
            RepaintAllRulers();
            return;
        case rhTextArea:
        case rhTabStop:
        case rhTextColumn:
            if (!Vertical) {
                // The dialog gets the index of the stop that was hit, or RulerUndefined for a
                // click beside the stops.
                const int32_t index = hit.Kind == rhTabStop ? hit.TabIndex : RulerUndefined;
                ExecuteCommandWithParam(TabsDialogCommand, &index);
                return;
            }
            id = cmPageSettings;
            break;
        case rhNone:
        case rhLeftMarginArea:
        case rhLeftMarginEdge:
        case rhRightMarginEdge:
        case rhRightMarginArea:
        case rhTopMarginArea:
        case rhTopEdge:
        case rhBottomMarginArea:
        case rhBottomEdge: id = cmPageSettings; break;
        case rhFirstLineIndent:
        case rhLeftIndent:
        case rhLeftIndentBox:
        case rhRightIndent: id = cmParagraphFormat; break;
        case rhColumnGap:
        case rhGapLeftEdge:
        case rhGapGrip:
        case rhGapRightEdge: id = cmColumns; break;
        case rhCellBoundary: id = cmTableProperties; break;
        default: break;
        }
        if (id)
            ExecuteCommand(id);
        return;
    }
    switch (hit.Kind) {
    case rhTabSelector:
        SetRulerTabKind((RulerTabKind() + 1) % 5);
        RepaintAllRulers();
        return;
    case rhLeftMarginEdge:
    case rhRightMarginEdge:
    case rhTopEdge:
    case rhBottomEdge: StartMarginDrag(hit); break;
    case rhTextArea:
        // The tab is added on the press and no drag starts, so the mouse is not captured.
        if (!Vertical && !State.RowEnd)
            AddTabAt(x);
        return;
    case rhFirstLineIndent:
    case rhLeftIndent:
    case rhLeftIndentBox:
    case rhRightIndent: {
        mi.Mode = rmIndent;
        // Takes the marker from its distance to the first indent kind, so the four rh indent kinds
        // and the im markers must keep the same order.
        mi.Marker = uint8_t(hit.Kind - rhFirstLineIndent);
        const TParFormat& c = State.CommonFormat;
        // The right indent stands alone, while the other markers need first-line and left indent
        // both defined. Otherwise the drag starts from the first paragraph's values, the same ones
        // HitTest placed the marker by.
        const bool undef = mi.Marker == imRight ? IsParAttrUndefined(c, ppRightIndent)
                                                : IsParAttrUndefined(c, ppFirstIndent) || IsParAttrUndefined(c, ppLeftIndent);
        mi.InitialFormat = undef ? State.FirstFormat : c;
        mi.WorkingFormat = mi.InitialFormat;
        break;
    }
    case rhTabStop: {
        const TTabTable* table = TabTableOf(State.CommonFormat);
        if (!table)
            return;
        mi.Mode = rmTab;
        mi.TabIndex = hit.TabIndex;
        mi.TabInitial = mi.TabNew = TabPosition(table->Stop(hit.TabIndex));
        mi.TabRemove = false;
        break;
    }
    case rhGapLeftEdge:
    case rhGapRightEdge:
    case rhGapGrip: {
        mi.Mode = hit.Kind == rhGapGrip ? rmGapMove : rmGapEdge;
        mi.Gap = hit.Gap;
        mi.RightEdge = hit.Kind == rhGapRightEdge;
        TColumnRec a{}, b{};
        GetColumnGeometry(State.Section, State.PageSetup, hit.Gap, a);
        GetColumnGeometry(State.Section, State.PageSetup, hit.Gap + 1, b);
        // Width1, Spacing and Width2 stay as they were at the press; only the New values follow
        // the mouse.
        mi.Width1 = mi.NewWidth1 = a.Width;
        mi.Spacing = mi.NewSpacing = a.SpaceAfter;
        mi.Width2 = mi.NewWidth2 = b.Width;
        break;
    }
    default: return;
    }
    // With the capture the ruler keeps getting moves and the release after the pointer has left
    // it.
    if (HandleAllocated())
        SetCapture(Handle());
    // Shows line and value at once, before the first move.
    ShowDragFeedback(FeedbackPosition());
}

// ---- drag steps ------------------------------------------------------------------------------------

void TRuler::ShowStep(int sound)
{
    PlayEventSound(sound);
    // The ruler is redrawn first, because FeedbackPosition reads its rectangles.
    Draw(State);
    ShowDragFeedback(FeedbackPosition());
}

void TRuler::MarginStep(int32_t x, int32_t y, bool alt)
{
    TRulerModeInfo& mi = ModeInfo;
    TPageSetup& p = State.PageSetup;
    int32_t d;
    // d is the pointer's distance in pixels from the end of the band that the margin grows from. A
    // top edge that drives the bottom margin is therefore measured from the bottom.
    switch (mi.Edge) {
    case reLeft: d = x - Band.left; break;
    case reRight: d = Band.right - x; break;
    case reTop: d = mi.Field == 3 ? Band.bottom - y : y - Band.top; break;
    default: d = mi.Field == 2 ? y - Band.top : Band.bottom - y; break;
    }
    int32_t v;
    if (d < 0) {
        v = 0;
    } else {
        // Only the movement since the press is converted and added to the exact starting value, so
        // rounding to pixels cannot alter a margin that was not moved. From 1440 with an offset of
        // 96 and d at 106, 10 pixels are added; at 15 twips a pixel this gives 1590.
        v = mi.EdgeOffset ? mi.InitialValue + Twips(d - mi.EdgeOffset) : Twips(d);
        if (!alt)
            v = SnapTwipsToGrid(v, mi.InitialValue, nullptr, false);
        v = std::max(0, v);
    }
    const int32_t W = p.Width, H = p.Height;
    bool apply = true;
    switch (mi.Field) {
    // At least 180 twips stay between opposite margins. A width of 12240 with a right margin of
    // 1440 lets the left one reach 10620.
    case 0: v = std::min(v, W - p.RightMargin - 180); break;
    case 1: v = std::min(v, W - p.LeftMargin - 180); break;
    case 2: v = std::min(v, H - p.BottomMargin - 180); break;
    case 3:
        v = std::min(v, H - p.TopMargin - 180);
        // The top edge of a footer zone moves the bottom margin only while it stays above the footer.
        if (mi.Edge == reTop && v < p.FooterDistance)
            apply = false;
        break;
    // Header and footer distance stop at 40 percent of the page height, 6336 for a height of
    // 15840. The 64-bit product cannot overflow for a large height.
    default: v = std::min(v, int32_t(int64_t(H) * 40 / 100)); break;
    }
    // Needed a second time: when the opposite margin nearly fills the page, the upper limits above
    // are negative.
    v = std::max(0, v);
    if (!apply || v == mi.NewValue)
        return;
    // Only the ruler's own state changes here; the document gets the value in MouseUp.
    mi.NewValue = v;
    switch (mi.Field) {
    case 0: p.LeftMargin = v; break;
    case 1: p.RightMargin = v; break;
    case 2: p.TopMargin = v; break;
    case 3: p.BottomMargin = v; break;
    case 4: p.HeaderDistance = v; break;
    default: p.FooterDistance = v; break;
    }
    // TextWidth is derived from the margins and must be right before unequal columns are scaled to
    // the page setup.
    p.TextWidth = p.Width - p.LeftMargin - p.RightMargin;
    if (!State.Section.EqualWidth && State.Section.ColumnCount >= 2)
        ScaleColumnWidths(State.Section, p);
    ShowStep(11020);
}

void TRuler::IndentStep(int32_t x, bool alt)
{
    TRulerModeInfo& mi = ModeInfo;
    int32_t colLeft = 0, colRight = 0, C = 0;
    GetColumnOffsets(colLeft, colRight, C);
    // The page margins bound the indents, which may be negative as far as the margin is wide.
    const int32_t Lm = State.PageSetup.LeftMargin, Rm = State.PageSetup.RightMargin;
    TParFormat& w = mi.WorkingFormat;
    const TParFormat& i0 = mi.InitialFormat;
    const int32_t initLeft = Indent(i0, ppLeftIndent), initFirst = Indent(i0, ppFirstIndent);
    const int32_t raw = ColumnTwipsAt(x) - State.CellLeftOffset;
    const TParFormat before = w;
    switch (mi.Marker) {
    case imFirstLine: {
        // The first line's starting position is passed to the snapping, so the pointer can return
        // to it even when it is off the grid.
        const int32_t p = alt ? raw : SnapTwipsToGrid(raw, initLeft + initFirst, nullptr, false);
        const int32_t left = Indent(w, ppLeftIndent);
        // The position is limited first and then made relative to the left indent: with a left
        // indent of 720 and the pointer at 360, -360 is stored.
        SetParAttr(w, ppFirstIndent, std::clamp(p, -Lm, C) - left);
        break;
    }
    case imLeft:
    case imLeftBox: {
        const int32_t p = alt ? raw : SnapTwipsToGrid(raw, initLeft, nullptr, false);
        const int32_t left = std::clamp(p, -Lm, C);
        SetParAttr(w, ppLeftIndent, left);
        if (mi.Marker == imLeft)
            SetParAttr(w, ppFirstIndent, initFirst + initLeft - left);
        break;
    }
    default: {
        // The right indent grows from the column's right edge towards the left, so the pointer's
        // position is taken from the column width.
        const int32_t rawRight = C - ColumnTwipsAt(x) - State.CellRightOffset;
        const int32_t p = alt ? rawRight : SnapTwipsToGrid(rawRight, Indent(i0, ppRightIndent), nullptr, false);
        SetParAttr(w, ppRightIndent, std::clamp(p, -Rm, C));
        break;
    }
    }
    // Compares the whole format with its copy from before the step, so a move that ends on the
    // same snapped value makes no sound and draws nothing.
    if (std::memcmp(&before, &w, sizeof w) == 0)
        return;
    ShowStep(11040);
}

void TRuler::TabStep(int32_t x, int32_t y, bool alt)
{
    TRulerModeInfo& mi = ModeInfo;
    int32_t colLeft = 0, colRight = 0, C = 0;
    GetColumnOffsets(colLeft, colRight, C);
    RECT area = TabDragArea;
    // The drag area starts at the current column, the same origin the positions are measured from.
    area.left += colLeft;
    const int32_t raw = ColumnTwipsAt(x) - State.CellLeftOffset;
    const int32_t p = alt ? raw : SnapTwipsToGrid(raw, mi.TabInitial, nullptr, false);
    const TTabTable* table = TabTableOf(State.CommonFormat);
    if (In(area, x, y) && p > 0) {
        const int found = table ? FindTabStop(*table, p) : -1;
        // Another stop at exactly this position blocks the move, and the dragged one keeps its
        // last free place. Its own index is excluded, so it can go back to where it started.
        const bool taken = found >= 0 && found != mi.TabIndex && TabPosition(table->Stop(found)) == p;
        if (!taken) {
            const bool moved = p != mi.TabNew;
            mi.TabNew = p;
            if (moved)
                PlayEventSound(11080);
            const bool wasRemoving = mi.TabRemove;
            mi.TabRemove = false;
            // Coming back into the area must redraw even at the old position, because leaving it
            // took the stop and its feedback away.
            if (moved || wasRemoving) {
                Draw(State);
                ShowDragFeedback(FeedbackPosition());
            }
        }
        return;
    }
    // Outside the area, or at zero and below, the drag stands for removal. The picture changes
    // only on the first such move.
    if (!mi.TabRemove) {
        mi.TabRemove = true;
        HideDragFeedback();
        Draw(State);
    }
}

void TRuler::GapStep(int32_t x, bool alt)
{
    TRulerModeInfo& mi = ModeInfo;
    TSectionFormat& f = State.Section;
    const TPageSetup& pg = State.PageSetup;
    const int32_t m = Twips(x - TextRect.left);
    TColumnRec a{};
    GetColumnGeometry(f, pg, mi.Gap, a);
    const int32_t P = a.X;
    // The sizes from the press are the base of each step, so rounding does not build up during a
    // long drag.
    const int32_t w = mi.Width1, s = mi.Spacing, w2 = mi.Width2;
    auto snap = [&](int32_t v, int32_t magnet) { return alt ? v : SnapTwipsToGrid(v, magnet, nullptr, false); };
    bool changed = false;
    if (mi.Mode == rmGapEdge) {
        // Equal columns share one spacing, so the change applies to each gap and is found by
        // search instead of from the two neighbours.
        if (f.EqualWidth) {
            const int32_t spacing = SnapEqualColumnSpacing(f, pg, mi.Gap, mi.RightEdge, m, mi.Spacing,
                                                           int32_t(std::lround(RulerHalfSubdivision())));
            if (spacing != f.Spacing) {
                f.Spacing = spacing;
                changed = true;
            }
        } else if (mi.RightEdge) {
            // The left column keeps its width; gap and right column share s + w2. With s 1000 and
            // w2 4000, a spacing of 1500 leaves 3500 for the column, and the clamp stops the
            // spacing at 4000, four fifths of the sum, before snapping.
            const int32_t spacing = std::max(0, snap(std::clamp(m - P - w, 0, (s + w2) * 4 / 5), s));
            if (spacing != f.Columns[mi.Gap].SpaceAfter) {
                f.Columns[mi.Gap].SpaceAfter = spacing;
                f.Columns[mi.Gap + 1].Width = s + w2 - spacing;
                changed = true;
            }
        } else {
            // Here the gap's right edge stays in place and the left column gives or takes. With P
            // 0, w 3000 and s 720, a pointer at 2800 gives a spacing of 920 and a width of 2800.
            const int32_t spacing = std::max(0, snap(std::clamp(w + P + s - m, 0, (w + s) * 4 / 5), s));
            if (spacing != f.Columns[mi.Gap].SpaceAfter) {
                f.Columns[mi.Gap].SpaceAfter = spacing;
                f.Columns[mi.Gap].Width = w + s - spacing;
                changed = true;
            }
        }
        TColumnRec now{};
        GetColumnGeometry(f, pg, mi.Gap, now);
        // Read back from the geometry, so the value box and MouseUp see the spacing that the
        // layout really uses.
        mi.NewSpacing = now.SpaceAfter;
    } else {
        // m is the centre of the gap, so half the spacing is taken off to get the left column's
        // end. The lower bound is 720, or the starting width if that was already smaller.
        int32_t width = std::max(std::min(720, w), m - s / 2 - P);
        width = snap(width, w);
        // The right column keeps 720 too: widths of 3000 and 2000 let the left one range up to
        // 4280. If the right one started below 720, the limit is w, so it cannot shrink further.
        width = std::min(width, std::max(w + w2 - 720, w));
        if (width != f.Columns[mi.Gap].Width) {
            f.Columns[mi.Gap].Width = width;
            f.Columns[mi.Gap + 1].Width = w + w2 - width;
            changed = true;
        }
        mi.NewWidth1 = width;
        mi.NewWidth2 = w + w2 - width;
        mi.NewSpacing = s;
    }
    if (!changed)
        return;
    ShowStep(11020);
}

void TRuler::MouseMove(int32_t x, int32_t y, bool alt)
{
    TRulerModeInfo& mi = ModeInfo;
    if (mi.Mode == rmNone) {
        const TRulerHit hit = HitTest(x, y);
        int cursor = crDefault;
        switch (hit.Kind) {
        case rhLeftMarginEdge:
        case rhRightMarginEdge:
        case rhGapLeftEdge:
        case rhGapGrip:
        case rhGapRightEdge: cursor = crSizeWE; break;
        case rhTopEdge:
        case rhBottomEdge: cursor = crSizeNS; break;
        default: break;
        }
        if (Cursor != cursor)
            SetCursorNow(this, cursor);
        // The ghost is updated before the hint is asked for, because the text area's hint tells
        // the ghost's position.
        UpdateGhost(x, y);
        const std::u16string text = HintFor(HitTest(x, y));
        if (HandleAllocated() && text != HintText) {
            // Leaving a described place hides the hint at once and stops the timer, so no late
            // hint appears.
            if (text.empty()) {
                HideHintWindow(HintWindow);
                HintText.clear();
                KillTimer(Handle(), RulerHintTimer);
            } else {
                HintText = text;
                const bool shown = HintWindow && HintWindow->Visible();
                // Changes a visible hint almost at once, but waits half a second before a first
                // one. Setting a timer with the same id replaces the running one.
                SetTimer(Handle(), RulerHintTimer, shown ? 1 : 500, nullptr);
            }
        }
        return;
    }
    // Takes off the grab offset, so the steps work with the place of the dragged thing and not of
    // the pointer.
    if (Vertical)
        y -= mi.GrabOffset;
    else
        x -= mi.GrabOffset;
    switch (mi.Mode) {
    case rmMargin: MarginStep(x, y, alt); break;
    case rmIndent: IndentStep(x, alt); break;
    case rmTab: TabStep(x, y, alt); break;
    default: GapStep(x, alt); break;
    }
    // Beyond the ruler's length the document window scrolls.
    if (Form && Form->HandleAllocated()) {
        const int32_t along = Vertical ? y : x, length = Vertical ? Height() : Width();
        if (along < 0 || along >= length)
            Form->StartAutoscroll();
    }
}

// ---- button up ---------------------------------------------------------------------------------

void TRuler::EndDrag()
{
    // The message is sent, not posted, so it has been handled when EndDrag returns; MouseUp can
    // set KeepState just around the call.
    if (Form && Form->HandleAllocated())
        SendMessageW(Form->Handle(), WM_CANCELMODE, 0, 0);
    else
        CancelMode();
}

void TRuler::MouseUp(int32_t, int32_t)
{
    TRulerModeInfo& mi = ModeInfo;
    if (!Doc)
        return;
    TDoc& doc = *Doc;
    switch (mi.Mode) {
    case rmNone:
        if (Form)
            Form->UpdateCaretPending();
        return;
    case rmMargin: {
        // Ends the drag without KeepState, so the ruler drops its preview and refreshes from the
        // document.
        if (mi.NewValue == mi.InitialValue) {
            EndDrag();
            return;
        }
        TPageSetup setup;
        // Everything starts undefined, so that only the one value set below is applied and the
        // sections keep their other settings.
        SetPageSetupUndefined(setup);
        // On these pages the ruler shows the margins exchanged, so what was dragged on the left
        // belongs to the stored right margin.
        const bool swap = State.PageSetup.MirrorMargins && (State.CaretPage & 1);
        const int32_t v = mi.NewValue;
        bool write = true;
        switch (mi.Field) {
        case 0: (swap ? setup.RightMargin : setup.LeftMargin) = v; break;
        case 1: (swap ? setup.LeftMargin : setup.RightMargin) = v; break;
        case 2:
            // While a header is edited its zone must not end above the header distance; such a top
            // margin is not written.
            if (mi.Edge == reBottom && v < State.PageSetup.HeaderDistance)
                write = false;
            setup.TopMargin = v;
            break;
        case 3:
            if (mi.Edge == reTop && v < State.PageSetup.FooterDistance)
                write = false;
            setup.BottomMargin = v;
            break;
        case 4: setup.HeaderDistance = v; break;
        default: setup.FooterDistance = v; break;
        }
        // Makes CancelMode keep the dragged values on the ruler, so it does not jump back to the
        // old ones before the operation has run.
        KeepState = true;
        EndDrag();
        KeepState = false;
        // Checked only after EndDrag, because the capture and the feedback must go in this case
        // too.
        if (!write)
            return;
        const TDocRange range = MarginRange(doc);
        TSectionSettings settings;
        settings.Kind = ssPageSetup;
        settings.PageSetup = &setup;
        ApplySectionSettings(doc, atSelectedText, &range, settings);
        return;
    }
    case rmIndent: {
        TParFormat format;
        std::memset(&format, 0, sizeof format);
        // Undefined attributes are left alone by the operation, so paragraphs that differ in other
        // respects keep their differences.
        for (int i = 0; i < ParPropCount; ++i)
            SetParAttrUndefined(format, i);
        if (mi.Marker == imRight) {
            CopyParAttr(format, ppRightIndent, mi.WorkingFormat);
        } else {
            // Both are written even if one marker was dragged, since moving the left indent can
            // change the stored first-line value.
            CopyParAttr(format, ppFirstIndent, mi.WorkingFormat);
            CopyParAttr(format, ppLeftIndent, mi.WorkingFormat);
        }
        KeepState = true;
        EndDrag();
        KeepState = false;
        // The fragment must live until the operation is done and is released by this method
        // afterwards.
        TCompoundFragment* fragment = GetSelectionOrCaretPar(doc);
        doc.PushFlagOn(dfKeepView);
        PerformOperation(&doc, TOpFormatParagraphs{fragment, nullptr, &format});
        doc.PopFlag();
        ReleaseCompoundFragment(fragment);
        return;
    }
    case rmTab: {
        const bool change = mi.TabRemove || mi.TabNew != mi.TabInitial;
        const TTabTable* table = TabTableOf(State.CommonFormat);
        if (change && table && mi.TabIndex >= 0 && mi.TabIndex < table->Count()) {
            TTabTable copy;
            CopyTable(table, copy);
            // The old word is kept before the stop is deleted, so that the moved stop gets the
            // same kind and leader.
            const uint32_t word = copy.Stop(mi.TabIndex);
            copy.Delete(mi.TabIndex);
            if (!mi.TabRemove)
                AddTabStop(copy, mi.TabNew, TabKind(word), TabLeader(word));
            SortTabStops(copy);
            EndDrag();
            ApplyTabTable(doc, copy);
            return;
        }
        EndDrag();
        return;
    }
    default: {
        const bool changed = mi.Mode == rmGapEdge ? mi.NewSpacing != mi.Spacing : mi.NewWidth1 != mi.Width1;
        if (!changed) {
            EndDrag();
            return;
        }
        // A copy is taken before the drag ends, so later changes to the ruler's state cannot reach
        // what is applied.
        const TSectionFormat format = State.Section;
        KeepState = true;
        EndDrag();
        KeepState = false;
        TSectionSettings settings;
        settings.Kind = ssColumns;
        settings.Columns = &format;
        // The selection's sections when they share one column count and the
        // selection holds the caret in the main text; else the caret's section.
        bool selected = HasSelection(doc) && IsPosInSelection(doc, doc.Caret) && GetSelectionStory(doc) == stMain;
        if (selected) {
            // The list is deleted below by this method. One section with another column count than
            // the first is enough to fall back to the caret's section, as the widths would not fit
            // it.
            TList* sections = SectionsOfFragment(doc, SelectionOf(doc));
            for (int i = 0; sections && i < sections->Count(); ++i)
                if (sections->Obj<TSection>(i)->Format.ColumnCount != sections->Obj<TSection>(0)->Format.ColumnCount)
                    selected = false;
            delete sections;
        }
        ApplySectionSettings(doc, selected ? atSelectedSections : atThisSection, nullptr, settings);
        return;
    }
    }
}

void TRuler::CancelMode()
{
    if (GhostShown) {
        GhostShown = false;
        // With a drag running, the branch below redraws anyway, and a ruler that was never drawn
        // has nothing to remove.
        if (ModeInfo.Mode == rmNone && Drawn)
            Draw(State);
    }
    if (ModeInfo.Mode != rmNone) {
        // The guide lines are erased while their positions still hold, before the ruler or the
        // form is painted again.
        HideDragFeedback();
        ModeInfo.Mode = rmNone;
        if (!KeepState) {
            // Clearing the state and Drawn discards the preview, and Refresh builds the ruler
            // anew.
            ClearRulerState(State);
            Drawn = false;
            Refresh();
        } else {
            Draw(State);
        }
    }
    HideDragFeedback();
    // Releases the capture only if this ruler holds it, so that a drag in another window is not
    // broken off.
    if (HandleAllocated() && GetCapture() == Handle())
        ReleaseCapture();
}

// ---- messages ---------------------------------------------------------------------------------------

void TRuler::WndProc(TMessage& m)
{
    // The macros keep the sign. During a captured drag coordinates left of or above the ruler are
    // negative, and plain low and high words would turn them into large positive numbers.
    const int32_t x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
    switch (m.Msg) {
    // A nonzero result tells Windows that the background is done, which avoids a flash before the
    // ruler is painted.
    case WM_ERASEBKGND: m.Result = 1; return;
    case WM_MOUSEMOVE:
        if (!MouseInside) {
            MouseInside = true;
        }
        MouseMove(x, y, AltDown());
        return;
    case WM_LBUTTONDOWN: MouseDown(x, y, false); return;
    case WM_LBUTTONDBLCLK: MouseDown(x, y, true); return;
    case WM_LBUTTONUP: MouseUp(x, y); return;
    case WM_RBUTTONUP:
        // A running drag is cancelled before the menu opens, so the menu does not appear over
        // guide lines.
        if (Form && Form->HandleAllocated())
            SendMessageW(Form->Handle(), WM_CANCELMODE, 0, 0);
        if (PopupMenu) {
            POINT p{x, y};
            ::ClientToScreen(Handle(), &p);
            PopupMenu->Popup(p.x, p.y);
        }
        return;
    case WM_CANCELMODE:
        CancelMode();
        // The base class gets the message as well, after the ruler's own drag is over.
        TCustomControl::WndProc(m);
        return;
    case WM_MOUSELEAVE:
        MouseInside = false;
        if (GhostShown) {
            GhostShown = false;
            Draw(State);
        }
        HideHintWindow(HintWindow);
        HintText.clear();
        if (HandleAllocated())
            KillTimer(Handle(), RulerHintTimer);
        return;
    case WM_TIMER:
        if (m.WParam == RulerHintTimer) {
            ShowPendingHint();
            return;
        }
        break;
    default: break;
    }
    TCustomControl::WndProc(m);
}

// ---- hooks ---------------------------------------------------------------------------------------

namespace {

void RefreshFormRulers(TDoc& doc, bool zero)
{
    TDocForm* f = FormOf(&doc);
    if (!f || !f->CanUse())
        return;
    // Clearing the states forces a full redraw. A ruler in the middle of a drag is skipped, as its
    // state holds the preview.
    if (zero)
        for (TRuler* r : {f->Ruler, f->VerRuler})
            if (r && r->ModeInfo.Mode == rmNone) {
                ClearRulerState(r->State);
                r->Drawn = false;
            }
    f->RefreshRulers();
}

} // namespace

// Connects the rulers to the view, the document events and the options by storing callbacks there.
// The handler for changed views is added to a list, so a second call would subscribe it twice.
void InstallRulers()
{
    ViewPaintServices.RefreshRulers = [](TDoc& doc) { RefreshFormRulers(doc, false); };
    // Both rulers show what the operation changed, and the ruler-changed flag is set.
    DocEvents.ViewChanged.Subscribe([](TDoc& doc, uint32_t what) {
        if (what & vcRulers)
            RefreshFormRulers(doc, true);
    });
    // Called whenever a document's view set becomes current (every paint
    // does it): only a change of the active window's own set lays it out.
    OptionsHooks().ApplyDisplayBytes = [](const uint8_t* bytes) {
        // Arranging the controls can cause painting, which calls this hook again; the flag ends
        // the inner call at once.
        static bool busy = false;
        TDocForm* f = GetActiveDocForm();
        TOptionsHolder* holder = GetOptionsHolder();
        if (busy || !f || !f->CanUse() || !holder)
            return;
        const uint8_t* own = holder->ViewSetFor(f->Doc);
        // Goes on only if the set is the active window's own and differs from what that window
        // shows. The first test keeps out sets of other documents, the second makes repeated
        // paints cheap.
        if (std::memcmp(own, bytes, 4) != 0 || std::memcmp(f->ShownDisplayBytes, bytes, 4) == 0)
            return;
        busy = true;
        // Compared before the controls are arranged, while the shown bytes are still the old ones.
        const bool statusChanged = f->ShownDisplayBytes[3] != bytes[3];
        f->ArrangeControls(f->ClientRect());
        f->RefreshRulers();
        f->Invalidate();
        if (statusChanged)
            UpdateStatusContents();
        busy = false;
    };
}
