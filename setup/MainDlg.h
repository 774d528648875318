#pragma once
// The setup wizard: seven pages that lead to an ordinary installation or a
// portable copy, the installation run itself and its records. A silent run
// clicks through the pages without showing them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TAttachedFiles;
class TInstRegistry;

// One mounted file system, standing for a drive.
struct TSetupDrive {
    std::string MountPoint; // no trailing '/', "/" for the root
    std::string Label;      // the volume's name, may be empty
    bool Removable = false;
    bool operator==(const TSetupDrive& o) const
    {
        return MountPoint == o.MountPoint && Label == o.Label && Removable == o.Removable;
    }
};
// The mounted, writable file systems a copy can go to (no pseudo or optical
// ones), in mount order.
std::vector<TSetupDrive> ListSetupDrives();
// Its text in the drive box: "<mount point> [<label>]".
std::string SetupDriveText(const TSetupDrive& d);

// A list of folders: the folders above the current one, the current one
// and its subfolders; a double click or Enter opens the item.
class TFolderListBox : public TListBox {
public:
    explicit TFolderListBox(TComponent* AOwner);
    const std::string& Directory() const { return FDirectory; }
    // Shows the folder, or its nearest existing parent.
    void SetDirectory(const std::string& folder);
    void OpenItem(int index);
    // Raised when the user opened another folder.
    TNotifyEvent OnFolderChange;

protected:
    bool DoKeyDown(WORD& key, TShiftState shift) override;

private:
    std::string FDirectory;
    std::vector<std::string> FPaths; // per item
};

// The component list: row 0 stays grey; a click on a row's box or Space
// toggles the others.
class TSelCompListBox : public TListBox {
public:
    explicit TSelCompListBox(TComponent* AOwner);
    // 0 clear, 1 checked, 2 grey.
    int State(int row) const { return ItemCheckMark(row); }
    void SetState(int row, int state) { SetItemCheckMark(row, state); }
    bool Checked(int row) const { return State(row) == 1; }
    void Toggle(int row);
    TNotifyEvent OnClickCheck;

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    bool DoKeyDown(WORD& key, TShiftState shift) override;
};

// What a run may be pointed at instead of the system (tests).
struct TSetupSite {
    TAttachedFiles* Payload = nullptr;
    TInstRegistry* Registry = nullptr;
    std::vector<std::string> Params; // the command line without the program
    // Bytes free to the user on the drive of a folder.
    std::function<int64_t(const std::string&)> FreeSpace;
    std::function<std::vector<TSetupDrive>()> Drives;
    // Starts the installed program at the end (argument list).
    std::function<void(const std::vector<std::string>&)> Launch;
    // Opens the help page on portable copies.
    std::function<void(const std::string&)> OpenAddress;
};

class TMainDlgForm : public TForm {
public:
    static constexpr int PageCount = 7;
    static constexpr int ComponentCount = 4;

    explicit TMainDlgForm(const TSetupSite& site);
    ~TMainDlgForm() override;

    // Controls (named as in the form's resource).
    TPageControl* PageControl;
    TTabSheet *WelcomeTabSheet, *LicenseTabSheet, *DestDirTabSheet, *SelCompTabSheet, *StartTabSheet,
        *InstallingTabSheet, *FinishTabSheet;
    TLabel *WelcomeLbl, *LicenseLbl, *DestDirLbl, *SelCompLbl, *SelCompDiskSpaceReqLbl,
        *SelCompDiskSpaceReqLbl2, *SelCompDiskSpaceAvailLbl, *SelCompDiskSpaceAvailLbl2, *StartLbl, *FinishLbl,
        *TopLbl, *InstallToAllHintLbl;
    TMemo* LicenseMemo;
    TCheckBox *LicenseChkBx, *PortableChkBx, *InstallToAllChkBx, *DesktopChkBx, *FinishChkBx;
    TEdit* DestDirEdt;
    TFolderListBox* DestDirLstBx;
    TComboBox* DestDirCmbBx;
    TButton *PortableInfoBtn, *BackBtn, *NextBtn, *CancelBtn;
    TSelCompListBox* SelCompLstBx;
    TPanel *SelCompPanel, *TopPanel;
    TImage* LogoImage;
    TTimer* DriveTimer;

    std::string Destination;
    uint32_t Comps = 0x7FFFFFFF;
    std::vector<int> ItemComponents;
    uint32_t SelectedComponents = 0;
    double InstallTime = 0;
    bool Finished = false;
    bool Ready = false;
    int64_t RowSizes[ComponentCount] = {};

    void GoToPage(int fromPage, int toPage);
    void BNClick(TObject* sender);
    void CancelBtnClick(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void DestDirLstBxChange(TObject* sender);
    void DestDirCmbBxChange(TObject* sender);
    void NormalizeDestDir();
    void PortableInfoBtnClick(TObject* sender);
    void SelCompLstBxDrawItem(int index, HDC dc, const RECT& rect, UINT state);
    void SelCompLstBxClickCheck(TObject* sender);
    void UpdateDiskSpace();
    void WMActivateApp();
    void WMTimer();
    std::string GetDataFolder(int kind);
    std::string GetInstallPath(const std::string& name) const;
    bool IsPortable() const { return PortableChkBx->Checked(); }
    void CollectFiles();
    void WriteRegistry();
    void WriteUpdateLog();

    // The drive box's drives and the one chosen.
    const std::vector<TSetupDrive>& Drives() const { return FDrives; }
    std::string SelectedDrive() const;
    // The drive (mount point) that holds a path.
    std::string DriveOfPath(const std::string& path) const;
    bool InstallStarted() const { return FInstallStarted; }

protected:
    void WndProc(TMessage& m) override;

private:
    void CreateControls();
    void FillDrives(const std::vector<TSetupDrive>& drives, const std::string& select);
    void MakeShortcuts();
    void LoadLogo();

    TSetupSite Site;
    std::vector<TSetupDrive> FDrives;
    HBITMAP FDriveBitmaps[2] = {}; // FIXEDDRIVE, REMOVABLEDRIVE
    bool FInstallStarted = false;
};

// Texts of the program.
extern const char* const PortableHelpAddress;
