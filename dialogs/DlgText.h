#pragma once
// Texts the dialogs share that need no controls.
#include <cstdint>
#include <string>

// The text of a border width in twips: whole points and quarters ("1 1/2")
// for multiples of 5 twips, else a decimal number of points ("0.35").
std::u16string FormatBorderWidth(int32_t twips);
