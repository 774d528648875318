#pragma once
// The window band's arrangement commands: cascade, tiling, Minimize all and
// its undo, activating a document, and the active window's state. The
// side-by-side commands of the same band are SideBySide's.
#include <cstdint>

// True when the id is one of these commands (it has run then).
bool ExecuteWindowArrangeCommand(int32_t id);
// Registers the window band's executor (the side-by-side unit chains to it).
void InstallWindowCommands();
