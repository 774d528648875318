#include <gtest/gtest.h>

#include "document/Styles.h"
#include "platform/vcl/ModalResult.h"
#include "foundation/MsgBox.h"

namespace {

class StylesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateStyleManager();
        savedAsk = AskReplaceStyle;
    }
    void TearDown() override
    {
        AskReplaceStyle = savedAsk;
        FreeStyleManager();
    }
    static TStyle* Add(TStyleList& l, const char16_t* name, int32_t base = -1, int32_t next = -1)
    {
        TStyle* s = new TStyle(&l);
        s->Name = s->DisplayName = name;
        s->BasedOn = base;
        if (next >= 0)
            s->NextStyle = next;
        l.AddStyle(s);
        return s;
    }
    int (*savedAsk)(const std::u16string&) = nullptr;
};

TEST_F(StylesTest, NewStyleIsItsOwnNextAndUndefined)
{
    TStyleList l;
    Add(l, u"A");
    TStyle* b = Add(l, u"B");
    EXPECT_EQ(b->NextStyle, 1);
    EXPECT_EQ(GetParAttr(b->ParFormat, ppStyle), 1);
    EXPECT_EQ(b->FileStyleNumber, -1);
    EXPECT_EQ(b->BuiltInId, -1);
    EXPECT_EQ(b->CharFormat[cpBold], PropUndefined);
    EXPECT_FALSE(b->HasList());
}

TEST_F(StylesTest, DeletingRebasesAndRenumbers)
{
    TStyleList l;
    Add(l, u"Root");
    Add(l, u"Mid", 0, 0);
    TStyle* leaf = Add(l, u"Leaf", 1, 1);
    TStyle* other = Add(l, u"Other", 2, 2);
    l.DeleteStyle(1);
    ASSERT_EQ(l.Count(), 3);
    EXPECT_EQ(leaf->BasedOn, 0);
    EXPECT_EQ(leaf->NextStyle, 1); // its own position now
    EXPECT_EQ(other->BasedOn, 1);
    EXPECT_EQ(other->NextStyle, 1); // Leaf moved down
    for (int i = 0; i < l.Count(); ++i)
        EXPECT_EQ(GetParAttr(l.Style(i)->ParFormat, ppStyle), i);
}

TEST_F(StylesTest, ResolutionFollowsTheIndentRule)
{
    TStyleList l;
    TStyle* root = Add(l, u"Root");
    SetParAttr(root->ParFormat, ppLeftIndent, 100);
    SetParAttr(root->ParFormat, ppFirstIndent, 0);
    SetParAttr(root->ParFormat, ppOutlineLevel, 2);
    root->CharFormat[cpBold] = 1;
    root->CharFormat[cpLanguage] = 1036;
    TStyle* hang = Add(l, u"Hang", 0);
    SetParAttr(hang->ParFormat, ppFirstIndent, -200);
    TStyle* moved = Add(l, u"Moved", 1);
    SetParAttr(moved->ParFormat, ppLeftIndent, 500);
    TStyle* unhung = Add(l, u"Unhung", 1);
    SetParAttr(unhung->ParFormat, ppFirstIndent, 50);

    struct Case { TStyle* s; int32_t first, left; };
    const Case cases[] = {{root, 0, 100}, {hang, -200, 300}, {moved, -200, 700}, {unhung, 50, 100}};
    for (const Case& c : cases) {
        TCharFormat cf;
        TParFormat pf;
        ResolveStyleFormats(*c.s, &cf, &pf, 0);
        EXPECT_EQ(GetParAttr(pf, ppFirstIndent), c.first) << c.s->Name.size();
        EXPECT_EQ(GetParAttr(pf, ppLeftIndent), c.left) << c.s->Name.size();
        EXPECT_EQ(cf[cpBold], 1);
        EXPECT_EQ(cf[cpLanguage], PropUndefined);
        // Outline level is never inherited: derived ones fall to body text.
        EXPECT_EQ(GetParAttr(pf, ppOutlineLevel), c.s == root ? 2 : OutlineBodyText);
        EXPECT_EQ(GetParAttr(pf, ppListLevel), 0);
        EXPECT_EQ(GetParAttr(pf, ppWidowControl), 0);
    }
    TCharFormat cf;
    TParFormat pf;
    ResolveStyleFormats(*hang, &cf, &pf, rsDifferencesOnly | rsKeepLanguage);
    EXPECT_EQ(cf[cpLanguage], 1036);
    EXPECT_EQ(cf[cpSize], PropUndefined);
    EXPECT_TRUE(IsParAttrUndefined(pf, ppOutlineLevel));
    EXPECT_TRUE(IsParAttrUndefined(pf, ppListLevel));
    EXPECT_EQ(GetParAttr(pf, ppLeftIndent), 300);
    ResolveStyleFormats(*hang, nullptr, &pf, 0); // either output may be absent
}

TEST_F(StylesTest, BaseQueries)
{
    TStyleList l;
    Add(l, u"A");
    Add(l, u"B", 0);
    Add(l, u"C", 1);
    Add(l, u"D", 0);
    TList chain;
    l.GetBaseChain(2, chain);
    ASSERT_EQ(chain.Count(), 2);
    EXPECT_EQ(chain.Int(0), 1);
    EXPECT_EQ(chain.Int(1), 0);
    TList* derived = l.GetDerivedStyles(0, nullptr, true);
    EXPECT_EQ(derived->Count(), 3);
    delete derived;
    TList direct;
    l.GetDerivedStyles(0, &direct, false);
    EXPECT_EQ(direct.Count(), 2);
    EXPECT_FALSE(l.CanBaseOn(0, 0));
    EXPECT_FALSE(l.CanBaseOn(2, 1));
    EXPECT_FALSE(l.CanBaseOn(0, 2));
    EXPECT_TRUE(l.CanBaseOn(2, 3));
    EXPECT_EQ(l.FindByName(u"c"), 2);
    EXPECT_EQ(l.FindStyle(u"zz"), -1);
}

TEST_F(StylesTest, NormalizeRenamesClashesAndDropsRepeatedHotKeys)
{
    TStyleList l;
    Add(l, u"Note")->HotKey = 77;
    Add(l, u"Style 2");
    TStyle* dup = Add(l, u"note");
    dup->HotKey = 77;
    TStyle* empty = Add(l, u"");
    l.Normalize();
    EXPECT_EQ(dup->Name, u"Style 1");
    EXPECT_EQ(dup->DisplayName, u"Style 1");
    EXPECT_EQ(dup->HotKey, 0);
    EXPECT_EQ(empty->Name, u"Style 3");
    EXPECT_EQ(l.Style(0)->HotKey, 77);
    EXPECT_EQ(FindStyleByHotKey(l, 77), 0);
}

TEST_F(StylesTest, BuiltInNames)
{
    TStyleList l;
    Add(l, u"heading 1");
    Add(l, u"My Own");
    StyleManager->MapBuiltInStyles(l);
    EXPECT_EQ(l.Style(0)->BuiltInId, 1);
    EXPECT_EQ(l.Style(0)->Name, u"Heading 1");
    EXPECT_EQ(GetParAttr(l.Style(0)->ParFormat, ppOutlineLevel), 0);
    EXPECT_TRUE(l.Style(0)->IsHeading());
    EXPECT_TRUE(l.Style(0)->IsWordBuiltIn());
    EXPECT_EQ(l.Style(1)->BuiltInId, -1);
    EXPECT_EQ(l.Style(1)->DisplayName, u"My Own");
    StyleManager->Suppress = true;
    l.Style(1)->Name = u"Normal";
    StyleManager->MapBuiltInStyles(l);
    EXPECT_EQ(l.Style(1)->BuiltInId, -1);

    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"Titre 1", u"Heading 1"}, {u"titre 9", u"Heading 9"}, {u"TM 2", u"TOC 2"},
        {u"Titre TM", u"TOC Title"}, {u"Titre", u"Title"}, {u"Titre 10", u""}, {u"Heading 1", u""}};
    for (const auto& c : cases)
        EXPECT_EQ(TranslateBuiltInStyleName(c.first), c.second);
}

TEST_F(StylesTest, DefaultList)
{
    const TStyleList& l = *StyleManager->DefaultStyles;
    ASSERT_EQ(l.Count(), 34);
    EXPECT_EQ(l.Style(0)->Name, u"Normal");
    EXPECT_EQ(l.Style(0)->CharFormat[cpSize], 20);
    EXPECT_EQ(l.Style(3)->BuiltInId, 3);
    EXPECT_EQ(GetParAttr(l.Style(3)->ParFormat, ppListLevel), 2);
    EXPECT_EQ(l.Style(12)->Name, u"TOC Title");
    EXPECT_EQ(l.Style(12)->BuiltInId, 91);
    EXPECT_EQ(GetParAttr(l.Style(16)->ParFormat, ppLeftIndent), 720); // TOC 4
    EXPECT_EQ(GetParAttr(l.Style(23)->ParFormat, ppLeftIndent), 720); // Index 2
    EXPECT_EQ(GetParAttr(l.Style(23)->ParFormat, ppFirstIndent), -240);
    EXPECT_EQ(l.Style(33)->Name, u"Endnote Text");
    for (int i = 0; i < l.Count(); ++i)
        EXPECT_GE(l.Style(i)->BuiltInId, 0) << i;
}

TEST_F(StylesTest, TocSwitchLevels)
{
    TStyleList l;
    Add(l, u"Normal");
    Add(l, u"Mine");
    Add(l, u"TOC 1")->BuiltInId = 19;
    TList levels;
    EXPECT_TRUE(l.ParseTocStyleLevels(u" Mine , 3, Normal,1, TOC 1,2", levels));
    EXPECT_EQ(levels.Int(0), 1);
    EXPECT_EQ(levels.Int(1), 3);
    EXPECT_EQ(levels.Int(2), 0);
    EXPECT_FALSE(l.ParseTocStyleLevels(u"Mine,3,Normal", levels));
    EXPECT_EQ(levels.Int(1), 0);
    EXPECT_FALSE(l.ParseTocStyleLevels(u"Mine,0", levels));
}

// ---- import ----

class ImportTest : public StylesTest {
protected:
    TStyleList src, dst;
    TImportStylesInfo info;
    static inline std::vector<int> answers;
    static inline int asked = 0;
    void SetUp() override
    {
        StylesTest::SetUp();
        TStyle* n = Add(src, u"Normal");
        n->CharFormat[cpSize] = 30;
        Add(src, u"Heading 1", 0, 0);
        Add(src, u"A", 0)->CharFormat[cpBold] = 1;
        Add(src, u"B", 0)->CharFormat[cpBold] = 1;
        info.Source = &src;
        answers.clear();
        asked = 0;
        AskReplaceStyle = [](const std::u16string&) {
            return asked < int(answers.size()) ? answers[size_t(asked++)] : mrCancel;
        };
    }
};

TEST_F(ImportTest, DependenciesComeAlong)
{
    Add(dst, u"Other");
    info.ToImport.Add(1);
    EXPECT_TRUE(dst.ImportStyles(info, nullptr, false));
    ASSERT_EQ(dst.Count(), 3);
    EXPECT_EQ(dst.Style(1)->Name, u"Heading 1");
    EXPECT_EQ(dst.Style(2)->Name, u"Normal");
    EXPECT_EQ(dst.Style(1)->BasedOn, 2);
    EXPECT_EQ(dst.Style(1)->NextStyle, 2);
    EXPECT_EQ(dst.Style(1)->BuiltInId, 1);
    EXPECT_EQ(GetParAttr(dst.Style(2)->ParFormat, ppStyle), 2);
    EXPECT_EQ(info.ToImport.Count(), 0);
}

TEST_F(ImportTest, EachAnswer)
{
    struct Case { std::vector<int> answers; bool result; int32_t boldA, boldB; int asked; };
    const int noToAll = MsgButtonResults[mbiNoToAll], yesToAll = MsgButtonResults[mbiYesToAll];
    const Case cases[] = {
        {{mrYes, mrYes}, true, 1, 1, 2},
        {{mrNo, mrYes}, true, 0, 1, 2},
        {{mrNo, mrNo}, false, 0, 0, 2},
        {{noToAll}, false, 0, 0, 1},
        {{yesToAll}, true, 1, 1, 1},
        {{mrYes, mrCancel}, false, 0, 0, 2},
    };
    for (const Case& c : cases) {
        TStyleList d;
        Add(d, u"A")->CharFormat[cpBold] = 0;
        Add(d, u"B")->CharFormat[cpBold] = 0;
        Add(d, u"Normal");
        TImportStylesInfo in;
        in.Source = &src;
        in.Options = isReplaceSameNamed;
        in.ToImport.Add(2);
        in.ToImport.Add(3);
        answers = c.answers;
        asked = 0;
        EXPECT_EQ(d.ImportStyles(in, nullptr, true), c.result) << c.answers[0];
        EXPECT_EQ(asked, c.asked) << c.answers[0];
        ASSERT_EQ(d.Count(), 3);
        EXPECT_EQ(d.Style(0)->CharFormat[cpBold], c.boldA) << c.answers[0];
        EXPECT_EQ(d.Style(1)->CharFormat[cpBold], c.boldB) << c.answers[0];
        EXPECT_EQ(d.Style(0)->BasedOn, c.boldA ? 2 : -1);
        EXPECT_EQ(GetParAttr(d.Style(1)->ParFormat, ppStyle), 1);
    }
}

TEST_F(ImportTest, CancelKeepsAddedStylesOut)
{
    Add(dst, u"A");
    info.Options = isReplaceSameNamed;
    info.ToImport.Add(1); // added with Normal, no question
    info.ToImport.Add(2); // asks: cancel
    answers = {mrCancel};
    EXPECT_FALSE(dst.ImportStyles(info, nullptr, true));
    ASSERT_EQ(dst.Count(), 1);
    EXPECT_EQ(dst.Style(0)->Name, u"A");
}

TEST_F(ImportTest, WithoutReplaceTheDestinationStands)
{
    Add(dst, u"Normal")->CharFormat[cpSize] = 24;
    info.ToImport.Add(0);
    EXPECT_FALSE(dst.ImportStyles(info, nullptr, true));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(dst.Style(0)->CharFormat[cpSize], 24);
    dst.ImportDefaultStyle();
    EXPECT_EQ(dst.Count(), 1);
    TStyleList empty;
    empty.ImportDefaultStyle();
    ASSERT_EQ(empty.Count(), 1);
    EXPECT_EQ(empty.Style(0)->Name, u"Normal");
}

}
