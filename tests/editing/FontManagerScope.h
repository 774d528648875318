#pragma once
// A font manager for the length of a check.
#include <cstdint>
#include <functional>

void WithFontManager(const std::function<void(int32_t timesNewRoman, int32_t arial)>& check);
