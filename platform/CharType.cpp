#include <unicode/uchar.h>

#include "platform/CharType.h"

BOOL IsCharAlphaNumericW(char16_t ch)
{
    const UChar32 c = ch;
    if (c < 0x80) // the common case, without the property tables
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_isdigit(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}
