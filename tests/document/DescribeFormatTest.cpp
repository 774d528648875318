/*
 * Checks the text that DescribeFormat builds from a character and a paragraph format. The fixture
 * starts with both formats undefined, so the phrases returned by Describe come only from what a
 * test has set. Measurements are written in the global unit, which is fixed to points here and
 * restored afterwards. The table tests reset the format for each row, or phrases from earlier rows
 * would pile up.
 */
#include <gtest/gtest.h>

#include "document/Borders.h"
#include "document/DescribeFormat.h"
#include "foundation/Units.h"

namespace {

class DescribeFormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = MeasurementUnit;
        MeasurementUnit = muPoints;
        // Undefined differs from zero, which is a value with a phrase of its own: cpBold at 0
        // gives "not bold".
        SetCharFormatUndefined(cf);
        SetParFormatUndefined(pf);
    }
    void TearDown() override { MeasurementUnit = saved; }
    std::string Describe(int options = 0, bool withChar = true, bool withPar = true)
    {
        // The old text must be replaced and not appended to, even when there is nothing to
        // describe.
        std::string t = "stale";
        // A null pointer leaves that format out; with both null the text is empty.
        DescribeFormat(withChar ? &cf : nullptr, withPar ? &pf : nullptr, ", ", t, options);
        return t;
    }
    int32_t saved = 0;
    TCharFormat cf;
    TParFormat pf;
};

TEST_F(DescribeFormatTest, UndefinedGivesNothing)
{
    EXPECT_EQ(Describe(), "");
    EXPECT_EQ(Describe(0, false, false), "");
}

TEST_F(DescribeFormatTest, CharacterPhrases)
{
    struct Case { int prop; int32_t value; int options; const char* text; };
    // The properties differ in scale. Size and kerning count half points, so 21 is 10.5 pt and 28
    // is 14 pt; spacing is in twips, so 30 is 1.5 pt; the vertical offset is in whole points. Rows
    // with an empty text are defined values that get no phrase.
    const Case cases[] = {
        {cpSize, 21, 0, "font size: 10.5 pt"},
        {cpSize, 24, fdoNoBreakSpaces, "font size: 12\xC2\xA0pt"},
        {cpBold, 0, 0, "not bold"},
        {cpItalic, 1, 0, "italic"},
        {cpUnderline, 3, 0, "double underline"},
        {cpUnderline, 5, 0, ""},
        {cpHighlight, int32_t(0xFE000000u), 0, "highlight color: (Any)"},
        {cpHighlight, int32_t(0xFF000000u), 0, "highlight color: (None)"},
        {cpVertScript, 2, 0, "subscript"},
        {cpScale, 100, 0, "no character scaling"},
        {cpScale, 150, 0, "character scale: 150%"},
        {cpSpacing, 0, 0, "normal character spacing"},
        {cpSpacing, 30, 0, "character spacing: 1.5 pt"},
        {cpVertOffset, -6, 0, "vertical offset down: 6 pt"},
        {cpVertOffset, 4, 0, "vertical offset up: 4 pt"},
        {cpKerning, 0, 0, "no kerning"},
        {cpKerning, 28, 0, "kerning: 14 pt and greater"},
        {cpLanguage, 1033, 0, ""},
        {cpCharStyle, 3, 0, ""},
    };
    for (const Case& c : cases) {
        SetCharFormatUndefined(cf);
        cf[c.prop] = c.value;
        EXPECT_EQ(Describe(c.options), c.text) << c.prop << " " << c.value;
    }
}

TEST_F(DescribeFormatTest, StrikeAndNegatives)
{
    cf[cpStrike] = 0;
    EXPECT_EQ(Describe(), "");
    // Strike at 0 says nothing until double strike is known to be 0 too. Then one "not strike"
    // covers both, and fdoNegatives names each.
    cf[cpDoubleStrike] = 0;
    EXPECT_EQ(Describe(), "not strike");
    EXPECT_EQ(Describe(fdoNegatives), "not strike, not double strike");
    cf[cpDoubleStrike] = 1;
    EXPECT_EQ(Describe(), "double strike");
    cf[cpStrike] = 1;
    EXPECT_EQ(Describe(), "strike, double strike");
    SetCharFormatUndefined(cf);
    // Table index 0 means no stops, which is mentioned only when negatives are asked for.
    SetParAttr(pf, ppTabs, 0);
    EXPECT_EQ(Describe(), "");
    EXPECT_EQ(Describe(fdoNegatives), "no tab stops");
}

TEST_F(DescribeFormatTest, ParagraphPhrases)
{
    struct Case { std::initializer_list<std::pair<int, int32_t>> attrs; const char* text; };
    // An outdent is taken off the left indent: 720 - 360 is 360 twips, or 18 pt, while a positive
    // first indent leaves 36 pt. As a multiple, 240 is one line, so 360 gives 1.5 and 300 gives
    // 1.25. Otherwise a negative value means exactly and a positive one at least, and without
    // ppLineMultiple there is no phrase.
    const Case cases[] = {
        {{{ppFirstIndent, 0}}, "no first line indent/outdent"},
        {{{ppFirstIndent, -360}, {ppLeftIndent, 720}}, "first line outdent: 18 pt, left indent: 18 pt"},
        {{{ppFirstIndent, 240}, {ppLeftIndent, 720}}, "first line indent: 12 pt, left indent: 36 pt"},
        {{{ppLineSpacing, 360}}, ""},
        {{{ppLineSpacing, 360}, {ppLineMultiple, 1}}, "1.5 lines spacing"},
        {{{ppLineSpacing, 300}, {ppLineMultiple, 1}}, "single line spacing multiple: 1.25"},
        {{{ppLineSpacing, -300}, {ppLineMultiple, 0}}, "line spacing exactly: 15 pt"},
        {{{ppLineSpacing, 250}, {ppLineMultiple, 0}}, "line spacing at least: 12.5 pt"},
        {{{ppAlign, 3}}, "justified alignment"},
        {{{ppAlign, 1}, {ppKeepNext, 0}}, "centered alignment, do not keep with next paragraph"},
        {{{ppNoHyphen, 0}}, "\"do not hyphenate\" turned off"},
        {{{ppSpaceBefore, -20}, {ppSpaceAfter, 120}}, "spacing before: Auto, spacing after: 6 pt"},
        {{{ppOutlineLevel, 9}}, "outline level: body text"},
        {{{ppOutlineLevel, 0}}, "outline level: 1"},
        {{{ppBorders, 0}}, "no paragraph borders"},
        {{{ppShading, -1}}, "no paragraph shading"},
        {{{ppStyle, 4}, {ppInTable, 1}}, ""},
    };
    for (const Case& c : cases) {
        SetParFormatUndefined(pf);
        for (const auto& a : c.attrs)
            SetParAttr(pf, a.first, a.second);
        EXPECT_EQ(Describe(), c.text) << c.text;
    }
}

TEST_F(DescribeFormatTest, BorderWidths)
{
    // A width that is a multiple of 5 twips is a quarter of a point and reads as a fraction: 45 is
    // 2 1/4. 17 is not, and gives 0.85.
    const std::pair<int32_t, const char*> cases[] = {
        {30, "1 1/2"}, {5, "1/4"}, {17, "0.85"}, {20, "1"}, {15, "3/4"}, {10, "1/2"}, {45, "2 1/4"}, {1, "0.05"}};
    for (const auto& c : cases)
        EXPECT_EQ(BorderWidthText(c.first), c.second) << c.first;

    TBorderSet s;
    InitBorderSet(s);
    s.B[bdLeft] = TBorder{30, bsSingle, 0, 0, 0, 0, 0};
    s.B[bdTop] = TBorder{5, bsSingle, int32_t(0xFF000000u), 0, 0, 0, 0};
    s.B[bdRight] = TBorder{17, bsDouble, 0, 0, 0, 0, 0};
    // The format stores a pool index, so the set has to be pooled first.
    SetParAttr(pf, ppBorders, FindOrAddBorderSet(s));
    const std::string t = Describe();
    // Anchored at the start of the text and ending before the color name, which is left unchecked.
    EXPECT_EQ(t.rfind("paragraph borders: left - 1 1/2 pt ", 0), 0u) << t;
    EXPECT_NE(t.find("top - 1/4 pt Auto, right - 0.85 pt "), std::string::npos) << t;
    // The sides left as InitBorderSet made them are still listed, as having no border.
    EXPECT_NE(t.find(", bottom - no border, inside - no border"), std::string::npos) << t;
}

}
