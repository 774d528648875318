#pragma once
// The owner of a top-level window: a window shown over a modal dialog takes
// clicks only while the dialog (or a window it owns) owns it.
#include "platform/WinTypes.h"

// Makes owner's top-level window the owner of window, a top-level window;
// null owner: none. Call it after showing the window (showing may make its
// native window anew).
void SetWindowOwner(HWND window, HWND owner);
