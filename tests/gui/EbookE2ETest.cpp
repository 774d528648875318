// Save as eBook as a new user does it: the menu, a file name with a space
// typed into the save dialog, Save in "Save As eBook"; the book is whole, its
// contents nest the subheading under its chapter, and the converter the user
// put on PATH (a stand-in that records its arguments) gets the book.
#include <sys/stat.h>

#include <map>

#include "tests/gui/E2EFixture.h"

namespace {

using namespace std::chrono_literals;
using namespace zrv::test::gui;
using zrv::test::HaveProgram;

class EbookE2E : public ShellE2E {
protected:
    // Without a window manager keys go to the window under the pointer.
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

TEST_F(EbookE2E, SaveAsEbookFromTheMenuStartsTheConverter)
{
    if (!HaveProgram("unzip"))
        GTEST_SKIP() << "unzip not installed";
    TOwnHome own;
    ASSERT_FALSE(own.Path.empty());
    const std::string bin = own.Path + "/bin";
    std::filesystem::create_directories(bin);
    const std::string record = own.Path + "/converted.txt";
    std::ofstream(bin + "/kindlegen") << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" << record
                                      << ".tmp'\nmv '" << record << ".tmp' '" << record << "'\n";
    ::chmod((bin + "/kindlegen").c_str(), 0755);
    const char* path = std::getenv("PATH");
    ProgramOnlyEnv = {"PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin")};
    const std::string cell = "\\pard\\intbl ";
    const std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}"
        "{\\s2 heading 2;}}\\f0\\fs24 "
        "\\pard\\s1\\outlinelevel0\\b First chapter\\b0\\par "
        "\\pard\\s2\\outlinelevel1\\b A subheading\\b0\\par "
        "\\pard\\s0 Text with a picture {\\pict\\pngblip\\picw2\\pich2\\picwgoal300\\pichgoal300 "
        "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a73000000104944415478"
        "9c63f8cfc000440c100a001fee03fd8b5f14d40000000049454e44ae426082} and a note"
        "{\\super\\chftn{\\footnote\\pard{\\super\\chftn} The footnote.}}.\\par "
        "\\trowd\\cellx3000\\cellx6000" + cell + "Alpha cell\\cell" + cell + "Beta cell\\cell\\row "
        "\\pard\\s1\\outlinelevel0\\b Second chapter\\b0\\par \\pard\\s0 Closing words.\\par}";
    const std::string file = StartOwnDocument(own.Path, "novel.rtf", rtf);
    ASSERT_FALSE(file.empty()) << "no main window";

    // File > Save Special > Save as eBook..., by access keys.
    Keys("alt+f");
    Keys("v");
    Keys("e");
    const std::string saveDialog = WaitForWindow("Save Document As eBook", 100);
    ASSERT_FALSE(saveDialog.empty()) << "no e-book save dialog";
    FocusWindow(saveDialog);
    Keys("ctrl+a");
    const std::string book = own.Path + "/My novel.epub";
    Tool({"xdotool", "type", "--delay", "20", book});
    Keys("Return");
    const std::string form = WaitForWindow("^Save As eBook$", 100);
    ASSERT_FALSE(form.empty()) << "no Save As eBook dialog";
    FocusWindow(form);
    Keys("Return");

    std::string args;
    for (int i = 0; i < 150 && args.empty(); ++i) {
        std::this_thread::sleep_for(100ms);
        std::ifstream in(record);
        std::getline(in, args);
    }
    EXPECT_EQ(args, "[" + book + "]");
    auto ncx = Tool({"unzip", "-p", book, "Ops/toc.ncx"});
    ASSERT_TRUE(ncx);
    const size_t first = ncx->find("First chapter"), sub = ncx->find("A subheading"), second = ncx->find("Second chapter");
    ASSERT_NE(sub, std::string::npos) << *ncx;
    ASSERT_NE(second, std::string::npos) << *ncx;
    // The subheading's navPoint opens inside its chapter's: no close between.
    EXPECT_EQ(ncx->substr(first, sub - first).find("</navPoint>"), std::string::npos) << *ncx;
    // The book's validity is the offscreen tests' (epubcheck is slow): here
    // it is whole.
    auto test = Tool({"sh", "-c", "unzip -tq '" + book + "' >/dev/null 2>&1; echo $?"});
    ASSERT_TRUE(test);
    EXPECT_EQ(*test, "0\n");
    EXPECT_EQ(CloseAndWait(), 0);
}

}
