#include "platform/Unicode.h"

#include <gtest/gtest.h>

#include "platform/CharType.h"

using namespace zrv::platform;

TEST(Unicode, RoundTripsAllPlanes)
{
    std::u16string s = u"a\u00e9\u20ac\U0001F600z";
    EXPECT_EQ(Utf16ToUtf8(s), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s)), s);
}

TEST(Unicode, IllFormedInputBecomesReplacementCharacters)
{
    struct Case { std::string in; std::u16string out; };
    const Case cases[] = {
        {"\xC0\xAF", u"\uFFFD\uFFFD"},        // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
        {"a\xE2\x82", u"a\uFFFD"},             // truncated at the end
        {"\xFF" "b", u"\uFFFDb"},
        {"\xF8\x80\x80", u"\uFFFD\uFFFD\uFFFD"}, // lead bytes above F4 start nothing
        {"\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD"); // lone surrogate
}

// Only A-Z fold: other letters, and texts of another length, stay different.
TEST(CharType, EqualsIgnoringAsciiCase)
{
    EXPECT_TRUE(EqualsIgnoringAsciiCase(std::string_view("Span.Note"), std::string_view("sPAN.nOTE")));
    EXPECT_FALSE(EqualsIgnoringAsciiCase(std::string_view("span"), std::string_view("spa")));
    EXPECT_FALSE(EqualsIgnoringAsciiCase(std::string_view("a["), std::string_view("A{"))); // the case bit alone is no letter
    EXPECT_TRUE(EqualsIgnoringAsciiCase(std::u16string_view(u"Preview.DOC"), std::u16string_view(u"preview.doc")));
    EXPECT_FALSE(EqualsIgnoringAsciiCase(std::u16string_view(u"\u00C9t\u00E9"), std::u16string_view(u"\u00E9t\u00E9")));
    EXPECT_TRUE(EqualsIgnoringAsciiCase(std::u16string_view(), std::u16string_view()));
}
