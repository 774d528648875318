#pragma once
// Esc during a long operation: while a watch runs, every Esc key press in
// the program is noted (and taken, so that no window acts on it), however
// briefly the key was down between two looks at it.

namespace zrv::platform {

// Watches may nest; each start has its stop.
void StartEscapeWatch();
void StopEscapeWatch();
// Esc was pressed since the outermost watch started.
bool EscapePressedDuringWatch();
// A cancellable long operation runs.
bool EscapeWatchRunning();

}
