#include <gtest/gtest.h>

#include <vector>

#include "foundation/ComboBoxHint.h"
#include "foundation/CommonDialogs.h"
#include "platform/App.h"
#include "platform/GuiTesting.h"
#include "platform/vcl/ComboList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/Window.h"

namespace {

using zrv::platform::testing::Pump;

class ComboBoxHintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::platform::EnsureApplication();
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 400, 300);
        combo = new TComboBox(form);
        combo->Style = csDropDownList;
        combo->SetParent(form);
        combo->SetBounds(10, 10, 150, 24);
        combo->SetItems({u"Alpha", u"Beta", u"Gamma"});
        hint = new TComboBoxHint(
            combo,
            [this](TComboBoxHint& h, HDC dc, int index) {
                (dc ? painted : sized).push_back(index);
                if (!dc && index == 2)
                    h.SetHintSize(300, 80);
            },
            50, 120);
        form->Show();
        Pump();
    }
    void TearDown() override
    {
        CloseComboList(*combo);
        delete form;
    }
    TForm* form = nullptr;
    TComboBox* combo = nullptr;
    TComboBoxHint* hint = nullptr;
    std::vector<int> sized, painted;
    bool HintShown() const { return hint->HandleAllocated() && IsWindowVisible(hint->Handle()); }
};

TEST_F(ComboBoxHintTest, ShowsBesideTheOpenListAndFollowsItsHighlight)
{
    EXPECT_FALSE(HintShown());
    combo->SetItemIndex(0);
    combo->DropDown();
    Pump();
    const RECT list = ComboListRect(*combo);
    ASSERT_GT(list.right, list.left);
    ASSERT_TRUE(HintShown());
    const POINT tl = combo->ClientToScreen(POINT{0, 0});
    EXPECT_EQ(hint->Left(), tl.x + (list.right - list.left));
    EXPECT_EQ(hint->Top(), tl.y + combo->Height());
    EXPECT_EQ(hint->Width(), 120);
    EXPECT_EQ(hint->LastIndex(), 0);
    HighlightComboItem(*combo, 1);
    HighlightComboItem(*combo, 1);
    EXPECT_EQ(hint->LastIndex(), 1);
    // Sized once per item reached, the same item not again.
    EXPECT_EQ(sized, (std::vector<int>{0, 1}));
    // The painter's own size, still placed beside the list.
    HighlightComboItem(*combo, 2);
    EXPECT_EQ(hint->Width(), 300);
    EXPECT_EQ(hint->Height(), 80);
    EXPECT_EQ(hint->Left(), tl.x + (list.right - list.left));
    CloseComboList(*combo);
    Pump();
    EXPECT_FALSE(HintShown());
    EXPECT_EQ(ComboListHighlight(*combo), -1);
    // Opened again: the first size, and the item shown anew.
    combo->DropDown();
    Pump();
    EXPECT_EQ(hint->Width(), 120);
    EXPECT_EQ(hint->LastIndex(), combo->ItemIndex());
}

TEST_F(ComboBoxHintTest, GoesLeftOfTheBoxWhereTheListsSideWouldPassTheMonitor)
{
    const RECT mon = MainMonitorRect();
    // The box's right end at the monitor's edge.
    form->SetBounds(int(mon.right) - 200, 0, 200, 200);
    combo->SetBounds(40, 10, 150, 24);
    Pump();
    combo->DropDown();
    Pump();
    ASSERT_TRUE(HintShown());
    const POINT tl = combo->ClientToScreen(POINT{0, 0});
    EXPECT_EQ(hint->Left(), tl.x - hint->Width());
}

TEST_F(ComboBoxHintTest, AHintFreedBeforeItsBoxLeavesTheListAlone)
{
    delete hint;
    combo->DropDown();
    Pump();
    HighlightComboItem(*combo, 1);
    EXPECT_EQ(ComboListHighlight(*combo), 1);
}

} // namespace
