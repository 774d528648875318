#pragma once
// Control hints: once the mouse rests over a control that shows hints, its
// Hint appears as a tip; it goes after the display time, when the mouse
// leaves the control or the hint's rectangle, or on a click, a key or the
// wheel. Before showing, the control (for a control without a window, its
// parent) may change or refuse the hint by answering CM_HINTSHOW.
#include <functional>
#include <string>

#include "platform/vcl/Controls.h"

// LParam points to a THintInfo; a result other than 0 refuses the hint.
constexpr UINT CM_HINTSHOW = CM_BASE + 48;

struct THintInfo {
    TControl* HintControl = nullptr;
    // The mouse, in the hint control's client coordinates.
    POINT CursorPos{};
    // While the mouse stays inside (same coordinates) the hint stays; the
    // control's client area unless the answer narrows it.
    RECT CursorRect{};
    // Where the tip goes, on the screen.
    POINT HintPos{};
    std::u16string HintStr;
    void* HintData = nullptr;
    // Above 0: the hint is asked for again after that many milliseconds.
    int ReshowTimeout = 0;
    // How long the tip stays, in milliseconds.
    int HideTimeout = 0;
    // A control that shows a window of its own (and refuses the tip) hides
    // it here when the hint goes: the mouse left the rectangle or the
    // control, or a click, a key or the wheel came.
    std::function<void()> OnHide;
};

// A control whose hint waits its own pause (in milliseconds) rather than
// the usual one; 0 gives it the usual pause again.
void SetHintPause(TControl* control, int ms);

// Hides the hint and forgets its control; the next hint waits the full pause.
void CancelHint();
// The control whose hint shows or is waited for, or null.
TControl* HintControl();
