/*
 * Tests the shared pool of border sets and the ranking of two borders. FindOrAddBorderSet
 * normalises a set and returns its index, and GetBorderSet leads from the index back to the set.
 * No test here empties the pool, so indices are compared with one another and not with fixed
 * numbers, except for 0, which stands for a set without lines.
 */
#include <gtest/gtest.h>

#include "document/Borders.h"

namespace {

// The arguments start with the style but TBorder starts with the width, so the two change places
// here. The members after the spacing begin at 0.
TBorder Line(int32_t style, int32_t width, int32_t color, int32_t spacing = 0)
{
    return TBorder{width, style, color, spacing, 0, 0, 0};
}

TEST(BordersTest, SetWithoutLinesIsAlwaysIndexZero)
{
    TBorderSet s;
    InitBorderSet(s);
    EXPECT_EQ(FindOrAddBorderSet(s), 0);
    // Width, color and spacing are filled with odd values on purpose: with bsNone on each side
    // they must not lead to a new entry.
    for (int k = 0; k < BorderSetSize; ++k)
        s.B[k] = Line(bsNone, 40 + k, 0x123456 * k, 900 + k);
    s.B[bdBetween].EffectiveWidth = 77;
    EXPECT_EQ(FindOrAddBorderSet(s), 0);
    const TBorderSet& zero = GetBorderSet(0);
    for (const TBorder& b : zero.B) {
        EXPECT_EQ(b.Style, bsNone);
        EXPECT_EQ(b.Color, int32_t(0xFF000000u));
        EXPECT_EQ(b.Spacing, 80);
    }
}

TEST(BordersTest, PooledSetsAreNormalisedAndShared)
{
    TBorderSet a;
    InitBorderSet(a);
    a.B[bdTop] = Line(bsSingle, 15, 0x0000FF, 700);
    a.B[bdBetween] = Line(bsSingle, 15, 0x0000FF, 3);
    const int32_t ia = FindOrAddBorderSet(a);
    ASSERT_GT(ia, 0);
    const TBorderSet& pooled = GetBorderSet(ia);
    // 700 is cut to the limit of 620, and the between line gets 620 as well in place of its own 3.
    EXPECT_EQ(pooled.B[bdTop].Spacing, 620);
    EXPECT_EQ(pooled.B[bdBetween].Spacing, 620);

    // Only the between spacing differs, or a spacing beyond 620 against 620.
    TBorderSet b = a;
    b.B[bdBetween].Spacing = 40;
    b.B[bdTop].Spacing = 620;
    EXPECT_EQ(FindOrAddBorderSet(b), ia);
    // Layout scratch words take no part.
    b.B[bdTop].PixelWidth = 9;
    b.B[bdTop].SharedWidth = 9;
    EXPECT_EQ(FindOrAddBorderSet(b), ia);

    TBorderSet c = a;
    // Width is a real difference, unlike the spacing and scratch words above, so this set gets its
    // own index and is found again under it.
    c.B[bdTop].Width = 20;
    const int32_t ic = FindOrAddBorderSet(c);
    EXPECT_NE(ic, ia);
    EXPECT_EQ(FindOrAddBorderSet(c), ic);
    // Negative spacing clamps to 0.
    TBorderSet d;
    InitBorderSet(d);
    d.B[bdLeft] = Line(bsDouble, 30, 0, -5);
    const int32_t id = FindOrAddBorderSet(d);
    EXPECT_EQ(GetBorderSet(id).B[bdLeft].Spacing, 0);
    // The reference stays where it was while the pool grows.
    const TBorderSet* before = &GetBorderSet(id);
    // Adds 199 sets of different widths. Code that holds a reference from GetBorderSet relies on
    // the entries not moving meanwhile.
    for (int w = 1; w < 200; ++w) {
        TBorderSet e = d;
        e.B[bdRight] = Line(bsSingle, w, 0, 10);
        FindOrAddBorderSet(e);
    }
    EXPECT_EQ(before, &GetBorderSet(id));
    // Indices outside the pool fall back to set 0; the count itself is the first one past the end.
    EXPECT_EQ(&GetBorderSet(-1), &GetBorderSet(0));
    EXPECT_EQ(&GetBorderSet(BorderPoolCount()), &GetBorderSet(0));
}

TEST(BordersTest, ClampBorderSpacing)
{
    const int32_t cases[][2] = {{-1, 0}, {0, 0}, {620, 620}, {621, 620}, {80, 80}};
    for (const auto& c : cases) {
        TBorder b = Line(bsSingle, 1, 0, c[0]);
        // The clamped value is both returned and written into the border; 620 is still allowed and
        // 621 is not.
        EXPECT_EQ(ClampBorderSpacing(b), c[1]);
        EXPECT_EQ(b.Spacing, c[1]);
    }
}

TEST(BordersTest, CompareBordersTable)
{
    const int32_t black = 0, red = 0x0000FF, white = 0xFFFFFF, autoC = int32_t(0xFF000000u);
    struct Case {
        TBorder a, b;
        int flags; // 0 none, 1 a set, 2 b set, 3 both set
        bool giveFlags;
        int expected;
    };
    // Style counts before width, and width before color: a single line of 5 beats a double one of
    // 60, then the wider wins, then the darker. An automatic color loses to black but beats red. A
    // flag on one border alone makes it lose, even where its color would win; flags on both cancel
    // out.
    const Case cases[] = {
        {Line(BorderStyleUnset, 20, 0), Line(BorderStyleUnset, 5, 0), 0, false, 0},
        {Line(bsSingle, 20, 0), Line(BorderStyleUnset, 5, 0), 0, false, 1},
        {Line(BorderStyleUnset, 20, 0), Line(bsSingle, 5, 0), 0, false, -1},
        {Line(bsNone, 20, 0), Line(bsNone, 40, red), 0, false, 0},
        {Line(bsSingle, 20, black), Line(bsSingle, 20, red), 0, false, 1},
        {Line(bsSingle, 20, red), Line(bsSingle, 20, black), 0, false, -1},
        {Line(bsSingle, 30, white), Line(bsSingle, 20, black), 0, false, 1},
        {Line(bsSingle, 10, black), Line(bsSingle, 20, white), 0, false, -1},
        {Line(bsSingle, 20, red), Line(bsSingle, 20, red), 0, false, 0},
        {Line(bsSingle, 20, autoC), Line(bsSingle, 20, black), 0, false, -1},
        {Line(bsSingle, 20, red), Line(bsSingle, 20, autoC), 0, false, -1},
        {Line(bsSingle, 20, black), Line(bsSingle, 20, red), 1, true, -1},
        {Line(bsSingle, 20, red), Line(bsSingle, 20, black), 2, true, 1},
        {Line(bsSingle, 20, black), Line(bsSingle, 20, red), 3, true, 1},
        {Line(bsSingle, 20, black), Line(bsSingle, 20, red), 1, false, 1},
        {Line(bsSingle, 5, red), Line(bsDouble, 60, black), 0, false, 1},
        {Line(bsDouble, 60, black), Line(bsSingle, 5, red), 0, false, -1},
        {Line(bsDouble, 60, black), Line(bsDotted, 5, red), 0, false, -1},
        {Line(bsNone, 0, 0), Line(bsSingle, 5, red), 0, false, -1},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Bit 0 is the flag of a and bit 1 that of b, so 3 sets both. Rows with giveFlags false
        // leave the pointers out, and their flags have no effect.
        const uint8_t fa = c.flags & 1, fb = (c.flags >> 1) & 1;
        const int r = c.giveFlags ? CompareBorders(c.a, c.b, &fa, &fb) : CompareBorders(c.a, c.b);
        EXPECT_EQ(r, c.expected) << "case " << i;
        ++i;
    }
}

}
