#pragma once
// Customising a bar by drag and drop while the customisation dialog is
// open: commands dragged from the dialog's catalogue onto the selected bar,
// within it (or its overflow pop-up) to reorder, and off it to remove.
#include <cstdint>
#include <vector>

#include "platform/vcl/DragControl.h"

class TCommandBar;
class TControl;
class TToolbarSettings;

constexpr int32_t DropAppend = 0x7FFFFFFF;

struct TDropPosition {
    int32_t ListPos = -1; // -1 none, DropAppend at the end
    int MarkerX = 0, MarkerY = 0;
};
// Where a drop at a point (bar coordinates) puts the command.
TDropPosition FindDropPosition(const TCommandBar& bar, int x, int y);

// The selected bar's list made its own (a copy of the default list first).
std::vector<int32_t>& OwnBarList(TToolbarSettings& s, int bar);

class TCommandBarDragControlObject : public TDragControlObject {
public:
    TCommandBarDragControlObject(TControl* control, TCommandBar* bar);
    TCommandBar* Bar;          // the bar the control stands on
    bool FromCatalogue = false;
    bool Dropped = false;
    int GetDragCursor(bool accepted, POINT screen) override;
    void EndDrag(IDragTarget* target, POINT screen) override;
    // The point lies on the control's bar, its overflow bar or its owner bar.
    bool InsideOwnBar(POINT screen) const;
};

// The drop target side of a docked bar while customising.
class TCommandBarDropTarget : public IDragTarget {
public:
    explicit TCommandBarDropTarget(TCommandBar* bar) : Bar(bar) {}
    TCommandBar* Bar;
    bool DragOver(TDragControlObject* source, POINT client, TDragState state) override;
    void DragDrop(TDragControlObject* source, POINT client) override;
};

// A press on a control of the selected bar or the catalogue starts a drag
// (runs it to its end); false when the control is not draggable now.
bool StartCommandBarDrag(TCommandBar& bar, TControl* control);
// The insertion marker of the bar a drag shows, painted after the bar.
void PaintDropMarker(const TCommandBar& bar, HDC dc);
// Row resizing by the bottom border of the selected bar in the vertical
// layout: the bar's mouse messages (client point) go here first; true when
// taken.
bool RowResizeMessage(TCommandBar& bar, unsigned msg, POINT client);
// The whole rows a line at this bar height stands for, never below one.
int RowsAtHeight(int height);

// The bar (docked, or an overflow bar's owner) the customisation edits.
bool IsSelectedBar(const TCommandBar& bar);
