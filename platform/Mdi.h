#pragma once
// The multiple-document area of a frame window: a child window whose
// document windows have frames of their own (title, close button, normal,
// minimised or maximised state) and one of which is active. Activation
// sends WM_MDIACTIVATE to the window that loses it and to the one that gets
// it (wParam the first, lParam the second); a frame's close button sends
// WM_CLOSE to its document window.
#include <vector>

#include "platform/Window.h"

constexpr UINT WM_MDIACTIVATE = 0x0222;

// A new area inside the frame window (at 0, 0 with no size; the frame
// places it).
HWND CreateMdiClient(HWND frame);
// Makes a window created as a child of the area one of its document
// windows. Nothing for a window that is not a child of a live area.
bool MdiAttachChild(HWND client, HWND child);
bool IsMdiChild(HWND hwnd);
// The active document window of the area, or null.
HWND MdiGetActive(HWND client);
void MdiActivate(HWND child);
// Activates the next (or previous) document window in the area's order.
void MdiNext(HWND client, bool previous);
// The document windows of the area, in the order they were attached.
std::vector<HWND> MdiChildren(HWND client);
// The document windows from the topmost to the bottom one.
std::vector<HWND> MdiChildrenTopFirst(HWND client);
// Arranges the document windows that are not minimised: overlapping from
// the top left, or tiled one above the other (horizontal) or side by side.
void MdiCascade(HWND client);
void MdiTile(HWND client, bool horizontal);
// The smallest outer size a document window's frame can be given.
void MdiSetMinimumSize(HWND child, int width, int height);
// The outer size of a frame less its client area (frame widths and title).
SIZE MdiFrameExtra(HWND child);
// The small icon of a document window: the desktop theme's icon of the file
// type the name's extension stands for (the file itself need not exist).
// False when the theme has none; the window keeps its icon then. Before
// the program's first frame the icon is looked up after it (true then).
bool SetWindowFileIcon(HWND hwnd, const std::u16string& fileName);
