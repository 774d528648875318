/*
 * Runs the open, save and colour dialogs, places them on the main window's monitor and carries
 * their results back into the dialog objects and the live options. Execute fills a record and
 * hands it to the platform through TaskModalDialog; meanwhile the platform calls the record's
 * hook, which places the window and passes the message on to WndProc and the events. FHandle
 * points at the dialog's site only while the window is up. File dialogs also remember their size,
 * as percentages of the monitor, and their last folder. The rest puts the interface font into
 * dialog templates.
 */
#include "foundation/CommonDialogs.h"

#include <algorithm>
#include <cstring>

#include <unistd.h>

#include "foundation/EntryPoints.h"
#include "foundation/Fonts.h"
#include "foundation/Options.h"
#include "foundation/Shell.h"
#include "foundation/Units.h"
#include "foundation/Utils.h"
#include "platform/App.h"
#include "platform/Resources.h"
#include "platform/SysMetrics.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"
#include "platform/Window.h"
#include "platform/vcl/Forms.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

// The dialog whose TaskModalDialog is running, the innermost one when they nest; null when none
// is.
TCommonDialog* g_opening = nullptr;

constexpr int kMaxDialogPercent = 95;

// Two bytes inside the general options: the width percentage, then the height percentage. Null
// while there are no general options, which makes readers use 75 and writers skip.
uint8_t* DialogSizeBytes()
{
    TGeneralOptions* g = LiveOptions().General;
    return g ? g->ODlgData + 2 : nullptr;
}

// The result points into the live options, so writing through it changes the remembered folder;
// null for a kind out of range.
std::u16string* FolderSlot(int kind)
{
    TLoadSaveOptions* l = LiveOptions().LoadSave;
    if (!l || kind < 0 || kind >= RememberedFolderCount)
        return nullptr;
    return &l->Paths[kind];
}

// The folder part of a path, with its final "/".
std::u16string FolderOf(const std::u16string& path)
{
    size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// The lower bound of 1 keeps a stored 0 from giving a dialog without any size.
int Clamp(int percent) { return std::clamp(percent, 1, kMaxDialogPercent); }

} // namespace

// ---------------------------------------------------------------------------
// Placement.

RECT MainMonitorRect()
{
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    HMONITOR m = nullptr;
    // Without a window handle for the main form, as early in start-up, the monitor at the origin
    // stands in, and after that the plain screen size.
    if (TCustomForm* main = GetMainForm(); main && main->HandleAllocated())
        m = MonitorFromWindow(main->Handle(), MONITOR_DEFAULTTOPRIMARY);
    else
        m = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (m && GetMonitorInfoW(m, &mi))
        return mi.rcMonitor;
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

namespace {
RECT Centered(const RECT& r)
{
    RECT m = MainMonitorRect();
    int w = r.right - r.left, h = r.bottom - r.top;
    // Only the size of r counts. On a 1920 by 1080 monitor at the origin an 800 by 600 window goes
    // to (560, 240); one larger than the monitor overhangs equally on both sides.
    int x = m.left + (m.right - m.left - w) / 2, y = m.top + (m.bottom - m.top - h) / 2;
    return RECT{x, y, x + w, y + h};
}
}

void CenterOnMainMonitor(HWND window)
{
    RECT r;
    if (!window || !GetWindowRect(window, &r))
        return;
    RECT c = Centered(r);
    SetWindowPos(window, nullptr, c.left, c.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CenterOnMainMonitor(TDialogSite& site) { site.SetFrameRect(Centered(site.FrameRect())); }

int FileDialogWidthPercent()
{
    const uint8_t* b = DialogSizeBytes();
    return b ? Clamp(b[0]) : 75;
}

int FileDialogHeightPercent()
{
    const uint8_t* b = DialogSizeBytes();
    return b ? Clamp(b[1]) : 75;
}

std::u16string RememberedFolder(int kind)
{
    const std::u16string* slot = FolderSlot(kind);
    return slot ? *slot : std::u16string();
}

// ---------------------------------------------------------------------------
// TCommonDialog.

TCommonDialog::TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}

TCommonDialog::~TCommonDialog()
{
    // Keeps Opening from returning a destroyed object.
    if (g_opening == this)
        g_opening = nullptr;
    DestroyComponents();
}

TCommonDialog* TCommonDialog::Opening() { return g_opening; }

void TCommonDialog::WndProc(TDialogSite& site, int message)
{
    switch (message) {
    case WM_INITDIALOG:
        // Set before DoShow, so that an OnShow handler can already reach the window through this
        // object; on WM_DESTROY the order is reversed for the same reason.
        FHandle = &site;
        DoShow();
        break;
    case WM_DESTROY:
        DoClose();
        // The window goes after this; forget it.
        FHandle = nullptr;
        break;
    default:
        break;
    }
}

bool TCommonDialog::MessageHook(const MSG&) { return false; }

void TCommonDialog::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TCommonDialog::DoClose()
{
    if (OnClose)
        OnClose(this);
}

bool TCommonDialog::TaskModalDialog(const std::function<bool()>& dialogFunction)
{
    HWND active = GetActiveWindow();
    // The toolkit runs the dialog application-modal: the other windows of
    // the task take no input meanwhile.
    std::function<void(const MSG&)> oldHook;
    if (Application) {
        oldHook = Application->OnMessage;
        // MessageHook sees each message first; returning true keeps it from the previous handler.
        // That handler is captured by value, so the chain holds while dialogs nest.
        Application->OnMessage = [this, oldHook](const MSG& m) {
            if (!MessageHook(m) && oldHook)
                oldHook(m);
        };
    }
    TCommonDialog* previous = g_opening;
    g_opening = this;
    // Runs on both the normal and the throwing path. Without it Application would keep a handler
    // that captures this dialog after its end.
    auto restore = [&] {
        g_opening = previous;
        if (Application)
            Application->OnMessage = oldHook;
        // The window that was active may have been destroyed while the dialog ran.
        if (active && IsWindow(active))
            SetActiveWindow(active);
    };
    bool result;
    try {
        result = dialogFunction();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return result;
}

void TCommonDialog::GenericHook(TDialogSite& site, int message)
{
    if (message == WM_INITDIALOG)
        CenterOnMainMonitor(site);
    // Messages that come before WM_INITDIALOG or after WM_DESTROY find FHandle null and are
    // dropped.
    if (message == WM_INITDIALOG || FHandle)
        WndProc(site, message);
}

// ---------------------------------------------------------------------------
// File dialogs.

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
TSaveDialog::TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}

bool TOpenDialog::RunDialogFunction(TFileDialogRecord& r) { return zrv::platform::GetOpenFileNameW(r); }
bool TSaveDialog::RunDialogFunction(TFileDialogRecord& r) { return zrv::platform::GetSaveFileNameW(r); }

namespace {
void PlaceAtRememberedSize(TDialogSite& site)
{
    RECT m = MainMonitorRect();
    // With 75 percent each, a 1920 by 1080 monitor gives a frame of 1440 by 810 at (240, 135).
    int w = MulDiv(m.right - m.left, FileDialogWidthPercent(), 100);
    int h = MulDiv(m.bottom - m.top, FileDialogHeightPercent(), 100);
    RECT f = site.FrameRect();
    site.SetFrameRect(Centered(RECT{f.left, f.top, f.left + w, f.top + h}));
}
}

void TOpenDialog::FileHook(TDialogSite& site, int message)
{
    switch (message) {
    case WM_INITDIALOG:
        // Lets the first CDN_INITDONE place the dialog once more; later ones leave alone whatever
        // size the user has given it.
        FPlacementPending = true;
        WndProc(site, message);
        // Placed before it shows too, so that it does not jump.
        PlaceAtRememberedSize(site);
        return;
    case CDN_INITDONE:
        WndProc(site, message);
        // Once up, its frame is known: the delayed placement.
        if (FPlacementPending) {
            FPlacementPending = false;
            PlaceAtRememberedSize(site);
            PlacementDone();
        }
        return;
    case WM_DESTROY: {
        RECT f = site.FrameRect(), m = MainMonitorRect();
        int mw = m.right - m.left, mh = m.bottom - m.top;
        // Stores the size as the inverse of PlaceAtRememberedSize: 1440 of 1920 gives 75. Clamping
        // to 1..95 also makes the value fit its byte, and the checks on mw and mh keep a zero out
        // of the division.
        if (uint8_t* b = DialogSizeBytes(); b && mw > 0 && mh > 0) {
            b[0] = uint8_t(Clamp(MulDiv(f.right - f.left, 100, mw)));
            b[1] = uint8_t(Clamp(MulDiv(f.bottom - f.top, 100, mh)));
        }
        FPlacementPending = false;
        WndProc(site, message);
        return;
    }
    default:
        WndProc(site, message);
    }
}

void TOpenDialog::WndProc(TDialogSite& site, int message)
{
    switch (message) {
    case CDN_INITDONE:
        DoInitDone();
        return;
    case CDN_SELCHANGE:
        DoSelectionChange();
        return;
    case CDN_FOLDERCHANGE:
        DoFolderChange();
        return;
    case CDN_TYPECHANGE: {
        int index = static_cast<TFileDialogSite&>(site).CurrentFilterIndex();
        // Reports real changes only, and updates FilterIndex first so that the handler sees the
        // new value in both places.
        if (index != FilterIndex) {
            FilterIndex = index;
            DoTypeChange(index);
        }
        return;
    }
    default:
        TCommonDialog::WndProc(site, message);
    }
}

void TOpenDialog::DoTypeChange(int newIndex)
{
    if (OnTypeChange)
        OnTypeChange(this, newIndex);
}

std::u16string TOpenDialog::GetCurrentPath() const
{
    // With no window up, the answer is the name chosen last or proposed.
    if (!FHandle)
        return FileName;
    std::u16string p = static_cast<TFileDialogSite*>(FHandle)->CurrentPath();
    if (p.size() > kCurrentPathChars)
        p.resize(kCurrentPathChars);
    return p;
}

RECT TOpenDialog::GetStaticRect() const
{
    // The cast relies on FHandle having been set by a file dialog, whose sites are
    // TFileDialogSite; without a window the rectangle is empty.
    return FHandle ? static_cast<TFileDialogSite*>(FHandle)->PanelRect() : RECT{};
}

bool TOpenDialog::Execute()
{
    // Emptied before the dialog runs, so Files is empty after a cancel while FileName keeps its
    // old value.
    Files.clear();
    TFileDialogRecord r;
    // The filter with NULs for bars and one NUL more at the end.
    std::u16string filter = Utf8ToUtf16(Filter);
    std::replace(filter.begin(), filter.end(), u'|', u'\0');
    // The last text's own end and the one that ends the list.
    filter.append(2, u'\0');
    r.Filter = filter;
    r.FilterIndex = FilterIndex;
    // CDN_TYPECHANGE alters FilterIndex while the dialog is up; a cancel puts this value back.
    const int savedFilterIndex = FilterIndex;
    // One character of the buffer is left for the closing NUL.
    r.File = FileName.substr(0, kFileDialogBufferChars - 1);
    std::u16string initial = InitialDir;
    // The starting folder is the caller's InitialDir, else the folder of FileName, else the one
    // remembered for this kind of dialog.
    if (initial.empty())
        initial = FolderOf(FileName);
    if (initial.empty() && DialogKind >= 0)
        initial = RememberedFolder(DialogKind);
    // The root keeps its separator, so does a drive root ("C:\").
    if (initial.size() > 1 && (initial.back() == u'/' || initial.back() == u'\\') &&
        initial[initial.size() - 2] != u':')
        initial.pop_back();
    r.InitialDir = initial;
    r.Title = Utf8ToUtf16(Title);
    r.Flags = OFN_ENABLESIZING | OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
    static constexpr std::pair<TOpenOptions, uint32_t> kFlags[] = {
        {ofReadOnly, OFN_READONLY},           {ofOverwritePrompt, OFN_OVERWRITEPROMPT},
        {ofHideReadOnly, OFN_HIDEREADONLY},   {ofAllowMultiSelect, OFN_ALLOWMULTISELECT},
        {ofPathMustExist, OFN_PATHMUSTEXIST}, {ofFileMustExist, OFN_FILEMUSTEXIST},
        {ofNoReadOnlyReturn, OFN_NOREADONLYRETURN},
    };
    for (const auto& [opt, flag] : kFlags)
        if (Options & opt)
            r.Flags |= flag;
    if (!Template.empty())
        r.Flags |= OFN_ENABLETEMPLATE;
    r.ExtraPanel = ExtraPanel;
    r.BottomPanel = BottomPanel;
    r.Hook = [this](TDialogSite& site, int message) { FileHook(site, message); };

    // The working directory belongs to the whole process and relative paths depend on it, so it is
    // put back in case the dialog changes it. When it can't be read, savedCwd stays empty and
    // nothing is restored.
    std::string savedCwd;
    if (char* cwd = getcwd(nullptr, 0)) {
        savedCwd = cwd;
        // getcwd with a null buffer allocates the result with malloc, so the caller has to free
        // it.
        free(cwd);
    }
    bool ok;
    try {
        ok = TaskModalDialog([&] { return RunDialogFunction(r); });
    } catch (...) {
        // The empty body takes up chdir's result: a failure is ignored on purpose here, and the
        // exception goes on.
        if (!savedCwd.empty() && chdir(savedCwd.c_str()) != 0) {
        }
        FHandle = nullptr;
        InitialDir.clear();
        DialogKind = dkAny;
        throw;
    }
    if (!savedCwd.empty() && chdir(savedCwd.c_str()) != 0) {
    }
    // Covers a dialog function that returned without sending WM_DESTROY.
    FHandle = nullptr;

    if (ok) {
        std::u16string buffer = r.File;
        // A multiple selection is a list with NULs between its parts and two at its end; a single
        // name stops at the first NUL.
        size_t end = (Options & ofAllowMultiSelect) ? buffer.find(std::u16string(2, u'\0')) : buffer.find(u'\0');
        if (end != std::u16string::npos)
            buffer.resize(end);
        // The length 1 is given because a view built from the bare literal would stop at the NUL
        // and be empty.
        const std::vector<std::u16string> lines = SplitAt(buffer, std::u16string_view(u"\0", 1));
        // With several parts the first is the folder: "/a", "b.txt", "c.txt" gives two files, both
        // in /a. A single part is already the whole path.
        if (lines.size() > 1) {
            std::u16string folder = lines.front();
            for (size_t i = 1; i < lines.size(); ++i)
                Files.push_back(AddTrailingBackslash(folder) + lines[i]);
        } else
            Files = lines;
        FileName = Files.empty() ? std::u16string() : Files.front();
        FilterIndex = r.FilterIndex;
        // Remembered only after a confirmed choice that has a folder part; this must come before
        // DialogKind is reset below.
        if (DialogKind >= 0)
            if (std::u16string* slot = FolderSlot(DialogKind); slot && !FolderOf(FileName).empty())
                *slot = FolderOf(FileName);
        // ofReadOnly carries the state of the read-only box both ways, so the next Execute starts
        // from this answer.
        if (r.ReadOnlyResult)
            Options |= ofReadOnly;
        else
            Options &= TOpenOptions(~ofReadOnly);
    } else
        FilterIndex = savedFilterIndex;
    // Both hold for one run only, whether confirmed, cancelled or ended by an exception; callers
    // set them before each Execute.
    InitialDir.clear();
    DialogKind = dkAny;
    return ok;
}

// ---------------------------------------------------------------------------
// Colour dialog.

TColorDialog::TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}

bool TColorDialog::Execute()
{
    TChooseColorRecord r;
    // Color may name a system colour, which has to become a plain RGB value for the dialog.
    r.Color = ColorToRGB(Color);
    TOptionsHolder* holder = GetOptionsHolder();
    std::string* cust = holder ? &holder->CustColors : nullptr;
    if (cust) {
        // Sixteen custom colours of four bytes each. A shorter or empty store is filled up with
        // 0xFF bytes, so that both copies of 64 bytes stay within it.
        cust->resize(64, '\xFF');
        std::memcpy(r.CustColors, cust->data(), 64);
    }
    r.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK;
    r.Hook = [this](TDialogSite& site, int message) { GenericHook(site, message); };
    bool ok = TaskModalDialog([&] { return zrv::platform::ChooseColorW(r); });
    FHandle = nullptr;
    // Done on cancel as well: custom colours edited in the dialog are kept even when no colour is
    // chosen.
    if (cust)
        std::memcpy(cust->data(), r.CustColors, 64);
    if (ok)
        Color = TColor(r.Color);
    return ok;
}

// ---------------------------------------------------------------------------
// Dialog templates.

std::string RefontDialogTemplate(std::string bytes, const std::u16string& faceName, int fontHeight,
                                 int pixelsPerInch)
{
    // "%F" as UTF-16 little-endian, at an even offset.
    static const char kMark[4] = {'%', 0, 'F', 0};
    size_t at = std::string::npos;
    // The match needs six bytes, the two characters and a NUL, so that a longer text beginning
    // with "%F" is passed over. A template without the mark comes back unchanged.
    for (size_t i = 0; i + 6 <= bytes.size(); i += 2)
        if (std::memcmp(bytes.data() + i, kMark, 4) == 0 && bytes[i + 4] == 0 && bytes[i + 5] == 0) {
            at = i;
            break;
        }
    if (at == std::string::npos)
        return bytes;
    // The word before the face name holds the point size; its low byte is written. fontHeight is
    // negative as for a character height: -12 at 96 pixels per inch gives 12 * 72 / 96 = 9 points.
    if (at >= 2 && pixelsPerInch > 0)
        bytes[at - 2] = char(uint8_t(MulDiv(-fontHeight, 72, pixelsPerInch)));
    std::string name;
    for (char16_t c : faceName) {
        name.push_back(char(c & 0xFF));
        name.push_back(char(c >> 8));
    }
    // An odd-length name leaves its NUL to the padding word that follows.
    if (faceName.size() % 2 == 0)
        name.append(2, '\0');
    // What follows the name moves by a multiple of four bytes, which keeps the DWORD alignment
    // that the control entries need. Six letters take 14 bytes with their NUL, 8 more than the
    // mark; five letters take 10 without it, 4 more.
    bytes.replace(at, 6, name);
    return bytes;
}

std::string LoadDialogTemplateWithUIFont(std::string_view name)
{
    std::span<const uint8_t> data = zrv::platform::FindResourceData("DIALOG", name);
    if (data.empty())
        return std::string();
    // Copied because the new name changes the length and the resource data is read-only.
    std::string bytes(reinterpret_cast<const char*>(data.data()), data.size());
    // A height of 0 means that no message font is known; -12 then stands in.
    int height = SystemValues().MessageFontHeight ? SystemValues().MessageFontHeight : -12;
    return RefontDialogTemplate(std::move(bytes), FontRegistry.InterfaceFace, height, ScreenUnits.Resolution);
}

bool ChooseFileToOpen(const std::string& title, const std::string& filter, std::u16string& path)
{
    TOpenDialog d(nullptr);
    d.Title = title;
    d.Filter = filter;
    d.Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist;
    // On cancel path keeps what the caller had in it.
    if (!d.Execute())
        return false;
    path = d.FileName;
    return true;
}

bool ChooseFileToSave(const std::string& title, const std::string& filter, const std::u16string& proposed,
                      std::u16string& path)
{
    TSaveDialog d(nullptr);
    d.Title = title;
    d.Filter = filter;
    d.Options = ofHideReadOnly | ofPathMustExist | ofOverwritePrompt;
    // A folder in the proposed name also becomes the starting folder, since InitialDir is not set
    // here. FileName holds a copy, so proposed and path may be the same string.
    d.FileName = proposed;
    if (!d.Execute())
        return false;
    path = d.FileName;
    return true;
}
