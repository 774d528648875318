#pragma once
// Painting a box tree, normally a whole page, at a pixel origin: shapes
// behind and in front of the text, the lines of every line box, cell
// shading and ranked cell borders, note separators and lines between
// columns.
#include <cstdint>
#include <string>

#include "platform/GdiTypes.h"

class TBox;
class TDoc;

// View options the box painter reads.
struct TBoxPaintOptions {
    bool Gridlines = false;            // table gridlines on the screen
    bool ShowNoteSeparators = true;
};
extern TBoxPaintOptions BoxPaintOptions;

void PaintBox(TBox& box, HDC dc, int32_t x, int32_t y, uint32_t passes);
// Paints page `index` (laid out) on white into a new 32-bit bitmap of the
// page's pixel size; nullptr when there is no such page. The caller deletes it.
HBITMAP RenderPage(TDoc& doc, int32_t index);
