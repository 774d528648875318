#pragma once
// Where selected text and shapes stand in the window, and scrolling to the
// next selected item below the visible part.
#include <cstdint>

#include "document/Formats.h"
#include "layout/ViewState.h"

class TDoc;

// A line of the range meets the window (each line's band shrunk a little,
// so that a sliver at the window edge does not count).
bool IsRangeOnScreen(TDoc& doc, const TDocRange& range);
// The caret rectangle at a position, view pixels, widened by 14 pixels left
// and right and 2 above and below; false when the position is not laid out.
bool GetCaretRectAt(TDoc& doc, const TDocPos& pos, TIntRect& rect);
// The view origin that brings the rectangle (view pixels) into the window.
// Mode 1 puts its bottom within the upper half, mode 2 within the top 5 %.
TIntPoint CalcScrollToRect(TDoc& doc, const TIntRect& rect, int mode);
// Scrolls to the next selected range or floating shape below the visible part.
void ScrollToNextSelected(TDoc& doc);
