#pragma once
// The toolbars' installer and the routine that re-applies every toolbar
// setting to the running program.

// Fills the slots the toolbars answer and makes the toolbar manager.
void InstallToolbars();
// Metrics and colours for the active style, then every bar refilled on the
// next interface update.
void ApplyToolbarLayout();
