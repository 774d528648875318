/*
 * Exercises three services that the program starts and stops explicitly: theme notifications, the
 * list of popup menus and the keyboard layout. The theme object and the menu list can be reached
 * only between their create and free calls, and their tests check for null on both sides of that
 * span. The layout test differs, because the last layout can still be read after the stop.
 */
#include <gtest/gtest.h>

#include "platform/GuiTesting.h"
#include "platform/Keyboard.h"
#include "platform/Theme.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Themes.h"
#include "tests/platform/GuiFixture.h"

namespace {

using namespace zrv::platform;
namespace gui = zrv::platform::testing;

TEST(ThemeServices, OneNotificationPerDesktopThemeChangeUntilFreed)
{
    EXPECT_EQ(ThemeServices(), nullptr);
    CreateThemeServices();
    TThemeServices* ts = ThemeServices();
    ASSERT_NE(ts, nullptr);
    EXPECT_TRUE(ts->ThemesEnabled());
    // Open windows each get the change as well; the program hears it once.
    TForm a(nullptr), b(nullptr);
    a.Show();
    b.Show();
    // Showing the windows is settled before the handler is attached, so nothing from it reaches
    // the count.
    gui::Pump();
    int calls = 0;
    bool darkSeen = false;
    ts->OnThemeChange = [&](TObject* sender) {
        EXPECT_EQ(sender, ts);
        ++calls;
        darkSeen = DesktopPrefersDark();
    };
    // With two forms open, a notification per window would raise the count past 1.
    gui::SwitchDesktopPalette(true);
    gui::Pump(20);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(darkSeen) << "the handler runs after the new colours are in place";
    gui::SwitchDesktopPalette(false);
    gui::Pump(20);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(darkSeen);

    FreeThemeServices();
    EXPECT_EQ(ThemeServices(), nullptr);
    gui::SwitchDesktopPalette(true);
    gui::Pump(20);
    EXPECT_EQ(calls, 2);
    gui::RestoreDesktopPalette();
    gui::Pump();
}

TEST(PopupList, PopupMenusJoinWhileTheyLiveAndAddedMenusLeaveWhenFreed)
{
    {
        TPopupMenu before(nullptr); // no list yet: nothing to join
        EXPECT_EQ(PopupList, nullptr);
    }
    CreatePopupList();
    ASSERT_NE(PopupList, nullptr);
    auto* first = new TPopupMenu(nullptr);
    TForm owner(nullptr);
    auto* owned = new TPopupMenu(&owner);
    auto* bar = new TMainMenu(nullptr);
    EXPECT_EQ(PopupList->Count(), 2);
    EXPECT_EQ(PopupList->IndexOf(bar), -1);
    // Adding the main menu twice leaves one entry, so the count goes from 2 to 3, not 4.
    PopupList->Add(bar);
    PopupList->Add(bar);
    EXPECT_EQ(PopupList->Count(), 3);
    EXPECT_EQ(PopupList->Items(0), first);
    EXPECT_EQ(PopupList->Items(1), owned);
    // The later entries close up: owned moves from index 1 to 0.
    delete first;
    EXPECT_EQ(PopupList->IndexOf(first), -1);
    EXPECT_EQ(PopupList->Items(0), owned);
    delete bar;
    EXPECT_EQ(PopupList->Count(), 1);
    FreePopupList();
    EXPECT_EQ(PopupList, nullptr);
    // Freed after the list: leaves nothing behind to touch.
    delete owned;
    EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(KeyboardLayout, TheLanguageOfTheInputMethodsLocaleInBothWords)
{
    struct Case {
        const char* locale;
        HKL layout;
    };
    // The language identifier fills both words, so German 0x0407 becomes 0x04070407. "C" and the
    // unknown "zz_ZZ" fall back to 0x0409.
    const Case cases[] = {{"de_DE", 0x04070407}, {"de-DE", 0x04070407}, {"ru_RU", 0x04190419},
                          {"en_GB", 0x08090809}, {"C", 0x04090409},     {"", 0x04090409},
                          {"zz_ZZ", 0x04090409}};
    for (const auto& c : cases)
        EXPECT_EQ(LayoutOfLocale(c.locale), c.layout) << c.locale;

    StartKeyboardLayout();
    const HKL now = GetKeyboardLayout(0);
    EXPECT_NE(LOWORD(now), 0);
    EXPECT_EQ(HIWORD(now), LOWORD(now));
    StopKeyboardLayout();
    EXPECT_EQ(GetKeyboardLayout(0), now);
}

}
