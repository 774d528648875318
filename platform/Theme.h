#pragma once
// The desktop's light or dark appearance.

namespace zrv::platform {
// True when the desktop's window colours are dark.
bool DesktopPrefersDark();
// Whether there is a desktop to ask: the toolkit's application runs.
bool DesktopAppearanceKnown();
}

#include <cstdint>
#include <string>
#include <vector>

namespace zrv::platform {
// Draws the first of the freedesktop icon names that the desktop's icon
// theme (or its fallback theme) has, size x size, over white, into 32-bit
// pixels (0x00RRGGBB, stride in pixels). False when no name is found.
bool RenderThemeIcon(const std::vector<std::string>& names, int size, uint32_t* pixels, int stride);
}
