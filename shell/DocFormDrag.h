#pragma once
// The drags of a document window that change the document at the release:
// selected text moved or copied to the drop caret, table borders and
// handles, inline picture handles, floating shapes, their anchors and the
// points of their wrap polygons. Each keeps its record here between the
// press and the release and draws its own XOR feedback.
#include <cstdint>
#include <vector>

#include "document/Formats.h"
#include "platform/WinTypes.h"
#include "shell/DocFormMouse.h"

class TBox;
class TDocForm;
class TTableRow;

struct TTableBorderDrag {
    uint8_t Kind = 0;   // 0 move handle, 1 size handle, 2 cell border
    int32_t GrabX = 0, GrabY = 0;
    int32_t MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    int32_t StartX = 0, StartY = 0;
    int32_t CurX = NoHitPos, CurY = NoHitPos;
    int32_t LeftLimitX = 0, RightLimitX = 0;
    int32_t NewLeft = 0;
    int32_t NewRowHeight = 0;
    std::vector<int32_t> Rows;   // row-end paragraphs
    TBox* TableBox = nullptr;
    TBox* BorderCell = nullptr;
    int32_t Boundary = 0;        // twips from the row's origin
    uint8_t BorderKind = 0;      // 4 left, 5 right, 7 bottom
    int32_t NewBoundary = 0;
    bool LineDrawn = false;
    bool Shift = false, Ctrl = false;
};

struct TInlineResizeDrag {
    int32_t Shape = 0;
    TDocPos ObjectPos{};
    uint8_t Handle = 0;
    bool Shown = false;
    int32_t GrabX = 0, GrabY = 0;
    int32_t MinWidth = 1, MinHeight = 1, MaxWidth = 1, MaxHeight = 1;
    RECT StartRect{}, CurRect{};
};

struct TShapeMoveDrag {
    int32_t Shape = 0;
    POINT NewPos{NoHitPos, 0};
    uint8_t Align = 0;
    bool Shown = false;
    int32_t GrabX = 0, GrabY = 0;
    int32_t PageIndex = 0;
    int32_t TargetPar = -1, TargetOffset = -1;
};

struct TShapeResizeDrag {
    int32_t Shape = 0;
    uint8_t Handle = 0;
    bool Shown = false;
    int32_t GrabX = 0, GrabY = 0;
    int32_t PageIndex = 0;
    int32_t NewWidth = NoHitPos, NewHeight = 0;
};

struct TWrapPointDrag {
    int32_t VertexIndex = 0;   // n >= 0 moves vertex n, -n inserts at n
    POINT Point{};
};

struct TMouseDrags {
    // The drop caret's place during an in-window text drag.
    TDocPos DropPos{NoHitPos, 0, 0, 0};
    TTableBorderDrag Border;
    TInlineResizeDrag Inline;
    TShapeMoveDrag Move;
    TShapeResizeDrag Resize;
    TWrapPointDrag Wrap;
};

TMouseDrags& DragsOf(TDocForm& f);

// The status text of a drag: 0 a move, 1 a copy, 2 an insertion from elsewhere.
extern const char16_t* const DragMessages[3];
// The drag start sound (once a drag) and the status text of the drag.
void ShowDragMessage(TDocForm& f);
// A move while a text drag is pending: the drop caret follows the point.
void TrackTextDrag(TDocForm& f, const TDocHitInfo& hit, bool posUsable);
// The release of an in-window text drag: the selection moves or copies to
// the drop caret as one step, unless the notes forbid it.
void DropDraggedText(TDocForm& f, uint32_t flags);
