#include <cstring>

#include "foundation/Fonts.h"
#include "platform/DC.h"
#include "layout/Measure.h"

namespace {

class TFontManagerMeasurer : public TMeasurer {
    static TSharedFont* Current() { return FontManager ? FontManager->CurrentSharedFont : nullptr; }

public:
    void SelectFont(const int32_t* props, int32_t fontHeight, bool withKerning) override
    {
        EnsureFontManager();
        TCharFormat f;
        std::memcpy(f.P, props, sizeof f.P);
        HDC dc = Dc();
        FontManager->SelectFont(f, fontHeight, true, dc);
        Kerned = false;
        if (withKerning && Current()) {
            FontManager->SelectKerningPairs(f, fontHeight, dc);
            Kerned = true;
        }
    }
    int32_t CharWidth(char16_t ch) override { return Current() ? Current()->GetCharWidth(ch) : 0; }
    int32_t Ascent() override { return Current() ? Current()->Metrics.tmAscent : 0; }
    int32_t Descent() override { return Current() ? Current()->Metrics.tmDescent : 0; }
    int32_t InternalLeading() override { return Current() ? Current()->Metrics.tmInternalLeading : 0; }
    bool GlyphExtent(char16_t ch, int32_t& above, int32_t& below) override
    {
        if (!Current())
            return false;
        static const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        GLYPHMETRICS gm;
        HDC dc = Dc();
        if (GetCurrentObject(dc, OBJ_FONT) != Current()->Font) {
            SelectObject(dc, Current()->Font);
            FontManager->CurrentFontDC = dc; // so that freeing the font lets go of it here
        }
        if (GetGlyphOutlineW(dc, ch, GGO_METRICS, &gm, 0, nullptr, &identity) == GDI_ERROR)
            return false;
        above = gm.gmptGlyphOrigin.y;
        below = int32_t(gm.gmBlackBoxY) - gm.gmptGlyphOrigin.y;
        return true;
    }
    int32_t Kerning(char16_t first, char16_t second) override
    {
        return Kerned ? FindKerning(FontManager->CurrentKerningPairs, first, second) : 0;
    }

private:
    // The layout's own measuring context, so that painting never changes its font.
    static HDC Dc()
    {
        static HDC dc = CreateCompatibleDC(nullptr);
        return dc;
    }
    bool Kerned = false;
};

// What layout measures with: the font manager's measurer unless another is
// installed, and how often the choice changed (layouts measured before are stale).
struct {
    TFontManagerMeasurer Default;
    TMeasurer* Installed = nullptr;
    uint32_t Changes = 0;
} Measuring;

}

TMeasurer& LayoutMeasurer()
{
    return Measuring.Installed ? *Measuring.Installed : Measuring.Default;
}

void SetLayoutMeasurer(TMeasurer* measurer)
{
    if (measurer != Measuring.Installed)
        ++Measuring.Changes;
    Measuring.Installed = measurer;
}

uint32_t LayoutFontsGeneration()
{
    return FontRegistry.Generation + Measuring.Changes;
}

int32_t FontHandleByName(const std::u16string& name)
{
    return EnsureFontManager().FindFont(name, DEFAULT_CHARSET)->Handle;
}
