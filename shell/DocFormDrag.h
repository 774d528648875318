#pragma once
// The drags of a document window that change the document at the release:
// selected text moved or copied to the drop caret, table borders and
// handles, inline picture handles, floating shapes, their anchors and the
// points of their wrap polygons. Each keeps its record here between the
// press and the release and draws its own XOR feedback.
#include <climits>
#include <memory>
#include <cstdint>
#include <utility>
#include <vector>

#include "document/Formats.h"
#include "platform/WinTypes.h"
#include "shell/DocFormMouse.h"

class TBox;
class TDoc;
class TDocForm;
class TOperation;
class TTableRow;
struct TableRowData;

struct TTableBorderDrag {
    uint8_t Kind = 0;   // 0 move handle, 1 size handle, 2 cell border
    int32_t GrabX = 0, GrabY = 0;
    int32_t MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    int32_t StartX = 0, StartY = 0;
    int32_t CurX = NoHitPos, CurY = NoHitPos;
    int32_t LeftLimitX = 0, RightLimitX = 0;
    int32_t NewLeft = 0;
    int32_t NewRowHeight = 0;
    std::vector<int32_t> Rows;   // row handles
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
    POINT NewPos{NoHitPos, 0};   // twips, page relative
    uint8_t Align = 0;           // continuous views: 1 left, 2 centre, 3 right
    bool Shown = false;
    int32_t GrabX = 0, GrabY = 0;
    int32_t PageIndex = 0;
    int32_t TargetPar = -1, TargetOffset = -1;
    std::vector<RECT> Frames;    // the outlines drawn, client pixels
};

struct TShapeResizeDrag {
    int32_t Shape = 0;
    uint8_t Handle = 0;
    bool Shown = false;
    int32_t GrabX = 0, GrabY = 0;
    int32_t PageIndex = 0;
    int32_t NewWidth = NoHitPos, NewHeight = 0;   // twips
    std::vector<RECT> Frames;
};

struct TWrapPointDrag {
    int32_t VertexIndex = 0;   // n >= 0 moves vertex n, -n inserts at n
    POINT Point{};
};

class TDropTarget;
struct TMouseDrags {
    // The drop caret's place during an in-window text drag.
    TDocPos DropPos{NoHitPos, 0, 0, 0};
    // Drags from elsewhere: the window's drop target, whether the data
    // comes from another program, and whether the drop would copy.
    std::shared_ptr<TDropTarget> DropTarget;
    // The split view's picture of the other pane, and the window it hears on.
    std::shared_ptr<TDropTarget> PaneDropTarget;
    HWND PaneTargetWindow = nullptr;
    bool ForeignData = false;
    bool DropCopies = false;
    // The window's own drag out came back over it.
    bool BackOverSource = false;
    // Its drag out dropped into another document of the program: that
    // document, and the step the drop left for the source's deletion to be
    // linked with.
    TDoc* DropDoc = nullptr;
    TOperation* DropStep = nullptr;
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
// Selected text dragged beyond the window goes on as a drag other windows
// and programs can take; a move deletes it here when it was dropped.
void DragOutOfWindow(TDocForm& f);
// The window takes drags from other windows and programs while its handle lives.
void RegisterDocFormDropTarget(TDocForm& f);
void RevokeDocFormDropTarget(TDocForm& f);
// A drag entering the split view's other pane makes it the live one, whose
// window then takes the drag.
void RegisterPaneDropTarget(TDocForm& f);
// The release of an in-window text drag: the selection moves or copies to
// the drop caret as one step, unless the notes forbid it.
void DropDraggedText(TDocForm& f, uint32_t flags);

// Table drags: the rows a border or handle drag changes, found at the press.
struct TBorderRows {
    std::vector<int32_t> Rows;   // row handles
    int32_t Boundary = 0;        // twips from the row's origin
    bool HasLeft = false, HasRight = false;
    int32_t LeftEdge = 0;        // rightmost left edge of the cells left of the boundary
    int32_t RightEdge = 0;       // leftmost right edge of the cells right of it
    int MaxCells = 1;
};
// The cell box starts a vertical merge that goes on in the rows below.
bool MergeGoesOn(const TBox& cell);
// A left or right border (4, 5) of a cell: the boundary and the rows that
// share it; a bottom border (7): the row whose height it sets.
bool CollectBorderRows(TDoc& doc, const TBox& cell, uint8_t borderKind, TBorderRows& out);
void CollectTableRows(TDoc& doc, int32_t tablePar, TBorderRows& out);
// Finds in a row the boundary (0 the row's left edge, i the right edge of
// cell i - 1) within the twips tolerance; -1 when none.
int FindRowBoundary(const TableRowData& row, int32_t boundary, int& leftCell, int& rightCell);
// The page's text height of a paragraph's section, twips.
int32_t SectionTextHeight(TDoc& doc, int32_t par);

// One row of a table as laid out: its height summed over the pieces the
// pages cut it into (twips), and how many pieces there are.
struct TRowPieces {
    const TTableRow* Row = nullptr;
    int32_t Height = 0;
    int32_t Pieces = 0;
    bool operator==(const TRowPieces&) const = default;
};
// The rows of the table a table box belongs to, over every box of it on
// the pages around (one box, when it lies on no page).
std::vector<TRowPieces> CollectRowPieces(TDoc& doc, const TBox& tableBox);

// What the release of a table drag writes back.
struct TBorderChange {
    uint8_t Kind = 2;            // 0 move handle, 1 size handle, 2 cell border
    uint8_t BorderKind = 0;
    int Mode = 0;                // 0 plain, 1 Shift, 2 Ctrl
    int32_t Boundary = 0, NewBoundary = 0;
    int32_t Low = INT32_MIN, High = INT32_MAX;   // the plain move's limits, twips
    int32_t NewHeight = 0;
    bool Down = false;
    int32_t Shift = 0;           // move handle, twips
    double XFactor = 1, YFactor = 1;
    std::vector<TRowPieces> Heights;   // the size handle's laid-out rows
};
// One "format table" step; false when nothing changed.
bool CommitBorderRows(TDoc& doc, const std::vector<int32_t>& rows, const TBorderChange& change);
// Operation 70 at an insert marker: kind 1 a row before `row` (nullptr
// after the last), 2 a column at x twips.
void InsertTableMarkerLine(TDoc& doc, uint8_t kind, int32_t tablePar, TTableRow* row, int32_t x);

void StartTableBorderDrag(TDocForm& f, int32_t x, int32_t y, const TDocHitInfo& hit, uint32_t keys);
void TrackBorderDrag(TDocForm& f, int32_t x, int32_t y);
void InvertBorderLine(TDocForm& f);
// The release: the changed rows as one "format table" step.
void CommitTableBorderDrag(TDocForm& f);
// A press on an insert marker adds a row or a column there.
void InsertAtTableMarker(TDocForm& f, const TDocHitInfo& hit);

// Picture and shape drags. Ctrl on a vertex of the active shape's wrap
// polygon deletes it (false when the polygon would fall below 3 points).
bool DeleteWrapVertex(TDocForm& f, int32_t vertex);
void StartWrapPointDrag(TDocForm& f, const TDocHitInfo& hit);
void TrackWrapPointDrag(TDocForm& f, int32_t x, int32_t y);
void CommitWrapPointDrag(TDocForm& f);
// The edges a sizing handle (1-8, from the top left by rows) moves.
inline bool HandleMovesLeft(uint8_t h) { return h == 1 || h == 4 || h == 6; }
inline bool HandleMovesRight(uint8_t h) { return h == 3 || h == 5 || h == 8; }
inline bool HandleMovesTop(uint8_t h) { return h == 1 || h == 2 || h == 3; }
inline bool HandleMovesBottom(uint8_t h) { return h == 6 || h == 7 || h == 8; }

// Floating shapes. A drag starts at the press and follows the mouse only
// beyond the system drag distance; the release changes every selected
// shape as one "format picture" step (a move, a resize or an anchor move).
void StartShapeMove(TDocForm& f, int32_t x, int32_t y, const TDocHitInfo& hit);
void TrackShapeMove(TDocForm& f, int32_t x, int32_t y);
void CommitShapeMove(TDocForm& f);
void StartShapeResize(TDocForm& f, int32_t x, int32_t y, const TDocHitInfo& hit);
void TrackShapeResize(TDocForm& f, int32_t x, int32_t y);
void CommitShapeResize(TDocForm& f);
void StartAnchorMove(TDocForm& f, const TDocHitInfo& hit);
void TrackAnchorMove(TDocForm& f, int32_t x, int32_t y);
void CommitAnchorMove(TDocForm& f);
void EraseShapeFrames(TDocForm& f);
// The end of a shape, anchor or wrap-point drag, committed or not: the
// view stops showing a proposed anchor or a dragged outline point.
void EndShapeDrags(TDocForm& f);

// The twips positions a moving shape's edges snap to on a page: every box's
// edges and inner edges, for either edge of a shape of the given size.
std::vector<int32_t> CollectSnapPositions(const TBox& page, int32_t size, bool vertical);
// A dragged value rounded to half a subdivision of the measurement unit,
// unless the magnet or one of the magnets lies within 96 twips or nearer
// than that grid point; with allowAlt and Alt held, the value itself.
int32_t SnapTwipsToGrid(int32_t value, int32_t magnet, const std::vector<int32_t>* magnets, bool allowAlt);
// The line nearest a page point (twips) among the page's lines of the
// areas, not row ends, preferring the box nearest the point: the nearest
// line starting above it; when lineAbove, a line starting exactly at the
// point only when none starts above.
class TLine;
class TPage;
TLine* FindAnchorLine(TDoc& doc, TPage& page, uint32_t areas, int32_t x, int32_t y, bool lineAbove);

// A handle of a selected inline picture; false when it has no size to scale.
bool StartInlineResize(TDocForm& f, int32_t x, int32_t y, const TDocHitInfo& hit);
void TrackPictureResize(TDocForm& f, int32_t x, int32_t y);
void ErasePictureFrame(TDocForm& f);
void CommitInlineResize(TDocForm& f);
