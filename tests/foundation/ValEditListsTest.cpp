#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/foundation/Later.h"
#include "foundation/Units.h"
#include "foundation/ValEdit.h"
#include "platform/App.h"
#include "platform/GuiTesting.h"
#include "platform/Messages.h"
#include "platform/WinBase.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "tests/foundation/WhenShown.h"

using zrv::test::Later;

namespace {

class SmallControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::platform::EnsureApplication();
        Application->ResumeAfterTerminate();
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 400, 300);
    }
    void TearDown() override
    {
        delete form;
        zrv::test::EndWhenShown();
    }
    TCheckListBox* MakeList(int items)
    {
        auto* l = new TCheckListBox(form);
        l->SetParent(form);
        l->SetBounds(10, 10, 200, 150);
        for (int i = 0; i < items; ++i)
            l->Add(u"Item " + std::u16string(1, char16_t(u'A' + i)));
        form->Show();
        zrv::platform::testing::Pump(10);
        return l;
    }
    // A press on an item: in its check area or on its text.
    static void Press(TCheckListBox* l, int item, bool inCheck, TShiftState shift = 0)
    {
        RECT r = l->ItemRect(item);
        int x = inCheck ? r.left + 2 : r.left + l->CheckWidth + 20;
        l->PressAt(mbLeft, shift, x, (r.top + r.bottom) / 2);
    }
    TForm* form = nullptr;
};

TEST_F(SmallControls, CheckListStatesDisabledItemsAndToggling)
{
    TCheckListBox* l = MakeList(5);
    int clicks = 0;
    l->OnClickCheck = [&](TObject*) { ++clicks; };
    EXPECT_EQ(l->GetChecked(4), 0); // beyond the states set: unchecked
    l->SetChecked(1, 2);
    EXPECT_EQ(l->GetChecked(1), 2);
    EXPECT_EQ(l->ItemCheckMark(1), 2);
    l->Toggle(1); // mixed becomes unchecked
    EXPECT_EQ(l->GetChecked(1), 0);
    l->Toggle(1);
    EXPECT_EQ(l->GetChecked(1), 1);
    EXPECT_EQ(clicks, 2);
    l->SetItemDisabled(3, true);
    l->SetChecked(3, 1); // refused
    l->Toggle(3);        // nothing, and nothing fires
    EXPECT_EQ(l->GetChecked(3), 0);
    EXPECT_EQ(clicks, 2);

    // Clicks: only in the check area without Shift or Ctrl.
    Press(l, 0, false);
    EXPECT_EQ(l->GetChecked(0), 0);
    Press(l, 0, true);
    EXPECT_EQ(l->GetChecked(0), 1);
    EXPECT_EQ(clicks, 3);
    // Space toggles the current item.
    l->SetItemIndex(2);
    l->Perform(WM_CHAR, WPARAM(u' '), 0);
    EXPECT_EQ(l->GetChecked(2), 1);
    EXPECT_EQ(clicks, 4);
}

TEST_F(SmallControls, CheckListRangeClicksSkipDisabledItems)
{
    struct Case {
        const char* name;
        TShiftState shift;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // From item 0 to item 4 with Shift: every enabled item checked.
        {"shift", ssShift, {1, 1, 1, 2, 1}},
        // With Ctrl too: toggled, a checked item becomes clear.
        {"shift+ctrl", ssShift | ssCtrl, {0, 1, 0, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCheckListBox* l = MakeList(5);
        l->SetChecked(0, 1);
        l->SetChecked(2, 1);
        l->SetChecked(3, 2);
        l->SetItemDisabled(3, true);
        int clicks = 0;
        l->OnClickCheck = [&](TObject*) { ++clicks; };
        l->SetItemIndex(0);
        Press(l, 4, false, c.shift); // range clicks act anywhere on the item
        std::vector<int> got;
        for (int i = 0; i < 5; ++i)
            got.push_back(l->GetChecked(i));
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(clicks, 1);
        delete l;
    }
}

TEST_F(SmallControls, SelectAllBox)
{
    TCheckListBox* l = MakeList(3);
    l->SetChecked(2, 2);
    l->SetItemDisabled(2, true);
    l->AddSelectAllBox();
    TCheckBox* box = l->SelectAllBox();
    ASSERT_NE(box, nullptr);
    const int margin = MulDiv(2, ScreenUnits.Resolution, 96);
    EXPECT_EQ(box->Left(), l->Left() + 1 + margin);
    EXPECT_EQ(box->Top(), l->Top() + l->Height() + margin);
    EXPECT_EQ(box->Caption(), u"select all");
    EXPECT_EQ(box->TabOrder, l->TabOrder + 1);
    EXPECT_FALSE(box->Checked());
    l->SetChecked(0, 1);
    EXPECT_FALSE(box->Checked());
    l->SetChecked(1, 1); // the disabled mixed item counts as done
    EXPECT_TRUE(box->Checked());

    int clicks = 0;
    l->OnClickCheck = [&](TObject*) { ++clicks; };
    box->SetChecked(false); // as the user's click
    EXPECT_EQ(l->GetChecked(0), 0);
    EXPECT_EQ(l->GetChecked(1), 0);
    EXPECT_EQ(l->GetChecked(2), 2);
    EXPECT_EQ(clicks, 1);
    // The list's select-all: the opposite of the first item's state.
    l->SelectAll();
    EXPECT_EQ(l->GetChecked(1), 1);
    EXPECT_TRUE(box->Checked()); // set by the list: no click of its own
    EXPECT_EQ(clicks, 1);
}

TEST_F(SmallControls, ScrollBar95KeepsThirtyTwoBitPositions)
{
    auto* sb = new TScrollBar95(form);
    sb->SetParent(form);
    EXPECT_EQ(sb->PageSize, 18);
    sb->SetPageSize(40);
    EXPECT_EQ(sb->PageSize, 40);
    sb->SetParams(0, 0, 200000);
    sb->SmallChange = 3;
    sb->LargeChange = 1000;
    int changes = 0;
    sb->OnChange = [&](TObject*) { ++changes; };
    struct Step {
        int code, track, expected;
    };
    const Step cases[] = {
        {SB_THUMBTRACK, 100000, 100000}, {SB_LINEDOWN, 0, 100003}, {SB_PAGEUP, 0, 99003},
        {SB_THUMBPOSITION, 70000, 70000}, {SB_BOTTOM, 0, 200000},   {SB_LINEDOWN, 0, 200000},
        {SB_TOP, 0, 0},                   {SB_LINEUP, 0, 0},         {SB_THUMBTRACK, 500000, 200000},
    };
    for (const Step& s : cases) {
        sb->Scroll(s.code, s.track);
        EXPECT_EQ(sb->Position(), s.expected) << s.code;
    }
    EXPECT_EQ(changes, 7); // unchanged positions fire nothing
}

TEST_F(SmallControls, UpDownEditArrowsBesideTheEdit)
{
    auto* e = new TUpDownEdit(form);
    e->SetParent(form);
    e->SetBounds(20, 30, 70, 21);
    e->SetSepDigits(0);
    e->Max = 1000;
    e->Increment = 5;
    e->SetValue(12);
    e->Loaded();
    TUpDown* arrows = e->UpDown();
    ASSERT_NE(arrows, nullptr);
    EXPECT_EQ(arrows->Owner(), form);
    EXPECT_EQ(arrows->Parent(), form);
    EXPECT_EQ(arrows->BoundsRect(), (RECT{91, 30, 91 + arrows->Width(), 51}));
    int steps = 0;
    e->OnStep = [&](TObject*) { ++steps; };
    arrows->ClickArrow(btNext);
    EXPECT_EQ(e->Value(), 15);
    arrows->ClickArrow(btPrev);
    EXPECT_EQ(e->Value(), 10);
    EXPECT_EQ(steps, 2);
    e->SetEnabled(false);
    EXPECT_FALSE(arrows->Enabled());
    e->SetVisible(false);
    EXPECT_FALSE(arrows->Visible());
}

TEST_F(SmallControls, EditStringDialogValidatesAndLimits)
{
    std::vector<std::u16string> asked;
    zrv::test::WhenShown<TStrEditForm>([&](TStrEditForm* f) {
        EXPECT_EQ(f->Caption(), u"Name");
        EXPECT_EQ(f->Edt->MaxLength(), 8);
        Later(f, [f] {
            f->Edt->SetText(u"bad");
            f->Buttons()->OkButton->Click(); // refused: stays open
            Later(f, [f] {
                EXPECT_TRUE(f->Visible());
                f->Edt->SetText(u"good");
                f->Buttons()->OkButton->Click();
            });
        });
    });
    std::u16string text = u"start";
    auto validate = [&](const std::u16string& t) {
        asked.push_back(t);
        return t == u"good";
    };
    EXPECT_TRUE(EditStringDialog(text, u"Name", validate, 8));
    EXPECT_EQ(text, u"good");
    EXPECT_EQ(asked, (std::vector<std::u16string>{u"bad", u"good"}));

    // Cancel leaves the text; the 8-bit form keeps UTF-8.
    zrv::test::WhenShown<TStrEditForm>([&](TStrEditForm* f) {
        EXPECT_EQ(f->Edt->Text(), u"caf\u00e9");
        EXPECT_FALSE(f->Wide);
        EXPECT_EQ(f->Edt->MaxLength(), 0) << "no limit unless asked";
        Later(f, [f] { f->Buttons()->CancelButton->Click(); });
    });
    std::string narrow = "caf\xC3\xA9";
    EXPECT_FALSE(EditStringDialog(narrow, u"Name"));
    EXPECT_EQ(narrow, "caf\xC3\xA9");
    zrv::test::WhenShown<TStrEditForm>([&](TStrEditForm* f) {
        Later(f, [f] {
            f->Edt->SetText(u"na\u00efve");
            f->Buttons()->OkButton->Click();
        });
    });
    EXPECT_TRUE(EditStringDialog(narrow, u"Name"));
    EXPECT_EQ(narrow, "na\xC3\xAFve");
}

}
