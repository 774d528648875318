// The shell's answers to the command layer: which documents exist, which
// one is active, the dispatcher's file operations, the main window's file
// dialogs, its clock and interface refresh.
#include "shell/ShellInstall.h"

#include <memory>

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/FileBandHooks.h"
#include "document/Doc.h"
#include "editing/Paste.h"
#include "formats/native/DocIO.h"
#include "foundation/CommonDialogs.h"
#include "foundation/Options.h"
#include "platform/Unicode.h"
#include "resources/CommandIds.h"
#include "services/find_clip/BatchConversion.h"
#include "services/find_clip/Favorites.h"
#include "services/find_clip/FileDialogs.h"
#include "shell/StatusBar.h"
#include "shell/DocDisp.h"
#include "shell/DocDispFileTypes.h"
#include "shell/DocForm.h"
#include "shell/Main.h"
#include "shell/ShellHooks.h"
#include "shell/MainUI.h"

namespace {

std::string U8(const std::u16string& s)
{
    return zrv::platform::Utf16ToUtf8(s);
}

bool RunOpenDocumentDialog(std::vector<std::u16string>& files, int32_t& filterIndex, bool& readOnly)
{
    TExOpenDialog dialog(nullptr);
    dialog.Title = "Open Document";
    dialog.Filter = U8(BuildOpenFilter());
    dialog.DialogKind = dkDocuments;
    // The read-only box of the folder row shows for opening only.
    dialog.ExtraCheck = readOnly ? 1 : 0;
    dialog.Options = ofHideReadOnly | ofAllowMultiSelect | ofPathMustExist | ofFileMustExist;
    if (!dialog.Execute())
        return false;
    files = dialog.Files.empty() ? std::vector<std::u16string>{dialog.FileName} : dialog.Files;
    filterIndex = dialog.FilterIndex;
    readOnly = dialog.ExtraCheck != 0;
    return true;
}

// "Add Documents..." of Organize Favorites borrows the open-document dialog.
bool ChooseDocumentsForFavorites(const std::u16string& title, std::vector<std::u16string>& files)
{
    TExOpenDialog dialog(nullptr);
    dialog.Title = U8(title);
    dialog.Filter = U8(BuildOpenFilter());
    dialog.DialogKind = dkDocuments;
    dialog.FileName.clear();
    dialog.Options = ofHideReadOnly | ofAllowMultiSelect | ofPathMustExist | ofFileMustExist;
    if (!dialog.Execute())
        return false;
    files = dialog.Files.empty() ? std::vector<std::u16string>{dialog.FileName} : dialog.Files;
    return true;
}

void InstallFavorites()
{
    FileBandHooks().RunAddToFavoritesDialog = [](std::u16string& subFolder) {
        if (!ChooseFavoritesFolder())
            return false;
        subFolder = LiveOptions().General ? LiveOptions().General->FavSubfolder : std::u16string();
        return true;
    };
    RegisterCommandRoutine(cmOrganizeFavorites, [](int32_t) { ShowOrganizeFavorites(); });
    FavoritesServices.ChooseDocuments = ChooseDocumentsForFavorites;
    FavoritesServices.AddLink = [](const std::u16string& file, const std::u16string& subFolder) {
        TAddToFavoritesOptions options{file, subFolder};
        ExecuteCommandWithParam(200600, &options);
    };
    FavoritesServices.Changed = [] {
        GetCommandManager()->StateFlags |= csfFavoritesChanged;
        InvalidateMainUI();
    };
}

bool RunSaveZipDialog(std::u16string& path)
{
    TSaveDialog dialog(nullptr);
    dialog.Title = "Save Document(s) As Zip...";
    dialog.Filter = "Zip Files (*.zip)|*.zip|";
    dialog.FileName = path;
    dialog.DialogKind = dkDocuments;
    dialog.Options = ofHideReadOnly | ofOverwritePrompt | ofPathMustExist | ofNoReadOnlyReturn;
    if (!dialog.Execute())
        return false;
    path = dialog.FileName;
    return true;
}

bool RunProjectDialog(bool save, std::u16string& path)
{
    std::unique_ptr<TOpenDialog> dialog(save ? new TSaveDialog(nullptr) : new TOpenDialog(nullptr));
    dialog->Title = save ? "Save Document Project As..." : "Open Document Project";
    dialog->Filter = "Scrivora Document Project (*.sdpr)|*.sdpr";
    dialog->FileName = path;
    dialog->DialogKind = dkProjects;
    dialog->Options = save ? ofHideReadOnly | ofOverwritePrompt | ofPathMustExist | ofNoReadOnlyReturn
                           : ofHideReadOnly | ofPathMustExist | ofFileMustExist;
    if (!dialog->Execute())
        return false;
    path = dialog->FileName;
    return true;
}

TDocDispatcher* Dispatcher()
{
    return GetDocDispatcher();
}

} // namespace

void CloseMainWindowForLaunch()
{
    if (TMainForm* main = GetMainForm2())
        main->CloseForPendingLaunch();
}

void InstallShellCommandHooks()
{
    TCommandHooks& c = CommandHooks();
    c.ActiveDoc = GetActiveDoc;
    c.OpenDocuments = [] {
        TDocDispatcher* d = Dispatcher();
        return d ? d->OpenDocs : std::vector<TDoc*>();
    };
    c.SelectedDocuments = [] {
        TDocDispatcher* d = Dispatcher();
        return d ? d->SelectedDocs : std::vector<TDoc*>();
    };
    c.NoteUserActivity = NoteUserActivity;
    c.InvalidateMainUI = InvalidateMainUI;
    c.MainWindowEnabled = [] {
        TMainForm* main = GetMainForm2();
        return !main || main->Enabled();
    };
    ShellUnitHooks().ExecuteCommand = [](int32_t id) { ExecuteCommand(id); };
    InstallFavorites();
    RegisterCommandRoutine(cmBatchConversion, [](int32_t) {
        // The loop holds the interface: the bar is painted at each file.
        RunBatchConversion([](const std::u16string& text) {
            if (text.empty())
                ClearStatusMessage();
            else
                ShowStatusMessage(text);
            if (TStatusBar* bar = GetStatusBar())
                bar->Repaint();
        });
    });
    // A picture opened as a document arrives through the paste-file operation.
    ShellUnitHooks().InsertPictureFile = [](TDoc* doc, const std::u16string& path) {
        if (!doc)
            return false;
        InsertFile(*doc, path, dfmtDetect);
        return doc->Modified != 0;
    };

    TFileBandHooks& f = FileBandHooks();
    f.NewDocument = [](const std::u16string& templateName, int32_t format, bool fromTemplate) {
        TDocDispatcher* d = Dispatcher();
        return d && d->NewDocument(templateName, format, fromTemplate);
    };
    f.DefaultFormat = [] { return FormatFromName(LiveOptions().Templates->DefDocFmt); };
    f.OpenDocument = [](const std::u16string& path, int32_t format, uint32_t flags) {
        TDocDispatcher* d = Dispatcher();
        return d && d->OpenDocument(path, format, flags);
    };
    f.CheckDocumentLimit = CheckDocumentLimit;
    f.SetOpenReadOnly = [](bool on) {
        if (on)
            ShellStateFlagsToChange() |= ssNextOpenReadOnly;
        else
            ShellStateFlagsToChange() &= uint16_t(~ssNextOpenReadOnly);
    };
    f.RunOpenDialog = RunOpenDocumentDialog;
    f.CloseQuery = [](TDoc* doc) {
        bool canClose = true;
        if (TDocForm* form = FormOf(doc))
            form->FormCloseQuery(form, canClose);
        return canClose;
    };
    f.CloseDocument = [](TDoc* doc) {
        TDocDispatcher* d = Dispatcher();
        if (d)
            d->CloseDocument(doc, true);
        return d != nullptr;
    };
    f.UpdateDocCaptions = [] { UpdateDocCaptions(nullptr); };
    f.SetSelectedDocuments = [](const std::vector<TDoc*>& docs) {
        if (TDocDispatcher* d = Dispatcher())
            d->SelectedDocs = docs;
    };
    f.SaveDocumentsAsZip = SaveDocumentsAsZip;
    f.RunSaveZipDialog = RunSaveZipDialog;
    f.SendDocumentsByEmail = SendDocumentsByEmail;
    f.SendFilesByEmail = SendFilesByEmail;
    f.RunProjectDialog = RunProjectDialog;
    f.CloseMainWindow = CloseMainWindowForLaunch;
}
