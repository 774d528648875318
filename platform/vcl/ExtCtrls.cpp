#include "platform/vcl/ExtCtrls.h"

#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QStyle>

#include <unordered_map>

#include "platform/Bitmap.h"
#include "platform/App.h"

#include "platform/DC.h"
#include "platform/DrawBitmap.h"
#include "platform/Timer.h"
#include "platform/Window.h"

namespace {

// One hidden window carries the WM_TIMER messages of every timer.
std::unordered_map<UINT_PTR, TTimer*>& Timers()
{
    static std::unordered_map<UINT_PTR, TTimer*> map;
    return map;
}

// The hidden window and the next id it hands out.
struct TTimerHost {
    HWND Window = nullptr;
    UINT_PTR NextId = 1;
};

TTimerHost timerHost;

HWND TimerWindow()
{
    if (!timerHost.Window || !IsWindow(timerHost.Window)) {
        WindowCreateParams p;
        p.style = WS_POPUP;
        p.proc = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == WM_TIMER) {
                auto it = Timers().find(UINT_PTR(w));
                if (it != Timers().end())
                    it->second->Fire();
                return 0;
            }
            if (msg == WM_CLOSE)
                return 0;
            return DefWindowProcW(h, msg, w, l);
        };
        timerHost.Window = CreateWindowExW(p);
    }
    return timerHost.Window;
}

}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer()
{
    FEnabled = false;
    Update();
}

void TTimer::SetEnabled(bool v)
{
    if (v == FEnabled)
        return;
    FEnabled = v;
    Update();
}

void TTimer::SetInterval(UINT ms)
{
    if (ms == FInterval)
        return;
    FInterval = ms;
    Update();
}

void TTimer::SetOnTimer(TNotifyEvent e)
{
    OnTimer = std::move(e);
    Update();
}

void TTimer::Update()
{
    if (FId) {
        if (timerHost.Window && IsWindow(timerHost.Window))
            KillTimer(timerHost.Window, FId);
        Timers().erase(FId);
        FId = 0;
    }
    if (FEnabled && FInterval > 0 && OnTimer) {
        FId = timerHost.NextId++;
        Timers()[FId] = this;
        if (!SetTimer(TimerWindow(), FId, FInterval, nullptr)) {
            Timers().erase(FId);
            FId = 0;
        }
    }
}

void TTimer::Fire()
{
    if (FEnabled && OnTimer)
        OnTimer(this);
}

// ---------------------------------------------------------------------------

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
    FWidth = 185;
    FHeight = 41;
}

void TPanel::Paint()
{
    RECT r{0, 0, FWidth, FHeight};
    FCanvas.Brush.SetColor(FColor);
    FCanvas.FillRect(r);
    auto edge = [&](TBevelCut cut) {
        if (cut == bvNone)
            return;
        for (int i = 0; i < BevelWidth; ++i) {
            if (cut != bvSpace)
                DrawEdge(FCanvas.Handle(), &r, cut == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
            InflateRect(&r, -1, -1);
        }
    };
    edge(BevelOuter);
    edge(BevelInner);
    if (ShowCaption && !FText.empty()) {
        UINT f = DT_SINGLELINE | DT_VCENTER |
                 (Alignment == taCenter ? DT_CENTER : Alignment == taRightJustify ? DT_RIGHT : DT_LEFT);
        FCanvas.Brush.SetStyle(bsClear);
        FCanvas.DrawText(FText, r, f);
    }
}

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner)
{
    FWidth = 105;
    FHeight = 105;
}

void TPaintBox::Paint()
{
    if (OnPaint)
        OnPaint(this);
}

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    FWidth = 50;
    FHeight = 50;
}

void TBevel::Paint()
{
    RECT r{0, 0, FWidth, FHeight};
    UINT edge = Style == bsLowered ? EDGE_SUNKEN : EDGE_RAISED;
    switch (Shape) {
    case bsBox: DrawEdge(FCanvas.Handle(), &r, edge, BF_RECT); break;
    case bsFrame: DrawEdge(FCanvas.Handle(), &r, EDGE_ETCHED, BF_RECT); break;
    case bsTopLine: DrawEdge(FCanvas.Handle(), &r, EDGE_ETCHED, BF_TOP); break;
    case bsBottomLine: DrawEdge(FCanvas.Handle(), &r, EDGE_ETCHED, BF_BOTTOM); break;
    case bsLeftLine: DrawEdge(FCanvas.Handle(), &r, EDGE_ETCHED, BF_LEFT); break;
    case bsRightLine: DrawEdge(FCanvas.Handle(), &r, EDGE_ETCHED, BF_RIGHT); break;
    default: break;
    }
}

void zrv::platform::FreeControlGlobals()
{
    Timers().clear();
    if (timerHost.Window && IsWindow(timerHost.Window))
        DestroyWindow(timerHost.Window);
    timerHost.Window = nullptr;
}

// ---------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner)
{
    FWidth = 32;
    FHeight = 32;
}

TImage::~TImage()
{
    if (FBitmap)
        DeleteObject(FBitmap);
}

void TImage::SetSystemIcon(int id)
{
    FIcon = id;
    if (FBitmap)
        DeleteObject(FBitmap);
    FBitmap = nullptr;
    zrv::platform::EnsureApplication();
    QStyle::StandardPixmap sp;
    switch (id) {
    case IDI_HAND: sp = QStyle::SP_MessageBoxCritical; break;
    case IDI_QUESTION: sp = QStyle::SP_MessageBoxQuestion; break;
    case IDI_EXCLAMATION: sp = QStyle::SP_MessageBoxWarning; break;
    default: sp = QStyle::SP_MessageBoxInformation; break;
    }
    int size = std::max(1, std::min(FWidth, FHeight));
    QImage img(size, size, QImage::Format_RGB32);
    COLORREF bg = ColorToRGB(FParent ? FParent->Color() : clBtnFace);
    img.fill(QColor(bg & 0xFF, (bg >> 8) & 0xFF, (bg >> 16) & 0xFF));
    {
        QPainter p(&img);
        QApplication::style()->standardIcon(sp).paint(&p, 0, 0, size, size);
    }
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    FBitmap = zrv::platform::LoadBitmapFromImageData(png.constData(), size_t(png.size()));
    Invalidate();
}

void TImage::SetBitmap(HBITMAP bitmap)
{
    FIcon = 0;
    if (FBitmap && FBitmap != bitmap)
        DeleteObject(FBitmap);
    FBitmap = bitmap;
    Invalidate();
}

void TImage::Paint()
{
    if (!FBitmap)
        return;
    BITMAP bm{};
    GetObjectW(FBitmap, sizeof bm, &bm);
    int x = Center ? (FWidth - bm.bmWidth) / 2 : 0, y = Center ? (FHeight - bm.bmHeight) / 2 : 0;
    zrv::platform::DrawBitmap(FCanvas.Handle(), x, y, bm.bmWidth, bm.bmHeight, FBitmap);
}
