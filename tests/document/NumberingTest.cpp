/*
 * Checks automatic paragraph numbering by building small documents, calling RenumberLists and
 * reading back the label that numbered paragraphs own in LabelPar. The fixture gives every test
 * one list with preset levels; Item appends a paragraph at a level, Run does that for a row of
 * levels and returns the labels, and LabelText and LabelCodes decode a label's byte stream. Items
 * and level settings must be in place before RenumberLists is called. The global NumberingServices
 * hooks are saved and put back around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Lists.h"
#include "document/Numbering.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "foundation/Lists.h"
#include "platform/Unicode.h"

namespace {

// The text of a number paragraph; a tab code reads as "\t", a picture as "#".
std::u16string LabelText(const TPar* owner)
{
    std::u16string s;
    if (!owner->LabelPar)
        return s;
    const TMemory& m = owner->LabelPar->Content;
    const uint8_t* d = m.Data();
    // The stream mixes two-byte text units, low byte first, with codes of InlineCodeSize bytes;
    // the bound of two keeps an odd last byte from being read as a unit.
    for (int32_t o = 0; o + 2 <= m.Length();) {
        if (TPar::IsCodeAt(d + o)) {
            const uint8_t code = TPar::CodeOf(d + o);
            if (code == icSpecial && TPar::ArgOf(d + o) == scTab)
                s += u'\t';
            else if (code == icObject)
                s += u'#';
            o += InlineCodeSize;
        } else {
            s += char16_t(d[o] | d[o + 1] << 8);
            o += 2;
        }
    }
    return s;
}

// Property codes of a number paragraph, in order.
std::vector<std::pair<int, int32_t>> LabelCodes(const TPar* owner)
{
    std::vector<std::pair<int, int32_t>> v;
    const TMemory& m = owner->LabelPar->Content;
    for (int32_t o = 0; o + 2 <= m.Length();) {
        if (TPar::IsCodeAt(m.Data() + o)) {
            if (TPar::IsPropCode(TPar::CodeOf(m.Data() + o)))
                v.emplace_back(TPar::CodeOf(m.Data() + o), TPar::ArgOf(m.Data() + o));
            o += InlineCodeSize;
        } else
            o += 2;
    }
    return v;
}

class NumberingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = NumberingServices;
        list = NewAutoList();
        doc.Lists->Add(list);
        // Level n: "n-th number" followed by the text of the levels above, as 1.a.i
        const int32_t styles[ListLevelCount] = {0, 4, 2, 3, 1, 0, 0, 0, 0};
        for (int i = 0; i < ListLevelCount; ++i) {
            TListLevel& l = list->Levels[i];
            l.NumberStyle = styles[i];
            // In a level text a character with the value n stands for the number of level n. Level
            // 0's placeholder is therefore a NUL character, which is why texts containing it are
            // built with an explicit count: a plain literal would end there.
            l.LevelText = std::u16string(1, char16_t(i)) + u".";
        }
    }
    void TearDown() override { NumberingServices = saved; }

    TPar* Item(int level, std::u16string_view text = u"item", TAutoList* in = nullptr)
    {
        TPar* p = NewParagraph(&doc);
        p->Format = DefaultParFormat;
        SetParAttr(p->Format, ppList, (in ? in : list)->Handle);
        SetParAttr(p->Format, ppListLevel, level);
        p->AppendText(text);
        p->AppendCode(icSpecial, scParMark);
        doc.Paragraphs->Add(p);
        ++doc.StorySize[stMain];
        return p;
    }

    std::vector<std::u16string> Labels(const std::vector<TPar*>& pars)
    {
        std::vector<std::u16string> v;
        for (TPar* p : pars) {
            std::u16string t = LabelText(p);
            // Labels normally end in the tab that follows the number; it is cut so that
            // expectations can be written as "1." alone.
            if (!t.empty() && t.back() == u'\t')
                t.pop_back();
            v.push_back(t);
        }
        return v;
    }

    std::vector<std::u16string> Run(const std::vector<int>& levels)
    {
        std::vector<TPar*> pars;
        for (int l : levels)
            pars.push_back(Item(l));
        RenumberLists(doc);
        return Labels(pars);
    }

    TNumberingServices saved;
    TDoc doc{false};
    TAutoList* list = nullptr;
};

using Texts = std::vector<std::u16string>;

TEST_F(NumberingTest, DeeperLevelsRestartAfterAHigherLevel)
{
    // The level-1 item after "4." starts again at a, while the later "b." continues it because
    // only level-2 items lie between.
    EXPECT_EQ(Run({0, 0, 0, 1, 1, 0, 1, 2, 2, 1, 2}),
              (Texts{u"1.", u"2.", u"3.", u"a.", u"b.", u"4.", u"a.", u"i.", u"ii.", u"b.", u"i."}));
    EXPECT_FALSE(doc.Flag(dfRenumberLists));
    // The sixth item added is the one labelled "4."; its number is read here as a plain integer,
    // without style or level text.
    EXPECT_EQ(ListNumberOf(doc, doc.Par(6)), 4);
}

TEST_F(NumberingTest, NoRestartLevelContinuesAcrossHigherItems)
{
    list->Levels[1].NoRestart = 1;
    EXPECT_EQ(Run({0, 0, 0, 1, 1, 0, 1}), (Texts{u"1.", u"2.", u"3.", u"a.", u"b.", u"4.", u"c."}));
}

TEST_F(NumberingTest, FirstItemAfterOnlyDeeperItemsCountsThem)
{
    list->Levels[0].Start = 5;
    // The two level-1 items already use up the start value 5 of the level above them, so the first
    // real level-0 item gets 6.
    EXPECT_EQ(Run({1, 1, 0, 0}), (Texts{u"a.", u"b.", u"6.", u"7."}));
}

TEST_F(NumberingTest, LegalNumberingShowsEveryLevelInDecimal)
{
    list->Levels[0].NumberStyle = 2;
    list->Levels[1].NumberStyle = 2;
    TListLevel& l2 = list->Levels[2];
    l2.LevelText = std::u16string(u"\0.\1.\2", 5);
    // Legal overrides the styles of all three levels in this text: the roman levels 0 and 1 show
    // as 1 and 2, and level 2 counts 1, 2, 3 in spite of its letter style.
    l2.Legal = 1;
    l2.NumberStyle = 4;
    EXPECT_EQ(Run({0, 1, 1, 2, 2, 2}), (Texts{u"i.", u"i.", u"ii.", u"1.2.1", u"1.2.2", u"1.2.3"}));
}

TEST_F(NumberingTest, OuterLevelsKeepTheirOwnStyleWithoutLegal)
{
    list->Levels[2].LevelText = std::u16string(u"\0.\1.\2", 5);
    list->Levels[2].NumberStyle = 22;
    EXPECT_EQ(Run({0, 0, 1, 2}), (Texts{u"1.", u"2.", u"a.", u"2.a.01"}));
}

TEST_F(NumberingTest, SimpleListsUseLevelZeroAndListsCountApart)
{
    TAutoList* other = NewAutoList();
    doc.Lists->Add(other);
    other->Simple = 1;
    other->Levels[0].NumberStyle = 3;
    other->Levels[0].LevelText = std::u16string(u"(\0)", 3);
    // The elements of a braced list are evaluated left to right, so the paragraphs enter the
    // document in the order written. The item at level 4 of the simple list is still formatted by
    // level 0 and gets A.
    std::vector<TPar*> pars{Item(0), Item(4, u"x", other), Item(0), Item(0, u"y", other), Item(1)};
    RenumberLists(doc);
    EXPECT_EQ(Labels(pars), (Texts{u"1.", u"(A)", u"2.", u"(B)", u"a."}));
}

TEST_F(NumberingTest, EmptyParagraphsAndParagraphsLeavingTheListLoseTheirNumbers)
{
    std::vector<TPar*> pars{Item(0), Item(0), Item(0)};
    RenumberLists(doc);
    EXPECT_EQ(Labels(pars), (Texts{u"1.", u"2.", u"3."}));
    pars[1]->Content.Clear();
    pars[1]->Length = 0;
    pars[1]->ContentChanged();
    SetParAttrUndefined(pars[2]->Format, ppList);
    // Set by hand, as no layout runs here. RenumberLists has to take the flag off just where the
    // label changed; the first item keeps "1." and so its layout.
    pars[0]->Flags |= pfLaidOut;
    pars[1]->Flags |= pfLaidOut;
    pars[2]->Flags |= pfLaidOut;
    RenumberLists(doc);
    EXPECT_EQ(Labels(pars), (Texts{u"1.", u"", u""}));
    EXPECT_EQ(pars[1]->LabelPar->Length, 0);
    EXPECT_TRUE(pars[0]->Flags & pfLaidOut);
    EXPECT_FALSE(pars[1]->Flags & pfLaidOut);
    EXPECT_FALSE(pars[2]->Flags & pfLaidOut);
}

TEST_F(NumberingTest, RenumberingWithoutChangeTouchesNothing)
{
    // Counts the paragraphs marked for layout.
    struct TCountingPass : TPostActionPass {
        int Changed = 0;
        void MarkChangedParagraph(TDoc&, int32_t) override { ++Changed; }
        void Apply(TDoc&, TPostActions& actions) override { actions.Reset(); }
    } pass;
    int& changed = pass.Changed;
    TPostActionPass* const saved = InstalledPostActionPass();
    InstallPostActionPass(&pass);
    Run({0, 1, 1, 0, 2});
    EXPECT_EQ(changed, 5);
    changed = 0;
    RenumberLists(doc);
    EXPECT_EQ(changed, 0);
    // Moving an item to another level renumbers only the items whose numbers moved.
    SetParAttr(doc.Par(3)->Format, ppListLevel, 0);
    // Before the move the labels were 1, a, b, 2, i; afterwards they are 1, a, 2, 3, i, so the
    // third and fourth items differ and the last keeps its number.
    RenumberLists(doc);
    EXPECT_EQ(changed, 2); // the moved item and the next one at its new level
    EXPECT_EQ(LabelText(doc.Par(3)), u"2.\t");
    EXPECT_EQ(LabelText(doc.Par(4)), u"3.\t");
    EXPECT_EQ(LabelText(doc.Par(5)), u"i.\t");
    // The installed pass is a local object, so it must be replaced before the function returns.
    InstallPostActionPass(saved);
}

TEST_F(NumberingTest, NumberFormatFollowsTheParagraphEndExceptUnderline)
{
    list->Levels[1].NumberStyle = 23;
    list->Levels[1].LevelText = u"\u2022";
    list->Levels[1].Follow = lfSpace;
    list->Levels[0].NumberFormat[cpColor] = 0x0000FF;
    TPar* number = NewParagraph(&doc);
    TPar* bullet = NewParagraph(&doc);
    // Built by hand because Item puts the text first, and here the bold and underline codes must
    // precede it.
    for (auto [p, level] : {std::pair{number, 0}, std::pair{bullet, 1}}) {
        p->Format = DefaultParFormat;
        SetParAttr(p->Format, ppList, list->Handle);
        SetParAttr(p->Format, ppListLevel, level);
        p->AppendCode(cpBold, 1);
        p->AppendCode(cpUnderline, ulSingle);
        p->AppendText(u"text");
        p->AppendCode(icSpecial, scParMark);
        doc.Paragraphs->Add(p);
        ++doc.StorySize[stMain];
    }
    RenumberLists(doc);
    EXPECT_EQ(LabelText(number), u"1.\t");
    EXPECT_EQ(LabelText(bullet), u"\u2022 ");
    // The number: bold and the level's colour, then the colour back to the paragraph end's.
    const auto n = LabelCodes(number);
    EXPECT_NE(std::find(n.begin(), n.end(), std::pair{int(cpBold), int32_t(1)}), n.end());
    EXPECT_NE(std::find(n.begin(), n.end(), std::pair{int(cpColor), int32_t(0x0000FF)}), n.end());
    EXPECT_EQ(std::count_if(n.begin(), n.end(), [](auto& c) { return c.first == cpUnderline && c.second != ulNone; }), 0);
    EXPECT_EQ(n.back(), (std::pair{int(cpColor), DefaultCharFormat[cpColor]}));
    // The bullet: neither bold nor underlined.
    for (const auto& c : LabelCodes(bullet))
        EXPECT_FALSE((c.first == cpBold && c.second != 0) || (c.first == cpUnderline && c.second != ulNone))
            << c.first;
}

TEST_F(NumberingTest, PictureBulletsAreScaledToTheFont)
{
    NumberingServices.PictureHeight = [](int32_t shape) { return shape == 77 ? 32 : 0; };
    list->Levels[0].NumberStyle = 23;
    list->Levels[0].PictureBullet = 77;
    list->Levels[0].NumberFormat[cpSize] = 24; // 12 points: 16 pixels
    TPar* p = Item(0);
    RenumberLists(doc);
    EXPECT_EQ(LabelText(p), u"#\t");
    // The font height of 16 pixels is 50 % of the picture's 32; 85 % of that is 42.5, stored as
    // the whole number 42.
    EXPECT_EQ(p->LabelPar->PictureScale, 42); // 85 % of 16 * 100 / 32
}

TEST_F(NumberingTest, FollowCharactersAndWordStyles)
{
    list->Levels[0].Follow = lfNothing;
    list->Levels[0].NumberStyle = 7;
    list->Levels[1].Follow = lfNothing;
    list->Levels[1].LevelText = u"";
    TPar* german = NewParagraph(&doc);
    german->Format = DefaultParFormat;
    SetParAttr(german->Format, ppList, list->Handle);
    SetParAttr(german->Format, ppListLevel, 0);
    german->AppendCode(cpLanguage, 0x0407);
    german->AppendText(u"Eintrag");
    german->AppendCode(icSpecial, scParMark);
    doc.Paragraphs->Add(german);
    ++doc.StorySize[stMain];
    TPar* english = Item(0);
    TPar* empty = Item(1);
    RenumberLists(doc);
    EXPECT_EQ(LabelText(german), u"Erste.");
    // Both items share one count, so the English one is second; only the wording depends on the
    // language set in the paragraph.
    EXPECT_EQ(LabelText(english), u"Second.");
    EXPECT_EQ(empty->LabelPar->Length, 0);
    EXPECT_EQ(FormatListNumber(doc, german, 3, 6), u"Drei");
}

TEST_F(NumberingTest, LevelTextSamplesAndListCopies)
{
    list->Levels[2].LevelText = std::u16string(u"\0.\1.\2", 5);
    list->Levels[0].Start = 3;
    list->Levels[1].Start = 2;
    std::vector<std::pair<std::u16string, int>> parts;
    // A sample shows the outer levels at their start values, here 3 and 2 (b), and level 2 at its
    // first number. The parts list gets one entry for each number with the level it came from.
    EXPECT_EQ(FormatLevelTextSample(*list, 2, 1033, &parts), u"3.b.i");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[1], (std::pair<std::u16string, int>{u"b", 1}));
    list->Levels[2].Legal = 1;
    list->Levels[1].NumberStyle = 23;
    EXPECT_EQ(FormatLevelTextSample(*list, 2, 1033, nullptr), u"3.2.1");

    TAutoList* simple = NewAutoList();
    doc.Lists->Add(simple);
    simple->Simple = 1;
    simple->Levels[0].NumberStyle = 2;
    simple->Levels[0].LevelText = std::u16string(u"\0)", 2);
    // A simple list uses level 0's text whatever the level, so the argument 3 chooses the number
    // instead: the fourth, iv.
    EXPECT_EQ(FormatLevelTextSample(*simple, 3, 1033, nullptr), u"iv)");

    std::vector<TAutoList*> copies = CloneLists(doc);
    ASSERT_EQ(copies.size(), 2u);
    list->Levels[0].Start = 9;
    simple->Simple = 0;
    // Restoring writes the saved values back into the same list objects, so the pointers held here
    // stay usable. It also empties the vector of copies and asks for a renumbering.
    RestoreLists(doc, copies);
    EXPECT_TRUE(copies.empty());
    EXPECT_EQ(list->Levels[0].Start, 3);
    EXPECT_EQ(simple->Simple, 1);
    EXPECT_TRUE(doc.Flag(dfRenumberLists));
}

}
