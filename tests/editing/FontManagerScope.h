#pragma once
// A font manager for the length of a check, for tests whose headers clash
// with the font manager's (the document's format property names).
#include <cstdint>
#include <functional>

void WithFontManager(const std::function<void(int32_t timesNewRoman, int32_t arial)>& check);
