#pragma once
// Multi-column list boxes: owner-drawn items of one width fill columns from
// top to bottom, and the list scrolls sideways.
class TListBox;

// Width above 0 turns the columns on (set with the item height, before the
// items); 0 turns them off.
void SetListBoxColumns(TListBox* list, int width);
int ListBoxColumnWidth(const TListBox* list);
