#pragma once
// The narrow measuring interface of the line builder: one current font,
// made from a character format at a pixel height, answering advance widths,
// ascent, descent, internal leading, glyph boxes and kerning pairs in
// pixels of that height.
#include <cstdint>
#include <string>

class TMeasurer {
public:
    virtual ~TMeasurer() = default;
    // props: the 23 properties of a character format record. fontHeight is
    // negative, as a LOGFONT height. withKerning: load the kerning pairs.
    virtual void SelectFont(const int32_t* props, int32_t fontHeight, bool withKerning) = 0;
    virtual int32_t CharWidth(char16_t ch) = 0;
    virtual int32_t Ascent() = 0;
    virtual int32_t Descent() = 0;
    virtual int32_t InternalLeading() = 0;
    // The inked box of the glyph that shows ch: how far its top stands above
    // the baseline and its bottom below it (negative when above); false
    // when the font cannot say.
    virtual bool GlyphExtent(char16_t ch, int32_t& above, int32_t& below) = 0;
    // The pair amount of the current font's kerning table, 0 when none.
    virtual int32_t Kerning(char16_t first, char16_t second) = 0;
};

// The measurer the line builder uses; the font manager's one unless a test
// installs another. Never null once layout starts (see LayoutMeasurer()).
TMeasurer& LayoutMeasurer();
// Installs a measurer (not owned); nullptr returns to the font manager's.
void SetLayoutMeasurer(TMeasurer* measurer);
// Changes whenever the layout's fonts may measure differently: another
// measurer, or the font manager refreshed its fonts.
uint32_t LayoutFontsGeneration();

// The font manager's handle of a font name (an entry that is not installed
// when no font has the name).
int32_t FontHandleByName(const std::u16string& name);

// A font whose every character is as wide as a fixed share of the font
// height; for tests and for documents measured without a font manager.
class TFixedAdvanceMeasurer : public TMeasurer {
public:
    // Shares of the font height in thousandths.
    int32_t AdvancePerMille = 500;
    int32_t AscentPerMille = 750;
    int32_t DescentPerMille = 250;
    int32_t InternalLeadingPerMille = 150;
    // Every glyph is inked from this share above the baseline to this one below.
    int32_t GlyphAbovePerMille = 700;
    int32_t GlyphBelowPerMille = 0;
    // Characters with a different advance (thousandths of the height), and
    // one kerning pair with its amount (thousandths, may be negative).
    char16_t WideChar = 0;
    int32_t WideAdvancePerMille = 0;
    // A font handle (property 0) whose characters are twice as wide.
    int32_t WideFont = 0;
    char16_t KernFirst = 0, KernSecond = 0;
    int32_t KernPerMille = 0;

    int32_t SelectCount = 0;
    int32_t Height = 0;
    int32_t Font = 0;
    bool KerningLoaded = false;

    void SelectFont(const int32_t* props, int32_t fontHeight, bool withKerning) override;
    int32_t CharWidth(char16_t ch) override;
    int32_t Ascent() override;
    int32_t Descent() override;
    int32_t InternalLeading() override;
    bool GlyphExtent(char16_t ch, int32_t& above, int32_t& below) override;
    int32_t Kerning(char16_t first, char16_t second) override;
};
