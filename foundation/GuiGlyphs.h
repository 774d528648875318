#pragma once
// The small glyphs of the program's own controls and menus: arrows, the
// browse dot, check marks and submenu arrows, drawn as shapes so that they
// need no symbol font.
#include "platform/GdiTypes.h"

enum TGuiGlyph { ggArrowUp, ggArrowDown, ggArrowLeft, ggArrowRight, ggDot, ggCheck };

// Draws the glyph centred in r, offset by dy pixels down, in the colour.
void DrawGuiGlyph(HDC dc, const RECT& r, TGuiGlyph glyph, COLORREF color, int dy = 0);
