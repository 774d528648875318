#include "document/Handles.h"

#include <stdexcept>
#include <vector>

namespace {

// Low 22 bits: slot index (slot 0 is never used, so no handle is 0); bits
// 22-30: the slot's generation, so a reused slot gives a different handle.
// Freed slots are reused oldest first, so a slot comes round again only
// after every other free one.
constexpr uint32_t IndexBits = 22;
constexpr uint32_t IndexMask = (1u << IndexBits) - 1;
constexpr uint32_t GenerationMask = 0x1FF;

struct TSlot {
    TObject* Obj = nullptr;
    uint16_t Generation = 1;
    THandleKind Kind = hkNone;
    uint32_t NextFree = 0;
};

struct THandleTable {
    std::vector<TSlot> Slots{1};
    uint32_t FirstFree = 0; // oldest freed slot
    uint32_t LastFree = 0;
    int Live = 0;
};

THandleTable& Table()
{
    static THandleTable table;
    return table;
}

TSlot* Resolve(int32_t handle)
{
    if (handle <= 0)
        return nullptr;
    THandleTable& t = Table();
    const uint32_t index = uint32_t(handle) & IndexMask;
    if (index == 0 || index >= t.Slots.size())
        return nullptr;
    TSlot& s = t.Slots[index];
    if (!s.Obj || s.Generation != ((uint32_t(handle) >> IndexBits) & GenerationMask))
        return nullptr;
    return &s;
}

}

int32_t NewObjectHandle(TObject* obj, THandleKind kind)
{
    THandleTable& t = Table();
    uint32_t index = t.FirstFree;
    if (index) {
        t.FirstFree = t.Slots[index].NextFree;
        if (!t.FirstFree)
            t.LastFree = 0;
    } else {
        if (t.Slots.size() > IndexMask)
            throw std::length_error("too many live objects");
        index = uint32_t(t.Slots.size());
        t.Slots.emplace_back();
    }
    TSlot& s = t.Slots[index];
    s.Obj = obj;
    s.Kind = kind;
    s.NextFree = 0;
    ++t.Live;
    return int32_t((uint32_t(s.Generation) << IndexBits) | index);
}

void FreeObjectHandle(int32_t handle)
{
    TSlot* s = Resolve(handle);
    if (!s)
        return;
    THandleTable& t = Table();
    s->Obj = nullptr;
    s->Kind = hkNone;
    s->Generation = uint16_t(s->Generation % GenerationMask + 1); // 1..511, never 0
    s->NextFree = 0;
    const uint32_t index = uint32_t(handle) & IndexMask;
    if (t.LastFree)
        t.Slots[t.LastFree].NextFree = index;
    else
        t.FirstFree = index;
    t.LastFree = index;
    --t.Live;
}

TObject* HandleObject(int32_t handle, THandleKind kind)
{
    const TSlot* s = Resolve(handle);
    return s && s->Kind == kind ? s->Obj : nullptr;
}

THandleKind HandleKind(int32_t handle)
{
    const TSlot* s = Resolve(handle);
    return s ? s->Kind : hkNone;
}

int LiveHandleCount()
{
    return Table().Live;
}
