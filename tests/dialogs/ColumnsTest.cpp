// "Columns": presets, count changes, equal widths, scrolling rows and the
// fitting of individual widths on OK.
#include <memory>

#include "dialogs/Columns.h"
#include "foundation/Units.h"
#include "foundation/ValEdit.h"
#include "tests/dialogs/DialogFixture.h"

namespace {

using zrv::test::DialogFixture;

class ColumnsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        savedUnit = MeasurementUnit;
        MeasurementUnit = muPoints;
        SetPageSetupDefault(setup); // text width 9360
        setup.TextWidth = 9360;
    }
    void TearDown() override
    {
        MeasurementUnit = savedUnit;
        DialogFixture::TearDown();
    }
    static TSectionFormat Columns(int32_t count, int32_t equal = 1, int32_t spacing = 720)
    {
        TSectionFormat f;
        SetSectionFormatDefault(f);
        f.ColumnCount = count;
        f.EqualWidth = equal;
        f.Spacing = spacing;
        return f;
    }
    std::unique_ptr<TColumnEditForm> Open(const TSectionFormat& f)
    {
        return std::make_unique<TColumnEditForm>(nullptr, f, setup, nullptr);
    }
    static void Type(TValEdit* e, int32_t twips) { e->SetText(e->FormatValue(TwipsToUnitHundredths(twips))); }
    TPageSetup setup{};
    int32_t savedUnit = 0;
};

TEST_F(ColumnsTest, EachEditAndItsArrowsFillTheRoomTheLayoutGaveIt)
{
    auto f = Open(Columns(3));
    auto* count = dynamic_cast<TUpDownEdit*>(f->CountEdt);
    ASSERT_NE(count, nullptr);
    // The count's cell ends one grid gap before the next control of its row.
    EXPECT_EQ(count->Left() + count->Width() + 1 + count->UpDown()->Width() + ScaleByUIFont(6),
              f->LineBetweenChkBx->Left());
    for (TValEdit* e : {f->CountEdt, f->WidthEdts[0], f->SpacingEdts[2]}) {
        auto* u = dynamic_cast<TUpDownEdit*>(e);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->UpDown()->Left(), u->Left() + u->Width() + 1);
    }
    // The rows' edits all narrowed alike.
    EXPECT_EQ(f->WidthEdts[0]->Width(), f->SpacingEdts[2]->Width());
}

TEST_F(ColumnsTest, CountOneIsThePresetOne)
{
    auto f = Open(Columns(3));
    f->CountEdt->SetText(u"1");
    EXPECT_TRUE(SameAsColumnPreset(f->Work, f->Presets[cpOne]));
    EXPECT_EQ(f->Work.Spacing, 720);
    EXPECT_FALSE(f->LineBetweenChkBx->Visible());
    EXPECT_FALSE(f->EqualChkBx->Visible());
    EXPECT_FALSE(f->SpacingEdts[0]->Visible());
    EXPECT_TRUE(f->WidthEdts[0]->Visible());
    EXPECT_FALSE(f->WidthEdts[0]->Enabled());
    EXPECT_EQ(f->WidthEdts[0]->Value(), TwipsToUnitHundredths(9360));
}

TEST_F(ColumnsTest, RaisingTheCountSharesEquallyAndScrolls)
{
    auto f = Open(Columns(2, 0));
    f->Work.Columns[0] = {0, 3000, 720, 0, 0};
    f->Work.Columns[1] = {0, 5640, 0, 0, 0};
    f->CountEdt->SetText(u"5");
    EXPECT_EQ(f->Work.ColumnCount, 5);
    EXPECT_EQ(f->Work.EqualWidth, 0);
    // (9360 - 4 x 720) / 5
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f->Work.Columns[i].Width, 1296);
        EXPECT_EQ(f->Work.Columns[i].SpaceAfter, i < 4 ? 720 : 0);
    }
    EXPECT_TRUE(f->RowScrollBar->Visible());
    EXPECT_TRUE(f->RowScrollBar->Enabled());
    EXPECT_EQ(f->RowScrollBar->Min(), 0);
    EXPECT_EQ(f->RowScrollBar->Max(), 2);
    f->RowScrollBar->SetPosition(2);
    EXPECT_EQ(f->FirstShown, 2);
    EXPECT_EQ(f->RowLbls[0]->Caption(), u"3:");
    EXPECT_FALSE(f->SpacingEdts[2]->Visible()); // the last column has none
    // A column of its own, then fewer columns: the first four keep theirs.
    Type(f->WidthEdts[0], 2000);
    EXPECT_EQ(f->Work.Columns[2].Width, 2000);
    f->CountEdt->SetText(u"4");
    EXPECT_EQ(f->Work.ColumnCount, 4);
    EXPECT_EQ(f->Work.Columns[2].Width, 2000);
    EXPECT_EQ(f->Work.Columns[0].Width, 1296);
    EXPECT_EQ(f->RowScrollBar->Max(), 1);
    EXPECT_EQ(f->FirstShown, 1);
}

TEST_F(ColumnsTest, EqualWidthsTypedWidthSetsTheSpacing)
{
    auto f = Open(Columns(3));
    EXPECT_TRUE(f->WidthEdts[0]->Enabled());
    EXPECT_FALSE(f->WidthEdts[1]->Enabled());
    EXPECT_FALSE(f->RowScrollBar->Visible());
    Type(f->WidthEdts[0], 3000);
    EXPECT_EQ(f->Work.Spacing, 180);
    // The other rows show the geometry's widths.
    EXPECT_EQ(f->WidthEdts[1]->Value(), TwipsToUnitHundredths(3000));
    Type(f->SpacingEdts[0], 360);
    EXPECT_EQ(f->Work.Spacing, 360);
}

TEST_F(ColumnsTest, PresetKeepsGreyLineBetween)
{
    TSectionFormat mixed = Columns(2);
    mixed.LineBetween = PropUndefined;
    auto f = Open(mixed);
    EXPECT_EQ(f->LineBetweenChkBx->State(), cbGrayed);
    f->ChoosePreset(cpLeft);
    EXPECT_EQ(f->Work.LineBetween, PropUndefined);
    EXPECT_EQ(f->LineBetweenChkBx->State(), cbGrayed);
    EXPECT_EQ(f->Work.ColumnCount, 2);
    EXPECT_EQ(f->Work.EqualWidth, 0);
    // (9360 - 720) / 3 and twice that.
    EXPECT_EQ(f->Work.Columns[0].Width, 2880);
    EXPECT_EQ(f->Work.Columns[1].Width, 5760);
    EXPECT_TRUE(SameAsColumnPreset(f->Work, f->Presets[cpLeft]));
    EXPECT_FALSE(SameAsColumnPreset(f->Work, f->Presets[cpRight]));
}

TEST_F(ColumnsTest, UndefinedCountHidesTheRows)
{
    TSectionFormat mixed = Columns(2);
    mixed.ColumnCount = PropUndefined;
    auto f = Open(mixed);
    EXPECT_TRUE(f->CountEdt->Text().empty());
    EXPECT_FALSE(f->WidthLbl->Visible());
    EXPECT_FALSE(f->RowScrollBar->Visible());
    EXPECT_FALSE(f->WidthEdts[0]->Visible());
    // OK accepts the empty count.
    EXPECT_TRUE(f->ValidateRows());
}

TEST_F(ColumnsTest, FitToTextWidth)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> columns; // width, spacing after
        std::vector<int32_t> widths;
        std::vector<int32_t> spacings;
    } cases[] = {
        {"scaled", {{4000, 720}, {4000, 0}}, {4320, 4320}, {720}},
        {"already fits", {{4320, 720}, {4320, 0}}, {4320, 4320}, {720}},
        // Widths of 0 share what the spacing leaves.
        {"zero widths", {{0, 720}, {0, 0}, {0, 0}}, {2880, 2880, 2880}, {720, 0}},
        // A spacing wider than the text is capped (7/10 of it over the gaps).
        {"wide spacing", {{1000, 20000}, {1000, 0}}, {1404, 1404}, {6552}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSectionFormat f = Columns(int32_t(c.columns.size()), 0);
        for (size_t i = 0; i < c.columns.size(); ++i)
            f.Columns[i] = {0, c.columns[i].first, c.columns[i].second, 0, 0};
        FitColumnsToTextWidth(f, setup);
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_EQ(f.Columns[i].Width, c.widths[i]) << i;
        for (size_t i = 0; i < c.spacings.size(); ++i)
            EXPECT_EQ(f.Columns[i].SpaceAfter, c.spacings[i]) << i;
        int64_t total = 0;
        for (size_t i = 0; i < c.columns.size(); ++i)
            total += f.Columns[i].Width + (i + 1 < c.columns.size() ? f.Columns[i].SpaceAfter : 0);
        EXPECT_LE(total, 9360);
        EXPECT_GE(total, 9360 - int64_t(c.columns.size()));
    }
    // Equal widths are left to the geometry.
    TSectionFormat equal = Columns(2);
    equal.Columns[0].Width = 17;
    FitColumnsToTextWidth(equal, setup);
    EXPECT_EQ(equal.Columns[0].Width, 17);
}

TEST_F(ColumnsTest, OkChecksTheShownRows)
{
    auto f = Open(Columns(2, 0));
    f->Work.Columns[0] = {0, 4000, 720, 0, 0};
    f->Work.Columns[1] = {0, 4000, 0, 0, 0};
    f->RefreshControls();
    f->WidthEdts[1]->SetText(u"99999");
    f->ModalResult = mrNone;
    f->Buttons()->OkButton->Click();
    EXPECT_NE(f->ModalResult, mrOk);
    Type(f->WidthEdts[1], 4000);
    f->Buttons()->OkButton->Click();
    EXPECT_EQ(f->ModalResult, mrOk);
}

} // namespace
