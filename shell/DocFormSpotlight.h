#pragma once
// Spotlight: the lit range around the caret or the selection, the band it
// makes in the window, keeping that band centred, and the dimming of the
// rest of the text area.
#include <cstdint>

#include "document/Formats.h"
#include "layout/ViewState.h"
#include "platform/WinTypes.h"

class TDoc;
class TLine;

// The lit range: the selection (whole paragraphs in paragraph mode, whole
// rows where it leaves a cell), else the caret's line or paragraph.
void GetSpotlightRange(TDoc& doc, TDocRange& out);
// The placed line of a position; nullptr when its paragraph is not placed
// or the offset lies beyond its last line.
TLine* FindLineOfPos(TDoc& doc, const TDocPos& pos, int32_t lineHint);
// The band's left-top (end false) or right-bottom corner for a line, in
// text-area pixels.
TIntPoint GetLineEdge(TDoc& doc, TLine& line, const TDocPos& pos, bool end);
// The band of a lit range in text-area pixels; false when nothing is lit
// (a range across columns or pages).
bool SpotlightBand(TDoc& doc, const TDocRange& range, RECT& band);
// Re-centres the band when asked, else dims the text area outside it in
// the off-screen bitmap.
void PaintSpotlight(TDoc& doc);
// Set by a paint that scrolled to re-centre the band; the painter paints
// again. Kept by the document's window (DocForm.cpp): no window, no repaint.
void SetSpotlightRepaintWanted(TDoc& doc, bool wanted);
// Whether a second paint is wanted; clears the wish.
bool TakeSpotlightRepaintWanted(TDoc& doc);
// Computes the lit range again; true when it moved.
bool SpotlightRangeChanged(TDoc& doc);
void InstallSpotlight();
