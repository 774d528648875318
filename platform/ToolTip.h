#pragma once
// The toolkit's tool tip: one small text window at a screen point.
#include <string>

#include "platform/WinTypes.h"

void ShowToolTipText(POINT screen, const std::u16string& text);
void HideToolTipText();
// How many times its usual time a tip stays up (1: the toolkit's own rule).
void SetToolTipTimeFactor(int factor);
int ToolTipTimeFactor();
