#pragma once
#include "platform/GdiTypes.h"

HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// The pattern repeats from the brush origin; a monochrome pattern takes the
// context's text and background colours.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

namespace zrv::platform {
// A solid brush that DeleteObject leaves alone (system colour brushes).
HBRUSH MakeStockBrush(COLORREF color);
}
