#pragma once
// Window timers by id. Intervals under 16 ms run at 16 ms.
#include "platform/WinTypes.h"

using UINT_PTR = uintptr_t;
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Starts or restarts timer id of the window; WM_TIMER arrives with wParam id
// (or the procedure is called when one is given). Returns id, 0 on failure.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

constexpr UINT USER_TIMER_MINIMUM = 16;
