// The program's start-up connects every layer: after it, each hook slot that
// the libraries list is filled, or waits for a unit named in
// apps/zrv/waiting-hooks.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "apps/zrv/Startup.h"
#include "tests/apps/WiringList.h"

namespace {

std::vector<TListed> Listed()
{
    std::vector<TListed> out;
    for (auto* list : {ListedFoundation, ListedDocument, ListedLayout, ListedFormats, ListedEditing, ListedProofing, ListedCommands, ListedDialogs, ListedShell}) {
        std::vector<TListed> part = list();
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Slot name to the unit it waits for.
std::map<std::string, std::string> WaitingList()
{
    std::map<std::string, std::string> out;
    std::ifstream in(ZRV_WAITING_HOOKS);
    EXPECT_TRUE(in.good()) << "cannot read " << ZRV_WAITING_HOOKS;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string slot, unit, extra;
        if (!(fields >> slot))
            continue;
        EXPECT_TRUE(fields >> unit) << "waiting-hooks.txt:" << number << ": " << slot << " names no unit";
        EXPECT_FALSE(fields >> extra) << "waiting-hooks.txt:" << number << ": one slot and one unit per line";
        EXPECT_TRUE(out.emplace(slot, unit).second) << "waiting-hooks.txt:" << number << ": " << slot << " twice";
    }
    return out;
}

size_t AlignUp(size_t n, size_t a) { return (n + a - 1) / a * a; }

TEST(Wiring, EveryMemberOfEveryHookStructIsListed)
{
    std::map<const void*, std::vector<TListed>> byHolder;
    for (const TListed& l : Listed())
        if (l.Holder)
            byHolder[l.Holder].push_back(l);
    ASSERT_FALSE(byHolder.empty());
    for (auto& [holder, members] : byHolder) {
        std::sort(members.begin(), members.end(), [](const TListed& a, const TListed& b) { return a.Offset < b.Offset; });
        size_t end = 0;
        for (const TListed& m : members) {
            EXPECT_EQ(m.Offset, AlignUp(end, m.Align))
                << "a member before " << m.Name << " is missing from its library's Hooks.h, or listed twice";
            end = m.Offset + m.Size;
        }
        EXPECT_EQ(AlignUp(end, members.front().HolderAlign), members.front().HolderSize)
            << "a member after " << members.back().Name << " is missing from its library's Hooks.h";
    }
}

TEST(Wiring, StartupFillsEverySlotExceptThoseWaitingForAUnit)
{
    InstallProgram();
    std::map<std::string, std::string> waiting = WaitingList();
    std::map<std::string, bool> filled;
    for (const TListed& l : Listed())
        if (l.IsSlot)
            filled[l.Name] = l.Filled;
    for (const auto& [name, isFilled] : filled) {
        auto w = waiting.find(name);
        if (w == waiting.end())
            EXPECT_TRUE(isFilled) << name << " is filled by no installer and waits for no unit";
        else
            EXPECT_FALSE(isFilled) << name << " is filled now: remove it from apps/zrv/waiting-hooks.txt";
    }
    for (const auto& [name, unit] : waiting)
        EXPECT_TRUE(filled.count(name)) << "waiting-hooks.txt names " << name << " (" << unit
                                        << "), which no Hooks.h lists";
}

}
