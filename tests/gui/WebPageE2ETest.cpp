// Save as Web Page as a new user does it: the menu, the file name typed into
// the save dialog, a title typed into "Save As Web Page", a preview in the
// browser (a stand-in xdg-open that records what it is given), then Save.
#include <sys/stat.h>

#include <map>

#include "tests/gui/E2EFixture.h"

namespace {

using namespace std::chrono_literals;
using namespace zrv::test::gui;
using zrv::test::HaveProgram;

const char* const PngHex = "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a73000000104944415478"
                           "9c63f8cfc000440c100a001fee03fd8b5f14d40000000049454e44ae426082";

class WebPageE2E : public ShellE2E {
protected:
    // Without a window manager keys go to the window under the pointer: the
    // pointer moves onto the window, which takes the focus.
    void FocusWindow(const std::string& id)
    {
        if (auto out = Tool({"xdotool", "getwindowgeometry", "--shell", id})) {
            std::map<std::string, int> g;
            std::stringstream ss(*out);
            std::string line;
            while (std::getline(ss, line))
                if (const auto eq = line.find('='); eq != std::string::npos)
                    g[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
            Tool({"xdotool", "mousemove", std::to_string(g["X"] + g["WIDTH"] / 2), std::to_string(g["Y"] + 10)});
        }
        Tool({"xdotool", "windowfocus", "--sync", id});
        std::this_thread::sleep_for(200ms);
    }
};

TEST_F(WebPageE2E, SaveAsWebPageFromTheMenuWithATitleAndAPreview)
{
    TOwnHome own;
    ASSERT_FALSE(own.Path.empty());
    // The stand-in browser, first on the program's PATH.
    const std::string bin = own.Path + "/bin";
    std::filesystem::create_directories(bin);
    const std::string record = own.Path + "/opened.txt";
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record << "'\n";
    ::chmod((bin + "/xdg-open").c_str(), 0755);
    const char* path = std::getenv("PATH");
    ProgramOnlyEnv = {"PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin")};
    // An earlier save left a file of the user's in the pictures folder.
    std::filesystem::create_directories(own.Path + "/Trip_files");
    std::ofstream(own.Path + "/Trip_files/notes.txt") << "keep me";
    const std::string rtf = std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs28 "
                                        "\\pard Holiday report with a picture ") +
                            "{\\pict\\pngblip\\picw2\\pich2\\picwgoal600\\pichgoal600 " + PngHex +
                            "} and a {\\field{\\*\\fldinst HYPERLINK \"http://example.org/?a=1&b=2\"}"
                            "{\\fldrslt link to the map}} here.\\par}";
    const std::string file = StartOwnDocument(own.Path, "report.rtf", rtf);
    ASSERT_FALSE(file.empty()) << "no main window";

    // File > Save Special > Save as Web Page..., by access keys.
    Keys("alt+f");
    Keys("v");
    Keys("w");
    const std::string saveDialog = WaitForWindow("Save Document As Web Page", 100);
    ASSERT_FALSE(saveDialog.empty()) << "no web page save dialog";
    FocusWindow(saveDialog);
    Keys("ctrl+a");
    Tool({"xdotool", "type", "--delay", "20", own.Path + "/Trip.htm"});
    Keys("Return");

    const std::string form = WaitForWindow("^Save As Web Page$", 100);
    ASSERT_FALSE(form.empty()) << "no Save As Web Page dialog";
    FocusWindow(form);
    // The title edit has the focus: its offered text is replaced.
    Keys("ctrl+a");
    Tool({"xdotool", "type", "--delay", "20", "Our trip & more"});
    Keys("alt+w");
    std::string opened;
    for (int i = 0; i < 100 && opened.empty(); ++i) {
        std::this_thread::sleep_for(100ms);
        std::ifstream in(record);
        std::getline(in, opened);
    }
    ASSERT_FALSE(opened.empty()) << "the preview was not handed to the browser";
    EXPECT_NE(opened.find("/Trip.htm"), std::string::npos) << opened;
    EXPECT_NE(ReadOnceItHolds(opened, "Holiday report").find("Our trip &amp; more"), std::string::npos);
    FocusWindow(form);
    Keys("Return");

    const std::string page = ReadOnceItHolds(own.Path + "/Trip.htm", "</html>");
    EXPECT_NE(page.find("<title>Our trip &amp; more</title>"), std::string::npos) << page;
    EXPECT_NE(page.find("href=\"http://example.org/?a=1&amp;b=2\""), std::string::npos) << page;
    EXPECT_TRUE(std::filesystem::exists(own.Path + "/Trip_files/Img000001.png"));
    std::ifstream kept(own.Path + "/Trip_files/notes.txt");
    std::string keptText;
    std::getline(kept, keptText);
    EXPECT_EQ(keptText, "keep me");
    if (HaveProgram("xmllint")) {
        auto lint = Tool({"sh", "-c", "xmllint --html --noout '" + own.Path + "/Trip.htm' 2>&1"});
        ASSERT_TRUE(lint);
        EXPECT_EQ(*lint, "");
    }
    if (HaveProgram("pandoc")) {
        auto text = Tool({"pandoc", "-f", "html", "-t", "plain", own.Path + "/Trip.htm"});
        ASSERT_TRUE(text);
        EXPECT_NE(text->find("Holiday report"), std::string::npos) << *text;
        EXPECT_NE(text->find("link to the map"), std::string::npos) << *text;
    }
    EXPECT_EQ(CloseAndWait(), 0);
}

}
