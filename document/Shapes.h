#pragma once
// Pictures and floating shapes of a document. A shape owns its picture
// (TDocGraphic) and its property list (TShapeProps: Office drawing property
// pairs plus the fields layout reads on every pass). Paragraph code 27 and
// the kind-7 anchor marker name a shape by its handle (Handles.h). Where a
// shape sits on a page, and everything else that needs laid-out lines and
// boxes, is layout's (layout/ShapeLayout.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Lists.h"
#include "platform/GdiTypes.h"

class TBox;
class TDoc;
class TDocGraphic;
class TField;
class TMemory;
class TPage;
class TPar;
class TShape;
struct TGraphicPaint;

// Shape property numbers (the names are foundation/NameTables' ShapePropertyTable).
enum : int32_t {
    spShapeType = 1,
    spLockAspectRatio = 120,
    spPib = 260,
    spFillColor = 385,
    spFilled = 443,
    spLine = 508,
    spWrapPolygonVertices = 899,
    spWrapDistLeft = 900,
    spWrapDistTop = 901,
    spWrapDistRight = 902,
    spWrapDistBottom = 903,
    spPosH = 911,
    spPosRelH = 912,
    spPosV = 913,
    spPosRelV = 914,
    spPctHR = 915,
    spAlignHR = 916,
    spHeightHR = 917,
    spWidthHR = 918,
    spLayoutInCell = 944,
    spStandardHR = 946,
    spNoshadeHR = 947,
    spHorizRule = 948,
    spBehindDocument = 954,
};
constexpr int32_t ShapeUndefined = INT32_MIN; // 0x80000000
constexpr int32_t PictureFrameShapeType = 75;
constexpr int32_t TextBoxShapeType = 202;
// Wrap polygons are in these units across the shape's width and height.
constexpr int32_t WrapPolygonUnits = 21600;
// EMU per twip, for the wrap distances.
constexpr int32_t EmuPerTwip = 635;
// No side of a resized shape gets shorter.
constexpr int32_t MinShapeSide = 72;

// Wrap modes.
enum : int32_t { wmInline = 0, wmTopBottom = 1, wmSquare = 2, wmNone = 3, wmTight = 4, wmThrough = 5 };
// Wrap sides.
enum : int32_t { wsBoth = 0, wsLeft = 1, wsRight = 2, wsLargest = 3 };
// Shape flags.
enum : uint8_t {
    shSelected = 0x01,
    shFramed = 0x02,
    shRemoved = 0x04,
    shWrapRegionValid = 0x08,
    shPictureBullet = 0x10,
};

class TShapeProps : public TList {
public:
    TShapeProps();
    ~TShapeProps() override;

    int32_t WriterShapeId = 0;
    int32_t NaturalWidth = 0;  // twips: pixel size x 15
    int32_t NaturalHeight = 0;
    int32_t ScaleX = 0;        // percent
    int32_t ScaleY = 0;
    uint8_t FitMark = 0;
    int32_t FittedScale = 0;
    int32_t WrapMode = wmInline;
    int32_t WrapSide = wsBoth;
    TMemory* WrapPolygon = nullptr; // pairs of 32-bit x, y in 0..21600
    int32_t ZOrder = 0;
    RECT Stored{};             // twips; offsets in the posrelh / posrelv frames

    int PairCount() const { return Count() / 2; }
    int32_t PairNumber(int k) const;
    int32_t PairValue(int k) const;

    bool Equals(const TShapeProps& other) const;
    void Assign(const TShapeProps& other);
    bool HasValue(int32_t number) const;
    int32_t GetValue(int32_t number) const;
    void SetValue(int32_t number, int32_t value);
    void RemoveValue(int32_t number);
    bool HasWrapPolygon() const;
    // Polygon vertices (x, y) as stored.
    int WrapPointCount() const;
    void GetWrapPoint(int i, int32_t& x, int32_t& y) const;
    void SetWrapPolygon(const int32_t* xy, int pointCount);
    // Converts the list between inline and floating; the caller stores the mode.
    void ChangeWrapMode(TShape& shape, int32_t newMode);
    // One "{\sp{\sn name}{\sv value}}" group per known pair.
    std::string GetRtfPropertyText() const;
};

class TShape : public TObject {
public:
    explicit TShape(TDoc* doc);
    ~TShape() override;
    TShape(const TShape&) = delete;
    TShape& operator=(const TShape&) = delete;

    TDoc* Doc = nullptr;
    uint8_t StoryKind = 0;
    uint8_t Flags = 0;
    TDocGraphic* Picture = nullptr;
    TPar* AnchorPar = nullptr;
    int32_t AnchorOffset = 0;
    int32_t AnchorLineStart = 0;
    TPage* Page = nullptr;
    TField* AnchorMarker = nullptr;
    TShapeProps* Props = nullptr;
    int32_t WorkIndex = 0;
    RECT Rect{};               // twips: page coordinates, or the cell's line box
    TBox* CellBox = nullptr;
    RECT Requested{};          // twips, page coordinates; all 0 = none
    uint8_t NearestAlignment = 0;
    TMemory* WrapRegion = nullptr; // cached region rectangles, 8-twip units
    RECT WindowRect{};
    int32_t Handle = 0;        // carried by code 27 and the anchor marker
    // A text box: the number of paragraphs after its anchor paragraph (after
    // the text of boxes anchored before it there) that hold its text; 0 for
    // a picture.
    int32_t TextParCount = 0;

    bool IsFloating() const;
    int32_t GetWrapMode() const;
    bool IsBehindText() const;
    bool IsHorizontalRule() const;
    void GetScale(int32_t& x, int32_t& y) const;
    void GetRenderSize(int32_t& width, int32_t& height) const;
    void ShrinkToFit(int32_t width, int32_t height, bool force);
    void MakeFillColorPicture();
    void MoveWithLineBox(int32_t distance);
    // r grows to the shape's wrap rectangle on a page pageWidth twips wide.
    void ExtendWrapRect(RECT& r, int32_t pageWidth) const;
    RECT GetWrapBounds() const;
    // Number of rectangles of the wrap region (8-twip units, relative to the
    // rectangle's top-left), which WrapRegionRects holds until the region
    // goes stale.
    int GetWrapRegion();
    const RECT* WrapRegionRects() const;
    // Replacing the property list makes the wrap region stale.
    void SetProps(const TShapeProps& props);
    void Draw(const TGraphicPaint& paint);
};

// The paragraphs (first, last) holding a text box's text; false for a shape
// without text or without a live anchor in the main text.
bool GetShapeTextRange(TShape& shape, int32_t& first, int32_t& last);
// The last paragraph of the text of the boxes anchored in a paragraph; -1
// when none holds text.
int32_t LastShapeTextAfter(TDoc& doc, int32_t par);
// The text box whose text holds a paragraph, else nullptr.
TShape* ShapeOfTextPar(TDoc& doc, int32_t par);

// Wrapping styles of the shape-format dialog.
enum : int32_t {
    wstInline = 0,
    wstSquare = 1,
    wstTight = 2,
    wstThrough = 3,
    wstTopBottom = 4,
    wstBehindText = 5,
    wstInFrontOfText = 6,
};
// Gives the shape a wrapping style as the shape-format dialog chooses it:
// the list is converted between inline and floating first, then the mode
// stored; behind text and in front of text are mode 3 with and without
// fBehindDocument; tight and through set fBehindDocument too and take the
// picture's contour when the shape has no polygon of its own; every other
// style removes fBehindDocument.
void SetShapeWrapStyle(TShape& shape, int32_t style);
// The same on a copy of the shape's property list.
void SetShapeWrapStyle(TShape& shape, TShapeProps& props, int32_t style);

// Makes a property list that of a horizontal line: a rectangle, filled, without
// an outline, 30 twips high unless it has a height of its own.
void SetHorizontalLineShapeProps(TShapeProps& props);


// The live shape of a handle, else nullptr.
TShape* ShapeOfHandle(int32_t handle);

// A new shape of the document, in its shape list, showing a picture of the
// given bytes. kind: gkEmf (also WMF), gkPng, gkJpeg, gkSvg. The natural size
// is taken from the picture (pixels x 15); scales are 100; the shape is
// inline until its wrap mode is set. Raises what TDocGraphic::SetSourceFile
// raises.
TShape* CreatePictureShape(TDoc& doc, uint8_t kind, const uint8_t* bytes, int64_t count);
// The picture kind of a file's leading bytes (PNG, JPEG, SVG, EMF or WMF);
// gkNone when unknown.
uint8_t DetectPictureKind(const uint8_t* bytes, int64_t count);

// Sizing handles of a shape's pixel rectangle: Set holds bit 1 << k for each
// handle k shown (1 top-left, 2 top-centre, 3 top-right, 4 middle-left,
// 5 middle-right, 6 bottom-left, 7 bottom-centre, 8 bottom-right);
// Rects[k - 1] is its rectangle.
constexpr int32_t ShapeHandleSize = 8;
struct TShapeHandles {
    uint16_t Set = 0;
    RECT Rects[8]{};
};
// No handles while a wrap outline is being edited.
void GetHandleRects(const RECT& pixelRect, bool editingOutline, TShapeHandles& out);

// A resize drag in progress: the dragged shape, its handle (1-8) and its new
// size in twips.
struct TShapeResize {
    const TShape* Dragged = nullptr;
    int Handle = 0;
    int32_t NewWidth = 0;
    int32_t NewHeight = 0;
};
// The shape's rectangle as the drag would leave it: scaled by the dragged
// shape's factors, anchored at the side opposite the handle.
RECT GetResizedRect(const TShape& shape, const TShapeResize& drag);

// Stacking order: header and footer shapes first, then ascending z-order.
bool ShapeStacksBefore(const TShape& a, const TShape& b);
// Puts the document's shape list in stacking order (shapes without
// properties first, the rest kept stable) and returns it in that order.
std::vector<TShape*> SortShapesByStacking(TDoc& doc);

// What shapes ask of units above the document (layout, the RTF reader,
// options). Each installs its answer when it starts; until then every slot
// answers false.
struct TShapeServices {
    // Layout: the stored left and top (twips) of an inline shape's place in
    // its line, relative to the anchor paragraph's first line on that page
    // (default: false, the shape is stored at 0, 0).
    bool (*InlinePosition)(TShape& shape, int32_t& left, int32_t& top) = [](TShape&, int32_t&, int32_t&) {
        return false;
    };
    // Rebuilds a picture that depends on the shape's properties, after an
    // undo step exchanged them (default: the picture stays).
    void (*RebuildPicture)(TDoc& doc, TShape& shape) = [](TDoc&, TShape&) {};
    // The option "Automatically ad&just size of inserted pictures".
    bool AutoAdjustPictureSize = true;
};
extern TShapeServices ShapeServices;

// A shape by the handle that code 27 and anchor markers carry: whether it
// floats; where it sits (marker 0 for an inline object).
bool ShapeFloats(int32_t shape);
void PlaceShape(int32_t shape, TPar* par, int32_t charIndex, int32_t marker);
