/*
 * Makes a second copy of the running program: an ordinary install from a portable one, a portable
 * one otherwise. The destination is normalised and checked, BuildInstallCopyList turns it into
 * parallel lists of sources and targets, and TInstallThread works through them on its own thread.
 * That thread and the UI share a status record, whose State says whether to run, pause or stop and
 * also carries write-error questions, settled by AnswerInstallQuestion. FinishInstall belongs
 * after the copying: it reports a portable copy, and for an ordinary one writes the log,
 * shortcuts, registry and options.
 */
#include "services/app/InstallTo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "foundation/Folders.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Shell.h"
#include "foundation/SysData.h"
#include "foundation/Utils.h"
#include "platform/Format.h"
#include "platform/KnownFolders.h"
#include "platform/Resources.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"
#include "setup/InstRegistry.h"
#include "setup/InstallRecords.h"
#include "setup/SetupUtils.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

namespace fs = std::filesystem;

const char16_t* const ProgramFile = u"zrv";
const char16_t* const DataFile = u"zrv.dat";

std::u16string WithSlash(std::u16string path)
{
    if (path.empty() || path.back() != u'/')
        path += u'/';
    return path;
}

// The slash added to both sides keeps whole names apart: "/data/app2" is not inside "/data/app",
// while a folder is inside itself.
bool IsInside(const std::u16string& path, const std::u16string& folder)
{
    const std::u16string f = WithSlash(folder);
    return WithSlash(path).compare(0, f.size(), f) == 0;
}

int InstallThreadMessageBox(const std::string& text, int kind, uint16_t buttons, TInstallThreadStatus& s)
{
    s.Message = text;
    s.Kind = uint8_t(kind);
    s.Buttons = buttons;
    // Set after the question's fields, so that the UI finds them filled in. The answer is likewise
    // read before State returns to dsRunning.
    s.State = dsAsking;
    while (s.State != dsAnswered)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int answer = s.Answer;
    s.State = dsRunning;
    return answer;
}

} // namespace

uint8_t InstallToTarget() { return IsPortable() ? itOrdinaryTarget : itPortableTarget; }

// Kind 3 gives the folder that holds zrv.dat. Another kind gives the user folder: the one stored
// in that file, or the default when the folder or the entry is missing.
std::u16string GetInstallToFolder(int kind)
{
    std::string base = zrv::platform::KnownFolderPath(CSIDL_APPDATA, false);
    if (base.empty())
        base = zrv::platform::KnownFolderPath(CSIDL_PERSONAL, false);
    const std::u16string appData = WithSlash(Utf8ToUtf16(base)) + u"Scrivora/";
    if (kind == 3)
        return appData;
    if (fs::is_directory(Utf16ToUtf8(appData))) {
        TSysData data(appData + DataFile);
        data.Load();
        const std::string stored = data.Read(sdUserFolder);
        if (!stored.empty())
            return WithSlash(Utf8ToUtf16(stored));
    }
    return DefaultUserFolder();
}

// A relative text is taken from the volume's root: with "/media/stick", "Apps/" becomes
// "/media/stick/Apps". An empty text ends up as the root itself, and a bare root or program files
// folder gets a subfolder, here "/media/stick/Scrivora", so that the files do not lie loose among
// others.
std::u16string NormalizeInstallDestination(const std::u16string& text, const std::u16string& volumeRoot)
{
    std::u16string d = Trim(text);
    if (d.empty() || d[0] != u'/')
        d = WithSlash(volumeRoot.empty() ? u"/" : volumeRoot) + d;
    while (d.size() > 1 && d.back() == u'/')
        d.pop_back();
    const std::u16string programs = Utf8ToUtf16(GetSpecialFolder(csidlProgramFiles));
    if (d == u"/" || d == RemoveTrailingBackslash(volumeRoot) || d == RemoveTrailingBackslash(programs))
        d = (d == u"/" ? u"" : d) + u"/Scrivora";
    return d;
}

bool InstallDestinationAllowed(uint8_t target, const std::u16string& destination)
{
    if (target != itPortableTarget)
        return true;
    // Nor into the folder it copies from.
    return !IsInsideProgramFiles(destination) && !IsInside(destination, GetProgramFolder(pfUserFolder));
}

// Adds one entry to both lists, which must stay equally long. A target ending in a slash is a
// folder and receives the source's file name: "/a/b.txt" to "/c/" gives "/c/b.txt".
void TInstallCopyList::AddFile(const std::u16string& source, const std::u16string& target)
{
    Sources.push_back(source);
    if (!target.empty() && target.back() == u'/') {
        const size_t slash = source.rfind(u'/');
        Targets.push_back(target + source.substr(slash == std::u16string::npos ? 0 : slash + 1));
    } else {
        Targets.push_back(target);
    }
}

// Folders are entries with an empty source and a target ending in a slash, so empty ones are
// created too. Sorting puts a parent before what lies in it, whatever order the directory walk
// gives.
void TInstallCopyList::AddFolder(const std::u16string& sourceFolder, const std::u16string& targetFolder)
{
    Sources.emplace_back();
    Targets.push_back(WithSlash(targetFolder));
    const fs::path src(Utf16ToUtf8(sourceFolder));
    std::error_code ec;
    std::vector<fs::path> folders, files;
    for (fs::recursive_directory_iterator it(src, ec), end; !ec && it != end; it.increment(ec)) {
        // Links are not followed: only what lies in the tree is copied.
        if (it->is_symlink(ec))
            continue;
        if (it->is_directory(ec))
            folders.push_back(it->path());
        else if (it->is_regular_file(ec))
            files.push_back(it->path());
    }
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : folders) {
        Sources.emplace_back();
        Targets.push_back(WithSlash(targetFolder) + Utf8ToUtf16(fs::relative(f, src).string()) + u"/");
    }
    for (const fs::path& f : files)
        AddFile(Utf8ToUtf16(f.string()), WithSlash(targetFolder) + Utf8ToUtf16(fs::relative(f, src).string()));
}

// The destination must end in a slash: AddFile would otherwise take it for a file name, and the
// names appended to it would run into its last part.
TInstallCopyList BuildInstallCopyList(uint8_t target, const std::u16string& destination)
{
    TInstallCopyList list;
    const TProgramLocation& loc = ProgramLocation();
    if (target == itPortableTarget) {
        list.AddFile(loc.ProgramPath, destination);
        list.AddFolder(GetProgramFolder(pfUserFolder), destination);
        list.AddFile(GetProgramFolder(pfUserData) + DataFile, destination);
        const std::u16string settings = MakeTempFileName(u".ini");
        if (TOptionsHolder* h = GetOptionsHolder())
            h->SaveTo(LiveOptions(), settings);
        // Listed after the user folder, so the live options are copied last if that folder has a
        // file of this name as well.
        list.AddFile(settings, destination + u"Scrivora.ini");
        return list;
    }
    const std::u16string user = GetInstallToFolder(4);
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(Utf16ToUtf8(loc.ProgramFolder), ec))
        entries.push_back(e);
    std::sort(entries.begin(), entries.end());
    // The rest of the program folder goes to the user folder: "Dict/a.txt" lands in "Dict/" there.
    // The program and its data file are left out because they are added below with other targets,
    // and Install.log because FinishInstall writes one at the destination.
    for (const fs::directory_entry& e : entries) {
        const std::u16string name = Utf8ToUtf16(e.path().filename().string());
        if (e.is_symlink(ec))
            continue;
        if (e.is_directory(ec)) {
            if (name != u"Temp")
                list.AddFolder(loc.ProgramFolder + name + u"/", user + name + u"/");
        } else if (e.is_regular_file(ec) && name != ProgramFile && name != DataFile && name != u"Install.log") {
            list.AddFile(loc.ProgramFolder + name, user);
        }
    }
    list.AddFile(loc.ProgramPath, destination + ProgramFile);
    list.AddFile(loc.ProgramFolder + DataFile, GetInstallToFolder(3));
    return list;
}

bool CopyInstallFile(const std::u16string& source, const std::u16string& target, TInstallThreadStatus& status)
{
    if (!target.empty() && target.back() == u'/') {
        ForceFolders(target);
        return true;
    }
    const size_t slash = target.rfind(u'/');
    ForceFolders(target.substr(0, slash + 1));
    const std::string src = Utf16ToUtf8(source), dst = Utf16ToUtf8(target);
    // A source that does not exist ends the loop at once and counts as done. Retry runs the copy
    // again, Ignore goes on to the next entry, and Abort makes the whole run fail.
    while (::access(src.c_str(), F_OK) == 0 && !CopyOneFile(src, dst)) {
        const int answer = InstallThreadMessageBox(Format("Error writing file \"%s\".", {dst}), mkError,
                                                   mbAbort | mbRetry | mbIgnore, status);
        if (answer == mrAbort)
            return false;
        if (answer == mrIgnore)
            break;
    }
    // The program keeps its mode: the copy must run.
    struct stat st{};
    // A source of mode 0755 has the owner's execute bit and gives the copy 0755; one of 0644
    // leaves the copy's mode as it is.
    if (::stat(src.c_str(), &st) == 0 && (st.st_mode & 0100))
        ::chmod(dst.c_str(), st.st_mode & 0777);
    return true;
}

TInstallThread::TInstallThread(TInstallCopyList list, TInstallThreadStatus& status)
    : FList(std::move(list)), FStatus(status)
{
    FStatus.CopiedCount = 0;
    // Set before the thread starts, so that a state the thread sets itself is not overwritten. The
    // status record is held by reference and must outlive the thread.
    FStatus.State = dsRunning;
    FThread = std::thread([this] {
        for (size_t i = 0; i < FList.Sources.size(); ++i) {
            if (!CopyInstallFile(FList.Sources[i], FList.Targets[i], FStatus)) {
                FStatus.State = dsFailed;
                return;
            }
            // Folders and skipped files count as well, so a complete run ends at the length of the
            // list.
            ++FStatus.CopiedCount;
            while (FStatus.State == dsPaused)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // The UI stops the run by setting dsFailed, which takes effect between two entries and
            // not in the middle of a file.
            if (FStatus.State == dsFailed)
                return; // aborted by the user
        }
        FStatus.State = dsFinished;
    });
}

// Destroying a std::thread that is still joinable would end the program. Join blocks while the
// worker is paused or waits for an answer, so the UI thread must settle either before it comes
// here.
TInstallThread::~TInstallThread() { Join(); }

void TInstallThread::Join()
{
    if (FThread.joinable())
        FThread.join();
}

bool AnswerInstallQuestion(TInstallThreadStatus& s)
{
    if (s.State != dsAsking)
        return false;
    s.State = dsPaused;
    s.Answer = AskMessageBox(s.Message, s.Kind, s.Buttons);
    s.State = dsAnswered;
    return true;
}

bool FinishInstall(uint8_t target, const std::u16string& destination)
{
    const std::string d = Utf16ToUtf8(WithSlash(destination));
    const std::string exe = d + "zrv";
    if (target == itPortableTarget) {
        std::string drive = Utf16ToUtf8(DriveOf(Utf8ToUtf16(exe)));
        if (drive.empty())
            drive.push_back('/');
        AskMessageBox(Format("A portable copy of your Scrivora has been successfully installed to drive \"%s\".\r\r"
                             "To launch it, run the following executable file:\r\r%s",
                             {drive, exe}),
                      mkInformation, mbOK);
        return true;
    }
    TInstallLog log;
    log.Path = d + "Install.log";
    // Earlier entries are loaded first, so a repeated install adds to the log.
    LoadInstallLogFile(log.Path, log.Lines);
    TInstallLog* previous = SetupRun.Log;
    // The setup functions reach the log through this pointer. It refers to a local object, so the
    // previous one must be back in place before the function returns.
    SetupRun.Log = &log;
    // The launchers show the program's own icon.
    const std::string icon = d + "scrivora.svg";
    const auto svg = zrv::platform::FindResourceData("ICON", "1");
    if (!svg.empty() && WriteWholeFile(icon, svg.data(), svg.size()))
        AddToInstallLog("File Copy: " + icon);
    TInstRegistry registry;
    const TInstallKeyValues key = ReadInstallKey(registry);
    // A copy made by a user goes to the user's menus, whatever the key says.
    MakeProgramShortcuts(exe, d.substr(0, d.size() - 1), icon, key.InstallToAll && zrv::platform::SetupRunsForEveryone(),
                         true);
    AddToInstallLog("File Copy: " + exe);
    bool ok = SaveInstallLogFile(log.Path, log.Lines);
    SetupRun.Log = previous;
    TRegistryWrite w;
    w.MainDir = d;
    w.ProgramPath = exe;
    w.InstallToAll = key.InstallToAll;
    // The write stands before "&& ok" so that it runs even when saving the log failed; the options
    // below follow the same order.
    ok = WriteRegistry(registry, w) && ok;
    if (TOptionsHolder* h = GetOptionsHolder())
        ok = h->SaveTo(LiveOptions(), GetInstallToFolder(4) + u"Scrivora.ini") && ok;
    if (!ok) {
        AskMessageBox(Format("Error writing file \"%s\".", {log.Path}), mkError, mbOK);
        return false;
    }
    AskMessageBox("A non-portable copy of Scrivora has been successfully installed to your PC.\r\rTo launch it, "
                  "double-click the Scrivora shortcut on your Desktop.",
                  mkInformation, mbOK);
    return true;
}
