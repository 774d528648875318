#pragma once
// Character and paragraph formats in words, for style descriptions, the
// reveal-formatting panel and the format views of find and the clipboard.
#include <cstdint>
#include <string>

#include "document/Formats.h"

// Options of DescribeFormat.
enum : int {
    fdoDefaultFont = 1,    // an undefined font or size is described with the defaults
    fdoNegatives = 2,      // "not strike", "not double strike", "no tab stops"
    fdoColorNumbers = 4,   // 0x13 number 0x13, a space, then the colour name
    fdoNoBreakSpaces = 8,  // spaces inside values and units become U+00A0
};

// text is cleared, then gets one UTF-8 phrase per defined attribute.
void DescribeFormat(const TCharFormat* cf, const TParFormat* pf, const std::string& separator,
                    std::string& text, int options);
// A border width in points: "1 1/2", "1/4", "0.85".
std::string BorderWidthText(int32_t twips);
// The registered face name of a font property value (empty when unknown).
std::u16string DescribedFontName(int32_t font);
