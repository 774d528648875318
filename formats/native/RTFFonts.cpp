// Font objects of the font table, apart from the document's format names.
#include <cstdint>
#include <string>

#include "foundation/Fonts.h"

int32_t RtfFontHandle(const std::u16string& name, int32_t charset)
{
    // Without a manager every font would read as the default face.
    return EnsureFontManager().FindFont(name, uint8_t(charset & 0xFF))->Handle;
}

void UseRtfFontManager() { EnsureFontManager(); }

void FreeRtfFontManager() { FreeEnsuredFontManager(); }
