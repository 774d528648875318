#pragma once
// Hot keys registered on a window: the key pressed anywhere in the program,
// also while one of its menus is open, posts WM_HOTKEY (wParam the id,
// lParam the modifiers and the virtual key) to that window and reaches no
// control. X11 would let a client grab a key on the root window for the
// whole desktop (XGrabKey), and Wayland has no such grab; the program holds
// its hot keys only while it is the active application, so its own input is
// where they are heard.
#include "platform/Messages.h"

constexpr UINT WM_HOTKEY = 0x0312;
constexpr UINT MOD_ALT = 0x0001;
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT = 0x0004;

// False for a dead window, or when another registration holds the key or
// the window has the id already.
BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);
// False when the window has no hot key of that id.
BOOL UnregisterHotKey(HWND hwnd, int id);
