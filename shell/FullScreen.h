#pragma once
// Full-screen mode (command 7000): the main window without its frame over
// the monitor, the active document window maximised in it, and only the
// elements the full-screen option bits keep. Leaving puts every window back
// where it was.

// Enters full-screen mode, or leaves it.
void ToggleFullScreen();

struct TScreenRect;
// While full screen is on: the main window's bounds (left, top, client
// width and height) and state to go back to, so that they are what the
// settings keep; false when full screen is off.
bool PlacementBeforeFullScreen(TScreenRect& bounds, bool& maximized);
// What the main window goes back to when full screen ends (the stored
// placement that arrives while full screen is already on).
void SetPlacementBeforeFullScreen(const TScreenRect& bounds, bool maximized);
