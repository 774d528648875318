#include "tests/layout/LayoutTestSupport.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "document/DocProps.h"
#include "foundation/CharClasses.h"

using namespace layouttest;

namespace {

// Hyphenation data of the tests: the words asked for, and points by word.
struct TFakeHyphData {
    std::vector<std::pair<int32_t, std::u16string>> Asked;
    std::map<std::u16string, std::vector<int32_t>> Points;
    bool HasData = true;
};
TFakeHyphData* Fake = nullptr;

bool FakePoints(int32_t language, const std::u16string& word, std::vector<int32_t>& points)
{
    if (!word.empty())
        Fake->Asked.emplace_back(language, word);
    if (auto it = Fake->Points.find(word); it != Fake->Points.end())
        points = it->second;
    return Fake->HasData;
}

const C OptHyphen{icSpecial, scOptHyphen};

class LineHyphTest : public LayoutFixture {
protected:
    void SetUp() override
    {
        LayoutFixture::SetUp();
        Fake = &data;
        LineServices.HyphenationPoints = FakePoints;
        doc->HyphenationZone = 0;
        SetApostrophesSeparate(0); // the user's option as it comes: apostrophes join words
    }
    void TearDown() override
    {
        Fake = nullptr;
        // Back to the start-up state of the classes.
        for (char16_t c : {u'\'', u'`', u'\u2018', u'\u2019'})
            SetWordSeparator(c, WordClassUnknown);
        LayoutFixture::TearDown();
    }
    // The words asked for, each once in the order first asked (the lines
    // after the first look the same word up again).
    std::vector<std::u16string> AskedWords() const
    {
        std::vector<std::u16string> words;
        for (const auto& a : data.Asked)
            if (std::find(words.begin(), words.end(), a.second) == words.end())
                words.push_back(a.second);
        return words;
    }

    TFakeHyphData data;
};

std::u16string Letters(int n)
{
    std::u16string s;
    for (int i = 0; i < n; ++i)
        s += char16_t(u'a' + i % 26);
    return s;
}

struct LookupCase {
    const char* name;
    std::vector<Item> items;
    int32_t widthChars;
    std::function<void(TDoc&, TPar&)> setup;
    std::vector<std::u16string> asked;
    std::u16string firstLine;
};

TEST_F(LineHyphTest, WhichWordsAreLookedUp)
{
    static const std::u16string long49 = Letters(49), long48 = Letters(48);
    const auto none = [](TDoc&, TPar&) {};
    const std::u16string mark(1, char16_t(chParMark));
    const LookupCase cases[] = {
        {"a plain word, hyphenated at its point", {u"xx abcdefgh"}, 7, none, {u"abcdefgh"}, u"xx abc"},
        {"49 letters are never looked up", {u"xx ", long49.c_str()}, 10, none, {}, u"xx "},
        {"48 letters are", {u"xx ", long48.c_str()}, 10, none, {long48}, u"xx abcde"},
        {"a word with an optional hyphen breaks only there",
         {u"xx abc", OptHyphen, u"defghij"}, 8, none, {}, u"xx abc\x000F"},
        {"English 's is looked up without it", {u"xx abcdefgh's"}, 7, none, {u"abcdefgh"}, u"xx abc"},
        {"English n' is looked up with g", {u"xx abcdefgin'"}, 7, none, {u"abcdefging"}, u"xx "},
        {"any other final quote is dropped", {u"xx abcdefgh\u2019"}, 7, none, {u"abcdefgh"}, u"xx abc"},
        {"apostrophes that separate words leave n' alone", {u"xx abcdefgin'"}, 7,
         [](TDoc&, TPar&) { SetApostrophesSeparate(1); }, {u"abcdefgin"}, u"xx "},
        {"language 1024 is not hyphenated", {u"xx ", C{cpLanguage, 1024}, u"abcdefgh"}, 7, none, {}, u"xx "},
        {"a paragraph marked not to be hyphenated", {u"xx abcdefgh"}, 7,
         [](TDoc&, TPar& p) {
             TParFormat f = DefaultParFormat;
             SetParAttr(f, ppNoHyphen, 1);
             p.Format = f;
         },
         {}, u"xx "},
        {"automatic hyphenation off", {u"xx abcdefgh"}, 7, [](TDoc& d, TPar&) { d.AutoHyphenate = 0; }, {}, u"xx "},
        {"capitals are looked up but kept whole without HyphenateCaps", {u"xx ABCDEFGH"}, 7,
         [](TDoc& d, TPar&) { DocPropsOf(d).HyphenateCaps = 0; }, {u"ABCDEFGH"}, u"xx "},
        {"capitals are hyphenated with HyphenateCaps", {u"xx ABCDEFGH"}, 7, none, {u"ABCDEFGH"}, u"xx ABC"},
        {"a language without data has no word looked up", {u"xx abcdefgh"}, 7,
         [this](TDoc&, TPar&) { data.HasData = false; }, {}, u"xx "},
        {"a web address is not hyphenated", {u"xx www.abcdefgh.com"}, 9, none, {}, u"xx "},
        {"the walk goes back over separators to the word before", {u"xx abcdefgh.)"}, 12, none, {u"abcdefgh"},
         u"xx abc"},
        {"and on to earlier words while they find nothing", {u"xx ab.cdefgh"}, 10, none, {u"cdefgh", u"ab"},
         u"xx "},
        {"one letter is no word to hyphenate", {u"xx a.bcdefgh"}, 10, none, {u"bcdefgh"}, u"xx "},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        data = TFakeHyphData{};
        data.Points = {{u"abcdefgh", {3}}, {u"ABCDEFGH", {3}}, {long48, {5}}};
        doc->AutoHyphenate = 1;
        DocPropsOf(*doc).HyphenateCaps = 1;
        SetApostrophesSeparate(0);
        std::vector<Item> items = c.items;
        items.push_back(Mark);
        TPar* p = AddPar(items);
        c.setup(*doc, *p);
        ResetLines(*p, true, c.widthChars * CharTwips);
        EXPECT_EQ(AskedWords(), c.asked);
        ASSERT_GE(LineCount(*p), 2);
        EXPECT_EQ(LineText(p, 0), c.firstLine);
        for (const auto& a : data.Asked)
            EXPECT_EQ(a.first, 1033) << "the language at the word";
    }
}

TEST_F(LineHyphTest, TheLanguageIsTakenAtTheWordsSecondCharacter)
{
    data.Points = {{u"abcdefgh", {3}}};
    TPar* p = AddPar({u"xx a", C{cpLanguage, 1031}, u"bcdefgh", Mark});
    ResetLines(*p, true, 7 * CharTwips);
    ASSERT_EQ(data.Asked.size(), 1u);
    EXPECT_EQ(data.Asked[0].first, 1031);
}

TEST_F(LineHyphTest, ApostropheSplittingLanguagesCountPointsFromThePartLookedUp)
{
    data.Points = {{u"abcdefgh", {3}}};
    TPar* p = AddPar({C{cpLanguage, 1036}, u"x l'abcdefgh", Mark});
    ResetLines(*p, true, 8 * CharTwips);
    EXPECT_EQ(AskedWords(), std::vector<std::u16string>{u"abcdefgh"});
    ASSERT_GE(LineCount(*p), 2);
    EXPECT_EQ(LineText(p, 0), u"x l'abc") << "three letters after the apostrophe";
    EXPECT_TRUE(L(p, 0).Flags & lfHyphenated);
}

TEST_F(LineHyphTest, TheLastPointThatFitsEndsTheLineOneHyphenWider)
{
    data.Points = {{u"abcdefghij", {2, 4, 6, 8}}};
    TPar* p = AddPar({u"xx abcdefghij", Mark});
    ResetLines(*p, true, 10 * CharTwips);
    ASSERT_EQ(LineCount(*p), 2);
    const TLine& l = L(p, 0);
    EXPECT_EQ(LineText(p, 0), u"xx abcdef");
    EXPECT_TRUE(l.Flags & lfHyphenated);
    EXPECT_EQ(l.Pos(9), 10 * CharLp) << "the x after the last character grows by the hyphen";
    EXPECT_EQ(l.Pos(8), 8 * CharLp);
    EXPECT_EQ(LineText(p, 1), u"ghij\x0002");
    EXPECT_FALSE(L(p, 1).Flags & lfHyphenated);
    EXPECT_EQ(L(p, 1).Pos(4), 4 * CharLp) << "no hyphen where the paragraph ends";
}

TEST_F(LineHyphTest, HyphenationZone)
{
    // A point counts only while the room left after the last break
    // opportunity is wider than the zone.
    struct ZoneCase {
        int32_t zone;
        std::u16string firstLine;
        bool hyphenated;
    } cases[] = {
        {0, u"xx abcdef", true},
        {360, u"xx abcd", true},   // after "abcd-" only 360 twips are left
        {600, u"xx ab", true},
        {840, u"xx ", false},      // the room after "xx " is not wider than the zone
    };
    data.Points = {{u"abcdefghij", {2, 4, 6, 8}}};
    TPar* p = AddPar({u"xx abcdefghij", Mark});
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.zone);
        doc->HyphenationZone = c.zone;
        ResetLines(*p, true, 10 * CharTwips);
        EXPECT_EQ(LineText(p, 0), c.firstLine);
        EXPECT_EQ((L(p, 0).Flags & lfHyphenated) != 0, c.hyphenated);
    }
}

TEST_F(LineHyphTest, ConsecutiveHyphenatedLinesAreLimited)
{
    // One long word with a point after every second letter: eight letters
    // and a hyphen fill a line of ten characters.
    const std::u16string word = Letters(40);
    std::vector<int32_t> points;
    for (int32_t k = 2; k < 40; k += 2)
        points.push_back(k);
    data.Points = {{word, points}};
    TPar* p = AddPar({word.c_str(), Mark});
    const auto hyphenated = [&] {
        std::vector<bool> v;
        for (int i = 0; i < LineCount(*p); ++i)
            v.push_back((L(p, i).Flags & lfHyphenated) != 0);
        return v;
    };
    struct LimitCase {
        int32_t limit;
        std::vector<bool> lines;
    } cases[] = {
        {0, {true, true, true, true, false}},
        {1, {true, false, true, false, false}},
        {2, {true, true, false, true, false}},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.limit);
        DocPropsOf(*doc).ConsecutiveHyphens = c.limit;
        ResetLines(*p, true, 10 * CharTwips);
        EXPECT_EQ(hyphenated(), c.lines);
        EXPECT_EQ(L(p, 0).Count, 8);
    }
}

TEST_F(LineHyphTest, AForcedBreakAfterAPointLeavesNoHyphen)
{
    // The flow forces a break inside the word; hyphenation re-measures the
    // word, passes its point, and the line still ends at the forced place.
    data.Points = {{u"abcdefghijkl", {3}}};
    TPar* p = AddPar({u"abcdefghijkl", Mark});
    p->Flags |= 0x0004;
    ViewOf(*doc).ForcedBreak = 6;
    ResetLines(*p, true, 20 * CharTwips);
    ASSERT_GE(LineCount(*p), 2);
    EXPECT_EQ(LineText(p, 0), u"abcdef");
    EXPECT_FALSE(L(p, 0).Flags & lfHyphenated) << "no '-' is drawn over the f";
}

TEST_F(LineHyphTest, OptionalHyphenWidths)
{
    TPar* p = AddPar({u"xx abc", OptHyphen, u"defghij", Mark});
    ResetLines(*p, true, 20 * CharTwips);
    EXPECT_EQ(L(p, 0).Pos(7), 6 * CharLp) << "no width inside a line";
    ResetLines(*p, true, 8 * CharTwips);
    ASSERT_EQ(LineCount(*p), 2);
    EXPECT_EQ(LineText(p, 0), u"xx abc\x000F");
    EXPECT_EQ(L(p, 0).Pos(7), 7 * CharLp) << "one hyphen wide at the line end";
    EXPECT_FALSE(L(p, 0).Flags & lfHyphenated) << "the flag marks automatic hyphenation points only";
}

TEST_F(LineHyphTest, ZoomedWidthsKeepTheEndHyphen)
{
    data.Points = {{u"abcdefghij", {2, 4, 6, 8}}};
    TPar* p = AddPar({u"xx abcdefghij", Mark});
    ResetLines(*p, true, 10 * CharTwips);
    TLine& l = L(p, 0);
    ASSERT_TRUE(l.Flags & lfHyphenated);
    // The painter draws the '-' left of the x after the last character.
    EXPECT_EQ(GetCharX(l, 9) - GetCharX(l, 8), 2 * (CharLp / 16));
    EXPECT_TRUE(l.Flags & lfHyphenated) << "measuring at the zoom keeps the flag";
}

TEST_F(LineHyphTest, NothingIsHyphenatedWithoutData)
{
    LineServices.HyphenationPoints = TLineServices{}.HyphenationPoints;
    TPar* p = AddPar({u"xx abcdefgh", Mark});
    ResetLines(*p, true, 7 * CharTwips);
    EXPECT_EQ(LineText(p, 0), u"xx ");
    EXPECT_FALSE(L(p, 0).Flags & lfHyphenated);
}

// ---- manual hyphenation ----

TEST_F(LineHyphTest, ManualHyphenationRecordsTheBreakInTheWord)
{
    LineServices.ManualHyphenation = [](TLine&) { return true; };
    doc->AutoHyphenate = 0;
    data.Points = {{u"abcdefgh", {3}}};
    TPar* p = AddPar({u"xx abcdefgh", Mark});
    ResetLines(*p, true, 7 * CharTwips);
    EXPECT_EQ(AskedWords(), std::vector<std::u16string>{u"abcdefgh"});
    EXPECT_EQ(LineText(p, 0), u"xx abc");
    EXPECT_TRUE(doc->Flag(dfHyphenationCandidate));
    const TDocView& view = ViewOf(*doc);
    EXPECT_EQ(view.HyphWordPar, p->GetIndex());
    EXPECT_EQ(view.HyphWordStart, 3);
    EXPECT_EQ(view.HyphWordLength, 8);
    EXPECT_EQ(view.ManualHyphBreak, 3);
}

TEST_F(LineHyphTest, ManualHyphenationLooksUpWordsWithOptionalHyphens)
{
    LineServices.ManualHyphenation = [](TLine&) { return true; };
    TPar* p = AddPar({u"xx abc", OptHyphen, u"defghij", Mark});
    ResetLines(*p, true, 8 * CharTwips);
    EXPECT_EQ(AskedWords(), std::vector<std::u16string>{u"abcdefghij"}) << "asked without its optional hyphen";
    // An optional hyphen is no break opportunity here, and takes no room at the end.
    ASSERT_GE(LineCount(*p), 2);
    EXPECT_EQ(LineText(p, 0), u"xx ");
}

TEST_F(LineHyphTest, UnderManualHyphenationAnOptionalHyphenAtTheLineEndTakesNoRoom)
{
    // Right after a space the optional hyphen still ends the line, but the
    // dialog shows the word, so no hyphen is drawn there.
    TPar* p = AddPar({u"xx ", OptHyphen, u"abcdefgh", Mark});
    ResetLines(*p, true, 6 * CharTwips);
    EXPECT_EQ(LineText(p, 0), u"xx \x000F");
    EXPECT_EQ(L(p, 0).Pos(4), 4 * CharLp);

    LineServices.ManualHyphenation = [](TLine&) { return true; };
    ResetLines(*p, true, 6 * CharTwips);
    EXPECT_EQ(LineText(p, 0), u"xx \x000F");
    EXPECT_EQ(L(p, 0).Pos(4), 3 * CharLp);
}

}
