#pragma once
// What the spell-check files share among themselves.
#include <string>
#include <vector>

class TLayoutGrid;
class TStdDlgForm;
struct TEngine;
TEngine* CreateEngine(const std::string& affPath, const std::string& dicPath);
void DestroyEngine(TEngine* engine);
bool EngineSpellUtf8(TEngine* engine, const std::string& utf8);
std::vector<std::string> EngineSuggestUtf8(TEngine* engine, const std::string& utf8);
// Whether the engine's dictionary holds entries of several words (read once).
bool EngineHasPhrases(TEngine* engine);
// Repaints the active document after dictionaries changed (proofing hooks).
void RepaintActiveDocument();
// Sizes the dialog to the grid with the button row below it, adds the
// row's buttons and centres the dialog on the main window.
void FitAboveButtonRow(TStdDlgForm& form, TLayoutGrid& grid);
