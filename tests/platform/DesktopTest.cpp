/*
 * Checks what the desktop layer sends to windows: dropped files, the end of the session and the
 * loss of the volume a program runs from. The fixture opens a main window whose handler records
 * each message and a child that handles nothing. The tests trigger events through direct calls and
 * then compare the records, without pumping in between.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/GuiTesting.h"
#include "platform/Messages.h"
#include "platform/Unicode.h"
#include "platform/Window.h"
#include "tests/platform/GuiFixture.h"
#include "tests/support/TestSupport.h"

using namespace zrv::platform::testing;

namespace {

// A top-level window with a child over most of it; records what the desktop sends.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = Make(nullptr, [this](HWND, UINT msg, WPARAM wp, LPARAM lp, LRESULT& r) {
            switch (msg) {
            case WM_DROPFILES: {
                // The names are read before DragFinish, which releases the drop and makes its
                // handle useless.
                HDROP drop = reinterpret_cast<HDROP>(wp);
                dropped.push_back(DragQueryFiles(drop));
                DragFinish(drop);
                return true;
            }
            // Only this message carries an answer back through r: 1 lets the session end, 0
            // refuses.
            case WM_QUERYENDSESSION: queries++; r = allowEnd ? 1 : 0; return true;
            case WM_ENDSESSION: ends.push_back(wp); return true;
            case WM_DEVICECHANGE: {
                const auto* h = reinterpret_cast<const DEV_BROADCAST_HDR*>(lp);
                devices.push_back({wp, h ? h->dbch_devicetype : 0});
                return true;
            }
            default: return false;
            }
        });
        child = Make(main, nullptr);
    }
    void TearDown() override
    {
        // The watches go first so that none still refers to a window being destroyed.
        WatchSessionEnd(nullptr);
        WatchDeviceRemoval(nullptr, std::u16string());
        for (HWND h : {child, main})
            if (IsWindow(h)) {
                // The handler captures the fixture, so it is detached before messages from the
                // destruction could reach it.
                SetWindowProc(h, nullptr);
                DestroyWindow(h);
            }
        Pump();
    }
    using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;
    // Creates a visible window, top-level without a parent and otherwise a 180 by 80 child at
    // 10,10, which leaves a border of the 200 by 100 main window free.
    HWND Make(HWND parent, Handler handler)
    {
        WindowCreateParams p;
        p.style = (parent ? WS_CHILD : 0) | WS_VISIBLE;
        p.parent = parent;
        p.x = parent ? 10 : 0;
        p.y = parent ? 10 : 0;
        p.width = parent ? 180 : 200;
        p.height = parent ? 80 : 100;
        p.proc = [handler](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            LRESULT r = 0;
            // A handler that returns true has dealt with the message and r is the result; an empty
            // handler or false leads to the default processing.
            if (handler && handler(hwnd, msg, wp, lp, r))
                return r;
            return DefWindowProcW(hwnd, msg, wp, lp);
        };
        return CreateWindowExW(p);
    }

    HWND main = nullptr, child = nullptr;
    // One entry for each delivery, so the size counts the deliveries and the entry holds their
    // files.
    std::vector<std::vector<std::u16string>> dropped;
    int queries = 0;
    bool allowEnd = true;
    std::vector<WPARAM> ends;
    // The event from wParam with the device type from the header, or 0 when no header came along.
    std::vector<std::pair<WPARAM, DWORD>> devices;
};

TEST_F(DesktopTest, DroppedFilesReachTheWindowThatTakesThem)
{
    const std::vector<std::u16string> files{u"/tmp/a letter.rtf", u"/tmp/b.docx"};
    // Not asked for: nothing arrives.
    DropFiles(main, files);
    EXPECT_TRUE(dropped.empty());
    DragAcceptFiles(main, TRUE);
    DropFiles(main, files);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0], files);
    // A drop on a child that takes none goes to the window below it.
    DropFiles(child, {u"/tmp/c.txt"});
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[1], std::vector<std::u16string>{u"/tmp/c.txt"});
    // Turned off again, and a second switch-on adds no second delivery.
    DragAcceptFiles(main, TRUE);
    DropFiles(main, files);
    // One more than before, although accepting was switched on twice; a second registration would
    // have made it 4.
    EXPECT_EQ(dropped.size(), 3u);
    DragAcceptFiles(main, FALSE);
    DropFiles(main, files);
    EXPECT_EQ(dropped.size(), 3u);
}

TEST_F(DesktopTest, TheSessionAsksFirstAndTellsWhenNobodyMayBeAsked)
{
    // Nobody watching: the session may end.
    EXPECT_TRUE(EndSession(true));
    EXPECT_EQ(queries, 0);
    WatchSessionEnd(main);
    allowEnd = false;
    // The window's refusal becomes the result of the call. Both questions are counted, but no end
    // message follows them.
    EXPECT_FALSE(EndSession(true));
    allowEnd = true;
    EXPECT_TRUE(EndSession(true));
    EXPECT_EQ(queries, 2);
    EXPECT_TRUE(ends.empty());
    // Without interaction the window is only told.
    EXPECT_TRUE(EndSession(false));
    EXPECT_EQ(queries, 2);
    // Told exactly once, with TRUE in wParam, and not asked: the query count stays at 2.
    EXPECT_EQ(ends, std::vector<WPARAM>{TRUE});
}

TEST_F(DesktopTest, AVolumeThatGoesIsReportedOnce)
{
    const std::string dir = zrv::test::ScratchDir();
    const std::string path = dir + "/program";
    // An ordinary file plays the running program, and deleting it looks like its volume going
    // away.
    std::ofstream(path) << "x";
    WatchDeviceRemoval(main, zrv::platform::Utf8ToUtf16(path));
    CheckDeviceNow();
    EXPECT_TRUE(devices.empty());
    ::unlink(path.c_str());
    CheckDeviceNow();
    // The second check finds the path still missing but must not report it again.
    CheckDeviceNow();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].first, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(devices[0].second, DBT_DEVTYP_HANDLE);
    // A path that is not there is not watched.
    devices.clear();
    WatchDeviceRemoval(main, u"/nonexistent/zrv/program");
    CheckDeviceNow();
    EXPECT_TRUE(devices.empty());
}

}
