#pragma once
// Commands of the hyperlink, contents, index and locking bars that run the
// reference operations on the target document.
#include <cstdint>

class TDoc;

// False when the id is none of these commands.
bool ExecuteReferenceCommand(TDoc& doc, int32_t id);
