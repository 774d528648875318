// The keyboard-layout pair dialog: never the same layout twice, a single
// layout on both sides, a double click as OK, and the slot's indexes.
#include <gtest/gtest.h>

#include "commands/ChooseLayout.h"
#include "editing/Editing.h"
#include "editing/KeyboardLayouts.h"
#include "platform/App.h"
#include "tests/foundation/Later.h"
#include "tests/foundation/WhenShown.h"

namespace {

constexpr HKL En = 0x04090409, De = 0x04070407, Ru = 0x04190419;

class ChooseLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { zrv::platform::EnsureApplication(); }
    void TearDown() override { zrv::test::EndWhenShown(); }
};

TEST_F(ChooseLayoutTest, ChoosingTheOtherSidesLayoutMovesTheOtherSide)
{
    struct Case {
        bool source;       // clicked in the source list
        int item;          // the item clicked
        HKL wantSource, wantDest;
    };
    const Case cases[] = {
        {true, 1, De, En},  // the destination taken as source: the destination moves to the first other
        {false, 0, De, En}, // the source taken as destination: the source moves
        {true, 2, Ru, De},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        TChooseKeyLayoutForm f(nullptr, {En, De, Ru}, En, De);
        TListBox* box = c.source ? f.SrcBx : f.DestBx;
        box->SetItemIndex(c.item);
        f.BxClick(box);
        EXPECT_EQ(f.Source, c.wantSource);
        EXPECT_EQ(f.Dest, c.wantDest);
        EXPECT_EQ(f.SrcBx->ItemIndex(), c.wantSource == En ? 0 : c.wantSource == De ? 1 : 2);
    }
}

TEST_F(ChooseLayoutTest, ASingleLayoutStaysOnBothSides)
{
    TChooseKeyLayoutForm f(nullptr, {En}, En, En);
    EXPECT_EQ(f.OtherLayoutThan(En), En);
    f.SrcBx->SetItemIndex(0);
    f.BxClick(f.SrcBx);
    EXPECT_EQ(f.Source, En);
    EXPECT_EQ(f.Dest, En);
    EXPECT_EQ(f.DestBx->ItemIndex(), 0);
}

TEST_F(ChooseLayoutTest, ADoubleClickActsAsOkAndTheSlotGivesIndexes)
{
    InstallChooseLayout();
    zrv::test::WhenShown<TChooseKeyLayoutForm>([](TChooseKeyLayoutForm* f) {
        zrv::test::Later(f, [f] {
            f->DestBx->SetItemIndex(2);
            f->BxClick(f->DestBx);
            f->DestBx->OnDblClick(f->DestBx);
        });
    });
    int32_t source = 0, dest = 1;
    EXPECT_TRUE(EditingServices.ChooseLayouts({En, De, Ru}, source, dest));
    EXPECT_EQ(source, 0);
    EXPECT_EQ(dest, 2);
    EditingServices.ChooseLayouts = TEditingServices{}.ChooseLayouts;
}

}
