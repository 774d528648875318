#pragma once
// Painting the visible part of a document's view into the service bitmap:
// the background, the visible pages with their frames, and the selection
// blended over them.
#include <cstdint>

#include "platform/GdiTypes.h"

class TDoc;

int32_t GetFirstVisiblePage(TDoc& doc);
int32_t GetLastVisiblePage(TDoc& doc);
// Paints the text area (client size of the view state) into the service
// bitmap with the view origin at its top-left corner. The service bitmap
// must exist and be large enough.
void PaintView(TDoc& doc);

// Re-breaks one paragraph changed inside an open step. When its lines keep
// their count and heights they take the old lines' places in their box and
// only the paragraph is repainted; otherwise its lines are dropped and
// pagination runs from its page.
void RelayoutParagraph(TDoc& doc, int32_t par);
