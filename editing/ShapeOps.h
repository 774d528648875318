#pragma once
// Shapes joining and leaving a document with the accounting of decoded
// picture memory, stacking positions, and operation 85, which changes
// shapes' properties, anchors, wrapping and stacking order in one step.
#include <cstdint>

#include "document/OperationCodes.h"

class TDoc;
class TList;
class TShape;
class TShapeProps;

// Arguments of operation 85 by mode: 0 a TList of new TShapeProps (one per
// shape, the caller's), 1 and 3 a TShapeAnchorData, 4 a TZOrderMove.
enum : uint8_t { fsProperties = 0, fsPosition = 1, fsFixLayout = 2, fsAnchor = 3, fsZOrder = 4 };
struct TShapeAnchorData {
    int32_t Par = 0;
    int32_t Offset = 0;
    int32_t PosH = 0; // mode 1: the horizontal position value
};
enum : uint8_t { zoForward = 0, zoBackward = 1, zoToFront = 2, zoToBack = 3 };

struct TFormatShapesArgs {
    static constexpr TOperationCode Code = opFormatShapes;
    TList* Shapes = nullptr; // TShape items
    uint8_t Mode = fsProperties;
    const void* Data = nullptr;
};

// The document takes the shape; a loaded picture counts its decoded size and
// is unloaded again at once when that pushes picture memory over the limit.
void AddShape(TDoc& doc, TShape* shape);
// The shape leaves the document and is freed (its picture's memory with it).
void DeleteShape(TDoc& doc, TShape* shape);
// A copy of the shape for another document, sharing the picture's bytes.
TShape* CopyShapeInto(TDoc& doc, const TShape& shape);
// A floating shape new to the document goes on top of its layer.
void PutShapeOnTop(TDoc& doc, TShape* shape);
// The next free stacking position of a layer (3 headers and footers).
int32_t GetNextZOrder(TDoc& doc, uint8_t layer);
void RemoveShapeFromZOrder(TDoc& doc, TShape* shape);
// Among the document's loaded pictures but skip's, the one painted least; nullptr when none.
TShape* FindLeastRecentlyUsedPicture(TDoc& doc, const TShape* skip);

void FormatShapes(TDoc& doc, const TList& shapes, uint8_t mode, const void* data);
// Operation 56: every selected picture with more than 2^(level + 1) colours
// (level 0-7) becomes a PNG of that many colours; level 0 is black and white.
void ReducePictureColors(TDoc& doc, uint8_t level);

// Positioned against a paragraph or a line (key 914 is 2 or 3): the shape
// moves with the text; any other reference fixes it on the page.
bool ShapeMovesWithText(const TShape& shape);
// Gives a floating shape's property list (a copy of its own) the vertical
// reference posrelv (2 with the text, 0 fixed on the page). When the shape
// is laid out in Print Layout outside tables, its stored rectangle is
// converted, as an absolute vertical position, so that it stays where it is.
void SetShapeVerticalReference(TShape& shape, TShapeProps& props, int32_t posrelv);

// Registers operations 56 and 85.
void RegisterShapeOperations();
