#pragma once
// The character format record: 23 properties, each a 32-bit value or
// PropUndefined. The font manager reads it as the document model writes it.
#include <cstdint>

constexpr int32_t PropUndefined = INT32_MIN; // 0x80000000: unset or mixed
// A property that holds a value: neither 0 nor unset.
constexpr bool PropSet(int32_t v) { return v != 0 && v != PropUndefined; }

// Property i is also inline code i of the paragraph content stream.
enum TCharProp : int {
    cpFont = 0,
    cpSize = 1,
    cpBold = 2,
    cpItalic = 3,
    cpStrike = 4,
    cpDoubleStrike = 5,
    cpUnderline = 6,
    cpUnderlineColor = 7,
    cpCharStyle = 8,
    cpSmallCaps = 9,
    cpAllCaps = 10,
    cpShadow = 11,
    cpOutline = 12,
    cpEmboss = 13,
    cpEngrave = 14,
    cpColor = 15,
    cpHighlight = 16,
    cpVertScript = 17,
    cpScale = 18,
    cpSpacing = 19,
    cpVertOffset = 20,
    cpKerning = 21,
    cpLanguage = 22,
    CharPropCount = 23,
};

struct TCharFormat {
    int32_t P[CharPropCount];

    int32_t& operator[](int i) { return P[i]; }
    int32_t operator[](int i) const { return P[i]; }
};
static_assert(sizeof(TCharFormat) == 92);
