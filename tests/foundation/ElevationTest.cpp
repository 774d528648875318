/*
 * Checks restarting, file type registration and uninstalling against a real folder tree in a
 * throwaway home. The fixture points XDG_RUNTIME_DIR into that home and replaces the message box
 * hook, so the texts shown collect in g_boxes and g_answer serves as the user's reply. For the
 * uninstall tests MakeInstall lays out files and a log, PlacesOf turns that tree into the places
 * handed to Uninstall, and the test then looks at what is left on disk. A test must set g_answer
 * before the call that asks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CommandLine.h"
#include "foundation/Elevation.h"
#include "foundation/Folders.h"
#include "foundation/Instance.h"
#include "foundation/MsgIntf.h"
#include "foundation/Program.h"
#include "platform/App.h"
#include "platform/Launch.h"
#include "platform/Unicode.h"
#include "platform/vcl/Forms.h"
#include "tests/foundation/UserHome.h"

namespace {

// lstat looks at the entry itself, so a symbolic link counts as present whatever has become of its
// target.
bool Exists(const std::string& p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

void Write(const std::string& p, const std::string& text = "x")
{
    std::ofstream(p, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, so a check that some text is absent also
// holds for a missing file.
std::string ReadAll(const std::string& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// "command -v" is built into the shell, hence the sh. The name is joined in unquoted, so pass
// plain tool names only.
bool Have(const char* tool) { return zrv::platform::RunAndWait({"sh", "-c", std::string("command -v ") + tool}) == 0; }

// The hook's lambda captures nothing, so its record and its answer live at namespace scope; SetUp
// resets both for each test.
std::vector<std::string> g_boxes;
int g_answer = mrYes;

class ElevationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = zrv::test::FreshUserHome();
        // A copy another test program runs must not count as one of ours.
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        // An unset variable is kept apart from an empty one, because TearDown has to unset it
        // again rather than set it to "".
        savedRuntime = runtime ? std::optional<std::string>(runtime) : std::nullopt;
        const std::string own = home + "/runtime";
        std::filesystem::create_directories(own);
        // The XDG rules want the runtime folder open to its owner alone.
        std::filesystem::permissions(own, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
        g_boxes.clear();
        g_answer = mrYes;
        // The whole hook set is copied before MessageBox is replaced, and TearDown puts that copy
        // back.
        saved = MsgHooks();
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            g_boxes.push_back(text);
            return g_answer;
        };
    }
    void TearDown() override
    {
        MsgHooks() = saved;
        if (savedRuntime)
            setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        SetCommandLineArgs({});
        // A requested restart stays in ProgramState as a pending program and arguments, so it is
        // wiped here before the next test.
        ProgramState() = TProgramState();
    }
    std::string home;
    std::optional<std::string> savedRuntime;
    TMsgHooks saved;
};

TEST_F(ElevationTest, RestartUsesTheProgramAndItsOwnArguments)
{
    // The first argument is the program itself. It must not reappear among the pending arguments,
    // and the path with a space must stay one element.
    SetCommandLineArgs({u"/opt/scrivora/zrv", u"/home/ann/My Letter.rtf", u"-n"});
    SetProgramLocation({u"/opt/scrivora/zrv", u"/opt/scrivora/", u"", false, false});
    RequestRestart();
    EXPECT_EQ(ProgramState().PendingExitProgram, u"/opt/scrivora/zrv");
    EXPECT_EQ(ProgramState().PendingExitArguments, (std::vector<std::u16string>{u"/home/ann/My Letter.rtf", u"-n"}));
    // Clears the request made above; otherwise the check after mrCancel would see that old program
    // instead of what AskRestart left.
    ProgramState() = TProgramState();
    g_answer = mrCancel;
    EXPECT_FALSE(AskRestart());
    EXPECT_TRUE(ProgramState().PendingExitProgram.empty());
    g_answer = mrOk;
    EXPECT_TRUE(AskRestart());
    // One question for each of the two AskRestart calls, the cancelled one included.
    EXPECT_EQ(g_boxes.size(), 2u); // no other copy to close
    EXPECT_FALSE(ProgramState().PendingExitProgram.empty());
}

TEST_F(ElevationTest, FileTypesAreRegisteredAndRemovedForTheUser)
{
    SetProgramLocation({u"/opt/scrivora/zrv", u"/opt/scrivora/", u"", false, false});
    const std::string data = home + "/.local/share";
    const std::string entry = data + "/applications/" + DesktopEntryName;
    const std::string package = data + "/mime/packages/" + MimePackageName;
    // The argument chooses the direction: false registers, true at the end of the test removes
    // what was registered.
    ASSERT_TRUE(RegisterFileTypes(false));
    const std::string text = ReadAll(entry);
    // Desktop entries end each MIME type with a semicolon, so searching with it keeps a type from
    // matching the start of a longer one.
    for (const std::string& type : ProgramMimeTypes())
        EXPECT_NE(text.find(type + ";"), std::string::npos) << type;
    // The program path is quoted so that a folder with a space still works, while %F stays outside
    // the quotes for the desktop to replace with the files.
    EXPECT_NE(text.find("Exec=\"/opt/scrivora/zrv\" %F"), std::string::npos) << text;
    EXPECT_NE(text.find("[Desktop Action Print]\nName=Print\nExec=\"/opt/scrivora/zrv\" -p %F"), std::string::npos);
    EXPECT_NE(ReadAll(package).find("*.sdpr"), std::string::npos);
    if (Have("desktop-file-validate")) {
        EXPECT_EQ(zrv::platform::RunAndWait({"desktop-file-validate", entry}), 0);
    } else {
        GTEST_LOG_(INFO) << "desktop-file-validate is not installed; the entry is not validated";
    }
    if (Have("update-mime-database")) {
        EXPECT_TRUE(Exists(data + "/mime/application/x-scrivora-project.xml"));
    }
    // The cache is written by this tool, not by the program, so it can be checked only where the
    // tool is installed. The entry can stand right after "text/rtf=" because the home is fresh.
    if (Have("update-desktop-database")) {
        EXPECT_NE(ReadAll(data + "/applications/mimeinfo.cache").find("text/rtf=" + std::string(DesktopEntryName)),
                  std::string::npos);
    }
    // Defaults stay as the user set them.
    for (const std::string& list : {home + "/.config/mimeapps.list", data + "/applications/defaults.list",
                                    data + "/applications/mimeapps.list"})
        EXPECT_EQ(ReadAll(list).find(DesktopEntryName), std::string::npos) << list;
    ASSERT_TRUE(RegisterFileTypes(true));
    EXPECT_FALSE(Exists(entry));
    EXPECT_FALSE(Exists(package));
}

// The parts of a made-up installation: install and apps are folders from which logged files may
// go, elsewhere is out of bounds, and data is the program's own data folder.
struct TInstallTree {
    std::string install, apps, elsewhere, data;
};

TInstallTree MakeInstall(const std::string& home)
{
    TInstallTree t{home + "/.local/lib/Scrivora", home + "/.local/share/applications", home + "/elsewhere",
                   home + "/.local/share/Scrivora"};
    for (const std::string& f : {t.install, t.install + "/sub", t.install + "/keep", t.apps, t.elsewhere, t.data})
        ForceFolders(zrv::platform::Utf8ToUtf16(f));
    Write(t.install + "/zrv");
    Write(t.install + "/sub/readme.txt");
    Write(t.install + "/keep/mine.txt"); // the user's, not logged
    Write(t.apps + "/scrivora.desktop");
    Write(t.apps + "/other-program.desktop");
    Write(t.elsewhere + "/notes.txt");
    Write(t.data + "/help.htm");
    // The link lies in the install folder but points outside it. It is logged below, so the tests
    // can see that neither the link nor its target is removed.
    symlink((t.elsewhere + "/notes.txt").c_str(), (t.install + "/link.txt").c_str());
    // The log lists sub before the file in it, so the folder is not yet empty when its line comes
    // up in log order. The line with "/../../" leads from .local/lib/Scrivora up to .local and on
    // to share/applications, an allowed folder, yet the file must survive because the path is not
    // written in canonical form.
    std::ofstream log(t.install + "/Install.log", std::ios::binary);
    for (const std::string& line :
         {"Made Dir: " + t.install + "/sub", "Made Dir: " + t.install + "/keep", "File Copy: " + t.install + "/zrv",
          "File Copy: " + t.install + "/sub/readme.txt", "File Copy: " + t.apps + "/scrivora.desktop",
          "File Copy: " + t.elsewhere + "/notes.txt", "File Copy: " + t.install + "/link.txt",
          "File Copy: " + t.install + "/../../share/applications/other-program.desktop", std::string("Other line")})
        log << line << "\r\n";
    return t;
}

// Nothing listens at the InstanceSocket given here, so Uninstall finds no running copy. A test
// that wants one replaces the path afterwards.
TUninstallPlaces PlacesOf(const TInstallTree& t, const std::string& home)
{
    TUninstallPlaces p;
    p.ProgramPath = t.install + "/zrv";
    p.InstallFolder = t.install;
    p.EntryFolders = {t.apps};
    p.DataFolder = t.data;
    p.UserFolder = home + "/Documents/Scrivora/";
    p.InstanceSocket = home + "/no-copy-runs";
    return p;
}

TEST_F(ElevationTest, UninstallRemovesOnlyWhatItMayOfTheLog)
{
    const TInstallTree t = MakeInstall(home);
    ASSERT_TRUE(Uninstall(PlacesOf(t, home)));
    // First the question, then the result, which also tells the user where their own folder is.
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_NE(g_boxes[0].find("completely remove"), std::string::npos);
    EXPECT_NE(g_boxes[1].find("Uninstallation complete."), std::string::npos);
    EXPECT_NE(g_boxes[1].find(home + "/Documents/Scrivora/"), std::string::npos);
    // The data folder goes although no log line names it. The log itself goes too, but the install
    // folder stays since kept files remain in it.
    for (const std::string& gone : {t.install + "/zrv", t.install + "/sub", t.apps + "/scrivora.desktop",
                                    t.install + "/Install.log", t.data})
        EXPECT_FALSE(Exists(gone)) << gone;
    // Outside the allowed folders, links, folders with the user's files and
    // unlogged entries stay.
    for (const std::string& kept : {t.elsewhere + "/notes.txt", t.install + "/link.txt", t.install + "/keep/mine.txt",
                                    t.apps + "/other-program.desktop"})
        EXPECT_TRUE(Exists(kept)) << kept;
}

TEST_F(ElevationTest, UninstallWithoutALogOrAnAnswerRemovesNothing)
{
    const TInstallTree t = MakeInstall(home);
    g_answer = mrNo;
    // With mrNo the question is the only box, and the program file is still there.
    Uninstall(PlacesOf(t, home));
    EXPECT_EQ(g_boxes.size(), 1u);
    EXPECT_TRUE(Exists(t.install + "/zrv"));
    g_answer = mrYes;
    g_boxes.clear();
    // Without the log the user is still asked first, then told of the failure. The data folder is
    // kept as well, so a missing log must stop the work before that folder is touched.
    unlink((t.install + "/Install.log").c_str());
    Uninstall(PlacesOf(t, home));
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[1], "Cannot open install log file (\"" + t.install + "/Install.log\").\rUnable to uninstall.");
    EXPECT_TRUE(Exists(t.install + "/zrv"));
    EXPECT_TRUE(Exists(t.data + "/help.htm"));
}

TEST_F(ElevationTest, UninstallIsRefusedWhileACopyRuns)
{
    zrv::platform::EnsureApplication();
    const TInstallTree t = MakeInstall(home);
    TUninstallPlaces places = PlacesOf(t, home);
    places.InstanceSocket = home + "/instance";
    ASSERT_TRUE(StartInstanceServer(places.InstanceSocket));
    // Uninstall runs on a second thread while this one keeps handling messages, since the instance
    // server lives in this same process. The boxes are read only after join, so the two threads do
    // not use g_boxes at once.
    std::atomic<bool> done{false};
    std::thread other([&] {
        Uninstall(places);
        done = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < until) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    other.join();
    StopInstanceServer();
    // The single box is the refusal: running copies are looked for before the user is asked to
    // confirm.
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find("There are running instances"), std::string::npos);
    EXPECT_TRUE(Exists(t.install + "/zrv"));
    EXPECT_TRUE(Exists(t.install + "/Install.log"));
}

TEST_F(ElevationTest, LoggedPathsMustLieInsideAllowedFolders)
{
    const TInstallTree t = MakeInstall(home);
    // The fifth path names the same file as the first, but through "..", and is refused for its
    // form alone. A relative path and a path where nothing exists are refused too.
    struct Case {
        std::string path;
        bool allowed;
    } cases[] = {
        {t.install + "/zrv", true},
        {t.install + "/sub", true},
        {t.install, false}, // the folder itself is no path inside it
        {t.install + "/link.txt", false},
        {t.install + "/../Scrivora/zrv", false}, // not canonical
        {t.elsewhere + "/notes.txt", false},
        {"relative/zrv", false},
        {t.install + "/missing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(MayRemoveLoggedPath(c.path, {t.install, t.apps}), c.allowed);
    }
}

} // namespace
