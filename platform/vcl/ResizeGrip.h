#pragma once
// The toolkit's border sizing of a control: a grip along its left or right
// edge that the mouse drags to a new width within limits, showing the width
// as "%d pixels" beside the pointer, applied when the button is released; a
// double click asks for the default width.
#include <functional>

#include "platform/WinTypes.h"

class TWinControl;
class TForm;

class TResizeGrip {
public:
    enum TEdge : unsigned char { geRight, geLeft };
    TEdge Edge = geRight;
    int GripWidth = 2;
    int MinWidth = 0, MaxWidth = 0x7FFF;
    bool Enabled = true;
    std::function<void(int width)> OnResized;
    std::function<void()> OnReset;

    // True while the mouse drags the edge.
    bool Dragging() const { return FControl != nullptr; }
    // The width a drag to the client x gives, within the limits.
    int WidthAt(const TWinControl& control, int x) const;
    // A mouse message of the control (client point); true when taken.
    bool Message(TWinControl& control, unsigned msg, POINT client);
    ~TResizeGrip();

private:
    void ShowFeedback(int width);
    void End();
    TWinControl* FControl = nullptr;
    int FGrab = 0, FWidth = 0;
    TForm* FTip = nullptr;
};

// Grips given to controls: the control's mouse messages pass through
// ResizeGripMessage first. A null grip removes the control's.
void SetResizeGrip(TWinControl* control, TResizeGrip* grip);
TResizeGrip* ResizeGripOf(TWinControl* control);
bool ResizeGripMessage(TWinControl* control, unsigned msg, POINT client);
