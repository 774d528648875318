#include <gtest/gtest.h>

#include "platform/LocaleInfo.h"

TEST(LocaleInfo, TimeSeparatorOfTheLocale)
{
    EXPECT_EQ(GetLocaleTimeSeparator("en_US"), u":");
    EXPECT_EQ(GetLocaleTimeSeparator("de_DE"), u":");
    EXPECT_EQ(GetLocaleTimeSeparator("fi_FI"), u".");
    // The process locale when none is named; never empty.
    EXPECT_FALSE(GetLocaleTimeSeparator().empty());
}
