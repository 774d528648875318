#pragma once
// Border records, the five-border sets that paragraphs share through one
// program-wide pool, and the ranking of two borders that meet.
#include <cstdint>

// One line of a paragraph or cell border. The last three words are layout
// scratch: never compared, never written to files.
struct TBorder {
    int32_t Width;          // twips
    int32_t Style;          // line style below; 255 none; 0x80000000 not set
    int32_t Color;          // 0xFF000000 automatic
    int32_t Spacing;        // twips between line and text
    int32_t EffectiveWidth;
    int32_t SharedWidth;
    int32_t PixelWidth;
};
static_assert(sizeof(TBorder) == 28);

// Line styles (the border-type codes of RTF and Word).
enum : int32_t {
    bsSingle = 1, bsThick = 2, bsDouble = 3, bsDotted = 6, bsDashed = 7, bsDotDash = 8,
    bsDotDotDash = 9, bsTriple = 10, bsThinThickSmall = 11, bsThickThinSmall = 12,
    bsThinThickThinSmall = 13, bsThinThickMedium = 14, bsThickThinMedium = 15,
    bsThinThickThinMedium = 16, bsThinThickLarge = 17, bsThickThinLarge = 18,
    bsThinThickThinLarge = 19, bsWave = 20, bsDoubleWave = 21, bsDashSmall = 22,
    bsDashDotStroked = 23, bsEmboss = 24, bsEngrave = 25, bsOutset = 26, bsInset = 27,
    bsNone = 255,
};
constexpr int32_t BorderStyleUnset = INT32_MIN;

// The room a border takes beside the text: its width and spacing, none when
// it shows no line.
inline int32_t BorderRoom(const TBorder& b)
{
    return b.Style == bsNone || b.Style == BorderStyleUnset ? 0 : b.Width + b.Spacing;
}

constexpr int32_t MaxBorderSpacing = 620;
constexpr int32_t DefaultBorderSpacing = 80;

enum : int { bdLeft = 0, bdTop = 1, bdRight = 2, bdBottom = 3, bdBetween = 4, BorderSetSize = 5 };

struct TBorderSet {
    TBorder B[BorderSetSize];
};

void InitBorderSet(TBorderSet& set);
// Clamps the spacing to 0..620 and returns it.
int32_t ClampBorderSpacing(TBorder& border);
bool BordersEqual(const TBorder& pooled, const TBorder& candidate, int32_t candidateSpacing);

// Pool index of a set equal to set; a normalised copy is appended when none
// is. Indexes stay valid for the whole run; 0 is the set without borders.
int32_t FindOrAddBorderSet(const TBorderSet& set);
// Borrowed for the whole run. An index the pool does not hold (file data)
// gives the empty set 0.
const TBorderSet& GetBorderSet(int32_t index);
int32_t BorderPoolCount();

// 1 when a wins over b, -1 when b wins, 0 when they rank equal. The flag
// bytes, when both are given and differ, make the flagged border lose.
int CompareBorders(const TBorder& a, const TBorder& b, const uint8_t* flagA = nullptr,
                   const uint8_t* flagB = nullptr);
