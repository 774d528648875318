// The Lists tool: the shown lists by filter, the paragraphs of a list, the
// selection of command 9330 and hovering without the hover option.
#include <gtest/gtest.h>

#include "commands/Command.h"
#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "editing/StylesLists.h"
#include "layout/CollapsedHeadings.h"
#include "resources/CommandIds.h"
#include "shell/ControlBoard.h"
#include "shell/ListsPanel.h"
#include "tests/shell/ShellFixture.h"

using namespace zrv::test;

namespace {

// Paragraphs: 0 Intro, 1-2 bullets (list 1), 3 a heading, 4-5 numbers
// (list 2), 6 End.
std::string ListsRtf()
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}"
           "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}"
           "{\\*\\listtable"
           "{\\list\\listsimple1{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}"
           "\\fi-360\\li720}\\listid1}"
           "{\\list\\listsimple1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"
           "\\fi-360\\li720}\\listid2}}"
           "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
           "{\\listoverride\\listid2\\listoverridecount0\\ls2}}\\f0\\fs24 "
           "\\pard Intro\\par \\pard\\ls1\\fi-360\\li720 Apple\\par \\pard\\ls1\\fi-360\\li720 Banana\\par "
           "\\pard\\s1\\outlinelevel0 Head\\par "
           "\\pard\\ls2\\fi-360\\li720 First\\par \\pard\\ls2\\fi-360\\li720 Second\\par \\pard End\\par }";
}

class ListsPanelTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        TViewOptions& v = *LiveOptions().View;
        v.ControlBoard[0] = 1;
        v.ControlBoard[1] = 0;
        v.CBTab = ctLists;
        v.DisCBTabs = v.CBTabs2 = 0;
        v.LstManType = 3;
    }
    void OpenLists(const std::string& rtf = ListsRtf())
    {
        ASSERT_TRUE(Open(Write("lists.rtf", rtf)));
        Doc = GetActiveDoc();
        UpdateMainUINow();
        Settle();
        Panel = dynamic_cast<TListManager*>(ToolPanel(ctLists));
        ASSERT_TRUE(Panel);
    }
    TDoc* Doc = nullptr;
    TListManager* Panel = nullptr;
};

TEST_F(ListsPanelTest, TheFilterChoosesTheListsShown)
{
    OpenLists();
    ASSERT_EQ(Doc->Lists->Count(), 2);
    struct Case {
        int filter;
        size_t count;
    } cases[] = {{3, 2}, {0, 1}, {1, 1}, {2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        LiveOptions().View->LstManType = c.filter;
        RefreshListsTool(Panel);
        EXPECT_EQ(Panel->Lists.size(), c.count);
        EXPECT_EQ(Panel->ListBox->Enabled(), c.count > 0);
    }
    LiveOptions().View->LstManType = 3;
    RefreshListsTool(Panel);
    ASSERT_EQ(Panel->Lists.size(), 2u);
    // Under "all types" the titles name the kinds.
    struct Title {
        int filter, index;
        const char16_t* title;
        const char16_t* kind;
    } titles[] = {{3, 0, u"List 1", u" (simple bulleted)"}, {3, 1, u"List 2", u" (simple numbered)"},
                  {1, 1, u"List 2", u""}};
    for (const Title& t : titles) {
        std::u16string title, kind;
        ListPanelTitle(t.index, t.filter, *Panel->Lists[size_t(t.index)], title, kind);
        EXPECT_EQ(title, t.title);
        EXPECT_EQ(kind, t.kind);
    }
    EXPECT_EQ(Panel->Lists[0]->Kind(), 0);
    EXPECT_EQ(Panel->Lists[1]->Kind(), 1);
    // The panel's own highlighted list drives the list commands.
    EXPECT_FALSE(IsCommandEnabled(cmSelectListInDocument));
    Panel->SelectItem(1);
    EXPECT_TRUE(IsCommandEnabled(cmSelectListInDocument));
    EXPECT_TRUE(IsCommandEnabled(cmEditHighlightedListFormat));
}

TEST_F(ListsPanelTest, CommandSelectsTheListsParagraphsUnderCollapsedHeadings)
{
    OpenLists();
    std::vector<int32_t> heads{3};
    ASSERT_TRUE(SetHeadingsCollapsed(*Doc, &heads, true));
    ASSERT_TRUE(IsParHidden(*Doc, 4));
    RefreshListsTool(Panel);
    Panel->SelectItem(1);
    ExecuteCommand(cmSelectListInDocument);
    EXPECT_FALSE(IsParHidden(*Doc, 4));
    const TCompoundFragment& sel = SelectionOf(*Doc);
    ASSERT_EQ(sel.Count(), 1);
    EXPECT_EQ(sel.GetRange(0).Start.Par, 4);
    EXPECT_EQ(sel.GetRange(0).End.Par, 5);
    EXPECT_EQ(Doc->Caret.Par, 4);

    // A list without paragraphs is reported.
    TAutoList* lonely = NewAutoList();
    lonely->Assign(*Doc->Lists.At(0));
    Doc->Lists->Add(lonely);
    Asked.clear();
    SelectParagraphsOfList(*Doc, lonely);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_NE(Asked[0].find("includes no paragraphs"), std::string::npos);
}

TEST_F(ListsPanelTest, ACellSharedWithAnotherListKeepsItsEndMark)
{
    // One cell holding a paragraph of each list, then a cell with list 1 only.
    const std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}"
        "{\\*\\listtable"
        "{\\list\\listsimple1{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}"
        "\\fi-360\\li720}\\listid1}"
        "{\\list\\listsimple1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"
        "\\fi-360\\li720}\\listid2}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid2\\listoverridecount0\\ls2}}\\f0\\fs24 "
        "\\trowd\\cellx2000\\cellx4000"
        "\\pard\\intbl\\ls2 two\\par\\pard\\intbl\\ls1 one\\cell"
        "\\pard\\intbl\\ls1 alone\\cell\\row\\pard End\\par }";
    OpenLists(rtf);
    TAutoList* one = nullptr;
    for (int i = 0; i < Doc->Lists->Count(); ++i)
        if (Doc->Lists.At(i)->Kind() == 0)
            one = Doc->Lists.At(i);
    ASSERT_TRUE(one);
    TCompoundFragment* f = NewCompoundFragment();
    ASSERT_TRUE(CollectListParagraphs(*Doc, one, *f));
    ASSERT_EQ(f->Count(), 2);
    // "one" ends the shared cell: its range stops before the cell mark.
    EXPECT_EQ(f->GetRange(0).End.Offset, Doc->GetParLength(f->GetRange(0).End.Par) - 1);
    EXPECT_EQ(f->GetRange(1).End.Offset, Doc->GetParLength(f->GetRange(1).End.Par));
    ReleaseCompoundFragment(f);
}

TEST_F(ListsPanelTest, HoverWithTheOptionOffNeverMovesTheSelection)
{
    OpenLists();
    LiveOptions().View->Flags &= ~uint32_t(vfHoverPreviews);
    const TDocPos caret = Doc->Caret;
    for (int y : {5, 60, 200, -1})
        Panel->ListBox->Hover(10, y);
    EXPECT_FALSE(HasSelection(*Doc));
    EXPECT_EQ(Doc->Caret.Par, caret.Par);
    EXPECT_EQ(Doc->Caret.Offset, caret.Offset);
}

TEST_F(ListsPanelTest, ParagraphsAreCachedUntilTheTextChanges)
{
    OpenLists();
    TAutoList* bullets = Doc->Lists.At(0);
    TCompoundFragment* f = NewCompoundFragment();
    ASSERT_TRUE(CollectListParagraphs(*Doc, bullets, *f));
    EXPECT_EQ(f->Count(), 2);
    // A third bulleted paragraph after an edit is seen.
    MoveCaretTo(*Doc, TDocPos{6, 0, 0, 0}, 0);
    ApplyList(*Doc, bullets);
    int32_t total = 0;
    for (int i = 0; i < Doc->Lists->Count(); ++i)
        if (CollectListParagraphs(*Doc, Doc->Lists.At(i), *f))
            total += f->Count();
    EXPECT_EQ(total, 5);
    ASSERT_TRUE(CollectListParagraphs(*Doc, bullets, *f));
    EXPECT_EQ(f->Count(), 3);
    ReleaseCompoundFragment(f);
}

} // namespace
