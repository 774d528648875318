#pragma once
// Full-screen mode (command 7000): the main window without its frame over
// the monitor, the active document window maximised in it, and only the
// elements the full-screen option bits keep. Leaving puts every window back
// where it was.

#include <utility>
#include <vector>

#include "foundation/Options.h"
#include "platform/Window.h"

// The main window's full-screen state: whether it is on, and what leaving
// puts back (lives until full screen is left).
struct TFullScreenState {
    bool On = false;
    struct TSaved {
        WINDOWPLACEMENT Main;
        // Bounds and state in the settings' terms; they replace Main when the
        // stored placement arrived during full screen.
        TScreenRect MainBounds;
        bool MainMaximized = false;
        bool MainFromSettings = false;
        std::vector<std::pair<HWND, WINDOWPLACEMENT>> DocWindows;
    } Saved;
};

// Enters full-screen mode, or leaves it.
void ToggleFullScreen();

// While full screen is on: the main window's bounds (left, top, client
// width and height) and state to go back to, so that they are what the
// settings keep; false when full screen is off.
bool PlacementBeforeFullScreen(TScreenRect& bounds, bool& maximized);
// What the main window goes back to when full screen ends (the stored
// placement that arrives while full screen is already on).
void SetPlacementBeforeFullScreen(const TScreenRect& bounds, bool maximized);
