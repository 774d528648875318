#include "formats/native/FontRefs.h"

#include "foundation/Fonts.h"

bool GetRegFontInfo(int32_t handle, std::u16string& name, bool& symbol)
{
    const TRegFont* f = RegFontOfHandle(handle);
    if (!f) return false;
    name = f->Name;
    symbol = f->Symbol != 0;
    return true;
}

int32_t FindRegFontHandle(const std::u16string& name, int32_t fallback)
{
    if (name.empty()) return fallback;
    return EnsureFontManager().FindFont(name, DEFAULT_CHARSET)->Handle;
}

bool IsRegFontInstalled(int32_t handle)
{
    const TRegFont* f = RegFontOfHandle(handle);
    return f && f->Installed;
}
