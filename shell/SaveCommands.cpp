/*
 * Connects the shell to the saving code of the document layer through hook tables. InstallSaving
 * fills the hooks and then runs the installers of safe copies, main messages, projects and
 * merging. When a save needs a name, the dialog hook fills in the request it was handed, and the
 * name hook then refreshes what shows that name. The plain save and the emergency save both reduce
 * the document's result to a bool that is true only for srSaved.
 */
#include "shell/SaveCommands.h"

#include "document/Doc.h"
#include "document/Selection.h"
#include "editing/Paste.h"
#include "foundation/Folders.h"
#include "foundation/Memory.h"
#include "formats/native/Backup.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocSave.h"
#include "foundation/CommonDialogs.h"
#include "foundation/Program.h"
#include "platform/Unicode.h"
#include "services/find_clip/ClippyBank.h"
#include "services/find_clip/FileDialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/DocDisp.h"
#include "shell/DocDispFileTypes.h"
#include "shell/DocForm.h"
#include "shell/Main.h"
#include "shell/MainMessages.h"
#include "shell/MergeDocuments.h"
#include "shell/Projects.h"
#include "shell/SafeCopies.h"
#include "shell/ShellHooks.h"
#include "shell/MainUI.h"

namespace {

bool RunSaveDialog(TDoc*, TSaveDialogRequest& r)
{
    TExSaveDialog dialog(nullptr);
    // The move option sits in the folder row, unchecked, when offered.
    dialog.ExtraCheck = r.OfferMove ? 1 : 0;
    dialog.FilterFormat = SaveFilterIndexToFormat;
    dialog.Title = r.Title;
    dialog.Filter = zrv::platform::Utf16ToUtf8(BuildSaveFilter());
    dialog.FilterIndex = FormatToSaveFilterIndex(r.Format);
    dialog.FileName = r.FileName;
    dialog.DialogKind = dkDocuments;
    dialog.Options = ofHideReadOnly | ofOverwritePrompt | ofPathMustExist;
    // Cancelling returns before anything is written back, so the caller's request keeps its name,
    // format and move setting.
    if (!dialog.Execute())
        return false;
    r.FileName = dialog.FileName;
    r.Format = SaveFilterIndexToFormat(dialog.FilterIndex);
    // A name typed without extension takes the chosen format's.
    if (ExtensionOf(FileNameOf(r.FileName)).empty())
        r.FileName += DocFormats[r.Format].Extension;
    // A move is reported only when the caller offered it, whatever the dialog's check value holds.
    r.Move = r.OfferMove && dialog.ExtraCheck != 0;
    return true;
}

void NameChanged(TDoc* doc)
{
    // A document without a form has no caption or icon to refresh, but the main UI is still
    // invalidated.
    if (TDocForm* f = FormOf(doc)) {
        UpdateDocCaptions(doc);
        f->UpdateWindowIcon();
    }
    InvalidateMainUI();
}

}

bool SaveDocumentCommand(TDoc* doc)
{
    // A null document counts as not saved, like any result other than srSaved.
    return doc && doc->Save() == srSaved;
}

void InstallSaving()
{
    DocIOHooks.RunSaveDialog = RunSaveDialog;
    DocIOHooks.NameChanged = NameChanged;
    DocIOHooks.CopySelectionToScratch = [](TDoc* doc) -> TDoc* { return TClippyBank(doc).ReleaseDoc(); };
    ShellUnitHooks().SaveDocument = SaveDocumentCommand;
    // The emergency save proposes a name of its own beside the document.
    ShellUnitHooks().SaveDocumentAs = [](TDoc* doc, const std::u16string& proposed) {
        // Folder and proposed name are joined without a separator, so FolderOfPath has to return
        // its trailing one.
        return doc->SaveAs(FolderOfPath(doc->FileName) + proposed, true) == srSaved;
    };
    InstallSafeCopies();
    InstallMainMessages();
    InstallProjects();
    InstallMergeDocuments();
    // Shut-down with automatic removal on purges old backups only.
    ProgramHooks().PurgeBackups = [] { BackupDocumentFile(nullptr, std::u16string(), bfPurgeOnly); };
}
