#include <gtest/gtest.h>

#include <filesystem>

#include "document/Par.h"
#include "document/WordFrequencies.h"
#include "document/WordList.h"
#include "foundation/Options.h"
#include "platform/Unicode.h"
#include "proofing/OverusedData.h"
#include "proofing/ProofingData.h"
#include "proofing/OverusedFrequencies.h"
#include "proofing/OverusedSearch.h"
#include "tests/document/DocBuilder.h"
#include "tests/support/TestSupport.h"

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;

namespace {

class OverusedFrequenciesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = ScratchDir() + "/overused/";
        std::filesystem::create_directories(folder);
        SetOverusedCacheFolder(zrv::platform::Utf8ToUtf16(folder));
        FreeOverusedWordsData();
        saved = GetOptionsHolder()->Overused.CustomData;
        GetOptionsHolder()->Overused.CustomData.clear();
        savedServices = WordListServices;
        savedData = &ProofingData();
        savedCustom = OptionsHooks().OverusedCustomData;
        InstallOverusedData();
        b.Clear();
    }
    void TearDown() override
    {
        ForgetWordFrequencies(b.doc);
        WordListServices = savedServices;
        SetProofingData(savedData);
        OptionsHooks().OverusedCustomData = savedCustom;
        FreeOverusedWordsData();
        SetOverusedCacheFolder(u"");
        GetOptionsHolder()->Overused.CustomData = saved;
    }
    int32_t Para(const char16_t* text, int32_t language = 1033)
    {
        TPar* p = NewParagraph(&b.doc);
        p->Format = DefaultParFormat;
        p->AppendCode(cpLanguage, language);
        p->AppendText(text);
        p->AppendCode(icSpecial, scParMark);
        return InsertInStory(b.doc, p, stMain);
    }
    // "text=count" per entry, "|"-joined, red entries marked with "!".
    std::string Listed(const TFrequencyList& l)
    {
        std::string out;
        for (size_t i = 0; i < l.Count(); ++i)
            out += (i ? "|" : "") + std::string(l.Unwanted(i) ? "!" : "") + Utf16ToUtf8(l.Entries[i]) + "=" +
                   std::to_string(l.PlaceCount(i));
        return out;
    }
    int Find(const TFrequencyList& l, const char16_t* text) { return l.FindEntry(text, false); }
    TDocBuilder b;
    std::string folder, saved;
    TWordListServices savedServices;
    TProofingData* savedData = nullptr;
    decltype(TOptionsHooks::OverusedCustomData) savedCustom = nullptr;
};

TEST_F(OverusedFrequenciesTest, GroupedFormsAddUpInDocumentOrder)
{
    Para(u"They close it. It closed. Closing the door, we closed.");
    TFrequencyList l;
    ASSERT_TRUE(l.Build(b.doc, owGroupForms | owAlphabetic, false));
    const int i = l.FindEntry(u"close", true);
    ASSERT_GE(i, 0) << Listed(l);
    EXPECT_EQ(Utf16ToUtf8(l.Entries[size_t(i)]), "close / closing / closed");
    EXPECT_EQ(l.PlaceCount(size_t(i)), 4);
    const std::vector<TWordPlace> places = l.PlacesOf(size_t(i));
    ASSERT_EQ(places.size(), 4u);
    for (size_t k = 1; k < places.size(); ++k)
        EXPECT_LT(places[k - 1].Start, places[k].Start) << "document order";

    ASSERT_TRUE(l.Build(b.doc, owAlphabetic, false));
    EXPECT_EQ(l.PlaceCount(size_t(Find(l, u"closed"))), 2) << "without grouping each form stands alone";
}

TEST_F(OverusedFrequenciesTest, FiltersSortingAndUnwantedFirst)
{
    Para(u"red car 12 red car 12 blue blue blue sky");
    TFrequencyList l;
    ASSERT_TRUE(l.Build(b.doc, owPhrases | owNumerals, false));
    EXPECT_EQ(Listed(l), "blue=3|12=2|blue blue=2|car=2|red=2|red car 12=2|sky=1");
    ASSERT_TRUE(l.Build(b.doc, 0, false));
    EXPECT_EQ(Listed(l), "blue=3|car=2|red=2|sky=1") << "numerals and phrases off";
    ASSERT_TRUE(l.Build(b.doc, owAlphabetic, false));
    EXPECT_EQ(Listed(l), "blue=3|car=2|red=2|sky=1");

    GetOverusedWordsLangData(1033).unwantedWords.Add("sky");
    GetOverusedWordsLangData(1033).unwantedWords.Add("car");
    MarkWordFrequenciesStale(b.doc);
    ASSERT_TRUE(l.Build(b.doc, owUnwantedFirst, false));
    EXPECT_EQ(Listed(l), "!car=2|!sky=1|blue=3|red=2") << "unwanted first, each part in its order";
}

TEST_F(OverusedFrequenciesTest, AddAndRemoveUnwanted)
{
    Para(u"so very good and so very bad, very");
    TFrequencyList l;
    ASSERT_TRUE(l.Build(b.doc, owPhrases | owAlphabetic, false));
    const int very = Find(l, u"very");
    ASSERT_GE(very, 0);
    EXPECT_FALSE(l.HasUnwantedWord(size_t(very)));
    l.SetUnwanted(size_t(very), true, {&b.doc});
    EXPECT_TRUE(l.Unwanted(size_t(very)));
    EXPECT_TRUE(l.HasUnwantedWord(size_t(very)));
    EXPECT_TRUE(GetOverusedWordsLangData(1033).unwantedWords.Has("VERY"));
    EXPECT_TRUE(l.Current(b.doc, owPhrases | owAlphabetic)) << "the document's table follows the list";

    l.SetUnwanted(size_t(very), false, {&b.doc});
    EXPECT_FALSE(l.Unwanted(size_t(very)));
    EXPECT_FALSE(GetOverusedWordsLangData(1033).unwantedWords.Has("very"));
    ASSERT_TRUE(l.Build(b.doc, owPhrases | owAlphabetic, false));
    EXPECT_FALSE(l.Unwanted(size_t(Find(l, u"very")))) << "the document's table lost the flag too";
}

TEST_F(OverusedFrequenciesTest, ClipboardTextAndGroupedCounts)
{
    const std::pair<int64_t, const char16_t*> counts[] = {
        {0, u"0"}, {999, u"999"}, {1000, u"1 000"}, {12345, u"12 345"}, {1234567, u"1 234 567"}};
    for (const auto& [v, text] : counts)
        EXPECT_EQ(BlankGrouped(v), text);
    Para(u"ant bee ant");
    TFrequencyList l;
    ASSERT_TRUE(l.Build(b.doc, 0, false));
    EXPECT_EQ(Utf16ToUtf8(l.ClipboardText()), "ant\t2\r\nbee\t1");
}

TEST_F(OverusedFrequenciesTest, EscCancelsTheCollection)
{
    Para(u"one two three");
    WordListServices.PumpAndTestEsc = [] { return true; };
    TFrequencyList l;
    EXPECT_FALSE(l.Build(b.doc, 0, false));
    EXPECT_TRUE(l.Aborted);
    EXPECT_EQ(l.Count(), 0u);
    WordListServices.PumpAndTestEsc = [] { return false; };
    l.Aborted = false;
    EXPECT_TRUE(l.Build(b.doc, 0, false));
    EXPECT_EQ(l.Count(), 3u);
}

TEST_F(OverusedFrequenciesTest, AppendedFormsOrder)
{
    std::vector<std::string> w = {"bigger", "big", "biggest", "large"};
    SortAppendedForms(w, 1033);
    EXPECT_EQ(w, (std::vector<std::string>{"big", "bigger", "biggest", "large"}));
    w = {"worst", "bad", "worse"};
    SortAppendedForms(w, 1033);
    EXPECT_EQ(w, (std::vector<std::string>{"bad", "worse", "worst"})) << "the shortest word's letter first";
}

}
