// The mouse in the real program under X: clicks place the caret, a triple
// click takes the paragraph, a dragged word moves and Undo takes it back,
// and a word dragged out of one program moves into another.
#include "tests/gui/E2EFixture.h"

namespace {

using namespace std::chrono_literals;
using namespace zrv::test::gui;

const char* const ThreeWords = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}{\\colortbl;\\red255\\green0\\blue0;}"
                               "\\f0\\fs48\\cf1\\pard Alpha beta gamma\\par}";

class MouseE2E : public ShellE2E {
protected:
    // The document started in a home of its own, and the red line's extent.
    bool StartLine(const std::string& rtf)
    {
        Path = StartOwnDocument(Own.Path, "mouse.rtf", rtf);
        if (Path.empty())
            return false;
        int x = 0, y = 0, w = 0, h = 0;
        return Geometry(x, y, w, h) && InkExtent(x, y, w, h, Red, Left, Right, Top, Bottom) && Right - Left > 100;
    }
    int Mid() const { return (Top + Bottom) / 2; }
    // x of a share of the line: 0 its start, 1 its end.
    int Along(double share) const { return Left + int((Right - Left) * share); }
    void Type(const std::string& text) { Tool({"xdotool", "type", "--delay", "40", text}); }
    void Click(int x, int y, int repeat = 1)
    {
        Tool({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
        Tool({"xdotool", "click", "--repeat", std::to_string(repeat), "--delay", "80", "1"});
        std::this_thread::sleep_for(200ms);
    }
    // Saved with Ctrl+S; the file once the save changed it.
    std::string Saved()
    {
        const std::string before = ReadFile(Path);
        Keys("ctrl+s");
        return ReadChanged(Path, before);
    }

    TOwnHome Own;
    std::string Path;
    int Left = 0, Right = -1, Top = 0, Bottom = -1;
};

TEST_F(MouseE2E, ClicksPlaceTheCaretWhereTypingGoes)
{
    ASSERT_FALSE(Own.Path.empty());
    ASSERT_TRUE(StartLine(ThreeWords)) << "the text is not shown";
    // Right of the line's end, then left of its start.
    Click(Right + 40, Mid());
    Type(" omega");
    Click(Left - 8, Mid());
    Type("Zeta ");
    const std::string content = Saved();
    EXPECT_NE(content.find("Zeta Alpha beta gamma omega"), std::string::npos) << content;
    EXPECT_EQ(CloseAndWait(), 0);
}

TEST_F(MouseE2E, ATripleClickTakesTheWholeParagraph)
{
    ASSERT_FALSE(Own.Path.empty());
    ASSERT_TRUE(StartLine("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}{\\colortbl;\\red255\\green0\\blue0;}"
                          "\\f0\\fs48\\pard{\\cf1 Alpha beta gamma}\\par\\pard Second line\\par}"))
        << "the text is not shown";
    Click(Along(0.5), Mid(), 3);
    Type("Replaced");
    const std::string content = Saved();
    EXPECT_NE(content.find("Replaced"), std::string::npos) << content;
    EXPECT_EQ(content.find("Alpha"), std::string::npos) << content;
    EXPECT_EQ(content.find("gamma"), std::string::npos) << content;
    EXPECT_NE(content.find("Second line"), std::string::npos) << content;
    EXPECT_EQ(CloseAndWait(), 0);
}

TEST_F(MouseE2E, ADraggedWordMovesAndUndoTakesItBack)
{
    ASSERT_FALSE(Own.Path.empty());
    ASSERT_TRUE(StartLine(ThreeWords)) << "the text is not shown";
    // "Alpha" is the first third of the line; it goes behind "gamma".
    Click(Along(0.12), Mid(), 2);
    // A press within the double-click time would make it a triple click.
    std::this_thread::sleep_for(700ms);
    DragMouse(Along(0.12), Mid(), Right + 2, Mid());
    // Smart spacing may put a space before it.
    std::string content = Saved();
    EXPECT_EQ(content.find("Alpha beta"), std::string::npos) << content;
    EXPECT_GT(content.find("Alpha"), content.find("gamma")) << content;
    EXPECT_NE(content.find("Alpha"), std::string::npos) << content;
    Keys("ctrl+z");
    content = Saved();
    EXPECT_NE(content.find("Alpha beta gamma"), std::string::npos) << content;
    EXPECT_EQ(CloseAndWait(), 0);
}

// A word selected by keys (no double-click timing to wait out) and dragged
// out of one program's window drops into the other's; the move leaves the
// source without it.
TEST_F(TwoProgramsE2E, AWordDraggedOutOfOneProgramMovesIntoAnother)
{
    // Both documents outside every temporary folder: Ctrl+S saves them in place.
    TOwnHome own, secondHome;
    ASSERT_FALSE(own.Path.empty() || secondHome.Path.empty());
    const std::string source = StartOwnDocument(own.Path, "source.rtf", ThreeWords);
    ASSERT_FALSE(source.empty());
    const std::string target = StartSecond(secondHome.Path, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs48 "
                                           "\\pard Target\\par}");
    ASSERT_GT(Second, 0);
    const std::string second = WindowOf(Second);
    ASSERT_FALSE(second.empty()) << "the second program shows a window of its own";
    for (const auto& [window, x] : {std::pair{Window, 0}, std::pair{second, 512}}) {
        Tool({"xdotool", "windowsize", "--sync", window, "500", "600"});
        Tool({"xdotool", "windowmove", "--sync", window, std::to_string(x), "0"});
    }
    int l = 0, r = -1, t = 0, b = -1;
    ASSERT_TRUE(InkExtent(0, 0, 500, 600, Red, l, r, t, b) && r - l > 100) << "the source text is not shown";
    int tl = 0, tr = -1, tt = 0, tb = -1;
    ASSERT_TRUE(InkExtent(512, 0, 500, 600, Dark, tl, tr, tt, tb)) << "the target text is not shown";
    const int mid = (t + b) / 2;
    // "Alpha " selected from the line's start.
    const int alpha = l + (r - l) / 10, x1 = tr + 6, y1 = (tt + tb) / 2;
    Tool({"xdotool", "mousemove", std::to_string(alpha), std::to_string(mid)});
    Tool({"xdotool", "windowfocus", "--sync", Window});
    Tool({"xdotool", "click", "1"});
    std::this_thread::sleep_for(300ms);
    Keys("Home");
    Keys("ctrl+shift+Right");
    // A press away from the click and after the double-click time.
    std::this_thread::sleep_for(700ms);
    Tool({"xdotool", "mousemove", std::to_string(alpha), std::to_string(mid), "mousedown", "1"});
    std::this_thread::sleep_for(300ms);
    // Small steps in the source window first: the drag starts there.
    for (int i = 1; i <= 3; ++i) {
        Tool({"xdotool", "mousemove", std::to_string(alpha + 6 * i), std::to_string(mid)});
        std::this_thread::sleep_for(200ms);
    }
    for (int i = 1; i <= 10; ++i) {
        Tool({"xdotool", "mousemove", std::to_string(alpha + 18 + (x1 - alpha - 18) * i / 10),
              std::to_string(mid + (y1 - mid) * i / 10)});
        std::this_thread::sleep_for(300ms);
    }
    // The desktop's drag hears only moves made once it runs: a program slow
    // to start it has had all the moves above already.
    for (int i = 1; i <= 5; ++i) {
        Tool({"xdotool", "mousemove", std::to_string(x1 + i), std::to_string(y1)});
        std::this_thread::sleep_for(250ms);
    }
    Tool({"xdotool", "mouseup", "1"});
    std::this_thread::sleep_for(600ms);
    KeysTo(second, 760, "ctrl+s");
    const std::string dropped = ReadOnceItHolds(target, "Alpha");
    ASSERT_NE(dropped.find("Alpha"), std::string::npos) << dropped;
    EXPECT_GT(dropped.find("Alpha"), dropped.find("Target")) << dropped;
    const std::string before = ReadFile(source);
    KeysTo(Window, 250, "ctrl+s");
    const std::string left = ReadChanged(source, before);
    EXPECT_EQ(left.find("Alpha"), std::string::npos) << "moved, not copied: " << left;
    EXPECT_NE(left.find("beta gamma"), std::string::npos) << left;
}

} // namespace
