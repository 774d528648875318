#pragma once
// The selection-instances panel: a strip laid over the middle of the status
// bar that tells how often the selected text occurs while the occurrence
// search runs or once it found more than one, with links to select them
// all, the instance options, help and closing it.
#include <cstdint>
#include <string>

#include "platform/vcl/Controls.h"

class TDoc;
class THyperBox;
class TStatusBar;

// Link ids of the panel's text.
enum : int32_t { ilCount = 1, ilOptions = 2, ilHelp = 3, ilClose = 4 };
constexpr int32_t InstancesHelpTopic = 234000;

// The panel's markup for the document; empty when the panel is not shown.
std::u16string InstancesPanelText(TDoc& doc);

// Where a panel of the width goes in the bar: the free middle between the
// left and right groups, widened over the right group and then the left
// group as far as it needs, at most the whole bar.
struct TContextPanelSpan {
    int32_t Left = 0, Right = 0;
};
TContextPanelSpan PlaceContextPanel(const TStatusBar& bar, int32_t width);

class TContextPanel : public TCustomControl {
public:
    explicit TContextPanel(TComponent* AOwner);
    ~TContextPanel() override;
    THyperBox* Box = nullptr;
    // The box's width for its text within the room the bar had.
    int32_t FitWidth = 0;
    int32_t FitRoom = -1;
    // The document whose instances the hover over the count shows.
    TDoc* HoverDoc = nullptr;

protected:
    void Paint() override;
};

// Gives the panel the active document's text, fits and places it, or hides
// it (the status-bar update calls it after laying its panels out).
void FitStatusContextPanel();
// The panel, or null before its first text.
TContextPanel* StatusContextPanel();
// A click on a link of the panel (also the tests' entry point).
void InstancesLinkClick(int32_t id, POINT screen);
// The link hint.
std::u16string InstancesLinkHint(int32_t id);
// The hot link changed: hovering over the count shows the instances.
void InstancesHotLinkChanged(int32_t id);
