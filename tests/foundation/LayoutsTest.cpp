// Keyboard layouts from an injected list of the session's XKB layouts.
#include <gtest/gtest.h>

#include "foundation/Layouts.h"

namespace {

// The injected layouts are shared by the whole process, so they are emptied after each test, even
// one that stopped at a failed ASSERT.
class LayoutsTest : public ::testing::Test {
protected:
    void TearDown() override { zrv::platform::SetSessionXkbLayouts({}); }
};

TEST_F(LayoutsTest, TheSessionsLayoutsBecomeLanguages)
{
    zrv::platform::SetSessionXkbLayouts({"us", "de", "ru", "xx", "us"});
    TLayoutManager m;
    m.Refresh();
    ASSERT_EQ(m.Layouts.size(), 3u) << "unknown and repeated layouts are left out";
    // The low word of a layout handle is its language id.
    EXPECT_EQ(LOWORD(m.Layouts[0]), 1033);
    EXPECT_EQ(LOWORD(m.Layouts[1]), 1031);
    EXPECT_EQ(LOWORD(m.Layouts[2]), 1049);
    EXPECT_EQ(m.IndexOfLanguage(1049), 2);
    m.CurrentIndex = 0;
    EXPECT_EQ(m.IndexOfLanguage(1036), 0) << "a language without a layout gives the current one";
    // The variant in parentheses does not change the language.
    EXPECT_EQ(zrv::platform::LanguageOfXkbLayout("de(nodeadkeys)"), 1031);
}

TEST_F(LayoutsTest, CharactersConvertBetweenLayoutsByTheirKey)
{
    const HKL us = MakeLayoutHandle(1033), ru = MakeLayoutHandle(1049), de = MakeLayoutHandle(1031);
    struct Case {
        char16_t c;
        HKL from, to;
        char16_t want;
    };
    // A character maps to what the same key gives in the other layout, with Shift kept: q and Q
    // give the small and the capital Russian letter. Y and Z trade places in German. U+263A is on
    // no key and comes back unchanged.
    const Case cases[] = {
        {u'q', us, ru, u'\u0439'}, {u'Q', us, ru, u'\u0419'}, {u'\u0444', ru, us, u'a'}, {u'?', us, ru, u','},
        {u'y', us, de, u'z'},      {u'\u00F6', de, us, u';'}, {u'\u263A', us, ru, u'\u263A'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.c));
        EXPECT_EQ(TLayoutManager::ConvertChar(c.c, c.from, c.to), c.want);
    }
    // Every key of a layout comes back to itself.
    for (HKL h : {us, ru, de})
        for (char16_t c = 0x21; c < 0x500; ++c)
            if (VkKeyScanExW(c, h) != -1) {
                // Characters the layout cannot type, for which VkKeyScanExW gives -1, are left
                // out.
                SCOPED_TRACE(int(c));
                EXPECT_EQ(TLayoutManager::ConvertChar(c, h, h), c);
            }
}

}
