#pragma once
// The real program on a display of its own, for the end-to-end cases: an
// Xvfb server for the suite, zrv started with a document and driven with
// real events through xdotool, and screenshots of the root window (xwd).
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
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace zrv::test::gui {

using namespace std::chrono_literals;

using zrv::test::HaveProgram;

inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& out = "/dev/null")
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
inline std::optional<std::string> RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env)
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

// Waits for the process to end, up to `limit`; true, with its status, when it
// did. The limit is as long as a start may take: a loaded machine runs the
// sanitized program, its start and its closing leak check, slowly.
inline bool WaitForExit(pid_t pid, int& status, std::chrono::milliseconds limit = 60s)
{
    for (auto waited = 0ms; waited < limit; waited += 50ms) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// A screenshot of the root window.
struct TShot {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels; // 0xRRGGBB
    uint32_t At(int x, int y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

inline uint32_t BigEndian(const std::string& d, size_t at)
{
    return (uint32_t(uint8_t(d[at])) << 24) | (uint32_t(uint8_t(d[at + 1])) << 16) | (uint32_t(uint8_t(d[at + 2])) << 8) |
           uint32_t(uint8_t(d[at + 3]));
}

inline std::optional<TShot> ParseXwd(const std::string& d)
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

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file once a save has changed it (or after 10 s, as it is then).
inline std::string ReadChanged(const std::string& path, const std::string& before)
{
    std::string content = before;
    for (int i = 0; i < 100 && content == before; ++i) {
        std::this_thread::sleep_for(100ms);
        content = ReadFile(path);
    }
    return content;
}

class ShellE2E : public ::testing::Test {
protected:
    // The window's page area ends above the horizontal scroll bar (its arrows
    // are dark) and the status bar.
    static constexpr int BarsBelowPage = 50;
    static inline pid_t Server = -1;
    static inline std::string Display;

    static void SetUpTestSuite()
    {
        if (!HaveProgram("Xvfb") || !HaveProgram("xdotool") || !HaveProgram("xwd"))
            return;
        // The server picks a free display itself and names it on a pipe:
        // two suites choosing a number at once would otherwise share one
        // server, and the first to finish would take it from the other.
        // Without -noreset it resets whenever its last client goes, and a
        // program started in that moment cannot connect.
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        const pid_t pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp"},
                                {});
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (pid < 0)
            return;
        if (number.empty() || !std::isdigit(static_cast<unsigned char>(number[0]))) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
            return;
        }
        Server = pid;
        Display = ":" + number;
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

    // Unless a case wrote its own, a settings file that has seen one run: a
    // first start would greet the user with the personalization offer over
    // the document.
    static void NotFirstStart(const std::string& home)
    {
        const std::string ini = home + "/Documents/Scrivora/Scrivora.ini";
        if (std::filesystem::exists(ini))
            return;
        std::filesystem::create_directories(home + "/Documents/Scrivora");
        // The cases measure and click the document window as it was before the
        // tool band took its place under the menu and the side panel its place
        // beside the documents: both are switched off.
        std::ofstream(ini) << "[General]\nRunCount=1\n[View]\nToolbars=0\nControlBoard=0\n";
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

    // Keys to the window under the pointer, and a moment for them to land.
    void Keys(const std::string& keys)
    {
        Tool({"xdotool", "key", "--clearmodifiers", keys});
        std::this_thread::sleep_for(200ms);
    }

    std::string Write(const std::string& name, const std::string& content)
    {
        const std::string path = Home + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // What the program wrote to its output and its error stream.
    std::string ReadLog() const
    {
        std::string log;
        for (const char* name : {"/zrv.log", "/zrv.log.err"}) {
            std::ifstream in(Home + name, std::ios::binary);
            log.append(std::istreambuf_iterator<char>(in), {});
        }
        return log;
    }

    // Starts zrv with a document and waits for its main window.
    bool Start(const std::string& file)
    {
        NotFirstStart(Home);
        // The pointer goes back to where a new server puts it, the middle of
        // the screen: left where the last case put it, often on a line of
        // text, the new window would start under another case's hover.
        Tool({"xdotool", "mousemove", "512", "384"});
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

    // Where the pixels that pass lie, for a failure's message.
    template <class F>
    std::string WhereIs(int x0, int y0, int x1, int y1, F pass) const
    {
        auto shot = Screenshot();
        if (!shot)
            return "no screenshot";
        int l = x1, r = -1, t = y1, b = -1, n = 0;
        for (int y = std::max(0, y0); y < std::min(y1, shot->Height); ++y)
            for (int x = std::max(0, x0); x < std::min(x1, shot->Width); ++x)
                if (pass(shot->At(x, y))) {
                    l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y), ++n;
                }
        return std::to_string(n) + " pixels in x " + std::to_string(l) + ".." + std::to_string(r) + ", y " +
               std::to_string(t) + ".." + std::to_string(b) + " of the box x " + std::to_string(x0) + ".." +
               std::to_string(x1) + ", y " + std::to_string(y0) + ".." + std::to_string(y1);
    }

    // Ends the program through its main window's close and gives its exit status.
    int CloseAndWait()
    {
        Tool({"xdotool", "windowfocus", "--sync", Window});
        Tool({"xdotool", "key", "--clearmodifiers", "alt+F4"});
        if (int status = 0; WaitForExit(Program, status)) {
            Program = -1;
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // The home folder goes with the case; what the program said
            // on its way out is the only clue to an unclean end.
            if (code != 0)
                std::cerr << "zrv ended with " << code << "; its output:\n" << ReadLog() << "\n";
            return code;
        }
        std::cerr << "zrv did not end; its output:\n" << ReadLog() << "\n";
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
    // area, once the bars have settled (a slow start still moves the page).
    // The blinking caret on the ink flips the extent between two shapes, so
    // it has settled when each of three screenshots in a row matches one of
    // the two before it; the extent is then their union.
    template <class F>
    bool InkExtent(int x, int y, int w, int h, F pass, int& left, int& right, int& top, int& bottom)
    {
        struct TBox {
            int L, R, T, B;
            bool operator==(const TBox&) const = default;
        };
        std::vector<TBox> seen;
        for (int tries = 0, settled = 0; tries < 40 && settled < 3; ++tries) {
            auto shot = Screenshot();
            if (!shot)
                return false;
            TBox box{shot->Width, -1, shot->Height, -1};
            for (int py = std::max(0, y + 40); py < std::min(y + h - BarsBelowPage, shot->Height); ++py)
                for (int px = std::max(0, x); px < std::min(x + w - 30, shot->Width); ++px)
                    if (pass(shot->At(px, py))) {
                        box.L = std::min(box.L, px);
                        box.R = std::max(box.R, px);
                        box.T = std::min(box.T, py);
                        box.B = std::max(box.B, py);
                    }
            const size_t n = seen.size();
            settled = (n >= 1 && seen[n - 1] == box) || (n >= 2 && seen[n - 2] == box) ? settled + 1 : 0;
            seen.push_back(box);
            if (settled < 3)
                std::this_thread::sleep_for(150ms);
        }
        left = 0, right = -1, top = 0, bottom = -1;
        if (seen.size() < 3)
            return false;
        left = seen.back().L, right = seen.back().R, top = seen.back().T, bottom = seen.back().B;
        for (size_t i = seen.size() - 3; i < seen.size(); ++i) {
            left = std::min(left, seen[i].L), right = std::max(right, seen[i].R);
            top = std::min(top, seen[i].T), bottom = std::max(bottom, seen[i].B);
        }
        return right > left;
    }

    // A double click with the left button at a screen point.
    void DoubleClickAt(int px, int py)
    {
        Tool({"xdotool", "mousemove", std::to_string(px), std::to_string(py)});
        Tool({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
    }

    // A press, a few steps and a release: xdotool's own moves are single jumps.
    void DragMouse(int x0, int y0, int x1, int y1)
    {
        Tool({"xdotool", "mousemove", std::to_string(x0), std::to_string(y0), "mousedown", "1"});
        for (int i = 1; i <= 4; ++i) {
            Tool({"xdotool", "mousemove", std::to_string(x0 + (x1 - x0) * i / 4), std::to_string(y0 + (y1 - y0) * i / 4)});
            std::this_thread::sleep_for(60ms);
        }
        Tool({"xdotool", "mouseup", "1"});
        std::this_thread::sleep_for(300ms);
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

inline bool Dark(uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 200; }
inline bool Red(uint32_t p) { return ((p >> 16) & 0xFF) > 180 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80; }

// The selection's light blue fill.
inline bool SelectionBlue(uint32_t p)
{
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return b > 200 && b > r + 20 && g > 150;
}

// A home folder beside the program, outside every temporary folder.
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

class ClipboardE2E : public ShellE2E {
protected:
    void SetUp() override
    {
        ShellE2E::SetUp();
        if (!IsSkipped() && !HaveProgram("xclip"))
            GTEST_SKIP() << "xclip is not installed";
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
    // A second program with a home of its own and a document; its path.
    std::string StartSecond(const std::string& rtf) { return StartSecond(zrv::test::ScratchDir(), rtf); }
    // The same in the given home, its temporary folder inside it.
    std::string StartSecond(const std::string& home, const std::string& rtf)
    {
        ::chmod(home.c_str(), 0700);
        std::filesystem::create_directories(home + "/tmp");
        NotFirstStart(home);
        const std::string target = home + "/second.rtf";
        std::ofstream(target, std::ios::binary) << rtf;
        Second = Spawn({ZRV_PROGRAM, target},
                       {"DISPLAY=" + Display, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                        "XDG_DATA_HOME=" + home + "/data", "XDG_RUNTIME_DIR=" + home, "TMPDIR=" + home + "/tmp",
                        "QT_QPA_PLATFORM=xcb"},
                       home + "/zrv.log");
        return target;
    }
    pid_t Second = -1;
};

} // namespace zrv::test::gui
