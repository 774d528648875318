#pragma once
// One entry of a library's hook list, as the wiring test sees it. Each
// library's list is expanded in its own file (WiringFoundation.cpp …), since
// the headers of different libraries do not all build together.
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <string>
#include <vector>

struct TListed {
    std::string Name;        // "DocServices.CreateDocForm", "AskReplaceStyle"
    bool IsSlot = true;      // false: a setting kept in a hook struct
    bool Filled = false;     // holds something else than what a fresh struct starts with
    bool NotNull = false;    // the old shape's test: anything at all
    bool HasDefault = false; // the member starts as a function of its own, not nullptr
    bool IsSeam = false;     // starts as its library's own routine, which the program keeps
    std::string HolderName;  // "DocServices"; empty for a hook that stands alone
    const void* Holder = nullptr;
    size_t HolderSize = 0, HolderAlign = 0;
    size_t Offset = 0, Size = 0, Align = 0;
};

inline std::string HolderName(const char* holder)
{
    std::string s = holder;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, "()") == 0)
        s.resize(s.size() - 2);
    return s;
}

template <class H, class M>
TListed Member(const char* holder, const char* member, H& h, M& m, bool isSlot)
{
    TListed l;
    l.Name = HolderName(holder) + "." + member;
    l.IsSlot = isSlot;
    l.HolderName = HolderName(holder);
    if constexpr (std::is_pointer_v<M> && std::is_default_constructible_v<H>) {
        // A slot is filled when it no longer holds what a fresh struct starts with.
        const H fresh{};
        const size_t offset = size_t(reinterpret_cast<const char*>(&m) - reinterpret_cast<const char*>(&h));
        M start;
        std::memcpy(&start, reinterpret_cast<const char*>(&fresh) + offset, sizeof(M));
        l.HasDefault = start != nullptr;
        l.Filled = m != start;
        l.NotNull = m != nullptr;
    } else if constexpr (requires { static_cast<bool>(m); }) {
        l.Filled = l.NotNull = static_cast<bool>(m);
    }
    l.Holder = &h;
    l.HolderSize = sizeof(H);
    l.HolderAlign = alignof(H);
    l.Offset = size_t(reinterpret_cast<const char*>(&m) - reinterpret_cast<const char*>(&h));
    l.Size = sizeof(M);
    l.Align = alignof(M);
    return l;
}

template <class M>
TListed Global(const char* name, M& m)
{
    TListed l;
    l.Name = name;
    l.Filled = l.NotNull = static_cast<bool>(m);
    return l;
}


// The X-list callbacks of every Hooks.h, collecting into `out`.
#define ZRV_SLOT(holder, slot) out.push_back(Member(#holder, #slot, holder, holder.slot, true));
#define ZRV_ALONE(slot) out.push_back(Global(#slot, slot));
#define ZRV_SETTING(holder, member) out.push_back(Member(#holder, #member, holder, holder.member, false));
#define ZRV_SEAM(holder, slot) out.push_back(Seam(#holder, #slot, holder, holder.slot));

template <class H, class M>
TListed Seam(const char* holder, const char* member, H& h, M& m)
{
    TListed l = Member(holder, member, h, m, true);
    l.IsSeam = true;
    return l;
}

// An event of DocEvents: "filled" when something listens.
template <class H, class E>
TListed Event(const char* holder, const char* event, H& h, E& e)
{
    TListed l;
    l.Name = HolderName(holder) + "." + event;
    l.HolderName = HolderName(holder);
    l.Filled = l.NotNull = e.Count() > 0;
    l.HasDefault = true;
    l.Holder = &h;
    l.HolderSize = sizeof(H);
    l.HolderAlign = alignof(H);
    l.Offset = size_t(reinterpret_cast<const char*>(&e) - reinterpret_cast<const char*>(&h));
    l.Size = sizeof(E);
    l.Align = alignof(E);
    return l;
}
#define ZRV_EVENT(event) out.push_back(Event("DocEvents", #event, DocEvents, DocEvents.event));

std::vector<TListed> ListedFoundation();
std::vector<TListed> ListedDocument();
std::vector<TListed> ListedLayout();
std::vector<TListed> ListedProofing();
std::vector<TListed> ListedFormats();
std::vector<TListed> ListedEditing();
std::vector<TListed> ListedCommands();
std::vector<TListed> ListedDialogs();
std::vector<TListed> ListedShell();
std::vector<TListed> ListedServices();
