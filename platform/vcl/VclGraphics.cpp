#include "platform/vcl/VclGraphics.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>

#include <cmath>

#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Font.h"
#include "platform/Pen.h"
#include "platform/SysMetrics.h"
#include "platform/App.h"

COLORREF ColorToRGB(TColor c)
{
    if (c & clSystemColor)
        return GetSysColor(c & 0xFF);
    if (c == clNone || c == clDefault)
        return 0;
    return COLORREF(c) & 0xFFFFFF;
}

void TGraphicsObject::Changed()
{
    if (OnChange)
        OnChange(this);
}

namespace zrv::platform {

void DefaultUiFont(std::u16string& face, int& height)
{
    EnsureApplication();
    QFont f = QApplication::font();
    face = f.family().toStdU16String();
    QFontInfo info(f);
    // The toolkit's pixel size at the program's own DPI.
    int px = f.pixelSize() > 0 ? f.pixelSize() : int(std::lround(f.pointSizeF() * ScreenDpi() / 72.0));
    height = -(px > 0 ? px : 12);
}

}

// ---------------------------------------------------------------------------

TFont::TFont()
{
    zrv::platform::DefaultUiFont(FName, FHeight);
    PixelsPerInch = zrv::platform::ScreenDpi();
}

TFont::~TFont() { Release(); }

void TFont::Release()
{
    if (FHandle)
        DeleteObject(FHandle);
    FHandle = nullptr;
}

void TFont::Assign(const TFont& other)
{
    Release();
    FName = other.FName;
    FHeight = other.FHeight;
    FStyle = other.FStyle;
    FColor = other.FColor;
    FCharset = other.FCharset;
    PixelsPerInch = other.PixelsPerInch;
    Changed();
}

void TFont::SetName(const std::u16string& name)
{
    if (name == FName)
        return;
    Release();
    FName = name;
    Changed();
}

void TFont::SetHeight(int h)
{
    if (h == FHeight)
        return;
    Release();
    FHeight = h;
    Changed();
}

int TFont::Size() const { return int(std::lround(-FHeight * 72.0 / PixelsPerInch)); }
void TFont::SetSize(int points) { SetHeight(-int(std::lround(points * double(PixelsPerInch) / 72.0))); }

void TFont::SetStyle(TFontStyles s)
{
    if (s == FStyle)
        return;
    Release();
    FStyle = s;
    Changed();
}

void TFont::SetColor(TColor c)
{
    if (c == FColor)
        return;
    FColor = c;
    Changed();
}

void TFont::SetCharset(BYTE cs)
{
    if (cs == FCharset)
        return;
    Release();
    FCharset = cs;
    Changed();
}

HFONT TFont::Handle()
{
    if (!FHandle) {
        LOGFONTW lf{};
        lf.lfHeight = FHeight;
        lf.lfWeight = (FStyle & fsBold) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (FStyle & fsItalic) ? 1 : 0;
        lf.lfUnderline = (FStyle & fsUnderline) ? 1 : 0;
        lf.lfStrikeOut = (FStyle & fsStrikeOut) ? 1 : 0;
        lf.lfCharSet = FCharset;
        size_t n = std::min<size_t>(FName.size(), LF_FACESIZE - 1);
        for (size_t i = 0; i < n; ++i)
            lf.lfFaceName[i] = FName[i];
        lf.lfFaceName[n] = 0;
        FHandle = CreateFontIndirectW(&lf);
    }
    return FHandle;
}

TPen::~TPen() { Release(); }
void TPen::Release()
{
    if (FHandle)
        DeleteObject(FHandle);
    FHandle = nullptr;
}
void TPen::SetColor(TColor c)
{
    if (c == FColor)
        return;
    Release();
    FColor = c;
    Changed();
}
void TPen::SetWidth(int w)
{
    if (w == FWidth)
        return;
    Release();
    FWidth = w;
    Changed();
}
void TPen::SetStyle(TPenStyle s)
{
    if (s == FStyle)
        return;
    Release();
    FStyle = s;
    Changed();
}
HPEN TPen::Handle()
{
    if (!FHandle)
        FHandle = CreatePen(int(FStyle), FWidth, ColorToRGB(FColor));
    return FHandle;
}

TBrush::~TBrush() { Release(); }
void TBrush::Release()
{
    if (FHandle)
        DeleteObject(FHandle);
    FHandle = nullptr;
}
void TBrush::SetColor(TColor c)
{
    if (c == FColor && FStyle == bsSolid)
        return;
    Release();
    FColor = c;
    FStyle = bsSolid;
    Changed();
}
void TBrush::SetStyle(TBrushStyle s)
{
    if (s == FStyle)
        return;
    Release();
    FStyle = s;
    Changed();
}
HBRUSH TBrush::Handle()
{
    if (!FHandle) {
        LOGBRUSH lb{};
        lb.lbStyle = FStyle == bsClear ? BS_NULL : BS_SOLID;
        lb.lbColor = ColorToRGB(FColor);
        FHandle = CreateBrushIndirect(&lb);
    }
    return FHandle;
}

// ---------------------------------------------------------------------------

TControlCanvas::TControlCanvas(HDC dc) : TCanvas(dc) {}

TControlCanvas::~TControlCanvas() { ReleaseObjects(); }

void TControlCanvas::SetContext(HDC dc)
{
    if (dc == FHandle)
        return;
    ReleaseObjects();
    FHandle = dc;
}

void TControlCanvas::ReleaseObjects()
{
    if (FHandle) {
        if (FOldFont)
            SelectObject(FHandle, FOldFont);
        if (FOldPen)
            SelectObject(FHandle, FOldPen);
        if (FOldBrush)
            SelectObject(FHandle, FOldBrush);
    }
    FOldFont = FOldPen = FOldBrush = nullptr;
}

void TControlCanvas::RequireFont()
{
    HGDIOBJ old = SelectObject(FHandle, Font.Handle());
    if (!FOldFont)
        FOldFont = old;
    SetTextColor(FHandle, ColorToRGB(Font.Color()));
    if (Brush.Style() == bsClear)
        SetBkMode(FHandle, TRANSPARENT);
    else {
        SetBkMode(FHandle, OPAQUE);
        SetBkColor(FHandle, ColorToRGB(Brush.Color()));
    }
}

void TControlCanvas::RequirePenBrush()
{
    HGDIOBJ old = SelectObject(FHandle, Pen.Handle());
    if (!FOldPen)
        FOldPen = old;
    old = SelectObject(FHandle, Brush.Handle());
    if (!FOldBrush)
        FOldBrush = old;
}

void TControlCanvas::FillRect(const RECT& r)
{
    if (!FHandle || Brush.Style() == bsClear)
        return;
    ::FillRect(FHandle, &r, Brush.Handle());
}

void TControlCanvas::FrameRect(const RECT& r)
{
    if (FHandle)
        ::FrameRect(FHandle, &r, Brush.Handle());
}

void TControlCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (!FHandle)
        return;
    RequirePenBrush();
    ::Rectangle(FHandle, x1, y1, x2, y2);
}

void TControlCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    if (!FHandle)
        return;
    RequirePenBrush();
    ::Ellipse(FHandle, x1, y1, x2, y2);
}

void TControlCanvas::MoveTo(int x, int y)
{
    if (FHandle)
        MoveToEx(FHandle, x, y, nullptr);
}

void TControlCanvas::LineTo(int x, int y)
{
    if (!FHandle)
        return;
    RequirePenBrush();
    ::LineTo(FHandle, x, y);
}

void TControlCanvas::Polygon(const POINT* points, int count)
{
    if (!FHandle)
        return;
    RequirePenBrush();
    ::Polygon(FHandle, points, count);
}

void TControlCanvas::TextOut(int x, int y, const std::u16string& text)
{
    if (!FHandle)
        return;
    RequireFont();
    TextOutW(FHandle, x, y, text.data(), int(text.size()));
}

void TControlCanvas::TextRect(const RECT& r, int x, int y, const std::u16string& text)
{
    if (!FHandle)
        return;
    RequireFont();
    UINT opts = ETO_CLIPPED;
    if (Brush.Style() != bsClear)
        opts |= ETO_OPAQUE;
    ExtTextOutW(FHandle, x, y, opts, &r, text.data(), UINT(text.size()), nullptr);
}

int TControlCanvas::DrawText(const std::u16string& text, RECT& r, UINT format)
{
    if (!FHandle)
        return 0;
    RequireFont();
    return DrawTextW(FHandle, text.data(), int(text.size()), &r, format);
}

SIZE TControlCanvas::TextExtent(const std::u16string& text)
{
    SIZE s{};
    if (!FHandle)
        return s;
    RequireFont();
    GetTextExtentPoint32W(FHandle, text.data(), int(text.size()), &s);
    return s;
}

void TControlCanvas::Draw(int x, int y, TGraphic* graphic)
{
    if (!FHandle || !graphic)
        return;
    RECT r{x, y, x + graphic->GetWidth(), y + graphic->GetHeight()};
    graphic->Draw(this, r);
}

void TControlCanvas::StretchDraw(const RECT& r, TGraphic* graphic)
{
    if (FHandle && graphic)
        graphic->Draw(this, r);
}

COLORREF TControlCanvas::Pixel(int x, int y) { return FHandle ? GetPixel(FHandle, x, y) : 0; }
void TControlCanvas::SetPixel(int x, int y, TColor c)
{
    if (FHandle)
        SetPixelV(FHandle, x, y, ColorToRGB(c));
}
