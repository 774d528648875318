#pragma once
// Document colours (screen and print palettes), colour names, contrast,
// mapping onto another background, and small drawing helpers.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/WinGdi.h"

class TCanvas;

constexpr COLORREF clAutomatic = 0xFF000000;
constexpr int DocColorCount = 15;

// Document colour indexes, as schemes and palettes use them.
enum TDocColor : int {
    dcAutoText = 0,
    dcSelection = 1,
    dcSpecialSymbol = 2,
    dcPageBackground = 3,
    dcPageMarginBorder = 4,
    dcInterpageSpace = 5,
    dcPageBorder = 6,
    dcRulerBackground = 7,
    dcRulerMargin = 8,
    dcRulerCore = 9,
    dcRulerText = 10,
    dcRulerTab = 11,
    dcRulerGrayedTab = 12,
    dcRulerNewTab = 13,
    dcPageMargin = 14,
};

// The display name of a document colour index ("Auto text" ...).
const char16_t* DocColorName(int index);

class TColorScheme : public TObject {
public:
    TColorScheme() { Clear(); }
    void Clear();
    int32_t Colors[DocColorCount];
};

// Eight upper-case hex digits per colour up to the last one set; "" when
// none is set.
std::u16string SchemeToText(const TColorScheme& scheme);
void TextToScheme(std::u16string_view text, TColorScheme& scheme);
// The colour of an index: the scheme's, else the default (index 14 unset
// follows index 3).
COLORREF GetSchemeColor(const TColorScheme& scheme, int index);
// The default of an index (system colours resolved).
COLORREF DefaultDocColor(int index);

class TPaletteColor : public TObject {
public:
    ~TPaletteColor() override;
    HBRUSH GetBrush();
    void SetColor(COLORREF color);
    COLORREF Color = 0;

private:
    HBRUSH FBrush = nullptr;
};

class TColorPalette : public TObject {
public:
    TColorPalette();
    ~TColorPalette() override;
    TColorPalette(const TColorPalette&) = delete;
    TColorPalette& operator=(const TColorPalette&) = delete;
    void LoadScheme(const TColorScheme& scheme);
    TPaletteColor* Colors[DocColorCount];
};

class TColorManager : public TObject {
public:
    TColorManager();
    ~TColorManager() override;
    TColorManager(const TColorManager&) = delete;
    TColorManager& operator=(const TColorManager&) = delete;

    TColorPalette* GetPrintPalette();
    TColorPalette* ScreenPalette() const { return FScreenPalette; }
    TColorPalette* CurrentPalette() const { return FCurrentPalette; }
    void UseScreenPalette() { FCurrentPalette = FScreenPalette; }
    void UsePrintPalette() { FCurrentPalette = GetPrintPalette(); }
    // The colour of an index in the current palette.
    COLORREF Color(int index) const { return FCurrentPalette->Colors[index]->Color; }

    // The scheme of the current colour mode, kept by the colour-mode code;
    // UpdateColors reloads the screen palette from it.
    TColorScheme ModeScheme;
    // Relays out the document windows after a colour change (set by the shell).
    void (*RelayoutDocuments)() = nullptr;
    void UpdateColors();

    std::u16string GetColorName(COLORREF color) const;
    COLORREF MapToScheme(COLORREF color) const;
    COLORREF MapToBackground(COLORREF color, COLORREF background) const;

private:
    TColorPalette* FPrintPalette = nullptr;
    TColorPalette* FScreenPalette = nullptr;
    TColorPalette* FCurrentPalette = nullptr;
};

extern TColorManager* ColorManager;

// The named-colour table (139 entries sorted by value); null when unnamed.
const char16_t* FindColorName(COLORREF color);

// Contrast after the relative-luminance formula.
double ChannelLuminance(int channel);
double RelativeLuminance(COLORREF color);
double ContrastRatio(COLORREF a, COLORREF b);
COLORREF EnsureContrastingColor(COLORREF color, COLORREF background);

// A colour chosen for a white page, adapted to another background.
COLORREF MapColorToBackground(COLORREF color, COLORREF background);

// Drawing.
void FillRectColor(HDC dc, const RECT& r, COLORREF color);
void DrawWavyLine(HDC dc, int left, int right, int baseline, int phase, int period, int amplitude, int penWidth,
                  COLORREF color);
// The polyline DrawWavyLine draws; empty for a period under 2 or a line that
// ends before it starts.
std::vector<POINT> WavyLinePoints(int left, int right, int baseline, int phase, int period, int amplitude,
                                  int penWidth);
void DrawEtchedLine(HDC dc, int x1, int x2, int y);
void Draw3DFrame(HDC dc, const RECT& r, COLORREF first, COLORREF second);
// Bars and waves take brushColor, the texts the context's font and text colour.
void DrawUnderlineSample(HDC dc, const RECT& r, int style, bool center, COLORREF brushColor);
// The same on a canvas: its context, and its brush colour for bars and waves.
void DrawEtchedLine(TCanvas* canvas, int x1, int x2, int y);
void Draw3DFrame(TCanvas* canvas, const RECT& r, COLORREF first, COLORREF second);
void DrawUnderlineSample(TCanvas* canvas, const RECT& r, int style, bool center);
void DottedLineH(HDC dc, int x1, int x2, COLORREF color, int y);
void DottedLineV(HDC dc, int x, int y1, int y2, COLORREF color);

// Geometry and cursor.
void AddRectToRegion(const RECT& r, HRGN region);
void AddPixelToRegion(int x, int y, HRGN region);
void ExcludeRectFromRegion(const RECT& r, HRGN region);
bool IntersectRectInPlace(RECT& r, const RECT& clip);
bool PointsEqual(const POINT& a, const POINT& b);
bool PointNearSegment(const POINT& p, const POINT& p1, const POINT& p2, int tolerance);
// The rectangle moved by the difference between those two corners.
void WorkspaceToScreenRect(const RECT& in, RECT& out);
POINT GetCursorScreenPos();
POINT GetCursorClientPos(HWND control);
bool IsCursorOverControl(HWND control);

// All of R, G and B at most 80.
bool IsDarkColor(COLORREF c);
// The bar colour of a base colour: TintFactor = 1 - (R + G + B) / 765.
void ComputeBarColor(COLORREF base, float& tint, COLORREF& bar);
// The colour itself when light, else the bar colour it would give.
COLORREF GetToolbarTintForColor(COLORREF c);

// What the personalization wizard points at, read by the elements it names:
// 1 the toolbars, 2 the side boards, 4 the document bar, 8 the rulers of
// the active document window, 16 the typing demonstration.
enum : uint8_t { phToolbars = 1, phBoards = 2, phDocBar = 4, phRulers = 8, phTyping = 16 };
extern uint8_t PersonalizeHighlight;
// The red frame two pixels thick (at 96 DPI) that marks such an element.
void DrawHighlightFrame(HDC dc, const RECT& bounds);
