#pragma once
// The small dialogs of the table commands: Insert Table (or Convert Text to
// Table with a selection), Split Cells, Insert Cells, Delete Cells and
// Convert Table to Text. Each only collects values; its command remembers
// them and runs the document operation.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/DlgBase.h"
#include "dialogs/TableDialogData.h"

class TDoc;

// ---- Insert Table / Convert Text to Table ----

class TInsTableForm : public TFormatDlgForm {
public:
    TInsTableForm(TComponent* AOwner, const std::vector<std::u16string>& paragraphs, const TInsTableValues& values);

    TGroupBox* SeparatePanel = nullptr;
    TRadioButton* ParRadBtn = nullptr;
    TRadioButton* TabRadBtn = nullptr;
    TRadioButton* CommaRadBtn = nullptr;
    TRadioButton* OtherRadBtn = nullptr;
    TEdit* OtherEdt = nullptr;
    TGroupBox* SizePanel = nullptr;
    TValEdit* ColEdt = nullptr;
    TValEdit* RowEdt = nullptr;
    TButton* DefBtn = nullptr;
    TPopupMenu* DefPopupMenu = nullptr;
    TMenuItem* DefMenuItem1 = nullptr;
    TMenuItem* DefMenuItem2 = nullptr;

    bool Converting = false;
    // "Edit" closed the dialog: the command opens the template.
    bool EditTemplate = false;

    // The separator code the radio buttons give (the box's character, 2
    // when it is empty).
    int32_t Separator() const;
    void ControlChange(TObject* sender);
    void DefBtnClick(TObject* sender);
    void DefMenuItem1Click(TObject* sender);
    void DefMenuItem2Click(TObject* sender);
    void ButtonRowClick(TObject* sender) override;

private:
    std::vector<std::u16string> FParagraphs;
    bool FSetting = false;
};

// True on OK with the values filled; false on Cancel, with EditTemplate
// set when "Edit" asked for the default table template.
bool ShowInsertTableDialog(TDoc& doc, TInsTableValues& values);

// ---- Split Cells ----

class TSplitCellsForm : public TFormatDlgForm {
public:
    // cellCounts: the cell count of each row holding a selected cell, with
    // how many of its cells are selected.
    TSplitCellsForm(TComponent* AOwner, int32_t columns, int32_t rows,
                    const std::vector<std::pair<int, int>>& selectedRows);
    TValEdit* ColEdt = nullptr;
    TValEdit* RowEdt = nullptr;
    void ButtonRowClick(TObject* sender) override;

private:
    std::vector<std::pair<int, int>> FSelectedRows;
};

bool ShowSplitCellsDialog(TDoc& doc, int32_t& columns, int32_t& rows);

// ---- Insert Cells, Delete Cells ----

// One choice between two shifts (Insert Cells: right / down; Delete Cells:
// left / up); the second radio is the one the flag stands for.
class TCellShiftForm : public TFormatDlgForm {
public:
    TCellShiftForm(TComponent* AOwner, const std::u16string& caption, const std::u16string& first,
                   const std::u16string& second, bool secondChosen);
    TRadioButton* FirstRadBtn = nullptr;
    TRadioButton* SecondRadBtn = nullptr;
};

// down: "Shift cells &down"; true on OK.
bool ShowInsertCellsDialog(bool& down);
// left: "Shift cells &left"; true on OK.
bool ShowDeleteCellsDialog(bool& left);

// ---- Convert Table to Text ----

class TTableToTextForm : public TFormatDlgForm {
public:
    TTableToTextForm(TComponent* AOwner, int32_t separator);
    TRadioButton* ParRadBtn = nullptr;
    TRadioButton* TabRadBtn = nullptr;
    TRadioButton* CommaRadBtn = nullptr;
    TRadioButton* OtherRadBtn = nullptr;
    TEdit* Edt = nullptr;
    void RadBtnClick(TObject* sender);
    // 2 paragraph marks, 44 commas, the box's character (9 below 32), else 9.
    int32_t Separator() const;
    void ButtonRowClick(TObject* sender) override;
};

bool ShowTableToTextDialog(int32_t& separator);
