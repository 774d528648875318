#pragma once
// The drop-cap commands: Insert drop cap (3595) and the Drop Cap bar's
// format (15130), select (15131) and remove (15132).
#include <cstdint>

class TDoc;

// False when the id is none of these commands.
bool ExecuteDropCapCommand(TDoc& doc, int32_t id);
