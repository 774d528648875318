#pragma once
// Command pictures, toolbar metrics and the interface colours derived from
// the colour mode. The pictures come from the desktop's icon theme by the
// freedesktop names of resource TOOLBARICONS; each cell is drawn once at the
// current size, when first asked for.
#include <cstdint>
#include <span>
#include <vector>

#include "commands/ToolbarSettings.h"
#include "foundation/Colors.h"
#include "platform/WinTypes.h"

// The sorted command ids of the image cells (cell 0 blank; ids from
// 1000000000 are pictures of the program's own controls).
std::span<const int32_t> ToolbarImageCommands();
// The cell of a command (through the alias table), -1 when it has none.
int GetCommandImageIndex(int32_t id);
// The alias of a command that borrows another's picture, else the id itself.
int32_t ToolbarImageAlias(int32_t id);

// One cell's pixels (0x00RRGGBB over white), size x size, stride = size; null
// for cell 0, an unknown cell, or a picture no theme has.
const uint32_t* ToolbarImageCell(int cell, int32_t& size);
// Draws a cell centred in the square (shrunk to fit), its white ground in
// the background colour.
void DrawToolbarImageCell(HDC dc, int cell, const RECT& square, COLORREF background = 0xFFFFFF);

// Metrics for the spacing and size (and the strip redrawn at the new size),
// then the bar and interface colours.
void ApplyToolbarMetrics(bool compact, uint8_t size);
// Start-up step of the toolbars: tables scaled to the screen DPI.
void StartToolbarImages();
void DoneToolbarImages();

// Colours of the bars and panels (COLORREF).
struct TToolbarColors {
    COLORREF Base = 0xFFFFFF; // the colour mode's colour
    float TintFactor = 0;
    COLORREF BarColor = 0xFFFFFF;
    bool Dark = false;
    COLORREF TextColor = 0, GreyTextColor = 0x808080, SelectedTextColor = 0xFFFFFF, SelectionColor = 0xFF902A;
    COLORREF BlueColor = 0xFF0000, RedColor = 0x0000FF, FrameColor = 0x808080, BorderColor = 0x808080;
    COLORREF AccentColor = 0x0000FF, WarningColor = 0x0000E0, HotColor = 0xFF8080;
    COLORREF PanelBackColor = 0xE6E6E6, PanelTextColor = 0, PanelGreyTextColor = 0xB8B8B8;
};
TToolbarColors& ToolbarColors();
// From the current colour mode's colour.
void UpdateBarColor();
// The light or dark set and the panel colours (needs BarColor).
void UpdateInterfaceColors();
// X moved away from S (panel text on the panel background).
COLORREF PushColorAway(COLORREF x, COLORREF s);

// What the per-pixel pass of a button needs.
struct TButtonPixelState {
    bool Enabled = true;
    bool Checked = false;
    bool Mixed = false;
    bool Hovered = false;   // enabled, hovered and without hot frame only
    bool Pressed = false;
    bool HotFrame = true;
    uint8_t Brightness = 1; // IconBrightness 0..4
    int32_t ThinLine = 1;
};
// Steps 2 of button painting over w x h pixels (0x00RRGGBB).
void ProcessButtonPixels(uint32_t* pixels, int w, int h, int stride, const TButtonPixelState& s,
                         const TToolbarColors& colors);
