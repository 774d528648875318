/*
 * Keeps the border sets that paragraphs share as numbered entries of one pool and decides which of
 * two meeting borders is drawn in preference. A caller hands over a set, the pool is searched from
 * the front with a tolerant comparison, and only a set without a match is normalised and appended.
 * Entries are not removed or changed here, so an index kept elsewhere goes on naming the same
 * borders. Ranking two borders does not touch the pool.
 */
#include "document/Borders.h"

#include <cstring>
#include <deque>

#include "foundation/Colors.h"

namespace {

// A deque keeps every set where it is while the pool grows, so the borrowed
// references of GetBorderSet stay valid.
std::deque<TBorderSet>& BorderSetPool()
{
    // Entry 0 is made on first use, before a search can run, so a set whose five styles are none
    // is matched there first.
    static std::deque<TBorderSet> pool = [] {
        std::deque<TBorderSet> p;
        TBorderSet empty;
        InitBorderSet(empty);
        p.push_back(empty);
        return p;
    }();
    return pool;
}

int32_t ClampSpacing(int32_t spacing)
{
    return spacing < 0 ? 0 : spacing > MaxBorderSpacing ? MaxBorderSpacing : spacing;
}

}

void InitBorderSet(TBorderSet& set)
{
    std::memset(&set, 0, sizeof(set));
    for (TBorder& b : set.B) {
        b.Style = bsNone;
        b.Color = int32_t(0xFF000000u);
        b.Spacing = DefaultBorderSpacing;
    }
}

int32_t ClampBorderSpacing(TBorder& border)
{
    border.Spacing = ClampSpacing(border.Spacing);
    return border.Spacing;
}

// The arguments are not interchangeable: the pooled spacing is taken as already clamped, while the
// candidate's is clamped here. A candidate spacing of 700 therefore matches a pooled 620. Two
// borders of style none are equal whatever their width, colour or spacing.
bool BordersEqual(const TBorder& pooled, const TBorder& candidate, int32_t candidateSpacing)
{
    if (pooled.Style != candidate.Style)
        return false;
    if (pooled.Style == bsNone)
        return true;
    return pooled.Width == candidate.Width && pooled.Color == candidate.Color &&
           ClampSpacing(candidateSpacing) == pooled.Spacing;
}

int32_t FindOrAddBorderSet(const TBorderSet& set)
{
    std::deque<TBorderSet>& pool = BorderSetPool();
    const int32_t topSpacing = set.B[bdTop].Spacing;
    for (size_t i = 0; i < pool.size(); ++i) {
        const TBorderSet& p = pool[i];
        bool same = true;
        for (int k = 0; k < BorderSetSize && same; ++k)
            same = BordersEqual(p.B[k], set.B[k], k == bdBetween ? topSpacing : set.B[k].Spacing);
        if (same)
            return int32_t(i);
    }
    TBorderSet copy = set;
    for (int k = bdLeft; k <= bdBottom; ++k)
        ClampBorderSpacing(copy.B[k]);
    // Must follow the clamping loop, so that the fifth border takes the clamped top spacing, the
    // same value the search compares it with.
    copy.B[bdBetween].Spacing = copy.B[bdTop].Spacing;
    pool.push_back(copy);
    return int32_t(pool.size() - 1);
}

const TBorderSet& GetBorderSet(int32_t index)
{
    std::deque<TBorderSet>& pool = BorderSetPool();
    if (index < 0 || size_t(index) >= pool.size())
        return pool[0];
    return pool[size_t(index)];
}

int32_t BorderPoolCount()
{
    return int32_t(BorderSetPool().size());
}

int CompareBorders(const TBorder& a, const TBorder& b, const uint8_t* flagA, const uint8_t* flagB)
{
    const bool aUnset = a.Style == BorderStyleUnset;
    const bool bUnset = b.Style == BorderStyleUnset;
    if (aUnset || bUnset)
        return aUnset && bUnset ? 0 : bUnset ? 1 : -1;
    if (a.Style == b.Style) {
        if (a.Style == bsNone)
            return 0;
        // With equal styles the wider line wins; flags and then colour are consulted only when the
        // widths are equal too.
        if (b.Width < a.Width)
            return 1;
        if (a.Width < b.Width)
            return -1;
        if (flagA && flagB && (*flagA != 0) != (*flagB != 0))
            return *flagA ? -1 : 1;
        if (a.Color == b.Color)
            return 0;
        // Automatic counts as black; the darker colour wins.
        const auto lum = [](int32_t c) { return c == int32_t(0xFF000000u) ? 0.0 : RelativeLuminance(COLORREF(c)); };
        return lum(b.Color) > lum(a.Color) ? 1 : -1;
    }
    return a.Style == bsSingle ? 1 : -1;
}
