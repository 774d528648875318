#pragma once
// The update check's two windows: the "contacting" window shown while the
// manual check downloads the update-information file, and the update
// dialog that offers a newer version and fetches its setup program on a
// worker thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "foundation/BaseForms.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

// A progress bar drawn in a paint box: a frame and the share done.
void PaintProgressBox(TPaintBox* box, int64_t position, int64_t maximum);
// A JPEG resource as a bitmap; null when it is missing or unreadable.
std::unique_ptr<TBitmap> JpegResourceBitmap(std::string_view name);

// Shown and painted at once; the user cannot close it.
class TContactingForm : public TForm {
public:
    explicit TContactingForm(const std::string& host);
    ~TContactingForm() override;
};

class TSetupProgress;

class TCheckUpdateForm : public TFormEx {
public:
    explicit TCheckUpdateForm(TComponent* AOwner);
    ~TCheckUpdateForm() override;

    TPaintBox* LogoImg = nullptr;
    TLabel* Lbl1 = nullptr;
    TMemo* DetailsMemo = nullptr;
    TLabel* Lbl2 = nullptr;
    TPaintBox* ProgressBar = nullptr;
    TButton* MoreBtn = nullptr;
    TButton* UpdtBtn = nullptr;
    TButton* CloseBtn = nullptr;
    TTimer* Timer = nullptr;
    bool CanClose = true;
    bool Downloading = false;
    // The verified setup program once the download ended.
    std::u16string SetupPath;

    void UpdtBtnClick();
    void MoreBtnClick();
    // The 100 ms timer while downloading.
    void TimerTick();
    void FormCloseQuery(bool& canClose);
    // The share of the setup program received, 0..1000.
    int ProgressPermille() const;

private:
    void JoinWorker();
    std::unique_ptr<TBitmap> FLogo;
    std::unique_ptr<TSetupProgress> FProgress;
    std::thread FWorker;
    std::atomic<bool> FWorkerDone{false}, FWorkerOk{false};
};

// The dialog for NewsData's newer version; after a verified download and the
// user's OK the setup program runs at exit and the main window closes.
void ShowCheckUpdateDialog();
