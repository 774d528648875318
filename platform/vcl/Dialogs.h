#pragma once
// The platform's common dialogs (the toolkit's own, not the desktop's, so
// that the program can add panels to them) and the plain system box. The
// file and colour dialogs take a request record and report to a hook, as
// the system's dialog functions did; the program's dialog classes sit on top.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class TWinControl;
class TCustomForm;
class TMenuItem;
class TPopupMenu;

constexpr uint32_t OFN_READONLY = 0x1;
constexpr uint32_t OFN_OVERWRITEPROMPT = 0x2;
constexpr uint32_t OFN_HIDEREADONLY = 0x4;
constexpr uint32_t OFN_ENABLEHOOK = 0x20;
constexpr uint32_t OFN_ENABLETEMPLATE = 0x40;
constexpr uint32_t OFN_ALLOWMULTISELECT = 0x200;
constexpr uint32_t OFN_PATHMUSTEXIST = 0x800;
constexpr uint32_t OFN_FILEMUSTEXIST = 0x1000;
constexpr uint32_t OFN_NOREADONLYRETURN = 0x8000;
constexpr uint32_t OFN_EXPLORER = 0x80000;
constexpr uint32_t OFN_ENABLESIZING = 0x800000;

constexpr uint32_t CC_RGBINIT = 0x1;
constexpr uint32_t CC_FULLOPEN = 0x2;
constexpr uint32_t CC_ENABLEHOOK = 0x10;

// What a hook is told; the notifications keep their numbers.
constexpr int WM_INITDIALOG = 0x0110;
constexpr int CDN_INITDONE = -601;
constexpr int CDN_SELCHANGE = -602;
constexpr int CDN_FOLDERCHANGE = -603;
constexpr int CDN_TYPECHANGE = -607;
// The file buffer of a dialog holds this many characters.
constexpr size_t kFileDialogBufferChars = 16384;
// The most a path query answers (the system's buffer of 262 with its NUL).
constexpr size_t kCurrentPathChars = 261;

// A dialog while it is shown, as its hook sees it.
class TDialogSite {
public:
    virtual ~TDialogSite() = default;
    // The frame in screen coordinates.
    virtual RECT FrameRect() const = 0;
    virtual void SetFrameRect(const RECT& r) = 0;
    // Closes the dialog as if the user answered (files: full paths).
    virtual void EndDialog(bool ok, const std::vector<std::u16string>& files) = 0;
};

class TFileDialogSite : public TDialogSite {
public:
    // The item now chosen in the list (full path; empty when none).
    virtual std::u16string CurrentPath() const = 0;
    // The 1-based index of the filter now shown.
    virtual int CurrentFilterIndex() const = 0;
    // Where the program's panel sits, in dialog coordinates (empty: none).
    virtual RECT PanelRect() const = 0;
    // The text of the file-name edit, and a press of Enter in it (a folder
    // typed there opens that folder).
    virtual std::u16string FileNameText() const { return std::u16string(); }
    virtual void SetFileNameText(const std::u16string&) {}
    virtual void PressEnter() {}
    // The folder whose contents show.
    virtual std::u16string CurrentFolder() const { return std::u16string(); }
};

using TDialogHook = std::function<void(TDialogSite& site, int message)>;

// The request of a file dialog, filled as the system's record was.
struct TFileDialogRecord {
    bool Save = false;
    std::u16string Title;
    // Description and pattern pairs, each ended by a NUL, one more at the end.
    std::u16string Filter;
    int FilterIndex = 1; // in and out, 1-based
    // In: the proposed name. Out: one full path; with OFN_ALLOWMULTISELECT
    // and several files, the folder, a NUL, each name and a NUL, a last NUL.
    std::u16string File;
    std::u16string InitialDir;
    std::u16string DefaultExt;
    uint32_t Flags = 0;
    bool ReadOnlyResult = false;
    // The program's panel shown beside the list; stays owned by the caller.
    TWinControl* ExtraPanel = nullptr;
    // The program's row below the standard controls; stays the caller's.
    TWinControl* BottomPanel = nullptr;
    // Told WM_INITDIALOG, the CDN_ notifications and WM_DESTROY.
    TDialogHook Hook;
};

struct TChooseColorRecord {
    COLORREF Color = 0;         // in and out
    COLORREF CustColors[16] = {}; // in and out
    uint32_t Flags = 0;
    TDialogHook Hook; // told WM_INITDIALOG and WM_DESTROY
};

namespace zrv::platform {
// Run the dialogs; true when the user chose.
bool GetOpenFileNameW(TFileDialogRecord& r);
bool GetSaveFileNameW(TFileDialogRecord& r);
bool ChooseColorW(TChooseColorRecord& r);
// Tests install runners that answer the common dialogs and popup menus
// without a modal wait.
struct TDialogRunners {
    std::function<bool(TFileDialogRecord&)> FileDialog;
    std::function<bool(TChooseColorRecord&)> ColorDialog;
    std::function<bool(const std::u16string& title, std::u16string& folder)> SelectDirectory;
    // The item chosen in place of the user, or null.
    std::function<TMenuItem*(TPopupMenu*)> PopupMenu;
    // Sees each of the program's own dialogs once it is built, before its
    // modal loop runs (WatchDialogs).
    std::function<void(TCustomForm*)> OwnDialog;
};
extern TDialogRunners DialogRunners;

// An error box without owner or caption; waits until it is closed.
void PlainErrorBox(const std::u16string& text);
// The folder picker; true with folder set when one was chosen.
bool SelectDirectory(const std::u16string& title, std::u16string& folder);
// "Name (*.a;*.b)|*.a;*.b|..." (or the same with NULs) as the toolkit's
// name filters.
std::vector<std::u16string> SplitFilter(const std::u16string& filter, std::vector<std::u16string>* patterns);
// The extension of a filter's first pattern ("*.htm;*.html" gives "htm");
// empty for a pattern that names none ("*.*").
std::u16string FilterExtension(const std::u16string& patterns);
}
