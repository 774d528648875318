#include <unicode/uchar.h>

#include "platform/CharType.h"

BOOL IsCharAlphaNumericW(char16_t ch)
{
    const UChar32 c = ch;
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_isdigit(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}
