#include <gtest/gtest.h>

#include <string>

#include <unicode/uloc.h>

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

// The user's language follows the process locale; the C and POSIX locales
// (a container's usual default) give US English, never the invariant 127.
TEST(LocaleInfo, UserLanguageOfTheProcessLocale)
{
    const std::string saved = uloc_getDefault();
    const struct {
        const char* Locale;
        uint16_t Language;
    } cases[] = {{"en_US_POSIX", 1033}, {"de_DE", 1031}, {"fr_FR", 1036}, {"en_GB", 2057}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Locale);
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault(c.Locale, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        EXPECT_EQ(GetUserDefaultLangID(), c.Language);
    }
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault(saved.c_str(), &status);
}
