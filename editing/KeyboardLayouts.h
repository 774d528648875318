#pragma once
// Text typed with the wrong keyboard layout, converted to what the same keys
// give in another layout: which two layouts, chosen from the session's list.
#include <cstdint>
#include <vector>

#include "platform/Keyboard.h"

class TDoc;

// Choices of the conversion's layouts.
enum : int32_t { lcCurrentToPrevious = 0, lcFromTypingLanguage = 1, lcExplicit = 2 };


// The source and destination layouts of a conversion; false (after the
// message for fewer than two layouts, or a cancelled dialog) when it does not run.
bool ChooseConversionLayouts(TDoc& doc, int32_t choice, int32_t sourceIndex, int32_t destIndex, HKL& from, HKL& to);
