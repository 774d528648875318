#pragma once
// The owner of the toolbar configuration (both styles' settings), of the
// menus that drop down from toolbar buttons, and of what the user types or
// picks in the toolbar combo boxes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/ToolbarSettings.h"
#include "platform/WinTypes.h"

class TPopupMenu;
class TCommandBarBand;
class TCommandBarButton;
class TCommandBarComboBox;
class TComponent;
class TColorPalForm;
class TCustomizeToolbarsForm;
class TGridPopup;
class TDoc;

class TBitmap;
class TComboBox;
class TComboBoxHint;
class TStyle;

// A table document of the quick-tables folder, as last seen, with its preview.
struct TQuickTable {
    std::u16string Path;
    int64_t WriteTime = 0; // nanoseconds since the epoch
    uint64_t Size = 0;
    std::shared_ptr<TBitmap> Preview; // null when the file gave none
};

class TToolbarManager {
public:
    TToolbarManager();
    ~TToolbarManager();

    int32_t DropDownCommand = 0;
    // The bar button whose menu, colour or picture pop-up is open.
    TCommandBarButton* OpenMenuButton = nullptr;
    TToolbarSettings ToolBandSettings;
    TToolbarSettings ClassicSettings;
    TPopupMenu* GenericMenu = nullptr;
    // Made on first use, kept until exit.
    TColorPalForm* ColorPopup = nullptr;
    // The pop-up of the picture drop-downs (underline, columns).
    TGridPopup* GridPopup = nullptr;
    // The band of the toolbars in the main window, while it exists.
    TCommandBarBand* Band = nullptr;
    // The Customize Toolbars dialog while it is open.
    TCustomizeToolbarsForm* CustomizeForm = nullptr;
    // The quick-table files, sorted by name, and their previews.
    std::vector<TQuickTable> QuickTables;
    // Reads the quick-tables folder; when its files, their write times or
    // sizes changed, takes the new list and renders the previews. True when
    // the list was taken anew.
    bool RefreshQuickTables();

    // The settings of the current toolbar style.
    TToolbarSettings& GetActiveSettings();
    void CreateMenus(TComponent* owner);
    // The menu a button opens.
    TPopupMenu* MenuFor(int32_t command);
    // Fills the menu of a button as it opens.
    void DropDown(TPopupMenu* menu, TCommandBarButton* button);
    // The colour pop-up of a colour button, under it; returns once it
    // closed and the chosen colour was applied.
    void DropColorPopup(TCommandBarButton* button);
    // The picture drop-down of a button; returns once it closed and the
    // choice was applied.
    void DropGridPopup(TCommandBarButton* button);
    // What choosing a colour there does for the button's command.
    void ApplyPopupColor(int32_t command, int32_t color);
    // The change handler of the five combo boxes: applies the value.
    void ComboInput(TCommandBarComboBox* combo);
    // Enter applies, Esc leaves; true when the key was taken.
    bool ComboKey(TCommandBarComboBox* combo, uint16_t key);
    // The preview of the style, font and font-size lists: the item at index
    // (a null dc only sizes the pop-up).
    void DrawComboPreview(TComboBoxHint& hint, HDC dc, int index);
};

// The hot key of a parameterised command's value (0 font, 1 size, 2 font
// colour, 3 highlight), 0 when none is assigned.
uint32_t ParametricKey(int kind, const std::u16string& value);
// The text of the hot key that applies a colour of the font colour (705)
// or highlight (704) palette, empty when none does.
std::u16string PaletteColorKeyText(int32_t command, int32_t color);

// With previews on, the style, font and font-size boxes get their preview
// pop-up beside the open list.
void AttachComboPreview(TCommandBarComboBox* combo);
// The font box's preview pop-up on a dialog's font box: the highlighted
// font at `points` (the selection's size when larger) times `factor`, with
// sample(font) as its text when that gives one.
void AttachFontBoxPreview(TComboBox* box, int points, int factor,
                          std::function<std::u16string(const std::u16string& font)> sample);

class TFormatPalette;
// A palette item's name with its hot key, on the window colour; without
// dc the width it needs.
int DrawPaletteItemName(TFormatPalette& palette, int item, HDC dc, const RECT& rect, bool hot);
std::u16string PaletteItemText(const TFormatPalette& palette, int item);

// What the toolbars ask of the shell; each slot starts doing nothing.
struct TToolbarServices {
    // Gives the keyboard focus back to the active document window (or the main window).
    void (*FocusActiveDocument)() = [] {};
    // Shows the auto-hidden band at once (a keyboard command acts through it).
    void (*ShowAutoHiddenBand)() = [] {};
    // A style's sample as the Styles panel draws it, width x height on back
    // (the caller frees it); null: the style list's preview shows the name plainly.
    HBITMAP (*RenderStyleSample)(TDoc& doc, const TStyle& style, int width, int height, COLORREF back) =
        [](TDoc&, const TStyle&, int, int, COLORREF) -> HBITMAP { return nullptr; };
    // A Format Palette item as the palette panel draws it (marked while the
    // brush holds it, framed when hot); without dc it returns the width the
    // item needs. Default: its name on the window colour.
    int (*DrawPaletteItem)(TFormatPalette& palette, int item, HDC dc, const RECT& rect, bool hot) = DrawPaletteItemName;
};
TToolbarServices& ToolbarServices();

TToolbarManager* GetToolbarManager();
void CreateToolbarManager();
void FreeToolbarManager();

// The generic menu's content for a button: its resource menu with the lists
// that belong to it, the recent files, the clipboard history, the date and
// time formats; left empty when there is nothing to offer.
void FillGenericMenu(TPopupMenu* menu, int32_t command);

// The click of a language-history entry (its tag is minus the language).
class TObject;
void SetLanguageItem(TObject* sender);

// Highlight, font colour, underline colour and cell shading drop a colour
// pop-up instead of a menu.
bool IsColorPopupCommand(int32_t command);
// The colour a colour pop-up starts on (ColorNone: none marked).
int32_t ColorPopupCurrent(int32_t command);

// Underline, columns and the list buttons drop their samples in a grid pop-up.
bool IsGridPopupCommand(int32_t command);
// The underline style of an entry of the underline drop-down.
int32_t UnderlineMenuStyle(int index);
// A list of the gallery (null: no list) applied by the list button of its
// kind as though it were the gallery's default.
class TAutoList;
void ApplyGalleryList(int kind, const TAutoList* list);
// How many of count equal items a drop-down keeps so that its columns fit
// across maxColumns (all of them when they fit).
int FitMenuColumns(int count, int room, int itemHeight, int maxColumns);
// Entry index of the columns drop-down (1, 3, 5 columns, left, 2, 4, 6
// columns, right) applied to the selected sections as one step.
void ApplyColumnPreset(TDoc& doc, int index);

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
