#pragma once
// The view state of a document: zoom, zoom mode, view kind, print preview,
// scroll origin and the conversions between twips and pixels at the zoom.
// The zoom and the view kind live on TDoc itself; the rest hangs on
// TDoc::View.
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/Formats.h"
#include "platform/Object.h"

class TBox;
class TColorPalette;
class TDoc;
class TField;
class TList;
class TMemory;
class TPage;

enum : int32_t { vkPrintLayout = 0, vkDraft = 1, vkDraftWrapped = 2 };
enum : int32_t { zmFixed = 0, zmPageWidth = 1, zmTextWidth = 2, zmWholePage = 3, zmTwoPages = 4 };
constexpr int32_t MinZoom = 10;
constexpr int32_t MaxZoom = 500;

struct TIntPoint {
    int32_t X = 0;
    int32_t Y = 0;
};

struct TIntRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

// Where the flow placed a floating shape last: its page, the band and column
// of its line box and its rectangle (twips).
struct TShapeSlot {
    const TPage* Page = nullptr;
    int32_t Band = -1, Column = -1;
    TIntRect Rect{};
};

// A vertex of the active shape's wrap outline being dragged: Vertex >= 0
// moves that vertex, < 0 inserts before vertex -Vertex; X, Y in 0..21600.
struct TOutlineDrag {
    bool Active = false;
    int32_t Vertex = 0;
    int32_t X = 0, Y = 0;
};

class TDocView : public TObject {
public:
    uint8_t ZoomMode = zmFixed;
    int32_t PixelZoom = 100;
    int32_t ZoomedResolutionY = 96;
    int32_t ZoomedResolutionX = 96;
    uint8_t PrintPreview = 0;
    bool PrintPreviewSwitching = false;   // set while the document enters or leaves print preview
    TColorPalette* PaletteBeforePaint = nullptr; // the palette a paint found, to restore after it
    bool Scrolled = false;                // set by every ScrollTo; the main window clears it
    TOutlineDrag OutlineDrag;             // the window's drag of a wrap outline vertex
    uint8_t ViewKindBeforePreview = 0;
    TIntPoint OriginBeforePreview;
    int32_t NormalZoom = 100;
    uint8_t NormalZoomMode = 0;
    uint8_t SavedViewKind = 0;
    TIntPoint SavedOrigin;
    uint8_t Spotlight = 0;
    TDocRange SpotlightRange{};           // the lit range of the last paint
    uint8_t Split = 0;
    TIntPoint ScrollOrigin;
    int32_t SideBySideOffset = 0;
    int32_t PagesPerRow = 1;
    TIntPoint ViewExtent;
    // Page sizes of the scroll bars (their ranges are the view extent).
    TIntPoint ScrollPage;
    int32_t CaretPage = -1;
    // ---- the caret ----
    TIntPoint CaretPixel;                 // top-left, view pixels
    int32_t CaretWidth = 1, CaretHeight = 1, CaretXOffset = 0, CaretYOffset = 0;
    TCharFormat CaretFormat{};            // the format that shapes the caret
    int32_t CaretAscent = 0, CaretDescent = 0; // its screen font's metrics, pixels
    uint32_t UpdateDeadline = 0;          // tick count when a scheduled update is due
    int32_t RememberedCell = INT32_MIN;   // first paragraph of the cell table commands used last
    // ---- header and footer editing ----
    TDocPos SavedCaret{};                 // the main-text caret when editing began

    // Window geometry that the view code reads; filled by the window.
    TIntPoint ClientSize;

    // Line-builder modes: measuring (no fit checks, no hyphenation, no rule
    // sizing) and building the drop-cap line.
    uint8_t Measuring = 0;
    uint8_t DropCapBuild = 0;
    // Position of a forced break set by the flow (character index, -1 none).
    int32_t ForcedBreak = -1;
    // The word the hyphenation step looked at last (paragraph index, -1 none).
    int32_t HyphWordPar = -1;
    int32_t HyphWordStart = 0;
    int32_t HyphWordLength = 0;
    // Its hyphenation points (letter counts, optional hyphens not counted)
    // and the character indexes of the optional hyphens inside it.
    std::vector<int32_t> HyphPoints;
    std::vector<int32_t> HyphOptionalHyphens;
    // Manual hyphenation: letters of the current word before the line's break
    // (optional hyphens not counted), -1 none.
    int32_t ManualHyphBreak = -1;
    // The layout fonts the list labels were last laid out with
    // (LayoutFontsGeneration).
    uint32_t LabelFontsGeneration = 0;

    // ---- pagination state ----
    uint8_t PaginatedToEnd = 0;
    int32_t CompletePageCount = 0;
    uint8_t Balancing = 0;          // keep rules are not applied while set
    uint8_t NoHeaders = 0;          // documents made for dialogs and samples
    uint8_t StalePageCount = 0;     // read by the status bar
    // Set by background pagination when it stops at its page limit; a run clears it.
    uint8_t BackgroundLimitReached = 0;
    uint8_t PreviewDocument = 0;
    TField* EditedHeaderFooter = nullptr;
    // Floating shapes by handle: the box a shape anchored in a table was
    // placed for (its rectangle is relative to that box until the page takes
    // it over), and where the flow placed each last.
    std::unordered_map<int32_t, TBox*> ShapePlacementBoxes;
    std::unordered_map<int32_t, TShapeSlot> ShapeSlots;
    int32_t EditedPage = -1;
    int32_t RecordedPageCount = 0;  // page count of the last run that reached the end
    uint8_t PagesKept = 0;
    int32_t ReusedPages = 0;        // pages the last run kept from the layout before it
    // Largest extents over the page-starting sections (twips and pixels).
    int32_t MaxPageWidth = 12240, MaxPageHeight = 15840, MaxTextWidth = 9360;
    int32_t MaxPageWidthPx = 816, MaxPageHeightPx = 1056, MaxTextWidthPx = 624; // at the zoom
    int32_t MaxPageWidth100Px = 816, MaxPageHeight100Px = 1056;                  // at 100 %
    // ---- page arrangement ----
    int32_t LastRow = -1;
    int32_t LastPlaceholder = -1;
    TList* RowTops = nullptr;           // integer items
    TMemory* Placeholders = nullptr;    // 16-byte rectangles
    int32_t DraftMargin = 0, DraftTextWidth = 0, DraftWrapWidth = 0;
    uint8_t DraftValid = 0;
    uint8_t LayoutWidthChanged = 0;
    uint8_t ForceCentering = 0;
    uint8_t WindowLayoutLocked = 0;
    int32_t SpotlightBand = 0;                // height of the Spotlight band, pixels
    // The anchor marker of the selected shapes, page pixels, and its page (-1 none).
    TIntRect AnchorMarkerRect;
    int32_t AnchorMarkerPage = -1;

    ~TDocView() override;
};

// The view state of a document, made on first use.
TDocView& ViewOf(TDoc& doc);

// ---- conversions at the document's zoom ----
int32_t TwipsToPixelsY(TDoc& doc, int32_t twips);
int32_t TwipsToPixelsX(TDoc& doc, int32_t twips);
TIntRect TwipsRectToPixels(TDoc& doc, const TIntRect& r);
int32_t TwipsToZoomedPixelsY(TDoc& doc, int32_t twips, int32_t percent);
int32_t TwipsToZoomedPixelsX(TDoc& doc, int32_t twips, int32_t percent);
int32_t PixelsToTwipsY(TDoc& doc, int32_t pixels);
int32_t ScaleByZoom(TDoc& doc, int32_t value);
int32_t ScaleByPixelZoom(TDoc& doc, int32_t value);
int32_t HalfPointsToFontHeight(TDoc& doc, int32_t halfPoints);

// Layout units of the document: 16 per twip, or zoomed twips while the
// zoom-units flag is on; the "2" forms use the pixel zoom.
int32_t TwipsToLayoutUnits(TDoc& doc, int32_t twips);
int32_t TwipsToLayoutUnits2(TDoc& doc, int32_t twips);
int32_t LayoutUnitsToTwips(TDoc& doc, int32_t units);
int32_t LayoutUnitsToTwips2(TDoc& doc, int32_t units);

// ---- zoom and view kind ----
// A point kept in place by a zoom change: where it is in the window, the
// page it lies on (INT32_MIN for none) and its place in the view (pixels).
struct TZoomAnchor {
    TIntPoint WindowPoint;
    int32_t Page = INT32_MIN;
    TIntPoint ViewPoint;
};
// Sets the zoom (limited to 10..500; the zoom mode's fit on a screen
// document with a window), refreshes the zoomed resolutions and the pixel
// sizes, arranges the pages again and keeps the anchor, or else the visible
// text, in place.
void SetZoomAt(TDoc& doc, int32_t percent, const TZoomAnchor* anchor);
void SetZoom(TDoc& doc, int32_t percent);
// Half the margin kept left of the text when a zoom brings the visible text back.
constexpr int32_t ViewMargin = 8;
// Print preview and its own zoom.
void SetPrintPreview(TDoc& doc, bool on);
void SwapInPreviewZoom(TDoc& doc);
void RestoreNormalZoom(TDoc& doc);
// Asks Spotlight to re-centre when it follows the caret (setting bit 0x40).
void RequestSpotlightUpdate(TDoc& doc);
int32_t ComputeFitZoom(TDoc& doc);
// Also the document's largest page extents in pixels at 100 % and at the zoom.
void UpdateSectionPixelSizes(TDoc& doc);
// The pixel forms of the largest page extents (twips) at 100 % and at the zoom.
void SetMaxPagePixels(TDoc& doc);
void SetViewMode(TDoc& doc, int32_t kind);
void ClampScrollPos(TDoc& doc, TIntPoint& point);
bool IsSpotlightActive(TDoc& doc);
bool IsDraftView(const TDoc& doc);
// The document is shown in a window (or stands in for one).
bool HasDocWindow(const TDoc& doc);

// Widest page width and tallest page height (twips) over the sections, and
// the widest text width, as the section unit computes them.
struct TPageExtents {
    int32_t Width = 12240;
    int32_t Height = 15840;
    int32_t TextWidth = 8640;
};
TPageExtents GetPageExtentsTwips(TDoc& doc);

// ---- scrolling ----
// Sets the scroll origin: clamped, then either stored (dfScrollOriginOnly), or the
// window contents are moved, or the window is repainted whole.
void ScrollTo(TDoc& doc, TIntPoint origin);
void ScrollToY(TDoc& doc, int32_t y);
// The origin the caret code's scrolling rule (plain mode) gives for a rectangle.
TIntPoint ScrollToRectOrigin(TDoc& doc, const TIntRect& r);
// The system caret of the focused window made again in the caret's shape,
// and shown when the caret may show.
void RecreateSystemCaret(TDoc& doc);
// What the window does for the view state (installed by the document window).
// Without a window nothing is shown, scrolled or focused.
void DropAllLayouts(TDoc& doc);
struct TViewWindowHooks {
    void (*Repaint)(TDoc& doc) = [](TDoc&) {};
    void (*ScrollContents)(TDoc& doc, int32_t dx, int32_t dy) = [](TDoc&, int32_t, int32_t) {}; // moves by (-dx, -dy) and updates
    void (*UpdateScrollBars)(TDoc& doc) = [](TDoc&) {};
    void (*RecreateCaret)(TDoc& doc) = RecreateSystemCaret;
    // The layout rebuilt for another view kind or width (the caret code's
    // rebuild); alone the line layouts and pages are dropped.
    void (*DropLayout)(TDoc& doc) = &DropAllLayouts;
    // After the pages were arranged: the caret's pixel place is refreshed,
    // and with relayout the window lays its controls out again.
    void (*PagesArranged)(TDoc& doc, bool relayout) = [](TDoc&, bool) {};
    void (*HideCaret)(TDoc& doc) = [](TDoc&) {};
    // The caret position located again after the layout was rebuilt.
    void (*LocateCaret)(TDoc& doc) = [](TDoc&) {};
    // The document is the main window's active one.
    bool (*IsActiveDocument)(TDoc& doc) = [](TDoc&) { return false; };
    // The other document of a side-by-side pair that scrolls along with this
    // one (synchronous scrolling on), and whether this one leads it (it is
    // the main window's current document); nullptr when not side by side.
    TDoc* (*SideBySidePartner)(TDoc& doc, bool& leads) = [](TDoc&, bool&) { return static_cast<TDoc*>(nullptr); };
    // Print preview: an unsplit view, the page-dependent fields refreshed
    // (all fields of the main text first when the option says so); the main
    // window's commands are refreshed on DocEvents.ViewChanged (vcCommands).
    void (*Unsplit)(TDoc& doc) = [](TDoc&) {};
    void (*RefreshPageFields)(TDoc& doc, bool updateMainTextFields) = [](TDoc&, bool) {};
    // The window lays its controls out for its client rectangle (scroll bars
    // may come or go) and stores the client size it leaves; without a window
    // the client size stays.
    void (*ArrangeControls)(TDoc& doc) = [](TDoc&) {};
    // Restores the window when minimised, plays the activation sound and focuses it.
    void (*Activate)(TDoc& doc) = [](TDoc&) {};
};
extern TViewWindowHooks ViewWindowHooks;
// Activates the document's window; nothing without one.
void ActivateDocument(TDoc& doc);

// ---- temporary view kind ----
void BeginTemporaryViewMode(TDoc& doc, int32_t kind);
void EndTemporaryViewMode(TDoc& doc, bool restore);
// True when text is drawn through the glyph-run path for this document.
bool UsesDirectWrite(TDoc& doc);

// ---- snapping a ruler position ----
// stops: explicit stops (tab-stop words) or nullptr; 0x80000000 values are skipped.
int32_t SnapToStops(int32_t x, int32_t extra, const int32_t* stops, int stopCount, bool altDisables,
                    bool altDown);
