#pragma once
// Descriptors the message loop watches: a callback runs from the loop each
// time one becomes readable (a listening or connected local socket).
#include <functional>

namespace zrv::platform {

// Returns an id for UnwatchReadable; 0 when fd is negative.
int WatchReadable(int fd, std::function<void()> onReadable);
// Stops watching; safe from within the callback itself.
void UnwatchReadable(int id);

}
