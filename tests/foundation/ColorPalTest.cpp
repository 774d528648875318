/*
 * Drives the colour palette control, its combo box and drop-down form, and the dialog that edits
 * the palette, as a user would. Tests set the program palette, build a control, click or send
 * keys, then check the control and the global palette. Entry 0 of that palette is Automatic; the
 * control's cells show the colours after it. The system colour dialog is replaced by a function
 * that answers at once, and modal dialogs are operated by callbacks registered before they open. A
 * separate test checks the placement rule for drop-downs with plain numbers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/ColorPal.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "platform/App.h"
#include "platform/GuiTesting.h"
#include "platform/Input.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "tests/foundation/Later.h"
#include "tests/foundation/WhenShown.h"

using zrv::test::EndWhenShown;
using zrv::test::Later;
using zrv::test::WhenShown;

using zrv::platform::testing::Pump;
using zrv::platform::testing::SendActivate;
using zrv::platform::testing::SendKey;

namespace {

// Tests write to the global palette and to the remembered "More Colors" value, so both are saved
// before a test and restored after it.
class ColorPalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Forms and the options are created after this, since they need a running application
        // object.
        zrv::platform::EnsureApplication();
        saved = ProgramColorPalette();
        savedMore = GetOptionsHolder()->MoreCols;
        form = new TForm(nullptr);
    }
    void TearDown() override
    {
        // The controls that tests create with this form as their owner are freed along with it,
        // which is why most tests don't delete them.
        delete form;
        ProgramColorPalette() = saved;
        GetOptionsHolder()->MoreCols = savedMore;
        // A function left here would go on answering the colour dialogs of later tests.
        zrv::platform::DialogRunners.ColorDialog = nullptr;
        EndWhenShown();
    }
    void SetPalette(std::vector<uint32_t> colors)
    {
        // Puts Automatic in front, as the program keeps it, so a call with one colour gives a
        // palette of two entries.
        colors.insert(colors.begin(), uint32_t(ColorAutomatic));
        ProgramColorPalette() = colors;
    }
    // The colour dialog answers with this colour.
    void AnswerColor(int32_t color)
    {
        // The colour is captured by value because the function runs long after AnswerColor has
        // returned. Returning true stands for OK.
        zrv::platform::DialogRunners.ColorDialog = [color](TChooseColorRecord& r) {
            r.Color = COLORREF(color);
            return true;
        };
    }
    std::vector<uint32_t> saved;
    int32_t savedMore = 0;
    TForm* form = nullptr;
};

TEST_F(ColorPalTest, RowsFollowThePaletteAndTheSizeFormula)
{
    // Eight cells go in a row and a started row counts: 9 colours need 2 rows, 72 need 9 and 8
    // need 1.
    struct Case {
        size_t colors;
        int rows;
    } cases[] = {{9, 2}, {72, 9}, {8, 1}};
    const int c = ScaleByUIFont(21);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.colors);
        SetPalette(std::vector<uint32_t>(DefaultColorPalette().begin(), DefaultColorPalette().begin() + long(k.colors)));
        auto* pal = new TColorPal(form);
        pal->SetParent(form);
        pal->Rebuild();
        EXPECT_EQ(pal->Cells.size(), k.colors);
        EXPECT_EQ(pal->Width(), 8 * c + 14);
        // One special button shown, no custom row.
        EXPECT_EQ(pal->Height(), (c + 4) + c * (k.rows + 1) + 18);
        // The last cell lies below the top margin of 7, the special button's c + 4 and the full
        // rows before its own. With two rows that is 2c + 11.
        EXPECT_EQ(pal->Cells.back()->Top(), 7 + (c + 4) + (k.rows - 1) * c);
        delete pal;
    }
}

TEST_F(ColorPalTest, ColourOutsideThePaletteShowsInTheCustomRowAndCanBeAdded)
{
    SetPalette({0x000000, 0xFFFFFF});
    auto* pal = new TColorPal(form);
    pal->SetParent(form);
    int customized = 0;
    pal->OnCustomized = [&](TObject*) { ++customized; };
    pal->CurrentColor = 0x123456;
    pal->Rebuild();
    // The two palette colours plus one cell for the current colour, which isn't in the palette.
    // That extra cell is the last one and shows as pressed.
    ASSERT_EQ(pal->Cells.size(), 3u);
    EXPECT_EQ(pal->CustomColor(), 0x123456);
    EXPECT_TRUE(pal->CustomLbl->Visible());
    EXPECT_TRUE(pal->AddCustomBtn->Visible());
    EXPECT_TRUE(pal->Cells.back()->Down());
    pal->AddCustomClick();
    // The colour goes to the end of the program's palette. The test doesn't rebuild the control,
    // so AddCustomClick has to refresh it: the count stays 3, now made up of palette cells.
    EXPECT_EQ(ProgramColorPalette().back(), 0x123456u);
    EXPECT_EQ(customized, 1);
    // Now a palette colour: no custom row any more.
    EXPECT_EQ(pal->CustomColor(), ColorNone);
    EXPECT_FALSE(pal->CustomLbl->Visible());
    EXPECT_EQ(pal->Cells.size(), 3u);

    // A shown special colour is never a custom one.
    pal->CurrentColor = ColorAutomatic;
    pal->Rebuild();
    EXPECT_EQ(pal->CustomColor(), ColorNone);
    EXPECT_TRUE(pal->SpecialButtons[0]->Down());
}

TEST_F(ColorPalTest, MoreColorsChoosesAColourAndRemembersIt)
{
    SetPalette({0x000000});
    auto* pal = new TColorPal(form);
    pal->SetParent(form);
    int changes = 0;
    pal->OnChange = [&](TObject*) { ++changes; };
    AnswerColor(0x00AA00);
    pal->MoreColorsClick();
    EXPECT_EQ(pal->CurrentColor, 0x00AA00);
    // The choice is stored in the options as well as in the control. It isn't in the palette,
    // which holds just black, so it is also the custom colour.
    EXPECT_EQ(GetOptionsHolder()->MoreCols, 0x00AA00);
    EXPECT_EQ(pal->CustomColor(), 0x00AA00);
    EXPECT_EQ(changes, 1);
    // False stands for Cancel, after which no further change may be reported.
    zrv::platform::DialogRunners.ColorDialog = [](TChooseColorRecord&) { return false; };
    pal->MoreColorsClick();
    EXPECT_EQ(changes, 1);
}

TEST_F(ColorPalTest, ComboBoxTakesTheChosenCellAndReportsIt)
{
    SetPalette({0x0000FF, 0x00FF00});
    auto* combo = new TColorPalComboBox(form);
    combo->SetParent(form);
    combo->SetSpecial(0, ColorAutomatic, u"Auto", clWindowText);
    int changes = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    combo->SetColor32(ColorAutomatic);
    combo->Pal()->Rebuild();
    ASSERT_EQ(combo->Pal()->Cells.size(), 2u);
    // Automatic has no cell, so index 1 is the second colour passed to SetPalette.
    combo->Pal()->Cells[1]->Click();
    EXPECT_EQ(combo->Color32(), 0x00FF00);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(combo->DropDownForm()->Visible());
}

TEST_F(ColorPalTest, TheDropDownOpensWhereTheRuleSaysUnderItsBoxAndEscapeClosesIt)
{
    // The form gets a fixed place and is shown before the positions of its controls are turned
    // into screen coordinates.
    form->SetBounds(100, 100, 300, 200);
    form->Show();
    auto* combo = new TColorPalComboBox(form);
    combo->SetParent(form);
    combo->SetBounds(10, 10, 120, 22);
    // Calls the handler directly, in place of a click on the box.
    combo->OnDropDown(combo);
    TColorPalForm* drop = combo->DropDownForm();
    ASSERT_TRUE(drop->Visible());
    const RECT box = ScreenRectOf(*combo);
    EXPECT_EQ(box.top, form->ClientToScreen(POINT{0, 10}).y);
    EXPECT_EQ(box.bottom - box.top, 22);
    // The expected place comes from the same rule with the same input, so the test holds for
    // whatever screen it runs on. The rule itself is checked with fixed numbers in the DropDown
    // test.
    const POINT at = DropDownOrigin(box, SIZE{drop->Pal->Width(), drop->Pal->Height()});
    EXPECT_EQ(drop->Left(), at.x);
    EXPECT_EQ(drop->Top(), at.y);
    EXPECT_EQ(drop->Width(), drop->Pal->Width());
    SendKey(drop->Handle(), 'A', true);
    // Runs the pending messages, so that the effect of the key is in place before it is checked.
    Pump();
    EXPECT_TRUE(drop->Visible()) << "other keys leave it open";
    SendKey(drop->Handle(), VK_ESCAPE, true);
    Pump();
    EXPECT_FALSE(drop->Visible());
    form->Hide();
}

TEST_F(ColorPalTest, ADropDownHidesOnEscapeOrWhenItLosesActivation)
{
    // Counts the calls of Escaped, to tell closing by the key from closing by other means. The
    // using line inherits the constructors, so the form can be made here without an owner.
    struct Counting : TDropDownForm {
        using TDropDownForm::TDropDownForm;
        int escapes = 0;
        void Escaped() override { ++escapes; }
    } drop(nullptr);
    drop.ShowUnder(RECT{50, 50, 150, 70}, SIZE{80, 60});
    EXPECT_TRUE(drop.Visible());
    EXPECT_EQ(drop.Width(), 80);
    EXPECT_EQ(drop.Height(), 60);
    SendKey(drop.Handle(), VK_ESCAPE, true);
    Pump();
    EXPECT_FALSE(drop.Visible());
    EXPECT_EQ(drop.escapes, 1);

    drop.ShowUnder(RECT{50, 50, 150, 70}, SIZE{80, 60});
    // The form must have been activated before it can lose activation.
    SendActivate(drop.Handle(), true);
    SendActivate(drop.Handle(), false);
    Pump();
    EXPECT_FALSE(drop.Visible());
    EXPECT_EQ(drop.escapes, 1) << "losing activation is no Escape";
}

TEST_F(ColorPalTest, CustomizeDialogEditsTheList)
{
    // Has no owner, so the pointer is what frees the dialog.
    auto f = std::make_unique<TEditColPalForm>(nullptr);
    f->SetColors({0x0000FF, 0x00FF00, 0xFF0000});
    EXPECT_EQ(f->LstBx->ItemIndex(), 0);
    EXPECT_FALSE(f->UpBtn->Enabled());
    EXPECT_TRUE(f->DownBtn->Enabled());

    // Down keeps the moved row selected.
    f->DownBtnClick();
    EXPECT_EQ(f->Colors, (std::vector<uint32_t>{0x00FF00, 0x0000FF, 0xFF0000}));
    EXPECT_EQ(f->LstBx->ItemIndex(), 1);

    // Change updates the colour and its name.
    AnswerColor(0x000000);
    // Change works on the selected row, which is row 1 after the move.
    f->EditBtnClick();
    EXPECT_EQ(f->Colors[1], 0u);
    // Taken as a copy, because the list is filled again before the comparison.
    const std::u16string blackName = f->LstBx->Items()[1];
    f->Colors[1] = 0x0000FF;
    // Writing to Colors alone doesn't touch the list box; SetColors brings the row's name in line.
    f->SetColors(f->Colors);
    EXPECT_NE(f->LstBx->Items()[1], blackName);

    // New with a listed colour only selects it.
    AnswerColor(0xFF0000);
    f->NewBtnClick();
    EXPECT_EQ(f->Colors.size(), 3u);
    EXPECT_EQ(f->LstBx->ItemIndex(), 2);

    // Deleting the last row selects the new last; deleting the only row leaves nothing.
    f->DelBtnClick();
    // Three rows were left and the last was selected, so the selection moves from 2 to 1. Two more
    // deletions empty the list, and with an index of -1 there is no row for the buttons to work
    // on.
    EXPECT_EQ(f->LstBx->ItemIndex(), 1);
    f->DelBtnClick();
    f->DelBtnClick();
    EXPECT_TRUE(f->Colors.empty());
    EXPECT_EQ(f->LstBx->ItemIndex(), -1);
    EXPECT_FALSE(f->EditBtn->Enabled());
    EXPECT_FALSE(f->DelBtn->Enabled());
    EXPECT_FALSE(f->UpBtn->Enabled());
    EXPECT_FALSE(f->DownBtn->Enabled());

    // Has to work from an empty list too, and ends with the first row selected.
    f->RestoreBtnClick();
    EXPECT_EQ(f->Colors, BuiltInPalette());
    EXPECT_EQ(f->LstBx->ItemIndex(), 0);
}

// New and Change share the form's colour dialog: it starts where it was
// left (Change on the row's colour) and leaves the "More Colors..." colour alone.
TEST_F(ColorPalTest, CustomizeDialogsColourDialogKeepsItsOwnColour)
{
    // Static so that the function can record without captures; cleared first because the contents
    // outlive a repeated test.
    static std::vector<COLORREF> started;
    static COLORREF answer = 0;
    started.clear();
    zrv::platform::DialogRunners.ColorDialog = [](TChooseColorRecord& r) {
        started.push_back(r.Color);
        r.Color = answer;
        return true;
    };
    GetOptionsHolder()->MoreCols = 0x00AA00;
    auto f = std::make_unique<TEditColPalForm>(nullptr);
    f->SetColors({0x0000FF, uint32_t(ColorAutomatic)});
    answer = 0x123456;
    f->NewBtnClick();
    answer = 0x654321;
    f->LstBx->SetItemIndex(0);
    f->EditBtnClick();
    f->NewBtnClick();
    f->LstBx->SetItemIndex(1);
    f->EditBtnClick();
    // The first New starts at 0 and Change at its row's colour. The second New starts at 0x654321,
    // where Change left the dialog. The Automatic row has no colour of its own, so it starts at
    // the window text colour.
    EXPECT_EQ(started, (std::vector<COLORREF>{0, 0x0000FF, 0x654321, ColorToRGB(clWindowText)}));
    // The first New adds 0x123456 at the end, and Change turns row 0 into 0x654321. The second New
    // finds that colour listed and just selects it. The last Change gives row 1 the same colour,
    // so Change can create a duplicate where New doesn't.
    EXPECT_EQ(f->Colors, (std::vector<uint32_t>{0x654321, 0x654321, 0x123456}));
    EXPECT_EQ(GetOptionsHolder()->MoreCols, 0x00AA00);
}

TEST_F(ColorPalTest, EditPaletteReplacesThePaletteOnOkOnly)
{
    SetPalette({0x0000FF});
    // EditPalette doesn't return until its dialog closes, so the callback has to be registered
    // first. Later puts off the clicks until the dialog that has just been shown is running.
    WhenShown<TEditColPalForm>([](TEditColPalForm* f) {
        Later(f, [f] {
            f->RestoreBtnClick();
            f->Buttons()->CancelButton->Click();
        });
    });
    EXPECT_FALSE(TColorPal::EditPalette());
    // Still Automatic and the one colour: the restored list was dropped with the dialog.
    EXPECT_EQ(ProgramColorPalette().size(), 2u);
    WhenShown<TEditColPalForm>([](TEditColPalForm* f) {
        Later(f, [f] {
            f->RestoreBtnClick();
            f->Buttons()->OkButton->Click();
        });
    });
    EXPECT_TRUE(TColorPal::EditPalette());
    // The 72 built-in colours with Automatic put back in front, which the dialog's own list
    // doesn't contain.
    ASSERT_EQ(ProgramColorPalette().size(), 73u);
    EXPECT_EQ(ProgramColorPalette()[0], uint32_t(ColorAutomatic));
    EXPECT_EQ(std::vector<uint32_t>(ProgramColorPalette().begin() + 1, ProgramColorPalette().end()), BuiltInPalette());
}

}

TEST(DropDown, GoesBelowAboveOrAlongsideAsTheWorkAreaAllows)
{
    const RECT work{0, 0, 800, 600};
    const SIZE size{200, 150};
    // Traced for a size of 200 by 150: 120 + 150 = 270 fits below. 520 + 150 = 670 doesn't, so the
    // top becomes 500 - 150 = 350. With the anchor from 100 to 540 neither 690 nor -50 fits, and
    // it stays below. On the right 700 + 200 passes 800, so the left edge becomes 600.
    struct Case {
        RECT Anchor;
        POINT At;
    } cases[] = {
        {{100, 100, 180, 120}, {100, 120}}, // room below
        {{100, 500, 180, 520}, {100, 350}}, // no room below: above
        {{100, 100, 180, 540}, {100, 540}}, // room neither below nor above: stays below
        {{700, 100, 780, 120}, {600, 120}}, // kept from the right side
        {{-50, 100, 30, 120}, {0, 120}},    // and from the left side
    };
    for (const Case& c : cases) {
        const POINT at = DropDownOrigin(c.Anchor, size, work);
        EXPECT_EQ(at.x, c.At.x) << c.Anchor.left << "," << c.Anchor.top;
        EXPECT_EQ(at.y, c.At.y) << c.Anchor.left << "," << c.Anchor.top;
    }
    // Without a work area the drop-down goes below the anchor as it is.
    const POINT at = DropDownOrigin(RECT{-50, 500, 30, 520}, size, RECT{});
    EXPECT_EQ(at.x, -50);
    EXPECT_EQ(at.y, 520);
}
