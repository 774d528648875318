#pragma once
// The program-wide colour palette and its controls: the grid of colour
// cells with up to two special buttons (TColorPal), its borderless drop-down
// window (TColorPalForm), the colour combo box of the formatting dialogs
// (TColorPalComboBox) and the "Customize Colors" dialog (TEditColPalForm).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/BaseForms.h"
#include "foundation/DropDown.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

constexpr int32_t ColorAutomatic = int32_t(0xFF000000);
// A special colour whose button shows no sample ("(Any)").
constexpr int32_t ColorNoSample = int32_t(0xFE000000);
constexpr int32_t ColorNone = int32_t(0x80000000);
// The palettes of the toolbar colour buttons; their cells show hot keys.
constexpr int32_t cmdHighlightPalette = 704;
constexpr int32_t cmdFontColorPalette = 705;

// The palette as the settings hold it: entry 0 (automatic) is hidden.
std::vector<uint32_t>& ProgramColorPalette();
// The 72 colours of the default palette.
const std::vector<uint32_t>& DefaultColorPalette();

// A colour list row as its owner draws it: a black-framed square of Fill,
// Inset pixels from the left, and the name TextGap pixels after it.
struct TColorRow {
    COLORREF Fill;
    std::u16string Name;
    int Inset;
    int TextGap;
    UINT TextFlags;
};
// The row's background, and the square and name for a row that holds one.
void DrawColorRow(HDC dc, const RECT& r, UINT state, const TColorRow* row);

class TColorPalComboBox;

class TColorPal : public TCustomControl {
public:
    explicit TColorPal(TComponent* AOwner);
    ~TColorPal() override;

    int32_t SpecialColors[2] = {ColorAutomatic, ColorAutomatic};
    int32_t SpecialDisplayColors[2] = {int32_t(clWindowText), int32_t(clWindow)};
    std::u16string SpecialCaptions[2] = {u"Auto", u""};
    TSpeedButton* SpecialButtons[2] = {nullptr, nullptr};
    uint8_t ShowSpecial1 = 1;
    uint8_t ShowSpecial2 = 0;
    std::vector<TSpeedButton*> Cells;
    TBevel* Separator = nullptr;
    TLabel* CustomLbl = nullptr;
    TSpeedButton* AddCustomBtn = nullptr;
    TButton* MoreBtn = nullptr;
    TButton* CustomizeBtn = nullptr;
    int32_t CurrentColor = ColorNone;
    int32_t CommandId = 0;
    TColorPalComboBox* ComboBox = nullptr;
    TNotifyEvent OnPalResize;
    TNotifyEvent OnChange;
    TNotifyEvent OnFocusReturn;
    TNotifyEvent OnCustomized;
    // For the palettes of commands 704 and 705, set by their owner: the text
    // of the hot key of the parametric colour command for a colour, empty
    // when it has none.
    std::u16string (*HotKeyTextOf)(int32_t command, int32_t color) = nullptr;
    // The colour of the custom cell, ColorNone when there is none.
    int32_t CustomColor() const { return FCustom; }

    void Rebuild();
    void UpdateDown();
    // Runs "Customize Colors" on the program-wide palette; true after OK.
    static bool EditPalette();
    // A click of a cell or special button with this colour.
    void ChooseColor(int32_t color);
    void MoreColorsClick();
    void CustomizeClick();
    void AddCustomClick();

protected:
    void Paint() override;

private:
    void FreeButtons();
    int32_t FCustom = ColorNone;
};

class TColorPalForm : public TDropDownForm {
public:
    TColorPalForm(TComponent* AOwner, TComponent* owningComponent);
    TColorPal* Pal = nullptr;
    TComponent* OwningComponent = nullptr;
    // Drops the palette down under a screen rectangle.
    void DropDownAt(const RECT& screenRect);
};

class TColorPalComboBox : public TDropDownComboBox<TColorPalForm> {
public:
    explicit TColorPalComboBox(TComponent* AOwner);
    TColorPal* Pal() const { return FForm->Pal; }
    // The chosen colour; setting it repaints the box.
    int32_t Color32() const { return FForm->Pal->CurrentColor; }
    void SetColor32(int32_t color);
    // Sets a special entry (0 or 1): its colour, caption and the colour its
    // sample is drawn in (ColorNoSample: no sample).
    void SetSpecial(int index, int32_t color, const std::u16string& caption, int32_t display, bool shown = true);

private:
    void DrawEdit(HDC dc, const RECT& r, UINT state) override;
};

class TEditColPalForm : public TStdDlgForm {
public:
    explicit TEditColPalForm(TComponent* AOwner);
    TLabel* A = nullptr;
    TListBox* LstBx = nullptr;
    TButton* B = nullptr;
    TButton* EditBtn = nullptr;
    TButton* DelBtn = nullptr;
    TButton* UpBtn = nullptr;
    TButton* DownBtn = nullptr;
    TButton* RestoreBtn = nullptr;
    // The colours in the list's order.
    std::vector<uint32_t> Colors;
    // The form's colour dialog keeps its colour between New and Change; the
    // "More Colors..." colour is not touched.
    COLORREF ColorDlgColor = 0;

    void SetColors(const std::vector<uint32_t>& colors);
    void NewBtnClick();
    void EditBtnClick();
    void DelBtnClick();
    void UpBtnClick();
    void DownBtnClick();
    void RestoreBtnClick();
    void UpdateButtons();

private:
    bool ExecuteColorDlg();
    void Reload(int select);
    void DrawRow(int index, HDC dc, const RECT& r, UINT state);
};

// The "More Colors..." dialog: the system colour dialog started on a
// colour, with the program's custom colours; true with the colour chosen.
bool RunColorDialog(int32_t& color);
// The system colour dialog with the program's custom colours, started on
// rgb; true with the colour chosen in rgb.
bool RunSystemColorDialog(COLORREF& rgb);
