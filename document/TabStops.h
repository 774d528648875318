#pragma once
// Tab stops: one 32-bit word each (position in bits 0-23, kind 24-27, leader
// 28-31), in tables shared program-wide through one pool, so a paragraph
// format holds only a 16-bit table index.
#include <cstdint>

#include "foundation/Lists.h"

class TPar;

enum : int { tkLeft = 0, tkCenter = 1, tkRight = 2, tkDecimal = 3, tkBar = 4 };
enum : int { tlNone = 0, tlDots = 1, tlHyphens = 2, tlUnderline = 3 };

constexpr int32_t MinTabPosition = 15;
constexpr int32_t NoTabPosition = 0xFFFFFF;
constexpr int32_t TabRightLimit = 31680; // 22 inches
constexpr int32_t DefaultTabDistance = 720;
// The number of stops a table may hold.
constexpr int32_t MaxTabStops = 50;

uint32_t PackTabStop(int32_t position, int kind, int leader);
void DecodeTabStop(uint32_t word, int32_t& position, int& kind, int& leader);
inline int32_t TabPosition(uint32_t word) { return int32_t(word & 0xFFFFFF); }
inline int TabKind(uint32_t word) { return int((word >> 24) & 0xF); }
inline int TabLeader(uint32_t word) { return int(word >> 28); }
// A default tab distance that the stop computation can use: never 0 or negative.
inline int32_t UsableDefaultTab(int32_t distance) { return distance > 0 ? distance : DefaultTabDistance; }

// Items are tab-stop words, sorted by position.
class TTabTable : public TList {
public:
    uint32_t Stop(int i) const { return uint32_t(Int(i)); }
};

int FindTabStop(const TTabTable& table, int32_t position);
bool HasTabStop(const TTabTable& table, int32_t position);
void AddTabStopWord(TTabTable& table, uint32_t word);
void AddTabStop(TTabTable& table, int32_t position, int kind, int leader);
void RemoveTabStop(TTabTable& table, int32_t position);
void SortTabStops(TTabTable& table);
uint32_t NextTabStop(const TTabTable& table, int32_t position);

// Items are the shared tables; index 0 is the working table, which also
// means "no explicit stops" in a paragraph format.
class TTabManager : public TList {
public:
    TTabManager();
    ~TTabManager() override;

    TTabTable* Table(int index) const { return Obj<TTabTable>(index); }
    TTabTable* WorkingTable() const { return Table(0); }
    int FindOrAdd(const TTabTable& table);
    // Refills the working table with the explicit stops of the paragraph
    // plus default stops up to the right edge.
    void ComputeEffectiveStops(const TPar& par);
    // Forgets which paragraph's stops the working table holds.
    void ResetCache();

    int16_t CachedTabIndex = INT16_MIN;
    int32_t CachedDefaultTab = INT32_MIN;
};

// The one manager of the program (created on first use).
TTabManager& TabManager();
void FreeTabManager();
