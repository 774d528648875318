#pragma once
// The toolbar configuration: the catalogue of the 32 bars with their default
// command lists and sizes, the metrics of one button size and spacing, and
// TToolbarSettings, one per toolbar style, with its tagged binary value
// ("Toolbars" and "ToolbarsClassic" in section General). A malformed value
// never fails: records that do not fit their layout are dropped.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TSettingsStorage;
class TIniFile;

constexpr int ToolbarBarCount = 32;

// Bar indexes the code names.
enum : int {
    barFile = 0, barEdit = 1, barFont = 2, barParagraph = 3, barInsert = 4, barView = 5, barTools = 6,
    barCustom1 = 7, barCustom2 = 8, barCustom3 = 9, barFirstContext = 10, barLastContext = 29,
    barHelp = 30, barDocument = 31,
    barClassic = barCustom1, // the classic toolbar of style 1
};

enum class TBarKind : uint8_t { Main, Custom, Context, Help, Document };

// Toolbar styles.
enum : uint8_t { tsToolBands = 0, tsClassic = 1 };
// Button sizes.
enum : uint8_t { bsSmall = 0, bsNormal = 1, bsLarge = 2 };
// Tooltip modes.
enum : uint8_t { ttBrief = 0, ttAdvanced = 1, ttDelayedAdvanced = 2 };

struct TBarInfo {
    uint8_t PersistentId;
    const char16_t* Name; // \r: a line break in the bar-name label
    TBarKind Kind;
    uint8_t DefaultRows;
    int16_t Widths[6]; // 96 DPI: Small, Small compact, Normal, Normal compact, Large, Large compact
};
extern const TBarInfo BarCatalogue[ToolbarBarCount];
// The five category names the customisation offers after the bars.
extern const char16_t* const BarCategoryNames[5];
// The bar's name for lists: line breaks become blanks.
std::u16string BarListName(int bar);

// The built-in command lists (0 never appears; 150100 separates, 150101
// breaks the row).
std::span<const int32_t> DefaultBarCommands(int bar);
std::span<const int32_t> ClassicToolbarCommands();
// GetBarByPersistentId (commands/CommandTable.h) turns stored bar ids into indexes.

// The five combo-box commands.
bool IsToolbarComboCommand(int32_t id);
// Split buttons: the image part runs the command, the arrow opens a menu.
bool HasDropDownArrow(int32_t id);
// Buttons that open the generic drop-down menu as a whole.
bool IsWholeButtonDropDown(int32_t id);

// Pixel metrics of the active style's size and spacing (at the screen DPI).
struct TToolbarMetrics {
    int32_t ImageSize = 24;
    int32_t ButtonPixels = 30;
    int32_t ButtonGap = 2;
    int32_t ArrowWidth = 11;
    int32_t ArrowImageWidth = 9;
    int32_t ThinLine = 1;
    int32_t Dpi = 96;
    int32_t DoubleGap = 4;        // pop-ups stand this far from their bars
    int32_t CustomiseFrameWidth = 2; // the frame of the bar being customised: 1.5 thin lines
    int32_t MinBarWidth = 36;     // scaled at start
    int32_t DocBarMinWidth = 100; // scaled at start
    int32_t ScrollButtonSize = 24;
    int32_t VScrollWidth = 16;    // SM_CXVSCROLL read at start
    int32_t TableDpi = 96;        // the DPI the width tables are read at
};
TToolbarMetrics& ToolbarMetrics();
// The metrics for a spacing and size at a DPI (Part of ApplyToolbarMetrics).
TToolbarMetrics ComputeToolbarMetrics(bool compact, uint8_t size, int dpi);
// The default width tables (bars, vertical band, combo boxes) multiplied by
// dpi / 96 once at start; also the scaled minimum widths.
void ScaleToolbarTables(int dpi);
// Column 0..5 of the width tables for a size and spacing.
inline int WidthColumn(uint8_t size, bool compact) { return (size > 2 ? 2 : size) * 2 + (compact ? 1 : 0); }

struct TComboWidthRecord {
    int32_t BarId; // persistent
    int32_t Command;
    int32_t Width;
};

class TToolbarSettings {
public:
    TToolbarSettings() { BarWidths.fill(0); BarRows.fill(0); }

    uint8_t Style = tsToolBands;
    bool Modified = false;
    bool CustomizeContextBars = false;
    uint8_t IconBrightness = 1;
    uint8_t CommandRows = 3;
    bool CompactSpacing = true;
    uint8_t ButtonSize = bsNormal;
    std::vector<int> DisabledBars;
    bool ShowBarNames = true;
    uint8_t TooltipMode = ttAdvanced;
    bool ShowPreviews = true;
    std::array<int32_t, ToolbarBarCount> BarWidths;
    std::array<int32_t, ToolbarBarCount> BarRows;
    std::array<std::optional<std::vector<int32_t>>, ToolbarBarCount> BarCommands;
    uint32_t LegacyColor = 0xFFFFFF;
    int32_t VerticalBandWidth = 0;
    std::vector<TComboWidthRecord> ComboWidths;

    void SetDefaults();
    // The stored value's records over the defaults; an empty value leaves
    // the object unmodified.
    void LoadValue(std::string_view value);
    // The canonical value (what SaveToStorage writes).
    std::string SaveValue() const;
    void LoadFromStorage(TSettingsStorage* storage, const std::string& key);
    // Writes only when modified.
    void SaveToStorage(TIniFile* ini, const std::string& key) const;
    void Assign(const TToolbarSettings& other);

    bool IsBarDisabled(int bar) const;
    // The bar's command list: the user's, else the built-in one.
    std::span<const int32_t> CommandsOf(int bar) const;
    int32_t GetDefaultBarWidth(int bar) const;
    int32_t GetComboWidth(int bar, int32_t command) const;
    void SetComboWidth(int bar, int32_t command, int32_t width);
    // Sizes the band uses (Part of the active style).
    int32_t GetBarWidth(int bar) const;
    int32_t GetBarMinWidth(int bar) const;
    int32_t GetVerticalBandWidth() const;
    int32_t GetBarRows(int bar) const;
};

// Default button size: Normal when the screen is wider than 1300 pixels at 96 DPI.
uint8_t DefaultButtonSize();
// Tests answer the screen width and monitor width the settings consult.
struct TToolbarScreen {
    int32_t ScreenWidth = 0;  // 0: ask the platform
    int32_t MonitorWidth = 0; // the main window's monitor; 0: the screen
};
TToolbarScreen& ToolbarScreen();
