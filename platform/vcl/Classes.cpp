/*
 * Keeps ownership consistent from both ends: an owner's list and a component's back pointer change
 * together, so a component sits in at most one list. Name lookup covers directly owned components
 * alone, and held modifier keys are reported as shift flags.
 */
#include "platform/vcl/Classes.h"

#include <algorithm>

#include "platform/Input.h"

TComponent::TComponent(TComponent* AOwner)
{
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::DestroyComponents()
{
    FDestroying = true;
    // Last created first; each one leaves the list as it goes.
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        FComponents.pop_back();
        // With the entry popped and the owner cleared, the destructor of c does not call back into
        // this list.
        c->FOwner = nullptr;
        delete c;
    }
}

static char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

TComponent* TComponent::FindComponent(const std::u16string& name) const
{
    if (name.empty())
        return nullptr;
    for (TComponent* c : FComponents) {
        if (c->Name.size() != name.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = AsciiLower(c->Name[i]) == AsciiLower(name[i]);
        if (same)
            return c;
    }
    return nullptr;
}

void TComponent::InsertComponent(TComponent* c)
{
    // A component already owned here keeps its place, and with it its turn in the destruction
    // order.
    if (!c || c->FOwner == this)
        return;
    if (c->FOwner)
        c->FOwner->RemoveComponent(c);
    FComponents.push_back(c);
    c->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* c)
{
    auto it = std::find(FComponents.begin(), FComponents.end(), c);
    if (it != FComponents.end()) {
        FComponents.erase(it);
        c->FOwner = nullptr;
    }
}

TShiftState KeyboardShiftState()
{
    TShiftState s = 0;
    // The high bit means the key is down; the low bit is just the toggle state.
    if (GetKeyState(VK_SHIFT) & 0x8000)
        s |= ssShift;
    if (GetKeyState(VK_CONTROL) & 0x8000)
        s |= ssCtrl;
    if (GetKeyState(VK_MENU) & 0x8000)
        s |= ssAlt;
    return s;
}
