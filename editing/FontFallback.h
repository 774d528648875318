#pragma once
// Fonts that can show a character: the coverage test and the fallback
// search of plain-text insertion.
#include <cstdint>
#include <vector>

// Whether the registered font behind a format's font value shows c; a font
// that is not installed shows nothing. Without a font manager every font counts.
bool FontHandleCoversChar(int32_t font, uint32_t c);
// The first font that covers c, tried in order: the current font, the fonts
// the document names (documentFonts, as met from its last paragraph back),
// the font manager's favourites, nine common faces, every registered font.
// A symbol font also covers U+F000 and above through c - 0xF000, and then c
// is reduced. 0 when none does.
int32_t FindFallbackFont(const std::vector<int32_t>& documentFonts, uint32_t& c, int32_t font);
