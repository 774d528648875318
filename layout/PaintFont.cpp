/*
 * Passes the painter's font requests to the shared font manager and copies the chosen font's
 * metrics out for the caller. SelectPaintFont makes the manager on demand, while the glyph query
 * never makes one and answers true without it.
 */
#include "layout/PaintFont.h"

#include <cstring>

#include "foundation/Fonts.h"

void EnsurePaintFontManager()
{
    EnsureFontManager();
}

void FreePaintFontManager()
{
    FreeEnsuredFontManager();
    delete FontManager;
    // Cleared so that PaintFontHasChar and a later SelectPaintFont don't meet the freed manager.
    FontManager = nullptr;
}

bool SelectPaintFont(const int32_t* props, int32_t fontHeight, HDC dc, TPaintFontMetrics& m)
{
    EnsurePaintFontManager();
    TCharFormat f;
    std::memcpy(f.P, props, sizeof f.P);
    FontManager->SelectFont(f, fontHeight, true, dc);
    if (!FontManager->CurrentSharedFont)
        return false;
    m.Ascent = FontManager->CurrentSharedFont->Metrics.tmAscent;
    m.Descent = FontManager->CurrentSharedFont->Metrics.tmDescent;
    m.LineHeight = FontManager->CurrentSharedFont->LineHeight;
    m.AscentShift = FontManager->CurrentSharedFont->AscentShift;
    return true;
}

bool PaintFontIsSymbol(int32_t font)
{
    const TRegFont* f = RegFontOfHandle(font);
    return f && f->Symbol;
}

bool PaintFontHasChar(int32_t font, char16_t ch)
{
    const TRegFont* f = RegFontOfHandle(font);
    if (!f || !FontManager)
        return true;
    return FontManager->FontCoversChar(f->Name, ch);
}
