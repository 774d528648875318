#pragma once
// For the start-up trace: runs a callback once, after the toolkit has next
// put a window's picture on the screen (a frame drawn and sent).
namespace zrv::platform {

void CallAfterNextFrame(void (*callback)());

}
