#pragma once
// Colours, fonts, pens and brushes as the controls use them, and the
// canvas of a control with its own font, pen and brush.
#include <cstdint>
#include <string>

#include "platform/GdiTypes.h"
#include "platform/Graphics.h"
#include "platform/vcl/Classes.h"

// A colour: 0x00BBGGRR, or a system colour (0xFF000000 | COLOR_* index).
using TColor = int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clSystemColor = TColor(0xFF000000);
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

// The RGB value of a colour (system colours resolved).
COLORREF ColorToRGB(TColor c);

using TFontStyles = uint8_t;
constexpr TFontStyles fsBold = 1;
constexpr TFontStyles fsItalic = 2;
constexpr TFontStyles fsUnderline = 4;
constexpr TFontStyles fsStrikeOut = 8;

// A font, pen or brush description that makes its drawing object on demand
// and tells its owner of changes.
class TGraphicsObject : public TObject {
public:
    TNotifyEvent OnChange;

protected:
    void Changed();
};

class TFont : public TGraphicsObject {
public:
    TFont();
    ~TFont() override;
    void Assign(const TFont& other);

    std::u16string Name() const { return FName; }
    void SetName(const std::u16string& name);
    // Height in pixels (negative: the em size); Size in points at PixelsPerInch.
    int Height() const { return FHeight; }
    void SetHeight(int h);
    int Size() const;
    void SetSize(int points);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles s);
    TColor Color() const { return FColor; }
    void SetColor(TColor c);
    BYTE Charset() const { return FCharset; }
    void SetCharset(BYTE cs);

    int PixelsPerInch = 96;
    HFONT Handle();

private:
    void Release();
    std::u16string FName;
    int FHeight = -12;
    TFontStyles FStyle = 0;
    TColor FColor = clWindowText;
    BYTE FCharset = 1; // DEFAULT_CHARSET
    HFONT FHandle = nullptr;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

class TPen : public TGraphicsObject {
public:
    ~TPen() override;
    TColor Color() const { return FColor; }
    void SetColor(TColor c);
    int Width() const { return FWidth; }
    void SetWidth(int w);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle s);
    HPEN Handle();

private:
    void Release();
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
    HPEN FHandle = nullptr;
};

enum TBrushStyle { bsSolid, bsClear };

class TBrush : public TGraphicsObject {
public:
    ~TBrush() override;
    TColor Color() const { return FColor; }
    void SetColor(TColor c);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle s);
    HBRUSH Handle();

private:
    void Release();
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    HBRUSH FHandle = nullptr;
};

// A canvas with its own font, pen and brush, selected into the context
// before each drawing call. Wraps any context (a control's paint context,
// a bitmap's canvas handle).
class TControlCanvas : public TCanvas {
public:
    explicit TControlCanvas(HDC dc = nullptr);
    ~TControlCanvas() override;

    TFont Font;
    TPen Pen;
    TBrush Brush;

    // Deselects the objects of this canvas from the context (before the
    // context is released).
    void ReleaseObjects();
    void SetContext(HDC dc);

    void FillRect(const RECT& r);
    void FrameRect(const RECT& r);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Ellipse(int x1, int y1, int x2, int y2);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Polygon(const POINT* points, int count);
    void TextOut(int x, int y, const std::u16string& text);
    void TextRect(const RECT& r, int x, int y, const std::u16string& text);
    int DrawText(const std::u16string& text, RECT& r, UINT format);
    SIZE TextExtent(const std::u16string& text);
    int TextWidth(const std::u16string& text) { return TextExtent(text).cx; }
    int TextHeight(const std::u16string& text) { return TextExtent(text).cy; }
    void Draw(int x, int y, TGraphic* graphic);
    void StretchDraw(const RECT& r, TGraphic* graphic);
    COLORREF Pixel(int x, int y);
    void SetPixel(int x, int y, TColor c);

private:
    void RequireFont();
    void RequirePenBrush();
    HGDIOBJ FOldFont = nullptr, FOldPen = nullptr, FOldBrush = nullptr;
};

namespace zrv::platform {
// The face and pixel height of the desktop's user-interface font.
void DefaultUiFont(std::u16string& face, int& height);
}
