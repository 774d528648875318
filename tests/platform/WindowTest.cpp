/*
 * Drives windows of the platform layer with scripted input and checks which messages reach their
 * procedures, in what order, and what then shows on the screen. A Recorder creates the windows and
 * logs the messages it watches. A test typically queues input with the Send functions, runs the
 * loop with Pump and then reads the log, which it clears first to leave out messages from
 * creation. Hooks, blink time, hot keys and DPI are shared by the whole process, so the tests put
 * them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "platform/App.h"
#include "platform/EscapeWatch.h"
#include "platform/Caret.h"
#include "platform/FrameTrace.h"
#include "platform/GuiTesting.h"
#include "platform/HotKey.h"
#include "platform/Input.h"
#include "platform/Sizing.h"
#include "platform/SysMetrics.h"
#include "platform/Timer.h"
#include "platform/WinGdi.h"
#include "platform/Window.h"
#include "tests/platform/GuiFixture.h"

using namespace zrv::platform::testing;

namespace {

struct Rec {
    HWND hwnd;
    UINT msg;
    WPARAM w;
    LPARAM l;
};

// A window that records the messages the tests look at.
class Recorder {
public:
    std::vector<Rec> log;
    // Runs after the message has been logged, so a hook finds a watched message as log.back().
    // Returning true ends the handling with the result left in the last argument; false passes the
    // message on to DefWindowProcW.
    std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> extra;
    // Only messages listed here are logged. WM_PAINT is not among them, and tests that need
    // WM_SIZE, WM_HOTKEY or WM_CONTEXTMENU add them.
    std::vector<UINT> watched{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_MOUSEMOVE,
                              WM_MOUSEWHEEL, WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSCHAR,
                              WM_TIMER, WM_SETFOCUS, WM_KILLFOCUS, WM_CLOSE, WM_CANCELMODE, WM_DESTROY,
                              WM_NCDESTROY, WM_CAPTURECHANGED, WM_ACTIVATE, WM_USER + 1, WM_USER + 2, WM_USER + 3};

    // Without a parent the window is a top-level one. Its procedure captures this recorder's
    // address, so a Recorder must not be copied or moved while its windows exist.
    HWND Create(HWND parent = nullptr, int x = 0, int y = 0, int w = 200, int h = 100)
    {
        WindowCreateParams p;
        p.style = (parent ? WS_CHILD : 0) | WS_VISIBLE;
        p.parent = parent;
        p.x = x;
        p.y = y;
        p.width = w;
        p.height = h;
        p.proc = [this](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            for (UINT m : watched)
                if (m == msg)
                    log.push_back({hwnd, msg, wp, lp});
            LRESULT r = 0;
            if (extra && extra(hwnd, msg, wp, lp, r))
                return r;
            return DefWindowProcW(hwnd, msg, wp, lp);
        };
        HWND made = CreateWindowExW(p);
        windows.push_back(made);
        return made;
    }
    // The windows go first: their procedure refers to this recorder.
    ~Recorder()
    {
        // A test may have destroyed a window itself, and a parent takes its children with it, so
        // some handles can be dead by now.
        for (HWND h : windows)
            if (IsWindow(h)) {
                // The procedure is taken away before the window is destroyed. The extra hook often
                // refers to locals declared after the recorder, and those are already gone when
                // this destructor runs.
                SetWindowProc(h, nullptr);
                DestroyWindow(h);
            }
        Pump();
    }
    std::vector<HWND> windows;
    // Gives the message numbers in order of arrival, for comparing with an expected list. The
    // default leaves nothing out, because WM_NULL isn't watched.
    std::vector<UINT> Messages(UINT except = WM_NULL) const
    {
        std::vector<UINT> out;
        for (auto& r : log)
            if (r.msg != except)
                out.push_back(r.msg);
        return out;
    }
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::platform::ResetInputState();
        Pump();
    }
};

// A long command holds the windows shown when it began: they take no input
// and refuse to close; the window it keeps and a question it asks work.
TEST_F(WindowTest, HeldWindowsTakeNoInputUntilReleased)
{
    Recorder r;
    HWND held = r.Create(), kept = r.Create(nullptr, 300, 0);
    Pump();
    zrv::platform::HoldOtherWindows(kept);
    zrv::platform::HoldOtherWindows(nullptr); // nested: the outer hold decides
    // Created after both holds began, so neither covers it: it plays the part of the question a
    // command asks.
    HWND asked = r.Create(nullptr, 0, 300);
    Pump();
    r.log.clear();
    auto keysTo = [&](HWND w) {
        return std::count_if(r.log.begin(), r.log.end(), [w](const Rec& m) { return m.hwnd == w && m.msg == WM_KEYDOWN; });
    };
    for (HWND w : {held, kept, asked}) {
        SendKey(w, 'A', true, u"a");
        SendMouse(w, MouseAction::Press, 5, 5, VK_LBUTTON);
    }
    SendClose(held);
    Pump();
    EXPECT_EQ(keysTo(held), 0);
    EXPECT_EQ(keysTo(kept), 1);
    EXPECT_EQ(keysTo(asked), 1);
    // The loop goes through the whole log, so a press or a close that reached the held window at
    // any time would show.
    for (const Rec& m : r.log)
        EXPECT_FALSE(m.hwnd == held && (m.msg == WM_LBUTTONDOWN || m.msg == WM_CLOSE)) << m.msg;
    EXPECT_TRUE(IsWindow(held));

    zrv::platform::ReleaseOtherWindows();
    // Two holds need two releases. B comes after the first and is dropped, C comes after the
    // second and arrives. The final count of 1 also shows that A and B were discarded, not kept
    // for later.
    SendKey(held, 'B', true, u"b");
    Pump();
    EXPECT_EQ(keysTo(held), 0) << "still held by the outer hold";
    zrv::platform::ReleaseOtherWindows();
    SendKey(held, 'C', true, u"c");
    zrv::platform::ReleaseOtherWindows(); // one release too many does nothing
    Pump();
    EXPECT_EQ(keysTo(held), 1);
    // The presses above leave the button down; later tests start with it up.
    for (HWND w : {kept, asked})
        SendMouse(w, MouseAction::Release, 5, 5, VK_LBUTTON);
    Pump();
}

TEST_F(WindowTest, ScriptedInputArrivesAsMessagesInOrder)
{
    Recorder r;
    HWND w = r.Create();
    ASSERT_TRUE(w);
    Pump();
    r.log.clear();

    SendMouse(w, MouseAction::Move, 10, 20, 0);
    SendMouse(w, MouseAction::Press, 11, 21, VK_LBUTTON, MK_SHIFT);
    SendMouse(w, MouseAction::Release, 11, 21, VK_LBUTTON);
    // The second press of a double click arrives as WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN,
    // and has a release of its own.
    SendMouse(w, MouseAction::DoubleClick, 11, 21, VK_LBUTTON);
    SendMouse(w, MouseAction::Release, 11, 21, VK_LBUTTON);
    SendKey(w, 'A', true, u"a");
    SendKey(w, 'A', false);
    SendWheel(w, 5, 5, 60); // half a notch: held back
    SendWheel(w, 5, 5, 60); // completes one notch
    // Two notches in one event stay one message with -240. So three wheel calls make two messages:
    // the halves, 60 and 60, add up to the first one with 120.
    SendWheel(w, 5, 5, -240);
    Pump();

    std::vector<UINT> expect{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                             WM_KEYDOWN,   WM_CHAR,        WM_KEYUP,     WM_MOUSEWHEEL,    WM_MOUSEWHEEL};
    ASSERT_EQ(r.Messages(), expect);
    EXPECT_EQ(GET_X_LPARAM(r.log[0].l), 10);
    EXPECT_EQ(GET_Y_LPARAM(r.log[0].l), 20);
    // The state sent with a press includes the button being pressed, besides the Shift flag passed
    // in.
    EXPECT_EQ(r.log[1].w, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(r.log[5].w, WPARAM('A'));
    EXPECT_EQ(r.log[6].w, WPARAM(u'a'));
    EXPECT_TRUE(r.log[7].l & (LPARAM(1) << 31)) << "key up has the transition bit";
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(r.log[8].w), 120);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(r.log[9].w), -240);
}

namespace {
// Kept outside the test so that the callback needs no capture. The test sets it to 0 itself before
// use.
int framesSeen = 0;
}

TEST_F(WindowTest, AFrameCallbackRunsOnceAfterTheNextPictureIsSent)
{
    Recorder r;
    int painted = 0;
    r.extra = [&painted](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& result) {
        if (msg != WM_PAINT)
            return false;
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint mark the area as painted. Without them the window would go on
        // asking for WM_PAINT.
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        ++painted;
        result = 0;
        return true;
    };
    HWND w = r.Create();
    ASSERT_TRUE(w);
    Pump();
    framesSeen = 0;
    painted = 0;
    // Asking for the callback doesn't cause a picture by itself: it waits through the first Pump,
    // where nothing needs painting, and runs only after the invalidation below.
    zrv::platform::CallAfterNextFrame([] { ++framesSeen; });
    Pump();
    EXPECT_EQ(framesSeen, 0) << "nothing was drawn";
    InvalidateRect(w, nullptr, TRUE);
    Pump(50);
    EXPECT_GT(painted, 0);
    EXPECT_EQ(framesSeen, 1);
    InvalidateRect(w, nullptr, TRUE);
    Pump(50);
    EXPECT_EQ(framesSeen, 1) << "once only";
}

TEST_F(WindowTest, TimerTicksFollowInputAndMinimumIntervalHolds)
{
    Recorder r;
    HWND w = r.Create();
    Pump();
    r.log.clear();
    SendKey(w, VK_RETURN, true, u"\r");
    ASSERT_EQ(SetTimer(w, 7, 1, nullptr), UINT_PTR(7));
    Pump(100);
    KillTimer(w, 7);
    auto msgs = r.Messages();
    ASSERT_GE(msgs.size(), 3u);
    // The key was queued before the timer was set, so its two messages have to stand ahead of any
    // tick.
    EXPECT_EQ(msgs[0], WM_KEYDOWN);
    EXPECT_EQ(msgs[1], WM_CHAR);
    int ticks = 0;
    for (auto& rec : r.log)
        if (rec.msg == WM_TIMER) {
            EXPECT_EQ(rec.w, WPARAM(7));
            ++ticks;
        }
    EXPECT_GE(ticks, 1);
    // In 100 ms a 16 ms timer has room for 100 / 16 = 6 ticks, and one more is allowed for the
    // edges. The lower bound is just 1, since a busy machine may deliver fewer.
    EXPECT_LE(ticks, 100 / 16 + 1) << "1 ms timers run at 16 ms";
    size_t before = r.log.size();
    // 50 ms would be enough for three more ticks if the timer were still running.
    Pump(50);
    EXPECT_EQ(r.log.size(), before) << "a killed timer stays quiet";
}

TEST_F(WindowTest, MessagePostedDuringHandlerArrivesAfterIt)
{
    Recorder r;
    std::vector<std::string> order;
    HWND w = r.Create();
    r.extra = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg == WM_USER + 1) {
            order.push_back("begin 1");
            PostMessageW(h, WM_USER + 2, 0, 0);
            SendMessageW(h, WM_USER + 3, 0, 0);
            order.push_back("end 1");
            return true;
        }
        if (msg == WM_USER + 2)
            order.push_back("2");
        if (msg == WM_USER + 3)
            order.push_back("3");
        return false;
    };
    PostMessageW(w, WM_USER + 1, 0, 0);
    Pump();
    // SendMessageW calls the procedure at once, so "3" falls inside the handling of the first
    // message. PostMessageW only queues, so "2" has to wait until that handler has returned.
    EXPECT_EQ(order, (std::vector<std::string>{"begin 1", "3", "end 1", "2"}));
}

TEST_F(WindowTest, PeekMessageTakesPostedMessagesByFilter)
{
    Recorder r;
    HWND w = r.Create();
    PostMessageW(w, WM_USER + 1, 1, 0);
    PostMessageW(w, WM_USER + 2, 2, 0);
    MSG m;
    // The same number as lower and upper bound picks out one kind of message. The one posted
    // earlier is passed over and stays queued.
    ASSERT_TRUE(PeekMessageW(&m, w, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(m.wParam, WPARAM(2));
    EXPECT_FALSE(PeekMessageW(&m, w, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
    Pump();
    std::vector<UINT> user;
    for (UINT m2 : r.Messages())
        if (m2 >= WM_USER)
            user.push_back(m2);
    // A message taken with PM_REMOVE belongs to the caller, so the procedure gets to see only the
    // other one.
    EXPECT_EQ(user, std::vector<UINT>{WM_USER + 1});
    // The handle does not belong to a window, so posting has to fail.
    EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(uintptr_t(0x1234)), WM_USER, 0, 0));
}

TEST_F(WindowTest, ModalLoopRunsIdlePassesAndEnds)
{
    Recorder r;
    HWND w = r.Create();
    bool done = false;
    int idles = 0;
    int handled = 0;
    r.extra = [&](HWND h, UINT msg, WPARAM wp, LPARAM, LRESULT&) {
        if (msg == WM_USER + 1) {
            ++handled;
            // The count travels in wParam: messages 0, 1 and 2 each post the next, and 3 sets
            // done. That makes four handled in all.
            if (wp < 3)
                PostMessageW(h, WM_USER + 1, wp + 1, 0);
            else
                done = true;
            return true;
        }
        return false;
    };
    Application->OnIdle = [&](bool&) { ++idles; };
    PostMessageW(w, WM_USER + 1, 0, 0);
    Application->ModalLoop([&] { return done; });
    // The hook refers to locals of this test, so it has to be cleared before the test returns.
    Application->OnIdle = nullptr;
    EXPECT_TRUE(done);
    EXPECT_EQ(handled, 4);
    // Ending a modal loop must not count as ending the program.
    EXPECT_FALSE(Application->Terminated());
}

// The toolkit's own boxes (a file dialog's questions) are painted by the
// program's loop like its own windows.
TEST_F(WindowTest, ToolkitMessageBoxPaintsInsideTheModalLoop)
{
    EXPECT_TRUE(ToolkitBoxPaintsInModalLoop(u"/tmp/missing/x.rtf\nPath does not exist.", 3000));
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(WindowTest, IdlePassRunsOnceEachTimeTheQueueEmpties)
{
    Recorder r;
    HWND w = r.Create();
    Pump();
    int idles = 0;
    Application->OnIdle = [&](bool&) {
        ++idles;
        // Passes 1 and 2 each post a message, which empties the queue once more after it is
        // handled. Pass 3 quits, so there are three passes but two messages.
        if (idles < 3)
            PostMessageW(w, WM_USER + 2, 0, 0); // wakes the loop again
        else
            PostQuitMessage(0);
    };
    r.log.clear();
    Application->Run();
    Application->OnIdle = nullptr;
    EXPECT_EQ(idles, 3);
    EXPECT_EQ(r.Messages(), (std::vector<UINT>{WM_USER + 2, WM_USER + 2}));
    EXPECT_TRUE(Application->Terminated());
    Application->ResumeAfterTerminate(); // later tests run loops of their own
}

TEST_F(WindowTest, PaintGoesToTheBackingImageAndShowsInAGrab)
{
    Recorder r;
    int paints = 0;
    HWND w = r.Create(nullptr, 0, 0, 120, 80);
    r.extra = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg != WM_PAINT)
            return false;
        ++paints;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT all{0, 0, 120, 80};
        FillRect(dc, &all, red);
        DeleteObject(red);
        EndPaint(h, &ps);
        return true;
    };
    InvalidateRect(w, nullptr, TRUE);
    Pump();
    EXPECT_GE(paints, 1);
    // GrabPixel gives red in the high byte, 0xRRGGBB, whereas RGB() puts it in the low byte. Red
    // is therefore 0xFF0000 here.
    EXPECT_EQ(GrabPixel(w, 5, 5), 0xFF0000u);

    // Drawing outside a paint event shows without asking for WM_PAINT.
    int before = paints;
    HDC dc = GetDC(w);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT box{10, 10, 30, 30};
    FillRect(dc, &box, blue);
    DeleteObject(blue);
    ReleaseDC(w, dc);
    Pump();
    // The drawing above went straight into the window's image, so the paint count must not rise.
    // The red seen at (50, 50), outside the box, shows that the rest of the image was kept.
    EXPECT_EQ(paints, before);
    EXPECT_EQ(GrabPixel(w, 15, 15), 0x0000FFu);
    EXPECT_EQ(GrabPixel(w, 50, 50), 0xFF0000u);
    EXPECT_TRUE(GrabWindowPng(w, zrv::test::GrabPath("window-paint")));
}

TEST_F(WindowTest, FocusAndCaptureMessages)
{
    Recorder r;
    HWND a = r.Create();
    HWND b = r.Create(nullptr, 300, 0);
    Pump();
    r.log.clear();
    SetFocus(a);
    SetFocus(b);
    // There is no Pump before this check: SetFocus sends its messages directly, and they are in
    // the log when it returns.
    ASSERT_EQ(r.log.size(), 3u);
    EXPECT_EQ(r.log[0].msg, UINT(WM_SETFOCUS));
    EXPECT_EQ(r.log[0].hwnd, a);
    EXPECT_EQ(r.log[1].msg, UINT(WM_KILLFOCUS));
    EXPECT_EQ(r.log[1].hwnd, a);
    // The window losing the focus is told which one gets it.
    EXPECT_EQ(r.log[1].w, WPARAM(b));
    EXPECT_EQ(r.log[2].msg, UINT(WM_SETFOCUS));
    EXPECT_EQ(GetFocus(), b);

    r.log.clear();
    SetCapture(a);
    SendMouse(b, MouseAction::Move, 5, 5, 0);
    Pump();
    ASSERT_FALSE(r.log.empty());
    EXPECT_EQ(r.log.back().hwnd, a) << "the capture window takes the mouse";
    // The move was given in b's coordinates but must arrive in a's. The wanted point is worked out
    // through the screen, so the check doesn't depend on where the windows really stand.
    POINT at{5, 5};
    ClientToScreen(b, &at);
    ScreenToClient(a, &at);
    EXPECT_EQ(GET_X_LPARAM(r.log.back().l), at.x);
    EXPECT_EQ(GET_Y_LPARAM(r.log.back().l), at.y);
    r.log.clear();
    // Disabling the window that has the capture takes the capture away: it hears WM_CANCELMODE
    // first, then WM_CAPTURECHANGED.
    EnableWindow(a, FALSE);
    EXPECT_EQ(r.Messages(), (std::vector<UINT>{WM_CANCELMODE, WM_CAPTURECHANGED}));
    EXPECT_EQ(GetCapture(), nullptr);
}

// xdotool's presses sent to a window leave the server's button state up,
// so the toolkit reports the moves after them with no button held.
TEST_F(WindowTest, AWindowHoldingTheMouseHasTheButtonDownUntilItsRelease)
{
    // One round takes the capture on the press and one doesn't. The input is the same in both, so
    // any difference comes from the capture.
    for (const bool captures : {true, false}) {
        SCOPED_TRACE(captures);
        Recorder r;
        HWND w = r.Create();
        bool downDuringMove = false;
        // The move to x = 20 lies between the press and the release. Its position can be read from
        // the log because the recorder logs a message before it calls this hook.
        r.extra = [&](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT&) {
            if (msg == WM_LBUTTONDOWN && captures)
                SetCapture(hwnd);
            else if (msg == WM_LBUTTONUP && GetCapture() == hwnd)
                ReleaseCapture();
            else if (msg == WM_MOUSEMOVE && GET_X_LPARAM(r.log.back().l) == 20)
                downDuringMove = GetKeyState(VK_LBUTTON) & 0x8000;
            return false;
        };
        Pump();
        SendMouse(w, MouseAction::Press, 10, 10, VK_LBUTTON);
        SendMouse(w, MouseAction::MoveReportingNoButton, 20, 20, 0);
        SendMouse(w, MouseAction::Release, 20, 20, VK_LBUTTON);
        SendMouse(w, MouseAction::MoveReportingNoButton, 30, 30, 0);
        Pump();
        std::vector<WPARAM> moves;
        for (const Rec& rec : r.log)
            if (rec.msg == WM_MOUSEMOVE)
                moves.push_back(rec.w & MK_LBUTTON);
        // With the capture, the move before the release carries MK_LBUTTON and the one after it
        // does not. Without the capture neither does, as the events themselves report no button.
        EXPECT_EQ(moves, (std::vector<WPARAM>{captures ? WPARAM(MK_LBUTTON) : 0, 0}));
        EXPECT_EQ(downDuringMove, captures);
        EXPECT_FALSE(GetKeyState(VK_LBUTTON) & 0x8000);
    }
}

TEST_F(WindowTest, DestroySendsDestroyMessagesAndFreesChildren)
{
    Recorder r;
    HWND parent = r.Create();
    HWND child = r.Create(parent, 10, 10, 20, 20);
    ASSERT_TRUE(child);
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_TRUE(IsChild(parent, child));
    r.log.clear();
    SendClose(parent);
    Pump();
    std::vector<std::pair<HWND, UINT>> got;
    for (auto& rec : r.log)
        got.push_back({rec.hwnd, rec.msg});
    // WM_CLOSE leads to the destruction. The parent hears WM_DESTROY before its child, while the
    // child still exists, but WM_NCDESTROY after it, as the very last message.
    std::vector<std::pair<HWND, UINT>> expect{
        {parent, WM_CLOSE}, {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(got, expect);
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    // Sending to a destroyed window calls no procedure and gives 0.
    EXPECT_EQ(SendMessageW(parent, WM_USER, 0, 0), 0);
}

TEST_F(WindowTest, CaretShowsAfterMatchingShowsAndBlinks)
{
    Recorder r;
    HWND w = r.Create();
    ASSERT_TRUE(CreateCaret(w, nullptr, 2, 16));
    EXPECT_FALSE(zrv::platform::CaretBlinkOn()) << "a new caret is hidden";
    // Hides are counted. The new caret starts with one and this adds a second, so two ShowCaret
    // calls are needed before it appears.
    HideCaret(w);
    ShowCaret(w);
    EXPECT_FALSE(zrv::platform::CaretBlinkOn()) << "one hide still outstanding";
    SetCaretBlinkTime(20);
    ShowCaret(w);
    SetCaretPos(40, 30);
    EXPECT_TRUE(zrv::platform::CaretBlinkOn());
    POINT p;
    ASSERT_TRUE(GetCaretPos(&p));
    EXPECT_EQ(p, (POINT{40, 30}));
    bool sawOff = false;
    // With a blink time of 20 ms, up to twenty pumps of 10 ms leave ample room for an off phase.
    // The loop ends as soon as one is seen.
    for (int i = 0; i < 20 && !sawOff; ++i) {
        Pump(10);
        sawOff = !zrv::platform::CaretBlinkOn();
    }
    EXPECT_TRUE(sawOff) << "the caret blinks";
    // The blink time isn't tied to this caret or window, so it is set back to 530 for later tests.
    SetCaretBlinkTime(530);
    DestroyWindow(w);
    // Destroying the owner window has to release the caret as well.
    EXPECT_EQ(zrv::platform::CaretOwner(), nullptr);
}

TEST_F(WindowTest, ExceptionsFromHandlersReachTheHookAndTheLoopGoesOn)
{
    Recorder r;
    HWND w = r.Create();
    r.extra = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT&) -> bool {
        if (msg == WM_USER + 1)
            throw std::runtime_error("handler failed");
        return false;
    };
    std::string caught;
    Application->OnException = [&](std::exception_ptr e) {
        // The hook gets an exception_ptr, which can't be read directly; it has to be thrown again
        // to get at the text.
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            caught = ex.what();
        }
    };
    // Both messages are queued before the loop runs, so the second is still waiting when the first
    // one's handler throws.
    PostMessageW(w, WM_USER + 1, 0, 0);
    PostMessageW(w, WM_USER + 2, 0, 0);
    Pump();
    Application->OnException = nullptr;
    EXPECT_EQ(caught, "handler failed");
    auto msgs = r.Messages();
    EXPECT_NE(std::find(msgs.begin(), msgs.end(), UINT(WM_USER + 2)), msgs.end())
        << "the next message is still delivered";
}

TEST_F(WindowTest, ActivationMessages)
{
    Recorder r;
    HWND w = r.Create();
    Pump();
    r.log.clear();
    SendActivate(w, false);
    SendActivate(w, true);
    Pump();
    std::vector<WPARAM> states;
    // Only the activation messages are compared, since focus messages are logged too and may come
    // along with them.
    for (auto& rec : r.log)
        if (rec.msg == WM_ACTIVATE)
            states.push_back(rec.w);
    EXPECT_EQ(states, (std::vector<WPARAM>{WA_INACTIVE, WA_ACTIVE}));
    EXPECT_EQ(GetActiveWindow(), w);
}

// A registered key reaches its window as WM_HOTKEY wherever it was pressed,
// and no control sees it; other keys and released registrations go on as
// keys.
TEST_F(WindowTest, HotKeysReachTheirWindowInsteadOfTheFocusedOne)
{
    Recorder r;
    r.watched.push_back(WM_HOTKEY);
    HWND owner = r.Create();
    HWND other = r.Create(nullptr, 220, 0);
    Pump();
    ASSERT_TRUE(RegisterHotKey(owner, 845, MOD_CONTROL | MOD_SHIFT, 'N'));
    EXPECT_FALSE(RegisterHotKey(other, 7, MOD_CONTROL | MOD_SHIFT, 'N')) << "the key is taken";
    EXPECT_FALSE(RegisterHotKey(owner, 845, MOD_ALT, 'M')) << "the id is taken";
    ASSERT_TRUE(RegisterHotKey(owner, 50, 0, VK_ESCAPE));
    // Modifiers have to match exactly: Ctrl+Shift+N is registered, but Ctrl+N is an ordinary key.
    // Escape is registered without modifiers, so Shift+Escape is an ordinary key as well.
    struct Case {
        int vk;
        unsigned mods;
        int hotKey; // 0: an ordinary key
    } cases[] = {
        {'N', ModCtrl | ModShift, 845}, {'N', ModCtrl, 0}, {VK_ESCAPE, 0, 50}, {VK_ESCAPE, ModShift, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        r.log.clear();
        // The key goes to the window that did not register it, which shows that the registration
        // decides and not the target.
        SendKey(other, c.vk, true, {}, c.mods);
        SendKey(other, c.vk, false, {}, c.mods);
        Pump();
        std::vector<Rec> hot, downs;
        for (const Rec& rec : r.log) {
            if (rec.msg == WM_HOTKEY)
                hot.push_back(rec);
            if (rec.msg == WM_KEYDOWN)
                downs.push_back(rec);
        }
        if (c.hotKey) {
            ASSERT_EQ(hot.size(), 1u);
            EXPECT_EQ(hot[0].hwnd, owner);
            EXPECT_EQ(hot[0].w, WPARAM(c.hotKey));
            // The high word of lParam holds the key code, while wParam holds the id given at
            // registration.
            EXPECT_EQ(HIWORD(hot[0].l), c.vk);
            EXPECT_TRUE(downs.empty());
        } else {
            EXPECT_TRUE(hot.empty());
            EXPECT_EQ(downs.size(), 1u);
        }
    }
    EXPECT_TRUE(UnregisterHotKey(owner, 845));
    // A second release finds nothing to release and says so.
    EXPECT_FALSE(UnregisterHotKey(owner, 845));
    r.log.clear();
    SendKey(other, 'N', true, {}, ModCtrl | ModShift);
    Pump();
    // The key was sent without text, so no WM_CHAR follows it. Escape is still registered at this
    // point, but that doesn't touch N.
    EXPECT_EQ(r.Messages(), std::vector<UINT>{WM_KEYDOWN});
    EXPECT_TRUE(RegisterHotKey(other, 7, MOD_CONTROL | MOD_SHIFT, 'N')) << "free again";
    UnregisterHotKey(other, 7);
    UnregisterHotKey(owner, 50);
}

// What the desktop says reaches every top-level window once per change.
TEST_F(WindowTest, DesktopChangesReachTheTopLevelWindows)
{
    Recorder r;
    // Replaces the usual list instead of adding to it, so other messages can't get into the
    // comparisons below.
    r.watched = {WM_ACTIVATEAPP, WM_SYSCOLORCHANGE, WM_SETTINGCHANGE};
    HWND top = r.Create();
    r.Create(top, 10, 10, 50, 50);
    // Sets a known starting state, so that the first deactivation below is a real change.
    SendApplicationActive(true);
    Pump();
    r.log.clear();
    SendApplicationActive(false);
    // Repeats the state already in force and must stay silent: three calls, two messages.
    SendApplicationActive(false);
    SendApplicationActive(true);
    Pump();
    ASSERT_EQ(r.Messages(), (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATEAPP})) << "children hear nothing";
    EXPECT_EQ(r.log[0].w, 0u);
    EXPECT_EQ(r.log[1].w, 1u);
    EXPECT_EQ(r.log[0].hwnd, top);
    r.log.clear();
    SwitchDesktopPalette(true);
    Pump();
    RestoreDesktopPalette();
    std::vector<UINT> got = r.Messages();
    // The test does not fix the order of the two messages, so they are sorted by number before
    // being compared.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<UINT>{WM_SYSCOLORCHANGE, WM_SETTINGCHANGE}));
    Pump();
}

// A top-level window hears of a new size or place before it takes it, from
// the program and from the user's drag alike, and may change it; a child
// window is not asked.
TEST_F(WindowTest, ANewPlaceOrSizeIsHeardFirstAndCanBeChanged)
{
    Recorder r;
    std::vector<WINDOWPOS> asked;
    r.extra = [&](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT& res) {
        if (msg != WM_WINDOWPOSCHANGING)
            return false;
        WINDOWPOS& pos = *reinterpret_cast<WINDOWPOS*>(lp);
        // A copy is taken before the change below, so the test sees the size that was requested,
        // 100, next to the 240 the window ends up with.
        asked.push_back(pos);
        // The structure is changed in place, and the window takes what it holds on return. With
        // SWP_NOSIZE the size isn't in play, so it is left alone.
        if (!(pos.flags & SWP_NOSIZE))
            pos.cx = std::max(pos.cx, 240);
        res = 0;
        return true;
    };
    HWND top = r.Create(nullptr, 10, 10, 300, 200);
    HWND child = r.Create(top, 5, 5, 50, 50);
    Pump();
    asked.clear();
    RECT c{};
    MoveWindow(top, 20, 30, 100, 150, FALSE);
    Pump();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].cx, 100);
    EXPECT_EQ(asked[0].x, 20);
    GetClientRect(top, &c);
    // The requested width of 100 was raised to 240, while the height of 150 went through
    // unchanged.
    EXPECT_EQ(c.right, 240);
    EXPECT_EQ(c.bottom, 150);
    SetWindowPos(top, nullptr, 0, 0, 120, 160, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    GetClientRect(top, &c);
    EXPECT_EQ(c.right, 240);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].flags & SWP_NOMOVE, UINT(SWP_NOMOVE));
    // With move, size and order all ruled out there is nothing to ask about, so the count stays at
    // two.
    SetWindowPos(top, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(asked.size(), 2u) << "nothing changes";
    ResizeAsUser(top, 150, 170);
    Pump();
    GetClientRect(top, &c);
    EXPECT_EQ(c.right, 240);
    EXPECT_EQ(asked.size(), 3u);
    // The child uses the same hook, so a question to it would have raised the count.
    MoveWindow(child, 0, 0, 10, 10, FALSE);
    EXPECT_EQ(asked.size(), 3u);
}

// The smallest size a window lets itself take becomes, when it shows, the
// size the window manager keeps the frame to; a window that takes any size
// asks for nothing.
TEST_F(WindowTest, TheSmallestSizeAWindowTakesIsTheWindowManagersHint)
{
    Recorder r;
    // This hook allows no size below 240 by 130, which is where the expected hint comes from.
    r.extra = [&](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT& res) {
        if (msg != WM_WINDOWPOSCHANGING)
            return false;
        WINDOWPOS& pos = *reinterpret_cast<WINDOWPOS*>(lp);
        if (!(pos.flags & SWP_NOSIZE)) {
            pos.cx = std::max(pos.cx, 240);
            pos.cy = std::max(pos.cy, 130);
        }
        res = 0;
        return true;
    };
    HWND top = r.Create(nullptr, 10, 10, 300, 200);
    ShowWindow(top, SW_SHOW);
    Pump();
    const SIZE least = MinimumClientSizeHint(top);
    EXPECT_EQ(least.cx, 240);
    EXPECT_EQ(least.cy, 130);
    RECT c{};
    GetClientRect(top, &c);
    EXPECT_EQ(c.right, 300) << "the window keeps its size";
    // With no window manager to keep to the hint, the window goes back to it.
    ResizeByWindowSystem(top, 100, 60);
    Pump(50);
    // The size of 100 by 60 came from outside and not through the program, yet the window ends up
    // at its least size again.
    GetClientRect(top, &c);
    EXPECT_EQ(c.right, 240);
    EXPECT_EQ(c.bottom, 130);

    // A second recorder without a hook stands for a window that takes any size; its hint is 0 by
    // 0.
    Recorder plain;
    HWND other = plain.Create(nullptr, 10, 10, 300, 200);
    ShowWindow(other, SW_SHOW);
    Pump();
    EXPECT_EQ(MinimumClientSizeHint(other).cx, 0);
    EXPECT_EQ(MinimumClientSizeHint(other).cy, 0);
}

// A drag of the frame is heard before it takes effect: the edge follows the
// dimension that changed, a changed rectangle is what the window gets, and
// the program's own sizing is not announced.
TEST_F(WindowTest, TheUsersSizingIsHeardFirstAndCanBeChanged)
{
    Recorder r;
    std::vector<WPARAM> edges;
    r.extra = [&](HWND, UINT msg, WPARAM wp, LPARAM lp, LRESULT& res) {
        if (msg != WM_SIZING)
            return false;
        edges.push_back(wp);
        // The rectangle is changed in place, and the result TRUE tells the caller that it was.
        RECT& rect = *reinterpret_cast<RECT*>(lp);
        // Keep the window square, its width leading.
        rect.bottom = rect.top + (rect.right - rect.left);
        res = TRUE;
        return true;
    };
    r.watched.push_back(WM_SIZE);
    HWND w = r.Create(nullptr, 10, 10, 200, 200);
    Pump();
    // Each drag starts from the size the last one left. From 200 by 200, the first changes only
    // the width: right edge, 260 square. The second asks for height 300: bottom edge, but the
    // width leads, so it stays 260 square. The third changes both: corner, 150 square.
    const struct {
        int width, height;
        WPARAM edge;
    } drags[] = {{260, 200, WMSZ_RIGHT}, {260, 300, WMSZ_BOTTOM}, {150, 170, WMSZ_BOTTOMRIGHT}};
    for (const auto& d : drags) {
        SCOPED_TRACE(d.width);
        edges.clear();
        r.log.clear();
        ResizeAsUser(w, d.width, d.height);
        Pump();
        ASSERT_EQ(edges, std::vector<WPARAM>{d.edge});
        RECT c{};
        GetClientRect(w, &c);
        EXPECT_EQ(c.right, c.bottom);
        ASSERT_FALSE(r.log.empty());
        // The last message logged is the size the window really took, after the hook's change and
        // not as dragged.
        EXPECT_EQ(r.log.back().msg, UINT(WM_SIZE));
        EXPECT_EQ(LOWORD(r.log.back().l), HIWORD(r.log.back().l));
    }
    edges.clear();
    // Had this been announced, the hook would have made the window square and edges would hold an
    // entry.
    SetWindowPos(w, nullptr, 0, 0, 300, 120, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    EXPECT_TRUE(edges.empty());
    RECT c{};
    GetClientRect(w, &c);
    EXPECT_EQ(c.right, 300);
}

TEST_F(WindowTest, CaretInvertsThePixelsUnderItWithoutTouchingTheImage)
{
    Recorder r;
    HWND w = r.Create(nullptr, 0, 0, 60, 40);
    r.extra = [](HWND h, UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg != WM_PAINT)
            return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT all{0, 0, 60, 40};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // The left 20 columns stay white and the rest is red, so the caret can be tried on two
        // colours.
        RECT red{20, 0, 60, 40};
        HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &red, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return true;
    };
    InvalidateRect(w, nullptr, TRUE);
    Pump();
    // At 10 seconds the caret can't blink off while the pixels are being compared.
    SetCaretBlinkTime(10000);
    ASSERT_TRUE(CreateCaret(w, nullptr, 2, 10));
    SetCaretPos(5, 5);
    ShowCaret(w);
    Pump();
    // A caret of 2 by 10 at (5, 5) covers columns 5 and 6 and rows 5 to 14. So (6, 8) lies under
    // it, and (8, 8) is beside it.
    EXPECT_EQ(GrabPixel(w, 6, 8), 0x000000u) << "white under the caret turns black";
    EXPECT_EQ(GrabPixel(w, 8, 8), 0xFFFFFFu);
    SetCaretPos(20, 5);
    Pump();
    EXPECT_EQ(GrabPixel(w, 21, 8), 0x00FFFFu) << "red turns cyan";
    EXPECT_EQ(GrabPixel(w, 6, 8), 0xFFFFFFu) << "the old place is restored";
    HideCaret(w);
    Pump();
    // With the caret hidden the pixel is plain red again, so the inversion had not been written
    // into the window's image.
    EXPECT_EQ(GrabPixel(w, 21, 8), 0xFF0000u);
    DestroyCaret();
    SetCaretBlinkTime(530);
}

TEST_F(WindowTest, ScrollMovesTheImageAndInvalidatesWhatIsUncovered)
{
    Recorder r;
    HWND w = r.Create(nullptr, 0, 0, 40, 40);
    std::vector<RECT> painted;
    r.extra = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg != WM_PAINT)
            return false;
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        painted.push_back(ps.rcPaint);
        EndPaint(h, &ps);
        return true;
    };
    Pump();
    HDC dc = GetDC(w);
    RECT all{0, 0, 40, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT mark{0, 30, 40, 40};
    FillRect(dc, &mark, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(w, dc);
    Pump();
    painted.clear();
    // Moves everything up by 10: the black band goes from rows 30-39 to rows 20-29, and the last
    // ten rows are uncovered.
    ScrollWindowEx(w, 0, -10, nullptr, nullptr);
    RECT update;
    // Asked before the next Pump, because painting empties the update area.
    ASSERT_TRUE(GetUpdateRect(w, &update, FALSE));
    EXPECT_EQ(update, (RECT{0, 30, 40, 40}));
    EXPECT_EQ(GrabPixel(w, 5, 25), 0x000000u) << "the band moved up";
    Pump();
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.front(), (RECT{0, 30, 40, 40}));
}

TEST_F(WindowTest, KeyStateFollowsInput)
{
    Recorder r;
    HWND w = r.Create();
    SendKey(w, VK_SHIFT, true, {}, ModShift);
    SendKey(w, VK_LEFT, true, {}, ModShift);
    Pump();
    // The high bit means the key is down; the low bit, checked at the end, changes with each
    // press.
    EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
    EXPECT_TRUE(GetKeyState(VK_LEFT) & 0x8000);
    SendKey(w, VK_LEFT, false, {}, ModShift);
    SendKey(w, VK_SHIFT, false);
    Pump();
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
    EXPECT_FALSE(GetKeyState(VK_LEFT) & 0x8000);
    EXPECT_EQ(GetKeyState(VK_LEFT) & 1, 1) << "toggle bit flips once per press";
}

// Shift+F10 and the menu key reach an unhandled window as a keyboard context
// menu request; F10 alone, Ctrl+Shift+F10 and a held menu key do not.
TEST_F(WindowTest, ShiftF10AndTheMenuKeyAskForTheContextMenu)
{
    Recorder r;
    r.watched.push_back(WM_CONTEXTMENU);
    HWND w = r.Create();
    struct TCase {
        const char* Name;
        int Vk;
        unsigned Mods;
        int Requests;
    };
    const TCase cases[] = {
        {"Shift+F10", VK_F10, ModShift, 1},
        {"F10", VK_F10, 0, 0},
        {"Ctrl+Shift+F10", VK_F10, ModShift | ModCtrl, 0},
        {"menu key", VK_APPS, 0, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        r.log.clear();
        // The modifiers are pressed as keys of their own first, so the key state agrees with the
        // modifiers passed along with the key.
        if (c.Mods & ModShift)
            SendKey(w, VK_SHIFT, true, {}, c.Mods);
        if (c.Mods & ModCtrl)
            SendKey(w, VK_CONTROL, true, {}, c.Mods);
        SendKey(w, c.Vk, true, {}, c.Mods);
        SendKey(w, c.Vk, false, {}, c.Mods);
        // Both are released in every case, pressed or not, so that no modifier is left down for
        // the next one.
        SendKey(w, VK_CONTROL, false);
        SendKey(w, VK_SHIFT, false);
        Pump();
        std::vector<Rec> asked;
        std::copy_if(r.log.begin(), r.log.end(), std::back_inserter(asked), [](const Rec& m) { return m.msg == WM_CONTEXTMENU; });
        ASSERT_EQ(int(asked.size()), c.Requests);
        if (c.Requests) {
            EXPECT_EQ(asked[0].w, WPARAM(w));
            // A request from the keyboard has no mouse position, so lParam is -1; wParam names the
            // window.
            EXPECT_EQ(asked[0].l, LPARAM(-1)) << "from the keyboard";
        }
    }
    // A held menu key asks once.
    r.log.clear();
    SendKey(w, VK_APPS, true);
    // A second press with no release between them is how a held key repeats.
    SendKey(w, VK_APPS, true);
    SendKey(w, VK_APPS, false);
    Pump();
    EXPECT_EQ(std::count_if(r.log.begin(), r.log.end(), [](const Rec& m) { return m.msg == WM_CONTEXTMENU; }), 1);
}

}

namespace {

TEST(SysMetrics, ScreenMonitorsAndDpi)
{
    // This test has no fixture, so it sees to the application object itself.
    zrv::platform::EnsureApplication();
    EXPECT_EQ(zrv::platform::ScreenDpi(), 96) << "tests run at 96 DPI";
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    ReleaseDC(nullptr, dc);
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
    zrv::platform::SetDpiOverride(144);
    // 17 at 96 DPI becomes 17 * 144 / 96 = 25.5 at 144 DPI, rounded up to 26.
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 26) << "metrics scale with the DPI";
    // 0 takes the override away, so the rest of the test and later ones see the real DPI again.
    zrv::platform::SetDpiOverride(0);
    POINT origin{0, 0};
    HMONITOR m = MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info;
    ASSERT_TRUE(GetMonitorInfoW(m, &info));
    EXPECT_EQ(info.rcMonitor.right - info.rcMonitor.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_TRUE(info.dwFlags & MONITORINFOF_PRIMARY);
    RECT work;
    ASSERT_TRUE(GetWorkArea(&work));
    // The work area may be as wide as the monitor or narrower, for example beside a panel.
    EXPECT_LE(work.right - work.left, info.rcMonitor.right - info.rcMonitor.left);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    // An index with no colour behind it gives 0.
    EXPECT_EQ(GetSysColor(99), 0u);
}

}
