#include "layout/Measure.h"

void TFixedAdvanceMeasurer::SelectFont(const int32_t* props, int32_t fontHeight, bool withKerning)
{
    Font = props[0];
    Height = fontHeight < 0 ? -fontHeight : fontHeight;
    KerningLoaded = withKerning;
    ++SelectCount;
}

int32_t TFixedAdvanceMeasurer::CharWidth(char16_t ch)
{
    int32_t share = WideChar && ch == WideChar ? WideAdvancePerMille : AdvancePerMille;
    if (WideFont && Font == WideFont)
        share *= 2;
    return int32_t(int64_t(Height) * share / 1000);
}

int32_t TFixedAdvanceMeasurer::Ascent()
{
    return int32_t(int64_t(Height) * AscentPerMille / 1000);
}

int32_t TFixedAdvanceMeasurer::Descent()
{
    return int32_t(int64_t(Height) * DescentPerMille / 1000);
}

int32_t TFixedAdvanceMeasurer::Kerning(char16_t first, char16_t second)
{
    if (!KerningLoaded || !KernFirst || first != KernFirst || second != KernSecond)
        return 0;
    return int32_t(int64_t(Height) * KernPerMille / 1000);
}
