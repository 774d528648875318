/*
 * Runs the colour modes and the date and time formats through a settings file, and checks how
 * menus are painted in light and dark colours. In OptionFamilies, Start plays the part of a new
 * program run: it optionally writes the file, resets the global state and loads the options. Tests
 * change that state, save it with SaveOnExit, start again and compare. Hooks stand in for the
 * desktop, so its appearance and the locale are fixed by the test. The menu test needs no settings
 * and works on a painted picture.
 */
#include <algorithm>
#include "foundation/ColorModes.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/GuiColors.h"
#include "platform/GuiTesting.h"
#include "platform/vcl/Menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/NameTables.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/App.h"
#include "platform/Unicode.h"
#include "tests/foundation/UserHome.h"

using zrv::platform::Utf16ToUtf8;

namespace {

// Keeps the options holder, the hooks, the colour modes and the date formats from leaking between
// tests, since they are all global. SetUp and TearDown both put them back to their starting state.
class OptionFamilies : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come first: the settings path below is worked out from the user folder, which
        // must already be the fresh one.
        zrv::test::FreshUserHome();
        OptionsHooks() = TOptionsHooks();
        OptionsHooks().UserLocaleMetric = [] { return true; };
        ColorModeHooks() = TColorModeHooks();
        // The hook's lambda captures nothing and reaches the fixture's flag through this static
        // pointer. It is set anew for each test because each has its own fixture object; TearDown
        // replaces the hooks before that object goes.
        static bool* answer;
        answer = &dark;
        ColorModeHooks().DesktopPrefersDark = [] { return *answer; };
        ColorModeHooks().DesktopAppearanceKnown = [] { return true; };
        // The date tests depend on this, because the user's own language gets other defaults than
        // foreign ones.
        UserDefaultLanguageOverride = 1031; // German
        InitBuiltInColorModes();
        DateTimeFormats() = TDateTimeFormatInfo();
        FreeOptionsHolder();
        settings = Utf16ToUtf8(GetProgramFolder(pfUserFolder)) + "Scrivora.ini";
    }
    void TearDown() override
    {
        UserDefaultLanguageOverride = 0;
        ColorModeHooks() = TColorModeHooks();
        OptionsHooks() = TOptionsHooks();
        FreeOptionsHolder();
        InitBuiltInColorModes();
        DateTimeFormats() = TDateTimeFormatInfo();
    }
    // A new start that reads the settings file.
    TOptionsHolder* Start(const std::string& ini = std::string())
    {
        // With no text given the file on disk is left as it is, so a plain Start() reads back what
        // SaveOnExit wrote.
        if (!ini.empty())
            zrv::test::WriteBytes(settings, ini);
        // The values in memory must go before loading. Otherwise a round trip could pass on values
        // that never went through the file.
        FreeOptionsHolder();
        InitBuiltInColorModes();
        DateTimeFormats() = TDateTimeFormatInfo();
        TOptionsHolder* h = GetOptionsHolder();
        h->LoadAll();
        return h;
    }
    bool dark = false;
    std::string settings;
};

TEST_F(OptionFamilies, CurrentModeFollowsTheDesktopOrTheStoredByte)
{
    // The stored number combines the mode with a flag worth 256 for following the desktop. So 258
    // = 256 + 2 is mode 2 with the flag, and the desktop then picks 1 when dark or 0 when light. A
    // plain 2 has no flag and stays 2.
    struct Case {
        const char* colorMode; // "" = not stored
        bool dark;
        int current;
    };
    const Case cases[] = {
        {"", true, 1},        // follows by default
        {"", false, 0},
        {"258", true, 1},     // mode 2, following: the desktop decides
        {"258", false, 0},
        {"2", true, 2},       // not following: the stored mode stays
        {"1", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.colorMode) + (c.dark ? " dark" : " light"));
        dark = c.dark;
        // With this version number the stored ColorMode is taken as it stands. The older number
        // used in OldCustomColoursBecomeModeTwo brings in a conversion instead.
        std::string ini = "[General]\r\nLastRunVer=40401002\r\n[ColorScheme]\r\n";
        // An empty string leaves the key out altogether, which is not the same as storing 0.
        if (*c.colorMode)
            ini += std::string("ColorMode=") + c.colorMode + "\r\n";
        Start(ini);
        EXPECT_EQ(CurrentColorMode(), c.current);
    }
}

TEST_F(OptionFamilies, ModesRoundTripAndApply)
{
    TOptionsHolder* h = Start("[General]\r\nLastRunVer=40401002");
    TColorModes& m = ColorModes();
    EXPECT_EQ(m.BuiltIn[0].Background, 0xFFFFFFu);
    EXPECT_EQ(m.BuiltIn[1].Background, 0x202020u);
    EXPECT_EQ(m.BuiltIn[2].Background, 0xFFCDA0u);
    // Live holds the modes as edited and BuiltIn the originals, so the two can be compared later
    // to see what changed.
    m.Live[2].Background = 0x123456;
    m.Live[2].Scheme.Colors[dcPageBackground] = 0x00FF00;
    // The first byte is the mode and the second the follow flag, so the file gets 2 + 256 * 0 = 2.
    h->ColorMode[0] = 2;
    h->ColorMode[1] = 0;
    h->SaveOnExit();
    std::string text = zrv::test::ReadBytes(settings);
    // Colours of the interface are written in decimal: 0x123456 appears as 1193046.
    EXPECT_NE(text.find("Mode2UI=" + std::to_string(0x123456)), std::string::npos);
    EXPECT_NE(text.find("Mode2CS="), std::string::npos);
    EXPECT_EQ(text.find("Mode0"), std::string::npos); // built-in modes are not written
    EXPECT_NE(text.find("ColorMode=2\r\n"), std::string::npos);

    // Static so that the hook can count without a capture, and set to 0 separately because the
    // value outlives a repeated test. The hook is installed after the first start, so just the
    // second load is counted.
    static int repaints;
    repaints = 0;
    ColorModeHooks().RepaintMainArea = [] { ++repaints; };
    Start();
    EXPECT_EQ(CurrentColorMode(), 2);
    EXPECT_EQ(ColorModes().Live[2].Background, 0x123456u);
    EXPECT_EQ(ColorModes().Live[2].Scheme.Colors[dcPageBackground], 0x00FF00);
    EXPECT_TRUE(SameMode(ColorModes().Live[1], ColorModes().BuiltIn[1]));
    EXPECT_EQ(repaints, 1); // applied after loading

    // The options dialog's cancel puts the modes back.
    SnapshotColorModes();
    // Both the live colours and the stored mode change after the snapshot, and the restore has to
    // bring back both: white for mode 0, and 2 as the current mode.
    ColorModes().Live[0].Background = 0;
    GetOptionsHolder()->ColorMode[0] = 0;
    RestoreColorModes();
    EXPECT_EQ(ColorModes().Live[0].Background, 0xFFFFFFu);
    EXPECT_EQ(CurrentColorMode(), 2);

    std::vector<std::u16string> names;
    auto schemes = BuildColorSchemeList(names);
    // The sizes are asserted, not just expected, because the checks below index up to 16.
    ASSERT_EQ(schemes.size(), 17u);
    ASSERT_EQ(names.size(), 17u);
    EXPECT_EQ(names[0], u"Standard");
    EXPECT_EQ(names[8], u"Sleepwalker's Fantasy");
    EXPECT_EQ(names[16], u"Plum Aroma");
}

TEST_F(OptionFamilies, OldCustomColoursBecomeModeTwo)
{
    // A custom scheme: mode 2 holds it and is current.
    Start("[General]\r\nLastRunVer=40306000\r\n[ColorScheme]\r\nColors2=00FF0000");
    // The old text holds one group of eight hex digits, which becomes the first scheme colour. The
    // interface background comes out white like mode 0's, not as the 0xFFCDA0 built into mode 2.
    EXPECT_EQ(CurrentColorMode(), 2);
    EXPECT_EQ(ColorModes().Live[2].Scheme.Colors[0], 0xFF0000);
    EXPECT_EQ(ColorModes().Live[2].Background, 0xFFFFFFu);
    // The same as the built-in mode 0: mode 0, following the desktop.
    dark = true;
    Start("[General]\r\nLastRunVer=40306000\r\n[ColorScheme]\r\nColorMode=2");
    // The stored 2 doesn't survive here: with no custom colours in the old file the follow flag is
    // set, and the dark desktop gives 1. Mode 2 keeps its built-in look.
    EXPECT_EQ(CurrentColorMode(), 1);
    EXPECT_EQ(GetOptionsHolder()->ColorMode[1], 1);
    EXPECT_TRUE(SameMode(ColorModes().Live[2], ColorModes().BuiltIn[2]));
}

TEST_F(OptionFamilies, DateTimeRecordsKeepOverridesAndDropEmptyOnes)
{
    Start("[General]\r\nLastRunVer=40401002");
    TLangDateTimeFormatInfo* de = FindOrAddDateTimeInfo(1031);
    // Asking twice for a language gives the same record, so a pointer got earlier can be used to
    // edit it.
    EXPECT_EQ(FindOrAddDateTimeInfo(1031), de);
    // The quotes and the accented letter show that the text survives being written and read back.
    de->Overrides[3] = u"dd.MM.yy '\u00e0'";
    FindOrAddDateTimeInfo(1036); // no data of its own: not written
    TLangDateTimeFormatInfo* us = FindOrAddDateTimeInfo(1033);
    us->DefTime = 20;
    GetOptionsHolder()->SaveOnExit();
    std::string text = zrv::test::ReadBytes(settings);
    EXPECT_NE(text.find("[DateTime]\r\nCount=2"), std::string::npos);
    // Records are numbered from 0 among those written, so English takes number 1 although it was
    // added third. Its date was never set, and the 2 is the default for a language that isn't the
    // user's.
    EXPECT_NE(text.find("[DateTime\\1]\r\nLang=1033\r\nDefDateFmt=2\r\nDefTimeFmt=20\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Lang=1036"), std::string::npos);

    Start();
    ASSERT_EQ(DateTimeFormats().Items.size(), 2u);
    const TLangDateTimeFormatInfo& back = *DateTimeFormats().Items[0];
    EXPECT_EQ(back.Language, 1031);
    EXPECT_EQ(back.FormatText(3), u"dd.MM.yy '\u00e0'");
    // Format 4 has no override, so its built-in text is returned.
    EXPECT_EQ(back.FormatText(4), u"yyyy-MM-dd");
    EXPECT_EQ(DateTimeFormats().Items[1]->DefTime, 20);
}

TEST_F(OptionFamilies, DateTimeDefaultsAndLists)
{
    struct Case {
        int language, date, time, third;
        int defDate, defTime, defThird;
    };
    // Dates and times share one numbering, dates first. For German the dates are 0 to 17 and the
    // times 18 to 21, so date 18 and time 17 fall outside their groups; the third value may be any
    // number up to 21. For French the dates end at 27 and the times are 28 to 30. A value of -1
    // means none is set.
    const Case cases[] = {
        {1031, -1, -1, -1, 0, 18, 0},   // the user's language keeps the system formats
        {1031, 17, 21, 21, 17, 21, 21},
        {1031, 18, 17, 22, 0, 18, 0},   // out of range: group defaults
        {1033, 1, 19, 0, 2, 19, 2},     // another language: never 0 or 1
        {1036, 27, 28, 30, 27, 28, 30}, // French has 28 date formats
        {1036, 28, 27, -1, 2, 28, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The constructor takes the three numbers in the reverse order of the table: third, time,
        // then date.
        TLangDateTimeFormatInfo i(c.language, {}, c.third, c.time, c.date);
        EXPECT_EQ(i.DefDate, c.defDate);
        EXPECT_EQ(i.DefTime, c.defTime);
        EXPECT_EQ(i.Third, c.defThird);
        // Even an empty list of overrides is brought to full length, so a format number can be
        // used directly as an index.
        EXPECT_EQ(i.Overrides.size(), size_t(AllFormatCount(LanguageGroup(c.language))));
    }
    TLangDateTimeFormatInfo own(1031, {}, -1, -1, -1), french(1036, {}, -1, -1, -1);
    EXPECT_FALSE(HasUserDateTimeData(own));
    EXPECT_FALSE(HasUserDateTimeData(french)); // date 2 counts as the default there
    auto dates = DateTimeFormatList(own, 1, false);
    ASSERT_EQ(dates.size(), 18u);
    EXPECT_EQ(dates[0].Number, 0);
    auto foreign = DateTimeFormatList(french, 1 | 2, false);
    // The second argument is a mask, 1 for dates and 2 for times. French has 28 + 3 = 31 formats,
    // and numbers 0 and 1 are left out for a foreign language, which leaves 29.
    ASSERT_EQ(foreign.size(), 29u);
    EXPECT_EQ(foreign[0].Number, 2);
    EXPECT_EQ(foreign.back().Text, u"hh 'h' mm");
    auto times = DateTimeFormatList(french, 2, false);
    EXPECT_EQ(times.size(), 3u);
    // Two formats that read the same now: the later one goes.
    auto sameHours = DateTimeFormatList(own, 2, true, [](const std::u16string& f) {
        return f.find(u"ss") != std::u16string::npos ? u"with seconds" : u"without";
    });
    // The four German times, 18 to 21, give just two texts with this formatter. The first format
    // for each text is kept, here 18 and 19.
    ASSERT_EQ(sameHours.size(), 2u);
    EXPECT_EQ(sameHours[0].Number, 18);
    EXPECT_EQ(sameHours[1].Number, 19);
    // Without a formatter the current moment is formatted: two overrides
    // that quote the same letter differently read the same.
    std::vector<std::u16string> overrides(size_t(AllFormatCount(0)));
    overrides[3] = u"'Q'";
    overrides[4] = u"\"Q\"";
    TLangDateTimeFormatInfo quoted(1031, overrides, -1, -1, -1);
    auto distinct = DateTimeFormatList(quoted, 1, true);
    EXPECT_EQ(std::count_if(distinct.begin(), distinct.end(), [](const auto& e) { return e.Number == 4; }), 0);
    EXPECT_EQ(std::count_if(distinct.begin(), distinct.end(), [](const auto& e) { return e.Number == 3; }), 1);
    // The third argument switches the removal of equal texts; without it the same record lists its
    // 18 dates in full.
    EXPECT_EQ(DateTimeFormatList(quoted, 1, false).size(), 18u);
}

}

namespace {

// Menus follow the interface colours of the mode: the desktop's light menu
// colours, or the dark mode's own with a light check mark.
TEST(MenuLook, MenusTakeTheLightOrDarkInterfaceColours)
{
    struct Case {
        COLORREF Main;
        uint32_t Back;
        bool LightInk;
    } cases[] = {{RGB(255, 255, 255), 0xF0F0F0, false}, {RGB(32, 32, 32), 0x202020, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.LightInk ? "dark" : "light");
        SetGuiColors(c.Main);
        TPopupMenu menu(nullptr);
        auto* item = new TMenuItem(nullptr);
        item->Caption = u"&Checked";
        item->Checked = true;
        menu.Items()->Add(item);
        const zrv::platform::testing::TMenuPicture m = zrv::platform::testing::PaintMenu(&menu);
        ASSERT_EQ(m.Items.size(), 1u);
        const RECT& r = m.Items[0];
        // Samples the row three pixels from its right edge at half height, well away from the
        // check mark on the left.
        EXPECT_EQ(m.At(r.right - 3, (r.top + r.bottom) / 2), c.Back);
        // The check mark, in the picture area left of the caption.
        int ink = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.left + (r.bottom - r.top); ++x) {
                const uint32_t p = m.At(x, y);
                // One channel is enough because both backgrounds are grey: 240 in the light case
                // and 32 in the dark one. The limits of 80 and 180 lie between background and ink,
                // so plain background isn't counted.
                const int level = int((p >> 16) & 0xFF);
                ink += c.LightInk ? level > 180 : level < 80;
            }
        EXPECT_GT(ink, 4);
    }
    // The interface colours are global, and the last case leaves them dark.
    SetGuiColors(RGB(255, 255, 255));
}

}
