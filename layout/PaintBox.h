#pragma once
// Painting a box tree, normally a whole page, at a pixel origin: margin
// shading, shapes behind and in front of the text, the lines of every line
// box, cell shading and ranked cell borders, repeated header rows, note
// separators, lines between columns, header and footer content laid out for
// the page, and on the screen the editing overlays (margin borders, header
// and footer labels, table handles, shape frames, the anchor marker).
#include <cstdint>
#include <string>

#include "platform/GdiTypes.h"

// The colour scheme's palette entry; fallback before the colour manager exists.
COLORREF PaletteColor(int index, COLORREF fallback);

class TBox;

// The shading of the nearest table cell around box; 0xFF000000 when that
// cell has none or box is in no cell.
COLORREF CellShadingAround(const TBox* box);
class TCellBox;
class TCompoundFragment;
class TDoc;
class TPage;

// View options the box painter reads.
struct TBoxPaintOptions {
    bool Gridlines = true;             // table gridlines on the screen
    bool ShowNoteSeparators = true;
    bool ShowEndnoteSeparators = true;
    bool PageMarginBorders = true;
    bool HeavierMarginBorders = false; // dash pattern 4 instead of 3
    bool HideDocumentText = false;     // while headers and footers are edited
    COLORREF PageMarginColor = 0xFFFFFFFF; // the colour scheme's page-margin colour; none
};
extern TBoxPaintOptions BoxPaintOptions;

// Editing state of the document window the painter shows; the window's
// mouse handling keeps it.
struct TBoxPaintState {
    int32_t ActiveTableParagraph = -1; // first paragraph of the active table, -1 none
    bool TableDrag = false;            // a table drag of the active table is in progress
    int32_t DragPage = -1;             // the page of the dragged table box
    RECT DragRect{};                   // pixels of that page
    bool DragWithinRow = false;        // a boundary drag in one row
    int32_t DragRowParagraph = -1;     // that row's first paragraph
    int32_t DragBoundary = 0;          // twips from the table box's left
    int32_t DraggedAnchorParagraph = -1; // a shape or anchor drag on the page, -1 none
    int32_t DraggedAnchorPage = -1;
};
extern TBoxPaintState BoxPaintState;


// The selection is not collapsed and holds the cell's range start (ends included).
bool IsCellBoxSelected(const TCellBox& cell, const TCompoundFragment& selection);

// Paints box with its top-left corner at (x, y). A fragment limits line
// painting to the lines it touches and their neighbours (a partial repaint).
void PaintBox(TBox& box, HDC dc, int32_t x, int32_t y, uint32_t passes,
              const TCompoundFragment* fragment = nullptr);
// Paints page `index` (laid out) on white into a new 32-bit bitmap of the
// page's pixel size; nullptr when there is no such page. The caller deletes it.
HBITMAP RenderPage(TDoc& doc, int32_t index);

// The anchor marker of the selected shapes on a page: its rectangle in page
// pixels; false when none shows there.
bool GetAnchorMarkerRect(TDoc& doc, TPage& page, RECT& r);
