#pragma once
// The mouse tools (commands 700-706: Easy Hand, Format Brush, Magnifying
// Glass, Highlight, Font Color, Pick new format) and what a command that
// selects does while one of them is on.
#include <cstdint>

class TDoc;

// One tool at a time: a tool's command switches it on from any state and
// off when it is the active one. Highlight and Font Color colour a present
// selection at once and go off again; while the Format Brush is on they
// clear the brush's colour entry instead.
void ToggleMouseTool(int32_t id);
// Called by the selecting commands after they changed the selection: the
// brush, Highlight or Font Color applies itself to the new selection.
void ApplyToolToSelection();
