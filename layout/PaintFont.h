#pragma once
// The painter's access to the font manager, which keeps the font
// registry's header out of the painting code.
#include <cstdint>

#include "platform/GdiTypes.h"

struct TPaintFontMetrics {
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t LineHeight = 0;
    int32_t AscentShift = 0;
};

// Selects the font of a character format (23 properties) at a LOGFONT
// height into dc; false when there is no font manager.
bool SelectPaintFont(const int32_t* props, int32_t fontHeight, HDC dc, TPaintFontMetrics& metrics);
// Whether the registered face of a font handle is a symbol font.
bool PaintFontIsSymbol(int32_t font);
// Whether the face of a font handle has a glyph for ch (true when unknown).
bool PaintFontHasChar(int32_t font, char16_t ch);
// Makes the font manager when there is none, and frees it (tools and tests).
void EnsurePaintFontManager();
void FreePaintFontManager();
