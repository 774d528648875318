#pragma once
// The layout box tree: the fields of a box that lines and their builder
// read. Pagination and the flow fill and extend it.
#include <cstdint>

#include "foundation/Lists.h"
#include "layout/ViewState.h"

class TDoc;
class TPage;

class TBox : public TList {
public:
    TDoc* Doc = nullptr;
    uint32_t Flags = 0;
    uint8_t Kind = 0;
    uint8_t Area = 255;
    uint8_t Depth = 0;
    uint8_t ColumnIndex = 255;
    TBox* Parent = nullptr;
    TPage* Page = nullptr;
    TList* Lines = nullptr;   // TLine, for a line box; not owned (lines belong to paragraphs)
    TIntRect Bounds;
    TIntRect PixelBounds;
    int32_t MaxHeight = 0x7FFFFFFF;
    TIntRect Margins;
    TIntRect PixelMargins;
    int16_t SeparatorHeight = 0;
    int16_t ExtraBottom = 0;
    int32_t FillHeight = 0;
    int32_t HitOvershootX = 0;
    int32_t HitOvershootY = 0;
};
