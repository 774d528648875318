/*
 * Drives the tree view and the list view both from program code and through key events, and
 * compares what their event handlers record with the state read back from the control. The
 * program-side tests change nodes or items directly, while the key tests first activate the form
 * and focus the control, then pump events after each key before looking. Handlers append to local
 * logs or counters, so the order of notifications is checked along with the result. Forms own the
 * controls, so the tests delete nodes and items but not the controls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/GuiTesting.h"
#include "platform/Input.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ListView.h"
#include "platform/vcl/TreeView.h"
#include "tests/platform/GuiFixture.h"

using namespace zrv::platform::testing;

namespace {

// Flattens the tree in GetNext order, with one dash per level before the text and a space after
// it. A node "a1" at level 1 becomes "-a1 ", so a single string comparison covers order, depth and
// captions.
std::u16string Texts(TTreeNodes* nodes)
{
    std::u16string s;
    for (TTreeNode* n = nodes->GetFirstNode(); n; n = n->GetNext())
        s += std::u16string(size_t(n->Level()), u'-') + n->Text() + u" ";
    return s;
}

// A control filling a form's client area.
template <class C> C* Place(TForm& f, int width, int height)
{
    // The form is passed as owner and also set as parent: the first settles who frees the control,
    // the second where it is shown. Callers therefore keep a plain pointer that is good as long as
    // the form lives.
    f.SetClientSize(width, height);
    auto* c = new C(&f);
    c->SetParent(&f);
    c->SetBounds(0, 0, width, height);
    return c;
}

// Builds a, a/a1, a/a2, b, b/b1 before or after the widget exists.
void Fill(TTreeView* t, TTreeNode*& a, TTreeNode*& a2, TTreeNode*& b1)
{
    // The calls are out of display order on purpose. Add with a as its argument makes b a sibling
    // of a, and a2 goes in before AddChildFirst puts a1 ahead of it, so both ways of placing a
    // child are used.
    TTreeNodes* n = t->Items();
    a = n->Add(nullptr, u"a");
    TTreeNode* b = n->Add(a, u"b");
    a2 = n->AddChild(a, u"a2");
    n->AddChildFirst(a, u"a1");
    b1 = n->AddChild(b, u"b1");
}

TEST(TreeView, NodesKeepTheirOrderAndFreeTheirSubNodes)
{
    // The same steps run with the tree filled before the form is shown and after it, since nodes
    // must come out alike whether or not the widget exists yet.
    for (bool shownFirst : {false, true}) {
        TForm f(nullptr);
        auto* t = new TTreeView(&f);
        t->SetParent(&f);
        if (shownFirst)
            f.Show();
        TTreeNode *a, *a2, *b1;
        Fill(t, a, a2, b1);
        if (!shownFirst)
            f.Show();
        EXPECT_EQ(Texts(t->Items()), u"a -a1 -a2 b -b1 ");
        EXPECT_EQ(t->Items()->Count(), 5);
        EXPECT_EQ(t->Items()->Item(2), a2);
        EXPECT_EQ(a2->Index(), 1);
        EXPECT_EQ(a2->Parent(), a);
        EXPECT_EQ(a2->GetPrevSibling()->Text(), u"a1");
        // Inserting before a2 gives the new node index 1 and pushes a2 to 2. Deleting a then takes
        // its three sub-nodes along, so a2 must not be used afterwards; b1 hangs under b and stays
        // valid.
        EXPECT_EQ(t->Items()->Insert(a2, u"a15")->Index(), 1);
        a->Delete();
        EXPECT_EQ(Texts(t->Items()), u"b -b1 ");
        b1->SetText(u"z");
        // c is appended behind z, so the sort has to work on sub-nodes as well as on the top level
        // to give c, z.
        t->Items()->AddChild(b1->Parent(), u"c");
        t->AlphaSort();
        EXPECT_EQ(Texts(t->Items()), u"b -c -z ");
        t->Items()->Clear();
        EXPECT_EQ(t->Items()->Count(), 0);
        EXPECT_EQ(t->Selected(), nullptr);
    }
}

TEST(TreeView, SelectionAndExpansionAskFirst)
{
    TForm f(nullptr);
    auto* t = Place<TTreeView>(f, 200, 200);
    TTreeNode *a, *a2, *b1;
    Fill(t, a, a2, b1);
    std::vector<std::u16string> log;
    bool allowChange = true, allowExpand = true;
    // The node can be null here, for a change to no selection, which is logged as "-".
    t->OnChanging = [&](TObject*, TTreeNode* n, bool& allow) {
        log.push_back(u"changing " + (n ? n->Text() : u"-"));
        allow = allowChange;
    };
    t->OnChange = [&](TObject*, TTreeNode* n) { log.push_back(u"change " + (n ? n->Text() : u"-")); };
    t->OnExpanding = [&](TObject*, TTreeNode* n, bool& allow) {
        log.push_back(u"expanding " + n->Text());
        allow = allowExpand;
    };
    t->OnExpanded = [&](TObject*, TTreeNode* n) { log.push_back(u"expanded " + n->Text()); };
    t->OnCollapsed = [&](TObject*, TTreeNode* n) { log.push_back(u"collapsed " + n->Text()); };
    f.Show();

    t->SetSelected(a2);
    // A refused selection leaves "changing b1" in the log with no "change b1" after it, and a2
    // stays selected.
    allowChange = false;
    t->SetSelected(b1);
    EXPECT_EQ(t->Selected(), a2);
    EXPECT_TRUE(a2->Selected());
    allowChange = true;

    allowExpand = false;
    b1->MakeVisible(); // expands b, which is refused
    EXPECT_FALSE(b1->Parent()->Expanded());
    allowExpand = true;
    b1->Parent()->Expand();
    EXPECT_TRUE(b1->Parent()->Expanded());
    a2->Parent()->Expand();
    b1->Expand(); // no sub-nodes: nothing happens
    // Collapsing hides the selection, which moves to the collapsed node.
    a->Collapse();
    EXPECT_EQ(t->Selected(), a);
    // The first "expanding b" is the refused one from MakeVisible and the second belongs to
    // Expand. Expanding the childless b1 adds no entry. On collapse the selection moves to a, with
    // its own changing and change, before "collapsed a" is reported.
    const std::vector<std::u16string> want = {
        u"changing a2", u"change a2", u"changing b1", u"expanding b", u"expanding b", u"expanded b",
        u"expanding a", u"expanded a", u"changing a", u"change a", u"collapsed a"};
    EXPECT_EQ(log, want);

    // Deleting the selected node passes the selection on and says so.
    log.clear();
    // a was selected after the collapse. Its deletion cannot be refused by OnChanging, so a lone
    // "change" is expected, naming the node that is selected now.
    a->Delete();
    EXPECT_NE(t->Selected(), nullptr);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], u"change " + t->Selected()->Text());
}

TEST(TreeView, TheUsersKeysMoveAndExpandThroughTheSameEvents)
{
    TForm f(nullptr);
    auto* t = Place<TTreeView>(f, 200, 200);
    TTreeNode *a, *a2, *b1;
    Fill(t, a, a2, b1);
    f.Show();
    t->SetSelected(a);
    // The keys are meant for the focused control of an active window, so both are set up and
    // pumped before the first key goes out.
    SendActivate(f.Handle(), true);
    t->SetFocus();
    Pump();
    bool allowExpand = false;
    int expanding = 0;
    t->OnExpanding = [&](TObject*, TTreeNode*, bool& allow) {
        ++expanding;
        allow = allowExpand;
    };
    // The first Right is refused: the handler has run once and a is still collapsed. The same key
    // after allowExpand is set opens the node.
    SendKeyToControl(t->Handle(), VK_RIGHT, true);
    Pump();
    EXPECT_EQ(expanding, 1);
    EXPECT_FALSE(a->Expanded());
    allowExpand = true;
    SendKeyToControl(t->Handle(), VK_RIGHT, true);
    Pump();
    EXPECT_TRUE(a->Expanded());
    std::vector<TTreeNode*> changed;
    t->OnChange = [&](TObject*, TTreeNode* n) { changed.push_back(n); };
    // With a open, Down goes to its first sub-node a1 and not to its sibling b.
    SendKeyToControl(t->Handle(), VK_DOWN, true);
    Pump();
    EXPECT_EQ(t->Selected(), a->Item(0));
    EXPECT_EQ(changed, std::vector<TTreeNode*>{a->Item(0)});
    // A refused change puts the widget's current node back.
    t->OnChanging = [](TObject*, TTreeNode*, bool& allow) { allow = false; };
    SendKeyToControl(t->Handle(), VK_DOWN, true);
    Pump();
    EXPECT_EQ(t->Selected(), a->Item(0));
    t->OnChanging = nullptr;
    // Landing on a2 proves that the refused key left the widget on a1. Had its current node moved
    // to a2 unnoticed, this Down would have gone on to b.
    SendKeyToControl(t->Handle(), VK_DOWN, true);
    Pump();
    EXPECT_EQ(t->Selected(), a2);
}

TEST(ListView, ReportItemsColumnsSelectionAndChecks)
{
    TForm f(nullptr);
    auto* l = Place<TListView>(f, 300, 200);
    l->ViewStyle = vsReport;
    l->MultiSelect = true;
    l->Checkboxes = true;
    l->AddColumn(u"Name", 120);
    l->AddColumn(u"Size", 60)->Alignment = taRightJustify;
    const char16_t* names[] = {u"delta", u"alpha", u"charlie"};
    for (const char16_t* n : names) {
        TListItem* i = l->Items()->Add();
        i->SetCaption(n);
        i->AddSubItem(u"1");
    }
    f.Show();
    std::vector<std::u16string> log;
    // Attached after the items are filled in and the form is shown, so the log starts with the
    // selections below.
    l->OnSelectItem = [&](TObject*, TListItem* i, bool s) { log.push_back(i->Caption() + (s ? u"+" : u"-")); };
    int checks = 0;
    l->OnItemChecked = [&](TObject*, TListItem*) { ++checks; };

    l->Items()->Item(0)->SetSelected(true);
    l->Items()->Item(2)->SetSelected(true);
    EXPECT_EQ(l->SelCount(), 2);
    EXPECT_EQ(l->Selected(), l->Items()->Item(0));
    // Setting Selected replaces a multiple selection: delta and charlie are reported as deselected
    // before alpha is reported as selected, and the count falls from 2 to 1.
    l->SetSelected(l->Items()->Item(1));
    EXPECT_EQ(l->SelCount(), 1);
    EXPECT_EQ(log, (std::vector<std::u16string>{u"delta+", u"charlie+", u"delta-", u"charlie-", u"alpha+"}));

    l->Items()->Item(1)->SetChecked(true);
    EXPECT_EQ(checks, 0); // the program's own change is not the user's
    EXPECT_TRUE(l->Items()->Item(1)->Checked());

    // Moves focus and selection to "charlie". Sorting delta, alpha, charlie into alpha, charlie,
    // delta takes it from index 2 to 1, and the check mark set on "alpha" travels with that item
    // from 1 to 0.
    l->SetItemIndex(2);
    l->AlphaSort();
    EXPECT_EQ(l->Items()->Item(0)->Caption(), u"alpha");
    EXPECT_EQ(l->Items()->Item(2)->Caption(), u"delta");
    EXPECT_EQ(l->ItemIndex(), 1); // still "charlie"
    EXPECT_TRUE(l->Items()->Item(0)->Checked());
    // The signs are reversed, so a smaller caption sorts later and the order becomes delta,
    // charlie, alpha. "charlie" is in the middle either way, hence the unchanged index.
    l->OnCompare = [](TObject*, TListItem* a, TListItem* b, int, int& c) {
        c = a->Caption() < b->Caption() ? 1 : a->Caption() > b->Caption() ? -1 : 0;
    };
    l->AlphaSort();
    EXPECT_EQ(l->Items()->Item(0)->Caption(), u"delta");
    EXPECT_EQ(l->ItemIndex(), 1);

    // Deleting moves the focused index along; a selected item says it goes.
    log.clear();
    int changes = 0;
    l->OnChange = [&](TObject*) { ++changes; };
    // "delta" is neither selected nor focused, so no deselection is logged, but the focused index
    // drops from 1 to 0.
    l->Items()->Delete(0); // "delta"
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(l->ItemIndex(), 0);
    l->Items()->Delete(0); // "charlie", selected and focused
    EXPECT_EQ(log, std::vector<std::u16string>{u"charlie-"});
    EXPECT_EQ(l->Selected(), nullptr);
    EXPECT_EQ(l->ItemIndex(), -1);
    // The two deletions together raise OnChange once.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(l->Items()->Insert(0)->Index(), 0);
    EXPECT_EQ(l->Items()->Count(), 2);
    l->Items()->Clear();
    EXPECT_EQ(l->Items()->Count(), 0);
}

TEST(ListView, TheUsersKeysSelectAndCheck)
{
    TForm f(nullptr);
    auto* l = Place<TListView>(f, 300, 200);
    l->ViewStyle = vsList;
    l->Checkboxes = true;
    for (const char16_t* n : {u"one", u"two", u"three"})
        l->Items()->Add()->SetCaption(n);
    f.Show();
    // Done before the handlers are attached: "one" is already selected when the log starts, which
    // is why the key below yields "one-" first.
    l->SetItemIndex(0);
    SendActivate(f.Handle(), true);
    l->SetFocus();
    Pump();
    std::vector<std::u16string> log;
    l->OnSelectItem = [&](TObject*, TListItem* i, bool s) { log.push_back(i->Caption() + (s ? u"+" : u"-")); };
    int changes = 0;
    l->OnChange = [&](TObject*) { ++changes; };
    TListItem* checked = nullptr;
    l->OnItemChecked = [&](TObject*, TListItem* i) { checked = i; };
    // Without MultiSelect, Down moves focus and selection together: one OnChange, and an
    // OnSelectItem for the item left and for the item reached.
    SendKeyToControl(l->Handle(), VK_DOWN, true);
    Pump();
    EXPECT_EQ(l->ItemIndex(), 1);
    EXPECT_EQ(l->Selected(), l->Items()->Item(1));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(log, (std::vector<std::u16string>{u"one-", u"two+"}));
    // A check toggled by key raises OnItemChecked, unlike SetChecked called from code.
    SendKeyToControl(l->Handle(), VK_SPACE, true, u" ");
    Pump();
    EXPECT_EQ(checked, l->Items()->Item(1));
    EXPECT_TRUE(l->Items()->Item(1)->Checked());
}

}
