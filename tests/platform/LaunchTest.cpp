/*
 * Checks how NoSessionBusAutolaunch changes the D-Bus session address, and that programs started
 * by LaunchDetached do not see that change. Each case sets up its environment inside a forked
 * child and reports through the exit status, so the parent's variables stay as they were. Sockets
 * and output files live in a scratch folder, and the launched shell's answer comes back through a
 * file that the parent polls.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/Launch.h"
#include "tests/support/TestSupport.h"

namespace {

// The switch changes the process's environment for good, so each case runs
// in a child process; the child's exit status is the case's result.
int InChild(const std::function<int()>& body)
{
    const pid_t pid = fork();
    // _exit skips the exit handlers and stream buffers copied from the parent, which would
    // otherwise run or be flushed twice.
    if (pid == 0)
        _exit(body());
    int status = 0;
    // A child killed by a signal has no exit status; -1 cannot be mistaken for one, as those are 0
    // to 255.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Binding creates the socket's file, which outlives the close, so the path remains a socket with
// nobody listening. The path must not exist yet, or bind fails.
void MakeSocket(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
    close(fd);
}

// The launched program runs on its own, so this polls for up to 500 * 10 ms, about five seconds,
// before giving up with a text no case expects.
std::string ReadWhenWritten(const std::string& path)
{
    for (int i = 0; i < 500; ++i) {
        std::ifstream in(path);
        std::string line;
        if (std::getline(in, line))
            return line;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(never written)";
}

}

TEST(SessionBus, AutolaunchIsTurnedOffOnlyWhereNoBusCanBeFound)
{
    const std::string dir = zrv::test::ScratchDir();
    const std::string withSocket = dir + "/with";
    const std::string withFile = dir + "/file";
    // The second folder gets an ordinary file named bus, to show that the name alone is not
    // enough.
    ASSERT_EQ(system(("mkdir -p " + withSocket + " " + withFile + " && touch " + withFile + "/bus").c_str()), 0);
    MakeSocket(withSocket + "/bus");
    struct Case {
        const char* name;
        const char* address; // nullptr: unset
        std::string runtime; // empty: unset
        const char* expected; // nullptr: still unset
    };
    const Case cases[] = {
        {"an address is given", "unix:path=/run/other", withSocket, "unix:path=/run/other"},
        {"the runtime folder holds the bus socket", nullptr, withSocket, nullptr},
        {"the runtime folder's bus is no socket", nullptr, withFile, "disabled:"},
        {"no runtime folder", nullptr, "", "disabled:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int result = InChild([&c] {
            if (c.address)
                setenv("DBUS_SESSION_BUS_ADDRESS", c.address, 1);
            else
                unsetenv("DBUS_SESSION_BUS_ADDRESS");
            if (c.runtime.empty())
                unsetenv("XDG_RUNTIME_DIR");
            else
                setenv("XDG_RUNTIME_DIR", c.runtime.c_str(), 1);
            zrv::platform::NoSessionBusAutolaunch();
            const char* now = getenv("DBUS_SESSION_BUS_ADDRESS");
            // With nothing expected, the variable must still be unset; an empty value would fail
            // too.
            if (!c.expected)
                return now ? 1 : 0;
            return now && std::strcmp(now, c.expected) == 0 ? 0 : 1;
        });
        EXPECT_EQ(result, 0);
    }
}

TEST(SessionBus, StartedProgramsGetTheEnvironmentAsItWas)
{
    const std::string dir = zrv::test::ScratchDir();
    struct Case {
        const char* name;
        const char* address;
        const char* seen;
    };
    const Case cases[] = {
        {"turned off here", nullptr, "unset"},
        {"given by the desktop", "unix:path=/run/other", "unix:path=/run/other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own file, so the second cannot read the first one's answer.
        const std::string out = dir + "/" + (c.address ? "given" : "off") + ".txt";
        const int result = InChild([&c, &out] {
            if (c.address)
                setenv("DBUS_SESSION_BUS_ADDRESS", c.address, 1);
            else
                unsetenv("DBUS_SESSION_BUS_ADDRESS");
            // Without a runtime folder the first case gets its address set to "disabled:", which
            // the started program must not see.
            unsetenv("XDG_RUNTIME_DIR");
            zrv::platform::NoSessionBusAutolaunch();
            // The rest of this process's environment goes along.
            setenv("ZRV_LAUNCH_MARK", "kept", 1);
            // The argument after the script becomes the shell's $0, here the output path.
            // ${NAME-unset} prints "unset" only for a missing variable, so an empty one would show
            // up as a difference.
            return zrv::platform::LaunchDetached(
                {"sh", "-c", "echo \"${DBUS_SESSION_BUS_ADDRESS-unset} $ZRV_LAUNCH_MARK\" > \"$0\"", out});
        });
        // If the launch failed no answer will come, so stop here instead of waiting for it.
        ASSERT_EQ(result, 0);
        EXPECT_EQ(ReadWhenWritten(out), std::string(c.seen) + " kept");
    }
}
