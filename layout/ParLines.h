#pragma once
// A paragraph's laid-out lines: dropping and breaking them, the line that
// holds a character, the indent and border room the line builder asks for,
// and the temporary substitution of lines and content.
#include <cstdint>

#include "foundation/Memory.h"

class TList;
class TPar;
struct TWrapContext;

int32_t LineCount(const TPar& par);
void ResetLines(TPar& par, bool relayout, int32_t width);
void BreakLines(TPar& par, int32_t firstLine, int32_t width, TWrapContext* wrap);
int32_t LineIndexOfChar(TPar& par, int32_t charIndex, int32_t lowestLine, bool preferPrevious);
bool IsPlaced(const TPar& par);
// x (layout pixels) where a line starting at that character begins by the indents.
int32_t GetLeftIndentPixels(TPar& par, int32_t firstChar);
int32_t GetBorderSpaceBelow(TPar& par);

struct TParLayoutState {
    TList* Lines = nullptr;
    TMemory Content;
    int32_t Length = 0;
    uint16_t Flags = 0;
};
uint16_t SaveLayoutState(TPar& par, TParLayoutState& state);
void RestoreLayoutState(TPar& par, TParLayoutState& state);
