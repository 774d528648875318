#pragma once
// What the desktop tells the program's main window, as the messages its
// handlers know: files dropped on it (WM_DROPFILES), the end of the
// session (WM_QUERYENDSESSION, then WM_ENDSESSION when nobody may be
// asked), and the removal of the volume a file lives on (WM_DEVICECHANGE).
#include <string>
#include <vector>

#include "platform/WinTypes.h"

constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr UINT WM_DROPFILES = 0x0233;

// WM_DEVICECHANGE wParam, and the header lParam points at.
constexpr WPARAM DBT_DEVICEQUERYREMOVE = 0x8001;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr DWORD DBT_DEVTYP_HANDLE = 6;
constexpr LRESULT BROADCAST_QUERY_DENY = 0x424D5144;
struct DEV_BROADCAST_HDR {
    DWORD dbch_size = sizeof(DEV_BROADCAST_HDR);
    DWORD dbch_devicetype = 0;
    DWORD dbch_reserved = 0;
};

// The files of one drop; WM_DROPFILES carries it in wParam and the handler
// frees it with DragFinish.
struct HDROP__;
using HDROP = HDROP__*;
std::vector<std::u16string> DragQueryFiles(HDROP drop);
void DragFinish(HDROP drop);

// Dropped local files reach the window as WM_DROPFILES (other drops are
// refused); also for drops on its child windows that take none themselves.
void DragAcceptFiles(HWND hwnd, BOOL accept);

// The session manager's questions reach the window: WM_QUERYENDSESSION
// first (a zero answer asks the session to stay, where the session lets
// the program ask), WM_ENDSESSION with wParam TRUE when the session ends
// regardless. Only one window is told; another call replaces it, and a
// null window stops it.
void WatchSessionEnd(HWND hwnd);

// Polls the volume that holds path; once the file is gone from it (the
// volume was unmounted or pulled), the window gets WM_DEVICECHANGE with
// DBT_DEVICEREMOVECOMPLETE and a handle-type header, once. A null window
// stops watching.
void WatchDeviceRemoval(HWND hwnd, const std::u16string& path);

namespace zrv::platform::testing {
// Drops local files on the window through the toolkit's drop events.
void DropFiles(HWND hwnd, const std::vector<std::u16string>& files);
// The session manager asks as at log-out; false when the program asked it
// to cancel. Without interaction the program is told that the session ends.
bool EndSession(bool interactive);
// Looks at the watched volume now instead of waiting for the next poll.
void CheckDeviceNow();
}
