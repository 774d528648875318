#pragma once
// The Footnote & Endnote dialog commands: insert a note (5050) and the note
// options (5074) apply the chosen note settings to a part of the document.
#include <cstdint>

class TDoc;

// False when the id is none of these commands.
bool ExecuteNoteDialogCommand(TDoc& doc, int32_t id);
