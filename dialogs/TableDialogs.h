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

// ---- The separator choice of both conversions ----

// Paragraph marks, tabs, commas, or one other character typed in a box.
class TSeparatorForm : public TFormatDlgForm {
public:
    TRadioButton* ParRadBtn = nullptr;
    TRadioButton* TabRadBtn = nullptr;
    TRadioButton* CommaRadBtn = nullptr;
    TRadioButton* OtherRadBtn = nullptr;
    TEdit* OtherEdt = nullptr;

protected:
    using TFormatDlgForm::TFormatDlgForm;
    // The radios and the box in group; commas: the third radio's caption.
    void NewSeparators(TGroupBox* group, const std::u16string& commas);
    // Lays them out in group; the size to give the group.
    SIZE LaySeparators(TGroupBox* group);
    // Checks the radio of a separator code (any other below 32: tabs).
    void ShowSeparator(int32_t separator);
    // The box takes input only while "Other" is chosen; choosing it moves
    // the focus there.
    void OtherChanged(TObject* sender);
    // True (after saying so, with the box focused) when "Other" is chosen
    // and its box is empty.
    bool OtherBlank();
};

// ---- Insert Table / Convert Text to Table ----

class TInsTableForm : public TSeparatorForm {
public:
    TInsTableForm(TComponent* AOwner, const std::vector<std::u16string>& paragraphs, const TInsTableValues& values);

    TGroupBox* SeparatePanel = nullptr;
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

class TTableToTextForm : public TSeparatorForm {
public:
    TTableToTextForm(TComponent* AOwner, int32_t separator);
    // 2 paragraph marks, 44 commas, the box's character (9 below 32), else 9.
    int32_t Separator() const;
    void ButtonRowClick(TObject* sender) override;
};

bool ShowTableToTextDialog(int32_t& separator);
