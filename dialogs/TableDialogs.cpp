#include "dialogs/TableDialogs.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "dialogs/DialogHooks.h"
#include "foundation/DialogWatch.h"
#include "foundation/Folders.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "platform/Unicode.h"

namespace {

constexpr int32_t kMaxRows = 16384;
const char* const kBlankMessage = "This value cannot be blank.";
const char* const kRestoreQuestion = "Do you want to revert to the built-in default properties for new tables?";
const char* const kSplitLimitMessage = "This operation would exceed the maximum number of columns in a table row.";

// The one character of a separator box, 2 (paragraph marks) when empty.
int32_t BoxSeparator(const TEdit* box)
{
    const std::u16string t = box->Text();
    return t.empty() ? tsParMarks : int32_t(t[0]);
}

} // namespace

// ---- The separator choice -------------------------------------------------------------------------

void TSeparatorForm::NewSeparators(TGroupBox* group, const std::u16string& commas)
{
    ParRadBtn = NewRadio(group, u"&Paragraph end marks");
    TabRadBtn = NewRadio(group, u"&Tab characters");
    CommaRadBtn = NewRadio(group, commas);
    OtherRadBtn = NewRadio(group, u"&Other:");
    OtherEdt = new TEdit(this);
    OtherEdt->SetParent(group);
    OtherEdt->SetMaxLength(1);
    OtherEdt->SetText(u"-");
}

SIZE TSeparatorForm::LaySeparators(TGroupBox* group)
{
    // Three radios on their own rows, then "Other:" with its box beside it.
    TLayoutGrid seps(ScaleByUIFont(4), ScaleByUIFont(8));
    seps.AddSpace(0, 0, 0, ScaleByUIFont(8));
    seps.Add(ParRadBtn, 1, 0, 1, 2);
    seps.Add(TabRadBtn, 2, 0, 1, 2);
    seps.Add(CommaRadBtn, 3, 0, 1, 2);
    seps.Add(OtherRadBtn, 4, 0);
    seps.Add(OtherEdt, 4, 1, 1, 1, ScaleByUIFont(30));
    return FitGroup(group, seps);
}

void TSeparatorForm::ShowSeparator(int32_t separator)
{
    if (separator == tsParMarks)
        ParRadBtn->SetChecked(true);
    else if (separator == tsComma)
        CommaRadBtn->SetChecked(true);
    else if (separator < 32)
        TabRadBtn->SetChecked(true);
    else {
        OtherEdt->SetText(std::u16string(1, char16_t(separator)));
        OtherRadBtn->SetChecked(true);
    }
}

void TSeparatorForm::OtherChanged(TObject* sender)
{
    const bool other = OtherRadBtn->Checked();
    OtherEdt->SetEnabled(other);
    OtherEdt->SetColor(other ? clWindow : clBtnFace);
    if (other && sender == OtherRadBtn && OtherEdt->CanFocus())
        OtherEdt->SetFocus();
}

bool TSeparatorForm::OtherBlank()
{
    if (!OtherRadBtn->Checked() || !OtherEdt->Text().empty())
        return false;
    ShowInformation(kBlankMessage);
    if (OtherEdt->CanFocus())
        OtherEdt->SetFocus();
    return true;
}

// ---- Insert Table ---------------------------------------------------------------------------------

TInsTableForm::TInsTableForm(TComponent* AOwner, const std::vector<std::u16string>& paragraphs,
                             const TInsTableValues& choice)
    : TSeparatorForm(AOwner, choice.Converting ? u"Convert Text to Table" : u"Insert Table", 0),
      Converting(choice.Converting), FParagraphs(paragraphs)
{
    FSetting = true;
    SeparatePanel = NewGroup(this, u"Separate text at:");
    NewSeparators(SeparatePanel, u"Co&mmas");

    SizePanel = NewGroup(this, u"");
    ColEdt = NewNumber(SizePanel, 0, 1, TableCellLimit, 0, u"", 1);
    RowEdt = NewNumber(SizePanel, 1, 1, Converting ? INT32_MAX : kMaxRows, 0, u"", 1);
    ColEdt->SetValue(std::clamp(choice.Columns, 1, TableCellLimit));
    RowEdt->SetValue(std::clamp(choice.Rows, 1, kMaxRows));

    DefBtn = NewButton(this, u"Default Properties");
    DefBtn->SetWidth(ScaleByUIFont(120));
    DefBtn->SetEnabled(choice.DefaultPropertiesEnabled);
    DefPopupMenu = new TPopupMenu(this);
    DefMenuItem1 = new TMenuItem(DefPopupMenu);
    DefMenuItem1->Caption = u"Edit";
    DefMenuItem1->OnClick = [this](TObject* s) { DefMenuItem1Click(s); };
    DefMenuItem2 = new TMenuItem(DefPopupMenu);
    DefMenuItem2->Caption = u"Restore";
    DefMenuItem2->Enabled = choice.RestoreEnabled;
    DefMenuItem2->OnClick = [this](TObject* s) { DefMenuItem2Click(s); };
    DefPopupMenu->Items()->Add(DefMenuItem1);
    DefPopupMenu->Items()->Add(DefMenuItem2);
    DefBtn->OnClick = [this](TObject* s) { DefBtnClick(s); };

    // Insert mode shows the size alone, centred; convert mode puts it below the separators.
    TLayoutGrid grid(ScaleByUIFont(6));
    TLayoutGrid sizes(ScaleByUIFont(6), ScaleByUIFont(8));
    AddLabelled(sizes, u"Number of &columns:", ColEdt, 0, 0, 1, 1, ScaleByUIFont(70));
    AddLabelled(sizes, u"Number of &rows:", RowEdt, 1, 0, 1, 1, ScaleByUIFont(70));
    const SIZE sizeNeed = FitGroup(SizePanel, sizes);
    if (Converting) {
        const SIZE s = LaySeparators(SeparatePanel);
        grid.Add(SeparatePanel, 0, 0, 1, 1, std::max(s.cx, sizeNeed.cx), s.cy);
        grid.Add(SizePanel, 1, 0, 1, 1, std::max(s.cx, sizeNeed.cx), sizeNeed.cy);
        RowEdt->SetEnabled(false);
        RowEdt->SetColor(clBtnFace);
    } else {
        SeparatePanel->SetVisible(false);
        grid.AddStretch(0, 0);
        grid.Add(SizePanel, 0, 1, 1, 1, sizeNeed.cx, sizeNeed.cy, false);
        grid.AddStretch(0, 2);
    }
    PlaceContent(grid, {DefBtn});

    for (TRadioButton* r : {ParRadBtn, TabRadBtn, CommaRadBtn, OtherRadBtn})
        r->OnClick = [this](TObject* s) { ControlChange(s); };
    OtherEdt->OnChange = [this](TObject* s) { ControlChange(s); };
    ColEdt->OnValChange = [this](TObject* s) { ControlChange(s); };
    if (Converting) {
        // The separator that splits every paragraph alike, else paragraph marks.
        ShowSeparator(DetectTableSeparator(FParagraphs));
        FSetting = false;
        ControlChange(nullptr);
    }
    FSetting = false;
    SetActiveControl(ColEdt);
}

int32_t TInsTableForm::Separator() const
{
    if (TabRadBtn->Checked())
        return tsTab;
    if (CommaRadBtn->Checked())
        return tsComma;
    if (OtherRadBtn->Checked())
        return BoxSeparator(OtherEdt);
    return tsParMarks;
}

void TInsTableForm::ControlChange(TObject* sender)
{
    if (!Converting || FSetting)
        return;
    FSetting = true;
    OtherChanged(sender);
    const int32_t sep = Separator();
    if (sender != ColEdt) {
        int32_t columns = 1, rows = 0;
        TableSizeForSeparator(FParagraphs, sep, columns, rows);
        ColEdt->SetValue(columns);
        RowEdt->SetValue(std::max(rows, 1));
    } else if (ColEdt->IsValid() && sep == tsParMarks) {
        const int32_t columns = std::max(ColEdt->ParseText(ColEdt->Text()), 1);
        RowEdt->SetValue(std::max<int32_t>((int32_t(FParagraphs.size()) + columns - 1) / columns, 1));
    }
    FSetting = false;
}

void TInsTableForm::DefBtnClick(TObject*)
{
    const POINT p = DefBtn->ClientToScreen(POINT{0, DefBtn->Height()});
    DefPopupMenu->Popup(p.x, p.y);
}

void TInsTableForm::DefMenuItem1Click(TObject*)
{
    EditTemplate = true;
    ModalResult = mrCancel;
}

void TInsTableForm::DefMenuItem2Click(TObject*)
{
    if (AskMessageBox(kRestoreQuestion, mkConfirmation, mbYes | mbNo) != mrYes)
        return;
    const std::u16string path = TOptionsHolder::DefaultTableFileName();
    // An open copy with unsaved changes is closed only when the user agrees.
    if (!DialogHooks().CloseOpenDocument(path))
        return;
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(zrv::platform::Utf16ToUtf8(path)), ec);
    DefMenuItem2->Enabled = FileExists(path);
}

void TInsTableForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (!OkWithValidValues({ColEdt, RowEdt->Enabled() ? RowEdt : nullptr}))
        return;
    if (Converting && OtherBlank())
        ModalResult = mrNone;
}

bool ShowInsertTableDialog(TDoc& doc, TInsTableValues& choice)
{
    std::vector<std::u16string> parts;
    if (choice.Converting)
        parts = SelectedParagraphParts(doc);
    TInsTableForm f(nullptr, parts, choice);
    choice.EditTemplate = false;
    if (ShowDialog(f) != mrOk) {
        choice.EditTemplate = f.EditTemplate;
        return false;
    }
    choice.Columns = f.ColEdt->Value();
    choice.Rows = f.RowEdt->Value();
    if (choice.Converting) {
        int32_t sep = f.Separator();
        // A control character typed as the separator stands for paragraph marks.
        if (f.OtherRadBtn->Checked() && sep < 32)
            sep = tsParMarks;
        choice.Separator = sep;
    }
    return true;
}

// ---- Split Cells ----------------------------------------------------------------------------------

TSplitCellsForm::TSplitCellsForm(TComponent* AOwner, int32_t columns, int32_t rows,
                                 const std::vector<std::pair<int, int>>& selectedRows)
    : TFormatDlgForm(AOwner, u"Split Cells", 0), FSelectedRows(selectedRows)
{
    ColEdt = NewNumber(this, 0, 1, TableCellLimit, 0, u"", 1);
    RowEdt = NewNumber(this, 1, 1, TableCellLimit, 0, u"", 1);
    ColEdt->SetValue(std::clamp(columns, 1, TableCellLimit));
    RowEdt->SetValue(std::clamp(rows, 1, TableCellLimit));
    TLayoutGrid grid(ScaleByUIFont(6));
    AddLabelled(grid, u"Number of &columns:", ColEdt, 0, 0, 1, 1, ScaleByUIFont(70));
    AddLabelled(grid, u"Number of &rows:", RowEdt, 1, 0, 1, 1, ScaleByUIFont(70));
    PlaceContent(grid);
    SetActiveControl(ColEdt);
}

void TSplitCellsForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (!OkWithValidValues({ColEdt, RowEdt}))
        return;
    const int32_t columns = ColEdt->Value();
    if (columns < 2)
        return;
    for (const auto& [cells, selected] : FSelectedRows)
        if (cells + (columns - 1) * selected >= TableCellLimit + 1) {
            AskMessageBox(kSplitLimitMessage, mkWarning, mbOK);
            ModalResult = mrNone;
            return;
        }
}

bool ShowSplitCellsDialog(TDoc& doc, int32_t& columns, int32_t& rows)
{
    TSplitCellsForm f(nullptr, columns, rows, SelectedCellsPerRow(doc));
    if (ShowDialog(f) != mrOk)
        return false;
    columns = f.ColEdt->Value();
    rows = f.RowEdt->Value();
    return true;
}

// ---- Insert Cells, Delete Cells ---------------------------------------------------------------------

TCellShiftForm::TCellShiftForm(TComponent* AOwner, const std::u16string& caption, const std::u16string& first,
                               const std::u16string& second, bool secondChosen)
    : TFormatDlgForm(AOwner, caption, 0)
{
    FirstRadBtn = NewRadio(this, first);
    SecondRadBtn = NewRadio(this, second);
    (secondChosen ? SecondRadBtn : FirstRadBtn)->SetChecked(true);
    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(FirstRadBtn, 0, 0);
    grid.Add(SecondRadBtn, 1, 0);
    grid.SetColumnMinimumWidth(0, ScaleByUIFont(140));
    PlaceContent(grid);
    SetActiveControl(secondChosen ? SecondRadBtn : FirstRadBtn);
}

bool ShowInsertCellsDialog(bool& down)
{
    TCellShiftForm f(nullptr, u"Insert Cells", u"Shift cells &right", u"Shift cells &down", down);
    if (ShowDialog(f) != mrOk)
        return false;
    down = f.SecondRadBtn->Checked();
    return true;
}

bool ShowDeleteCellsDialog(bool& left)
{
    // Here the flag stands for the first choice, "Shift cells left".
    TCellShiftForm f(nullptr, u"Delete Cells", u"Shift cells &left", u"Shift cells &up", !left);
    if (ShowDialog(f) != mrOk)
        return false;
    left = f.FirstRadBtn->Checked();
    return true;
}

// ---- Convert Table to Text ----------------------------------------------------------------------------

TTableToTextForm::TTableToTextForm(TComponent* AOwner, int32_t separator)
    : TSeparatorForm(AOwner, u"Convert Table to Text", 0)
{
    TGroupBox* group = NewGroup(this, u"Separate cell text with:");
    NewSeparators(group, u"&Commas");
    const SIZE s = LaySeparators(group);
    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(group, 0, 0, 1, 1, s.cx, s.cy);
    PlaceContent(grid);

    ShowSeparator(separator);
    for (TRadioButton* r : {ParRadBtn, TabRadBtn, CommaRadBtn, OtherRadBtn})
        r->OnClick = [this](TObject* sender) { OtherChanged(sender); };
    OtherChanged(nullptr);
}

int32_t TTableToTextForm::Separator() const
{
    if (ParRadBtn->Checked())
        return tsParMarks;
    if (CommaRadBtn->Checked())
        return tsComma;
    if (OtherRadBtn->Checked()) {
        const int32_t c = BoxSeparator(OtherEdt);
        return c < 32 ? tsTab : c;
    }
    return tsTab;
}

void TTableToTextForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult == mrOk && OtherBlank())
        ModalResult = mrNone;
}

bool ShowTableToTextDialog(int32_t& separator)
{
    TTableToTextForm f(nullptr, separator);
    if (ShowDialog(f) != mrOk)
        return false;
    separator = f.Separator();
    return true;
}
