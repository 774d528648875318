// Full-screen mode (7000) in the offscreen main window: what it hides, the
// windows it maximises, and everything back where it was when it ends.
#include <gtest/gtest.h>

#include "commands/Command.h"
#include "commands/FileBandHooks.h"
#include "commands/CommandState.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"
#include "shell/DocBar.h"
#include "shell/StatusBar.h"
#include "tests/shell/ShellFixture.h"

using namespace zrv::test;

namespace {

class FullScreenTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        LiveOptions().NewDoc->Maximize = false;
        LiveOptions().View->FSGUI = 0x80;
        GetCommandManager()->MouseToolMode = 0;
    }
    void TearDown() override
    {
        if (IsFullScreen())
            ExecuteCommand(7000);
        GetCommandManager()->MouseToolMode = 0;
        LiveOptions().View->FSGUI = 0x80;
        ShellTest::TearDown();
    }
    TDocForm* OpenForm(const std::string& name)
    {
        EXPECT_TRUE(Open(Write(name, PagesRtf(2))));
        return FormOf(GetActiveDoc());
    }
    static RECT Bounds(TWinControl* c)
    {
        RECT r;
        GetWindowRect(c->Handle(), &r);
        return r;
    }
};

TEST_F(FullScreenTest, EnteringCoversTheScreenAndLeavingPutsEveryWindowBack)
{
    Main->SetBounds(0, 0, 600, 450);
    TDocForm* first = OpenForm("first.rtf");
    first->SetBounds(10, 20, 400, 300);
    TDocForm* second = OpenForm("second.rtf");
    second->SetBounds(60, 40, 420, 310);
    Settle();
    const RECT main = Bounds(Main);
    const RECT firstBounds = Bounds(first), secondBounds = Bounds(second);
    ASSERT_TRUE(GetStatusBar() && GetStatusBar()->Visible());
    ASSERT_TRUE(second->VertScrollBar && second->VertScrollBar->Visible());

    ASSERT_TRUE(ExecuteCommand(7000));
    Settle();
    EXPECT_TRUE(IsFullScreen());
    EXPECT_EQ(GetCommandState(7000), csChecked);
    const RECT screen = Bounds(Main);
    EXPECT_LE(screen.left, 0);
    EXPECT_LE(screen.top, 0);
    EXPECT_GE(screen.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_GE(screen.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(second->WindowState(), wsMaximized) << "the active document fills the area";
    EXPECT_FALSE(GetStatusBar()->Visible());
    EXPECT_FALSE(second->VertScrollBar->Visible());

    ASSERT_TRUE(ExecuteCommand(7000));
    Settle();
    EXPECT_FALSE(IsFullScreen());
    EXPECT_EQ(GetCommandState(7000), csUnchecked);
    EXPECT_EQ(Bounds(Main), main);
    EXPECT_EQ(first->WindowState(), wsNormal);
    EXPECT_EQ(second->WindowState(), wsNormal);
    EXPECT_EQ(Bounds(first), firstBounds);
    EXPECT_EQ(Bounds(second), secondBounds);
    EXPECT_EQ(GetActiveDoc(), second->Doc);
    EXPECT_TRUE(GetStatusBar()->Visible());
    EXPECT_TRUE(second->VertScrollBar->Visible());
}

TEST_F(FullScreenTest, TheOptionBitsKeepTheirElements)
{
    TDocForm* form = OpenForm("kept.rtf");
    LiveOptions().View->FSGUI = 0x80 | 0x40 | 0x08; // status bar and scroll bars stay
    ExecuteCommand(7000);
    Settle();
    EXPECT_TRUE(GetStatusBar()->Visible());
    EXPECT_TRUE(form->VertScrollBar->Visible());
}

std::vector<int32_t>& FileBandRan()
{
    static std::vector<int32_t> ran;
    return ran;
}

TEST_F(FullScreenTest, ThePickNewFormatToolEndsUnlessTheBoardStays)
{
    struct TCase {
        int32_t fsGui;
        uint8_t tool;
        bool switchedOff;
    } cases[] = {
        {0x80, mtPickNewFormat, true},
        {0x80 | 0x10, mtPickNewFormat, false},
        {0x80, 2, false}, // the Format Brush is not the board's
    };
    OpenForm("tool.rtf");
    // The mouse tools' commands run in the File band.
    RegisterBandExecutor(TCommandBand::File, [](int32_t id) { FileBandRan().push_back(id); });
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "FS_GUI " << c.fsGui << ", tool " << int(c.tool));
        LiveOptions().View->FSGUI = c.fsGui;
        // The document's view set carries the same tool, as when the tool
        // was chosen by its command.
        GetCommandManager()->MouseToolMode = c.tool;
        GetOptionsHolder()->NormalViewSet[4] = c.tool;
        FileBandRan().clear();
        ExecuteCommand(7000);
        EXPECT_EQ(FileBandRan(), c.switchedOff ? std::vector<int32_t>{700} : std::vector<int32_t>{});
        GetCommandManager()->MouseToolMode = 0;
        GetOptionsHolder()->NormalViewSet[4] = 0;
        ExecuteCommand(7000);
    }
    RegisterBandExecutor(TCommandBand::File, ExecuteFileCommand);
}

TEST_F(FullScreenTest, EscInTheDocumentLeavesFullScreen)
{
    TDocForm* form = OpenForm("esc.rtf");
    ExecuteCommand(7000);
    Settle();
    ASSERT_TRUE(IsFullScreen());
    SendMessageW(form->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    Settle();
    EXPECT_FALSE(IsFullScreen());
}

TEST_F(FullScreenTest, TheSettingsKeepThePlacementFromBeforeFullScreen)
{
    OpenForm("placed.rtf");
    Main->SetBounds(30, 40, 700, 500);
    Settle();
    ExecuteCommand(7000);
    Settle();
    Main->StorePlacement();
    const TOptionsHolder* o = GetOptionsHolder();
    EXPECT_EQ(o->MainWndState, 0);
    EXPECT_EQ(o->MainWndRect.right, 700);
    EXPECT_EQ(o->MainWndRect.bottom, 500);
}

}
