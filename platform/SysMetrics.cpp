/*
 * Answers Windows-style queries for metrics, colours, monitors and fonts from Qt's screens and
 * settings, filled in with fixed sizes meant for 96 DPI. ScreenDpi supplies the scale for those
 * sizes, so SetDpiOverride changes them but not the screen rectangles, which come straight from
 * Qt. The monitor lookups end in MonitorOf, which keeps one handle per screen, and GetMonitorInfoW
 * checks such a handle against the current screens before using it. Primary makes sure the
 * application object exists before it asks Qt for a screen.
 */
#include "platform/SysMetrics.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStyleHints>

#include <map>

#include "platform/App.h"
#include "platform/Brush.h"
#include "platform/GuiInternal.h"

// What an HMONITOR points to. The QScreen belongs to Qt and may be gone while the handle lives on.
struct HMONITOR__ {
    QScreen* screen;
};

namespace zrv::platform {

namespace {
// 0 means no override; SetDpiOverride stores negative values as 0 too.
int dpiOverride = 0;

QScreen* Primary()
{
    EnsureApplication();
    return QGuiApplication::primaryScreen();
}

// Map nodes keep their address when others are added, so a returned handle stays valid. A null
// screen gives a null handle.
HMONITOR MonitorOf(QScreen* s)
{
    if (!s)
        return nullptr;
    // One handle per screen for the run, so that handles compare equal.
    static std::map<QScreen*, HMONITOR__> monitors;
    auto& m = monitors[s];
    m.screen = s;
    return &m;
}

// QRect::right() is left + width - 1, but a RECT ends one past its last pixel: a screen 1920 wide
// at 0 needs right = 1920, not 1919.
RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
}

int WheelScrollLines() { return QApplication::wheelScrollLines(); }

// The result is always positive: an override wins without asking Qt, and a missing screen or a
// useless value falls back to 96. Adding 0.5 rounds to the nearest whole number, so 95.6 becomes
// 96.
int ScreenDpi()
{
    if (dpiOverride > 0)
        return dpiOverride;
    QScreen* s = Primary();
    int dpi = s ? int(s->logicalDotsPerInch() + 0.5) : 96;
    return dpi > 0 ? dpi : 96;
}

void SetDpiOverride(int dpi) { dpiOverride = dpi > 0 ? dpi : 0; }

}

using namespace zrv::platform;

int GetSystemMetrics(int index)
{
    QScreen* s = Primary();
    // With no screen, all three rectangles become 1024 x 768 at the origin.
    QRect g = s ? s->geometry() : QRect(0, 0, 1024, 768);
    QRect v = s ? s->virtualGeometry() : g;
    QRect a = s ? s->availableGeometry() : g;
    int scale = ScreenDpi();
    // Scales a size given for 96 DPI: 32 becomes 48 at 144 DPI.
    auto px = [scale](int at96) { return MulDiv(at96, scale, 96); };
    switch (index) {
    case SM_CXSCREEN: return g.width();
    case SM_CYSCREEN: return g.height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return px(17);
    case SM_CYCAPTION: return px(23);
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return px(3);
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return px(32);
    case SM_CYMENU: return px(20);
    case SM_CXFULLSCREEN: return a.width();
    case SM_CYFULLSCREEN: return a.height();
    case SM_SWAPBUTTON: return 0;
    case SM_CXMIN: return px(136);
    case SM_CYMIN: return px(39);
    case SM_CXSIZE:
    case SM_CYSIZE: return px(36);
    case SM_CXFRAME:
    case SM_CYFRAME: return px(4);
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return px(4);
    case SM_CXEDGE:
    case SM_CYEDGE: return px(2);
    case SM_CXSMICON:
    case SM_CYSMICON: return px(16);
    // The work area plus a scaled frame on both sides: 1920 gives 1928 at 96 DPI and 1932 at 144.
    case SM_CXMAXIMIZED: return a.width() + 2 * px(4);
    case SM_CYMAXIMIZED: return a.height() + 2 * px(4);
    case SM_CXDRAG:
    case SM_CYDRAG: return QGuiApplication::styleHints()->startDragDistance() > 0 ? px(4) : px(4);
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return px(15);
    // The origin of the virtual desktop can be negative, when a screen lies left of or above the
    // primary one.
    case SM_XVIRTUALSCREEN: return v.left();
    case SM_YVIRTUALSCREEN: return v.top();
    case SM_CXVIRTUALSCREEN: return v.width();
    case SM_CYVIRTUALSCREEN: return v.height();
    case SM_CMONITORS: return int(QGuiApplication::screens().size());
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER: return 1;
    // An unknown index gives 0, which callers cannot tell from a metric that really is 0.
    default: return 0;
    }
}

UINT GetDoubleClickTime()
{
    EnsureApplication();
    int t = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    return t > 0 ? UINT(t) : 500;
}

// The table is indexed by the COLOR_ constants, so its order must not change. Slot 25 has no
// constant but must stay, or COLOR_HOTLIGHT (26) and those after it would shift.
COLORREF GetSysColor(int index)
{
    // The classic light scheme; the program's colour modes decide the rest.
    static const COLORREF table[31] = {
        RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219),
        RGB(240, 240, 240), RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),
        RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(180, 180, 180), RGB(244, 247, 252),
        RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255), RGB(240, 240, 240),
        RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
        RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),
        RGB(255, 255, 225), RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234),
        RGB(215, 228, 242), RGB(51, 153, 255),  RGB(240, 240, 240)};
    if (index < 0 || index > 30)
        return 0;
    return table[index];
}

// Brushes are made on first use and kept for the run. Callers asking for the same index share one
// handle, which belongs to this cache.
HBRUSH GetSysColorBrush(int index)
{
    static std::map<int, HBRUSH> brushes;
    if (index < 0 || index > 30)
        return nullptr;
    auto it = brushes.find(index);
    if (it != brushes.end())
        return it->second;
    HBRUSH b = zrv::platform::MakeStockBrush(GetSysColor(index));
    brushes[index] = b;
    return b;
}

// A point outside all screens gives null for MONITOR_DEFAULTTONULL and the primary monitor for the
// other flags.
HMONITOR MonitorFromPoint(POINT p, DWORD flags)
{
    EnsureApplication();
    if (QScreen* s = QGuiApplication::screenAt(QPoint(p.x, p.y)))
        return MonitorOf(s);
    if (flags == MONITOR_DEFAULTTONULL)
        return nullptr;
    return MonitorOf(Primary());
}

HMONITOR MonitorFromRect(const RECT* r, DWORD flags)
{
    if (!r)
        return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorOf(Primary());
    // The centre decides, not the largest overlap: a rectangle from x 1800 to 2200 has its centre
    // at 2000 and so belongs to a screen that starts at 1920.
    POINT c{(r->left + r->right) / 2, (r->top + r->bottom) / 2};
    return MonitorFromPoint(c, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags)
{
    QWidget* w = WidgetOf(hwnd);
    if (w && w->screen())
        return MonitorOf(w->screen());
    return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorOf(Primary());
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info)
{
    if (!monitor || !info || !monitor->screen)
        return FALSE;
    // Only pointers are compared here. The screen may have been unplugged since the handle was
    // made, so it must be found among the current ones before geometry() is called on it.
    bool found = false;
    for (QScreen* s : QGuiApplication::screens())
        found |= s == monitor->screen;
    if (!found)
        return FALSE;
    info->rcMonitor = ToRect(monitor->screen->geometry());
    info->rcWork = ToRect(monitor->screen->availableGeometry());
    info->dwFlags = monitor->screen == Primary() ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

BOOL GetWorkArea(RECT* r)
{
    QScreen* s = Primary();
    if (!r || !s)
        return FALSE;
    *r = ToRect(s->availableGeometry());
    return TRUE;
}

namespace {
void DesktopFont(const QFont& f, LOGFONTW& lf, int dpi)
{
    lf = LOGFONTW();
    // pixelSize() is -1 for a font set in points, which is then converted at 72 points to the
    // inch: 10 pt at 96 DPI is 13.33, stored as -13. The minimum of 1 avoids a height of 0, which
    // would ask for a default size.
    const double pixels = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * dpi / 72.0;
    lf.lfHeight = -std::max(LONG(1), LONG(pixels + 0.5));
    lf.lfWeight = f.bold() ? 700 : 400;
    lf.lfItalic = f.italic() ? 1 : 0;
    lf.lfCharSet = 1; // DEFAULT_CHARSET
    // One unit less than LF_FACESIZE leaves room for the terminating null.
    std::u16string face = f.family().toStdU16String().substr(0, LF_FACESIZE - 1);
    std::copy(face.begin(), face.end(), lf.lfFaceName);
}
}

BOOL SystemParametersInfoW(UINT action, UINT, void* pv, UINT)
{
    if (action != SPI_GETNONCLIENTMETRICS || !pv)
        return FALSE;
    auto* m = static_cast<NONCLIENTMETRICSW*>(pv);
    if (m->cbSize < sizeof(NONCLIENTMETRICSW))
        return FALSE;
    EnsureApplication();
    // The assignment below also sets cbSize back to this structure's own size, even when the
    // caller passed a larger one.
    const int dpi = ScreenDpi();
    *m = NONCLIENTMETRICSW();
    m->iBorderWidth = 1;
    m->iScrollWidth = m->iScrollHeight = GetSystemMetrics(SM_CXVSCROLL);
    // One less than the metric: at 96 DPI the caption's 23 gives 22, and the menu's 20 below gives
    // 19.
    m->iCaptionWidth = m->iCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;
    m->iSmCaptionWidth = m->iSmCaptionHeight = MulDiv(22, dpi, 96);
    m->iMenuWidth = m->iMenuHeight = GetSystemMetrics(SM_CYMENU) - 1;
    m->iPaddedBorderWidth = MulDiv(4, dpi, 96);
    DesktopFont(QFontDatabase::systemFont(QFontDatabase::TitleFont), m->lfCaptionFont, dpi);
    DesktopFont(QFontDatabase::systemFont(QFontDatabase::TitleFont), m->lfSmCaptionFont, dpi);
    // Looked up by widget class name; Qt returns the application font when the class has none of
    // its own.
    DesktopFont(QApplication::font("QMenu"), m->lfMenuFont, dpi);
    DesktopFont(QApplication::font("QStatusBar"), m->lfStatusFont, dpi);
    DesktopFont(QApplication::font("QMessageBox"), m->lfMessageFont, dpi);
    return TRUE;
}
