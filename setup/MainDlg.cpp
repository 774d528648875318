/*
 * Runs the setup wizard, from finding the drives to copying the files and writing the records. The
 * constructor takes its defaults from the stored install key and the command line, and from then
 * on GoToPage is the one road between pages: it checks the move, updates the buttons and carries
 * out the work of the page it enters. The folder text becomes the destination only on the way from
 * page 2 to page 3, and sizes, files and launchers are all worked out from it. A silent run takes
 * the same road by clicking Next itself and stops as soon as an exit code is set.
 */
#include "setup/MainDlg.h"

#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/DrawBitmap.h"
#include "platform/FileIO.h"
#include "platform/Input.h"
#include "platform/KnownFolders.h"
#include "platform/Launch.h"
#include "platform/SysMetrics.h"
#include "platform/Unicode.h"
#include "setup/AttachFiles.h"
#include "setup/InstRegistry.h"
#include "setup/InstallRecords.h"
#include "setup/PNG.h"
#include "setup/SetupMessages.h"
#include "setup/SetupResources.h"
#include "setup/SetupUtils.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

const char* const PortableHelpAddress = "https://www.scrivora.org/portable.html";

namespace {

// Indexed by page number. The blank last entry belongs to step 7, where GoToPage closes the dialog
// before it reads a title.
const char* const PageTitles[TMainDlgForm::PageCount + 1] = {
    "Welcome to the Scrivora Word Processor Setup",
    "License Agreement",
    "Choose Destination Folder",
    "Select Components",
    "Ready to Install",
    "Installing",
    "Installation Complete",
    ""};

const char* const ComponentNames[TMainDlgForm::ComponentCount] = {
    "Scrivora Word Processor", "English proofing tools", "Document templates", "Clip library"};

// The payload's names of the program, its licence and its icon.
const char* const ProgramName = "zrv";
const char* const LicenseName = "License.txt";
const char* const IconName = "scrivora.svg";

// Indexed by component, with names parted by CR. They must match the names CollectFiles adds, or
// the space shown would no longer describe the files that get installed.
const char* const ComponentSizeLists[TMainDlgForm::ComponentCount] = {
    "zrv\rLicense.txt\rscrivora.svg",
    "English (American).ssc\rEnglish (British).ssc\renglish.zlx\rus.zlx\ruk.zlx\ruserdicen.tlx\r"
    "English (American).cache\rEnglish (American).hyph\rEnglish (British).hyph",
    "Templates\\", "Clip Library\\"};

const char* const InstanceRunningMsg =
    "Please close any running instance(s) of Scrivora Word Processor, then click OK in this dialog.";
const char* const PortableRefusedMsg = "A portable copy cannot be installed to this folder.";
const char* const QuitMsg = "Setup is not complete. Do you wish to quit this setup program?";

std::u16string U(const std::string& s)
{
    std::u16string r = Utf8ToUtf16(s);
    // The program's texts break lines with CR.
    for (char16_t& c : r)
        if (c == u'\r')
            c = u'\n';
    return r;
}

// A text of blanks alone gives an empty string, because the first search then finds nothing.
std::string Trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The character after the folder must be a slash, so "/home2/x" does not lie in "/home" while
// "/home/x" and "/home" itself do. The root is a special case because it already ends in that
// slash.
bool StartsWithFolder(const std::string& path, const std::string& folder)
{
    if (folder == "/")
        return !path.empty() && path[0] == '/';
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

// A lone "/" survives, so the root never turns into an empty path.
std::string WithoutSlash(std::string s)
{
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

bool FileExists(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Gives an empty string when the path cannot be resolved, such as for a link whose target is gone.
std::string RealPath(const std::string& p)
{
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

// The volume names of block devices, by the device's real path.
std::vector<std::pair<std::string, std::string>> VolumeLabels()
{
    std::vector<std::pair<std::string, std::string>> r;
    const std::string folder = "/dev/disk/by-label";
    // The entries are links named after the volume labels. Resolving each one to its device lets
    // ListSetupDrives compare it with a mount's source, which may itself be a link.
    for (const std::string& n : FolderNames(folder)) {
        std::string dev = RealPath(folder + "/" + n);
        if (!dev.empty())
            r.emplace_back(dev, DecodeMountName(n));
    }
    return r;
}

// These types hold no folder worth offering: most show kernel state or live in memory, and
// squashfs is read-only by design.
bool IsPseudoFileSystem(const std::string& type)
{
    static const char* const Pseudo[] = {
        "proc",     "sysfs",    "devtmpfs", "devpts", "tmpfs",      "ramfs",     "cgroup",     "cgroup2",
        "securityfs", "debugfs", "tracefs", "mqueue", "pstore",     "bpf",       "hugetlbfs",  "configfs",
        "fusectl",  "autofs",   "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs", "selinuxfs", "fuse.gvfsd-fuse",
        "fuse.portal", "squashfs", "overlay.lower"};
    for (const char* p : Pseudo)
        if (type == p)
            return true;
    return false;
}

bool IsOpticalFileSystem(const std::string& type, const std::string& source)
{
    return type == "iso9660" || type == "udf" || source.rfind("/dev/sr", 0) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Drives.

std::vector<TSetupDrive> ListSetupDrives()
{
    std::vector<TSetupDrive> drives;
    std::ifstream mi("/proc/self/mountinfo");
    std::string line;
    const auto labels = VolumeLabels();
    while (std::getline(mi, line)) {
        std::istringstream ls(line);
        // A mountinfo line starts with six fixed fields, of which only the mount point and the
        // options are used below.
        std::string id, parent, majmin, root, mountPoint, options, tok;
        ls >> id >> parent >> majmin >> root >> mountPoint >> options;
        // The number of optional fields varies from line to line, so they are skipped up to the
        // lone "-" that comes before the file system type.
        while (ls >> tok && tok != "-") {
        }
        std::string type, source, superOptions;
        ls >> type >> source >> superOptions;
        // Decoding has to wait until the line is split: a space in a mount point is written as an
        // escape, and decoding it sooner would cut the path in two.
        mountPoint = DecodeMountName(mountPoint);
        if (IsPseudoFileSystem(type) || IsOpticalFileSystem(type, source))
            continue;
        // Read-only mounts and the system's own trees take no copy.
        if (("," + options + ",").find(",ro,") != std::string::npos)
            continue;
        bool system = false;
        for (const char* s : {"/proc", "/sys", "/dev", "/run", "/boot"})
            if (StartsWithFolder(mountPoint, s))
                system = true;
        if (system || !SetupFolderExists(mountPoint))
            continue;
        TSetupDrive d;
        d.MountPoint = mountPoint;
        // Sources that are not device paths, such as network shares, leave dev empty and so get no
        // label.
        const std::string dev = source.rfind("/dev/", 0) == 0 ? RealPath(source) : std::string();
        for (const auto& [path, label] : labels)
            if (!dev.empty() && path == dev)
                d.Label = label;
        d.Removable = IsPortableDrive(mountPoint);
        // A later mount on the same point hides the earlier one.
        drives.erase(std::remove_if(drives.begin(), drives.end(),
                                    [&](const TSetupDrive& o) { return o.MountPoint == d.MountPoint; }),
                     drives.end());
        drives.push_back(d);
    }
    return drives;
}

std::string SetupDriveText(const TSetupDrive& d)
{
    return d.Label.empty() ? d.MountPoint : d.MountPoint + " [" + d.Label + "]";
}

// ---------------------------------------------------------------------------
// The folder list.

TFolderListBox::TFolderListBox(TComponent* AOwner) : TListBox(AOwner)
{
    OnDblClick = [this](TObject*) { OpenItem(ItemIndex()); };
}

void TFolderListBox::SetDirectory(const std::string& folder)
{
    // dir is a copy made before anything is cleared. OpenItem passes a reference into FPaths,
    // which would dangle after the clear below.
    std::string dir = WithoutSlash(folder.empty() ? std::string("/") : folder);
    // A folder that does not exist yet gives way to its nearest existing parent, so
    // "/opt/Scrivora" shows "/opt" before the first installation.
    while (dir.size() > 1 && !SetupFolderExists(dir)) {
        size_t slash = dir.rfind('/');
        dir = slash == 0 || slash == std::string::npos ? "/" : dir.substr(0, slash);
    }
    FDirectory = dir;
    // FPaths runs parallel to the list's items, so every push to one below needs a push to the
    // other; OpenItem finds the folder by row number.
    FPaths.clear();
    std::vector<std::u16string> items;
    // The folders from the root down to this one, then its subfolders.
    std::vector<std::string> chain;
    // Climbs by cutting at the last slash, with at least one character kept so that "/usr" leads
    // to "/". For "/usr/lib" the chain is "/", "/usr", "/usr/lib". The loop ends only at "/", so
    // the path must be absolute.
    for (std::string p = dir;; p = p.substr(0, std::max<size_t>(p.rfind('/'), 1))) {
        chain.insert(chain.begin(), p);
        if (p == "/")
            break;
    }
    int depth = 0;
    for (const std::string& p : chain) {
        std::string name = p == "/" ? "/" : p.substr(p.rfind('/') + 1);
        // Two spaces per level draw the tree; they are part of the item text only, never of the
        // path in FPaths.
        items.push_back(std::u16string(size_t(depth) * 2, u' ') + Utf8ToUtf16(name));
        FPaths.push_back(p);
        ++depth;
    }
    std::vector<std::string> subs;
    for (const std::string& n : FolderNames(dir)) {
        // Hidden folders are left out of the list, though one can still be typed into the edit
        // field.
        if (n[0] == '.')
            continue;
        std::string full = (dir == "/" ? "" : dir) + "/" + n;
        if (SetupFolderExists(full))
            subs.push_back(n);
    }
    std::sort(subs.begin(), subs.end());
    for (const std::string& n : subs) {
        items.push_back(std::u16string(size_t(depth) * 2, u' ') + Utf8ToUtf16(n));
        FPaths.push_back((dir == "/" ? "" : dir) + "/" + n);
    }
    SetItems(items);
    // The current folder is the last of the chain; for "/usr/lib" that is row 2, with its
    // subfolders from row 3 on.
    SetItemIndex(int(chain.size()) - 1);
}

void TFolderListBox::OpenItem(int index)
{
    if (index < 0 || size_t(index) >= FPaths.size())
        return;
    SetDirectory(FPaths[size_t(index)]);
    // The event is raised here and not in SetDirectory, so code that sets the folder itself must
    // call the handler too, as DestDirCmbBxChange does.
    if (OnFolderChange)
        OnFolderChange(this);
}

bool TFolderListBox::DoKeyDown(WORD& key, TShiftState shift)
{
    if (key == VK_RETURN && shift == 0) {
        OpenItem(ItemIndex());
        return true;
    }
    return TListBox::DoKeyDown(key, shift);
}

// ---------------------------------------------------------------------------
// The component list.

namespace {
constexpr int CheckBoxSize = 13;
constexpr int CheckBoxLeft = 2;
} // namespace

TSelCompListBox::TSelCompListBox(TComponent* AOwner) : TListBox(AOwner) {}

void TSelCompListBox::Toggle(int row)
{
    if (row < 0 || row >= Count())
        return;
    // State 2, the fixed mark of row 0, also turns into 1 here. SelCompLstBxClickCheck recognises
    // the click by that change and puts the 2 back.
    SetState(row, State(row) == 1 ? 0 : 1);
    if (OnClickCheck)
        OnClickCheck(this);
}

void TSelCompListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TListBox::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    int row = ItemAtPos(POINT{x, y});
    // The box and four pixels beside it react, which is x below 2 + 13 + 4 = 19. A click further
    // right only selects the row.
    if (row >= 0 && x < CheckBoxLeft + CheckBoxSize + 4)
        Toggle(row);
}

bool TSelCompListBox::DoKeyDown(WORD& key, TShiftState shift)
{
    if (key == VK_SPACE && shift == 0) {
        Toggle(ItemIndex());
        return true;
    }
    return TListBox::DoKeyDown(key, shift);
}

// ---------------------------------------------------------------------------
// The wizard.

namespace {

// A caption passes through U, so CR in it breaks the line; without one the control keeps the
// caption it was created with.
template <class T> T* Make(TComponent* owner, TWinControl* parent, int l, int t, int w, int h, const char* caption = nullptr)
{
    T* c = new T(owner);
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    if (caption)
        c->SetCaption(U(caption));
    return c;
}

TLabel* MakeLabel(TComponent* owner, TWinControl* parent, int l, int t, int w, int h, const std::string& caption)
{
    auto* lbl = new TLabel(owner);
    lbl->SetParent(parent);
    lbl->AutoSize = false;
    lbl->WordWrap = true;
    lbl->SetBounds(l, t, w, h);
    lbl->SetCaption(U(caption));
    return lbl;
}

} // namespace

TMainDlgForm::TMainDlgForm(const TSetupSite& site) : TForm(nullptr), Site(site)
{
    // Only hooks left empty are filled in, so a caller can replace the disk, drive and launch
    // functions with its own.
    if (!Site.FreeSpace)
        Site.FreeSpace = GetFreeSpaceOfPath;
    if (!Site.Drives)
        Site.Drives = ListSetupDrives;
    if (!Site.Launch)
        Site.Launch = [](const std::vector<std::string>& argv) { zrv::platform::LaunchDetached(argv); };
    if (!Site.OpenAddress)
        Site.OpenAddress = [](const std::string& a) { zrv::platform::LaunchDetached({"xdg-open", a}); };

    // 1. Caption and logo.
    SetCaption(Utf8ToUtf16(SetupCaption));
    BorderStyle = bsSingle;
    BorderIcons = biSystemMenu;
    Position = poScreenCenter;
    SetClientSize(492, 351);
    CreateControls();
    LoadLogo();

    // 2. Texts with the product's name.
    WelcomeLbl->SetCaption(U(std::string("This program will install ") + ProductName + " (version " + ProductVersion +
                             ") on your computer.\r\r\r\r\rClick Next to continue. Click Cancel to quit Setup."));
    FinishLbl->SetCaption(U(std::string(ProductName) + " " + ProductVersion +
                            " has been successfully installed on your computer.\r\rClick Finish to exit this Setup."));

    // 3. What an earlier installation chose.
    TInstallKeyValues stored = ReadInstallKey(*Site.Registry);
    Comps = stored.Comps;
    // Without an install key Destination stays empty here, and step 4 supplies the default.
    if (stored.KeyExists)
        Destination = stored.MainDir;
    InstallToAllChkBx->SetChecked(stored.InstallToAll);
    DesktopChkBx->SetChecked(stored.DesktopShortcut);
    FinishChkBx->SetChecked(stored.Launch);
    // Only root may write the folders shared by every user.
    if (!zrv::platform::SetupRunsForEveryone()) {
        InstallToAllChkBx->SetChecked(false);
        InstallToAllChkBx->SetEnabled(false);
        InstallToAllHintLbl->SetCaption(
            U("Only the administrator (root) can install for everyone. Run the setup as root to do so."));
    }

    // 4. The default folder.
    if (Destination.empty() || !SetupFolderExists(Destination))
        Destination = JoinPath(GetSpecialFolder(csidlProgramFiles), "Scrivora");

    // 5. -D<folder>: the first one on the command line wins.
    for (size_t i = Site.Params.size(); i-- > 0;) {
        const std::string& p = Site.Params[i];
        if (p.size() > 1 && (p[0] == '-' || p[0] == '/') && (p[1] == 'D' || p[1] == 'd'))
            Destination = p.substr(2);
    }

    // 6. Components, the folder and the drives.
    std::vector<std::u16string> rows;
    for (int i = 0; i < ComponentCount; ++i) {
        rows.push_back(Utf8ToUtf16(ComponentNames[i]));
        // Row i stands for component i. RowSizes is filled by row but read by component, so the
        // two must stay equal unless that code changes as well.
        ItemComponents.push_back(i);
    }
    SelCompLstBx->SetItems(rows);
    // Bit i of Comps is the tick of row i: 0x7FFFFFFA ticks rows 1 and 3 and leaves row 2 clear.
    for (int i = 0; i < ComponentCount; ++i)
        SelCompLstBx->SetState(i, (Comps >> i) & 1 ? 1 : 0);
    // Set after the loop so that the program itself is always selected, whatever bit 0 says.
    SelCompLstBx->SetState(0, 2);
    // The order counts: DriveOfPath searches FDrives, and NormalizeDestDir needs the filled drive
    // box when the folder text is empty or relative. The folder list comes last because it shows
    // the normalized text.
    FDrives = Site.Drives();
    FillDrives(FDrives, DriveOfPath(Destination.empty() ? GetSpecialFolder(csidlProgramFiles) : Destination));
    DestDirEdt->SetText(Utf8ToUtf16(Destination));
    NormalizeDestDir();
    DestDirLstBx->SetDirectory(Utf16ToUtf8(DestDirEdt->Text()));
    SelCompLbl->SetCaption(U("Uncheck boxes for the &components that you do not wish to install or upgrade (the "
                             "required disk space is displayed on the right):"));

    // 7. The drive watch, the first page.
    DriveTimer = new TTimer(this);
    DriveTimer->SetInterval(1000);
    DriveTimer->SetOnTimer([this](TObject*) { WMTimer(); });
    // A silent run keeps the drive list it started with, so its destination cannot move under it.
    DriveTimer->SetEnabled(!SetupRun.Silent);
    // 255 matches no page, so none of the checks that depend on the page being left apply.
    if (!SetupRun.Silent)
        GoToPage(255, 0);
    // Until now DestDirLstBxChange ignores folder changes, so building the controls cannot
    // overwrite the destination or the portable tick.
    Ready = true;
}

TMainDlgForm::~TMainDlgForm()
{
    // The timer stops first so that no tick reaches WMTimer while the controls are being
    // destroyed.
    DriveTimer->SetEnabled(false);
    DestroyComponents();
    // These belong to the form and not to the drive box, whose draw handler uses them; they are
    // freed once the controls are gone.
    for (HBITMAP& b : FDriveBitmaps)
        if (b)
            DeleteObject(b);
}

void TMainDlgForm::CreateControls()
{
    OnCloseQuery = [this](TObject* s, bool& can) { FormCloseQuery(s, can); };
    OnActivate = [this](TObject*) { WMActivateApp(); };

    TopPanel = Make<TPanel>(this, this, 0, 0, 492, 40);
    TopPanel->BevelOuter = bvNone;
    TopPanel->SetColor(clWindow);
    TopLbl = MakeLabel(this, TopPanel, 16, 12, 460, 20, "");
    TopLbl->Font()->SetStyle(fsBold);
    TopLbl->ShowAccelChar = false;

    LogoImage = Make<TImage>(this, this, 8, 48, 120, 260);

    PageControl = Make<TPageControl>(this, this, 132, 44, 356, 264);
    // The order of the sheets is the page number used throughout GoToPage, PageTitles and the
    // handlers.
    TTabSheet** sheets[PageCount] = {&WelcomeTabSheet, &LicenseTabSheet, &DestDirTabSheet, &SelCompTabSheet,
                                     &StartTabSheet, &InstallingTabSheet, &FinishTabSheet};
    for (TTabSheet** s : sheets) {
        *s = new TTabSheet(this);
        (*s)->TabVisible = false;
        (*s)->SetPageControl(PageControl);
    }

    WelcomeLbl = MakeLabel(this, WelcomeTabSheet, 8, 8, 340, 240, "");
    WelcomeLbl->ShowAccelChar = false;

    LicenseLbl = MakeLabel(this, LicenseTabSheet, 8, 4, 340, 18, "Please read the following License Agreement:");
    LicenseMemo = Make<TMemo>(this, LicenseTabSheet, 8, 24, 340, 186);
    LicenseMemo->SetReadOnly(true);
    LicenseMemo->ScrollBars = ssVertical;
    LicenseMemo->TabStop = true;
    LicenseChkBx = Make<TCheckBox>(this, LicenseTabSheet, 4, 216, 352, 36,
                                   "I &accept all the terms of the above License Agreement");
    LicenseChkBx->SetChecked(true);
    LicenseChkBx->TabStop = true;
    LicenseChkBx->OnClick = [this](TObject*) {
        // The box can change while another page is active, and then Next must not follow it;
        // GoToPage sets the button when page 1 is entered.
        if (PageControl->ActivePageIndex() == 1)
            NextBtn->SetEnabled(LicenseChkBx->Checked());
    };

    DestDirLbl = MakeLabel(this, DestDirTabSheet, 8, 4, 340, 32,
                           "Specify the &folder where you want to install Scrivora Word Processor:");
    DestDirEdt = Make<TEdit>(this, DestDirTabSheet, 8, 38, 340, 22);
    DestDirEdt->TabStop = true;
    DestDirLbl->FocusControl = DestDirEdt;
    DestDirLstBx = Make<TFolderListBox>(this, DestDirTabSheet, 8, 64, 340, 118);
    DestDirLstBx->OnFolderChange = [this](TObject* s) { DestDirLstBxChange(s); };
    DestDirCmbBx = Make<TComboBox>(this, DestDirTabSheet, 8, 186, 340, 24);
    DestDirCmbBx->Style = csDropDownList;
    DestDirCmbBx->TabStop = true;
    DestDirCmbBx->OnDrawItem = [this](int index, HDC dc, const RECT& rect, UINT state) {
        TControlCanvas c(dc);
        // ODS_COMBOBOXEDIT marks the closed part of the box, which keeps the window colours even
        // when its item is selected.
        c.Brush.SetColor((state & ODS_SELECTED) && !(state & ODS_COMBOBOXEDIT) ? clHighlight : clWindow);
        c.FillRect(rect);
        if (index < 0 || size_t(index) >= FDrives.size())
            return;
        const TSetupDrive& d = FDrives[size_t(index)];
        c.Font.SetColor((state & ODS_SELECTED) && !(state & ODS_COMBOBOXEDIT) ? clHighlightText : clWindowText);
        c.Brush.SetStyle(bsClear);
        // The drive's picture.
        if (HBITMAP bmp = FDriveBitmaps[d.Removable ? 1 : 0]) {
            zrv::platform::DrawBitmap(dc, rect.left + 2, rect.top + (rect.bottom - rect.top - 16) / 2, 16, 16, bmp);
        }
        // 22 is a margin of 2, the picture's 16 and a gap of 4.
        RECT text{rect.left + 22, rect.top, rect.right, rect.bottom};
        c.DrawText(Utf8ToUtf16(SetupDriveText(d)), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };
    DestDirCmbBx->OnChange = [this](TObject* s) { DestDirCmbBxChange(s); };
    PortableChkBx = Make<TCheckBox>(this, DestDirTabSheet, 8, 218, 220, 22, "Install as &portable");
    PortableChkBx->TabStop = true;
    PortableInfoBtn = Make<TButton>(this, DestDirTabSheet, 260, 216, 88, 25, "&Info...");
    PortableInfoBtn->TabStop = true;
    PortableInfoBtn->OnClick = [this](TObject* s) { PortableInfoBtnClick(s); };

    SelCompLbl = MakeLabel(this, SelCompTabSheet, 8, 4, 340, 46, "");
    SelCompLstBx = Make<TSelCompListBox>(this, SelCompTabSheet, 8, 52, 340, 126);
    SelCompLstBx->TabStop = true;
    SelCompLstBx->ItemHeight = 20;
    SelCompLstBx->OnDrawItem = [this](int index, HDC dc, const RECT& rect, UINT state) {
        SelCompLstBxDrawItem(index, dc, rect, state);
    };
    SelCompLstBx->OnClickCheck = [this](TObject* s) { SelCompLstBxClickCheck(s); };
    SelCompLbl->FocusControl = SelCompLstBx;
    SelCompPanel = Make<TPanel>(this, SelCompTabSheet, 8, 186, 340, 50);
    SelCompPanel->BevelOuter = bvLowered;
    SelCompDiskSpaceReqLbl = MakeLabel(this, SelCompPanel, 8, 6, 180, 18, "Required disk space:");
    SelCompDiskSpaceReqLbl2 = MakeLabel(this, SelCompPanel, 190, 6, 142, 18, "");
    SelCompDiskSpaceReqLbl2->Alignment = taRightJustify;
    SelCompDiskSpaceAvailLbl = MakeLabel(this, SelCompPanel, 8, 26, 180, 18, "Available disk space:");
    SelCompDiskSpaceAvailLbl2 = MakeLabel(this, SelCompPanel, 190, 26, 142, 18, "");
    SelCompDiskSpaceAvailLbl2->Alignment = taRightJustify;

    StartLbl = MakeLabel(this, StartTabSheet, 8, 8, 340, 96,
                         "You are now ready to install Scrivora Word Processor.\r\rClick Next to begin installation. "
                         "Click Back if you want to review or change installation settings.");
    StartLbl->ShowAccelChar = false;
    InstallToAllChkBx =
        Make<TCheckBox>(this, StartTabSheet, 8, 110, 340, 22, "Install for &anyone who uses this computer");
    InstallToAllChkBx->TabStop = true;
    InstallToAllHintLbl = MakeLabel(this, StartTabSheet, 26, 134, 322, 32, "");
    InstallToAllHintLbl->ShowAccelChar = false;
    DesktopChkBx = Make<TCheckBox>(this, StartTabSheet, 8, 170, 340, 22, "Create a &Desktop shortcut");
    DesktopChkBx->TabStop = true;

    FinishLbl = MakeLabel(this, FinishTabSheet, 8, 8, 340, 96, "");
    FinishLbl->ShowAccelChar = false;
    FinishChkBx = Make<TCheckBox>(this, FinishTabSheet, 8, 110, 340, 22, "&Launch Scrivora Word Processor");
    FinishChkBx->TabStop = true;

    BackBtn = Make<TButton>(this, this, 236, 316, 80, 25, "< &Back");
    NextBtn = Make<TButton>(this, this, 318, 316, 80, 25, "&Next >");
    NextBtn->Default = true;
    CancelBtn = Make<TButton>(this, this, 404, 316, 80, 25, "Cancel");
    CancelBtn->Cancel = true;
    for (TButton* b : {BackBtn, NextBtn, CancelBtn})
        b->TabStop = true;
    BackBtn->OnClick = [this](TObject* s) { BNClick(s); };
    NextBtn->OnClick = [this](TObject* s) { BNClick(s); };
    CancelBtn->OnClick = [this](TObject* s) { CancelBtnClick(s); };
}

namespace {

// A PNG resource of the setup program as a bitmap; null when it is missing
// or damaged.
HBITMAP BitmapFromResource(const std::string& name)
{
    std::vector<uint8_t> data;
    TPNGImage png;
    try {
        if (!LoadResourceData(name, "PNG", data))
            return nullptr;
        png.LoadFromStream(data.data(), data.size());
    } catch (const ESetupDamaged&) {
        return nullptr;
    } catch (const EInvalidGraphic&) {
        return nullptr;
    }
    std::vector<uint32_t> px(size_t(png.Width) * size_t(png.Height));
    for (int y = 0; y < png.Height; ++y)
        for (int x = 0; x < png.Width; ++x) {
            // Red and blue change places and the alpha byte is set to opaque: 0x00336699 becomes
            // 0xFF996633.
            COLORREF c = png.PixelColor(x, y); // 0x00BBGGRR
            px[size_t(y) * size_t(png.Width) + size_t(x)] =
                0xFF000000u | (uint32_t(c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        }
    return CreateBitmap(png.Width, png.Height, 1, 32, px.data());
}

} // namespace

void TMainDlgForm::LoadLogo()
{
    if (HBITMAP bmp = BitmapFromResource("LOGO"))
        LogoImage->SetBitmap(bmp);
    FDriveBitmaps[0] = BitmapFromResource("FIXEDDRIVE");
    FDriveBitmaps[1] = BitmapFromResource("REMOVABLEDRIVE");
}

void TMainDlgForm::WndProc(TMessage& m) { TForm::WndProc(m); }

// ---------------------------------------------------------------------------
// Pages.

void TMainDlgForm::BNClick(TObject* sender)
{
    // Both buttons only ask for a neighbouring page; GoToPage may refuse and leave the current one
    // in place.
    const int p = PageControl->ActivePageIndex();
    if (sender == NextBtn)
        GoToPage(p, p + 1);
    else if (sender == BackBtn)
        GoToPage(p, p - 1);
}

// Entering a page runs its checks first, and a return there leaves the old page showing. Only then
// do the buttons and the title change. Page 5 installs and moves on to 6 by itself, and step 7 has
// no page but closes the dialog. In a silent run the exit code tells the reason for a stop: 1 for
// a running instance, 2 for a refused portable folder or a failed extraction, 3 for too little
// space.
void TMainDlgForm::GoToPage(int fromPage, int toPage)
{
    // 1. The checks and actions of the target page.
    switch (toPage) {
    case 1:
        // The text is loaded once; going back to page 0 and forward again finds the memo filled
        // and skips the extraction.
        if (fromPage == 0 && LicenseMemo->Lines().empty()) {
            if (IsInstanceRunning()) {
                if (SetupRun.Silent)
                    SetupRun.ExitCode = 1;
                else
                    SetupMessageBox(InstanceRunningMsg, smkInformation, sbOK);
                return;
            }
            // Both buttons stay off during the extraction. Step 2 below enables them again, and on
            // failure the dialog closes instead.
            NextBtn->SetEnabled(false);
            CancelBtn->SetEnabled(false);
            std::string temp = GetUniqueTempName();
            // The temporary copy is deleted a few lines on, so it must not be recorded as an
            // installed file.
            SuspendInstallLog();
            bool ok = !temp.empty() && Site.Payload->ExtractFile(nullptr, LicenseName, temp);
            ResumeInstallLog();
            if (ok) {
                std::ifstream f(temp, std::ios::binary);
                std::vector<std::u16string> lines;
                std::string line;
                while (std::getline(f, line)) {
                    if (!line.empty() && line.back() == '\r')
                        line.pop_back();
                    // The licence text is converted from its ANSI encoding to UTF-8 first, since
                    // Utf8ToUtf16 expects that.
                    lines.push_back(Utf8ToUtf16(AnsiToUtf8(line)));
                }
                LicenseMemo->SetLines(lines);
            }
            if (!temp.empty())
                unlink(temp.c_str());
            if (!ok) {
                if (SetupRun.Silent)
                    SetupRun.ExitCode = 2;
                // Finished makes FormCloseQuery let the dialog go without asking whether to quit.
                Finished = true;
                ModalResult = mrCancel;
                return;
            }
        }
        break;
    case 2:
        // The licence must be accepted before anything is installed.
        if (fromPage == 1 && !LicenseChkBx->Checked())
            return;
        break;
    case 3:
        if (fromPage == 2) {
            // Must come before the portable check, which reads the text this call completes:
            // "/mnt/usb" may only now become "/mnt/usb/Scrivora".
            NormalizeDestDir();
            if (IsPortable() && zrv::platform::IsInsideProgramFolders(Utf16ToUtf8(DestDirEdt->Text()))) {
                // A silent run says so by its exit code, not by a box nobody sees.
                if (SetupRun.Silent)
                    SetupRun.ExitCode = 2;
                else
                    SetupMessageBox(PortableRefusedMsg, smkInformation, sbOK);
                return;
            }
            Destination = Utf16ToUtf8(DestDirEdt->Text());
        }
        for (int i = 0; i < ComponentCount; ++i)
            RowSizes[i] = Site.Payload->GetComponentSize(ComponentSizeLists[ItemComponents[size_t(i)]], Destination);
        UpdateDiskSpace();
        break;
    case 4:
        InstallToAllChkBx->SetVisible(!IsPortable());
        InstallToAllHintLbl->SetVisible(!IsPortable());
        DesktopChkBx->SetVisible(!IsPortable());
        break;
    case 5:
        if (IsInstanceRunning()) {
            if (SetupRun.Silent)
                SetupRun.ExitCode = 1;
            else
                SetupMessageBox(InstanceRunningMsg, smkInformation, sbOK);
            return;
        }
        break;
    case 6:
        // Scrivora.ini is what marks a folder as a portable copy, and NormalizeDestDir looks for
        // it on the next run. An existing one is kept, since it may hold settings.
        if (IsPortable()) {
            const std::string ini = GetInstallPath("Scrivora.ini");
            if (!FileExists(ini))
                WriteWholeFile(ini, "", 0);
        } else {
            MakeShortcuts();
        }
        break;
    case 7:
        // The update log is written at the very end, so a run that fails or is cancelled before
        // this leaves the old log as it was.
        if (!IsPortable())
            WriteUpdateLog();
        if (!SetupRun.Silent && FinishChkBx->Checked())
            Site.Launch({GetInstallPath(ProgramName)});
        Finished = true;
        ModalResult = mrOk;
        return;
    default: break;
    }
    // Catches Back from the first page and any number past the last, before it is used as an index
    // into PageTitles.
    if (toPage < 0 || toPage >= PageCount)
        return;

    // 2. Buttons, title, page and focus.
    BackBtn->SetVisible(toPage != 0);
    // From page 5 on there is no way back, since the files are being written or already in place.
    BackBtn->SetEnabled(toPage < 5);
    BackBtn->SetCaption(u"< &Back");
    NextBtn->SetEnabled(toPage != 5 && (toPage != 1 || LicenseChkBx->Checked()));
    NextBtn->SetCaption(toPage == 6 ? u"&Finish" : u"&Next >");
    CancelBtn->SetEnabled(toPage != 6);
    CancelBtn->SetCaption(u"Cancel");
    TopLbl->SetCaption(Utf8ToUtf16(PageTitles[toPage]));
    PageControl->SetActivePageIndex(toPage);
    if (toPage == 3 && !SetupRun.Silent) // the disk-space check may have disabled Next
        UpdateDiskSpace();
    // Focus can be set only in a visible window; the first call comes from the constructor, before
    // the dialog shows.
    if (Showing()) {
        TWinControl* focus = toPage == 1 ? static_cast<TWinControl*>(LicenseMemo)
                             : toPage == 2 ? static_cast<TWinControl*>(DestDirEdt)
                             : toPage == 3 ? static_cast<TWinControl*>(SelCompLstBx)
                             : toPage == 4 ? static_cast<TWinControl*>(NextBtn)
                                           : nullptr;
        if (focus && focus->CanFocus())
            focus->SetFocus();
    }

    // 3. The installation run.
    if (toPage == 5) {
        // A fresh log object starts each run. For a normal installation it first takes in the
        // lines of the old Install.log, so that earlier records are carried on; a portable copy
        // gets neither path nor old lines.
        delete SetupRun.Log;
        SetupRun.Log = new TInstallLog;
        if (!IsPortable()) {
            SetupRun.Log->Path = GetInstallPath("Install.log");
            LoadInstallLogFile(SetupRun.Log->Path, SetupRun.Log->Lines);
        }
        FInstallStarted = true;
        SelectedComponents = 0;
        // State 2 counts as selected here, so bit 0 is always set. CollectFiles reads the mask and
        // therefore has to come after this loop.
        for (int i = 0; i < ComponentCount; ++i)
            if (SelCompLstBx->State(i) != 0)
                SelectedComponents |= 1u << ItemComponents[size_t(i)];
        CollectFiles();
        for (int c = 0; c < TAttachedFiles::ComponentCount; ++c)
            for (const TFileToInstall& item : Site.Payload->ComponentFiles[c]) {
                // Files not meant for the log are extracted with logging suspended; the matching
                // resume runs before the result is tested, so a failure cannot leave the log
                // suspended.
                if (!item.Logged)
                    SuspendInstallLog();
                bool ok = Site.Payload->ExtractFile(item);
                if (!item.Logged)
                    ResumeInstallLog();
                if (!ok) {
                    // An exit code that is already set is kept, so the first cause is the one
                    // reported.
                    if (SetupRun.ExitCode == 0)
                        SetupRun.ExitCode = 2;
                    Finished = true;
                    ModalResult = mrCancel;
                    return;
                }
            }
        // The nested call also runs step 4 for page 6; returning here keeps a silent run from
        // clicking Next twice.
        GoToPage(5, 6);
        return;
    }

    // 4. A silent run goes on by itself.
    if (SetupRun.Silent && SetupRun.ExitCode == 0 && toPage != 7)
        NextBtn->Click();
}

void TMainDlgForm::CancelBtnClick(TObject*) { Close(); }

void TMainDlgForm::FormCloseQuery(TObject*, bool& canClose)
{
    if (Finished || SetupRun.Silent) {
        canClose = true;
        return;
    }
    canClose = SetupMessageBox(QuitMsg, smkQuestion, sbYesNo) == saYes;
    // Remembers the answer, so a second close query does not ask again.
    if (canClose)
        Finished = true;
}

// ---------------------------------------------------------------------------
// The destination.

std::string TMainDlgForm::DriveOfPath(const std::string& path) const
{
    // The longest matching mount point wins: with "/" and "/home" mounted, "/home/ann/x" belongs
    // to "/home". If no mount matches, the answer is "/".
    std::string best;
    for (const TSetupDrive& d : FDrives)
        if (StartsWithFolder(path, d.MountPoint) && d.MountPoint.size() > best.size())
            best = d.MountPoint;
    return best.empty() ? std::string("/") : best;
}

std::string TMainDlgForm::SelectedDrive() const
{
    int i = DestDirCmbBx->ItemIndex();
    if (i >= 0 && size_t(i) < FDrives.size())
        return FDrives[size_t(i)].MountPoint;
    // With nothing selected in the box, the drive of the programs folder stands in.
    return DriveOfPath(GetSpecialFolder(csidlProgramFiles));
}

void TMainDlgForm::FillDrives(const std::vector<TSetupDrive>& drives, const std::string& select)
{
    FDrives = drives;
    std::vector<std::u16string> items;
    // Stays -1, which means no selection, when the wanted mount point is not in the list.
    int index = -1;
    for (size_t i = 0; i < drives.size(); ++i) {
        items.push_back(Utf8ToUtf16(SetupDriveText(drives[i])));
        if (drives[i].MountPoint == select)
            index = int(i);
    }
    DestDirCmbBx->SetItems(items);
    DestDirCmbBx->SetItemIndex(index);
}

// Makes the folder text absolute and keeps the program out of a drive's root and out of the bare
// programs folder. "/mnt/usb/" becomes "/mnt/usb/Scrivora" if "/mnt/usb" is a mount point, and "/"
// becomes "/Scrivora". A folder that is neither of these stays as it is, so the call can be
// repeated when the page is left.
void TMainDlgForm::NormalizeDestDir()
{
    std::string s = Trim(Utf16ToUtf8(DestDirEdt->Text()));
    // A relative path names no drive: the chosen drive's root stands for it.
    if (s.empty() || s[0] != '/')
        s = SelectedDrive();
    if (s.size() > 1 && s.back() == '/')
        s.pop_back();
    bool driveRoot = s == "/";
    for (const TSetupDrive& d : FDrives)
        if (d.MountPoint == s)
            driveRoot = true;
    if (driveRoot || s == WithoutSlash(GetSpecialFolder(csidlProgramFiles)))
        s = (s == "/" ? std::string() : s) + "/Scrivora";
    DestDirEdt->SetText(Utf8ToUtf16(s));
    // An existing portable copy is updated as one.
    if (FileExists(JoinPath(s, "Scrivora.ini"))) {
        PortableChkBx->SetChecked(true);
        PortableChkBx->SetEnabled(false);
    } else {
        // Only the lock is lifted here; a tick set for an earlier folder stays until the user or a
        // change of drive alters it.
        PortableChkBx->SetEnabled(true);
    }
}

void TMainDlgForm::DestDirLstBxChange(TObject*)
{
    if (!Ready)
        return;
    const std::string folder = DestDirLstBx->Directory();
    const std::string edited = Utf16ToUtf8(DestDirEdt->Text());
    // The edit field still holds the previous folder, so this comparison has to come before
    // SetText. The portable tick follows the kind of drive only when the drive changes: going from
    // a fixed disk to a removable one sets it, while moving within one drive keeps the user's
    // choice.
    if (DriveOfPath(folder) != DriveOfPath(edited)) {
        bool now = IsPortableDrive(folder);
        // A disabled box marks an existing portable copy and is left as it is.
        if (now != IsPortableDrive(edited) && PortableChkBx->Enabled())
            PortableChkBx->SetChecked(now);
    }
    DestDirEdt->SetText(Utf8ToUtf16(folder));
    NormalizeDestDir();
}

void TMainDlgForm::DestDirCmbBxChange(TObject*)
{
    DestDirLstBx->SetDirectory(SelectedDrive());
    // SetDirectory raises no event, so the edit field and the portable tick are brought up to date
    // by hand.
    DestDirLstBxChange(DestDirLstBx);
}

void TMainDlgForm::PortableInfoBtnClick(TObject*) { Site.OpenAddress(PortableHelpAddress); }

// ---------------------------------------------------------------------------
// Components and space.

void TMainDlgForm::SelCompLstBxDrawItem(int index, HDC dc, const RECT& rect, UINT state)
{
    TControlCanvas c(dc);
    const bool selected = (state & ODS_SELECTED) != 0;
    c.Brush.SetColor(selected ? clHighlight : clWindow);
    c.FillRect(rect);
    if (index < 0 || index >= SelCompLstBx->Count())
        return;
    // The check box.
    const int top = rect.top + (rect.bottom - rect.top - CheckBoxSize) / 2;
    RECT box{rect.left + CheckBoxLeft, top, rect.left + CheckBoxLeft + CheckBoxSize, top + CheckBoxSize};
    const int mark = SelCompLstBx->State(index);
    c.Brush.SetColor(mark == 2 ? clBtnFace : clWindow);
    c.FillRect(box);
    c.Pen.SetColor(clGrayText);
    c.Brush.SetStyle(bsClear);
    c.Rectangle(box.left, box.top, box.right, box.bottom);
    if (mark != 0) {
        c.Pen.SetColor(mark == 2 ? clGrayText : clWindowText);
        // The tick is drawn twice, one pixel apart, which makes it two pixels thick.
        for (int d = 0; d < 2; ++d) {
            c.MoveTo(box.left + 3, box.top + 6 + d);
            c.LineTo(box.left + 5, box.top + 8 + d);
            c.LineTo(box.left + 10, box.top + 3 + d);
        }
    }
    // Name at the left, size at the right.
    c.Font.SetColor(selected ? clHighlightText : index == 0 ? clGrayText : clWindowText);
    // Name and size share this rectangle, one aligned to each side.
    RECT text{box.right + 4, rect.top, rect.right - 2, rect.bottom};
    c.DrawText(SelCompLstBx->Items()[size_t(index)], text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    int comp = ItemComponents[size_t(index)];
    c.DrawText(Utf8ToUtf16(FormatSizeText(RoundUpToClusters(Destination, RowSizes[comp]))), text,
               DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void TMainDlgForm::SelCompLstBxClickCheck(TObject*)
{
    // A click on row 0 has just changed its 2 to 1. The mark is then put back and the space stays
    // the same, because the program counts either way. Any other row changes the total.
    if (SelCompLstBx->State(0) == 2)
        UpdateDiskSpace();
    else
        SelCompLstBx->SetState(0, 2);
    SelCompLstBx->Invalidate();
}

// Also decides whether Next is enabled on page 3, so GoToPage has to call it again after setting
// the buttons.
void TMainDlgForm::UpdateDiskSpace()
{
    int64_t required = 0;
    for (int i = 0; i < ComponentCount; ++i)
        if (SelCompLstBx->State(i) != 0)
            required += RowSizes[ItemComponents[size_t(i)]];
    SelCompDiskSpaceReqLbl2->SetCaption(Utf8ToUtf16(FormatSizeText(required)));
    int64_t available = Site.FreeSpace(Destination);
    SelCompDiskSpaceAvailLbl2->SetCaption(Utf8ToUtf16(FormatSizeText(std::max<int64_t>(available, 0))));
    // A negative answer is shown as 0 above but compared as it is, so it never counts as enough.
    bool enough = available >= required;
    NextBtn->SetEnabled(enough);
    if (!enough && SetupRun.Silent)
        SetupRun.ExitCode = 3;
}

void TMainDlgForm::WMActivateApp()
{
    // Free space may have changed while another program was in front, for example because the user
    // deleted files to make room.
    if (PageControl->ActivePageIndex() == 3)
        UpdateDiskSpace();
}

// Polls the drives once a second. A shrunken list keeps the selection if that drive is still there
// and otherwise goes to the drive of the programs folder. With as many drives as before or more,
// the first new mount point is selected, so a stick just plugged in is offered at once; when only
// a label changed, the selection stays.
void TMainDlgForm::WMTimer()
{
    std::vector<TSetupDrive> now = Site.Drives();
    if (now == FDrives)
        return;
    // Read before FillDrives, since the box's index refers to the old list.
    const std::string remembered = SelectedDrive();
    std::string select;
    auto has = [](const std::vector<TSetupDrive>& list, const std::string& mount) {
        return std::any_of(list.begin(), list.end(), [&](const TSetupDrive& d) { return d.MountPoint == mount; });
    };
    if (now.size() < FDrives.size()) {
        select = has(now, remembered) ? remembered : std::string();
        if (select.empty()) {
            // DriveOfPath searches the member list, so the new drives are put there for this one
            // call and the old ones restored afterwards.
            std::vector<TSetupDrive> old = FDrives;
            FDrives = now;
            select = DriveOfPath(GetSpecialFolder(csidlProgramFiles));
            FDrives = old;
        }
    } else {
        for (const TSetupDrive& d : now)
            if (!has(FDrives, d.MountPoint)) {
                select = d.MountPoint;
                break;
            }
        if (select.empty())
            select = remembered;
    }
    FillDrives(now, select);
    // Only a real change of drive resets the folder; otherwise a path the user has typed would be
    // lost whenever the list changes.
    if (select != remembered)
        DestDirCmbBxChange(DestDirCmbBx);
}

// ---------------------------------------------------------------------------
// The installation.

std::string TMainDlgForm::GetInstallPath(const std::string& name) const { return JoinPath(Destination, name); }

// Asking for a folder also creates it. A portable copy keeps everything in the destination, with
// kind 4 in a Spellcheck subfolder. Otherwise the paths build on one another: kind 4 is Spellcheck
// in kind 2, which is Public in kind 0, the data shared by all users. The results end in a slash
// where a file name gets appended directly.
std::string TMainDlgForm::GetDataFolder(int kind)
{
    std::string r;
    if (IsPortable()) {
        r = JoinPath(Destination, kind == 4 ? "Spellcheck/" : "");
    } else {
        auto base = [](int csidl) {
            std::string b = GetSpecialFolder(csidl);
            // If the system names no such folder, the user's personal folder takes its place.
            return b.empty() ? GetSpecialFolder(csidlPersonal) : b;
        };
        switch (kind) {
        case 0: r = JoinPath(base(csidlCommonAppData), "Scrivora/"); break;
        case 1: r = GetDataFolder(0) + "Hidden/"; break;
        case 2: r = GetDataFolder(0) + "Public/"; break;
        case 3: r = JoinPath(base(csidlAppData), "Scrivora/"); break;
        default: r = GetDataFolder(2) + "Spellcheck/"; break;
        }
    }
    ForceSetupFolders(r);
    return r;
}

void TMainDlgForm::CollectFiles()
{
    TAttachedFiles& files = *Site.Payload;
    // The lists are emptied first, so a repeated run does not add every file twice.
    for (int c = 0; c < TAttachedFiles::ComponentCount; ++c)
        files.ClearComponent(c);
    files.PublicFiles.clear();
    files.OverwriteAll = !IsPortable();
    // The folders the program lands in are recorded for the uninstaller.
    ForceSetupFolders(JoinPath(Destination, ""));
    files.AddFiles(ProgramName, Destination, 1, 0);
    files.AddFiles(LicenseName, Destination, 1, 0);
    files.AddFiles(IconName, Destination, 1, 0);
    if (SelectedComponents & 2) {
        // The pause starts before GetDataFolder because that call may create folders, which are
        // kept out of the log just as these files are at this point.
        SuspendInstallLog();
        const std::string spell = GetDataFolder(4);
        files.AddFiles("English (American).ssc", spell, 0, 1);
        files.AddFiles("English (American).cache", spell, 0, 1);
        files.AddFiles("English (British).ssc", spell, 0, 1);
        // With this set, the second argument is a whole file name instead of a folder, which lets
        // the American cache be installed a second time under the British name. It must be reset
        // at once, or the next files would take the folder's path for their own name.
        files.FullTargetPath = true;
        files.AddFiles("English (American).cache", spell + "English (British).cache", 0, 1);
        files.FullTargetPath = false;
        files.AddFiles("english.zlx", spell, 1, 1);
        files.AddFiles("us.zlx", spell, 1, 1);
        files.AddFiles("uk.zlx", spell, 1, 1);
        files.AddFiles("userdicen.tlx", spell, 0, 1);
        files.AddFiles("English (American).hyph", spell, 1, 1);
        files.AddFiles("English (British).hyph", spell, 1, 1);
        ResumeInstallLog();
    }
    // 12 is 4 + 8, the bits of rows 2 and 3; the shared folder is needed if either is selected.
    if (SelectedComponents & 12) {
        SuspendInstallLog();
        const std::string pub = GetDataFolder(2);
        if (SelectedComponents & 4)
            files.AddFiles("Templates\\", pub, 0, 2);
        if (SelectedComponents & 8)
            files.AddFiles("Clip Library\\", pub, 0, 3);
        ResumeInstallLog();
    }
    if (!IsPortable()) {
        // Taken once and kept, so that install_stamp and the block written to Update.log on
        // leaving the last page carry the same time.
        InstallTime = SetupNow();
        WriteInstallStamp(GetDataFolder(1) + "install_stamp", InstallTime);
    }
}

void TMainDlgForm::MakeShortcuts()
{
    MakeProgramShortcuts(GetInstallPath(ProgramName), Destination, GetInstallPath(IconName),
                         InstallToAllChkBx->Checked(), DesktopChkBx->Checked());
}

void TMainDlgForm::WriteRegistry()
{
    // The call at the end needs its leading "::", because inside the class the plain name would
    // find this member instead of the function in InstallRecords.
    TRegistryWrite w;
    w.MainDir = Destination;
    w.StoredComps = Comps;
    for (int i = 0; i < ComponentCount; ++i)
        w.RowChecked[i] = SelCompLstBx->State(i) == 1;
    w.InstallToAll = InstallToAllChkBx->Checked();
    w.DesktopShortcut = DesktopChkBx->Checked();
    w.Launch = FinishChkBx->Checked();
    w.Portable = IsPortable();
    w.ProgramPath = GetInstallPath(ProgramName);
    ::WriteRegistry(*Site.Registry, w);
}

void TMainDlgForm::WriteUpdateLog()
{
    ::WriteUpdateLog(GetDataFolder(0) + "Update.log", Site.Payload->PublicFiles, InstallTime);
}
