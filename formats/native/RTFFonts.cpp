// Font objects of the font table, apart from the document's format names.
#include <cstdint>
#include <string>

#include "foundation/Fonts.h"

namespace {
bool MadeHere = false;
}

int32_t RtfFontHandle(const std::u16string& name, int32_t charset, int32_t fallback)
{
    if (!FontManager) return fallback;
    return FontManager->FindFont(name, uint8_t(charset & 0xFF))->Handle;
}

void UseRtfFontManager()
{
    // Tools and tests run without the program's start-up, which makes the manager.
    if (FontManager) return;
    FontManager = new TFontManager;
    MadeHere = true;
}

void FreeRtfFontManager()
{
    if (!MadeHere) return;
    delete FontManager;
    FontManager = nullptr;
    MadeHere = false;
}
