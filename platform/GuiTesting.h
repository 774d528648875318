#pragma once
// Synthetic input and pictures of windows for tests. The input enters the
// toolkit's event queue, so it reaches the windows by the same path as real
// input and in the order it was given.
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class TPopupMenu;

namespace zrv::platform::testing {

// MoveReportingNoButton: a move the window system reports with no button
// held, as after a press another program sent to the window.
enum class MouseAction { Press, Release, DoubleClick, Move, MoveReportingNoButton };
// button: VK_LBUTTON, VK_RBUTTON, VK_MBUTTON or 0 for moves; keys: MK_SHIFT
// and MK_CONTROL. Coordinates are the window's client coordinates.
void SendMouse(HWND hwnd, MouseAction action, int x, int y, int button, WPARAM keys = 0);
void SendWheel(HWND hwnd, int x, int y, int deltaY, int deltaX = 0);
// The pointer moves to a screen point over hwnd's top-level window: the
// part of the window that lies there (the program's or the toolkit's) hears it.
void MovePointerAsUser(HWND hwnd, int screenX, int screenY);
// A key press or release with the characters it types (text) and Alt,
// Ctrl and Shift as flags.
enum : unsigned { ModShift = 1, ModCtrl = 2, ModAlt = 4 };
void SendKey(HWND hwnd, int vk, bool down, const std::u16string& text = {}, unsigned mods = 0);
// The same to a standard control's own toolkit widget (its window's when
// it has none), as if that had the focus.
void SendKeyToControl(HWND hwnd, int vk, bool down, const std::u16string& text = {}, unsigned mods = 0);
// The same to whatever widget has the focus now (a toolkit dialog's own
// controls included).
void SendKeyToFocus(int vk, bool down, const std::u16string& text = {}, unsigned mods = 0);
// Activation and focus as the window system reports them.
void SendActivate(HWND hwnd, bool active);
// The program becomes the active application, or stops being it, as the
// window system reports it.
void SendApplicationActive(bool active);
void SendClose(HWND hwnd);
// A shown top-level window gets a client of width x height as when the user
// drags its frame (the window hears WM_SIZING first).
void ResizeAsUser(HWND hwnd, int width, int height);
// The window system gives a shown top-level window a client of width x
// height by itself, as it does without a window manager (no hint kept).
void ResizeByWindowSystem(HWND hwnd, int width, int height);
// The smallest client size the window manager is asked to keep a top-level
// window to (0 each way: none).
SIZE MinimumClientSizeHint(HWND hwnd);
// The desktop switches its colours (dark or light window colours), as a
// change of the desktop's theme does; restore puts back the palette from
// before the first switch.
void SwitchDesktopPalette(bool dark);
void RestoreDesktopPalette();
// The columns of the detail list in the open modal file dialog: the width
// each has, and what its caption and its widest shown row ask for.
struct TFileListColumn {
    std::u16string Caption;
    int Width = 0, CaptionNeeds = 0, RowsNeed = 0;
};
std::vector<TFileListColumn> ModalFileListColumns();
// Types the keys (virtual keys, each pressed and released) into the next
// pop-up menu that opens, once it is open.
void TypeIntoNextPopup(const std::vector<int>& keys);
// Delivers everything queued, and timers that are due within ms.
void Pump(int ms = 0);
// Renders the window as it shows now and writes it as a PNG.
bool GrabWindowPng(HWND hwnd, const std::string& path);
// The pixel the window shows at a client point (0xRRGGBB).
uint32_t GrabPixel(HWND hwnd, int x, int y);
// Opens one of the toolkit's own message boxes and runs the program's modal
// loop until the box's window image shows what the box draws, or ms pass;
// true when it did.
bool ToolkitBoxPaintsInModalLoop(const std::u16string& text, int ms);
// What the style does for the window's widgets now: underline access keys,
// and draw a focus rectangle (tried on a scratch image).
bool StyleUnderlinesAccessKeys(HWND hwnd);
bool StyleDrawsFocusRect(HWND hwnd);
// Whether the program's style draws the title bar buttons' and the tool
// bar overflow's icons as its base style does (it reads them late).
bool StyleIconsMatchBaseStyle();
// A window with a title bar and frame (a tip has neither), and one that the
// window system never gives the activation or focus.
bool HasTitleFrame(HWND hwnd);
bool TakesNoFocus(HWND hwnd);
// Whether an open modal window keeps the window's top-level window from
// taking input (real input, which SendMouse does not model).
bool BlockedByModal(HWND hwnd);
// How many pixels of a client rectangle show a colour (0xRRGGBB), each
// channel within the tolerance.
int CountPixelsNear(HWND hwnd, RECT r, uint32_t rgb, int tolerance);
// A pop-up menu as it shows, painted off screen (pixels 0xRRGGBB), with the
// rectangle of each shown item; hot is the index of the highlighted item.
struct TMenuPicture {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
    std::vector<RECT> Items;
    uint32_t At(int x, int y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
    bool SavePng(const std::string& path) const;
};
TMenuPicture PaintMenu(TPopupMenu* menu, int hot = -1);

}
