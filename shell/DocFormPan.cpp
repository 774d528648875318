// Moving the view with the mouse: the Easy Hand grab and middle-button
// panning, whose steps the main window's timer 11 runs.
#include <algorithm>
#include <cstdlib>

#include "document/Doc.h"
#include "foundation/Folders.h"
#include "foundation/Sounds.h"
#include "layout/ViewState.h"
#include "platform/Caret.h"
#include "platform/DC.h"
#include "platform/Input.h"
#include "platform/Resources.h"
#include "platform/Svg.h"
#include "platform/SysMetrics.h"
#include "platform/Window.h"
#include "shell/DocForm.h"
#include "shell/DocFormMouseInternal.h"
#include "shell/Main.h"

namespace {

// Turns mouse positions into scroll origins in two separate ways. Easy Hand stores the scroll
// origin and grab point at the press, and TrackEasyHand works out each new origin from that pair,
// so missed moves do not add up to an error. The middle button stores only where it went down; its
// moves change the cursor shape, while PanStep scrolls by an amount that grows with the distance.
// MouseFlags holds which mode is on and whether the origin mark is drawn.
constexpr int32_t PanDeadZone = 16;

// The view's scrollable room: the origin may go from 0 to these.
TIntPoint ScrollRoom(TDoc& doc)
{
    const TDocView& v = ViewOf(doc);
    // A document smaller than the window gives 0, not a negative room; TrackEasyHand's clamps need
    // that to keep their lower bound at or below the upper one.
    return TIntPoint{std::max(0, v.ViewExtent.X - v.ClientSize.X), std::max(0, v.ViewExtent.Y - v.ClientSize.Y)};
}

bool CanScrollHorizontally(TDoc& doc)
{
    const TDocView& v = ViewOf(doc);
    // Relies on the fitting modes being consecutive enum values from zmPageWidth to zmTwoPages; in
    // these the view stays put sideways even if the extent is wider.
    const bool fitting = v.ZoomMode >= zmPageWidth && v.ZoomMode <= zmTwoPages;
    return !fitting && v.ViewExtent.X > v.ClientSize.X;
}

} // namespace

// The result is a cell of a 3 by 3 grid numbered from 30, rows first. A point 40 to the right and
// level with the origin gives row 1, column 2, so 35. Without horizontal scrolling the column
// stays 1, leaving 31, 34 and 37.
int32_t MiddleScrollCursor(POINT origin, POINT p, bool horizontal)
{
    const int row = p.y < origin.y - PanDeadZone ? 0 : p.y > origin.y + PanDeadZone ? 2 : 1;
    int column = 1;
    if (horizontal)
        column = p.x < origin.x - PanDeadZone ? 0 : p.x > origin.x + PanDeadZone ? 2 : 1;
    return 30 + 3 * row + column;
}

POINT PanDelta(POINT anchor, POINT cursor)
{
    const int32_t dx = cursor.x - anchor.x, dy = cursor.y - anchor.y;
    POINT d{0, 0};
    // The division drops the fraction, so 17 to 19 pixels leave the dead zone but still give 0; 50
    // gives 2 and -50 gives -2 per step.
    if (std::abs(dx) > PanDeadZone)
        d.x = dx / 20;
    if (std::abs(dy) > PanDeadZone)
        d.y = dy / 20;
    return d;
}

// ---- the origin mark ----------------------------------------------------------------------

void TDocForm::DrawPanIcon()
{
    if ((MouseFlags & mfScrollIconShown) || !HandleAllocated())
        return;
    // Set before the image is loaded, so a failed load is not tried again until ErasePanIcon
    // clears the flag.
    MouseFlags |= mfScrollIconShown;
    const std::span<const uint8_t> svg = zrv::platform::FindResourceData("CURSOR", "WhlScl11Stat");
    auto image = zrv::platform::TSvgDocument::Create(svg.data(), svg.size());
    if (!image)
        return;
    HDC dc = GetDC(Handle());
    // A 32 by 32 box around the origin in client coordinates; ErasePanIcon must invalidate the
    // same box or part of the mark would remain.
    const RECT r{MiddleScrollOrigin.x - 15, MiddleScrollOrigin.y - 15, MiddleScrollOrigin.x + 17,
                 MiddleScrollOrigin.y + 17};
    image->Draw(dc, r);
    ReleaseDC(Handle(), dc);
}

void TDocForm::ErasePanIcon()
{
    if (!(MouseFlags & mfScrollIconShown))
        return;
    MouseFlags &= ~mfScrollIconShown;
    if (!HandleAllocated())
        return;
    const RECT r{MiddleScrollOrigin.x - 15, MiddleScrollOrigin.y - 15, MiddleScrollOrigin.x + 17,
                 MiddleScrollOrigin.y + 17};
    InvalidateRect(Handle(), &r, FALSE);
    // Paints at once, so the mark is gone from the window before PanStep scrolls its pixels.
    UpdateWindow(Handle());
}

// ---- Easy Hand ---------------------------------------------------------------------------------

void TDocForm::StartEasyHand(int32_t x, int32_t y)
{
    if (!Doc)
        return;
    MouseFlags |= mfEasyHand;
    HandScrollOrigin = POINT{ViewOf(*Doc).ScrollOrigin.X, ViewOf(*Doc).ScrollOrigin.Y};
    HandGrabPoint = POINT{x, y};
    SetDocCursor(*this, 18);
    if (HandleAllocated())
        SetCapture(Handle());
    PlayEventSound(10040);
}

void TDocForm::TrackEasyHand(int32_t x, int32_t y)
{
    if (!Doc)
        return;
    if (!(MouseFlags & mfEasyHand)) {
        SetDocCursor(*this, 17);
        return;
    }
    SetDocCursor(*this, 18);
    // No cursor confinement here: the point is held inside the rectangle in
    // which the document can still scroll, and the cursor put back on it.
    const TIntPoint room = ScrollRoom(*Doc);
    // These bounds solve "start origin + grab point - held point" for results from 0 to the room.
    // With grab 200, start origin 300 and room 1000, x may run from -500 (origin 1000) to 500
    // (origin 0).
    const int32_t left = HandGrabPoint.x + HandScrollOrigin.x - room.X, right = HandGrabPoint.x + HandScrollOrigin.x;
    const int32_t top = HandGrabPoint.y + HandScrollOrigin.y - room.Y, bottom = HandGrabPoint.y + HandScrollOrigin.y;
    const POINT held{std::clamp(x, left, right), std::clamp(y, top, bottom)};
    if ((held.x != x || held.y != y) && HandleAllocated()) {
        POINT s = held;
        ::ClientToScreen(Handle(), &s);
        SetCursorPos(s.x, s.y);
    }
    // Being back at the grab point is not enough to stop here: if the view has moved since, it
    // still has to scroll back to its start.
    if (held.x == HandGrabPoint.x && held.y == HandGrabPoint.y && ViewOf(*Doc).ScrollOrigin.X == HandScrollOrigin.x &&
        ViewOf(*Doc).ScrollOrigin.Y == HandScrollOrigin.y)
        return;
    ScrollTo(*Doc, TIntPoint{HandScrollOrigin.x + HandGrabPoint.x - held.x, HandScrollOrigin.y + HandGrabPoint.y - held.y});
    NoteUserActivity();
}

// ---- middle button -------------------------------------------------------------------------------

void TDocForm::MiddleButtonDown(int32_t x, int32_t y)
{
    if (!Doc || !CanUse())
        return;
    KeystrokeCount = 0;
    // Goes out before the pan flag and the capture are set, because cancelling a mode normally
    // releases the mouse capture, which would end the new pan as well.
    if (HandleAllocated())
        SendMessageW(Handle(), WM_CANCELMODE, 0, 0);
    if (HandleAllocated() && GetFocus() != Handle())
        ::SetFocus(Handle());
    HideCaretIfShown();
    MouseFlags |= mfMiddleScroll;
    MiddleScrollOrigin = POINT{x, y};
    if (HandleAllocated())
        SetCapture(Handle());
    DrawPanIcon();
    // Comparing the origin with itself gives the centre cell, 34.
    SetDocCursor(*this, MiddleScrollCursor(MiddleScrollOrigin, MiddleScrollOrigin, CanScrollHorizontally(*Doc)));
}

void TDocForm::MiddleButtonMove(int32_t x, int32_t y)
{
    if (!Doc)
        return;
    SetDocCursor(*this, MiddleScrollCursor(MiddleScrollOrigin, POINT{x, y}, CanScrollHorizontally(*Doc)));
}

void TDocForm::MiddleButtonUp()
{
    UpdateCaretPending();
    if (HandleAllocated())
        SendMessageW(Handle(), WM_CANCELMODE, 0, 0);
}

void TDocForm::PanStep()
{
    if (!Doc || !(MouseFlags & mfMiddleScroll) || !HandleAllocated())
        return;
    // The origin is kept in client coordinates and GetCursorPos answers in screen ones, so a copy
    // is converted. Reading the live cursor keeps the view moving while the mouse rests.
    POINT anchor = MiddleScrollOrigin;
    ::ClientToScreen(Handle(), &anchor);
    POINT cursor{};
    GetCursorPos(&cursor);
    POINT d = PanDelta(anchor, cursor);
    if (!CanScrollHorizontally(*Doc))
        d.x = 0;
    if (d.x == 0 && d.y == 0)
        return;
    const TIntPoint now = ViewOf(*Doc).ScrollOrigin;
    TIntPoint target{now.X + d.x, now.Y + d.y};
    ClampScrollPos(*Doc, target);
    target.X = std::max(0, target.X);
    target.Y = std::max(0, target.Y);
    // At the document's edge nothing changes, and leaving here spares the mark a pointless erase
    // and redraw.
    if (target.X == now.X && target.Y == now.Y)
        return;
    // The mark stays where the button went down: off before the contents move, on again after.
    ErasePanIcon();
    ScrollTo(*Doc, target);
    DrawPanIcon();
}
