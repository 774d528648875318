#include "tests/layout/LayoutTestSupport.h"

#include "foundation/Units.h"

int32_t StartRealFonts(const char16_t* face);
void StopRealFonts();

using namespace layouttest;

namespace {

class RealFontTest : public LayoutFixture {
protected:
    void SetUp() override
    {
        LayoutFixture::SetUp();
        SetLayoutMeasurer(nullptr);
        serif = StartRealFonts(u"Liberation Serif");
    }
    void TearDown() override
    {
        StopRealFonts();
        LayoutFixture::TearDown();
    }
    int32_t serif = 0;
};

TEST_F(RealFontTest, WidthsComeFromTheFontFiles)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TPar* wide = AddPar({C{cpFont, serif}, u"WWWW", Mark});
    TPar* narrow = AddPar({C{cpFont, serif}, u"iiii", Mark});
    ResetLines(*wide, true, 8640);
    ResetLines(*narrow, true, 8640);
    EXPECT_GT(L(wide, 0).Pos(4), 2 * L(narrow, 0).Pos(4));
    EXPECT_GT(L(narrow, 0).Pos(4), 0);
    // 12 pt text: ascent plus descent near the 12-point em of 240 twips.
    EXPECT_GT(L(wide, 0).Height, 200);
    EXPECT_LT(L(wide, 0).Height, 330);
}

TEST_F(RealFontTest, LineBreaksDoNotDependOnTheScreenResolution)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TPar* p = AddPar({C{cpFont, serif}, u"The quick brown fox jumps over the lazy dog again and again, and once more.", Mark});
    ResetLines(*p, true, 2880);
    std::vector<int32_t> firsts, ends;
    for (int i = 0; i < LineCount(*p); ++i) {
        firsts.push_back(L(p, i).First);
        ends.push_back(L(p, i).Pos(L(p, i).Count));
    }
    const int32_t saved = ScreenUnits.Resolution;
    ScreenUnits.Resolution = 144;
    ResetLines(*p, true, 2880);
    ScreenUnits.Resolution = saved;
    ASSERT_EQ(size_t(LineCount(*p)), firsts.size());
    for (int i = 0; i < LineCount(*p); ++i) {
        EXPECT_EQ(L(p, i).First, firsts[size_t(i)]);
        EXPECT_EQ(L(p, i).Pos(L(p, i).Count), ends[size_t(i)]);
    }
}


TEST_F(RealFontTest, GlyphExtentsFollowTheSelectedFont)
{
    if (!serif)
        GTEST_SKIP() << "Liberation Serif is not installed";
    TMeasurer& m = LayoutMeasurer();
    int32_t props[CharPropCount];
    for (int32_t& v : props)
        v = PropUndefined;
    props[cpFont] = serif;
    int32_t aboveH = 0, belowH = 0, aboveG = 0, belowG = 0, aboveBig = 0, belowBig = 0;
    m.SelectFont(props, -160, false);
    ASSERT_TRUE(m.GlyphExtent(u'H', aboveH, belowH));
    ASSERT_TRUE(m.GlyphExtent(u'g', aboveG, belowG));
    const int32_t ascent = m.Ascent(), leading = m.InternalLeading();
    // A capital stands on the baseline and stays below the ascent; g hangs below it.
    EXPECT_EQ(belowH, 0);
    EXPECT_GT(aboveH, 160 / 2);
    EXPECT_LT(aboveH, ascent);
    EXPECT_GT(belowG, 0);
    EXPECT_LT(aboveG, aboveH);
    EXPECT_GT(leading, 0);
    EXPECT_LT(leading, 160 / 4);
    m.SelectFont(props, -320, false);
    ASSERT_TRUE(m.GlyphExtent(u'H', aboveBig, belowBig));
    EXPECT_NEAR(aboveBig, 2 * aboveH, 1);
    EXPECT_NEAR(m.InternalLeading(), 2 * leading, 2);
}

}
