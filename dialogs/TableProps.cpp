/*
 * Shows a table's properties on six tab pages and lets the user change them. The constructor
 * builds the controls and points their events at ControlChange, which passes the sender to
 * ApplyChange to write into the model, then to UpdateControls to read the model back into the
 * controls. FUpdating keeps that reading back from being taken for user input, and
 * FStructureChanged asks for the fields that are otherwise left alone. Typed widths wait in
 * PendingWidth until something else is used. The border page has its own mouse and menu handlers,
 * which work on Borders and then refresh in the same way. The caller's row data is written after
 * OK, through CopyWorkTo.
 */
#include "dialogs/TableProps.h"

#include <algorithm>
#include <optional>

#include "dialogs/BordersDialog.h"
#include "dialogs/DialogRecall.h"
#include "dialogs/TablePropsModel.h"
#include "foundation/Colors.h"
#include "foundation/DialogWatch.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Input.h"
#include "dialogs/DialogHooks.h"
#include "document/Doc.h"
#include "foundation/Constants.h"
#include "foundation/Folders.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"


namespace {

// Indexes into both the pages and their layout grids, so they must keep the order of the tab
// titles. The constructor also relies on Table, Row and Column being below 3.
enum : int { tpTable = 0, tpRow = 1, tpColumn = 2, tpCell = 3 };
const char* const kDefaultQuestion = "Do you want the current table properties to be used to create new tables?";
const char* const kTemplateWriteFailed = "Cannot write the default table template.";

// A common value of several, or none when they differ.
template <class T>
struct TCommon {
    // Empty in two cases, before the first Add and after a mismatch; Mixed tells them apart.
    std::optional<T> Value;
    bool Mixed = false;
    bool Any = false;
    // Adding 5, 5, 7 keeps 5 twice and then drops it. Any stays true afterwards, so a later value
    // cannot bring Value back.
    void Add(T v)
    {
        if (!Any) {
            Value = v;
            Any = true;
        } else if (Value && *Value != v) {
            Value.reset();
            Mixed = true;
        }
    }
};

std::u16string UnitName()
{
    // The clamp keeps the index inside the five unit names, whatever the option holds.
    const std::string_view name = MeasurementUnitNames[size_t(std::clamp(MeasurementUnit, 0, 4))];
    return zrv::platform::Utf8ToUtf16(std::string(name));
}

// checkedValue lets a check box show a flag the other way round: the "Allow row to break" box
// passes 0, because the field behind it forbids the break. No common value, which includes no
// values at all, gives the grayed state.
TCheckBoxState StateOf(const TCommon<int32_t>& c, int32_t checkedValue)
{
    if (!c.Value)
        return cbGrayed;
    return *c.Value == checkedValue ? cbChecked : cbUnchecked;
}

// The caption of the chosen rows or columns (indexes, ascending): "Row 3",
// "Rows 2-4" for a run, "3 rows" otherwise.
std::u16string ChosenCaption(const std::vector<int>& chosen, const char16_t* one, const char16_t* run,
                             const char16_t* count)
{
    // The list must hold at least one index, because front() and back() are read without a check.
    // Indexes count from 0 and captions from 1, hence the + 1 below.
    auto number = [](int n) { return zrv::platform::Utf8ToUtf16(std::to_string(n)); };
    if (chosen.size() == 1)
        return one + number(chosen[0] + 1);
    // Ascending indexes without repeats form a run exactly when their span equals their number: 1,
    // 2, 3 span 3, while 0, 2, 5 span 6 and fall through to the plain count.
    if (chosen.back() - chosen.front() + 1 == int(chosen.size()))
        return run + number(chosen.front() + 1) + u"-" + number(chosen.back() + 1);
    return number(int(chosen.size())) + count;
}

}

// The build order matters: controls first, then layout, then events, and the first fill last.
// UpdateControls touches controls of all six pages and also Borders, so nothing may still be null
// when it runs.
TTablePropsForm::TTablePropsForm(TComponent* AOwner, TTablePropsModel& model)
    : TFormatDlgForm(AOwner, u"Table Properties", 37630), Model(model)
{
    PageControl = new TPageControl(this);
    PageControl->SetParent(this);
    TTabSheet* pages[6];
    const char16_t* titles[6] = {u"Table", u"Row", u"Column", u"Cell", u"Borders", u"Shading"};
    for (int i = 0; i < 6; ++i)
        pages[i] = NewTabSheet(this, PageControl, titles[i]);
    // Index 0 is percent and index 1 the measurement unit in the three width lists; the code below
    // tests these indexes and not the texts.
    const std::vector<std::u16string> kinds{u"Percent", UnitName()};
    const int w = ScaleByUIFont(90);
    std::vector<TLayoutGrid*> grids;
    // Grids for the first four pages; BuildBorderPages appends those of Borders and Shading, so
    // that the vector matches the page order when FitPages takes it.
    for (int i = 0; i < 4; ++i)
        grids.push_back(new TLayoutGrid(ScaleByUIFont(6), ScaleByUIFont(8)));
    auto marginLabels = std::vector<std::u16string>{u"L&eft:", u"&Top:", u"Ri&ght:", u"&Bottom:"};

    // Table page.
    TTabSheet* t = pages[tpTable];
    // The limits are in tenths, since percentages are shown with one decimal: 50 to 2000 means
    // 5.0% to 200.0%. UpdateControls changes limits, decimals and tail when the unit is chosen
    // instead.
    TableWidthEdt = NewNumber(t, 0, 50, 2000, 1, u"%", 10);
    TableWidthCmbBx = NewList(t, 0, kinds);
    TableLAlignRadBtn = NewRadio(t, u"&Left");
    TableCAlignRadBtn = NewRadio(t, u"&Center");
    TableRAlignRadBtn = NewRadio(t, u"&Right");
    // The lower limit is negative, so a table may start to the left of the point the indent is
    // measured from.
    LeftIndentEdt = NewUnitEdit(t, 0, -MaxTableTwips, MaxTableTwips, 10);
    for (int s = 0; s < 4; ++s)
        DefMarginEdt[s] = NewUnitEdit(t, s, 0, MaxTableTwips, 10);
    TLayoutGrid& g = *grids[tpTable];
    AddLabelled(g, u"&Width:", TableWidthEdt, 0, 0, 1, 1, w);
    g.Add(TableWidthCmbBx, 0, 2, 1, 2, ScaleByUIFont(110));
    g.Add(NewLabel(t, u"Alignment"), 1, 0, 1, 4);
    g.Add(TableLAlignRadBtn, 2, 0);
    g.Add(TableCAlignRadBtn, 2, 1);
    g.Add(TableRAlignRadBtn, 2, 2);
    AddLabelled(g, u"&Indent from left:", LeftIndentEdt, 3, 0, 1, 1, w);
    g.Add(NewLabel(t, u"Default cell margins"), 4, 0, 1, 4);
    for (int s = 0; s < 4; ++s) {
        // Two sides share a grid row, with label and box side by side: left (0) and top (1) go to
        // row 5 at columns 0 and 2, right (2) and bottom (3) to row 6.
        g.Add(NewLabel(t, marginLabels[size_t(s)], DefMarginEdt[s]), 5 + s / 2, (s % 2) * 2);
        g.Add(DefMarginEdt[s], 5 + s / 2, (s % 2) * 2 + 1, 1, 1, w);
    }
    g.SetRowStretch(7, 1);

    // Previous and Next around a bold centred label, atop a page.
    auto navigator = [this](TTabSheet* page, TLayoutGrid& g, TButton*& prev, TLabel*& label, TButton*& next) {
        // The button and label parameters are references to pointers, so these assignments fill
        // the form's own members, which UpdateControls and ApplyChange use later.
        prev = NewButton(page, u"<< &Previous");
        label = NewLabel(page, u"");
        label->Alignment = taCenter;
        label->Font()->SetStyle(fsBold);
        next = NewButton(page, u"&Next >>");
        g.Add(prev, 0, 0);
        g.Add(label, 0, 1);
        g.Add(next, 0, 2);
    };

    // Row page.
    TTabSheet* r = pages[tpRow];
    navigator(r, *grids[tpRow], PrevRowBtn, RowLbl, NextRowBtn);
    RowHeightChkBx = NewCheck(r, u"Specify &height:", 0, false);
    RowHeightCmbBx = NewList(r, 0, {u"at least", u"exactly"});
    RowHeightEdt = NewUnitEdit(r, 0, 0, MaxTableTwips, 10);
    CantSplitChkBx = NewCheck(r, u"Allow row to &break across pages", 0, false);
    HeaderRowChkBx = NewCheck(r, u"&Repeat as header row at the top of each page", 0, false);
    TLayoutGrid& gr = *grids[tpRow];
    gr.Add(RowHeightChkBx, 1, 0);
    gr.Add(RowHeightCmbBx, 1, 1);
    gr.Add(RowHeightEdt, 1, 2, 1, 1, w);
    gr.Add(CantSplitChkBx, 2, 0, 1, 3);
    gr.Add(HeaderRowChkBx, 3, 0, 1, 3);
    gr.SetRowStretch(4, 1);

    // Column page.
    TTabSheet* c = pages[tpColumn];
    navigator(c, *grids[tpColumn], PrevColBtn, ColLbl, NextColBtn);
    ColWidthEdt = NewNumber(c, 0, 10, 1000, 1, u"%", 10);
    ColWidthCmbBx = NewList(c, 0, kinds);
    TLayoutGrid& gc = *grids[tpColumn];
    AddLabelled(gc, u"&Width:", ColWidthEdt, 1, 0, 1, 1, w);
    gc.Add(ColWidthCmbBx, 1, 2);
    gc.SetRowStretch(2, 1);

    // Cell page.
    TTabSheet* e = pages[tpCell];
    // Cell and column widths go from 1.0% to 100.0% in tenths, because ShowWidth measures them
    // against the table's width and not the page's.
    CellWidthEdt = NewNumber(e, 0, 10, 1000, 1, u"%", 10);
    CellWidthCmbBx = NewList(e, 0, kinds);
    TGroupBox* valign = NewGroup(e, u"");
    CellTAlignRadBtn = NewRadio(valign, u"&Top");
    CellCAlignRadBtn = NewRadio(valign, u"&Center");
    CellBAlignRadBtn = NewRadio(valign, u"&Bottom");
    valign->SetVisible(true);
    SameAsTableChkBx = NewCheck(e, u"&Same as the whole table", 0, true);
    for (int s = 0; s < 4; ++s)
        CellMarginEdt[s] = NewUnitEdit(e, s, 0, MaxTableTwips, 10);
    TLayoutGrid& ge = *grids[tpCell];
    AddLabelled(ge, u"&Width:", CellWidthEdt, 0, 0, 1, 1, w);
    ge.Add(CellWidthCmbBx, 0, 2, 1, 2);
    ge.Add(NewLabel(e, u"Vertical alignment"), 1, 0, 1, 4);
    {
        // The group's own small grid is laid out first, because the page grid needs the finished
        // size of the group to place it as one item.
        TLayoutGrid va(ScaleByUIFont(6));
        va.Add(CellTAlignRadBtn, 0, 0);
        va.Add(CellCAlignRadBtn, 0, 1);
        va.Add(CellBAlignRadBtn, 0, 2);
        const SIZE s = FitGroup(valign, va);
        ge.Add(valign, 2, 0, 1, 4, s.cx, s.cy);
    }
    ge.Add(NewLabel(e, u"Margins"), 3, 0, 1, 4);
    ge.Add(SameAsTableChkBx, 4, 0, 1, 4);
    for (int s = 0; s < 4; ++s) {
        ge.Add(NewLabel(e, marginLabels[size_t(s)], CellMarginEdt[s]), 5 + s / 2, (s % 2) * 2);
        ge.Add(CellMarginEdt[s], 5 + s / 2, (s % 2) * 2 + 1, 1, 1, w);
    }
    ge.SetRowStretch(7, 1);

    // Creates Borders as well as the controls of the last two pages, so it has to come before the
    // UpdateControls call at the end.
    BuildBorderPages(pages[4], pages[5], grids);

    DefBtn = NewButton(this, u"Default...");
    DefBtn->SetWidth(ScaleByUIFont(90));
    DefBtn->OnClick = [this](TObject* s) { DefBtnClick(s); };
    // The default template cannot be replaced from itself, so the button is off when the document
    // being edited is that file.
    if (Model.Doc && !Model.Doc->FileName.empty() &&
        SamePath(Model.Doc->FileName, TOptionsHolder::DefaultTableFileName()))
        DefBtn->SetEnabled(false);

    // Runs before the outer grid is filled, which takes the width and height of PageControl as
    // they stand.
    FitPages(PageControl, grids);
    TLayoutGrid grid(ScaleByUIFont(8));
    grid.Add(PageControl, 0, 0, 1, 1, PageControl->Width(), PageControl->Height());
    PlaceContent(grid, {DefBtn});
    for (TLayoutGrid* gg : grids)
        delete gg;

    // Every value control reports its change.
    auto change = [this](TObject* s) { ControlChange(s); };
    for (TValEdit* v : {TableWidthEdt, LeftIndentEdt, RowHeightEdt, ColWidthEdt, CellWidthEdt})
        v->OnValChange = change;
    for (int s = 0; s < 4; ++s) {
        DefMarginEdt[s]->OnValChange = change;
        CellMarginEdt[s]->OnValChange = change;
    }
    for (TComboBox* b : {TableWidthCmbBx, RowHeightCmbBx, ColWidthCmbBx, CellWidthCmbBx})
        b->OnChange = change;
    // The navigation buttons use the same handler as the value controls; ApplyChange tells them
    // apart by sender.
    for (TControl* b : std::initializer_list<TControl*>{TableLAlignRadBtn, TableCAlignRadBtn, TableRAlignRadBtn,
                                                        PrevRowBtn, NextRowBtn, RowHeightChkBx, CantSplitChkBx,
                                                        HeaderRowChkBx, PrevColBtn, NextColBtn, CellTAlignRadBtn,
                                                        CellCAlignRadBtn, CellBAlignRadBtn, SameAsTableChkBx})
        b->OnClick = change;

    // The page: the selection's kind overrides a remembered Table, Row or Column page.
    int page = DialogRecall.TablePropsPage;
    // Selection kind 1 opens the Column page and kind 2 the Row page; other kinds keep the
    // remembered one. A remembered Cell, Borders or Shading page stays, whatever is selected.
    if (page < 3 && Model.Doc) {
        const uint8_t kind = Model.SelectionKind();
        if (kind == 1)
            page = tpColumn;
        else if (kind == 2)
            page = tpRow;
    }
    // The upper bound guards against a remembered index beyond the last page.
    PageControl->SetActivePageIndex(std::min(page, PageControl->PageCount() - 1));
    // Without this the width and row height boxes would stay unfilled, as they are refreshed only
    // after a structure change or a change of their own list or check box.
    FStructureChanged = true;
    UpdateControls(nullptr);
}

TTablePropsForm::~TTablePropsForm() = default;

// ---- refreshing ----

void TTablePropsForm::ShowWidth(TValEdit* edit, TComboBox* kind, const std::vector<TCellRef>& cells, TObject* sender)
{
    // The width and its kind are compared separately: cells can agree on percent and still differ
    // in width, which leaves a blank box that can be typed in.
    TCommon<int32_t> width, percent;
    for (const TCellRef& c : cells) {
        // Continuation cells do not count, so their values cannot make the others look mixed.
        if (Model.IsContinuation(c))
            continue;
        width.Add(Model.CellWidth(c));
        percent.Add(Model.Cell(c, cfRelativeWidth));
    }
    // An index of -1 shows that the cells differ in kind. The list is left alone when the user has
    // just changed it.
    if (sender != kind)
        kind->SetItemIndex(percent.Value ? (*percent.Value ? 0 : 1) : -1);
    // Leaves before the text is touched, so that a number being typed is not rewritten under the
    // caret.
    if (sender == edit)
        return;
    // With mixed kinds a single number would have no clear unit, so the box is emptied and
    // disabled until a kind is chosen.
    if (!percent.Value) {
        edit->SetEnabled(false);
        edit->SetText(u"");
        return;
    }
    edit->SetEnabled(true);
    // At least 1, because the width is the divisor in MulDiv.
    const int32_t tableWidth = std::max(Model.GetTableWidth(), 1);
    if (*percent.Value) {
        // Decimals, tail and limits are set before the value that is shown with them. A cell of
        // 2880 twips in a table of 9600 gives 2880 * 1000 / 9600 = 300, shown as 30.0%.
        edit->SetSepDigits(1);
        edit->SetTailString(u"%");
        edit->Min = 10;
        edit->Max = 1000;
        if (width.Value)
            edit->SetValue(std::clamp(MulDiv(*width.Value, 1000, tableWidth), 10, 1000));
        else
            edit->SetText(u"");
    } else {
        edit->SetSepDigits(2);
        edit->UseUnitTail();
        // Min and Max are in hundredths of the chosen unit, whereas SetTwips takes twips; that is
        // why the clamp below uses the unconverted limits.
        edit->Min = TwipsToUnitHundredths(MinCellWidth);
        edit->Max = TwipsToUnitHundredths(MaxTableTwips);
        if (width.Value)
            edit->SetTwips(std::clamp(*width.Value, MinCellWidth, MaxTableTwips));
        else
            edit->SetText(u"");
    }
}

// Shows what the target cells have in common. Alignment and margins are read again on each call,
// but the width only after a structure change or a new width kind, so other edits on the page do
// not disturb it.
void TTablePropsForm::RefreshCellPage(TObject* sender)
{
    const std::vector<TCellRef> cells = Model.GetTargetCells(false, false);
    if (FStructureChanged || sender == CellWidthCmbBx)
        ShowWidth(CellWidthEdt, CellWidthCmbBx, cells, sender);
    TCommon<int32_t> valign;
    TCommon<int32_t> margins[4];
    for (const TCellRef& c : cells) {
        valign.Add(Model.Cell(c, cfVerticalAlign));
        // Relies on the four padding fields being numbered in a row, in the order left, top,
        // right, bottom of the margin boxes.
        for (int s = 0; s < 4; ++s)
            margins[s].Add(Model.Cell(c, TCellField(cfPadLeft + s)));
    }
    // When the cells differ, valign.Value is empty and none of the three radios is checked.
    CellTAlignRadBtn->SetChecked(valign.Value && *valign.Value == 0);
    CellCAlignRadBtn->SetChecked(valign.Value && *valign.Value == 1);
    CellBAlignRadBtn->SetChecked(valign.Value && *valign.Value == 2);
    if (!valign.Value)
        for (TRadioButton* b : {CellTAlignRadBtn, CellCAlignRadBtn, CellBAlignRadBtn})
            b->SetChecked(false);
    // The box is checked when all four sides take the table's margin in common, and grayed when
    // some side has no common value. Left at 100 in one cell and 200 in another grays it; four
    // common values, at least one of them explicit, uncheck it.
    bool allSame = true, anyMixed = false;
    for (const auto& m : margins) {
        anyMixed |= !m.Value.has_value();
        allSame &= m.Value && *m.Value == MarginSameAsTable;
    }
    // Skipped for the box itself, whose new state then decides below whether the margins can be
    // edited.
    if (sender != SameAsTableChkBx)
        SameAsTableChkBx->SetState(allSame ? cbChecked : anyMixed ? cbGrayed : cbUnchecked);
    const bool edits = SameAsTableChkBx->State() == cbUnchecked;
    for (int s = 0; s < 4; ++s) {
        CellMarginEdt[s]->SetEnabled(edits);
        if (sender == CellMarginEdt[s])
            continue;
        // A side that follows the table is shown blank rather than as its marker value, even when
        // other sides have explicit margins.
        if (!edits || !margins[s].Value || *margins[s].Value == MarginSameAsTable)
            CellMarginEdt[s]->SetText(u"");
        else
            CellMarginEdt[s]->SetTwips(*margins[s].Value);
    }
}

// Copies the model into the controls. The sender mostly keeps what the user gave it, and a null
// sender, as the constructor passes, also fills the indent and the default margins. It may run
// after any model change, since events raised meanwhile are ignored by ControlChange.
void TTablePropsForm::UpdateControls(TObject* sender)
{
    FUpdating = true;
    // Table width.
    if (sender != TableWidthCmbBx)
        TableWidthCmbBx->SetItemIndex(Model.Row(0, rfPreferredWidth) != 0 ? 0 : 1);
    if (sender != TableWidthEdt) {
        // The list decides the unit, so it has to be settled before the box. A new kind changes
        // decimals, tail and limits first and the number last.
        if (TableWidthCmbBx->ItemIndex() == 1) {
            TableWidthEdt->SetSepDigits(2);
            TableWidthEdt->UseUnitTail();
            TableWidthEdt->Min = TwipsToUnitHundredths(MinCellWidth);
            TableWidthEdt->Max = TwipsToUnitHundredths(MaxTableTwips);
            TableWidthEdt->SetTwips(Model.GetTableWidth());
        } else {
            TableWidthEdt->SetSepDigits(1);
            TableWidthEdt->SetTailString(u"%");
            TableWidthEdt->Min = 50;
            TableWidthEdt->Max = 2000;
            // Percent is relative to the available width: 4500 of 9000 twips gives 500, shown as
            // 50.0%. The divisor is kept at 1 or more.
            TableWidthEdt->SetValue(MulDiv(Model.GetTableWidth(), 1000, std::max(Model.AvailableWidth, 1)));
        }
    }
    // Alignment and indent.
    const int32_t alignment = Model.Row(0, rfAlignment);
    // Any alignment other than 1 or 2 is shown as left, so one radio is always on.
    TableLAlignRadBtn->SetChecked(alignment != 1 && alignment != 2);
    TableCAlignRadBtn->SetChecked(alignment == 1);
    TableRAlignRadBtn->SetChecked(alignment == 2);
    // The indent can be typed only for a left-aligned table; ValidateTouchedEdits skips it under
    // the same condition.
    LeftIndentEdt->SetEnabled(TableLAlignRadBtn->Checked());
    // Filled once, at the start: later refreshes leave these boxes as the user typed them.
    if (sender == nullptr) {
        LeftIndentEdt->SetTwips(Model.GetTableLeft());
        for (int s = 0; s < 4; ++s)
            DefMarginEdt[s]->SetTwips(Model.Row(0, TRowField(rfPadLeft + s)));
    }

    // Rows.
    const std::vector<int> rows = Model.GetSelectedRows();
    RowLbl->SetCaption(ChosenCaption(rows, u"Row ", u"Rows ", u" rows"));
    PrevRowBtn->SetEnabled(Model.RowCount() > 1);
    NextRowBtn->SetEnabled(Model.RowCount() > 1);
    // The second three collect the values read with the extra true argument. ApplyChange writes
    // those same values back when a box is set to grayed, row by row.
    TCommon<int32_t> height, cantSplit, header, height0, cantSplit0, header0;
    for (int i : rows) {
        height.Add(Model.Row(i, rfHeight));
        cantSplit.Add(Model.Row(i, rfKeepTogether));
        header.Add(Model.Row(i, rfHeaderRow));
        height0.Add(Model.Row(i, rfHeight, true));
        cantSplit0.Add(Model.Row(i, rfKeepTogether, true));
        header0.Add(Model.Row(i, rfHeaderRow, true));
    }
    // Grayed can be chosen only where those second values differ; elsewhere it would have nothing
    // to bring back beyond one common value.
    RowHeightChkBx->AllowGrayed = height0.Mixed;
    CantSplitChkBx->AllowGrayed = cantSplit0.Mixed;
    HeaderRowChkBx->AllowGrayed = header0.Mixed;
    // Checking the box first stores height 0 in the rows, so reading the state back here for that
    // sender would uncheck it again at once.
    if (sender != RowHeightChkBx)
        RowHeightChkBx->SetState(!height.Value ? cbGrayed : *height.Value != 0 ? cbChecked : cbUnchecked);
    const bool heightOn = RowHeightChkBx->State() == cbChecked;
    RowHeightCmbBx->SetEnabled(heightOn);
    RowHeightEdt->SetEnabled(heightOn);
    if (FStructureChanged || sender == RowHeightChkBx) {
        // The sign of the height carries the rule: -400 shows "exactly" with 400 twips, 400 shows
        // "at least" with the same number.
        if (heightOn && height.Value) {
            if (sender != RowHeightCmbBx)
                RowHeightCmbBx->SetItemIndex(*height.Value < 0 ? 1 : 0);
            if (sender != RowHeightEdt)
                RowHeightEdt->SetTwips(std::abs(*height.Value));
        } else if (sender != RowHeightEdt) {
            RowHeightEdt->SetTwips(0);
        }
    }
    if (RowHeightCmbBx->ItemIndex() < 0)
        RowHeightCmbBx->SetItemIndex(0);
    // The field forbids the break while the caption allows it, so 0 means checked here and 1 means
    // checked for the header row.
    CantSplitChkBx->SetState(StateOf(cantSplit, 0));
    HeaderRowChkBx->SetState(StateOf(header, 1));
    HeaderRowChkBx->SetEnabled(Model.HeaderRowAllowed(rows));

    // Columns.
    const std::vector<TColumnExtent> extents = Model.GetColumnExtents();
    const std::vector<int> cols = Model.GetSelectedColumns();
    PrevColBtn->SetEnabled(extents.size() > 1);
    NextColBtn->SetEnabled(extents.size() > 1);
    ColLbl->SetCaption(ChosenCaption(cols, u"Column ", u"Columns ", u" columns"));
    // Handled like the cell width: only after a move to other columns or a new kind, which keeps
    // other changes from rewriting the box.
    if (FStructureChanged || sender == ColWidthCmbBx)
        ShowWidth(ColWidthEdt, ColWidthCmbBx, Model.GetColumnCells(cols), sender);
    RefreshCellPage(sender);

    // Borders and shading.
    if (sender != BorderCmbBx)
        RefreshTargetList(BorderCmbBx);
    if (sender != ShadingCmbBx)
        RefreshTargetList(ShadingCmbBx);
    // Comes after both target lists are refreshed, because cells or whole table is read from their
    // chosen item.
    UpdateBorderPreview();
    bool mixed = false;
    const int32_t shading = Borders->CommonShading(ShadingWholeTable(), mixed);
    // ColorNone stands for mixed shading; ApplyChange ignores it, so showing it cannot paint the
    // cells.
    if (sender != ShadingColorCmbBx)
        ShadingColorCmbBx->SetColor32(mixed ? ColorNone : shading);
    // BuildBorderPages leaves the index at -1, so this normally runs in the first refresh only and
    // the user's later choice of width and colour stays.
    if (BorderControls.WidthList->ItemIndex() < 0) {
        // The first real line gives the width and colour to apply.
        int found = -1;
        for (int i = 0; i < BorderPositionCount && found < 0; ++i)
            if (Borders->States[i].Style >= 0 && Borders->States[i].Style != BorderStyleNoLine)
                found = i;
        const int index = found >= 0 ? BorderWidthIndex(Borders->States[found].Width) : -1;
        // A width that is not in the list, or no line at all, falls back to entry 1, the same
        // default as in ChosenWidth.
        BorderControls.WidthList->SetItemIndex(index >= 0 ? index : 1);
        BorderControls.ColorList->SetColor32(found >= 0 ? Borders->States[found].Color : ColorAutomatic);
    }
    // Forgets a mouse press in progress: after a refresh the release counts as held for 0 ms and
    // so as a short click.
    PressTick = 0;

    // Cleared last, so that the assignments above have not been taken for user changes.
    FUpdating = false;
    FStructureChanged = false;
}

// ---- changes ----

void TTablePropsForm::ApplyPendingWidth(bool refresh)
{
    // Applies a typed width that is still waiting, if there is one. Callers that refresh by
    // themselves pass false.
    if (!PendingWidth)
        return;
    TValEdit* e = PendingWidth;
    // Cleared before the change is made, so that a nested call finds nothing left to apply.
    PendingWidth = nullptr;
    ApplyChange(e);
    if (refresh)
        UpdateControls(e);
}

void TTablePropsForm::ControlChange(TObject* sender)
{
    // The event comes from UpdateControls and not from the user. The control now shows a value
    // from the model, so it no longer counts as touched and is not validated on OK.
    if (FUpdating) {
        Touched.erase(dynamic_cast<TControl*>(sender));
        return;
    }
    if (auto* c = dynamic_cast<TControl*>(sender))
        Touched.insert(c);
    // Width edits wait until something else is used.
    if (sender == TableWidthEdt || sender == ColWidthEdt || sender == CellWidthEdt) {
        // Typing 25 reports a change at 2 already, which would resize the cells to a width nobody
        // wanted. The same box therefore just stays pending, and moving to another width box
        // applies the first one.
        if (PendingWidth && PendingWidth != sender)
            ApplyPendingWidth(false);
        PendingWidth = static_cast<TValEdit*>(sender);
        return;
    }
    // The refresh waits until the sender's own change is made, so that the
    // sender keeps the state the user gave it.
    ApplyPendingWidth(false);
    // The model is changed first and the controls follow, so that dependent fields show the result
    // of this change.
    ApplyChange(sender);
    UpdateControls(sender);
}

// Reads the sender and writes to the model, to Borders or to the remembered border and shading
// targets. It sets no control itself, leaving that to UpdateControls.
void TTablePropsForm::ApplyChange(TObject* sender)
{
    // An empty box is not applied: blank stands for differing values, which must survive as they
    // are.
    auto valid = [](TValEdit* e) { return !e->Text().empty() && e->IsValid(); };
    auto valueOf = [](TValEdit* e) { return e->ParseText(e->Text()); };
    const std::vector<int> rows = Model.GetSelectedRows();
    if (sender == TableWidthCmbBx) {
        Model.SetTableWidthKind(TableWidthCmbBx->ItemIndex() == 0);
    } else if (sender == TableWidthEdt) {
        if (valid(TableWidthEdt)) {
            const bool percent = TableWidthCmbBx->ItemIndex() == 0;
            Model.ApplyTableWidth(percent, percent ? valueOf(TableWidthEdt) : TableWidthEdt->GetTwips());
        }
    } else if (sender == TableLAlignRadBtn || sender == TableCAlignRadBtn || sender == TableRAlignRadBtn) {
        // A click that leaves the radio off changes nothing; the alignment comes from the one that
        // is on.
        if (static_cast<TRadioButton*>(sender)->Checked())
            Model.SetAlignment(sender == TableLAlignRadBtn ? 0 : sender == TableCAlignRadBtn ? 1 : 2);
    } else if (sender == LeftIndentEdt) {
        if (valid(LeftIndentEdt))
            Model.SetIndent(LeftIndentEdt->GetTwips());
    } else if (sender == PrevRowBtn || sender == NextRowBtn) {
        Model.SelectNeighbourRow(sender == NextRowBtn);
        // Another row is now shown, so the height has to be filled in again although its controls
        // did not change.
        FStructureChanged = true;
    } else if (sender == RowHeightChkBx) {
        // Grayed gives each row its value from the second set back. Checked and unchecked both
        // store 0; the height itself arrives later through the box.
        for (int i : rows)
            Model.SetRow(i, rfHeight, RowHeightChkBx->State() == cbGrayed ? Model.Row(i, rfHeight, true) : 0);
        FStructureChanged = true;
    } else if (sender == RowHeightCmbBx || sender == RowHeightEdt) {
        if (sender == RowHeightEdt && !valid(RowHeightEdt))
            return;
        // A new number goes to all chosen rows, but a new rule keeps each row's own height: rows
        // of 400 and 600 switched to "exactly" become -400 and -600.
        const bool exactly = RowHeightCmbBx->ItemIndex() == 1;
        for (int i : rows) {
            const int32_t h = sender == RowHeightEdt ? RowHeightEdt->GetTwips() : std::abs(Model.Row(i, rfHeight));
            Model.SetRow(i, rfHeight, exactly ? -h : h);
        }
    } else if (sender == CantSplitChkBx) {
        for (int i : rows)
            Model.SetRow(i, rfKeepTogether,
                         CantSplitChkBx->State() == cbGrayed ? Model.Row(i, rfKeepTogether, true)
                                                             : (CantSplitChkBx->Checked() ? 0 : 1));
    } else if (sender == HeaderRowChkBx) {
        for (int i : rows)
            Model.SetRow(i, rfHeaderRow,
                         HeaderRowChkBx->State() == cbGrayed ? Model.Row(i, rfHeaderRow, true)
                                                             : (HeaderRowChkBx->Checked() ? 1 : 0));
    } else if (sender == PrevColBtn || sender == NextColBtn) {
        Model.SelectNeighbourColumn(sender == NextColBtn);
        FStructureChanged = true;
    } else if (sender == ColWidthEdt || sender == CellWidthEdt) {
        TValEdit* e = static_cast<TValEdit*>(sender);
        TComboBox* kind = sender == ColWidthEdt ? ColWidthCmbBx : CellWidthCmbBx;
        // Without a common kind the number could be percent or twips, so it is not applied.
        if (!valid(e) || kind->ItemIndex() < 0)
            return;
        const std::vector<TCellRef> cells = sender == ColWidthEdt ? Model.GetColumnCells(Model.GetSelectedColumns())
                                                                  : Model.GetTargetCells(true, false);
        const bool percent = kind->ItemIndex() == 0;
        Model.ApplyCellWidth(cells, percent, percent ? valueOf(e) : e->GetTwips());
    } else if (sender == ColWidthCmbBx || sender == CellWidthCmbBx) {
        const std::vector<TCellRef> cells = sender == ColWidthCmbBx
                                                ? Model.GetColumnCells(Model.GetSelectedColumns())
                                                : Model.GetTargetCells(true, false);
        Model.SetCellWidthKind(cells, static_cast<TComboBox*>(sender)->ItemIndex() == 0);
        // The same width has to be shown in the other unit, with other limits.
        FStructureChanged = true;
    } else if (sender == CellTAlignRadBtn || sender == CellCAlignRadBtn || sender == CellBAlignRadBtn) {
        if (static_cast<TRadioButton*>(sender)->Checked())
            Model.SetVerticalAlign(Model.GetTargetCells(true, false),
                                   uint8_t(sender == CellTAlignRadBtn ? 0 : sender == CellCAlignRadBtn ? 1 : 2));
    } else if (sender == SameAsTableChkBx) {
        if (SameAsTableChkBx->State() != cbGrayed)
            Model.SetSameAsTable(Model.GetTargetCells(true, false), SameAsTableChkBx->Checked());
    } else if (sender == BorderCmbBx || sender == ShadingCmbBx) {
        (sender == BorderCmbBx ? DialogRecall.TableBorderTarget : DialogRecall.TableShadingTarget) =
            static_cast<TComboBox*>(sender)->ItemIndex() == static_cast<TComboBox*>(sender)->Count() - 1 ? 1 : 0;
    } else if (sender == ShadingColorCmbBx) {
        const int32_t c = ShadingColorCmbBx->Color32();
        if (c != ColorNone)
            Borders->ApplyShading(ShadingWholeTable(), c);
    } else {
        // What remains are the eight margin boxes, found by comparing the sender with both arrays;
        // any other sender passes through without effect.
        for (int s = 0; s < 4; ++s) {
            if (sender == DefMarginEdt[s] && valid(DefMarginEdt[s]))
                Model.SetDefaultMargin(s, DefMarginEdt[s]->GetTwips());
            if (sender == CellMarginEdt[s] && valid(CellMarginEdt[s]))
                Model.SetCellMargin(Model.GetTargetCells(true, false), s, CellMarginEdt[s]->GetTwips());
        }
    }
}

// Checks the boxes in the order of the pages and stops at the first that fails. The pending width
// goes in first, because OK or Default may be pressed straight after typing it.
bool TTablePropsForm::ValidateTouchedEdits()
{
    ApplyPendingWidth();
    std::vector<TValEdit*> order{TableWidthEdt};
    if (TableLAlignRadBtn->Checked())
        order.push_back(LeftIndentEdt);
    for (TValEdit* e : DefMarginEdt)
        order.push_back(e);
    order.push_back(RowHeightEdt);
    order.push_back(ColWidthEdt);
    order.push_back(CellWidthEdt);
    for (TValEdit* e : CellMarginEdt)
        order.push_back(e);
    for (TValEdit* e : order) {
        // Untouched boxes show values from the model and may be blank for mixed cells, so they are
        // passed over, as are disabled ones, which the user could not correct.
        if (!Touched.count(e) || !e->Enabled())
            continue;
        if (!e->ValidateOrEmpty())
            return false;
    }
    return true;
}

// Writes the settings as they stand in the dialog, which stays open. A failed check, a refusal or
// a template copy that was not closed ends it before anything is written.
void TTablePropsForm::DefBtnClick(TObject*)
{
    if (!ValidateTouchedEdits())
        return;
    if (AskMessageBox(kDefaultQuestion, mkConfirmation, mbYes | mbNo) != mrYes)
        return;
    if (!Model.Doc)
        return;
    // An open copy of the template with unsaved changes closes only when the user agrees.
    if (!DialogHooks().CloseOpenDocument(TOptionsHolder::DefaultTableFileName()))
        return;
    if (!WriteDefaultTableTemplate(*Model.Doc, Model))
        ShowError(kTemplateWriteFailed);
}

void TTablePropsForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    // The base class has set ModalResult by now. Other results skip the checks, so a half-typed
    // number cannot keep the user from leaving.
    if (ModalResult != mrOk)
        return;
    if (!ValidateTouchedEdits()) {
        // Taking the result back keeps the dialog open at the box that failed.
        ModalResult = mrNone;
        return;
    }
    DialogRecall.TablePropsPage = PageControl->ActivePageIndex();
    DialogRecall.TableBorderTarget = BordersWholeTable() ? 1 : 0;
    DialogRecall.TableShadingTarget = ShadingWholeTable() ? 1 : 0;
}

// Returns false without touching data when the selection gives no rows or the dialog is not closed
// with OK. The handlers change the local model, and CopyWorkTo hands its state over at the end.
bool ShowTablePropertiesDialog(TDoc& doc, const TList& rows, const TDocRange& range, TableRowData* data)
{
    TTablePropsModel model(&doc, rows, range);
    if (model.RowCount() == 0)
        return false;
    TTablePropsForm f(nullptr, model);
    if (ShowDialog(f) != mrOk)
        return false;
    model.CopyWorkTo(data);
    return true;
}

// ---- borders and shading ----


namespace {

// Pictures of the preset buttons by target shape (pseudo command ids).
constexpr int32_t kPresetImages[4][4] = {
    {1000000001, 0, 0, 1000000008},
    {1000000002, 1000000004, 1000000009, 1000000011},
    {1000000006, 1000000007, 1000000013, 1000000014},
    {1000000003, 1000000005, 1000000010, 1000000012},
};
// Remove and set masks of the presets (bit n: position n).
constexpr uint8_t kPresetRemove[4] = {0x3F, 0x0F, 0x30, 0x00};
// Works with the remove masks, by button: button 0 clears all six positions, 1 clears bits 0 to 3
// and sets 4 and 5, 2 does the reverse, and 3 sets all six.
constexpr uint8_t kPresetSet[4] = {0x00, 0x30, 0x0F, 0x3F};
constexpr uint32_t kLongPressMs = 1000;
constexpr int kPreviewMargin = 25;

}

// Adds its two grids in page order and sets the handlers of its own controls. Borders is created
// first because the refreshes and mouse handlers depend on it.
void TTablePropsForm::BuildBorderPages(TTabSheet* b, TTabSheet* s, std::vector<TLayoutGrid*>& grids)
{
    Borders = std::make_unique<TTableBorders>(Model);
    BorderCmbBx = NewList(b, 0, {u"", u"whole table"});
    MakeBorderControls(BorderControls, this, b, u'\u253C',
                       {[this] { BorderPaintBoxPaint(); },
                        [this](TMouseButton m, int x, int y) { BorderPaintBoxMouseDown(m, x, y); },
                        [this](int x, int y) { BorderPaintBoxMouseMove(x, y); },
                        [this](TMouseButton m, int x, int y) { BorderPaintBoxMouseUp(m, x, y); },
                        [this](int i) { PresetBorderClick(i); }, [this](int i) { BorderMenuClick(i); }});
    ShadingCmbBx = NewList(s, 0, {u"", u"whole table"});
    ShadingColorCmbBx = NewShadingColorList(this, s);

    auto* gb = new TLayoutGrid(ScaleByUIFont(6), ScaleByUIFont(8));
    AddLabelledAbove(*gb, u"&Modify borders of:", BorderCmbBx, 0, 0, 1, 1, ScaleByUIFont(150));
    AddLabelledAbove(*gb, u"Border &width to apply:", BorderControls.WidthList, 2, 0, 1, 1, ScaleByUIFont(150),
                     ScaleByUIFont(24));
    AddLabelledAbove(*gb, u"Border &color to apply:", BorderControls.ColorList, 4, 0, 1, 1, ScaleByUIFont(150));
    gb->SetRowStretch(6, 1);
    gb->Add(NewLabel(b, u"Click below to apply borders:"), 0, 1);
    gb->Add(BorderControls.Preview, 1, 1, 6, 1, ScaleByUIFont(200), ScaleByUIFont(145));
    // Keeps a strip free under the preview for the preset buttons, which PlaceBorderPresets
    // positions outside this grid.
    gb->AddSpace(7, 1, 0, BorderPresetSide() + ScaleByUIFont(6));
    grids.push_back(gb);
    auto* gs = new TLayoutGrid(ScaleByUIFont(6), ScaleByUIFont(8));
    AddLabelledAbove(*gs, u"&Modify shading of:", ShadingCmbBx, 0, 0, 1, 1, ScaleByUIFont(150));
    AddLabelledAbove(*gs, u"Shading color:", ShadingColorCmbBx, 2, 0, 1, 1, ScaleByUIFont(150));
    gs->SetRowStretch(4, 1);
    grids.push_back(gs);

    // A selection of whole cells starts from those cells.
    if (Model.Doc && Model.WholeCellsSelected())
        DialogRecall.TableBorderTarget = DialogRecall.TableShadingTarget = 0;
    auto change = [this](TObject* x) { ControlChange(x); };
    BorderCmbBx->OnChange = change;
    ShadingCmbBx->OnChange = change;
    ShadingColorCmbBx->OnChange = change;
    // Marks width and colour as not chosen yet, so that the first UpdateControls takes them from
    // an existing line.
    BorderControls.WidthList->SetItemIndex(-1);
}

// Rebuilds a target list for the current selection and keeps the user's choice across the rebuild.
// The list has one or two items and "whole table" is always last, so the index alone has no fixed
// meaning.
void TTablePropsForm::RefreshTargetList(TComboBox* list)
{
    int& remembered = list == BorderCmbBx ? DialogRecall.TableBorderTarget : DialogRecall.TableShadingTarget;
    const bool hadCell = list->Count() == 2;
    // With two items the index is the choice itself, and -1 leaves the remembered one. With one
    // item, index 0 means whole table, but right after a structure change it is not taken as a
    // choice.
    if (hadCell)
        remembered = list->ItemIndex() == 1 ? 1 : list->ItemIndex() == 0 ? 0 : remembered;
    else if (list->Count() == 1 && list->ItemIndex() == 0 && !FStructureChanged)
        remembered = 1;
    bool cellItem = true;
    {
        const uint8_t kind = Model.SelectionKind();
        // Selection kind 3 or a target of row ends only leaves no cells to offer, so "whole table"
        // stands alone.
        cellItem = kind != 3 && !Model.RowEndsOnlyTargeted();
    }
    std::vector<std::u16string> items;
    if (cellItem)
        items.push_back(Model.HasSelection() ? u"selected cells" : u"current cell");
    items.push_back(u"whole table");
    list->SetItems(items);
    list->SetItemIndex(cellItem ? std::clamp(remembered, 0, 1) : 0);
}

// Compares with the last item because "whole table" is index 1 in a list of two and index 0 in a
// list of one.
bool TTablePropsForm::BordersWholeTable() const { return BorderCmbBx->ItemIndex() == BorderCmbBx->Count() - 1; }
bool TTablePropsForm::ShadingWholeTable() const { return ShadingCmbBx->ItemIndex() == ShadingCmbBx->Count() - 1; }

int32_t TTablePropsForm::ChosenWidth() const
{
    const int i = BorderControls.WidthList->ItemIndex();
    return BorderWidths[i >= 0 && i < BorderWidthCount ? i : 1];
}

int32_t TTablePropsForm::ChosenColor() const
{
    const int32_t c = BorderControls.ColorList->Color32();
    // The colour list can be without a colour; lines are then drawn in the automatic one.
    return c == ColorNone ? ColorAutomatic : c;
}

void TTablePropsForm::PresetBorderClick(int preset)
{
    Borders->ApplyBorders(kPresetRemove[preset], kPresetSet[preset], false, BordersWholeTable(), ChosenWidth(),
                          ChosenColor());
    ApplyPendingWidth();
    // The preview is none of the senders UpdateControls makes exceptions for, so the controls are
    // refreshed as after a foreign change.
    UpdateControls(BorderControls.Preview);
}

// Items 0 and 1 copy one line or all, 3 and 4 paste them. Copying returns early because the table
// has not changed. Items 0 and 3 index with Hovered, which BorderPaintBoxMouseUp ensures by
// enabling them only over a position.
void TTablePropsForm::BorderMenuClick(int item)
{
    TTableBorderClipboard& clip = TableBorderClipboard();
    switch (item) {
    case 0:
        clip.Lines[0] = Borders->States[Hovered];
        clip.All = false;
        return;
    case 1:
        for (int i = 0; i < BorderPositionCount; ++i)
            clip.Lines[i] = Borders->States[i];
        clip.All = true;
        return;
    case 3:
        // A single copied line sits in slot 0, so it is put into the slot of the target position,
        // the one the set mask names.
        clip.Lines[Hovered] = clip.Lines[0];
        Borders->ApplyBorders(0, uint8_t(1u << Hovered), true, BordersWholeTable(), ChosenWidth(), ChosenColor());
        break;
    case 4: Borders->ApplyBorders(0, 0x3F, true, BordersWholeTable(), ChosenWidth(), ChosenColor()); break;
    default: return;
    }
    ApplyPendingWidth();
    UpdateControls(BorderControls.Preview);
}

// A short click toggles the line under the mouse, while a long press changes nothing in the table
// and takes the line's width and colour as the ones to apply next.
void TTablePropsForm::ClickPosition(uint32_t heldMs)
{
    if (Hovered >= BorderPositionCount)
        return;
    const TBorderLine& state = Borders->States[Hovered];
    // A long press picks the border up.
    if (heldMs > kLongPressMs && state.Style >= 1 && state.Style <= 254) {
        // A width that is not in the list leaves the chosen width as it was; the colour is taken
        // over all the same.
        const int i = BorderWidthIndex(state.Width);
        if (i >= 0)
            BorderControls.WidthList->SetItemIndex(i);
        BorderControls.ColorList->SetColor32(state.Color);
        return;
    }
    ApplyPendingWidth();
    // Only a line that already matches style, width and colour is removed; any other is replaced.
    // Position 2 has bit 4, so a match passes remove 4 and set 0, otherwise remove 0 and set 4.
    const bool same = state.Style == BorderStyleSingle && state.Width == ChosenWidth() && state.Color == ChosenColor();
    const uint8_t bit = uint8_t(1u << Hovered);
    Borders->ApplyBorders(same ? bit : 0, same ? 0 : bit, false, BordersWholeTable(), ChosenWidth(), ChosenColor());
    Touched.insert(BorderControls.Preview);
    UpdateControls(BorderControls.Preview);
}

int TTablePropsForm::HitTestBorderPosition(int x, int y) const
{
    return BorderStripAt(HotRects, BorderPositionCount, Hovered, x, y);
}

std::u16string TTablePropsForm::BorderHint() const
{
    if (Hovered >= BorderPositionCount)
        return {};
    const TBorderLine& s = Borders->States[Hovered];
    // Style -1 is described as no line in the hint.
    return BorderLineHint(s.Width, s.Style == -1 ? BorderStyleNoLine : s.Style, s.Color);
}

void TTablePropsForm::BorderPaintBoxMouseDown(TMouseButton button, int x, int y)
{
    // The time is taken for the left button only, as only its release measures how long it was
    // held.
    if (button == mbLeft)
        PressTick = GetTickCount();
    BorderPaintBoxMouseMove(x, y);
}

void TTablePropsForm::BorderPaintBoxMouseMove(int x, int y)
{
    const int hit = HitTestBorderPosition(x, y);
    // Hint and repaint are needed only when another position is reached, which avoids redrawing
    // with every mouse move.
    if (hit == Hovered)
        return;
    Hovered = uint8_t(hit);
    ApplyPendingWidth();
    // Set after the pending width is applied, whose refresh recalculates the states the hint
    // describes.
    BorderControls.Preview->Hint = BorderHint();
    BorderControls.Preview->Invalidate();
}

void TTablePropsForm::BorderPaintBoxMouseUp(TMouseButton button, int x, int y)
{
    // Brings Hovered up to the release point first, since both the click and the menu act on it.
    BorderPaintBoxMouseMove(x, y);
    if (button == mbLeft) {
        // Without a recorded press the time is 0, a short click. The unsigned difference survives
        // the tick counter's wrap: from 0xFFFFFF00 to 0x100 gives 0x200, that is 512 ms.
        const uint32_t held = PressTick ? GetTickCount() - PressTick : 0;
        PressTick = 0;
        ClickPosition(held);
    } else if (button == mbRight) {
        const TTableBorderClipboard& clip = TableBorderClipboard();
        const bool hovered = Hovered < BorderPositionCount;
        // A mixed position has no single line to copy. The two paste items exclude each other
        // through clip.All, and both need a copied line whose style is not negative.
        BorderControls.MenuItems[0]->Enabled = hovered && Borders->States[Hovered].Style != BorderMixed;
        BorderControls.MenuItems[3]->Enabled = !clip.All && hovered && clip.Lines[0].Style >= 0;
        BorderControls.MenuItems[4]->Enabled =
            clip.All && std::any_of(std::begin(clip.Lines), std::end(clip.Lines),
                                    [](const TBorderLine& l) { return l.Style >= 0; });
        const POINT p = BorderControls.Preview->ClientToScreen(POINT{x, y});
        BorderControls.Menu->Popup(p.x, p.y);
    }
    // Set again because a click can change the line while Hovered stays the same, a case in which
    // the move handler returns early.
    BorderControls.Preview->Hint = BorderHint();
}

// Recalculates the line states, then the areas that react to the mouse, which the painting also
// uses. Shape is read only after UpdateStates has run.
void TTablePropsForm::UpdateBorderPreview()
{
    Borders->UpdateStates(BordersWholeTable());
    // The lower bound keeps the rectangles in order: at 60 pixels and an unscaled margin of 25 the
    // right line is at 35, still beyond the left one at 25.
    const int w = std::max(BorderControls.Preview->Width(), 60), h = std::max(BorderControls.Preview->Height(), 60);
    const int m = ScaleByUIFont(kPreviewMargin);
    // Shapes 1 and 3 have a horizontal inside line, shapes 2 and 3 a vertical one; shape 0 has
    // neither.
    const bool twoCols = Borders->Shape == 2 || Borders->Shape == 3;
    const bool twoRows = Borders->Shape == 1 || Borders->Shape == 3;
    const int L = m, T = m, R = w - m, B = h - m;
    // The strips are 9 pixels wide, from 5 before the line up to 4 after it, so that thin lines
    // are easy to hit. The painting finds the line again by adding 5.
    HotRects[bpLeft] = RECT{L - 5, T, L + 4, B};
    HotRects[bpTop] = RECT{L, T - 5, R, T + 4};
    HotRects[bpRight] = RECT{R - 5, T, R + 4, B};
    HotRects[bpBottom] = RECT{L, B - 5, R, B + 4};
    // The strip is centred between top and bottom: 25 and 120 give 68 to 77 around the line at 72.
    // An empty rectangle means there is no such line, which the painting tests for.
    HotRects[bpInsideH] = twoRows ? RECT{HotRects[0].left + 4, (T + B - 9) / 2, HotRects[2].right - 4, (T + B - 9) / 2 + 9}
                                  : RECT{0, 0, 0, 0};
    const int midX = (HotRects[0].left + HotRects[2].left) / 2;
    HotRects[bpInsideV] = twoCols ? RECT{midX, T, midX + 9, B} : RECT{0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        // Image 0 hides the button: shape 0 shows only the first and the last preset.
        PresetImages[i] = kPresetImages[Borders->Shape][i];
        BorderControls.Presets[i]->SetVisible(PresetImages[i] != 0);
    }
    PlaceBorderPresets(BorderControls, ScaleByUIFont(6));
    BorderControls.Preview->Invalidate();
}

// Takes its coordinates from HotRects, so the lines appear where the mouse finds them;
// UpdateBorderPreview must have run before.
void TTablePropsForm::BorderPaintBoxPaint()
{
    const int w = BorderControls.Preview->Width(), h = BorderControls.Preview->Height();
    HDC dc = BorderControls.Preview->Canvas()->Handle();
    RECT all{0, 0, w, h};
    FillRectColor(dc, all, ColorToRGB(clWindow));
    // Each position's line: its width and colour, a faint line where there is none.
    auto draw = [&](int pos, int x1, int y1, int x2, int y2) {
        const TBorderLine& s = Borders->States[pos];
        if (x1 == x2 && y1 == y2)
            return;
        const bool line = s.Style >= 1 && s.Style <= 254;
        // Thin lines are drawn at least one pixel thick, so that they do not vanish when the width
        // rounds to 0.
        const int thick = line ? std::max(1, int(TwipsToPixels(s.Width))) : 1;
        // The automatic colour is drawn black, and the mask keeps the 24 colour bits that COLORREF
        // uses.
        COLORREF c = line ? (s.Color == ColorAutomatic ? 0 : COLORREF(s.Color) & 0xFFFFFF) : 0xD0D0D0;
        if (s.Style == BorderMixed)
            c = 0x909090;
        HBRUSH br = CreateSolidBrush(c);
        // Equal x values mean a vertical line. The thickness is centred on it: 3 pixels at 25
        // cover 24 up to, but not including, 27.
        RECT r = x1 == x2 ? RECT{x1 - thick / 2, y1, x1 - thick / 2 + thick, y2} : RECT{x1, y1 - thick / 2, x2, y1 - thick / 2 + thick};
        FillRect(dc, &r, br);
        DeleteObject(br);
    };
    const RECT& h0 = HotRects[bpLeft];
    const RECT& h2 = HotRects[bpRight];
    // Undoes the offset of 5 from UpdateBorderPreview to get from the strips back to the lines.
    const int L = h0.left + 5, R = h2.left + 5, T = HotRects[bpTop].top + 5, B = HotRects[bpBottom].top + 5;
    draw(bpLeft, L, T, L, B);
    draw(bpRight, R, T, R, B);
    draw(bpTop, L, T, R, T);
    draw(bpBottom, L, B, R, B);
    if (HotRects[bpInsideH].right > HotRects[bpInsideH].left)
        draw(bpInsideH, L, (T + B) / 2, R, (T + B) / 2);
    if (HotRects[bpInsideV].right > HotRects[bpInsideV].left)
        draw(bpInsideV, (L + R) / 2, T, (L + R) / 2, B);
    // Drawn after the lines, so that the highlight lies over them.
    if (Hovered < BorderPositionCount)
        TintHighlight(dc, HotRects[Hovered], w, h);
    HBRUSH frame = CreateSolidBrush(ColorToRGB(clGrayText));
    FrameRect(dc, &all, frame);
    DeleteObject(frame);
}
