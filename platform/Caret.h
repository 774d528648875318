#pragma once
// The caret: one per program, owned by a window, drawn over the window's
// image by inverting the pixels under its shape, blinking on its own timer.
#include "platform/WinTypes.h"

// bitmap null: a solid block of width x height; otherwise the bitmap's set
// (non-black) pixels invert and its size is the caret's. Starts hidden.
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
// Hide and show nest: the caret shows when shows exceed hides.
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* p);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT ms);

namespace zrv::platform {
// Whether the caret is in the visible half of its blink (tests).
bool CaretBlinkOn();
HWND CaretOwner();
}
