/*
 * Filters the combo box's notifications through two flags. A change is dropped while the list is
 * open; closing it clears that state, so a change that arrives afterwards reaches OnChangeEx,
 * unless CancelSelection was called, which swallows one such change.
 */
#include "foundation/AdvCombo.h"

#include "foundation/Program.h"
#include "foundation/Sounds.h"
#include "platform/Input.h"

TAdvComboBox::TAdvComboBox(TComponent* AOwner) : TComboBox(AOwner)
{
    OnDropDown = [this](TObject*) {
        // Sound event 410: a list drops down.
        PlayEventSound(410);
        // A cancel left over from an earlier list must not swallow a choice made in this one.
        FCancelled = false;
        FDropped = true;
        if (OnDropDownEx)
            OnDropDownEx(this);
    };
    OnCloseUp = [this](TObject*) {
        FDropped = false;
        if (OnCloseUpEx)
            OnCloseUpEx(this);
    };
    OnChange = [this](TObject*) {
        if (FDropped)
            return;
        if (FCancelled) {
            FCancelled = false;
            return;
        }
        if (OnChangeEx)
            OnChangeEx(this);
    };
}

// The list closes as the window goes, when this part of the box is gone.
TAdvComboBox::~TAdvComboBox()
{
    OnDropDown = nullptr;
    OnCloseUp = nullptr;
    OnChange = nullptr;
}

void TAdvComboBox::CancelSelection() { FCancelled = true; }

bool TAdvComboBox::DoKeyDown(WORD& key, TShiftState shift)
{
    if ((key == VK_UP || key == VK_DOWN) && !FDropped && !(shift & (ssAlt | ssCtrl))) {
        DropDown();
        return true;
    }
    return TComboBox::DoKeyDown(key, shift);
}
