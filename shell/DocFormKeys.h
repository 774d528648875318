#pragma once
// Tables of the document window's keys that tests and other windows read.
#include <cstdint>
#include <string>

// The typing sound of a key or character (0: none has its own sound).
int32_t KeySoundEvent(int32_t key);
// The character that an Alt+number or Alt+X code stands for: "233" OEM,
// "0233" ANSI of the code page, "00233" or a value from 256 Unicode, "X..."
// hexadecimal; 0 for a code that is ignored (a lone surrogate among them).
uint32_t CharOfCode(const std::string& codeText, unsigned ansiCodePage);
// Whether the program types over text (the Insert/Overtype switch).
bool Overtyping();
class TDoc;
// Tab (back: Shift+Tab) from the selected shape to the next one in page
// order; false when no shape is selected.
bool TabBetweenShapes(TDoc& doc, bool back);
// An arrow key on the selected floating shapes: moves them by 20 twips (160
// once the key has been held for two seconds since nudgeStartTick, which
// the first nudge sets), or with Shift sizes them about their centre; one
// undo step. False when no shape is selected.
bool NudgeShapes(TDoc& doc, int key, bool shift, uint32_t& nudgeStartTick);
// Connects the window's keys with the hot-key manager, the editing core and the caret.
void InstallDocFormKeys();
