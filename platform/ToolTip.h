#pragma once
// The toolkit's tool tip: one small text window at a screen point.
#include <string>

#include "platform/WinTypes.h"

void ShowToolTipText(POINT screen, const std::u16string& text);
void HideToolTipText();
