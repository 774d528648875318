#pragma once
// What a combo box's open list shows beyond the box itself: when it opens
// and closes, which item the pointer or the arrow keys highlight in it, and
// where it stands on the screen. Hint windows beside the list use them.
#include <functional>

#include "platform/WinTypes.h"

class TComboBox;

struct TComboListHooks {
    std::function<void()> Opened;         // the list shows (its place is known)
    std::function<void(int)> Highlighted; // the item under the pointer or the keys
    std::function<void()> Closed;
};
// Replaces the box's hooks; empty hooks remove them.
void SetComboListHooks(TComboBox& combo, TComboListHooks hooks);
// The open list's screen rectangle; empty while the list is closed.
RECT ComboListRect(const TComboBox& combo);
// The item highlighted in the open list (-1 when none or closed).
int ComboListHighlight(const TComboBox& combo);
// Moves the open list's highlight as the arrow keys do (tests).
void HighlightComboItem(TComboBox& combo, int index);
// Closes the open list without a choice, as Esc does.
void CloseComboList(TComboBox& combo);
