#pragma once
// Start-up routine 0's process-wide values (command-line count, font names,
// system metrics under the interface zoom) and the text-rendering binding
// (Direct2D's role is played by the platform's SVG and text services).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

// The interface zoom of the system data file (100..150).
int GuiZoom();
void SetGuiZoom(int percent);
// value * zoom / 100 rounded as MulDiv does; cap > 0 limits the zoom used.
void ScaleByGuiZoom(int32_t& value, int cap = 0);

// What the system reports before scaling.
struct TRawSystemMetrics {
    int VScrollWidth = 17, HScrollHeight = 17, MenuCheckWidth = 15, MenuCheckHeight = 15;
    int DragWidth = 4, DragHeight = 4;
    int CaptionFontHeight = -12, MenuFontHeight = -12, StatusFontHeight = -12, MessageFontHeight = -12;
    int MenuHeight = 19;
    int CaretWidth = 0; // below 1 (the query failed) counts as 2
};

struct TSystemValues {
    int ParamCount = 0;
    std::u16string SymbolFontName = u"Symbol", DefaultFontName = u"Arial";
    int VScrollWidth = 0, HScrollHeight = 0, MenuCheckWidth = 0, MenuCheckHeight = 0, DragWidth = 0, DragHeight = 0;
    int CaptionFontHeight = 0, MenuFontHeight = 0, StatusFontHeight = 0, MessageFontHeight = 0;
    int MessageFontHeightUnscaled = 0, MenuHeight = 0, CaretWidth = 2;
};
const TSystemValues& SystemValues();
// The platform's answers (scroll bars, menu check marks, drag distance, the
// non-client fonts and menu height); the caret width query fails.
TRawSystemMetrics RawSystemMetricsFromPlatform();

// Start-up routine 0: parameter count, font names, program location and
// portable decision, the system data file and its zoom, scaled metrics.
void RunStartupRoutine0(int paramCount, const std::u16string& programPath, const TRawSystemMetrics& raw);
// The scaling step alone (tests, and a later metrics change).
void ScaleSystemMetrics(const TRawSystemMetrics& raw);

// Text rendering and SVG pictures are always present here.
bool Direct2DAvailable();
void RunStartupRoutine8();

int CompareTextOrdinal(const char16_t* a, int lenA, const char16_t* b, int lenB, bool ignoreCase);
struct TD2DColor {
    float r, g, b, a;
};
TD2DColor D2DColor(uint8_t r, uint8_t g, uint8_t b);
constexpr uint32_t PackWords(uint32_t high, uint32_t low) { return ((high & 0xFFFF) << 16) | (low & 0xFFFF); }
constexpr uint32_t PackPoint(int32_t x, int32_t y) { return PackWords(uint32_t(y), uint32_t(x)); }
constexpr void UnpackPoint(uint32_t v, int32_t& x, int32_t& y)
{
    x = int16_t(v & 0xFFFF);
    y = int16_t(v >> 16);
}
constexpr COLORREF MakeRGB(uint8_t r, uint8_t g, uint8_t b) { return RGB(r, g, b); }
void ZeroFill(void* buffer, size_t n);
// Grows a rectangle by n on every side.
void InflateRectBy(RECT& rect, int n);
// Opens an existing file for reading with sequential read-ahead; -1 on failure.
int OpenFileSequential(const std::u16string& path);
bool ChangeCurrentFolder(const std::u16string& path);
// The desktop's window animation: there is no system-wide switch here, so
// these only keep the program's own setting.
void SetWindowAnimation(bool on);
void SuspendWindowAnimation();
void RestoreWindowAnimation();
bool WindowAnimation();
// ShowWindow with the animation suspended around it.
BOOL ShowWindowNoAnimation(HWND window, int command);
// A frame as thick as the border width scaled to the screen, drawn one
// pixel ring at a time inward.
void DrawFrame(HDC dc, const RECT& rect, HBRUSH brush);
bool SnapToDefaultButton();
DWORD GetTicks();
