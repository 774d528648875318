// The Bookmarks tool and dialog: name checks of a rename, the rename with
// link repair, deleting several bookmarks as one step, the chosen item, and
// the dialog's OK.
#include <gtest/gtest.h>

#include "commands/Command.h"
#include "dialogs/ChooseBookmark.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Bookmarks.h"
#include "layout/ViewState.h"
#include "resources/CommandIds.h"
#include "shell/BookmarkPanel.h"
#include "shell/ControlBoard.h"
#include "shell/PanelState.h"
#include "shell/SelPanel.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Hints.h"
#include "shell/DocFormHint.h"
#include "shell/HighlightLayers.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/EditOptionScope.h"

using namespace zrv::test;

namespace {

// Paragraphs "one", "two", "three" with bookmarks abc (on one), mid (on two)
// and zed (on three), and a hyperlink to abc.
std::string BookmarksRtf()
{
    // The doubled backslash before l survives into the RTF as an escaped one, so the field's
    // instruction reads HYPERLINK \l "abc", a link inside the document.
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 "
           "\\pard {\\*\\bkmkstart abc}one{\\*\\bkmkend abc}\\par "
           "\\pard {\\*\\bkmkstart mid}two{\\*\\bkmkend mid}\\par "
           "\\pard {\\*\\bkmkstart zed}three{\\*\\bkmkend zed} "
           "{\\field{\\*\\fldinst HYPERLINK \\\\l \"abc\"}{\\fldrslt link}}\\par }";
}

class BookmarkPanelTest : public ShellTest {
protected:
    // The options are set before a document is opened, so the board starts with the Bookmarks
    // tool. With sorting by name off, the list follows the order in the document.
    void SetUp() override
    {
        ShellTest::SetUp();
        TViewOptions& v = *LiveOptions().View;
        v.ControlBoard[0] = 1;
        v.ControlBoard[1] = 0;
        v.CBTab = ctBookmarks;
        v.DisCBTabs = v.CBTabs2 = 0;
        LiveOptions().Edit->Flags &= ~eoSortBookmarksByName;
        RegisterBookmarkOperations();
    }
    // Updates the interface before looking up the panel, so its rows already show the new
    // document. A failed assertion returns only from this helper, not from the test that called
    // it.
    void OpenBookmarks()
    {
        ASSERT_TRUE(Open(Write("marks.rtf", BookmarksRtf())));
        Doc = GetActiveDoc();
        UpdateMainUINow();
        Settle();
        Panel = dynamic_cast<TBookmarkPanel*>(ToolPanel(ctBookmarks));
        ASSERT_TRUE(Panel);
    }
    // Reads the names from the document and not from the panel, so a panel that was not refreshed
    // cannot hide a wrong result.
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (const TBookmarkName& b : GetBookmarkNames(*Doc))
            out.push_back(zrv::platform::Utf16ToUtf8(b.Name));
        return out;
    }
    TDoc* Doc = nullptr;
    TBookmarkPanel* Panel = nullptr;
};

TEST_F(BookmarkPanelTest, ANameCutByThePanelShowsWholeOverItsItem)
{
    OpenBookmarks();
    ASSERT_GT(Panel->Count(), 0);
    const RECT item = Panel->ItemRect(0);
    // An aligned control gets its width from its parent, so alignment is switched off before the
    // widths are set.
    Panel->Align = alNone;
    // At 400 pixels the name fits and no window may appear; at 12 it is cut and the hint must
    // show.
    for (int width : {400, 12}) {
        SCOPED_TRACE(width);
        Panel->SetWidth(width);
        THintInfo info;
        // Points at the middle of the first row's height, so rounding at its edges does not
        // matter.
        info.CursorPos = POINT{2, (item.top + item.bottom) / 2};
        Panel->ItemHint(info);
        EXPECT_EQ(info.ReshowTimeout, 100);
        EXPECT_EQ(bool(info.OnHide), width == 12) << "a window shows only for a cut name";
        if (!info.OnHide)
            continue;
        // Over the item: 2 pixels left of the text, 1 up, the item's height plus 2.
        const POINT at = Panel->ClientToScreen(POINT{item.left + 1, item.top - 1});
        const TControl* hint = nullptr;
        for (int i = 0; i < Screen->FormCount() && !hint; ++i)
            if (auto* h = dynamic_cast<TLineHintWindow*>(Screen->Forms(i)); h && h->Visible())
                hint = h;
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->Left(), at.x);
        EXPECT_EQ(hint->Top(), at.y);
        EXPECT_EQ(hint->Height(), item.bottom - item.top + 2);
        // The callback is what takes the window down again.
        info.OnHide();
        EXPECT_FALSE(hint->Visible());
    }
}

TEST_F(BookmarkPanelTest, RenameProposalsAreChecked)
{
    OpenBookmarks();
    TField* abc = FindBookmark(*Doc, u"abc");
    ASSERT_TRUE(abc);
    struct Case {
        const char16_t* Name;
        bool Accepted;
        const char* Message;
    };
    // Names are compared without regard to case: "_picturebullets" hits the reserved name, while
    // "ABC" is accepted because it is the renamed bookmark's own name in other letters.
    const Case cases[] = {
        {u"", false, "This value cannot be blank."},
        {u"_picturebullets", false, "\"_PictureBullets\" is a reserved bookmark name. Please choose another name."},
        {u"1abc", false, "A bookmark name can contain only letters, digits, and underscores, and cannot begin with a digit."},
        {u"a bc", false, "A bookmark name can contain only letters, digits, and underscores, and cannot begin with a digit."},
        {u"ABC", true, nullptr},
        {u"fresh_1", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(c.Name));
        Asked.clear();
        EXPECT_EQ(CheckRenameBookmarkName(*Doc, abc, c.Name), c.Accepted);
        if (c.Message) {
            ASSERT_EQ(Asked.size(), 1u);
            EXPECT_EQ(Asked[0], c.Message);
        } else
            EXPECT_TRUE(Asked.empty()) << "no question";
    }
    // The name of another bookmark asks whether to delete it first.
    Asked.clear();
    // The answers are given in advance. No refuses the name and Yes accepts it, and the question
    // quotes the name as it was typed.
    Answers = {mrNo};
    EXPECT_FALSE(CheckRenameBookmarkName(*Doc, abc, u"MID"));
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0], "Bookmark \"MID\" already exists.\rWould you like to delete the existing bookmark \"MID\" first?");
    Answers = {mrYes};
    EXPECT_TRUE(CheckRenameBookmarkName(*Doc, abc, u"MID"));
}

TEST_F(BookmarkPanelTest, RenamingRepairsTheLinksWhenAsked)
{
    OpenBookmarks();
    // Yes agrees to repair the links that point to the old name.
    Answers = {mrYes};
    ASSERT_TRUE(RenameBookmark(*Doc, FindBookmark(*Doc, u"abc"), u"first"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"first", "mid", "zed"}));
    int links = 0;
    const TList& index = FieldIndexOf(*Doc);
    for (int i = 0; i < index.Count(); ++i)
        if (TField* f = index.Obj<TField>(i); f->Kind == mkField && f->FieldType == ftHyperlink) {
            std::u16string address, target;
            ParseHyperlinkInstruction(f->Text, address, target, nullptr);
            EXPECT_EQ(target, u"first");
            ++links;
        }
    // Without the count, the loop would pass even if it had met no hyperlink.
    EXPECT_EQ(links, 1);
    // The link repair is a step of its own on top of the rename, so one undo takes back the links
    // and leaves the bookmark step next.
    EXPECT_EQ(UndoStepName(Doc), u"format hyperlinks");
    ExecuteCommand(cmUndo);
    EXPECT_EQ(UndoStepName(Doc), u"format bookmarks");
}

TEST_F(BookmarkPanelTest, DeletingSeveralIsOneStepAndAllSelectsNothing)
{
    OpenBookmarks();
    // Both fields are looked up before the call, while the document is still unchanged.
    DeleteBookmarks(*Doc, {FindBookmark(*Doc, u"abc"), FindBookmark(*Doc, u"zed")});
    EXPECT_EQ(Names(), (std::vector<std::string>{"mid"}));
    EXPECT_EQ(UndoStepName(Doc), u"format bookmarks");
    ExecuteCommand(cmUndo);
    EXPECT_EQ(Names(), (std::vector<std::string>{"abc", "mid", "zed"})) << "one undo brings both back";
    ExecuteCommand(cmRedo);
    EXPECT_EQ(Names(), (std::vector<std::string>{"mid"})) << "one redo removes both";

    // Next counts rows as they were before deleting. With rows 0 and 2 marked and row 0 focused it
    // is 1, the row that stays; with rows 1 and 2 marked and row 1 focused it goes back to 0. If
    // no row is left it is -1.
    struct Case {
        std::vector<bool> Selected;
        int Focused, Next;
    };
    const Case cases[] = {
        {{true, false, true}, 0, 1}, {{false, true, true}, 1, 0}, {{true, true, true}, 0, -1}, {{false, true}, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemAfterDelete(c.Selected, c.Focused), c.Next);
}

TEST_F(BookmarkPanelTest, ThePanelListsTheBookmarksAndChoosesByTheCaret)
{
    OpenBookmarks();
    ASSERT_EQ(Panel->Count(), 3);
    EXPECT_EQ(Panel->ItemIndex(), 0) << "the caret before every bookmark: the first";
    // Paragraph 1, offset 2 lies inside "two", so the panel should choose "mid".
    MoveCaretTo(*Doc, TDocPos{1, 2, 0, 0}, 0);
    UpdateMainUINow();
    EXPECT_EQ(Panel->ItemIndex(), 1);
    EXPECT_TRUE(IsCommandEnabled(cmGoToBookmark));
    EXPECT_TRUE(Panel->TypeChar(u'z'));
    EXPECT_EQ(Panel->ItemIndex(), 2);

    // Deleting every bookmark leaves the placeholder, disabled.
    for (int i = 0; i < Panel->Count(); ++i)
        Panel->SetSelected(i, true);
    ASSERT_TRUE(ExecuteCommand(cmDeleteBookmark));
    EXPECT_TRUE(Names().empty());
    // The placeholder is an item too, so the count is 1 and not 0; code that counts bookmarks must
    // not rely on it.
    ASSERT_EQ(Panel->Count(), 1);
    EXPECT_EQ(Panel->Items()[0], u"<No bookmark in document>");
    EXPECT_FALSE(Panel->Enabled());
    EXPECT_FALSE(IsCommandEnabled(cmGoToBookmark));
}

// An update over unchanged bookmarks reloads nothing: the rows the user
// marked for Delete keep their marks.
TEST_F(BookmarkPanelTest, UpdatesOfAnUnchangedDocumentKeepTheMarkedRows)
{
    OpenBookmarks();
    ASSERT_EQ(Panel->Count(), 3);
    ASSERT_EQ(Panel->ItemIndex(), 0);
    // Row 0 is already selected as the chosen one, so this makes two marked rows.
    Panel->SetSelected(2, true);
    for (int i = 0; i < 3; ++i)
        UpdateMainUINow();
    EXPECT_TRUE(Panel->Selected(0));
    EXPECT_TRUE(Panel->Selected(2));
    EXPECT_EQ(Panel->SelectedBookmarks().size(), 2u);
}

// A reload after the names changed marks only the chosen row: a mark kept
// by its row would now stand on another bookmark, which Delete would remove.
TEST_F(BookmarkPanelTest, RenamedBookmarksReloadWithOnlyTheChosenRowMarked)
{
    // Set before the document is opened, so the panel sorts by name from its first load.
    zrv::test::TEditOptionScope byName(eoSortBookmarksByName, true);
    OpenBookmarks();
    // Puts the caret in "three", which makes "zed" in row 2 the chosen bookmark.
    MoveCaretTo(*Doc, TDocPos{2, 1, 0, 0}, 0);
    UpdateMainUINow();
    ASSERT_EQ(Panel->ItemIndex(), 2);
    TField* zed = FindBookmark(*Doc, u"zed");
    Panel->SetSelected(0, true);
    ASSERT_EQ(Panel->SelectedBookmarks(), (std::vector<TField*>{FindBookmark(*Doc, u"abc"), zed}));
    Answers = {mrNo};
    // The new name sorts after "mid", so row 0 changes from the marked bookmark to one the user
    // never touched.
    ASSERT_TRUE(RenameBookmark(*Doc, FindBookmark(*Doc, u"abc"), u"mma"));
    UpdateMainUINow();
    ASSERT_EQ(Panel->Items(), (std::vector<std::u16string>{u"mid", u"mma", u"zed"}));
    EXPECT_EQ(Panel->SelectedBookmarks(), std::vector<TField*>{zed}) << "\"mid\" was never marked";
}

// Pointing at a bookmark shows it in the document; leaving the panel, or
// the Selection tool's list, puts the document back.
TEST_F(BookmarkPanelTest, LeavingThePanelsEndsTheirPreview)
{
    OpenBookmarks();
    LiveOptions().View->Flags |= vfHoverPreviews;
    ASSERT_TRUE(GetActiveWindow()) << "previews need an active window";
    const RECT row = Panel->ItemRect(2);
    // The third row stands for "zed"; pointing at its middle starts the preview.
    Panel->Hover(POINT{row.left + 2, (row.top + row.bottom) / 2});
    ASSERT_TRUE(InTemporaryShow(*Doc));
    // Sends the leave message directly, as no real pointer moves in the test.
    Panel->Perform(WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(InTemporaryShow(*Doc));

    // Selects "one", saves that selection and adds "three" to it, which makes the two fragments
    // the Selection tool lists.
    SetSelection(*Doc, 0, 0, 0, 3, 0);
    SaveSelection(*Doc);
    SetSelection(*Doc, 2, 0, ssAddToSaved, 5, 2);
    ASSERT_EQ(SelectionOf(*Doc).Count(), 2);
    ShowControlBoardTool(ctSelection);
    UpdateMainUINow();
    // Switching to the tool must not itself disturb the selection.
    ASSERT_EQ(SelectionOf(*Doc).Count(), 2);
    auto* sel = dynamic_cast<TSelPanel*>(ToolPanel(ctSelection));
    ASSERT_TRUE(sel);
    ASSERT_EQ(sel->Texts.size(), 2u) << "an empty lock list locks nothing";
    EXPECT_FALSE(sel->Locked);
    EXPECT_EQ(zrv::platform::Utf16ToUtf8(sel->Title->Caption()), "Selected fragments (2):");
    const RECT second = sel->List->ItemRect(1);
    sel->HoverAt(POINT{second.left + 2, (second.top + second.bottom) / 2});
    ASSERT_TRUE(InTemporaryShow(*Doc));
    sel->List->Perform(WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(InTemporaryShow(*Doc));
    LiveOptions().View->Flags &= ~vfHoverPreviews;
}

// A long list keeps the chosen bookmark in view, and each document keeps
// its own top row when the panel shows another document meanwhile.
TEST_F(BookmarkPanelTest, EachDocumentKeepsItsTopRowAndTheChosenBookmarkInView)
{
    // Numbering from 100 keeps the names at three digits, m100 to m179 for 80, so they sort the
    // same by name as by position.
    auto marks = [](int n) {
        std::string s = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 ";
        for (int i = 0; i < n; ++i) {
            const std::string name = "m" + std::to_string(100 + i);
            s += "\\pard {\\*\\bkmkstart " + name + "}p{\\*\\bkmkend " + name + "}\\par ";
        }
        return s + "}";
    };
    ASSERT_TRUE(Open(Write("long.rtf", marks(80))));
    TDoc* first = GetActiveDoc();
    // With 75 bookmarks row 70 exists here as well, so a row carried over from the first document
    // would show up and not be cut off by a shorter list.
    ASSERT_TRUE(Open(Write("short.rtf", marks(75))));
    TDoc* second = GetActiveDoc();
    ActivateDocument(*first);
    // Each paragraph holds one bookmark, so paragraph 70 means row 70.
    MoveCaretTo(*first, TDocPos{70, 0, 0, 0}, 0);
    UpdateMainUINow();
    Settle();
    Panel = dynamic_cast<TBookmarkPanel*>(ToolPanel(ctBookmarks));
    ASSERT_TRUE(Panel);
    ASSERT_EQ(Panel->ItemIndex(), 70);
    const int rows = Panel->ClientHeight() / Panel->RowHeight();
    // If 60 or more rows fitted, the chosen row could be visible with little or no scrolling and
    // the test would prove little.
    ASSERT_LT(rows, 60) << "the list must scroll";
    const int top = Panel->TopIndex();
    EXPECT_LE(top, 70);
    // Together with the check above, row 70 lies between the top row and the last one that fits.
    EXPECT_GT(top + rows, 70);

    ActivateDocument(*second);
    UpdateMainUINow();
    Settle();
    // The caret is still at the start of this document, so the first row is chosen and nothing is
    // scrolled.
    EXPECT_EQ(Panel->ItemIndex(), 0);
    EXPECT_EQ(Panel->TopIndex(), 0);

    ActivateDocument(*first);
    UpdateMainUINow();
    Settle();
    EXPECT_EQ(Panel->ItemIndex(), 70);
    EXPECT_EQ(Panel->TopIndex(), top) << "the first document's own top row";
}

TEST_F(BookmarkPanelTest, TheDialogNeedsAnExistingName)
{
    OpenBookmarks();
    // The name is found regardless of case, and the edit shows it as the document spells it.
    TBookmarkForm form(*Doc, u"MID");
    EXPECT_EQ(form.NameEdt->Text(), u"mid");
    EXPECT_TRUE(form.Buttons()->OkButton->Enabled());
    form.NameEdt->SetText(u"nothing");
    Asked.clear();
    form.Buttons()->OkButton->Click();
    // mrNone keeps the dialog open after the message, so the user can correct the name.
    EXPECT_EQ(form.ModalResult, mrNone);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0], "The \"nothing\" bookmark could not be found in this document.");
    form.NameEdt->SetText(u"zed");
    form.Buttons()->OkButton->Click();
    EXPECT_EQ(form.ModalResult, mrOk);
    EXPECT_EQ(form.Result, u"zed");

    ASSERT_TRUE(Open(Write("none.rtf", PagesRtf(1))));
    // A document without bookmarks has nothing to choose, so OK is disabled from the start.
    TBookmarkForm empty(*GetActiveDoc(), u"");
    EXPECT_FALSE(empty.Buttons()->OkButton->Enabled());
}

} // namespace

namespace {

TEST_F(BookmarkPanelTest, SelectionRowsShowTheStartOfTheFirstParagraph)
{
    const std::string longText(150, 'x');
    ASSERT_TRUE(Open(Write("sel.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0 \\pard " + longText +
                                          "\\par \\pard second\\par \\pard third\\par }")));
    TDoc& doc = *GetActiveDoc();
    struct Case {
        TDocRange Range;
        std::u16string Text;
    };
    // The text is cut at 100 characters, so 150 give 100. It also ends with the first paragraph:
    // from offset 2 of "second" into "third" only "cond" remains, and from offset 140 of the long
    // paragraph only its last 10 characters.
    const Case cases[] = {
        {{{0, 0, 0, 0}, {0, 150, 0, 0}}, std::u16string(100, u'x')},
        {{{1, 2, 0, 0}, {2, 3, 0, 0}}, u"cond"},
        {{{0, 140, 0, 0}, {1, 2, 0, 0}}, std::u16string(10, u'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Range.Start.Offset);
        EXPECT_EQ(SelectionRowText(doc, c.Range), c.Text);
    }
}

} // namespace
