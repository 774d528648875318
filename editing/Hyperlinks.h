#pragma once
// Hyperlinks whose shown text is their address follow edits of that text:
// watched before an insertion or deletion, rebuilt from their text after it.
#include <string>
#include <vector>

#include "document/Doc.h"

class TField;

struct THyperlinkWatch {
    TField* Field;
    std::u16string Address;
};
// Hyperlinks touching the range, within one paragraph, not exactly the range,
// whose shown text equals their address (with "#" and the bookmark).
std::vector<THyperlinkWatch> WatchHyperlinks(TDoc& doc, const TDocRange& range);
// Each watched link still present whose text changed gets an address (and
// bookmark, after "#") made from its text, as one undoable record.
void UpdateWatchedHyperlinks(TDoc& doc, const std::vector<THyperlinkWatch>& watched);
