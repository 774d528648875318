#pragma once
// Page arrangement in the document window, zoom modes, the Draft views'
// widths and the measuring font of a character format.
#include <cstdint>

#include "layout/ViewState.h"

class TDoc;
class TPage;

void ArrangePages(TDoc& doc);
void SetZoomMode(TDoc& doc, int32_t mode);
void GetDraftWidths(TDoc& doc, int32_t& margin, int32_t& textWidth, int32_t& wrapWidth);
void InvalidateDraftWidths(TDoc& doc);
// The pixel geometry of the laid-out pages made again at the current zoom
// (their top crops kept).
void RefreshPagePixels(TDoc& doc);
// Left edge of a page's text (its first column's), pixels from the page's left.
int32_t PageTextLeft(TPage& page);
// Largest page width and height over the page-starting sections, in zoomed pixels.
TIntPoint GetMaxPageExtents(TDoc& doc);

// White space between pages is hidden: the view option, in Print Layout,
// never in a preview.
bool HidesWhiteSpace(TDoc& doc);

// Options of SelectFormatFont.
enum : uint32_t { sfZoomed = 1, sfKerning = 2, sfScript = 4, sfSmallCaps = 8, sfSelectIntoDc = 0x10 };
// Makes the font of a character format current in the layout measurer;
// fills the ascent and descent of the full-size font (pixels).
void SelectFormatFont(TDoc& doc, const int32_t* format, uint32_t options, int32_t* ascent = nullptr,
                      int32_t* descent = nullptr);

// What the page arrangement reads of the program options.
struct TPageViewOptions {
    bool CenteredPrintLayout = true;
    bool CenteredDraft = true;
    bool OneColumnOfPages = false;
    bool HideSpaceBetweenPages = false;
    bool TitlePageAlone = true;
    // Print preview refreshes all fields of the main text first.
    bool UpdateFieldsBeforePrinting = true;
    // A view kind chosen becomes the kind of new documents (plain-text ones
    // and the others apart).
    bool RememberViewMode = true;
    bool RememberViewModeTXT = true;
};
extern TPageViewOptions PageViewOptions;
// Two-page zoom in Print Layout with the title page on its own: the first
// slot stays empty.
bool ShowsTitlePageAlone(TDoc& doc);
// The pixel top of the row of slots holding a page, -1 when none.
int32_t PageRowTop(TDoc& doc, int32_t row);
