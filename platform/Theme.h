#pragma once
// The desktop's light or dark appearance.

namespace zrv::platform {
// True when the desktop's window colours are dark.
bool DesktopPrefersDark();
}
