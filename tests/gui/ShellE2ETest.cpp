// The real program on a display of its own: an Xvfb server started for the
// suite (on a free display number, ended at the end), zrv started with a
// document, driven with real key and mouse events through xdotool, and read
// back through screenshots of the root window (xwd).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

using zrv::test::HaveProgram;

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& out = "/dev/null")
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e)
        envStrings.push_back(*e);
    for (const std::string& e : env) {
        const std::string key = e.substr(0, e.find('=') + 1);
        std::erase_if(envStrings, [&](const std::string& s) { return s.rfind(key, 0) == 0; });
        envStrings.push_back(e);
    }
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, out == "/dev/null" ? "/dev/null" : (out + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Runs to the end and gives what it wrote, or nothing when it failed.
std::optional<std::string> RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    const std::string out = zrv::test::ScratchDir() + "/out";
    const pid_t pid = Spawn(argv, env, out);
    if (pid < 0)
        return std::nullopt;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::ifstream in(out, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A screenshot of the root window.
struct TShot {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels; // 0xRRGGBB
    uint32_t At(int x, int y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

uint32_t BigEndian(const std::string& d, size_t at)
{
    return (uint32_t(uint8_t(d[at])) << 24) | (uint32_t(uint8_t(d[at + 1])) << 16) | (uint32_t(uint8_t(d[at + 2])) << 8) |
           uint32_t(uint8_t(d[at + 3]));
}

std::optional<TShot> ParseXwd(const std::string& d)
{
    if (d.size() < 100)
        return std::nullopt;
    const uint32_t header = BigEndian(d, 0), width = BigEndian(d, 16), height = BigEndian(d, 20);
    const uint32_t byteOrder = BigEndian(d, 28), bitsPerPixel = BigEndian(d, 44), bytesPerLine = BigEndian(d, 48);
    const uint32_t colors = BigEndian(d, 76);
    const size_t bpp = bitsPerPixel / 8;
    const size_t start = header + size_t(colors) * 12;
    if (bpp < 3 || width == 0 || d.size() < start + size_t(bytesPerLine) * height)
        return std::nullopt;
    TShot s;
    s.Width = int(width);
    s.Height = int(height);
    s.Pixels.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const size_t p = start + size_t(y) * bytesPerLine + size_t(x) * bpp;
            const uint8_t* b = reinterpret_cast<const uint8_t*>(d.data() + p);
            // LSB first: blue, green, red.
            s.Pixels[size_t(y) * width + x] = byteOrder == 0 ? (uint32_t(b[2]) << 16) | (uint32_t(b[1]) << 8) | b[0]
                                                             : (uint32_t(b[bpp - 3]) << 16) | (uint32_t(b[bpp - 2]) << 8) | b[bpp - 1];
        }
    return s;
}

class ShellE2E : public ::testing::Test {
protected:
    static inline pid_t Server = -1;
    static inline std::string Display;

    static void SetUpTestSuite()
    {
        if (!HaveProgram("Xvfb") || !HaveProgram("xdotool") || !HaveProgram("xwd"))
            return;
        for (int n = 90; n < 190; ++n) {
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (::access(lock.c_str(), F_OK) == 0 || ::access(socket.c_str(), F_OK) == 0)
                continue;
            const std::string display = ":" + std::to_string(n);
            const pid_t pid = Spawn({"Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {});
            if (pid < 0)
                return;
            for (int i = 0; i < 100 && ::access(socket.c_str(), F_OK) != 0; ++i)
                std::this_thread::sleep_for(30ms);
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                continue; // lost the race for this number
            Server = pid;
            Display = display;
            return;
        }
    }

    static void TearDownTestSuite()
    {
        if (Server > 0) {
            ::kill(Server, SIGTERM);
            ::waitpid(Server, nullptr, 0);
            Server = -1;
        }
    }

    void SetUp() override
    {
        if (Server < 0)
            GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
        Home = zrv::test::ScratchDir();
    }

    void TearDown() override
    {
        if (Program > 0) {
            ::kill(Program, SIGKILL);
            ::waitpid(Program, nullptr, 0);
            Program = -1;
        }
    }

    // A runtime folder only this user may enter, as a session gives: the
    // program keeps its hand-over socket there, so two test runs on one
    // machine never reach each other's program through the shared fallback.
    static std::string PrivateRuntimeDir(const std::string& home)
    {
        const std::string dir = home + "/run";
        ::mkdir(dir.c_str(), 0700);
        ::chmod(dir.c_str(), 0700);
        return dir;
    }

    std::vector<std::string> Env() const
    {
        std::vector<std::string> env{"DISPLAY=" + Display, "HOME=" + Home, "XDG_CONFIG_HOME=" + Home + "/config",
                                     "XDG_DATA_HOME=" + Home + "/data", "XDG_RUNTIME_DIR=" + PrivateRuntimeDir(Home),
                                     "QT_QPA_PLATFORM=xcb"};
        env.insert(env.end(), ExtraEnv.begin(), ExtraEnv.end());
        return env;
    }

    std::optional<std::string> Tool(const std::vector<std::string>& argv) const { return RunTool(argv, Env()); }

    std::string Write(const std::string& name, const std::string& content)
    {
        const std::string path = Home + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::string ReadLog() const
    {
        std::ifstream in(Home + "/zrv.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Starts zrv with a document and waits for its main window.
    bool Start(const std::string& file)
    {
        std::vector<std::string> env = Env();
        env.insert(env.end(), ProgramOnlyEnv.begin(), ProgramOnlyEnv.end());
        Program = Spawn({ZRV_PROGRAM, file}, env, Home + "/zrv.log");
        if (Program < 0)
            return false;
        for (int i = 0; i < 600; ++i) {
            if (auto ids = Tool({"xdotool", "search", "--name", "Scrivora Word Processor"}); ids && !ids->empty()) {
                Window = ids->substr(0, ids->find('\n'));
                return true;
            }
            int status = 0;
            if (::waitpid(Program, &status, WNOHANG) == Program) {
                Program = -1;
                ADD_FAILURE() << "zrv ended before showing its window, status " << status << "; its output:\n"
                              << ReadLog();
                return false;
            }
            std::this_thread::sleep_for(50ms);
        }
        ADD_FAILURE() << "zrv showed no window; its output:\n" << ReadLog();
        return false;
    }

    // The first visible window whose name matches, once one shows; empty
    // when none came.
    std::string WaitForWindow(const std::string& name, int tries = 200)
    {
        for (int i = 0; i < tries; ++i) {
            if (auto ids = Tool({"xdotool", "search", "--onlyvisible", "--name", name}); ids && !ids->empty())
                return ids->substr(0, ids->find('\n'));
            std::this_thread::sleep_for(50ms);
        }
        return {};
    }

    // The main window's place on the screen.
    bool Geometry(int& x, int& y, int& w, int& h)
    {
        auto out = Tool({"xdotool", "getwindowgeometry", "--shell", Window});
        if (!out)
            return false;
        std::stringstream ss(*out);
        std::string line;
        while (std::getline(ss, line)) {
            const auto eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            const int v = std::atoi(line.c_str() + eq + 1);
            const std::string k = line.substr(0, eq);
            if (k == "X")
                x = v;
            else if (k == "Y")
                y = v;
            else if (k == "WIDTH")
                w = v;
            else if (k == "HEIGHT")
                h = v;
        }
        return w > 0 && h > 0;
    }

    std::optional<TShot> Screenshot() const
    {
        auto data = Tool({"xwd", "-root", "-silent"});
        return data ? ParseXwd(*data) : std::nullopt;
    }

    // Pixels in a rectangle that pass a test, polled until at least `least`
    // do (painting follows the events by a moment).
    template <class F>
    int CountPixels(int x0, int y0, int x1, int y1, F pass, int least)
    {
        int count = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            auto shot = Screenshot();
            count = 0;
            if (shot)
                for (int y = std::max(0, y0); y < std::min(y1, shot->Height); ++y)
                    for (int x = std::max(0, x0); x < std::min(x1, shot->Width); ++x)
                        if (pass(shot->At(x, y)))
                            ++count;
            if (count >= least)
                break;
            std::this_thread::sleep_for(100ms);
        }
        return count;
    }

    // Ends the program through its main window's close and gives its exit status.
    int CloseAndWait()
    {
        Tool({"xdotool", "windowfocus", "--sync", Window});
        Tool({"xdotool", "key", "--clearmodifiers", "alt+F4"});
        for (int i = 0; i < 300; ++i) {
            int status = 0;
            if (::waitpid(Program, &status, WNOHANG) == Program) {
                Program = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(50ms);
        }
        return -1;
    }

    // A document in a home folder of its own (own.Path), outside every
    // temporary folder, started and given the keyboard; its path.
    std::string StartOwnDocument(const std::string& own, const std::string& name, const std::string& rtf)
    {
        Home = own;
        // The program's temp folder lies elsewhere too, wherever the build is.
        std::filesystem::create_directories(Home + "/tmp");
        ExtraEnv = {"TMPDIR=" + Home + "/tmp"};
        const std::string file = Write(name, rtf);
        if (!Start(file))
            return {};
        int x = 0, y = 0, w = 0, h = 0;
        Geometry(x, y, w, h);
        // Without a window manager the keys go to the window under the pointer.
        Tool({"xdotool", "mousemove", std::to_string(x + w / 2), std::to_string(y + h / 2)});
        Tool({"xdotool", "windowfocus", "--sync", Window});
        std::this_thread::sleep_for(300ms);
        return file;
    }

    // The extent of the pixels that pass a test inside the window's page
    // area, once the bars have settled and two screenshots in a row agree
    // (a slow start still moves the page).
    template <class F>
    bool InkExtent(int x, int y, int w, int h, F pass, int& left, int& right, int& top, int& bottom)
    {
        left = 0, right = -1, top = 0, bottom = -1;
        for (int tries = 0, settled = 0; tries < 40 && settled < 2; ++tries) {
            auto shot = Screenshot();
            if (!shot)
                return false;
            int l = shot->Width, r = -1, t = shot->Height, b = -1;
            for (int py = std::max(0, y + 40); py < std::min(y + h - 30, shot->Height); ++py)
                for (int px = std::max(0, x); px < std::min(x + w - 30, shot->Width); ++px)
                    if (pass(shot->At(px, py))) {
                        l = std::min(l, px);
                        r = std::max(r, px);
                        t = std::min(t, py);
                        b = std::max(b, py);
                    }
            settled = l == left && r == right && t == top && b == bottom ? settled + 1 : 0;
            left = l, right = r, top = t, bottom = b;
            std::this_thread::sleep_for(150ms);
        }
        return right > left;
    }

    // A double click with the left button at a screen point.
    void DoubleClickAt(int px, int py)
    {
        Tool({"xdotool", "mousemove", std::to_string(px), std::to_string(py)});
        Tool({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
    }

    // The file's content once it holds the text (or after 10 s, as it is then).
    static std::string ReadOnceItHolds(const std::string& path, const std::string& text)
    {
        std::string content;
        for (int i = 0; i < 100 && content.find(text) == std::string::npos; ++i) {
            std::this_thread::sleep_for(100ms);
            std::ifstream in(path, std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return content;
    }

    std::string Home;
    std::vector<std::string> ExtraEnv;
    // For zrv alone, not for the tools that drive it.
    std::vector<std::string> ProgramOnlyEnv;
    pid_t Program = -1;
    std::string Window;
};

bool Dark(uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 200; }
bool Red(uint32_t p) { return ((p >> 16) & 0xFF) > 180 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80; }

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
    const int dark = CountPixels(x, y + 40, x + w - 30, y + h - 30, Dark, 200);
    EXPECT_GE(dark, 200);
    EXPECT_EQ(CountPixels(x, y, x + w, y + h, Red, 0), 0);
    EXPECT_EQ(CloseAndWait(), 0);
}

TEST_F(ShellE2E, TheWheelScrollsToTheSecondPage)
{
    ASSERT_TRUE(Start(Write("twenty.rtf", PagesRtf(20)))) << "no main window";
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Geometry(x, y, w, h));
    ASSERT_GE(CountPixels(x, y + 40, x + w - 30, y + h - 30, Dark, 200), 200);
    EXPECT_EQ(CountPixels(x, y, x + w, y + h, Red, 0), 0);
    Tool({"xdotool", "mousemove", std::to_string(x + w / 2), std::to_string(y + h / 2)});
    // Three lines a notch: twenty-five notches pass the first page.
    for (int i = 0; i < 5; ++i)
        Tool({"xdotool", "click", "--repeat", "5", "--delay", "10", "5"});
    EXPECT_GE(CountPixels(x, y + 30, x + w - 20, y + h - 20, Red, 100), 100);
    EXPECT_EQ(CloseAndWait(), 0);
}

// The selection's light blue fill.
bool SelectionBlue(uint32_t p)
{
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return b > 200 && b > r + 20 && g > 150;
}

TEST_F(ShellE2E, ADoubleClickSelectsAWordAndADragSelectsText)
{
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs48 "
                            "\\pard Alpha beta gamma\\par }";
    ASSERT_TRUE(Start(Write("words.rtf", rtf))) << "no main window";
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Geometry(x, y, w, h));
    ASSERT_GE(CountPixels(x, y + 40, x + w - 30, y + h - 30, Dark, 200), 200);
    int left = 0, right = -1, top = 0, bottom = -1;
    ASSERT_TRUE(InkExtent(x, y, w, h, Dark, left, right, top, bottom));
    ASSERT_GT(right - left, 100);
    const int mid = (top + bottom) / 2;
    auto blueIn = [&](int x0, int x1, int least) { return CountPixels(x0, top, x1, bottom, SelectionBlue, least); };
    EXPECT_EQ(blueIn(left, right, 0), 0);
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
    ASSERT_GE(CountPixels(x, y + 40, x + w - 30, y + h - 30, Dark, 200), 200);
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
    EXPECT_GE(CountPixels(x, y + 40, x + w - 30, y + h - 30, Dark, 200), 200) << "the document is no longer shown";

    box = askClose();
    ASSERT_FALSE(box.empty()) << "the second close did not ask";
    Tool({"xdotool", "windowfocus", "--sync", box});
    // From the default Yes to No, and press it.
    Tool({"xdotool", "key", "Tab"});
    Tool({"xdotool", "key", "space"});
    int status = -1;
    for (int i = 0; i < 300; ++i) {
        if (::waitpid(Program, &status, WNOHANG) == Program) {
            Program = -1;
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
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
    for (int i = 0; i < 300; ++i) {
        if (::waitpid(other, &status, WNOHANG) == other)
            break;
        std::this_thread::sleep_for(50ms);
    }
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
    EXPECT_GT(CountPixels(x, y + 40, x + w - 30, y + h - 30, Dark, 300), 300) << "the document is not shown";
    EXPECT_EQ(CloseAndWait(), 0);
}

struct TOwnHome {
    std::string Path;
    TOwnHome()
    {
        std::string tmpl = (std::filesystem::path(ZRV_PROGRAM).parent_path() / "gui-home-XXXXXX").string();
        if (::mkdtemp(tmpl.data()))
            Path = tmpl;
    }
    ~TOwnHome()
    {
        if (!Path.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(Path, ec);
        }
    }
};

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
    ASSERT_GE(CountPixels(x, y + 40, x + w - 30, y + h - 30, Dark, 100), 100) << "the typed text is not shown";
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
    ASSERT_GE(CountPixels(x, y + 40, x + w - 30, y + h - 30, Red, 100), 100) << "the typed text is not shown";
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
    EXPECT_GE(CountPixels(x, y + 40, x + w - 30, y + h - 30, Red, 100), 100) << "the reopened text is not shown";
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
    ASSERT_GE(CountPixels(x, y + 40, x + w - 30, y + h - 30, Red, 100), 100) << "the typed text is not shown";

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
    EXPECT_GE(CountPixels(x, y + 40, x + w - 30, y + h - 30, Red, 100), 100) << "the restored text is not shown";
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

class ClipboardE2E : public ShellE2E {
protected:
    void SetUp() override
    {
        ShellE2E::SetUp();
        if (!IsSkipped() && !HaveProgram("xclip"))
            GTEST_SKIP() << "xclip is not installed";
    }
    void Keys(const std::string& keys)
    {
        Tool({"xdotool", "key", "--clearmodifiers", keys});
        std::this_thread::sleep_for(200ms);
    }
    // What the clipboard offers under a MIME type, read with xclip; nothing when none is offered.
    std::optional<std::string> ClipboardAs(const std::string& type)
    {
        for (int i = 0; i < 40; ++i) {
            if (auto out = Tool({"xclip", "-selection", "clipboard", "-o", "-t", type}); out && !out->empty())
                return out;
            std::this_thread::sleep_for(100ms);
        }
        return std::nullopt;
    }
    // Everything of the document copied.
    void CopyAll()
    {
        Keys("ctrl+a");
        Keys("ctrl+c");
    }
};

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

TEST_F(ClipboardE2E, HtmlFromAnotherProgramPastesFormatted)
{
    const std::string own = zrv::test::ScratchDir();
    ASSERT_FALSE(StartOwnDocument(own, "empty.rtf", "{\\rtf1\\ansi \\par}").empty());
    // xclip keeps serving the clipboard in the background until another program owns it.
    const std::string html = Write("clip.html", "<html><body><p>Some <b>strong</b> words</p></body></html>");
    ASSERT_TRUE(RunTool({"xclip", "-selection", "clipboard", "-t", "text/html", "-i", html}, Env()));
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
class TwoProgramsE2E : public ClipboardE2E {
protected:
    void TearDown() override
    {
        if (Second > 0) {
            ::kill(Second, SIGKILL);
            ::waitpid(Second, nullptr, 0);
            Second = -1;
        }
        ClipboardE2E::TearDown();
    }
    std::string WindowOf(pid_t pid)
    {
        for (int i = 0; i < 600; ++i) {
            if (auto ids = Tool({"xdotool", "search", "--pid", std::to_string(pid)}); ids && !ids->empty())
                return ids->substr(0, ids->find('\n'));
            std::this_thread::sleep_for(50ms);
        }
        return {};
    }
    void KeysTo(const std::string& window, int x, const std::string& keys)
    {
        Tool({"xdotool", "mousemove", std::to_string(x), "300"});
        Tool({"xdotool", "windowfocus", "--sync", window});
        std::this_thread::sleep_for(200ms);
        Keys(keys);
    }
    pid_t Second = -1;
};

TEST_F(TwoProgramsE2E, TextCopiedInOneProgramPastesIntoAnotherWithBoldAndTheList)
{
    // The list item is copied with its paragraph mark, so its list comes along.
    const std::string copied = std::string(BoldAndList).substr(0, std::strlen(BoldAndList) - 1) + "\\pard After\\par}";
    ASSERT_FALSE(StartOwnDocument(zrv::test::ScratchDir(), "copy.rtf", copied).empty());
    const std::string first = WindowOf(Program);
    ASSERT_FALSE(first.empty());
    const std::string home = zrv::test::ScratchDir();
    ::chmod(home.c_str(), 0700);
    const std::string target = home + "/paste.rtf";
    std::ofstream(target, std::ios::binary) << "{\\rtf1\\ansi Targetword\\par}";
    Second = Spawn({ZRV_PROGRAM, target},
                   {"DISPLAY=" + Display, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                    "XDG_DATA_HOME=" + home + "/data", "XDG_RUNTIME_DIR=" + home, "TMPDIR=" + home,
                    "QT_QPA_PLATFORM=xcb"},
                   home + "/zrv.log");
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
