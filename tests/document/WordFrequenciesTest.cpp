#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocBuilder.h"
#include "document/DocDeps.h"
#include "document/DocProps.h"
#include "document/WordFrequencies.h"
#include "document/WordList.h"

namespace {

constexpr int32_t English = 1033, French = 1036, German = 1031;

class WordFrequenciesTest : public ::testing::Test, public TDocBuilder {
protected:
    void SetUp() override
    {
        savedLists = WordListServices;
        savedDoc = DocServices;
    }
    void TearDown() override
    {
        ForgetWordFrequencies(doc);
        WordListServices = savedLists;
        DocServices = savedDoc;
    }
    TWordListServices savedLists;
    TDocServices savedDoc;

    // A paragraph in a language.
    int32_t Lang(const char16_t* text, int32_t language)
    {
        const int32_t i = Text(text);
        TPar* p = Empty(i);
        p->AppendCode(cpLanguage, language);
        p->AppendText(text);
        p->AppendCode(icSpecial, scParMark);
        return i;
    }
    static std::vector<std::u16string> ItemsOf(const TParWords& w)
    {
        std::vector<std::u16string> out;
        for (size_t k = 0; k < w.Count(); ++k)
            out.emplace_back(w.Item(k));
        return out;
    }
    static int Index(const TWordFrequencies& t, std::u16string_view w)
    {
        for (size_t i = 0; i < t.Words.size(); ++i)
            if (FoldWordCase(t.Words[i]) == FoldWordCase(w))
                return int(i);
        return -1;
    }
};

TEST_F(WordFrequenciesTest, ParagraphWordsAndPhrases)
{
    Lang(u"Big cat, small dog.", English);
    TParWords& w = BuildWordList(doc, 0);
    // Words first at their starts, then the phrases from them; the comma
    // stays inside the phrases that cross it.
    const std::vector<std::u16string> expected = {u"Big", u"Big cat", u"Big cat, small", u"Big cat, small dog",
                                                  u"cat", u"cat, small", u"cat, small dog",
                                                  u"small", u"small dog", u"dog"};
    EXPECT_EQ(ItemsOf(w), expected);
    ASSERT_EQ(w.Entries.size(), expected.size());
    EXPECT_EQ(w.Entries[0].Start, 0);
    EXPECT_EQ(w.Entries[0].End, 3);
    EXPECT_EQ(w.Entries[3].End, 18);
    EXPECT_EQ(w.Entries[3].IsPhrase, 1);
    EXPECT_EQ(w.Entries[4].IsPhrase, 0);
    EXPECT_EQ(w.Find(u"small dog", 9), 8);
    EXPECT_EQ(w.Find(u"small dog", 0), -1);
}

TEST_F(WordFrequenciesTest, WordListCases)
{
    struct Case {
        const char16_t* text;
        std::vector<std::u16string> words; // the items that are not phrases
        std::vector<int> numbers;          // their number flags
    };
    const Case cases[] = {
        {u"One. Two three", {u"One", u"Two", u"three"}, {0, 0, 0}},
        {u"Pay 3.50 or 1st", {u"Pay", u"3.50", u"or", u"1st"}, {0, 1, 0, 1}},
        {u"tom & jerry", {u"tom", u"jerry"}, {0, 0}},
        {u"see www.example.com now", {u"see", u"now"}, {0, 0}},
        {u"the dogs' bone", {u"the", u"dogs", u"bone"}, {0, 0, 0}},
        {u"\u0395\u03bb\u03bb\u03ac\u03b4\u03b1 \u4e2d\u6587", {u"\u0395\u03bb\u03bb\u03ac\u03b4\u03b1", u"\u4e2d\u6587"}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        Clear();
        Lang(c.text, English);
        TParWords& w = BuildWordList(doc, 0);
        std::vector<std::u16string> words;
        std::vector<int> numbers;
        for (size_t k = 0; k < w.Count(); ++k)
            if (!w.Entries[k].IsPhrase) {
                words.emplace_back(w.Item(k));
                numbers.push_back(w.Entries[k].IsNumber);
            }
        EXPECT_EQ(words, c.words);
        EXPECT_EQ(numbers, c.numbers);
    }
}

TEST_F(WordFrequenciesTest, PhrasesStopAtQuotesAndHyphenHalves)
{
    Lang(u"red (blue) well-known", English);
    TParWords& w = BuildWordList(doc, 0);
    std::vector<std::u16string> phrases;
    for (size_t k = 0; k < w.Count(); ++k)
        if (w.Entries[k].IsPhrase)
            phrases.emplace_back(w.Item(k));
    // No phrase crosses the parentheses; "known" starts none, and no phrase
    // ends at "well" before its hyphen.
    EXPECT_EQ(phrases, std::vector<std::u16string>{u"well-known"});
}

TEST_F(WordFrequenciesTest, CaseDoesNotSplitGroups)
{
    Lang(u"The cat saw the dog. THE end.", English);
    const TWordFrequencies* t = BuildWordFrequencies(doc);
    ASSERT_NE(t, nullptr);
    const int the = Index(*t, u"the");
    ASSERT_GE(the, 0);
    EXPECT_EQ(t->Words[size_t(the)], u"The"); // the first in the text names the group
    EXPECT_EQ(t->PlaceCount(size_t(the)), 3);
    const TWordPlace* p = &t->Places[size_t(t->Groups[size_t(the)])];
    EXPECT_EQ(p[0].Start, 0);
    EXPECT_EQ(p[1].Start, 12);
    EXPECT_EQ(p[2].Start, 21);
    // Every word appears once.
    for (size_t i = 1; i < t->Words.size(); ++i)
        EXPECT_LT(FoldWordCase(t->Words[i - 1]), FoldWordCase(t->Words[i]));
}

TEST_F(WordFrequenciesTest, EnglishPhraseRule)
{
    struct Case {
        int32_t language;
        const char16_t* phrase;
        bool kept;
    };
    const Case cases[] = {
        {English, u"of the", false},
        {English, u"to be honest", true},
        {English, u"to be", false},
        {English, u"cold and", false},
        {French, u"of the", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.phrase, c.phrase + std::char_traits<char16_t>::length(c.phrase)));
        Clear();
        ForgetWordFrequencies(doc);
        const std::u16string p(c.phrase);
        Lang((u"x " + p + u" y.").c_str(), c.language);
        Lang((u"z " + p + u" w.").c_str(), c.language);
        const TWordFrequencies* t = BuildWordFrequencies(doc);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Index(*t, p) >= 0, c.kept);
    }
}

TEST_F(WordFrequenciesTest, LongerPhraseCoversShorter)
{
    Lang(u"The bottom line matters here.", English);
    Lang(u"So bottom line matters too.", English);
    const TWordFrequencies* t = BuildWordFrequencies(doc);
    ASSERT_NE(t, nullptr);
    EXPECT_GE(Index(*t, u"bottom line matters"), 0);
    EXPECT_LT(Index(*t, u"bottom line"), 0);
    EXPECT_LT(Index(*t, u"line matters"), 0);
    EXPECT_GE(Index(*t, u"bottom"), 0); // single words stay

    Lang(u"A bottom line elsewhere.", English);
    ForgetWordFrequencies(doc);
    t = BuildWordFrequencies(doc);
    ASSERT_NE(t, nullptr);
    EXPECT_GE(Index(*t, u"bottom line matters"), 0);
    const int shorter = Index(*t, u"bottom line");
    ASSERT_GE(shorter, 0);
    EXPECT_EQ(t->PlaceCount(size_t(shorter)), 3);
    EXPECT_LT(Index(*t, u"line matters"), 0); // still only inside the longer one
}

TEST_F(WordFrequenciesTest, ExcludedWordsAreFlagged)
{
    WordListServices.IsNeverReported = [](const std::u16string& w, int32_t) { return w == u"cat"; };
    Lang(u"cat dog", English);
    const TWordFrequencies* t = BuildWordFrequencies(doc);
    ASSERT_NE(t, nullptr);
    const int cat = Index(*t, u"cat"), dog = Index(*t, u"dog");
    ASSERT_GE(cat, 0);
    ASSERT_GE(dog, 0);
    EXPECT_EQ(t->Places[size_t(t->Groups[size_t(cat)])].Excluded, 1);
    EXPECT_EQ(t->Places[size_t(t->Groups[size_t(dog)])].Excluded, 0);
}

struct TEscState {
    int pumps = 0;
    int escAt = 0; // the pump that reports Esc; 0 never
    std::vector<int32_t> progress;
    std::vector<bool> ends;
};
TEscState Esc;

TEST_F(WordFrequenciesTest, EscCancelsAndTheNextRequestStartsOver)
{
    for (int i = 0; i < 120; ++i)
        Lang(u"some words here and there", English);
    Esc = {};
    Esc.escAt = 2;
    WordListServices.PumpAndTestEsc = [] { return ++Esc.pumps == Esc.escAt; };
    DocServices.Progress = [](int64_t v) { Esc.progress.push_back(int32_t(v)); };
    DocServices.EndProgress = [](bool done) { Esc.ends.push_back(done); };
    EXPECT_EQ(BuildWordFrequencies(doc), nullptr);
    EXPECT_EQ(WordFrequenciesOf(doc), nullptr);
    EXPECT_EQ(Esc.ends, std::vector<bool>{false});
    ASSERT_FALSE(Esc.progress.empty());
    const int32_t firstStep = Esc.progress.front();
    EXPECT_LT(firstStep, 100);

    Esc.escAt = 0;
    Esc.progress.clear();
    const TWordFrequencies* t = BuildWordFrequencies(doc);
    ASSERT_NE(t, nullptr);
    ASSERT_FALSE(Esc.progress.empty());
    EXPECT_EQ(Esc.progress.front(), firstStep); // from the beginning
    EXPECT_EQ(Esc.ends, (std::vector<bool>{false, true}));
    EXPECT_EQ(t->PlaceCount(size_t(Index(*t, u"words"))), 120);
}

TEST_F(WordFrequenciesTest, StaleMarkDuringBuildCancels)
{
    Lang(u"alpha beta", English);
    static TDoc* target;
    target = &doc;
    WordListServices.PumpAndTestEsc = [] {
        MarkWordFrequenciesStale(*target); // as a heading toggled meanwhile
        return false;
    };
    EXPECT_EQ(BuildWordFrequencies(doc), nullptr);
}

// Only the document's own marks count: another document's stop none of its builds.
TEST_F(WordFrequenciesTest, OtherDocumentsStaleMarkLeavesTheBuild)
{
    Lang(u"alpha beta", English);
    static TDoc* other;
    TDoc second(false);
    other = &second;
    WordListServices.PumpAndTestEsc = [] {
        MarkWordFrequenciesStale(*other);
        return false;
    };
    const TWordFrequencies* t = BuildWordFrequencies(doc);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, WordFrequenciesOf(doc));
    EXPECT_GE(Index(*t, u"beta"), 0);
    EXPECT_EQ(WordFrequenciesOf(second), nullptr);
}

TEST_F(WordFrequenciesTest, CachedUntilStale)
{
    Lang(u"alpha beta", English);
    const TWordFrequencies* first = BuildWordFrequencies(doc);
    ASSERT_NE(first, nullptr);
    static int begun;
    begun = 0;
    DocServices.BeginProgress = [](const std::u16string&, int64_t) { ++begun; };
    EXPECT_EQ(BuildWordFrequencies(doc), first);
    EXPECT_EQ(begun, 0);
    MarkWordFrequenciesStale(doc);
    ASSERT_NE(BuildWordFrequencies(doc), nullptr);
    EXPECT_EQ(begun, 1);
}

TEST_F(WordFrequenciesTest, MainLanguage)
{
    struct Case {
        std::vector<int32_t> languages;
        int32_t main;
    };
    const Case cases[] = {
        {{French, German, French}, French},
        {{German, French, French}, French},
        // A tie goes to the language whose last paragraph comes first.
        {{German, French, German, French}, German},
        {{French, German}, French},
    };
    for (const Case& c : cases) {
        Clear();
        for (int32_t l : c.languages)
            Lang(u"mot", l);
        EXPECT_EQ(GetMainLanguage(doc), c.main);
    }
}

TEST_F(WordFrequenciesTest, EditingTimeFollowsTheGaps)
{
    // The first keystroke counts one second; the second is told its
    // predecessor lay gap ms back. A gap under 30 s counts whole (plus the
    // moments between the two calls), a longer one as one second.
    struct Case {
        uint32_t gap;
        double least, below;
    };
    for (const Case c : {Case{10000, 10000, 30000}, Case{40000, 1000, 1000.5}}) {
        TDocProps& props = DocPropsOf(doc);
        props.EditingTime = 0;
        props.LastActivity = 0;
        AddEditingTime(doc);
        EXPECT_EQ(props.EditingTime, 1000.0);
        props.LastActivity -= c.gap;
        AddEditingTime(doc);
        const double added = props.EditingTime - 1000.0;
        EXPECT_GE(added, c.least);
        EXPECT_LT(added, c.below);
    }
}

} // namespace
