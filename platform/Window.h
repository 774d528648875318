#pragma once
// Window objects keyed by handle: creation, hierarchy, geometry, focus,
// capture, invalidation and painting.
#include <functional>
#include <string>

#include "platform/Messages.h"

// A window procedure. Handlers return DefWindowProcW for what they leave alone.
using WNDPROC = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Window styles the layer honours.
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;

constexpr int CW_USEDEFAULT = int(0x80000000);

struct WindowCreateParams {
    DWORD exStyle = 0;
    DWORD style = 0;
    std::u16string title;
    int x = 0, y = 0, width = 0, height = 0; // outer bounds, in the parent's client coordinates
    HWND parent = nullptr;
    WNDPROC proc;                  // null: DefWindowProcW only
    HBRUSH background = nullptr;   // what WM_ERASEBKGND fills with by default; null: nothing
    bool doubleClicks = true;      // translate second clicks into *BUTTONDBLCLK
    LPARAM createParam = 0;        // handed to WM_CREATE as lParam
};

// Sends WM_CREATE before returning; a handler returning -1 destroys the
// window and the result is null.
HWND CreateWindowExW(const WindowCreateParams& params);
// Sends WM_DESTROY and WM_NCDESTROY to the window and its children
// (children first for WM_NCDESTROY), then frees it. The handle is dead after.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Replaces the procedure; returns false for a dead window.
bool SetWindowProc(HWND hwnd, WNDPROC proc);
LRESULT CallWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Per-window user value.
LPARAM GetWindowUserData(HWND hwnd);
void SetWindowUserData(HWND hwnd, LPARAM value);
DWORD GetWindowStyle(HWND hwnd);

HWND GetParent(HWND hwnd);
HWND SetParent(HWND hwnd, HWND newParent);
HWND GetAncestorRoot(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);

// A window's state and where it goes when neither minimised nor maximised:
// outer bounds in its parent's client coordinates (the screen's for a
// top-level window). An empty rectangle leaves the restored bounds to the
// window (a maximised document window does not tell them).
struct WINDOWPLACEMENT {
    UINT showCmd = SW_SHOWNORMAL;
    RECT rcNormalPosition{0, 0, 0, 0};
};
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);
// A top-level window over its whole monitor without a frame, or over the
// monitor's work area (keepPanels: the desktop's panels stay in view); off
// gives the frame back and leaves the bounds to SetWindowPlacement.
BOOL SetWindowFullScreen(HWND hwnd, bool on, bool keepPanels);
// Shows or hides a top-level window's menu bar; the client area takes or
// gives back its room. A bar attached later keeps the hidden state.
BOOL ShowMenuBar(HWND hwnd, bool show);

// Outer bounds in screen coordinates; client rectangle from (0, 0).
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL ClientToScreen(HWND hwnd, POINT* p);
BOOL ScreenToClient(HWND hwnd, POINT* p);
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
HWND WindowFromPoint(POINT screenPoint);

BOOL SetWindowTextW(HWND hwnd, const std::u16string& text);
std::u16string GetWindowTextW(HWND hwnd);

HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
BOOL SetForegroundWindow(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// Invalidation and painting. A null rectangle means the whole client area.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// Sends WM_PAINT now when part of the window is invalid.
BOOL UpdateWindow(HWND hwnd);
BOOL ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint;
};
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A device context over the window's backing image; what is drawn shows at
// the next refresh of the window without a WM_PAINT.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
