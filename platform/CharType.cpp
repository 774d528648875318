#include <unicode/uchar.h>

#include <algorithm>

#include "platform/CharType.h"

BOOL IsCharAlphaNumericW(char16_t ch)
{
    const UChar32 c = ch;
    if (c < 0x80) // the common case, without the property tables
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_isdigit(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

namespace {

template <class Ch>
bool SameButAsciiCase(std::basic_string_view<Ch> a, std::basic_string_view<Ch> b)
{
    const auto lower = [](Ch c) { return c >= Ch('A') && c <= Ch('Z') ? Ch(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](Ch x, Ch y) { return lower(x) == lower(y); });
}

} // namespace

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) { return SameButAsciiCase(a, b); }
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) { return SameButAsciiCase(a, b); }
