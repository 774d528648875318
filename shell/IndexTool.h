#pragma once
// The side panel's Index tool (tool 2).
#include <vector>

class TDoc;
class TField;
class TWinControl;

// The row of the entry the tool chooses: the chosen entry when listed, else
// the entry nearest at or before the caret, else the first after it; -1
// without entries.
int ChooseIndexEntry(TDoc& doc, const std::vector<TField*>& entries, const TField* chosen);
void RefreshIndexTool(TWinControl* panel);
void InstallIndexTool();
