// The Find and Replace window's format bars, the saved-search and batch
// dialogs and what they keep.
#include "services/find_clip/FindReplaceForm.h"

#include <gtest/gtest.h>

#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "platform/App.h"
#include "platform/Unicode.h"
#include "services/find_clip/FindCommands.h"
#include "services/find_clip/SavedSearchForms.h"
#include "tests/foundation/Later.h"
#include "tests/foundation/WhenShown.h"

namespace {

using zrv::platform::Utf16ToUtf8;
using zrv::test::Later;

// Fixture that isolates the global state the find window uses. SetUp saves the message hooks, the
// command services and two option strings, then puts recorders in place of the message box and the
// command runner. Tests drive the real forms and read what happened from Messages() and Ran().
// TearDown undoes it all, so no test sees another's patterns, lists or hooks.
class FindWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedHooks = MsgHooks();
        // General may be null, so both the save here and the restore in TearDown test for it.
        if (TGeneralOptions* g = LiveOptions().General) {
            savedSearches = g->SavedSearches;
            savedBatches = g->BFR;
        }
        savedServices = FindCommandServices;
        Messages().clear();
        // Records the text and answers mrOk at once, so a refusal in a dialog under test never
        // waits for a user.
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            Messages().push_back(text);
            return int(mrOk);
        };
        Ran().clear();
        // Notes the id instead of running the command, which lets a test compare which buttons
        // fired and in what order.
        FindCommandServices.RunCommand = [](int32_t id) { Ran().push_back(id); };
        Reset();
    }
    void TearDown() override
    {
        // The form goes first, while the stub hooks and services are still installed; the real
        // ones come back only afterwards.
        FreeFindReplaceForm();
        Reset();
        SavedSearches().clear();
        Batches().clear();
        zrv::test::EndWhenShown();
        FindCommandServices = savedServices;
        MsgHooks() = savedHooks;
        if (TGeneralOptions* g = LiveOptions().General) {
            g->SavedSearches = savedSearches;
            g->BFR = savedBatches;
        }
    }
    // Runs both before and after each test. The window state and the search options are globals,
    // so a ticked box or a filled pattern would otherwise carry over into the next test.
    static void Reset()
    {
        FindWindowState() = TFindWindowState{};
        SearchOptions.Flags = 0;
        SearchOptions.UseFind = SearchOptions.UseReplace = false;
        SearchOptions.Find.Clear();
        SearchOptions.Replace.Clear();
    }
    // A static function rather than a member, because the message box lambda captures nothing. The
    // list outlives the fixture object, which is why SetUp clears it.
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> m;
        return m;
    }
    static std::vector<int32_t>& Ran()
    {
        static std::vector<int32_t> r;
        return r;
    }
    // Sets only the name and the find text; flags, replacement and both patterns keep their
    // defaults, and a test adds what it needs.
    static TSavedSearch Search(const std::u16string& name, const std::u16string& find)
    {
        TSavedSearch s;
        s.Name = name;
        s.FindText = find;
        return s;
    }
    TMsgHooks savedHooks;
    TFindCommandServices savedServices;
    std::string savedSearches;
    std::u16string savedBatches;
};

// The program's two patterns are made at start-up: they must start empty,
// or a font-only pattern also asks for a paragraph format no paragraph has.
TEST(FindFormat, APatternStartsEmpty)
{
    // Default construction only, with no call to Clear. The fixture's Reset clears the global
    // patterns, so they could not show what the constructor alone leaves behind.
    TFindFormat early;
    EXPECT_TRUE(early.Empty());
    EXPECT_TRUE(IsParFormatUndefined(early.Par));
}

TEST_F(FindWindowTest, FormatBarHintsSayWhatThePatternsHold)
{
    // The ids come in pairs: the one ending in 1 belongs to the search side and the one ending in
    // 2 to the replacement side.
    const struct {
        int32_t command;
        const char* empty;
    } cases[] = {
        {12001, "No font format specified to search for"},
        {12002, "No font format specified to format found text with"},
        {9001, "No paragraph format specified to search for"},
        {9002, "No paragraph format specified to format found text with"},
        {9301, "No style specified to search for"},
        {9302, "No style specified to apply to found text"},
        {12441, "No language specified to search for"},
        {12442, "No language specified to mark found text with"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf16ToUtf8(FormatBarHint(c.command)), c.empty);

    // The language is its own button: the font hint leaves it out.
    SearchOptions.Find.Char[cpLanguage] = 1033;
    EXPECT_EQ(Utf16ToUtf8(FormatBarHint(12001)), "No font format specified to search for");
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
    // language name that follows is left open.
    EXPECT_EQ(Utf16ToUtf8(FormatBarHint(12441)).rfind("Search for text marked with the \"", 0), 0u);
    SearchOptions.Find.Char[cpBold] = 1;
    const std::string font = Utf16ToUtf8(FormatBarHint(12001));
    EXPECT_EQ(font.rfind("Search for ", 0), 0u) << font;
    // The wording of the font description is not fixed here, only that something follows the
    // prefix once bold is set.
    EXPECT_GT(font.size(), std::string("Search for ").size());
    SearchOptions.Replace.Style = u"Heading 1";
    EXPECT_EQ(Utf16ToUtf8(FormatBarHint(9302)), "Apply \"Heading 1\" style to found text");
    SearchOptions.Find.Style = u"Quote";
    EXPECT_EQ(Utf16ToUtf8(FormatBarHint(9301)), "Search for \"Quote\" style");
    SetParAttr(SearchOptions.Replace.Par, ppAlign, paCenter);
    EXPECT_EQ(Utf16ToUtf8(FormatBarHint(9002)).rfind("Format found text with ", 0), 0u);
}

TEST_F(FindWindowTest, TheFormatBarsShowWithTheirFormatBoxAndRunTheirCommands)
{
    TFindReplaceForm* f = GetFindReplaceForm();
    // Counts the visible format buttons of one side, 0 for the search pattern and 1 for the
    // replacement; each visible button adds 1.
    auto shown = [&](int side) {
        int n = 0;
        for (TSpeedButton* b : f->FormatBtns[side])
            n += b->Visible();
        return n;
    };
    // The page is plain data, so the layout has to be updated after it changes. Page 1 is the one
    // that can show both sides.
    FindWindowState().Page = 1;
    f->UpdateLayout(true);
    EXPECT_EQ(shown(0) + shown(1), 0) << "Less state";
    f->MoreLessBtn->Click();
    EXPECT_EQ(FindWindowState().More, 1);
    EXPECT_EQ(shown(0) + shown(1), 0) << "no Format box ticked";
    f->FindFmtChkBx->SetChecked(true);
    // The handler is called by hand, so the test does not depend on SetChecked raising the click.
    f->FindFmtChkBx->OnClick(f->FindFmtChkBx);
    EXPECT_TRUE(SearchOptions.UseFind);
    EXPECT_EQ(shown(0), 4);
    EXPECT_EQ(shown(1), 0);
    f->RplcFmtChkBx->SetChecked(true);
    f->RplcFmtChkBx->OnClick(f->RplcFmtChkBx);
    EXPECT_EQ(shown(1), 4);
    for (int side = 0; side < 2; ++side)
        for (TSpeedButton* b : f->FormatBtns[side])
            b->Click();
    // The ids give the button order within a side: font, paragraph, style, language. Index 2 is
    // therefore the style button, which the hint check below relies on.
    EXPECT_EQ(Ran(), (std::vector<int32_t>{12001, 9001, 9301, 12441, 12002, 9002, 9302, 12442}));

    // A pattern edited by a dialog shows in the hint after the refresh.
    SearchOptions.Find.Style = u"Quote";
    RefreshFindWindowLayout();
    EXPECT_EQ(Utf16ToUtf8(f->FormatBtns[0][2]->Hint), "Search for \"Quote\" style");
    // The Find page has no replacement side.
    FindWindowState().Page = 0;
    // More is still on and both boxes are still ticked, so only the change of page can hide the
    // replacement side.
    f->UpdateLayout(false);
    EXPECT_EQ(shown(1), 0);
    // Less unticks both boxes and clears both patterns.
    f->MoreLessBtn->Click();
    EXPECT_EQ(shown(0), 0);
    EXPECT_FALSE(SearchOptions.UseFind || SearchOptions.UseReplace);
    EXPECT_TRUE(SearchOptions.Find.Empty());
}

TEST_F(FindWindowTest, MoreGrowsTheWindowAboveTheMainWindowsBottomAndLessGivesTheRoomBack)
{
    TForm main(nullptr);
    main.SetBounds(100, 100, 700, 500);
    main.Show();
    SetMainForm(&main);
    // The edge that the window must not grow past: with the bounds set above, 100 + 500 = 600.
    const int mainBottom = main.Top() + main.Height();
    TFindReplaceForm* f = GetFindReplaceForm();
    FindWindowState().Page = 1;
    f->UpdateLayout(true);
    f->Placed = true;
    // Layout sizes are given in unscaled units and pass through ScaleByUIFont, so the checks hold
    // for whatever UI font is in use. The page control is 15 units shorter than the client area in
    // both states: 145 - 130 here and 225 - 210 after More.
    EXPECT_EQ(f->ClientHeight(), ScaleByUIFont(145));
    EXPECT_EQ(f->PageControl->Height(), ScaleByUIFont(130));
    EXPECT_EQ(f->ReplaceLbl->Top(), ScaleByUIFont(52));
    EXPECT_FALSE(f->MoreLessBtn->PointsUp());
    EXPECT_FALSE(f->OptPanel->Visible());

    // Standing on the main window's bottom edge: More grows upwards.
    f->SetTop(mainBottom - f->Height());
    // Taken before the click, so that the growth can be measured on the outer height and compared
    // with the client heights at the end.
    const int lessHeight = f->Height();
    f->MoreLessBtn->Click();
    const int grown = f->Height() - lessHeight;
    EXPECT_EQ(f->ClientHeight(), ScaleByUIFont(225));
    EXPECT_EQ(f->PageControl->Height(), ScaleByUIFont(210));
    // Of the 80 units More adds, 40 go above the replace label, which moves from 52 to 92.
    EXPECT_EQ(f->ReplaceLbl->Top(), ScaleByUIFont(92));
    EXPECT_EQ(f->ReplaceCmbBx->Top(), ScaleByUIFont(108));
    EXPECT_TRUE(f->MoreLessBtn->PointsUp());
    EXPECT_EQ(f->MoreLessBtn->Caption(), u"Less");
    EXPECT_TRUE(f->OptPanel->Visible());
    // The height has grown while the bottom has not moved, so the top must have gone up by exactly
    // the growth.
    EXPECT_EQ(f->Top() + f->Height(), mainBottom);
    // ... and Less moves it down again, so its bottom stays there.
    f->MoreLessBtn->Click();
    EXPECT_EQ(f->Height(), lessHeight);
    EXPECT_EQ(f->Top() + f->Height(), mainBottom);
    EXPECT_FALSE(f->MoreLessBtn->PointsUp());

    // Away from the edge, More grows downwards and Less keeps the top.
    f->SetTop(main.Top() + 50);
    f->MoreLessBtn->Click();
    EXPECT_EQ(f->Top(), main.Top() + 50);
    f->MoreLessBtn->Click();
    EXPECT_EQ(f->Top(), main.Top() + 50);
    // Written as the difference of two scaled heights, not as a scaled 80, because rounding could
    // make those two differ.
    EXPECT_EQ(grown, ScaleByUIFont(225) - ScaleByUIFont(145));

    // The shown buttons stack without gaps: the Find page has no replace buttons.
    FindWindowState().Page = 0;
    f->UpdateLayout(false);
    EXPECT_FALSE(f->RplcBtn->Visible());
    // With the replace buttons hidden, the More button stands one step of 23 units below Select
    // All, with no gap left for them.
    EXPECT_EQ(f->MoreLessBtn->Top(), f->SelectAllBtn->Top() + ScaleByUIFont(23));
    // The scope choice is live only while the window is active.
    f->OnDeactivate(f);
    EXPECT_FALSE(f->SelRadBtn->Enabled());
    EXPECT_FALSE(f->SearchScopeLbl->Enabled());
    f->OnActivate(f);
    EXPECT_TRUE(f->WholeDocRadBtn->Enabled());
    // The main form is a local of this test, so the global pointer to it must be cleared before it
    // goes out of scope.
    SetMainForm(nullptr);
}

TEST_F(FindWindowTest, DescriptionsNameEveryPartOfBothPatterns)
{
    TSavedSearch s = Search(u"Tidy", u"cat");
    s.Find.Style = u"Quote";
    s.Find.Char[cpLanguage] = 1033;
    s.ReplaceText = u"dog";
    s.Replace.Char[cpItalic] = 1;
    // Both flags are set on purpose: the expected tail names wildcards alone, which shows that
    // whole words is dropped.
    s.Flags = foWildcards | foWholeWords;
    const std::string d = Utf16ToUtf8(DescribeSavedSearch(s));
    // The check stops just before the language name and the next one resumes at the word after it,
    // so the text around the name is fixed but the name itself is not.
    EXPECT_EQ(d.rfind("Find what:\r\ncat\r\n\r\nSearch for text marked with the \"", 0), 0u) << d;
    EXPECT_NE(d.find("language.\r\nSearch for \"Quote\" style.\r\n\r\nReplace with:\r\ndog\r\n\r\nFormat found text with "),
              std::string::npos)
        << d;
    // Whole words does not count while wildcards are on.
    const std::string tail = ".\r\n\r\nOptions: use wildcards.";
    EXPECT_EQ(d.substr(d.size() - tail.size()), tail);
}

TEST_F(FindWindowTest, BatchEditingKeepsEntriesWhole)
{
    SavedSearches() = {Search(u"one", u"1"), Search(u"two", u"2")};
    TBatchEdit e;
    // A batch is a single string: its own name first, then the names of its searches in running
    // order, separated by bars. Here "Tidy" runs "one" and then "two".
    e.List = {u"Tidy|one|two"};
    e.Select(0);
    EXPECT_EQ(e.Current, u"Tidy");
    EXPECT_EQ(e.Item, 0);
    // Moves the current search one place down, and the selection follows it from 0 to 1.
    e.Move(1);
    EXPECT_EQ(e.List[0], u"Tidy|two|one");
    EXPECT_EQ(e.Item, 1);
    e.Move(1);
    EXPECT_EQ(e.List[0], u"Tidy|two|one") << "the last stays last";
    // Only the first field changes; the searches after it keep their order.
    e.Rename(u"Clean");
    EXPECT_EQ(e.List[0], u"Clean|two|one");
    // The copy takes over the searches, becomes current and stands before its source in the list.
    e.Duplicate(u"Another");
    EXPECT_EQ(e.List, (std::vector<std::u16string>{u"Another|two|one", u"Clean|two|one"}));
    EXPECT_EQ(e.Current, u"Another");
    // "two" goes, the first search of the copy, although the item moved earlier was at index 1.
    // Duplicating therefore put the selection back on the first search.
    e.Exclude();
    EXPECT_EQ(e.List[0], u"Another|one");
    e.New(u"Zero");
    EXPECT_EQ(e.Items().size(), 0u);
    EXPECT_EQ(e.Check(), "A batch find & replace must include saved searches.");
    EXPECT_EQ(e.Current, u"Zero");
    // Include takes the name without looking it up. Check is what finds it missing, and it leaves
    // the batch and the search at fault selected.
    e.Include(u"gone");
    EXPECT_EQ(e.Check(), "No saved search named 'gone'.");
    EXPECT_EQ(e.Current, u"Zero");
    EXPECT_EQ(e.Item, 0);
    // Removes "gone", the search that Check left selected, so that the batch can pass once "two"
    // is added.
    e.Exclude();
    e.Include(u"two");
    // An empty string from Check means that nothing is wrong.
    EXPECT_EQ(e.Check(), "");
    e.Select(0);
    e.Delete();
    EXPECT_EQ(e.Current, u"Clean") << "the next batch becomes current";
    // Index 1 is now the last batch, "Zero"; with nothing after it, deleting it falls back to
    // "Clean".
    e.Select(1);
    e.Delete();
    EXPECT_EQ(e.Current, u"Clean") << "after the last, the previous one";
}

TEST_F(FindWindowTest, TheBatchDialogRefusesOkWhileASearchIsMissing)
{
    SavedSearches() = {Search(u"one", u"1")};
    Batches() = {u"Tidy|one|gone"};
    int shown = 0;
    // Must be registered before EditBatches, which does not return until the dialog has closed.
    zrv::test::WhenShown<TStdDlgForm>([&](TStdDlgForm* form) {
        ++shown;
        auto* f = static_cast<TBFRForm*>(form);
        // The steps are put off until the dialog runs its message loop. The form pointer is
        // captured by value because the lambda runs after this callback has returned.
        Later(f, [f] {
            f->Buttons()->OkButton->Click();
            // The dialog stays open on the refusal.
            Later(f, [f] {
                EXPECT_EQ(f->LstBx2->ItemIndex(), 1) << "the missing search is current";
                EXPECT_EQ(Utf16ToUtf8(f->LstBx2->Hint), "No saved search named 'gone'.");
                // The refusal left the missing search selected, so this deletes "gone" and the
                // second OK goes through with "Tidy|one".
                f->DelBtn2->Click();
                f->Buttons()->OkButton->Click();
            });
        });
    });
    EXPECT_TRUE(EditBatches());
    // A single showing proves that the refusal kept the same dialog open rather than bringing up a
    // new one.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Messages(), std::vector<std::string>{"No saved search named 'gone'."});
    EXPECT_EQ(Batches(), std::vector<std::u16string>{u"Tidy|one"});
}

TEST_F(FindWindowTest, EditingSavedSearchesRenamesDeletesAndCancels)
{
    SavedSearches() = {Search(u"alpha", u"a"), Search(u"beta", u"b"), Search(u"gamma", u"g")};
    zrv::test::WhenShown<TStdDlgForm>([](TStdDlgForm* form) {
        auto* f = static_cast<TEditSavedSearchForm*>(form);
        Later(f, [f] {
            // Lines read back from the memo are separated by a bare line feed, unlike the carriage
            // return and line feed pairs in a description string.
            EXPECT_EQ(Utf16ToUtf8(f->DescMemo->Text()), "Find what:\na");
            // Selects "gamma", the last of three; with no entry after it, the selection must fall
            // back to index 1.
            f->LstBx->SetItemIndex(2);
            f->DelBtnClick();
            EXPECT_EQ(f->LstBx->ItemIndex(), 1) << "the previous after the last";
            f->Buttons()->OkButton->Click();
        });
    });
    int chosen = -1;
    // The first argument picks the mode: 0 edits the list, 1 chooses a search from it.
    EXPECT_TRUE(EditSavedSearches(0, chosen));
    ASSERT_EQ(SavedSearches().size(), 2u);
    EXPECT_EQ(SavedSearches()[1].Name, u"beta");
    // Cancel gives the list back as it was.
    zrv::test::WhenShown<TStdDlgForm>([](TStdDlgForm* form) {
        auto* f = static_cast<TEditSavedSearchForm*>(form);
        Later(f, [f] {
            // Deletes an entry inside the dialog before cancelling, so the count of 2 afterwards
            // shows that the deletion was undone.
            f->DelBtnClick();
            f->Buttons()->CancelButton->Click();
        });
    });
    EXPECT_FALSE(EditSavedSearches(0, chosen));
    EXPECT_EQ(SavedSearches().size(), 2u);
    // Choosing: a double click closes with the chosen index.
    zrv::test::WhenShown<TStdDlgForm>([](TStdDlgForm* form) {
        auto* f = static_cast<TEditSavedSearchForm*>(form);
        // Choosing offers no renaming. This can be checked as soon as the form is shown, before
        // any step is queued.
        EXPECT_FALSE(f->RenBtn->Visible());
        Later(f, [f] {
            f->LstBx->SetItemIndex(1);
            f->LstBx->OnDblClick(f->LstBx);
        });
    });
    EXPECT_TRUE(EditSavedSearches(1, chosen));
    EXPECT_EQ(chosen, 1);
}

} // namespace
