#pragma once
// Esc during a long operation: while a watch runs, every Esc key press in
// the program is noted (and taken, so that no window acts on it), however
// briefly the key was down between two looks at it.

#include "platform/WinTypes.h"

namespace zrv::platform {

// Watches may nest; each start has its stop.
void StartEscapeWatch();
void StopEscapeWatch();
// Esc was pressed since the outermost watch started.
bool EscapePressedDuringWatch();
// A cancellable long operation runs.
bool EscapeWatchRunning();

// While a long command runs and lets messages through, the program's
// windows shown at the start, but for `except`'s window (null: none), take
// no keyboard or mouse input and refuse to close, as disabled windows would;
// windows made meanwhile (a question the command asks) work. Holds nest;
// each hold has its release.
void HoldOtherWindows(HWND except);
void ReleaseOtherWindows();

}
