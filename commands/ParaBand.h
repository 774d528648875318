#pragma once
// The paragraph band's executor for ids 9000 to 11999: paragraph formatting
// (alignment, indents, spacing, line spacing, pagination switches, borders),
// the paragraph format clipboard, styles, and lists (bullets, numbering,
// outline lists, levels, restarting and resuming, list formats). While the
// Format Brush is on, the formatting commands of its list change the brush.
#include <cstdint>

// The command layer's state bit set while a list picked in the toolbar's
// list drop-down is applied: the list commands then apply, never remove.
enum : uint32_t { csfApplyingPickedList = 0x200 };

void ExecuteParagraphCommand(int32_t id);

// Bullets (kind 0), numbering (1) or an outline list (2) from the List
// Gallery's default, or off when the selection already is of that kind.
void ToggleDefaultList(int kind);

// Registers the executor.
void InstallParagraphBand();
