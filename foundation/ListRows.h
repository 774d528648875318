#pragma once
// What owner-drawn lists share: the row background, and the keys an edit
// passes on to the list it steers.
#include "platform/WinBase.h"
#include "platform/WinTypes.h"

// An owner-drawn list row's background: the highlight colour when selected,
// else the window colour.
void FillListRowBack(HDC dc, const RECT& r, bool selected);

// An edit steering a list: the row that up and down (one row) and page up
// and down (page rows) move the list to from row, held to its count rows
// (-1 when it has none); false for any other key.
bool ListRowAfterKey(WORD key, int row, int count, int page, int& to);
