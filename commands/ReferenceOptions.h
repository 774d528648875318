#pragma once
// The edit band's option and outline commands: bookmark and index-entry
// order, the selection-instance options, the current fields, Index
// AutoMark and collapsing headings; and the addresses, which other units
// serve.
#include <cstdint>
#include <vector>

class TDoc;
class TField;

// The bits of the edit options (TEditOptions::Flags) that these commands
// flip besides eoNoInstanceHighlight.
enum : uint32_t {
    eoInstancesExactMatch = 1u << 17,
    eoEnterSelectsInstances = 1u << 18,
    eoNoInstanceHoverPreviews = 1u << 19,
    eoSortBookmarksByName = 1u << 22,
    eoSortIndexEntries = 1u << 23,
};

// False when the id is none of these commands.
bool ExecuteReferenceOptionCommand(TDoc& doc, int32_t id);
// The stored sort options into the document model (after the options load).
void ApplyReferenceOptions();
// The fields the current-field commands act on: those the selection
// touches, else the field at the caret.
std::vector<TField*> CurrentFields(TDoc& doc);
