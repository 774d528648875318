/*
 * Checks the tree control through the inner box that shows its lines, calling the link handler
 * directly instead of sending mouse input. The fixture builds a form, a tree and five nodes and
 * hooks three event counters; the tests then change the selection or the collapsed flags and read
 * the lines, links and markup back. A link carries a node's id for its caption and the bitwise
 * complement of that id for its expander, so ~1 toggles node 1. The last test stands outside the
 * fixture and follows a list box and its separate scroll bar.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/TreeViewEx.h"
#include "platform/App.h"
#include "platform/Messages.h"
#include "platform/vcl/Forms.h"

namespace {

class TreeViewExTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::platform::EnsureApplication();
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 400, 400);
        tree = new TTreeViewEx(form);
        tree->SetParent(form);
        tree->SetBounds(0, 0, 200, 300);
        // 1 Styles > 2 Headings > 3 Heading 1; 4 Body; 5 Other
        TTreeNodeEx* a = tree->Root()->AddChild("Styles", 1);
        TTreeNodeEx* b = a->AddChild("Headings", 2);
        b->AddChild("Heading 1", 3);
        a->AddChild("Body", 4);
        tree->Root()->AddChild("Other", 5);
        tree->OnSelectionChanged = [this](TTreeViewEx*, POINT) { ++selections; };
        tree->OnExpandCollapse = [this](TTreeViewEx*) { ++toggles; };
        tree->OnNodeDblClick = [this](TTreeViewEx*) { ++doubles; };
    }
    // The tree was created with the form as its owner, so deleting the form takes the tree with
    // it.
    void TearDown() override { delete form; }
    // Clicks the link of an id through the inner box.
    void ClickLink(int32_t id, bool dbl = false)
    {
        THyperBox* box = tree->Box();
        for (int i = 0; i < box->LinkCount(); ++i)
            if (box->Links(i)->Id == id) {
                tree->LinkClicked(box->Links(i), POINT{1, 1}, dbl);
                return;
            }
        // FAIL returns from this helper only; the calling test goes on after it.
        FAIL() << "no link " << id;
    }

    TForm* form = nullptr;
    TTreeViewEx* tree = nullptr;
    int selections = 0, toggles = 0, doubles = 0;
};

TEST_F(TreeViewExTest, FindByIdSearchesTheWholeTree)
{
    struct Case {
        int32_t id;
        // A null caption marks an id the tree does not hold, for which the search must return
        // null.
        const char* caption;
    } cases[] = {{3, "Heading 1"}, {1, "Styles"}, {5, "Other"}, {4, "Body"}, {42, nullptr}, {-1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TTreeNodeEx* node = tree->Root()->FindById(c.id);
        if (!c.caption)
            EXPECT_EQ(node, nullptr);
        else {
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->Caption, c.caption);
        }
    }
}

TEST_F(TreeViewExTest, CollapsingTheParentOfTheSelectionMovesTheSelection)
{
    tree->SelectedId = 3;
    // SelectedId is set directly here, so the box is rebuilt before its lines are read. With all
    // nodes open, id 3 is the third line, index 2.
    tree->Rebuild();
    EXPECT_EQ(tree->Box()->LineCount(), 5);
    EXPECT_EQ(tree->LineOfNode(3), 2);
    ClickLink(~1); // collapse Styles
    EXPECT_TRUE(tree->Root()->FindById(1)->Collapsed);
    EXPECT_EQ(tree->SelectedId, 1);
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(tree->LineOfNode(3), -1);
    EXPECT_EQ(tree->LineOfNode(5), 1);
    EXPECT_EQ(tree->Box()->LineCount(), 2);
    // Expanding again keeps the selection where it moved.
    ClickLink(~1);
    EXPECT_EQ(tree->SelectedId, 1);
    EXPECT_EQ(tree->Box()->LineCount(), 5);
    // Collapsing a node beside the selection leaves it alone.
    tree->SelectedId = 5;
    tree->Rebuild();
    ClickLink(~2);
    EXPECT_EQ(tree->SelectedId, 5);
    // The selection went from 3 to 1 above, yet the counter is still 0: a move caused by
    // collapsing raises no selection event.
    EXPECT_EQ(selections, 0);
}

TEST_F(TreeViewExTest, CaptionClicksSelectAndReportChangesOnly)
{
    tree->Rebuild();
    ClickLink(4);
    EXPECT_EQ(tree->SelectedId, 4);
    EXPECT_EQ(selections, 1);
    ClickLink(4);
    EXPECT_EQ(selections, 1); // unchanged
    ClickLink(4, true);
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(doubles, 1);
}

TEST_F(TreeViewExTest, MarkupShowsNodesLevelsAndTheSelection)
{
    tree->SelectedId = 3;
    const std::string m = tree->BuildMarkup();
    // The ancestors of the selection are bold; a parent shows its expander.
    EXPECT_NE(m.find(FormatHyperLink(~1, std::string("\x06"))), std::string::npos);
    EXPECT_NE(m.find(std::string("\x0C\x0E")), std::string::npos);
    EXPECT_NE(m.find(FormatHyperLink(3, std::string("Heading 1"))), std::string::npos);
    // Two levels deep: two empty cells before the leaf's own.
    EXPECT_NE(m.find(" \x0B  \x0B  \x0B " + FormatHyperLink(3, std::string("Heading 1"))), std::string::npos);
    // The flag is set on the node itself, and the next BuildMarkup call picks it up without a
    // Rebuild.
    tree->Root()->FindById(2)->Collapsed = true;
    EXPECT_NE(tree->BuildMarkup().find(FormatHyperLink(~2, std::string("\x07"))), std::string::npos);
}

TEST_F(TreeViewExTest, TheTreeShowsWholeRowsAndScrollsIntoView)
{
    for (int i = 0; i < 40; ++i)
        tree->Root()->AddChild("Item " + std::to_string(i), 100 + i);
    int32_t top = 0;
    tree->TopRowVar = &top;
    tree->Rebuild();
    const int lh = tree->Box()->GetLineHeight();
    const int rows = tree->Rows();
    ASSERT_GT(rows, 0);
    EXPECT_TRUE(tree->VertBar()->Visible());
    // Five fixture nodes and forty items make 45 lines.
    EXPECT_EQ(tree->VertBar()->Max, 45);
    EXPECT_EQ(tree->Box()->Height(), rows * lh + tree->Box()->TopMargin);
    tree->ScrollIntoView(139);
    // Node 139 is on the last line, 44, and ends up on the bottom row: with 10 rows the top would
    // be 44 - 10 + 1 = 35.
    EXPECT_EQ(top, tree->LineOfNode(139) - rows + 1);
    EXPECT_EQ(tree->Box()->TopRow(), top);
    tree->ScrollIntoView(1);
    EXPECT_EQ(top, 0);
    // Moving the bar writes the same variable that ScrollIntoView writes.
    tree->VertBar()->SetPosition(3);
    EXPECT_EQ(top, 3);
}

TEST_F(TreeViewExTest, ExpandAndCollapseAll)
{
    tree->SelectedId = 3;
    tree->SetAllCollapsed(true);
    EXPECT_EQ(tree->Box()->LineCount(), 2);
    // Node 2 is hidden as well once everything is collapsed, so the selection climbs past it to
    // node 1.
    EXPECT_EQ(tree->SelectedId, 1);
    tree->SetAllCollapsed(false);
    EXPECT_EQ(tree->Box()->LineCount(), 5);
}

TEST(ListBoxExTest, ThePaintedBarShowsWhenItemsOverflow)
{
    zrv::platform::EnsureApplication();
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 300);
    auto* list = new TListBoxEx(&form);
    list->SetParent(&form);
    list->SetBounds(10, 10, 150, 100);
    form.Show();
    std::vector<std::u16string> items;
    for (int i = 0; i < 50; ++i)
        items.push_back(u"item");
    list->SetItems(items);
    list->UpdateBar();
    EXPECT_TRUE(IsListBoxScrollable(list));
    ASSERT_TRUE(list->ScrollBar()->Visible());
    EXPECT_EQ(list->ScrollBar()->Max, 50);
    // The bar is a child of the form, not of the list, so its coordinates are the form's.
    EXPECT_EQ(list->ScrollBar()->Parent(), &form);
    EXPECT_EQ(list->ScrollBar()->Left() + list->ScrollBar()->Width(), 10 + 150 - 1);
    list->ScrollBar()->SetPosition(5);
    EXPECT_EQ(list->TopIndex(), 5);
    list->SetItems({u"one"});
    list->UpdateBar();
    EXPECT_FALSE(list->ScrollBar()->Visible());
    EXPECT_FALSE(IsListBoxScrollable(list));
}

} // namespace
