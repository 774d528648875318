#pragma once
// Pieces of page and view painting that stand apart from the box tree: the
// highlight blend of the selection layers, the ranking of table cell
// borders that share a line, and the header and footer labels.
#include <cstdint>
#include <string>
#include <vector>

#include "document/Borders.h"
#include "platform/GdiTypes.h"

struct TPageSetup;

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
// stretch of a line, the one CompareBorders ranks higher wins it.
class TBorderLines {
public:
    struct TPiece {
        int32_t From = 0, To = 0; // along the line, pixels, end exclusive
        TBorder Border{};
        bool Gridline = false;
    };
    // Adds a border on the vertical line x (or horizontal line y) over
    // from..to, each end extended by half the width of the perpendicular
    // border there.
    void Add(bool vertical, int32_t line, int32_t from, int32_t to, const TBorder& border, bool gridline = false,
             int32_t extendFrom = 0, int32_t extendTo = 0);
    void Clear();
    // Draws weaker borders first; automatic colour takes autoColor; widths
    // in pixels come from pixelWidth(border).
    void Draw(HDC dc, COLORREF autoColor, int32_t (*pixelWidth)(const TBorder&)) const;
    const std::vector<std::pair<int32_t, std::vector<TPiece>>>& Lines(bool vertical) const
    {
        return vertical ? FVertical : FHorizontal;
    }

private:
    std::vector<std::pair<int32_t, std::vector<TPiece>>> FVertical, FHorizontal;
};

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
