#include <gtest/gtest.h>

#include <vector>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/TabStops.h"

namespace {

std::vector<int32_t> Positions(const TTabTable& t)
{
    std::vector<int32_t> v;
    for (int i = 0; i < t.Count(); ++i)
        v.push_back(TabPosition(t.Stop(i)));
    return v;
}

TEST(TabStops, PackingAndDecoding)
{
    struct Case { int32_t pos; int kind, leader; uint32_t word; int32_t readPos; };
    const Case cases[] = {
        {720, tkLeft, tlNone, 720, 720},
        {1440, tkDecimal, tlDots, 0x13000000u | 1440, 1440},
        {5, tkRight, tlUnderline, 0x32000000u | 15, 15},
        {15, tkLeft, tlNone, 15, 15},
        {16, tkLeft, tlNone, 16, 16},
        {-40, tkBar, tlHyphens, 0x24000000u | 15, 15},
        {0xFFFFFF, tkCenter, tlNone, 0x01FFFFFFu, 0xFFFFFF},
        {0x1000010, tkLeft, tlNone, 0xFFFFFFu, 0xFFFFFF}, // clamped, not wrapped
    };
    for (const auto& c : cases) {
        const uint32_t w = PackTabStop(c.pos, c.kind, c.leader);
        EXPECT_EQ(w, c.word) << c.pos;
        int32_t pos;
        int kind, leader;
        DecodeTabStop(w, pos, kind, leader);
        EXPECT_EQ(pos, c.readPos);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(leader, c.leader);
    }
}

TEST(TabStops, TableOperations)
{
    TTabTable t;
    AddTabStop(t, 2000, tkRight, tlDots);
    AddTabStop(t, 500, tkLeft, tlNone);
    AddTabStop(t, 500, tkLeft, tlNone); // identical: not added twice
    AddTabStop(t, 1000, tkBar, tlNone);
    AddTabStopWord(t, 3);               // raised to 15
    EXPECT_EQ(Positions(t), (std::vector<int32_t>{15, 500, 1000, 2000}));
    EXPECT_EQ(FindTabStop(t, 1000), 2);
    EXPECT_EQ(FindTabStop(t, 999), -1);
    EXPECT_TRUE(HasTabStop(t, 2000));
    EXPECT_EQ(TabPosition(NextTabStop(t, 500)), 2000); // the bar stop is skipped
    EXPECT_EQ(TabPosition(NextTabStop(t, 0)), 15);
    EXPECT_EQ(NextTabStop(t, 2000), uint32_t(NoTabPosition));
    RemoveTabStop(t, 500);
    RemoveTabStop(t, 501);
    EXPECT_EQ(Positions(t), (std::vector<int32_t>{15, 1000, 2000}));

    TTabTable u;
    u.Add(intptr_t(PackTabStop(900, 0, 0)));
    u.Add(intptr_t(PackTabStop(100, 0, 0)));
    u.Add(intptr_t(PackTabStop(500, 0, 0)));
    SortTabStops(u);
    EXPECT_EQ(Positions(u), (std::vector<int32_t>{100, 500, 900}));
}

TEST(TabStops, FiftyStopsAtMost)
{
    TTabTable t;
    for (int i = 1; i <= 51; ++i)
        AddTabStop(t, i * 100, tkLeft, tlNone);
    EXPECT_EQ(t.Count(), 50);
    EXPECT_FALSE(HasTabStop(t, 5100));
}

TEST(TabStops, EqualTablesAreSharedAcrossDocuments)
{
    TTabManager& m = TabManager();
    TTabTable empty;
    EXPECT_EQ(m.FindOrAdd(empty), 0);
    TTabTable a, b, c;
    for (TTabTable* t : {&a, &b}) {
        AddTabStop(*t, 1234, tkCenter, tlNone);
        AddTabStop(*t, 4321, tkLeft, tlDots);
    }
    AddTabStop(c, 1234, tkCenter, tlNone);
    const int ia = m.FindOrAdd(a);
    EXPECT_GT(ia, 0);
    const int count = m.Count();
    EXPECT_EQ(m.FindOrAdd(b), ia);
    EXPECT_EQ(m.Count(), count);
    const int ic = m.FindOrAdd(c);
    EXPECT_NE(ic, ia);
    EXPECT_EQ(m.FindOrAdd(c), ic);

    TDoc d1(false), d2(false);
    SetParAttr(d1.Par(0)->Format, ppTabs, m.FindOrAdd(a));
    SetParAttr(d2.Par(0)->Format, ppTabs, m.FindOrAdd(b));
    EXPECT_EQ(GetParAttr(d1.Par(0)->Format, ppTabs), GetParAttr(d2.Par(0)->Format, ppTabs));
}

struct StopsCase {
    const char* name;
    std::vector<uint32_t> explicitStops;
    int32_t rightIndent;
    int32_t defaultTab;
    std::vector<int32_t> firstPositions; // the start of the effective stops
    size_t count;
};

TEST(TabStops, EffectiveStops)
{
    const StopsCase cases[] = {
        {"defaults only", {}, 0, 720, {720, 1440, 2160}, 44},
        {"explicit then defaults", {PackTabStop(1000, tkLeft, 0), PackTabStop(1500, tkBar, 0)}, 0, 720,
         {1000, 1440, 2160}, 44},
        {"right indent lowers the limit", {}, 31680 - 1500, 720, {720, 1440}, 2},
        {"first explicit stop beyond the limit stays", {PackTabStop(5000, tkRight, 0), PackTabStop(6000, 0, 0)},
         31680 - 2000, 720, {5000}, 1},
        {"defaults past the limit: still one", {}, 31680 - 100, 720, {720}, 1},
        {"zero distance is not looped on", {}, 0, 0, {720, 1440}, 44},
        {"negative distance", {}, 0, -5, {720}, 44},
        {"odd distance", {PackTabStop(100, 0, 0)}, 0, 1000, {100, 1000, 2000}, 32},
    };
    TTabManager& m = TabManager();
    for (const auto& c : cases) {
        TDoc doc(false);
        doc.DefaultTab = c.defaultTab;
        TPar& p = *doc.Par(0);
        TTabTable t;
        for (uint32_t w : c.explicitStops)
            AddTabStopWord(t, w);
        SetParAttr(p.Format, ppTabs, m.FindOrAdd(t));
        SetParAttr(p.Format, ppRightIndent, c.rightIndent);
        m.ResetCache();
        m.ComputeEffectiveStops(p);
        const std::vector<int32_t> got = Positions(*m.WorkingTable());
        ASSERT_GE(got.size(), c.firstPositions.size()) << c.name;
        EXPECT_EQ(std::vector<int32_t>(got.begin(), got.begin() + ptrdiff_t(c.firstPositions.size())), c.firstPositions)
            << c.name;
        EXPECT_EQ(got.size(), c.count) << c.name;
        for (size_t i = 1; i < got.size(); ++i)
            EXPECT_LT(got[i - 1], got[i]) << c.name;
    }
}

TEST(TabStops, EffectiveStopsAreCachedByIndexAndDistance)
{
    TTabManager& m = TabManager();
    TDoc doc(false);
    TPar& p = *doc.Par(0);
    m.ResetCache();
    m.ComputeEffectiveStops(p);
    ASSERT_EQ(TabPosition(m.WorkingTable()->Stop(0)), 720);
    // Same key: the table is left as it is, even if someone changed it.
    m.WorkingTable()->SetCount(1);
    m.ComputeEffectiveStops(p);
    EXPECT_EQ(m.WorkingTable()->Count(), 1);
    doc.SetDefaultTab(360);
    m.ComputeEffectiveStops(p);
    EXPECT_EQ(TabPosition(m.WorkingTable()->Stop(0)), 360);
    EXPECT_EQ(m.WorkingTable()->Count(), 88);
    doc.SetDefaultTab(0);
    EXPECT_EQ(doc.DefaultTab, 720);
    doc.SetDefaultTab(-100);
    EXPECT_EQ(doc.DefaultTab, 720);
    doc.SetDefaultTab(1);
    EXPECT_EQ(doc.DefaultTab, 1);
}

}
