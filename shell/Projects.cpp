/*
 * Turns the open documents into a text list of paths and back, and switches the program from one
 * such list to another. EncodeProject and DecodeProject work on bytes in memory, while TDocProject
 * and WriteProjectBytes do the disk work. OpenProject joins them in a fixed order: read and
 * decode, ask about closing, write the old project, close its documents, open the listed ones. The
 * open project belongs to the dispatcher's Project pointer, so without a dispatcher there is none.
 */
#include "shell/Projects.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "commands/FileBandHooks.h"
#include "document/Doc.h"
#include "formats/native/DocIO.h"
#include "foundation/Folders.h"
#include "foundation/MsgIntf.h"
#include "foundation/Program.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "layout/ViewState.h"
#include "platform/Unicode.h"
#include "shell/DocDisp.h"
#include "shell/DocDispFileTypes.h"
#include "shell/DocForm.h"
#include "shell/Main.h"
#include "shell/SaveCommands.h"
#include "platform/FileIO.h"
#include "resources/CommandIds.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

// The dispatcher's open project (none without a dispatcher); the
// dispatcher is made where one is set.
TDocProject* DispatcherProject()
{
    TDocDispatcher* d = GetDocDispatcher();
    return d ? d->Project.get() : nullptr;
}
std::unique_ptr<TDocProject>& DispatcherProjectToSet() { return CreateDocDispatcher()->Project; }

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Tabs and zero bytes count as invalid too. The bytes of non-ASCII characters in UTF-8 are all
// 0x80 or above, so they pass.
bool InvalidByte(unsigned char c) { return c < 0x20 && c != 0x0A && c != 0x0D; }

// Through a new file renamed into place, as every save; Retry tries again.
bool WriteProjectBytes(const std::u16string& path, const std::string& bytes)
{
    while (!SaveAnsiTextToFile(path, bytes))
        if (AskFileAccessError(path, 0) != mrRetry)
            return false;
    return true;
}

}

bool IsProjectFileName(const std::u16string& path) { return SameExtension(ExtensionOf(path), u".sdpr"); }

std::string EncodeProject(const std::vector<TProjectLine>& lines)
{
    std::u16string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The break goes between lines and not after the last one, because DecodeProject would
        // count a closing break as one more, empty line.
        if (i > 0)
            text += u"\r\n";
        if (lines[i].Active)
            text += u"*";
        text += EncodeStoredPath(lines[i].Path);
        if (lines[i].ReadOnly)
            text += u"!r";
    }
    // Without the mark DecodeProject takes its ANSI branch, which gives the same text only for
    // ASCII. One character beyond 0x7F is therefore enough to need the mark.
    bool ascii = true;
    for (char16_t c : text)
        ascii = ascii && c < 0x80;
    const std::string utf8 = Utf16ToUtf8(text);
    return ascii ? utf8 : std::string(kBom) + utf8;
}

bool DecodeProject(const std::string& bytes, const std::u16string& projectPath, std::vector<TProjectLine>& lines)
{
    // Cleared before the byte check, so a refused file leaves no lines behind.
    lines.clear();
    for (unsigned char c : bytes)
        if (InvalidByte(c))
            return false;
    const std::u16string text = bytes.size() > 2 && bytes.compare(0, 3, kBom) == 0 ? Utf8ToUtf16(bytes.substr(3))
                                                                                   : AnsiToWide(bytes);
    const std::u16string folder = FolderOfPath(projectPath);
    size_t p = 0;
    // The test is <= so that text ending in a line break still gives its last, empty line. With
    // "a\r\nb" (4 characters) p goes 0, 3, 5 and the loop ends after two lines.
    while (p <= text.size() && lines.size() < MaxProjectLines) {
        size_t end = text.find_first_of(u"\r\n", p);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string line = text.substr(p, end - p);
        // CR LF counts as one break; a lone CR or a lone LF also ends a line.
        p = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
        TProjectLine l;
        // The marks come off before the path is decoded, as EncodeProject puts them around the
        // stored form. A line of just "*!r" sets both flags and ends up empty.
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, u"!r") == 0) {
            l.ReadOnly = true;
            line.resize(line.size() - 2);
        }
        if (!line.empty() && line[0] == u'*') {
            l.Active = true;
            line.erase(0, 1);
        }
        if (line.empty()) {
            lines.push_back(l); // counts as a line, names no document
            continue;
        }
        l.Path = DecodeStoredPath(line);
        // The parts are joined without a separator, so this relies on FolderOfPath keeping its
        // closing slash.
        if (l.Path.find(u'/') == std::u16string::npos)
            l.Path = folder + l.Path;
        lines.push_back(std::move(l));
    }
    return true;
}

bool TDocProject::ReadFile(const std::u16string& path, std::string& bytes)
{
    // Set before the file is opened, so the object names this path even when reading fails.
    Path = path;
    bytes.clear();
    // O_NONBLOCK keeps the call from waiting if the path names a pipe that nobody writes to.
    const int fd = ::open(Utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        AskMessageBox(FormatMessage1("Cannot open file \"%s\".", path), mkError, mbOK);
        return false;
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        // The size test sees only what earlier blocks brought. Sixteen full blocks make exactly
        // 1,048,576 bytes, which is not over the limit, so a seventeenth is still kept and only
        // data after that fails.
        const int64_t n = ReadUpTo(fd, buf, sizeof buf);
        if (n == 0)
            break;
        // A project lists at most 100 paths: anything far larger is not one.
        if (n < 0 || bytes.size() > (1u << 20)) {
            ok = false;
            break;
        }
        bytes.append(buf, size_t(n));
    }
    ::close(fd);
    if (!ok)
        AskMessageBox(FormatMessage1("Error reading file \"%s\".", path), mkError, mbOK);
    return ok;
}

bool TDocProject::WriteFile(const std::u16string& path)
{
    // Built from the documents open now, not from the lines once read: a listed document closed
    // since then drops out of the file at the next write.
    const std::string wanted = EncodeProject(OpenDocumentLines());
    std::string existing;
    if (FileExists(path)) {
        const int fd = ::open(Utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            char buf[65536];
            int64_t n;
            // Once more bytes than wanted have been read the contents must differ, so a larger
            // file is not read to its end.
            while ((n = ReadUpTo(fd, buf, sizeof buf)) > 0 && existing.size() <= wanted.size())
                existing.append(buf, size_t(n));
            ::close(fd);
        }
        if (existing == wanted)
            return true;
    }
    return WriteProjectBytes(path, wanted);
}

std::vector<TProjectLine> OpenDocumentLines()
{
    std::vector<TProjectLine> lines;
    TDocDispatcher* d = GetDocDispatcher();
    if (!d)
        return lines;
    // If the active document is one of those left out, no line carries the active mark, and
    // OpenProject then has no document to bring to the front.
    for (TDoc* doc : d->OpenDocs) {
        if (doc->IsDaridoZoda || doc->Flag(dfNewNeverSaved) || !FileExists(doc->FileName))
            continue;
        lines.push_back({doc->FileName, doc == GetActiveDoc(), doc->ReadOnly != 0});
    }
    return lines;
}

// Does not test dfNewNeverSaved as OpenDocumentLines does: SaveSelectedAsProject has had those
// documents saved by then, and the file test drops whatever is not on disk.
std::vector<TProjectLine> SelectedDocumentLines(const std::vector<TDoc*>& docs)
{
    std::vector<TProjectLine> lines;
    for (TDoc* doc : docs)
        if (!doc->IsDaridoZoda && FileExists(doc->FileName))
            lines.push_back({doc->FileName, doc == GetActiveDoc(), false});
    return lines;
}

bool SaveSelectedAsProject()
{
    TDocDispatcher* d = GetDocDispatcher();
    TFileBandHooks& f = FileBandHooks();
    // Both the name proposed in the dialog and the place where its answer comes back.
    std::u16string path = u"New project.sdpr";
    if (!d || !f.RunProjectDialog || !f.RunProjectDialog(true, path))
        return false;
    // A copy, so the list stays the same while the save commands run.
    const std::vector<TDoc*> docs = d->SelectedDocs;
    // Saving comes before the lines are built, because they need the final file names. A save that
    // fails or is cancelled ends the call with no project file written; documents saved before it
    // stay saved.
    for (TDoc* doc : docs)
        if (!doc->IsDaridoZoda && doc->Flag(dfNewNeverSaved) && !SaveDocumentCommand(doc))
            return false;
    // The open project, if any, stays open and unchanged.
    return WriteProjectBytes(ExpandDocPath(path), EncodeProject(SelectedDocumentLines(docs)));
}

TDocProject* CurrentProject() { return DispatcherProject(); }

// Drops the project without writing its file and leaves the documents open. Where the list must be
// kept, WriteCurrentProject has to run first.
void CloseCurrentProject()
{
    if (TDocDispatcher* d = GetDocDispatcher())
        d->Project.reset();
    InvalidateMainUI();
}

bool WriteCurrentProject()
{
    // Having no project counts as success, so it does not hold up the program's close.
    TDocProject* project = DispatcherProject();
    return !project || project->WriteFile(project->Path);
}

bool OpenProject(const std::u16string& pathIn)
{
    TDocDispatcher* d = GetDocDispatcher();
    const std::u16string path = ExpandDocPath(pathIn);
    // Refused while another project is loading, during start-up once a project or document is
    // open, and when this very project is already open.
    if (!d || (ShellStateFlags() & ssLoadingProject) ||
        ((ShellStateFlags() & ssStartupOpening) && (d->Project || !d->OpenDocs.empty())) ||
        (d->Project && SamePath(d->Project->Path, path)))
        return false;
    // Read and decoded into locals first, so an unreadable or invalid file leaves the open project
    // and its documents untouched.
    auto project = std::make_unique<TDocProject>(path);
    std::string bytes;
    std::vector<TProjectLine> lines;
    if (!project->ReadFile(path, bytes) || !DecodeProject(bytes, path, lines))
        return false;
    // Every document is asked before the first one is closed, so one refusal leaves them all open.
    for (TDoc* doc : std::vector<TDoc*>(d->OpenDocs)) {
        if (doc->IsDaridoZoda)
            continue;
        bool can = true;
        if (TDocForm* f = FormOf(doc))
            f->FormCloseQuery(f, can);
        if (!can)
            return false;
    }
    if (d->Project) {
        // Must come before the documents close, since WriteFile lists the open ones and would
        // otherwise store an empty project.
        if (!d->Project->WriteFile(d->Project->Path))
            return false;
        d->Project.reset();
        UpdateMainUINow();
    }
    // Closing changes OpenDocs, hence the loop over a copy, from the last document to the first.
    for (TDoc* doc : std::vector<TDoc*>(d->OpenDocs.rbegin(), d->OpenDocs.rend()))
        if (!doc->IsDaridoZoda)
            d->CloseDocument(doc, true);
    d->Project = std::move(project);
    // Stays set until all files are opened; meanwhile a nested call of OpenProject returns false
    // at the top.
    ShellStateFlagsToChange() |= ssLoadingProject;

    // Moved together with its documents: every path goes to the project's folder.
    const std::u16string folder = FolderOfPath(path);
    int named = 0, missing = 0, found = 0;
    for (const TProjectLine& l : lines) {
        if (l.Path.empty())
            continue;
        ++named;
        if (!FileExists(l.Path))
            ++missing;
        if (FileExists(folder + FileNameOf(l.Path)))
            ++found;
    }
    // All or nothing: with three named documents, one missing and all three names found in the
    // folder, all three open from there. If only two are found, or none is missing, the stored
    // paths are used.
    const bool relocate = missing > 0 && found == named;
    std::u16string toActivate;
    for (const TProjectLine& l : lines) {
        if (l.Path.empty())
            continue;
        const std::u16string p = relocate ? folder + FileNameOf(l.Path) : l.Path;
        // Kept to be put back after each file, so the read-only state of one line does not spread
        // to the next document.
        const uint16_t programFlags = ProgramState().StateFlags;
        if (l.ReadOnly) {
            ShellStateFlagsToChange() |= ssNextOpenReadOnly;
            ProgramState().StateFlags |= psReadOnly;
        }
        // A document that fails to open is skipped; the rest still open and the flags below are
        // still reset.
        try {
            d->OpenFile(p);
        } catch (...) {
        }
        ProgramState().StateFlags = programFlags;
        ShellStateFlagsToChange() &= uint16_t(~ssNextOpenReadOnly);
        // Takes the path really opened, which may be the relocated one. If several lines are
        // marked, the last wins.
        if (l.Active)
            toActivate = p;
    }
    ShellStateFlagsToChange() &= uint16_t(~ssLoadingProject);
    // When start-up opened none of the documents, the project is dropped again and the call fails.
    // Outside start-up the project stays open even with no document.
    if (TDoc* doc = toActivate.empty() ? nullptr : FindOpenDoc(toActivate, true))
        ActivateDocument(*doc);
    else if ((ShellStateFlags() & ssStartupOpening) && d->OpenDocs.empty()) {
        d->Project.reset();
        return false;
    }
    InvalidateMainUI();
    return true;
}

void InstallProjects()
{
    TFileBandHooks& f = FileBandHooks();
    f.ProjectFileName = [] {
        const TDocProject* project = DispatcherProject();
        return project ? project->Path : std::u16string();
    };
    f.WriteProjectFile = WriteCurrentProject;
    f.FreeProject = CloseCurrentProject;
    // Makes only the object in memory, replacing any project already open; the file is not written
    // here.
    f.CreateProject = [](const std::u16string& path) {
        DispatcherProjectToSet() = std::make_unique<TDocProject>(ExpandDocPath(path));
        InvalidateMainUI();
        return true;
    };
    // Changes only where the next write goes; a file under the old name is neither moved nor
    // deleted.
    f.RenameProject = [](const std::u16string& path) {
        if (TDocProject* project = DispatcherProject())
            project->Path = ExpandDocPath(path);
        InvalidateMainUI();
    };
    f.OpenProject = [](const std::u16string& path) { return OpenProject(path); };
    RegisterCommandRoutine(cmSaveSelectedAsProject, [](int32_t) { SaveSelectedAsProject(); });
}
