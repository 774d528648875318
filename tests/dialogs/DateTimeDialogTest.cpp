#include <memory>

#include "dialogs/DateTimeDialog.h"
#include "document/Fields.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/Units.h"
#include "platform/Format.h"
#include "tests/dialogs/DialogFixture.h"

namespace {

using zrv::test::DialogFixture;

class DateTimeDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        savedOverride = UserDefaultLanguageOverride;
        UserDefaultLanguageOverride = 1033;
        saved.clear();
        for (const auto& i : DateTimeFormats().Items)
            saved.push_back(*i);
        savedFlags[0] = DateTimeFormats().Flags[0];
        savedFlags[1] = DateTimeFormats().Flags[1];
        DateTimeFormats().Items.clear();
        DateTimeFormats().Flags[0] = DateTimeFormats().Flags[1] = 0;
    }
    void TearDown() override
    {
        DateTimeFormats().Items.clear();
        for (const auto& i : saved)
            DateTimeFormats().Items.push_back(std::make_unique<TLangDateTimeFormatInfo>(i));
        DateTimeFormats().Flags[0] = savedFlags[0];
        DateTimeFormats().Flags[1] = savedFlags[1];
        UserDefaultLanguageOverride = savedOverride;
        DialogFixture::TearDown();
    }
    static bool Lists(const TDateTimeForm& f, int number)
    {
        for (const TDateTimeFormatEntry& e : f.Formats())
            if (e.Number == number)
                return true;
        return false;
    }
    static int RowOf(const TDateTimeForm& f, int number)
    {
        for (size_t i = 0; i < f.Formats().size(); ++i)
            if (f.Formats()[i].Number == number)
                return int(i);
        return -1;
    }

    int savedOverride = 0;
    std::vector<TLangDateTimeFormatInfo> saved;
    uint8_t savedFlags[2] = {0, 0};
};

TEST_F(DateTimeDialogTest, RegionalFormatsBelongToTheSessionLanguageOnly)
{
    struct Case {
        int32_t Language;
        bool Regional;
    };
    for (const Case c : {Case{1033, true}, Case{1036, false}, Case{1031, false}}) {
        SCOPED_TRACE(c.Language);
        TDateTimeForm f(nullptr, c.Language);
        ASSERT_EQ(f.Language(), c.Language);
        EXPECT_EQ(Lists(f, 0), c.Regional);
        EXPECT_EQ(Lists(f, 1), c.Regional);
        EXPECT_TRUE(Lists(f, 2));
        // Other languages' defaults move off the regional formats.
        EXPECT_GE(f.Info().DefDate, c.Regional ? 0 : 2);
        if (c.Regional) {
            f.FmtLstBx->SetItemIndex(RowOf(f, 1));
            f.Refresh();
            EXPECT_FALSE(f.EditBtn->Enabled());
            EXPECT_EQ(f.HintAt(f.FmtLstBx->ItemRect(RowOf(f, 1)).left + ScaleByUIFont(13) + 2,
                               f.FmtLstBx->ItemRect(RowOf(f, 1)).top + 2),
                      u"\"Long Date\" format from the regional settings");
        }
        f.FmtLstBx->SetItemIndex(RowOf(f, 2));
        f.Refresh();
        EXPECT_TRUE(f.EditBtn->Enabled());
    }
}

TEST_F(DateTimeDialogTest, DefaultMarksAndRestore)
{
    TDateTimeForm f(nullptr, 1033);
    const int builtInDate = f.Info().DefDate;
    f.FmtLstBx->SetItemIndex(RowOf(f, 5));
    f.Refresh();
    ASSERT_TRUE(f.DefDateFmtBtn->Enabled());
    EXPECT_FALSE(f.DefTimeFmtBtn->Enabled());
    f.DefDateFmtBtn->Click();
    EXPECT_EQ(f.Info().DefDate, 5);
    EXPECT_FALSE(f.DefDateFmtBtn->Enabled());
    ASSERT_TRUE(f.RestoreBtn->Enabled());
    // A time format becomes the default time.
    const int time = DateFormatCount(f.Info().Group()) + 1;
    f.FmtLstBx->SetItemIndex(RowOf(f, time));
    f.Refresh();
    EXPECT_TRUE(f.IsTimeSelected());
    f.DefTimeFmtBtn->Click();
    EXPECT_EQ(f.Info().DefTime, time);
    // No keeps the changes, Yes restores the built-in defaults.
    Answer() = mrNo;
    f.RestoreBtn->Click();
    EXPECT_EQ(f.Info().DefDate, 5);
    Answer() = mrYes;
    f.RestoreBtn->Click();
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1], "Do you want to restore the original date/time formats for the selected language?");
    EXPECT_EQ(f.Info().DefDate, builtInDate);
    EXPECT_EQ(f.Info().DefTime, DefaultTimeFormat(f.Info().Group()));
    EXPECT_FALSE(f.RestoreBtn->Enabled());
    // Nothing reaches the program's formats before OK.
    EXPECT_TRUE(DateTimeFormats().Items.empty());
}

TEST_F(DateTimeDialogTest, OkStoresTheLastUsedFormatCaseAndUpdate)
{
    TDateTimeForm f(nullptr, 1033);
    f.FmtLstBx->SetItemIndex(RowOf(f, 4));
    f.CaseLstBx->SetItemIndex(4);
    f.ControlChange(f.CaseLstBx);
    f.AutoUpdateChkBx->SetChecked(true);
    f.ControlChange(f.AutoUpdateChkBx);
    f.Buttons()->OkButton->Click();
    ASSERT_EQ(f.ModalResult, mrOk);
    f.Store();
    EXPECT_EQ(FindOrAddDateTimeInfo(1033)->Third, 4);
    EXPECT_EQ(DateTimeFormats().Flags[0], 4);
    EXPECT_EQ(DateTimeFormats().Flags[1], 1);
    // The list shows the sample in title case.
    const std::u16string shown = f.FmtLstBx->Items()[size_t(RowOf(f, 4))];
    EXPECT_EQ(shown, ApplyFieldCase(shown, 4));
}

TEST_F(DateTimeDialogTest, CapitalisationOfTheSample)
{
    struct Case {
        int Kind;
        const char16_t* Expected;
    };
    const Case cases[] = {
        {0, u"tuesday, 02 FEBRUARY 2021"}, {1, u"TUESDAY, 02 FEBRUARY 2021"}, {2, u"tuesday, 02 february 2021"},
        {3, u"Tuesday, 02 february 2021"}, {4, u"Tuesday, 02 February 2021"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        EXPECT_EQ(ApplyFieldCase(u"tuesday, 02 FEBRUARY 2021", c.Kind), c.Expected);
    }
    // Day and month names come in the language's words.
    const TDateTime day = EncodeDate(2021, 2, 2);
    EXPECT_EQ(FormatDateTimeForLanguage(u"dddd d MMMM yyyy", day, 1033), u"Tuesday 2 February 2021");
    EXPECT_EQ(ApplyFieldCase(FormatDateTimeForLanguage(u"dddd d MMMM yyyy", day, 1036), 4), u"Mardi 2 Février 2021");
}

TEST_F(DateTimeDialogTest, EditedPictureAndItsChecks)
{
    TEditDateFmtForm f(nullptr, u"dd MMMM", false, 1033);
    EXPECT_FALSE(f.PreviewEdt->Text().empty());
    EXPECT_NE(f.LegendMemo->Lines().front().find(u"day of month"), std::u16string::npos);
    f.FormatEdt->SetText(u"");
    EXPECT_EQ(f.PreviewEdt->Text(), u"");
    f.Buttons()->OkButton->Click();
    EXPECT_EQ(f.ModalResult, mrNone);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "This value cannot be blank.");
    f.FormatEdt->SetText(u"'at' HH:mm");
    f.Buttons()->OkButton->Click();
    EXPECT_EQ(f.ModalResult, mrOk);
    // A time picture's legend starts with the hours.
    TEditDateFmtForm t(nullptr, u"HH:mm", true, 1033);
    EXPECT_EQ(t.LegendMemo->Lines().front().rfind(u"h\t", 0), 0u);
}

TEST_F(DateTimeDialogTest, FieldInstructionsEscapeQuotesAndBackslashes)
{
    EXPECT_EQ(DateFieldInstruction(u"dd/MM/yy", 0), u"\\@ \"dd/MM/yy\"");
    EXPECT_EQ(DateFieldInstruction(u"d 'a\"b\\c'", 2), u"\\@ \"d 'a\\\"b\\\\c'\" \\* Lower");
    // The regional placeholders are written out.
    const std::u16string expanded = DateFieldInstruction(u"ddddd", 0);
    EXPECT_EQ(expanded.find(u"ddddd"), std::u16string::npos);
    EXPECT_NE(expanded.find(u'y'), std::u16string::npos);
}

}
