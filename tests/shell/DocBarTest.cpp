#include <gtest/gtest.h>

#include <algorithm>

#include "platform/DropTarget.h"
#include "commands/CommandBar.h"
#include "commands/CommandHooks.h"
#include "commands/ToolbarBand.h"
#include "commands/ToolbarSettings.h"
#include "shell/DocBar.h"
#include "resources/CommandIds.h"
#include "shell/UiCommands.h"
#include "platform/SysMetrics.h"
#include "commands/ToolbarManager.h"
#include "shell/MainUI.h"
#include "tests/shell/ShellFixture.h"

namespace {

using namespace zrv::test;

struct Slot {
    int32_t left, top, width, height;
};

void ExpectSlots(const TDocBarLayout& l, const std::vector<Slot>& slots)
{
    ASSERT_EQ(l.Buttons.size(), slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        SCOPED_TRACE(i);
        const RECT& r = l.Buttons[i];
        EXPECT_EQ(r.left, slots[i].left);
        EXPECT_EQ(r.top, slots[i].top);
        EXPECT_EQ(r.right - r.left, slots[i].width);
        EXPECT_EQ(r.bottom - r.top, slots[i].height);
    }
}

TDocBarLayoutInput Input(int32_t n, int32_t rows, int32_t w, int32_t h, uint8_t position = dbpBottom)
{
    TDocBarLayoutInput in;
    in.Count = n;
    in.Rows = rows;
    in.Width = w;
    in.Height = h;
    in.Position = position;
    return in;
}

class DocBarLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { ScaleDocBarMetrics(96); }
};

TEST_F(DocBarLayoutTest, OneRowWidensButtonsUpToTheWidestAndCentresThem)
{
    TDocBarLayoutInput in = Input(3, 1, 600, 31);
    TDocBarLayout l = LayoutDocBar(in);
    ExpectSlots(l, {{2, 3, 160, 26}, {162, 3, 160, 26}, {322, 3, 160, 26}});
    EXPECT_FALSE(l.Scrolls);
    EXPECT_EQ(l.CaptionWidth, 160 - 35);
    in.Centered = true;
    l = LayoutDocBar(in);
    ExpectSlots(l, {{60, 3, 160, 26}, {220, 3, 160, 26}, {380, 3, 160, 26}});
}

TEST_F(DocBarLayoutTest, SeveralRowsFillFromTheTopOrLeaveEmptyRowsAbove)
{
    // Five buttons in two rows of three.
    ExpectSlots(LayoutDocBar(Input(5, 2, 300, 57)),
                {{2, 3, 98, 26}, {100, 3, 98, 26}, {198, 3, 98, 26}, {2, 29, 98, 26}, {100, 29, 98, 26}});
    // One button in two rows goes to the lower row.
    const TDocBarLayout one = LayoutDocBar(Input(1, 2, 300, 57));
    EXPECT_EQ(one.EmptyRows, 1);
    ExpectSlots(one, {{2, 29, 160, 26}});
}

TEST_F(DocBarLayoutTest, TooManyButtonsScrollAndKeepTheActiveOneVisible)
{
    TDocBarLayoutInput in = Input(10, 1, 400, 31);
    in.Active = 7;
    in.KeepActiveVisible = true;
    const TDocBarLayout l = LayoutDocBar(in);
    ASSERT_TRUE(l.Scrolls);
    EXPECT_EQ(l.VisibleCount, 4);
    EXPECT_EQ(l.First, 4);
    EXPECT_EQ(l.Back.left, 2);
    EXPECT_EQ(l.Back.right - l.Back.left, 32);
    EXPECT_EQ(l.Forward.right, 398);
    EXPECT_TRUE(l.BackEnabled);
    EXPECT_TRUE(l.ForwardEnabled);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const RECT& r = l.Buttons[size_t(i)];
        EXPECT_EQ(r.right > r.left, i >= 4 && i < 8);
    }
    EXPECT_EQ(l.Buttons[4].left, 34);
    EXPECT_EQ(l.Buttons[4].right - l.Buttons[4].left, 83);
    // Scrolling moves a page less one button, within the ends.
    EXPECT_EQ(ScrolledFirst(l, in, 1), 6);
    EXPECT_EQ(ScrolledFirst(l, in, -1), 1);
}

TEST_F(DocBarLayoutTest, SideBarsTurnTheRowsOrListButtonsOnePerRow)
{
    // Without vertical buttons: a bottom bar turned by 90 degrees.
    TDocBarLayoutInput in = Input(3, 1, 31, 400, dbpLeft);
    TDocBarLayout l = LayoutDocBar(in);
    EXPECT_TRUE(l.Rotated);
    ExpectSlots(l, {{3, 2, 26, 132}, {3, 134, 26, 132}, {3, 266, 26, 132}});
    in.Position = dbpRight;
    l = LayoutDocBar(in);
    EXPECT_EQ(l.Buttons[0].left, 4); // one pixel further right
    // Vertical buttons: the whole width, one per row.
    in = Input(3, 1, 120, 200, dbpRight);
    in.Vertical = true;
    ExpectSlots(LayoutDocBar(in), {{2, 3, 116, 26}, {2, 29, 116, 26}, {2, 55, 116, 26}});
    in.Position = dbpLeft;
    EXPECT_EQ(LayoutDocBar(in).ButtonWidth, 115);
    // More than fit: scroll buttons above and below the rows.
    in = Input(10, 1, 120, 200, dbpRight);
    in.Vertical = true;
    l = LayoutDocBar(in);
    ASSERT_TRUE(l.Scrolls);
    EXPECT_EQ(l.VisibleCount, 5);
    EXPECT_EQ(l.Back.bottom, 32);
    EXPECT_EQ(l.Buttons[0].top, 32);
    EXPECT_EQ(l.Forward.top, 32 + 5 * 26);
}

TEST_F(DocBarLayoutTest, EmbeddedBarsShareTheWidthAndLeaveTheRestToTheSecondBar)
{
    TDocBarLayoutInput in = Input(5, 2, 270, 60, dbpEmbedded);
    in.ButtonHeight = 24;
    in.Spacing = 2;
    // 270 pixels hold two buttons of (270 + 2 - 4) / 2 a row; two rows show four.
    TDocBarLayout l = LayoutDocBar(in);
    EXPECT_EQ(l.VisibleCount, 4);
    ExpectSlots(l, {{0, 0, 134, 24}, {134, 0, 134, 24}, {0, 26, 134, 24}, {134, 26, 134, 24}, {0, 0, 0, 0}});
    // The second bar starts where the first stopped.
    in.Skip = 4;
    l = LayoutDocBar(in);
    EXPECT_EQ(l.VisibleCount, 1);
    ExpectSlots(l, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 134, 24}});
    // A second bar given four a row: two rows, then "More..." under them
    // for the documents neither bar holds.
    in = Input(20, 2, 270, 60, dbpEmbedded);
    in.ButtonHeight = 24;
    in.Spacing = 2;
    in.Skip = 4;
    in.PerRow = 4;
    l = LayoutDocBar(in);
    EXPECT_EQ(l.VisibleCount, 8);
    EXPECT_EQ(l.Buttons[7].left, 3 * 67);
    EXPECT_EQ(l.Buttons[11].top, 26);
    EXPECT_EQ(l.More.top, 52);
    EXPECT_EQ(l.More.right - l.More.left, 67);
    in.Count = 12;
    EXPECT_EQ(LayoutDocBar(in).More.right, 0) << "all shown: no More";
    in.Skip = 0;
    in.Count = 20;
    EXPECT_EQ(LayoutDocBar(in).More.right, 0) << "the first bar never has one";
    // Narrower than one button: still one a row.
    in = Input(2, 1, 80, 30, dbpEmbedded);
    in.ButtonHeight = 24;
    EXPECT_EQ(LayoutDocBar(in).PerRow, 1);
    EXPECT_EQ(LayoutDocBar(in).VisibleCount, 1);
}

class DocBarTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Saved = *LiveOptions().View;
    }
    void TearDown() override
    {
        *LiveOptions().View = Saved;
        ShellTest::TearDown();
    }
    // The band shown with the document bar embedded in it, even for one document.
    static void EmbedDocBar()
    {
        TViewOptions& v = *LiveOptions().View;
        v.Flags &= ~vfDocBarHideSingle;
        v.Toolbars[0] = 1;
        v.DocBar[0] = 1;
        v.DocBar[1] = dbpEmbedded;
    }
    TViewOptions Saved;
};

TEST_F(DocBarTest, HidesForASingleDocumentAndShowsForTwo)
{
    LiveOptions().View->Flags |= vfDocBarHideSingle;
    ASSERT_TRUE(Open(Write("a.rtf", PagesRtf(1))));
    UpdateMainUINow();
    EXPECT_FALSE(GetDocBar()->Visible());
    ASSERT_TRUE(Open(Write("b.rtf", PagesRtf(1))));
    UpdateMainUINow();
    ASSERT_TRUE(GetDocBar()->Visible());
    EXPECT_EQ(GetDocBar()->Buttons.size(), 2u);
    EXPECT_EQ(GetDocBar()->ActiveIndex, 1);
}

TEST_F(DocBarTest, AClosedDocumentsButtonGoesBeforeTheBarPaintsAgain)
{
    LiveOptions().View->Flags &= ~vfDocBarHideSingle;
    for (const char* name : {"a.rtf", "b.rtf", "c.rtf"})
        ASSERT_TRUE(Open(Write(name, PagesRtf(1))));
    UpdateMainUINow();
    TDocBar* bar = GetDocBar();
    ASSERT_EQ(bar->Buttons.size(), 3u);
    GetDocDispatcher()->CloseDocument(GetDocDispatcher()->OpenDocs[1], true);
    const std::vector<TDoc*>& open = GetDocDispatcher()->OpenDocs;
    ASSERT_EQ(bar->Buttons.size(), 2u);
    for (const TDocBar::TButton& b : bar->Buttons)
        EXPECT_NE(std::find(open.begin(), open.end(), b.Doc), open.end());
    EXPECT_EQ(bar->ActiveIndex, bar->FindButton(GetActiveDoc()));
    bar->Repaint();
}

TEST_F(DocBarTest, DraggingAButtonReordersTheDocumentsUnlessSorted)
{
    LiveOptions().View->Flags &= ~vfDocBarHideSingle;
    LiveOptions().View->Flags |= vfDocBarCentered;
    LiveOptions().View->DocBar[1] = dbpBottom;
    for (const char* name : {"a.rtf", "b.rtf", "c.rtf"})
        ASSERT_TRUE(Open(Write(name, PagesRtf(1))));
    UpdateMainUINow();
    TDocBar* bar = GetDocBar();
    ASSERT_EQ(bar->Buttons.size(), 3u);
    std::vector<TDoc*> docs = GetDocDispatcher()->OpenDocs;
    auto centre = [&](int i) {
        const RECT& r = bar->Layout.Buttons[size_t(i)];
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // The own place and the place just after it change nothing.
    EXPECT_EQ(bar->DropPlace(centre(0), 0), -1);
    EXPECT_EQ(bar->DropPlace(POINT{bar->Layout.Buttons[1].left + 2, centre(1).y}, 0), -1);
    // Dropping the first after the last moves it to the end.
    const RECT last = bar->Layout.Buttons[2];
    const POINT end{last.right - 2, centre(2).y};
    EXPECT_EQ(bar->DropPlace(end, 0), 3);
    bar->MouseDown(0, 0, centre(0));
    bar->MouseMove(0, POINT{centre(0).x + 40, centre(0).y});
    ASSERT_TRUE(bar->Dragging());
    bar->MouseUp(0, 0, end);
    const std::vector<TDoc*> moved{docs[1], docs[2], docs[0]};
    EXPECT_EQ(GetDocDispatcher()->OpenDocs, moved);
    EXPECT_EQ(bar->Buttons[2].Doc, docs[0]);
    // With sorted buttons no place takes a drop.
    LiveOptions().View->Flags |= vfDocBarSort;
    EXPECT_EQ(bar->DropPlace(end, 0), -1);
}

TEST_F(DocBarTest, ADragFromElsewhereActivatesTheHoveredDocumentAndDropsNothing)
{
    LiveOptions().View->Flags &= ~vfDocBarHideSingle;
    LiveOptions().View->DocBar[1] = dbpBottom;
    for (const char* name : {"a.rtf", "b.rtf"})
        ASSERT_TRUE(Open(Write(name, PagesRtf(1))));
    UpdateMainUINow();
    TDocBar* bar = GetDocBar();
    ASSERT_EQ(bar->Buttons.size(), 2u);
    TDoc* first = GetDocDispatcher()->OpenDocs[0];
    ASSERT_NE(GetActiveDoc(), first);
    const RECT& r = bar->Layout.Buttons[0];
    const POINT over{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    TDragData files;
    files.Files = {zrv::platform::Utf8ToUtf16(Write("dropped.rtf", PagesRtf(1)))};
    files.Allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    TDragData text;
    text.HasText = true;
    text.Allowed = DROPEFFECT_COPY;
    using zrv::platform::testing::DragOverWindow;
    using zrv::platform::testing::TDragEnd;
    struct Case {
        const char* what;
        const TDragData& data;
        DWORD keys;
        bool option;
        DWORD effect;
    } cases[] = {
        {"move allowed", files, 0, true, DROPEFFECT_MOVE},
        {"Ctrl alone copies", files, MK_CONTROL, true, DROPEFFECT_COPY},
        {"Ctrl and Shift move", files, MK_CONTROL | MK_SHIFT, true, DROPEFFECT_MOVE},
        {"copy only", text, 0, true, DROPEFFECT_COPY},
        {"drag and drop off", files, 0, false, DROPEFFECT_NONE},
    };
    uint32_t& edit = LiveOptions().Edit->Flags;
    const uint32_t saved = edit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit = c.option ? (saved | 0x1) : (saved & ~0x1u);
        EXPECT_EQ(DragOverWindow(bar->Handle(), {over}, c.data, c.keys, TDragEnd::Leave), c.effect);
        EXPECT_EQ(bar->DropHoverDoc, nullptr) << "leaving forgets the button";
    }
    edit = saved | 0x1;
    // Off the buttons nothing is taken.
    EXPECT_EQ(DragOverWindow(bar->Handle(), {POINT{r.left - 400, over.y}}, files, 0, TDragEnd::Leave), DROPEFFECT_NONE);

    // Held over the inactive document, it comes forward when the timer fires.
    DragOverWindow(bar->Handle(), {over}, files, 0, TDragEnd::Hold);
    EXPECT_EQ(bar->DropHoverDoc, first);
    bar->DropHoverTimer();
    EXPECT_EQ(GetActiveDoc(), first);

    // Files dropped on a button open nothing; text shows the hint once.
    EXPECT_EQ(DragOverWindow(bar->Handle(), {over}, files, 0, TDragEnd::Drop), DROPEFFECT_NONE);
    Settle();
    EXPECT_EQ(OpenCount(), 2u);
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(DragOverWindow(bar->Handle(), {over}, text, 0, TDragEnd::Drop), DROPEFFECT_NONE);
    Settle();
    Settle();
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_NE(Asked[0].find("You cannot drop an item onto a document button."), std::string::npos);
    edit = saved;
}

TEST_F(DocBarTest, ShiftAndCtrlClicksSelectDocumentsInListOrder)
{
    LiveOptions().View->Flags &= ~vfDocBarHideSingle;
    for (const char* name : {"a.rtf", "b.rtf", "c.rtf"})
        ASSERT_TRUE(Open(Write(name, PagesRtf(1))));
    UpdateMainUINow();
    TDocBar* bar = GetDocBar();
    const std::vector<TDoc*> docs = GetDocDispatcher()->OpenDocs;
    auto click = [&](int i, TShiftState shift) {
        const RECT& r = bar->Layout.Buttons[size_t(i)];
        const POINT p{r.left + 4, (r.top + r.bottom) / 2};
        bar->MouseDown(0, shift, p);
        bar->MouseUp(0, shift, p);
    };
    click(0, 0);
    EXPECT_EQ(GetActiveDoc(), docs[0]);
    click(2, ssCtrl);
    EXPECT_EQ(GetDocDispatcher()->SelectedDocs, (std::vector<TDoc*>{docs[0], docs[2]}));
    EXPECT_EQ(GetActiveDoc(), docs[2]);
    GetDocDispatcher()->SelectedDocs.clear();
    click(0, ssShift);
    EXPECT_EQ(GetDocDispatcher()->SelectedDocs, docs);
}

TEST_F(DocBarTest, EmbeddedInTheToolbarsTheBarSitsInItsBandBarAndTheRestDropsDown)
{
    TViewOptions& v = *LiveOptions().View;
    EmbedDocBar();
    for (const char* name : {"a.rtf", "b.rtf", "c.rtf", "d.rtf", "e.rtf", "f.rtf", "g.rtf"})
        ASSERT_TRUE(Open(Write(name, PagesRtf(1))));
    UpdateMainUINow();
    TCommandBarBand* band = GetCommandBarBand();
    ASSERT_NE(band, nullptr);
    ASSERT_TRUE(band->VisibleBars >> barDocument & 1);
    TDocBar* bar = GetDocBar();
    TCommandBar* host = band->Bars[barDocument];
    ASSERT_EQ(bar->Parent(), host);
    EXPECT_TRUE(bar->Visible());
    const int32_t shown = bar->Layout.VisibleCount;
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, 7) << "the bar is narrower than seven buttons";
    TDocBar* second = GetSecondaryDocBar();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Parent(), host->OverflowBar());
    EXPECT_EQ(second->Layout.First, shown);
    EXPECT_EQ(second->Layout.VisibleCount, 7 - shown);
    EXPECT_GT(host->OverflowBar()->Height(), 0);
    // While the toolbars are customised a press on either part selects the band's bar.
    const auto savedCustomizing = CommandHooks().CustomizingToolbars;
    CommandHooks().CustomizingToolbars = [] { return true; };
    static int clicked = 0;
    clicked = 0;
    host->OnClick = [host](TObject* sender) { clicked += sender == host ? 1 : 100; };
    const TDoc* active = GetActiveDoc();
    bar->MouseDown(0, TShiftState(), POINT{2, 2});
    second->MouseDown(0, TShiftState(), POINT{2, 2});
    EXPECT_EQ(clicked, 2);
    EXPECT_EQ(GetActiveDoc(), active);
    host->OnClick = nullptr;
    CommandHooks().CustomizingToolbars = savedCustomizing;
    // Docked again at the bottom, the bar leaves the band.
    v.DocBar[1] = dbpBottom;
    UpdateMainUINow();
    EXPECT_FALSE(band->VisibleBars >> barDocument & 1);
    EXPECT_NE(bar->Parent(), host);
    EXPECT_EQ(bar->Align, alBottom);
    EXPECT_EQ(second->Parent(), nullptr);
}

TEST_F(DocBarTest, ManyMoreDocumentsThanTheBandShowsDropDownTwiceAsWide)
{
    EmbedDocBar();
    TToolbarSettings& s = GetToolbarManager()->GetActiveSettings();
    TToolbarSettings saved;
    saved.Assign(s);
    s.CommandRows = 1;
    s.BarWidths[barDocument] = 200; // one button a row
    for (const char* name : {"a.rtf", "b.rtf", "c.rtf", "d.rtf"})
        ASSERT_TRUE(Open(Write(name, PagesRtf(1))));
    UpdateMainUINow();
    TCommandBar* host = GetCommandBarBand()->Bars[barDocument];
    ASSERT_LT(host->Width(), GetSystemMetrics(SM_CXSCREEN) / 3);
    EXPECT_EQ(GetDocBar()->Layout.VisibleCount, 1);
    TDocBar* second = GetSecondaryDocBar();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Layout.PerRow, 2) << "three left of one shown: twice the buttons a row";
    EXPECT_EQ(host->OverflowBar()->Width(), 2 * host->Width());
    EXPECT_EQ(second->Layout.VisibleCount, 3);
    EXPECT_EQ(second->Layout.More.right, 0);
    // One left of one shown: the drop-down keeps the bar's width.
    RunUiCommand(cmCloseActiveDocument);
    RunUiCommand(cmCloseActiveDocument);
    UpdateMainUINow();
    EXPECT_EQ(second->Layout.PerRow, 1);
    EXPECT_EQ(host->OverflowBar()->Width(), host->Width());
    s.Assign(saved);
}

}
