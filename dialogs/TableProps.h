#pragma once
// The "Table Properties" dialog: table width, alignment, indent and default
// cell margins; row height and pagination flags; column and cell widths,
// vertical alignment and cell margins; and the default table template. It
// edits the working copy of TTablePropsModel only; the command hands the
// copy to one row-formatting step on OK.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dialogs/BordersDialog.h"
#include "dialogs/DlgBase.h"

class TDoc;
class TList;
class TTableBorders;
class TTablePropsModel;
struct TCellRef;
struct TDocRange;
struct TableRowData;

class TTablePropsForm : public TFormatDlgForm {
public:
    TTablePropsForm(TComponent* AOwner, TTablePropsModel& model);
    ~TTablePropsForm() override;

    TTablePropsModel& Model;
    TPageControl* PageControl = nullptr;
    // Table page.
    TValEdit* TableWidthEdt = nullptr;
    TComboBox* TableWidthCmbBx = nullptr;
    TRadioButton* TableLAlignRadBtn = nullptr;
    TRadioButton* TableCAlignRadBtn = nullptr;
    TRadioButton* TableRAlignRadBtn = nullptr;
    TValEdit* LeftIndentEdt = nullptr;
    TValEdit* DefMarginEdt[4] = {}; // DefLMarginEdt, DefTMarginEdt, DefRMarginEdt, DefBMarginEdt
    // Row page.
    TButton* PrevRowBtn = nullptr;
    TLabel* RowLbl = nullptr;
    TButton* NextRowBtn = nullptr;
    TCheckBox* RowHeightChkBx = nullptr;
    TComboBox* RowHeightCmbBx = nullptr;
    TValEdit* RowHeightEdt = nullptr;
    TCheckBox* CantSplitChkBx = nullptr;
    TCheckBox* HeaderRowChkBx = nullptr;
    // Column page.
    TButton* PrevColBtn = nullptr;
    TLabel* ColLbl = nullptr;
    TButton* NextColBtn = nullptr;
    TValEdit* ColWidthEdt = nullptr;
    TComboBox* ColWidthCmbBx = nullptr;
    // Cell page.
    TValEdit* CellWidthEdt = nullptr;
    TComboBox* CellWidthCmbBx = nullptr;
    TRadioButton* CellTAlignRadBtn = nullptr;
    TRadioButton* CellCAlignRadBtn = nullptr;
    TRadioButton* CellBAlignRadBtn = nullptr;
    TCheckBox* SameAsTableChkBx = nullptr;
    TValEdit* CellMarginEdt[4] = {}; // CellLMarginEdt ... CellBMarginEdt
    // Borders page.
    TComboBox* BorderCmbBx = nullptr;
    TBorderControls BorderControls;
    // Shading page.
    TComboBox* ShadingCmbBx = nullptr;
    TColorPalComboBox* ShadingColorCmbBx = nullptr;
    TButton* DefBtn = nullptr;

    std::unique_ptr<TTableBorders> Borders;
    // Preview rectangles of the six positions, the one under the mouse
    // (255 none) and when the left button went down on the preview.
    RECT HotRects[6] = {};
    uint8_t Hovered = 255;
    uint32_t PressTick = 0;
    // The pseudo command ids whose pictures the preset buttons show.
    int32_t PresetImages[4] = {};

    // The edits changed by the user since opening.
    std::set<TControl*> Touched;
    // A width edit whose change waits to be applied.
    TValEdit* PendingWidth = nullptr;

    void ControlChange(TObject* sender);
    void UpdateControls(TObject* sender);
    // Makes a waiting width change, refreshing the controls unless told not to.
    void ApplyPendingWidth(bool refresh = true);
    bool ValidateTouchedEdits();
    void DefBtnClick(TObject* sender);
    void ButtonRowClick(TObject* sender) override;

    // ---- borders and shading ----
    // Whether the Borders (or Shading) list targets the whole table.
    bool BordersWholeTable() const;
    bool ShadingWholeTable() const;
    int32_t ChosenWidth() const;
    int32_t ChosenColor() const;
    void PresetBorderClick(int preset);
    void BorderMenuClick(int item);
    void UpdateBorderPreview();
    int HitTestBorderPosition(int x, int y) const;
    std::u16string BorderHint() const;
    // A left click on the hovered position held for heldMs.
    void ClickPosition(uint32_t heldMs);
    void BorderPaintBoxMouseDown(TMouseButton button, int x, int y);
    void BorderPaintBoxMouseMove(int x, int y);
    void BorderPaintBoxMouseUp(TMouseButton button, int x, int y);
    void BorderPaintBoxPaint();

private:
    bool FUpdating = false;
    bool FStructureChanged = true;
    void ApplyChange(TObject* sender);
    void ShowWidth(TValEdit* edit, TComboBox* kind, const std::vector<TCellRef>& cells, TObject* sender);
    void RefreshCellPage(TObject* sender);
    void RefreshTargetList(TComboBox* list);
    void BuildBorderPages(TTabSheet* borders, TTabSheet* shading, std::vector<TLayoutGrid*>& grids);
};

// The dialog on the working copy of a table's rows (rows: TTableRow items,
// range: the table's paragraphs; data: one block per row, changed in place);
// true on OK.
bool ShowTablePropertiesDialog(TDoc& doc, const TList& rows, const TDocRange& range, TableRowData* data);
