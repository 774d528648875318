#include "platform/Launch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace zrv::platform {

namespace {

// How other programs are started: a test's stand-in for starting them, and
// whether the children's environment leaves out the bus address this
// process hid from the D-Bus library.
struct TLaunching {
    LaunchHook TestHook = nullptr;
    bool BusHidden = false;
};
TLaunching launching;
constexpr char kBusVariable[] = "DBUS_SESSION_BUS_ADDRESS";

// The environment a started program gets: ours, less the bus address that
// only this process was given.
std::vector<char*> ChildEnvironment()
{
    std::vector<char*> env;
    const size_t n = std::strlen(kBusVariable);
    for (char** e = environ; *e; ++e)
        if (!launching.BusHidden || std::strncmp(*e, kBusVariable, n) != 0 || (*e)[n] != '=')
            env.push_back(*e);
    env.push_back(nullptr);
    return env;
}

}

void SetLaunchHook(LaunchHook hook) { launching.TestHook = hook; }

void NoSessionBusAutolaunch()
{
    // Without a session bus, the D-Bus library runs dbus-launch, a fork of
    // this whole process, the first time the toolkit looks for screen readers
    // or a global menu; neither could answer on a bus started that way.
    const char* address = std::getenv(kBusVariable);
    if (launching.BusHidden || (address && *address))
        return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        return;
    ::setenv(kBusVariable, "disabled:", 1);
    launching.BusHidden = true;
}

namespace {

// Starts argv through the search path with input from /dev/null, and output
// too when quiet; 0 or the error number.
int Spawn(const std::vector<std::string>& argv, bool quiet, pid_t& pid)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> env = ChildEnvironment();
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

}

int RunAndWait(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty())
        return -1;
    if (launching.TestHook)
        return launching.TestHook(argv) == 0 ? 0 : -1;
    pid_t pid = 0;
    if (Spawn(argv, true, pid) != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int LaunchDetached(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty())
        return EINVAL;
    if (launching.TestHook)
        return launching.TestHook(argv);
    pid_t pid = 0;
    if (int rc = Spawn(argv, false, pid); rc != 0)
        return rc;
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}

std::vector<std::string> SplitCommandLine(std::string_view line)
{
    std::vector<std::string> out;
    std::string cur;
    bool inArg = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
                cur += '"';
                ++i;
            } else if (c == '"')
                quoted = false;
            else
                cur += c;
        } else if (c == '"') {
            quoted = true;
            inArg = true;
        } else if (c == ' ' || c == '\t') {
            if (inArg) {
                out.push_back(cur);
                cur.clear();
                inArg = false;
            }
        } else {
            cur += c;
            inArg = true;
        }
    }
    if (inArg)
        out.push_back(cur);
    return out;
}

}
