// AutoCorrect in the real program under X: a typo and straight quotes typed
// into an English document are corrected as they are typed, and another
// program reads the corrected text from the saved file.
#include "tests/gui/E2EFixture.h"

namespace {

using namespace std::chrono_literals;
using namespace zrv::test::gui;

TEST_F(ShellE2E, ATypoAndStraightQuotesAreCorrectedAsTheyAreTyped)
{
    TOwnHome own;
    ASSERT_FALSE(own.Path.empty());
    const std::string path = StartOwnDocument(
        own.Path, "said.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24\\lang1033\\pard\\par}");
    ASSERT_FALSE(path.empty()) << "no main window";
    Tool({"xdotool", "type", "--delay", "60", "I said \"teh best\" today "});
    std::this_thread::sleep_for(300ms);
    Tool({"xdotool", "key", "--clearmodifiers", "ctrl+s"});
    const std::string rtf = ReadOnceItHolds(path, "today");
    EXPECT_NE(rtf.find("the best"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("teh"), std::string::npos) << rtf;
    EXPECT_EQ(CloseAndWait(), 0);
    if (!HaveProgram("soffice"))
        GTEST_SKIP() << "LibreOffice is not installed: the marks were not read back";
    const std::string out = own.Path + "/text";
    ASSERT_TRUE(Tool({"timeout", "300", "soffice", "-env:UserInstallation=file://" + own.Path + "/lo", "--headless",
                      "--convert-to", "txt:Text (encoded):UTF8", "--outdir", out, path}));
    std::string text = ReadFile(out + "/said.txt");
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    EXPECT_EQ(text, "I said \xE2\x80\x9Cthe best\xE2\x80\x9D today");
}

}
