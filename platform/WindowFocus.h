#pragma once
// Whether a click gives a window the keyboard focus. Windows that only show
// state or take clicks (a status bar) leave the focus where it was, as
// Windows controls do that never ask for it.
#include "platform/WinTypes.h"

void SetWindowTakesClickFocus(HWND hwnd, bool takes);
bool WindowTakesClickFocus(HWND hwnd);
// A window the mouse passes through to what lies below it (a hint over
// the text it completes).
void SetWindowTransparentForInput(HWND hwnd, bool transparent);
