#pragma once
// The "Columns" dialog: the number of columns of the sections the
// selection touches, equal or individual widths and spacings, a line
// between them, five pattern presets with their miniatures, and the part
// of the document they go to.
#include <cstdint>
#include <functional>
#include <vector>

#include "dialogs/DlgBase.h"
#include "document/Sections.h"

class TDoc;
class TColumnPresetBox;

enum : int { cpOne = 0, cpTwo = 1, cpThree = 2, cpLeft = 3, cpRight = 4, ColumnPresetCount = 5 };

// The five presets for a text width (the "&Left" and "&Right" ones divide it).
void MakeColumnPresets(int32_t textWidth, TSectionFormat presets[ColumnPresetCount]);
// Whether a record has a preset's layout: count, equal flag, spacing and,
// for individual widths, every column's width and spacing.
bool SameAsColumnPreset(const TSectionFormat& f, const TSectionFormat& preset);

class TColumnEditForm : public TFormatDlgForm {
public:
    // doc (may be null) offers the apply-to choices.
    TColumnEditForm(TComponent* AOwner, const TSectionFormat& record, const TPageSetup& caretSetup, TDoc* doc,
                    int fixedApplyTo = -1);

    TSectionFormat Work{};
    TPageSetup Setup{};
    TSectionFormat Presets[ColumnPresetCount]{};
    // The first column the three rows show.
    int FirstShown = 0;
    std::vector<int> ApplyToCodes;

    TColumnPresetBox* PresetBoxes[ColumnPresetCount] = {};
    TValEdit* CountEdt = nullptr;
    TCheckBox* LineBetweenChkBx = nullptr;
    TCheckBox* EqualChkBx = nullptr;
    TLabel* ColumnLbl = nullptr;
    TLabel* WidthLbl = nullptr;
    TLabel* SpacingLbl = nullptr;
    TLabel* RowLbls[3] = {};
    TValEdit* WidthEdts[3] = {};
    TValEdit* SpacingEdts[3] = {};
    TScrollBar* RowScrollBar = nullptr;
    TComboBox* ApplyToCmbBx = nullptr;
    TPaintBox* PreviewImg = nullptr;

    int32_t TextWidth() const { return std::max(Setup.TextWidth, 0); }
    void ChoosePreset(int preset);
    void ControlChange(TObject* sender);
    void RefreshControls(TObject* except = nullptr);
    int ApplyTo() const;
    // OK's checks: the count valid or empty, each shown row's width and
    // (but for the last column) spacing valid.
    bool ValidateRows();
    void OKClick();
    void ButtonRowClick(TObject* sender) override;

private:
    // Every column an equal share of the text width, as the geometry gives.
    void EqualShares();
    void PaintPreview();
};

// Runs "Columns" on the selection's sections; on OK switches to Print
// Layout, fits the widths and applies the layout as one step. True on OK.
// fixedApplyTo as FillApplyToBox takes it.
bool ShowColumnsDialog(TDoc& doc, int fixedApplyTo = -1);
