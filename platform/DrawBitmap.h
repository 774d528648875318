#pragma once
// Copying a bitmap onto a device context.
#include "platform/GdiTypes.h"

namespace zrv::platform {
// The bitmap's top left w x h pixels to (x, y) of dc.
void DrawBitmap(HDC dc, int x, int y, int w, int h, HBITMAP bitmap);
// The whole bitmap; nothing without one.
void DrawBitmap(HDC dc, int x, int y, HBITMAP bitmap);
}
