#pragma once
// One entry of a library's hook list, as the wiring test sees it. Each
// library's list is expanded in its own file (WiringFoundation.cpp …), since
// the headers of different libraries do not all build together.
#include <cstddef>
#include <string>
#include <vector>

struct TListed {
    std::string Name;        // "DocServices.MarkerKind", "ResetLayoutHook"
    bool IsSlot = true;      // false: a setting kept in a hook struct
    bool Filled = false;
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
    if constexpr (requires { static_cast<bool>(m); })
        l.Filled = static_cast<bool>(m);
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
    l.Filled = static_cast<bool>(m);
    return l;
}


// The X-list callbacks of every Hooks.h, collecting into `out`.
#define ZRV_SLOT(holder, slot) out.push_back(Member(#holder, #slot, holder, holder.slot, true));
#define ZRV_ALONE(slot) out.push_back(Global(#slot, slot));
#define ZRV_SETTING(holder, member) out.push_back(Member(#holder, #member, holder, holder.member, false));

std::vector<TListed> ListedFoundation();
std::vector<TListed> ListedDocument();
std::vector<TListed> ListedLayout();
std::vector<TListed> ListedProofing();
std::vector<TListed> ListedFormats();
std::vector<TListed> ListedEditing();
std::vector<TListed> ListedCommands();
std::vector<TListed> ListedDialogs();
std::vector<TListed> ListedShell();
