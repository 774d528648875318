#pragma once
// Shared between the implementation files of windowing; includes Qt.
// Never include this from a public header.
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <map>
#include <string_view>
#include <vector>

#include "platform/Window.h"

class QPaintEvent;
class QPainter;
class QStyle;
class QStyleOption;

namespace zrv::platform {
class WindowWidget;
}

struct HWND__ {
    QWidget* widget = nullptr; // a WindowWidget
    WNDPROC proc;
    HWND parent = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    LPARAM userData = 0;
    HBRUSH background = nullptr;
    bool doubleClicks = true;
    bool destroying = false;
    QImage backing;           // what the window shows; drawing goes here
    QRegion invalid;          // client area that awaits WM_PAINT
    bool eraseNeeded = false;
    std::map<uintptr_t, std::pair<int, void*>> timers; // id -> (Qt timer id, TIMERPROC)
    int wheelRemainder = 0;
    int hwheelRemainder = 0;
    std::u16string title;
    // A top-level window's menu bar lies above its client area.
    QWidget* menuBar = nullptr;
    int menuInset = 0;
    bool menuHidden = false;
    // Frameless over its monitor (SetWindowFullScreen) until set back.
    bool fullScreen = false;
    // A document window of a multiple-document area lives inside a frame
    // widget of that area: its outer geometry, title and state are the frame's.
    QWidget* frame = nullptr;
};

namespace zrv::platform {

bool IsLive(HWND hwnd);
// The widget that carries the window's outer geometry and state: its frame
// inside a multiple-document area, else its own.
inline QWidget* OuterWidget(HWND hwnd) { return hwnd->frame ? hwnd->frame : hwnd->widget; }
HWND WindowOf(const QWidget* w); // the window of a widget, or null
QWidget* WidgetOf(HWND hwnd);
// The keyboard-cue flags (UISF_*) of the widget's top-level window, and
// their change by a UIS_* action.
int UiStateOf(const QWidget* w);
void ChangeUiState(QWidget* top, int action, int flags);
// Whether the last key or mouse-button press came from the keyboard (Input.cpp).
void SetLastInputFromKeyboard(bool keyboard);
bool LastInputFromKeyboard();
// The program's menu items (vcl/Menus.cpp), once it set their look: true
// when the item was drawn or measured; the access-key underlines of a menu
// (1 shown, 0 hidden, -1 as the keyboard cues say).
bool DrawProgramMenuItem(const QStyleOption* option, QPainter* p, const QWidget* widget, const QStyle* style);
bool SizeProgramMenuItem(const QStyleOption* option, const QWidget* widget, QSize& size);
int ProgramMenuUnderlines(const QWidget* widget);
// Takes a menu bar off its menu's items, which may go before the bar does:
// its open menus close and none of its actions names an item any more.
void ReleaseMenuBar(QWidget* bar);
// Where a window's client area starts inside its widget (below a menu bar).
inline int ClientTop(HWND hwnd) { return hwnd ? hwnd->menuInset : 0; }
// Client coordinates of a window to those of its widget and back.
inline QRect ClientToWidget(HWND hwnd, const QRect& r) { return r.translated(0, ClientTop(hwnd)); }
inline QPoint WidgetToClient(HWND hwnd, const QPoint& p) { return p - QPoint(0, ClientTop(hwnd)); }
// Puts a menu bar widget (a child of the window's widget) above the client
// area of a top-level window, or removes it (null); the client area keeps
// its size. The window takes ownership of the bar.
void SetMenuBarWidget(HWND hwnd, QWidget* bar);
// Messages sent through the procedure with the exception boundary of the
// toolkit's event delivery.
LRESULT Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The window's backing image follows its client size.
void EnsureBacking(HWND hwnd);
// Paints the caret over the window's picture when it is the owner.
void PaintCaretOverlay(HWND hwnd, class QPainter& painter);
void CaretWindowDestroyed(HWND hwnd);
void TimerFired(HWND hwnd, int qtTimerId);
// A document window of a multiple-document area was shown (it becomes the
// active one) or is going (its frame goes with it).
void MdiFrameShown(HWND child);
void MdiFrameDestroyed(HWND child);
// The system's keys of a document window, taken before the window sees
// them: Ctrl+F4 closes it, Ctrl+F6 and Ctrl+Shift+F6 activate the next and
// the previous one. True when the key was one of them.
bool MdiSystemKey(HWND from, int vk, bool shift);
void KillAllTimers(HWND hwnd);
// The message time and mouse position of the message being delivered.
void SetMessageStamp(DWORD time, POINT pt);
// A device context over an image; the owner window refreshes from it when
// the context is released. clip in device pixels, empty = none.
HDC CreateSurfaceDC(QImage* image, HWND owner, const QRegion& systemClip);
void DeleteSurfaceDC(HDC dc);
// Ends every painter so that images can be read, resized or freed.
void FlushPainters();
void FlushPaintersOn(const QImage* image);
// Set while a test resizes a top-level window as the window manager does
// for a user dragging its frame.
void SetResizeAsUser(bool on);

}

namespace zrv::platform {
// Key codes between the toolkit and the Windows vocabulary.
int VirtualKeyFromQt(int qtKey, bool keypad);
int QtKeyFromVirtualKey(int vk);
// The US key code of a key by its X keycode, for layouts whose keys the
// toolkit names by a character that has no key code (0 when none).
int VirtualKeyFromScanCode(uint32_t code);
// The character a dead key puts in WM_DEADCHAR (0: not a dead key).
char16_t DeadKeyChar(int qtKey);
}
