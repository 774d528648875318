#pragma once
// The Install to dialog: the kind of copy explained, then the destination
// chosen among the mounted volumes (listed again every second) with a
// folder list, then the copy with its progress.
#include <memory>
#include <string>
#include <vector>

#include "foundation/BaseForms.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "services/app/InstallTo.h"

class TInstallToForm : public TFormEx {
public:
    explicit TInstallToForm(TComponent* AOwner);
    ~TInstallToForm() override;

    uint8_t Target = itPortableTarget;
    TPaintBox* Img = nullptr;
    TLabel* IntroLbl = nullptr;
    TLabel* DestLbl = nullptr;
    TComboBox* DestDirCmbBx = nullptr;
    TEdit* DestDirEdt = nullptr;
    TListBox* DestDirLstBx = nullptr;
    TLabel* PSLbl = nullptr;
    TLabel* ProgressLbl = nullptr;
    TPaintBox* ProgressBar = nullptr;
    TButton* NextBtn = nullptr;
    TButton* CancelBtn = nullptr;
    TTimer* CopyTimer = nullptr;  // timer 1, 50 ms
    TTimer* DriveTimer = nullptr; // timer 2, 1000 ms
    std::u16string Destination;
    bool PageShown = false;
    bool CanClose = false;
    TInstallThreadStatus Status;
    int32_t CopyCount = 0;
    std::vector<std::u16string> Volumes; // mount points of the drive box

    void ButtonRowClick();
    void ShowDestinationPage();
    void NormalizeDestination();
    void DestDirLstBxChange();
    void CopyTimerTick();
    void DriveTimerTick();
    void FormCloseQuery(bool& canClose);

private:
    void FillVolumes();
    void FillFolders();
    std::unique_ptr<TInstallThread> FThread;
    std::unique_ptr<TBitmap> FPicture;
};
