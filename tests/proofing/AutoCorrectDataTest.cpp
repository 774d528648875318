// AutoCorrect's language data: built-in lists merged with the user's
// additions and removals, old stored forms, spacing sets, ordinals,
// quotation marks and ligatures.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "foundation/Settings.h"
#include "platform/Unicode.h"
#include "proofing/AutoCorrect.h"
#include "tests/support/TestSupport.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

// Gives the tests language options built from real ini text. Load writes the text to a scratch
// file and reads it through TIniFile, and Saved writes options to a second file and returns its
// bytes, so stored forms can be checked in both directions.
class AutoCorrectDataTest : public ::testing::Test {
protected:
    // The settings version is shared by the whole process and decides how stored values are read.
    // Resetting it here keeps a test that lowers it from changing how the next one loads.
    void TearDown() override { SetSettingsVersion(CurrentSettingsVersion); }

    // Options of a language loaded from an ini file holding the given section text.
    std::unique_ptr<TAutocorrectLangOptions> Load(int32_t language, const std::string& section)
    {
        // Successive calls overwrite this one file, and the ini object is gone when Load returns.
        // Tests that hold two sets of options at once count on the constructor having read what it
        // needs.
        const std::string path = zrv::test::ScratchDir() + "/ac.ini";
        // The text lands under the language's own header, for example [Autocorrect\16]. It may
        // open further sections itself, which the oldest stored form needs.
        WriteBytes(path, "[Autocorrect\\" + std::to_string(language) + "]\r\n" + section);
        TIniFile ini(Utf8ToUtf16(path), true, false);
        return std::make_unique<TAutocorrectLangOptions>(language, &ini);
    }
    static void WriteBytes(const std::string& p, const std::string& b) { zrv::test::WriteBytes(p, b); }
    static std::string Saved(const TAutocorrectLangOptions& o)
    {
        TIniFile out(Utf8ToUtf16(zrv::test::ScratchDir() + "/out.ini"), true, true);
        o.Save(out);
        return out.FileBytes();
    }
    static bool Has(const std::vector<std::u16string>& list, std::u16string_view item)
    {
        return std::find(list.begin(), list.end(), item) != list.end();
    }
};

TEST_F(AutoCorrectDataTest, LanguageWithoutResourcesGetsTheDefaultList)
{
    auto o = Load(16, "");
    // An entry is one string: the from-text, a tab, then the to-text, including any spaces that
    // belong to either side.
    EXPECT_EQ(o->RplcTxt.size(), 8u);
    EXPECT_TRUE(Has(o->RplcTxt, u"--\t\u2013"));
    EXPECT_TRUE(Has(o->RplcTxt, u"- \t\u2013 "));
    EXPECT_TRUE(o->CapSentEx.empty());
    EXPECT_TRUE(o->OtherEx.empty());
    EXPECT_TRUE(o->OrdinalsEditable);
    EXPECT_EQ(o->SpecificRuleSet, -1);
    EXPECT_EQ(o->MaxReplaceLength, 4);
    EXPECT_GE(o->FindReplacement(u"(TM)"), 0); // found without case
}

// Lookups remember their answers; every change of a list must be seen by
// the next one, also a change that keeps the list's length.
TEST_F(AutoCorrectDataTest, LookupsFollowChangesOfTheLists)
{
    auto o = Load(1033, "");
    // This miss comes first on purpose: a remembered "not found" must not outlive the addition on
    // the next line.
    EXPECT_LT(o->FindReplacement(u"zzqx"), 0);
    o->AddReplacement(u"zzqx", u"quiz");
    const int at = o->FindReplacement(u"ZZQX");
    ASSERT_GE(at, 0);
    EXPECT_EQ(o->RplcTxt[size_t(at)], u"zzqx\tquiz");
    // Replaced in place (same length), as the options dialog does.
    o->RplcTxt[size_t(at)] = u"zzqy\tquiz";
    // Writing straight into the list leaves its length unchanged, so the version has to be raised
    // by hand for lookups to notice. Without it the old answer for "zzqx" could still be given.
    ++o->ReplaceVersion;
    EXPECT_LT(o->FindReplacement(u"zzqx"), 0);
    EXPECT_EQ(o->FindReplacement(u"zzqy"), at);
    // Cancel in the dialog assigns the old lists back.
    auto other = Load(1033, "");
    // The assigned lists no longer hold the edited entry, so "zzqy" must miss while the built-in
    // "teh" is found.
    o->Assign(*other);
    EXPECT_LT(o->FindReplacement(u"zzqy"), 0);
    EXPECT_GE(o->FindReplacement(u"teh"), 0);
    // The exceptions likewise; the case rule of an entry holds as before.
    o->OtherEx = {u"abc.", u"Qrs."};
    // An entry in lower case matches regardless of case, so "abc." covers "ABC.". An entry with a
    // capital must match exactly, so "Qrs." does not cover "qrs.".
    EXPECT_TRUE(IsException(*o, u"ABC."));
    EXPECT_FALSE(IsException(*o, u"qrs."));
    EXPECT_FALSE(IsException(*o, u"xyz."));
    // Exceptions have no version to raise here: an edit in place that keeps both the list's size
    // and the entry's length must still be noticed by the next call.
    o->OtherEx[0] = u"abd.";
    EXPECT_FALSE(IsException(*o, u"ABC."));
    EXPECT_TRUE(IsException(*o, u"abd."));
}

TEST_F(AutoCorrectDataTest, BuiltInListsOfTheLanguages)
{
    // Each row gives the expected sizes and settings of one language's built-in data. The ordinals
    // column serves twice: a language with no built-in ordinals is also the one whose ordinals can
    // be edited.
    struct Case {
        int32_t language;
        size_t otherEx, ordinals;
        int ruleSet;
        uint8_t quotes;
    } cases[] = {{7, 11, 0, -1, 2}, {9, 12, 13, -1, 0}, {10, 11, 0, 1, 0}, {12, 24, 86, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        auto o = Load(c.language, "");
        EXPECT_EQ(o->OtherEx.size(), c.otherEx);
        EXPECT_EQ(o->Ordinals.size(), c.ordinals);
        EXPECT_EQ(o->OrdinalsEditable, c.ordinals == 0);
        EXPECT_EQ(o->SpecificRuleSet, c.ruleSet);
        EXPECT_EQ(o->Quotes, c.quotes);
        EXPECT_FALSE(o->CapSentEx.empty());
        EXPECT_GT(o->RplcTxt.size(), 2u);
    }
    auto en = Load(9, "");
    EXPECT_GT(en->RplcTxt.size(), 250u);
    auto fr = Load(12, "");
    EXPECT_TRUE(Has(fr->RplcTxt, u" !\t\u00A0!"));
    EXPECT_TRUE(Has(fr->RplcTxt, u" min \t\u00A0min "));
    // Of the low 31 bits, bit 1 alone is clear.
    EXPECT_EQ(fr->Flags, 0x7FFFFFFDu);
}

TEST_F(AutoCorrectDataTest, MergeOfAddedAndRemovedItemsAndSavingBack)
{
    // The file adds one "(c)" entry and removes the built-in one. Exactly one must be left: if the
    // removal were ignored there would be two entries for the same from-text.
    auto o = Load(16, "RplcTxt=(c)\t(C)\r\nRplcTxt_Rmv=(c)\t\xC2\xA9\r\n");
    int found = 0;
    for (const auto& item : o->RplcTxt)
        if (item.starts_with(u"(c)\t")) {
            ++found;
            EXPECT_EQ(item, u"(c)\t(C)");
        }
    EXPECT_EQ(found, 1);

    // Replacing the built-in entry in memory saves the same two values.
    auto fresh = Load(16, "");
    // Adding an existing from-text replaces its entry. Saving compares with the built-in list, so
    // this one call comes out as an addition and a removal.
    fresh->AddReplacement(u"(c)", u"(C)");
    const std::string saved = Saved(*fresh);
    EXPECT_NE(saved.find("RplcTxt=(c)\t(C)"), std::string::npos) << saved;
    EXPECT_NE(saved.find("RplcTxt_Rmv=(c)\t\xC2\xA9"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Flags"), std::string::npos) << "defaults are not written";
}

TEST_F(AutoCorrectDataTest, StoredFormsByVersion)
{
    // The same stored text can mean different things by version. At 40201001 the digits after ^_#U
    // are read in fours, 0074 0068 0065 0020, giving "the " with its space; at 40401002 they stay
    // literal text. In the last row the text opens a section of its own, with a count and numbered
    // chunks, and the single byte E6 becomes U+00E6.
    struct Case {
        int32_t version;
        std::string stored;
        std::u16string item;
    } cases[] = {
        {40201001, "RplcTxt=teh\t^_#U0074006800650020", u"teh\tthe "},
        {40401002, "RplcTxt=teh\t^_#U0074006800650020", u"teh\t^_#U0074006800650020"},
        {40401002, "RplcTxt=nb\ta^s^b", u"nb\ta\u00A0b"},
        // Before 4.2 the values are in the language's code page, in chunks.
        {40100000, "[Autocorrect\\16\\RplcTxt]\r\nCount=1\r\n0=ae\t\xE6", u"ae\t\u00E6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Must precede Load, since the values are interpreted while the options are built.
        SetSettingsVersion(c.version);
        auto o = Load(16, c.stored + "\r\n");
        EXPECT_TRUE(Has(o->RplcTxt, c.item));
    }
}

TEST_F(AutoCorrectDataTest, SpacingSetsToggleByStoredCharacters)
{
    auto plain = Load(9, "");
    // The stored value lists characters to toggle against the built-in set, not the set itself. As
    // "(" is built in, storing it once removes it and storing it twice puts it back.
    ASSERT_NE(plain->SL.find(u'('), std::u16string::npos);
    EXPECT_EQ(Load(9, "SL=(\r\n")->SL.find(u'('), std::u16string::npos);
    EXPECT_NE(Load(9, "SL=((\r\n")->SL.find(u'('), std::u16string::npos);
    // A character that is not displayable punctuation is ignored.
    EXPECT_EQ(Load(9, "SR=a\r\n")->SR, plain->SR);
    auto toggled = Load(9, "SL=(\r\n");
    // Saving writes the difference in the same toggling form, so the missing "(" is stored as
    // "SL=(".
    EXPECT_NE(Saved(*toggled).find("SL=("), std::string::npos);
    EXPECT_EQ(Load(9, "")->SL.size(), 51u);
    EXPECT_EQ(Load(9, "")->SR.size(), 52u);
}

TEST_F(AutoCorrectDataTest, Ordinals)
{
    auto en = Load(9, "");
    auto fr = Load(12, "");
    // The ending column is the offset where the suffix starts: "21st" gives 2. "11st" and "111st"
    // fail because numbers ending in 11 take "th", and "IIND" fails on the case of its suffix.
    // French "de" and "mes" start with letters that are also Roman digits but must stay ordinary
    // words.
    struct Case {
        TAutocorrectLangOptions* o;
        std::u16string word;
        int32_t ending; // -1: no ordinal
    } cases[] = {{en.get(), u"21st", 2},   {en.get(), u"112th", 3}, {en.get(), u"111st", -1},
                 {en.get(), u"11st", -1},  {en.get(), u"XXIst", 3}, {en.get(), u"XXXIst", -1},
                 {en.get(), u"IInd", 2},   {en.get(), u"IIND", -1}, {fr.get(), u"XIXe", 3},
                 {fr.get(), u"de", -1},    {fr.get(), u"mes", -1},  {fr.get(), u"1er", 1},
                 {en.get(), u"word", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.word));
        int32_t s = 0, n = 0;
        const bool found = FindOrdinalSuffix(*c.o, c.word, s, n);
        EXPECT_EQ(found, c.ending >= 0);
        if (c.ending >= 0) {
            EXPECT_EQ(s, c.ending);
            // The suffix has to reach the end of the word: for "112th" that is 3 + 2 = 5.
            EXPECT_EQ(s + n, int32_t(c.word.size()));
        }
    }
}

TEST_F(AutoCorrectDataTest, QuotesAndSmartSpaces)
{
    auto o = Load(9, "");
    o->Flags2 = 0x1F;
    for (char16_t c : std::u16string(u"!;?:\u00AB\u00BBa"))
        EXPECT_EQ(GetSmartSpaceChar(*o, c), u'\u00A0');
    // Differs from 0x1F in bit 5 alone, which turns the space for ! ; ? into the narrow U+202F
    // while the colon keeps U+00A0.
    o->Flags2 = 0x3F;
    for (char16_t c : std::u16string(u"!;?"))
        EXPECT_EQ(GetSmartSpaceChar(*o, c), u'\u202F');
    EXPECT_EQ(GetSmartSpaceChar(*o, u':'), u'\u00A0');
    // Bit 2 is now clear compared with 0x1F, and the exclamation mark gets an ordinary space.
    o->Flags2 = 0x1B;
    EXPECT_EQ(GetSmartSpaceChar(*o, u'!'), u' ');
    // The same character can change roles with the quote style: under 2, U+201C closes and must
    // not count as opening.
    o->Quotes = 2;
    EXPECT_TRUE(IsOpeningQuote(*o, u'\u201E'));
    EXPECT_TRUE(IsClosingQuote(*o, u'\u201C'));
    EXPECT_FALSE(IsOpeningQuote(*o, u'\u201C'));
    o->Quotes = 3;
    EXPECT_TRUE(IsOpeningQuote(*o, u'\u00BB'));
    EXPECT_TRUE(IsClosingMark(*o, u'\u00AB'));
    EXPECT_TRUE(IsOpeningMark(*o, u'['));
}

TEST_F(AutoCorrectDataTest, Ligatures)
{
    auto fr = Load(12, "");
    // The rows pair words that join with words holding the same letters that must not: "soeur"
    // joins, "coefficient" and "moelle" do not. "Oeuvre" shows that a leading capital gives the
    // capital ligature.
    struct Case {
        std::u16string in, out;
    } join[] = {{u"soeur", u"s\u0153ur"}, {u"coeur", u"c\u0153ur"},   {u"oeil", u"\u0153il"},
                {u"coefficient", u"coefficient"}, {u"moelle", u"moelle"}, {u"coexister", u"coexister"},
                {u"maestro", u"maestro"}, {u"loess", u"l\u0153ss"},    {u"Caen", u"Caen"},
                {u"CAEN", u"CAEN"},       {u"Oeuvre", u"\u0152uvre"},  {u"cae", u"c\u00E6"}};
    for (const Case& c : join) {
        SCOPED_TRACE(Utf16ToUtf8(c.in));
        EXPECT_EQ(JoinLigatures(*fr, c.in), c.out);
    }
    // With the flag off the word comes back unchanged, even one that joined above.
    fr->Flags &= ~acLigatureJoining;
    EXPECT_EQ(JoinLigatures(*fr, u"soeur"), u"soeur");

    struct Case2 {
        std::u16string in, out;
    } expand[] = {{u"\u0152uvre", u"Oeuvre"}, {u"\u0152UVRE", u"OEUVRE"}, {u"c\u0153ur", u"coeur"},
                  {u"\u00C6on", u"Aeon"}};
    // The word is changed in place and the result tells whether anything was replaced. The second
    // letter follows the case of the rest: U+0152 opens "Oeuvre" but "OEUVRE".
    for (const Case2& c : expand) {
        std::u16string w = c.in;
        EXPECT_TRUE(ExpandLigatures(*fr, w));
        EXPECT_EQ(w, c.out);
    }
    std::u16string plain = u"coeur";
    EXPECT_FALSE(ExpandLigatures(*fr, plain));
}

TEST_F(AutoCorrectDataTest, FrontCodingAndEscapes)
{
    std::vector<std::string> lines = {"(c)\t\xC2\xA9", "\x0Er)\t\x0E\xAE", "- \t\xE2\x80\x93 ", "\x0E-\t\x10"};
    ExpandFrontCoding(lines);
    EXPECT_EQ(lines[1], "(r)\t\xC2\xAE");
    EXPECT_EQ(lines[3], "--\t\xE2\x80\x93");
    EXPECT_EQ(DecodeCharEscape(u"a\t^_#U00E9"), u"a\t\u00E9");
    // G is not a hex digit, so the whole escape is left as it stands. The next case has no tab
    // before the escape and is left alone too.
    EXPECT_EQ(DecodeCharEscape(u"a\t^_#U00G9"), u"a\t^_#U00G9");
    EXPECT_EQ(DecodeCharEscape(u"a^_#U00E9"), u"a^_#U00E9");
}

// The English list: every from-text is a misspelling and every to-text is
// correct by Debian's en-US dictionary.
TEST_F(AutoCorrectDataTest, EnglishListAgainstTheSystemDictionary)
{
    if (!std::ifstream("/usr/share/hunspell/en_US.dic") || std::system("command -v hunspell >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "hunspell with the en_US dictionary is not installed";
    auto en = Load(9, "");
    std::string froms, tos;
    for (const auto& item : en->RplcTxt) {
        const size_t tab = item.find(u'\t');
        const std::u16string from = item.substr(0, tab), to = item.substr(tab + 1);
        // Only from-texts made up of ASCII letters are checked, because symbols and phrases are
        // not single dictionary words. To-texts containing "^^" are left out as well.
        const bool word = std::all_of(from.begin(), from.end(), [](char16_t c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        });
        if (!word || to.find(u"^^") != std::u16string::npos)
            continue;
        froms += Utf16ToUtf8(from) + "\n";
        tos += Utf16ToUtf8(to) + "\n";
    }
    // Both checks below expect empty output, which empty input would also give, so enough words
    // must have been collected first.
    ASSERT_GT(froms.size(), 1000u);
    const std::string dir = zrv::test::ScratchDir();
    WriteBytes(dir + "/from.txt", froms);
    WriteBytes(dir + "/to.txt", tos);
    auto run = [&](const std::string& cmd) {
        std::string out;
        if (FILE* f = popen(cmd.c_str(), "r")) {
            char buf[512];
            while (size_t n = fread(buf, 1, sizeof buf, f))
                out.append(buf, n);
            pclose(f);
        }
        return out;
    };
    // -G prints the words hunspell accepts and -l those it rejects, so in either run a printed
    // word is an entry that breaks the rule.
    EXPECT_EQ(run("hunspell -d en_US -G < '" + dir + "/from.txt'"), "") << "accepted from-texts";
    EXPECT_EQ(run("hunspell -d en_US -l < '" + dir + "/to.txt'"), "") << "rejected to-texts";
}

}
