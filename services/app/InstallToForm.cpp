/*
 * Makes the opposite kind of copy from the running one, in one window that passes through three
 * pages: an explanation, the choice of destination, and progress. The constructor builds the
 * controls of all pages together, and the pages are changed by hiding and showing them. The main
 * button leads from the explanation to the destination and then, after its checks, hands a list of
 * files to a worker. From then on the form and the worker meet only in Status: a short timer reads
 * its state, answers the worker's questions and closes the dialog, while a close request pauses or
 * ends the copy through the same state.
 */
#include "services/app/InstallToForm.h"

#include <algorithm>
#include <filesystem>

#include "foundation/Folders.h"
#include "foundation/Imaging.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Shell.h"
#include "foundation/Units.h"
#include "foundation/Utils.h"
#include "platform/Format.h"
#include "platform/KnownFolders.h"
#include "platform/StorageVolumes.h"
#include "platform/Unicode.h"
#include "services/app/AppDialogHooks.h"
#include "services/app/UpdateForms.h"
#include "setup/SetupUtils.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

// Captions, Intros and PSTexts are indexed by Target, so their order must follow the enum: 0 for
// the portable target, 1 for the ordinary one.
const char16_t* const Captions[2] = {u"Install as Portable", u"Install as Non-Portable"};
const char16_t* const Intros[2] = {
    u"A portable copy of Scrivora stores all its files (including the configuration files, document templates, "
    u"spellcheck lexicons, etc) in the same home folder that can be freely moved from one location to another with "
    u"the file manager.\r\r\rA portable copy can be created either on a removable drive (such as a USB memory stick) "
    u"or a regular non-removable drive (a hard disk or a solid state drive). It runs on computers that have the same "
    u"libraries installed as this one.\r\r\rClick \"Next\" to proceed.",
    u"A non-portable copy of Scrivora gets normally installed to multiple folders that cannot be freely moved to a new "
    u"location with the file manager.\r\r\rClick \"Next\" to proceed."};
const char16_t* const PSTexts[2] = {
    u"All the settings and files of your non-portable copy of Scrivora will be copied to the specified folder. In "
    u"effect, a portable clone of your current Scrivora copy will be created.\r\rNote that Scrivora files already "
    u"present in the destination (if any) will be overwritten with the corresponding Scrivora files from your "
    u"non-portable copy.",
    u"All the settings and files of your portable copy of Scrivora will be copied to the non-portable copy. In effect, "
    u"a non-portable clone of your portable Scrivora copy will be created on your PC.\r\rNote that Scrivora files "
    u"already present in the destination (if any) will be overwritten with the corresponding Scrivora files from "
    u"your portable copy."};

// Takes top and height in unscaled units and multiplies them here, so callers must not scale them.
// The left edge leaves no room for the picture panel; the constructor moves the label right
// afterwards.
TLabel* Label(TInstallToForm* f, const std::u16string& text, int top, int height)
{
    auto* l = new TLabel(f);
    l->SetParent(f);
    l->ShowAccelChar = false;
    l->WordWrap = true;
    l->AutoSize = false;
    // The texts separate paragraphs with '\r', which becomes '\n' for the label: three in a row
    // give two blank lines.
    std::u16string lines = text;
    std::replace(lines.begin(), lines.end(), u'\r', u'\n');
    l->SetCaption(lines);
    const int s = ScaleByUIFont(1);
    l->SetBounds(12 * s, top * s, 436 * s, height * s);
    return l;
}

} // namespace

TInstallToForm::TInstallToForm(TComponent* AOwner) : TFormEx(AOwner)
{
    // Set before anything else, because the caption, the pictures and the texts below are all
    // picked by it.
    Target = InstallToTarget();
    SetHelpTopic(232000);
    BorderStyle = bsDialog;
    Position = poMainFormCenter;
    SetCaption(Captions[Target]);
    const int s = ScaleByUIFont(1);
    // The left panel shows the running copy's kind, an arrow and the
    // target's kind; everything else stands to its right.
    const int panel = 100 * s;
    SetClientSize(panel + 460 * s, 420 * s);
    FPicture = std::make_unique<TBitmap>();
    FPicture->SetSize(panel, 420 * s);
    const char* const kinds[2] = {"PORTABLE", "NONPORTABLE"};
    // From top to bottom: the running copy, the arrow, the copy to be made. With Target 0 that
    // reads NONPORTABLE, DOWNARROW, PORTABLE.
    const char* const bands[3] = {kinds[1 - Target], "DOWNARROW", kinds[Target]};
    for (int band = 0; band < 3; ++band)
        if (auto picture = JpegResourceBitmap(bands[band])) {
            std::unique_ptr<TBitmap> scaled(CreateResized(picture.get(), ScaleByUIFont(picture->Width()),
                                                          ScaleByUIFont(picture->Height()), false));
            // Centres the picture in its band, one third of the 420 units of height. At scale 1 an
            // 80 by 100 picture in band 1 lands at x = (100 - 80) / 2 = 10 and y = 140 + (140 -
            // 100) / 2 = 160. A picture that can't be loaded leaves its band empty.
            const int x = (panel - scaled->Width()) / 2;
            const int y = band * 140 * s + (140 * s - scaled->Height()) / 2;
            scaled->Draw(FPicture->Canvas(), RECT{x, y, x + scaled->Width(), y + scaled->Height()});
        }
    Img = new TPaintBox(this);
    Img->SetParent(this);
    Img->SetBounds(0, 0, panel, 420 * s);
    Img->OnPaint = [this](TObject*) {
        FPicture->Draw(Img->Canvas(), RECT{0, 0, FPicture->Width(), FPicture->Height()});
    };
    IntroLbl = Label(this, Intros[Target], 12, 300);
    DestLbl = Label(this, u"Please choose a location where you want to install Scrivora to:", 12, 20);
    DestDirCmbBx = new TComboBox(this);
    DestDirCmbBx->SetParent(this);
    DestDirCmbBx->Style = csDropDownList;
    DestDirCmbBx->SetBounds(12 * s, 36 * s, 436 * s, 24 * s);
    // Picking a volume replaces whatever path was typed with the volume's root. The box's index
    // can be used on Volumes because FillVolumes fills both from one loop.
    DestDirCmbBx->OnChange = [this](TObject*) {
        const int i = DestDirCmbBx->ItemIndex();
        if (i >= 0 && i < int(Volumes.size()))
            DestDirEdt->SetText(Volumes[size_t(i)]);
        FillFolders();
    };
    DestDirEdt = new TEdit(this);
    DestDirEdt->SetParent(this);
    DestDirEdt->SetBounds(12 * s, 66 * s, 436 * s, 24 * s);
    DestDirLstBx = new TListBox(this);
    DestDirLstBx->SetParent(this);
    DestDirLstBx->SetBounds(12 * s, 96 * s, 436 * s, 150 * s);
    DestDirLstBx->OnChange = [this](TObject*) { DestDirLstBxChange(); };
    PSLbl = Label(this, PSTexts[Target], 252, 126);
    ProgressLbl = Label(this, u"Installing...", 12, 20);
    ProgressBar = new TPaintBox(this);
    ProgressBar->SetParent(this);
    ProgressBar->SetBounds(12 * s, 40 * s, 436 * s, 18 * s);
    ProgressBar->OnPaint = [this](TObject*) {
        // The copies fill 100/110 of the bar; the records the rest.
        const int64_t max = std::max<int64_t>(1, int64_t(CopyCount) * 110 / 100);
        // With 200 pairs the range is 220, so the last copy leaves the bar at 200/220, about 91%,
        // and dsFinished takes it to the end. The lower limit of 1 keeps the range above zero
        // before a list exists.
        PaintProgressBox(ProgressBar, Status.State == dsFinished ? max : Status.CopiedCount.load(), max);
    };
    // The controls were placed as if the panel weren't there; this one shift makes room for it. A
    // new page control must be added here, and to the hiding loop below unless it belongs to the
    // first page.
    for (TControl* c : std::initializer_list<TControl*>{IntroLbl, DestLbl, DestDirCmbBx, DestDirEdt, DestDirLstBx,
                                                        PSLbl, ProgressLbl, ProgressBar})
        c->SetBounds(c->Left() + panel, c->Top(), c->Width(), c->Height());
    for (TControl* c : std::initializer_list<TControl*>{DestLbl, DestDirCmbBx, DestDirEdt, DestDirLstBx, PSLbl,
                                                        ProgressLbl, ProgressBar})
        c->Hide();
    NextBtn = new TButton(this);
    NextBtn->SetParent(this);
    NextBtn->SetCaption(u"&Next >");
    NextBtn->Default = true;
    NextBtn->SetBounds(panel + 460 * s - 12 * s - 2 * 90 * s - 6 * s, 386 * s, 90 * s, 24 * s);
    NextBtn->OnClick = [this](TObject*) { ButtonRowClick(); };
    CancelBtn = new TButton(this);
    CancelBtn->SetParent(this);
    CancelBtn->SetCaption(u"Cancel");
    CancelBtn->Cancel = true;
    // Cancel closes through the modal result, so during a copy it is subject to FormCloseQuery
    // like any other way of closing.
    CancelBtn->ModalResult = mrCancel;
    CancelBtn->SetBounds(panel + 460 * s - 12 * s - 90 * s, 386 * s, 90 * s, 24 * s);
    CopyTimer = new TTimer(this);
    // Both timers start disabled: this one is switched on when the worker exists, the drive timer
    // when the destination page opens.
    CopyTimer->SetEnabled(false);
    CopyTimer->SetInterval(50);
    CopyTimer->OnTimer = [this](TObject*) { CopyTimerTick(); };
    DriveTimer = new TTimer(this);
    DriveTimer->SetEnabled(false);
    DriveTimer->SetInterval(1000);
    DriveTimer->OnTimer = [this](TObject*) { DriveTimerTick(); };
    OnCloseQuery = [this](TObject*, bool& canClose) { FormCloseQuery(canClose); };
    SetActiveControl(NextBtn);
}

// The worker holds a reference to Status, so it must have ended before the form goes. A running or
// paused copy is marked failed and a waiting question is answered with Abort; without that, the
// join in FThread.reset() could wait for an answer nobody can give any more.
TInstallToForm::~TInstallToForm()
{
    OnCloseQuery = nullptr;
    if (Status.State == dsRunning || Status.State == dsPaused)
        Status.State = dsFailed;
    if (Status.State == dsAsking) {
        Status.Answer = mrAbort;
        Status.State = dsAnswered;
    }
    FThread.reset();
}

// Rebuilds the drive box and picks its selection in this order: a newly arrived volume, the one
// selected before, the volume of the user's personal folder, the first in the list. It doesn't
// refill the folder list; both callers do that after it.
void TInstallToForm::FillVolumes()
{
    std::vector<std::u16string> roots, items;
    for (const auto& v : zrv::platform::ListStorageVolumes()) {
        const std::u16string root = Utf8ToUtf16(v.Root);
        // An ordinary copy goes to a fixed drive only.
        if (Target == itOrdinaryTarget && IsRemovableDrive(root))
            continue;
        roots.push_back(root);
        items.push_back(root + u": " + Utf8ToUtf16(v.Name));
    }
    // The drive timer comes here each second, so an unchanged list must leave the box and the
    // typed path alone.
    if (roots == Volumes)
        return;
    // The selection is remembered by path, since indexes shift when volumes come and go. This has
    // to be read before Volumes is replaced.
    const std::u16string selected =
        DestDirCmbBx->ItemIndex() >= 0 && DestDirCmbBx->ItemIndex() < int(Volumes.size())
            ? Volumes[size_t(DestDirCmbBx->ItemIndex())]
            : std::u16string();
    const std::vector<std::u16string> before = Volumes;
    Volumes = roots;
    DestDirCmbBx->SetItems(items);
    int index = -1;
    for (size_t i = 0; i < roots.size(); ++i)
        if (roots[i] == selected)
            index = int(i);
    // A volume that came is selected; one that went leaves the selection
    // to the programs folder's volume.
    for (size_t i = 0; i < roots.size() && !before.empty(); ++i)
        if (std::find(before.begin(), before.end(), roots[i]) == before.end()) {
            // The first newcomer wins even over a selection that still exists, and the edit
            // follows it. If "/" was listed and now "/" and "/media/usb" are, the index becomes 1
            // and the edit shows "/media/usb". On the first fill nothing was listed before, so no
            // volume counts as new.
            index = int(i);
            DestDirEdt->SetText(roots[i]);
            break;
        }
    if (index < 0) {
        const std::u16string home = DriveOf(Utf8ToUtf16(zrv::platform::KnownFolderPath(zrv::platform::kfPersonal, false)));
        for (size_t i = 0; i < roots.size(); ++i)
            if (roots[i] == (home.empty() ? u"/" : home))
                index = int(i);
    }
    // With no volumes at all the index stays -1; the code that reads it checks the range and falls
    // back to "/".
    if (index < 0 && !roots.empty())
        index = 0;
    DestDirCmbBx->SetItemIndex(index);
}

// Lists the direct subfolders of the path in the edit, leaving out symbolic links and names that
// start with a dot.
void TInstallToForm::FillFolders()
{
    std::vector<std::u16string> names{u".."};
    std::error_code ec;
    std::vector<std::u16string> found;
    // A path that doesn't exist or can't be opened sets ec and yields no entries, so a half-typed
    // path simply shows "..".
    for (const auto& e : std::filesystem::directory_iterator(Utf16ToUtf8(Trim(DestDirEdt->Text())), ec))
        if (e.is_directory(ec) && !e.is_symlink(ec) && e.path().filename().string()[0] != '.')
            found.push_back(Utf8ToUtf16(e.path().filename().string()));
    // Sorted apart from names, so that ".." stays in the first row.
    std::sort(found.begin(), found.end());
    names.insert(names.end(), found.begin(), found.end());
    DestDirLstBx->SetItems(names);
}

void TInstallToForm::ShowDestinationPage()
{
    DestLbl->Show();
    // Has to run before the default path is chosen, because a portable copy starts from the volume
    // selected here.
    FillVolumes();
    if (Trim(DestDirEdt->Text()).empty()) {
        const int i = DestDirCmbBx->ItemIndex();
        DestDirEdt->SetText(Target == itOrdinaryTarget
                                ? Utf8ToUtf16(GetSpecialFolder(csidlProgramFiles))
                                : (i >= 0 && i < int(Volumes.size()) ? Volumes[size_t(i)] : u"/"));
    }
    FillFolders();
    DestDirCmbBx->Show();
    DestDirEdt->Show();
    DestDirLstBx->Show();
    PSLbl->Show();
}

// Moves the edit one level up or down and lists the new folder. From "/home/docs" the ".." row
// gives "/home", and from "/home" it gives "/", as it does again at the root.
void TInstallToForm::DestDirLstBxChange()
{
    const int i = DestDirLstBx->ItemIndex();
    if (i < 0 || i >= DestDirLstBx->Count())
        return;
    std::u16string folder = RemoveTrailingBackslash(Trim(DestDirEdt->Text()));
    const std::u16string name = DestDirLstBx->Items()[size_t(i)];
    if (name == u"..") {
        const size_t slash = folder.rfind(u'/');
        folder = slash == 0 || slash == std::u16string::npos ? u"/" : folder.substr(0, slash);
    } else {
        // The root already is a slash, so it is emptied first: "/" and "opt" give "/opt", not
        // "//opt".
        folder = (folder == u"/" ? u"" : folder) + u"/" + name;
    }
    DestDirEdt->SetText(folder);
    FillFolders();
}

// Writes the result back to the edit, so the user sees the path that will be used and not just the
// one typed.
void TInstallToForm::NormalizeDestination()
{
    const int i = DestDirCmbBx->ItemIndex();
    const std::u16string root = i >= 0 && i < int(Volumes.size()) ? Volumes[size_t(i)] : u"/";
    Destination = NormalizeInstallDestination(DestDirEdt->Text(), root);
    DestDirEdt->SetText(Destination);
}

// The first click opens the destination page, later ones try to start the copy. Each check that
// fails returns before anything on the page is changed, apart from the normalized path, so the
// user can correct the entry and click again.
void TInstallToForm::ButtonRowClick()
{
    if (!PageShown) {
        IntroLbl->Hide();
        ShowDestinationPage();
        NextBtn->SetCaption(u"Install");
        // Drives are watched for a portable target only; an ordinary copy doesn't accept removable
        // ones.
        if (Target == itPortableTarget)
            DriveTimer->SetEnabled(true);
        PageShown = true;
        return;
    }
    if (AppDialogHooks().OtherInstancesRunning()) {
        AskMessageBox("Please close other running instances of Scrivora.", mkInformation, mbOK);
        return;
    }
    // Normalized before the checks, so that the test, the question and the folder made below all
    // concern the same path.
    NormalizeDestination();
    if (!InstallDestinationAllowed(Target, Destination)) {
        AskMessageBox("A portable copy cannot be installed to this folder.", mkWarning, mbOK);
        return;
    }
    if (AskMessageBox(Format("Scrivora will be installed to %s.", {Utf16ToUtf8(Destination)}), mkConfirmation,
                      mbOK | mbCancel) != mrOk)
        return;
    ForceFolders(Destination);
    // Success is judged by the folder being there, which also covers a folder that existed before.
    if (!FolderExists(Destination)) {
        AskMessageBox("Error writing file \"" + Utf16ToUtf8(Destination) + "\".", mkError, mbOK);
        return;
    }
    DriveTimer->SetEnabled(false);
    for (TControl* c : std::initializer_list<TControl*>{DestLbl, DestDirCmbBx, DestDirEdt, DestDirLstBx, PSLbl})
        c->Hide();
    ProgressLbl->Show();
    ProgressBar->Show();
    NextBtn->SetEnabled(false);
    Repaint();
    // BuildInstallCopyList needs the closing '/', which the normalized path lacks. It is added
    // after the message, so the user doesn't see it.
    Destination += u'/';
    TInstallCopyList list = BuildInstallCopyList(Target, Destination);
    // Counted before the list is moved into the worker; afterwards there would be nothing left to
    // count.
    CopyCount = int32_t(list.Sources.size());
    FThread = std::make_unique<TInstallThread>(std::move(list), Status);
    CopyTimer->SetEnabled(true);
}

// Runs on the UI side, so message boxes and painting are kept out of the worker. The states not
// named here need nothing from this tick.
void TInstallToForm::CopyTimerTick()
{
    switch (Status.State) {
    case dsRunning: ProgressBar->Invalidate(); break;
    case dsFinished:
        // The timer stops first, because FinishInstall shows a message and a further tick during
        // it would finish the installation twice. Repaint draws the full bar before that work
        // begins. FinishInstall reports its own failure, so the dialog closes with mrOk either
        // way.
        CopyTimer->SetEnabled(false);
        FThread.reset();
        ProgressBar->Repaint();
        CanClose = true;
        FinishInstall(Target, Destination);
        ModalResult = mrOk;
        break;
    // Reached when the copy was given up. FinishInstall is skipped, so no launchers, log or
    // install key are written for a partial copy.
    case dsFailed:
        CopyTimer->SetEnabled(false);
        FThread.reset();
        CanClose = true;
        ModalResult = mrCancel;
        break;
    case dsAsking: AnswerInstallQuestion(Status); break;
    default: break;
    }
}

void TInstallToForm::DriveTimerTick()
{
    const std::vector<std::u16string> before = Volumes;
    FillVolumes();
    // FillVolumes doesn't tell whether it changed anything, hence the comparison. Rereading the
    // folders only on a change keeps the user's place in the list.
    if (Volumes != before)
        FillFolders();
}

void TInstallToForm::FormCloseQuery(bool& canClose)
{
    if (Status.State == dsRunning) {
        // The copy is held while the question is open. Abort turns the pause into dsFailed and
        // joins the worker; No sets dsRunning again and the copy goes on.
        Status.State = dsPaused;
        if (!CanClose)
            CanClose = AskMessageBox("Are you sure that you want to abort the installation?", mkConfirmation,
                                     mbAbort | mbNo) == mrAbort;
        Status.State = CanClose ? dsFailed : dsRunning;
        if (CanClose)
            FThread.reset(); // the worker ends after its file
    }
    // While the worker runs, is paused or waits for an answer, CanClose decides. An open question
    // about a file therefore keeps the dialog open until it is answered.
    canClose = Status.State != dsRunning && Status.State != dsPaused && Status.State != dsAsking ? true : CanClose;
}

void ShowInstallToDialog()
{
    // The form lives on the stack, so its destructor has joined the worker by the time this
    // returns.
    TInstallToForm f(nullptr);
    f.ShowModal();
}
