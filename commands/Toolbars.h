#pragma once
// The toolbars' installer and the routine that re-applies every toolbar
// setting to the running program.

// Fills the slots the toolbars answer and makes the toolbar manager.
void InstallToolbars();
// Metrics and colours for the active style, then every bar refilled on the
// next interface update.
void ApplyToolbarLayout();
// Command 6160 through the band: drops the zoom box of the first shown bar
// holding one; false when no shown bar does.
bool DropDownZoomBox();
// The colour buttons and the Format Brush's buttons paint the current
// colours and brush again.
void RefreshColorAndBrushButtons();
