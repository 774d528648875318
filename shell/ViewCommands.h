#pragma once
// The executor of the View command band (6000-8999): the ids whose units
// are built run here; the others tell the user they are not available.
#include <cstdint>

void ExecuteViewCommand(int32_t id);
// Registers the executor with the command manager; called once from the
// shell's start-up.
void InstallViewCommands();
