#include "foundation/GuiColors.h"

#include <algorithm>

#include "platform/DC.h"
#include "platform/WinBase.h"

namespace {

TGuiColors& Live()
{
    static TGuiColors colors = [] {
        TGuiColors c;
        c.FrameBrush = GRAY_BRUSH;
        return c;
    }();
    return colors;
}

} // namespace

const TGuiColors& GuiColors() { return Live(); }


void SetGuiColors(COLORREF main)
{
    TGuiColors& c = Live();
    c.Main = main & 0xFFFFFF;
    c.Dark = IsDarkColor(c.Main);
    if (c.Dark) {
        c.Text = RGB(240, 240, 240);
        c.Grey = RGB(192, 192, 192);
        c.Window = RGB(0, 0, 0);
        c.Accent = RGB(200, 223, 247);
        c.Link = RGB(160, 192, 255);
        c.HotLink = RGB(255, 208, 208);
        c.GreyText = RGB(192, 192, 192);
        c.Emphasis = RGB(255, 176, 176);
        c.FrameBrush = LTGRAY_BRUSH;
    } else {
        c.Text = RGB(0, 0, 0);
        c.Grey = RGB(128, 128, 128);
        c.Window = RGB(255, 255, 255);
        c.Accent = RGB(42, 144, 255);
        c.Link = RGB(0, 0, 255);
        c.HotLink = RGB(255, 0, 0);
        c.GreyText = RGB(128, 128, 128);
        c.Emphasis = RGB(224, 0, 0);
        c.FrameBrush = GRAY_BRUSH;
    }
    auto track = [&](int ch) { return c.Dark ? ch + std::min(48, ch * 12 / 10) : ch * 9 / 10; };
    c.Track = RGB(uint8_t(std::min(255, track(GetRValue(c.Main)))), uint8_t(std::min(255, track(GetGValue(c.Main)))),
                  uint8_t(std::min(255, track(GetBValue(c.Main)))));
}
