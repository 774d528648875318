#pragma once
// What other units learn of the font manager without its header.
#include <cstdint>

// Called at the end of the font manager's start with the handles of the
// registered "Times New Roman" and "Arial" (0 when missing): the document
// module fills its default formats' fonts here.
extern void (*FontManagerStartedHook)(int32_t timesNewRoman, int32_t arial);
