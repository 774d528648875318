#pragma once
// Parameter records of the commands 200000-217999 that other units fill.
#include <cstdint>

#include "layout/ViewState.h"

// 206100: zoom percent (mode 0) or a zoom mode 1-4.
struct TZoomParam {
    int16_t Percent = 100;
    uint8_t Mode = 0;
};

// 206200: one step of zoom around a point of the window.
struct TZoomStepParam {
    uint8_t ZoomIn = 1;
    TZoomAnchor Anchor;
    int32_t Step = 10;
};

// 204000 takes a TLayoutChoice (editing/CaseChange.h): the indexes of the
// two layouts in the session's list.

// 215100: the shading colour of the selected cells.
using TCellShadingParam = int32_t;
// The shading the selected cells (or the caret's cell) share; 0x80000000
// when they differ or there are none.
int32_t CommonCellShading(TDoc& doc);

// Commands of this range whose work lies in a later unit (the Go To window,
// the Tabs dialog, the picture dialog) register a routine for their id.
using TParamCommandRoutine = void (*)(int32_t id, const void* param);
void RegisterParamCommandRoutine(int32_t id, TParamCommandRoutine routine);

// Registers the band routines of the range (called by InstallCommands).
void RegisterParamCommandBands();

// Zoom of the target document: percent clamped to 10-500, or a zoom mode.
void ZoomTargetDocument(const TZoomParam& zoom);
