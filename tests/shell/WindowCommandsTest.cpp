// The window band's arrangement commands over real document windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "commands/Command.h"
#include "document/Doc.h"
#include "foundation/Options.h"
#include "foundation/Sounds.h"
#include "layout/ViewState.h"
#include "platform/GuiTesting.h"
#include "platform/Input.h"
#include "shell/DocForm.h"
#include "shell/WindowCommands.h"
#include "tests/shell/ShellFixture.h"

namespace {

using namespace zrv::test;

class WindowCommandsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        LiveOptions().NewDoc->Maximize = false;
    }
    // Three documents in normal windows; the last opened is active.
    bool OpenThree()
    {
        for (const char* name : {"a.rtf", "b.rtf", "c.rtf"})
            if (!Open(Write(name, "{\\rtf1\\ansi \\pard Text\\par}")))
                return false;
        return OpenCount() == 3;
    }
    static TDoc* Doc(size_t i) { return GetDocDispatcher()->OpenDocs[i]; }
    static TWindowState State(size_t i) { return FormOf(Doc(i))->WindowState(); }
};

TEST_F(WindowCommandsTest, MinimizeAllAndItsUndoLeaveWhatTheUserRestoredByHand)
{
    ASSERT_TRUE(OpenThree());
    FormOf(Doc(1))->SetWindowState(wsMinimized);
    Settle();
    ASSERT_EQ(State(0), wsNormal);
    ASSERT_EQ(State(2), wsNormal);
    ASSERT_FALSE(IsCommandEnabled(90080));
    ASSERT_TRUE(ExecuteCommand(90060));
    Settle();
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(State(i), wsMinimized);
    }
    EXPECT_FALSE(FormOf(Doc(1))->MinimizedByMinimizeAll) << "already minimised: not marked";
    EXPECT_FALSE(IsCommandEnabled(90060));
    EXPECT_TRUE(IsCommandEnabled(90080));

    // The user restores the first window by hand: it stays as it is.
    FormOf(Doc(0))->SetWindowState(wsNormal);
    Settle();
    ASSERT_TRUE(ExecuteCommand(90080));
    Settle();
    EXPECT_EQ(State(0), wsNormal);
    EXPECT_EQ(State(1), wsMinimized) << "not minimised by the command";
    EXPECT_NE(State(2), wsMinimized) << "its own state comes back";
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(FormOf(Doc(i))->MinimizedByMinimizeAll);
    EXPECT_FALSE(IsCommandEnabled(90080));

    // A maximised window gets its maximised state back.
    FormOf(Doc(0))->SetWindowState(wsNormal);
    FormOf(Doc(2))->SetWindowState(wsNormal);
    ActivateDocument(*Doc(2));
    FormOf(Doc(2))->SetWindowState(wsMaximized);
    Settle();
    ASSERT_TRUE(ExecuteCommand(90060));
    Settle();
    EXPECT_EQ(FormOf(Doc(2))->StateBeforeMinimizeAll, 2);
    ASSERT_TRUE(ExecuteCommand(90080));
    Settle();
    EXPECT_EQ(State(2), wsMaximized);
}

TEST_F(WindowCommandsTest, ActivateByNumberAndTheActiveWindowsState)
{
    ASSERT_TRUE(OpenThree());
    ASSERT_EQ(GetActiveDoc(), Doc(2));
    ASSERT_TRUE(ExecuteCommand(90105));
    Settle();
    EXPECT_EQ(GetActiveDoc(), Doc(0));
    EXPECT_FALSE(IsCommandEnabled(90108)) << "no fourth document";
    EXPECT_TRUE(ExecuteWindowArrangeCommand(90109)) << "run anyway, it touches nothing";
    EXPECT_EQ(GetActiveDoc(), Doc(0));

    EXPECT_FALSE(IsCommandEnabled(90160)) << "already normal";
    ASSERT_TRUE(ExecuteCommand(90162));
    Settle();
    EXPECT_EQ(State(0), wsMaximized);
    ASSERT_TRUE(ExecuteCommand(90160));
    Settle();
    EXPECT_EQ(State(0), wsNormal);
}

std::vector<int32_t> g_sounds;

TEST_F(WindowCommandsTest, ActivatingAnotherWindowSoundsAndTakesTheMaximisedState)
{
    ASSERT_TRUE(OpenThree());
    FormOf(Doc(2))->SetWindowState(wsMaximized);
    Settle();
    g_sounds.clear();
    SoundHooks.Play = [](int32_t event) { g_sounds.push_back(event); };
    ActivateDocument(*Doc(0));
    Settle();
    EXPECT_EQ(GetActiveDoc(), Doc(0));
    EXPECT_EQ(State(0), wsMaximized);
    EXPECT_EQ(std::count(g_sounds.begin(), g_sounds.end(), 4400), 1);

    g_sounds.clear();
    ActivateDocument(*Doc(0));
    Settle();
    EXPECT_EQ(std::count(g_sounds.begin(), g_sounds.end(), 4400), 0) << "already active";

    // A normal active window leaves the next one as it was.
    for (size_t i = 0; i < 3; ++i)
        FormOf(Doc(i))->SetWindowState(wsNormal);
    Settle();
    const size_t next = GetActiveDoc() == Doc(1) ? 2 : 1;
    ActivateDocument(*Doc(next));
    Settle();
    EXPECT_EQ(GetActiveDoc(), Doc(next));
    EXPECT_EQ(State(next), wsNormal);
    EXPECT_EQ(std::count(g_sounds.begin(), g_sounds.end(), 4400), 1);
    SoundHooks.Play = TSoundHooks{}.Play;
}

// The system's keys of a document window: Ctrl+F6 and Ctrl+Shift+F6 go to
// the next and the previous window, Ctrl+F4 closes the active one; the
// others keep their place.
TEST_F(WindowCommandsTest, CtrlF6SwitchesAndCtrlF4ClosesTheActiveWindow)
{
    using zrv::platform::testing::ModCtrl;
    using zrv::platform::testing::ModShift;
    ASSERT_TRUE(OpenThree());
    TDoc* first = Doc(0);
    first->Caret.Offset = 2;
    auto press = [this](int vk, unsigned mods) {
        HWND form = FormOf(GetActiveDoc())->Handle();
        zrv::platform::testing::SendKey(form, vk, true, {}, mods);
        zrv::platform::testing::SendKey(form, vk, false, {}, mods);
        Settle();
    };
    ASSERT_EQ(GetActiveDoc(), Doc(2));
    press(VK_F6, ModCtrl);
    EXPECT_EQ(GetActiveDoc(), Doc(0));
    press(VK_F6, ModCtrl | ModShift);
    EXPECT_EQ(GetActiveDoc(), Doc(2));
    press(VK_F4, ModCtrl);
    ASSERT_EQ(OpenCount(), 2u);
    EXPECT_NE(GetActiveDoc(), nullptr);
    EXPECT_EQ(Doc(0), first);
    EXPECT_EQ(first->Caret.Offset, 2);
    // Without Ctrl the keys are the document's own.
    TDoc* active = GetActiveDoc();
    press(VK_F6, 0);
    EXPECT_EQ(GetActiveDoc(), active);
    EXPECT_EQ(OpenCount(), 2u);
}

TEST_F(WindowCommandsTest, TilingSharesTheAreaWithoutOverlap)
{
    ASSERT_TRUE(OpenThree());
    FormOf(Doc(0))->SetWindowState(wsMaximized);
    Settle();
    for (int32_t id : {90020, 90040}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(ExecuteCommand(id));
        Settle();
        std::vector<RECT> r;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(State(i), wsNormal);
            r.push_back(FormOf(Doc(i))->BoundsRect());
        }
        for (size_t i = 0; i < 3; ++i)
            for (size_t j = i + 1; j < 3; ++j) {
                RECT both{};
                EXPECT_FALSE(IntersectRect(&both, &r[i], &r[j])) << i << " and " << j;
            }
        const bool horizontal = id == 90020;
        for (const RECT& b : r) {
            EXPECT_EQ(horizontal ? b.left : b.top, horizontal ? r[0].left : r[0].top) << "one row or column";
            EXPECT_EQ(horizontal ? b.right : b.bottom, horizontal ? r[0].right : r[0].bottom);
        }
    }
    ASSERT_TRUE(ExecuteCommand(90000));
    Settle();
    const RECT first = FormOf(Doc(0))->BoundsRect(), second = FormOf(Doc(1))->BoundsRect();
    EXPECT_NE(first.left, second.left) << "cascaded windows are offset";
    const RECT area = Main->MdiClientRect();
    for (const RECT& r : {first, second})
        EXPECT_GE(r.right - r.left, (area.right - area.left) / 2) << "each keeps most of the area";
}

} // namespace
