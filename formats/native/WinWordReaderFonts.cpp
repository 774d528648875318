// Font look-up of the DOC reader, apart from the document headers (the font
// manager's header names the character properties its own way).
#include <cstdint>
#include <string>

#include "foundation/Fonts.h"

// Made when missing, as the other readers do: without it every font fell back to the default.
int32_t WwFindFont(const std::u16string& name, int32_t charset, bool* installed)
{
    TRegFont* f = EnsureFontManager().FindFont(name, uint8_t(charset & 0xFF));
    if (installed) *installed = f->Installed != 0;
    return f->Handle;
}
