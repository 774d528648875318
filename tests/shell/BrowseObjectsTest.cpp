// The browse palette, the browse jumps, the full-list preview's placement
// and the selection-instances panel, on documents open in the offscreen
// main window.
#include <gtest/gtest.h>

#include "commands/Command.h"
#include "commands/CommandBar.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "foundation/HyperBox.h"
#include "foundation/Options.h"
#include "platform/GuiTesting.h"
#include "platform/ToolTip.h"
#include "platform/vcl/Hints.h"
#include "resources/CommandIds.h"
#include "services/find_clip/FindCommands.h"
#include "services/find_clip/FindPattern.h"
#include "shell/BrowseObjects.h"
#include "shell/DocForm.h"
#include "shell/FullListPreview.h"
#include "shell/HighlightLayers.h"
#include "shell/InstancesPanel.h"
#include "shell/MainUI.h"
#include "shell/StatusBar.h"
#include "tests/shell/ShellFixture.h"

namespace zrv::test {
namespace {

using zrv::platform::Utf16ToUtf8;

// Runs BrowsePalettePlacement on a 220 by 70 palette in a 1000 by 700 work area. The left edge is
// the button's right edge less the width, 917 - 220 = 697. For the button at 100 that gives 117 -
// 220 = -103, which is held at 0. The top moves up only when the palette would pass 695.
TEST(BrowsePalette, StaysFiveAboveTheWorkAreaBottomAndRightAlignedToTheButton)
{
    const RECT work{0, 0, 1000, 700};
    const SIZE size{220, 70};
    struct Case {
        RECT anchor;
        POINT expected;
    } cases[] = {
        {{900, 300, 917, 317}, {697, 300}}, // right edges flush, top at the button
        {{900, 660, 917, 677}, {697, 625}}, // near the bottom: 700 - 70 - 5
        {{100, 300, 117, 317}, {0, 300}},   // never left of the work area
    };
    for (const Case& c : cases) {
        const POINT p = BrowsePalettePlacement(c.anchor, size, work);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
    }
}

// A 300 by 200 picture with its frame takes 302 by 202. For the item at 100, 400 the bottom is 401
// and the top 401 - 202 = 199. At left 900 the picture would reach 1200, past 1000, so the frame
// ends at 899 and starts at 899 - 302 = 597. At top 50 it would start at -151, so it is held at 0
// and keeps its height, which makes it cover the item.
TEST(FullListPreview, OpensAboveTheItemAndOnTheOtherSideAtTheEdges)
{
    const RECT work{0, 0, 1000, 700};
    struct Case {
        int32_t left, top;
        SIZE size;
        RECT expected;
    } cases[] = {
        {100, 400, {300, 200}, {99, 199, 401, 401}},  // above the item, one pixel of frame around
        {900, 400, {300, 200}, {597, 199, 899, 401}}, // past the right edge: moved left by its width
        {100, 50, {300, 200}, {99, 0, 401, 202}},     // above the top: held at the work area's top
    };
    for (const Case& c : cases) {
        // Only the position is filled in; the other fields keep their defaults.
        TPreviewItem item;
        item.Left = c.left;
        item.Top = c.top;
        const RECT r = FullPreviewBounds(item, c.size, work);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

// Opens one document with two of each browsed thing except the hyperlink, which occurs once.
// Paragraphs 0 to 2 are the intro, Alpha and "One mark". Later ones are looked up by their text,
// so that the tests need not know how many paragraphs a table row takes.
class BrowseTest : public ShellTest {
protected:
    // The browse kind and the edit flags are saved before the first assertion that can leave SetUp
    // early, because TearDown runs even then and writes them back.
    void SetUp() override
    {
        ShellTest::SetUp();
        SavedTarget = GetCommandManager()->BrowseTarget;
        SavedFlags = LiveOptions().Edit->Flags;
        ASSERT_TRUE(Open(Write("browse.rtf",
                               "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}"
                               "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0 heading 1;}}\\f0\\fs24 "
                               "\\pard Intro text\\par "
                               "\\pard\\s1 Alpha\\par "
                               "\\pard One {\\*\\bkmkstart first}mark{\\*\\bkmkend first}\\par "
                               "\\trowd\\cellx2500\\cellx6000\\intbl A\\cell B\\cell\\row "
                               "\\pard Between {\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}{\\fldrslt site}}\\par "
                               "\\pard\\s1 Beta\\par "
                               "\\pard Two {\\*\\bkmkstart second}mark{\\*\\bkmkend second}\\par "
                               "\\trowd\\cellx2500\\cellx6000\\intbl C\\cell D\\cell\\row "
                               "\\pard End\\par }")));
        Doc = GetActiveDoc();
        ASSERT_NE(Doc, nullptr);
    }
    // Both values live outside the fixture, so a kind or flag left changed here would reach the
    // tests that run later.
    void TearDown() override
    {
        GetCommandManager()->BrowseTarget = SavedTarget;
        LiveOptions().Edit->Flags = SavedFlags;
        ShellTest::TearDown();
    }
    // Sets an empty selection and the caret to the same place, so that a command starts from one
    // point whichever of the two it reads.
    void Caret(int32_t par, int32_t offset)
    {
        SelectionOf(*Doc).SetSingleRange(par, offset, par, offset);
        Doc->Caret = TDocPos{par, offset, 0, 0};
    }
    // Gives the paragraph's text as UTF-8 without control characters, so that paragraph and cell
    // marks do not disturb comparisons with plain words.
    std::string ParText(int32_t par)
    {
        const std::string raw =
            Utf16ToUtf8(GetRangeText(Doc, TDocRange{{par, 0, 0, 0}, {par, Doc->GetParLength(par), 0, 0}}, 0));
        std::string s;
        // The cast matters where char is signed: bytes of a multi-byte UTF-8 character would be
        // negative there and be dropped along with the control characters.
        for (char c : raw)
            if (uint8_t(c) >= 32)
                s += c;
        return s;
    }
    // The paragraph the jump of a kind goes to from the caret, or -1.
    int32_t Jump(uint8_t kind, bool next)
    {
        TBrowseTarget t;
        // Only the paragraph of the target is given back, so a target in the caret's own paragraph
        // yields that same number. The caret itself is not moved, which lets a test ask for
        // several kinds from one position.
        return FindBrowseTarget(*Doc, kind, next, t) ? t.Range.Start.Par : -1;
    }
    uint8_t SavedTarget = 0;
    uint32_t SavedFlags = 0;
    TDoc* Doc = nullptr;
};

TEST_F(BrowseTest, HeadingsBookmarksAndTablesAreFoundBeforeAndAfterTheCaret)
{
    // Offset 1 is inside "One" and the first bookmark begins at offset 4, so the bookmark lies
    // ahead although it is in the caret's own paragraph. The paragraph also sits between the two
    // headings and before both tables.
    Caret(2, 1);
    struct Case {
        uint8_t kind;
        bool next;
        std::string text; // of the paragraph reached; empty: none
    } cases[] = {
        {bwHeading, true, "Beta"},      {bwHeading, false, "Alpha"},
        {bwBookmark, true, "One mark"}, {bwBookmark, false, ""}, // "first" starts after the caret
        {bwTable, true, "A"},           {bwTable, false, ""},
        {bwHyperlink, true, "Between"}, {bwHyperlink, false, ""},
        {bwField, true, ""}, // a hyperlink is not browsed as a field
    };
    for (const Case& c : cases) {
        // Packs the kind and the direction into one number for the failure message: an odd number
        // means forward, and half of it, rounded down, is the kind.
        SCOPED_TRACE(int(c.kind) * 2 + c.next);
        const int32_t par = Jump(c.kind, c.next);
        // The paragraph is cut to the length of the expected text, because the link's paragraph
        // goes on after "Between" and only its start is compared.
        EXPECT_EQ(par < 0 ? std::string() : ParText(par).substr(0, c.text.size()), c.text);
    }
    // A link is selected, and once selected it is passed over.
    TBrowseTarget link;
    ASSERT_TRUE(FindBrowseTarget(*Doc, bwHyperlink, true, link));
    EXPECT_TRUE(link.Select);
    EXPECT_FALSE(IsDocRangeEmpty(link.Range));
    SelectionOf(*Doc).SetSingleRange(link.Range.Start.Par, link.Range.Start.Offset, link.Range.End.Par,
                                     link.Range.End.Offset);
    // The caret goes to the end of the selected link, so the state is the one a finished jump
    // would leave. The document has a single hyperlink, so passing over it leaves nothing in
    // either direction.
    Doc->Caret = link.Range.End;
    EXPECT_EQ(Jump(bwHyperlink, true), -1);
    EXPECT_EQ(Jump(bwHyperlink, false), -1);
}

// Covers the two ways into browsing: the search called directly from inside the second table, then
// the commands, which take the kind from the command manager and move the caret.
TEST_F(BrowseTest, TheTableHoldingTheCaretIsPassedOverAndTheCommandsMoveTheCaret)
{
    // Stays -1 if no paragraph matches, and the assertion after the loop then stops the test
    // before the caret is set to an invalid paragraph.
    int32_t secondTable = -1;
    // rfind with position 0 can match only at the start, so this is a test for paragraphs that
    // begin with "C". That is the first cell of the second table.
    for (int32_t p = 0; p < Doc->ParCount(); ++p)
        if (ParText(p).rfind("C", 0) == 0)
            secondTable = p;
    ASSERT_GT(secondTable, 0);
    Caret(secondTable, 0);
    // The caret is in cell C, so going back must step out of its own table and reach the first
    // one, and going forward finds no table.
    const int32_t previous = Jump(bwTable, false);
    ASSERT_GE(previous, 0);
    EXPECT_EQ(ParText(previous).substr(0, 1), "A") << "the caret's own table is skipped";
    EXPECT_EQ(Jump(bwTable, true), -1);

    // The palette's command chooses the kind; Next goes there.
    ASSERT_TRUE(ExecuteCommand(cmBrowseHeading));
    // The kind is kept in the command manager, so Next and Previous below need no argument and go
    // on using headings until another kind is chosen.
    EXPECT_EQ(GetCommandManager()->BrowseTarget, bwHeading);
    // From the start of the document the three jumps go to Alpha, to Beta and back to Alpha, each
    // from where the one before left the caret.
    Caret(0, 0);
    ASSERT_TRUE(ExecuteCommand(cmBrowseNext));
    EXPECT_EQ(ParText(Doc->Caret.Par), "Alpha");
    ASSERT_TRUE(ExecuteCommand(cmBrowseNext));
    EXPECT_EQ(ParText(Doc->Caret.Par), "Beta");
    ASSERT_TRUE(ExecuteCommand(cmBrowsePrevious));
    EXPECT_EQ(ParText(Doc->Caret.Par), "Alpha");
    // Past the last heading the caret stays.
    Caret(Doc->ParCount() - 1, 0);
    // The command's result is not looked at, since what counts here is that the caret keeps its
    // paragraph.
    ExecuteCommand(cmBrowseNext);
    EXPECT_EQ(Doc->Caret.Par, Doc->ParCount() - 1);
}

// With the find kind, Next and Previous search for the text held by the find window. Each jump
// selects its match, so the test reads the selection and not only the caret.
TEST_F(BrowseTest, TheFindKindRepeatsTheLastSearchBothWays)
{
    // This is a reference to the live state and not a copy, so the search text set below is what
    // the commands see.
    TFindWindowState& w = FindWindowState();
    const std::u16string saved = w.FindText;
    const uint8_t flags = SearchOptions.Flags;
    w.FindText = u"mark";
    // The kind is set directly here, without a palette command; TearDown puts the earlier one
    // back.
    GetCommandManager()->BrowseTarget = bwFind;
    Caret(0, 0);
    ASSERT_TRUE(ExecuteCommand(cmBrowseNext));
    // Copied by value, because the later jumps change the selection and the way back is compared
    // with this first match.
    const TDocRange first = SelectionOf(*Doc).GetRange(0);
    EXPECT_EQ(ParText(first.Start.Par), "One mark");
    // The selection spans exactly the four letters of "mark".
    EXPECT_EQ(first.End.Offset - first.Start.Offset, 4);
    ASSERT_TRUE(ExecuteCommand(cmBrowseNext));
    const TDocRange second = SelectionOf(*Doc).GetRange(0);
    EXPECT_EQ(ParText(second.Start.Par), "Two mark");
    // Goes from the match in "Two mark" back to the one in "One mark". The backward direction must
    // not stay behind in the search options.
    ASSERT_TRUE(ExecuteCommand(cmBrowsePrevious));
    EXPECT_EQ(SelectionOf(*Doc).GetRange(0).Start.Par, first.Start.Par);
    EXPECT_EQ(SearchOptions.Flags, flags) << "the direction is the browse button's only";
    // TearDown restores the browse kind and the edit flags but not this text, so the test does it
    // itself.
    w.FindText = saved;
}

TEST_F(BrowseTest, TheNavigationButtonsHintTheirCommandsAndTheOtherPartsNothing)
{
    TDocScrollBar* bar = GetActiveDocForm()->VertScrollBar;
    ASSERT_TRUE(bar->ShowHint);
    // The part rectangles are read below, so the bar is laid out first.
    bar->Layout();
    struct Case {
        uint8_t part;
        int32_t command; // 0: no hint
    } cases[] = {
        {sbpPrevious, cmBrowsePrevious}, {sbpBrowse, cmSelectBrowseObject}, {sbpNext, cmBrowseNext},
        {sbpLineUp, 0},                  {sbpThumb, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.part));
        const RECT r = bar->Parts[c.part];
        // An empty rectangle has no middle to point at, so the test stops here if the part was
        // given no height.
        ASSERT_LT(r.top, r.bottom);
        THintInfo info;
        info.HintControl = bar;
        info.CursorPos = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // Starts as the whole bar. The handler has to narrow it to the part under the cursor,
        // which is checked at the end of the loop.
        info.CursorRect = bar->ClientRect();
        // A text that no command has, so that a part without a hint must really clear it; a
        // handler that left the text alone would fail.
        info.HintStr = u"stale";
        // The hint request goes straight to the bar with the record in LPARAM, so no mouse
        // movement or waiting is involved.
        bar->Perform(CM_HINTSHOW, 0, LPARAM(&info));
        // The expected text comes from the command manager, which keeps the test independent of
        // the wording of the command names.
        const std::u16string expected = c.command ? GetCommandManager()->GetCommandName(c.command) : u"";
        EXPECT_EQ(Utf16ToUtf8(info.HintStr), Utf16ToUtf8(expected));
        // Without this check a command with no name would pass, since an empty hint would equal an
        // empty name.
        if (c.command)
            EXPECT_FALSE(expected.empty());
        // Moving to another part asks again.
        EXPECT_EQ(info.CursorRect.top, r.top);
        EXPECT_EQ(info.CursorRect.bottom, r.bottom);
    }
}

// The navigation buttons' hints come after a pause of their own, well
// before the usual one.
TEST_F(BrowseTest, TheNavigationButtonHintsComeAfterTheirOwnPause)
{
    // The times are shared by the whole program, so a copy is kept and written back before the
    // final check.
    const THintTimes saved = HintTimes();
    // A minute each is far longer than the three seconds waited below, so a hint that appears in
    // that time can only come from the buttons' own pause.
    HintTimes() = THintTimes{60000, 60000, 60000};
    TDocScrollBar* bar = GetActiveDocForm()->VertScrollBar;
    ASSERT_TRUE(bar->Visible());
    bar->Layout();
    const RECT r = bar->Parts[sbpNext];
    ASSERT_LT(r.top, r.bottom);
    // Drops any hint that is already waiting or shown, so that the one found below belongs to this
    // mouse move.
    CancelHint();
    zrv::platform::testing::SendMouse(bar->Handle(), zrv::platform::testing::MouseAction::Move,
                                      (r.left + r.right) / 2, (r.top + r.bottom) / 2, 0);
    const std::u16string expected = GetCommandManager()->GetCommandName(cmBrowseNext);
    bool shown = false;
    // Up to 150 rounds of 20 milliseconds, 3000 in all, and the loop ends as soon as the tip shows
    // the expected name.
    for (int waited = 0; waited < 3000 && !shown; waited += 20) {
        zrv::platform::testing::Pump(20);
        shown = ShownToolTipText() == expected;
    }
    CancelHint();
    HintTimes() = saved;
    EXPECT_TRUE(shown) << Utf16ToUtf8(expected);
}

// Follows the palette through one use: the command opens it and holds the anchor button down, and
// choosing a kind stores the kind, hides the palette and lets the button go.
TEST_F(BrowseTest, ThePaletteOpensWithTheKindsAndHidesWhenOneIsChosen)
{
    ASSERT_TRUE(ExecuteCommand(cmSelectBrowseObject));
    // The pointer is kept to the end of the test, where a second opening must return the same
    // palette.
    TFloatingToolbar* palette = BrowsePalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->Shown());
    EXPECT_EQ(Utf16ToUtf8(palette->Caption()), "Select object");
    EXPECT_EQ(palette->HelpTopic(), 37900);
    EXPECT_TRUE(zrv::platform::testing::HasTitleFrame(palette->Handle())) << "shown with its title bar";
    EXPECT_TRUE(zrv::platform::testing::TakesNoFocus(palette->Handle()));
    EXPECT_TRUE(GetActiveDocForm()->VertScrollBar->BrowseHeld()) << "the anchor button shows pressed";
    EXPECT_EQ(palette->Bar->Buttons().size(), 13u);
    EXPECT_NE(palette->Bar->FindCommandControl(cmBrowseOverlongSentence), nullptr);
    ASSERT_TRUE(ExecuteCommand(cmBrowseTable));
    EXPECT_EQ(GetCommandManager()->BrowseTarget, bwTable);
    EXPECT_FALSE(palette->Shown());
    EXPECT_FALSE(GetActiveDocForm()->VertScrollBar->BrowseHeld());
    // Made once.
    ExecuteCommand(cmSelectBrowseObject);
    EXPECT_EQ(BrowsePalette(), palette);
}

// ---- the selection-instances panel ----

class InstancesPanelTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        SavedFlags = LiveOptions().Edit->Flags;
        ASSERT_TRUE(Open(Write("instances.rtf", PagesRtf(3, "Word"))));
        Doc = GetActiveDoc();
        ASSERT_NE(Doc, nullptr);
        // Selects four characters, the length of "Word", as the text whose instances the panel
        // counts.
        SelectionOf(*Doc).SetSingleRange(0, 0, 0, 4);
    }
    // One of the tests turns on eoEnterSelectsInstances, so the edit flags are put back here.
    void TearDown() override
    {
        LiveOptions().Edit->Flags = SavedFlags;
        ShellTest::TearDown();
    }
    // The search state as the idle search leaves it.
    void State(int32_t position, int32_t found, int32_t counter)
    {
        THighlightState& s = HighlightStateOf(*Doc);
        s.Occurrences.Reset();
        // The first range replaces the contents and the later ones are appended at the end, which
        // keeps them in paragraph order. With found = 3 the ranges are offsets 0 to 4 of
        // paragraphs 0, 1 and 2.
        for (int32_t i = 0; i < found; ++i) {
            const TDocRange r{{i, 0, 0, 0}, {i, 4, 0, 0}};
            if (i == 0)
                s.Occurrences.SetSingleRange(0, 0, 0, 4);
            else
                s.Occurrences.InsertRange(s.Occurrences.Count(), r);
        }
        // In these tests -2 stands for a finished search, -1 for one that is off and 5 for one
        // still under way.
        s.OccurrenceState = position;
        s.ProgressCount = counter;
    }
    uint32_t SavedFlags = 0;
    TDoc* Doc = nullptr;
};

TEST_F(InstancesPanelTest, TextsFollowTheSearchState)
{
    // The literals are broken before each digit on purpose: a hexadecimal escape takes in every
    // hexadecimal digit that follows, so "\x02" written together with "2" would become the single
    // character 0x22.
    const std::u16string links = u"  \x01\x02" u"2\x03[\f\u2026\f]\x01 \x01\x02" u"3\x03[\f?\f]\x01 \x01\x02" u"4\x03[\fX\f]\x01";
    // With the search under way, counter 2 gives no text and counter 3 gives one. One instance
    // found takes the singular form while scanning but no panel once the search has finished. The
    // last row checks the thousands separator.
    struct Case {
        int32_t position, found, counter;
        std::u16string text; // without the three links; empty: no panel
    } cases[] = {
        {-2, 3, 0, u"The document contains \x01\x02" u"1\x03\f3\f instances\x01 of the selected text."},
        {-2, 1, 0, u""},   // one found: nothing to offer
        {-1, 3, 0, u""},   // off
        {5, 2, 2, u""},    // scanning, too early to show
        {5, 2, 3, u"The document contains \f2\x0E" u"8421504\x0E ...  \x0E\x0E\f instances of the selected text."},
        {5, 1, 4, u"The document contains \x01\x02" u"1\x03\f1\f instance\x01 of the selected text."},
        {-2, 1234, 0, u"The document contains \x01\x02" u"1\x03\f1,234\f instances\x01 of the selected text."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        State(c.position, c.found, c.counter);
        // The links are added only to a text that is there, because without a panel the result
        // must be entirely empty.
        EXPECT_EQ(InstancesPanelText(*Doc), c.text.empty() ? c.text : c.text + links);
    }
    // No panel while the find panel highlights the document.
    State(-2, 3, 0);
    THighlightState& s = HighlightStateOf(*Doc);
    s.FindFragments.SetSingleRange(1, 0, 1, 4);
    s.FindHighlight = true;
    EXPECT_EQ(InstancesPanelText(*Doc), u"");
    // Only the flag is cleared and the found fragments stay, so it is the flag that brings the
    // panel's text back.
    s.FindHighlight = false;
    EXPECT_NE(InstancesPanelText(*Doc), u"");
}

TEST_F(InstancesPanelTest, ThePanelShowsInTheBarAndItsLinksSelectAndClose)
{
    State(-2, 3, 0);
    // Carries the new search state over to the status bar at once; the panel is looked at only
    // after such an update.
    UpdateMainUINow();
    TContextPanel* panel = StatusContextPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->Visible());
    TStatusBar* bar = GetStatusBar();
    EXPECT_EQ(panel->Height(), bar->ClientHeight());
    EXPECT_GE(panel->Left(), 0);
    EXPECT_LE(panel->Left() + panel->Width(), bar->ClientWidth());
    EXPECT_EQ(panel->Box->LineCount(), 1) << "the box grows until the text fits on one line";
    EXPECT_EQ(Utf16ToUtf8(InstancesLinkHint(ilOptions)), "Options");
    // With Enter set to select the instances, the hint of the count link must mention the key.
    LiveOptions().Edit->Flags |= eoEnterSelectsInstances;
    EXPECT_NE(InstancesLinkHint(ilCount).find(u"press the Enter key"), std::u16string::npos);

    // Calls the link's action directly, without a mouse click on the box.
    InstancesLinkClick(ilCount, POINT{0, 0});
    EXPECT_EQ(SelectionOf(*Doc).Count(), 3) << "every instance is selected";
    EXPECT_EQ(HighlightStateOf(*Doc).OccurrenceState, -1) << "and the search ends";
    UpdateMainUINow();
    EXPECT_FALSE(panel->Visible());

    // Selecting the instances ended the search, so the selection and the finished state are set up
    // again before the close link is tried.
    SelectionOf(*Doc).SetSingleRange(0, 0, 0, 4);
    State(-2, 3, 0);
    UpdateMainUINow();
    EXPECT_TRUE(panel->Visible());
    InstancesLinkClick(ilClose, POINT{0, 0});
    EXPECT_EQ(HighlightStateOf(*Doc).OccurrenceState, -1);
    EXPECT_EQ(SelectionOf(*Doc).Count(), 1) << "closing selects nothing";
    UpdateMainUINow();
    EXPECT_FALSE(panel->Visible());
}

// An update that leaves the text as it was keeps the link under the mouse
// hot, so the hint waited for over it can come.
TEST_F(InstancesPanelTest, AnUnchangedPanelKeepsItsHotLink)
{
    State(-2, 3, 0);
    UpdateMainUINow();
    TContextPanel* panel = StatusContextPanel();
    ASSERT_NE(panel, nullptr);
    THyperBox* box = panel->Box;
    const THyperBoxLine& line = box->Lines(0);
    // Starts at the line's left edge and adds up character widths until the first character inside
    // a link, so that x ends as that link's left edge.
    int x = box->LineStartX(line);
    int k = 0;
    while (k < line.Length && !box->LinkContaining(line.Start + k))
        x += line.Widths[size_t(k++)];
    const int y = box->TopMargin + box->GetLineHeight() / 2;
    // Two pixels further right puts the mouse inside the link's first character and not on its
    // border.
    box->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(x + 2, y));
    ASSERT_NE(box->HotLink(), nullptr);
    // Fits the panel again with the search state unchanged, which is the step that must leave the
    // hot link alone.
    FitStatusContextPanel();
    EXPECT_NE(box->HotLink(), nullptr);
    // Tells the box that the mouse has gone, so the hover does not outlast the test.
    box->Perform(WM_MOUSELEAVE, 0, 0);
}

TEST_F(InstancesPanelTest, ThePanelTakesTheFreeMiddleAndWidensOverTheRightGroupFirst)
{
    UpdateMainUINow();
    TStatusBar* bar = GetStatusBar();
    // These starting values stand for the bar's own edges, so a group with no panel shown leaves
    // the free space open to that edge.
    int32_t leftEnd = 0, rightStart = bar->ClientWidth();
    for (int i = 0; i < StatusPanelCount; ++i)
        if (bar->PanelShown(i)) {
            // Panels numbered below spDraftView make up the left group and the others the right
            // group. The gap runs from the rightmost edge of the one to the leftmost edge of the
            // other.
            if (i < spDraftView)
                leftEnd = std::max<int32_t>(leftEnd, bar->PanelRect(i).right);
            else
                rightStart = std::min<int32_t>(rightStart, bar->PanelRect(i).left);
        }
    ASSERT_LT(leftEnd, rightStart);
    // A panel that needs one pixel still gets the whole gap. If the gap ran from 300 to 500, the
    // span would be 300 to 500.
    TContextPanelSpan span = PlaceContextPanel(*bar, 1);
    EXPECT_EQ(span.Left, leftEnd);
    EXPECT_EQ(span.Right, rightStart);
    // One pixel more than the gap holds; with a gap from 300 to 500 that is 201, and the span
    // keeps 300 on the left and passes 500 on the right.
    span = PlaceContextPanel(*bar, rightStart - leftEnd + 1);
    EXPECT_EQ(span.Left, leftEnd) << "the left group stays uncovered while the right one gives room";
    EXPECT_GT(span.Right, rightStart);
    // A width that even the whole bar cannot hold is cut to the bar, from 0 to its client width,
    // with both groups covered.
    span = PlaceContextPanel(*bar, bar->ClientWidth() + 10);
    EXPECT_EQ(span.Left, 0);
    EXPECT_EQ(span.Right, bar->ClientWidth());
}

} // namespace
} // namespace zrv::test
