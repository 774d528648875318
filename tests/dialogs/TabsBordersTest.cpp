/*
 * Drives the tab stop and border dialogs by setting their controls, calling the handlers and
 * reading back the working data, the message boxes and the result. A form that opens from inside a
 * click is answered by a callback registered with WhenShown before that click. TabsTest fixes the
 * global unit to inches, because typed positions are read in it. BordersTest resets the border
 * clipboard before each test, as its content outlives a single TBorderEdit.
 */
#include <memory>

#include "dialogs/BorderEdit.h"
#include "dialogs/BordersDialog.h"
#include "dialogs/DlgText.h"
#include "dialogs/TabsDialog.h"
#include "foundation/Units.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/dialogs/DialogFixture.h"
#include "tests/foundation/Later.h"
#include "tests/foundation/WhenShown.h"

namespace {

using zrv::test::DialogFixture;
using zrv::test::Later;

class TabsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // The unit is global, so TearDown puts the old value back; otherwise tests that run later
        // would read their numbers in inches.
        savedUnit = MeasurementUnit;
        MeasurementUnit = muInches;
    }
    void TearDown() override
    {
        MeasurementUnit = savedUnit;
        zrv::test::EndWhenShown();
        DialogFixture::TearDown();
    }
    // The "Tab position" dialog answers with these positions, one per call.
    void AnswerPositions(std::vector<std::u16string> texts)
    {
        // Static, because the callback captures nothing and runs after this function has returned.
        // A new call replaces whatever answers were left over.
        static std::vector<std::u16string> pending;
        pending = std::move(texts);
        zrv::test::WhenShown<TEditTabStopForm>([](TEditTabStopForm* f) {
            // Copied out before the entry is erased, and then captured by value, as this local
            // ends with the outer callback. The list must hold a text for each form the test
            // opens, since front() needs an element.
            const std::u16string text = pending.front();
            pending.erase(pending.begin());
            Later(f, [f, text] {
                f->Edt->SetText(text);
                f->Buttons()->OkButton->Click();
            });
        });
    }
    // Pools the positions as left stops without a leader and returns the index, which is how a
    // TTabsRecord refers to its stops.
    static int32_t TableOf(std::initializer_list<int32_t> positions)
    {
        TTabTable t;
        for (int32_t p : positions)
            AddTabStop(t, p, tkLeft, tlNone);
        SortTabStops(t);
        return TabManager().FindOrAdd(t);
    }
    int32_t savedUnit = 0;
};

TEST_F(TabsTest, AddModifyAndDelete)
{
    TTabsRecord rec;
    rec.TabTable = TableOf({720, 1440});
    TEditTabsForm f(nullptr, rec, -1, true);
    EXPECT_FALSE(f.DefTabStopUpDnEdt->Visible());
    ASSERT_EQ(f.TabStopLstBx->Count(), 2);
    EXPECT_EQ(f.TabStopLstBx->Items()[0], FormatTwipsInUnit(720));

    // A position that has a stop adds nothing and selects it.
    AnswerPositions({u"1"});
    // 1 inch is 1440 twips, the second stop of {720, 1440}, so the count stays 2 and index 1 is
    // selected.
    f.AddTabStopBtnClick();
    EXPECT_EQ(f.Table.Count(), 2);
    EXPECT_EQ(f.Selected(), 1);

    // Moving the first stop onto the second merges them.
    f.TabStopLstBx->SetItemIndex(0);
    // The handler is called by hand after the index is set, so that the edit below works on stop
    // 0.
    f.TabStopLstBxClick();
    AnswerPositions({u"1"});
    f.EditTabStopBtnClick();
    ASSERT_EQ(f.Table.Count(), 1);
    EXPECT_EQ(TabPosition(f.Table.Stop(0)), 1440);

    f.DelTabStopBtnClick();
    EXPECT_EQ(f.Table.Count(), 0);
    EXPECT_FALSE(f.EditTabStopBtn->Enabled());
    EXPECT_FALSE(f.LeftAlignRadBtn->Enabled());
    f.Buttons()->OkButton->Click();
    // A table with no stops comes back as index 0.
    EXPECT_EQ(f.Record.TabTable, 0);
}

TEST_F(TabsTest, TheFiftyFirstStopIsRefused)
{
    TTabTable t;
    // The stops run from 100 to 5000 twips, all distinct, so none merge and the table holds
    // exactly 50.
    for (int i = 0; i < 50; ++i)
        AddTabStop(t, 100 + i * 100, tkLeft, tlNone);
    TTabsRecord rec;
    rec.TabTable = TabManager().FindOrAdd(t);
    TEditTabsForm f(nullptr, rec, -1, false);
    // The refusal has to come before a position is asked for; if the form is shown at all, this
    // callback fails the test.
    zrv::test::WhenShown<TEditTabStopForm>([](TEditTabStopForm*) { FAIL() << "no position is asked"; });
    f.AddTabStopBtnClick();
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), "Too many tab stops.");
    EXPECT_EQ(f.Table.Count(), 50);
}

TEST_F(TabsTest, BarStopsKeepTheirLeaderAndEqualTablesShareAnIndex)
{
    TTabTable t;
    AddTabStop(t, 720, tkLeft, tlDots);
    TTabsRecord rec;
    rec.TabTable = TabManager().FindOrAdd(t);
    // The third argument is the position to start on: the stop at 720 is current at once, so its
    // dots are already checked.
    TEditTabsForm f(nullptr, rec, 720, false);
    EXPECT_TRUE(f.DotsLeaderRadBtn->Checked());
    f.BarAlignRadBtn->SetChecked(true);
    // ControlChange reads the state of the controls, so the button is checked first.
    f.ControlChange(f.BarAlignRadBtn);
    EXPECT_EQ(TabKind(f.Table.Stop(0)), tkBar);
    EXPECT_FALSE(f.DotsLeaderRadBtn->Enabled());
    EXPECT_FALSE(f.DotsLeaderRadBtn->Checked());
    f.LeftAlignRadBtn->SetChecked(true);
    f.ControlChange(f.LeftAlignRadBtn);
    // The dots come back with left alignment, although the leader button was unchecked while the
    // stop was a bar.
    EXPECT_EQ(TabLeader(f.Table.Stop(0)), tlDots);
    EXPECT_TRUE(f.DotsLeaderRadBtn->Checked());
    f.DefTabStopUpDnEdt->SetText(u"0.25");
    f.Buttons()->OkButton->Click();
    // 0.25 inch times 1440 gives 360 twips.
    EXPECT_EQ(f.Record.DefaultTab, 360);
    // The same stops give the same index.
    EXPECT_EQ(f.Record.TabTable, rec.TabTable);
}

class BordersTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        TBorderEdit::ResetClipboard();
    }
};

TEST_F(BordersTest, FormatBorderWidth)
{
    struct Case {
        int32_t twips;
        // Twips are divided by 20 to get points. Quarters become fractions, so 25 is 1.25 and
        // reads "1 1/4"; 7 is 0.35, not a quarter, and stays decimal.
        const char16_t* want;
    } cases[] = {{5, u"1/4"}, {25, u"1 1/4"}, {30, u"1 1/2"}, {7, u"0.35"}, {15, u"3/4"}, {60, u"3"}, {20, u"1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.twips);
        EXPECT_EQ(FormatBorderWidth(c.twips), c.want);
    }
}

TEST_F(BordersTest, ClicksSetClearAndPickUp)
{
    // With false an undefined set reads as a mix of borders; with true, as in the next test, the
    // same set reads as no border specified.
    TBorderEdit e(UndefinedBorderSet, false);
    EXPECT_EQ(e.Hint(0), u"Mix of different border types");
    int32_t w = 0, c = 0;
    // A click on an undefined side sets all five.
    EXPECT_FALSE(e.ClickSide(1, 10, 60, 0x0000FF, w, c));
    for (int side = 0; side < 5; ++side) {
        EXPECT_EQ(e.Style(side), 1);
        EXPECT_EQ(e.Width(side), 60);
    }
    // The color name is cut out of the hint itself, 7 being the length of "Color: ", so only the
    // width and the layout are tested: 60 twips are 3 pt.
    EXPECT_EQ(e.Hint(2), u"Width: 3 pt\rColor: " + e.Hint(2).substr(e.Hint(2).find(u"Color: ") + 7));
    // The same line again clears the side.
    e.ClickSide(3, 10, 60, 0x0000FF, w, c);
    EXPECT_EQ(e.Style(3), 255);
    EXPECT_EQ(e.Hint(3), u"No border");
    // A long press picks the line up and changes no border.
    EXPECT_TRUE(e.ClickSide(0, 1500, 10, 0, w, c));
    // The 10 and 0 passed in are ignored; w and c receive the line that side 0 already has.
    EXPECT_EQ(w, 60);
    EXPECT_EQ(c, 0x0000FF);
    EXPECT_EQ(e.Width(0), 60);
    EXPECT_FALSE(e.ClickSide(3, 1500, 10, 0, w, c)); // no line there
    EXPECT_EQ(e.Style(3), 255);
}

TEST_F(BordersTest, PasteBorderKeepsTheTargetsDistance)
{
    TBorderEdit e(UndefinedBorderSet, true);
    EXPECT_EQ(e.Hint(0), u"No border specified");
    e.ApplyToSides(0, SidesAll, false, 20, 0);
    // Must follow the call for all sides, which would otherwise overwrite the left line. Side 0
    // ends with 60 and the others keep 20.
    e.ApplyToSides(0, SideLeft, false, 60, 0x0000FF);
    e.SetSpacing(3, 200);
    e.CopyBorder(0);
    EXPECT_TRUE(e.CanPasteBorder(3));
    // A single copied border does not count as a full set, so the two kinds of paste are enabled
    // separately.
    EXPECT_FALSE(e.CanPasteAllBorders());
    e.PasteBorder(3);
    EXPECT_EQ(e.Width(3), 60);
    EXPECT_EQ(e.Color(3), 0x0000FF);
    EXPECT_EQ(e.Spacing(3), 200);

    // All borders travel between runs of the dialog.
    e.CopyAllBorders();
    TBorderEdit other(UndefinedBorderSet, true);
    EXPECT_TRUE(other.CanPasteAllBorders());
    other.PasteAllBorders();
    EXPECT_EQ(other.Width(0), 60);
    EXPECT_EQ(other.Width(1), 20);
}

TEST_F(BordersTest, PresetsAndTheResult)
{
    TBorderEdit e(UndefinedBorderSet, true);
    int32_t index = -1;
    EXPECT_FALSE(e.Result(index, false));
    EXPECT_TRUE(e.Result(index, true));
    EXPECT_EQ(index, -1); // shading alone leaves the borders undefined
    // The first mask clears sides and the second draws them, so side 0 reads 255 and side 4 reads
    // 1.
    e.ApplyToSides(SidesOutside, SideBetween, false, 10, 0); // inside borders
    EXPECT_EQ(e.Style(0), 255);
    EXPECT_EQ(e.Style(4), 1);
    EXPECT_TRUE(e.SpacingEnabled()) << "the line between has a spacing";
    EXPECT_FALSE(TBorderEdit(UndefinedBorderSet, true).SpacingEnabled()) << "nothing defined";
    // A set defined only by a pasted side still counts as defined.
    TBorderEdit partial(UndefinedBorderSet, true);
    e.CopyBorder(4);
    partial.PasteBorder(2);
    EXPECT_FALSE(partial.IsDefined(0));
    EXPECT_TRUE(partial.IsDefined(2));
    EXPECT_TRUE(partial.Result(index, false));
    EXPECT_GE(index, 0);
}

TEST(BorderStrips, TheStripUnderTheMouseStaysHotWithinAPixel)
{
    // Left and top strips meeting at the corner, and an empty one.
    const RECT strips[3] = {{10, 10, 19, 60}, {10, 10, 60, 19}, {0, 0, 0, 0}};
    struct Case {
        const char* name;
        int current, x, y, want;
    } cases[] = {
        {"first that holds the point", NoSide, 12, 12, 0},
        {"the current one wins where they overlap", 1, 12, 12, 1},
        {"a pixel beyond the current one", 1, 40, 19, 1},
        {"a pixel beyond another one", NoSide, 40, 19, NoSide},
        {"two pixels beyond the current one", 1, 40, 20, NoSide},
        {"an empty strip is never hit, even when current", 2, 0, 0, NoSide},
        {"outside all", 0, 100, 100, NoSide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BorderStripAt(strips, 3, c.current, c.x, c.y), c.want);
    }
}

TEST_F(BordersTest, SpacingDialogConvertsHundredthsOfAPoint)
{
    // OK is clicked with no edit touched, so the checked values must survive being shown and read
    // back.
    zrv::test::WhenShown<TFormatDlgForm>([](TFormatDlgForm* f) {
        Later(f, [f] {
            f->Buttons()->OkButton->Click();
        });
    });
    int32_t d[4] = {80, 100, 20, 0};
    EXPECT_TRUE(ShowBorderSpacingDialog(d));
    EXPECT_EQ(d[0], 80);
    EXPECT_EQ(d[1], 100);
    EXPECT_EQ(d[2], 20);
    // BordersTest has no TearDown of its own, so the callback is ended here.
    zrv::test::EndWhenShown();
}

}
