#pragma once
// The edit band's option and outline commands: bookmark and index-entry
// order, the selection-instance options, the current fields, Index
// AutoMark and collapsing headings; and the addresses, which other units
// serve.
#include <cstdint>
#include <vector>

class TDoc;
class TField;

// False when the id is none of these commands.
bool ExecuteReferenceOptionCommand(TDoc& doc, int32_t id);
// The fields the current-field commands act on: those the selection
// touches, else the field at the caret.
std::vector<TField*> CurrentFields(TDoc& doc);
// Collapse or expand heading (5810/5811, the chosen headings) and all
// headings (5812/5813): available while one of them would change.
bool HeadingCollapseEnabled(TDoc& doc, int32_t id);
