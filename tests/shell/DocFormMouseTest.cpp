/*
 * Drives the editor's document window with simulated mouse, key and drag-and-drop input and checks
 * what follows: hit tests, selections, cursors, menus, hints, scrolling, and edits to text, tables
 * and shapes. A typical test opens a small RTF file, turns a document position into a client point
 * through the laid-out caret or box, sends events there, lets them run with Pump or Settle, and
 * reads the document or form back. Edits are judged by how many undo steps they leave. Hooks,
 * options, key states and tool modes are shared between tests, so a test that changes one has to
 * put it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "commands/Command.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "editing/Bookmarks.h"
#include "layout/ParLines.h"
#include "shell/ShellHooks.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Paste.h"
#include "formats/native/DocIO.h"
#include "foundation/Memory.h"
#include "editing/Hooks.h"
#include "layout/Box.h"
#include "layout/Caret.h"
#include "layout/ShapeLayout.h"
#include "document/Shapes.h"
#include "layout/PaintDocView.h"
#include "layout/Pages.h"
#include "layout/ViewState.h"
#include "document/Tables.h"
#include "layout/Paginate.h"
#include "layout/ScrollSelected.h"
#include "foundation/Folders.h"
#include "platform/Cursor.h"
#include "platform/GuiTesting.h"
#include "platform/Input.h"
#include "platform/Timer.h"
#include "shell/DocFormDrag.h"
#include "shell/DocFormHint.h"
#include "platform/DropTarget.h"
#include "services/find_clip/Clipboard.h"
#include "services/find_clip/Hooks.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "layout/Line.h"
#include "layout/PaintBox.h"
#include "shell/DocFormMouse.h"
#include "shell/DocFormMouseInternal.h"
#include "platform/vcl/Menus.h"
#include "resources/CommandIds.h"
#include "shell/Main.h"
#include "shell/StatusBar.h"
#include "tests/shell/ShellFixture.h"

namespace {

using namespace zrv::test;
using zrv::platform::testing::MouseAction;
using zrv::platform::testing::Pump;
using zrv::platform::testing::SendMouse;

// Six paragraphs, numbered 0 to 5 in the tests. Many tests count characters in them, so a changed
// word shifts expected offsets: in paragraph 2 the bookmark begins after "Third one ", which is
// offset 10, and the link in paragraph 3 must land there. Paragraph 4 supplies a list label, and
// paragraph 5 is long enough to wrap onto at least three lines for the block selection.
const char* const ThreeParagraphs =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 "
    "\\pard Alpha beta gamma. Delta epsilon zeta.\\par "
    "\\pard Second paragraph here.\\par "
    "\\pard Third one {\\*\\bkmkstart target}goes{\\*\\bkmkend target} here.\\par "
    "\\pard A {\\field{\\*\\fldinst HYPERLINK \\\\l \"target\"}{\\fldrslt jump}} link.\\par "
    "\\pard{\\*\\pn\\pnlvlblt\\pnf0{\\pntxtb -}}\\fi-360\\li720 Bulleted item.\\par "
    "\\pard Long line one long line one long line one long line one long line one long line one long line one "
    "long line one long line one long line one long line one long line one long line one long line one "
    "long line one long line one long line one long line one long line one long line one long line one "
    "long line one long line one long line one long line one long line one long line one long line one "
    "long line one long line one long line one long line one long line one long line one long line one "
    "long line one long line one long line one long line one long line one long line one long line one.\\par }";

// Fixture for tests on running text. Doc and Form point at the document opened in SetUp; a test
// that opens another file has to work with its own pointers, because At, Hit, Click and Drag go on
// addressing the first window.
class DocFormMouseTest : public ShellTest {
protected:
    // Editing is installed and the input state reset before the document opens, so the window
    // starts without keys set by an earlier test. A failed ASSERT here keeps googletest from
    // running the test body, so the bodies may use Doc and Form without checking them.
    void SetUp() override
    {
        ShellTest::SetUp();
        InstallEditing();
        zrv::platform::ResetInputState();
        ASSERT_TRUE(Open(Write("mouse.rtf", ThreeParagraphs)));
        Doc = GetActiveDoc();
        ASSERT_NE(Doc, nullptr);
        Form = FormOf(Doc);
        ASSERT_NE(Form, nullptr);
        Settle();
    }

    // The client point of a character boundary, halfway down its line.
    POINT At(int32_t par, int32_t offset, int dx = 0)
    {
        // The position carries just a paragraph and an offset; LocatePosition completes it before
        // the caret rectangle is asked for. That rectangle is in view pixels and DocToClient turns
        // it into window pixels, so dx is added last and counts client pixels: At(1, 0, -20) is 20
        // pixels left of the second paragraph. A point taken before scrolling or a layout change
        // is stale.
        TDocPos pos{par, offset, 0, 0};
        LocatePosition(*Doc, pos, false);
        TIntRect r{};
        EXPECT_TRUE(GetCaretPixelRect(*Doc, pos, r)) << par << ":" << offset;
        const POINT p = Form->DocToClient(POINT{r.Left, (r.Top + r.Bottom) / 2});
        return POINT{p.x + dx, p.y};
    }

    // Calls the form's hit test directly and sends no mouse event, so a test can look at a point
    // before or between the events it sends there.
    TDocHitInfo Hit(POINT p)
    {
        TDocHitInfo h;
        Form->HitTest(p.x, p.y, h, 0);
        return h;
    }

    // The double-click time has passed: the next press is no triple click.
    void Later() { Form->DoubleClickTick = 0; }

    // Press and release go out together before the queue is pumped. A click soon after a double
    // click counts as its third press and selects the paragraph, so call Later first where a plain
    // click is meant. Modifier keys travel in the message's key flags, as with MK_CONTROL.
    void Click(POINT p, WPARAM keys = 0)
    {
        SendMouse(Form->Handle(), MouseAction::Press, p.x, p.y, VK_LBUTTON, keys);
        SendMouse(Form->Handle(), MouseAction::Release, p.x, p.y, VK_LBUTTON, keys);
        Pump();
    }

    // Follows the order in which Windows reports a double click: press, release, double click,
    // release. Afterwards the form still has the time of the double click, and the triple-click
    // tests build on that by sending one more press straight away.
    void DoubleClick(POINT p)
    {
        SendMouse(Form->Handle(), MouseAction::Press, p.x, p.y, VK_LBUTTON);
        SendMouse(Form->Handle(), MouseAction::Release, p.x, p.y, VK_LBUTTON);
        SendMouse(Form->Handle(), MouseAction::DoubleClick, p.x, p.y, VK_LBUTTON);
        SendMouse(Form->Handle(), MouseAction::Release, p.x, p.y, VK_LBUTTON);
        Pump();
    }

    // A move to the midpoint comes before the move to the end, so the drag is seen under way
    // before it arrives. Starting inside an existing selection drags that text instead of
    // selecting anew.
    void Drag(POINT from, POINT to, WPARAM keys = 0)
    {
        SendMouse(Form->Handle(), MouseAction::Press, from.x, from.y, VK_LBUTTON, keys);
        SendMouse(Form->Handle(), MouseAction::Move, (from.x + to.x) / 2, (from.y + to.y) / 2, 0, keys);
        SendMouse(Form->Handle(), MouseAction::Move, to.x, to.y, 0, keys);
        SendMouse(Form->Handle(), MouseAction::Release, to.x, to.y, VK_LBUTTON, keys);
        Pump();
    }

    // Ranges are joined with "|", so a selection in several pieces cannot pass for one continuous
    // piece. Without a selection the result is the empty string.
    std::u16string Selected()
    {
        if (!HasSelection(*Doc))
            return u"";
        std::u16string s;
        const TCompoundFragment& f = SelectionOf(*Doc);
        for (int i = 0; i < f.Count(); ++i)
            s += (i ? u"|" : u"") + GetMultiParText(Doc, f.GetRange(i), ptControlsAsSpaces);
        return s;
    }

    // Drags reach the clipboard manager, with drag and drop on for the test.
    void DragAndDropOn()
    {
        // The clipboard manager has to be there before a text drag can reach it. The edit flags
        // are saved before bit 0x1 is set, and TearDown writes them back. Call this once per test:
        // a second call would save the flags with the bit already on.
        InstallFindClip();
        CreateClipboardManager();
        TEditOptions* edit = LiveOptions().Edit;
        ASSERT_NE(edit, nullptr);
        EditFlags = edit->Flags;
        edit->Flags |= 0x1;
    }
    // The flags go back before the base class takes the shell down. EditFlags has a value only if
    // DragAndDropOn got as far as saving it, so the other tests leave the options alone.
    void TearDown() override
    {
        if (EditFlags)
            LiveOptions().Edit->Flags = *EditFlags;
        ShellTest::TearDown();
    }

    // Empty means there is nothing to restore. An optional keeps that apart from saved flags that
    // happen to be 0.
    std::optional<uint32_t> EditFlags;
    TDoc* Doc = nullptr;
    TDocForm* Form = nullptr;
};

// The menus the right button shows, captured.
struct TMenuCapture {
    // Static so that the hook's lambda can write to it without capturing anything. All
    // TMenuCapture objects therefore share one list, and the constructor empties it.
    static inline std::vector<std::string> Shown;
    // The hook that was in place before, put back by the destructor.
    decltype(ShellUnitHooks().ShowContextMenu) Saved;
    TMenuCapture()
    {
        // The list is emptied before the hook is swapped, so menus from an earlier capture cannot
        // satisfy a later check. From here until the object is destroyed a menu request is
        // recorded as a list of section names, and its screen position is dropped.
        Shown.clear();
        Saved = ShellUnitHooks().ShowContextMenu;
        ShellUnitHooks().ShowContextMenu = [](const std::vector<std::string>& menus, int, int) { Shown = menus; };
    }
    // Restoring in the destructor also covers a test that returns early from a failed ASSERT.
    ~TMenuCapture() { ShellUnitHooks().ShowContextMenu = Saved; }
    // Needs a live TMenuCapture object, whose hook fills Shown while the press and release are
    // being handled.
    static void RightClick(HWND h, POINT p)
    {
        SendMouse(h, MouseAction::Press, p.x, p.y, VK_RBUTTON);
        SendMouse(h, MouseAction::Release, p.x, p.y, VK_RBUTTON);
        Pump();
    }
};

// Lets the checks compare with plain narrow literals and print readable text when they fail.
std::string U8(const std::u16string& s)
{
    return zrv::platform::Utf16ToUtf8(s);
}

TEST_F(DocFormMouseTest, HitTestFindsPositionsAndZones)
{
    // Boundaries of "Alpha": a point nearer the right boundary takes it,
    // exactly midway too.
    const POINT b1 = At(0, 1), b2 = At(0, 2);
    // With an even width the sum halves exactly and mid is the true middle; with an odd width it
    // falls half a pixel short. For boundaries at 100 and 108 mid is 104, a tie. For 100 and 107
    // it is 103, still nearer the left one, so the case named "the middle" uses mid + 1 = 104
    // there.
    const int mid = (b1.x + b2.x) / 2;
    // Keeps the sample points apart: with a width of at least 4, mid - 1 still lies to the right
    // of the first boundary.
    ASSERT_GT(b2.x - b1.x, 3);
    struct Case {
        const char* name;
        POINT p;
        int32_t par, offset;
    };
    const Case cases[] = {
        {"on a boundary", b1, 0, 1},
        {"left of the middle", POINT{mid - 1, b1.y}, 0, 1},
        {"the middle", POINT{(b2.x - b1.x) % 2 == 0 ? mid : mid + 1, b1.y}, 0, 2},
        {"second paragraph", At(1, 3), 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TDocHitInfo h = Hit(c.p);
        EXPECT_EQ(h.Pos.Par, c.par);
        EXPECT_EQ(h.Pos.Offset, c.offset);
        EXPECT_EQ(h.Pos.PageIndex, 0);
        EXPECT_TRUE(h.InLineHeight);
        EXPECT_FALSE(h.InSelectionBar);
    }
    // The character under the point and the one whose cell holds x.
    const TDocHitInfo inside = Hit(POINT{b1.x + 1, b1.y});
    // One pixel past boundary 1 the point lies on the character that starts there, the "l" of
    // "Alpha". Pos may round to the nearer boundary, while ObjectPos and CharPos name the
    // character itself.
    EXPECT_EQ(inside.ObjectPos.Offset, 1);
    EXPECT_EQ(inside.CharPos.Offset, 1);
}

// Pins both thresholds from either side. Beside plain text 8 pixels left of the first character is
// still text and 9 is the selection bar; beside a list label the same change comes between 4 and
// 5.
TEST_F(DocFormMouseTest, SelectionBarNeedsMoreThanEightPixelsOrFourBesideALabel)
{
    const POINT plain = At(1, 0);
    // Paragraph 4 carries the bullet, so its offset 0 is the start of the text, to the right of
    // the label.
    const POINT bullet = At(4, 0);
    struct Case {
        const char* name;
        POINT p;
        bool bar;
    };
    const Case cases[] = {
        {"plain 8", POINT{plain.x - 8, plain.y}, false}, {"plain 9", POINT{plain.x - 9, plain.y}, true},
        {"plain 30", POINT{plain.x - 30, plain.y}, true}, {"label 4", POINT{bullet.x - 4, bullet.y}, false},
        {"label 5", POINT{bullet.x - 5, bullet.y}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TDocHitInfo h = Hit(c.p);
        // Even in the bar the hit has a position: the line's first offset. Selecting a line from
        // the bar starts from it.
        ASSERT_TRUE(h.HasPos());
        EXPECT_EQ(h.InSelectionBar, c.bar);
        EXPECT_FALSE(h.InLineWidth);
        EXPECT_EQ(h.Pos.Offset, 0);
    }
}

TEST_F(DocFormMouseTest, PageGapAndPointsOffThePages)
{
    // The page tests need their own document and form, since the fixture's Doc and Form still
    // belong to the first file. PagesRtf(2) supplies a document of at least two pages.
    Write("two.rtf", PagesRtf(2));
    ASSERT_TRUE(Open(Home + "/two.rtf"));
    TDoc* doc = GetActiveDoc();
    TDocForm* form = FormOf(doc);
    // Pages must exist and be arranged before their rectangles can be asked for; GetPageRect is
    // read several times below.
    PaginateAll(*doc);
    ArrangePages(*doc);
    ASSERT_GE(PageCount(*doc), 2);
    // Brings the top of the second page into the window, 100 pixels below the scroll position, so
    // that points just above and just below that edge are both visible.
    ScrollToY(*doc, GetPageRect(*doc, 1).Top - 100);
    const TIntRect page2 = GetPageRect(*doc, 1);
    // Three pixels above the second page's top lies in the gap between the pages, and one pixel
    // below the top is already on the page.
    const POINT gap = form->DocToClient(POINT{(page2.Left + page2.Right) / 2, page2.Top - 3});
    TDocHitInfo h;
    form->HitTest(gap.x, gap.y, h, 0);
    EXPECT_TRUE(h.InPageGap);
    EXPECT_FALSE(h.HasPos());
    EXPECT_EQ(h.Box, nullptr);
    const POINT on = form->DocToClient(POINT{(page2.Left + page2.Right) / 2, page2.Top + 1});
    // The same h is passed again, so this also checks that the hit test clears the gap flag set by
    // the call before.
    form->HitTest(on.x, on.y, h, 0);
    EXPECT_FALSE(h.InPageGap);
    EXPECT_EQ(h.Pos.PageIndex, 1);
    // Beside the page, in the grey: no page at all.
    const POINT beside = form->DocToClient(POINT{page2.Left - 3, page2.Top + 100});
    form->HitTest(beside.x, beside.y, h, 0);
    EXPECT_FALSE(h.HasPos());
    // A page index of -1 together with no position means that the point is on no page, which
    // differs from the gap, where InPageGap is set.
    EXPECT_EQ(h.Pos.PageIndex, -1);
}

TEST_F(DocFormMouseTest, ClicksPlaceTheCaretAndSelectWordsParagraphsAndLines)
{
    // The first click sets the caret without selecting. The double click that follows at the same
    // point takes the whole word around it.
    Click(At(0, 8));
    EXPECT_FALSE(HasSelection(*Doc));
    EXPECT_EQ(Doc->Caret.Par, 0);
    EXPECT_EQ(Doc->Caret.Offset, 8);

    DoubleClick(At(0, 8));
    EXPECT_EQ(U8(Selected()), "beta");

    // A third press within the double-click time: the paragraph.
    const POINT p = At(1, 4);
    // A double click followed at once by one more press and release makes the triple click. No
    // Later may stand between them, or the press would count as a single one.
    DoubleClick(p);
    SendMouse(Form->Handle(), MouseAction::Press, p.x, p.y, VK_LBUTTON);
    SendMouse(Form->Handle(), MouseAction::Release, p.x, p.y, VK_LBUTTON);
    Pump();
    // rfind(text, 0) == 0 asks whether the selection begins with the text, so what the selection
    // holds after the sentence, such as a paragraph mark, does not matter.
    EXPECT_EQ(U8(Selected()).rfind("Second paragraph here.", 0), 0u) << U8(Selected());

    // Press, no move, release inside the selection: it collapses there.
    Later();
    Click(At(1, 3));
    EXPECT_FALSE(HasSelection(*Doc));
    EXPECT_EQ(Doc->Caret.Offset, 3);

    // The selection bar: one click a line, a double click the paragraph.
    const POINT bar = At(1, 0, -20);
    // The point is 20 pixels left of the text, past the 8 pixel limit and so in the selection bar.
    // The paragraph fits on one line, so selecting the line gives the whole paragraph text.
    Click(bar);
    EXPECT_EQ(U8(Selected()).rfind("Second paragraph here.", 0), 0u);
    Click(At(0, 0));
    DoubleClick(At(0, 0, -20));
    // Forgets the double click, so that the clicks below are not taken for its third press.
    Later();
    EXPECT_EQ(U8(Selected()).rfind("Alpha beta gamma. Delta epsilon zeta.", 0), 0u);
    // Ctrl+click outside the selection: the sentence.
    Click(At(1, 0));
    // "Alpha beta gamma. " is 18 characters long, so offset 22 lies in "Delta" and the sentence
    // runs from 18 to the end of the paragraph. The plain click before it leaves no selection,
    // which puts this point outside one.
    Click(At(0, 22), MK_CONTROL);
    EXPECT_EQ(U8(Selected()), "Delta epsilon zeta.");
}

// The third press lands where the first two did, whichever side of the
// double-clicked word's edge it hits: the paragraph.
TEST_F(DocFormMouseTest, ATripleClickAtAWordsEdgeSelectsTheParagraph)
{
    // Offset 6 ends "Second" and offset 5 ends "Alpha"; the last case hits inside the word for
    // comparison. The points lie one pixel before the boundary, where the nearest position can be
    // the very end of the word that the double click has just selected.
    const struct {
        int32_t par, offset;
        const char* starts;
    } cases[] = {{1, 6, "Second paragraph here."}, {0, 5, "Alpha beta gamma."}, {1, 5, "Second paragraph here."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        // The click time is cleared before both the click and the double click: without it the
        // first click would join the triple click of the round before, and the double click would
        // begin as part of a longer series.
        Later();
        Click(At(2, 0));
        Later();
        const POINT p = At(c.par, c.offset, -1); // just before the boundary, as a user hits the word's last letter
        DoubleClick(p);
        SendMouse(Form->Handle(), MouseAction::Press, p.x, p.y, VK_LBUTTON);
        SendMouse(Form->Handle(), MouseAction::Release, p.x, p.y, VK_LBUTTON);
        Pump();
        EXPECT_EQ(U8(Selected()).rfind(c.starts, 0), 0u) << U8(Selected());
    }
    Later();
}

TEST_F(DocFormMouseTest, DragsAndShiftClicksExtendFromTheAnchor)
{
    // "Second" fills offsets 0 to 6, so the drag covers exactly the word and the caret ends at its
    // far end.
    Drag(At(1, 0), At(1, 6));
    EXPECT_EQ(U8(Selected()), "Second");
    EXPECT_EQ(Doc->Caret.Offset, 6);
    // Backwards, in a word: whole words are taken with the option on.
    Drag(At(1, 13), At(1, 2));
    // "Second" is 0 to 6 and "paragraph" is 7 to 16. The drag runs from 13 back to 2, inside both
    // words, and the selection grows outwards at both ends to 0 to 16. Offset 13 lies outside the
    // earlier selection, so the press starts a new one instead of dragging text.
    EXPECT_EQ(U8(Selected()), "Second paragraph");
    // Shift+click extends from the caret.
    Click(At(0, 6));
    // The click at 6 puts the anchor before "beta", and "beta gamma" is 10 characters long, which
    // gives 16 as the end.
    Click(At(0, 16), MK_SHIFT);
    EXPECT_EQ(U8(Selected()), "beta gamma");
    // A selection-bar drag takes whole lines.
    Drag(At(0, 0, -20), At(1, 0, -20));
    EXPECT_EQ(SelectionOf(*Doc).GetRange(0).Start.Par, 0);
    EXPECT_EQ(SelectionOf(*Doc).GetRange(0).End.Par, 1);
}

TEST_F(DocFormMouseTest, AltDragOverThreeLinesMakesThreeRanges)
{
    // The block selection below needs three lines. If the window or font ever makes this paragraph
    // shorter, the test stops here instead of failing with an unclear range count.
    ASSERT_GE(LineCount(*Doc->Par(5)), 3);
    TPar& p = *Doc->Par(5);
    // First is the offset at which the third line starts. Nine characters into that line lies to
    // the right of five characters into the first line, so the rectangle between the two points
    // has a width on all three lines.
    const int32_t first2 = p.Lines->Obj<TLine>(2)->First;
    // Alt is read from the keyboard state, which toolkit mouse events
    // rewrite; the messages go straight to the window.
    const POINT a = At(5, 5), b = At(5, first2 + 9);
    zrv::platform::SetKeyDown(VK_MENU, true);
    // The second move goes to the column of the end point at half height, so the rectangle is
    // already as wide as it will be before it grows down to the third line.
    SendMessageW(Form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(a.x, a.y));
    SendMessageW(Form->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(b.x, (a.y + b.y) / 2));
    SendMessageW(Form->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(b.x, b.y));
    SendMessageW(Form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(b.x, b.y));
    // Alt is let go before the first check. A failed ASSERT returns from the test at once and
    // would leave the key down for whatever runs next.
    zrv::platform::SetKeyDown(VK_MENU, false);
    const TCompoundFragment& f = SelectionOf(*Doc);
    ASSERT_EQ(f.Count(), 3);
    // Block marks the ranges as one rectangle, which tells them apart from three ranges picked one
    // by one.
    EXPECT_EQ(f.Block, 1);
    // Each line gives one range, all in the same paragraph, and none of them may be empty.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.GetRange(i).Start.Par, 5);
        EXPECT_GT(f.GetRange(i).End.Offset, f.GetRange(i).Start.Offset);
    }
}

TEST_F(DocFormMouseTest, ALinkIsFollowedOnReleaseOnlyWhenTheMouseStayed)
{
    // The field index is brought up to date before the link is looked for; the check on
    // HyperlinkField below shows that the point really is on it.
    RebuildFieldIndex(*Doc);
    const POINT link = At(3, 4);
    ASSERT_NE(Hit(link).HyperlinkField, nullptr);
    // Moved between press and release: no jump.
    SendMouse(Form->Handle(), MouseAction::Press, link.x, link.y, VK_LBUTTON, MK_CONTROL);
    // Ctrl is down and the press is on the link, but the release comes 6 pixels to the right. The
    // caret staying in paragraph 3 shows that no jump was made.
    SendMouse(Form->Handle(), MouseAction::Move, link.x + 6, link.y, 0, MK_CONTROL);
    SendMouse(Form->Handle(), MouseAction::Release, link.x + 6, link.y, VK_LBUTTON, MK_CONTROL);
    Pump();
    EXPECT_EQ(Doc->Caret.Par, 3);
    // Without Ctrl while Ctrl+click follows links: no jump either.
    Click(link);
    EXPECT_EQ(Doc->Caret.Par, 3);
    Click(link, MK_CONTROL);
    // The link's target is the bookmark in paragraph 2, which begins after the ten characters of
    // "Third one ".
    EXPECT_EQ(Doc->Caret.Par, 2);
    EXPECT_EQ(Doc->Caret.Offset, 10);
    // The followed link is in the history: Back returns to it.
    ASSERT_TRUE(CanGoLinkBack(*Doc));
    // Following the link recorded the place it was followed from, so one step back ends in the
    // link's paragraph again.
    LinkHistoryBack(*Doc);
    EXPECT_EQ(Doc->Caret.Par, 3);
}

// Tests the choice of cursor as a plain function of a hit and a query, with no mouse events. The
// hits are built by hand with just the fields that matter for a case, so a new field that
// ChooseCursor comes to depend on needs a case here.
TEST_F(DocFormMouseTest, CursorFollowsWhatIsUnderTheMouse)
{
    TDocHitInfo text;
    text.Pos = TDocPos{0, 1, 0, 0};
    // Copied from text, and label is copied from bar in turn. A label hit therefore has the
    // selection bar flag as well, and the table expects the label's cursor to win over the line
    // cursor.
    TDocHitInfo bar = text;
    bar.InSelectionBar = true;
    TDocHitInfo label = bar;
    label.OnListLabel = true;
    TDocHitInfo cellStrip;
    cellStrip.OnCellStrip = true;
    TDocHitInfo vertex;
    vertex.WrapVertex = 2;
    TDocHitInfo gap;
    gap.InPageGap = true;
    TDocHitInfo handle;
    handle.ShapeHandle = 3;
    struct Case {
        const char* name;
        TDocHitInfo hit;
        uint8_t mode;
        bool italic, ctrl, smallPolygon;
        int cursor;
    };
    // The same hit gives different cursors by mode, so the cases pair a place with a tool. Ctrl
    // over a wrap vertex offers to delete it, but not when the polygon is marked as small: a
    // triangle cannot lose a point, so its cursor stays the moving one.
    const Case cases[] = {
        {"text", text, mmNormal, false, false, false, ciIBeam},
        {"italic text", text, mmNormal, true, false, false, ciIBeam + 1},
        {"brush text", text, mmFormatBrush, false, false, false, ciFBrNormCar},
        {"brush italic", text, mmFormatBrush, true, false, false, 14},
        {"bar", bar, mmNormal, false, false, false, ciSelLine},
        {"brush bar", bar, mmFormatBrush, false, false, false, ciFBrSelLine},
        {"picker bar", bar, mmFormatPicker, false, false, false, ciFmtPick},
        {"list label", label, mmNormal, false, false, false, ciSelBul},
        {"cell strip", cellStrip, mmNormal, false, false, false, ciSelectTableCell},
        {"brush cell strip", cellStrip, mmFormatBrush, false, false, false, 47},
        {"vertex", vertex, mmNormal, false, false, false, ciMoveWrapPoint},
        {"vertex ctrl", vertex, mmNormal, false, true, false, ciDelWrapPoint},
        {"triangle vertex ctrl", vertex, mmNormal, false, true, true, ciMoveWrapPoint},
        {"gap", gap, mmNormal, false, false, false, ciHideWhiteSpace},
        {"handle 3", handle, mmNormal, false, false, false, ciSizeNESW},
        {"hand tool", text, mmEasyHand, false, false, false, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh query for each case, so nothing carries over. ItalicCursor is on in all of them,
        // which leaves ItalicAtPos to decide whether the slanted text cursor appears.
        TCursorQuery q;
        q.Mode = c.mode;
        q.ItalicAtPos = c.italic;
        q.ItalicCursor = true;
        q.Ctrl = c.ctrl;
        q.WrapPolygonSmall = c.smallPolygon;
        EXPECT_EQ(ChooseCursor(c.hit, q), c.cursor);
    }
    // Links: the hand only when Ctrl matches the follow option, never with a selection.
    TCursorQuery q;
    // The link checks change one query step by step: no Ctrl gives the text cursor, Ctrl gives the
    // hand, and a selection takes the hand away again although Ctrl is still set. The query is
    // then replaced as a whole to test the option turned off.
    q.OnLink = true;
    q.CtrlFollowsLinks = true;
    EXPECT_EQ(ChooseCursor(text, q), ciIBeam);
    q.Ctrl = true;
    EXPECT_EQ(ChooseCursor(text, q), ciHand);
    q.HasSelection = true;
    EXPECT_EQ(ChooseCursor(text, q), ciIBeam);
    q = TCursorQuery{};
    q.OnLink = true;
    q.CtrlFollowsLinks = false;
    EXPECT_EQ(ChooseCursor(text, q), ciHand);
    // A line drag keeps the cursor; a character drag shows the text cursor.
    q = TCursorQuery{};
    // The selecting flag means a drag is under way, and the kind of drag decides: whole lines
    // answer ciNoChange, which leaves the current cursor in place.
    q.Flags = mfSelecting;
    q.DragKind = sdLines;
    EXPECT_EQ(ChooseCursor(text, q), ciNoChange);
    q.DragKind = sdChars;
    EXPECT_EQ(ChooseCursor(text, q), ciIBeam);
}

// Checks both levels of the cursor: the number kept by the form and the handle the system really
// shows. One can be right while the other is not, for example when the image for a number is not
// loaded.
TEST_F(DocFormMouseTest, MovesSetTheProgramsCursorImages)
{
    const POINT bar = At(1, 0, -20);
    SendMouse(Form->Handle(), MouseAction::Move, bar.x, bar.y, 0);
    Pump();
    EXPECT_EQ(Form->Cursor, ciSelLine);
    ASSERT_NE(GetCursorHandle(ciSelLine), nullptr);
    // If the image failed to load and the arrow were used in its place, the comparison in the next
    // line could still succeed; this one rules that out.
    EXPECT_NE(GetCursorHandle(ciSelLine), LoadCursorW(IDC_ARROW));
    EXPECT_EQ(GetCursor(), GetCursorHandle(ciSelLine));
    const POINT text = At(1, 3);
    SendMouse(Form->Handle(), MouseAction::Move, text.x, text.y, 0);
    Pump();
    EXPECT_EQ(Form->Cursor, ciIBeam);
    // Over text the system's own I-beam is expected, not an image of the program.
    EXPECT_EQ(GetCursor(), LoadCursorW(IDC_IBEAM));
}

TEST_F(DocFormMouseTest, AClickOnAListLabelSelectsItsParagraphAsAListSelection)
{
    const POINT text = At(4, 0);
    // Ten pixels left of the text is past the 4 pixel limit beside a label, so the point is in the
    // selection bar as well as on the label. The cursor and the click must both follow the label.
    const TDocHitInfo h = Hit(POINT{text.x - 10, text.y});
    ASSERT_TRUE(h.OnListLabel);
    ASSERT_TRUE(h.InSelectionBar);
    SendMouse(Form->Handle(), MouseAction::Move, text.x - 10, text.y, 0);
    Pump();
    EXPECT_EQ(Form->Cursor, ciSelBul);
    Click(POINT{text.x - 10, text.y});
    EXPECT_EQ(U8(Selected()).rfind("Bulleted item.", 0), 0u) << U8(Selected());
    // Beyond the selected text the document records that whole paragraphs were picked through
    // their label.
    EXPECT_TRUE(Doc->Flag(dfParSelectionMode));
}

TEST_F(DocFormMouseTest, TheContextMenuKeyOpensTheMenuOfTheCaretsPlace)
{
    RebuildFieldIndex(*Doc);
    // Has to exist before the first menu request, since its constructor installs the capturing
    // hook.
    TMenuCapture menus;
    Click(At(3, 4));
    // In WM_CONTEXTMENU an lParam of -1 is the Windows sign for the keyboard, where there is no
    // mouse point. The menu must then be made for the caret, which the click before has placed in
    // the link.
    Form->Perform(WM_CONTEXTMENU, WPARAM(Form->Handle()), LPARAM(-1));
    EXPECT_EQ(TMenuCapture::Shown, (std::vector<std::string>{"CLIPBRD", "-", "TXTFMT", "-", "FIELD", "HLINK"}));
    // The flag belongs to one key press. Left on, it would make a later right click look like the
    // keyboard.
    EXPECT_FALSE(Form->MouseFlags & mfContextMenuKey);
    // In plain text: the text menu alone.
    Click(At(0, 3));
    EXPECT_EQ(Doc->Caret.Par, 0);
    // Emptied so that the second check cannot pass on the list left by the first menu.
    TMenuCapture::Shown.clear();
    Form->Perform(WM_CONTEXTMENU, WPARAM(Form->Handle()), LPARAM(-1));
    // The place kept for the menu's commands moves to the caret too; it must not stay on the link
    // from the first request.
    EXPECT_EQ(Form->ContextPos.Par, 0);
    EXPECT_EQ(Doc->Caret.Par, 0);
    EXPECT_EQ(TMenuCapture::Shown, (std::vector<std::string>{"CLIPBRD", "-", "TXTFMT"}));
}

TEST_F(DocFormMouseTest, ContextMenuSectionsAndSeparators)
{
    struct Case {
        const char* name;
        uint16_t sections;
        std::vector<std::string> menu;
    };
    // Sections come out in a fixed order whatever bits are set, with "-" between groups. Field,
    // hyperlink and table of contents form one group: a link after a field follows it directly,
    // while a link with no field gets the separator that would have stood before the field.
    const Case cases[] = {
        {"text", csClipboard | csTextFormat, {"CLIPBRD", "-", "TXTFMT"}},
        {"cell", csClipboard | csTextFormat | csTable, {"CLIPBRD", "-", "TXTFMT", "-", "TABLE"}},
        {"picture", csClipboard | csPicture, {"CLIPBRD", "-", "PIC"}},
        {"field", csClipboard | csTextFormat | csField, {"CLIPBRD", "-", "TXTFMT", "-", "FIELD"}},
        {"link in a field",
         csClipboard | csTextFormat | csField | csHyperlink,
         {"CLIPBRD", "-", "TXTFMT", "-", "FIELD", "HLINK"}},
        {"link alone", csClipboard | csTextFormat | csHyperlink, {"CLIPBRD", "-", "TXTFMT", "-", "HLINK"}},
        {"toc after link", csClipboard | csHyperlink | csToc, {"CLIPBRD", "-", "HLINK", "TOC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComposeContextMenu(c.sections), c.menu);
    }
}

// The spelling pop-up appends the field group after one separator, then each
// note, heading, list and drop-cap section after its own; both kinds of note
// give the one combined section.
TEST_F(DocFormMouseTest, SpellingPopupSectionsAndSeparators)
{
    struct Case {
        const char* name;
        uint16_t sections;
        std::vector<std::string> menu;
    };
    // The clipboard, text and table bits add nothing here, so the first case gives an empty list.
    // With all three note bits set just the combined section appears, which keeps the two single
    // ones from being listed beside it.
    const Case cases[] = {
        {"plain", csClipboard | csTextFormat | csTable, {}},
        {"link in a field", csClipboard | csField | csHyperlink, {"-", "FIELD", "HLINK"}},
        {"index after toc", csToc | csIndex, {"-", "TOC", "INDEX"}},
        {"link in a footnote", csHyperlink | csFootnote, {"-", "HLINK", "-", "FOOTNOTE"}},
        {"both notes", csFootnote | csEndnote | csFootEndnote, {"-", "FOOTENDNOTE"}},
        {"bulleted heading with drop cap",
         csHeading | csBulletList | csDropCap,
         {"-", "HEADING", "-", "BLIST", "-", "DROPCAP"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComposeSpellingSections(c.sections), c.menu);
    }
}

TEST_F(DocFormMouseTest, TheComposedPopupCopiesTheSectionMenus)
{
    // Reads back the captions of the top level; submenus are checked by index further down.
    auto captions = [](TPopupMenu* popup) {
        std::vector<std::string> out;
        // The item's own caption; the hot key shown after a TAB is the menus' business.
        for (int i = 0; i < popup->Items()->Count(); ++i) {
            const std::string caption = U8(popup->Items()->Items(i)->Caption);
            out.push_back(caption.substr(0, caption.find('\t')));
        }
        return out;
    };
    // The composed popup is handed over to the caller, so a unique_ptr holds it, and each reset
    // below frees the one before. Nothing taken from an earlier popup may be used after that.
    std::unique_ptr<TPopupMenu> popup(ComposeContextPopup(ComposeContextMenu(csClipboard | csTextFormat | csField | csHyperlink)));
    EXPECT_EQ(captions(popup.get()),
              // The object sections stand under their headers; a letter
              // shared with a later item moves to a free one.
              (std::vector<std::string>{"Cu&t", "&Copy", "&Paste", "Pa&ste Options", "-", "F&ont...", "P&aragraph...",
                                        "L&ist...", "-", "&Field", "&Hyperlink"}));
    // Counting from 0 with separators included, item 10 is "&Hyperlink" and item 1 is "&Copy". The
    // tags show that the copies keep the command number of the item they were made from.
    EXPECT_EQ(popup->Items()->Items(10)->Tag, 150222);
    EXPECT_EQ(U8(popup->Items()->Items(10)->Items(4)->Caption), "De&activate Hyperlink");
    EXPECT_EQ(popup->Items()->Items(1)->Tag, 3340);
    // Every section has its menu; the note and list menus keep their own separators.
    for (int bit = 0; bit < 16; ++bit) {
        SCOPED_TRACE(ContextSectionMenu(uint16_t(1u << bit)));
        popup.reset(ComposeContextPopup({ContextSectionMenu(uint16_t(1u << bit))}));
        EXPECT_GT(popup->Items()->Count(), 0);
    }
    popup.reset(ComposeContextPopup(ComposeContextMenu(csClipboard | csFootnote)));
    // Four clipboard items, one separator and one header for the footnote section. Item 5 is that
    // header; its submenu has seven entries, of which the sixth is a separator of its own.
    ASSERT_EQ(popup->Items()->Count(), 4 + 1 + 1);
    EXPECT_EQ(popup->Items()->Items(5)->Count(), 7);
    EXPECT_EQ(popup->Items()->Items(5)->Items(5)->Caption, u"-");
    // A section without its menu leaves no separator behind.
    popup.reset(ComposeContextPopup({"CLIPBRD", "-", "NOSUCHMENU"}));
    // The unknown name is skipped and the separator asked for just before it goes as well, so the
    // popup ends with the last clipboard item.
    EXPECT_EQ(captions(popup.get()), (std::vector<std::string>{"Cu&t", "&Copy", "&Paste", "Pa&ste Options"}));
}

TEST_F(DocFormMouseTest, RightClickOnALinkComposesTheFieldAndLinkSections)
{
    RebuildFieldIndex(*Doc);
    std::vector<std::string> shown;
    // The lambda captures nothing, so it reaches the test's local list through this static
    // pointer. The hook must be replaced before the list goes out of scope, or a later menu would
    // write into a dead object.
    static std::vector<std::string>* sink = nullptr;
    sink = &shown;
    ShellUnitHooks().ShowContextMenu = [](const std::vector<std::string>& menus, int, int) { *sink = menus; };
    const POINT link = At(3, 4);
    SendMouse(Form->Handle(), MouseAction::Press, link.x, link.y, VK_RBUTTON);
    SendMouse(Form->Handle(), MouseAction::Release, link.x, link.y, VK_RBUTTON);
    Pump();
    // Puts the default back by taking it from a freshly made hook table, not from a saved copy. No
    // ASSERT stands between the two assignments, so this line is reached even when a check fails.
    ShellUnitHooks().ShowContextMenu = TShellUnitHooks().ShowContextMenu;
    EXPECT_EQ(shown, (std::vector<std::string>{"CLIPBRD", "-", "TXTFMT", "-", "FIELD", "HLINK"}));
    EXPECT_EQ(Doc->Caret.Par, 3);
}

TEST_F(DocFormMouseTest, AutoscrollWaitsForTextDragsAndGathersSpeed)
{
    // In these samples the step is half the distance beyond the edge, rounded up: 9 gives 5 and 1
    // gives 1. Rounding up keeps the smallest distance from giving no movement, while 0 means no
    // scrolling at all.
    EXPECT_EQ(AutoscrollDistance(9), 5);
    EXPECT_EQ(AutoscrollDistance(1), 1);
    EXPECT_EQ(AutoscrollDistance(0), 0);
    TAutoscrollInput in;
    // The mouse at y = 409 is 9 pixels below the inner bottom of 400, so a step moves the origin
    // by 5, from 100 to 105. Its x of 100 lies between 16 and 500, so there is no sideways
    // movement.
    in.Inner = RECT{16, 16, 500, 400};
    in.Mouse = POINT{100, 409};
    POINT origin{0, 100}, next{}, mouse{};
    struct Case {
        bool delayed;
        uint32_t elapsed;
        bool scrolls;
    };
    // A delayed drag waits until 200 have elapsed: 199 does nothing and 200 scrolls. Without the
    // delay the first tick at 0 scrolls. When nothing scrolls the result must still be the old
    // origin of 100, as callers use it either way.
    for (const Case c : {Case{true, 0, false}, Case{true, 199, false}, Case{true, 200, true}, Case{false, 0, true}}) {
        SCOPED_TRACE(testing::Message() << c.delayed << " " << c.elapsed);
        in.Delayed = c.delayed;
        in.Elapsed = c.elapsed;
        EXPECT_EQ(AutoscrollStep(in, origin, next, mouse), c.scrolls);
        EXPECT_EQ(next.y, c.scrolls ? 105 : 100);
    }
    // The stored point moves out by the same step: the next tick scrolls further.
    in.Delayed = false;
    // The step of 5 moves the stored point from 409 to 414, now 14 beyond the edge. By the same
    // halving the next step is 7, so holding the mouse still outside the window makes the
    // scrolling speed up.
    AutoscrollStep(in, origin, next, mouse);
    in.Mouse = mouse;
    POINT further{};
    AutoscrollStep(in, next, further, mouse);
    EXPECT_GT(further.y - next.y, next.y - origin.y);
    // Left of or on the left edge scrolls left.
    in.Mouse = POINT{16, 200};
    // At x = 16 the point is exactly on the edge, the distance is 0 and the origin stays at 50. At
    // x = 7 it is 9 outside, which takes 5 off and gives 45.
    AutoscrollStep(in, POINT{50, 0}, next, mouse);
    EXPECT_EQ(next.x, 50);
    in.Mouse = POINT{7, 200};
    AutoscrollStep(in, POINT{50, 0}, next, mouse);
    EXPECT_EQ(next.x, 45);
}

TEST_F(DocFormMouseTest, ASelectionDragBelowTheWindowScrollsAtOnce)
{
    // Ten pages leave plenty of room to scroll down. As in the page gap test, the new document's
    // form is used directly and not the fixture's.
    Write("ten.rtf", PagesRtf(10));
    ASSERT_TRUE(Open(Home + "/ten.rtf"));
    TDoc* doc = GetActiveDoc();
    TDocForm* form = FormOf(doc);
    PaginateAll(*doc);
    ArrangePages(*doc);
    const int32_t before = ViewOf(*doc).ScrollOrigin.Y;
    // The middle of the text area, clear of its edges, so the press itself cannot start any
    // scrolling.
    const POINT start{form->TextArea.left + form->TextAreaWidth / 2, form->TextArea.top + 100};
    SendMouse(form->Handle(), MouseAction::Press, start.x, start.y, VK_LBUTTON);
    // The short move starts the selection inside the window; the next one goes 30 pixels below the
    // text area.
    SendMouse(form->Handle(), MouseAction::Move, start.x, start.y + 20, 0);
    SendMouse(form->Handle(), MouseAction::Move, start.x, form->TextArea.bottom + 30, 0);
    // Pumping for 60 stays below the 200 that a delayed text drag waits in the autoscroll test.
    // Scrolling within that time shows that a selection drag has no such wait.
    Pump(60);
    EXPECT_TRUE(form->MouseFlags & mfSelecting);
    EXPECT_GT(ViewOf(*doc).ScrollOrigin.Y, before);
    // The button is let go while still outside the window. Selecting has to end there, and the
    // selection made during the scrolling has to survive.
    SendMouse(form->Handle(), MouseAction::Release, start.x, form->TextArea.bottom + 30, VK_LBUTTON);
    Pump();
    EXPECT_FALSE(form->MouseFlags & mfSelecting);
    EXPECT_TRUE(HasSelection(*doc));
}

// The paragraph's text together with its list label, in a short form for the drag tests.
std::u16string ParText(TDoc* doc, int32_t par)
{
    return GetParTextWithLabel(*doc, par);
}

TEST_F(DocFormMouseTest, DraggedTextMovesOrCopiesToTheDropCaretAsOneStep)
{
    struct Case {
        const char* name;
        WPARAM keys;
        const char16_t* second;
        const char16_t* third;
    };
    // A move takes "Second" away together with the space behind it and puts the space in at the
    // drop, so the source reads "paragraph here." and the target "Second Third one goes here."
    // With Ctrl the target is the same and the source stays whole.
    const Case cases[] = {
        {"move", 0, u"paragraph here.", u"Second Third one goes here."},
        {"copy with Ctrl", MK_CONTROL, u"Second paragraph here.", u"Second Third one goes here."},
    };
    const std::u16string second = ParText(Doc, 1), third = ParText(Doc, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Later();
        DoubleClick(At(1, 2));
        ASSERT_EQ(Selected(), u"Second");
        Later();
        // Taken after the selection is made, so that the count further down covers the drag alone.
        const uint32_t before = GetLastOperationId(Doc);
        const POINT from = At(1, 3), to = At(2, 0);
        SendMouse(Form->Handle(), MouseAction::Press, from.x, from.y, VK_LBUTTON, c.keys);
        Pump();
        // A press inside the selection does not collapse it yet. The form notes a possible text
        // drag and waits: a move makes it a drag, a release without one makes it a click.
        ASSERT_TRUE(Form->MouseFlags & mfTextDragPending);
        SendMouse(Form->Handle(), MouseAction::Move, from.x, (from.y + to.y) / 2, 0, c.keys);
        SendMouse(Form->Handle(), MouseAction::Move, to.x, to.y, 0, c.keys);
        Pump();
        EXPECT_TRUE(Form->MouseFlags & mfDropCaretShown);
        EXPECT_TRUE(Form->MouseFlags & mfDragStarted);
        // During the drag the document's caret serves as the drop caret. It sits at the start of
        // paragraph 2 while the selection still marks the source text.
        EXPECT_EQ(Doc->Caret.Par, 2);
        EXPECT_EQ(Doc->Caret.Offset, 0);
        EXPECT_EQ(Selected(), u"Second") << "the selection stays while the drop caret moves";
        // Ctrl pressed and let go over the drop place: the cursor and the status bar follow at once.
        if (!c.keys) {
            // Run only in the case without Ctrl. The key messages go straight to the form with no
            // mouse move in between, which proves that the display does not wait for the next
            // move.
            Form->Perform(WM_KEYDOWN, VK_CONTROL, 0);
            EXPECT_EQ(Form->Cursor, ciDupText);
            EXPECT_EQ(U8(GetStatusBar()->MessageText), "Copy to where?");
            Form->Perform(WM_KEYUP, VK_CONTROL, 0);
            EXPECT_EQ(Form->Cursor, ciDragText);
            EXPECT_EQ(U8(GetStatusBar()->MessageText).rfind("Move to where?", 0), 0u);
        }
        SendMouse(Form->Handle(), MouseAction::Release, to.x, to.y, VK_LBUTTON, c.keys);
        Pump();
        // All three flags have to be off after the drop; one left on would make the next press or
        // move continue a drag that is over.
        EXPECT_FALSE(Form->MouseFlags & (mfTextDragPending | mfDropCaretShown | mfDragStarted));
        EXPECT_EQ(U8(ParText(Doc, 1)), U8(c.second));
        EXPECT_EQ(U8(ParText(Doc, 2)), U8(c.third));
        // Taking the text out and putting it in are two edits, but the user undoes them together,
        // so they must be joined in one step.
        EXPECT_EQ(CountOperationsSince(Doc, before), 1);
        EXPECT_EQ(HistoryStep(Doc, HistoryCount(Doc) - 1)->NameIndex, onDragAndDrop) << "Undo names it \"Drag & Drop\"";
        UndoStep(Doc, true);
        Pump();
        // Undo restores both paragraphs, which also gives the next case the same starting text.
        EXPECT_EQ(U8(ParText(Doc, 1)), U8(second));
        EXPECT_EQ(U8(ParText(Doc, 2)), U8(third));
    }
}

TEST_F(DocFormMouseTest, ATextDragShorterThanTheDragDistanceOnlyCollapsesTheSelection)
{
    DoubleClick(At(1, 2));
    ASSERT_EQ(Selected(), u"Second");
    Later();
    // Taken before the press, so that even an empty undo step would show up as a difference.
    const int steps = HistoryCount(Doc);
    const POINT p = At(1, 3);
    SendMouse(Form->Handle(), MouseAction::Press, p.x, p.y, VK_LBUTTON);
    // Two pixels are too few to start a drag. The release is then treated as a click inside the
    // selection: the selection collapses, the caret stays in the paragraph and the text is left as
    // it was.
    SendMouse(Form->Handle(), MouseAction::Move, p.x + 2, p.y, 0);
    SendMouse(Form->Handle(), MouseAction::Release, p.x + 2, p.y, VK_LBUTTON);
    Pump();
    EXPECT_FALSE(HasSelection(*Doc));
    EXPECT_EQ(Doc->Caret.Par, 1);
    EXPECT_EQ(HistoryCount(Doc), steps);
    EXPECT_EQ(U8(ParText(Doc, 1)), "Second paragraph here.");
}

TEST_F(DocFormMouseTest, ADropBackIntoTheSelectionChangesNothing)
{
    DoubleClick(At(1, 2));
    Later();
    const int steps = HistoryCount(Doc);
    // "Second" covers offsets 0 to 6, so both ends of this drag are inside the selection. Dropping
    // text onto itself must not delete and insert it again, which would leave a pointless undo
    // step.
    Drag(At(1, 3), At(1, 5));
    EXPECT_FALSE(HasSelection(*Doc));
    EXPECT_EQ(HistoryCount(Doc), steps);
    EXPECT_EQ(U8(ParText(Doc, 1)), "Second paragraph here.");
}

TEST_F(DocFormMouseTest, ToolModesApplyTheirCommandAtTheEndOfADrag)
{
    // Static because the hook's lambda captures nothing. It outlives the test, so it is emptied at
    // the start and again for each tool.
    static std::vector<int32_t> ran;
    ran.clear();
    auto saved = ShellUnitHooks().ExecuteCommand;
    ShellUnitHooks().ExecuteCommand = [](int32_t id) { ran.push_back(id); };
    struct Case {
        uint8_t mode;
        int32_t command;
        bool collapses;
    };
    // The format brush leaves its target selected after the drag, while the highlight and font
    // colour tools take the selection away. The second value is the command each tool is expected
    // to run.
    for (const Case c : {Case{mmFormatBrush, 15550, false}, Case{mmHighlight, 12500, true}, Case{mmFontColor, 12520, true}}) {
        SCOPED_TRACE(int(c.mode));
        ran.clear();
        // The document's view set holds the tool; activating the window applies it.
        GetCommandManager()->MouseToolMode = c.mode;
        GetOptionsHolder()->NormalViewSet[4] = c.mode;
        Later();
        // The brush case ends with "Second" still selected. The next drag starts at that same
        // spot, so without this it would pick the text up instead of selecting it.
        CancelSelection(*Doc, 0);
        Drag(At(1, 0), At(1, 6));
        // Comparing the whole list also catches a command that runs twice, for instance once on a
        // move and once on the release.
        EXPECT_EQ(ran, std::vector<int32_t>{c.command});
        EXPECT_EQ(HasSelection(*Doc), !c.collapses);
    }
    // The tool mode is kept in the command manager and in the view options, outside the document,
    // so both are set back or the following tests would select with a tool in hand.
    GetCommandManager()->MouseToolMode = mmNormal;
    GetOptionsHolder()->NormalViewSet[4] = 0;
    ShellUnitHooks().ExecuteCommand = saved;
}

TEST_F(DocFormMouseTest, TheHintOverAnInternalLinkShowsTheMarkedSentence)
{
    RebuildFieldIndex(*Doc);
    const POINT link = At(3, 4);
    SendMouse(Form->Handle(), MouseAction::Move, link.x, link.y, 0);
    Pump();
    // The bookmark covers just "goes", but the hint shows the whole sentence around it, then two
    // carriage returns and the line about Ctrl. The text is set as soon as the mouse arrives,
    // although the window is still waiting.
    EXPECT_EQ(U8(Form->MouseHintText), "Third one goes here.\r\rUse Ctrl+Click to follow hyperlink");
    EXPECT_TRUE(!Form->MouseHintWindow || !Form->MouseHintWindow->Visible()) << "not before the hint pause";
    // The pause is awaited with 200 to spare, so the hint window must have been created and shown
    // by now.
    Pump(HintPause + 200);
    ASSERT_NE(Form->MouseHintWindow, nullptr);
    EXPECT_TRUE(Form->MouseHintWindow->Visible());
    // Away from the link the hint goes; with a selection a link has an empty hint.
    const POINT plain = At(0, 3);
    SendMouse(Form->Handle(), MouseAction::Move, plain.x, plain.y, 0);
    Pump();
    EXPECT_TRUE(Form->MouseHintText.empty());
    EXPECT_FALSE(Form->MouseHintWindow->Visible());
    // With everything selected the same link gives no hint text. The selection is made after the
    // mouse has left the link, so the next move has to work the hint out afresh.
    SelectAll(*Doc);
    SendMouse(Form->Handle(), MouseAction::Move, link.x, link.y, 0);
    Pump();
    EXPECT_TRUE(Form->MouseHintText.empty());
}

TEST_F(DocFormMouseTest, TheHintGoesWhenTheMouseLeavesTheWindow)
{
    RebuildFieldIndex(*Doc);
    const POINT link = At(3, 4);
    // Shown, then left; and left while still waited for.
    for (const bool shownFirst : {true, false}) {
        SCOPED_TRACE(shownFirst);
        // The loop covers two ways of leaving. In the first round the pause runs out and the hint
        // is on screen; in the second the queue is pumped for 0 and the hint is still waiting.
        SendMouse(Form->Handle(), MouseAction::Move, link.x, link.y, 0);
        Pump(shownFirst ? HintPause + 200 : 0);
        ASSERT_FALSE(Form->MouseHintText.empty());
        // In the second round the window exists from the first one but is hidden, so both the
        // pointer and its visibility are asked for.
        ASSERT_EQ(shownFirst, Form->MouseHintWindow && Form->MouseHintWindow->Visible());
        SendMessageW(Form->Handle(), WM_MOUSELEAVE, 0, 0);
        // Pumped for longer than the hint pause, so a timer that was not stopped when the mouse
        // left would have time to show the hint and fail the check.
        Pump(HintPause + 200);
        EXPECT_TRUE(Form->MouseHintText.empty());
        EXPECT_TRUE(!Form->MouseHintWindow || !Form->MouseHintWindow->Visible());
    }
}

TEST_F(DocFormMouseTest, HintsOverLinksAndTheirTexts)
{
    // The arguments are the address, the bookmark, the tip, the marked text and whether the Ctrl
    // line is added. A tip of its own replaces everything else, the marked text replaces the bare
    // bookmark, and a bookmark without an address or a text shows as "#gone".
    EXPECT_EQ(U8(LinkHintText(u"http://a.example", u"", u"", u"", false)), "http://a.example");
    EXPECT_EQ(U8(LinkHintText(u"http://a.example", u"part", u"", u"", false)), "http://a.example#part");
    EXPECT_EQ(U8(LinkHintText(u"x", u"y", u"Tip", u"", false)), "Tip");
    EXPECT_EQ(U8(LinkHintText(u"", u"gone", u"", u"", false)), "#gone");
    EXPECT_EQ(U8(LinkHintText(u"", u"b", u"", u"Marked text", true)),
              "Marked text\r\rUse Ctrl+Click to follow hyperlink");
    // Nineteen paragraphs of 100 characters are well past the limit. The note is cut after 1024
    // characters and "..." is added, which makes 1027. The leading spaces of "  First" are dropped
    // before that, so the text starts at "F".
    std::vector<std::u16string> pars(20, std::u16string(100, u'x'));
    pars[0] = u"  First";
    const std::u16string note = NoteHintText(pars);
    EXPECT_EQ(note.size(), 1027u);
    EXPECT_EQ(U8(note.substr(0, 5)), "First");
    EXPECT_EQ(U8(note.substr(1024)), "...");
    EXPECT_EQ(U8(NoteHintText({u"a", u"b"})), "a\rb");
}

TEST_F(DocFormMouseTest, DragsFromElsewhereArePastedAtTheDropPoint)
{
    InstallFindClip();
    CreateClipboardManager();
    // The text ends in a space on purpose of the check below: dropped in front of "paragraph", it
    // reads "Second Dropped paragraph".
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0 Dropped }";
    struct Case {
        const char* name;
        bool option;
        DWORD keys;
        DWORD effect;
    };
    // Both copy and move are allowed by the source in all cases, so the keys and the option alone
    // decide. The last case must refuse the drop even though text is offered.
    const Case cases[] = {
        {"a move by default", true, 0, DROPEFFECT_MOVE},
        {"Ctrl alone copies", true, MK_CONTROL, DROPEFFECT_COPY},
        {"Ctrl and Shift move", true, MK_CONTROL | MK_SHIFT, DROPEFFECT_MOVE},
        {"nothing with drag and drop off", false, 0, DROPEFFECT_NONE},
    };
    // Passing over the window and leaving it takes nothing and leaves no drag text behind.
    {
        TDragData data;
        data.HasText = true;
        data.Allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        const std::u16string before = GetParTextWithLabel(*Doc, 1);
        // The status bar is brought up to date first, so that a message found afterwards comes
        // from the drag and not from earlier work.
        UpdateMainUINow();
        zrv::platform::testing::DragOverWindow(Form->Handle(), {At(0, 3), At(1, 7)}, data, 0,
                                               zrv::platform::testing::TDragEnd::Leave, rtf);
        Settle();
        EXPECT_EQ(GetParTextWithLabel(*Doc, 1), before);
        ASSERT_NE(GetStatusBar(), nullptr);
        EXPECT_NE(GetStatusBar()->MessageMode, smMessage) << U8(GetStatusBar()->MessageText);
    }
    TEditOptions* edit = LiveOptions().Edit;
    ASSERT_NE(edit, nullptr);
    // Here the flags are kept by hand, not through DragAndDropOn, because the loop itself turns
    // the option on and off. The checks inside the loop do not return early, so the line that
    // restores them is reached.
    const uint32_t flags = edit->Flags;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets or clears bit 0x1 starting from the saved flags, so a case does not depend on the
        // one before.
        edit->Flags = c.option ? (flags | 0x1) : (flags & ~0x1u);
        const std::u16string before = GetParTextWithLabel(*Doc, 1);
        const uint32_t steps = GetLastOperationId(Doc);
        TDragData data;
        data.HasText = true;
        data.Allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        // The drag passes over the first paragraph before it reaches the second. The last point
        // counts: offset 7 lies between "Second " and "paragraph".
        const DWORD effect = zrv::platform::testing::DragOverWindow(
            Form->Handle(), {At(0, 3), At(1, 7)}, data, c.keys, zrv::platform::testing::TDragEnd::Drop, rtf);
        Settle();
        EXPECT_EQ(effect, c.effect);
        EXPECT_FALSE(Form->MouseFlags & (mfDragOver | mfTextDragPending | mfDropCaretShown));
        // A refused drop must leave the text alone and must not record a step either.
        if (c.effect == DROPEFFECT_NONE) {
            EXPECT_EQ(GetParTextWithLabel(*Doc, 1), before);
            EXPECT_EQ(CountOperationsSince(Doc, steps), 0);
            continue;
        }
        // "Second " is 7 characters, "Dropped " is 8 and one "p" follows, 16 together, so the
        // prefix proves both the place of the drop and that nothing was overwritten.
        EXPECT_EQ(U8(GetParTextWithLabel(*Doc, 1)).substr(0, 16), "Second Dropped p") << "at the drop point";
        EXPECT_EQ(CountOperationsSince(Doc, steps), 1);
        UndoStep(Doc, true);
        Settle();
        EXPECT_EQ(GetParTextWithLabel(*Doc, 1), before);
    }
    edit->Flags = flags;
}

// A link dragged from a Windows program comes as a one-item descriptor and
// the item's file, whose line "URL=" names the address: it goes in as a
// link showing its address. Anything else offered that way is no link.
TEST_F(DocFormMouseTest, ALinkDraggedFromAWindowsProgramGoesInAsAHyperlink)
{
    // The option has to be on here as well; with it off the drop is refused whatever is offered.
    DragAndDropOn();
    constexpr uint32_t LinkItem = 0x8000, FileItem = 0x0040;
    // Count, then per item its flags and, 72 bytes in, its name.
    auto descriptor = [](uint32_t items, uint32_t itemFlags, bool wide) {
        // The item's name starts 72 bytes in and has room for 260 characters: 72 + 2 x 260 = 592
        // bytes in the wide form and 72 + 260 = 332 in the 8-bit one.
        const size_t size = wide ? 592 : 332;
        // The zero filling does part of the work. In the wide form only the low byte of a
        // character is written and the high byte stays 0, and in both forms the zeros after the
        // name end it.
        std::string d(4 + items * size, '\0');
        std::memcpy(&d[0], &items, 4);
        for (uint32_t i = 0; i < items; ++i) {
            std::memcpy(&d[4 + i * size], &itemFlags, 4);
            const std::string name = "Example.url";
            for (size_t c = 0; c < name.size(); ++c)
                d[4 + i * size + 72 + (wide ? 2 * c : c)] = name[c];
        }
        return d;
    };
    // Quotes and a switch in the address stay part of it.
    const std::string address = "https://example.com/a?q=\"x\" \\o \"tip\"";
    const std::string shortcut = "[InternetShortcut]\r\nURL=" + address + "\r\nIconIndex=0\r\n";
    struct Case {
        const char* name;
        std::string type, descriptor, contents;
        bool link;
    };
    // The two accepted cases differ in the width of the descriptor and in how its type is named.
    // The refused ones change one thing at a time: the number of items, the item's flags, or the
    // line with the address.
    const Case cases[] = {
        {"a wide descriptor under its bare name", "FileGroupDescriptorW", descriptor(1, LinkItem, true), shortcut,
         true},
        {"an 8-bit descriptor in the toolkit's Windows form",
         "application/x-qt-windows-mime;value=\"FileGroupDescriptor\"", descriptor(1, LinkItem, false), shortcut, true},
        {"two items", "FileGroupDescriptorW", descriptor(2, LinkItem, true), shortcut, false},
        {"a file, not a link", "FileGroupDescriptorW", descriptor(1, FileItem, true), shortcut, false},
        {"a file naming no address", "FileGroupDescriptorW", descriptor(1, LinkItem, true),
         "[InternetShortcut]\r\nIconIndex=0\r\n", false},
    };
    // Collects the hyperlink fields present now. The document has one from the start, the link to
    // the bookmark, so the drop is found by comparing two of these lists.
    auto links = [&] {
        std::vector<TField*> out;
        for (int i = 0; Doc->Markers && i < Doc->Markers->Count(); ++i)
            if (TField* f = Doc->Markers.At(i); f->Kind == mkField && f->FieldType == ftHyperlink)
                out.push_back(f);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string before = GetParTextWithLabel(*Doc, 1);
        // These pointers are compared with a later list and not followed, which is all they are
        // good for once an edit has run.
        const std::vector<TField*> old = links();
        const uint32_t steps = GetLastOperationId(Doc);
        TDragData data;
        data.Allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        // Ctrl is held, so the drop is a copy. The RTF argument is empty and HasText is left
        // alone, so the link can come only from the two extra formats.
        const DWORD effect = zrv::platform::testing::DragOverWindow(
            Form->Handle(), {At(1, 7)}, data, MK_CONTROL, zrv::platform::testing::TDragEnd::Drop, std::string(),
            {{c.type, c.descriptor}, {"FileContents", c.contents}});
        Settle();
        if (!c.link) {
            EXPECT_EQ(effect, DROPEFFECT_NONE);
            EXPECT_EQ(CountOperationsSince(Doc, steps), 0);
            EXPECT_EQ(GetParTextWithLabel(*Doc, 1), before);
            continue;
        }
        EXPECT_EQ(effect, DROPEFFECT_COPY);
        ASSERT_EQ(CountOperationsSince(Doc, steps), 1);
        std::vector<TField*> now = links();
        // Takes out the fields that were there before; what remains is the one the drop has made.
        std::erase_if(now, [&](TField* f) { return std::find(old.begin(), old.end(), f) != old.end(); });
        ASSERT_EQ(now.size(), 1u);
        std::u16string target, bookmark, tip;
        // The address contains quotes, a backslash and what looks like a tip switch. Reading the
        // instruction back must give the whole address and no tip, which fails if the quotes were
        // written into the field without escaping.
        ParseHyperlinkInstruction(now[0]->Text, target, bookmark, &tip);
        EXPECT_EQ(U8(target), address);
        EXPECT_TRUE(bookmark.empty());
        EXPECT_TRUE(tip.empty());
        const TDocRange& shown = GetFieldRange(*Doc, *now[0]);
        std::u16string text = GetParTextWithLabel(*Doc, shown.Start.Par);
        // Removes control characters, which may stand around the field in the text, so that the
        // words can be compared as the reader sees them.
        std::erase_if(text, [](char16_t ch) { return ch < u' '; });
        // The address stands exactly where the drop point was, between "Second " and "paragraph",
        // and no space is added.
        EXPECT_NE(U8(text).find("Second " + address + "paragraph"), std::string::npos) << U8(text);
        UndoStep(Doc, true);
        Settle();
        EXPECT_EQ(GetParTextWithLabel(*Doc, 1), before);
    }
}

TEST_F(DocFormMouseTest, TextDraggedOutOfTheWindowIsOfferedAndAMoveDeletesIt)
{
    DragAndDropOn();
    // Both are static because the lambda for the drag loop captures nothing. It stores what the
    // window offers and returns the effect that the test wants the receiving side to have chosen.
    static std::string offered;
    static DWORD answer = DROPEFFECT_NONE;
    zrv::platform::testing::SetDragLoop([](const std::vector<std::pair<std::string, std::string>>& content, DWORD) {
        offered.clear();
        for (const auto& [type, bytes] : content)
            if (type == "text/plain;charset=utf-8")
                offered = bytes;
        return answer;
    });
    RECT client{};
    GetClientRect(Form->Handle(), &client);
    // The copy goes first because it leaves the document as it was; the move then starts from the
    // same text.
    for (DWORD effect : {DROPEFFECT_COPY, DROPEFFECT_MOVE}) {
        SCOPED_TRACE(effect == DROPEFFECT_MOVE ? "move" : "copy");
        answer = effect;
        // The arguments are the start paragraph, the start offset, flags, the end offset and the
        // end paragraph, so this selects offsets 0 to 6 of paragraph 1.
        SetSelection(*Doc, 1, 0, 0, 6, 1);   // "Second"
        const POINT from = At(1, 3);
        const uint32_t steps = GetLastOperationId(Doc);
        SendMouse(Form->Handle(), MouseAction::Press, from.x, from.y, VK_LBUTTON);
        // The first move starts the text drag inside the window, and the second takes it 40 pixels
        // past the right edge, where it is handed to the system's drag loop.
        SendMouse(Form->Handle(), MouseAction::Move, from.x + 10, from.y, 0);
        SendMouse(Form->Handle(), MouseAction::Move, client.right + 40, from.y, 0);
        Pump();
        EXPECT_EQ(offered, "Second");
        // The loop has already returned and the drag is over before the button's release reaches
        // the window, so both flags must be off at this point.
        EXPECT_FALSE(Form->MouseFlags & (mfOleDragging | mfTextDragPending));
        SendMouse(Form->Handle(), MouseAction::Release, client.right + 40, from.y, VK_LBUTTON);
        Settle();
        if (effect == DROPEFFECT_MOVE) {
            // After a move the source deletes its own text, again with the space behind the word,
            // in one step. After a copy it has nothing to do.
            EXPECT_EQ(U8(GetParTextWithLabel(*Doc, 1)).substr(0, 9), "paragraph");
            EXPECT_EQ(CountOperationsSince(Doc, steps), 1);
        } else {
            EXPECT_EQ(U8(GetParTextWithLabel(*Doc, 1)).substr(0, 6), "Second");
            EXPECT_EQ(CountOperationsSince(Doc, steps), 0);
        }
    }
    // The replaced drag loop is shared by all tests, so the standard one is put back.
    zrv::platform::testing::SetDragLoop(nullptr);
}

// The desktop's drag loop, dropping into another window of the program.
struct TOtherWindowDrop {
    // The loop is passed as a plain function without an object, so the target window, the drop
    // point and the keys reach it through these statics. Window and At must be set before the drag
    // begins.
    static inline HWND Window = nullptr;
    static inline POINT At{};
    // The modifier keys held at the drop. The test sets it for the copy and back to 0 straight
    // afterwards, since it would otherwise carry over to the next drag.
    static inline DWORD Keys = 0;
    // Picks the RTF out of the offered formats, passes the source's allowed effects on and drops
    // it on the other window. The effect it returns goes back to the dragging window, which
    // deletes its text if it was a move.
    static DWORD Loop(const std::vector<std::pair<std::string, std::string>>& content, DWORD allowed)
    {
        std::string rtf;
        for (const auto& [type, bytes] : content)
            if (type == "text/rtf")
                rtf = bytes;
        TDragData data;
        data.HasText = true;
        data.Allowed = allowed;
        return zrv::platform::testing::DragOverWindow(Window, {At}, data, Keys,
                                                      zrv::platform::testing::TDragEnd::Drop, rtf);
    }
};

TEST_F(DocFormMouseTest, TextMovedIntoAnotherWindowIsOneLinkedStepInEachDocument)
{
    DragAndDropOn();
    // Two windows side by side, so that activating one leaves the other's layout.
    LiveOptions().NewDoc->Maximize = false;
    Form->SetWindowState(wsNormal);
    ASSERT_TRUE(Open(Write("other.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 "
                                        "\\pard Target text.\\par }")));
    TDoc* other = GetActiveDoc();
    // Makes sure a second document was really opened; the rest of the test compares two separate
    // histories.
    ASSERT_NE(other, Doc);
    TDocForm* otherForm = FormOf(other);
    Settle();
    // Opening the second file made it the active one. The source is activated again so that the
    // drag starts from the active window.
    ActivateDocument(*Doc);
    Settle();
    zrv::platform::testing::SetDragLoop(TOtherWindowDrop::Loop);
    TOtherWindowDrop::Window = otherForm->Handle();
    {
        TDocPos pos{0, 7, 0, 0}; // "Target |text."
        LocatePosition(*other, pos, false);
        TIntRect r{};
        ASSERT_TRUE(GetCaretPixelRect(*other, pos, r));
        TOtherWindowDrop::At = otherForm->DocToClient(POINT{r.Left, (r.Top + r.Bottom) / 2});
    }
    RECT client{};
    GetClientRect(Form->Handle(), &client);
    const std::u16string source = GetParTextWithLabel(*Doc, 1), target = GetParTextWithLabel(*other, 0);
    // Selects "Second " with its space, drags it past the right edge and lets go. The drop itself
    // happens inside the replaced loop, at TOtherWindowDrop::At and not where the mouse is.
    auto dragOut = [&] {
        SetSelection(*Doc, 1, 0, 0, 7, 1); // "Second "
        const POINT from = At(1, 3);
        SendMouse(Form->Handle(), MouseAction::Press, from.x, from.y, VK_LBUTTON);
        SendMouse(Form->Handle(), MouseAction::Move, from.x + 10, from.y, 0);
        SendMouse(Form->Handle(), MouseAction::Move, client.right + 40, from.y, 0);
        SendMouse(Form->Handle(), MouseAction::Release, client.right + 40, from.y, VK_LBUTTON);
        Settle();
    };
    const uint32_t sourceSteps = GetLastOperationId(Doc), targetSteps = GetLastOperationId(other);
    dragOut();
    EXPECT_EQ(U8(GetParTextWithLabel(*Doc, 1)).substr(0, 9), "paragraph");
    EXPECT_EQ(U8(GetParTextWithLabel(*other, 0)).substr(0, 20), "Target Second text.");
    // The move leaves one step in each of the two histories: a deletion in the source and an
    // insertion in the target, both under the same name.
    ASSERT_EQ(CountOperationsSince(Doc, sourceSteps), 1);
    ASSERT_EQ(CountOperationsSince(other, targetSteps), 1);
    EXPECT_EQ(U8(UndoStepName(Doc)), "Drag & Drop");
    EXPECT_EQ(U8(UndoStepName(other)), "Drag & Drop");
    // Either document's undo takes both halves back, and redo brings both.
    struct Side {
        const char* name;
        TDoc* undone;
    };
    // Undo and redo are called in one document and checked in both. The round ends with the move
    // done again, so the second side starts from the same state.
    for (const Side& side : {Side{"undo in the source", Doc}, Side{"undo in the target", other}}) {
        SCOPED_TRACE(side.name);
        UndoStep(side.undone, true);
        Settle();
        EXPECT_EQ(GetParTextWithLabel(*Doc, 1), source);
        EXPECT_EQ(GetParTextWithLabel(*other, 0), target);
        RedoStep(side.undone);
        Settle();
        EXPECT_EQ(U8(GetParTextWithLabel(*Doc, 1)).substr(0, 9), "paragraph");
        EXPECT_EQ(U8(GetParTextWithLabel(*other, 0)).substr(0, 20), "Target Second text.");
    }
    // Takes the move back, so that source and target hold their first texts again for the parts
    // below.
    UndoStep(Doc, true);
    Settle();

    // A source that cannot give its text up takes the drop back: no half move.
    const auto saved = ShellUnitHooks().ExecuteCommand;
    // With a command hook that does nothing the source's deletion has no effect. The target has
    // already inserted the text by then, so it has to be taken out again, or the words would stand
    // in both documents.
    ShellUnitHooks().ExecuteCommand = [](int32_t) {};
    dragOut();
    ShellUnitHooks().ExecuteCommand = saved;
    EXPECT_EQ(GetParTextWithLabel(*Doc, 1), source);
    EXPECT_EQ(GetParTextWithLabel(*other, 0), target);

    // A copy leaves the source alone and its drop stands by itself.
    TOtherWindowDrop::Keys = MK_CONTROL;
    const uint32_t copySteps = GetLastOperationId(Doc);
    dragOut();
    TOtherWindowDrop::Keys = 0;
    EXPECT_EQ(GetParTextWithLabel(*Doc, 1), source);
    EXPECT_EQ(CountOperationsSince(Doc, copySteps), 0);
    EXPECT_EQ(U8(GetParTextWithLabel(*other, 0)).substr(0, 20), "Target Second text.");
    // A link ties a step to its partner in the other document. A copy has no partner, so undoing
    // it must stay within the target.
    EXPECT_EQ(HistoryStep(other, other->HistoryPos)->Link, nullptr);
    zrv::platform::testing::SetDragLoop(nullptr);
}
} // namespace

namespace {

using namespace zrv::test;

// Two rows of two cells with edges at 720, 2880 and 5040 twips, so both columns are 2160 wide. The
// cells are paragraphs of their own, and the tests find them by their text, "A1" to "B2".
const char* const TableDoc =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 "
    "\\pard Before the table.\\par "
    "\\trowd\\trleft720\\cellx2880\\cellx5040 \\pard\\intbl A1\\cell B1\\cell\\row "
    "\\trowd\\trleft720\\cellx2880\\cellx5040 \\pard\\intbl A2\\cell B2\\cell\\row "
    "\\pard After the table.\\par }";

// Helpers for tests on tables. They take the form and the document as arguments because the tests
// based directly on this class open their own file and keep the pointers locally.
class DocFormTableHitTest : public ShellTest {
protected:
    // Finds the first paragraph that begins with the text. If there is none the test is marked as
    // failed and 0 is returned, a valid index, so the caller goes on without reading past the end.
    int32_t ParOf(TDoc* doc, const std::u16string& text)
    {
        for (int32_t i = 0; i < doc->ParCount(); ++i)
            if (GetParTextWithLabel(*doc, i).rfind(text, 0) == 0)
                return i;
        ADD_FAILURE() << "no paragraph " << zrv::platform::Utf16ToUtf8(text);
        return 0;
    }

    // Gets a cell's outline in client pixels in two steps: the caret at the start of the paragraph
    // gives a point inside the cell, and a hit test there gives the cell's box. The result is
    // stale after scrolling or a change of layout. A hit outside a cell fails the test and gives
    // an empty rectangle.
    RECT CellRect(TDocForm* form, TDoc* doc, int32_t par)
    {
        TDocPos pos{par, 0, 0, 0};
        LocatePosition(*doc, pos, false);
        TIntRect r{};
        EXPECT_TRUE(GetCaretPixelRect(*doc, pos, r));
        const POINT p = form->DocToClient(POINT{r.Left, (r.Top + r.Bottom) / 2});
        TDocHitInfo h;
        form->HitTest(p.x, p.y, h, 0);
        EXPECT_NE(h.CellBox, nullptr);
        if (!h.CellBox)
            return RECT{};
        const TIntPoint o = h.CellBox->LocalToView(TIntPoint{0, 0});
        const POINT c = form->DocToClient(POINT{o.X, o.Y});
        return RECT{c.x, c.y, c.x + h.CellBox->PixelBounds.Right - h.CellBox->PixelBounds.Left,
                    c.y + h.CellBox->PixelBounds.Bottom - h.CellBox->PixelBounds.Top};
    }
};

// Adds editing and an opened table to the hit test helpers. Tests that open a different file
// assign Doc, and Form too where they send mouse events, since the helpers below work on these
// two.
class DocFormTableDragTest : public DocFormTableHitTest {
protected:
    void SetUp() override
    {
        DocFormTableHitTest::SetUp();
        InstallEditing();
        zrv::platform::ResetInputState();
        ASSERT_TRUE(Open(Write("table.rtf", TableDoc)));
        Doc = GetActiveDoc();
        Form = FormOf(Doc);
        Settle();
    }

    // The distance is given relative to the start. The press is pumped on its own so that the drag
    // is set up before the first move, and Settle at the end lets the new layout finish before a
    // test reads cell bounds. A distance of 0, 0 still sends two moves, both to the starting
    // point.
    void DragFrom(POINT from, int dx, int dy, WPARAM keys = 0)
    {
        SendMouse(Form->Handle(), MouseAction::Press, from.x, from.y, VK_LBUTTON, keys);
        Pump();
        SendMouse(Form->Handle(), MouseAction::Move, from.x + dx / 2, from.y + dy / 2, 0, keys);
        SendMouse(Form->Handle(), MouseAction::Move, from.x + dx, from.y + dy, 0, keys);
        SendMouse(Form->Handle(), MouseAction::Release, from.x + dx, from.y + dy, VK_LBUTTON, keys);
        Pump();
        Settle();
    }

    TDocHitInfo Hit(POINT p)
    {
        TDocHitInfo h;
        Form->HitTest(p.x, p.y, h, 0);
        return h;
    }

    // Left and right edges of a cell, twips.
    std::pair<int32_t, int32_t> Bounds(const std::u16string& text)
    {
        // Read from the document in twips and not from the screen, so the values are free of pixel
        // rounding.
        int32_t l = 0, r = 0;
        GetCellBounds(*Doc, ParOf(Doc, text), l, r);
        return {l, r};
    }

    TDoc* Doc = nullptr;
    TDocForm* Form = nullptr;
};

TEST_F(DocFormTableDragTest, ColumnBorderDragsByKindAreOneStepEach)
{
    const RECT a1 = CellRect(Form, Doc, ParOf(Doc, u"A1"));
    // The boundary between the columns, as B1's left border.
    const POINT border{a1.right, (a1.top + a1.bottom) / 2};
    // The border shared by two cells counts as the left border of the later one, code 4, even
    // though the point was taken from the right edge of A1.
    ASSERT_EQ(Hit(border).CellBorder, 4);
    // How many pixels 720 twips are in this view, so the drags keep their size in twips at another
    // zoom.
    const int32_t px = TwipsToPixelsY(*Doc, 720);
    struct Case {
        const char* name;
        int dx;
        WPARAM keys;
        int32_t a1Right, b1Left, b1Right;
    };
    // Cells 720..2880 and 2880..5040; the drag moves the boundary 720 twips.
    const Case cases[] = {
        {"plain: the right cell gives the width", -px, 0, 2160, 2160, 5040},
        {"Shift: the right cell keeps its width", -px, MK_SHIFT, 2160, 2160, 4320},
        {"Ctrl: the table keeps its width", -px, MK_CONTROL, 2160, 2160, 5040},
        {"no cell under 180 twips", -20 * px, 0, 900, 900, 5040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t before = GetLastOperationId(Doc);
        DragFrom(border, c.dx, 0, c.keys);
        EXPECT_FALSE(Form->MouseFlags & mfTableBorderDrag);
        EXPECT_EQ(CountOperationsSince(Doc, before), 1);
        for (const char16_t* row : {u"A1", u"A2"}) {
            // The boundary moves in both rows although the drag was in the first. The tolerance of
            // 20 twips covers the rounding of a mouse position, as one pixel is 15 twips at 96
            // dots per inch.
            EXPECT_NEAR(Bounds(row).second, c.a1Right, 20);
        }
        EXPECT_NEAR(Bounds(u"B1").first, c.b1Left, 20);
        EXPECT_NEAR(Bounds(u"B1").second, c.b1Right, 20);
        UndoStep(Doc, true);
        Settle();
        // Undo must restore the exact values, so there is no tolerance here. It also puts the
        // border back under the point that the next case starts from.
        EXPECT_EQ(Bounds(u"A1").second, 2880);
        EXPECT_EQ(Bounds(u"B2").second, 5040);
    }
    // A press and release without a move changes nothing.
    const uint32_t before = GetLastOperationId(Doc);
    // The press begins a border drag, but a border that ends where it started must not leave an
    // undo step.
    DragFrom(border, 0, 0);
    EXPECT_EQ(CountOperationsSince(Doc, before), 0);
}

TEST_F(DocFormTableDragTest, ShiftAndCtrlFallBackOrScaleOnlyTheSelectedCellsWhereRowsDiffer)
{
    const std::string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 ";
    // selected lists the cells to select before the drag, and rightEdges gives the right edge
    // expected for each named cell afterwards, in twips.
    struct Case {
        const char* name;
        std::string rows;
        const char16_t* border;   // the cell whose left (or right) border is dragged
        uint8_t kind;
        WPARAM keys;
        int32_t dx;               // twips
        std::vector<const char16_t*> selected;
        std::vector<std::pair<const char16_t*, int32_t>> rightEdges;
    };
    // Third case: only B1 and C2 are selected. In row one B1 shrinks to 3600 to 5040; in row two
    // the unselected B2 keeps its 2160 and slides to 3600 to 5760, and C2 takes up the rest.
    // Fourth case: both B cells are selected, so the whole side from 2880 to 7200 is scaled into
    // 3600 to 7200. B1 goes from 2160 to 2160 x 3600 / 4320 = 1800 and ends at 5400.
    const Case cases[] = {
        {"Shift over a merge that goes on above the rows: a plain move",
         "\\trowd\\trleft720\\cellx2880\\cellx5040\\clvmgf\\cellx7200 \\pard\\intbl A1\\cell B1\\cell C1\\cell\\row "
         "\\trowd\\trleft720\\cellx3600\\cellx5040\\clvmrg\\cellx7200 \\pard\\intbl A2\\cell B2\\cell C2\\cell\\row ",
         u"B2", 4, MK_SHIFT, -720, {}, {{u"A2", 2880}, {u"B2", 5040}, {u"C2", 7200}}},
        {"Ctrl over a merge in rows of different widths: a plain move",
         "\\trowd\\trleft720\\cellx2880\\cellx5040\\clvmgf\\cellx7200 \\pard\\intbl A1\\cell B1\\cell C1\\cell\\row "
         "\\trowd\\trleft720\\cellx2880\\cellx5040\\clvmrg\\cellx7200\\cellx8640 "
         "\\pard\\intbl A2\\cell B2\\cell C2\\cell D2\\cell\\row ",
         u"B1", 4, MK_CONTROL, 720, {}, {{u"A1", 3600}, {u"A2", 3600}, {u"B2", 5040}, {u"C2", 7200}}},
        {"Ctrl with different cells selected per row scales only those",
         "\\trowd\\trleft720\\cellx2880\\cellx5040\\cellx7200 \\pard\\intbl A1\\cell B1\\cell C1\\cell\\row "
         "\\trowd\\trleft720\\cellx2880\\cellx5040\\cellx7200 \\pard\\intbl A2\\cell B2\\cell C2\\cell\\row ",
         u"B1", 4, MK_CONTROL, 720, {u"B1", u"C2"}, {{u"A1", 3600}, {u"B1", 5040}, {u"A2", 3600}, {u"B2", 5760}}},
        {"Ctrl with the same cells selected in every row scales the whole side",
         "\\trowd\\trleft720\\cellx2880\\cellx5040\\cellx7200 \\pard\\intbl A1\\cell B1\\cell C1\\cell\\row "
         "\\trowd\\trleft720\\cellx2880\\cellx5040\\cellx7200 \\pard\\intbl A2\\cell B2\\cell C2\\cell\\row ",
         u"B1", 4, MK_CONTROL, 720, {u"B1", u"B2"}, {{u"B1", 5400}, {u"B2", 5400}, {u"C2", 7200}}},
    };
    // Gives each case its own file name, so the files do not replace each other while earlier ones
    // are still open.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Open(Write("rows" + std::to_string(n++) + ".rtf", head + c.rows + "\\pard After.\\par }")));
        Doc = GetActiveDoc();
        Form = FormOf(Doc);
        Settle();
        // The first cell is set as a new selection. For the later ones the selection so far is
        // saved and the cell is added to it, which makes separate ranges in different rows.
        for (size_t i = 0; i < c.selected.size(); ++i) {
            TDocRange r{};
            GetCellRange(*Doc, ParOf(Doc, c.selected[i]), r);
            if (i)
                SaveSelection(*Doc);
            SetSelection(*Doc, r.Start.Par, r.Start.Offset, i ? uint32_t(ssAddToSaved) : 0u, r.End.Offset, r.End.Par);
        }
        const RECT cell = CellRect(Form, Doc, ParOf(Doc, c.border));
        // Code 4 is the cell's left border; for any other code the point is taken on the right
        // edge.
        const POINT border{c.kind == 4 ? cell.left : cell.right, (cell.top + cell.bottom) / 2};
        ASSERT_EQ(Hit(border).CellBorder, c.kind);
        const uint32_t before = GetLastOperationId(Doc);
        DragFrom(border, TwipsToPixelsY(*Doc, c.dx), 0, c.keys);
        EXPECT_EQ(CountOperationsSince(Doc, before), 1);
        for (const auto& [text, right] : c.rightEdges) {
            SCOPED_TRACE(zrv::platform::Utf16ToUtf8(text));
            EXPECT_NEAR(Bounds(text).second, right, 20);
        }
    }
}

TEST_F(DocFormTableDragTest, ARowsBottomBorderSetsAnAtLeastHeightOnlyWhenDraggedDown)
{
    const RECT a1 = CellRect(Form, Doc, ParOf(Doc, u"A1"));
    const POINT bottom{(a1.left + a1.right) / 2, a1.bottom};
    // Code 7 is the bottom border. It is dragged in the middle of the cell, away from the column
    // borders.
    ASSERT_EQ(Hit(bottom).CellBorder, 7);
    // The row has no height setting, so its text alone decides the height. Dragging upwards must
    // not turn that into a fixed or smaller height, and the border stays where the next drag
    // expects it.
    DragFrom(bottom, 0, -5);
    EXPECT_EQ(CellRect(Form, Doc, ParOf(Doc, u"A1")).bottom - CellRect(Form, Doc, ParOf(Doc, u"A1")).top,
              a1.bottom - a1.top) << "an automatic row stays automatic when dragged up";
    DragFrom(bottom, 0, 40);
    const RECT taller = CellRect(Form, Doc, ParOf(Doc, u"A1"));
    // The 40 pixels are added to the height that the text gave the row, with 3 pixels allowed for
    // rounding between pixels and twips.
    EXPECT_NEAR(taller.bottom - taller.top, a1.bottom - a1.top + 40, 3);
    EXPECT_EQ(CellRect(Form, Doc, ParOf(Doc, u"A2")).bottom - CellRect(Form, Doc, ParOf(Doc, u"A2")).top,
              a1.bottom - a1.top) << "the other row keeps its height";
}

// The row heights the document writes, in row order ("\\trrh" values).
std::vector<int32_t> WrittenRowHeights(TDoc& doc)
{
    // The heights are read from saved RTF because that shows the setting itself, with its sign,
    // and not the height that the layout made of it.
    TMemory rtf;
    TDocRange all;
    GetWholeDocRange(&doc, all);
    EXPECT_TRUE(SaveRangeAsRtf(doc, all, rtf));
    const std::string text(reinterpret_cast<const char*>(rtf.Data()), size_t(rtf.Length()));
    std::vector<int32_t> out;
    for (size_t at = text.find("\\trowd"); at != std::string::npos; at = text.find("\\trowd", at + 1)) {
        // The height must stand between the row's start and its first cell definition. If the row
        // has none, the search finds the next row's or nothing at all; both lie past end and give
        // 0. For "\\trrh-300" the number is read with its sign, -300.
        const size_t end = text.find("\\cell", at);
        const size_t h = text.find("\\trrh", at);
        out.push_back(h < end ? std::stoi(text.substr(h + 5)) : 0);
    }
    return out;
}

// The size handle scales every column boundary from the table's left edge
// and every row with a height setting, keeping its kind, never past the
// page's text height; rows of automatic height stay automatic.
TEST_F(DocFormTableDragTest, TheSizeHandleScalesColumnsAndSetHeightsWithinThePage)
{
    ASSERT_TRUE(Open(Write("sized.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 "
                                        "\\trowd\\trleft720\\trrh400\\cellx2880\\cellx5040 \\pard\\intbl A1\\cell B1\\cell\\row "
                                        "\\trowd\\trleft720\\trrh-300\\cellx2880\\cellx5040 \\pard\\intbl A2\\cell B2\\cell\\row "
                                        "\\trowd\\trleft720\\cellx2880\\cellx5040 \\pard\\intbl A3\\cell B3\\cell\\row "
                                        "\\pard After.\\par }")));
    // Just Doc is replaced. This test commits the change directly and sends no mouse events, so
    // Form, which still belongs to the first file, is not used.
    Doc = GetActiveDoc();
    Settle();
    const int32_t tablePar = ParOf(Doc, u"A1");
    const int32_t limit = SectionTextHeight(*Doc, tablePar);
    ASSERT_GT(limit, 1000);
    // A positive height in RTF means at least and a negative one exactly, so the three rows cover
    // both kinds and a row without a setting.
    ASSERT_EQ(WrittenRowHeights(*Doc), (std::vector<int32_t>{400, -300, 0}));
    // Edges are scaled from the table's left edge at 720. Twice the size puts the end of A1 at 720
    // + 2 x 2160 = 5040 and the table's end at 720 + 2 x 4320 = 9360; half the size gives 1800 and
    // 2880. A height factor of 1000 is held at the page's text height, and the exact row keeps its
    // minus sign.
    const struct {
        const char* name;
        double x, y;
        int32_t a1Right, b3Right;
        std::vector<int32_t> heights;
    } cases[] = {
        {"twice the size", 2.0, 2.0, 5040, 9360, {800, -600, 0}},
        {"taller than the page stops at its text height", 0.5, 1000.0, 1800, 2880, {limit, -limit, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBorderRows rows;
        CollectTableRows(*Doc, tablePar, rows);
        ASSERT_EQ(rows.Rows.size(), 3u);
        // Calls the commit with the factors that the size handle would produce, without dragging.
        // Kind 1 stands for scaling the whole table here.
        TBorderChange change;
        change.Kind = 1;
        change.XFactor = c.x;
        change.YFactor = c.y;
        const uint32_t before = GetLastOperationId(Doc);
        ASSERT_TRUE(CommitBorderRows(*Doc, rows.Rows, change));
        EXPECT_EQ(CountOperationsSince(Doc, before), 1);
        // The left edge stays at exactly 720, whatever the factor.
        EXPECT_EQ(Bounds(u"A1"), (std::pair<int32_t, int32_t>{720, c.a1Right}));
        EXPECT_EQ(Bounds(u"B3").second, c.b3Right);
        EXPECT_EQ(WrittenRowHeights(*Doc), c.heights);
        UndoStep(Doc, true);
        Settle();
        EXPECT_EQ(Bounds(u"B1").second, 5040);
        EXPECT_EQ(WrittenRowHeights(*Doc), (std::vector<int32_t>{400, -300, 0}));
    }
}

// A row the page break cuts in two gives each piece its share: the size
// handle sets the laid-out height divided by the pieces, not the whole.
TEST_F(DocFormTableDragTest, TheSizeHandleDividesACutRowsHeightByItsPieces)
{
    // Seventy line breaks inside one cell make the second row too tall for what is left of the
    // page, so the page break falls inside it.
    std::string lines;
    for (int i = 0; i < 70; ++i)
        lines += "Line " + std::to_string(i) + "\\line ";
    ASSERT_TRUE(Open(Write("cut.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 "
                                      "\\trowd\\trleft720\\trrh400\\cellx5040 \\pard\\intbl A1\\cell\\row "
                                      "\\trowd\\trleft720\\trrh400\\cellx5040 \\pard\\intbl B1 " +
                                          lines + "end\\cell\\row \\pard After.\\par }")));
    Doc = GetActiveDoc();
    Settle();
    PaginateAll(*Doc);
    // The table's boxes, page by page.
    std::vector<const TTableBox*> boxes;
    // A std::function because the lambda calls itself. It does not look inside a table once it has
    // found one, so the list holds one box per page that the table appears on.
    std::function<void(const TBox&)> find = [&](const TBox& b) {
        for (int i = 0; i < b.Count(); ++i) {
            if (b.Child(i)->Kind == bkTable)
                boxes.push_back(static_cast<const TTableBox*>(b.Child(i)));
            else
                find(*b.Child(i));
        }
    };
    // PageAt gives a null pointer past the last page, which ends the loop.
    for (int32_t i = 0; PageAt(*Doc, i); ++i)
        find(*PageAt(*Doc, i));
    ASSERT_EQ(boxes.size(), 2u) << "the second row goes on over the page break";
    // Starts from the last box and then from the first. Both must give the same list, so a drag
    // may begin on either page.
    const std::vector<TRowPieces> pieces = CollectRowPieces(*Doc, *boxes.back());
    EXPECT_EQ(pieces, CollectRowPieces(*Doc, *boxes.front())) << "either box finds the whole table";
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].Pieces, 1);
    EXPECT_EQ(pieces[1].Pieces, 2);
    // The height of the cut row is that of its pieces added together, which is why it exceeds half
    // a page here.
    EXPECT_GT(pieces[1].Height, SectionTextHeight(*Doc, ParOf(Doc, u"A1")) / 2);

    TBorderRows rows;
    CollectTableRows(*Doc, ParOf(Doc, u"A1"), rows);
    TBorderChange change;
    change.Kind = 1;
    // With heights given, the rows take them from this list and not from a scaling factor.
    change.Heights = pieces;
    ASSERT_TRUE(CommitBorderRows(*Doc, rows.Rows, change));
    // The first row is in one piece and gets its laid-out height. The second is in two and gets
    // half of the total, rounded to a whole twip: 15001 would give 7501. Without the division both
    // pieces would be laid out at the full height.
    EXPECT_EQ(WrittenRowHeights(*Doc),
              (std::vector<int32_t>{pieces[0].Height, int32_t(std::lround(pieces[1].Height / 2.0))}));
}

TEST_F(DocFormTableDragTest, APressOnTheRowMarkerBelowTheTableAddsARow)
{
    const RECT a2 = CellRect(Form, Doc, ParOf(Doc, u"A2"));
    // Hovering shows the table's markers first.
    SendMouse(Form->Handle(), MouseAction::Move, a2.left + 10, a2.top + 5, 0);
    Pump();
    // One pixel left of the table at the bottom of the last row. The marker there stands for a new
    // row below it.
    const POINT marker{a2.left - 1, a2.bottom};
    ASSERT_EQ(Hit(marker).TableMarker.Kind, 1);
    const int32_t pars = Doc->ParCount();
    const uint32_t before = GetLastOperationId(Doc);
    SendMouse(Form->Handle(), MouseAction::Press, marker.x, marker.y, VK_LBUTTON);
    SendMouse(Form->Handle(), MouseAction::Release, marker.x, marker.y, VK_LBUTTON);
    Pump();
    EXPECT_EQ(CountOperationsSince(Doc, before), 1);
    // The row is added by the press. The table's end is checked too, as the new paragraphs must
    // belong to the table and not follow it.
    EXPECT_EQ(Doc->ParCount(), pars + 3) << "two cells and a row end";
    TDocRange table{};
    GetTableRange(*Doc, ParOf(Doc, u"A1"), table);
    EXPECT_EQ(table.End.Par, ParOf(Doc, u"After the table.") - 1);
}

TEST_F(DocFormTableHitTest, StripsBordersAndMarkersOfATable)
{
    ASSERT_TRUE(Open(Write("table.rtf", TableDoc)));
    TDoc* doc = GetActiveDoc();
    TDocForm* form = FormOf(doc);
    Settle();
    // All the points below are derived from these rectangles, so nothing may scroll or change the
    // layout in between.
    const RECT a1 = CellRect(form, doc, ParOf(doc, u"A1")), a2 = CellRect(form, doc, ParOf(doc, u"A2"));
    const RECT b1 = CellRect(form, doc, ParOf(doc, u"B1"));
    ASSERT_GT(a1.right - a1.left, 20);
    ASSERT_GT(a2.top, a1.top);
    struct Case {
        const char* name;
        POINT p;
        bool cellStrip, columnStrip, rowStrip;
        uint8_t border;
    };
    const int ym = (a1.top + a1.bottom) / 2;
    // The strips lie just inside a cell: a few pixels from the left edge selects the cell, a few
    // from the top selects the column, but that only in the first row. The border codes are 4 for
    // left, 5 for right and 7 for bottom, and a border shared by two cells goes to the later one
    // as its left.
    const Case cases[] = {
        {"cell strip", POINT{a1.left + 3, ym}, true, false, false, 0},
        {"column strip of the first row", POINT{(a1.left + a1.right) / 2, a1.top + 2}, false, true, false, 0},
        {"no column strip in the second row", POINT{(a2.left + a2.right) / 2, a2.top + 2}, false, false, false, 0},
        {"cell text", POINT{(a1.left + a1.right) / 2, ym}, false, false, false, 0},
        {"bottom border", POINT{(a1.left + a1.right) / 2, a1.bottom}, false, false, false, 7},
        {"right border of the last cell", POINT{b1.right, ym}, false, false, false, 5},
        {"between the cells: the later cell's left border", POINT{b1.left + 1, ym}, false, false, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDocHitInfo h;
        form->HitTest(c.p.x, c.p.y, h, 0);
        EXPECT_EQ(h.OnCellStrip, c.cellStrip);
        EXPECT_EQ(h.OnColumnStrip, c.columnStrip);
        EXPECT_EQ(h.OnRowStrip, c.rowStrip);
        EXPECT_EQ(h.CellBorder, c.border);
        // A border code and the cell it belongs to come as a pair: either both are set or neither
        // is.
        EXPECT_EQ(h.BorderCell != nullptr, c.border != 0);
        EXPECT_NE(h.TableBox, nullptr);
    }
    // Left of the first row's first cell at the row's top: the row marker.
    TDocHitInfo h;
    // The point is taken at the top of the second row, so the marker belongs to the boundary
    // between the two rows. Its rectangle ends at the table's left edge and lies wholly outside
    // the table.
    form->HitTest(a2.left - 1, a2.top, h, 0);
    EXPECT_EQ(h.TableMarker.Kind, 1);
    EXPECT_EQ(h.TableMarker.Rect.right, a2.left);
    // At the boundary between the columns, at the table's top: the column marker.
    form->HitTest(b1.left, a1.top + 1, h, 0);
    // Kind 2 is the marker for columns. It stands above the table, ending at its top edge, and
    // begins 10 pixels to the left of the boundary.
    EXPECT_EQ(h.TableMarker.Kind, 2);
    EXPECT_EQ(h.TableMarker.Rect.bottom, a1.top);
    EXPECT_EQ(h.TableMarker.Rect.left, b1.left - 10);
    // Halfway along the first column there is no boundary near, so the same height gives no
    // marker.
    form->HitTest((a1.left + b1.left) / 2, a1.top + 1, h, 0);
    EXPECT_EQ(h.TableMarker.Kind, 0);
    // Far outside the table's hover zone: no table.
    form->HitTest(a1.left - 150, ym, h, 0);
    EXPECT_EQ(h.TableBox, nullptr);
}

TEST_F(DocFormTableHitTest, ClickingAStripSelectsTheCellAndTheColumn)
{
    ASSERT_TRUE(Open(Write("table.rtf", TableDoc)));
    TDoc* doc = GetActiveDoc();
    TDocForm* form = FormOf(doc);
    Settle();
    const RECT a1 = CellRect(form, doc, ParOf(doc, u"A1"));
    const int ym = (a1.top + a1.bottom) / 2;
    // Three pixels inside the left edge is the cell strip, where a plain click takes the whole
    // cell and does not place a caret.
    SendMouse(form->Handle(), MouseAction::Press, a1.left + 3, ym, VK_LBUTTON);
    SendMouse(form->Handle(), MouseAction::Release, a1.left + 3, ym, VK_LBUTTON);
    Pump();
    ASSERT_TRUE(HasSelection(*doc));
    EXPECT_TRUE(IsWholeCellsFragment(*doc, SelectionOf(*doc)));
    EXPECT_EQ(SelectionOf(*doc).GetRange(0).Start.Par, ParOf(doc, u"A1"));
    // A right click in a cell: the table's section.
    {
        // The block ends the capture before the clicks that follow, which restores the real menu
        // hook.
        TMenuCapture menus;
        TMenuCapture::RightClick(form->Handle(), POINT{(a1.left + a1.right) / 2, ym});
        EXPECT_EQ(TMenuCapture::Shown, (std::vector<std::string>{"CLIPBRD", "-", "TXTFMT", "-", "TABLE"}));
    }
    SendMouse(form->Handle(), MouseAction::Press, (a1.left + a1.right) / 2, a1.top + 2, VK_LBUTTON);
    SendMouse(form->Handle(), MouseAction::Release, (a1.left + a1.right) / 2, a1.top + 2, VK_LBUTTON);
    Pump();
    // The column: A1 and A2, not B1.
    const TCompoundFragment& f = SelectionOf(*doc);
    ASSERT_TRUE(HasSelection(*doc));
    // Offset 1 lies inside the cell's text. A2 is in the selection and B1 is not, so the click
    // took the column downwards and not the row.
    EXPECT_TRUE(IsPosInSelection(*doc, TDocPos{ParOf(doc, u"A2"), 1, 0, 0}));
    EXPECT_FALSE(IsPosInSelection(*doc, TDocPos{ParOf(doc, u"B1"), 1, 0, 0}));
    EXPECT_TRUE(IsWholeCellsFragment(*doc, f));
    // Ctrl+click on a selected cell of the whole-cell selection removes that cell only.
    const RECT a2 = CellRect(form, doc, ParOf(doc, u"A2"));
    // The click is in the middle of the cell, away from its strips and borders. With Ctrl a cell
    // that is already selected is taken out and the rest of the column stays.
    SendMouse(form->Handle(), MouseAction::Press, (a2.left + a2.right) / 2, (a2.top + a2.bottom) / 2, VK_LBUTTON,
              MK_CONTROL);
    SendMouse(form->Handle(), MouseAction::Release, (a2.left + a2.right) / 2, (a2.top + a2.bottom) / 2, VK_LBUTTON,
              MK_CONTROL);
    Pump();
    ASSERT_TRUE(HasSelection(*doc));
    EXPECT_TRUE(IsPosInSelection(*doc, TDocPos{ParOf(doc, u"A1"), 1, 0, 0}));
    EXPECT_FALSE(IsPosInSelection(*doc, TDocPos{ParOf(doc, u"A2"), 1, 0, 0}));
}

}

namespace {

using namespace zrv::test;

// A small PNG written as hex digits, the form in which RTF holds picture data, so the tests can
// put it behind the picture's keywords as it is.
const std::string Png2x3 =
    "89504e470d0a1a0a0000000d4948445200000002000000030802000000368849d60000001049444154789c63f8cfc000440c28140044d0"
    "05fba4cfde800000000049454e44ae426082";

// A floating picture in front of or behind the text, at the given twips;
// wrap 4 wraps tightly around a square polygon.
std::string ShapeDoc(int left, int top, int right, int bottom, bool behind, int wrap = 3, const std::string& more = "")
{
    // The four points are the corners of a square 21600 units wide, the scale in which shape
    // coordinates are counted here, so the wrap outline matches the picture's frame. Other wrap
    // kinds get no polygon.
    const std::string polygon =
        wrap == 4 ? "{\\sp{\\sn pWrapPolygonVertices}{\\sv 8;4;(0,0);(21600,0);(21600,21600);(0,21600)}}" : "";
    // The shape is anchored in the middle of the first paragraph, with its position counted from
    // the column and the paragraph. The text in more comes after that paragraph has ended, so it
    // has to be complete RTF paragraphs.
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 \\pard Text under the picture. "
           "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(left) + "\\shptop" + std::to_string(top) + "\\shpright" +
           std::to_string(right) + "\\shpbottom" + std::to_string(bottom) +
           "\\shpbxcolumn\\shpbypara\\shpwr" + std::to_string(wrap) + "{\\sp{\\sn shapeType}{\\sv 75}}" + polygon +
           "{\\sp{\\sn fBehindDocument}{\\sv " + (behind ? "1" : "0") + "}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip " + Png2x3 +
           "}}}}}More text after the anchor.\\par " + more + "}";
}

// Opens documents with one floating shape and keeps its client rectangle. Editing is not installed
// here, so tests that change the document install it first themselves. Rect is worked out once on
// opening and does not follow a shape that moves or a view that scrolls.
class DocFormShapeHitTest : public ShellTest {
protected:
    void OpenShape(int left, int top, int right, int bottom, bool behind, int wrap = 3, const std::string& more = "")
    {
        OpenShapeDoc(ShapeDoc(left, top, right, bottom, behind, wrap, more));
    }
    // A failed ASSERT in here leaves this helper but not the test that called it. The shape's
    // pixel rectangle is relative to its page, so the page's own position is added before the
    // conversion to client pixels.
    void OpenShapeDoc(const std::string& rtf)
    {
        ASSERT_TRUE(Open(Write("shape.rtf", rtf)));
        Doc = GetActiveDoc();
        Form = FormOf(Doc);
        Settle();
        ASSERT_EQ(Doc->Shapes->Count(), 1);
        Shape = Doc->Shapes.At(0);
        ASSERT_TRUE(Shape->IsFloating());
        ASSERT_NE(Shape->Page, nullptr);
        const RECT r = GetShapePixelRect(*Shape);
        const POINT a = Form->DocToClient(POINT{Shape->Page->PixelBounds.Left + r.left, Shape->Page->PixelBounds.Top + r.top});
        Rect = RECT{a.x, a.y, a.x + (r.right - r.left), a.y + (r.bottom - r.top)};
    }

    // Selects the shape by writing to the document's list, with no mouse events and no redraw. The
    // list is created when there is none. It is not searched first, so calling this again adds the
    // handle again.
    void SelectShape()
    {
        TList*& l = Doc->SelectionLists[slSelectedShapes];
        if (!l)
            l = new TList;
        l->Add(Shape->Handle);
    }

    TDocHitInfo Hit(int x, int y)
    {
        TDocHitInfo h;
        Form->HitTest(x, y, h, 0);
        return h;
    }

    TDoc* Doc = nullptr;
    TDocForm* Form = nullptr;
    TShape* Shape = nullptr;
    RECT Rect{};
};

TEST_F(DocFormShapeHitTest, ABehindTextPictureIsIgnoredUnlessAltIsHeld)
{
    OpenShape(1440, 720, 4320, 2160, true);
    const int cx = (Rect.left + Rect.right) / 2, cy = (Rect.top + Rect.bottom) / 2;
    EXPECT_EQ(Hit(cx, cy).Shape, 0);
    // Alt is read from the key state and not from the hit test's arguments. It is set around a
    // single check and released at once, as the checks after it depend on it being up.
    zrv::platform::SetKeyDown(VK_MENU, true);
    EXPECT_EQ(Hit(cx, cy).Shape, Shape->Handle);
    zrv::platform::SetKeyDown(VK_MENU, false);
    // Selected, its border still takes the point.
    SelectShape();
    // One pixel inside the left edge counts as the border. The middle still goes to the text, so
    // selecting a picture behind the text does not block the words in front of it.
    EXPECT_EQ(Hit(Rect.left + 1, cy).Shape, Shape->Handle);
    EXPECT_EQ(Hit(cx, cy).Shape, 0);
}

// A click inside a text box goes to its text; its edge takes the shape.
TEST_F(DocFormShapeHitTest, AClickInATextBoxGoesToItsTextItsEdgeToTheShape)
{
    OpenShapeDoc("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 \\pard Body text before the box. "
                 "{\\shp{\\*\\shpinst\\shpleft1440\\shptop720\\shpright4320\\shpbottom2160\\shpbxcolumn\\shpbypara"
                 "\\shpwr3{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt\\pard Inside the box\\par}}}More body text.\\par}");
    // The box's text is a paragraph of the same document, numbered after the body paragraph that
    // holds the anchor. A hit inside the box can therefore be told from the body by its paragraph
    // number.
    ASSERT_EQ(ParText(Doc, 1), u"Inside the box");
    const int cy = (Rect.top + Rect.bottom) / 2;
    // Far enough in to miss the border and near enough to the top to be on the box's first line.
    // Shape 0 means that the text has taken the point.
    const TDocHitInfo inside = Hit(Rect.left + 40, Rect.top + 14);
    EXPECT_EQ(inside.Shape, 0);
    EXPECT_EQ(inside.Pos.Par, 1);
    EXPECT_GT(inside.Pos.Offset, 0);
    EXPECT_EQ(Hit(Rect.left + 1, cy).Shape, Shape->Handle);
    EXPECT_EQ(Hit(Rect.right - 2, cy).Shape, Shape->Handle);
}

// A drag inside a text box selects the box's text it passes over, not the body's.
TEST_F(DocFormShapeHitTest, ADragInsideATextBoxSelectsItsText)
{
    OpenShapeDoc("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 \\pard Body text before the box. "
                 "{\\shp{\\*\\shpinst\\shpleft1440\\shptop720\\shpright4320\\shpbottom2160\\shpbxcolumn\\shpbypara"
                 "\\shpwr3{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt\\pard Inside the box\\par}}}More body text.\\par}");
    const int y = Rect.top + 14;
    // Both points are asked for before the drag, because the selection is compared with the
    // offsets found there.
    const TDocHitInfo from = Hit(Rect.left + 20, y), to = Hit(Rect.left + 90, y);
    ASSERT_EQ(from.Pos.Par, 1);
    ASSERT_GT(to.Pos.Offset, from.Pos.Offset);
    SendMouse(Form->Handle(), MouseAction::Press, Rect.left + 20, y, VK_LBUTTON);
    Pump();
    SendMouse(Form->Handle(), MouseAction::Move, Rect.left + 55, y, 0);
    SendMouse(Form->Handle(), MouseAction::Move, Rect.left + 90, y, 0);
    SendMouse(Form->Handle(), MouseAction::Release, Rect.left + 90, y, VK_LBUTTON);
    Pump();
    ASSERT_TRUE(HasSelection(*Doc));
    const TDocRange r = SelectionOf(*Doc).GetRange(0);
    EXPECT_EQ(r.Start.Par, 1);
    EXPECT_EQ(r.End.Par, 1);
    // Whole words are taken as the drag passes a word's end.
    EXPECT_LE(r.Start.Offset, from.Pos.Offset);
    // The selection may be wider than the drag, since it grows to whole words, so the ends are
    // checked as limits. It must still stop short of the end of the paragraph.
    EXPECT_GE(r.End.Offset, to.Pos.Offset);
    EXPECT_LT(r.End.Offset, Doc->GetParLength(1));
}

TEST_F(DocFormShapeHitTest, HandlesOfASelectedShapeDependOnItsSize)
{
    // 192 x 16 pixels: wide enough for the top and bottom middles, too
    // low for the side middles.
    OpenShape(1440, 720, 4320, 960, false);
    const int cx = (Rect.left + Rect.right) / 2, cy = (Rect.top + Rect.bottom) / 2;
    // Before it is selected the shape is hit, but it has no handles to offer.
    EXPECT_EQ(Hit(cx, cy).Shape, Shape->Handle);
    EXPECT_EQ(Hit(cx, cy).ShapeHandle, 0);
    SelectShape();
    TShapeHandles handles;
    // The handle rectangles are relative to the page, so the page's client position is added to
    // each. Rects counts from 0 and ShapeHandle from 1, so entry 1 is handle 2 and entry 7 is
    // handle 8.
    GetHandleRects(GetShapePixelRect(*Shape), false, handles);
    const RECT& top = handles.Rects[1];
    const RECT& br = handles.Rects[7];
    const POINT page = Form->DocToClient(POINT{Shape->Page->PixelBounds.Left, Shape->Page->PixelBounds.Top});
    EXPECT_EQ(Hit(page.x + (top.left + top.right) / 2, page.y + (top.top + top.bottom) / 2).ShapeHandle, 2);
    EXPECT_EQ(Hit(page.x + (br.left + br.right) / 2, page.y + (br.top + br.bottom) / 2).ShapeHandle, 8);
    // Bit 4 belongs to handle 5, the middle of the right side. It is missing from the set because
    // the shape is too low for it to fit between the corners.
    EXPECT_EQ(handles.Set & (1 << 4), 0);
}

TEST_F(DocFormShapeHitTest, ARightClickOnAPictureSelectsItAndOffersThePictureSection)
{
    OpenShape(1440, 720, 4320, 2160, false);
    TMenuCapture menus;
    TMenuCapture::RightClick(Form->Handle(), POINT{(Rect.left + Rect.right) / 2, (Rect.top + Rect.bottom) / 2});
    EXPECT_EQ(TMenuCapture::Shown, (std::vector<std::string>{"CLIPBRD", "-", "PIC"}));
    // The right click has selected the picture before the menu was made; the menu's commands then
    // have a shape to work on.
    TList* l = Doc->SelectionLists[slSelectedShapes];
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Count(), 1);
}

TEST_F(DocFormShapeHitTest, VerticesAndEdgesOfTheActiveShapesWrapPolygon)
{
    OpenShape(1440, 720, 4320, 2160, false, 4);
    SelectShape();
    // Making the selected shape the active one is what turns on the editing of its wrap points.
    // The test sets it directly and clears it at the end.
    Doc->ActiveShape = Shape->Handle;
    std::unique_ptr<TMemory> pts(GetOutlinePoints(*Shape));
    ASSERT_TRUE(pts);
    // Four corners and a fifth point that closes the outline, so the tests may read v[0] to v[4].
    // The points are client pixels, and the memory belongs to the unique_ptr.
    ASSERT_GE(pts->Length(), int32_t(5 * sizeof(POINT)));
    const POINT* v = reinterpret_cast<const POINT*>(pts->Data());
    // Point 1 is the top right corner, (21600, 0) in shape units. The hit lies 2 pixels off in
    // each direction, and the answer must still be the exact corner.
    TDocHitInfo h = Hit(v[1].x + 2, v[1].y - 2);
    EXPECT_EQ(h.WrapVertex, 1);
    EXPECT_EQ(h.WrapPoint.x, 21600);
    EXPECT_EQ(h.WrapPoint.y, 0);
    h = Hit((v[1].x + v[2].x) / 2 + 2, (v[1].y + v[2].y) / 2);
    // On an edge WrapVertex is -1 and WrapEdge names the edge, here 2 for the one from point 1 to
    // point 2. The point halfway down is about 10800, with some slack because one pixel covers
    // many units.
    EXPECT_EQ(h.WrapVertex, -1);
    EXPECT_EQ(h.WrapEdge, 2);
    EXPECT_NEAR(h.WrapPoint.y, 10800, 1200);
    // Twenty pixels inside the picture is too far from the outline, so no edge is reported.
    h = Hit((v[1].x + v[2].x) / 2 - 20, (v[1].y + v[2].y) / 2);
    EXPECT_EQ(h.WrapEdge, 0);
    Doc->ActiveShape = 0;
}

// Esc first ends the editing of a shape's wrap points; the shape stays selected.
TEST_F(DocFormShapeHitTest, EscEndsTheEditingOfTheWrapPoints)
{
    InstallEditing();
    OpenShape(1440, 720, 4320, 2160, false, 4);
    SelectShape();
    Doc->ActiveShape = Shape->Handle;
    // The command shows as checked while the points are being edited, which confirms that setting
    // ActiveShape was enough to start it.
    ASSERT_EQ(GetCommandState(cmEditWrapPoints), csChecked);
    Form->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(Doc->ActiveShape, 0);
    ASSERT_NE(Doc->SelectionLists[slSelectedShapes], nullptr);
    EXPECT_EQ(Doc->SelectionLists[slSelectedShapes]->Count(), 1);
}

TEST_F(DocFormShapeHitTest, WrapPolygonPointsAreMovedInsertedAndDeletedAsOneStepEach)
{
    InstallEditing();
    OpenShape(1440, 720, 4320, 2160, false, 4);
    SelectShape();
    Doc->ActiveShape = Shape->Handle;
    // Asks for the outline each time, since the edits and the undos move it. The point is copied
    // out before the memory is freed at the end of the lambda.
    auto vertex = [&](int i) {
        std::unique_ptr<TMemory> pts(GetOutlinePoints(*Shape));
        return reinterpret_cast<const POINT*>(pts->Data())[i];
    };
    // Reads a stored wrap point in shape units, while vertex gives the same point as pixels for
    // the mouse.
    auto point = [&](int i) {
        int32_t x = 0, y = 0;
        Shape->Props->GetWrapPoint(i, x, y);
        return POINT{x, y};
    };
    struct Case {
        const char* name;
        bool edge;
        int dx;
        WPARAM keys;
        int count;
    };
    // The polygon starts with four points, so deleting leaves 3, moving leaves 4 and inserting
    // gives 5.
    const Case cases[] = {
        {"Ctrl+click deletes the vertex", false, 0, MK_CONTROL, 3},
        {"a dragged vertex moves", false, -10, 0, 4},
        {"a dragged edge gets a new vertex", true, 10, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const POINT v1 = vertex(1), v2 = vertex(2);
        const POINT from = c.edge ? POINT{(v1.x + v2.x) / 2 + 2, (v1.y + v2.y) / 2} : POINT{v1.x + 2, v1.y - 2};
        const uint32_t before = GetLastOperationId(Doc);
        SendMouse(Form->Handle(), MouseAction::Press, from.x, from.y, VK_LBUTTON, c.keys);
        // All three cases also move down by 10 pixels in the end, so the moved or new point must
        // get a larger y. With Ctrl the same movement must change nothing beyond the deletion.
        SendMouse(Form->Handle(), MouseAction::Move, from.x + c.dx / 2, from.y + 5, 0, c.keys);
        SendMouse(Form->Handle(), MouseAction::Move, from.x + c.dx, from.y + 10, 0, c.keys);
        SendMouse(Form->Handle(), MouseAction::Release, from.x + c.dx, from.y + 10, VK_LBUTTON, c.keys);
        Pump();
        EXPECT_FALSE(Form->MouseFlags & mfWrapPointDrag);
        EXPECT_EQ(CountOperationsSince(Doc, before), 1);
        ASSERT_EQ(Shape->Props->WrapPointCount(), c.count);
        if (!c.keys) {
            // The new vertex goes between points 1 and 2 and so becomes number 2, with the former
            // one moving up. It starts near 10800, halfway down the side, while a dragged corner
            // starts at 0.
            const POINT moved = point(c.edge ? 2 : 1);
            EXPECT_GT(moved.y, c.edge ? 10800 : 0) << "the point follows the mouse down";
            EXPECT_LT(moved.y, 21600);
        }
        UndoStep(Doc, true);
        Pump();
        EXPECT_EQ(Shape->Props->WrapPointCount(), 4);
        EXPECT_EQ(point(1).x, 21600);
        EXPECT_EQ(point(1).y, 0);
    }
    // A triangle stays a triangle.
    const POINT v1 = vertex(1);
    // Deletes one corner to get a triangle. The same click on the triangle is then refused and
    // leaves no undo step.
    SendMouse(Form->Handle(), MouseAction::Press, v1.x + 2, v1.y - 2, VK_LBUTTON, MK_CONTROL);
    SendMouse(Form->Handle(), MouseAction::Release, v1.x + 2, v1.y - 2, VK_LBUTTON, MK_CONTROL);
    Pump();
    ASSERT_EQ(Shape->Props->WrapPointCount(), 3);
    const uint32_t before = GetLastOperationId(Doc);
    const POINT t1 = vertex(1);
    ASSERT_EQ(Hit(t1.x + 2, t1.y).WrapVertex, 1);
    SendMouse(Form->Handle(), MouseAction::Press, t1.x + 2, t1.y, VK_LBUTTON, MK_CONTROL);
    SendMouse(Form->Handle(), MouseAction::Release, t1.x + 2, t1.y, VK_LBUTTON, MK_CONTROL);
    Pump();
    EXPECT_EQ(Shape->Props->WrapPointCount(), 3);
    EXPECT_EQ(CountOperationsSince(Doc, before), 0);
    Doc->ActiveShape = 0;
}

TEST_F(DocFormShapeHitTest, AnInlinePictureHandleScalesItWithinItsLimits)
{
    InstallEditing();
    // A picture of 2 x 3 pixels.
    ASSERT_TRUE(Open(Write("inline.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 "
                                         "\\pard A {\\pict\\pngblip\\picw2\\pich3\\picwgoal1440\\pichgoal2160 " +
                                             Png2x3 + "} B\\par }")));
    // Opened here and not through OpenShape, which demands a floating shape with a page; a picture
    // in the line of text has to be found through the caret.
    Doc = GetActiveDoc();
    Form = FormOf(Doc);
    Settle();
    ASSERT_EQ(Doc->Shapes->Count(), 1);
    Shape = Doc->Shapes.At(0);
    ASSERT_GT(Shape->Props->NaturalWidth, 0);
    // A click on the picture selects it.
    TDocPos pos{0, 2, 0, 0};
    LocatePosition(*Doc, pos, false);
    TIntRect caret{};
    ASSERT_TRUE(GetCaretPixelRect(*Doc, pos, caret));
    // "A " takes two characters, so the caret at offset 2 stands at the picture's left edge. Ten
    // pixels right of it and above its bottom is inside the picture and away from the handles.
    const POINT inside = Form->DocToClient(POINT{caret.Left + 10, caret.Bottom - 10});
    SendMouse(Form->Handle(), MouseAction::Press, inside.x, inside.y, VK_LBUTTON);
    SendMouse(Form->Handle(), MouseAction::Release, inside.x, inside.y, VK_LBUTTON);
    Pump();
    const TDocHitInfo over = Hit(inside.x, inside.y);
    ASSERT_TRUE(over.OnInlineObject && over.OverSelection);
    const RECT r = over.InlineRect;
    // Four pixels inside the bottom right corner falls on handle 8. The checks below make sure
    // that the point is not taken for anything else before the drag begins.
    const POINT corner = Form->DocToClient(POINT{r.right - 4, r.bottom - 4});
    ASSERT_EQ(Hit(corner.x, corner.y).InlineHandle, 8);
    ASSERT_TRUE(Hit(corner.x, corner.y).OverSelection);
    ASSERT_FALSE(Hit(corner.x, corner.y).InSelectionBar);
    ASSERT_GT(Shape->Props->GetValue(spLockAspectRatio), 0);
    struct Case {
        const char* name;
        int dx, dy;
        int32_t scaleX, scaleY;
    };
    const int pw = r.right - r.left, ph = r.bottom - r.top;
    // The first drag widens the picture by its own width and leaves the height to follow, since
    // the proportions are locked: 200 per cent both ways. The second pulls to 41 times the size
    // and is stopped at 1000 per cent.
    const Case cases[] = {
        {"a corner keeps a locked picture's proportions", pw, 0, 200, 200},
        {"no more than ten times", 40 * pw, 40 * ph, 1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t scaleX = Shape->Props->ScaleX, scaleY = Shape->Props->ScaleY;
        const uint32_t before = GetLastOperationId(Doc);
        SendMouse(Form->Handle(), MouseAction::Press, corner.x, corner.y, VK_LBUTTON);
        Pump();
        // Checked between the press and the move, as the picture is selected and a press on it
        // could also begin a text drag.
        ASSERT_TRUE(Form->MouseFlags & mfInlineResize);
        SendMouse(Form->Handle(), MouseAction::Move, corner.x + c.dx, corner.y + c.dy, 0);
        SendMouse(Form->Handle(), MouseAction::Release, corner.x + c.dx, corner.y + c.dy, VK_LBUTTON);
        Pump();
        EXPECT_EQ(CountOperationsSince(Doc, before), 1);
        EXPECT_NEAR(Shape->Props->ScaleX, c.scaleX, 3);
        EXPECT_NEAR(Shape->Props->ScaleY, c.scaleY, 3);
        UndoStep(Doc, true);
        Settle();
        // The scale goes back in one step, so the corner is again where the next case presses.
        EXPECT_EQ(Shape->Props->ScaleX, scaleX);
        EXPECT_EQ(Shape->Props->ScaleY, scaleY);
    }
}

TEST_F(DocFormShapeHitTest, AnInlinePictureIsHitAtTheHeightItIsDrawn)
{
    InstallEditing();
    for (const int scale : {100, 50}) {
        SCOPED_TRACE(scale);
        const std::string s = std::to_string(scale);
        // Each scale gets a file of its own. The picture is 2160 twips high, which is 144 pixels
        // at 96 dots per inch and 72 at half scale.
        ASSERT_TRUE(Open(Write("scaled" + s + ".rtf",
                               "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 \\pard A "
                               "{\\pict\\pngblip\\picw2\\pich3\\picwgoal1440\\pichgoal2160\\picscalex" + s +
                                   "\\picscaley" + s + " " + Png2x3 + "} B\\par }")));
        Doc = GetActiveDoc();
        Form = FormOf(Doc);
        Settle();
        ASSERT_EQ(Doc->Shapes->Count(), 1);
        Shape = Doc->Shapes.At(0);
        ASSERT_EQ(Shape->Props->ScaleY, scale);
        TDocPos pos{0, 2, 0, 0};
        LocatePosition(*Doc, pos, false);
        TIntRect caret{};
        ASSERT_TRUE(GetCaretPixelRect(*Doc, pos, caret));
        const POINT inside = Form->DocToClient(POINT{caret.Left + 4, caret.Bottom - 4});
        const TDocHitInfo over = Hit(inside.x, inside.y);
        ASSERT_TRUE(over.OnInlineObject);
        // The hit rectangle is compared with the natural height at the current zoom and scale, so
        // the area that reacts to the mouse is the one the picture is drawn in.
        EXPECT_EQ(over.InlineRect.bottom - over.InlineRect.top,
                  TwipsToZoomedPixelsY(*Doc, Shape->Props->NaturalHeight, scale));
        EXPECT_GT(over.InlineRect.bottom - over.InlineRect.top, 40) << "not the natural pixels read as twips";
    }
}

TEST_F(DocFormShapeHitTest, ShapeUnitsOfAShapeWithoutWidthAreRefused)
{
    OpenShape(1440, 720, 4320, 2160, false);
    Doc->ActiveShape = Shape->Handle;
    POINT p{};
    // The middle of the top edge is half of 21600 across and 0 down. The slack of 300 allows for
    // the rounding of one pixel.
    EXPECT_TRUE(Form->PointToShapeUnits((Rect.left + Rect.right) / 2, Rect.top, p));
    EXPECT_NEAR(p.x, 10800, 300);
    EXPECT_NEAR(p.y, 0, 300);
    // The conversion relates the distance to the shape's width and height. A side of 0 has no
    // answer, so the function must return false; width and height are tried one at a time.
    Shape->Rect.right = Shape->Rect.left;
    EXPECT_FALSE(Form->PointToShapeUnits(Rect.left, Rect.top, p));
    Shape->Rect.right = Shape->Rect.left + 100;
    Shape->Rect.bottom = Shape->Rect.top;
    EXPECT_FALSE(Form->PointToShapeUnits(Rect.left, Rect.top, p));
    Doc->ActiveShape = 0;
}

TEST(ShapeSnapping, ValuesSnapToTheGridUnlessAMagnetIsNear)
{
    // The unit decides the size of the grid and is a global setting, so it is kept here and put
    // back at the end.
    const int32_t unit = MeasurementUnit;
    MeasurementUnit = muInches;   // the grid is 1/16 inch, 90 twips
    const std::vector<int32_t> magnets{1000, 5000};
    struct Case {
        const char* name;
        int32_t value, magnet;
        bool list;
        int32_t expected;
    };
    // Grid points are multiples of 90: 130 is nearest to 90, and 135 lies halfway and goes to 180.
    // For 1090 the grid point 1080 is nearer than the magnet at 1000, but a magnet 90 away is
    // within reach and wins. At 1200 it is 200 away, so the grid gives 1170.
    const Case cases[] = {
        {"to the nearest grid point", 130, NoHitPos, false, 90},
        {"halfway rounds away from zero", 135, NoHitPos, false, 180},
        {"the magnet within 96 twips wins", 1090, 1000, false, 1000},
        {"a far magnet loses to the grid", 1200, 1000, false, 1170},
        {"the nearer of the listed magnets", 4950, 0, true, 5000},
        {"an undefined magnet counts for nothing", 44, NoHitPos, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list of magnets is passed only where a case asks for it. In the other cases the
        // single magnet value has to work on its own.
        EXPECT_EQ(SnapTwipsToGrid(c.value, c.magnet, c.list ? &magnets : nullptr, false), c.expected);
    }
    MeasurementUnit = unit;
}

TEST_F(DocFormShapeHitTest, SnapPositionsTakeBothEdgesOfEveryBox)
{
    OpenShape(1440, 720, 4320, 2160, false);
    TPage& page = *Shape->Page;
    // Asks for the horizontal positions for a shape 500 twips wide. Positions are those of the
    // shape's left edge, so a line at x gives x for the left edge and x - 500 for the right one.
    const std::vector<int32_t> xs = CollectSnapPositions(page, 500, false);
    auto has = [&](int32_t v) { return std::find(xs.begin(), xs.end(), v) != xs.end(); };
    const int32_t width = page.Width();
    EXPECT_TRUE(has(0));
    EXPECT_TRUE(has(width));
    EXPECT_TRUE(has(width - 500)) << "the right edge of the shape on the page's edge";
    // The body column's text edges, for either edge of the shape.
    TLine* line = Doc->Par(0)->Lines->Obj<TLine>(0);
    // Where the column's box starts, measured from the page in twips. The margins are taken off on
    // both sides because the text edges attract a shape, not the box's own edges.
    const TIntPoint o = line->Box->LocalToAncestorTwips(TIntPoint{0, 0}, &page);
    EXPECT_TRUE(has(o.X + line->Box->Margins.Left));
    EXPECT_TRUE(has(o.X + line->Box->Width() - line->Box->Margins.Right - 500));
    EXPECT_EQ(std::count(xs.begin(), xs.end(), 0), 1) << "each position once";
}

TEST_F(DocFormShapeHitTest, FloatingShapesMoveResizeAndReanchorAsOneStepEach)
{
    InstallEditing();
    OpenShape(1440, 0, 4320, 1440, false, 3,
              "\\pard Second paragraph.\\par \\pard Third paragraph.\\par \\pard Fourth paragraph.\\par "
              "\\pard Fifth paragraph.\\par \\pard Sixth paragraph.\\par ");
    auto twips = [&](int px) { return PixelsToTwipsY(*Doc, px); };
    // The client y halfway down a paragraph's first line.
    auto lineMiddle = [&](int32_t par) {
        // Same way to a point as At in the text fixture; only the height is used, as the target of
        // a vertical drag.
        TDocPos pos{par, 0, 0, 0};
        LocatePosition(*Doc, pos, false);
        TIntRect r{};
        EXPECT_TRUE(GetCaretPixelRect(*Doc, pos, r));
        return Form->DocToClient(POINT{0, (r.Top + r.Bottom) / 2}).y;
    };
    struct Case {
        const char* name;
        uint8_t handle;     // 0 the body, 9 the anchor mark
        int dx, dy;
        int32_t toPar;      // >= 0: dy takes the top (the anchor mark) to that paragraph's line
        bool moves, sizes;  // the top-left follows the mouse; the bottom-right does
        int32_t minWidth;   // > 0: the width it stops at
    };
    // The undo at the end of each case returns the shape to this rectangle, so Rect stays right as
    // the starting point for all cases.
    const RECT r0 = Shape->Rect;
    // The shape is twice as wide as high, so a corner drag of 40 by 20 pixels keeps its
    // proportions. Dragging the anchor mark changes the paragraph and leaves the shape where it is
    // on the page. Moving the body down far enough changes both.
    const Case cases[] = {
        {"the body moves the shape sideways", 0, 40, 0, -1, true, false, 0},
        {"the body moves it down into another paragraph", 0, 0, 0, 2, true, false, 0},
        {"the bottom-right handle resizes it in proportion", 8, 40, 20, -1, false, true, 0},
        {"past the opposite edge 72 twips stay", 5, -1000, 0, -1, false, false, MinShapeSide},
        {"the anchor mark takes it to another paragraph", 9, 0, 0, 3, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectShape();
        // The anchor mark's place is kept in the view state, and the anchor case reads it from
        // there, so the shape is painted after it has been selected.
        Repaint(*Doc);
        POINT from{(Rect.left + Rect.right) / 2, (Rect.top + Rect.bottom) / 2};
        const POINT page = Form->DocToClient(POINT{Shape->Page->PixelBounds.Left, Shape->Page->PixelBounds.Top});
        if (c.handle == 9) {
            const TIntRect a = ViewOf(*Doc).AnchorMarkerRect;
            ASSERT_EQ(ViewOf(*Doc).AnchorMarkerPage, Shape->Page->PageIndex);
            from = POINT{page.x + (a.Left + a.Right) / 2, page.y + (a.Top + a.Bottom) / 2};
            ASSERT_TRUE(Hit(from.x, from.y).OnAnchor);
        } else if (c.handle) {
            TShapeHandles handles;
            GetHandleRects(GetShapePixelRect(*Shape), false, handles);
            const RECT& h = handles.Rects[c.handle - 1];
            from = POINT{page.x + (h.left + h.right) / 2, page.y + (h.top + h.bottom) / 2};
            ASSERT_EQ(Hit(from.x, from.y).ShapeHandle, c.handle);
        }
        // For the body the distance runs from the shape's top edge to the target line, because the
        // top decides which paragraph holds the anchor. For the mark it runs from the mark itself.
        const int dy = c.toPar < 0 ? c.dy : lineMiddle(c.toPar) - (c.handle == 9 ? from.y : Rect.top);
        const uint32_t before = GetLastOperationId(Doc);
        SendMouse(Form->Handle(), MouseAction::Press, from.x, from.y, VK_LBUTTON);
        SendMouse(Form->Handle(), MouseAction::Move, from.x + c.dx / 2, from.y + dy / 2, 0);
        SendMouse(Form->Handle(), MouseAction::Move, from.x + c.dx, from.y + dy, 0);
        Pump();
        // One of the three drags must be running, whichever the case is; after the release all of
        // them must be over.
        EXPECT_TRUE(Form->MouseFlags & (mfShapeMove | mfShapeResize | mfAnchorMove));
        SendMouse(Form->Handle(), MouseAction::Release, from.x + c.dx, from.y + dy, VK_LBUTTON);
        Settle();
        EXPECT_FALSE(Form->MouseFlags & (mfShapeMove | mfShapeResize | mfAnchorMove));
        EXPECT_EQ(CountOperationsSince(Doc, before), 1);
        const RECT r = Shape->Rect;
        // Snapping moves an edge by less than a grid step or a magnet's reach.
        const int32_t mx = c.moves ? twips(c.dx) : 0, my = c.moves ? twips(dy) : 0;
        const int32_t sx = c.sizes ? twips(c.dx) : 0, sy = c.sizes ? twips(dy) : 0;
        // The limit of 100 twips is a little more than a grid step of 90 and the magnets' reach of
        // 96, so snapping passes and a wrong edge does not.
        EXPECT_NEAR(r.left - r0.left, mx, 100);
        EXPECT_NEAR(r.top - r0.top, my, 100);
        if (c.minWidth)
            EXPECT_EQ(r.right - r.left, c.minWidth);
        else
            EXPECT_NEAR(r.right - r0.right, mx + sx, 100);
        EXPECT_NEAR(r.bottom - r0.bottom, my + sy, 100);
        ASSERT_NE(Shape->AnchorPar, nullptr);
        // Cases without a target paragraph have -1, which max turns into 0, the paragraph in which
        // the shape starts.
        EXPECT_EQ(Shape->AnchorPar->GetIndex(), std::max(c.toPar, 0));
        // The paragraph marked while the drag was on must be given up again, or it would still be
        // drawn as the target.
        EXPECT_EQ(BoxPaintState.DraggedAnchorParagraph, -1);
        UndoStep(Doc, true);
        Settle();
        EXPECT_TRUE(Shape->Rect == r0);
        EXPECT_EQ(Shape->AnchorPar->GetIndex(), 0);
    }
}

TEST_F(DocFormShapeHitTest, ACancelledShapeMoveChangesNothingAndLeavesNoFrame)
{
    InstallEditing();
    OpenShape(1440, 720, 4320, 2160, false);
    const POINT c{(Rect.left + Rect.right) / 2, (Rect.top + Rect.bottom) / 2};
    const RECT r0 = Shape->Rect;
    const uint32_t before = GetLastOperationId(Doc);
    SendMouse(Form->Handle(), MouseAction::Press, c.x, c.y, VK_LBUTTON);
    SendMouse(Form->Handle(), MouseAction::Move, c.x + 50, c.y + 50, 0);
    Pump();
    // The frame that follows the mouse is up, so there is something for the cancelling to remove.
    ASSERT_TRUE(Form->Drags && Form->Drags->Move.Shown);
    // Windows sends WM_CANCELMODE when a mouse capture has to end early, for example as a dialog
    // opens. It is sent directly and handled before the next line runs.
    SendMessageW(Form->Handle(), WM_CANCELMODE, 0, 0);
    EXPECT_FALSE(Form->Drags->Move.Shown);
    // The button is still down when the drag is cancelled, so its release arrives later. It must
    // not finish the move after all.
    SendMouse(Form->Handle(), MouseAction::Release, c.x + 50, c.y + 50, VK_LBUTTON);
    Settle();
    EXPECT_EQ(CountOperationsSince(Doc, before), 0);
    EXPECT_TRUE(Shape->Rect == r0);
}

}
