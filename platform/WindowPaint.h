#pragma once
// Drawing a window's present look into a device context.
#include "platform/WinTypes.h"

// Draws the window as it looks now (with its children) into a context, its
// top left at (x, y); false for a window or context that is not live.
BOOL PaintWindowInto(HWND hwnd, HDC dc, int x, int y);
