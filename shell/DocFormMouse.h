#pragma once
// The mouse in a document window: what lies under a point (the hit record
// that every mouse message, the hint and the context menu start from), the
// mouse modes and selection-drag kinds, the cursor table, the autoscroll
// step and the composition of the context menu from its sections. The
// choices here are pure functions of their inputs, so that they can be
// tested without a window; the handlers live in DocFormMouse*.cpp.
#include <cstdint>
#include <string>
#include <vector>

#include "document/Formats.h"
#include "platform/WinTypes.h"

class TBox;
class TField;
class TTableRow;

// "None" of a position's paragraph and of several hit fields.
constexpr int32_t NoHitPos = int32_t(0x80000000);

// An insert marker of a table: kind 1 a row, 2 a column.
struct TTableMarker {
    uint8_t Kind = 0;
    RECT Rect{};
    TTableRow* Row = nullptr;
    int32_t LineLength = 0;
    int32_t Boundary = 0;   // twips, kind 2
};

struct TDocHitInfo {
    TBox* Box = nullptr;
    TBox* AreaBox = nullptr;
    TDocPos Pos{NoHitPos, 0, -1, 0};
    int32_t HeadingPar = -1;
    bool InSelectionBar = false;
    bool OverSelection = false;
    bool OverWebAddress = false;
    bool OnInlineObject = false;
    int32_t XInLine = 0;
    TDocPos CharPos{NoHitPos, 0, -1, 0};
    int32_t WebAddressStart = 0;
    int32_t WebAddressLength = 0;
    bool InLineHeight = false;
    bool InLineWidth = false;
    uint8_t InlineHandle = 0;
    bool OnListLabel = false;
    int32_t InlineShape = 0;
    TDocPos ObjectPos{NoHitPos, 0, -1, 0};
    RECT InlineRect{};
    bool OnCollapseMark = false;
    bool InPageGap = false;
    bool OnTableMoveHandle = false;
    bool OnTableSizeHandle = false;
    TBox* TableBox = nullptr;
    bool OnCellStrip = false;
    bool OnColumnStrip = false;
    bool OnRowStrip = false;
    uint8_t CellBorder = 0;   // 4 left, 5 right, 7 bottom
    bool OutsideSpotlight = false;
    bool OnAnchor = false;
    uint8_t ShapeHandle = 0;
    int32_t HandleShape = 0;
    int32_t GrabX = 0, GrabY = 0;
    TBox* CellBox = nullptr;
    TBox* BorderCell = nullptr;
    TTableMarker TableMarker;
    TField* NoteRefField = nullptr;
    TField* NoteMarkField = nullptr;
    TField* NoteBodyField = nullptr;
    TField* Field = nullptr;
    TField* HyperlinkField = nullptr;
    int32_t Shape = 0;
    int32_t WrapVertex = -1;
    int32_t WrapEdge = 0;
    POINT WrapPoint{};
    // Not a field of the record: the point lies on the 3-pixel border of a
    // selected floating shape (a border press always reaches the shape).
    bool OnShapeBorder = false;

    bool HasPos() const { return Pos.Par != NoHitPos; }
};

// MouseFlags members of the mouse parts (the window's own are in DocForm.h).
constexpr uint32_t mfSelecting = 0x20;
constexpr uint32_t mfBlockSelecting = 0x80;
constexpr uint32_t mfClickInSelection = 0x100;
constexpr uint32_t mfInlineResize = 0x200;
constexpr uint32_t mfTableBorderDrag = 0x400;
constexpr uint32_t mfEasyHand = 0x10000;
constexpr uint32_t mfMiddleScroll = 0x40000;
constexpr uint32_t mfLinkClickPending = 0x80000;
constexpr uint32_t mfContextMenuKey = 0x400000;
constexpr uint32_t mfShapeMove = 0x1000000;
constexpr uint32_t mfShapeResize = 0x2000000;
constexpr uint32_t mfAnchorMove = 0x4000000;
constexpr uint32_t mfWrapPointDrag = 0x8000000;
// Operations that make a move extend or drag rather than only hover.
constexpr uint32_t MouseOperationFlags = 0x1 | mfSelecting | mfBlockSelecting | mfInlineResize | mfTableBorderDrag |
                                         mfShapeMove | mfShapeResize | mfAnchorMove | mfWrapPointDrag;

// Mouse tool modes (commands 700-706).
enum : uint8_t {
    mmNormal = 0, mmEasyHand = 1, mmFormatBrush = 2, mmMagnifier = 3, mmHighlight = 4, mmFontColor = 5,
    mmFormatPicker = 6,
};
// The program's mouse tool (MouseToolMode of the command layer).
uint8_t CurrentMouseMode();
// Middle-button panning: the cursor 30 + 3 x row + column for a point
// against the origin (16 pixels each way are neutral; columns only when the
// view scrolls sideways), and one timer step's scroll for the cursor's
// distance from the anchor.
int32_t MiddleScrollCursor(POINT origin, POINT p, bool horizontal);
POINT PanDelta(POINT anchor, POINT cursor);

// Selection drag kinds.
enum : uint8_t {
    sdChars = 0, sdSentences = 1, sdLines = 2, sdParagraphs = 3, sdWords = 4, sdCells = 5, sdColumns = 6,
    sdRows = 7,
};

// Cursor ids of the program's cursor table.
enum : int {
    ciArrow = 1, ciSizeNESW = 2, ciSizeNS = 3, ciSizeNWSE = 4, ciSizeWE = 5, ciDragText = 8, ciIBeam = 9,
    ciSelLine = 11, ciDupText = 12, ciFBrNormCar = 13, ciFBrNormArr = 15, ciFBrSelLine = 16, ciHand = 20,
    ciHltNormCar = 21, ciHltNormArr = 23, ciHltSelLine = 24, ciFntClrNormCar = 25, ciFntClrNormArr = 27,
    ciFntClrSelLine = 28, ciFmtPick = 29, ciSelBul = 42, ciFootnote = 43, ciHideWhiteSpace = 44,
    ciShowWhiteSpace = 45, ciSelectTableCell = 46, ciSelectTableCol = 50, ciHSplit = 54, ciVSplit = 55,
    ciMoveTable = 56, ciSpotlightCaret = 57, ciSelectPic = 58, ciMovePic = 59, ciMoveAnchor = 60,
    ciAddWrapPoint = 61, ciDelWrapPoint = 62, ciMoveWrapPoint = 63,
};
constexpr int ciNoChange = 0;

// What the cursor choice reads besides the hit record.
struct TCursorQuery {
    uint8_t Mode = mmNormal;
    uint32_t Flags = 0;              // MouseFlags
    uint8_t DragKind = sdChars;
    bool Ctrl = false;
    bool DragInOtherStory = false;   // the drag's point lies in another story than its anchor
    bool HasSelection = false;
    bool PosDimmed = false;
    bool OnLink = false;             // a HYPERLINK field or a field with \h under the point
    bool CtrlFollowsLinks = true;
    bool ItalicAtPos = false;
    bool ItalicCursor = false;
    bool SelectedInlinePicture = false; // over the selection on a selected inline picture
    bool WrapPolygonSmall = false;   // the shape's own polygon has 3 points or fewer
    bool HeaderFooterEditing = false;
    bool OverHeaderFooterBox = false;
    bool Spotlight = false;
    bool WhiteSpaceShown = true;
    bool TextDragCopy = false;       // an in-window text drag that has started copies
    bool TextDragStarted = false;
    bool Grabbing = false;           // Easy Hand grab
};
// The cursor for a point, ciNoChange to keep the current one. The window's
// own checks (customising toolbars, capture elsewhere, OLE drags, middle
// scrolling) come before it.
int ChooseCursor(const TDocHitInfo& hit, const TCursorQuery& q);
// The first group alone: the cursor of an object zone, ciNoChange when the
// point is on none.
int ObjectZoneCursor(const TDocHitInfo& hit, const TCursorQuery& q);

// Autoscroll: the distance scrolled for a mouse distance beyond the margin
// (v * 5 / 9, rounded to the nearest).
int32_t AutoscrollDistance(int32_t v);
// The new origin (view pixels) of one autoscroll tick for a mouse point in
// client pixels, and the mouse point moved further out by the same amount.
// A text drag or shape move waits 200 ms from the start tick; other drags
// scroll at once.
struct TAutoscrollInput {
    RECT Inner{};          // the text area less the margin on each side
    POINT Mouse{};
    bool Delayed = false;  // a text drag or shape move
    uint32_t Elapsed = 0;  // ms since the start tick
};
bool AutoscrollStep(const TAutoscrollInput& in, POINT origin, POINT& newOrigin, POINT& newMouse);

// Context-menu sections, one bit each, in the order they are composed.
enum : uint16_t {
    csClipboard = 0x1, csTextFormat = 0x2, csPicture = 0x4, csHorizontalRule = 0x8, csField = 0x10,
    csHyperlink = 0x20, csToc = 0x40, csFootnote = 0x80, csEndnote = 0x100, csFootEndnote = 0x200,
    csBulletList = 0x400, csNumberList = 0x800, csTable = 0x1000, csIndex = 0x2000, csHeading = 0x4000,
    csDropCap = 0x8000,
};
// The popup menu resource of a section bit ("CLIPBRD", "TXTFMT" ...).
const char* ContextSectionMenu(uint16_t bit);
// The composed menu as resource names in order, "-" for a separator slot.
std::vector<std::string> ComposeContextMenu(uint16_t sections);

// The sections the spelling pop-up appends, "-" before each and one before
// the field, hyperlink, contents and index group.
std::vector<std::string> ComposeSpellingSections(uint16_t sections);

// Texts of the hints.
extern const char16_t* const HideWhiteSpaceHint;
extern const char16_t* const ShowWhiteSpaceHint;
// A link's hint: the screen tip; else the address; else address "#"
// sub-address; else (an internal link) the bookmarked text given, or "#"
// sub-address when that is empty. With Ctrl-click following links the
// text gets the line that says so.
std::u16string LinkHintText(const std::u16string& address, const std::u16string& subAddress,
                            const std::u16string& screenTip, const std::u16string& bookmarkText,
                            bool ctrlClickFollows);
// A note's hint from its paragraphs' texts: the first and up to 16 more
// joined by "\r", trimmed, cut to 1024 characters with "..." appended.
std::u16string NoteHintText(const std::vector<std::u16string>& paragraphs);

// Gives the caret and the painter what the mouse code knows: whether a
// selection drag runs, ending the mouse modes, the heading under the mouse.
void InstallDocFormMouse();
