// The rulers' snapshot, layout, scale and painting.
#include "shell/Ruler.h"

#include <algorithm>
#include <cstring>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/TabStops.h"
#include "foundation/Colors.h"
#include "foundation/Imaging.h"
#include "foundation/ServiceBitmap.h"
#include "foundation/Sounds.h"
#include "foundation/Units.h"
#include "layout/Box.h"
#include "layout/Line.h"
#include "layout/Pages.h"
#include "layout/PaintDocView.h"
#include "layout/ViewState.h"
#include "platform/DC.h"
#include "platform/Font.h"
#include "platform/Window.h"
#include "platform/WindowFocus.h"
#include "services/app/DocPrint.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/DocFormHint.h"
#include "shell/Main.h"

// The sizes are shared by all rulers. Layout and painting read them directly, so after
// ScaleRulerMetrics replaces them a ruler keeps its old rectangles until its next Layout.
TRulerMetrics RulerMetrics;

namespace {

// Unit table: label step (hundredths), least label spacing, subdivisions,
// least subdivision spacing; twips per unit times 100.
struct TUnitScale {
    // LeastLabel and LeastSubdivision are pixels on screen, Step is in hundredths of the unit:
    // 3600 for points means a label every 36 points.
    int32_t Step, LeastLabel, Subdivisions, LeastSubdivision;
    // The factor of 100 keeps the fraction in integer arithmetic: a centimetre is 566.93 twips,
    // held as 56693.
    int64_t TwipsPer100Units;
};
// The measurement unit's value is the row index, so the rows must stay in the order of the unit
// constants.
constexpr TUnitScale UnitScales[5] = {
    {100, 16, 4, 6, 56693},   // cm
    {100, 16, 8, 6, 144000},  // inch
    {3600, 20, 6, 6, 2000},   // pt
    {600, 16, 6, 6, 24000},   // pica
    {2000, 16, 10, 6, 5669},  // mm
};

// A unit outside 0 to 4 falls back to the last row, millimetres, so the table is never read out of
// bounds.
const TUnitScale& UnitScaleOf(int32_t unit) { return UnitScales[unit >= 0 && unit < 5 ? unit : 4]; }

// Hundredths of a unit to twips.
int32_t UnitHundredthsTwips(int32_t unit, int64_t hundredths)
{
    // One inch is 100 * 144000 / 10000 = 1440 twips; one centimetre is 566, the fraction being
    // dropped. The product is formed in 64 bits because large steps would overflow 32.
    return int32_t(hundredths * UnitScaleOf(unit).TwipsPer100Units / 10000);
}

// Painting can run before a ColorManager exists; the built-in document colours stand in then.
COLORREF Col(int index) { return ColorManager ? ColorManager->Color(index) : DefaultDocColor(index); }

// Callers pass right and bottom as exclusive edges (x + 1 for one column). Empty or inverted
// rectangles are dropped here, so callers need not test for margins or gaps of no width.
void Fill(int l, int t, int r, int b, int color)
{
    if (ServiceBitmap && r > l && b > t)
        ServiceBitmap->FillBounds(l, t, r, b, Col(color));
}

void FillRectC(const RECT& r, int color) { Fill(r.left, r.top, r.right, r.bottom, color); }

// Setting the lowest bit turns 10 into 11 and leaves 9 alone. An odd width gives a marker a single
// centre column, which then stands exactly on its position.
int32_t OddUp(int32_t v) { return v | 1; }

// Digits and the minus sign are ASCII, so widening char by char is enough.
std::u16string NumberText(int64_t n)
{
    const std::string a = std::to_string(n);
    return std::u16string(a.begin(), a.end());
}

} // namespace

// The kind is kept in the main form, so the rulers of all documents share one choice. Without a
// main form it reads as 0, and setting it does nothing.
int32_t RulerTabKind()
{
    const TMainForm* main = GetMainForm2();
    return main ? main->RulerTabKind : 0;
}

void SetRulerTabKind(int32_t kind)
{
    if (TMainForm* main = GetMainForm2())
        main->RulerTabKind = kind;
}

void ScaleRulerMetrics(int dpi)
{
    // Each call starts from the default sizes, not from the current ones, so repeated calls do not
    // scale what is already scaled. At 96 dpi the defaults stay as they are.
    TRulerMetrics m;
    if (dpi != 96 && dpi > 0) {
        // Rounds down but never below one pixel, so no part vanishes: at 120 dpi 5 becomes 6 and
        // 13 becomes 16.
        auto s = [dpi](int32_t v) { return std::max(1, v * dpi / 96); };
        m.BandTop = s(5);
        m.BandHeight = s(13);
        m.VerBandWidth = s(14);
        m.EdgeTolerance = s(3);
        m.GapTolerance = s(2);
        m.GripSquare = s(7);
        m.LongTick = s(5);
        m.ShortTick = s(2);
        m.DefaultTabMark = s(3);
        m.MinDefaultTabSpacing = s(10);
        // At 120 dpi s(7) is 8, so the minimum of 9 applies; at 144 dpi it is 10, which OddUp
        // makes 11.
        m.MarkerWidth = OddUp(std::max(9, s(7)));
        // Half of the height left for two markers stacked above the band's bottom. At 144 dpi that
        // is (7 + 19 - 4) / 2 = 11.
        m.MarkerHeight = std::max(8, (m.BandTop + m.BandHeight - s(3)) / 2);
        m.BoxHeight = std::max(6, s(5));
        // Must follow MarkerHeight. The first line marker starts two marker heights above the
        // band's bottom, so it ends just where the left indent's triangle begins: at 144 dpi 26 -
        // 22 = 4.
        m.FirstLineTop = m.BandTop + m.BandHeight - 2 * m.MarkerHeight;
        m.LineWidth = std::max(1, dpi / 96);
        for (int k = 0; k < 5; ++k) {
            int32_t w = m.TabGlyph[k][0];
            if (k == tkBar)
                w = std::max(2, s(w) & ~1);
            else
                w = s(w);
            m.TabGlyph[k][0] = w;
            m.TabGlyph[k][1] = s(m.TabGlyph[k][1]);
            // The third number is the distance from the glyph's left edge to the tab position,
            // which DrawTabGlyph subtracts again. It depends on the scaled width, so it is derived
            // here rather than scaled: a centre glyph 12 wide gets 5, a right one 10.
            m.TabGlyph[k][2] = (k == tkCenter || k == tkDecimal) ? (w - 2) / 2 : k == tkRight ? w - 2 : 0;
        }
    }
    // The selector follows the UI font and not the dpi argument, so it is set even when the rest
    // keeps its defaults.
    m.Selector = ScaleByUIFont(24);
    RulerMetrics = m;
}

int32_t RulerThickness() { return ScaleByDpi(24); }

// Half the distance between two ticks, in twips and with its fraction: for centimetres 566.93 / (2
// * 4), about 70.87. It takes the table's own step and subdivisions, not the ones ComputeScale
// adapts to the zoom.
double RulerHalfSubdivision()
{
    const TUnitScale& u = UnitScaleOf(MeasurementUnit);
    return double(u.Step) * double(u.TwipsPer100Units) / 10000.0 / (2.0 * u.Subdivisions);
}

// ---- the control ---------------------------------------------------------------------------

TRuler::TRuler(TDocForm* form, bool vertical)
    : TCustomControl(form), Form(form), Doc(form ? form->Doc : nullptr), Vertical(vertical ? 1 : 0)
{
    ClearRulerState(State);
}

TRuler::~TRuler()
{
    // The ruler owns the value box, the hint window and the font. The font is made at the first
    // call of ScaleFont, so it may still be null here.
    delete ModeInfo.ValueBox;
    delete HintWindow;
    if (FScaleFont)
        DeleteObject(FScaleFont);
}

// A nonzero test size replaces the window's client size. With TestWidth set, Layout also takes the
// ruler's position as 0, 0 and Draw skips the copy to the screen.
int32_t TRuler::Width() const { return TestWidth ? TestWidth : const_cast<TRuler*>(this)->ClientWidth(); }
int32_t TRuler::Height() const { return TestHeight ? TestHeight : const_cast<TRuler*>(this)->ClientHeight(); }

// Both directions go through the document's Y conversion, on the horizontal ruler too, so
// positions and distances share one scale. Without a document the plain conversion is used.
int32_t TRuler::Px(int32_t twips) const { return Doc ? TwipsToPixelsY(*Doc, twips) : TwipsToPixels(twips); }
int32_t TRuler::Twips(int32_t pixels) const { return Doc ? PixelsToTwipsY(*Doc, pixels) : PixelsToTwips(pixels); }

bool TRuler::PrintLayout() const { return State.ViewKind == vkPrintLayout; }

// Gives the caret column's place within the text: left and right are pixels inward from the edges
// of TextRect, while width is in twips. The right offset is measured against TextRect, so Layout
// must have set that first.
void TRuler::GetColumnOffsets(int32_t& left, int32_t& right, int32_t& width) const
{
    // With a single column, or no column for the caret, the whole text width counts as the column.
    if (State.CaretColumn < 0 || State.Section.ColumnCount < 2) {
        left = right = 0;
        width = State.PageSetup.TextWidth;
        return;
    }
    TColumnRec c{};
    GetColumnGeometry(State.Section, State.PageSetup, State.CaretColumn, c);
    left = Px(c.X);
    right = (TextRect.right - TextRect.left) - Px(c.X + c.Width);
    width = c.Width;
}

// Decides whether Refresh can skip drawing, so whatever Layout or painting reads from the state
// must be compared here; a field left out would leave a stale ruler on screen. Each direction
// compares only what it shows, after the fields common to both.
bool TRuler::SameState(const TRulerState& a, const TRulerState& b) const
{
    if (a.Zoom != b.Zoom || a.CaretPage != b.CaretPage || std::memcmp(&a.PageRect, &b.PageRect, sizeof a.PageRect) ||
        std::memcmp(&a.TextArea, &b.TextArea, sizeof a.TextArea) || a.Unit != b.Unit || a.Preview != b.Preview ||
        a.ViewKind != b.ViewKind)
        return false;
    const TPageSetup &p = a.PageSetup, &q = b.PageSetup;
    if (Vertical)
        return p.Height == q.Height && p.TopMargin == q.TopMargin && p.BottomMargin == q.BottomMargin &&
               a.ScrollY == b.ScrollY && a.WhiteSpaceHidden == b.WhiteSpaceHidden &&
               a.EditedHeaderFooter == b.EditedHeaderFooter && p.HeaderDistance == q.HeaderDistance &&
               p.FooterDistance == q.FooterDistance;
    // The structures are compared byte by byte. A difference in unused bytes costs at most a
    // needless redraw and cannot hide a change.
    return !std::memcmp(&a.CommonFormat, &b.CommonFormat, sizeof a.CommonFormat) &&
           !std::memcmp(&a.FirstFormat, &b.FirstFormat, sizeof a.FirstFormat) && p.Width == q.Width &&
           p.LeftMargin == q.LeftMargin && p.RightMargin == q.RightMargin && p.MirrorMargins == q.MirrorMargins &&
           a.ScrollX == b.ScrollX && a.DefaultTab == b.DefaultTab &&
           !std::memcmp(&a.Section, &b.Section, sizeof a.Section) && a.CaretColumn == b.CaretColumn &&
           a.RowEnd == b.RowEnd && !std::memcmp(a.Cells, b.Cells, sizeof a.Cells) &&
           a.CellLeftOffset == b.CellLeftOffset && a.CellRightOffset == b.CellRightOffset;
}

void TRuler::CreateWnd()
{
    // The window must exist first, since the focus setting below is made on its handle.
    TCustomControl::CreateWnd();
    // A drag on the ruler leaves the keys with the document.
    if (HandleAllocated())
        SetWindowTakesClickFocus(Handle(), false);
}

void TRuler::Refresh()
{
    // KeepState freezes the ruler: nothing is taken from the document while it is set.
    if (KeepState || !Doc)
        return;
    TRulerState s;
    if (ModeInfo.Mode == rmNone) {
        TakeRulerState(*Doc, Form ? &Form->TextArea : nullptr, s);
    } else {
        // During a drag the state stays as it was, so the formats shown do not change under the
        // user. Only the scroll position is followed, which keeps the ruler aligned with the page.
        s = State;
        s.ScrollX = ViewOf(*Doc).ScrollOrigin.X;
        s.ScrollY = ViewOf(*Doc).ScrollOrigin.Y;
    }
    // Before the first drawing State holds no real picture, so equality alone is not enough to
    // skip.
    if (Drawn && SameState(s, State))
        return;
    Draw(s);
}

void TRuler::Draw(const TRulerState& state)
{
    // RepaintAllRulers passes the ruler's own State to draw it again; there is nothing to copy
    // then.
    if (&state != &State)
        State = state;
    // Painting reads the rectangles and scale that Layout sets, so the order matters. The picture
    // is built in the shared service bitmap and has to be copied to the window at once, before
    // something else draws there.
    Layout();
    PaintToBitmap();
    if (ServiceBitmap && HandleAllocated() && !TestWidth) {
        HDC dc = GetDC(Handle());
        BitBlt(dc, 0, 0, Width(), Height(), ServiceDC(), 0, 0, SRCCOPY);
        ReleaseDC(Handle(), dc);
    }
    Drawn = true;
}

void TRuler::Paint()
{
    // The form's present document goes before the one recorded at construction, which serves when
    // the form is absent or not usable.
    TDoc* doc = Form && Form->CanUse() ? Form->Doc : Doc;
    if (!doc)
        return;
    // While printing, a successful paint from the snapshot ends here and leaves the service bitmap
    // alone. If it fails, the normal painting follows.
    if (Printing && PaintFromSnapshot(Handle(), Canvas()->Handle()))
        return;
    // Nothing is drawn while painting is locked; the flag left on the document records that the
    // rulers still need it.
    if (doc->Flag(dfPaintLocked)) {
        doc->SetFlag(dfRulersChanged, true);
        return;
    }
    // Only the first paint takes the state itself. Later ones repeat the last drawn state, as
    // changes arrive through Refresh and Draw.
    if (!Drawn) {
        TakeRulerState(*doc, Form ? &Form->TextArea : nullptr, State);
        Layout();
        Drawn = true;
    }
    PaintToBitmap();
    if (ServiceBitmap)
        BitBlt(Canvas()->Handle(), 0, 0, Width(), Height(), ServiceDC(), 0, 0, SRCCOPY);
}

// ---- layout ------------------------------------------------------------------------------------

void TRuler::Layout()
{
    const TRulerMetrics& m = RulerMetrics;
    const TRulerState& s = State;
    const TPageSetup& p = s.PageSetup;
    // Page and text area are given relative to the form, so the ruler's own position is subtracted
    // to get its client coordinates.
    const int32_t ownLeft = TestWidth ? 0 : Left(), ownTop = TestWidth ? 0 : Top();
    CellRectCount = 0;
    if (!Vertical) {
        Band.left = s.PageRect.left + s.TextArea.left - s.ScrollX - ownLeft;
        Band.top = m.BandTop;
        Band.bottom = Band.top + m.BandHeight;
        int32_t leftM = p.LeftMargin, rightM = p.RightMargin;
        // The draft views have no page: the same margin stands on both sides, and the band spans
        // the text width plus both margins.
        if (s.ViewKind == vkDraft || s.ViewKind == vkDraftWrapped) {
            int32_t margin = 0, textWidth = 0, wrapWidth = 0;
            if (Doc)
                GetDraftWidths(*Doc, margin, textWidth, wrapWidth);
            leftM = rightM = margin;
            Band.right = Band.left + Px(p.TextWidth + 2 * margin);
        } else {
            Band.right = Band.left + Px(p.Width);
        }
        LeftArea = Band;
        // The limits keep margins wider than the band from turning the areas inside out.
        LeftArea.right = std::max(LeftArea.left, Band.left + Px(leftM));
        RightArea = Band;
        RightArea.left = std::min(RightArea.right, Band.right - Px(rightM));
        // Takes the exact margin edges, so it must come before the two areas are shrunk below.
        TextRect = RECT{LeftArea.right, Band.top, std::max(LeftArea.right, RightArea.left), Band.bottom};
        // Pulls both margin areas back from the text's edges, leaving a strip that belongs to
        // neither. With a tolerance of 3 and a margin ending at 100, the left area ends at 97
        // while TextRect still starts at 100.
        LeftArea.right = std::max(Band.left, LeftArea.right - m.EdgeTolerance);
        RightArea.left = std::min(Band.right, RightArea.left + m.EdgeTolerance);
        TextColumn = RECT{TextRect.left, 0, TextRect.right, Height()};
        // Reaches past the text to the end of the right margin, unlike TextColumn.
        TabDragArea = RECT{TextRect.left, 0, RightArea.right, Height()};
    } else {
        Band.left = m.BandTop;
        Band.right = Band.left + m.VerBandWidth;
        Band.top = s.PageRect.top + s.TextArea.top - s.ScrollY - ownTop;
        Band.bottom = Band.top + Px(p.Height);
        const bool hidden = s.WhiteSpaceHidden && !s.Preview;
        if (hidden) {
            Band.top += Px(100);
            Band.bottom -= Px(100);
        }
        TopArea = Band;
        BottomArea = Band;
        // Read after the shift for hidden white space, so the edges below are relative to the band
        // as shown.
        const int32_t top = Band.top, H = p.Height;
        if (hidden) {
            TopArea.bottom = top;
            BottomArea.top = Band.bottom;
        } else if (s.EditedHeaderFooter && !IsFooterSlot(s.EditedHeaderFooter)) {
            // While a header is edited the text part is the strip from the header distance to the
            // top margin: with 720 and 1440 twips it runs from 720 to 1440. A header distance
            // beyond the margin gives an empty strip, not an inverted one.
            TopArea.bottom = top + Px(p.HeaderDistance);
            BottomArea.top = top + Px(std::max(p.TopMargin, p.HeaderDistance));
        } else if (s.EditedHeaderFooter) {
            // The same strip for a footer, measured from the page's end: height 15840, margin 1440
            // and footer distance 720 give 14400 to 15120.
            TopArea.bottom = top + Px(H - std::max(p.BottomMargin, p.FooterDistance));
            BottomArea.top = top + Px(H - p.FooterDistance);
        } else {
            TopArea.bottom = top + Px(p.TopMargin);
            BottomArea.top = top + Px(H - p.BottomMargin);
        }
        // The first clamp brings TopArea.bottom into the band, and the second uses it as its lower
        // bound, so the text part cannot have negative height even when the margins exceed the
        // page.
        TopArea.bottom = std::clamp<int32_t>(TopArea.bottom, TopArea.top, Band.bottom);
        BottomArea.top = std::clamp<int32_t>(BottomArea.top, TopArea.bottom, Band.bottom);
        TextRect = RECT{Band.left, TopArea.bottom, Band.right, BottomArea.top};
        TopArea.bottom = std::max(TopArea.top, TopArea.bottom - m.EdgeTolerance);
        BottomArea.top = std::min(BottomArea.bottom, BottomArea.top + m.EdgeTolerance);
    }
    ComputeScale();
    if (!Vertical) {
        int32_t colLeft = 0, colRight = 0, colWidth = 0;
        // Needs the TextRect set above.
        GetColumnOffsets(colLeft, colRight, colWidth);
        const int32_t zero = TextRect.left + colLeft;
        // The list of cells ends at the first undefined entry, or after 64 when all are used.
        for (int i = 0; i < 64 && s.Cells[i][0] != RulerUndefined; ++i) {
            const int32_t l = zero + Px(s.Cells[i][0]);
            // Even a boundary of no width gets at least one line's width, so that it stays
            // visible.
            const int32_t r = std::max(zero + Px(s.Cells[i][1]), l + std::max(1, RulerMetrics.LineWidth));
            CellRects[CellRectCount++] = RECT{l, TextRect.top, r, TextRect.bottom};
        }
    }
}

void TRuler::ComputeScale()
{
    const TUnitScale& u = UnitScaleOf(State.Unit);
    TRulerScale sc;
    sc.Step = u.Step;
    // Doubles the step until labels have room. If a centimetre takes 12 pixels, below the least of
    // 16, the step becomes 200 and the labels count 2, 4, 6. The upper limit ends the loop should
    // the pixel width stay too small.
    while (Px(UnitHundredthsTwips(State.Unit, sc.Step)) < u.LeastLabel && sc.Step < 100000000)
        sc.Step *= 2;
    sc.StepPixels = Px(UnitHundredthsTwips(State.Unit, sc.Step));
    int32_t sub = u.Subdivisions;
    // Thins the ticks until they are far enough apart: 8 goes to 4, 2, 1 and 10 to 5, 2, 1. Six
    // goes straight to 2, which keeps the tick in the middle. One means no ticks at all.
    while (sub >= 2 && Px(UnitHundredthsTwips(State.Unit, u.Step) / sub) < u.LeastSubdivision) {
        if (sub == 8)
            sub = 4;
        else if (sub == 4 || sub == 6)
            sub = 2;
        else
            sub /= 2;
    }
    sc.Subdivisions = sub;
    sc.SubdivisionPixels = sub >= 2 ? Px(UnitHundredthsTwips(State.Unit, sc.Step) / sub) : 0;
    Scale = sc;
}

// ---- painting ------------------------------------------------------------------------------------

namespace {

// An outlined shape given by its rows: for row y, columns [x1, x2] inclusive.
struct TRow {
    int32_t Y, X1, X2;
};

// The first and last rows are drawn wholly in the outline colour and close the shape. The rows
// between get a body, an outline pixel at each end and, when at least four columns wide, a light
// column inside the left edge.
void DrawShape(const TRow* rows, int n, bool grayed)
{
    const int outline = grayed ? dcRulerGrayedTab : dcRulerText;
    const int light = grayed ? dcRulerMargin : dcRulerCore;
    for (int i = 0; i < n; ++i) {
        const TRow& r = rows[i];
        if (i == 0 || i == n - 1) {
            Fill(r.X1, r.Y, r.X2 + 1, r.Y + 1, outline);
            continue;
        }
        Fill(r.X1, r.Y, r.X2 + 1, r.Y + 1, dcRulerMargin);
        Fill(r.X1, r.Y, r.X1 + 1, r.Y + 1, outline);
        Fill(r.X2, r.Y, r.X2 + 1, r.Y + 1, outline);
        if (r.X2 - r.X1 > 2)
            Fill(r.X1 + 1, r.Y, r.X1 + 2, r.Y + 1, light);
    }
}

// A triangle pointing up whose base row is `bottom - 1`, centred on x.
void UpTriangle(int32_t x, int32_t bottom, int32_t height, int32_t w, bool grayed)
{
    // The fixed array limits the shape to 64 rows; a greater height is cut to that and still ends
    // at `bottom`.
    TRow rows[64];
    const int n = std::min<int>(height, 64);
    const int32_t half = w / 2;
    for (int i = 0; i < n; ++i) {
        // Widens evenly from the tip to the full half width at the base. For width 9 and height 8
        // the spreads are 0, 0, 1, 1, 2, 2, 3, 4. A single row takes the full width, which also
        // avoids dividing by zero.
        const int32_t spread = n > 1 ? half * i / (n - 1) : half;
        rows[i] = TRow{bottom - n + i, x - spread, x + spread};
    }
    DrawShape(rows, n, grayed);
}

void FirstLineMarker(int32_t x, int32_t top, int32_t w, int32_t h, bool grayed)
{
    TRow rows[64];
    const int32_t half = w / 2;
    // The point below the box narrows by one column a side per row and so takes `half` rows; the
    // box gets the rest. Width 9 and height 8 give four box rows, then spreads of 3, 2, 1, 0.
    const int32_t boxRows = std::max(1, h - half);
    int n = 0;
    for (int i = 0; i < boxRows && n < 64; ++i)
        rows[n++] = TRow{top + i, x - half, x + half};
    for (int i = 0; i < half && n < 64; ++i) {
        const int32_t spread = half - 1 - i;
        rows[n++] = TRow{top + boxRows + i, x - spread, x + spread};
    }
    DrawShape(rows, n, grayed);
}

void LeftMarker(int32_t x, int32_t bandBottom, bool grayed)
{
    const TRulerMetrics& m = RulerMetrics;
    // The triangle ends at the band's bottom and the box hangs below it, so the whole marker
    // reaches outside the band by BoxHeight.
    UpTriangle(x, bandBottom, m.MarkerHeight, m.MarkerWidth, grayed);
    const int32_t half = m.MarkerWidth / 2;
    TRow rows[32];
    const int n = std::min<int>(m.BoxHeight, 32);
    for (int i = 0; i < n; ++i)
        rows[i] = TRow{bandBottom + i, x - half, x + half};
    DrawShape(rows, n, grayed);
}

} // namespace

void DrawTabGlyph(int kind, int32_t hotX, int32_t bottom, int color)
{
    const TRulerMetrics& m = RulerMetrics;
    // The kind indexes TabGlyph, so a value out of range is brought to the nearest valid one
    // first.
    kind = std::clamp(kind, 0, 4);
    const int32_t w = m.TabGlyph[kind][0], h = m.TabGlyph[kind][1], hs = m.TabGlyph[kind][2];
    // The hot spot is the tab position itself; subtracting its offset places the glyph so that its
    // stem stands there for every kind.
    const int32_t left = hotX - hs, top = bottom - h;
    const int32_t stroke = 2 * m.LineWidth;
    switch (kind) {
    case tkLeft:
        Fill(left, top, left + stroke, bottom, color);
        Fill(left, bottom - stroke, left + w, bottom, color);
        break;
    case tkRight:
        Fill(left + w - stroke, top, left + w, bottom, color);
        Fill(left, bottom - stroke, left + w, bottom, color);
        break;
    case tkCenter:
    case tkDecimal:
        Fill(hotX, top, hotX + stroke, bottom, color);
        Fill(left, bottom - stroke, left + w, bottom, color);
        if (kind == tkDecimal)
            Fill(left + w - stroke, top + 1, left + w, top + 1 + stroke, color);
        break;
    default: Fill(left, top, left + stroke, bottom, color); break;
    }
}

HFONT TRuler::ScaleFont()
{
    if (!FScaleFont) {
        // Seven points at the screen's resolution: 9 pixels at 96 dpi. The negative sign asks
        // Windows for the character height without internal leading.
        const int32_t height = -MulDiv(7, ScreenUnits.Resolution > 0 ? ScreenUnits.Resolution : 96, 72);
        const char16_t* face = u"Arial";
        // In tenths of a degree: the vertical ruler's numbers are turned by 90 degrees and read
        // upwards.
        const int esc = Vertical ? 900 : 0;
        FScaleFont =
            CreateFontW(height, 0, esc, esc, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_CHARACTER_PRECIS, 0, 0, 0, face);
    }
    return FScaleFont;
}

void TRuler::PaintToBitmap()
{
    if (!ServiceBitmap || !ServiceDC())
        return;
    const TRulerMetrics& m = RulerMetrics;
    const TRulerState& s = State;
    const int32_t W = Width(), H = Height();
    ServiceBitmap->ResetClipRect();
    // The service bitmap is shared and may be larger or smaller than the ruler, so drawing is
    // confined to the part both cover. The clip is reset at the end for the next user.
    ServiceBitmap->ClipRect = RECT{0, 0, std::min(W, ServiceBitmap->Width), std::min(H, ServiceBitmap->Height)};
    // The colours below are looked up under the document's palette; the call near the end with
    // false pairs with this one, so no return may be added in between.
    if (Doc)
        ApplyPaintPalette(*Doc, true);
    Fill(0, 0, W, H, dcRulerBackground);
    const bool print = PrintLayout();
    if (!Vertical) {
        // Only print layout shows the side margins; in other views they keep the background
        // colour.
        if (print) {
            FillRectC(RECT{Band.left, Band.top, TextRect.left, Band.bottom}, dcRulerMargin);
            FillRectC(RECT{TextRect.right, Band.top, Band.right, Band.bottom}, dcRulerMargin);
        }
    } else {
        FillRectC(RECT{Band.left, Band.top, Band.right, TextRect.top}, dcRulerMargin);
        FillRectC(RECT{Band.left, TextRect.bottom, Band.right, Band.bottom}, dcRulerMargin);
    }
    FillRectC(TextRect, dcRulerCore);

    // The scale.
    int32_t colLeft = 0, colRight = 0, colWidth = s.PageSetup.TextWidth;
    if (!Vertical)
        GetColumnOffsets(colLeft, colRight, colWidth);
    const int32_t stepTw = UnitHundredthsTwips(s.Unit, Scale.Step);
    // Guards the division by stepTw that finds the first label.
    if (stepTw > 0) {
        HDC dc = ServiceDC();
        HGDIOBJ oldFont = SelectObject(dc, ScaleFont());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, Col(dcRulerText));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        int32_t zero, minTw, maxTw;
        if (!Vertical) {
            // Labels count from the caret column's left edge, so zero moves with the caret from
            // column to column. All limits below are twips from that zero.
            zero = TextRect.left + colLeft;
            int32_t colOffsetTw = 0;
            if (s.CaretColumn >= 0 && s.Section.ColumnCount > 1) {
                TColumnRec c{};
                GetColumnGeometry(s.Section, s.PageSetup, s.CaretColumn, c);
                colOffsetTw = c.X;
            }
            if (s.ViewKind == vkDraft)
                maxTw = s.PageSetup.TextWidth;
            else if (s.ViewKind == vkDraftWrapped && Doc) {
                int32_t margin = 0, tw = 0, ww = 0;
                GetDraftWidths(*Doc, margin, tw, ww);
                maxTw = tw;
            } else
                maxTw = s.PageSetup.Width - s.PageSetup.LeftMargin - colOffsetTw;
            // In print layout the scale also runs back over the left margin to the paper's edge,
            // hence a negative start.
            minTw = print ? -(s.PageSetup.LeftMargin + colOffsetTw) : 0;
        } else {
            zero = TextRect.top;
            // For a header or footer no margin in the page setup gives the zero directly, so the
            // distance is converted back from the laid out pixels.
            const int32_t topTw = s.EditedHeaderFooter ? Twips(TextRect.top - Band.top) : s.PageSetup.TopMargin;
            maxTw = s.PageSetup.Height - topTw;
            minTw = s.WhiteSpaceHidden && !s.Preview ? 0 : -topTw;
        }
        const int32_t across = Vertical ? (Band.left + Band.right) / 2 : (Band.top + Band.bottom) / 2;
        const int sub = Scale.Subdivisions;
        // For these units the middle tick of a step is drawn longer.
        const bool halfLong = s.Unit == muCentimeters || s.Unit == muInches || s.Unit == muMillimeters;
        // Rounds toward zero so that the first label still lies inside the range: a start of -1440
        // with steps of 566 begins at -2.
        const int32_t firstLabel = minTw >= 0 ? 0 : -((-minTw) / stepTw);
        for (int32_t i = firstLabel; int64_t(i) * stepTw <= maxTw; ++i) {
            const int32_t at = zero + Px(i * stepTw);
            if (i != 0) {
                // Labels show the distance from zero without a sign, so they count upwards in both
                // directions. In points, i = 2 gives 2 * 3600 / 100 = 72. Zero itself gets no
                // label.
                const std::u16string text = NumberText(std::abs(int64_t(i) * Scale.Step / 100));
                SIZE ext{};
                GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &ext);
                if (!Vertical)
                    TextOutW(dc, at - ext.cx / 2, across - ext.cy / 2, text.c_str(), int(text.size()));
                else {
                    // Rotated about its baseline point: the glyphs stand left of it.
                    const UINT align = SetTextAlign(dc, TA_BASELINE);
                    TextOutW(dc, across + (metrics.tmAscent - metrics.tmDescent) / 2, at + ext.cx / 2, text.c_str(),
                             int(text.size()));
                    SetTextAlign(dc, align);
                }
            }
            if (sub >= 2)
                for (int k = 1; k < sub; ++k) {
                    // Each tick is worked out from the step's start rather than by adding up, so
                    // rounding errors do not pile up.
                    const int64_t tw = int64_t(i) * stepTw + int64_t(stepTw) * k / sub;
                    // The last step can run past the end of the range, so its ticks are tested one
                    // by one.
                    if (tw > maxTw || tw < minTw)
                        continue;
                    const int32_t pos = zero + Px(int32_t(tw));
                    const int32_t len = (halfLong && sub % 2 == 0 && k == sub / 2) ? m.LongTick : m.ShortTick;
                    if (!Vertical)
                        Fill(pos, across - len / 2, pos + m.LineWidth, across - len / 2 + len, dcRulerText);
                    else
                        Fill(across - len / 2, pos, across - len / 2 + len, pos + m.LineWidth, dcRulerText);
                }
        }
        SelectObject(dc, oldFont);
    }

    if (!Vertical) {
        // Cell boundaries.
        for (int i = 0; i < CellRectCount; ++i)
            FillRectC(CellRects[i], dcRulerMargin);
        // Column gaps.
        if (print && s.Section.ColumnCount >= 2 && s.CaretColumn != -2) {
            const int count = std::min(s.Section.ColumnCount, MaxColumns);
            // A gap lies between two neighbouring columns, so there is one fewer than there are
            // columns.
            for (int i = 0; i + 1 < count; ++i) {
                TColumnRec a{}, b{};
                GetColumnGeometry(s.Section, s.PageSetup, i, a);
                GetColumnGeometry(s.Section, s.PageSetup, i + 1, b);
                const int32_t x1 = TextRect.left + Px(a.X + a.Width), x2 = TextRect.left + Px(b.X);
                Fill(x1 - 2, Band.top, x1, Band.bottom, dcRulerBackground);
                Fill(x2, Band.top, x2 + 2, Band.bottom, dcRulerBackground);
                Fill(x1, Band.top, x2, Band.bottom, dcRulerMargin);
                const int32_t gw = x2 - x1;
                // Only columns of unequal width get a grip, and only in a gap wider than it.
                // Filling every second pixel makes a dotted square: a size of 7 gives 4 by 4 dots.
                if (!s.Section.EqualWidth && gw > m.GripSquare) {
                    const int32_t gl = (x1 + x2 - m.GripSquare) / 2, gt = (Band.top + Band.bottom - m.GripSquare) / 2;
                    for (int32_t yy = 0; yy < m.GripSquare; yy += 2)
                        for (int32_t xx = 0; xx < m.GripSquare; xx += 2)
                            Fill(gl + xx, gt + yy, gl + xx + 1, gt + yy + 1, dcRulerCore);
                }
                // Two shaded lines inside each end of the gap, drawn only when it is wide enough
                // to keep them apart.
                if (gw > 2 * m.GripSquare) {
                    Fill(x1 + 3, Band.top, x1 + 4, Band.bottom, dcRulerCore);
                    Fill(x1 + 4, Band.top, x1 + 5, Band.bottom, dcRulerBackground);
                    Fill(x2 - 5, Band.top, x2 - 4, Band.bottom, dcRulerCore);
                    Fill(x2 - 4, Band.top, x2 - 3, Band.bottom, dcRulerBackground);
                }
            }
        }
        if (!s.RowEnd) {
            // Zero point for indents and tabs: the caret column's left edge, moved on by the
            // cell's offset. The scale's zero leaves out the cell offset.
            const int32_t base = TextRect.left + colLeft + Px(s.CellLeftOffset);
            // Indent markers, greyed from the first paragraph where the common value is undefined.
            auto draw = [&](const TParFormat& f, bool grayed, bool leftPair, bool right) {
                if (leftPair) {
                    // The attributes are signed 16-bit values; without the cast a negative indent
                    // would not come out as negative.
                    const int32_t left = int16_t(GetParAttr(f, ppLeftIndent));
                    const int32_t firstLine = int16_t(GetParAttr(f, ppFirstIndent));
                    // The first line indent is relative to the left one: 720 and -360 put this
                    // marker at 360, left of the lower one.
                    FirstLineMarker(base + Px(left + firstLine), m.FirstLineTop, m.MarkerWidth, m.MarkerHeight, grayed);
                    LeftMarker(base + Px(left), Band.bottom, grayed);
                }
                if (right) {
                    const int32_t r = int16_t(GetParAttr(f, ppRightIndent));
                    // The right indent counts inward from the column's right edge, so a larger
                    // value moves the marker left.
                    UpTriangle(TextRect.right - colRight - Px(r + s.CellRightOffset), Band.bottom, m.MarkerHeight,
                               m.MarkerWidth, grayed);
                }
            };
            const TParFormat& c = s.CommonFormat;
            // The two left markers are greyed together: when either value differs among the
            // paragraphs, both positions come from the first paragraph, so that they belong to one
            // format.
            const bool leftUndef = IsParAttrUndefined(c, ppFirstIndent) || IsParAttrUndefined(c, ppLeftIndent);
            const bool rightUndef = IsParAttrUndefined(c, ppRightIndent);
            if (ModeInfo.Mode == rmIndent) {
                const bool leftPair = ModeInfo.Marker != imRight;
                // In an indent drag the old position is drawn first in grey and the working one
                // over it. The markers not being dragged are then drawn from the state as usual.
                draw(ModeInfo.InitialFormat, true, leftPair, !leftPair);
                draw(ModeInfo.WorkingFormat, false, leftPair, !leftPair);
                draw(leftUndef ? s.FirstFormat : c, leftUndef, !leftPair, false);
                draw(rightUndef ? s.FirstFormat : c, rightUndef, false, leftPair);
            } else {
                draw(leftUndef ? s.FirstFormat : c, leftUndef, true, false);
                draw(rightUndef ? s.FirstFormat : c, rightUndef, false, true);
            }
            // Tab stops and default tab marks.
            if (!IsParAttrUndefined(c, ppTabs)) {
                const int32_t index = int16_t(GetParAttr(c, ppTabs));
                // An index below 1 or beyond the manager's count means no tab stops of its own,
                // and only default marks are drawn.
                const TTabTable* table = index >= 1 && index < TabManager().Count() ? TabManager().Table(index) : nullptr;
                int32_t last = 0;
                if (table)
                    for (int i = 0; i < table->Count(); ++i) {
                        int32_t pos = 0;
                        int kind = 0, leader = 0;
                        DecodeTabStop(table->Stop(i), pos, kind, leader);
                        last = std::max(last, pos);
                        // The dragged stop is greyed at its old place and shown at the new one,
                        // unless dropping it would remove it.
                        const bool dragged = ModeInfo.Mode == rmTab && i == ModeInfo.TabIndex;
                        DrawTabGlyph(kind, base + Px(pos), Band.bottom, dragged ? dcRulerGrayedTab : dcRulerText);
                        if (dragged && !ModeInfo.TabRemove)
                            DrawTabGlyph(kind, base + Px(ModeInfo.TabNew), Band.bottom, dcRulerText);
                    }
                const int32_t dt = s.DefaultTab;
                // Default marks closer than the least spacing would run together, so they are left
                // out altogether. This also covers a default tab of zero, which the division below
                // could not take.
                if (dt > 0 && Px(dt) >= m.MinDefaultTabSpacing) {
                    const int32_t limit = colWidth - s.CellLeftOffset;
                    // Starts at the first multiple beyond the last tab stop: with 720 and a last
                    // stop at 1000 it is 1440, and a stop exactly at 1440 gives 2160.
                    for (int64_t mult = (int64_t(last) / dt + 1) * dt; mult <= limit; mult += dt) {
                        const int32_t x = base + Px(int32_t(mult));
                        Fill(x, Band.bottom, x + m.LineWidth, Band.bottom + m.DefaultTabMark, dcRulerText);
                    }
                }
            }
            if (GhostShown)
                DrawTabGlyph(RulerTabKind(), base + Px(GhostPos), Band.bottom, dcRulerNewTab);
        }
        // The tab selector.
        const int32_t sel = m.Selector;
        // Drawn after the band, so it covers whatever has been scrolled beneath the ruler's left
        // end.
        Fill(0, 0, sel, H, dcRulerBackground);
        const int32_t bl = ScaleByUIFont(3), bs = ScaleByUIFont(17);
        Fill(bl, bl, bl + bs, bl + bs, dcRulerCore);
        Fill(bl, bl, bl + bs, bl + 1, dcRulerMargin);
        Fill(bl, bl + bs - 1, bl + bs, bl + bs, dcRulerMargin);
        Fill(bl, bl, bl + 1, bl + bs, dcRulerMargin);
        Fill(bl + bs - 1, bl, bl + bs, bl + bs, dcRulerMargin);
        Fill(bl + 1, bl + 1, bl + bs - 1, bl + 2, dcRulerBackground);
        Fill(bl + 1, bl + 1, bl + 2, bl + bs - 1, dcRulerBackground);
        const int kind = std::clamp(RulerTabKind(), 0, 4);
        const int32_t gw = m.TabGlyph[kind][0], gh = m.TabGlyph[kind][1];
        // Adds back the hot spot offset that DrawTabGlyph subtracts, so the glyph itself is
        // centred and not its stem. With a selector of 24 and a glyph 6 high the bottom is 15,
        // leaving 9 pixels above and below.
        DrawTabGlyph(kind, (sel - gw) / 2 + m.TabGlyph[kind][2], (sel + gh) / 2, dcRulerText);
    }
    // The personalization wizard points at the active window's rulers.
    if ((PersonalizeHighlight & phRulers) && Form && Form == GetActiveDocForm())
        DrawHighlightFrame(ServiceDC(), RECT{0, 0, W, H});
    if (Doc)
        ApplyPaintPalette(*Doc, false);
    ServiceBitmap->ResetClipRect();
}

// Draws each visible ruler again from the state it already has, without reading the document. Draw
// lays it out anew, so changed colours and sizes take effect where Refresh would see an equal
// state and skip.
void RepaintAllRulers()
{
    if (TDocDispatcher* d = GetDocDispatcher())
        for (TDoc* doc : d->OpenDocs)
            if (TDocForm* f = FormOf(doc); f && f->Ruler && f->Ruler->Visible())
                f->Ruler->Draw(f->Ruler->State);
    PlayEventSound(11000);
}
