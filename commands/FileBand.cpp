#include "commands/FileBandHooks.h"

#include "services/find_clip/Clipboard.h"
#include "commands/FileBandInternal.h"

#include <algorithm>
#include <map>

#include <unistd.h>

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/BandHooks.h"
#include "commands/MouseTools.h"
#include "document/Doc.h"
#include "document/Statistics.h"
#include "document/Undo.h"
#include "editing/HeaderFooter.h"
#include "formats/native/Backup.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocSave.h"
#include "foundation/CommandLine.h"
#include "foundation/Folders.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "layout/ViewState.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/Unicode.h"
#include "platform/vcl/ModalResult.h"
#include "resources/CommandIds.h"
#include "services/app/DocPrint.h"

TFileBandHooks& FileBandHooks()
{
    static TFileBandHooks hooks;
    return hooks;
}

namespace {

std::map<int32_t, TCommandRoutine>& Dialogs()
{
    static std::map<int32_t, TCommandRoutine> dialogs;
    return dialogs;
}

TFileBandHooks& H()
{
    return FileBandHooks();
}

bool ProjectIsOpen()
{
    return !OpenProjectFileName().empty();
}

void NewDocumentOfFormat(int32_t format)
{
    if (H().NewDocument(std::u16string(), format, false))
        PlayCommandSound(2000);
}

void NewFromTemplate(bool openTemplateItself)
{
    std::u16string path;
    if (!H().ChooseDocTemplate(path))
        return;
    if (openTemplateItself) {
        if (H().OpenDocument(path, 7, 4))
            PlayCommandSound(2020);
    } else if (H().NewDocument(path, 7, true)) {
        PlayCommandSound(2000);
    }
}

void OpenDocumentsDialog()
{
    if (!H().CheckDocumentLimit())
        return;
    std::vector<std::u16string> files;
    int32_t filterIndex = 1;
    bool readOnly = true;
    if (!H().RunOpenDialog(files, filterIndex, readOnly))
        return;
    if (readOnly)
        H().SetOpenReadOnly(true);
    for (const std::u16string& file : files) {
        if (!H().CheckDocumentLimit())
            break;
        if (H().OpenDocument(file, filterIndex - 1, 0))
            PlayCommandSound(2020);
    }
    H().SetOpenReadOnly(false);
}

bool CloseDoc(TDoc* doc)
{
    if (!H().CloseQuery(doc))
        return false;
    return H().CloseDocument(doc);
}

// After a document was closed: an open project with no documents left may
// be closed too.
void ProjectStep()
{
    if (!ProjectIsOpen() || !OpenDocumentList().empty())
        return;
    if (CommandBox(Format(u"Would you like to close the active document project \"%s\"?",
                          {BareFileName(OpenProjectFileName())}),
                   mkConfirmation, mbYes | mbNo) == mrYes)
        ExecuteCommand(cmCloseDocumentProject);
}

void ToggleReadOnly(TDoc& doc)
{
    doc.ReadOnly = !doc.ReadOnly;
    doc.ApplyReadOnlyState();
    H().UpdateDocCaptions();
    H().RepaintDocumentBar();
}

void SaveWith(uint8_t (TDoc::*save)(), TDoc& doc)
{
    if ((doc.*save)() == srSaved)
        PlayCommandSound(2060);
}

void SaveDocumentsAsZip(const std::vector<TDoc*>& docs)
{
    if (docs.empty())
        return;
    std::u16string path = ZipNameForDocuments(docs, false);
    if (H().RunSaveZipDialog(path))
        H().SaveDocumentsAsZip(docs, path);
}

void SaveToBackups(TDoc& doc)
{
    if (doc.Modified) {
        const std::u16string temp = MakeTempFileNameOfKind(tfkTmp);
        DocFileState(&doc).WritingBackup = true;
        const bool written = doc.SaveCopyToFile(temp, 0) == srSaved;
        DocFileState(&doc).WritingBackup = false;
        if (written)
            BackupDocumentFile(&doc, temp, bfIgnoreInterval | bfMove | bfEvenWhenOff);
        ::unlink(zrv::platform::Utf16ToUtf8(temp).c_str());
    } else {
        BackupDocumentFile(&doc, std::u16string(), bfIgnoreInterval | bfEvenWhenOff);
    }
}

void TogglePreview(TDoc& doc)
{
    const bool inPreview = doc.View && ViewOf(doc).PrintPreview;
    if (!inPreview && IsEditingHeaderFooter(doc))
        ExecuteCommand(cmHeaderFooter);
    SetPrintPreview(doc, !inPreview);
    PlayCommandSound(2100);
}

void ClearRecentList(std::unique_ptr<TFileList>& list, bool all, bool markMenu)
{
    if (!list)
        return;
    bool removed = false;
    if (all) {
        removed = !list->Items.empty();
        list->Items.clear();
    } else {
        removed = list->RemoveMissing();
    }
    if (markMenu && (removed || all))
        GetCommandManager()->StateFlags |= csfRecentChanged;
}

void SelectAllDocuments(bool select)
{
    H().SetSelectedDocuments(select ? OpenDocumentList() : std::vector<TDoc*>());
    H().RepaintDocumentBar();
}

void ToggleSelectedReadOnly()
{
    const bool makeWritable = GetCommandState(cmSelectedReadOnly) == csChecked;
    for (TDoc* doc : SelectedDocumentList()) {
        if (doc->IsDaridoZoda || bool(doc->ReadOnly) == !makeWritable)
            continue;
        doc->ReadOnly = !makeWritable;
        doc->ApplyReadOnlyState();
    }
    H().UpdateDocCaptions();
    H().RepaintDocumentBar();
}

void ShowSelectedDocumentsStatistics()
{
    const std::u16string text = SelectedDocumentsStatisticsText(SelectedDocumentList());
    PlayCommandSound(2160);
    MessageDlgInfo().Caption = "Selected Documents Statistics";
    CommandBox(text, mkNone, mbOK);
    MessageDlgInfo().Caption.clear();
}

void ResetWritingTime(bool all)
{
    TOptionsHolder* options = GetOptionsHolder();
    if (all) {
        for (TDoc* doc : OpenDocumentList())
            H().ResetWritingTime(*doc);
        if (TDoc* z = DaridoZodaDoc())
            H().ResetWritingTime(*z);
        if (options)
            options->WritingData.clear();
        return;
    }
    TDoc* doc = GetCommandTargetDoc();
    if (!doc)
        return;
    H().ResetWritingTime(*doc);
    if (options)
        std::erase_if(options->WritingData, [&](const TWritingDataEntry& e) {
            return LowerForCompare(e.Path) == LowerForCompare(doc->FileName);
        });
}

} // namespace

void RegisterCommandRoutine(int32_t id, TCommandRoutine dialog)
{
    if (dialog)
        Dialogs()[id] = dialog;
    else
        Dialogs().erase(id);
}

bool RunCommandRoutine(int32_t id)
{
    auto it = Dialogs().find(id);
    if (it == Dialogs().end()) {
        ReportNotAvailable(id);
        return false;
    }
    it->second(id);
    return true;
}

void ExecuteFileCommand(int32_t id)
{
    TDoc* doc = GetCommandTargetDoc();
    bool invalidate = true;
    if (id >= 1000 && id <= 1099) {
        NewDocumentOfFormat(id - cmNewRtfDocument);
    } else if (id >= cmMouseToolOff && id <= cmFormatPicker) {
        ToggleMouseTool(id);
        invalidate = false;
    } else {
        switch (id) {
        case cmNewDocument: {
            if (H().AlwaysShowTemplates())
                NewFromTemplate(false);
            else
                NewDocumentOfFormat(H().DefaultFormat());
            break;
        }
        case cmNewFromTemplate: NewFromTemplate(false); break;
        case cmOpenDocument: OpenDocumentsDialog(); break;
        case cmReadOnlyDocument:
            if (doc)
                ToggleReadOnly(*doc);
            break;
        case cmViewBackups: {
            const std::u16string folder = BackupFolder();
            ForceFolders(folder);
            ShellOpen(folder);
            break;
        }
        case cmOpenContainingFolder:
            if (doc)
                OpenFolderAndSelect(doc->FileName);
            break;
        case cmDocumentTemplates: NewFromTemplate(true); break;
        case cmCloseActiveDocument:
            if (!doc || !CloseDoc(doc)) {
                invalidate = false;
                break;
            }
            PlayCommandSound(2040);
            ProjectStep();
            break;
        case cmCloseAllDocuments:
            if (CloseDocumentList(nullptr))
                ProjectStep();
            break;
        case cmCloseSelected: {
            const std::vector<TDoc*> selected = SelectedDocumentList();
            if (CloseDocumentList(&selected))
                ProjectStep();
            break;
        }
        case cmCloseAndDeleteActiveDocument: CloseAndDeleteDocuments(false); break;
        case cmCloseDeleteSelected: CloseAndDeleteDocuments(true); break;
        case cmSaveDocument:
            if (doc)
                SaveWith(&TDoc::Save, *doc);
            break;
        case cmSaveDocumentAs:
            if (doc && doc->SaveAs(doc->FileName, true) == srSaved)
                PlayCommandSound(2060);
            break;
        case cmSaveCopyAs:
            if (doc)
                SaveWith(&TDoc::SaveCopyAs, *doc);
            break;
        case cmSaveDocumentAsTemplate:
            if (doc)
                SaveWith(&TDoc::SaveAsTemplate, *doc);
            break;
        case cmSaveDocumentAsZip:
            if (doc)
                SaveDocumentsAsZip({doc});
            break;
        case cmSaveAllDocuments: SaveAllDocuments(); break;
        case cmSaveAllDocumentsAsZip: SaveDocumentsAsZip(OpenDocumentList()); break;
        case cmSaveSelectedAsZip: SaveDocumentsAsZip(SelectedDocumentList()); break;
        case cmSaveToBackups:
            if (doc)
                SaveToBackups(*doc);
            break;
        case cmPrintDocument:
            if (doc) {
                PlayCommandSound(2080);
                PrintDocument(*doc);
            }
            break;
        case cmPrintPreview:
        case cmClosePrintPreview:
            if (doc)
                TogglePreview(*doc);
            break;
        case cmSendDocumentByEmail:
        case cmSendAllDocumentsByEmail:
        case cmEmailSelected: {
            PlayCommandSound(2120);
            const std::vector<TDoc*> docs = id == cmSendDocumentByEmail       ? std::vector<TDoc*>{doc}
                                            : id == cmSendAllDocumentsByEmail ? OpenDocumentList()
                                                                              : SelectedDocumentList();
            H().SendDocumentsByEmail(docs);
            break;
        }
        case cmSendDocumentByEmailZipped:
        case cmSendAllDocumentsByEmailZipped:
        case cmEmailSelectedZipped: {
            PlayCommandSound(2120);
            SendDocumentsZipped(id == cmSendDocumentByEmailZipped        ? std::vector<TDoc*>{doc}
                                : id == cmSendAllDocumentsByEmailZipped ? OpenDocumentList()
                                                                        : SelectedDocumentList());
            break;
        }
        case cmRemoveObsoleteRecent: case cmRemoveAllRecent:
            ClearRecentList(GetOptionsHolder()->RecentDocs, id == cmRemoveAllRecent, true); break;
        case cmRemoveObsoleteInserted: case cmRemoveAllInserted:
            ClearRecentList(GetOptionsHolder()->InsertDocs, id == cmRemoveAllInserted, false); break;
        case cmRemoveObsoletePictures: case cmRemoveAllPictures:
            ClearRecentList(GetOptionsHolder()->InsertPics, id == cmRemoveAllPictures, false); break;
        case cmRemoveObsoleteFolders: case cmRemoveAllFolders:
            ClearRecentList(GetOptionsHolder()->DocPaths, id == cmRemoveAllFolders, false); break;
        case cmClearClipboardHistory:
            if (TClipboardManager* m = GetClipboardManager())
                m->ClearHistory();
            RefreshMainUI();
            break;
        case cmExit:
            H().CloseMainWindow();
            break;
        case cmWordCount:
            if (doc)
                ShowStatistics(*doc);
            break;
        case cmDocumentProperties:
            if (doc)
                EditDocumentProperties(*doc);
            break;
        case cmPageSettings:
            if (doc)
                EditPageSettings(*doc);
            break;
        case cmChangePageOrientation:
            if (doc)
                TogglePageOrientation(*doc);
            break;
        case cmFactorySettings: FactorySettings(); break;
        case cmMoreSpellcheckOptions: RunCommandRoutine(id); break;
        case cmInstallPortable:
            // No elevation token exists here, so a portable copy never needs a
            // restart first: the install dialog (application services) runs.
            RunCommandRoutine(id);
            break;
        case cmAddToFavorites: AddToFavorites(); break;
        case cmNewDocumentProject: NewProject(); break;
        case cmOpenDocumentProject: OpenProject(); break;
        case cmSaveDocumentProject: SaveProject(); break;
        case cmSaveDocumentProjectAs: SaveProjectAs(); break;
        case cmCloseDocumentProject:
        case cmCloseProjectKeepDocuments: CloseProject(id == cmCloseDocumentProject); break;
        case cmResetWritingTime:
        case cmResetAllWritingTimes: ResetWritingTime(id == cmResetAllWritingTimes); break;
        case cmSelectAllDocuments:
        case cmDeselectAllDocuments: SelectAllDocuments(id == cmSelectAllDocuments); break;
        case cmCombineSelected: RunCommandRoutine(id); break;
        case cmWordCountSelected: ShowSelectedDocumentsStatistics(); break;
        case cmSaveSelectedAsProject: RunCommandRoutine(id); break;
        case cmSelectedReadOnly: ToggleSelectedReadOnly(); break;
        default:
            // Dialogs of other units (options, printing, export, envelopes,
            // favourites, templates, personalization, the tool band).
            RunCommandRoutine(id);
            break;
        }
    }
    if (invalidate)
        RefreshMainUI();
}
