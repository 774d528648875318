// The pick list: its size and arrow bars, choosing with keys and the mouse,
// paging and auto-repeat, type-ahead, the place it opens at, and the
// selection it keeps between showings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/BaseForms.h"
#include "platform/App.h"
#include "platform/GuiTesting.h"
#include "platform/Input.h"
#include "platform/Messages.h"
#include "platform/SysMetrics.h"
#include "platform/Window.h"
#include "shell/PickList.h"

namespace {

using namespace zrv::platform::testing;

std::vector<std::u16string> Names(int n, const std::u16string& prefix = u"Mark")
{
    std::vector<std::u16string> v;
    for (int i = 0; i < n; ++i)
        v.push_back(prefix + std::u16string(1, char16_t(u'A' + i % 26)) + std::u16string(size_t(i / 26), u'z'));
    return v;
}

class PickListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        zrv::platform::EnsureApplication();
        Chosen() = -2;
    }
    void TearDown() override
    {
        if (TBrowseStrListForm* p = ShownPickList())
            SendMessageW(p->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
        Pump();
        EXPECT_EQ(ShownPickList(), nullptr);
    }
    static int& Chosen()
    {
        static int index;
        return index;
    }
    static TBrowseStrListForm& Show(const std::vector<std::u16string>& names, POINT at = POINT{10, 10})
    {
        ShowPickList(names, at, [](void* data, int index) { *static_cast<int*>(data) = index; }, &Chosen());
        EXPECT_NE(ShownPickList(), nullptr);
        return *ShownPickList();
    }
    static void Key(TBrowseStrListForm& p, WORD vk) { SendMessageW(p.Handle(), WM_KEYDOWN, vk, 0); }
    static void Type(TBrowseStrListForm& p, const std::u16string& text)
    {
        for (char16_t c : text)
            SendMessageW(p.Handle(), WM_CHAR, c, 0);
    }
    static POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
};

TEST_F(PickListTest, AnEmptyListShowsNothing)
{
    ShowPickList({}, POINT{0, 0}, [](void*, int) { FAIL(); }, nullptr);
    EXPECT_EQ(ShownPickList(), nullptr);
}

TEST_F(PickListTest, AShortListShowsEveryRowAndKeysChoose)
{
    TBrowseStrListForm& p = Show(Names(5));
    EXPECT_FALSE(p.HasArrowBars);
    EXPECT_EQ(p.Rows, 5);
    EXPECT_EQ(p.ClientHeight(), 5 * p.RowHeight + 6);
    EXPECT_EQ(p.ListRect.top, 3);
    struct Step {
        WORD key;
        int selected;
    } steps[] = {{VK_DOWN, 1}, {VK_DOWN, 2}, {VK_END, 4}, {VK_DOWN, 4}, {VK_HOME, 0}, {VK_UP, 0}, {VK_NEXT, 4}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        Key(p, s.key);
        EXPECT_EQ(p.Selected, s.selected);
    }
    Key(p, VK_UP);
    Key(p, VK_RETURN);
    EXPECT_EQ(Chosen(), 3);
    Pump();
    EXPECT_EQ(ShownPickList(), nullptr) << "it closes after the choice";

    Show(Names(5));
    Key(*ShownPickList(), VK_ESCAPE);
    Pump();
    EXPECT_EQ(ShownPickList(), nullptr);
    EXPECT_EQ(Chosen(), 3) << "Escape chooses nothing";
}

TEST_F(PickListTest, ALongListPagesWithArrowBarsAndRepeatsWhileHeld)
{
    TBrowseStrListForm& p = Show(Names(200));
    ASSERT_TRUE(p.HasArrowBars);
    const int quarter3 = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
    EXPECT_EQ(p.Rows, (quarter3 - 6) / p.RowHeight - 2);
    EXPECT_EQ(p.ClientHeight(), (p.Rows + 2) * p.RowHeight + 6);
    EXPECT_EQ(p.ListRect.top, 3 + p.RowHeight);
    EXPECT_EQ(p.ButtonRects[TBrowseStrListForm::pbLast].right, p.ButtonRects[TBrowseStrListForm::pbLineUp].right);
    for (uint8_t b = TBrowseStrListForm::pbFirst; b <= TBrowseStrListForm::pbLast; ++b)
        EXPECT_EQ(p.ButtonEnabled(b), b >= TBrowseStrListForm::pbLineDown) << "up glyphs grey at the top";

    // A quick click on line down scrolls one line.
    const POINT down = Middle(p.ButtonRects[TBrowseStrListForm::pbLineDown]);
    SendMessageW(p.Handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(down.x, down.y));
    SendMessageW(p.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(down.x, down.y));
    EXPECT_EQ(p.TopRow, 1);
    // Held: nothing on the first tick, one line on each tick after, none on release.
    SendMessageW(p.Handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(down.x, down.y));
    int tops[4];
    for (int& top : tops) {
        p.RepeatTick();
        top = p.TopRow;
    }
    SendMessageW(p.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(down.x, down.y));
    EXPECT_EQ(std::vector<int>(tops, tops + 4), (std::vector<int>{1, 2, 3, 4}));
    // Off the button the ticks do nothing.
    SendMessageW(p.Handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(down.x, down.y));
    SendMessageW(p.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(down.x, p.ListRect.top + 1));
    p.RepeatTick();
    p.RepeatTick();
    SendMessageW(p.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(down.x, p.ListRect.top + 1));
    EXPECT_EQ(p.TopRow, 4) << "auto-repeat fired, so the release adds nothing";

    const POINT page = Middle(p.ButtonRects[TBrowseStrListForm::pbPageDown]);
    SendMessageW(p.Handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(page.x, page.y));
    SendMessageW(p.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(page.x, page.y));
    EXPECT_EQ(p.TopRow, 4 + p.Rows - 1);
    const POINT last = Middle(p.ButtonRects[TBrowseStrListForm::pbLast]);
    SendMessageW(p.Handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(last.x, last.y));
    SendMessageW(p.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(last.x, last.y));
    EXPECT_EQ(p.TopRow, 200 - p.Rows);
    for (uint8_t b = TBrowseStrListForm::pbFirst; b <= TBrowseStrListForm::pbLast; ++b)
        EXPECT_EQ(p.ButtonEnabled(b), b <= TBrowseStrListForm::pbLineUp) << "down glyphs grey at the end";

    // The selection follows the pointer; a click in the list chooses.
    const POINT row{p.ListRect.left + 20, p.ListRect.top + 2 * p.RowHeight + 1};
    SendMessageW(p.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(row.x, row.y));
    EXPECT_EQ(p.Selected, 200 - p.Rows + 2);
    SendMessageW(p.Handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(row.x, row.y));
    SendMessageW(p.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(row.x, row.y));
    EXPECT_EQ(Chosen(), 200 - p.Rows + 2);
}

TEST_F(PickListTest, TheWheelAndThePageKeysMoveByTheirSteps)
{
    // Strings of their own: nothing comes back from an earlier showing.
    TBrowseStrListForm& p = Show(Names(200, u"Wheel"));
    ASSERT_TRUE(p.HasArrowBars);
    const int rows = p.Rows, last = 200 - rows;
    const int lines = zrv::platform::WheelScrollLines();
    auto wheel = [&p](int notches, WPARAM keys) {
        SendMessageW(p.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(int(keys), uint16_t(int16_t(120 * notches))), 0);
    };
    struct Step {
        const char* what;
        int notches;
        WPARAM keys;
        int top;
    } steps[] = {
        {"up at the top", 1, 0, 0},
        {"two notches down", -2, 0, lines < 0 ? 2 * (rows - 1) : 2 * lines},
        {"Ctrl: a page down", -1, MK_CONTROL, (lines < 0 ? 3 * (rows - 1) : 2 * lines + rows - 1)},
        {"Shift: a page up", 1, MK_SHIFT, lines < 0 ? 2 * (rows - 1) : 2 * lines},
        {"many pages: the last page", -50, MK_CONTROL, last},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        wheel(s.notches, s.keys);
        EXPECT_EQ(p.TopRow, s.top);
        EXPECT_EQ(p.Selected, 0) << "the wheel leaves the selection";
    }
    // The page keys move the selection a page less one row; the top follows.
    struct Key2 {
        WORD key;
        int selected, top;
    } keys[] = {{VK_HOME, 0, 0},
                {VK_NEXT, rows - 1, 0},
                {VK_NEXT, 2 * (rows - 1), rows - 1},
                {VK_PRIOR, rows - 1, rows - 1},
                {VK_PRIOR, 0, 0},
                {VK_PRIOR, 0, 0},
                {VK_END, 199, last},
                {VK_NEXT, 199, last}};
    for (const Key2& k : keys) {
        SCOPED_TRACE(k.key);
        Key(p, k.key);
        EXPECT_EQ(p.Selected, k.selected);
        EXPECT_EQ(p.TopRow, k.top);
    }
}

TEST_F(PickListTest, TypingJumpsToTheFirstMatchOrEmptiesTheText)
{
    TBrowseStrListForm& p = Show({u"apple", u"Banana", u"berry", u"cherry"});
    Type(p, u"b");
    EXPECT_EQ(p.Selected, 1) << "case does not matter";
    Type(p, u"e");
    EXPECT_EQ(p.Selected, 2);
    EXPECT_EQ(p.TypeAhead, u"be");
    Type(p, u"r");
    EXPECT_EQ(p.Selected, 2) << "the selected string still matches: only the caret moves";
    EXPECT_EQ(p.TypeAhead, u"ber");
    Type(p, u"x");
    EXPECT_EQ(p.TypeAhead, u"") << "no string starts with it";
    EXPECT_EQ(p.Selected, 2);
    Type(p, u"c");
    Key(p, VK_UP);
    EXPECT_EQ(p.TypeAhead, u"") << "a selection that does not match empties it";
}

TEST_F(PickListTest, TheSameListOpensWhereItWasLeft)
{
    const std::vector<std::u16string> names = Names(200);
    TBrowseStrListForm& first = Show(names);
    const int rows = first.Rows;
    Key(first, VK_END);
    Key(first, VK_UP);
    EXPECT_EQ(first.TopRow, 200 - rows);
    Key(first, VK_ESCAPE);
    Pump();

    TBrowseStrListForm& again = Show(names);
    EXPECT_EQ(again.TopRow, 200 - rows);
    EXPECT_EQ(again.Selected, 198);
    Key(again, VK_ESCAPE);
    Pump();

    TBrowseStrListForm& other = Show(Names(200, u"Other"));
    EXPECT_EQ(other.TopRow, 0);
    EXPECT_EQ(other.Selected, 0);
}

TEST_F(PickListTest, APointNearTheBottomRightKeepsThePopupOnScreen)
{
    const RECT work = GetMainMonitorWorkArea();
    enum Where { AtPoint, AbovePoint, AgainstBottom };
    struct Case {
        const char* what;
        POINT at;
        int count;
        Where where;
    } cases[] = {
        {"bottom right: above the point", POINT{work.right - 2, work.bottom - 2}, 8, AbovePoint},
        {"right of the screen", POINT{work.right + 500, work.top + 10}, 8, AtPoint},
        {"taller than the room above", POINT{100, (work.top + work.bottom) / 2}, 200, AgainstBottom},
        {"top left", POINT{0, 0}, 8, AtPoint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBrowseStrListForm& p = Show(Names(c.count), c.at);
        EXPECT_GE(p.Left(), 0);
        EXPECT_LE(p.Left() + p.Width(), work.right);
        EXPECT_LE(p.Top() + p.Height(), work.bottom);
        const int top = c.where == AtPoint ? c.at.y : c.where == AbovePoint ? c.at.y - p.Height() : work.bottom - p.Height();
        EXPECT_EQ(p.Top(), top);
        Key(p, VK_ESCAPE);
        Pump();
    }
    // The special point centres it over the main window, else the screen; a
    // long string makes it at most two thirds of the screen wide.
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    TBrowseStrListForm& p = Show({u"Short", std::u16string(2000, u'W')}, POINT{BrowseListCentred, 0});
    EXPECT_EQ(p.Width(), screenW * 2 / 3 + 40);
    const TCustomForm* main = GetMainForm();
    const int cx = main ? main->Left() + main->Width() / 2 : screenW / 2;
    const int cy = main ? main->Top() + main->Height() / 2 : screenH / 2;
    EXPECT_LE(std::abs(p.Left() + p.Width() / 2 - cx), 1);
    EXPECT_LE(std::abs(p.Top() + p.Height() / 2 - cy), 1);
}

} // namespace
