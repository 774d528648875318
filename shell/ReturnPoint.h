#pragma once
// The quick-navigation return point the document dispatcher keeps: the
// document, caret and selection that a jump to a fast-navigation mark left.
// It is set before the first such jump, dropped when any document operation
// starts, and taken by "go back to the last edit position".

#include <vector>

#include "document/Formats.h"

class TDoc;

struct TReturnPoint {
    TDoc* Doc = nullptr;
    TDocPos Caret{};
    std::vector<TDocRange> Selection;
};

// Saves the active document's place unless a return point is already set.
void SetReturnPointFromActiveDoc();
bool HasReturnPoint();
// The document of the return point; nullptr when none is set.
TDoc* ReturnPointDoc();
void ClearReturnPoint();
// Clears the return point when it names the document (it is closing).
void ForgetReturnPointOf(TDoc* doc);
// Activates the return point's document, puts its caret and selection
// back, shows the caret and clears the point; false when none is set.
bool GoToReturnPoint();
