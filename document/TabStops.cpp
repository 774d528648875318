#include "document/TabStops.h"

#include <climits>

#include "document/Doc.h"
#include "document/Par.h"

uint32_t PackTabStop(int32_t position, int kind, int leader)
{
    if (position < 16)
        position = MinTabPosition;
    else if (position > NoTabPosition) // would wrap to a small position
        position = NoTabPosition;
    return (uint32_t(position) & 0xFFFFFF) | (uint32_t(kind & 0xF) << 24) | (uint32_t(leader & 0xF) << 28);
}

void DecodeTabStop(uint32_t word, int32_t& position, int& kind, int& leader)
{
    position = TabPosition(word);
    kind = TabKind(word);
    leader = TabLeader(word);
}

int FindTabStop(const TTabTable& table, int32_t position)
{
    for (int i = table.Count() - 1; i >= 0; --i)
        if (TabPosition(table.Stop(i)) == position)
            return i;
    return -1;
}

bool HasTabStop(const TTabTable& table, int32_t position)
{
    return FindTabStop(table, position) >= 0;
}

void AddTabStopWord(TTabTable& table, uint32_t word)
{
    if (table.Count() >= MaxTabStops)
        return;
    if (TabPosition(word) < MinTabPosition)
        word = (word & 0xFF000000u) | uint32_t(MinTabPosition);
    for (int i = table.Count() - 1; i >= 0; --i)
        if (table.Stop(i) == word)
            return;
    // Kept sorted: after every stop at the same or a smaller position.
    int at = table.Count();
    while (at > 0 && TabPosition(table.Stop(at - 1)) > TabPosition(word))
        --at;
    table.Insert(at, intptr_t(word));
}

void AddTabStop(TTabTable& table, int32_t position, int kind, int leader)
{
    AddTabStopWord(table, PackTabStop(position, kind, leader));
}

void RemoveTabStop(TTabTable& table, int32_t position)
{
    const int i = FindTabStop(table, position);
    if (i >= 0)
        table.Delete(i);
}

void SortTabStops(TTabTable& table)
{
    // Insertion sort: stable, and tables are short and nearly sorted.
    for (int i = 1; i < table.Count(); ++i)
        for (int j = i; j > 0 && TabPosition(table.Stop(j - 1)) > TabPosition(table.Stop(j)); --j)
            table.Exchange(j - 1, j);
}

uint32_t NextTabStop(const TTabTable& table, int32_t position)
{
    for (int i = 0; i < table.Count(); ++i) {
        const uint32_t w = table.Stop(i);
        if (TabKind(w) != tkBar && TabPosition(w) > position)
            return w;
    }
    return uint32_t(NoTabPosition);
}

// ---- TTabManager ------------------------------------------------------------------

TTabManager::TTabManager()
{
    Add(new TTabTable);
}

TTabManager::~TTabManager()
{
    for (int i = Count() - 1; i >= 0; --i)
        delete Table(i);
}

int TTabManager::FindOrAdd(const TTabTable& table)
{
    if (table.Count() == 0)
        return 0;
    for (int i = 1; i < Count(); ++i) {
        const TTabTable* t = Table(i);
        if (t->Count() != table.Count())
            continue;
        bool same = true;
        for (int k = 0; k < t->Count() && same; ++k)
            same = t->Stop(k) == table.Stop(k);
        if (same)
            return i;
    }
    // A format holds the index in 16 bits: past that, a paragraph keeps only default stops.
    if (Count() > INT16_MAX)
        return 0;
    auto* copy = new TTabTable;
    copy->Assign(&table);
    Add(copy);
    return Count() - 1;
}

void TTabManager::ResetCache()
{
    CachedTabIndex = INT16_MIN;
    CachedDefaultTab = INT32_MIN;
}

void TTabManager::ComputeEffectiveStops(const TPar& par)
{
    int32_t index = GetParAttr(par.Format, ppTabs);
    if (index < 0 || index >= Count())
        index = 0;
    const int32_t distance = UsableDefaultTab(par.Doc ? par.Doc->DefaultTab : DefaultTabDistance);
    if (CachedTabIndex == index && CachedDefaultTab == distance)
        return;
    TTabTable& work = *WorkingTable();
    work.SetCount(0);
    CachedTabIndex = int16_t(index);
    CachedDefaultTab = distance;

    int32_t right = GetParAttr(par.Format, ppRightIndent);
    if (right == PropUndefined)
        right = 0;
    const int32_t limit = TabRightLimit - right;
    int32_t pos = 0;
    if (index > 0) {
        const TTabTable& explicitStops = *Table(index);
        for (int i = 0; i < explicitStops.Count(); ++i) {
            const uint32_t w = explicitStops.Stop(i);
            if (TabKind(w) == tkBar)
                continue;
            if (TabPosition(w) >= limit && work.Count() > 0)
                break;
            work.Add(intptr_t(w));
            pos = TabPosition(w);
        }
    }
    int32_t next = (pos / distance + 1) * distance;
    if (work.Count() == 0) {
        work.Add(intptr_t(PackTabStop(next, tkLeft, tlNone)));
        pos = next;
        next += distance;
    }
    for (; next <= limit; next += distance)
        work.Add(intptr_t(PackTabStop(next, tkLeft, tlNone)));
}

namespace {
TTabManager* Manager = nullptr;
}

TTabManager& TabManager()
{
    if (!Manager)
        Manager = new TTabManager;
    return *Manager;
}

void FreeTabManager()
{
    delete Manager;
    Manager = nullptr;
}
