/*
 * Answers whether a font has a given character and picks a substitute when it does not. A font's
 * character list is built on the first question about it and kept in its registry entry, so later
 * questions cost only a binary search. The fallback search sends its candidates through one shared
 * step, and the first font that qualifies ends it.
 */
#include "editing/FontFallback.h"

#include <algorithm>
#include <string>

#include "foundation/Fonts.h"
#include "platform/DC.h"
#include "platform/Font.h"

namespace {

void MakeCharList(TRegFont& f)
{
    // Set before the work, so a font that cannot be created keeps an empty list and is not tried
    // again.
    f.CharListMade = true;
    f.CharList.clear();
    static HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontW(0, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, f.Name.c_str());
    if (!font || !dc)
        return;
    HGDIOBJ old = SelectObject(dc, font);
    bool covered = false;
    ListFontCharacters(dc, f.CharList, covered);
    SelectObject(dc, old);
    DeleteObject(font);
    // Covers looks characters up by binary search, which needs this order.
    std::sort(f.CharList.begin(), f.CharList.end());
}

bool Covers(TRegFont* f, uint32_t c)
{
    // The lookup below uses 16 bits; without this limit the cast would turn 0x1F600 into 0xF600.
    if (!f || !f->Installed || c > 0xFFFF)
        return false;
    if (!f->CharListMade)
        MakeCharList(*f);
    return std::binary_search(f->CharList.begin(), f->CharList.end(), uint16_t(c));
}

// Covers c, or for a symbol font c - 0xF000 (then c is reduced).
bool Qualifies(TRegFont* f, uint32_t& c)
{
    if (Covers(f, c))
        return true;
    // For example 0xF041 is looked up again as 0x41, and on success the caller's c becomes 0x41.
    if (f && f->Symbol && c >= 0xF000 && Covers(f, c - 0xF000)) {
        c -= 0xF000;
        return true;
    }
    return false;
}

TRegFont* ByName(const char16_t* name)
{
    const std::u16string n(name);
    for (TRegFont* f : FontRegistry)
        if (f->Name == n)
            return f;
    return nullptr;
}

} // namespace

bool FontHandleCoversChar(int32_t font, uint32_t c)
{
    // No fonts known, or no font to judge by: nothing to fall back from.
    if (FontRegistry.empty() || font == PropUndefined)
        return true;
    return Covers(RegFontOfHandle(font), c);
}

int32_t FindFallbackFont(const std::vector<int32_t>& documentFonts, uint32_t& c, int32_t font)
{
    std::vector<TRegFont*> tried;
    auto attempt = [&](TRegFont* f) {
        if (!f || std::binary_search(tried.begin(), tried.end(), f))
            return false;
        // Inserted at its sorted place for the binary search above, so a font named by several
        // sources is examined once.
        tried.insert(std::upper_bound(tried.begin(), tried.end(), f), f);
        return Qualifies(f, c);
    };
    if (TRegFont* f = RegFontOfHandle(font); attempt(f))
        return f->Handle;
    for (int32_t h : documentFonts)
        if (TRegFont* f = RegFontOfHandle(h); attempt(f))
            return f->Handle;
    if (FontManager)
        for (const std::u16string& name : FontManager->Favorites)
            if (TRegFont* f = ByName(name.c_str()); attempt(f))
                return f->Handle;
    static const char16_t* const Common[] = {u"Arial", u"Times New Roman", u"Verdana", u"Tahoma",
                                             u"Microsoft Sans Serif", u"Georgia", u"Cambria", u"Calibri",
                                             u"Arial Unicode MS"};
    for (const char16_t* name : Common)
        if (TRegFont* f = ByName(name); attempt(f))
            return f->Handle;
    for (TRegFont* f : FontRegistry)
        if (attempt(f))
            return f->Handle;
    return 0;
}
