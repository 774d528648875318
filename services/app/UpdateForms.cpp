#include "services/app/UpdateForms.h"

#include <unistd.h>

#include <algorithm>

#include "foundation/Colors.h"
#include "foundation/Imaging.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Shell.h"
#include "foundation/Units.h"
#include "platform/App.h"
#include "platform/Unicode.h"
#include "platform/Format.h"
#include "platform/Graphics.h"
#include "platform/Jpeg.h"
#include "platform/Resources.h"
#include "platform/vcl/VclGraphics.h"
#include "services/app/AppDialogHooks.h"
#include "services/app/HttpDownload.h"
#include "services/app/UpdateCheck.h"

using zrv::platform::Utf8ToUtf16;

class TSetupProgress : public TDownloadProgress {
public:
    void SetRange(int64_t maximum) override { Max = std::max<int64_t>(maximum, 1); }
    void SetPosition(int64_t position) override { Pos = position; }
    void Advance(int64_t count) override { Pos += count; }
    std::atomic<int64_t> Max{1}, Pos{0};
};

// ---------------------------------------------------------------------------

void PaintProgressBox(TPaintBox* box, int64_t position, int64_t maximum)
{
    HDC dc = box->Canvas()->Handle();
    const RECT all{0, 0, box->Width(), box->Height()};
    FillRectColor(dc, all, ColorToRGB(clBtnShadow));
    RECT in{1, 1, all.right - 1, all.bottom - 1};
    FillRectColor(dc, in, ColorToRGB(clWindow));
    maximum = std::max<int64_t>(maximum, 1);
    in.right = in.left + int((in.right - in.left) * std::clamp<int64_t>(position, 0, maximum) / maximum);
    FillRectColor(dc, in, ColorToRGB(clHighlight));
}

TContactingForm::TContactingForm(const std::string& host) : TForm(nullptr)
{
    BorderStyle = bsToolWindow;
    SetCaption(u"Check for Updates");
    OnCloseQuery = [](TObject*, bool& canClose) { canClose = false; };
    auto* text = new TLabel(this);
    text->SetParent(this);
    text->SetCaption(Utf8ToUtf16(Format("Contacting remote host %s. Please wait...", {host})));
    text->ShowAccelChar = false;
    text->AdjustBounds();
    const int margin = ScaleByUIFont(15);
    text->SetBounds(margin, margin, text->Width(), text->Height());
    SetClientSize(text->Width() + 2 * margin, text->Height() + 2 * margin);
    Position = poMainFormCenter;
    Show();
    Repaint();
    if (Application)
        Application->ProcessMessages();
}

TContactingForm::~TContactingForm() { OnCloseQuery = nullptr; }

// ---------------------------------------------------------------------------

std::unique_ptr<TBitmap> JpegResourceBitmap(std::string_view name)
{
    const auto jpeg = zrv::platform::FindResourceData("JPEG", name);
    auto bitmap = std::make_unique<TBitmap>();
    if (jpeg.empty() || !zrv::platform::DecodeJpeg(jpeg.data(), jpeg.size(), *bitmap) || bitmap->Width() <= 0 ||
        bitmap->Height() <= 0)
        return nullptr;
    return bitmap;
}

TCheckUpdateForm::TCheckUpdateForm(TComponent* AOwner) : TFormEx(AOwner)
{
    SetCaption(u"Check for Updates");
    BorderStyle = bsDialog;
    Position = poMainFormCenter;
    const int s = ScaleByUIFont(1);
    SetClientSize(477 * s, 280 * s);
    // The logo's picture scaled to the image's height, the image then as
    // wide as the picture.
    FLogo = JpegResourceBitmap("CHK4UPDATES");
    int logoWidth = 90 * s;
    if (FLogo) {
        logoWidth = std::max(1, FLogo->Width() * 260 * s / FLogo->Height());
        FLogo.reset(CreateResized(FLogo.get(), logoWidth, 260 * s, false));
    }
    LogoImg = new TPaintBox(this);
    LogoImg->SetParent(this);
    LogoImg->SetBounds(10 * s, 10 * s, logoWidth, 260 * s);
    LogoImg->OnPaint = [this](TObject*) {
        if (FLogo)
            FLogo->Draw(LogoImg->Canvas(), RECT{0, 0, FLogo->Width(), FLogo->Height()});
    };
    auto* bevel = new TBevel(this);
    bevel->SetParent(this);
    bevel->Shape = bsFrame;
    bevel->SetBounds(9 * s, 9 * s, logoWidth + 2 * s, 262 * s);
    const int left = 110 * s, width = 477 * s - left - 10 * s;
    Lbl1 = new TLabel(this);
    Lbl1->SetParent(this);
    Lbl1->ShowAccelChar = false;
    Lbl1->WordWrap = true;
    Lbl1->AutoSize = false;
    Lbl1->SetBounds(left, 10 * s, width, 44 * s);
    DetailsMemo = new TMemo(this);
    DetailsMemo->SetParent(this);
    DetailsMemo->ScrollBars = ssVertical;
    DetailsMemo->SetReadOnly(true);
    DetailsMemo->SetBounds(left, 58 * s, width, 170 * s);
    Lbl2 = new TLabel(this);
    Lbl2->SetParent(this);
    Lbl2->SetCaption(u"Preparing the update. Please wait...");
    Lbl2->SetBounds(left, 100 * s, width, 20 * s);
    Lbl2->Hide();
    ProgressBar = new TPaintBox(this);
    ProgressBar->SetParent(this);
    ProgressBar->SetBounds(left, 126 * s, width, 18 * s);
    ProgressBar->OnPaint = [this](TObject*) { PaintProgressBox(ProgressBar, ProgressPermille(), 1000); };
    ProgressBar->Hide();
    const int top = 280 * s - 33 * s, bw = 100 * s, bh = 24 * s;
    MoreBtn = new TButton(this);
    MoreBtn->SetParent(this);
    MoreBtn->SetCaption(u"More Details...");
    MoreBtn->SetBounds(left, top, bw, bh);
    MoreBtn->OnClick = [this](TObject*) { MoreBtnClick(); };
    UpdtBtn = new TButton(this);
    UpdtBtn->SetParent(this);
    UpdtBtn->SetCaption(u"Update >");
    UpdtBtn->Default = true;
    UpdtBtn->SetBounds(477 * s - 10 * s - 2 * bw - 6 * s, top, bw, bh);
    UpdtBtn->OnClick = [this](TObject*) { UpdtBtnClick(); };
    CloseBtn = new TButton(this);
    CloseBtn->SetParent(this);
    CloseBtn->SetCaption(u"Cancel");
    CloseBtn->Cancel = true;
    CloseBtn->ModalResult = mrCancel;
    CloseBtn->SetBounds(477 * s - 10 * s - bw, top, bw, bh);
    Timer = new TTimer(this);
    Timer->SetEnabled(false);
    Timer->SetInterval(100);
    Timer->OnTimer = [this](TObject*) { TimerTick(); };
    OnCloseQuery = [this](TObject*, bool& canClose) { FormCloseQuery(canClose); };

    const TNewsData& d = NewsData();
    std::string text = Format("Version %s of Scrivora is available.\rCompared to your current version of Scrivora, the "
                              "latest version contains the following changes:",
                              {d.LatestVersion});
    std::replace(text.begin(), text.end(), '\r', '\n');
    Lbl1->SetCaption(Utf8ToUtf16(text));
    DetailsMemo->SetText(Utf8ToUtf16(d.Details));
    SetActiveControl(UpdtBtn);
}

TCheckUpdateForm::~TCheckUpdateForm()
{
    OnCloseQuery = nullptr;
    if (Downloading && DownloadThreadStatus().State != dsIdle)
        DownloadThreadStatus().State = dsFinished; // asks the worker to stop
    JoinWorker();
}

void TCheckUpdateForm::JoinWorker()
{
    if (FWorker.joinable())
        FWorker.join();
}

int TCheckUpdateForm::ProgressPermille() const
{
    if (!FProgress)
        return 0;
    return int(std::clamp<int64_t>(FProgress->Pos * 1000 / std::max<int64_t>(FProgress->Max, 1), 0, 1000));
}

void TCheckUpdateForm::MoreBtnClick()
{
    TServerAddress a;
    if (!SplitServerAddress(WebSiteSetting(), a)) {
        AskMessageBox("The address of the Scrivora site is not set.", mkInformation, mbOK);
        return;
    }
    OpenLinkTarget(a.Scheme + u"://" + a.Host + a.Folder + u"en/news/release_notes.php?v=" +
                   Utf8ToUtf16(CurrentVersionText));
}

void TCheckUpdateForm::UpdtBtnClick()
{
    Lbl1->Hide();
    DetailsMemo->Hide();
    MoreBtn->Hide();
    UpdtBtn->SetEnabled(false);
    Lbl2->Show();
    Lbl2->Repaint();
    ProgressBar->Show();
    CanClose = false;
    Downloading = true;
    FProgress = std::make_unique<TSetupProgress>();
    DownloadThreadStatus().State = dsRunning;
    JoinWorker();
    TSetupProgress* progress = FProgress.get();
    FWorkerDone = false;
    FWorker = std::thread([this, progress] {
        FWorkerOk = DownloadSetupFiles(progress);
        FWorkerDone = true;
    });
    Timer->SetEnabled(true);
}

void TCheckUpdateForm::TimerTick()
{
    if (!Downloading)
        return;
    ProgressBar->Invalidate();
    auto& status = DownloadThreadStatus();
    if (status.State == dsAsking) {
        AnswerWorkerQuestion();
        return;
    }
    if (!FWorkerDone)
        return;
    Timer->SetEnabled(false);
    JoinWorker();
    Downloading = false;
    status.State = dsIdle;
    CanClose = true;
    ModalResult = mrCancel;
    if (!FWorkerOk)
        return; // HttpDownloadFile said why
    SetupPath = VerifyDownloadedSetup();
    if (SetupPath.empty())
        return;
    if (AskMessageBox("Scrivora needs to be closed now for the update process to continue.\rThis will be done "
                       "automatically after you have pressed the OK button.",
                       mkInformation, mbOK | mbCancel) == mrOk) {
        SetSetupToRunAtExit(SetupPath);
        AppDialogHooks().CloseMainWindow();
    } else {
        ::unlink(zrv::platform::Utf16ToUtf8(SetupPath).c_str());
    }
}

void TCheckUpdateForm::FormCloseQuery(bool& canClose)
{
    auto& status = DownloadThreadStatus();
    if (Downloading && status.State == dsRunning) {
        status.State = dsPaused;
        if (!CanClose)
            CanClose = AskMessageBox("Do you really want to abort updating Scrivora?", mkConfirmation,
                                      mbYes | mbNo) == mrYes;
        if (status.State == dsPaused)
            status.State = CanClose ? dsFinished : dsRunning;
        ResumeDownloadWorker();
        if (CanClose) {
            // The worker is joined, never left to free itself.
            Timer->SetEnabled(false);
            JoinWorker();
            Downloading = false;
            status.State = dsIdle;
        }
    }
    canClose = CanClose;
}

void ShowCheckUpdateDialog()
{
    TCheckUpdateForm f(nullptr);
    f.ShowModal();
}
