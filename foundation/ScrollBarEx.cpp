/*
 * Lays out, paints and runs a scroll bar whose parts are rectangles computed from the range, page
 * and position. Layout is the source for the rest: painting and hit testing read its rectangles,
 * and dragging turns its thumb formula round. Mouse messages set a pressed part and take the
 * capture; arrows and the track then step on a timer, the thumb follows the pointer, and extra
 * buttons report on release. Each new position goes through SetPosition, which lays out and
 * repaints before it calls OnChange. A press ends by release, lost capture or cancelling, and each
 * of these stops the timer.
 */
#include "foundation/ScrollBarEx.h"

#include <algorithm>

#include "foundation/Colors.h"
#include "foundation/GuiColors.h"
#include "foundation/GuiGlyphs.h"
#include "foundation/Imaging.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/SysMetrics.h"
#include "platform/Timer.h"
#include "platform/WinBase.h"
#include "platform/Window.h"
#include "platform/WindowFocus.h"

TScrollBarEx::TScrollBarEx(TComponent* AOwner) : TCustomControl(AOwner) {}

TScrollBarEx::~TScrollBarEx() { StopTimer(); }

void TScrollBarEx::SetPartsWanted(uint8_t parts)
{
    // One basic bit is enough to bring the rest: 0x01 becomes 0x0F, and 0x71 becomes 0x7F.
    if (parts & sbpBasicParts)
        parts |= sbpBasicParts;
    FPartsWanted = parts;
}

// The thickness of the bar, which Layout also uses as the length of each button, so the buttons
// are square.
int TScrollBarEx::CellSize() const { return GetSystemMetrics(Vertical ? SM_CXVSCROLL : SM_CYHSCROLL); }

void TScrollBarEx::SetPosition(int32_t p)
{
    // With Min 0, Max 100 and PageSize 10 the highest position is 91. The outer max lets Min win
    // when the page is longer than the range; std::clamp must not be given limits in the wrong
    // order.
    p = std::max(Min, std::min(p, Max - PageSize + 1));
    if (p == Position)
        return;
    Position = p;
    Layout();
    Invalidate();
    if (OnChange)
        OnChange(this);
}

void TScrollBarEx::RememberParams()
{
    // Taken before the caller changes the range. UpdateIfChanged compares with these values but
    // does not renew them, and a change of Position alone does not count.
    FLastMin = Min;
    FLastMax = Max;
    FLastPage = PageSize;
}

void TScrollBarEx::UpdateIfChanged()
{
    if (Min == FLastMin && Max == FLastMax && PageSize == FLastPage)
        return;
    Layout();
    Invalidate();
}

void TScrollBarEx::Layout(int length)
{
    if (length == 0)
        length = Vertical ? Height() : Width();
    const int l = CellSize();
    // The order matters: Max is raised to Min first, so that the page limit cannot be negative and
    // the clamp of Position gets ordered limits.
    Max = std::max(Max, Min);
    PageSize = std::min(PageSize, Max - Min);
    Position = std::clamp(Position, Min, Max);
    for (RECT& r : Parts)
        r = RECT{0, 0, 0, 0};
    // Spans along the bar; transposed below for horizontal bars.
    int from[8] = {}, to[8] = {};
    uint8_t visible = 0;
    int space = length;
    const auto wanted = [this](int part) { return (FPartsWanted >> part) & 1; };
    if (wanted(sbpLineUp)) {
        // The arrows are shown however short the bar is; space may then turn negative, which keeps
        // out the other buttons.
        visible |= 1u << sbpLineUp | 1u << sbpLineDown;
        space -= 2 * l;
    }
    if ((FPartsWanted & sbpExtraButtons) == sbpExtraButtons) {
        if (space >= 3 * l) {
            visible |= sbpExtraButtons;
            space -= 3 * l;
        } else if (space >= 2 * l) {
            // When three cells do not fit, the browse button is the one left out, so previous and
            // next stay as a pair.
            visible |= 1u << sbpPrevious | 1u << sbpNext;
            space -= 2 * l;
        }
        if (wanted(sbpEndCell) && space >= l) {
            visible |= 1u << sbpEndCell;
            space -= l;
        }
    } else {
        // With only some of the extra buttons wanted, room is given from the end cell backwards
        // and stops at the first that does not fit.
        for (int part = sbpEndCell; part >= sbpPrevious; --part) {
            if (!wanted(part))
                continue;
            if (space < l)
                break;
            visible |= uint8_t(1u << part);
            space -= l;
        }
    }
    // The buttons are packed from the far end towards the start, and e ends as the near edge of
    // the last one, which is where the track stops.
    int e = length;
    for (int part = sbpEndCell; part >= sbpLineDown; --part)
        if (visible & (1u << part)) {
            from[part] = e - l;
            to[part] = e;
            e -= l;
        }
    FFree = 0;
    if (visible & (1u << sbpLineUp)) {
        from[sbpLineUp] = 0;
        to[sbpLineUp] = l;
        if (l < e) {
            visible |= 1u << sbpTrack | 1u << sbpThumb;
            from[sbpTrack] = l;
            to[sbpTrack] = e;
            const int t = e - l;
            // An empty range shows a thumb over the whole track.
            const int range = Max - Min;
            // For length 200, cells of 17 and basic parts only, the track is 17 to 183, so t is
            // 166. Range 0 to 100 with page 25 gives a thumb of 42, MulDiv rounding 41.5 up, and
            // FFree 124. Position 25 of 75 gives offset 41 and a thumb from 58 to 100. The thumb
            // is never shorter than a cell unless the track is.
            const int d = range > 0 ? std::min(t, std::max(l, MulDiv(t, PageSize, range))) : t;
            FFree = t - d;
            const int movable = range - PageSize;
            const int offset = movable > 0 ? MulDiv(FFree, Position - Min, movable) : 0;
            // SetPosition allows one step more than movable, so the end is held at the track's
            // end.
            const int thumbEnd = std::min(e, offset + l + d);
            from[sbpThumb] = std::max(l, thumbEnd - d);
            to[sbpThumb] = thumbEnd;
        }
    }
    PartsVisible = visible;
    for (int part = 0; part < 8; ++part)
        if (visible & (1u << part))
            Parts[part] = Vertical ? RECT{0, from[part], l, to[part]} : RECT{from[part], 0, to[part], l};
}

uint8_t TScrollBarEx::PartAt(int x, int y) const
{
    // The thumb lies over the track.
    static const uint8_t order[] = {sbpLineUp, sbpThumb, sbpLineDown, sbpPrevious, sbpBrowse, sbpNext, sbpEndCell, sbpTrack};
    for (uint8_t part : order) {
        // The right and bottom edges are outside, so a point where two parts meet belongs to one
        // of them only.
        const RECT& r = Parts[part];
        if ((PartsVisible & (1u << part)) && x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return part;
    }
    return sbpNone;
}

void TScrollBarEx::PaintTo(HDC dc, int dx, int dy)
{
    const TGuiColors& c = GuiColors();
    for (int part = 0; part < 8; ++part) {
        if (!(PartsVisible & (1u << part)) || part == sbpThumb)
            continue;
        RECT r = Parts[part];
        OffsetRect(&r, dx, dy);
        if (part == sbpTrack) {
            // Before and after the thumb.
            RECT before = r, after = r;
            // The thumb's own area is left out here, as the second pass paints it.
            if (PartsVisible & (1u << sbpThumb)) {
                if (Vertical) {
                    before.bottom = Parts[sbpThumb].top + dy;
                    after.top = Parts[sbpThumb].bottom + dy;
                } else {
                    before.right = Parts[sbpThumb].left + dx;
                    after.left = Parts[sbpThumb].right + dx;
                }
                FillRectColor(dc, after, c.Track);
            }
            FillRectColor(dc, before, c.Track);
            continue;
        }
        if (part == sbpEndCell) {
            FillRectColor(dc, r, c.Track);
            continue;
        }
    }
    // The framed parts, the thumb among them.
    for (int part = 0; part < 7; ++part) {
        if (!(PartsVisible & (1u << part)) || part == sbpTrack)
            continue;
        RECT r = Parts[part];
        OffsetRect(&r, dx, dy);
        const bool pressed = FPressed == part;
        const COLORREF fill = pressed ? c.Grey : c.Main;
        const COLORREF frame = pressed || FHot == part ? c.Accent : LightenColorBy(c.Grey, 5);
        // The whole part is filled in the frame colour, then all but its outer pixel is painted
        // over, which leaves a frame one pixel wide.
        FillRectColor(dc, r, frame);
        RECT inside = r;
        InflateRect(&inside, -1, -1);
        FillRectColor(dc, inside, fill);
        const COLORREF glyph = pressed ? c.Window : c.Text;
        const int shift = (r.bottom - r.top) / 6;
        switch (part) {
        case sbpLineUp: DrawGuiGlyph(dc, r, Vertical ? ggArrowUp : ggArrowLeft, glyph); break;
        case sbpLineDown: DrawGuiGlyph(dc, r, Vertical ? ggArrowDown : ggArrowRight, glyph); break;
        case sbpPrevious:
            DrawGuiGlyph(dc, r, ggArrowUp, glyph, -shift);
            DrawGuiGlyph(dc, r, ggArrowUp, glyph, shift);
            break;
        case sbpBrowse: DrawGuiGlyph(dc, r, ggDot, glyph); break;
        case sbpNext:
            DrawGuiGlyph(dc, r, ggArrowDown, glyph, -shift);
            DrawGuiGlyph(dc, r, ggArrowDown, glyph, shift);
            break;
        default: break;
        }
    }
}

void TScrollBarEx::Paint() { PaintTo(FCanvas.Handle(), 0, 0); }

void TScrollBarEx::BoundsChanged()
{
    TCustomControl::BoundsChanged();
    Layout();
}

void TScrollBarEx::StopTimer()
{
    // FRepeat is nonzero just while the timer runs. Clearing it also makes WndProc ignore a timer
    // message that was already waiting.
    if (FRepeat && HandleAllocated())
        KillTimer(FHandle, ScrollRepeatTimer);
    FRepeat = 0;
}

void TScrollBarEx::Step()
{
    const POINT p = FMouse;
    const uint8_t part = PartAt(p.x, p.y);
    // Holding repeats only while the mouse stays on the pressed part.
    if (part != FPressed)
        return;
    switch (part) {
    case sbpLineUp: SetPosition(Position - SmallChange); break;
    case sbpTrack:
        // The thumb is found before the track, so a point here lies before or after it. Paging
        // goes towards the pointer and ends once the thumb is under it, because PartAt then no
        // longer gives the pressed part.
        SetPosition(Along(p.x, p.y) < Start(sbpThumb) ? Position - LargeChange : Position + LargeChange);
        break;
    case sbpLineDown: SetPosition(Position + SmallChange); break;
    default: break;
    }
}

void TScrollBarEx::MouseDown(int x, int y)
{
    const uint8_t part = PartAt(x, y);
    if (part == sbpNone || part == sbpEndCell)
        return;
    FMouse = POINT{x, y};
    FHot = sbpNone;
    FPressed = part;
    FDragOrigin = Along(x, y);
    // The distance from the start of the part to the pointer, kept through a drag so that the
    // thumb does not jump to the pointer.
    FGrabOffset = FDragOrigin - Start(part);
    SetCapture(Handle());
    Invalidate();
    if (part == sbpThumb && OnThumb)
        OnThumb(this);
    if (part == sbpLineUp || part == sbpTrack || part == sbpLineDown) {
        // The first step comes at once. FRepeat then starts at 1 and the tenth tick takes it to
        // 11, past the delay of 10, so repeating begins after about 500 ms and goes on every 50
        // ms.
        Step();
        FRepeat = 1;
        SetTimer(Handle(), ScrollRepeatTimer, ScrollRepeatInterval, nullptr);
    }
}

void TScrollBarEx::MouseMove(int x, int y)
{
    FMouse = POINT{x, y};
    const uint8_t part = PartAt(x, y);
    // While a part is pressed no other part lights up, even with the pointer over it.
    const uint8_t hot = FPressed == sbpNone || part == FPressed ? part : uint8_t(sbpNone);
    if (hot != FHot) {
        FHot = hot;
        Invalidate();
    }
    if (FPressed == sbpThumb && Along(x, y) != FDragOrigin) {
        FDragOrigin = Along(x, y);
        // A thumb that fills the track cannot move, and FFree is the divisor below.
        if (FFree <= 0)
            return;
        // The inverse of the thumb offset in Layout. With FFree 124 and 75 movable steps, a thumb
        // start 41 pixels into the track gives 24.8, rounded to position 25.
        const int32_t p =
            Min + MulDiv(FDragOrigin - Start(sbpTrack) - FGrabOffset, Max - Min - PageSize, FFree);
        const int32_t before = Position;
        SetPosition(p);
        if (Position != before && OnThumb)
            OnThumb(this);
    }
}

void TScrollBarEx::MouseUp(int x, int y)
{
    const uint8_t pressed = FPressed;
    StopTimer();
    // Cleared first: the capture change that follows is no lost press.
    FPressed = sbpNone;
    if (GetCapture() == FHandle)
        ReleaseCapture();
    // A button counts as clicked only when the mouse is released over the part it was pressed on.
    // The local copy is needed because FPressed is already cleared.
    if (pressed != sbpNone && PartAt(x, y) == pressed && pressed >= sbpPrevious && pressed <= sbpNext && OnButton)
        OnButton(this, pressed);
    FHot = PartAt(x, y);
    Invalidate();
    if (OnEnd)
        OnEnd(this);
}

void TScrollBarEx::EndMode(bool fire)
{
    StopTimer();
    const bool wasPressed = FPressed != sbpNone;
    // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED, which comes back
    // into this method. The inner call then finds nothing pressed, and OnEnd is called once.
    FPressed = sbpNone;
    if (GetCapture() == FHandle)
        ReleaseCapture();
    Invalidate();
    if (fire && wasPressed && OnEnd)
        OnEnd(this);
}

void TScrollBarEx::CreateWnd()
{
    TCustomControl::CreateWnd();
    // A bar never holds the keyboard focus: the document keeps it.
    if (HandleAllocated())
        SetWindowTakesClickFocus(Handle(), false);
}

void TScrollBarEx::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click; handled as a press, it keeps
    // fast clicking on an arrow from losing steps.
    case WM_LBUTTONDBLCLK: MouseDown(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)); return;
    case WM_MOUSEMOVE: MouseMove(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)); return;
    case WM_LBUTTONUP: MouseUp(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)); return;
    case WM_TIMER:
        if (m.WParam == ScrollRepeatTimer && FRepeat) {
            if (++FRepeat > ScrollRepeatDelayTicks)
                Step();
            return;
        }
        break;
    case WM_CAPTURECHANGED:
        // LParam is the window gaining the capture, so only a change to another window, or to
        // none, ends the press.
        if (HWND(m.LParam) != FHandle)
            EndMode(true);
        return;
    case WM_CANCELMODE: EndMode(true); return;
    case WM_MOUSELEAVE:
        if (FHot != sbpNone) {
            FHot = sbpNone;
            Invalidate();
        }
        return;
    // The timer is stopped while the window handle still exists, then the base class handles the
    // message as well.
    case WM_DESTROY: StopTimer(); break;
    default: break;
    }
    TCustomControl::WndProc(m);
}
