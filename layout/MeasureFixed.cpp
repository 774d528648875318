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

int32_t TFixedAdvanceMeasurer::InternalLeading()
{
    return int32_t(int64_t(Height) * InternalLeadingPerMille / 1000);
}

bool TFixedAdvanceMeasurer::GlyphExtent(char16_t, int32_t& above, int32_t& below)
{
    above = int32_t(int64_t(Height) * GlyphAbovePerMille / 1000);
    below = int32_t(int64_t(Height) * GlyphBelowPerMille / 1000);
    return true;
}

int32_t TFixedAdvanceMeasurer::Kerning(char16_t first, char16_t second)
{
    if (!KerningLoaded || !KernFirst || first != KernFirst || second != KernSecond)
        return 0;
    return int32_t(int64_t(Height) * KernPerMille / 1000);
}
