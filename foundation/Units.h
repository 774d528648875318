#pragma once
// Twips and the units the program shows and draws with: screen pixels, font
// heights, the user's measurement unit, layout units, interface scaling,
// paper sizes, the highlight palette and the underline codes.
#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

// The screen as the interface draws on it: its device context, held from
// graphics start to graphics done, and its measures.
struct TScreenUnits {
    HDC DC = nullptr;
    // Vertical logical pixels per inch of the screen times the interface zoom.
    int32_t Resolution = 96;
    // The same before the interface zoom.
    int32_t ResolutionUnscaled = 96;
    // Height of the interface text; forms are laid out for 13.
    int32_t UITextHeight = 13;
    // The width of interface lines in pixels: 1 at 96 DPI.
    int32_t LineWidth = 1;
    // The size of the monitor holding the main window, as the main window
    // last recorded it (zero before it exists).
    SIZE MainMonitor{};
};
extern TScreenUnits ScreenUnits;
// 0 centimetres, 1 inches, 2 points, 3 picas, 4 millimetres.
extern int32_t MeasurementUnit;

enum TMeasurementUnit : int32_t { muCentimeters = 0, muInches = 1, muPoints = 2, muPicas = 3, muMillimeters = 4 };

// Read once at start: logical DPI, interface zoom percentage (100-150).
void SetScreenResolution(int32_t logicalDpi, int32_t interfaceZoom);

// ---- screen and fonts ----

int32_t PixelsToTwips(int32_t n);
// Positive values round half up, negative ones truncate.
int32_t TwipsToPixels(int32_t n);
int32_t TwipsToPixelsZoom(int32_t n, int32_t zoom);
// A negative LOGFONT height.
int32_t HalfPointsToFontHeight(int32_t halfPoints);
int32_t ScaleByUIFont(int32_t n);
int32_t GetPanelHeaderHeight();
int32_t GetListItemHeight();

// ---- measurement units (hundredths of the unit) ----

int32_t TwipsToCmHundredths(int32_t n);
int32_t TwipsToInchHundredths(int32_t n);
int32_t TwipsToPointHundredths(int32_t n);
int32_t TwipsToPicaHundredths(int32_t n);
int32_t TwipsToMmHundredths(int32_t n);
// Hundredths of a centimetre to twips.
int32_t TenthsMmToTwips(int32_t n);
int32_t InchHundredthsToTwips(int32_t n);
int32_t PointHundredthsToTwips(int32_t n);
int32_t PicaHundredthsToTwips(int32_t n);
int32_t MmHundredthsToTwips(int32_t n);
// Through MeasurementUnit; a value outside 0..4 counts as millimetres.
int32_t TwipsToUnitHundredths(int32_t n);
int32_t UnitHundredthsToTwips(int32_t n);
std::u16string GetUnitSuffix();
// "2.54 cm", "1\"", "72 pt", "6 pi", "25 mm" for 1440 twips.
std::u16string FormatTwipsInUnit(int32_t twips);

// ---- layout units ----
// 16 per twip, or with zoomUnits twips x zoom / 100; negative values mirror
// about -1/2. The document passes its zoom-units flag and the zoom (or its
// second zoom percentage for the "2" variants).
int32_t TwipsToLayoutUnits(int32_t twips, bool zoomUnits, int32_t zoom);
int32_t LayoutUnitsToTwips(int32_t units, bool zoomUnits, int32_t zoom);
int32_t LayoutUnitsToTwipsUnzoomed(int32_t units);

// ---- paper, palette, codes ----

// The paper table's name without the "^" marks; landscape swaps the measures.
std::string GetPaperSizeName(int index, bool landscape);
// 0..34 within 20 twips in either orientation; 35 ("custom") when none.
int FindPaperSize(int32_t width, int32_t height);
// The same over the envelopes 13..34; -1 when none.
int FindEnvelopeSize(int32_t width, int32_t height);
int32_t PaperCodeOfSize(int32_t width, int32_t height);

constexpr int IcoPaletteCount = 17;
// 0 automatic, then the 16 highlight colours (red in the low byte).
extern const uint32_t IcoPalette[IcoPaletteCount];
// Passed as the excluded colour when none is excluded.
constexpr uint32_t NoExcludedColor = 0xFFFFFFFFu;
int NearestIcoColorIndex(uint32_t color, uint32_t excluded = NoExcludedColor);
bool IsNotIcoColor(uint32_t color);

constexpr int UnderlineCodeCount = 18;
extern const int32_t UnderlineCodes[UnderlineCodeCount];
int UnderlineCodeIndex(int32_t code);
