/*
 * Checks how characters are sorted into sets and word separators, and how those answers change at
 * run time. The fixture builds the tables for US English before a test and frees them after it.
 * Tests then query IsWordSeparator, the byte tables or the sets, alter the state through an
 * apostrophe mode, a single-character override or a scope object, and query again. That state is
 * global, so whatever a test changes has to be undone by a scope, a rebuild or the fixture.
 * SplitWords turns the per-character answers into words, which shows their effect on real text.
 * The two CharTests cases run without the fixture.
 */
#include "foundation/CharClasses.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/NameTables.h"

namespace {

class CharClassesTest : public ::testing::Test {
protected:
    void SetUp() override { InitCharClasses(0x0409); }
    void TearDown() override
    {
        // The reader installed by ApostropheMode reaches a local variable of that test, which is
        // gone by now. Clearing the reader before the tables are freed leaves nothing that could
        // call it.
        SetApostropheOptionReader(nullptr);
        DoneCharClasses();
    }
};

// Cuts text the way the current separator state says, one UTF-16 unit at a time. With the
// apostrophe as a separator "don't" gives "don" and "t"; without it the word stays whole.
std::vector<std::u16string> SplitWords(std::u16string_view text)
{
    std::vector<std::u16string> words;
    std::u16string word;
    for (char16_t ch : text) {
        if (IsWordSeparator(ch)) {
            // A leading separator or a run of them finds the word empty and adds nothing, so the
            // result never holds empty strings.
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += ch;
        }
    }
    // Text that doesn't end in a separator still has its last word pending here.
    if (!word.empty())
        words.push_back(word);
    return words;
}

TEST_F(CharClassesTest, BuiltAtStartAndFreed)
{
    EXPECT_TRUE(CharClassesReady());
    DoneCharClasses();
    EXPECT_FALSE(CharClassesReady());
    EXPECT_TRUE(SpaceChars->Contains(u' ')); // the sets are fixed: there before and after
    // This call builds the name tables too, and the field name lookup below is made against them.
    // It also leaves the classes ready again for TearDown to free.
    BuildCharClassesAndNameTables(0x0409);
    ASSERT_TRUE(CharClassesReady());
    EXPECT_EQ(FindWordFieldType("TOC"), 13);
}

TEST_F(CharClassesTest, SetSizes)
{
    // Counts written as sums show how a set is put together. The file name set has 32 + 13 = 45
    // members; adding the 20 spaces gives 65, less the one shared character makes 64.
    struct {
        const char* Name;
        const TCharTable* Set;
        int Count;
    } const cases[] = {
        {"space", SpaceChars, 20},
        {"space and tab", SpaceTabChars, 21},
        {"fixed spaces", FixedSpaceChars, 4},
        {"quotes", QuoteChars, 10},
        {"dashes", DashChars, 8},
        {"separators", PunctuationChars, 11 + 29 + 17 + 20},
        {"codes and space", CodeSpaceChars, 8 + 20},
        {"breaks", BreakCharSet, 7},
        {"file name", FileNameCharSet, 32 + 13},
        {"file name and space", FileNameSpaceCharSet, 45 + 20 - 1}, // U+000B is in both
        {"spaces and codes", SpaceCodeChars, 8},
        {"address", UrlChars, 27 + 10 + 52},
        {"address end", UrlEndChars, 17},
        {"sentence", SentencePunctuationChars, 18},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.Set, nullptr) << c.Name;
        EXPECT_EQ(c.Set->Count(), c.Count) << c.Name;
        // The comparison is strict, so a duplicate fails as well as a wrong order.
        for (int i = 1; i < c.Set->Count(); ++i)
            EXPECT_LT(c.Set->Int(i - 1), c.Set->Int(i)) << c.Name; // membership relies on order
    }
}

TEST_F(CharClassesTest, SetMembership)
{
    struct {
        const char* Name;
        // Holds the address of the set variable, not its value, so the set is looked up when the
        // check runs.
        const TCharTable* const* Set;
        char16_t Ch;
        bool In;
    } const cases[] = {
        {"space nbsp", &SpaceChars, 0x00A0, true},
        {"space zwsp", &SpaceChars, 0x200B, true},
        {"space 200C", &SpaceChars, 0x200C, false},
        {"space tab", &SpaceChars, u'\t', false},
        {"space+tab tab", &SpaceTabChars, u'\t', true},
        {"fixed 0020", &FixedSpaceChars, 0x0020, false},
        {"quote grave", &QuoteChars, u'`', true},
        {"dash hyphen", &DashChars, u'-', true},
        {"dash 2012", &DashChars, 0x2012, false},
        {"separator &", &PunctuationChars, u'&', false},
        {"separator '", &PunctuationChars, u'\'', false},
        {"separator ellipsis", &PunctuationChars, 0x2026, true},
        {"separator euro", &PunctuationChars, 0x20AC, true},
        {"separator em space", &PunctuationChars, 0x2003, true},
        {"breaks tab", &BreakCharSet, u'\t', false},
        {"breaks 8", &BreakCharSet, 8, true},
        {"codes and space tab", &CodeSpaceChars, u'\t', true},
        {"file name 0", &FileNameCharSet, 0, true},
        {"file name backslash", &FileNameCharSet, u'\\', true},
        {"file name dot", &FileNameCharSet, u'.', false},
        {"address caret", &UrlChars, u'^', false},
        {"address tilde", &UrlChars, u'~', true},
        {"address end slash", &UrlEndChars, u'/', false},
        {"address end bracket", &UrlEndChars, u']', true},
        {"sentence 201E", &SentencePunctuationChars, 0x201E, true},
        {"sentence -", &SentencePunctuationChars, u'-', false},
    };
    for (const auto& c : cases)
        EXPECT_EQ((*c.Set)->Contains(c.Ch), c.In) << c.Name;
}

TEST_F(CharClassesTest, WordSeparators)
{
    // Classes belong to single UTF-16 units. The lone surrogate 0xD83D counts as a separator,
    // while the combining accent 0x0301 doesn't, so a letter followed by a separate accent stays
    // in one word. The control character 0x000F is no separator either.
    struct {
        char16_t Ch;
        bool Separator;
    } const cases[] = {
        {u'a', false}, {u'Z', false}, {u'5', false}, {u'.', true}, {u' ', true}, {u'&', true},
        {0x00BD, true}, {0x00B2, true}, {0x00BA, true}, {0x000F, false}, {0x00E9, false},
        {0x0416, false}, {0x4E00, false}, {0x0301, false}, {0x0915, false}, {0x00A0, true},
        {0x2014, true}, {0xD83D, true},
    };
    for (const auto& c : cases) {
        // The second call answers from the cache.
        EXPECT_EQ(IsWordSeparator(c.Ch), c.Separator) << std::hex << int(c.Ch);
        EXPECT_EQ(IsWordSeparator(c.Ch), c.Separator) << std::hex << int(c.Ch);
    }
    // Punctuation is the narrower question: the space and the ideographic space 0x3000 separate
    // words but aren't punctuation.
    EXPECT_TRUE(IsPunctuationSeparator(u'.'));
    EXPECT_FALSE(IsPunctuationSeparator(u' '));
    EXPECT_FALSE(IsPunctuationSeparator(0x3000));
    EXPECT_FALSE(IsPunctuationSeparator(u'a'));
}

TEST_F(CharClassesTest, ApostropheMode)
{
    bool option = false;
    // A lambda without captures can still use a static local, so the reader gets at this run's
    // option through this pointer. It is assigned separately because a static initializer would
    // run just once, and a repeated test has a new option variable.
    static bool* current = nullptr;
    current = &option;
    SetApostropheOptionReader([] { return *current; });

    // Mode 2 leaves the choice to the reader, which answers false here, so apostrophes stay inside
    // words. Modes 0 and 1 further down decide by themselves.
    SetApostrophesSeparate(2);
    EXPECT_EQ(SplitWords(u"don't"), (std::vector<std::u16string>{u"don't"}));
    EXPECT_EQ(SplitWords(u"don\u2019t rock`n"), (std::vector<std::u16string>{u"don\u2019t", u"rock`n"}));
    // 39 and 96 are the straight apostrophe and the grave accent; 145 and 146 are the curly single
    // quotes in Windows-1252. The byte table has to agree with the answers for wide characters.
    for (int b : {39, 96, 145, 146})
        EXPECT_EQ(WordSeparatorByte(b), 0) << b;

    option = true; // the user's option bit set
    SetApostrophesSeparate(2);
    EXPECT_EQ(SplitWords(u"don't"), (std::vector<std::u16string>{u"don", u"t"}));
    // Both curly quotes separate now, and neither the leading nor the trailing one yields an empty
    // word.
    EXPECT_EQ(SplitWords(u"\u2018x\u2019"), (std::vector<std::u16string>{u"x"}));
    for (int b : {39, 96, 145, 146})
        EXPECT_EQ(WordSeparatorByte(b), 1) << b;

    SetApostrophesSeparate(0); // explicit mode wins over the option
    EXPECT_FALSE(IsWordSeparator(u'\''));
    SetApostrophesSeparate(1);
    // The reverse of the check above: mode 1 keeps apostrophes separate although the option is now
    // off.
    option = false;
    EXPECT_TRUE(IsWordSeparator(u'`'));

    // With no reader to ask, mode 2 behaves as if the option were off.
    SetApostropheOptionReader(nullptr);
    SetApostrophesSeparate(2);
    EXPECT_FALSE(IsWordSeparator(u'\''));
}

TEST_F(CharClassesTest, SetWordSeparatorAndRebuild)
{
    ASSERT_TRUE(IsWordSeparator(u'/'));
    // Overrides the class of this one character. The override lasts until it is set again or the
    // tables are rebuilt.
    SetWordSeparator(u'/', WordClassWord);
    EXPECT_FALSE(IsWordSeparator(u'/'));
    EXPECT_EQ(SplitWords(u"and/or"), (std::vector<std::u16string>{u"and/or"}));
    SetWordSeparator(u'x', WordClassSeparator);
    EXPECT_TRUE(IsWordSeparator(u'x'));
    SetWordSeparator(u'x', WordClassUnknown); // asks the system again
    EXPECT_FALSE(IsWordSeparator(u'x'));
    // Nothing has undone the override of the slash, so its return to a separator shows that a
    // rebuild drops overrides.
    InitCharClasses(0x0409);
    EXPECT_TRUE(IsWordSeparator(u'/'));
}

TEST_F(CharClassesTest, ExplicitModeUsesFileNameCharacters)
{
    EXPECT_TRUE(IsWordSeparator(u'.'));
    {
        // While the scope lives, characters that file names can't hold, and spaces, separate
        // words. The dot, the hyphen and U+00BD become word characters. The dot was queried just
        // before, so an answer cached outside the scope must not be used inside it, nor the other
        // way round.
        TExplicitSeparatorScope scope;
        EXPECT_FALSE(IsWordSeparator(u'.'));
        EXPECT_FALSE(IsWordSeparator(u'-'));
        EXPECT_FALSE(IsWordSeparator(0x00BD));
        EXPECT_TRUE(IsWordSeparator(u'/'));
        EXPECT_TRUE(IsWordSeparator(u' '));
        EXPECT_TRUE(IsWordSeparator(0x3000));
        EXPECT_TRUE(IsWordSeparator(u'"'));
        EXPECT_FALSE(IsWordSeparator(u'a'));
    }
    EXPECT_FALSE(ExplicitSeparatorMode());
    EXPECT_TRUE(IsWordSeparator(u'.'));
}

TEST_F(CharClassesTest, WordClassScopeGivesTheClassesBack)
{
    ASSERT_TRUE(IsWordSeparator(u'.'));
    ASSERT_TRUE(IsWordSeparator(u'-'));
    ASSERT_FALSE(IsWordSeparator(u'a'));
    {
        // The class defaults to word, so the dot and the hyphen stop separating. The second scope
        // passes the class itself and makes a letter a separator. They end in reverse order, and
        // their characters don't overlap.
        TWordClassScope letters(u".-");
        EXPECT_FALSE(IsWordSeparator(u'.'));
        EXPECT_FALSE(IsWordSeparator(u'-'));
        TWordClassScope separators(u"a", WordClassSeparator);
        EXPECT_TRUE(IsWordSeparator(u'a'));
    }
    EXPECT_TRUE(IsWordSeparator(u'.'));
    EXPECT_TRUE(IsWordSeparator(u'-'));
    EXPECT_FALSE(IsWordSeparator(u'a'));
}

TEST_F(CharClassesTest, ByteTables)
{
    // These values hold for US English. Byte 39 is in neither list because its class follows the
    // apostrophe mode, and 161 and 191 are word bytes here but not under Spanish.
    const int separators[] = {2, 12, 16, 32, 37, 40, 47, 58, 64, 91, 95, 123, 126, 128, 130, 132, 133,
                              147, 148, 150, 151, 153, 169, 171, 174, 187};
    const int words[] = {0, 1, 13, 15, 17, 38, 48, 57, 65, 90, 96, 97, 122, 127, 129, 131, 134, 145, 152,
                         161, 191, 192, 255};
    for (int b : separators)
        EXPECT_EQ(WordSeparatorByte(b), 1) << b;
    for (int b : words)
        EXPECT_EQ(WordSeparatorByte(b), 0) << b;

    for (int b = 0; b < 256; ++b) {
        // The backslash and the braces are RTF syntax, so they can't stand for themselves in text.
        // Bytes from 128 up count as plain, except 160.
        bool escaped = b < 32 || b == '\\' || b == '{' || b == '}' || b == 160;
        EXPECT_EQ(PlainRtfBytes[b], escaped ? 0 : 1) << b;
    }
    EXPECT_EQ(AsciiLowerCase['A'], 'a');
    EXPECT_EQ(AsciiLowerCase['Z'], 'z');
    EXPECT_EQ(AsciiLowerCase['q'], 'q');
    // Zero means that the byte has no lower case entry; it isn't a copy of the input. The
    // characters just before 'A' and just after 'Z' check the ends of the range, and 0xC0 shows
    // that accented letters get no entry.
    EXPECT_EQ(AsciiLowerCase['@'], 0);
    EXPECT_EQ(AsciiLowerCase['['], 0);
    EXPECT_EQ(AsciiLowerCase[0xC0], 0);
}

TEST_F(CharClassesTest, SpanishOpeningMarks)
{
    EXPECT_EQ(WordSeparatorByte(161), 0);
    EXPECT_EQ(WordSeparatorByte(191), 0);
    // Both Spanish identifiers have 0x0A in their low ten bits, the primary language, and differ
    // in the country part. The later build for 0x0407 shows that the marks go back to being word
    // bytes.
    InitCharClasses(0x0C0A); // Spanish (Spain)
    EXPECT_EQ(WordSeparatorByte(161), 1);
    EXPECT_EQ(WordSeparatorByte(191), 1);
    InitCharClasses(0x080A); // Spanish (Mexico)
    EXPECT_EQ(WordSeparatorByte(161), 1);
    InitCharClasses(0x0407);
    EXPECT_EQ(WordSeparatorByte(161), 0);
}

TEST(CharTests, SpecialCharCode)
{
    // Code 0 means that the character isn't special. Two characters can share a code: 16 and
    // 0x2011 give 12, and 31 and 0x00AD give 15.
    struct {
        char16_t Ch;
        uint8_t Code;
    } const cases[] = {
        {9, 9}, {11, 7}, {12, 8}, {15, 6}, {16, 12}, {0x2011, 12}, {31, 15}, {0x00AD, 15},
        {0x00A0, 11}, {13, 0}, {u'a', 0}, {0x2010, 0}, {0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpecialCharCode(c.Ch), c.Code) << int(c.Ch);
    EXPECT_EQ(GetSpecialCharCode(0x00A0), 11);
}

TEST(CharTests, IsCjk)
{
    // Ranges are tested at their edges: the first and last member and the neighbours outside.
    // U+2FE0 to U+2FEF is a gap between two accepted ranges.
    struct {
        char16_t Ch;
        bool Cjk;
    } const cases[] = {
        {0x2E7F, false}, {0x2E80, true}, {0x2FDF, true}, {0x2FE0, false}, {0x2FEF, false}, {0x2FF0, true},
        {0x9FFF, true}, {0xA000, false}, {0xF8FF, false}, {0xF900, true}, {0xFAFF, true}, {0xFB00, false},
        {0xFE2F, false}, {0xFE30, true}, {0xFE4F, true}, {0xFE50, false}, {u'A', false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCjk(c.Ch), c.Cjk) << std::hex << int(c.Ch);
}

} // namespace
