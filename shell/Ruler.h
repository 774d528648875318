#pragma once
// The document window's two rulers: a snapshot of what they show (taken on
// refresh, compared, drawn into the service bitmap and kept between
// paints), their layout and scale, and the mouse: hit kinds, cursors, the
// drags of margins, indents, tab stops and column gaps with their one
// document step on release, the hints and the ghost tab.
#include <cstdint>
#include <string>

#include "platform/vcl/Controls.h"
#include "shell/RulerState.h"

class TDoc;
class TDocForm;
class THintWindow;

// Scale: label step (hundredths of the unit) and its pixels, subdivisions
// and their pixels.
struct TRulerScale {
    int32_t Step = 100;
    int32_t StepPixels = 0;
    int32_t Subdivisions = 1;
    int32_t SubdivisionPixels = 0;
};

// Ruler metrics, pixels at 96 DPI until ScaleRulerMetrics.
struct TRulerMetrics {
    int32_t BandTop = 5, BandHeight = 13, VerBandWidth = 14, EdgeTolerance = 3, GapTolerance = 2, GripSquare = 7,
            LongTick = 5, ShortTick = 2, DefaultTabMark = 3, MinDefaultTabSpacing = 10, MarkerWidth = 9,
            MarkerHeight = 8, BoxHeight = 6, FirstLineTop = 2, Selector = 24, LineWidth = 1;
    // Tab glyphs by kind: width, height, hot spot x.
    int32_t TabGlyph[5][3] = {{6, 6, 0}, {8, 6, 3}, {6, 6, 4}, {8, 6, 3}, {2, 6, 0}};
};
extern TRulerMetrics RulerMetrics;
void ScaleRulerMetrics(int dpi);

// The ruler's own thickness, pixels (24 at 96 DPI).
int32_t RulerThickness();

// Hit kinds of TRuler::HitTest.
enum : uint8_t {
    rhNone = 0, rhTabSelector = 1, rhLeftMarginArea = 2, rhLeftMarginEdge = 3, rhTextArea = 4,
    rhRightMarginEdge = 5, rhRightMarginArea = 6, rhFirstLineIndent = 7, rhLeftIndent = 8, rhLeftIndentBox = 9,
    rhRightIndent = 10, rhTabStop = 11, rhTextColumn = 12, rhTopMarginArea = 13, rhTopEdge = 14,
    rhBottomMarginArea = 15, rhBottomEdge = 16, rhColumnGap = 17, rhGapLeftEdge = 18, rhGapGrip = 19,
    rhGapRightEdge = 20, rhCellBoundary = 21,
};

struct TRulerHit {
    uint8_t Kind = rhNone;
    int32_t GrabOffset = 0;
    int32_t Gap = -1;
    int32_t TabIndex = RulerUndefined;
};

// Drag modes.
enum : uint8_t { rmNone = 0, rmMargin = 1, rmIndent = 2, rmTab = 3, rmGapEdge = 4, rmGapMove = 5 };
// Margin edges and indent markers.
enum : uint8_t { reLeft = 0, reRight = 1, reTop = 2, reBottom = 3 };
enum : uint8_t { imFirstLine = 0, imLeft = 1, imLeftBox = 2, imRight = 3 };

struct TRulerModeInfo {
    uint8_t Mode = rmNone;
    bool FeedbackShown = false;
    int32_t GrabOffset = 0;
    // Margin: the edge's pixel offset from the band edge, the edge, which
    // page setup field it writes (0 left, 1 right, 2 top, 3 bottom, 4
    // header distance, 5 footer distance), the values.
    int32_t EdgeOffset = 0;
    uint8_t Edge = reLeft;
    uint8_t Field = 0;
    int32_t InitialValue = 0, NewValue = 0;
    // Indent.
    uint8_t Marker = imFirstLine;
    TParFormat InitialFormat{}, WorkingFormat{};
    // Tab.
    int32_t TabIndex = 0, TabInitial = 0, TabNew = 0;
    bool TabRemove = false;
    // Column gap.
    int32_t Gap = 0;
    bool RightEdge = false;
    int32_t Width1 = 0, Spacing = 0, Width2 = 0;
    int32_t NewWidth1 = 0, NewSpacing = 0, NewWidth2 = 0;
    THintWindow* ValueBox = nullptr;
    int32_t GuideMain = RulerUndefined, GuideSide1 = RulerUndefined, GuideSide2 = RulerUndefined;
    std::u16string ValueText;
};

class TRuler : public TCustomControl {
public:
    TRuler(TDocForm* form, bool vertical);
    ~TRuler() override;

    TDocForm* Form = nullptr;
    TDoc* Doc = nullptr;
    uint8_t Vertical = 0;
    bool Drawn = false;
    bool KeepState = false;
    RECT Band{};
    RECT LeftArea{}, RightArea{}, TextRect{}, TextColumn{}, TabDragArea{};
    RECT TopArea{}, BottomArea{};
    TRulerScale Scale;
    RECT CellRects[64]{};
    int32_t CellRectCount = 0;
    TRulerState State{};
    TRulerModeInfo ModeInfo;
    bool MouseInside = false;
    bool GhostShown = false;
    int32_t GhostPos = 0;
    // The hint under the mouse and when to ask again.
    std::u16string HintText;
    THintWindow* HintWindow = nullptr;
    // A ruler owned by a test: sizes and document without a window.
    int32_t TestWidth = 0, TestHeight = 0;

    // Takes a new snapshot and draws when it differs from the kept one.
    void Refresh();
    bool SameState(const TRulerState& a, const TRulerState& b) const;
    // Lays the ruler out for the state and paints it into the service
    // bitmap at (0, 0); then copies it to the window when it has one.
    void Draw(const TRulerState& state);
    void Layout();
    void ComputeScale();
    void PaintToBitmap();
    // Pixel conversions at the document's zoom.
    int32_t Px(int32_t twips) const;
    int32_t Twips(int32_t pixels) const;
    // Column pixel offsets: left from the text-area left, right to its right, width in twips.
    void GetColumnOffsets(int32_t& left, int32_t& right, int32_t& width) const;
    int32_t Width() const;
    int32_t Height() const;
    bool PrintLayout() const;

    // Mouse.
    TRulerHit HitTest(int32_t x, int32_t y) const;
    void MouseDown(int32_t x, int32_t y, bool dbl);
    void MouseMove(int32_t x, int32_t y, bool alt);
    void MouseUp(int32_t x, int32_t y);
    void CancelMode();
    std::u16string HintFor(const TRulerHit& hit) const;
    void UpdateGhost(int32_t x, int32_t y);
    // The drag's value text and guide line at ruler position a.
    void ShowDragFeedback(int32_t a);
    void HideDragFeedback();
    void InvertGuideLine(int32_t at, bool side);
    // Position under x in the caret's column, twips (before snapping).
    int32_t ColumnTwipsAt(int32_t x) const;

protected:
    void CreateWnd() override;
    void Paint() override;
    void WndProc(TMessage& m) override;

private:
    void StartMarginDrag(const TRulerHit& hit);
    void MarginStep(int32_t x, int32_t y, bool alt);
    void IndentStep(int32_t x, bool alt);
    void TabStep(int32_t x, int32_t y, bool alt);
    void GapStep(int32_t x, bool alt);
    void AddTabAt(int32_t x);
    void EndDrag();
    // A drag step moved something: its click, the new picture, the value box.
    void ShowStep(int sound);
    void ShowPendingHint();
    int32_t FeedbackPosition() const;
    // The scale's font, made on first use.
    HFONT ScaleFont();
    HFONT FScaleFont = nullptr;
};

// The tab kind of the tab selector, 0..4, one for all rulers (the main
// window keeps it; 0 without the window).
int32_t RulerTabKind();
void SetRulerTabKind(int32_t kind);
// Repaints every horizontal ruler and plays the tab-switch sound.
void RepaintAllRulers();
// Equal-width columns: the common spacing that puts the dragged edge nearest m.
int32_t SnapEqualColumnSpacing(const TSectionFormat& f, const TPageSetup& p, int32_t gap, bool rightEdge, int32_t m,
                               int32_t initial, int32_t halfSubdivision);
// Half a subdivision of the current unit's scale, twips.
double RulerHalfSubdivision();

// The rulers' part of the program start: their hooks.
void InstallRulers();
