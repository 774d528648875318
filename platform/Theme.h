#pragma once
// The desktop's light or dark appearance.

namespace zrv::platform {
// True when the desktop's window colours are dark.
bool DesktopPrefersDark();
// Whether there is a desktop to ask: the toolkit's application runs.
bool DesktopAppearanceKnown();
}
