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

TEST(LocaleInfo, OnlyTheUnitedStatesSystemIsNotMetric)
{
    const struct {
        const char* Locale;
        bool Metric;
    } cases[] = {{"en_US", false}, {"es_US", false}, {"en_GB", true}, {"de_DE", true}, {"fr_CA", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Locale);
        EXPECT_EQ(UserLocaleIsMetric(c.Locale), c.Metric);
    }
}
