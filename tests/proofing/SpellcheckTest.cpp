#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/LocaleInfo.h"
#include "proofing/Languages.h"
#include "proofing/ProofingData.h"
#include "tests/proofing/ProofingFixtures.h"

using namespace zrv::test;

namespace {

// ---- languages ------------------------------------------------------------------

TEST(ProofingLanguages, ReducedIdsAndModules)
{
    const std::pair<int32_t, int32_t> reduced[] = {
        {0x0C09, 0x0809}, {0x3409, 0x0409}, {0x0009, 0x0809}, {0x0409, 0x0409}, {0x101A, 0x041A},
        {0x1C1A, 0x0C1A}, {0x0816, 0x0816}, {0x0C07, 0x0407}, {0x080C, 0x040C}, {0x0814, 0x0814},
    };
    for (const auto& [id, want] : reduced) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ProofingLanguageOf(id), want);
    }
    EXPECT_EQ(FindProofingModule(0x0414), 15);
    EXPECT_EQ(FindProofingModule(0x0014), -1);
    EXPECT_EQ(FindProofingModule(0x0C07), 7);
    EXPECT_EQ(FindProofingModule(0x0411), -1);
    EXPECT_TRUE(LangSplitsWordsAtApostrophe(0x040C));
    EXPECT_TRUE(LangSplitsWordsAtApostrophe(0x0410));
    EXPECT_FALSE(LangSplitsWordsAtApostrophe(0x0409));
}

TEST(ProofingLanguages, CodePagesOfLanguages)
{
    const std::pair<uint32_t, uint32_t> pages[] = {
        {1033, 1252}, {1031, 1252}, {1045, 1250}, {1049, 1251}, {1032, 1253}, {1055, 1254},
        {1037, 1255}, {1025, 1256}, {1062, 1257}, {0x081A, 1250}, {0x0C1A, 1251}, {1041, 932}, {1081, 0},
    };
    for (const auto& [id, cp] : pages) {
        SCOPED_TRACE(id);
        EXPECT_EQ(LanguageAnsiCodePage(id), cp);
    }
    EXPECT_EQ(ProofingCodePage(1081), 1252u) << "a locale without an ANSI page checks in 1252";
}

TEST(ProofingLanguages, NormalisedWords)
{
    struct Case {
        const char* In;
        int32_t Language;
        bool Strip;
        const char* Out;
    };
    const Case cases[] = {
        {"dog's", 1033, true, "dog"},       {"it's", 1033, true, "it"},
        {"ok'", 1033, true, "ok"},          {"auto's", 1043, true, "auto"},
        {"we'll", 1043, true, "we'll"},     {"'s", 1033, true, "'s"},
        {"dog\x92s", 1033, false, "dog's"}, {"a\x0C" "b", 1033, false, "a-b"},
        {"c\x9C" "ur", 1036, false, "coeur"}, {"\x8C" "uvre", 1036, false, "Oeuvre"},
        {"\x8C" "UVRE", 1036, false, "OEUVRE"}, {"c\x9C" "ur", 1031, false, "c\x9C" "ur"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.In);
        std::string w = c.In;
        NormalizeWordA(w, c.Language, c.Strip);
        EXPECT_EQ(w, c.Out);
    }
    EXPECT_EQ(NormalizeQuotesA("\x93w\x94 \x91x\x92 \xB4", 1033), "\"w\" 'x' '");
}

TEST(ProofingLanguages, MissingLanguageQueue)
{
    TMissingLanguages& q = MissingProofingLanguages();
    q = TMissingLanguages();
    QueueMissingLanguage(0x0411); // Japanese has no module row
    QueueMissingLanguage(0x0407);
    QueueMissingLanguage(0x0407);
    QueueMissingLanguage(0x040C);
    ASSERT_EQ(q.Ids, (std::vector<int32_t>{0x0407, 0x040C}));
    q.Cursor = 2;
    RemoveMissingLanguage(0x0407);
    EXPECT_EQ(q.Cursor, 1u);
    EXPECT_EQ(q.Ids, (std::vector<int32_t>{0x040C}));
    q = TMissingLanguages();
}

TEST(ProofingLanguages, AnOfferTakesTheNoticeOfItsLanguageAway)
{
    static std::vector<int32_t> removed;
    removed.clear();
    const auto saved = ProofingNoticeServices;
    ProofingNoticeServices.RemoveNotifications = [](int32_t language) { removed.push_back(language); };
    // No session bus: nothing is started, the offer only says so.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string savedBus = bus ? bus : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    TMissingLanguages& q = MissingProofingLanguages();
    q = TMissingLanguages();
    QueueMissingLanguage(0x0407);
    QueueMissingLanguage(0x040C);
    // Without a question one language is taken, the next one waits.
    EXPECT_FALSE(OfferProofingModuleDownload(true));
    EXPECT_EQ(removed, (std::vector<int32_t>{0x0407}));
    EXPECT_EQ(q.Cursor, 1u);
    if (bus)
        setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    q = TMissingLanguages();
    ProofingNoticeServices = saved;
}

// ---- lexicons ---------------------------------------------------------------------------

TEST(Lexicons, FrontCodedBodyWithCaseToggle)
{
    TSpellcheckLexicon lex;
    const std::string body = std::string("abc\x7F") + "\x02" "d\x7F" + std::string("\x03\x00\x7F", 3);
    ASSERT_TRUE(DecodeCompiledLexicon(ZlxFromBody(body, 3, 12, 1033), lex));
    ASSERT_EQ(lex.Count, 3);
    EXPECT_STREQ(lex.Entry(0), "abc");
    EXPECT_STREQ(lex.Entry(1), "abd");
    EXPECT_STREQ(lex.Entry(2), "Abd");
    // Words of lower-case letters are found from a capital first letter.
    EXPECT_EQ(lex.First['A'], 0);
    EXPECT_EQ(lex.Last['A'], 2);
    EXPECT_GE(FindCompiledWord(lex, "ABC"), 0);
    EXPECT_EQ(FindCompiledWord(lex, "abe"), -1);
}

TEST(Lexicons, BrokenCompiledFilesAreRefused)
{
    const std::string good = EncodeZlx({"one", "three", "two"}, 1033);
    TSpellcheckLexicon lex;
    ASSERT_TRUE(DecodeCompiledLexicon(good, lex));
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    std::string tooManyWords = good;
    tooManyWords.replace(4, 4, Le32(2));
    std::string hugeBody = good;
    hugeBody.replace(8, 4, Le32(300u << 20));
    std::string bodyBeyondStream = good;
    bodyBeyondStream.replace(8, 4, Le32(1u << 20));
    const Case cases[] = {
        {"more words than counted", tooManyWords},
        {"body above 256 MiB", hugeBody},
        {"body the stream cannot inflate to", bodyBeyondStream},
        {"count reaching back too far", ZlxFromBody(std::string("ab\x7F\x05x\x7F"), 2, 10, 1033)},
        {"truncated", good.substr(0, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSpellcheckLexicon bad;
        EXPECT_FALSE(DecodeCompiledLexicon(c.Bytes, bad));
    }
}

TEST(Lexicons, WordListFilesReadAndWritten)
{
    // CP1252 without a mark, lines ending every way, a NUL ending the text.
    const auto lines = ReadWordListFile(std::string("caf\xE9\r\nna\xEFve\n\rone\rtwo\nlast\0ignored", 32), 1033);
    EXPECT_EQ(lines, (std::vector<std::string>{"caf\xE9", "na\xEFve", "one", "two", "last"}));
    // UTF-8 with the mark.
    EXPECT_EQ(ReadWordListFile("\xEF\xBB\xBF" "caf\xC3\xA9\r\n", 1033), (std::vector<std::string>{"caf\xE9"}));
    TWordList words(1033);
    words.Assign({"zebra", "caf\xE9"});
    EXPECT_EQ(WordListFileBytes(words, 1033), "\xEF\xBB\xBF" "caf\xC3\xA9\r\nzebra");
    words.Assign({"b", "a"});
    EXPECT_EQ(WordListFileBytes(words, 1033), "a\r\nb") << "pure ASCII gets no mark";
}

TEST_F(SpellFolderTest, CommentsAreDroppedAndTheListRewritten)
{
    Write("en.ssc", Ssc(1033, {}, {"user.tlx"}));
    Write("user.tlx", "# comment\r\n\r\nword\r\n");
    TSpellchecker* s = Checker(1033);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->Editable.size(), 1u);
    EXPECT_TRUE(s->Editable[0].Lexicon->Modified);
    EXPECT_EQ(Check(s, "word"), crCorrect);
    GetSpellcheckManager().SaveData();
    EXPECT_EQ(ReadBytes(folder + "user.tlx"), "word");
}

TEST_F(SpellFolderTest, LoadingQuestionAnswers)
{
    Write("en.ssc", Ssc(1033, {"broken.zlx"}, {"bad.tlx"}));
    Write("broken.zlx", EncodeZlx({"alpha"}, 1033).substr(0, 30));
    Write("bad.tlx", "words");
    std::filesystem::permissions(folder + "bad.tlx", std::filesystem::perms::none);
    const bool unreadable = ReadBytes(folder + "bad.tlx").empty();
    // Yes keeps both entries; the fixed one loads nothing this time.
    Answer = mrYes;
    TSpellchecker* s = Checker(1033);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Fixed.size(), 1u);
    EXPECT_EQ(s->Fixed[0].Lexicon, nullptr);
    EXPECT_NE(LastBox.find("broken.zlx"), std::string::npos);
    if (unreadable) {
        ASSERT_EQ(s->Editable.size(), 1u);
        ASSERT_NE(s->Editable[0].Lexicon, nullptr) << "an editable entry gets an empty list to add words to";
    }
    EXPECT_FALSE(s->Modified);
    // No removes the entry and marks the settings for rewriting.
    Answer = mrNo;
    s->Activate();
    EXPECT_TRUE(s->Fixed.empty());
    EXPECT_TRUE(s->Modified);
    std::filesystem::permissions(folder + "bad.tlx", std::filesystem::perms::owner_all);
}

TEST_F(SpellFolderTest, NewUserDictionaryNames)
{
    Write("My Dictionary 1.tlx", "");
    Write("My Dictionary 2.tlx", "");
    EXPECT_EQ(zrv::platform::Utf16ToUtf8(NewUserDictionaryName()), folder + "My Dictionary 3.tlx");
}

// ---- the spell checker and word check -------------------------------------------------------

class WordCheckTest : public SpellFolderTest {
protected:
    void SetUp() override
    {
        SpellFolderTest::SetUp();
        Write("english.zlx", EncodeZlx({"colour", "the", "ten", "tech", "Peter", "don't", "receive", "impossible",
                                         "basically", "companies", "photograph", "inflammatory", "owner", "hello",
                                         "world", "word", "another", "happy", "Paris", "basic", "city", "cities",
                                         "a", "an", "i", "book", "books", "friend", "e.g.", "etc.", "New", "York",
                                         "homme"},
                                        1033));
        Write("us.zlx", EncodeZlx({"color"}, 1033));
        Write("en.ssc", Ssc(1033, {}, {"user.tlx"}));
        Write("user.tlx", "-colour\r\nNew York City\r\n");
    }
};

TEST_F(WordCheckTest, ForbiddenNumbersRomanAndOptions)
{
    TSpellchecker* s = Checker(1033);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Fixed.size(), 2u) << "the built-in lexicons replace the listed ones";
    TSpellcheckManager& m = GetSpellcheckManager();
    m.Options = soCaseCheck;
    struct Case {
        const char* Word;
        uint8_t Want;
    };
    const Case cases[] = {
        {"colour", crMisspelled}, {"color", crCorrect}, {"MCMXCIX", crCorrect}, {"MMMM", crMisspelled},
        {"mcm", crMisspelled},    {"1998-99", crCorrect}, {"3.14", crCorrect}, {"A4", crMisspelled},
        {"don't", crCorrect},     {"Peter's", crCorrect}, {"PETER'S", crCorrect}, {"Peter'S", crMisspelled},
        {"paris", crMisspelled},  {"PARIS", crCorrect}, {"&", crCorrect}, {"the", crCorrect}, {"THE", crCorrect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Word);
        EXPECT_EQ(Check(s, c.Word), c.Want);
    }
    m.Options = soCaseCheck | soIgnoreNumbers;
    EXPECT_EQ(Check(s, "A4"), crCorrect);
    TSuggestions list;
    m.Options = soCaseCheck;
    EXPECT_EQ(Check(s, "Peter'S", &list), crMisspelled);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0], "Peter's");
}

TEST_F(WordCheckTest, CorrectWordCacheIsExact)
{
    TSpellchecker* s = Checker(1033);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->CheckWord("hello", nullptr, true, nullptr, 1033), crCorrect);
    EXPECT_EQ(s->CorrectCache[uint8_t('h')].count("hello"), 1u);
    EXPECT_EQ(s->CorrectCache[uint8_t('H')].count("Hello"), 0u);
    GetSpellcheckManager().InvalidateChecks();
    EXPECT_TRUE(s->CorrectCache[uint8_t('h')].empty());
}

TEST_F(WordCheckTest, AutoCorrectPairsAreKnownMisspellings)
{
    TFakeProofingData data;
    data.Pairs = {{u"teh", u"the"}};
    SetProofingData(&data);
    TSpellchecker* s = Checker(1033);
    ASSERT_NE(s, nullptr);
    TSuggestions list;
    EXPECT_EQ(Check(s, "teh", &list), crMisspelled);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0], "the");
    EXPECT_NE(std::find(list.begin(), list.end(), "ten"), list.end());
    EXPECT_EQ(Check(s, "Teh", &list), crMisspelled);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0], "The");
}

TEST_F(WordCheckTest, KnownMisspellingsOfACompiledLexicon)
{
    Write("known.zlx", EncodeZlx({"alot\ta lot\tallot", "allot", "a"}, 1033));
    Write("en.ssc", Ssc(1033, {"known.zlx"}, {}));
    Write("english.zlx", ""); // the built-in pair is incomplete: the listed lexicon stays
    std::filesystem::remove(folder + "us.zlx");
    TSpellchecker* s = Checker(1033);
    ASSERT_NE(s, nullptr);
    TSuggestions list;
    EXPECT_EQ(Check(s, "alot", &list), crMisspelled) << "an entry with replacements is a known misspelling";
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[0], "a lot");
    EXPECT_EQ(list[1], "allot");
    EXPECT_EQ(Check(s, "allot"), crCorrect);
}

TEST_F(WordCheckTest, SwissGermanSharpS)
{
    Write("de.ssc", Ssc(1031, {"de.zlx"}, {}));
    Write("de.zlx", EncodeZlx({"Stra\xDF" "e"}, 1031));
    TSpellchecker* s = Checker(2055);
    ASSERT_NE(s, nullptr) << "Swiss German text is checked by the German spell checker";
    EXPECT_EQ(s->CheckWord("Strasse", nullptr, false, nullptr, 2055), crCorrect);
    EXPECT_EQ(s->CheckWord("Strasse", nullptr, false, nullptr, 1031), crMisspelled);
    EXPECT_EQ(s->CheckWord("Strase", nullptr, false, nullptr, 2055), crMisspelled);
    EXPECT_TRUE(s->WordChars[0xDF]);
}

TEST_F(WordCheckTest, Suggestions)
{
    TSpellchecker* s = Checker(1033);
    ASSERT_NE(s, nullptr);
    struct Case {
        const char* Word;
        const char* Want;  // among the suggestions
        const char* Not;   // never among them
    };
    const Case cases[] = {
        {"recieve", "receive", nullptr},
        {"unpossible", "impossible", nullptr},
        {"basicly", "basically", nullptr},
        {"companys", "companies", nullptr},
        {"citys", nullptr, "cities"},
        {"fotograph", "photograph", nullptr},
        {"antiinflammatory", "anti-inflammatory", nullptr},
        {"coowner", "co-owner", nullptr},
        {"hello.world", "hello. World", nullptr},
        {"word,another", "word, another", nullptr},
        {"mcmxc", "MCMXC", nullptr},
        {"HELO", "HELLO", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Word);
        TSuggestions list;
        EXPECT_EQ(Check(s, c.Word, &list), crMisspelled);
        EXPECT_LE(list.size(), 6u);
        std::string all;
        for (const auto& x : list)
            all += x + "|";
        SCOPED_TRACE(all);
        if (c.Want) {
            EXPECT_NE(std::find(list.begin(), list.end(), c.Want), list.end());
        }
        if (c.Not) {
            EXPECT_EQ(std::find(list.begin(), list.end(), c.Not), list.end());
        }
    }
}

TEST_F(WordCheckTest, SuggestionRankingKeepsOrderOfEqualWeights)
{
    TSpellchecker* s = Checker(1033);
    ASSERT_NE(s, nullptr);
    TSuggestions first;
    Check(s, "teh", &first);
    ASSERT_GE(first.size(), 2u);
    // A word typed often moves ahead.
    s->Typed.Add(first.back(), 10);
    TSuggestions second;
    Check(s, "teh", &second);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second[0], first.back());
}

TEST_F(WordCheckTest, AddedWordsAndPhraseLimit)
{
    TSpellchecker* s = Checker(1033);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->PhraseLimit, 3);
    ProofingServices.AdjustWordCase = TProofingServices{}.AdjustWordCase;
    EXPECT_TRUE(s->AddWordToDictionary("one two three four", 0));
    EXPECT_EQ(s->PhraseLimit, 3);
    EXPECT_TRUE(s->AddWordToDictionary("a b c d e f g h i j k l m", 0));
    EXPECT_EQ(s->PhraseLimit, 11);
    EXPECT_TRUE(s->AddWordToDictionary("zorblax's", 0));
    EXPECT_EQ(Check(s, "zorblax"), crCorrect);
    s->AddToIgnoreList("Qwyz");
    EXPECT_EQ(Check(s, "Qwyz"), crCorrect);
}

// ---- settings files and the manager ------------------------------------------------------------

TEST_F(SpellFolderTest, SettingsFileNamesAndDefaults)
{
    Write("sub/en.ssc", Ssc(1033, {"some/where/fixed.zlx"}, {}));
    Write("zero.ssc", Ssc(0, {}, {}));
    Write("missing.ssc", "[General]\r\n");
    TSpellcheckManager& m = GetSpellcheckManager();
    ASSERT_EQ(m.Spellcheckers.size(), 1u) << "Language 0 or missing is ignored";
    EXPECT_EQ(m.GetSpellchecker(0x0C09, false), nullptr) << "English (Australia) is checked as British English";
    TSpellchecker* s = m.GetSpellchecker(0x3409, false);
    ASSERT_NE(s, nullptr) << "English (Philippines) is checked as US English";
    ASSERT_EQ(s->Fixed.size(), 1u);
    EXPECT_EQ(zrv::platform::Utf16ToUtf8(s->Fixed[0].Path), folder + "fixed.zlx") << "only the file name part counts";
}

TEST_F(SpellFolderTest, LastSettingsFileWinsAndBrokenOnesAreRenamed)
{
    Write("a.ssc", Ssc(1033, {}, {"a.tlx"}));
    Write("b.ssc", Ssc(1033, {}, {"b.tlx"}));
    Write("b.tlx", "onlyb");
    TSpellchecker* s = Checker(1033);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(zrv::platform::Utf16ToUtf8(s->SettingsPath).find("b.ssc"), std::string::npos);
    EXPECT_EQ(Check(s, "onlyb"), crCorrect);
    // An engine spell checker with two fixed lexicons never activates.
    Write("fr.ssc", Ssc(1036, {"a.dic", "b.dic"}, {}, "hunspell"));
    FreeSpellcheckObjects();
    Boxes = 0;
    EXPECT_EQ(Checker(1036), nullptr);
    if (HunspellAvailable()) {
        EXPECT_EQ(Boxes, 1);
        EXPECT_TRUE(std::filesystem::exists(folder + "fr._sc"));
    }
}

TEST_F(SpellFolderTest, WithoutTheEngineLibraryTheSettingsFileStays)
{
    Write("en.ssc", Ssc(1033, {"en_US.dic"}, {}, "hunspell"));
    Write("en_US.dic", "1\nword\n");
    Write("en_US.aff", "SET UTF-8\n");
    SetHunspellLibrary("/nonexistent/libhunspell.so");
    EXPECT_EQ(Checker(1033), nullptr);
    EXPECT_EQ(Boxes, 0);
    EXPECT_TRUE(std::filesystem::exists(folder + "en.ssc"));
    SetHunspellLibrary("");
}

TEST_F(SpellFolderTest, AFailedDictionaryWriteIsReportedOnceAndKept)
{
    Write("en.ssc", Ssc(1033, {}, {"user.tlx"}));
    Write("user.tlx", "word");
    TSpellchecker* s = Checker(1033);
    ASSERT_NE(s, nullptr);
    ProofingServices.AdjustWordCase = TProofingServices{}.AdjustWordCase;
    ASSERT_TRUE(s->AddWordToDictionary("another", 0));
    TSpellcheckLexicon* lex = s->Editable[0].Lexicon;
    // The folder goes away under the dictionary: its new file cannot be made.
    std::filesystem::rename(folder, folder.substr(0, folder.size() - 1) + "-gone");
    EXPECT_FALSE(SaveLexicon(*lex, 1033));
    EXPECT_FALSE(SaveLexicon(*lex, 1033));
    EXPECT_EQ(Boxes, 1);
    EXPECT_TRUE(lex->Modified);
    std::filesystem::rename(folder.substr(0, folder.size() - 1) + "-gone", folder);
    EXPECT_TRUE(SaveLexicon(*lex, 1033));
    EXPECT_FALSE(lex->Modified);
    EXPECT_EQ(ReadBytes(folder + "user.tlx"), "another\r\nword");
}

TEST_F(SpellFolderTest, WrittenSettingsKeepOnlyWhatDiffers)
{
    Write("en.ssc", Ssc(1033, {}, {}));
    TSpellchecker* s = Checker(1033);
    ASSERT_NE(s, nullptr);
    s->Modified = true;
    s->WriteSettingsFile();
    const std::string text = ReadBytes(folder + "en.ssc");
    EXPECT_NE(text.find("Language=1033"), std::string::npos);
    EXPECT_EQ(text.find("Engine"), std::string::npos);
    EXPECT_EQ(text.find("UTF"), std::string::npos);
    EXPECT_NE(text.find("[Fixed Lexicons]"), std::string::npos);
    EXPECT_NE(text.find("[Editable Lexicons]"), std::string::npos);
}

}
