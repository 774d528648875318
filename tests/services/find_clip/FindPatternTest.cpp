// The pattern compiler: every error message, the two modes, escapes and repetition.
#include "services/find_clip/FindPattern.h"
#include "services/find_clip/FindMatch.h"

#include <gtest/gtest.h>

#include "platform/Unicode.h"

namespace {

using zrv::platform::Utf16ToUtf8;

struct FindPatternTest : ::testing::Test {
    void SetUp() override { SearchOptions = TSearchOptions{}; }
    void TearDown() override { SearchOptions = TSearchOptions{}; }
    bool Find(const std::u16string& text, bool wildcards) { return CompilePattern(FindPattern(), text, wildcards, pmFind); }
    bool Replace(const std::u16string& text, bool wildcards)
    {
        return CompilePattern(ReplacePattern(), text, wildcards, pmReplace);
    }
};

TEST_F(FindPatternTest, EveryMessageHasAPatternGivingIt)
{
    const struct {
        const char16_t* find;
        bool wildcards;
        const char16_t* replace; // compiled after find when set
        const char16_t* message;
    } cases[] = {
        {u"(ab", true, nullptr, u"Missing closing bracket \")\"."},
        {u"[ab", true, nullptr, u"Missing closing bracket \"]\"."},
        {u"a{2,3", true, nullptr, u"Missing closing bracket \"}\"."},
        {u"ab)", true, nullptr, u"Closing bracket \")\" with no opening bracket."},
        {u"ab]", true, nullptr, u"Closing bracket \"]\" with no opening bracket."},
        {u"ab}", true, nullptr, u"Closing bracket \"}\" with no opening bracket."},
        {u"@a", true, nullptr, u"\"@\" must be preceded by a character."},
        {u"{2}", true, nullptr, u"\"{\" must be preceded by a character."},
        {u"ab\\", true, nullptr, u"\"\\\" must be followed by a character."},
        {u"\\1(ab)", true, nullptr, u"\"\\1\" is not a valid group number."},
        {u"(a)\\0", true, nullptr, u"\"\\0\" is not a valid group number."},
        {u"ab^", false, nullptr, u"\"^\" must be followed by a character to form a valid special character."},
        {u"((a))", true, nullptr, u"\"(...(...)...)\" is not allowed."},
        {u"a><b", true, nullptr, u"\"><\" is not allowed."},
        {u"<<<<a", true, nullptr, u"\"<<<<\" is not allowed."},
        {u"a>>", true, nullptr, u"\">>\" is not allowed."},
        {u"<>a", true, nullptr, u"\"<>\" is not allowed."},
        {u"a|@", true, nullptr, u"\"|@\" is not allowed."},
        {u"a|{2}", true, nullptr, u"\"|{\" is not allowed."},
        {u"a{0,0}", true, nullptr, u"\"{0,0}\" is not allowed."},
        {u"a{0}", true, nullptr, u"\"{0}\" is not allowed."},
        {u"a{,5}", true, nullptr, u"\"{,5}\" is not allowed."},
        {u"a{5,2}", true, nullptr, u"\"{5,2}\" is not allowed."},
        {u"a{2x3}", true, nullptr, u"\"{2x3}\" is not allowed."},
        {u"[-a]", true, nullptr, u"\"[-\" is not allowed."},
        {u"[a--c]", true, nullptr, u"\"[...--\" is not allowed."},
        {u"[^t-z]", true, nullptr, u"\"[^...-\" is not allowed."},
        {u"[^?]", true, nullptr, u"\"[...^?...]\" is not allowed."},
        {u"[z-a]", true, nullptr, u"\"[...z-a...\" is not allowed."},
        {u"[a-]", true, nullptr, u"\"...-]\" is not allowed."},
        {u"[]", true, nullptr, u"\"[]\" is not allowed."},
        {u"(a|b)", true, nullptr, u"\"(...|...)\" is not allowed."},
        {u"a||b", true, nullptr, u"\"||\" is not allowed."},
        {u"a|b|c|d", true, nullptr, u"\"...|...|...|...\" is not allowed."},
        {u"(a)", true, u"^&-\\1", u"\"^&...\\n\" is not allowed."},
        {u"a", false, u"^1", u"\"^1\" is not allowed."},
        {u"a", false, u"^2", u"\"^2\" is not allowed."},
        {u"a^z", false, nullptr, u"\"^z\" is not allowed."},
        {u"a^u5", false, nullptr, u"\"^u5\" is not allowed."},
        {u"a^x1F", false, nullptr, u"\"^x1F\" is not allowed."},
        {u"a^x", false, nullptr, u"\"^x\" is not allowed."},
        {u"a", false, u"^b", u"\"^b\" is not allowed."},
        {u"a", false, u"^?", u"\"^?\" is not allowed."},
        {u"a|(b)|c", true, u"\\1", nullptr},
        {u"(a)|b|(c)", true, u"\\2", u"\"\\2\" is not allowed."},
        {u"a", true, u"\\1", u"\"\\1\" is not a valid group number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.find) + " / " + (c.replace ? Utf16ToUtf8(c.replace) : ""));
        bool ok = Find(c.find, c.wildcards);
        if (c.replace) {
            ASSERT_TRUE(ok) << Utf16ToUtf8(FindPattern().ErrorText);
            ok = Replace(c.replace, c.wildcards);
        }
        const std::u16string& error = (c.replace ? ReplacePattern() : FindPattern()).ErrorText;
        if (!c.message) {
            EXPECT_TRUE(ok) << Utf16ToUtf8(error);
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(Utf16ToUtf8(error), Utf16ToUtf8(c.message));
    }
}

TEST_F(FindPatternTest, FailuresWithoutDetail)
{
    for (const char16_t* p : {u"<", u"<<", u"()", u"(<)", u"(*)@", u"(*){2}", u"\\\x01"}) {
        SCOPED_TRACE(Utf16ToUtf8(p));
        EXPECT_FALSE(Find(p, true));
        EXPECT_TRUE(FindPattern().ErrorText.empty()) << Utf16ToUtf8(FindPattern().ErrorText);
    }
}

TEST_F(FindPatternTest, PlainModeTakesOperatorsLiterally)
{
    ASSERT_TRUE(Find(u"colou?r", false));
    ASSERT_EQ(FindPattern().Items.size(), 7u);
    EXPECT_EQ(FindPattern().Items[5]->Code, u'?');
    ASSERT_TRUE(Find(u"colou?r", true));
    ASSERT_EQ(FindPattern().Items.size(), 7u);
    EXPECT_EQ(FindPattern().Items[5]->Code, fcAnyChar);
}

TEST_F(FindPatternTest, EscapesGiveCodesAndExactFlags)
{
    const struct {
        const char16_t* pattern;
        char16_t code;
        bool exact;
    } cases[] = {
        {u"^013", fcParMark, true}, {u"^13", fcParMark, true},   {u"^p", fcParMark, true},
        {u"^x2014", 0x2014, true},  {u"^+", 0x2014, true},       {u"^0150", 0x2013, true},
        {u"^s", fcNoBreakSpace, false}, {u"^160", 0xE1, true}, {u"^0160", fcNoBreakSpace, false},
        {u"^u160", fcNoBreakSpace, true}, {u"^^", u'^', true}, {u"^1", fcPicture, true},
        {u"\u00A0", fcNoBreakSpace, false}, {u"\u2011", fcNoBreakHyphen, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.pattern));
        ASSERT_TRUE(Find(c.pattern, false)) << Utf16ToUtf8(FindPattern().ErrorText);
        ASSERT_EQ(FindPattern().Items.size(), 1u);
        EXPECT_EQ(FindPattern().Items[0]->Code, c.code);
        EXPECT_EQ(FindPattern().Items[0]->Exact != 0, c.exact);
    }
    // A fifth hexadecimal digit is an ordinary character after the escape.
    ASSERT_TRUE(Find(u"^x20145", false));
    ASSERT_EQ(FindPattern().Items.size(), 2u);
    EXPECT_EQ(FindPattern().Items[1]->Code, u'5');
}

TEST_F(FindPatternTest, OptionalHyphensAreSkippedUnlessNamed)
{
    ASSERT_TRUE(Find(u"ab", false));
    EXPECT_TRUE(FindPattern().SkipOptionalHyphens);
    ASSERT_TRUE(Find(u"a^-b", false));
    EXPECT_FALSE(FindPattern().SkipOptionalHyphens);
    ASSERT_TRUE(Find(u"a^0173b", false));
    EXPECT_FALSE(FindPattern().SkipOptionalHyphens);
}

TEST_F(FindPatternTest, Repetition)
{
    ASSERT_TRUE(Find(u"a{ 2 ; 4 }", true));
    const TToken& a = *FindPattern().Items[0];
    EXPECT_EQ(a.Minimum, 2);
    EXPECT_EQ(a.Maximum, 4);
    EXPECT_EQ(a.Greedy, 1);
    for (const char16_t* sep : {u"a{2,4}", u"a{2-4}", u"a{2:4}"}) {
        ASSERT_TRUE(Find(sep, true));
        EXPECT_EQ(FindPattern().Items[0]->Maximum, 4);
    }
    ASSERT_TRUE(Find(u"a{3}", true));
    EXPECT_EQ(FindPattern().Items[0]->Minimum, 3);
    EXPECT_EQ(FindPattern().Items[0]->Maximum, 3);
    // An unbounded run of any characters stays lazy, like ?@.
    ASSERT_TRUE(Find(u"?{1,}", true));
    EXPECT_EQ(FindPattern().Items[0]->Greedy, 0);
    EXPECT_EQ(FindPattern().Items[0]->Maximum, Unbounded);
    ASSERT_TRUE(Find(u"a@", true));
    EXPECT_EQ(FindPattern().Items[0]->Maximum, Unbounded);
    EXPECT_EQ(FindPattern().Items[0]->Greedy, 0);
    ASSERT_TRUE(Find(u"*", true));
    EXPECT_EQ(FindPattern().Items[0]->Minimum, 0);
}

TEST_F(FindPatternTest, GroupsAndBackReferences)
{
    ASSERT_TRUE(Find(u"(ab)\\1", true));
    const TToken& root = FindPattern();
    ASSERT_EQ(root.Items.size(), 2u);
    EXPECT_EQ(root.Items[0]->Kind, tkGroup);
    ASSERT_EQ(root.Groups.size(), 1u);
    EXPECT_EQ(root.Items[1]->Kind, tkBackRef);
    EXPECT_EQ(root.Items[1]->GroupNumber, 0);

    ASSERT_TRUE(Find(u"(a)(b)", true));
    ASSERT_TRUE(Replace(u"\\2\\1", true));
    SetReferencedFlags(FindPattern(), ReplacePattern());
    EXPECT_EQ(FindPattern().Groups[0]->Referenced, 1);
    EXPECT_EQ(FindPattern().Groups[1]->Referenced, 1);
    EXPECT_EQ(FindPattern().Referenced, 0);
    ASSERT_TRUE(Replace(u"x^&", false));
    EXPECT_EQ(ReplacePattern().Items[1]->Kind, tkBackRef);
    EXPECT_EQ(ReplacePattern().Items[1]->GroupNumber, WholeMatchGroup);
}

TEST_F(FindPatternTest, SetsAndRanges)
{
    ASSERT_TRUE(Find(u"[a-ce-g]", true));
    const TToken& set = *FindPattern().Items[0];
    EXPECT_EQ(set.Kind, tkSet);
    ASSERT_EQ(set.Ranges.size(), 2u);
    EXPECT_EQ(set.Ranges[0], uint32_t(u'a') | uint32_t(u'c') << 16);
    EXPECT_EQ(set.Ranges[1], uint32_t(u'e') | uint32_t(u'g') << 16);
    // A "-" after a completed range is an ordinary character.
    ASSERT_TRUE(Find(u"[a-c-e]", true));
    ASSERT_EQ(FindPattern().Items[0]->Ranges.size(), 3u);
    EXPECT_EQ(FindPattern().Items[0]->Ranges[1], uint32_t(u'-') | uint32_t(u'-') << 16);
    ASSERT_TRUE(Find(u"[!a-z]", true));
    EXPECT_EQ(FindPattern().Items[0]->Kind, tkNotSet);
    EXPECT_EQ(FindPattern().Items[0]->Ranges.size(), 3u); // with æ and œ
}

TEST_F(FindPatternTest, BarsMarkTheContexts)
{
    ASSERT_TRUE(Find(u"a|b|c", true));
    EXPECT_EQ(FindPattern().FirstBar, 1);
    EXPECT_EQ(FindPattern().SecondBar, 2);
    ASSERT_TRUE(Find(u"|a|b", true));
    EXPECT_EQ(FindPattern().FirstBar, 0);
    EXPECT_EQ(FindPattern().SecondBar, 1);
}

TEST_F(FindPatternTest, WholeWordsAddWordEdges)
{
    SearchOptions.Flags = foWholeWords;
    ASSERT_TRUE(Find(u"cat", false));
    ASSERT_EQ(FindPattern().Items.size(), 5u);
    EXPECT_EQ(FindPattern().Items.front()->Kind, tkWordStart);
    EXPECT_EQ(FindPattern().Items.back()->Kind, tkWordEnd);
    ASSERT_TRUE(Find(u"cat.", false));
    ASSERT_EQ(FindPattern().Items.size(), 5u);
    EXPECT_EQ(FindPattern().Items.front()->Kind, tkWordStart);
    EXPECT_EQ(FindPattern().Items.back()->Kind, tkChar);
    // With wildcards the window's whole-words option does not apply.
    SearchOptions.Flags = foWholeWords | foWildcards;
    ASSERT_TRUE(Find(u"cat", false));
    EXPECT_EQ(FindPattern().Items.size(), 3u);
}

TEST_F(FindPatternTest, EmptyFindTextIsAFormatPattern)
{
    ASSERT_TRUE(Find(u"", false));
    EXPECT_TRUE(FindPattern().FormatOnly);
    ASSERT_EQ(FindPattern().Items.size(), 1u);
    EXPECT_EQ(FindPattern().Items[0]->Greedy, 1);
    EXPECT_EQ(FindPattern().Items[0]->Code, fcAnyChar);
}

TEST_F(FindPatternTest, EscapingForPatterns)
{
    EXPECT_EQ(EscapeForPattern(u"a*b", true), u"a\\*b");
    EXPECT_EQ(EscapeForPattern(u"a*b", false), u"a*b");
    EXPECT_EQ(WriteAsPattern(u"a\tb^\x02"), u"a^tb^^^p");
}

} // namespace
