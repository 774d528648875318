#include <memory>

#include "dialogs/ParFormat.h"
#include "document/FormatClipboard.h"
#include "document/Formats.h"
#include "foundation/Units.h"
#include "tests/dialogs/DialogFixture.h"

namespace {

using zrv::test::DialogFixture;

class ParFormatTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        savedUnit = MeasurementUnit;
        MeasurementUnit = muInches;
        savedClip = ParFormatClipboard.Format;
        savedActive = ParFormatClipboard.Active;
    }
    void TearDown() override
    {
        MeasurementUnit = savedUnit;
        ParFormatClipboard.Format = savedClip;
        ParFormatClipboard.Active = savedActive;
        DialogFixture::TearDown();
    }
    static TParFormat Plain()
    {
        TParFormat f;
        SetParFormatDefault(f);
        return f;
    }
    std::unique_ptr<TParFormatForm> Open(const TParFormat& f, uint8_t flags = 0)
    {
        return std::make_unique<TParFormatForm>(nullptr, f, flags, 10000);
    }
    static void Choose(TParFormatForm& f, TComboBox* box, int index)
    {
        box->SetItemIndex(index);
        f.ControlChange(box);
    }
    int32_t savedUnit = 0;
    TParFormat savedClip{};
    uint8_t savedActive = 0;
};

TEST_F(ParFormatTest, HangingIndentShowsTheFirstLinesPosition)
{
    TParFormat rec = Plain();
    SetParAttr(rec, ppFirstIndent, -360);
    SetParAttr(rec, ppLeftIndent, 720);
    auto f = Open(rec);
    EXPECT_EQ(f->LIEdt->Text(), u"0.25\"");
    EXPECT_EQ(f->FIBx->ItemIndex(), 2);
    EXPECT_EQ(f->FIEdt->Text(), u"0.25\"");
    f->LIEdt->SetText(u"0.5");
    EXPECT_EQ(f->Get(ppLeftIndent), 1080);
    EXPECT_EQ(f->Get(ppFirstIndent), -360);
    // A wider outdent keeps the first line where it is.
    f->FIEdt->SetText(u"0.5");
    EXPECT_EQ(f->Get(ppFirstIndent), -720);
    EXPECT_EQ(f->Get(ppLeftIndent), 1440);
    EXPECT_EQ(f->LIEdt->Value(), 50);
}

// The edits the dialog leaves blank (first line none, single spacing) do not
// stop OK; one the user empties does.
TEST_F(ParFormatTest, OkPassesTheEditsLeftBlank)
{
    auto f = Open(Plain());
    f->Show();
    ASSERT_TRUE(f->FIEdt->Text().empty());
    ASSERT_TRUE(f->LSpEdt->Text().empty());
    f->Buttons()->OkButton->Click();
    EXPECT_EQ(f->ModalResult, mrOk);
    EXPECT_TRUE(Boxes().empty() && ShownBoxes().empty());
    f->ModalResult = mrNone;
    f->SBEdt->SetText(u"");
    f->Buttons()->OkButton->Click();
    EXPECT_EQ(f->ModalResult, mrNone);
    EXPECT_EQ(Boxes().size() + ShownBoxes().size(), 1u);
    f->Hide();
}

TEST_F(ParFormatTest, FirstLineChoices)
{
    struct Case {
        int32_t first, left;
        int item;
        int32_t wantFirst, wantLeft;
    } cases[] = {
        {0, 0, 2, -720, 720},       // outdent with "at" empty
        {0, 0, 1, 720, 0},          // indent with "at" empty
        {-360, 720, 0, 0, 360},     // none: the lines start where the first did
        {-360, 720, 1, 360, 360},   // indent by the same amount
        {360, 0, 2, -360, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        TParFormat rec = Plain();
        SetParAttr(rec, ppFirstIndent, c.first);
        SetParAttr(rec, ppLeftIndent, c.left);
        auto f = Open(rec);
        Choose(*f, f->FIBx, c.item);
        EXPECT_EQ(f->Get(ppFirstIndent), c.wantFirst);
        EXPECT_EQ(f->Get(ppLeftIndent), c.wantLeft);
    }
}

TEST_F(ParFormatTest, SpaceBeforeAndAfterAcceptAuto)
{
    struct Case {
        const char16_t* text;
        int32_t want;
    } cases[] = {{u"Auto", SpaceAuto}, {u"-0.5", SpaceAuto}, {u"12", 240}, {u"6 pt", 120}, {u"0.3", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        auto f = Open(Plain());
        f->SBEdt->SetText(c.text);
        EXPECT_EQ(f->Get(ppSpaceBefore), c.want);
    }
    TParFormat rec = Plain();
    SetParAttr(rec, ppSpaceAfter, SpaceAuto);
    EXPECT_EQ(Open(rec)->SAEdt->Text(), u"Auto");
}

TEST_F(ParFormatTest, LineSpacingModes)
{
    struct Case {
        int32_t spacing, rule;
        int item;
        const char16_t* shown;
    } cases[] = {
        {240, 1, 0, u""}, {360, 1, 1, u""}, {480, 1, 2, u""}, {300, 1, 5, u"1.25"},
        {280, 0, 3, u"14 pt"}, {-280, 0, 4, u"14 pt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        TParFormat rec = Plain();
        SetParAttr(rec, ppLineSpacing, c.spacing);
        SetParAttr(rec, ppLineMultiple, c.rule);
        auto f = Open(rec);
        EXPECT_EQ(f->LSpBx->ItemIndex(), c.item);
        EXPECT_EQ(f->LSpEdt->Text(), c.shown);
    }
    auto f = Open(Plain());
    Choose(*f, f->LSpBx, 5);
    EXPECT_EQ(f->Get(ppLineSpacing), 720);
    EXPECT_EQ(f->Get(ppLineMultiple), 1);
    EXPECT_EQ(f->LSpEdt->Text(), u"3");
    Choose(*f, f->LSpBx, 4);
    EXPECT_EQ(f->Get(ppLineSpacing), -240);
    EXPECT_EQ(f->Get(ppLineMultiple), 0);
    f->LSpEdt->SetText(u"20");
    EXPECT_EQ(f->Get(ppLineSpacing), -400);
}

TEST_F(ParFormatTest, PasteKeepsStyleOutlineAndList)
{
    TParFormat copied = Plain();
    SetParAttr(copied, ppAlign, paRight);
    SetParAttr(copied, ppSpaceBefore, 240);
    SetParFormatClipboard(copied, u"");
    TParFormat rec = Plain();
    SetParAttr(rec, ppStyle, 3);
    SetParAttr(rec, ppOutlineLevel, 2);
    SetParAttr(rec, ppList, 5);
    SetParAttr(rec, ppListLevel, 1);
    auto f = Open(rec);
    EXPECT_TRUE(f->PasteBtn->Enabled());
    f->PasteBtn->Click();
    EXPECT_EQ(f->Get(ppAlign), paRight);
    EXPECT_EQ(f->Get(ppSpaceBefore), 240);
    EXPECT_EQ(f->Get(ppStyle), 3);
    EXPECT_EQ(f->Get(ppOutlineLevel), 2);
    EXPECT_EQ(f->Get(ppList), 5);
    EXPECT_EQ(f->Get(ppListLevel), 1);
    EXPECT_EQ(f->AlignBx->ItemIndex(), paRight);
}

TEST_F(ParFormatTest, UndefinedValuesAndTheOutlineFlag)
{
    TParFormat rec;
    SetParFormatUndefined(rec);
    auto f = Open(rec, pfUndefinedAllowed | pfNoOutlineLevel);
    EXPECT_EQ(f->AlignBx->ItemIndex(), -1);
    EXPECT_EQ(f->LIEdt->Text(), u"");
    EXPECT_EQ(f->LSpBx->ItemIndex(), -1);
    EXPECT_EQ(f->KWNChkBx->State(), cbGrayed);
    EXPECT_FALSE(f->OutlineBx->Enabled());
    f->SBEdt->SetText(u"6");
    EXPECT_EQ(f->Get(ppSpaceBefore), 120);
    f->SBEdt->SetText(u"");
    EXPECT_EQ(f->Get(ppSpaceBefore), PropUndefined);
    Choose(*f, f->LSpBx, 1);
    f->ClearControl(f->LSpBx);
    EXPECT_EQ(f->Get(ppLineSpacing), PropUndefined);
    EXPECT_EQ(f->Get(ppLineMultiple), PropUndefined);

    TParFormat heading = Plain();
    SetParAttr(heading, ppOutlineLevel, 1);
    auto g = Open(heading, pfNoOutlineLevel);
    EXPECT_FALSE(g->OutlineBx->Enabled());
    EXPECT_EQ(g->OutlineBx->ItemIndex(), 2);
}

}
