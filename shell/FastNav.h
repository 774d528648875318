#pragma once
// Fast navigation: ten marked places (Ctrl+1 ... Ctrl+9, Ctrl+0) in the open
// documents, and the small window that marks and clears them.
#include "editing/Editing.h"

class TDoc;

// The slot of a digit (0-9); a free slot has no document.
TFastNavigationSlot& FastNavSlot(int digit);
// Marks the selection (or the caret) of the document for the digit's slot.
void MarkFastNavSlot(TDoc& doc, int digit);
// Drops slots whose document closed or whose marks are gone.
void ValidateFastNavMarks();
// Jumps to the slot's place; false when the slot is free.
bool GoToFastNavMark(int digit);
// A document is closing: its slots become free.
void ForgetFastNavMarksOf(TDoc* doc);
// Opens the "Fast Navigation" window modally.
void ShowFastNavigation();
