#pragma once
// Commands of the hyperlink, contents, index and locking bars that run the
// reference operations on the target document.
#include <cstdint>

class TDoc;

// False when the id is none of these commands.
bool ExecuteReferenceCommand(TDoc& doc, int32_t id);

// The document's bookmark names as a pick list at a screen point (x
// BrowseListCentred: centred); a choice goes to that bookmark.
void ShowBookmarkList(TDoc& doc, int32_t x, int32_t y);

// Availability of the drop-cap, note, hyperlink, contents, index and locking commands;
// handled is false for other ids.
bool ReferenceCommandEnabled(TDoc& doc, int32_t id, bool& handled);
// The document holds a locked fragment.
bool AnyLocked(TDoc& doc);
// Same as Previous: a header or footer is edited and it is not the first.
bool SameAsPreviousEnabled(TDoc& doc);
