#include "foundation/Elevation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "foundation/CommandLine.h"
#include "foundation/Folders.h"
#include "foundation/Instance.h"
#include "foundation/MsgIntf.h"
#include "foundation/Program.h"
#include "foundation/Shell.h"
#include "platform/Launch.h"
#include "platform/Unicode.h"
#include "setup/FileOps.h"
#include "setup/InstRegistry.h"
#include "setup/InstallRecords.h"
#include "setup/SetupUtils.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

const char* const DesktopEntryName = "scrivora-wordprocessor.desktop";
const char* const MimePackageName = "scrivora-types.xml";
const char* const EncryptedMimeType = "application/x-scrivora-encrypted";
const char* const ProjectMimeType = "application/x-scrivora-project";

bool IsElevated() { return geteuid() == 0; }

// ---- restarting -----------------------------------------------------------------------

void RequestRestart()
{
    TProgramState& s = ProgramState();
    const std::vector<std::u16string>& args = CommandLineArgs();
    s.PendingExitProgram = ProgramLocation().ProgramPath.empty() && !args.empty() ? args[0] : ProgramLocation().ProgramPath;
    s.PendingExitParameters.clear();
    s.PendingExitArguments.assign(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
}

namespace {

// Another copy answers on the hand-over socket (this one's own server
// aside).
bool OtherCopyRuns() { return !InstanceServerRunning() && CountInstanceWindows() > 0; }

} // namespace

bool AskRestart(bool mainClosing)
{
    if (!mainClosing &&
        AskMessageBox("Scrivora needs to be restarted in order for the configuration changes to take effect.",
                      mkConfirmation, mbOK | mbCancel) != mrOk)
        return false;
    while (OtherCopyRuns())
        if (AskMessageBox("Please close other running instances of Scrivora.", mkConfirmation, mbOK | mbCancel) ==
            mrCancel)
            return false;
    RequestRestart();
    return true;
}

// ---- document types -------------------------------------------------------------------

const std::vector<std::string>& ProgramMimeTypes()
{
    static const std::vector<std::string> types = {
        "text/rtf", "application/rtf", "application/msword",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "text/plain",
        "application/x-mswrite", EncryptedMimeType, ProjectMimeType};
    return types;
}

std::string ProgramDesktopEntry(const std::string& programPath)
{
    TDesktopEntry e;
    e.Name = "Scrivora Word Processor";
    e.Comment = "Write and edit documents";
    e.Exec = DesktopExecQuote(programPath) + " %F";
    e.MimeTypes = ProgramMimeTypes();
    // Only for opening documents: the setup's launcher is the menu entry.
    e.NoDisplay = true;
    // "Print to" has no counterpart on the desktop.
    e.Actions.push_back({"Print", "Print", DesktopExecQuote(programPath) + " -p %F"});
    return DesktopEntryText(e);
}

std::string ProgramMimePackage()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" +
           std::string(EncryptedMimeType) +
           "\">\n    <comment>Scrivora Encrypted Document</comment>\n"
           "    <glob pattern=\"*.cod\"/>\n  </mime-type>\n"
           "  <mime-type type=\"" +
           std::string(ProjectMimeType) +
           "\">\n    <comment>Scrivora Document Project</comment>\n"
           "    <glob pattern=\"*.sdpr\"/>\n  </mime-type>\n</mime-info>\n";
}

namespace {

std::string DataHome()
{
    const char* d = std::getenv("XDG_DATA_HOME");
    if (d && *d == '/')
        return d;
    const char* h = std::getenv("HOME");
    return std::string(h && *h ? h : "/tmp") + "/.local/share";
}

// The tools' files are given from a private folder of their own names.
std::string StageFile(const std::string& name, const std::string& text)
{
    const std::string folder = Utf16ToUtf8(CreateTempSubfolder());
    if (folder.empty())
        return {};
    const std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
    return WriteFileReplacing(path, text.data(), text.size(), 0644, nullptr) ? path : std::string();
}

void Unstage(const std::string& path)
{
    if (path.empty())
        return;
    unlink(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
}

bool Run(const std::vector<std::string>& argv) { return zrv::platform::RunAndWait(argv) == 0; }

// Without the desktop's tools the files go where the tools would put them.
bool InstallDirectly(const std::string& folder, const std::string& name, const std::string& text)
{
    ForceSetupFolders(folder);
    return WriteFileReplacing(folder + "/" + name, text.data(), text.size(), 0644, nullptr);
}

} // namespace

bool RegisterFileTypes(bool remove)
{
    const std::string apps = DataHome() + "/applications";
    const std::string packages = DataHome() + "/mime/packages";
    bool ok = true;
    if (remove) {
        unlink((apps + "/" + DesktopEntryName).c_str());
        Run({"update-desktop-database", "-q", apps});
        if (!Run({"xdg-mime", "uninstall", "--mode", "user", MimePackageName})) {
            unlink((packages + "/" + MimePackageName).c_str());
            Run({"update-mime-database", DataHome() + "/mime"});
        }
        struct stat st;
        return lstat((apps + "/" + DesktopEntryName).c_str(), &st) != 0 &&
               lstat((packages + "/" + MimePackageName).c_str(), &st) != 0;
    }
    const std::string program = Utf16ToUtf8(ProgramLocation().ProgramPath);
    const std::string entry = ProgramDesktopEntry(program), package = ProgramMimePackage();
    const std::string mime = StageFile(MimePackageName, package);
    if (mime.empty() || !Run({"xdg-mime", "install", "--mode", "user", "--novendor", mime})) {
        ok = InstallDirectly(packages, MimePackageName, package) && ok;
        Run({"update-mime-database", DataHome() + "/mime"});
    }
    Unstage(mime);
    // Not through xdg-desktop-menu: it makes the entry the default for every
    // type that has none yet, and the program only joins the open-with lists.
    ok = InstallDirectly(apps, DesktopEntryName, entry) && ok;
    Run({"update-desktop-database", "-q", apps});
    return ok;
}

// ---- the uninstaller ------------------------------------------------------------------

namespace {

std::string Canonical(const std::string& path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

bool Inside(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

std::string WithoutSlash(std::string s)
{
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

} // namespace

bool MayRemoveLoggedPath(const std::string& path, const std::vector<std::string>& folders)
{
    if (path.empty() || path[0] != '/')
        return false;
    struct stat st;
    const std::string p = WithoutSlash(path);
    if (lstat(p.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return false; // missing, or a link: never followed
    // The path as it stands must be its canonical form: no link on the way.
    if (Canonical(p) != p)
        return false;
    for (const std::string& f : folders) {
        const std::string cf = Canonical(f);
        if (!cf.empty() && Inside(p, cf))
            return true;
    }
    return false;
}

TUninstallPlaces CurrentUninstallPlaces()
{
    TUninstallPlaces p;
    const TProgramLocation& loc = ProgramLocation();
    p.ProgramPath = Utf16ToUtf8(loc.ProgramPath);
    p.InstallFolder = WithoutSlash(Utf16ToUtf8(loc.ProgramFolder));
    for (int csidl : {csidlPrograms, csidlDesktopDirectory})
        if (std::string f = GetSpecialFolder(csidl); !f.empty())
            p.EntryFolders.push_back(f);
    p.DataFolder = WithoutSlash(Utf16ToUtf8(GetProgramFolder(pfCommonData)));
    p.UserFolder = Utf16ToUtf8(GetProgramFolder(pfUserFolder));
    p.InstanceSocket = InstanceSocketPath();
    return p;
}

bool Uninstall(const TUninstallPlaces& places)
{
    if (FindInstanceWindow(0, places.InstanceSocket)) {
        ShowInformation("There are running instances of Scrivora Word Processor on your computer.\rPlease close "
                        "them first.");
        return true;
    }
    if (AskMessageBox("Are you sure that you want to completely remove Scrivora Word Processor from your computer?",
                      mkConfirmation, mbYes | mbNo) != mrYes)
        return true;
    const std::string logPath = places.InstallFolder + "/Install.log";
    std::vector<std::string> lines;
    struct stat st;
    if (stat(logPath.c_str(), &st) != 0 || !LoadInstallLogFile(logPath, lines)) {
        ShowError("Cannot open install log file (\"" + logPath + "\").\rUnable to uninstall.");
        return true;
    }
    std::vector<std::string> allowed = places.EntryFolders;
    allowed.push_back(places.InstallFolder);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const std::string& line = *it;
        if (line.rfind("File Copy: ", 0) == 0) {
            // The running program's own file goes as any other: the system
            // keeps it until the process ends.
            const std::string path = WithoutSlash(line.substr(11));
            if (MayRemoveLoggedPath(path, allowed) && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                unlink(path.c_str());
        } else if (line.rfind("Made Dir: ", 0) == 0) {
            const std::string path = WithoutSlash(line.substr(10));
            if (MayRemoveLoggedPath(path, allowed) && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                rmdir(path.c_str()); // only when empty
        }
    }
    unlink(logPath.c_str());
    // The install folder itself, once nothing is left in it.
    rmdir(places.InstallFolder.c_str());
    // The data folder only as the program's own.
    const std::string data = WithoutSlash(places.DataFolder);
    if (data.size() > 9 && data.compare(data.size() - 9, 9, "/Scrivora") == 0 && lstat(data.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode))
        RemoveTreeNoFollow(data);
    {
        TInstRegistry reg;
        reg.DeleteKey(TRegRoot::CurrentUser, "Software\\Scrivora Word Processor");
        reg.DeleteKey(TRegRoot::LocalMachine, UninstallKeyPath);
        reg.Save();
    }
    RegisterFileTypes(true);
    ShowInformation("Uninstallation complete.\rYou might need to remove the following folder manually:\r\r" +
                    places.UserFolder);
    return true;
}
