#pragma once
// The toolkit's tool tip: one small text window at a screen point.
#include <string>

#include "platform/WinTypes.h"

// The application's hint timings in milliseconds: the pause before a hint
// shows, the shorter pause while one already shows, and how long it stays.
struct THintTimes {
    int Pause = 500;
    int ShortPause = 50;
    int HidePause = 15000;
};
THintTimes& HintTimes();

// Shows the text (carriage returns break lines) for displayMs times the time
// factor; 0: the hint display time.
void ShowToolTipText(POINT screen, const std::u16string& text, int displayMs = 0);
void HideToolTipText();
// How many times its usual time a tip stays up.
void SetToolTipTimeFactor(int factor);
int ToolTipTimeFactor();
// The text the tip shows now; empty when none shows.
std::u16string ShownToolTipText();
