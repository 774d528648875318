#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unicode/uloc.h>

#include "platform/IcuText.h"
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

// The first of LC_ALL, LC_TIME and LANG that is set names the session's
// time locale, without its encoding and modifier.
TEST(LocaleInfo, SessionTimeLocaleFromTheEnvironment)
{
    const char* const vars[] = {"LC_ALL", "LC_TIME", "LANG"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(vars[i]);
        had[i] = v != nullptr;
        saved[i] = v ? v : "";
    }
    const struct {
        const char *All, *Time, *Lang;
        const char* Name;
    } cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8@euro", "de_DE"}, {"", "fr_FR", "de_DE", "fr_FR"},
        {"C.UTF-8", "fr_FR", "de_DE", ""},              {nullptr, "POSIX", "de_DE", ""},
        {nullptr, nullptr, nullptr, ""},                {"sr_RS@latin", nullptr, nullptr, "sr_RS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const char* values[] = {c.All, c.Time, c.Lang};
        for (int i = 0; i < 3; ++i)
            values[i] ? setenv(vars[i], values[i], 1) : unsetenv(vars[i]);
        EXPECT_EQ(SessionTimeLocaleName(), c.Name);
    }
    for (int i = 0; i < 3; ++i)
        had[i] ? setenv(vars[i], saved[i].c_str(), 1) : unsetenv(vars[i]);
}

TEST(LocaleInfo, CaseMappingFollowsTheLanguageAndMayGrowTheText)
{
    // Twelve sharp s grow to 24 letters: more than the first buffer holds.
    const std::u16string sharp(12, u'\u00DF');
    struct Case {
        uint32_t Language;
        bool Upper;
        std::u16string In, Out;
    } cases[] = {
        {1033, true, u"stra\u00DFe", u"STRASSE"},
        {1033, true, sharp, std::u16string(24, u'S')},
        {1033, true, u"i", u"I"},
        {1055, true, u"i", u"\u0130"},
        {1055, false, u"I", u"\u0131"},
        {1033, false, u"\u00C4RGER", u"\u00E4rger"},
        {1033, true, u"", u""},
    };
    for (const Case& c : cases) {
        const std::u16string out = c.Upper ? LanguageUpperCase(c.Language, c.In) : LanguageLowerCase(c.Language, c.In);
        EXPECT_EQ(out, c.Out) << c.Language << (c.Upper ? " upper" : " lower");
    }
}

TEST(IcuText, FailureOrEndlessGrowthGivesTheTextBack)
{
    int calls = 0;
    const std::u16string failed = IcuTransformedText(u"abc", [&](char16_t*, int32_t, UErrorCode* status) {
        ++calls;
        *status = U_ILLEGAL_ARGUMENT_ERROR;
        return 0;
    });
    EXPECT_EQ(failed, u"abc");
    EXPECT_EQ(calls, 1);

    // A transform that asks for more room every time is tried twice, not forever.
    calls = 0;
    const std::u16string greedy = IcuTransformedText(u"abc", [&](char16_t*, int32_t capacity, UErrorCode* status) {
        ++calls;
        *status = U_BUFFER_OVERFLOW_ERROR;
        return capacity + 1;
    });
    EXPECT_EQ(greedy, u"abc");
    EXPECT_EQ(calls, 2);
}

// The neutral and default language ids stand for the user's own locale, as
// on the system documents come from: their month and day names are the
// session's, never the placeholders of the root locale ("M12"). A named
// language keeps its own names.
TEST(LocaleInfo, DateNamesOfNeutralLanguagesAreTheSessions)
{
    const char* const vars[] = {"LC_ALL", "LC_TIME", "LANG"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(vars[i]);
        had[i] = v != nullptr;
        saved[i] = v ? v : "";
        unsetenv(vars[i]);
    }
    const struct {
        const char* Lang;
        uint32_t Language;
        const char16_t *December, *Dec, *Friday;
    } cases[] = {
        {"C.UTF-8", 0, u"December", u"Dec", u"Friday"},     {"C.UTF-8", 0x400, u"December", u"Dec", u"Friday"},
        {"de_DE.UTF-8", 0x400, u"Dezember", u"Dez.", u"Freitag"}, {"de_DE.UTF-8", 0x800, u"Dezember", u"Dez.", u"Freitag"},
        {"de_DE.UTF-8", 1036, u"d\u00e9cembre", u"d\u00e9c.", u"vendredi"}, {"C.UTF-8", 1031, u"Dezember", u"Dez.", u"Freitag"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Lang) + " " + std::to_string(c.Language));
        setenv("LANG", c.Lang, 1);
        const TFormatSettings names = GetLanguageDateNames(c.Language);
        EXPECT_EQ(names.LongMonthNames[11], c.December);
        EXPECT_EQ(names.ShortMonthNames[11], c.Dec);
        EXPECT_EQ(names.LongDayNames[5], c.Friday);
    }
    for (int i = 0; i < 3; ++i)
        had[i] ? setenv(vars[i], saved[i].c_str(), 1) : unsetenv(vars[i]);
}
