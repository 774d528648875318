// The interface colour picker: light and dark choices, swatches, sliders
// and the 200 ms coalescing of slider moves, on an injected clock.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/ColorModes.h"
#include "foundation/GUIColor.h"
#include "foundation/Program.h"
#include "platform/App.h"

namespace {

// The live background colour and the toolbar hook are swapped for the test's own, and time moves
// only when a test adds to now.
class GUIColorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::platform::EnsureApplication();
        saved = ColorModes().Live[CurrentColorMode()].Background;
        savedHook = ProgramHooks().ApplyToolbarLayout;
        Applied() = 0;
        ProgramHooks().ApplyToolbarLayout = [] { ++Applied(); };
        // White goes in before the panel is built, so the picker starts with Light checked.
        ColorModes().Live[CurrentColorMode()].Background = 0xFFFFFF;
        pal = std::make_unique<TGUIColorPal>(nullptr);
        pal->Clock = [this] { return now; };
        pal->OnChange = [this](TObject*) { ++changes; };
    }
    void TearDown() override
    {
        // The panel must go first: its destruction applies a pending change, which should still
        // meet the counting hook and the test's background, not the restored ones.
        pal.reset();
        ColorModes().Live[CurrentColorMode()].Background = saved;
        ProgramHooks().ApplyToolbarLayout = savedHook;
    }
    // A static counter, because the hook is a plain function pointer and its lambda cannot capture
    // the fixture.
    static int& Applied()
    {
        static int n = 0;
        return n;
    }
    TColPaintBox* Swatch(bool dark, COLORREF c)
    {
        for (TColPaintBox* b : dark ? pal->DarkSwatches : pal->LightSwatches)
            if (COLORREF(b->Tag) == c)
                return b;
        return nullptr;
    }
    std::unique_ptr<TGUIColorPal> pal;
    uint32_t now = 1000;
    int changes = 0;
    COLORREF saved = 0;
    void (*savedHook)() = nullptr;
};

TEST_F(GUIColorTest, LightAndDarkReturnToTheLastColourOfTheirKind)
{
    EXPECT_TRUE(pal->LightBtn->Checked());
    // Dark first gives black, the initial dark colour.
    pal->DarkBtn->SetChecked(true);
    pal->ControlChange(pal->DarkBtn);
    EXPECT_EQ(MainGuiColor(), 0u);
    EXPECT_EQ(pal->Sliders[0]->Min(), -80);
    pal->ControlChange(Swatch(true, 0x483048));
    pal->ControlChange(Swatch(false, 0xFFD0D0));
    EXPECT_EQ(MainGuiColor(), 0xFFD0D0u);
    EXPECT_EQ(pal->Sliders[0]->Min(), -255);
    // A COLORREF holds blue in its high byte, and the sliders run negated, so blue 255 sits at
    // -255.
    EXPECT_EQ(pal->Sliders[2]->Position(), -0xFF) << "blue of 0xFFD0D0";
    pal->DarkBtn->SetChecked(true);
    pal->ControlChange(pal->DarkBtn);
    EXPECT_EQ(MainGuiColor(), 0x483048u);
    pal->LightBtn->SetChecked(true);
    pal->ControlChange(pal->LightBtn);
    EXPECT_EQ(MainGuiColor(), 0xFFD0D0u);
}

TEST_F(GUIColorTest, ASliderAppliesOnly200MsAfterItsLastMove)
{
    TTrackBar* red = pal->Sliders[0];
    for (int pos : {-250, -240, -230}) {
        red->SetPosition(pos);
        pal->ControlChange(red);
        // Each pause is shorter than 200 ms but the three add up to 450 ms, so nothing is applied
        // only if every move restarts the wait.
        now += 150;
        pal->Tick();
        EXPECT_EQ(Applied(), 0) << pos;
    }
    // The colour itself follows the slider at once; only the toolbar layout waits.
    EXPECT_EQ(GetRValue(MainGuiColor()), 230);
    // 150 + 60 = 210 ms since the last move, just past the limit.
    now += 60;
    pal->Tick();
    EXPECT_EQ(Applied(), 1);
    EXPECT_EQ(changes, 1);
    pal->Tick();
    EXPECT_EQ(Applied(), 1) << "applied once";
    // A swatch applies at the next tick.
    pal->ControlChange(Swatch(false, 0xD0FFD0));
    pal->Tick();
    EXPECT_EQ(Applied(), 2);
    // A slider moved into the dark range switches the choice to Dark.
    ColorModes().Live[CurrentColorMode()].Background = 0x505050;
    // Each channel of 0x505050 is 80, the end of the dark range at -80, so it still counts as
    // dark.
    pal->SyncControls();
    EXPECT_TRUE(pal->DarkBtn->Checked());
    EXPECT_EQ(pal->Sliders[1]->Max(), -32);
    EXPECT_EQ(pal->LastDark, 0x505050u);
}

TEST_F(GUIColorTest, APendingChangeIsAppliedWhenThePanelGoes)
{
    pal->ControlChange(Swatch(false, 0xC0C0C0));
    EXPECT_EQ(Applied(), 0);
    // No Tick has run, so the one application comes from the panel's destruction.
    pal.reset();
    EXPECT_EQ(Applied(), 1);
}

}
