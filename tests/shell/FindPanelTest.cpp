// The find tool of the side panel: results collected between idle passes,
// their summary, a match link, Select All and Replace All.
#include <gtest/gtest.h>

#include "document/Fragment.h"
#include "document/Selection.h"
#include "document/Navigation.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "foundation/HyperBox.h"
#include "layout/CollapsedHeadings.h"
#include "platform/vcl/StdCtrls.h"
#include "services/find_clip/FindCommands.h"
#include "services/find_clip/FindMatch.h"
#include "services/find_clip/FindReplaceForm.h"
#include "shell/ControlBoard.h"
#include "shell/DocDisp.h"
#include "shell/FindPanel.h"
#include "shell/HighlightLayers.h"
#include "shell/Main.h"
#include "tests/shell/ShellFixture.h"

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;

namespace {

class FindPanelTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        SavedView = *LiveOptions().View;
        TViewOptions& v = *LiveOptions().View;
        v.ControlBoard[0] = 1;
        v.ControlBoard[1] = 0;
        v.CBTab = ctFindReplace;
        v.DisCBTabs = v.CBTabs2 = 0;
        FindWindowState() = TFindWindowState{};
        SearchOptions.Flags = 0;
    }
    void TearDown() override
    {
        FreeFindReplaceForm();
        FindWindowState() = TFindWindowState{};
        ShellTest::TearDown();
        *LiveOptions().View = SavedView;
    }
    // Types the text into the panel and lets the search run to its end.
    void Search(const std::u16string& text)
    {
        Panel->FindBox->SetText(text);
        Panel->FindBox->OnChange(Panel->FindBox); // as typing does
        ASSERT_NE(Panel->LastChange, 0u) << "typing marks a change";
        Panel->LastChange = 1; // the pause has passed
        for (int i = 0; i < 50; ++i) {
            FindPanelIdleStep();
            UpdateMainUINow();
            const TSearchState& s = SearchStateOf(*Doc);
            if (!Panel->LastChange && s.PanelValid && s.PanelNextPar < 0)
                break;
        }
        UpdateMainUINow();
    }
    // Opens the file with the find tool shown (a fatal failure when either fails).
    void OpenInPanel(const char* name, const std::string& rtf)
    {
        ASSERT_TRUE(Open(Write(name, rtf)));
        Doc = GetActiveDoc();
        UpdateMainUINow();
        Settle();
        Panel = GetFindPanel();
        ASSERT_TRUE(Panel);
    }
    std::string Selected()
    {
        const TDocRange r = SelectionRanges(*Doc).GetRange(0);
        return Utf16ToUtf8(GetRangeText(Doc, r, 0));
    }
    TViewOptions SavedView;
    TDoc* Doc = nullptr;
    TFindPanel* Panel = nullptr;
};

TEST_F(FindPanelTest, ResultsLinksSelectAllAndReplaceAll)
{
    OpenInPanel("cats.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0 The cat sat. A cat and a "
                                       "Cat.\\par}");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(FindPanelShown());
    Search(u"cat");
    EXPECT_EQ(Utf16ToUtf8(FindWindowState().FindText), "cat") << "the window's find text follows the panel";
    EXPECT_EQ(SearchStateOf(*Doc).PanelResults.size(), 3u);
    EXPECT_EQ(Utf16ToUtf8(Panel->Summary->Caption()), "Results (3):");
    int matchLinks = 0;
    for (int i = 0; i < Panel->Results->LinkCount(); ++i)
        matchLinks += Panel->Results->Links(i)->Id == flMatch;
    EXPECT_EQ(matchLinks, 3);

    // Pointing at a match shows it for a moment; pointing away ends that.
    LiveOptions().View->Flags |= vfHoverPreviews;
    ASSERT_TRUE(GetActiveWindow()) << "previews need an active window";
    Panel->HoverLink(flMatch, 2);
    EXPECT_TRUE(InTemporaryShow(*Doc));
    Panel->HoverLink(0, 0);
    EXPECT_FALSE(InTemporaryShow(*Doc));

    // The second match's link selects it.
    Panel->LinkClicked(flMatch, 1);
    EXPECT_EQ(Selected(), "cat");
    EXPECT_EQ(SelectionRanges(*Doc).GetRange(0).Start.Offset, 15);

    Panel->SelectAllResults();
    EXPECT_EQ(SelectionRanges(*Doc).Count(), 3);

    // Replace All is offered in the More state.
    GetFindReplaceForm()->MoreLessBtn->Click();
    UpdateMainUINow();
    Panel->ReplaceBox->SetText(u"dog");
    Panel->ReplaceBox->OnChange(Panel->ReplaceBox);
    EXPECT_EQ(Utf16ToUtf8(FindWindowState().ReplaceText), "dog");
    Search(u"cat");
    ASSERT_TRUE(Panel->ReplaceAllBtn->Enabled());
    const int steps = HistoryCount(Doc);
    Panel->ReplaceAllResults();
    TDocRange all{};
    SetDocRange(0, 0, 0, Doc->GetParLength(0) - 1, all);
    EXPECT_EQ(Utf16ToUtf8(GetRangeText(Doc, all, 0)), "The dog sat. A dog and a dog.");
    EXPECT_EQ(HistoryCount(Doc), steps + 1) << "one Undo";

    // A pattern that does not compile says why instead of listing.
    SearchOptions.Flags = foWildcards;
    Search(u"[a-");
    EXPECT_EQ(Utf16ToUtf8(Panel->Results->Text()).rfind("The \"Find what\" pattern is invalid.", 0), 0u);
    SearchOptions.Flags = 0;
}

// A search that takes more than one step ends shortly after the panel showed
// its running count: the final count and Replace All follow at once, not at
// the next change that happens to refresh the panel.
TEST_F(FindPanelTest, ALongSearchShowsItsFinalCountWhenItEnds)
{
    OpenInPanel("cats2.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0 A cat.\\par B cat.\\par C cat."
                             "\\par}");
    ASSERT_FALSE(HasFatalFailure());
    GetFindReplaceForm()->MoreLessBtn->Click();
    UpdateMainUINow();
    Panel->ReplaceBox->SetText(u"dog");
    Panel->ReplaceBox->OnChange(Panel->ReplaceBox);
    Search(u"cat");
    ASSERT_EQ(Utf16ToUtf8(Panel->Summary->Caption()), "Results (3):");
    // As after a first step that ran out of time in the second paragraph.
    TSearchState& s = SearchStateOf(*Doc);
    s.PanelResults.resize(1);
    s.PanelNextPar = 1;
    s.PanelNextOffset = 0;
    Panel->RestartResults();
    s.PanelValid = true;
    s.PanelResults.clear();
    FindPanelIdleStep();
    s.PanelResults.resize(1);
    s.PanelNextPar = 1;
    UpdateMainUINow();
    ASSERT_NE(Utf16ToUtf8(Panel->Summary->Caption()), "Results (3):") << "the running count shows";
    EXPECT_FALSE(Panel->ReplaceAllBtn->Enabled());
    FindPanelIdleStep();
    ASSERT_LT(s.PanelNextPar, 0) << "the second step finishes";
    UpdateMainUINow();
    EXPECT_EQ(Utf16ToUtf8(Panel->Summary->Caption()), "Results (3):");
    EXPECT_TRUE(Panel->ReplaceAllBtn->Enabled());
}

TEST_F(FindPanelTest, ATabBesideAMatchIsNoGlyphInTheResults)
{
    OpenInPanel("tab.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0 Name\\tab cat\\tab done\\par}");
    ASSERT_FALSE(HasFatalFailure());
    Search(u"cat");
    ASSERT_EQ(SearchStateOf(*Doc).PanelResults.size(), 1u);
    const std::u16string report = Panel->Results->Text();
    EXPECT_EQ(report.find(char16_t(hbChecked)), std::u16string::npos);
    EXPECT_NE(report.find(u"Name \x0F\x0C" u"cat\x0C\x0F done"), std::u16string::npos) << Utf16ToUtf8(report);
}

TEST_F(FindPanelTest, TheResultsKeepATopRowForTheDocumentAndOneForAllDocuments)
{
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0 ";
    for (int i = 0; i < 60; ++i)
        rtf += "A cat.\\par ";
    OpenInPanel("many.rtf", rtf + "}");
    ASSERT_FALSE(HasFatalFailure());
    Search(u"cat");
    ASSERT_GT(Panel->Results->LineCount(), 40);
    Panel->Results->SetTopRow(12);
    auto choose = [&](int item) {
        Panel->ScopeBox->SetItemIndex(item);
        Panel->ScopeBox->OnChange(Panel->ScopeBox);
        Search(u"cat");
    };
    choose(1); // all documents (one document is selected)
    EXPECT_EQ(Panel->Scope, 2);
    EXPECT_EQ(Panel->Results->TopRow(), 0);
    Panel->Results->SetTopRow(3);
    choose(0);
    EXPECT_EQ(Panel->Results->TopRow(), 12);
    choose(1);
    EXPECT_EQ(Panel->Results->TopRow(), 3);

    // A narrower box lays the report out again at the next update.
    choose(0);
    const int lines = Panel->Results->LineCount();
    Panel->Results->SetBounds(Panel->Results->Left(), Panel->Results->Top(), Panel->Results->Width() / 3,
                              Panel->Results->Height());
    UpdateMainUINow();
    EXPECT_GT(Panel->Results->LineCount(), lines);
}

// Matches under collapsed headings are left out and announced; the note's
// links select the hidden parts or expand them. A match's hint tells its page.
TEST_F(FindPanelTest, CollapsedPartsAreAnnouncedAndReachable)
{
    OpenInPanel("heads.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}"
                           "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0\\b heading 1;}}"
                           "\\pard\\s1\\outlinelevel0\\b One\\par\\pard\\s0\\b0 A cat here.\\par"
                           "\\pard\\s1\\outlinelevel0\\b Two\\par\\pard\\s0\\b0 Another cat.\\par}");
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<int32_t> first{0};
    ASSERT_TRUE(SetHeadingsCollapsed(*Doc, &first, true));
    ASSERT_EQ(GetCollapsedRangeCount(*Doc), 1);
    Search(u"cat");
    ASSERT_EQ(SearchStateOf(*Doc).PanelResults.size(), 1u) << "the hidden match is not listed";
    const std::string report = Utf16ToUtf8(Panel->Results->Text());
    EXPECT_NE(report.find("The search has omitted the"), std::string::npos) << report;
    EXPECT_NE(report.find("collapsed document parts (1)"), std::string::npos) << report;

    std::u16string hint;
    ASSERT_TRUE(Panel->Results->OnHint(Panel->Results, flMatch, 0, hint));
    EXPECT_EQ(Utf16ToUtf8(hint), "Page 1\r\rClick to select item in the document");
    ASSERT_TRUE(Panel->Results->OnHint(Panel->Results, flCollapsedParts, 0, hint));
    EXPECT_EQ(Utf16ToUtf8(hint), "Click to select the collapsed parts");

    Panel->LinkClicked(flCollapsedParts, 0);
    const TCompoundFragment& full = *Doc->Selections[selFull];
    ASSERT_EQ(full.Count(), 1);
    EXPECT_EQ(full.GetRange(0).Start.Par, 0);
    EXPECT_EQ(full.GetRange(0).End.Par, 1) << "the heading with the block it hides";
    EXPECT_EQ(GetCollapsedRangeCount(*Doc), 1);

    Panel->LinkClicked(flExpandCollapsed, 0);
    EXPECT_EQ(GetCollapsedRangeCount(*Doc), 0);
    EXPECT_FALSE(HasSelection(*Doc));
}

// With no text but a format in the More state, the panel lists the runs in
// that format.
TEST_F(FindPanelTest, AFormatOnlySearchListsTheFormattedRuns)
{
    OpenInPanel("bold.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0 plain {\\b bold} plain "
                                       "and {\\b more}\\par}");
    ASSERT_FALSE(HasFatalFailure());
    FindWindowState().More = 1;
    SearchOptions.UseFind = true;
    SearchOptions.Find.Clear();
    SearchOptions.Find.Char[cpBold] = 1;
    Search(u"");
    const size_t found = SearchStateOf(*Doc).PanelResults.size();
    const std::string caption = Utf16ToUtf8(Panel->Summary->Caption());
    SearchOptions.UseFind = false;
    SearchOptions.Find.Clear();
    EXPECT_EQ(found, 2u);
    EXPECT_EQ(caption, "Results (2):");
}

// While the find window shows, the tool stands aside and the window's
// series of searches goes on; once the window is gone, no open document
// keeps the place its last series started from.
TEST_F(FindPanelTest, TheToolWaitsForTheWindowWhichTakesItsSearchAnchorsAlong)
{
    OpenInPanel("one.rtf", "{\\rtf1\\ansi One cat\\par}");
    ASSERT_FALSE(HasFatalFailure());
    TDoc* first = Doc;
    OpenInPanel("two.rtf", "{\\rtf1\\ansi Two cats\\par}");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(first, Doc);
    TFindReplaceForm* window = GetFindReplaceForm();
    window->SetVisible(true);
    for (TDoc* doc : {first, Doc})
        SetSearchAnchorAtCaret(*doc);
    UpdateMainUINow();
    EXPECT_EQ(Utf16ToUtf8(Panel->Results->Text()),
              "This tool is unavailable because the \"Find/Replace\" dialog is displaying.");
    EXPECT_FALSE(Panel->FindBox->Enabled());
    EXPECT_TRUE(HasSearchAnchor(*first));
    EXPECT_TRUE(HasSearchAnchor(*Doc));

    // Closing the window clears them in every document at once.
    window->Close();
    EXPECT_FALSE(window->Visible());
    EXPECT_FALSE(HasSearchAnchor(*first));
    EXPECT_FALSE(HasSearchAnchor(*Doc));
    // Searches run without the window start no series that outlives the update.
    for (TDoc* doc : {first, Doc})
        SetSearchAnchorAtCaret(*doc);
    UpdateMainUINow();
    EXPECT_TRUE(Panel->FindBox->Enabled());
    EXPECT_FALSE(HasSearchAnchor(*first));
    EXPECT_FALSE(HasSearchAnchor(*Doc));
}

} // namespace
