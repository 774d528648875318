#pragma once
// Mouse cursors: the standard shapes and cursors made from bitmaps.
#include <cstddef>
#include <cstdint>

#include "platform/WinTypes.h"

using LPCWSTR_ID = uintptr_t;
constexpr LPCWSTR_ID IDC_ARROW = 32512;
constexpr LPCWSTR_ID IDC_IBEAM = 32513;
constexpr LPCWSTR_ID IDC_WAIT = 32514;
constexpr LPCWSTR_ID IDC_CROSS = 32515;
constexpr LPCWSTR_ID IDC_UPARROW = 32516;
constexpr LPCWSTR_ID IDC_SIZENWSE = 32642;
constexpr LPCWSTR_ID IDC_SIZENESW = 32643;
constexpr LPCWSTR_ID IDC_SIZEWE = 32644;
constexpr LPCWSTR_ID IDC_SIZENS = 32645;
constexpr LPCWSTR_ID IDC_SIZEALL = 32646;
constexpr LPCWSTR_ID IDC_NO = 32648;
constexpr LPCWSTR_ID IDC_HAND = 32649;
constexpr LPCWSTR_ID IDC_APPSTARTING = 32650;
constexpr LPCWSTR_ID IDC_HELP = 32651;

// A shared standard cursor; null for an unknown id.
HCURSOR LoadCursorW(LPCWSTR_ID id);
// A cursor from a 32-bit bitmap (alpha honoured) with its hot spot.
HCURSOR CreateCursorFromBitmap(HBITMAP color, int hotX, int hotY);
// A cursor drawn from one of the program's own SVG images (transparent
// where it draws nothing) at size x size pixels; null when the bytes are no
// SVG. Not for outside documents: their links are not removed here.
HCURSOR CreateCursorFromSvg(const uint8_t* data, size_t count, int size, int hotX, int hotY);
BOOL DestroyCursor(HCURSOR cursor);
// Sets the shape over the window under the mouse (or holding the capture);
// returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Counted like the caret: the cursor shows while the count is 0 or more.
int ShowCursor(BOOL show);
