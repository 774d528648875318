#pragma once
// The symbols tool window, for units that include no form headers.

// Shows the "Symbols & Characters" tool window, or hides it when it is visible.
void ShowSymbolsWindow();
// Hides the window when it is shown.
void HideSymbolsWindow();
// Frees the window, remembering its font and code in the options.
void FreeSymbolsWindow();
// Fills the window's font box again when the window exists (the list of
// fonts or the favourites changed).
void ReloadSymbolsFontList();
