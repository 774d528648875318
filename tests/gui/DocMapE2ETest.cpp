// The side panel's document map in the real program under X: the caret's
// heading is current, the map goes to the clipboard as text, and a heading
// dragged above another moves with its body text into the saved file.
#include "tests/gui/E2EFixture.h"

namespace {

using namespace std::chrono_literals;
using namespace zrv::test::gui;

const char* const ThreeHeadings =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}"
    "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0\\b\\fs32 heading 1;}{\\s2\\outlinelevel1\\b\\fs28 heading 2;}}"
    "\\pard\\plain\\s1\\outlinelevel0\\b\\fs32 Alpha\\par\\pard\\plain\\s0 Alpha text.\\par"
    "\\pard\\plain\\s2\\outlinelevel1\\b\\fs28 Beta\\par\\pard\\plain\\s0 Beta text.\\par"
    "\\pard\\plain\\s1\\outlinelevel0\\b\\fs32 Gamma\\par\\pard\\plain\\s0 Gamma text.\\par}";

// The map's colour for the current heading.
bool CurrentHeadingBlue(uint32_t p) { return p == 0x2A90FF; }

class DocMapE2E : public ClipboardE2E {
protected:
    // The current heading's box in the map, the map standing at the
    // window's left edge: the first heading's line when the caret starts
    // the document.
    bool FindCurrentHeading(int& left, int& top, int& bottom)
    {
        int x = 0, y = 0, w = 0, h = 0;
        if (!Geometry(x, y, w, h))
            return false;
        for (int attempt = 0; attempt < 50; ++attempt) {
            auto shot = Screenshot();
            left = shot ? shot->Width : 0, top = shot ? shot->Height : 0, bottom = -1;
            // Only the map's left part: the document window's title bar beside it is blue too.
            for (int py = std::max(0, y); shot && py < std::min(y + h, shot->Height); ++py)
                for (int px = std::max(0, x); px < std::min(x + 120, shot->Width); ++px)
                    if (CurrentHeadingBlue(shot->At(px, py))) {
                        left = std::min(left, px);
                        top = std::min(top, py);
                        bottom = std::max(bottom, py);
                    }
            if (bottom > top)
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    // The middle of the n-th line of text below y in the map's left part.
    int LineBelow(int left, int y, int n)
    {
        auto shot = Screenshot();
        int found = 0, start = -1;
        for (int py = y + 1; shot && py < shot->Height; ++py) {
            bool ink = false;
            for (int px = left; px < std::min(left + 80, shot->Width) && !ink; ++px)
                ink = Dark(shot->At(px, py));
            if (ink && start < 0)
                start = py;
            if (!ink && start >= 0) {
                if (++found == n)
                    return (start + py - 1) / 2;
                start = -1;
            }
        }
        return -1;
    }
    TOwnHome Own;
};

TEST_F(DocMapE2E, TheMapCopiesAsTextAndADraggedHeadingMovesWithItsText)
{
    ASSERT_FALSE(Own.Path.empty());
    // The side panel shows, the tool band does not.
    std::filesystem::create_directories(Own.Path + "/Documents/Scrivora");
    std::ofstream(Own.Path + "/Documents/Scrivora/Scrivora.ini") << "[General]\nRunCount=1\n[View]\nToolbars=0\n";
    const std::string path = StartOwnDocument(Own.Path, "map.rtf", ThreeHeadings);
    ASSERT_FALSE(path.empty());
    int left = 0, top = 0, bottom = -1;
    ASSERT_TRUE(FindCurrentHeading(left, top, bottom)) << "no current heading in the map";
    const int alpha = (top + bottom) / 2, textX = left + 10;
    const int gamma = LineBelow(left, bottom, 2);
    ASSERT_GT(gamma, alpha) << "Beta and Gamma are not shown below Alpha";

    // The context menu below the lines, its item by its access key.
    Tool({"xdotool", "mousemove", std::to_string(textX), std::to_string(gamma + 4 * (gamma - alpha) / 2)});
    Tool({"xdotool", "click", "3"});
    std::this_thread::sleep_for(1500ms);
    Keys("n");
    EXPECT_EQ(ClipboardAs("UTF8_STRING").value_or("(nothing)"), "Alpha\r\n\tBeta\r\nGamma");

    DragMouse(textX, gamma, textX, alpha);
    const std::string before = ReadFile(path);
    Keys("ctrl+s");
    const std::string saved = ReadChanged(path, before);
    ASSERT_NE(saved.find("Gamma text."), std::string::npos) << saved;
    EXPECT_LT(saved.find("Gamma text."), saved.find("Alpha text."));
    EXPECT_LT(saved.find("Alpha text."), saved.find("Beta text."));
    EXPECT_EQ(CloseAndWait(), 0);
}

}
