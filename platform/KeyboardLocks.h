#pragma once
// The lock keys of the keyboard as the desktop holds them.

namespace zrv::platform {

// Releases Caps Lock through XKB's lock request on X11; does nothing on
// other display systems.
void SwitchCapsLockOff();

}
