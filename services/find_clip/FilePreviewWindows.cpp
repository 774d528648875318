// The stand-alone preview windows of the file dialogs: a picture, resizable
// or full screen, and a document's pages full screen.
#include <algorithm>
#include <cmath>

#include "document/Doc.h"
#include "foundation/Colors.h"
#include "foundation/Units.h"
#include "layout/PaintDocView.h"
#include "layout/Pages.h"
#include "layout/Paginate.h"
#include "layout/ViewState.h"
#include "platform/DC.h"
#include "platform/Graphics.h"
#include "platform/Input.h"
#include "platform/Mdi.h"
#include "platform/Sizing.h"
#include "platform/SysMetrics.h"
#include "platform/Unicode.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "services/find_clip/FileDialogs.h"

namespace {

constexpr int kMinClientWidth = 120;
constexpr int kScreenMargin = 50;

double FitRatio(int width, int height, int areaWidth, int areaHeight)
{
    return std::max(double(width) / std::max(1, areaWidth), double(height) / std::max(1, areaHeight));
}

RECT WorkArea()
{
    RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    GetWorkArea(&r);
    return r;
}

bool IsCloseKey(WORD key) { return key == VK_ESCAPE; }

// Scroll positions of a view larger than its window, moved by keys.
struct TScrollKeys {
    int X = 0, Y = 0, MaxX = 0, MaxY = 0, LineX = 0, LineY = 0, PageY = 0;
    bool Apply(WORD key)
    {
        const int oldX = X, oldY = Y;
        switch (key) {
        case VK_HOME: Y = 0; break;
        case VK_END: Y = MaxY; break;
        case VK_PRIOR: Y -= PageY; break;
        case VK_NEXT: Y += PageY; break;
        case VK_UP: Y -= LineY; break;
        case VK_DOWN: Y += LineY; break;
        case VK_LEFT: X -= LineX; break;
        case VK_RIGHT: X += LineX; break;
        default: return false;
        }
        X = std::clamp(X, 0, std::max(0, MaxX));
        Y = std::clamp(Y, 0, std::max(0, MaxY));
        return X != oldX || Y != oldY;
    }
};

class TImagePreviewForm : public TForm {
public:
    TImagePreviewForm(TBitmap* picture, bool resizable) : TForm(nullptr), Picture(picture), Resizable(resizable)
    {
        KeyPreview = true;
        Box = new TPaintBox(this);
        Box->SetParent(this);
        Box->Align = alClient;
        Box->OnPaint = [this](TObject*) { PaintPicture(); };
        Box->OnClick = [this](TObject*) { ModalResult = mrCancel; };
        OnKeyDown = [this](TObject*, WORD& key, TShiftState) { KeyDown(key); };
        if (Resizable) {
            BorderStyle = bsSizeable;
            BorderIcons = biSystemMenu | biMaximize;
            OnResize = [this](TObject*) { Resized(); };
        } else {
            BorderStyle = bsNone;
            VertBar = new TScrollBar(this);
            VertBar->Kind = sbVertical;
            VertBar->SetParent(this);
            HorzBar = new TScrollBar(this);
            HorzBar->SetParent(this);
            VertBar->OnChange = HorzBar->OnChange = [this](TObject*) {
                Keys.X = HorzBar->Position();
                Keys.Y = VertBar->Position();
                Box->Invalidate();
            };
            OnResize = [this](TObject*) { PlaceBars(); };
        }
    }

    TBitmap* Picture;
    bool Resizable;
    TPaintBox* Box = nullptr;
    TScrollBar* VertBar = nullptr;
    TScrollBar* HorzBar = nullptr;
    TScrollKeys Keys;

    void PaintPicture()
    {
        HDC dc = Box->Canvas()->Handle();
        RECT all{0, 0, Box->Width(), Box->Height()};
        FillRectColor(dc, all, ColorToRGB(clBtnFace));
        if (!Picture)
            return;
        if (!Resizable) {
            BitBlt(dc, -Keys.X, -Keys.Y, Picture->Width(), Picture->Height(), Picture->Canvas()->Handle(), 0, 0,
                   SRCCOPY);
            return;
        }
        const SIZE s = ShownSize();
        SetStretchBltMode(dc, HALFTONE);
        StretchBlt(dc, (Box->Width() - s.cx) / 2, (Box->Height() - s.cy) / 2, s.cx, s.cy, Picture->Canvas()->Handle(),
                   0, 0, Picture->Width(), Picture->Height(), SRCCOPY);
    }

    // The picture stretched proportionally into the client.
    SIZE ShownSize() const
    {
        const double r = FitRatio(Picture->Width(), Picture->Height(), Box->Width(), Box->Height());
        return SIZE{std::max(1, int(Picture->Width() / r + 0.5)), std::max(1, int(Picture->Height() / r + 0.5))};
    }

    void WndProc(TMessage& m) override
    {
        if (m.Msg == WM_SIZING && Resizable && Picture) {
            RECT outer{}, client{};
            GetWindowRect(Handle(), &outer);
            GetClientRect(Handle(), &client);
            const SIZE frame{(outer.right - outer.left) - client.right, (outer.bottom - outer.top) - client.bottom};
            const SIZE track{GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
            RECT& r = *reinterpret_cast<RECT*>(m.LParam);
            r = ProportionalSizingRect(r, int(m.WParam), Picture->Width(), Picture->Height(), frame, track);
            m.Result = TRUE;
            return;
        }
        TForm::WndProc(m);
    }

    void Resized()
    {
        if (!Picture)
            return;
        SetCaption(ImagePreviewCaption(ShownSize().cx, Picture->Width()));
        Box->Invalidate();
    }

    void PlaceBars()
    {
        if (!Picture)
            return;
        const int sb = GetSystemMetrics(SM_CXVSCROLL);
        const bool needV = Picture->Height() > ClientHeight(), needH = Picture->Width() > ClientWidth();
        VertBar->SetVisible(needV);
        HorzBar->SetVisible(needH);
        const int w = ClientWidth() - (needV ? sb : 0), h = ClientHeight() - (needH ? sb : 0);
        Box->Align = alNone;
        Box->SetBounds(0, 0, std::max(1, w), std::max(1, h));
        VertBar->SetBounds(w, 0, sb, std::max(1, h));
        HorzBar->SetBounds(0, h, std::max(1, w), sb);
        Keys.MaxX = std::max(0, Picture->Width() - w);
        Keys.MaxY = std::max(0, Picture->Height() - h);
        Keys.LineX = std::max(1, w / 20);
        // The vertical step is doubled.
        Keys.LineY = 2 * std::max(1, h / 20);
        Keys.PageY = std::max(1, h);
        VertBar->SetParams(Keys.Y, 0, Keys.MaxY);
        HorzBar->SetParams(Keys.X, 0, Keys.MaxX);
    }

    void KeyDown(WORD& key)
    {
        if (IsCloseKey(key)) {
            ModalResult = mrCancel;
            key = 0;
            return;
        }
        if (!Resizable && Keys.Apply(key)) {
            VertBar->SetPosition(Keys.Y);
            HorzBar->SetPosition(Keys.X);
            Box->Invalidate();
            key = 0;
        }
    }
};

class TDocPreviewForm : public TForm {
public:
    explicit TDocPreviewForm(TDoc& doc) : TForm(nullptr), Doc(doc)
    {
        BorderStyle = bsNone;
        KeyPreview = true;
        Box = new TPaintBox(this);
        Box->SetParent(this);
        Box->OnPaint = [this](TObject*) { PaintPages(); };
        VertBar = new TScrollBar(this);
        VertBar->Kind = sbVertical;
        VertBar->SetParent(this);
        HorzBar = new TScrollBar(this);
        HorzBar->SetParent(this);
        Corner = new TPanel(this);
        Corner->SetParent(this);
        Corner->BevelOuter = bvNone;
        VertBar->OnChange = HorzBar->OnChange = [this](TObject*) { Box->Invalidate(); };
        OnResize = [this](TObject*) { Arrange(); };
        OnKeyDown = [this](TObject*, WORD& key, TShiftState) { KeyDown(key); };
        if (ColorManager)
            SetColor(TColor(ColorManager->Color(dcInterpageSpace)));
    }
    TDoc& Doc;
    TPaintBox* Box = nullptr;
    TScrollBar* VertBar = nullptr;
    TScrollBar* HorzBar = nullptr;
    TPanel* Corner = nullptr;
    std::unique_ptr<TBitmap> OffScreen;

    void Arrange()
    {
        const int sb = GetSystemMetrics(SM_CXVSCROLL);
        const int w = std::max(1, ClientWidth() - sb), h = std::max(1, ClientHeight() - sb);
        Box->SetBounds(0, 0, w, h);
        VertBar->SetBounds(w, 0, sb, h);
        HorzBar->SetBounds(0, h, w, sb);
        Corner->SetBounds(w, h, sb, sb);
        TDocView& v = ViewOf(Doc);
        v.ClientSize = {w, h};
        ArrangePages(Doc);
        VertBar->SetParams(0, 0, std::max(0, v.ViewExtent.Y - h));
        HorzBar->SetParams(0, 0, std::max(0, v.ViewExtent.X - w));
        VertBar->SmallChange = HorzBar->SmallChange = ScaleByUIFont(20);
        VertBar->LargeChange = h;
        Box->Invalidate();
    }

    void PaintPages()
    {
        const int w = std::max(1, Box->Width()), h = std::max(1, Box->Height());
        if (!OffScreen)
            OffScreen = std::make_unique<TBitmap>();
        OffScreen->SetSize(w, h);
        TDocView& v = ViewOf(Doc);
        v.ClientSize = {w, h};
        v.ScrollOrigin = {HorzBar->Position(), VertBar->Position()};
        PaintDocumentInto(Doc, OffScreen->Canvas()->Handle());
        BitBlt(Box->Canvas()->Handle(), 0, 0, w, h, OffScreen->Canvas()->Handle(), 0, 0, SRCCOPY);
    }

    void KeyDown(WORD& key)
    {
        if (IsCloseKey(key)) {
            ModalResult = mrCancel;
            key = 0;
            return;
        }
        TScrollKeys k;
        k.X = HorzBar->Position();
        k.Y = VertBar->Position();
        k.MaxX = HorzBar->Max();
        k.MaxY = VertBar->Max();
        k.LineX = k.LineY = ScaleByUIFont(20);
        k.PageY = Box->Height();
        if (k.Apply(key)) {
            VertBar->SetPosition(k.Y);
            HorzBar->SetPosition(k.X);
            Box->Invalidate();
            key = 0;
        }
    }
};

} // namespace

void PaintDocumentInto(TDoc& doc, HDC dc)
{
    // The picture starts at the bitmap's corner, not at a window's text area.
    const auto origin = ViewPaintServices.TextAreaOrigin;
    ViewPaintServices.TextAreaOrigin = [](TDoc&) { return TIntPoint{}; };
    SetBkMode(dc, TRANSPARENT);
    try {
        PaintView(doc, dc);
    } catch (...) {
        ViewPaintServices.TextAreaOrigin = origin;
        throw;
    }
    ViewPaintServices.TextAreaOrigin = origin;
}

TImagePreviewSize ImagePreviewSize(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight)
{
    TImagePreviewSize s;
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return s;
    const int aw = areaWidth - kScreenMargin, ah = areaHeight - kScreenMargin;
    double ratio = FitRatio(pictureWidth, pictureHeight, aw, ah);
    if (ratio < 1)
        ratio = 1;
    s.Width = int(pictureWidth / ratio + 0.5);
    if (s.Width < kMinClientWidth) {
        s.Width = kMinClientWidth;
        ratio = double(pictureWidth) / kMinClientWidth;
    }
    s.Height = std::max(1, int(pictureHeight / ratio + 0.5));
    s.Maximized = int(ratio * 100 + 0.5) > 100;
    return s;
}

RECT ProportionalSizingRect(RECT r, int edge, int pictureWidth, int pictureHeight, SIZE frame, SIZE maxTrack)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return r;
    const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
    const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
    const int maxWidth = std::max(kMinClientWidth, int(maxTrack.cx - frame.cx));
    const int maxHeight = std::max(1, int(maxTrack.cy - frame.cy));
    int w = r.right - r.left - frame.cx;
    // A top or bottom edge leads with the height; sides and corners with the width.
    if (edge == WMSZ_TOP || edge == WMSZ_BOTTOM)
        w = MulDiv(r.bottom - r.top - frame.cy, pictureWidth, pictureHeight);
    w = std::clamp(w, kMinClientWidth, maxWidth);
    int h = MulDiv(w, pictureHeight, pictureWidth);
    if (h > maxHeight) {
        h = maxHeight;
        w = std::max(kMinClientWidth, MulDiv(h, pictureWidth, pictureHeight));
    }
    h = std::max(1, h);
    if (left)
        r.left = r.right - w - frame.cx;
    else
        r.right = r.left + w + frame.cx;
    if (top)
        r.top = r.bottom - h - frame.cy;
    else
        r.bottom = r.top + h + frame.cy;
    return r;
}

std::u16string ImagePreviewCaption(int shownWidth, int pictureWidth)
{
    const int zoom = pictureWidth > 0 ? MulDiv(shownWidth, 100, pictureWidth) : 100;
    return u"Preview (zoom: " + zrv::platform::Utf8ToUtf16(std::to_string(zoom)) + u"%)";
}

void ShowImagePreview(TBitmap* picture, const std::u16string& path, bool resizable)
{
    if (!picture || picture->GetEmpty())
        return;
    try {
        TImagePreviewForm form(picture, resizable);
        form.SetCaption(path);
        const RECT area = WorkArea();
        if (resizable) {
            const int frameW = 2 * GetSystemMetrics(SM_CXFRAME);
            const int frameH = 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
            const TImagePreviewSize s = ImagePreviewSize(picture->Width(), picture->Height(),
                                                         area.right - area.left - frameW,
                                                         area.bottom - area.top - frameH);
            form.Position = poScreenCenter;
            form.SetClientSize(s.Width, s.Height);
            if (s.Maximized)
                form.SetWindowState(wsMaximized);
            form.SetCaption(ImagePreviewCaption(s.Width, picture->Width()));
        } else {
            form.SetWindowState(wsMaximized);
        }
        if (!path.empty())
            SetWindowFileIcon(form.Handle(), path);
        form.ShowModal();
    } catch (...) {
        // A preview that fails shows nothing more.
    }
}

void ShowDocPreview(TDoc& doc)
{
    TDocPreviewForm form(doc);
    form.SetWindowState(wsMaximized);
    form.ShowModal();
}
