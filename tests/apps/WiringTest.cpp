// The program's start-up connects every layer: after it, each hook slot that
// the libraries list is filled, or waits for a unit named in
// apps/zrv/waiting-hooks.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apps/zrv/Startup.h"
#include "document/DocEvents.h"
#include "tests/apps/WiringList.h"

namespace {

std::vector<TListed> Listed()
{
    std::vector<TListed> out;
    for (auto* list : {ListedFoundation, ListedDocument, ListedLayout, ListedFormats, ListedEditing, ListedProofing, ListedCommands, ListedDialogs, ListedShell, ListedServices}) {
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

// Hook structs not yet in the one shape (members start as nullptr and each
// caller tests them). The list only shrinks: a struct whose every slot starts
// as a function of its own leaves it.
const std::set<std::string> OldShapeHolders = {};

bool OldShape(const TListed& l)
{
    return l.HolderName.empty() || OldShapeHolders.count(l.HolderName) > 0;
}

// Slot name to whether something fills it.
std::map<std::string, bool> FilledSlots(const std::vector<TListed>& listed)
{
    std::map<std::string, bool> filled;
    for (const TListed& l : listed)
        if (l.IsSlot)
            filled[l.Name] = OldShape(l) ? l.NotNull : l.Filled || l.IsSeam;
    return filled;
}

// Seams the program puts something else in, or that start as nullptr: each
// is then a slot of another kind.
std::vector<std::string> MisusedSeams(const std::vector<TListed>& listed)
{
    std::vector<std::string> out;
    for (const TListed& l : listed)
        if (l.IsSeam && (l.Filled || !l.HasDefault))
            out.push_back(l.Name);
    return out;
}

// What the start-up left undone: slots and events neither filled nor waiting,
// and waiting ones that are filled now.
std::vector<std::string> WiringFaults(const std::map<std::string, bool>& filled,
                                      const std::map<std::string, std::string>& waiting)
{
    std::vector<std::string> faults;
    for (const auto& [name, isFilled] : filled) {
        const bool waits = waiting.count(name) > 0;
        if (!isFilled && !waits)
            faults.push_back(name + " is filled by no installer (an event: heard by no one) and waits for no unit");
        if (isFilled && waits)
            faults.push_back(name + " is filled now: remove it from apps/zrv/waiting-hooks.txt");
    }
    for (const auto& [name, unit] : waiting)
        if (!filled.count(name))
            faults.push_back("waiting-hooks.txt names " + name + " (" + unit + "), which no Hooks.h lists");
    return faults;
}

// Slots of structs in the one shape that start as nullptr.
std::vector<std::string> SlotsWithoutDefault(const std::vector<TListed>& listed)
{
    std::vector<std::string> out;
    for (const TListed& l : listed)
        if (l.IsSlot && !OldShape(l) && !l.HasDefault)
            out.push_back(l.Name);
    return out;
}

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
    const std::vector<TListed> listed = Listed();
    for (const std::string& fault : WiringFaults(FilledSlots(listed), WaitingList()))
        ADD_FAILURE() << fault;
    for (const std::string& name : MisusedSeams(listed))
        ADD_FAILURE() << name << " is listed as a seam but the program replaces its routine or it has none: list it as X";
}

TEST(Wiring, EverySlotOfTheOneShapeStartsWithADefault)
{
    for (const std::string& name : SlotsWithoutDefault(Listed()))
        ADD_FAILURE() << name << " starts as nullptr: give it a function that answers as the fallback";
    std::set<std::string> holders;
    for (const TListed& l : Listed())
        holders.insert(l.HolderName);
    for (const std::string& h : OldShapeHolders)
        EXPECT_TRUE(holders.count(h)) << h << " is listed as an old-shape struct but no Hooks.h lists it";
}

// The checks themselves catch what they are there for.
struct TOneShape {
    int (*Answered)() = [] { return 1; };
    void (*Bare)() = nullptr;
    int (*Own)() = [] { return 3; };
};
struct TEvents {
    TDocEvent<TDoc&> Heard;
    TDocEvent<TDoc&> Unheard;
};

TEST(Wiring, ChecksFailOnASlotWithoutDefaultAndAnEventNoOneHears)
{
    TOneShape one;
    std::vector<TListed> listed = {Member("TOneShape", "Answered", one, one.Answered, true),
                                   Member("TOneShape", "Bare", one, one.Bare, true)};
    EXPECT_EQ(SlotsWithoutDefault(listed), std::vector<std::string>{"TOneShape.Bare"});
    EXPECT_FALSE(listed[0].Filled) << "a slot that holds its default is not filled";
    one.Answered = [] { return 2; };
    EXPECT_TRUE(Member("TOneShape", "Answered", one, one.Answered, true).Filled);

    // A seam needs no installer, and fails when it has no routine or the
    // program replaces it.
    listed = {Seam("TOneShape", "Own", one, one.Own), Seam("TOneShape", "Bare", one, one.Bare)};
    EXPECT_TRUE(WiringFaults(FilledSlots({listed[0]}), {}).empty());
    EXPECT_EQ(MisusedSeams(listed), std::vector<std::string>{"TOneShape.Bare"});
    one.Own = [] { return 4; };
    EXPECT_EQ(MisusedSeams({Seam("TOneShape", "Own", one, one.Own)}), std::vector<std::string>{"TOneShape.Own"});

    TEvents events;
    events.Heard.Subscribe([](TDoc&) {});
    listed = {Event("TEvents", "Heard", events, events.Heard), Event("TEvents", "Unheard", events, events.Unheard)};
    const std::vector<std::string> faults = WiringFaults(FilledSlots(listed), {});
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("TEvents.Unheard"), std::string::npos);
    EXPECT_TRUE(WiringFaults(FilledSlots(listed), {{"TEvents.Unheard", "proofing"}}).empty());
}

}
