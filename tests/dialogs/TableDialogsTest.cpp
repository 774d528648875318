// The small table dialogs: the separator Convert Text to Table finds and
// the size it computes, the checks of OK, Split Cells' column limit, and
// the choices of the cell and table-to-text dialogs.
#include <memory>

#include "dialogs/TableDialogs.h"
#include "tests/dialogs/DialogFixture.h"
#include "tests/foundation/Later.h"
#include "tests/foundation/WhenShown.h"

namespace {

using zrv::test::DialogFixture;

class TableDialogsTest : public DialogFixture {
protected:
    // Suppressed is shared by the whole process, so a test that silences the message boxes must
    // not pass that on to the next one.
    void TearDown() override
    {
        MsgBoxes.Suppressed = false;
        DialogFixture::TearDown();
    }
    // Values for the converting mode; the other fields keep their defaults, as the form works out
    // the size from the paragraphs.
    static TInsTableValues Converting()
    {
        TInsTableValues v;
        v.Converting = true;
        return v;
    }
};

TEST_F(TableDialogsTest, SeparatorIsTheFirstThatSplitsEveryParagraphAlike)
{
    struct TCase {
        const char* Name;
        std::vector<std::u16string> Paragraphs;
        int32_t Separator;
    };
    // A separator qualifies when it occurs equally often in all paragraphs, and at least once. The
    // tab is tried before the comma, so "a<tab>b,c" gives tabs although its commas agree too.
    // Commas counted 2, 1, 2 disagree, which leaves paragraph marks. Dashes, the non-breaking
    // hyphen and the character 0x0C count as a plain hyphen. The literal is split after \x0C
    // because the following f would otherwise be read as another hexadecimal digit.
    const TCase cases[] = {
        {"tabs", {u"a\tb", u"c\td"}, tsTab},
        {"tab before comma", {u"a\tb,c", u"d\te,f"}, tsTab},
        {"commas 2, 1, 2", {u"a,b,c", u"d,e", u"f,g,h"}, tsParMarks},
        {"commas alike", {u"a,b", u"c,d"}, tsComma},
        {"en dashes", {u"a\u2013b", u"c\u2013d"}, u'-'},
        {"em dash, non-breaking hyphens", {u"a\u2014b", u"c\u2011d", u"e\x0C" u"f"}, u'-'},
        {"hyphen missing in one", {u"a-b", u"cd"}, tsParMarks},
        {"nothing", {u"ab", u"cd"}, tsParMarks},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DetectTableSeparator(c.Paragraphs), c.Separator);
    }
}

TEST_F(TableDialogsTest, ConvertingCommasChosenByHandGivesTheSmallestCountPlusOne)
{
    TInsTableForm f(nullptr, {u"a,b,c", u"d,e", u"f,g,h"}, Converting());
    EXPECT_EQ(f.Caption(), u"Convert Text to Table");
    EXPECT_TRUE(f.ParRadBtn->Checked()) << "the counts differ";
    // With paragraph marks a paragraph fills one cell, so three paragraphs start as one column of
    // three rows. The row box is disabled because its value is computed.
    EXPECT_EQ(f.ColEdt->Value(), 1);
    EXPECT_EQ(f.RowEdt->Value(), 3);
    EXPECT_FALSE(f.RowEdt->Enabled());
    EXPECT_FALSE(f.OtherEdt->Enabled());
    f.CommaRadBtn->SetChecked(true);
    EXPECT_EQ(f.Separator(), tsComma);
    // The paragraphs hold 2, 1 and 2 commas; the smallest count plus one gives 1 + 1 = 2 columns,
    // with one row per paragraph.
    EXPECT_EQ(f.ColEdt->Value(), 2);
    EXPECT_EQ(f.RowEdt->Value(), 3);
    // Paragraph marks: the rows follow the columns typed.
    f.ParRadBtn->SetChecked(true);
    f.ColEdt->SetText(u"2");
    // Three paragraphs over two columns round up to two rows, the last one partly filled.
    EXPECT_EQ(f.RowEdt->Value(), 2);
}

TEST_F(TableDialogsTest, EnDashesCheckOtherWithAHyphen)
{
    TInsTableForm f(nullptr, {u"a\u2013b", u"c\u2013d"}, Converting());
    EXPECT_TRUE(f.OtherRadBtn->Checked());
    EXPECT_EQ(f.OtherEdt->Text(), u"-");
    EXPECT_TRUE(f.OtherEdt->Enabled());
    // One dash in each paragraph makes two columns, and two paragraphs make two rows.
    EXPECT_EQ(f.ColEdt->Value(), 2);
    EXPECT_EQ(f.RowEdt->Value(), 2);
}

TEST_F(TableDialogsTest, OtherSeparatorMayNotBeBlank)
{
    TInsTableForm f(nullptr, {u"a;b", u"c;d"}, Converting());
    f.OtherRadBtn->SetChecked(true);
    f.OtherEdt->SetText(u"");
    f.Buttons()->OkButton->Click();
    // ModalResult staying at mrNone is what keeps the dialog open after a refused OK.
    EXPECT_EQ(f.ModalResult, mrNone);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "This value cannot be blank.");
    f.OtherEdt->SetText(u";");
    // Typing the separator recounts at once: one semicolon per paragraph gives two columns before
    // OK is pressed.
    EXPECT_EQ(f.ColEdt->Value(), 2);
    f.Buttons()->OkButton->Click();
    EXPECT_EQ(f.ModalResult, mrOk);
    EXPECT_EQ(f.Separator(), u';');
}

TEST_F(TableDialogsTest, InsertModeShowsTheSizesOnlyAndChecksThem)
{
    TInsTableValues v;
    v.Columns = 3;
    v.Rows = 4;
    TInsTableForm f(nullptr, {}, v);
    EXPECT_EQ(f.Caption(), u"Insert Table");
    EXPECT_FALSE(f.SeparatePanel->Visible());
    EXPECT_TRUE(f.RowEdt->Enabled());
    EXPECT_EQ(f.ColEdt->Value(), 3);
    EXPECT_EQ(f.RowEdt->Value(), 4);
    EXPECT_FALSE(f.DefMenuItem2->Enabled) << "no template file to restore";
    // The refusals below are judged by ModalResult alone, so their message boxes are silenced.
    MsgBoxes.Suppressed = true;
    f.ColEdt->SetText(u"64");
    f.Buttons()->OkButton->Click();
    EXPECT_EQ(f.ModalResult, mrNone) << "63 columns at most";
    // The columns go back to a permitted value first, so that the row count is the one thing left
    // to refuse.
    f.ColEdt->SetText(u"63");
    f.RowEdt->SetText(u"16385");
    f.Buttons()->OkButton->Click();
    EXPECT_EQ(f.ModalResult, mrNone) << "16384 rows at most";
    f.RowEdt->SetText(u"16384");
    f.Buttons()->OkButton->Click();
    EXPECT_EQ(f.ModalResult, mrOk);
    // "Edit" closes as cancelled, asking for the template.
    TInsTableForm g(nullptr, {}, v);
    g.DefMenuItem1->Click();
    // EditTemplate is what lets a caller tell this close from an ordinary Cancel, since both give
    // mrCancel.
    EXPECT_EQ(g.ModalResult, mrCancel);
    EXPECT_TRUE(g.EditTemplate);
}

TEST_F(TableDialogsTest, SplitCellsRefusesRowsThatWouldPassTheColumnLimit)
{
    struct TCase {
        const char* Name;
        std::vector<std::pair<int, int>> Rows; // cell count, selected cells
        int32_t Columns;
        bool Accepted;
    };
    // The new size of a row is its cell count plus the selected cells times (columns - 1), and it
    // may reach 63. For {61, 1} split into 3 that is 61 + 1 x 2 = 63, accepted; {62, 1} gives 64.
    // One row over the limit refuses the whole split, even if another row would fit.
    const TCase cases[] = {
        {"60 + 2 x 2 = 64", {{60, 2}}, 3, false},
        {"60 + 2 x 1 = 62", {{60, 2}}, 2, true},
        {"61 + 1 x 2 = 63", {{3, 1}, {61, 1}}, 3, true},
        {"second row over", {{3, 1}, {62, 1}}, 3, false},
        {"one column adds nothing", {{63, 1}}, 1, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The recorded boxes outlive one pass of the loop, so they are emptied to let the count
        // below belong to this case.
        Boxes().clear();
        TSplitCellsForm f(nullptr, c.Columns, 1, c.Rows);
        f.Buttons()->OkButton->Click();
        EXPECT_EQ(f.ModalResult, c.Accepted ? mrOk : mrNone);
        EXPECT_EQ(Boxes().size(), c.Accepted ? 0u : 1u);
        // A failed EXPECT does not stop the test, so the emptiness check guards the index.
        if (!c.Accepted && !Boxes().empty()) {
            EXPECT_EQ(Boxes()[0], "This operation would exceed the maximum number of columns in a table row.");
        }
    }
}

TEST_F(TableDialogsTest, TableToTextPresetsAndResults)
{
    struct TCase {
        int32_t Remembered;
        const char* Checked;
        int32_t Result;
    };
    // The remembered value is itself a separator. Both 9 and 1 check the tab button, and both come
    // back as 9; a character without a button of its own, such as the semicolon, goes to the Other
    // box.
    const TCase cases[] = {{2, "par", 2}, {44, "comma", 44}, {9, "tab", 9}, {1, "tab", 9}, {u';', "other", u';'}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Remembered);
        TTableToTextForm f(nullptr, c.Remembered);
        const std::string checked = f.ParRadBtn->Checked()     ? "par"
                                    : f.CommaRadBtn->Checked() ? "comma"
                                    : f.TabRadBtn->Checked()   ? "tab"
                                    : f.OtherRadBtn->Checked() ? "other"
                                                               : "none";
        EXPECT_EQ(checked, c.Checked);
        EXPECT_EQ(f.OtherEdt->Enabled(), std::string(c.Checked) == "other");
        EXPECT_EQ(f.Separator(), c.Result);
    }
    // A control character in the box counts as tabs; an empty box is refused.
    TTableToTextForm f(nullptr, 2);
    f.OtherRadBtn->SetChecked(true);
    EXPECT_TRUE(f.OtherEdt->Enabled());
    f.OtherEdt->SetText(u"\x01");
    EXPECT_EQ(f.Separator(), 9);
    f.OtherEdt->SetText(u"");
    f.Buttons()->OkButton->Click();
    EXPECT_EQ(f.ModalResult, mrNone);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"This value cannot be blank."});
}

TEST_F(TableDialogsTest, CellShiftDialogsStartFromTheRememberedChoice)
{
    for (bool down : {false, true}) {
        // The callback is registered before the dialog is opened, because the call that shows it
        // returns after it has closed. It is registered for the base form, hence the cast to check
        // which dialog came up.
        zrv::test::WhenShown<TFormatDlgForm>([down](TFormatDlgForm* form) {
            auto* f = dynamic_cast<TCellShiftForm*>(form);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->Caption(), u"Insert Cells");
            EXPECT_EQ(f->SecondRadBtn->Checked(), down);
            // The user takes the other choice.
            zrv::test::Later(f, [f, down] {
                (down ? f->FirstRadBtn : f->SecondRadBtn)->SetChecked(true);
                f->Buttons()->OkButton->Click();
            });
        });
        // The flag works both ways: it preselects a button, and after OK it holds the user's
        // choice, here the opposite one.
        bool choice = down;
        EXPECT_TRUE(ShowInsertCellsDialog(choice));
        EXPECT_EQ(choice, !down);
    }
    zrv::test::WhenShown<TFormatDlgForm>([](TFormatDlgForm* form) {
        auto* f = dynamic_cast<TCellShiftForm*>(form);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Caption(), u"Delete Cells");
        EXPECT_TRUE(f->FirstRadBtn->Checked()) << "\"Shift cells left\" remembered";
        zrv::test::Later(f, [f] { f->Buttons()->CancelButton->Click(); });
    });
    bool left = true;
    EXPECT_FALSE(ShowDeleteCellsDialog(left));
    // Ends the registration so that forms shown by later tests are left alone.
    zrv::test::EndWhenShown();
}


TEST_F(TableDialogsTest, AnAccessKeyTakesTheWholeTextOfItsEdit)
{
    // Alt+C, 3 types 3 columns, not 53.
    TInsTableValues v;
    TInsTableForm f(nullptr, {}, v);
    f.Show();
    ASSERT_TRUE(f.DialogChar(u'c', nullptr, true));
    // The whole text has to be selected so that the next typed digit replaces the number instead
    // of joining it.
    EXPECT_EQ(f.ColEdt->SelStart(), 0);
    EXPECT_EQ(f.ColEdt->SelLength(), int(f.ColEdt->Text().size()));
    ASSERT_TRUE(f.DialogChar(u'r', nullptr, true));
    EXPECT_EQ(f.RowEdt->SelLength(), int(f.RowEdt->Text().size()));
    f.Hide();
}

}
