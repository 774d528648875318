#pragma once
// Whether a click gives a window the keyboard focus. Windows that only show
// state or take clicks (a status bar) leave the focus where it was, as
// Windows controls do that never ask for it.
#include "platform/WinTypes.h"

void SetWindowTakesClickFocus(HWND hwnd, bool takes);
bool WindowTakesClickFocus(HWND hwnd);
