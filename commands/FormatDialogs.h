#pragma once
// The formatting dialogs handed to the command bands: each band's dialog
// slot runs the dialog with the flags its modes stand for.

// Fills the bands' dialog slots and the dialogs' questions to the command manager.
void InstallFormatDialogs();
