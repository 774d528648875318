// The Table Properties dialog on tables read from RTF: deferred width
// edits, percent widths with their floor, the header-row rule, tri-state
// row boxes, Previous/Next and the validation of touched edits only.
#include <memory>
#include <optional>
#include <string>

#include "dialogs/BordersDialog.h"
#include "dialogs/DialogRecall.h"
#include "dialogs/TableProps.h"
#include "dialogs/TablePropsModel.h"
#include "foundation/Units.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "editing/Editing.h"
#include "foundation/Lists.h"
#include "tests/dialogs/DialogFixture.h"
#include "tests/formats/native/RtfWriteTestUtil.h"

namespace {

using zrv::test::DialogFixture;

// Rows of cells 1000 twips wide; each row may carry extra row words, each
// cell words of its own before its right edge.
std::string CellsRtf(const std::vector<std::string>& rowWords, const std::vector<std::vector<std::string>>& cellWords,
                     int cells = 3)
{
    // Edges are cumulative, so three cells end at 1000, 2000 and 3000. The \trgaph108 word gives
    // the rows the side padding of 108 twips that a later test reads back.
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}";
    for (size_t r = 0; r < rowWords.size(); ++r) {
        rtf += "\\trowd\\trgaph108" + rowWords[r];
        for (int c = 1; c <= cells; ++c) {
            // The words must come before \cellx, which closes the definition of its cell in RTF.
            // Missing rows or cells in cellWords mean no extra words, so callers list as few as
            // they need.
            if (r < cellWords.size() && size_t(c - 1) < cellWords[r].size())
                rtf += cellWords[r][size_t(c - 1)];
            rtf += "\\cellx" + std::to_string(1000 * c);
        }
        rtf += "\\pard\\intbl ";
        for (int c = 0; c < cells; ++c)
            rtf += "x\\cell ";
        rtf += "\\row ";
    }
    // The paragraph after the last row ends the table and keeps ordinary text behind it.
    return rtf + "\\pard after\\par}";
}
std::string TableRtf(const std::vector<std::string>& rowWords, int cells = 3) { return CellsRtf(rowWords, {}, cells); }

class TablePropsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // Units are set up before the document, and TearDown releases them in the opposite order.
        units.emplace();
        scoped.emplace();
        // Points show every twip value here exactly.
        savedUnit = MeasurementUnit;
        // The unit is a global setting; the old value is saved above and put back in TearDown.
        MeasurementUnit = muPoints;
        // What the dialog remembers for the run starts afresh in each case.
        DialogRecall.TablePropsPage = DialogRecall.TableBorderTarget = DialogRecall.TableShadingTarget = 0;
        TableBorderClipboard() = TTableBorderClipboard{};
    }
    void TearDown() override
    {
        MsgBoxes.Suppressed = false;
        // The form works on the model, and the model on the rows and the document, so they are
        // dropped in that order. Releasing the document first would leave the others with dangling
        // references.
        form.reset();
        model.reset();
        rows.Clear();
        scoped.reset();
        units.reset();
        MeasurementUnit = savedUnit;
        DialogFixture::TearDown();
    }
    TDoc& Doc() { return *scoped->Doc; }
    // Opens the table and the dialog with the caret in a cell; 100 % is 6000 twips.
    void Open(const std::string& rtf, int caretRow = 0, int caretCell = 0)
    {
        ASSERT_TRUE(zrv::test::OpenRtfText(scoped->Doc, rtf));
        // The caret is placed before the model and form are built, because the dialog takes its
        // target cells from the document's selection.
        Caret(caretRow, caretCell);
        GetTableRows(Doc(), 0, rows, range);
        model.emplace(&Doc(), rows, range);
        // Set before the form is created, so that its first percentages already use it: a table
        // 3000 twips wide then reads 50 %.
        model->AvailableWidth = 6000;
        form = std::make_unique<TTablePropsForm>(nullptr, *model);
    }
    int32_t CellPar(int row, int cell)
    {
        // Walks the table's paragraphs and counts the end marks. A paragraph without one belongs
        // to the cell still open, so the result is the first paragraph of the cell. A cell that
        // does not exist gives -1.
        int r = 0, c = 0;
        for (int32_t p = 0; p < Doc().ParCount(); ++p) {
            if (!ParInTable(Doc(), p))
                continue;
            if (r == row && c == cell)
                return p;
            const char16_t last = Doc().Par(p)->LastChar();
            if (last == chCellEnd)
                ++c;
            else if (last == chRowEnd)
                ++r, c = 0;
        }
        return -1;
    }
    void Caret(int row, int cell)
    {
        // A selection left from before would outrank the caret as the target, so it is cancelled
        // first; SelectionChanged then announces the move.
        CancelSelection(Doc(), 0);
        CaretOf(Doc()) = TDocPos{CellPar(row, cell), 0, 0, 0};
        SelectionChanged(Doc());
    }
    // Whole rows first..last.
    void SelectRows(int first, int last)
    {
        // Assumes rows of three cells: the paragraph after cell 2 is the one holding the row end
        // mark, and reaching it is what makes the selection cover whole rows.
        const int32_t end = CellPar(last, 2) + 1;
        SetSelection(Doc(), CellPar(first, 0), 0, 0, 1, end);
        SelectionChanged(Doc());
    }
    std::vector<int32_t> Edges(int row)
    {
        // Starts with the left edge of the row and adds the right edge of each cell, so three
        // cells give four numbers, for example 0, 1000, 2000, 3000.
        std::vector<int32_t> e{model->Row(row, rfLeft)};
        for (int c = 0; c < model->Row(row, rfCellCount); ++c)
            e.push_back(model->Cell({row, c}, cfRightEdge));
        return e;
    }
    static void Pick(TComboBox* box, int index)
    {
        box->SetItemIndex(index);
        // Setting the index from code does not raise OnChange in VCL, so it is called here as a
        // user's choice would do.
        box->OnChange(box);
    }

    std::optional<zrv::test::DocumentUnits> units;
    // Optional, so that a test can drop the document and open a fresh one for its next case.
    std::optional<zrv::test::ScopedDoc> scoped;
    TList rows;
    TDocRange range{};
    std::optional<TTablePropsModel> model;
    std::unique_ptr<TTablePropsForm> form;
    int32_t savedUnit = 0;
};

TEST_F(TablePropsTest, TableWidthAppliesOnlyWhenAnotherControlIsUsed)
{
    Open(TableRtf({"", "", ""}));
    EXPECT_EQ(model->GetTableWidth(), 3000);
    // One fact in three scales: 3000 of 6000 twips is 50 %, which is 5000 in hundredths here, 2500
    // in fiftieths for the row's preferred width and 500 in tenths in the edit.
    EXPECT_EQ(model->CurrentPercent(), 5000);
    Pick(form->TableWidthCmbBx, 0); // "Percent"
    EXPECT_EQ(model->Row(0, rfPreferredWidth), 2500);
    EXPECT_EQ(form->TableWidthEdt->Value(), 500) << "tenths of a percent";
    form->TableWidthEdt->SetText(u"150");
    EXPECT_EQ(Edges(0), (std::vector<int32_t>{0, 1000, 2000, 3000})) << "pending";
    EXPECT_EQ(form->PendingWidth, form->TableWidthEdt);
    // Using another control applies the waiting width first, then its own change. 150 % of 6000 is
    // 9000, so each cell grows from 1000 to 3000, and the stored width is 150 x 50 = 7500.
    form->TableCAlignRadBtn->SetChecked(true);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(Edges(r), (std::vector<int32_t>{0, 3000, 6000, 9000}));
        EXPECT_EQ(model->Row(r, rfPreferredWidth), 7500);
        EXPECT_EQ(model->Row(r, rfAlignment), 1);
    }
    // A centred table takes its position from the alignment, so the indent cannot be typed.
    EXPECT_FALSE(form->LeftIndentEdt->Enabled());
}

TEST_F(TablePropsTest, RoundingOfTheScaleIsHalfToEven)
{
    struct TCase {
        float Factor;
        int32_t Distance, Expected;
    };
    // The products are 1.5, 4.5, 2.5, 3.5 and -6. The halves 4.5 and 2.5 tell the rule apart from
    // rounding up: they give 4 and 2, not 5 and 3.
    const TCase cases[] = {{1.5f, 1, 2}, {1.5f, 3, 4}, {0.5f, 5, 2}, {0.5f, 7, 4}, {2.0f, -3, -6}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Distance);
        EXPECT_EQ(RoundedScale(c.Factor, c.Distance), c.Expected);
    }
}

TEST_F(TablePropsTest, PercentColumnWidthLeavesEveryOtherCellItsFloor)
{
    Open(TableRtf({"", ""}), 0, 0);
    form->PageControl->SetActivePageIndex(2);
    Pick(form->ColWidthCmbBx, 0);
    // The caret is in row 0, yet row 1 changes too, because this page works on columns.
    EXPECT_EQ(model->Cell({1, 0}, cfRelativeWidth), 1) << "the whole column";
    // The percentage is of the table's width: 1000 of 3000 is 33.3 %, shown in tenths.
    EXPECT_EQ(form->ColWidthEdt->Value(), 333);
    form->ColWidthEdt->SetText(u"90");
    // OK applies a width that is still waiting, so no other control has to be used first.
    form->Buttons()->OkButton->Click();
    EXPECT_EQ(form->ModalResult, mrOk);
    // 2700 wanted; 3000 - 2 x 180 = 2640 at most.
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(Edges(r), (std::vector<int32_t>{0, 2640, 2820, 3000}));
}

TEST_F(TablePropsTest, UnitCellWidthGrowsTheRow)
{
    Open(TableRtf({"", ""}), 1, 1);
    form->PageControl->SetActivePageIndex(3);
    EXPECT_EQ(form->CellWidthCmbBx->ItemIndex(), 1);
    form->CellWidthEdt->SetTwips(1500);
    form->CellBAlignRadBtn->SetChecked(true); // applies the pending width
    // In units the row may grow: cell 1 now runs from 1000 to 2500, and the cell after it keeps
    // its 1000 twips and moves to end at 3500. A percent width, by contrast, keeps the total. The
    // other row is not a target and stays as it was.
    EXPECT_EQ(Edges(1), (std::vector<int32_t>{0, 1000, 2500, 3500}));
    EXPECT_EQ(Edges(0), (std::vector<int32_t>{0, 1000, 2000, 3000}));
    EXPECT_EQ(model->Cell({1, 1}, cfVerticalAlign), 2);
    EXPECT_EQ(model->Cell({0, 1}, cfVerticalAlign), 0);
}

TEST_F(TablePropsTest, HeaderRowBoxNeedsTheRowsAboveToBeHeaderRows)
{
    struct TCase {
        int First, Last;
        bool Enabled;
    };
    // Rows count from 0. A block starting at the first row qualifies; one starting at row 1 or 2
    // does not, since the rows above it are ordinary rows.
    for (const TCase& c : {TCase{2, 3, false}, TCase{0, 1, true}, TCase{1, 1, false}}) {
        SCOPED_TRACE(c.First);
        // Each case needs an unchanged table, so everything is dropped from the form down to the
        // document before reopening.
        form.reset();
        model.reset();
        rows.Clear();
        scoped.reset();
        scoped.emplace();
        Open(TableRtf({"", "", "", ""}));
        SelectRows(c.First, c.Last);
        form->UpdateControls(nullptr);
        EXPECT_EQ(form->HeaderRowChkBx->Enabled(), c.Enabled);
    }
    // With rows 1-2 header rows, rows 3-4 may join them.
    form.reset();
    model.reset();
    rows.Clear();
    scoped.reset();
    scoped.emplace();
    Open(TableRtf({"\\trhdr", "\\trhdr", "", ""}));
    SelectRows(2, 3);
    // The selection was changed behind the dialog's back, so the controls are told to read it
    // again.
    form->UpdateControls(nullptr);
    EXPECT_TRUE(form->HeaderRowChkBx->Enabled());
    EXPECT_EQ(form->RowLbl->Caption(), u"Rows 3-4");
    form->HeaderRowChkBx->SetChecked(true);
    EXPECT_EQ(model->Row(3, rfHeaderRow), 1);
}

TEST_F(TablePropsTest, MixedHeightsShowGreyAndComeBack)
{
    Open(TableRtf({"\\trrh240", "\\trrh-300", ""}));
    SelectRows(0, 1);
    form->UpdateControls(nullptr);
    // The selected rows have heights 240 and -300. A positive height is a minimum and a negative
    // one is exact, so neither the values nor the kinds agree and the box turns grey.
    EXPECT_EQ(form->RowHeightChkBx->State(), cbGrayed);
    EXPECT_TRUE(form->RowHeightChkBx->AllowGrayed);
    EXPECT_FALSE(form->RowHeightEdt->Enabled());
    form->RowHeightChkBx->SetState(cbChecked);
    // Checking the box replaces both heights with a common starting value of 0, and the edit opens
    // for a new one.
    EXPECT_EQ(model->Row(0, rfHeight), 0);
    EXPECT_EQ(model->Row(1, rfHeight), 0);
    EXPECT_TRUE(form->RowHeightEdt->Enabled());
    form->RowHeightEdt->SetTwips(400);
    Pick(form->RowHeightCmbBx, 1); // "exactly"
    // "Exactly" stores the typed 400 with a minus sign.
    EXPECT_EQ(model->Row(0, rfHeight), -400);
    EXPECT_EQ(model->Row(1, rfHeight), -400);
    form->RowHeightChkBx->SetState(cbGrayed);
    // Grey stands for the heights found at the start, so returning to it restores 240 and -300 row
    // by row, even after other values were applied.
    EXPECT_EQ(model->Row(0, rfHeight), 240);
    EXPECT_EQ(model->Row(1, rfHeight), -300);
    // One row alone never offers grey.
    Caret(2, 0);
    form->UpdateControls(nullptr);
    EXPECT_FALSE(form->RowHeightChkBx->AllowGrayed);
}

TEST_F(TablePropsTest, NextOnTheLastRowSelectsTheFirst)
{
    Open(TableRtf({"", "", ""}), 2, 1);
    EXPECT_EQ(form->RowLbl->Caption(), u"Row 3");
    form->NextRowBtn->Click();
    // Selected rows count from 0 and the caption from 1. Moving past either end wraps, so Previous
    // on the first row leads to the last, index 2.
    EXPECT_EQ(model->GetSelectedRows(), std::vector<int>{0});
    EXPECT_EQ(form->RowLbl->Caption(), u"Row 1");
    form->PrevRowBtn->Click();
    EXPECT_EQ(model->GetSelectedRows(), std::vector<int>{2});
    // Columns wrap the same way.
    Caret(0, 2);
    form->NextColBtn->Click();
    EXPECT_EQ(model->GetSelectedColumns(), std::vector<int>{0});
    EXPECT_EQ(form->ColLbl->Caption(), u"Column 1");
}

TEST_F(TablePropsTest, OnlyTouchedEditsAreValidated)
{
    Open(TableRtf({"", ""}));
    MsgBoxes.Suppressed = true;
    // An edit holding an invalid text that the user never changed.
    form->DefMarginEdt[1]->SetText(u"abc");
    // Setting the text marks the edit as touched, so the mark is removed to imitate a text the
    // user never typed.
    form->Touched.erase(form->DefMarginEdt[1]);
    form->Buttons()->OkButton->Click();
    EXPECT_EQ(form->ModalResult, mrOk) << "never touched";
    // The form is not reopened between the attempts, so the earlier mrOk has to be cleared for the
    // next check to mean anything.
    form->ModalResult = mrNone;
    form->DefMarginEdt[0]->SetText(u"abc");
    form->Buttons()->OkButton->Click();
    EXPECT_EQ(form->ModalResult, mrNone);
    EXPECT_EQ(model->Row(0, rfPadLeft), 108) << "nothing applied from an invalid text";
    form->DefMarginEdt[0]->SetTwips(144);
    // The first edit is valid again. The other still holds "abc" but remains untouched, so it does
    // not block OK.
    form->Buttons()->OkButton->Click();
    EXPECT_EQ(form->ModalResult, mrOk);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(model->Row(r, rfPadLeft), 144);
}

TEST_F(TablePropsTest, SameAsTableFollowsTheTableOrTheOpeningMargins)
{
    Open(TableRtf({"\\trpaddl100\\trpaddfl3", ""}), 0, 0);
    EXPECT_EQ(form->SameAsTableChkBx->State(), cbChecked);
    EXPECT_FALSE(form->CellMarginEdt[0]->Enabled());
    form->SameAsTableChkBx->SetChecked(false);
    // Unchecking turns the table's margin into the cell's own: the 100 twips given for the row are
    // written into the cell.
    EXPECT_EQ(model->Cell({0, 0}, cfPadLeft), 100);
    EXPECT_TRUE(form->CellMarginEdt[0]->Enabled());
    form->CellMarginEdt[2]->SetTwips(50);
    EXPECT_EQ(model->Cell({0, 0}, cfPadRight), 50);
    EXPECT_EQ(model->Cell({0, 1}, cfPadRight), MarginSameAsTable) << "only the target cell";
}

// ---- borders and shading ----

TEST_F(TablePropsTest, AnEdgeShowsTheStrongerSideAndAClickRemovesBoth)
{
    // Cells 1 and 2 of the first row: right side 15 twips, left side 30.
    Open(CellsRtf({"", ""}, {{"", "\\clbrdrr\\brdrs\\brdrw15", "\\clbrdrl\\brdrs\\brdrw30"}}));
    // Neighbouring cells each store a line for the edge they share, so one visible line has two
    // records. The dialog shows the wider of them, 30 and not 15.
    SetSelection(Doc(), CellPar(0, 1), 0, 0, 1, CellPar(0, 2));
    SelectionChanged(Doc());
    form->UpdateControls(nullptr);
    TTableBorders& b = *form->Borders;
    EXPECT_EQ(b.Shape, 2) << "one row, two columns";
    EXPECT_EQ(b.States[bpInsideV].Width, 30);
    EXPECT_EQ(b.States[bpInsideV].Style, BorderStyleSingle);
    // The chosen width is made equal to the line shown, because a click on a line that already
    // matches the choice removes it, while a differing one would be replaced.
    form->BorderControls.WidthList->SetItemIndex(BorderWidthIndex(30));
    // Hovered names the position under the mouse and the argument is the length of the press, so a
    // click can be imitated without mouse events.
    form->Hovered = bpInsideV;
    form->ClickPosition(0);
    EXPECT_EQ(b.States[bpInsideV].Style, BorderStyleNoLine);
    // Sides are numbered 0 left, 1 top, 2 right, 3 bottom. The shared edge is therefore side 2 of
    // the left cell and side 0 of the right one, and both must change together.
    TCellRef left{0, 1}, right{0, 2};
    EXPECT_EQ(model->CellBorder(left, 2).Style, BorderStyleNoLine);
    EXPECT_EQ(model->CellBorder(right, 0).Style, BorderStyleNoLine);
    // Clicking again sets the chosen line on both sides.
    form->ClickPosition(0);
    EXPECT_EQ(model->CellBorder(left, 2), (TBorderLine{30, BorderStyleSingle, int32_t(0xFF000000u)}));
    EXPECT_EQ(model->CellBorder(right, 0), (TBorderLine{30, BorderStyleSingle, int32_t(0xFF000000u)}));
}

TEST_F(TablePropsTest, OuterBordersReachOutsideCellsOnlyWhereTheBlockCoversTheirEdge)
{
    // The first row has a cell of two columns above the middle cell's left neighbour.
    const std::string rtf = "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx3000\\pard\\intbl a\\cell b\\cell\\row "
                            "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl c\\cell d\\cell e\\cell\\row "
                            "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl f\\cell g\\cell h\\cell\\row "
                            "\\pard after\\par}";
    ASSERT_TRUE(zrv::test::OpenRtfText(scoped->Doc, rtf));
    int32_t middle = -1;
    // Counts cell end marks: a, b and c are passed, and the fourth, d, is the middle cell at row
    // 1, cell 1.
    for (int32_t p = 0, cells = 0; p < Doc().ParCount(); ++p)
        if (ParInTable(Doc(), p) && Doc().Par(p)->LastChar() == chCellEnd && cells++ == 3)
            middle = p;
    ASSERT_GE(middle, 0);
    CaretOf(Doc()) = TDocPos{middle, 0, 0, 0};
    SelectionChanged(Doc());
    GetTableRows(Doc(), 0, rows, range);
    model.emplace(&Doc(), rows, range);
    // Works on the model directly, without a form, as just the rules for applying lines are of
    // interest.
    TTableBorders b(*model);
    b.ApplyBorders(0, 0x0F, false, false, 20, int32_t(0xFF000000u));
    const TBorderLine line{20, BorderStyleSingle, int32_t(0xFF000000u)};
    EXPECT_EQ(model->CellBorder({1, 1}, 1), line);
    EXPECT_EQ(model->CellBorder({1, 0}, 2), line) << "left neighbour: its whole right edge";
    EXPECT_EQ(model->CellBorder({1, 2}, 0), line);
    EXPECT_EQ(model->CellBorder({2, 1}, 1), line) << "below: the same extent";
    // The upper cell spans 0 to 2000 and the target 1000 to 2000. A line on the upper cell's
    // bottom would also run above the target's left neighbour, so it is left alone.
    EXPECT_NE(model->CellBorder({0, 0}, 3), line) << "above: a wider cell keeps its own bottom";
}

TEST_F(TablePropsTest, MergedCellsAreOneTargetWithNeighboursOverTheirRows)
{
    // The first column merged over two rows.
    Open(CellsRtf({"", "", ""}, {{"\\clvmgf"}, {"\\clvmrg"}}));
    TTableBorders b(*model);
    // Three rows of three make nine cells; the merged pair counts once, leaving eight. The merged
    // cell comes first, which is why n[0] below is the one inspected.
    const std::vector<TCellRef> cells = model->GetTargetCells(false, true);
    EXPECT_EQ(cells.size(), 8u) << "the continuation is left out";
    const std::vector<TCellNeighbors> n = b.GetCellNeighbors(cells);
    // The merged cell: right neighbours in both rows, one below.
    EXPECT_EQ(n[0].Side[2].size(), 2u);
    EXPECT_EQ(n[0].Side[3].size(), 1u);
    // Whole table: "Set all borders" reaches the continuation through its start.
    b.ApplyBorders(0, 0x3F, false, true, 10, int32_t(0xFF000000u));
    // The right neighbour in the second row borders on the continuation, so its left side shows
    // whether the line reached the merged cell's full height.
    EXPECT_EQ(model->CellBorder({1, 1}, 0).Width, 10);
    EXPECT_EQ(model->CellBorder({0, 0}, 3).Style, BorderStyleSingle);
}

TEST_F(TablePropsTest, LongPressPicksUpAndCopyAllPasteAllKeepsAMixedPosition)
{
    Open(CellsRtf({"", ""}, {{"\\clbrdrt\\brdrs\\brdrw60\\brdrcf1", "\\clbrdrt\\brdrs\\brdrw10"}}));
    form->BorderCmbBx->SetItemIndex(form->BorderCmbBx->Count() - 1); // whole table
    form->BorderCmbBx->OnChange(form->BorderCmbBx);
    TTableBorders& b = *form->Borders;
    // Along the top of the table the cells have widths 60, 10 and no line, so no single line can
    // be shown and the position counts as mixed.
    EXPECT_EQ(b.States[bpTop].Style, BorderMixed);
    // A long press on the bottom line (none) picks nothing; on a line it picks it up.
    SetSelection(Doc(), CellPar(0, 0), 0, 0, 1, CellPar(0, 0));
    SelectionChanged(Doc());
    form->BorderCmbBx->SetItemIndex(0);
    form->BorderCmbBx->OnChange(form->BorderCmbBx);
    ASSERT_EQ(b.States[bpTop].Width, 60);
    form->Hovered = bpTop;
    // A press of 1500 is long enough to pick up the line under the mouse as the current choice,
    // where the 0 used elsewhere is a plain click that edits it.
    form->ClickPosition(1500);
    EXPECT_EQ(form->ChosenWidth(), 60);
    EXPECT_EQ(model->CellBorder({0, 0}, 1).Width, 60) << "picking up changes nothing";
    // Copy All on the whole table, Paste All: the mixed top stays as it was.
    form->BorderCmbBx->SetItemIndex(form->BorderCmbBx->Count() - 1);
    form->BorderCmbBx->OnChange(form->BorderCmbBx);
    // The copied top position is the mixed mark and not a line. Pasting has to skip it, or the
    // widths 60 and 10 would be lost.
    form->BorderMenuClick(1);
    form->BorderMenuClick(4);
    EXPECT_EQ(model->CellBorder({0, 0}, 1).Width, 60);
    EXPECT_EQ(model->CellBorder({0, 1}, 1).Width, 10);
}

TEST_F(TablePropsTest, ShadingACellInAShadedRowKeepsTheRowColourInItsOtherCells)
{
    const std::string rtf = "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                            "\\trowd\\trcbpat1\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl a\\cell b\\cell c\\cell\\row "
                            "\\pard after\\par}";
    ASSERT_TRUE(zrv::test::OpenRtfText(scoped->Doc, rtf));
    Caret(0, 1);
    GetTableRows(Doc(), 0, rows, range);
    model.emplace(&Doc(), rows, range);
    // Read from the model and not written as a constant, so the later checks compare with whatever
    // the row held.
    const int32_t red = model->Row(0, rfShading);
    ASSERT_NE(red, int32_t(0xFF000000u)) << "the row is shaded";
    TTableBorders b(*model);
    // VCL colours keep blue in the high byte, so 0xFF0000 is blue and differs from the row's red.
    b.ApplyShading(false, 0xFF0000);
    // A row colour covers all its cells, so it cannot stay once one cell differs. It is cleared on
    // the row and written into the cells that were not the target, which therefore look the same
    // as before.
    EXPECT_EQ(model->Row(0, rfShading), int32_t(0xFF000000u));
    EXPECT_EQ(model->Cell({0, 0}, cfShading), red);
    EXPECT_EQ(model->Cell({0, 1}, cfShading), 0xFF0000);
    EXPECT_EQ(model->Cell({0, 2}, cfShading), red);
}

TEST_F(TablePropsTest, PresetsFollowTheTargetShape)
{
    Open(TableRtf({"", ""}));
    EXPECT_EQ(form->Borders->Shape, 0);
    EXPECT_EQ(form->PresetImages[0], 1000000001);
    EXPECT_FALSE(form->BorderControls.Presets[1]->Visible());
    EXPECT_FALSE(form->BorderControls.Presets[2]->Visible());
    // An empty rectangle, its left and right equal, leaves the mouse nothing to hit, so a single
    // cell offers no inside line.
    EXPECT_EQ(form->HotRects[bpInsideV].right, form->HotRects[bpInsideV].left) << "no inside positions";
    form->BorderCmbBx->SetItemIndex(form->BorderCmbBx->Count() - 1);
    form->BorderCmbBx->OnChange(form->BorderCmbBx);
    // The shape follows the target: 0 for one cell, 2 for one row of several columns, 3 for
    // several rows and columns. It decides which presets are offered and what they show.
    EXPECT_EQ(form->Borders->Shape, 3);
    EXPECT_EQ(form->PresetImages[3], 1000000012);
    EXPECT_TRUE(form->BorderControls.Presets[1]->Visible());
    // The first preset clears the lines, and the states must show that at once for the inside
    // positions as well as the outer ones.
    form->PresetBorderClick(0);
    for (int pos = 0; pos < BorderPositionCount; ++pos)
        EXPECT_EQ(form->Borders->States[pos].Style, BorderStyleNoLine) << pos;
}

}
