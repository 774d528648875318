// The real program on a display of its own: an Xvfb server started for the
// suite (on a free display number, ended at the end), zrv started with a
// document, driven with real key and mouse events through xdotool, and read
// back through screenshots of the root window (xwd).
#include "tests/gui/E2EFixture.h"

namespace {

using namespace std::chrono_literals;
using namespace zrv::test::gui;
using zrv::test::HaveProgram;

// Pages with "Page N" in black on page 1 and in large red letters on the others.
std::string PagesRtf(int pages)
{
    std::string s = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0 ";
    for (int p = 1; p <= pages; ++p) {
        if (p == 1)
            s += "\\pard\\fs28 Page 1 of the document, with a line of black text.\\par ";
        else
            s += "\\pard\\fs72\\cf1 MMMM " + std::to_string(p) + "\\par\\cf0 ";
        if (p < pages)
            s += "\\page ";
    }
    return s + "}";
}

TEST_F(ShellE2E, StartsWithTheDocumentsFirstPageAndEndsWhenClosed)
{
    ASSERT_TRUE(Start(Write("letter.rtf", PagesRtf(3)))) << "no main window";
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Geometry(x, y, w, h));
    EXPECT_GT(w, 300);
    EXPECT_GT(h, 200);
    // Text of the first page inside the window; none of the later pages' red.
    const int dark = CountPixels(x, y + 40, x + w - 30, y + h - BarsBelowPage, Dark, 200);
    EXPECT_GE(dark, 200);
    EXPECT_EQ(CountPixels(x, y, x + w, y + h, Red, 0), 0);
    EXPECT_EQ(CloseAndWait(), 0);
}

TEST_F(ShellE2E, TheWheelScrollsToTheSecondPage)
{
    ASSERT_TRUE(Start(Write("twenty.rtf", PagesRtf(20)))) << "no main window";
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Geometry(x, y, w, h));
    ASSERT_GE(CountPixels(x, y + 40, x + w - 30, y + h - BarsBelowPage, Dark, 200), 200);
    EXPECT_EQ(CountPixels(x, y, x + w, y + h, Red, 0), 0);
    Tool({"xdotool", "mousemove", std::to_string(x + w / 2), std::to_string(y + h / 2)});
    // Three lines a notch: twenty-five notches pass the first page.
    for (int i = 0; i < 5; ++i)
        Tool({"xdotool", "click", "--repeat", "5", "--delay", "10", "5"});
    EXPECT_GE(CountPixels(x, y + 30, x + w - 20, y + h - 20, Red, 100), 100);
    EXPECT_EQ(CloseAndWait(), 0);
}


TEST_F(ShellE2E, ADoubleClickSelectsAWordAndADragSelectsText)
{
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs48 "
                            "\\pard Alpha beta gamma\\par }";
    ASSERT_TRUE(Start(Write("words.rtf", rtf))) << "no main window";
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Geometry(x, y, w, h));
    ASSERT_GE(CountPixels(x, y + 40, x + w - 30, y + h - BarsBelowPage, Dark, 200), 200);
    int left = 0, right = -1, top = 0, bottom = -1;
    ASSERT_TRUE(InkExtent(x, y, w, h, Dark, left, right, top, bottom));
    ASSERT_GT(right - left, 100);
    const int mid = (top + bottom) / 2;
    auto blueIn = [&](int x0, int x1, int least) { return CountPixels(x0, top, x1, bottom, SelectionBlue, least); };
    EXPECT_EQ(blueIn(left, right, 0), 0) << "before any click: " << WhereIs(x, y, x + w, y + h, SelectionBlue)
                                         << "; the ink is x " << left << ".." << right << ", y " << top << ".."
                                         << bottom << "; its output:\n"
                                         << ReadLog();
    // "gamma" is the last fifth of the line.
    const int gamma = left + (right - left) * 9 / 10;
    Tool({"xdotool", "mousemove", std::to_string(gamma), std::to_string(mid)});
    Tool({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
    EXPECT_GE(blueIn(gamma - 5, right, 50), 50);
    EXPECT_EQ(blueIn(left, left + (right - left) / 3, 0), 0);
    // A drag from the line's start over "Alpha" selects there instead.
    Tool({"xdotool", "mousemove", std::to_string(left + 1), std::to_string(mid), "mousedown", "1"});
    Tool({"xdotool", "mousemove", std::to_string(left + 30), std::to_string(mid)});
    Tool({"xdotool", "mousemove", std::to_string(left + (right - left) / 4), std::to_string(mid), "mouseup", "1"});
    EXPECT_GE(blueIn(left, left + (right - left) / 4, 50), 50);
    EXPECT_EQ(blueIn(gamma, right, 0), 0);
    EXPECT_EQ(CloseAndWait(), 0);
}

// A typed change makes closing ask; Cancel keeps the document open and No
// closes it unsaved.
TEST_F(ShellE2E, ClosingAModifiedDocumentAsksAndCancelKeepsItOpen)
{
    const std::string path = Write("modified.rtf", PagesRtf(1));
    ASSERT_TRUE(Start(path)) << "no main window";
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Geometry(x, y, w, h));
    ASSERT_GE(CountPixels(x, y + 40, x + w - 30, y + h - BarsBelowPage, Dark, 200), 200);
    Tool({"xdotool", "mousemove", std::to_string(x + w / 2), std::to_string(y + h / 2)});
    Tool({"xdotool", "click", "1"});
    Tool({"xdotool", "windowfocus", "--sync", Window});
    Tool({"xdotool", "type", "--delay", "30", "xyz"});
    std::this_thread::sleep_for(300ms);
    // The close query's box, found by its caption.
    auto askClose = [&] {
        Tool({"xdotool", "windowfocus", "--sync", Window});
        Tool({"xdotool", "key", "--clearmodifiers", "alt+F4"});
        return WaitForWindow("^Confirm$");
    };
    auto running = [&] {
        int status = 0;
        return ::waitpid(Program, &status, WNOHANG) == 0;
    };
    std::string box = askClose();
    ASSERT_FALSE(box.empty()) << "closing a modified document did not ask";
    Tool({"xdotool", "windowfocus", "--sync", box});
    Tool({"xdotool", "key", "Escape"});
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        auto ids = Tool({"xdotool", "search", "--onlyvisible", "--name", "^Confirm$"});
        gone = !ids || ids->empty();
        if (!gone)
            std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(gone) << "the box stayed";
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(running()) << "Cancel closed the program";
    EXPECT_GE(CountPixels(x, y + 40, x + w - 30, y + h - BarsBelowPage, Dark, 200), 200) << "the document is no longer shown";

    box = askClose();
    ASSERT_FALSE(box.empty()) << "the second close did not ask";
    Tool({"xdotool", "windowfocus", "--sync", box});
    // From the default Yes to No, and press it.
    Tool({"xdotool", "key", "Tab"});
    Tool({"xdotool", "key", "space"});
    int status = -1;
    if (WaitForExit(Program, status))
        Program = -1;
    ASSERT_EQ(Program, -1) << "No did not close the program";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Closed unsaved: the file is as it was written.
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, PagesRtf(1));
}

// A second start hands its file to the running copy and ends; the running
// copy opens it once its own start-up is over.
TEST_F(ShellE2E, ASecondStartHandsItsFileToTheFirst)
{
    ASSERT_TRUE(Start(Write("first.rtf", PagesRtf(1)))) << "no main window";
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Geometry(x, y, w, h));
    ASSERT_GT(CountPixels(x, y, x + w, y + h, Dark, 100), 100) << "the first document is not shown";
    EXPECT_EQ(CountPixels(x, y, x + w, y + h, Red, 0), 0);
    const std::string second =
        Write("second.rtf", "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}\\cf1\\fs96 MMMM MMMM\\par}");
    const pid_t other = Spawn({ZRV_PROGRAM, second}, Env(), Home + "/second.log");
    ASSERT_GT(other, 0);
    int status = -1;
    WaitForExit(other, status);
    ASSERT_TRUE(WIFEXITED(status)) << "the second start did not end";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GT(CountPixels(x, y, x + w, y + h, Red, 300), 300) << "the handed-over document is not shown";
    EXPECT_EQ(CloseAndWait(), 0);
}

TEST_F(ShellE2E, AltFOpensTheFileMenuAndSaveAsWritesANewFile)
{
    ASSERT_TRUE(Start(Write("original.rtf", PagesRtf(1)))) << "no main window";
    Tool({"xdotool", "windowfocus", "--sync", Window});
    Tool({"xdotool", "key", "--clearmodifiers", "alt+f"});
    std::this_thread::sleep_for(300ms);
    // "Save &As..." by its access key.
    Tool({"xdotool", "key", "a"});
    const std::string dialog = WaitForWindow("Save Document As", 100);
    ASSERT_FALSE(dialog.empty()) << "no Save As dialog";
    Tool({"xdotool", "windowfocus", "--sync", dialog});
    // The proposed name is selected: typing replaces it.
    Tool({"xdotool", "type", "--delay", "20", "renamed.rtf"});
    Tool({"xdotool", "key", "Return"});
    const std::string saved = Home + "/renamed.rtf";
    std::string content;
    for (int i = 0; i < 100 && content.find("Page 1 of the document") == std::string::npos; ++i) {
        std::this_thread::sleep_for(50ms);
        std::ifstream in(saved, std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(content.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(content.find("Page 1 of the document"), std::string::npos);
    EXPECT_EQ(CloseAndWait(), 0);
}


// A home folder beside the program: documents in the temp folder are saved
// through Save As, so this one must lie outside it.
// An encrypted document opens once its password is typed into the dialog.
TEST_F(ShellE2E, AnEncryptedDocumentOpensAfterItsPasswordIsTyped)
{
    std::ifstream in(zrv::test::DataPath("gui/locked.cod"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(Start(Write("locked.cod", bytes))) << "no main window";
    auto dialogShown = [&] {
        auto ids = Tool({"xdotool", "search", "--onlyvisible", "--name", "^Specify Password$"});
        return ids && !ids->empty() ? ids->substr(0, ids->find('\n')) : std::string();
    };
    std::string dialog;
    for (int i = 0; i < 200 && dialog.empty(); ++i) {
        dialog = dialogShown();
        if (dialog.empty())
            std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(dialog.empty()) << "no password dialog";
    Tool({"xdotool", "windowfocus", "--sync", dialog});
    Tool({"xdotool", "type", "--delay", "20", "open sesame"});
    Tool({"xdotool", "key", "Return"});
    for (int i = 0; i < 100 && !dialogShown().empty(); ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(dialogShown().empty()) << "the dialog stayed";
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Geometry(x, y, w, h));
    EXPECT_GT(CountPixels(x, y + 40, x + w - 30, y + h - BarsBelowPage, Dark, 300), 300) << "the document is not shown";
    EXPECT_EQ(CloseAndWait(), 0);
}


TEST_F(ShellE2E, BoldAndCentredFromTheKeyboardAreSaved)
{
    if (!HaveProgram("unrtf"))
        GTEST_SKIP() << "unrtf is not installed: the saved file cannot be read by another program";
    TOwnHome own;
    ASSERT_FALSE(own.Path.empty());
    const std::string file = StartOwnDocument(
        own.Path, "hello.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs28\\pard\\par}");
    ASSERT_FALSE(file.empty()) << "no main window";
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Geometry(x, y, w, h));
    Tool({"xdotool", "type", "--delay", "40", "Hello world"});
    ASSERT_GE(CountPixels(x, y + 40, x + w - 30, y + h - BarsBelowPage, Dark, 100), 100) << "the typed text is not shown";
    for (const char* key : {"ctrl+shift+Left", "ctrl+b", "ctrl+e", "ctrl+s"}) {
        Tool({"xdotool", "key", "--clearmodifiers", key});
        std::this_thread::sleep_for(150ms);
    }
    std::optional<std::string> html;
    for (int i = 0; i < 100; ++i) {
        html = Tool({"unrtf", "--html", file});
        if (html && html->find("world") != std::string::npos)
            break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(html) << "unrtf cannot read the saved file";
    EXPECT_NE(html->find("<b>world</b>"), std::string::npos) << *html;
    EXPECT_EQ(html->find("<b>Hello"), std::string::npos) << *html;
    EXPECT_NE(html->find("<center>"), std::string::npos) << *html;
    EXPECT_EQ(CloseAndWait(), 0);
}

// The keyboard's main road end to end: a typed word replaced through a
// selection, saved in place with Ctrl+S, and read again by a new start.
TEST_F(ShellE2E, TypedTextReplacesAWordAndCtrlSSavesItInPlace)
{
    TOwnHome own;
    ASSERT_FALSE(own.Path.empty());
    // The empty paragraph is red, so the typed text is the only red on screen.
    const std::string path = StartOwnDocument(
        own.Path, "letter.rtf",
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "\\f0\\fs48\\cf1\\pard\\par}");
    ASSERT_FALSE(path.empty()) << "no main window";
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Geometry(x, y, w, h));
    Tool({"xdotool", "type", "--delay", "40", "Hello world"});
    ASSERT_GE(CountPixels(x, y + 40, x + w - 30, y + h - BarsBelowPage, Red, 100), 100) << "the typed text is not shown";
    Tool({"xdotool", "key", "--clearmodifiers", "ctrl+shift+Left"});
    std::this_thread::sleep_for(150ms);
    Tool({"xdotool", "type", "--delay", "40", "there"});
    Tool({"xdotool", "key", "--clearmodifiers", "ctrl+s"});

    const std::string content = ReadOnceItHolds(path, "Hello there");
    EXPECT_EQ(content.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(content.find("Hello there"), std::string::npos) << content;
    EXPECT_EQ(content.find("world"), std::string::npos) << content;
    // Saved, so closing asks nothing.
    EXPECT_EQ(CloseAndWait(), 0);

    // A new start shows the saved line in the paragraph's red.
    ASSERT_TRUE(Start(path)) << "no main window after reopening";
    ASSERT_TRUE(Geometry(x, y, w, h));
    EXPECT_GE(CountPixels(x, y + 40, x + w - 30, y + h - BarsBelowPage, Red, 100), 100) << "the reopened text is not shown";
    EXPECT_EQ(CloseAndWait(), 0);
}

// A click on the status bar (here its zoom slider) leaves the keyboard with
// the document: what is typed next lands in the text and Ctrl+S saves it.
TEST_F(ShellE2E, AClickOnTheStatusBarLeavesTheTypingInTheDocument)
{
    TOwnHome own;
    ASSERT_FALSE(own.Path.empty());
    const std::string path = StartOwnDocument(
        own.Path, "bar.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs48\\pard\\par}");
    ASSERT_FALSE(path.empty()) << "no main window";
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Geometry(x, y, w, h));
    Tool({"xdotool", "mousemove", std::to_string(x + w - 150), std::to_string(y + h - 8), "click", "1"});
    std::this_thread::sleep_for(200ms);
    Tool({"xdotool", "mousemove", std::to_string(x + w / 2), std::to_string(y + h / 2)});
    Tool({"xdotool", "type", "--delay", "40", "Typed"});
    Tool({"xdotool", "key", "--clearmodifiers", "ctrl+s"});
    const std::string content = ReadOnceItHolds(path, "Typed");
    EXPECT_NE(content.find("Typed"), std::string::npos) << content;
    EXPECT_EQ(CloseAndWait(), 0);
}

// The mouse's main road end to end: a double-clicked word typed over and
// saved in place with Ctrl+S.
TEST_F(ShellE2E, ADoubleClickedWordTypedOverIsSaved)
{
    TOwnHome own;
    ASSERT_FALSE(own.Path.empty());
    const std::string path = StartOwnDocument(
        own.Path, "words.rtf",
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "\\f0\\fs48\\cf1\\pard Alpha beta gamma\\par}");
    ASSERT_FALSE(path.empty()) << "no main window";
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Geometry(x, y, w, h));
    int left = 0, right = -1, top = 0, bottom = -1;
    ASSERT_TRUE(InkExtent(x, y, w, h, Red, left, right, top, bottom)) << "the text is not shown";
    ASSERT_GT(right - left, 100);
    // "gamma" is the last fifth of the line.
    DoubleClickAt(left + (right - left) * 9 / 10, (top + bottom) / 2);
    std::this_thread::sleep_for(200ms);
    Tool({"xdotool", "type", "--delay", "40", "delta"});
    Tool({"xdotool", "key", "--clearmodifiers", "ctrl+s"});
    const std::string content = ReadOnceItHolds(path, "Alpha beta delta");
    EXPECT_EQ(content.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(content.find("Alpha beta delta"), std::string::npos) << content;
    EXPECT_EQ(content.find("gamma"), std::string::npos) << content;
    EXPECT_EQ(CloseAndWait(), 0);
}

// Header editing end to end: a double click into the header, typing there, a
// double click back into the body, and the header saved with Ctrl+S.
TEST_F(ShellE2E, AHeaderIsEditedInPlaceAndSaved)
{
    TOwnHome own;
    ASSERT_FALSE(own.Path.empty());
    const std::string path = StartOwnDocument(
        own.Path, "headed.rtf",
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "{\\header \\pard\\f0\\fs48\\cf1 Headline\\par}\\f0\\fs28\\pard Body text of the page.\\par}");
    ASSERT_FALSE(path.empty()) << "no main window";
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Geometry(x, y, w, h));
    // Outside its editing the header is drawn dimmed; the body's black text
    // starts a line below it.
    int left = 0, right = -1, top = 0, bottom = -1;
    ASSERT_TRUE(InkExtent(x, y, w, h, Dark, left, right, top, bottom)) << "the body is not shown";
    DoubleClickAt(left + 30, top - 35);
    // Editing shows the header in its own red.
    ASSERT_GE(CountPixels(left, top - 80, right + 1, top - 5, Red, 50), 50) << "the header is not being edited";
    Tool({"xdotool", "type", "--delay", "40", "New "});
    // Back into the body, on its text.
    DoubleClickAt((left + right) / 2, (top + bottom) / 2);
    std::this_thread::sleep_for(300ms);
    Tool({"xdotool", "key", "--clearmodifiers", "ctrl+s"});
    const std::string content = ReadOnceItHolds(path, "New ");
    const size_t header = content.find("{\\header");
    ASSERT_NE(header, std::string::npos) << content;
    // The typed word may carry the keyboard's language code before the old text.
    const size_t typed = content.find("New ", header);
    ASSERT_NE(typed, std::string::npos) << content;
    EXPECT_NE(content.find("Headline\\par", typed), std::string::npos) << content;
    EXPECT_NE(content.find("Body text of the page."), std::string::npos) << content;
    EXPECT_EQ(CloseAndWait(), 0);
}

// Every safe copy written while this folder holds one of the test's files.
std::string SafeCopyHolding(const std::string& folder, const std::string& text)
{
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().extension() == ".sad") {
            std::ifstream in(e.path(), std::ios::binary);
            const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (content.find(text) != std::string::npos)
                return e.path().string();
        }
    return {};
}

// Work typed into a document survives a kill: the timer writes its safe copy,
// and the next start asks to restore it and shows it again. The program's
// clock runs twenty times as fast under libfaketime, so the shortest safe-copy
// interval (a minute, from the settings file) passes in seconds.
TEST_F(ShellE2E, AKilledProgramsSafeCopyIsOfferedAtTheNextStart)
{
    const std::string fakeTime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
    if (::access(fakeTime.c_str(), R_OK) != 0)
        GTEST_SKIP() << "libfaketime is not installed";
    TOwnHome own;
    ASSERT_FALSE(own.Path.empty());
    Home = own.Path;
    std::filesystem::create_directories(Home + "/tmp");
    std::filesystem::create_directories(Home + "/Documents/Scrivora");
    std::ofstream(Home + "/Documents/Scrivora/Scrivora.ini") << "[General]\nRunCount=1\n\n[LoadSave]\nAutoSave=1\n";
    ExtraEnv = {"TMPDIR=" + Home + "/tmp"};
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The sanitizers' run-time would refuse a library loaded before it.
    ProgramOnlyEnv = {"LD_PRELOAD=" + fakeTime, "FAKETIME=+0 x20",
                      "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":verify_asan_link_order=0"};
    const std::string path = Write("draft.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}"
                                                "{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs48\\cf1\\pard\\par}");
    ASSERT_TRUE(Start(path)) << "no main window";
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Geometry(x, y, w, h));
    Tool({"xdotool", "mousemove", std::to_string(x + w / 2), std::to_string(y + h / 2)});
    Tool({"xdotool", "windowfocus", "--sync", Window});
    Tool({"xdotool", "type", "--delay", "40", "Unsaved words"});
    ASSERT_GE(CountPixels(x, y + 40, x + w - 30, y + h - BarsBelowPage, Red, 100), 100) << "the typed text is not shown";

    const std::string safeCopies = PrivateRuntimeDir(Home) + "/zrv";
    std::string copy;
    for (int i = 0; i < 150 && copy.empty(); ++i) {
        copy = SafeCopyHolding(safeCopies, "Unsaved words");
        if (copy.empty())
            std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(copy.empty()) << "no safe copy was written";
    ::kill(Program, SIGKILL);
    ::waitpid(Program, nullptr, 0);
    Program = -1;
    ASSERT_EQ(SafeCopyHolding(safeCopies, "Unsaved words"), copy) << "the safe copy went with the program";
    // The file itself was never saved.
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()).find("Unsaved"),
              std::string::npos);

    ProgramOnlyEnv.clear();
    ASSERT_TRUE(Start(path)) << "no main window at the next start";
    const std::string box = WaitForWindow("^Confirm$");
    ASSERT_FALSE(box.empty()) << "the next start offered no safe copy";
    // Yes is the default button.
    Tool({"xdotool", "windowfocus", "--sync", box});
    Tool({"xdotool", "key", "Return"});
    ASSERT_TRUE(Geometry(x, y, w, h));
    EXPECT_GE(CountPixels(x, y + 40, x + w - 30, y + h - BarsBelowPage, Red, 100), 100) << "the restored text is not shown";
}


// ---- the clipboard between programs -------------------------------------------------------------

// RTF holds the bold control word (not a longer word starting with it, such as \\blue).
bool HasBold(const std::string& rtf)
{
    for (size_t at = rtf.find("\\b"); at != std::string::npos; at = rtf.find("\\b", at + 1))
        if (at + 2 >= rtf.size() || !std::isalpha(static_cast<unsigned char>(rtf[at + 2])))
            return true;
    return false;
}


const char* const BoldAndList = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}"
                                "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}"
                                "{\\levelnumbers;}\\fi-360\\li720}\\listid7}}"
                                "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}"
                                "\\f0\\fs28\\pard Plain {\\b Boldword} text\\par"
                                "\\pard\\ls1\\fi-360\\li720 Listitem\\par}";

TEST_F(ClipboardE2E, CopiedTextReadsBackAsRtfAndPlainText)
{
    ASSERT_FALSE(StartOwnDocument(zrv::test::ScratchDir(), "copy.rtf", BoldAndList).empty());
    CopyAll();
    const auto text = ClipboardAs("text/plain");
    ASSERT_TRUE(text) << "no text/plain offered";
    EXPECT_NE(text->find("Plain Boldword text"), std::string::npos) << *text;
    EXPECT_NE(text->find("Listitem"), std::string::npos) << *text;
    for (const char* type : {"text/rtf", "application/rtf"}) {
        SCOPED_TRACE(type);
        const auto rtf = ClipboardAs(type);
        ASSERT_TRUE(rtf) << "no RTF offered";
        EXPECT_EQ(rtf->rfind("{\\rtf", 0), 0u);
        EXPECT_TRUE(HasBold(*rtf));
        EXPECT_NE(rtf->find("Boldword"), std::string::npos);
        EXPECT_NE(rtf->find("\\ls"), std::string::npos) << "the list";
    }
    EXPECT_EQ(CloseAndWait(), 0);
}

TEST_F(ClipboardE2E, CopiedTextReadsBackAsHtml)
{
    const std::string table = "\\trowd\\cellx3000\\cellx6000\\pard\\intbl Cellone\\cell\\pard\\intbl Celltwo\\cell\\row ";
    std::string doc = BoldAndList;
    doc.insert(doc.size() - 1, table + "\\pard End\\par");
    ASSERT_FALSE(StartOwnDocument(zrv::test::ScratchDir(), "html.rtf", doc).empty());
    CopyAll();
    const auto html = ClipboardAs("text/html");
    ASSERT_TRUE(html) << "no text/html offered";
    // The page itself, as Linux programs expect it, without the Windows header.
    EXPECT_EQ(html->rfind("<html>", 0), 0u) << *html;
    EXPECT_NE(html->find("<b>Boldword</b>"), std::string::npos) << *html;
    EXPECT_NE(html->find("Listitem"), std::string::npos);
    EXPECT_NE(html->find("<table"), std::string::npos);
    EXPECT_NE(html->find("Celltwo"), std::string::npos);
    EXPECT_EQ(CloseAndWait(), 0);
    if (!HaveProgram("pandoc"))
        return;
    const std::string page = zrv::test::ScratchDir() + "/copied.html";
    std::ofstream(page, std::ios::binary) << *html;
    const auto md = Tool({"pandoc", "-f", "html", "-t", "markdown", page});
    ASSERT_TRUE(md) << "pandoc could not read the copy";
    EXPECT_NE(md->find("**Boldword**"), std::string::npos) << *md;
    EXPECT_NE(md->find("Celltwo"), std::string::npos) << *md;
}

TEST_F(ClipboardE2E, HtmlFromAnotherProgramPastesFormatted)
{
    const std::string own = zrv::test::ScratchDir();
    ASSERT_FALSE(StartOwnDocument(own, "empty.rtf", "{\\rtf1\\ansi \\par}").empty());
    // xclip keeps serving the clipboard in the background until another program owns it.
    const std::string html = Write("clip.html", "<html><body><p>Some <b>strong</b> words</p></body></html>");
    ASSERT_TRUE(RunTool({"xclip", "-selection", "clipboard", "-t", "text/html", "-i", html}, Env()));
    // The program learns of the new owner from the X server; under load
    // that takes a moment, as it would for a user reaching for Ctrl+V.
    std::this_thread::sleep_for(700ms);
    Keys("ctrl+v");
    CopyAll();
    const auto rtf = ClipboardAs("text/rtf");
    ASSERT_TRUE(rtf) << "nothing copied back";
    EXPECT_NE(rtf->find("strong"), std::string::npos) << *rtf;
    EXPECT_TRUE(HasBold(*rtf)) << "bold arrived";
}

// ---- copying in one program and pasting in another ----------------------------------------------

// A second zrv with a home and runtime folder of its own runs beside the
// first instead of handing its file over. Each window is found by its
// process; the first goes to the left half of the screen, the second to the
// right, and the pointer goes over a window before its keys (no window manager).

TEST_F(TwoProgramsE2E, TextCopiedInOneProgramPastesIntoAnotherWithBoldAndTheList)
{
    // The list item is copied with its paragraph mark, so its list comes along.
    const std::string copied = std::string(BoldAndList).substr(0, std::strlen(BoldAndList) - 1) + "\\pard After\\par}";
    ASSERT_FALSE(StartOwnDocument(zrv::test::ScratchDir(), "copy.rtf", copied).empty());
    const std::string first = WindowOf(Program);
    ASSERT_FALSE(first.empty());
    StartSecond("{\\rtf1\\ansi Targetword\\par}");
    ASSERT_GT(Second, 0);
    const std::string second = WindowOf(Second);
    ASSERT_FALSE(second.empty()) << "the second program shows a window of its own";
    Tool({"xdotool", "windowmove", first, "0", "0"});
    Tool({"xdotool", "windowmove", second, "512", "0"});
    std::this_thread::sleep_for(300ms);

    KeysTo(first, 250, "ctrl+a");
    Keys("ctrl+c");
    ASSERT_TRUE(ClipboardAs("text/rtf")) << "the first program offers its copy";
    KeysTo(second, 760, "ctrl+v");
    // The second program copies all it holds now: its own word and what arrived.
    Keys("ctrl+a");
    Keys("ctrl+c");
    std::optional<std::string> rtf;
    for (int i = 0; i < 40; ++i) {
        rtf = ClipboardAs("text/rtf");
        if (rtf && rtf->find("Targetword") != std::string::npos)
            break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(rtf && rtf->find("Targetword") != std::string::npos) << "the second program's copy";
    EXPECT_NE(rtf->find("Boldword"), std::string::npos) << *rtf;
    EXPECT_TRUE(HasBold(*rtf)) << "bold arrived: " << *rtf;
    EXPECT_NE(rtf->find("\\ls"), std::string::npos) << "the list arrived: " << *rtf;
    EXPECT_NE(rtf->find("Listitem"), std::string::npos) << *rtf;
}

}
