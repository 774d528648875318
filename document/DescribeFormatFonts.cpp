// Kept apart: the font unit's header has names of its own for the format properties.
#include "foundation/Fonts.h"

std::u16string DescribedFontName(int32_t font)
{
    const TRegFont* f = RegFontOfHandle(font);
    return f ? f->Name : std::u16string();
}
