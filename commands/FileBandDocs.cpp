// The file band's routines over several documents: closing lists, close and
// delete, save all, zips and mail, statistics of the selected documents,
// document projects, favourites and the factory-settings restart.
#include <algorithm>
#include <array>

#include <unistd.h>

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/FileBandHooks.h"
#include "commands/FileBandInternal.h"
#include "document/Doc.h"
#include "document/Statistics.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocSave.h"
#include "foundation/CommandLine.h"
#include "foundation/Folders.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "foundation/Sounds.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/Launch.h"
#include "platform/TempFolder.h"
#include "platform/Unicode.h"
#include "platform/vcl/ModalResult.h"
#include "resources/CommandIds.h"

namespace {

TFileBandHooks& H()
{
    return FileBandHooks();
}

std::string U8(const std::u16string& s)
{
    return zrv::platform::Utf16ToUtf8(s);
}

bool SaveModified(TDoc* doc)
{
    return !doc->Modified || doc->Save() == srSaved;
}

// Saves the modified documents (and the Darido Zoda); with a project open
// its file is written too. False at the first failed or cancelled save, or
// when the project file could not be written.
bool SaveAllAndProject(bool& savedAny)
{
    savedAny = false;
    for (TDoc* doc : OpenDocumentList()) {
        const bool modified = doc->Modified;
        if (!SaveModified(doc))
            return false;
        savedAny |= modified;
    }
    if (TDoc* z = DaridoZodaDoc()) {
        const bool modified = z->Modified;
        if (!SaveModified(z))
            return false;
        savedAny |= modified;
    }
    if (!OpenProjectFileName().empty() && !H().WriteProjectFile())
        return false;
    return true;
}

} // namespace

void PlayCommandSound(int event)
{
    PlayEventSound(event);
}

std::vector<TDoc*> OpenDocumentList()
{
    return CommandHooks().OpenDocuments();
}

std::vector<TDoc*> SelectedDocumentList()
{
    return CommandHooks().SelectedDocuments();
}

TDoc* DaridoZodaDoc()
{
    return CommandHooks().DaridoZoda();
}

std::u16string OpenProjectFileName()
{
    return FileBandHooks().ProjectFileName();
}

std::u16string FileNameOnly(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string BareFileName(const std::u16string& path)
{
    std::u16string name = FileNameOnly(path);
    if (const size_t dot = name.rfind(u'.'); dot != std::u16string::npos && dot > 0)
        name.resize(dot);
    return name;
}

int CommandBox(const std::u16string& text, int kind, uint16_t buttons)
{
    return AskMessageBox(U8(text), kind, buttons);
}

void ReportNotAvailable(int32_t id)
{
    CommandBox(Format(u"The \"%s\" command is not available in this version.",
                      {GetCommandManager()->GetCommandName(id, 0)}),
               mkInformation, mbOK);
}

void ReportRunningCommandNotAvailable()
{
    ReportNotAvailable(GetCommandManager() ? GetCommandManager()->Running : 0);
}

// ---- closing ---------------------------------------------------------------------

bool CloseDocumentList(const std::vector<TDoc*>* list)
{
    std::vector<TDoc*> docs = list ? *list : OpenDocumentList();
    TDoc* kept = nullptr;
    const bool hotKey = H().RunningFromHotKey();
    if (!list && !hotKey && GetKeyState(VK_CONTROL) < 0)
        kept = GetCommandTargetDoc();
    for (TDoc* doc : docs)
        if (doc != kept && !H().CloseQuery(doc))
            return false;
    bool closed = true;
    for (auto it = docs.rbegin(); it != docs.rend(); ++it)
        if (*it != kept)
            closed = H().CloseDocument(*it) && closed;
    if (!closed)
        return false;
    PlayCommandSound(2040);
    RefreshMainUI();
    return true;
}

void CloseAndDeleteDocuments(bool selected)
{
    std::vector<TDoc*> docs = GetDeletableDocs(selected);
    if (docs.empty())
        return;
    std::sort(docs.begin(), docs.end(), [](TDoc* a, TDoc* b) {
        return LowerForCompare(a->FileName) < LowerForCompare(b->FileName);
    });
    std::u16string names;
    for (TDoc* doc : docs)
        names += (names.empty() ? u"" : u"\r") + doc->FileName;
    if (CommandBox(Format(u"Are you sure that you want to close and delete the following document(s)?\r\r%s", {names}),
                   mkConfirmation, mbYes | mbNo) != mrYes)
        return;
    std::vector<std::u16string> left;
    for (auto it = docs.rbegin(); it != docs.rend(); ++it) {
        TDoc* doc = *it;
        const std::u16string path = doc->FileName;
        if (!H().CloseDocument(doc)) {
            left.push_back(path);
            continue;
        }
        RecycleFile(path);
        if (!FileExists(path)) {
            H().RemoveRecentDocument(path);
            GetCommandManager()->StateFlags |= csfRecentChanged;
        } else {
            left.push_back(path);
        }
    }
    if (left.empty())
        return;
    std::reverse(left.begin(), left.end());
    std::u16string rest;
    for (const std::u16string& n : left)
        rest += (rest.empty() ? u"" : u"\r") + n;
    CommandBox(Format(u"Cannot delete the following document(s):\r\r%s", {rest}), mkWarning, mbOK);
}

bool SaveAllDocuments()
{
    bool savedAny = false;
    if (!SaveAllAndProject(savedAny))
        return false;
    if (savedAny)
        PlayCommandSound(2060);
    return true;
}

// ---- statistics ------------------------------------------------------------------

std::u16string SelectedDocumentsStatisticsText(const std::vector<TDoc*>& docs)
{
    TDocStatistics sum;
    std::array<int32_t, 7> formats{};
    int64_t size = 0;
    bool pages = false;
    for (TDoc* doc : docs) {
        TDocStatistics s;
        ComputeStatistics(*doc, false, s);
        sum.Words += s.Words;
        sum.Sentences += s.Sentences;
        sum.CharsNoSpaces += s.CharsNoSpaces;
        sum.CharsWithSpaces += s.CharsWithSpaces;
        sum.Paragraphs += s.Paragraphs;
        sum.Lines += s.Lines;
        sum.Footnotes += s.Footnotes;
        sum.Endnotes += s.Endnotes;
        sum.Tables += s.Tables;
        sum.Pictures += s.Pictures;
        if (doc->ViewKind == 0) {
            sum.Pages += s.Pages;
            pages = true;
        }
        const TDocFileState& state = DocFileState(doc);
        if (!doc->Flag(dfNewNeverSaved) && !state.WorkingCopy)
            size += DocumentFileSize(*doc);
        if (doc->FileFormat >= 0 && doc->FileFormat < 7)
            ++formats[size_t(doc->FileFormat)];
    }
    std::u16string format;
    int kinds = 0;
    for (int32_t count : formats)
        kinds += count > 0;
    for (size_t f = 0; f < formats.size(); ++f) {
        if (!formats[f])
            continue;
        if (kinds == 1)
            format = FormatName(int32_t(f));
        else
            format = Format(u"%s%s (%d)", {format, std::u16string(format.empty() ? u"" : u", ") + FormatName(int32_t(f)),
                                            formats[f]});
    }
    std::u16string text = Format(u"Words: %s\rSentences: %s\rChar. (without spaces): %s\rChar. (with spaces): %s\r"
                                 u"Paragraphs: %s\rLines: %s\rFootnotes: %d\rEndnotes: %d\rTables: %d\r"
                                 u"Pictures: %d\r\r\rFile size: %s\rFormat: %s",
                                 {Grouped(sum.Words), Grouped(sum.Sentences), Grouped(sum.CharsNoSpaces),
                                  Grouped(sum.CharsWithSpaces), Grouped(sum.Paragraphs), Grouped(sum.Lines),
                                  sum.Footnotes, sum.Endnotes, sum.Tables, sum.Pictures,
                                  Format(u"%s bytes", {Grouped(size)}), format});
    if (pages)
        text = Format(u"Pages: %s\r", {Grouped(sum.Pages)}) + text;
    return text;
}

// ---- zips and mail ------------------------------------------------------------------

std::u16string ZipNameForDocuments(const std::vector<TDoc*>& docs, bool forMail)
{
    if (docs.size() == 1) {
        const std::u16string name = docs[0]->FileName;
        const size_t slash = name.find_last_of(u"/\\");
        const size_t dot = name.rfind(u'.');
        const bool hasExt = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash + 1);
        return (hasExt ? name.substr(0, dot) : name) + u".zip";
    }
    return Format(forMail ? u"%d_docs.zip" : u"%d_Documents.zip", {int32_t(docs.size())});
}

std::u16string PrivateZipPath()
{
    // A fresh, exclusively created file in the program's own 0700 folder:
    // nothing else can have placed or be watching a file of that name.
    zrv::platform::TempFile f = zrv::platform::CreateUniqueTempFile("~Scr", ".zip");
    if (f.fd < 0)
        return {};
    ::close(f.fd);
    return zrv::platform::Utf8ToUtf16(f.path);
}

bool SendDocumentsZipped(const std::vector<TDoc*>& docs)
{
    if (docs.empty())
        return false;
    const std::u16string shown = FileNameOnly(ZipNameForDocuments(docs, true));
    const std::u16string path = PrivateZipPath();
    if (path.empty())
        return false;
    bool sent = false;
    if (H().SaveDocumentsAsZip(docs, path))
        sent = H().SendFilesByEmail({shown}, {path});
    zrv::platform::RemoveTempEntry(U8(FileNameOnly(path)));
    return sent;
}

// ---- projects --------------------------------------------------------------------------

void NewProject()
{
    std::u16string path = u"New project.sdpr";
    if (!H().RunProjectDialog(true, path))
        return;
    ExecuteCommand(cmCloseDocumentProject);
    if (!OpenProjectFileName().empty())
        return;
    H().CreateProject(path);
}

void OpenProject()
{
    std::u16string path;
    if (H().RunProjectDialog(false, path))
        H().OpenProject(path);
}

void SaveProject()
{
    for (TDoc* doc : OpenDocumentList())
        if (!doc->IsDaridoZoda && !SaveModified(doc))
            return;
    H().WriteProjectFile();
}

void SaveProjectAs()
{
    std::u16string path = OpenProjectFileName();
    const std::u16string old = path;
    if (!H().RunProjectDialog(true, path) || LowerForCompare(path) == LowerForCompare(old))
        return;
    H().RenameProject(path);
    ExecuteCommand(cmSaveDocumentProject);
}

void CloseProject(bool closeDocuments)
{
    const int answer =
        CommandBox(Format(u"Would you like to save the active document project \"%s\" before closing?",
                          {BareFileName(OpenProjectFileName())}),
                   mkConfirmation, mbYes | mbNo | mbCancel);
    if (answer != mrYes && answer != mrNo)
        return;
    if (answer == mrYes && !SaveAllDocuments())
        return;
    std::vector<TDoc*> docs;
    if (closeDocuments) {
        for (TDoc* doc : OpenDocumentList())
            if (!doc->IsDaridoZoda)
                docs.push_back(doc);
        // Every document still gets its own close question (a modified one
        // asks about saving); one refusal keeps the project and its documents.
        for (TDoc* doc : docs)
            if (!H().CloseQuery(doc))
                return;
    }
    H().FreeProject();
    for (auto it = docs.rbegin(); it != docs.rend(); ++it)
        H().CloseDocument(*it);
}

// ---- favourites ---------------------------------------------------------------------------

void AddToFavorites()
{
    TDoc* doc = GetCommandTargetDoc();
    if (!doc)
        return;
    std::u16string file;
    if (const std::u16string project = OpenProjectFileName(); !project.empty()) {
        const std::u16string text =
            Format(u"Would you like to add the active document project \"%s\" to your Scrivora Favorites?\r\rIf you "
                   u"click \"No\", only the active document (\"%s\") will be added to your Scrivora Favorites.",
                   {BareFileName(project), doc->FileName});
        const int answer = CommandBox(text, mkConfirmation, mbYes | mbNo | mbCancel);
        if (answer == mrYes) {
            file = project;
        } else if (answer == mrNo) {
            if (doc->IsDaridoZoda) {
                CommandBox(u"The Darido Zoda cannot be added to Favorites.", mkError, mbOK);
                return;
            }
            if (doc->Flag(dfNewNeverSaved)) {
                CommandBox(u"The active document is newly created, and doesn't have a corresponding file on a disk "
                           u"yet. It cannot be added to Favorites.",
                           mkError, mbOK);
                return;
            }
            file = doc->FileName;
        } else {
            return;
        }
    } else {
        file = doc->FileName;
    }
    TAddToFavoritesOptions options{file, u""};
    const TOptionsHolder* o = GetOptionsHolder();
    const std::u16string root = o ? o->FavoritesFolder : std::u16string();
    std::vector<std::u16string> entries;
    if (!root.empty())
        FindFilesRecursive(root, u"*", entries, true);
    const bool oneFolder = std::none_of(entries.begin(), entries.end(), [](const std::u16string& e) {
        return FolderExists(e);
    });
    if (oneFolder) {
        ExecuteCommandWithParam(200600, &options);
        return;
    }
    if (H().RunAddToFavoritesDialog(options.SubFolder))
        ExecuteCommandWithParam(200600, &options);
}

bool AddFavoriteLink(const TAddToFavoritesOptions& options)
{
    const TOptionsHolder* o = GetOptionsHolder();
    if (!o || o->FavoritesFolder.empty())
        return false;
    std::u16string folder = AddTrailingBackslash(o->FavoritesFolder + u"/" + options.SubFolder);
    ForceFolders(folder);
    const std::u16string link = folder + FileNameOnly(options.FileName) + u".desktop";
    const std::u16string stored = EncodeStoredPath(options.FileName);
    const size_t slash = options.FileName.find_last_of(u"/\\");
    const std::u16string workingFolder = slash == std::u16string::npos ? u"" : options.FileName.substr(0, slash);
    const bool made = CreateShellLink(link, options.FileName, &stored, nullptr, workingFolder);
    GetCommandManager()->StateFlags |= csfFavoritesChanged;
    RefreshMainUI();
    return made;
}

// ---- factory settings ------------------------------------------------------------------------

std::vector<std::u16string> FactorySettingsArguments(const std::u16string& settingsFile)
{
    return {u"-" + zrv::platform::Utf8ToUtf16(SwitchNames[swDLS]), u"-" + zrv::platform::Utf8ToUtf16(SwitchNames[swSFN]),
            settingsFile};
}

void FactorySettings()
{
    if (H().RunFactorySettingsDialog() != mrYes)
        return;
    TProgramState& state = ProgramState();
    state.PendingExitProgram = state.ProgramPath;
    state.PendingExitArguments = FactorySettingsArguments(SwitchValue(swSFN, "Scrivora.ini"));
    state.PendingExitParameters.clear();
    H().CloseMainWindow();
}

void StartPendingExitProgram()
{
    TProgramState& state = ProgramState();
    if (state.PendingExitProgram.empty())
        return;
    std::vector<std::string> argv{U8(state.PendingExitProgram)};
    if (!state.PendingExitArguments.empty()) {
        for (const std::u16string& a : state.PendingExitArguments)
            argv.push_back(U8(a));
    } else {
        for (std::string& a : zrv::platform::SplitCommandLine(U8(state.PendingExitParameters)))
            argv.push_back(std::move(a));
    }
    zrv::platform::LaunchDetached(argv);
}
