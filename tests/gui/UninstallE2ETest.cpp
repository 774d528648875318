// The packed setup program installs a copy for the user, and that copy's
// own uninstaller, answered by keys on a display, removes it again.
#include <pwd.h>
#include <sys/stat.h>

#include "tests/gui/E2EFixture.h"

namespace {

using namespace std::chrono_literals;
using namespace zrv::test::gui;
using zrv::test::HaveProgram;

class UninstallE2E : public ShellE2E {
protected:
    // As root the setup would install for everyone into /opt: the whole
    // case runs as an unprivileged user in its own home.
    std::vector<std::string> AsUser(std::vector<std::string> argv) const
    {
        if (::geteuid() != 0)
            return argv;
        const std::string id = std::to_string(User);
        argv.insert(argv.begin(), {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
        return argv;
    }

    // Waits for the process to end; its exit status, or -1.
    int WaitEnd(pid_t& pid)
    {
        int status = 0;
        // Unpacking the sanitized program takes minutes on a loaded machine.
        if (!WaitForExit(pid, status, std::chrono::minutes(4)))
            return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void Answer(const std::string& caption, const std::string& keys)
    {
        const std::string box = WaitForWindow(caption);
        ASSERT_FALSE(box.empty()) << "no box " << caption << "; output:\n" << ReadLog();
        Tool({"xdotool", "windowfocus", "--sync", box});
        Tool({"xdotool", "key", "--clearmodifiers", keys});
    }

    uid_t User = 65534;
};

bool Exists(const std::string& p)
{
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

#if defined(ZRV_SETUP_PROGRAM)
TEST_F(UninstallE2E, ASilentUserInstallIsRemovedByItsOwnUninstaller)
{
    if (!Exists(ZRV_SETUP_PROGRAM))
        GTEST_SKIP() << "the setup program has not been packed; build the target scrivora4en_setup";
    if (::geteuid() == 0) {
        if (!HaveProgram("setpriv"))
            GTEST_SKIP() << "running as root without setpriv, the setup would install for everyone";
        if (const passwd* pw = ::getpwnam("nobody"))
            User = pw->pw_uid;
    }
    const std::vector<std::string> env = Env(); // makes the runtime folder
    const std::string setup = Home + "/scrivora4en";
    std::filesystem::copy_file(ZRV_SETUP_PROGRAM, setup);
    ::chmod(setup.c_str(), 0755);
    const std::string entries = Home + "/data/applications";
    const std::string other = Write("other.desktop", "[Desktop Entry]\nType=Application\nName=Other\nExec=true\n");
    const std::string userFolder = Home + "/Documents/Scrivora";
    std::filesystem::create_directories(entries);
    std::filesystem::create_directories(userFolder);
    std::filesystem::rename(other, entries + "/other.desktop");
    Write("Documents/Scrivora/letter.rtf", "{\\rtf1 mine}");
    if (::geteuid() == 0) {
        ::chmod(std::filesystem::path(Home).parent_path().c_str(), 0711);
        for (const auto& e : std::filesystem::recursive_directory_iterator(Home))
            ::lchown(e.path().c_str(), User, User);
        ::lchown(Home.c_str(), User, User);
    }

    pid_t run = Spawn(AsUser({setup, "-S"}), env, Home + "/setup.log");
    ASSERT_GT(run, 0);
    ASSERT_EQ(WaitEnd(run), 0) << "the silent setup failed";
    const std::string folder = Home + "/.local/lib/Scrivora";
    const std::string entry = entries + "/Scrivora Word Processor.desktop";
    const std::string data = Home + "/data/Scrivora";
    for (const std::string& made : {folder + "/zrv", folder + "/Install.log", entry, data})
        ASSERT_TRUE(Exists(made)) << made;

    Program = Spawn(AsUser({folder + "/zrv", "-ui"}), env, Home + "/zrv.log");
    ASSERT_GT(Program, 0);
    Answer("^Confirm$", "alt+y");
    Answer("^Information$", "Return");
    EXPECT_EQ(WaitEnd(Program), 0) << ReadLog();
    for (const std::string& gone : {folder + "/zrv", folder + "/Install.log", folder, entry, data})
        EXPECT_FALSE(Exists(gone)) << gone;
    // Another program's entry and the user's documents stay.
    EXPECT_TRUE(Exists(entries + "/other.desktop"));
    EXPECT_TRUE(Exists(userFolder + "/letter.rtf"));
}
#endif

} // namespace
