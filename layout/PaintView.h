#pragma once
// Pieces of page and view painting that stand apart from the box tree: the
// highlight blend of the selection layers, the ranking of table cell
// borders that share a line, and the header and footer labels.
#include <cstdint>
#include <string>
#include <vector>

#include "document/Borders.h"
#include "platform/GdiTypes.h"

class TDoc;
struct TPageSetup;

// ---- the regions of one view paint ----
// Highlight layers beside the selection, painted through the selection slot.
enum : int { hlSelection = 0, hlLocked = 1, hlOccurrences = 2, hlFind = 3, HighlightLayerCount = 4 };
// A highlight layer is swapped into the selection slot.
// The vertical extent of the text painted in a backgrounds-only pass (the
// text pass of the second text path binds its target to it).
struct TTextExtent {
    int32_t Top = 0x7FFFFFFF;
    int32_t Bottom = -0x7FFFFFFF;
};
// Regions of the paint in progress (all none outside a view paint).
struct TViewPaintRegions {
    // The region that selected pieces go into (none: selection is not collected).
    HRGN Selection = nullptr;
    HRGN Layers[HighlightLayerCount] = {}; // [0] unused: the selection slot is Selection
    HRGN ShapeFrames = nullptr;            // frames of selected floating shapes, made on first use
    HRGN Painted = nullptr;                // what a partial paint repainted
    uint8_t Shown = 0;                     // bit per layer shown in this paint
    int8_t Swapped = 0;                    // the layer now in the selection slot, 0 none
    bool InViewPaint = false;              // a view paint runs: regions are cut to the service bitmap's clip
    TTextExtent TextExtent;                // of the backgrounds pass of a page's child
};
extern TViewPaintRegions ViewPaintRegions;
// Exchanges layer 1..3 with the selection slot: fragments, regions and the swapped flag.
void SwapHighlightLayer(TDoc& doc, int layer);
bool HighlightLayerShown(int layer);
// The parts inside the service bitmap's clip rectangle join the region;
// during a temporary show's blink a selected piece grows by 2 pixels.
void AddToSelectionRegion(TDoc& doc, const RECT& r);
// The same piece given by its edges, or by its top-left corner and size.
void AddToSelectionRegionBounds(TDoc& doc, int32_t left, int32_t top, int32_t right, int32_t bottom);
void AddToSelectionRegionSized(TDoc& doc, int32_t left, int32_t top, int32_t width, int32_t height);
void AddToPaintedRegion(TDoc& doc, const RECT& r);
// The text painted in a backgrounds-only pass widens the paint's text extent.
void WidenTextExtent(int32_t top, int32_t bottom);

// ---- highlight passes ----
// Patterns of the passes: 0 solid, 1 diagonal stripes, 2 every second pixel.
enum : int { hpSolid = 0, hpStripes = 1, hpChecker = 2 };
// The colour of a pass: the selection colour, lightened for passes 1 to 3.
COLORREF HighlightPassColor(COLORREF selection, int pass);
// Blends the colour over the pixels of r (32-bit pixels, red in bits 16-23)
// where the pattern is on. A dark colour (channel sum below 384) turns
// black text light; a light one darkens light pixels least.
void BlendHighlight(uint32_t* bits, int32_t stride, const RECT& r, COLORREF color, int pattern, int32_t originX,
                    int32_t originY);

// ---- table cell borders ----
// Border pieces on the lines of a table: where two cells' borders share a
// stretch of a line, the one CompareBorders ranks higher wins it. The pieces
// live in one scratch buffer that is kept between paints and doubles when a
// table needs more.
class TBorderLines {
public:
    struct TPiece {
        int32_t From = 0, To = 0; // along the line, pixels, end exclusive
        TBorder Border{};
        bool Gridline = false;
        int32_t Next = -1;        // the next piece of the same line, in order
    };
    // Room for the borders of `cells` cells: 8 pieces a cell, at least 256 KB.
    void Reserve(int32_t cells);
    // Pieces the buffer holds without growing.
    size_t Capacity() const { return FPieces.capacity(); }
    // Adds a border on the vertical line x (or horizontal line y) over
    // from..to, each end extended by half the width of the perpendicular
    // border there.
    void Add(bool vertical, int32_t line, int32_t from, int32_t to, const TBorder& border, bool gridline = false,
             int32_t extendFrom = 0, int32_t extendTo = 0);
    // Empties the lists; the buffer stays.
    void Clear();
    struct TDrawStyle {
        bool Output = false;       // printing or an output image
        bool Dimmed = false;       // the story is dimmed: every border takes AutoColor
        COLORREF AutoColor = 0;    // for automatic colours
        RECT Inside{-0x3FFFFFFF, -0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF}; // the table box
        int32_t PageBottom = 0x3FFFFFFF;                                // Draft views cut here
    };
    // Draws weaker borders first; widths in pixels come from pixelWidth(border).
    // Gridlines are dashed grey on the screen and dotted in output; undefined
    // borders show only in output, as a soft grey band.
    void Draw(HDC dc, const TDrawStyle& style, int32_t (*pixelWidth)(const TBorder&));
    void Draw(HDC dc, COLORREF autoColor, int32_t (*pixelWidth)(const TBorder&))
    {
        TDrawStyle style;
        style.AutoColor = autoColor;
        Draw(dc, style, pixelWidth);
    }
    // The lines in ascending order with their pieces (a copy, for inspection).
    std::vector<std::pair<int32_t, std::vector<TPiece>>> Lines(bool vertical) const;

private:
    struct TLineHead {
        int32_t Line;
        int32_t First;
    };
    int32_t NewPiece(const TPiece& p);
    std::vector<TPiece> FPieces;
    std::vector<int32_t> FFree;
    std::vector<TLineHead> FVertical, FHorizontal; // sorted by line
    std::vector<TPiece> FScratch, FOut;
    struct TItem {
        bool Vertical;
        int32_t Line;
        int32_t Piece;
    };
    std::vector<TItem> FItems;
};
// The buffer the box painter collects cell borders in.
TBorderLines& SharedBorderLines();

// ---- header and footer labels ----
struct THeaderFooterLabelInput {
    bool Footer = false;
    bool DifferentFirstPage = false;
    bool OddEvenPages = false;
    // The page's first body line is the first line of its section's first paragraph.
    bool FirstPageOfSection = false;
    int32_t PageIndex = 0;
    int32_t SectionNumber = 1; // from 1
    int32_t SectionCount = 1;
};
std::u16string HeaderFooterLabel(const THeaderFooterLabelInput& in);
// "Same as Previous" shows unless the page's story is one of its section's own.
bool ShowsSameAsPrevious(const int32_t* sectionStories, int32_t pageStory);
extern const char16_t* const SameAsPreviousText;
