#pragma once
// The document's pool of distinct character formats, referred to by index
// from laid-out lines. Size and kerning threshold are pooled in layout units.
#include <cstdint>

#include "document/Formats.h"

class TDoc;

// Index of the newest record equal byte for byte to format; appended when none.
int32_t AddCharFormatToPool(TDoc* doc, const TCharFormat& format);
// Copies record index into result with size and kerning threshold back in half-points.
void GetPooledCharFormat(TDoc* doc, TCharFormat& result, int32_t index);
int32_t CharFormatPoolCount(const TDoc* doc);
// Layout units (16 per half-point) to half-points, halves rounded up.
int32_t LayoutUnitsToHalfPoints(int32_t v);
