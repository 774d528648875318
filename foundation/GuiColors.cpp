/*
 * Keeps the one set of interface colours that GuiColors hands out by reference, and rebuilds it
 * from a main colour in SetGuiColors. That call picks the light or dark set, derives the track
 * colour and then passes matching colours and a glyph painter to the menus. References obtained
 * earlier see the new values, but nothing here repaints a window.
 */
#include "foundation/GuiColors.h"

#include <algorithm>

#include "foundation/GuiGlyphs.h"
#include "foundation/ServiceBitmap.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/SysMetrics.h"
#include "platform/WinBase.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/VclGraphics.h"

namespace {

TGuiColors& Live()
{
    // Built on first use, so reading the colours before any SetGuiColors call gives the light
    // defaults with a valid stock brush.
    static TGuiColors colors = [] {
        TGuiColors c;
        c.FrameBrush = GRAY_BRUSH;
        return c;
    }();
    return colors;
}

// Menus take the interface's colours: the desktop's light menu colours, or
// the dark mode's own.
void ApplyMenuLook(const TGuiColors& c)
{
    TMenuColors m;
    if (c.Dark) {
        m.Back = c.Main;
        m.Text = c.Text;
        m.Disabled = RGB(128, 128, 128);
        m.Highlight = RGB(38, 79, 120);
        m.HighlightText = RGB(255, 255, 255);
    } else {
        m.Back = GetSysColor(COLOR_MENU);
        m.Text = GetSysColor(COLOR_MENUTEXT);
        m.Disabled = GetSysColor(COLOR_GRAYTEXT);
        m.Highlight = GetSysColor(COLOR_HIGHLIGHT);
        m.HighlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    SetMenuColors(m);
    SetMenuGlyphPainter([](TMenuGlyphKind kind, int index, HDC dc, const RECT& r, COLORREF back, COLORREF text) {
        switch (kind) {
        case mgCheck: DrawGuiGlyph(dc, r, ggCheck, text); break;
        case mgSubmenu: DrawGuiGlyph(dc, r, ggArrowRight, text); break;
        case mgStrip:
            // The painter owns the bitmap it gets and deletes it after copying; a null result
            // leaves the cell without a glyph.
            if (TBitmap* g = GetSharedGlyph(index, back)) {
                const int x = r.left + (r.right - r.left - g->Width()) / 2;
                const int y = r.top + (r.bottom - r.top - g->Height()) / 2;
                BitBlt(dc, x, y, g->Width(), g->Height(), g->Canvas()->Handle(), 0, 0, SRCCOPY);
                delete g;
            }
            break;
        }
    });
}

} // namespace

const TGuiColors& GuiColors() { return Live(); }


void SetGuiColors(COLORREF main)
{
    TGuiColors& c = Live();
    // Drops the high byte, leaving plain red, green and blue.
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
    // Light tracks are a tenth darker than the main colour: 255 becomes 229. Dark ones are
    // brighter by 120 percent of the channel, at most 48: 32 becomes 70 and 80 becomes 128.
    auto track = [&](int ch) { return c.Dark ? ch + std::min(48, ch * 12 / 10) : ch * 9 / 10; };
    c.Track = RGB(uint8_t(std::min(255, track(GetRValue(c.Main)))), uint8_t(std::min(255, track(GetGValue(c.Main)))),
                  uint8_t(std::min(255, track(GetBValue(c.Main)))));
    // Runs last because the dark menu look copies Main and Text.
    ApplyMenuLook(c);
}
