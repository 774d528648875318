#pragma once
// The section dialogs (page settings, columns, notes, page numbering)
// handed to the command bands' slots.

void InstallSectionDialogs();
