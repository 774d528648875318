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
