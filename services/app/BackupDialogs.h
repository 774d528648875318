#pragma once
// The backup dialogs: "Backup Files" (whether, how often and where saved
// files are backed up, how many are kept and for how long), "Delete Backup
// Files" (the backups of chosen documents) and the question what happens
// to the files of a system folder that moves.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/DlgBase.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"

// The stamped backups under a folder (other files are none of ours).
std::vector<std::u16string> ListStampedBackups(const std::u16string& folder);
// The distinct document names of the backups, sorted.
std::vector<std::u16string> BackupDocumentNames(const std::u16string& folder);
// Deletes (to the trash) the stamped backups of the named documents, or of
// all when names is null, and the sub-folders left empty; the folder stays.
void DeleteBackups(const std::u16string& folder, const std::vector<std::u16string>* names);
// Keeps at most the newest BackupKeepCounts[maxIndex] backups of each document.
void TrimBackups(int32_t maxIndex);

class TBackupFilesForm : public TFormatDlgForm {
public:
    TBackupFilesForm(TComponent* AOwner, const TLoadSaveOptions& options);
    TLoadSaveOptions Options;
    TCheckBox* OnChkBx = nullptr;
    TComboBox* IntervalCmbBx = nullptr;
    TEdit* FolderEdt = nullptr;
    TButton* ChooseFldrBtn = nullptr;
    TButton* BrowseBtn = nullptr;
    TCheckBox* SubfolderChkBx = nullptr;
    TComboBox* MaxCmbBx = nullptr;
    TCheckBox* RemoveChkBx = nullptr;
    TValEdit* DaysEdt = nullptr;
    TButton* DelBtn = nullptr;
    TLabel* SizeLbl = nullptr;
    void RefreshControls();
    void RefreshSize();
    void ControlChange(TObject* sender);
    // "Br&owse..."'s choice (tests call it directly).
    void ChangeFolder(const std::u16string& folder);
    void DelBtnClick();
    void ButtonRowClick(TObject* sender) override;
};
bool ShowBackupFilesDialog(TLoadSaveOptions& options);

class TDelBackupFilesForm : public TFormatDlgForm {
public:
    TDelBackupFilesForm(TComponent* AOwner);
    std::u16string Folder;
    std::vector<std::u16string> Names;
    TCheckListBox* LstBx = nullptr;
    TButton* DeleteBtn = nullptr;
    void DelBtnClick();
};
bool ShowDeleteBackupFilesDialog();

class TChangeSysFolderForm : public TFormatDlgForm {
public:
    TChangeSysFolderForm(TComponent* AOwner, TFolderTransfer action, const std::u16string& caption);
    TRadioButton* Radios[3] = {};
    TCheckBox* OverwriteChkBx = nullptr;
    TFolderTransfer Action() const;
    void ControlChange();
};
bool ShowChangeFolderQuestion(TFolderTransfer& action, bool& overwrite, const std::u16string& caption);

