#include "services/app/BackupDialogs.h"

#include <algorithm>
#include <memory>

#include "formats/native/Backup.h"
#include "foundation/DialogWatch.h"
#include "foundation/Folders.h"
#include "foundation/MsgBox.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "foundation/Units.h"
#include "platform/Format.h"
#include "platform/Unicode.h"
#include "services/app/AppDialogHooks.h"
#include "services/app/Notif.h"
#include "services/app/OptionsDialog.h"

namespace {

constexpr int32_t kViewBackupsCommand = 122;

std::u16string FileNamePart(const std::u16string& path)
{
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

template <class F> bool RunBackupForm(F& f)
{
    return ShowDialog(f) == mrOk;
}

const char* const kRemoveAll = "Toggling this option will remove all current backup files.\rWould you like to proceed?";

} // namespace

std::vector<std::u16string> ListStampedBackups(const std::u16string& folder)
{
    std::vector<std::u16string> files, out;
    if (FolderExists(folder))
        FindFilesRecursive(folder, u"*", files, false);
    for (const std::u16string& f : files) {
        std::u16string name, stamp;
        if (SplitBackupFileName(FileNamePart(f), name, stamp))
            out.push_back(f);
    }
    return out;
}

std::vector<std::u16string> BackupDocumentNames(const std::u16string& folder)
{
    std::vector<std::u16string> names;
    for (const std::u16string& f : ListStampedBackups(folder)) {
        std::u16string name, stamp;
        SplitBackupFileName(FileNamePart(f), name, stamp);
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::u16string& n) { return LowerForCompare(n) == LowerForCompare(name); }))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(),
              [](const auto& a, const auto& b) { return LowerForCompare(a) < LowerForCompare(b); });
    return names;
}

void DeleteBackups(const std::u16string& folder, const std::vector<std::u16string>* names)
{
    for (const std::u16string& f : ListStampedBackups(folder)) {
        std::u16string name, stamp;
        SplitBackupFileName(FileNamePart(f), name, stamp);
        if (!names || std::any_of(names->begin(), names->end(), [&](const std::u16string& n) {
                return LowerForCompare(n) == LowerForCompare(name);
            }))
            RecycleFile(f);
    }
    RemoveEmptySubfolders(folder);
    ForceFolders(folder);
}

void TrimBackups(int32_t maxIndex)
{
    TLoadSaveOptions* live = LiveOptions().LoadSave;
    if (!live)
        return;
    // The purge of the backup routine, at the new limit and without removal by age.
    const TLoadSaveOptions saved = *live;
    live->BackupMaxFiles = std::clamp(maxIndex, 0, 9);
    live->Flags &= ~lsBackupAutoRemove;
    BackupDocumentFile(nullptr, std::u16string(), bfPurgeOnly);
    live->BackupMaxFiles = saved.BackupMaxFiles;
    live->Flags = saved.Flags;
}

// ---------------------------------------------------------------------------

TBackupFilesForm::TBackupFilesForm(TComponent* AOwner, const TLoadSaveOptions& options)
    : TFormatDlgForm(AOwner, u"Backup Files", 31000), Options(options)
{
    OnChkBx = NewCheck(this, u"&Back up every", 0, false);
    IntervalCmbBx = NewList(this, 0, {u"1 minute", u"2 minutes", u"5 minutes", u"10 minutes", u"15 minutes",
                                      u"20 minutes", u"30 minutes", u"45 minutes", u"1 hour", u"2 hours", u"3 hours",
                                      u"4 hours", u"5 hours", u"6 hours", u"9 hours", u"12 hours", u"24 hours"});
    FolderEdt = new TEdit(this);
    FolderEdt->SetParent(this);
    FolderEdt->SetReadOnly(true);
    ChooseFldrBtn = NewButton(this, u"Br&owse...");
    BrowseBtn = NewButton(this, u"&View Backups...");
    BrowseBtn->SetWidth(ScaleByUIFont(110));
    SubfolderChkBx = NewCheck(this, u"Each document has a &separate backup sub-folder", 0, false);
    MaxCmbBx = NewList(this, 0, {u"1", u"2", u"3", u"4", u"6", u"10", u"20", u"30", u"50", u"Max"});
    RemoveChkBx = NewCheck(this, u"Automatically &remove backup files older than", 0, false);
    DaysEdt = NewNumber(this, 0, 1, 3650, 0, u"", 1);
    DelBtn = NewButton(this, u"&Delete Backup Files...");
    DelBtn->SetWidth(ScaleByUIFont(140));
    SizeLbl = NewLabel(this, u"");
    SizeLbl->ShowAccelChar = false;

    TLayoutGrid grid(ScaleByUIFont(6));
    TLayoutGrid* every = grid.AddGrid(0, 0, 1, 3, ScaleByUIFont(6));
    every->Add(OnChkBx, 0, 0);
    every->Add(IntervalCmbBx, 0, 1, 1, 1, ScaleByUIFont(110));
    every->AddStretch(0, 2);
    grid.Add(NewLabel(this, u"Backup folder:", FolderEdt), 1, 0, 1, 3);
    grid.Add(FolderEdt, 2, 0, 1, 1, ScaleByUIFont(260));
    grid.Add(ChooseFldrBtn, 2, 1);
    grid.Add(BrowseBtn, 2, 2);
    grid.Add(SubfolderChkBx, 3, 0, 1, 3);
    TLayoutGrid* max = grid.AddGrid(4, 0, 1, 3, ScaleByUIFont(6));
    AddLabelled(*max, u"Maximum &number of backup files for a document:", MaxCmbBx, 0, 0, 1, 1, ScaleByUIFont(70));
    max->AddStretch(0, 2);
    TLayoutGrid* rem = grid.AddGrid(5, 0, 1, 3, ScaleByUIFont(6));
    rem->Add(RemoveChkBx, 0, 0);
    rem->Add(DaysEdt, 0, 1, 1, 1, ScaleByUIFont(70));
    rem->Add(NewLabel(this, u"days"), 0, 2);
    rem->AddStretch(0, 3);
    grid.Add(SizeLbl, 6, 0, 1, 2, ScaleByUIFont(300));
    grid.Add(DelBtn, 6, 2);
    PlaceContent(grid);

    // Opened from the "backups are off" notification: the user came to turn them on.
    if (OpenedFromNotification())
        Options.Flags |= lsBackupsOn;
    for (TControl* c : std::initializer_list<TControl*>{OnChkBx, SubfolderChkBx, RemoveChkBx})
        c->OnClick = [this](TObject* s) { ControlChange(s); };
    IntervalCmbBx->OnChange = [this](TObject* s) { ControlChange(s); };
    MaxCmbBx->OnChange = [this](TObject* s) { ControlChange(s); };
    DaysEdt->OnValChange = [this](TObject* s) { ControlChange(s); };
    ChooseFldrBtn->OnClick = [this](TObject*) {
        std::u16string folder = BackupFolder();
        if (BrowseForFolder(u"Choose a folder for your backups:", folder))
            ChangeFolder(folder);
    };
    BrowseBtn->OnClick = [](TObject*) { AppDialogHooks().RunCommand(kViewBackupsCommand); };
    DelBtn->OnClick = [this](TObject*) { DelBtnClick(); };
    // The size line is read again when the program becomes active.
    OnActivate = [this](TObject*) { RefreshSize(); };
    FBuilt = true;
    RefreshControls();
    RefreshSize();
}

void TBackupFilesForm::RefreshSize()
{
    const std::u16string folder = BackupFolder();
    FolderEdt->SetText(RemoveTrailingBackslash(folder));
    SizeLbl->SetCaption(Format(u"Disk space currently used by the backups: %s",
                               {FileSizeText(FolderExists(folder) ? GetFolderSizeOnDisk(folder) : 0)}));
    DelBtn->SetEnabled(FolderExists(folder) && !IsFolderEmpty(folder));
}

void TBackupFilesForm::RefreshControls()
{
    Refreshing = true;
    const int32_t maxIndex = std::clamp(Options.BackupMaxFiles, 0, 9);
    OnChkBx->SetChecked(Options.Flags & lsBackupsOn);
    IntervalCmbBx->SetItemIndex(std::clamp(Options.BackupMinDiff, 0, 16));
    IntervalCmbBx->SetEnabled(Options.Flags & lsBackupsOn);
    SubfolderChkBx->SetChecked((Options.Flags & lsBackupSubfolders) && maxIndex > 0);
    SubfolderChkBx->SetEnabled(maxIndex > 0);
    MaxCmbBx->SetItemIndex(maxIndex);
    RemoveChkBx->SetChecked(Options.Flags & lsBackupAutoRemove);
    DaysEdt->SetEnabled(Options.Flags & lsBackupAutoRemove);
    if (DaysEdt->ParseText(DaysEdt->Text()) != Options.BackupAutoRemoveAfter)
        DaysEdt->SetValue(std::clamp(Options.BackupAutoRemoveAfter, 1, 3650));
    Refreshing = false;
}

void TBackupFilesForm::ControlChange(TObject* sender)
{
    if (ChangesIgnored())
        return;
    const std::u16string folder = BackupFolder();
    const bool empty = !FolderExists(folder) || ListStampedBackups(folder).empty();
    auto setBit = [this](uint32_t bit, bool on) { Options.Flags = on ? (Options.Flags | bit) : (Options.Flags & ~bit); };
    if (sender == OnChkBx)
        setBit(lsBackupsOn, OnChkBx->Checked());
    else if (sender == IntervalCmbBx)
        Options.BackupMinDiff = std::max(0, IntervalCmbBx->ItemIndex());
    else if (sender == SubfolderChkBx) {
        if (empty)
            setBit(lsBackupSubfolders, SubfolderChkBx->Checked());
        else if (AskMessageBox(kRemoveAll, mkConfirmation, mbYes | mbCancel) == mrYes) {
            DeleteBackups(folder, nullptr);
            setBit(lsBackupSubfolders, SubfolderChkBx->Checked());
            RefreshSize();
        }
    } else if (sender == MaxCmbBx) {
        const int32_t index = std::max(0, MaxCmbBx->ItemIndex());
        if (index >= Options.BackupMaxFiles || empty)
            Options.BackupMaxFiles = index;
        else if (index == 0 && (Options.Flags & lsBackupSubfolders)) {
            if (AskMessageBox(kRemoveAll, mkConfirmation, mbYes | mbCancel) == mrYes) {
                Options.BackupMaxFiles = index;
                DeleteBackups(folder, nullptr);
                RefreshSize();
            }
        } else if (AskMessageBox("Scrivora is about to remove excess backup files.\rWould you like to proceed?",
                                 mkConfirmation, mbYes | mbCancel) == mrYes) {
            Options.BackupMaxFiles = index;
            TrimBackups(index);
            RefreshSize();
        }
    } else if (sender == RemoveChkBx)
        setBit(lsBackupAutoRemove, RemoveChkBx->Checked());
    else if (sender == DaysEdt) {
        if (DaysEdt->IsValid())
            Options.BackupAutoRemoveAfter = DaysEdt->ParseText(DaysEdt->Text());
        return;
    }
    RefreshControls();
}

void TBackupFilesForm::ChangeFolder(const std::u16string& chosen)
{
    const std::u16string old = BackupFolder();
    const std::u16string folder = AddTrailingBackslash(CanonicalPath(chosen));
    if (chosen.empty() || SamePath(RemoveTrailingBackslash(folder), RemoveTrailingBackslash(old)) ||
        !CheckNewFolderLocation(old, folder))
        return;
    if (FolderExists(folder) && !IsFolderEmpty(folder) &&
        AskMessageBox("The new folder you specified for backup files is not empty.\r\rScrivora requires a folder "
                      "exclusively dedicated to its backups, and it should not contain files that are unrelated to "
                      "the Scrivora own backup tool. Be careful: Scrivora may automatically remove old files from its "
                      "backup folder if you have activated that option.\r\rDo you want to use the new folder anyway?",
                      mkConfirmation, mbYes | mbNo) != mrYes)
        return;
    if (FolderExists(old) && !IsFolderEmpty(old)) {
        TFolderTransfer action = ftIgnore;
        bool overwrite = false;
        if (!ShowChangeFolderQuestion(action, overwrite, u"Changing Backup Folder"))
            return;
        if (action != ftIgnore) {
            ForceFolders(folder);
            if (!CopyFolderTree(old, folder, overwrite, action == ftMove)) {
                AskFileAccessError(folder, 1);
                return;
            }
        }
    }
    ForceFolders(folder);
    // The folder is a setting of its own: it changes now, not on OK.
    Options.BackupFolder = RemoveTrailingBackslash(folder);
    if (TLoadSaveOptions* live = LiveOptions().LoadSave)
        live->BackupFolder = Options.BackupFolder;
    if (FButtons->CancelButton)
        FButtons->CancelButton->SetCaption(u"Close");
    RefreshSize();
}

void TBackupFilesForm::DelBtnClick()
{
    if (!DelBtn->Enabled())
        return;
    ShowDeleteBackupFilesDialog();
    RefreshSize();
}

void TBackupFilesForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult == mrOk && (Options.Flags & lsBackupAutoRemove) && !DaysEdt->Validate())
        ModalResult = mrNone;
}

bool ShowBackupFilesDialog(TLoadSaveOptions& options)
{
    TBackupFilesForm f(nullptr, options);
    const bool ok = RunBackupForm(f);
    // A new folder stays whichever way the dialog closes.
    options.BackupFolder = f.Options.BackupFolder;
    if (ok)
        options = f.Options;
    return ok;
}

// ---------------------------------------------------------------------------

TDelBackupFilesForm::TDelBackupFilesForm(TComponent* AOwner)
    : TFormatDlgForm(AOwner, u"Delete Backup Files", 0), Folder(BackupFolder()), Names(BackupDocumentNames(Folder))
{
    FButtons->ButtonSet = 4;
    LstBx = new TCheckListBox(this);
    LstBx->SetParent(this);
    LstBx->SetItems(Names);
    for (int i = 0; i < int(Names.size()); ++i)
        LstBx->SetChecked(i, 0);
    DeleteBtn = NewButton(this, u"Delete");
    DeleteBtn->OnClick = [this](TObject*) { DelBtnClick(); };
    TLayoutGrid grid(ScaleByUIFont(6));
    AddLabelledAbove(grid, u"&Documents:", LstBx, 0, 0, 1, 1, ScaleByUIFont(300), ScaleByUIFont(200));
    PlaceContent(grid, {DeleteBtn});
}

void TDelBackupFilesForm::DelBtnClick()
{
    std::vector<std::u16string> chosen;
    for (int i = 0; i < LstBx->Count(); ++i)
        if (LstBx->GetChecked(i))
            chosen.push_back(Names[size_t(i)]);
    if (chosen.empty()) {
        AskMessageBox("Please specify documents whose backup files you want to delete.", mkWarning, mbOK);
        return;
    }
    DeleteBackups(Folder, &chosen);
    ModalResult = mrOk;
}

bool ShowDeleteBackupFilesDialog()
{
    TDelBackupFilesForm f(nullptr);
    return RunBackupForm(f);
}

// ---------------------------------------------------------------------------

TChangeSysFolderForm::TChangeSysFolderForm(TComponent* AOwner, TFolderTransfer action, const std::u16string& caption)
    : TFormatDlgForm(AOwner, caption, 0)
{
    TLabel* text = NewLabel(this, u"You are changing the location of one of the system folders of Scrivora.\r\rFiles "
                                  u"present in the current Scrivora system folder can be either ignored, copied, or "
                                  u"moved to the new folder. Please specify which action should be taken:");
    text->WordWrap = true;
    text->ShowAccelChar = false;
    auto* radios = NewPanel(this);
    const char16_t* captions[3] = {u"&Ignore files from the current folder", u"&Copy files to the new folder",
                                   u"&Move files to the new folder"};
    TLayoutGrid inner(ScaleByUIFont(4));
    for (int i = 0; i < 3; ++i) {
        Radios[i] = NewRadio(radios, captions[i]);
        inner.Add(Radios[i], i, 0);
    }
    const SIZE rs = inner.SizeHint();
    radios->SetBounds(0, 0, rs.cx, rs.cy);
    inner.Apply(RECT{0, 0, rs.cx, rs.cy});
    OverwriteChkBx = NewCheck(this, u"Over&write files in the new folder (if any)", 0, false);
    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(text, 0, 0, 1, 1, ScaleByUIFont(380), ScaleByUIFont(80));
    grid.Add(radios, 1, 0, 1, 1, rs.cx, rs.cy);
    grid.Add(OverwriteChkBx, 2, 0);
    PlaceContent(grid);
    Radios[std::clamp(int(action), 0, 2)]->SetChecked(true);
    for (TRadioButton* r : Radios)
        r->OnClick = [this](TObject*) { ControlChange(); };
    ControlChange();
}

TFolderTransfer TChangeSysFolderForm::Action() const
{
    return Radios[2]->Checked() ? ftMove : Radios[1]->Checked() ? ftCopy : ftIgnore;
}

void TChangeSysFolderForm::ControlChange() { OverwriteChkBx->SetEnabled(Action() != ftIgnore); }

bool ShowChangeFolderQuestion(TFolderTransfer& action, bool& overwrite, const std::u16string& caption)
{
    TChangeSysFolderForm f(nullptr, action, caption);
    f.OverwriteChkBx->SetChecked(overwrite);
    if (!RunBackupForm(f))
        return false;
    action = f.Action();
    overwrite = f.OverwriteChkBx->Checked() && action != ftIgnore;
    return true;
}
