/*
 * Lets the mouse drag the left or right edge of a control to a new width. A map ties a control to
 * its grip, and ResizeGripMessage looks the grip up and hands it the control's mouse messages. A
 * press on the edge starts the drag and takes the mouse capture, moves work out a clamped width
 * and show it in a small tip window, and the release ends the drag and passes the width to
 * OnResized. The control is not resized here; applying the width is left to OnResized.
 */
#include "platform/vcl/ResizeGrip.h"

#include <algorithm>
#include <map>
#include <string>

#include "platform/Input.h"
#include "platform/Messages.h"
#include "platform/Unicode.h"
#include "platform/Window.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace {

std::map<TWinControl*, TResizeGrip*>& Grips()
{
    static std::map<TWinControl*, TResizeGrip*> map;
    return map;
}

// The band covers GripWidth pixels inside the edge and one pixel outside it. With a width of 100
// and a GripWidth of 2, a right grip takes x from 98 to 100.
bool OnGrip(const TResizeGrip& g, const TWinControl& c, POINT p)
{
    if (p.y < 0 || p.y >= c.Height())
        return false;
    return g.Edge == TResizeGrip::geRight ? p.x >= c.Width() - g.GripWidth && p.x < c.Width() + 1
                                          : p.x >= -1 && p.x < g.GripWidth;
}

} // namespace

TResizeGrip::~TResizeGrip()
{
    delete FTip;
    // One grip may serve several controls, so the whole map is walked and no entry keeps a
    // dangling pointer.
    for (auto it = Grips().begin(); it != Grips().end();)
        it = it->second == this ? Grips().erase(it) : std::next(it);
}

// FGrab keeps the edge from jumping to the pointer. A right edge at width 200 pressed at 198 gives
// FGrab 2, so a move to 250 gives 252.
int TResizeGrip::WidthAt(const TWinControl& control, int x) const
{
    const int w = Edge == geRight ? x + FGrab : control.Width() - x + FGrab;
    // std::clamp needs an ordered range; MinWidth wins when MaxWidth is smaller.
    return std::clamp(w, MinWidth, std::max(MinWidth, MaxWidth));
}

void TResizeGrip::ShowFeedback(int width)
{
    if (!FTip) {
        FTip = new TForm(nullptr);
        FTip->BorderStyle = bsNone;
        FTip->FormStyle = fsStayOnTop;
        FTip->BorderIcons = 0;
        FTip->SetColor(clInfoBk);
        auto* l = new TLabel(FTip);
        l->SetParent(FTip);
        l->SetBounds(4, 2, 92, 18);
    }
    auto* label = static_cast<TLabel*>(FTip->Controls(0));
    label->SetCaption(zrv::platform::Utf8ToUtf16(std::to_string(width)) + u" pixels");
    POINT at{0, 0};
    GetCursorPos(&at);
    FTip->SetBounds(at.x + 16, at.y + 16, 100, 22);
    FTip->Show();
}

void TResizeGrip::End()
{
    if (FTip)
        FTip->Hide();
    FControl = nullptr;
    ReleaseCapture();
}

bool TResizeGrip::Message(TWinControl& control, unsigned msg, POINT p)
{
    if (FControl == &control) {
        switch (msg) {
        case WM_MOUSEMOVE:
            FWidth = WidthAt(control, p.x);
            ShowFeedback(FWidth);
            return true;
        case WM_LBUTTONUP: {
            FWidth = WidthAt(control, p.x);
            // The drag ends first, so Dragging() is already false when OnResized runs.
            End();
            if (OnResized)
                OnResized(FWidth);
            return true;
        }
        // A cancelled drag drops its width without calling OnResized.
        case WM_CANCELMODE: End(); return false;
        default: return false;
        }
    }
    if (!Enabled)
        return false;
    const bool grip = OnGrip(*this, control, p);
    switch (msg) {
    case WM_MOUSEMOVE:
        if (grip)
            control.Cursor = crSizeWE;
        else if (control.Cursor == crSizeWE)
            control.Cursor = crDefault;
        return false;
    case WM_LBUTTONDOWN:
        if (!grip)
            return false;
        FControl = &control;
        FGrab = Edge == geRight ? control.Width() - p.x : p.x;
        FWidth = control.Width();
        ShowFeedback(FWidth);
        SetCapture(control.Handle());
        return true;
    case WM_LBUTTONDBLCLK:
        if (!grip)
            return false;
        if (OnReset)
            OnReset();
        return true;
    default: return false;
    }
}

void SetResizeGrip(TWinControl* control, TResizeGrip* grip)
{
    if (grip)
        Grips()[control] = grip;
    else
        Grips().erase(control);
}

TResizeGrip* ResizeGripOf(TWinControl* control)
{
    auto it = Grips().find(control);
    return it == Grips().end() ? nullptr : it->second;
}

bool ResizeGripMessage(TWinControl* control, unsigned msg, POINT client)
{
    TResizeGrip* g = ResizeGripOf(control);
    return g && g->Message(*control, msg, client);
}
