#pragma once
// The split view of a document window: turning it on and off, making the
// other pane live, swapping the panes' places, and the picture of the
// inactive pane painted off screen from that pane's saved state.
#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

class TDoc;
class TBitmap;
class THintWindow;

// Turns the split on (the live view becomes the other pane's state too) or off.
void ToggleSplitView(TDoc& doc);
// The panes change places: the ratio becomes 10000 minus itself.
void SwapSplitPanes(TDoc& doc);
// Makes the other pane live; with keepSelection the selection and caret
// stay as they are.
void SwitchSplitPane(TDoc& doc, bool keepSelection);
// Before a note is inserted: the other pane becomes live when the option says so.
void SwitchSplitPaneForNote(TDoc& doc);
// Paints the inactive pane's picture from its saved state.
void PaintOtherPane(TDoc& doc);
// Each channel of the rectangle's pixels times 10 / 12.
void DimPanePicture(TBitmap& picture, const RECT& r);
// Panes side by side (a vertical bar) or one above the other; the window
// lays them out again and the choice becomes that of new splits.
void SetSplitOrientation(TDoc& doc, bool sideBySide);
// The active document's split orientation becomes that of new splits (view
// option 0x1000); nothing when it is not split.
void RememberSplitOrientation();
// The ratio (1/10000) as the resizer's hint shows it: "37.5%".
std::u16string SplitRatioText(int32_t ratio);
// The hint beside a dragged bar (form client coordinates): at its right
// edge and vertical centre when the panes stand side by side, else below it
// at its horizontal centre.
void ShowSplitRatioHint(THintWindow*& hint, HWND form, const RECT& bar, bool sideBySide, int32_t ratio);
// Commands 8125-8133 on the active document.
void ExecuteSplitCommand(int32_t id);
// The check state of the split view's orientation and option commands;
// -1 for other ids.
int SplitCommandState(int32_t id);
// Installs the split view where the view and the window ask for it.
void InstallDocFormSplit();
