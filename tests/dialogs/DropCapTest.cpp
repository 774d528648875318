#include <memory>

#include "dialogs/DropCapDialog.h"
#include "document/Fields.h"
#include "foundation/MsgBox.h"
#include "tests/dialogs/DialogFixture.h"

namespace {

using zrv::test::DialogFixture;

class DropCapTest : public DialogFixture {
protected:
    void TearDown() override
    {
        MsgBoxes.Suppressed = false;
        DialogFixture::TearDown();
    }
    static TDropCapSettings Record(uint8_t position, uint8_t lines, int16_t distance)
    {
        TDropCapSettings r;
        r.Position = position;
        r.Lines = lines;
        r.Distance = distance;
        return r;
    }
};

TEST_F(DropCapTest, DifferingLineCountsOpenEmptyAndStayUnset)
{
    // Two drop caps of 3 and 4 lines: the lines are unset.
    TDropCapForm f(nullptr, Record(1, 0x80, 0), u"");
    EXPECT_EQ(f.LineEdt->Text(), u"");
    f.Buttons()->OkButton->Click();
    EXPECT_EQ(f.ModalResult, mrOk);
    EXPECT_EQ(f.Lines, 0x80);
    EXPECT_EQ(f.FontName(), u"");
}

TEST_F(DropCapTest, AnEditEmptiedByTheUserIsRefused)
{
    TDropCapForm f(nullptr, Record(1, 3, 0), u"");
    EXPECT_EQ(f.LineEdt->Value(), 3);
    f.LineEdt->SetText(u"");
    MsgBoxes.Suppressed = true;
    f.Buttons()->OkButton->Click();
    EXPECT_EQ(f.ModalResult, mrNone);
    EXPECT_EQ(f.Lines, 3);
    f.LineEdt->SetText(u"5");
    f.Buttons()->OkButton->Click();
    EXPECT_EQ(f.ModalResult, mrOk);
    EXPECT_EQ(f.Lines, 5);
}

TEST_F(DropCapTest, NoneDisablesTheValuesAndFontsAreNamed)
{
    TDropCapForm f(nullptr, Record(2, 3, 144), u"Arial");
    EXPECT_TRUE(f.LineEdt->Enabled());
    EXPECT_EQ(f.FontName(), u"Arial");
    f.SelectPosition(0);
    EXPECT_EQ(f.Position, 0);
    EXPECT_FALSE(f.LineEdt->Enabled());
    EXPECT_FALSE(f.DistEdt->Enabled());
    EXPECT_FALSE(f.FntBx->Enabled());
    f.SelectPosition(1);
    EXPECT_TRUE(f.FntBx->Enabled());
    f.FntBx->SetItemIndex(0);
    EXPECT_EQ(f.FontName(), u""); // "(current font)"
    // A font that is not in the list opens as "(current font)".
    TDropCapForm g(nullptr, Record(1, 3, 0), u"No Such Font Zrv");
    EXPECT_EQ(g.FntBx->ItemIndex(), 0);
}


// The three pictures stand in the dialog, and each caption's access key
// chooses its position.
TEST_F(DropCapTest, PositionPicturesAreShownAndReachedByTheirKeys)
{
    TDropCapForm f(nullptr, Record(0, 3, 0), u"");
    f.Show();
    for (TLabel* label : f.BoxLabels) {
        TWinControl* box = label->FocusControl;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Parent(), &f);
        EXPECT_TRUE(box->Showing());
        EXPECT_GT(box->Width(), 0);
    }
    const struct {
        char16_t key;
        uint8_t position;
    } keys[] = {{u'd', 1}, {u'm', 2}, {u'n', 0}};
    for (const auto& k : keys) {
        SCOPED_TRACE(char(k.key));
        ASSERT_TRUE(f.DialogChar(k.key, nullptr, true));
        EXPECT_EQ(f.Position, k.position);
    }
    f.Hide();
}

}
