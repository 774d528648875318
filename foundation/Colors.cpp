/*
 * Supplies the document and user-interface colours and a set of GDI drawing and geometry helpers.
 * A colour scheme holds one value per document colour, and an unset entry falls back to a default
 * that is either a fixed RGB or a Windows system colour. The colour manager resolves schemes into
 * a screen palette and, on demand, a print palette, whose entries keep a brush each. After a
 * scheme or system colour changes, UpdateColors has to run, because the palettes hold resolved
 * values and not references. The remaining functions keep no state between calls: they name
 * colours, fit them to a background, and draw lines, frames and samples into a device context.
 */
#include "foundation/Colors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/BaseForms.h"
#include "foundation/Imaging.h"
#include "foundation/Memory.h"
#include "foundation/ServiceBitmap.h"
#include "foundation/Units.h"
#include "platform/Graphics.h"
#include "platform/HexDigits.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"
#include "platform/Window.h"

TColorManager* ColorManager = nullptr;

namespace {

// A COLORREF keeps red in its lowest byte, so 0x0000FF is red and 0xFF0000 is blue, the reverse of
// the HTML order.
struct NamedColor {
    COLORREF value;
    const char16_t* name;
};

// Sorted by ascending value with no value twice, because FindColorName does a binary search. A new
// colour goes in at its numeric place, not its alphabetical one, and the count of 139 must then
// change both in the assertion and in FindColorName.
const NamedColor kNamedColors[] = {
    {0x000000, u"Black"},
    {0x000080, u"Maroon"},
    {0x00008B, u"Dark Red"},
    {0x0000FF, u"Red"},
    {0x0045FF, u"Orange Red"},
    {0x006400, u"Dark Green"},
    {0x008000, u"Green"},
    {0x008080, u"Olive"},
    {0x008CFF, u"Dark Orange"},
    {0x00A5FF, u"Orange"},
    {0x00D7FF, u"Gold"},
    {0x00FC7C, u"Lawn Green"},
    {0x00FF00, u"Lime"},
    {0x00FF7F, u"Chartreuse"},
    {0x00FFFF, u"Yellow"},
    {0x0B86B8, u"Dark Golden Rod"},
    {0x13458B, u"Saddle Brown"},
    {0x1E69D2, u"Chocolate"},
    {0x20A5DA, u"Golden Rod"},
    {0x2222B2, u"Fire Brick"},
    {0x228B22, u"Forest Green"},
    {0x238E6B, u"Olive Drab"},
    {0x2A2AA5, u"Brown"},
    {0x2D52A0, u"Sienna"},
    {0x2F6B55, u"Dark Olive Green"},
    {0x2FFFAD, u"Green Yellow"},
    {0x32CD32, u"Lime Green"},
    {0x32CD9A, u"Yellow Green"},
    {0x3C14DC, u"Crimson"},
    {0x3F85CD, u"Peru"},
    {0x4763FF, u"Tomato"},
    {0x4F4F2F, u"Dark Slate Gray"},
    {0x507FFF, u"Coral"},
    {0x578B2E, u"Sea Green"},
    {0x5C5CCD, u"Indian Red"},
    {0x60A4F4, u"Sandy Brown"},
    {0x696969, u"Dim Gray"},
    {0x6BB7BD, u"Dark Khaki"},
    {0x701919, u"Midnight Blue"},
    {0x71B33C, u"Medium Sea Green"},
    {0x7280FA, u"Salmon"},
    {0x7A96E9, u"Dark Salmon"},
    {0x7AA0FF, u"Light Salmon"},
    {0x7FFF00, u"Spring Green"},
    {0x800000, u"Navy"},
    {0x800080, u"Purple"},
    {0x808000, u"Teal"},
    {0x808080, u"Gray"},
    {0x8080F0, u"Light Coral"},
    {0x82004B, u"Indigo"},
    {0x8515C7, u"Medium Violet Red"},
    {0x87B8DE, u"Burly Wood"},
    {0x8B0000, u"Dark Blue"},
    {0x8B008B, u"Dark Magenta"},
    {0x8B3D48, u"Dark Slate Blue"},
    {0x8B8B00, u"Dark Cyan"},
    {0x8CB4D2, u"Tan"},
    {0x8CE6F0, u"Khaki"},
    {0x8F8FBC, u"Rosy Brown"},
    {0x8FBC8F, u"Dark Sea Green"},
    {0x908070, u"Slate Gray"},
    {0x90EE90, u"Light Green"},
    {0x9314FF, u"Deep Pink"},
    {0x9370DB, u"Pale Violet Red"},
    {0x98FB98, u"Pale Green"},
    {0x993366, u"Rebecca Purple"},
    {0x998877, u"Light Slate Gray"},
    {0x9AFA00, u"Medium Spring Green"},
    {0xA09E5F, u"Cadet Blue"},
    {0xA9A9A9, u"Dark Gray"},
    {0xAAB220, u"Light Sea Green"},
    {0xAACD66, u"Medium Aqua Marine"},
    {0xAAE8EE, u"Pale Golden Rod"},
    {0xADDEFF, u"Navajo White"},
    {0xB3DEF5, u"Wheat"},
    {0xB469FF, u"Hot Pink"},
    {0xB48246, u"Steel Blue"},
    {0xB5E4FF, u"Moccasin"},
    {0xB9DAFF, u"Peach Puff"},
    {0xC0C0C0, u"Silver"},
    {0xC1B6FF, u"Light Pink"},
    {0xC4E4FF, u"Bisque"},
    {0xCBC0FF, u"Pink"},
    {0xCC3299, u"Dark Orchid"},
    {0xCCD148, u"Medium Turquoise"},
    {0xCD0000, u"Medium Blue"},
    {0xCD5A6A, u"Slate Blue"},
    {0xCDEBFF, u"Blanched Almond"},
    {0xCDFAFF, u"Lemon Chiffon"},
    {0xD0E040, u"Turquoise"},
    {0xD1CE00, u"Dark Turquoise"},
    {0xD2FAFA, u"Light Golden Rod Yellow"},
    {0xD30094, u"Dark Violet"},
    {0xD355BA, u"Medium Orchid"},
    {0xD3D3D3, u"Light Gray"},
    {0xD4FF7F, u"Aquamarine"},
    {0xD5EFFF, u"Papaya Whip"},
    {0xD670DA, u"Orchid"},
    {0xD7EBFA, u"Antique White"},
    {0xD8BFD8, u"Thistle"},
    {0xDB7093, u"Medium Purple"},
    {0xDCDCDC, u"Gainsboro"},
    {0xDCF5F5, u"Beige"},
    {0xDCF8FF, u"Cornsilk"},
    {0xDDA0DD, u"Plum"},
    {0xDEC4B0, u"Light Steel Blue"},
    {0xE0FFFF, u"Light Yellow"},
    {0xE16941, u"Royal Blue"},
    {0xE1E4FF, u"Misty Rose"},
    {0xE22B8A, u"Blue Violet"},
    {0xE6D8AD, u"Light Blue"},
    {0xE6E0B0, u"Powder Blue"},
    {0xE6F0FA, u"Linen"},
    {0xE6F5FD, u"Old Lace"},
    {0xEBCE87, u"Sky Blue"},
    {0xED9564, u"Cornflower Blue"},
    {0xEE687B, u"Medium Slate Blue"},
    {0xEE82EE, u"Violet"},
    {0xEEEEAF, u"Pale Turquoise"},
    {0xEEF5FF, u"Sea Shell"},
    {0xF0FAFF, u"Floral White"},
    {0xF0FFF0, u"Honey Dew"},
    {0xF0FFFF, u"Ivory"},
    {0xF5F0FF, u"Lavender Blush"},
    {0xF5F5F5, u"White Smoke"},
    {0xFACE87, u"Light Sky Blue"},
    {0xFAE6E6, u"Lavender"},
    {0xFAFAFF, u"Snow"},
    {0xFAFFF5, u"Mint Cream"},
    {0xFF0000, u"Blue"},
    {0xFF00FF, u"Magenta"},
    {0xFF901E, u"Dodger Blue"},
    {0xFFBF00, u"Deep Sky Blue"},
    {0xFFF8F0, u"Alice Blue"},
    {0xFFF8F8, u"Ghost White"},
    {0xFFFF00, u"Aqua"},
    {0xFFFFE0, u"Light Cyan"},
    {0xFFFFF0, u"Azure"},
    {0xFFFFFF, u"White"},
};
static_assert(sizeof(kNamedColors) / sizeof(kNamedColors[0]) == 139);

// Indexed like kDefaults and TColorScheme::Colors, so the order of the three has to stay the same.
const char16_t* const kDocColorNames[DocColorCount] = {
    u"Auto text",          u"Selection",        u"Special symbol", u"Page background",
    u"Page margin border", u"Interpage space",  u"Page border",    u"Ruler background",
    u"Ruler left/right margin", u"Ruler core",  u"Ruler text",     u"Ruler tab position",
    u"Ruler grayed tab position", u"Ruler new tab position", u"Page margin"};

// A top byte set marks a colour in the low 24 bits; otherwise the word is a
// system colour index. Index 14 follows index 3 and has no entry of its own.
const uint32_t kDefaults[DocColorCount - 1] = {
    COLOR_WINDOWTEXT,           0x01000000 | RGB(200, 223, 247), COLOR_WINDOWTEXT, COLOR_WINDOW,
    0x01000000 | RGB(176, 176, 176), 0x01000000 | RGB(248, 248, 248), 0x01000000 | RGB(160, 160, 160),
    0x01000000 | RGB(240, 240, 240), 0x01000000 | RGB(192, 192, 192), COLOR_WINDOW,
    COLOR_WINDOWTEXT,           COLOR_WINDOWTEXT,                0x01000000 | RGB(160, 160, 160),
    0x01000000 | RGB(255, 0, 0)};

// Takes 0 to 13 only; callers turn index 14 into 3 first, as the table ends before it. The marker
// byte is what separates a fixed colour from a small system colour index, and it is masked off
// before returning. System colours are read at the time of the call.
COLORREF DefaultEntry(int index)
{
    uint32_t e = kDefaults[index];
    return (e & 0xFF000000) ? (e & 0xFFFFFF) : GetSysColor(int(e));
}

// MulDiv rounds to the nearest integer: 1 at 144 dpi is 1.5 and gives 2.
int ScaleByDpiLocal(int n) { return MulDiv(n, zrv::platform::ScreenDpi(), 96); }

}

// An index out of range gives an empty string, never null, so the result can be used without a
// check.
const char16_t* DocColorName(int index)
{
    return index >= 0 && index < DocColorCount ? kDocColorNames[index] : u"";
}

// -1 stands for "not set". Zero could not serve, because it is black.
void TColorScheme::Clear()
{
    for (auto& c : Colors)
        c = -1;
}

// Writes eight upper-case hex digits per entry, highest digit first, and stops after the last
// entry that is set. Unset entries before it are written as FFFFFFFF to hold their position: if
// only entry 1 is set, to 0xFF, the text is FFFFFFFF000000FF. A scheme with nothing set gives an
// empty string.
std::u16string SchemeToText(const TColorScheme& scheme)
{
    int last = -1;
    for (int i = 0; i < DocColorCount; ++i)
        if (scheme.Colors[i] != -1)
            last = i;
    std::u16string out;
    static const char16_t hex[] = u"0123456789ABCDEF";
    for (int i = 0; i <= last; ++i) {
        uint32_t v = uint32_t(scheme.Colors[i]);
        for (int k = 7; k >= 0; --k)
            out.push_back(hex[(v >> (4 * k)) & 0xF]);
    }
    return out;
}

// The inverse of SchemeToText. It clears the scheme first, so entries the text does not reach end
// up unset. FFFFFFFF reads back as -1, which is also "unset".
void TextToScheme(std::u16string_view text, TColorScheme& scheme)
{
    scheme.Clear();
    // An incomplete group at the end is dropped: 20 characters give two groups.
    int groups = int(text.size() / 8);
    if (groups <= 0)
        return;
    // Groups beyond the last document colour are ignored, which keeps the writes inside the array.
    groups = std::min(groups - 1, DocColorCount - 1) + 1;
    for (int i = 0; i < groups; ++i) {
        uint32_t v = 0;
        bool ok = true;
        for (int k = 0; k < 8; ++k) {
            int d = HexDigitValue(text[size_t(i) * 8 + size_t(k)]);
            if (d < 0) {
                ok = false;
                break;
            }
            v = (v << 4) | uint32_t(d);
        }
        // A group that is not hexadecimal stays unset rather than taking a
        // half-read value.
        scheme.Colors[i] = ok ? int32_t(v) : -1;
    }
}

// The colour used when no scheme sets one; the page margin takes the page background's default. An
// index out of range gives black.
COLORREF DefaultDocColor(int index)
{
    if (index < 0 || index >= DocColorCount)
        return 0;
    return DefaultEntry(index == dcPageMargin ? dcPageBackground : index);
}

// Resolves an entry in steps: its own value, then for the page margin the page background's value,
// then the default.
COLORREF GetSchemeColor(const TColorScheme& scheme, int index)
{
    if (index < 0 || index >= DocColorCount)
        return 0;
    // This has to come before the default lookup, since kDefaults has no entry for the page
    // margin.
    if (index == dcPageMargin && scheme.Colors[index] == -1)
        index = dcPageBackground;
    if (scheme.Colors[index] != -1)
        return COLORREF(scheme.Colors[index]);
    return DefaultEntry(index);
}

TPaletteColor::~TPaletteColor()
{
    if (FBrush)
        DeleteObject(FBrush);
}

// The brush is made at the first request and kept. It belongs to this object, so callers must not
// delete it or hold on to it past the next SetColor.
HBRUSH TPaletteColor::GetBrush()
{
    if (!FBrush)
        FBrush = CreateSolidBrush(Color);
    return FBrush;
}

// Drops the cached brush even when the colour stays the same, so a handle obtained earlier is no
// longer valid afterwards.
void TPaletteColor::SetColor(COLORREF color)
{
    if (FBrush)
        DeleteObject(FBrush);
    // Without this reset GetBrush would hand out the deleted handle.
    FBrush = nullptr;
    Color = color;
}

TColorPalette::TColorPalette()
{
    for (auto& c : Colors)
        c = new TPaletteColor;
}

TColorPalette::~TColorPalette()
{
    for (auto* c : Colors)
        delete c;
}

// Changes the colour objects in place, so pointers to them and to the palette stay valid.
void TColorPalette::LoadScheme(const TColorScheme& scheme)
{
    for (int i = 0; i < DocColorCount; ++i)
        Colors[i]->SetColor(GetSchemeColor(scheme, i));
}

TColorManager::TColorManager()
{
    FScreenPalette = new TColorPalette;
    FScreenPalette->LoadScheme(ModeScheme);
    // A second pointer to a palette owned through another field; the destructor therefore does not
    // delete it.
    FCurrentPalette = FScreenPalette;
}

TColorManager::~TColorManager()
{
    delete FPrintPalette;
    delete FScreenPalette;
}

// Built at the first call from fixed colours and defaults, and independent of ModeScheme. In the
// fixed list 0 means black, not unset.
TColorPalette* TColorManager::GetPrintPalette()
{
    if (!FPrintPalette) {
        TColorScheme s;
        const COLORREF fixed[] = {0, RGB(168, 205, 241), 0, RGB(255, 255, 255), RGB(176, 176, 176), RGB(128, 128, 128), 0};
        for (int i = 0; i < 7; ++i)
            s.Colors[i] = int32_t(fixed[i]);
        // These entries may be system colours, captured as they are now. That is why UpdateColors
        // rebuilds this palette.
        for (int i = 7; i <= 13; ++i)
            s.Colors[i] = int32_t(DefaultEntry(i));
        // An explicit black. Left unset, the margin would take the white of the page background.
        s.Colors[dcPageMargin] = 0;
        FPrintPalette = new TColorPalette;
        FPrintPalette->LoadScheme(s);
    }
    return FPrintPalette;
}

// The screen palette is refilled in place, while an existing print palette is replaced by a new
// object. A print palette that was never requested is not created here.
void TColorManager::UpdateColors()
{
    FScreenPalette->LoadScheme(ModeScheme);
    if (FPrintPalette) {
        // Must be read before the delete, so that a current pointer to the old print palette can
        // be moved to the new one.
        bool current = FCurrentPalette == FPrintPalette;
        delete FPrintPalette;
        FPrintPalette = nullptr;
        GetPrintPalette();
        if (current)
            FCurrentPalette = FPrintPalette;
    }
    // Runs last, so that the relayout already sees the new colours.
    if (RelayoutDocuments)
        RelayoutDocuments();
}

// Only an exact match counts; otherwise the result is null. A value with its top byte set matches
// nothing, as the table has none.
const char16_t* FindColorName(COLORREF color)
{
    const NamedColor* begin = kNamedColors;
    const NamedColor* end = kNamedColors + 139;
    auto it = std::lower_bound(begin, end, color, [](const NamedColor& n, COLORREF c) { return n.value < c; });
    return it != end && it->value == color ? it->name : nullptr;
}

// Tries the automatic colour, then the table, then falls back to decimal channels: 0x010203 gives
// RGB(3,2,1).
std::u16string TColorManager::GetColorName(COLORREF color) const
{
    if (color == clAutomatic)
        return u"Auto";
    if (const char16_t* n = FindColorName(color))
        return n;
    char buf[40];
    std::snprintf(buf, sizeof buf, "RGB(%d,%d,%d)", GetRValue(color), GetGValue(color), GetBValue(color));
    std::u16string out;
    // The text is plain ASCII, so each char can be widened to UTF-16 as it is.
    for (const char* p = buf; *p; ++p)
        out.push_back(char16_t(*p));
    return out;
}

COLORREF TColorManager::MapToScheme(COLORREF color) const
{
    return MapColorToBackground(color, Color(dcPageBackground));
}

// Only the background is checked for the automatic colour; color goes to the mapping unchanged.
COLORREF TColorManager::MapToBackground(COLORREF color, COLORREF background) const
{
    if (background == clAutomatic)
        background = Color(dcPageBackground);
    return MapColorToBackground(color, background);
}

// Undoes the sRGB gamma curve as in the WCAG contrast formula: channels up to 10 take the straight
// segment, higher ones the power curve. The result runs from 0 to 1.
double ChannelLuminance(int channel)
{
    double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1.
double RelativeLuminance(COLORREF color)
{
    return 0.2126 * ChannelLuminance(GetRValue(color)) + 0.7152 * ChannelLuminance(GetGValue(color)) +
           0.0722 * ChannelLuminance(GetBValue(color));
}

// The order of the arguments does not matter. The result runs from 1 for equal luminance to 21 for
// black against white (1.05 / 0.05).
double ContrastRatio(COLORREF a, COLORREF b)
{
    double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    if (la < lb)
        std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

// Keeps a colour with a ratio of at least 3, and otherwise returns white or black, whichever
// contrasts more. Mid gray 128 on itself has ratio 1; white reaches about 3.9 and black about 5.3,
// so black is returned.
COLORREF EnsureContrastingColor(COLORREF color, COLORREF background)
{
    double best = ContrastRatio(color, background);
    if (best >= 3.0)
        return color;
    COLORREF result = color;
    for (COLORREF candidate : {RGB(255, 255, 255), RGB(0, 0, 0)}) {
        double r = ContrastRatio(candidate, background);
        if (r > best) {
            best = r;
            result = candidate;
        }
    }
    return result;
}

// Treats a colour as its distance from white per channel and applies that distance to the
// background. On white nothing changes. On a dark background the distance is added instead of
// subtracted, so black text on black becomes white and white text on black becomes black.
COLORREF MapColorToBackground(COLORREF color, COLORREF background)
{
    // Channels in the order blue, green, red.
    const int c[3] = {GetBValue(color), GetGValue(color), GetRValue(color)};
    const int g[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
    // Dark means an average channel value below 128 (384 / 3).
    bool dark = g[0] + g[1] + g[2] < 384;
    int overflow = 0;
    int res[3];
    auto pass = [&](bool second) {
        for (int i = 0; i < 3; ++i) {
            int k = 255 - c[i];
            int r;
            if (dark && g[i] + k < 256) {
                // Channels of a nearly black background get the distance times 2.5, capped at 255:
                // background 0 and distance 100 give 250, while background 32 gives 132.
                r = g[i] >= 32 ? g[i] + k : std::min(255, g[i] + MulDiv(k, 250, 100));
            } else if (g[i] < k) {
                // Subtracting would go below zero here. A bright channel stops at 0 and a darker
                // one adds the distance up to 255; what did not fit is collected in overflow.
                // Background 200 with distance 230 gives 0 and 30 left over.
                if (g[i] > 128) {
                    r = 0;
                    overflow += k - g[i];
                } else {
                    r = std::min(255, g[i] + k);
                    overflow += g[i] + k - r;
                }
            } else {
                r = g[i] - k;
                // Takes the excess out of the channels that could be subtracted, blue first.
                // Colour (0,255,255) on background (200,255,255) leaves 55 over from red, so blue
                // drops from 255 to 200 and the result is (0,255,200).
                if (second && overflow > 0 && r != 0) {
                    int d = std::min(r, overflow);
                    r -= d;
                    overflow -= d;
                }
            }
            res[i] = r;
        }
    };
    pass(false);
    if (overflow != 0)
        pass(true);
    // res is in blue, green, red order, hence the reversed indices.
    return RGB(uint8_t(res[2]), uint8_t(res[1]), uint8_t(res[0]));
}

void FillRectColor(HDC dc, const RECT& r, COLORREF color)
{
    HBRUSH b = CreateSolidBrush(color);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// Computes the zigzag's corner points, half a period apart. Points where x + phase is a multiple
// of the period lie below the baseline, the others above it. The crests depend on x and phase, not
// on left, so adjoining pieces with the same phase and period join up. With left 10, right 30,
// phase 0 and period 6 the points start at x = 6 and end at 36.
std::vector<POINT> WavyLinePoints(int left, int right, int baseline, int phase, int period, int amplitude,
                                  int penWidth)
{
    std::vector<POINT> points;
    // A period under 2 would never advance along the line.
    if (period < 2 || right < left)
        return points;
    // The ends are moved outwards to whole periods, so the wave covers left and right fully;
    // DrawWavyLine clips the surplus.
    int end = right + period - (phase + right) % period;
    int x = left - (left + phase) % period;
    bool wide = penWidth >= 3 && period >= 3 && amplitude >= 3;
    int step = period / 2;
    while (x <= end) {
        int y = std::abs((x + phase) % period) == 0 ? baseline + amplitude : baseline - amplitude;
        // A thick pen gets a flat crest of two points, pulled towards the baseline by half the pen
        // width so the stroke does not bulge outwards. With pen width 4, baseline 100 and
        // amplitude 3, the crests move from 103 and 97 to 101 and 99.
        if (wide) {
            int yy = y > baseline ? y - penWidth / 2 : y + penWidth / 2;
            int x0 = x + 1 - penWidth / 2;
            points.push_back(POINT{x0, yy});
            points.push_back(POINT{x0 + penWidth - 1, yy});
        } else {
            points.push_back(POINT{x, y});
        }
        x += step;
    }
    return points;
}

void DrawWavyLine(HDC dc, int left, int right, int baseline, int phase, int period, int amplitude, int penWidth,
                  COLORREF color)
{
    const std::vector<POINT> points = WavyLinePoints(left, right, baseline, phase, period, amplitude, penWidth);
    if (points.empty())
        return;
    // GetClipRgn copies into an existing region, so an empty one has to be created first.
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    bool hadClip = GetClipRgn(dc, saved) == 1;
    IntersectClipRect(dc, left, baseline - 2 * amplitude - penWidth - 1, right,
                      baseline + 2 * amplitude + penWidth + 2);
    HPEN pen = CreatePen(PS_SOLID, penWidth, color);
    HGDIOBJ old = SelectObject(dc, pen);
    Polyline(dc, points.data(), int(points.size()));
    // The pen must be out of the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
    // With no clip region before, null removes the temporary one again. The context takes a copy,
    // so saved can be deleted afterwards.
    SelectClipRgn(dc, hadClip ? saved : nullptr);
    DeleteObject(saved);
}

// Two pixel rows, a shadow at y and a highlight below it; x2 itself is not painted.
void DrawEtchedLine(HDC dc, int x1, int x2, int y)
{
    RECT a{x1, y, x2, y + 1};
    FillRectColor(dc, a, GetSysColor(COLOR_BTNSHADOW));
    RECT b{x1, y + 1, x2, y + 2};
    FillRectColor(dc, b, GetSysColor(COLOR_BTNHIGHLIGHT));
}

// first colours the left and top edges, second the right and bottom ones. The lines run at right -
// 1 and bottom - 1 because those edges of a RECT lie outside it.
void Draw3DFrame(HDC dc, const RECT& r, COLORREF first, COLORREF second)
{
    POINT a[3] = {{r.left, r.bottom - 1}, {r.left, r.top}, {r.right - 1, r.top}};
    POINT b[3] = {{r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
    for (int k = 0; k < 2; ++k) {
        HPEN pen = CreatePen(PS_SOLID, 1, k ? second : first);
        HGDIOBJ old = SelectObject(dc, pen);
        Polyline(dc, k ? b : a, 3);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
}

// Line styles are drawn in brushColor, while the two captions use the text colour and font already
// set in dc; center affects only the captions. In the dashed and single wavy styles the number
// plus 16 is the heavier variant, for example 4 and 20. An unknown style draws nothing.
void DrawUnderlineSample(HDC dc, const RECT& r, int style, bool center, COLORREF brushColor)
{
    const int w = ScreenUnits.LineWidth;
    auto bar = [&](int x1, int x2, int top, int thick) {
        // Cuts a dash at the right edge, and the check below skips one that would start beyond it.
        RECT b{x1, top, std::min<LONG>(x2, r.right), top + thick};
        if (b.right > b.left)
            FillRectColor(dc, b, brushColor);
    };
    auto text = [&](const char16_t* s, int n) {
        SIZE sz;
        GetTextExtentPoint32W(dc, s, n, &sz);
        int oldMode = SetBkMode(dc, TRANSPARENT);
        UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
        int x = center ? (r.left + r.right - sz.cx) / 2 : r.left;
        TextOutW(dc, x, (r.top + r.bottom - sz.cy) / 2, s, n);
        SetTextAlign(dc, oldAlign);
        SetBkMode(dc, oldMode);
    };
    // Dashes of length on every period, from the left edge.
    auto pattern = [&](int period, std::initializer_list<std::pair<int, int>> pieces, int thick) {
        int top = (r.top + r.bottom - thick) / 2;
        for (int x = r.left; x < r.right; x += period)
            for (auto [offset, length] : pieces)
                bar(x + offset, x + offset + length, top, thick);
    };
    int mid = (r.top + r.bottom) / 2;
    switch (style) {
    case 0: text(u"(None)", 6); break;
    case 2: text(u"Words only", 10); break;
    case 1:
    case 6: {
        int t = ScaleByDpiLocal(style == 1 ? 1 : 2);
        bar(r.left, r.right, (r.top + r.bottom - t) / 2, t);
        break;
    }
    case 3: {
        // The double line fills a band of three equal parts: line, gap, line.
        int c = ScaleByDpiLocal(1);
        int top = (r.top + r.bottom - 3 * c) / 2;
        bar(r.left, r.right, top, c);
        bar(r.left, r.right, top + 2 * c, c);
        break;
    }
    case 4:
    case 20: pattern(4 * w, {{0, 2 * w}}, style == 20 ? 2 * w : w); break;
    case 7:
    case 23: pattern(12 * w, {{0, 8 * w}}, style == 23 ? 2 * w : w); break;
    case 39:
    case 55: pattern(20 * w, {{0, 12 * w}}, style == 55 ? 2 * w : w); break;
    case 9:
    // With w = 1 the dash covers 0 to 8 and the dot 10 to 12, and the next dash starts at 14.
    case 25: pattern(14 * w, {{0, 8 * w}, {10 * w, 2 * w}}, style == 25 ? 2 * w : w); break;
    case 10:
    case 26: pattern(18 * w, {{0, 8 * w}, {10 * w, 2 * w}, {14 * w, 2 * w}}, style == 26 ? 2 * w : w); break;
    case 11: DrawWavyLine(dc, r.left, r.right, mid, 0, 6 * w, w, w, brushColor); break;
    case 27: DrawWavyLine(dc, r.left, r.right, mid, 0, 6 * w, w, 2 * w, brushColor); break;
    case 43:
        DrawWavyLine(dc, r.left, r.right, mid - 2 * w, 0, 6 * w, w, w, brushColor);
        DrawWavyLine(dc, r.left, r.right, mid + 2 * w, 0, 6 * w, w, w, brushColor);
        break;
    default: break;
    }
}

void DrawEtchedLine(TCanvas* canvas, int x1, int x2, int y) { DrawEtchedLine(canvas->Handle(), x1, x2, y); }

void Draw3DFrame(TCanvas* canvas, const RECT& r, COLORREF first, COLORREF second)
{
    Draw3DFrame(canvas->Handle(), r, first, second);
}

void DrawUnderlineSample(TCanvas* canvas, const RECT& r, int style, bool center)
{
    DrawUnderlineSample(canvas->Handle(), r, style, center, canvas->BrushColor);
}

// One dot every five pixels, as thick as the screen line width. x2 is included: 0 to 10 gives dots
// at 0, 5 and 10.
void DottedLineH(HDC dc, int x1, int x2, COLORREF color, int y)
{
    for (int row = 0; row < ScreenUnits.LineWidth; ++row)
        for (int x = x1; x <= x2; x += 5)
            SetPixelV(dc, x, y + row, color);
}

void DottedLineV(HDC dc, int x, int y1, int y2, COLORREF color)
{
    for (int col = 0; col < ScreenUnits.LineWidth; ++col)
        for (int y = y1; y <= y2; y += 5)
            SetPixelV(dc, x + col, y, color);
}

// Changes region in place, so it must already be a valid region; it stays the caller's to delete.
void AddRectToRegion(const RECT& r, HRGN region)
{
    HRGN t = CreateRectRgnIndirect(&r);
    CombineRgn(region, region, t, RGN_OR);
    DeleteObject(t);
}

void AddPixelToRegion(int x, int y, HRGN region)
{
    RECT r{x, y, x + 1, y + 1};
    AddRectToRegion(r, region);
}

void ExcludeRectFromRegion(const RECT& r, HRGN region)
{
    HRGN t = CreateRectRgnIndirect(&r);
    CombineRgn(region, region, t, RGN_DIFF);
    DeleteObject(t);
}

// Returns false when nothing is left, which includes rectangles that merely touch. In that case r
// is already altered, and after a horizontal miss only its left and right are, so it should not be
// used.
bool IntersectRectInPlace(RECT& r, const RECT& clip)
{
    r.left = std::max(r.left, clip.left);
    r.right = std::min(r.right, clip.right);
    if (r.left >= r.right)
        return false;
    r.top = std::max(r.top, clip.top);
    r.bottom = std::min(r.bottom, clip.bottom);
    return r.top < r.bottom;
}

bool PointsEqual(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

// Projects p onto the line and limits the foot point to the segment, so beyond an end the distance
// to that end counts. For (0,0) to (10,0) and p = (13,4), t is cut from 1.3 to 1 and the distance
// is 5. A segment of zero length is treated as the point p1.
bool PointNearSegment(const POINT& p, const POINT& p1, const POINT& p2, int tolerance)
{
    double dx = double(p2.x) - p1.x, dy = double(p2.y) - p1.y;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((double(p.x) - p1.x) * dx + (double(p.y) - p1.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    double qx = p1.x + t * dx - p.x, qy = p1.y + t * dy - p.y;
    return std::sqrt(qx * qx + qy * qy) <= tolerance;
}

// Shifts the rectangle by the offset between the two corners the hook reports. If the hook finds
// no window, out is an unchanged copy of in.
void WorkspaceToScreenRect(const RECT& in, RECT& out)
{
    out = in;
    POINT current{}, normal{};
    if (!BaseFormHooks().FindWindowCorners(current, normal))
        return;
    OffsetRect(&out, current.x - normal.x, current.y - normal.y);
}

POINT GetCursorScreenPos()
{
    POINT p;
    GetCursorPos(&p);
    return p;
}

POINT GetCursorClientPos(HWND control)
{
    POINT p = GetCursorScreenPos();
    ScreenToClient(control, &p);
    return p;
}

// Tests the window rectangle only, so the result is true even where another window covers the
// control. A handle without a rectangle gives false.
bool IsCursorOverControl(HWND control)
{
    RECT r;
    if (!GetWindowRect(control, &r))
        return false;
    return PtInRect(&r, GetCursorScreenPos());
}

// All three channels must be low, so pure blue does not count as dark.
bool IsDarkColor(COLORREF c) { return GetRValue(c) <= 80 && GetGValue(c) <= 80 && GetBValue(c) <= 80; }

// tint is the darkness of base, from 0 for white to 1 for black (765 is 3 * 255). bar mixes base
// with white, base weighted by tint. For (60,60,60) tint is about 0.765 and bar becomes
// (105,105,105); black and white stay as they are.
void ComputeBarColor(COLORREF base, float& tint, COLORREF& bar)
{
    const int r = GetRValue(base), g = GetGValue(base), b = GetBValue(base);
    tint = 1.0f - float(r + g + b) / 765.0f;
    const float a = (1.0f - tint) * 255.0f;
    bar = RGB(int(a + float(r) * tint), int(a + float(g) * tint), int(a + float(b) * tint));
}

// Lightens dark colours only; all others are returned unchanged.
COLORREF GetToolbarTintForColor(COLORREF c)
{
    if (!IsDarkColor(c))
        return c;
    float tint = 0;
    COLORREF bar = c;
    ComputeBarColor(c, tint, bar);
    return bar;
}

uint8_t PersonalizeHighlight = 0;

// FrameRect draws a border one pixel wide, so the thickness comes from nested frames growing
// inwards from bounds. The minimum of 1 for t keeps the frame at least two pixels thick.
void DrawHighlightFrame(HDC dc, const RECT& bounds)
{
    const int t = std::max(1, ScaleByDpi(1));
    HBRUSH red = CreateSolidBrush(0x0000FF);
    RECT r = bounds;
    for (int i = 0; i < 2 * t; ++i) {
        FrameRect(dc, &r, red);
        InflateRect(&r, -1, -1);
    }
    DeleteObject(red);
}
