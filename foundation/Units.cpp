/*
 * Converts twips to and from screen pixels, font heights, the user's measurement unit and layout
 * units, and looks up paper sizes, palette colours and underline codes. Screen conversions read
 * the shared ScreenUnits, so SetScreenResolution has to run before they can follow the real DPI
 * and zoom. The unit functions choose conversion and suffix through UnitIndex from MeasurementUnit
 * on each call, so a changed setting takes effect at once. The remaining functions depend only on
 * their arguments and constant tables.
 */
#include "foundation/Units.h"

#include <cstdlib>

#include "foundation/Constants.h"
#include "platform/Format.h"
#include "platform/WinBase.h"

TScreenUnits ScreenUnits;
int32_t MeasurementUnit = muCentimeters;

void SetScreenResolution(int32_t logicalDpi, int32_t interfaceZoom)
{
    if (logicalDpi <= 0)
        logicalDpi = 96;
    ScreenUnits.ResolutionUnscaled = logicalDpi;
    // Zoom 100 or a non-positive zoom keeps the DPI as it is; 96 DPI at 125 gives 120.
    // PixelsToTwips divides by this value, so it must not be zero.
    ScreenUnits.Resolution = interfaceZoom == 100 || interfaceZoom <= 0 ? logicalDpi : MulDiv(logicalDpi, interfaceZoom, 100);
}

// ---- screen and fonts ----

int32_t PixelsToTwips(int32_t n)
{
    return MulDiv(n, 1440, ScreenUnits.Resolution);
}

int32_t TwipsToPixels(int32_t n)
{
    // At 96 DPI 8 twips give 768, a remainder past 720, hence 1 pixel; -8 leaves -768, which never
    // reaches 720, hence 0.
    int64_t p = int64_t(n) * ScreenUnits.Resolution;
    int64_t q = p / 1440, r = p % 1440;
    return int32_t(r >= 720 ? q + 1 : q);
}

int32_t TwipsToPixelsZoom(int32_t n, int32_t zoom)
{
    // 144000 is 1440 twips per inch times 100 percent, so both scalings share a single rounding.
    int64_t p = int64_t(n) * zoom * ScreenUnits.Resolution;
    int64_t q = p / 144000, r = p % 144000;
    return int32_t(r > 71999 ? q + 1 : q);
}

int32_t HalfPointsToFontHeight(int32_t halfPoints)
{
    // A half-point is 1/144 inch: 22 of them at 96 DPI give 2112, that is 14 remainder 96, rounded
    // up to 15 and returned as -15.
    int64_t p = int64_t(halfPoints) * ScreenUnits.Resolution;
    int64_t q = p / 144, r = p % 144;
    if (r > 71)
        ++q;
    return int32_t(-q);
}

int32_t ScaleByUIFont(int32_t n)
{
    // Text heights up to 13 leave sizes as they are, so nothing shrinks; at 16 a size of 17
    // becomes 21.
    if (ScreenUnits.UITextHeight < 14)
        return n;
    return MulDiv(n, ScreenUnits.UITextHeight, 13);
}

int32_t GetPanelHeaderHeight()
{
    return ScaleByUIFont(17);
}

int32_t GetListItemHeight()
{
    return ScaleByUIFont(18);
}

// ---- measurement units ----

int32_t TwipsToCmHundredths(int32_t n) { return MulDiv(n, 127, 720); }
int32_t TwipsToInchHundredths(int32_t n) { return MulDiv(n, 5, 72); }
int32_t TwipsToPointHundredths(int32_t n) { return n * 5; }
int32_t TwipsToPicaHundredths(int32_t n) { return MulDiv(n, 5, 12); }
int32_t TwipsToMmHundredths(int32_t n) { return MulDiv(n, 127, 72); }
int32_t TenthsMmToTwips(int32_t n) { return MulDiv(n, 720, 127); }
int32_t InchHundredthsToTwips(int32_t n) { return MulDiv(n, 72, 5); }
int32_t PointHundredthsToTwips(int32_t n) { return MulDiv(n, 1, 5); }
int32_t PicaHundredthsToTwips(int32_t n) { return MulDiv(n, 12, 5); }
int32_t MmHundredthsToTwips(int32_t n) { return MulDiv(n, 72, 127); }

namespace {
using Conversion = int32_t (*)(int32_t);
// ToUnit, FromUnit and Suffixes are all indexed by TMeasurementUnit, so the three must keep the
// same order.
constexpr Conversion ToUnit[5] = {TwipsToCmHundredths, TwipsToInchHundredths, TwipsToPointHundredths,
                                  TwipsToPicaHundredths, TwipsToMmHundredths};
constexpr Conversion FromUnit[5] = {TenthsMmToTwips, InchHundredthsToTwips, PointHundredthsToTwips,
                                    PicaHundredthsToTwips, MmHundredthsToTwips};
constexpr const char16_t* Suffixes[5] = {u" cm", u"\"", u" pt", u" pi", u" mm"};

int UnitIndex()
{
    return MeasurementUnit >= 0 && MeasurementUnit <= 4 ? MeasurementUnit : int(muMillimeters);
}
}

int32_t TwipsToUnitHundredths(int32_t n)
{
    return ToUnit[UnitIndex()](n);
}

int32_t UnitHundredthsToTwips(int32_t n)
{
    return FromUnit[UnitIndex()](n);
}

std::u16string GetUnitSuffix()
{
    return Suffixes[UnitIndex()];
}

std::u16string FormatTwipsInUnit(int32_t twips)
{
    int unit = UnitIndex();
    int32_t h = ToUnit[unit](twips);
    std::u16string text;
    // h is widened before 50 is added, so the sum cannot overflow; -2550 becomes -(2600 / 100),
    // that is -26.
    if (unit == muPoints || unit == muMillimeters) {
        // Whole numbers, halves away from zero.
        int64_t v = h >= 0 ? (int64_t(h) + 50) / 100 : -((50 - int64_t(h)) / 100);
        text = Format(u"%d", {v});
    } else {
        text = FloatToStrF(h / 100.0, ffGeneral, 15, 0);
    }
    return text + Suffixes[unit];
}

// ---- layout units ----

namespace {
// t x zoom / 100, halves up, for t >= 0.
int64_t ZoomUp(int64_t t, int32_t zoom)
{
    int64_t p = t * zoom;
    return p / 100 + (p % 100 >= 50 ? 1 : 0);
}
int64_t SixteenthsToTwips(int64_t u)
{
    return u / 16 + (u % 16 >= 8 ? 1 : 0);
}
int64_t ZoomDown(int64_t u, int32_t zoom)
{
    int64_t p = u * 100;
    return p / zoom + (p % zoom >= 50 ? 1 : 0);
}
int32_t Clamp32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}
}

int32_t TwipsToLayoutUnits(int32_t twips, bool zoomUnits, int32_t zoom)
{
    int64_t t = twips;
    // Negative input goes through 1 - f(1 - x). Without zoom -1 becomes 1 - 16 * 2 = -31, which t
    // * 16 - 15 gives directly; LayoutUnitsToTwipsUnzoomed turns -31 back into 1 - 32 / 16 = -1.
    if (!zoomUnits || zoom <= 0)
        return Clamp32(t >= 0 ? t * 16 : t * 16 - 15);
    return Clamp32(t >= 0 ? ZoomUp(t, zoom) : 1 - ZoomUp(1 - t, zoom));
}

int32_t LayoutUnitsToTwips(int32_t units, bool zoomUnits, int32_t zoom)
{
    // A zoom of zero or less falls back to 16 units per twip, which also keeps ZoomDown from
    // dividing by zero.
    if (!zoomUnits || zoom <= 0)
        return LayoutUnitsToTwipsUnzoomed(units);
    int64_t u = units;
    return Clamp32(u >= 0 ? ZoomDown(u, zoom) : 1 - ZoomDown(1 - u, zoom));
}

int32_t LayoutUnitsToTwipsUnzoomed(int32_t units)
{
    int64_t u = units;
    return Clamp32(u >= 0 ? SixteenthsToTwips(u) : 1 - SixteenthsToTwips(1 - u));
}

// ---- paper sizes ----

std::string GetPaperSizeName(int index, bool landscape)
{
    // An index equal to PaperSizeCount passes, as the table has a further row for the custom size;
    // PaperCodeOfSize relies on that row when no size matches.
    if (index < 0 || size_t(index) > PaperSizeCount)
        return {};
    std::string name = PaperSizeTable[size_t(index)].Name ? PaperSizeTable[size_t(index)].Name : "";
    size_t a = name.find('^');
    // Each search runs only if the one before found a mark: npos + 1 wraps to 0 and would find the
    // first mark again.
    size_t b = a == name.npos ? a : name.find('^', a + 1);
    size_t c = b == name.npos ? b : name.find('^', b + 1);
    size_t d = c == name.npos ? c : name.find('^', c + 1);
    // The four marks enclose two measures: "A ^1^ x ^2^" becomes "A 1 x 2", or "A 2 x 1" in
    // landscape. With fewer marks there is nothing to swap and they are just removed.
    if (d == name.npos) {
        std::erase(name, '^');
        return name;
    }
    std::string first = name.substr(a + 1, b - a - 1);
    std::string second = name.substr(c + 1, d - c - 1);
    if (landscape)
        std::swap(first, second);
    return name.substr(0, a) + first + name.substr(b + 1, c - b - 1) + second + name.substr(d + 1);
}

namespace {
bool Near(int32_t a, int32_t b)
{
    return std::llabs(int64_t(a) - int64_t(b)) <= 20;
}
int FindSize(size_t from, size_t to, int32_t width, int32_t height)
{
    for (size_t i = from; i < to; ++i) {
        const TPaperSizeRec& p = PaperSizeTable[i];
        if ((Near(width, p.Width) && Near(height, p.Height)) || (Near(width, p.Height) && Near(height, p.Width)))
            return int(i);
    }
    return -1;
}
}

int FindPaperSize(int32_t width, int32_t height)
{
    int i = FindSize(0, PaperSizeCount, width, height);
    return i >= 0 ? i : int(PaperSizeCount);
}

int FindEnvelopeSize(int32_t width, int32_t height)
{
    return FindSize(FirstEnvelopeSize, PaperSizeCount, width, height);
}

int32_t PaperCodeOfSize(int32_t width, int32_t height)
{
    return PaperSizeTable[size_t(FindPaperSize(width, height))].PaperCode;
}

// ---- palette and underline codes ----

const uint32_t IcoPalette[IcoPaletteCount] = {
    0xFF000000u,           RGB(0, 0, 0),       RGB(0, 0, 255),     RGB(0, 255, 255),   RGB(0, 255, 0),
    RGB(255, 0, 255),      RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(255, 255, 255), RGB(0, 0, 128),
    RGB(0, 128, 128),      RGB(0, 128, 0),     RGB(128, 0, 128),   RGB(128, 0, 0),     RGB(128, 128, 0),
    RGB(128, 128, 128),    RGB(192, 192, 192),
};

int NearestIcoColorIndex(uint32_t color, uint32_t excluded)
{
    // The automatic entry matches only exactly; the loop below starts at 1, so no other colour
    // ends up there.
    if (color == IcoPalette[0])
        return 0;
    int best = 1;
    int bestDistance = -1;
    for (int i = 1; i < IcoPaletteCount; ++i) {
        uint32_t p = IcoPalette[i];
        // An excluded colour is still found when it is the very one asked for.
        if (p == excluded && p != color)
            continue;
        int dist = std::abs(int(GetRValue(color)) - int(GetRValue(p))) +
                   std::abs(int(GetGValue(color)) - int(GetGValue(p))) +
                   std::abs(int(GetBValue(color)) - int(GetBValue(p)));
        // The strict comparison lets the lower index win a tie: RGB(64, 0, 0) is 64 away from both
        // black and RGB(128, 0, 0) and gives 1.
        if (bestDistance < 0 || dist < bestDistance) {
            best = i;
            bestDistance = dist;
        }
    }
    return best;
}

bool IsNotIcoColor(uint32_t color)
{
    if (color == IcoPalette[0])
        return false;
    return IcoPalette[NearestIcoColorIndex(color)] != color;
}

const int32_t UnderlineCodes[UnderlineCodeCount] = {0, 1, 2, 3, 4, 6, 7, 9, 10, 11, 20, 23, 25, 26, 27, 39, 43, 55};

// Gives the position in UnderlineCodes, not the code: 6 gives 5, while 5 is not listed and gives
// -1.
int UnderlineCodeIndex(int32_t code)
{
    for (int i = 0; i < UnderlineCodeCount; ++i)
        if (UnderlineCodes[i] == code)
            return i;
    return -1;
}
