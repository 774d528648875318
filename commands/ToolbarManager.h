#pragma once
// The owner of the toolbar configuration (both styles' settings), of the
// menus that drop down from toolbar buttons, and of what the user types or
// picks in the toolbar combo boxes.
#include <cstdint>
#include <string>

#include "commands/ToolbarSettings.h"

class TPopupMenu;
class TCommandBarButton;
class TCommandBarComboBox;
class TComponent;

class TToolbarManager {
public:
    TToolbarManager();
    ~TToolbarManager();

    int32_t DropDownCommand = 0;
    TToolbarSettings ToolBandSettings;
    TToolbarSettings ClassicSettings;
    TPopupMenu* GenericMenu = nullptr;

    // The settings of the current toolbar style.
    TToolbarSettings& GetActiveSettings();
    void CreateMenus(TComponent* owner);
    // The menu a button opens.
    TPopupMenu* MenuFor(int32_t command);
    // Fills the menu of a button as it opens.
    void DropDown(TPopupMenu* menu, TCommandBarButton* button);
    // The change handler of the five combo boxes: applies the value.
    void ComboInput(TCommandBarComboBox* combo);
    // Enter applies, Esc leaves; true when the key was taken.
    bool ComboKey(TCommandBarComboBox* combo, uint16_t key);
};

// What the toolbars ask of the shell; each slot starts doing nothing.
struct TToolbarServices {
    // Gives the keyboard focus back to the active document window (or the main window).
    void (*FocusActiveDocument)() = [] {};
};
TToolbarServices& ToolbarServices();

TToolbarManager* GetToolbarManager();
void CreateToolbarManager();
void FreeToolbarManager();

// The band's layout: 0 top, 1 left, 2 right (0 whenever the classic style
// is chosen); the style; whether the band auto-hides.
int ToolbarLayout();
bool ToolbarsClassic();
bool IsToolbarAutoHide();

// Reading the combo boxes' texts. Value is the command's parameter; a
// warning is "invalid" or a range with its two ends.
struct TComboReading {
    enum : uint8_t { Ok, Empty, Invalid, Range } Result = Ok;
    int32_t Value = 0;
    int32_t Low = 0, High = 0; // the range the warning names
};
// "150 %" -> 150; outside 10..500 a range warning.
TComboReading ReadZoomText(const std::u16string& text);
// Points with one decimal (the locale's separator, else "," or ".") to
// half-points; outside 2..2000 a range warning naming 1 and 1000.
TComboReading ReadFontSizeText(const std::u16string& text, char16_t decimalSeparator);
// Shows the warning a reading carries (nothing for Ok and Empty).
void ShowComboWarning(const TComboReading& r);
