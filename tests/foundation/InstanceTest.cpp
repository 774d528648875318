#include "foundation/Instance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/CommandLine.h"
#include "foundation/Program.h"
#include "platform/App.h"
#include "platform/vcl/Forms.h"
#include "tests/support/TestSupport.h"

namespace {

class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::platform::EnsureApplication();
        folder = zrv::test::ScratchDir();
        chmod(folder.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        path = InstanceSocketPath();
        InstanceReceiverHooks() = TInstanceReceiverHooks();
        HandedOverDocuments().clear();
        main = std::make_unique<TForm>(nullptr);
        main->SetBounds(0, 0, 300, 200);
        main->Show();
        SetMainForm(main.get());
    }
    void TearDown() override
    {
        SetMainForm(nullptr);
        main.reset();
        StopInstanceServer();
        InstanceReceiverHooks() = TInstanceReceiverHooks();
        HandedOverDocuments().clear();
        ProgramState() = TProgramState();
        SetCommandLineArgs({});
        ParseCommandLine();
    }
    // The other copy runs on a thread; this one serves it from the loop.
    void AsOtherCopy(const std::function<void()>& work)
    {
        std::atomic<bool> done{false};
        std::thread t([&] {
            work();
            done = true;
        });
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < until) {
            Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        t.join();
    }
    std::string folder, path;
    std::unique_ptr<TForm> main;
};

TEST_F(InstanceTest, SocketLivesInTheRuntimeFolder)
{
    EXPECT_EQ(path, folder + "/zrv-instance");
    EXPECT_EQ(CountInstanceWindows(path), 0);
    ASSERT_TRUE(StartInstanceServer(path));
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(CountInstanceWindows(path), 1);
    StopInstanceServer();
    EXPECT_NE(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(CountInstanceWindows(path), 0);
    EXPECT_EQ(FindInstanceWindow(0, path), nullptr);

    // A runtime folder others may enter is not used.
    chmod(folder.c_str(), 0755);
    EXPECT_NE(InstanceSocketPath().rfind(folder, 0), 0u);
    chmod(folder.c_str(), 0700);
}

TEST_F(InstanceTest, RequestsAndAnswers)
{
    auto& h = InstanceReceiverHooks();
    // Restoring brings the minimized main window back before it is asked.
    main->SetWindowState(wsMinimized);
    ASSERT_TRUE(StartInstanceServer(path));
    std::vector<int32_t> answers;
    AsOtherCopy([&] {
        auto link = FindInstanceWindow(0, path);
        ASSERT_NE(link, nullptr);
        for (auto [code, name] : std::vector<std::pair<uint8_t, std::u16string>>{
                 {icRestore, u""},
                 {icOpen, u"/docs/r\u00e9sum\u00e9 one.rtf"},
                 {icPrint, u"/docs/p.rtf"},
                 {icMinimizedQuery, u""},
                 {icMinimize, u""},
                 {icMinimizedQuery, u""},
                 {icSettingsQuery, u""},
                 {7, u""},
                 {255, u""},
                 {icOpen, std::u16string(u"/a\0b", 4)},
                 {icOpen, u"/" + std::u16string(1024, u'x')},
                 {icOpen, u"relative.rtf"},
                 {icOpen, u"/docs/a\nb.rtf"}})
            answers.push_back(link->Send(code, name));
        // Settings query: no copy runs without settings here.
        EXPECT_EQ(FindInstanceWindow(3, path), nullptr);
    });
    EXPECT_EQ(answers, (std::vector<int32_t>{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(main->WindowState(), wsMinimized);
    ASSERT_EQ(HandedOverDocuments().size(), 3u);
    EXPECT_EQ(HandedOverDocuments()[0].Path, u"/docs/r\u00e9sum\u00e9 one.rtf");
    EXPECT_EQ(HandedOverDocuments()[0].Code, icOpen);
    EXPECT_EQ(HandedOverDocuments()[1].Code, icPrint);
    // Cut at its NUL; the 1,025-character path, a relative one and one with a
    // control character are refused.
    EXPECT_EQ(HandedOverDocuments()[2].Path, u"/a");

    // Without the shell nothing opens and the queue keeps them.
    EXPECT_FALSE(OpenHandedOverDocuments());
    EXPECT_EQ(HandedOverDocuments().size(), 3u);
    static std::vector<std::u16string> opened;
    opened.clear();
    h.OpenDocument = [](const THandedOverDocument& d) {
        opened.push_back(d.Path);
        return true;
    };
    // One per call (the idle pass), oldest first.
    EXPECT_TRUE(OpenHandedOverDocuments());
    EXPECT_EQ(opened, std::vector<std::u16string>{u"/docs/r\u00e9sum\u00e9 one.rtf"});
    EXPECT_TRUE(OpenHandedOverDocuments());
    EXPECT_TRUE(OpenHandedOverDocuments());
    EXPECT_FALSE(OpenHandedOverDocuments());
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_TRUE(HandedOverDocuments().empty());

    // A copy that is ending answers nothing, so it is not found.
    h.Refusing = [] { return true; };
    AsOtherCopy([&] { EXPECT_EQ(FindInstanceWindow(0, path), nullptr); });
}

TEST_F(InstanceTest, SecondStartHandsItsDocumentsOver)
{
    ASSERT_TRUE(StartInstanceServer(path));
    const THandOverWaits quick{3, 3, 1};
    // Not running at this process's start: nothing is handed over.
    SetCommandLineArgs({u"zrv", u"/docs/a.rtf", u"/docs/b.rtf"});
    ParseCommandLine();
    ASSERT_EQ(CommandLineParse().FileList.size(), 2u);
    bool result = true;
    AsOtherCopy([&] { result = HandOver(quick); });
    EXPECT_FALSE(result);
    EXPECT_TRUE(HandedOverDocuments().empty());

    ProgramState().AnotherInstance = true;
    main->SetWindowState(wsMinimized);
    AsOtherCopy([&] { result = HandOver(quick); });
    EXPECT_TRUE(result);
    EXPECT_EQ(main->WindowState(), wsNormal); // restored
    ASSERT_EQ(HandedOverDocuments().size(), 2u);
    EXPECT_EQ(HandedOverDocuments()[1].Path, u"/docs/b.rtf");
    EXPECT_EQ(HandedOverDocuments()[1].Code, icOpen);

    // Without documents the running copy comes to the front, unless the
    // user asked for a second copy (FlagsDOff bit 14).
    SetCommandLineArgs({u"zrv"});
    ParseCommandLine();
    main->SetWindowState(wsMinimized);
    AsOtherCopy([&] { result = HandOver(quick); });
    EXPECT_TRUE(result);
    EXPECT_EQ(main->WindowState(), wsNormal);
    ProgramState().DefaultOffFlags = 1u << 14;
    AsOtherCopy([&] { result = HandOver(quick); });
    EXPECT_FALSE(result);
    ProgramState().DefaultOffFlags = 0;

    // Switches that choose other settings start a copy of their own.
    SetCommandLineArgs({u"zrv", u"-dls", u"/docs/a.rtf"});
    ParseCommandLine();
    AsOtherCopy([&] { result = HandOver(quick); });
    EXPECT_FALSE(result);

    // The running copy went away: this one starts normally.
    StopInstanceServer();
    SetCommandLineArgs({u"zrv", u"/docs/a.rtf"});
    ParseCommandLine();
    EXPECT_FALSE(HandOver(quick));
    EXPECT_EQ(HandedOverDocuments().size(), 2u);
}

TEST_F(InstanceTest, LeftoverSocketIsTakenOverButALiveOneIsNot)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int other = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(other, 1), 0);
    EXPECT_FALSE(StartInstanceServer(path)); // another copy listens
    close(other);                           // it crashed: the name stays
    EXPECT_TRUE(StartInstanceServer(path));
    EXPECT_EQ(CountInstanceWindows(path), 1);
}

TEST_F(InstanceTest, AnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // A folder and socket everybody may reach, so that only the peer check
    // stands in the way.
    std::string open = zrv::test::ScratchDir();
    chmod(open.c_str(), 0755);
    chmod(open.substr(0, open.rfind('/')).c_str(), 0755); // the scratch root
    std::string sock = open + "/zrv-instance";
    ASSERT_TRUE(StartInstanceServer(sock));
    chmod(sock.c_str(), 0777);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(10);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            _exit(11);
        const char alive[5] = {1, 0, 0, 0, 0};
        send(fd, alive, sizeof alive, MSG_NOSIGNAL);
        timeval tv{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char answer[4];
        ssize_t n = recv(fd, answer, sizeof answer, 0);
        _exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : 12); // closed without an answer
    }
    int status = -1;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < until) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}
