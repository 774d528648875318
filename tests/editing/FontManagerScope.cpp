#include "tests/editing/FontManagerScope.h"

#include "foundation/Fonts.h"

void WithFontManager(const std::function<void(int32_t timesNewRoman, int32_t arial)>& check)
{
    TFontManager fm;
    check(TimesFont ? TimesFont->Handle : 0, ArialFont ? ArialFont->Handle : 0);
}
