#pragma once
// Sent to a top-level window while the user drags one of its edges, before
// the new size takes effect: wParam is the edge, lParam points at the
// proposed window rectangle (screen coordinates), which the window may
// change. The window manager does not say which edge it moves; the edge is
// told from the dimensions that change (right, bottom, or the corner).
#include "platform/WinTypes.h"

constexpr UINT WM_SIZING = 0x0214;

enum : WPARAM {
    WMSZ_LEFT = 1,
    WMSZ_RIGHT = 2,
    WMSZ_TOP = 3,
    WMSZ_TOPLEFT = 4,
    WMSZ_TOPRIGHT = 5,
    WMSZ_BOTTOM = 6,
    WMSZ_BOTTOMLEFT = 7,
    WMSZ_BOTTOMRIGHT = 8,
};

// WM_WINDOWPOSCHANGING: sent to a top-level window before it takes a new
// place or size, asked for by the program or by the user dragging its
// frame; lParam points at the proposal (outer bounds on the screen, and the
// SWP_ flags saying what changes), which the window may change.
struct WINDOWPOS {
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
};
