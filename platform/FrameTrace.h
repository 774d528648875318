#pragma once
// Frames: the toolkit putting a window's new picture on the screen. Work
// that can wait until the first picture is up (the start-up trace, a
// document window's file icon) is run after the next frame.
#include <functional>

namespace zrv::platform {

// Runs the callback once, after the next frame.
void CallAfterNextFrame(std::function<void()> callback);
// Whether any frame was sent yet.
bool FrameSent();

}
