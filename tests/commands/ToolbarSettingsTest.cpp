/*
 * Checks the toolbar code through its public calls: settings stored as tagged binary records, size
 * metrics, typed combo box texts, bar colours, command pictures and button pixels. The settings
 * tests build a byte string with a small record writer, load it over the defaults of a style, then
 * read fields back or save the result again. They rely on scaled tables, metrics and screen sizes
 * that are shared by the whole program, so their fixture sets these before each test. The
 * remaining tests pass their inputs directly, mostly from tables of cases, and do without the
 * fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/ToolbarImages.h"
#include "commands/ToolbarManager.h"
#include "commands/ToolbarSettings.h"
#include "platform/SysMetrics.h"
#include "resources/CommandIds.h"

namespace {

// A stored value built record by record.
struct TValue {
    std::string bytes;
    // The length in the header is counted in bytes, so three words give 12. Returning the object
    // lets records be chained in the order they are to be stored.
    TValue& Record(uint16_t tag, std::vector<int32_t> words)
    {
        Raw(tag, uint16_t(4 * words.size()));
        for (int32_t w : words)
            Word(w);
        return *this;
    }
    // Writes only the four header bytes, tag then length, low byte first. The length is not
    // compared with what follows, which lets a test announce 13 bytes or cut a record short.
    TValue& Raw(uint16_t tag, uint16_t length)
    {
        bytes += char(tag & 0xFF);
        bytes += char(tag >> 8);
        bytes += char(length & 0xFF);
        bytes += char(length >> 8);
        return *this;
    }
    TValue& Word(int32_t w)
    {
        // Shifting the unsigned value puts the lowest byte first on every host: 0x123456 becomes
        // 56 34 12 00.
        for (int i = 0; i < 4; ++i)
            bytes += char((uint32_t(w) >> (8 * i)) & 0xFF);
        return *this;
    }
};

class ToolbarSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Default widths and minimums asserted in these tests, such as 93 and 111 pixels, hold for
        // 96 DPI with compact spacing and normal size. Change these arguments and the expected
        // numbers change too.
        ScaleToolbarTables(96);
        ToolbarMetrics() = ComputeToolbarMetrics(true, bsNormal, 96);
        ToolbarScreen().ScreenWidth = 1920;
        ToolbarScreen().MonitorWidth = 1920;
    }
    void TearDown() override { ToolbarScreen() = TToolbarScreen(); }
    // Style has to be set before SetDefaults, because the defaults differ by style. LoadValue
    // comes last, so whatever a record does not replace keeps its default.
    static TToolbarSettings Loaded(const std::string& value, uint8_t style = tsToolBands)
    {
        TToolbarSettings s;
        s.Style = style;
        s.SetDefaults();
        s.LoadValue(value);
        return s;
    }
};

TEST_F(ToolbarSettingsTest, DefaultsOfBothStyles)
{
    TToolbarSettings bands, classic;
    classic.Style = tsClassic;
    bands.SetDefaults();
    classic.SetDefaults();
    EXPECT_EQ(bands.IconBrightness, 1);
    EXPECT_EQ(classic.IconBrightness, 4);
    EXPECT_EQ(bands.CommandRows, 3);
    EXPECT_EQ(classic.CommandRows, 2);
    EXPECT_EQ(bands.ButtonSize, bsNormal); // 1920 pixels at 96 DPI exceed 1300
    EXPECT_EQ(classic.ButtonSize, bsSmall);
    // Bar numbers in memory count from 0, while stored records count from 1. These three bars
    // would be stored as 8, 9 and 10.
    EXPECT_EQ(bands.DisabledBars, (std::vector<int>{7, 8, 9}));
    EXPECT_TRUE(classic.DisabledBars.empty());
    EXPECT_FALSE(bands.Modified);
    EXPECT_EQ(classic.CommandsOf(barClassic).size(), 46u);
    EXPECT_TRUE(bands.CommandsOf(barClassic).empty());
}

TEST_F(ToolbarSettingsTest, StoredValuesReadAsTheirRecordsSay)
{
    struct TCase {
        const char* name;
        std::string value;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*check)(const TToolbarSettings&);
    };
    const std::vector<TCase> cases = {
        {"empty value keeps the defaults unmodified", "",
         [](const TToolbarSettings& s) {
             // An empty value is not the same as a value with an empty record: here the three bars
             // disabled by default stay disabled.
             EXPECT_FALSE(s.Modified);
             EXPECT_EQ(s.DisabledBars.size(), 3u);
         }},
        {"a lone empty record 40 enables every bar", TValue().Raw(40, 0).bytes,
         [](const TToolbarSettings& s) {
             // The record is present with no words, so it replaces the default list by an empty
             // one and counts as a modification.
             EXPECT_TRUE(s.Modified);
             EXPECT_TRUE(s.DisabledBars.empty());
         }},
        {"brightness 5 and rows 0 give the defaults, size 7 Large",
         TValue().Record(10, {5}).Record(20, {0}).Record(35, {7}).bytes,
         [](const TToolbarSettings& s) {
             // Out-of-range numbers are not all treated alike: brightness and rows fall back to
             // the default, whereas a size that is too high becomes the largest one.
             EXPECT_EQ(s.IconBrightness, 1);
             EXPECT_EQ(s.CommandRows, 3);
             EXPECT_EQ(s.ButtonSize, bsLarge);
         }},
        {"of two lists for one bar the first counts",
         TValue().Record(80, {3, 12120, 12140}).Record(80, {3, 100}).bytes,
         [](const TToolbarSettings& s) {
             // The first word of record 80 is the bar, counted from 1, and the others are its
             // commands. Bar 3 therefore lands in element 2.
             ASSERT_TRUE(s.BarCommands[2].has_value());
             EXPECT_EQ(*s.BarCommands[2], (std::vector<int32_t>{12120, 12140}));
         }},
        {"a width under the minimum and one for Help are ignored",
         TValue().Record(70, {1, 20, 26, 200, 2, 150}).bytes,
         [](const TToolbarSettings& s) {
             // Record 70 holds pairs of bar and width. Bar 1 asks for 20 pixels and is left at 0,
             // meaning no stored width, and bar 26 is Help. The pair after them is still read, so
             // one bad pair does not spoil the rest.
             EXPECT_EQ(s.BarWidths[0], 0);
             EXPECT_EQ(s.BarWidths[barHelp], 0);
             EXPECT_EQ(s.BarWidths[1], 150);
         }},
        {"combo widths of length 13 are ignored as a whole",
         TValue().Raw(110, 13).Word(3).Word(cmSetFont).Word(200).bytes + std::string(1, '\0'),
         [](const TToolbarSettings& s) { EXPECT_TRUE(s.ComboWidths.empty()); }},
        {"a scalar of the wrong length is dropped", TValue().Raw(35, 2).bytes + std::string("\x02\x00", 2),
         [](const TToolbarSettings& s) { EXPECT_EQ(s.ButtonSize, bsNormal); }},
        {"a tooltip mode above 2 reads as advanced", TValue().Record(60, {7}).bytes,
         [](const TToolbarSettings& s) { EXPECT_EQ(s.TooltipMode, ttAdvanced); }},
        {"a truncated last record is dropped", TValue().Record(50, {0}).Raw(35, 4).bytes + "\x02",
         [](const TToolbarSettings& s) {
             // The complete record 50 before the cut still takes effect. Record 35 announces four
             // bytes but only one follows, so the size keeps its default.
             EXPECT_FALSE(s.ShowBarNames);
             EXPECT_EQ(s.ButtonSize, bsNormal);
         }},
        {"unknown bars and the document bar are skipped", TValue().Record(40, {99, 27, 4}).bytes,
         [](const TToolbarSettings& s) { EXPECT_EQ(s.DisabledBars, (std::vector<int>{3})); }},
        {"the vertical band width is raised to the minimum", TValue().Record(100, {5}).bytes,
         [](const TToolbarSettings& s) { EXPECT_EQ(s.VerticalBandWidth, 36); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(Loaded(c.value));
    }
}

TEST_F(ToolbarSettingsTest, SavingWritesCanonicalRecordsAndDropsTheLegacyColour)
{
    // The records are deliberately out of tag order, and the disabled bars are out of order too,
    // so that the comparison below shows that saving sorts both.
    const std::string stored = TValue()
                                   .Record(90, {0x123456})
                                   .Record(80, {2, 3840, 3860})
                                   .Record(62, {0})
                                   .Record(40, {10, 8})
                                   .Record(35, {2})
                                   .Record(75, {1, 4})
                                   .bytes;
    const TToolbarSettings s = Loaded(stored);
    EXPECT_EQ(s.LegacyColor, 0x123456u);
    // Scalars are written even when they were not stored, with their defaults, as for tags 5, 10
    // and 20. Record 90 is read into LegacyColor but not written back, and no width records appear
    // because none were loaded.
    const std::string expected = TValue()
                                     .Record(5, {0})
                                     .Record(10, {1})
                                     .Record(20, {3})
                                     .Record(30, {1})
                                     .Record(35, {2})
                                     .Record(40, {8, 10})
                                     .Record(50, {1})
                                     .Record(60, {1})
                                     .Record(62, {0})
                                     .Record(75, {1, 4})
                                     .Record(80, {2, 3840, 3860})
                                     .bytes;
    EXPECT_EQ(s.SaveValue(), expected);
    // Read back, the value says the same.
    EXPECT_EQ(Loaded(s.SaveValue()).SaveValue(), expected);
}

TEST_F(ToolbarSettingsTest, ComboWidthsAreClampedToScrollBarsAndMonitor)
{
    // Record 110 holds triples of bar, command and width. Stored bar 3 is barFont, and both widths
    // are out of range on purpose: 5 is raised to two scroll bar widths, 5000 is cut to 480, a
    // quarter of the monitor.
    TToolbarSettings s = Loaded(TValue().Record(110, {3, cmSetFont, 5, 3, cmSetFontSize, 5000}).bytes);
    EXPECT_EQ(s.GetComboWidth(barFont, cmSetFont), 2 * GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(s.GetComboWidth(barFont, cmSetFontSize), 1920 / 4);
    // Without a record the default of the size and spacing.
    EXPECT_EQ(s.GetComboWidth(barParagraph, cmSetStyle), 128);
    // A command that is not a combo box on this bar has width 0.
    EXPECT_EQ(s.GetComboWidth(barFont, 12120), 0);
    // Setting 0 removes the stored width, so the next read gives the default again.
    s.SetComboWidth(barFont, cmSetFont, 0);
    EXPECT_EQ(s.GetComboWidth(barFont, cmSetFont), 93);
}

TEST_F(ToolbarSettingsTest, BarWidthNeverUnderItsWidestItem)
{
    // The stored 40 pixels are above the smallest width accepted on loading but too narrow for the
    // font box. With a gap of 2 the result is 93 + 4 + 2 = 99.
    TToolbarSettings s = Loaded(TValue().Record(70, {3, 40}).bytes);
    const TToolbarMetrics& m = ToolbarMetrics();
    // The font bar's widest item is its font combo box.
    EXPECT_EQ(s.GetBarWidth(barFont), 93 + 2 * m.ButtonGap + 2);
    EXPECT_EQ(s.GetBarWidth(barEdit), 111);
    // A bar without a wide item needs room for one button: 30 + 4 + 2 = 36 pixels.
    EXPECT_EQ(s.GetBarMinWidth(barCustom1), m.ButtonPixels + 2 * m.ButtonGap + 2);
    EXPECT_EQ(s.GetBarMinWidth(barDocument), 100);
}

TEST(ToolbarMetricsTest, SizesAndSpacings)
{
    struct TCase {
        bool compact;
        uint8_t size;
        int dpi;
        // The button is the picture plus a margin that depends on spacing and DPI: 6 for compact
        // and 8 for wide at 96 DPI, and 8 * 1.5 = 12 for wide at 144 DPI.
        int image, button, gap, arrow, arrowImage;
    } cases[] = {
        {true, bsNormal, 96, 24, 30, 2, 11, 9},
        {false, bsSmall, 96, 20, 28, 4, 10, 7},
        {false, bsLarge, 144, 42, 54, 6, 22, 15},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.dpi);
        const TToolbarMetrics m = ComputeToolbarMetrics(c.compact, c.size, c.dpi);
        EXPECT_EQ(m.ImageSize, c.image);
        EXPECT_EQ(m.ButtonPixels, c.button);
        EXPECT_EQ(m.ButtonGap, c.gap);
        EXPECT_EQ(m.ArrowWidth, c.arrow);
        EXPECT_EQ(m.ArrowImageWidth, c.arrowImage);
    }
}

TEST(ToolbarComboInputTest, ZoomAndFontSizeTexts)
{
    struct TCase {
        const char16_t* text;
        // Font sizes are returned doubled, so 10.5 gives 21, and 10.75 gives 21.5, cut to 21. Both
        // the passed separator and a point are accepted.
        bool size; // font size box, else zoom
        uint8_t result;
        // The limits are filled in only for Range, and the value only for Ok; otherwise they are
        // 0. A text of 0 is Invalid rather than Range, even though it lies below the lower limit.
        int32_t value, low, high;
    } cases[] = {
        {u"150 %", false, TComboReading::Ok, 150, 0, 0},
        {u"5", false, TComboReading::Range, 0, 10, 500},
        {u"0", false, TComboReading::Invalid, 0, 0, 0},
        {u"abc", false, TComboReading::Invalid, 0, 0, 0},
        {u"10,75", true, TComboReading::Ok, 21, 0, 0},
        {u"10.5", true, TComboReading::Ok, 21, 0, 0},
        {u"12", true, TComboReading::Ok, 24, 0, 0},
        {u"0", true, TComboReading::Invalid, 0, 0, 0},
        {u"1200", true, TComboReading::Range, 0, 1, 1000},
        {u"", true, TComboReading::Empty, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        // The texts are plain ASCII, so narrowing each unit to char loses nothing in the trace.
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        const TComboReading r = c.size ? ReadFontSizeText(c.text, u',') : ReadZoomText(c.text);
        EXPECT_EQ(r.Result, c.result);
        EXPECT_EQ(r.Value, c.value);
        EXPECT_EQ(r.Low, c.low);
        EXPECT_EQ(r.High, c.high);
    }
}

TEST(ToolbarColorsTest, TintAndDarkness)
{
    struct TCase {
        COLORREF base;
        // The tint is 1 minus the channel sum over 765: white gives 0, black gives 1.
        float tint;
        COLORREF bar;
        // Darkness does not follow the sum. Three channels of 80 add up to 240 and are dark, while
        // a single channel of 81 is enough to make a colour not dark.
        bool dark;
    } cases[] = {
        {0xFFFFFF, 0.0f, 0xFFFFFF, false},
        {0x000000, 1.0f, 0x000000, true},
        {RGB(80, 80, 80), 1.0f - 240.0f / 765.0f, 0, true},
        {RGB(81, 0, 0), 1.0f - 81.0f / 765.0f, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.base);
        // Starts outside the range of 0 to 1, so a tint that is never written fails the
        // comparison.
        float tint = -1;
        COLORREF bar = 0;
        ComputeBarColor(c.base, tint, bar);
        EXPECT_FLOAT_EQ(tint, c.tint);
        // The bar colour is compared only for pure white and black; the 0 in the other rows is a
        // filler.
        if (c.base == 0xFFFFFF || c.base == 0) {
            EXPECT_EQ(bar, c.bar);
        }
        EXPECT_EQ(IsDarkColor(c.base), c.dark);
    }
}

TEST(ToolbarImagesTest, AliasesAndCells)
{
    const auto ids = ToolbarImageCommands();
    ASSERT_FALSE(ids.empty());
    // Cell 0 belongs to command 0 and an unknown command gives -1, so the checks for more than 0
    // below reject both cases.
    EXPECT_EQ(ids[0], 0);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // Two commands may share one picture.
    EXPECT_EQ(GetCommandImageIndex(9001), GetCommandImageIndex(9000));
    EXPECT_GT(GetCommandImageIndex(9000), 0);
    EXPECT_EQ(GetCommandImageIndex(424242), -1);
    // Every command of the built-in lists has a cell.
    for (int bar = 0; bar < ToolbarBarCount; ++bar)
        for (int32_t id : DefaultBarCommands(bar))
            if (!IsToolbarComboCommand(id)) {
                SCOPED_TRACE(id);
                EXPECT_GT(GetCommandImageIndex(id), 0);
            }
    // The program's own control pictures: the AutoCorrect prompt's two buttons too.
    for (int32_t id : {1000000020, 1000000021, 1000000025, 1000000028}) {
        SCOPED_TRACE(id);
        EXPECT_GT(GetCommandImageIndex(id), 0);
    }
}

// The pixel pass against its formulas, light and dark.
TEST(ToolbarPaintTest, ButtonPixelsFollowTheFormulas)
{
    // Recomputes one pixel independently of the tested pass. The order matters: lighten,
    // highlight, grey or hover, blend with the base colour, then brighten for dark bars. Integer
    // divisions cut at each step, so regrouping a formula can shift a channel by one.
    auto expected = [](uint32_t px, const TButtonPixelState& s, const TToolbarColors& k) {
        int c[3] = {int(px >> 16 & 0xFF), int(px >> 8 & 0xFF), int(px & 0xFF)};
        // Taken before the lightening below, because the dark correction depends on how dark the
        // source pixel was.
        const int sum0 = c[0] + c[1] + c[2];
        const int e = (s.Enabled ? 4 : 7) - s.Brightness;
        // A mixed button is highlighted in diagonal stripes chosen by x + y. The tested picture
        // has one pixel at 0, 0, which always falls in a highlighted stripe.
        const bool hi = s.Checked || (s.Mixed && (0 + 0) % (4 * s.ThinLine) < 2 * s.ThinLine);
        // For a black pixel, enabled, with e = 3: 765 / 4 = 191, then 1910 / 9 = 212, plus 48 if
        // highlighted. The sum may pass 255, so it is capped where it is added.
        const int d = k.Dark ? (765 - sum0) / (s.Enabled ? 4 : 12) * 10 / (e + 6) + (hi ? 48 : 0) : 0;
        for (int& v : c)
            v += e * (255 - v) / 10;
        if (hi) {
            // White turns into exactly this highlight colour; darker channels lose two thirds of
            // their distance from 255 and stop at 0.
            const int K[3] = {s.Enabled ? 200 : 180, s.Enabled ? 223 : 200, s.Enabled ? 247 : 222};
            for (int i = 0; i < 3; ++i)
                c[i] = std::max(0, K[i] - (255 - c[i]) * 2 / 3);
        }
        const int sum = c[0] + c[1] + c[2];
        // Lighter pixels take more of the base colour. On a white bar the tint is 0, so t is 0 and
        // the pixel passes through unblended.
        const float t = float(sum) / 765.0f * k.TintFactor;
        if (!s.Enabled)
            c[0] = c[1] = c[2] = sum / 3 + int(float(255 - sum / 3) / (3.0f - t));
        else if (s.Hovered && !s.HotFrame)
            for (int& v : c)
                v = std::min(255, v * 10 / 9);
        // The base is a COLORREF with red in the low byte, whereas the pixel has red in bits 16 to
        // 23. The base 0xFFCDA0 therefore means red A0, green CD, blue FF.
        const int base[3] = {GetRValue(k.Base), GetGValue(k.Base), GetBValue(k.Base)};
        for (int i = 0; i < 3; ++i) {
            c[i] = int(t * float(base[i]) + (1.0f - t) * float(c[i]));
            if (k.Dark)
                c[i] = std::min(255, c[i] + d);
        }
        return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]);
    };
    struct TCase {
        const char* name;
        bool enabled, checked, mixed, hovered;
        COLORREF base;
    } cases[] = {
        {"plain light", true, false, false, false, 0xFFFFFF},
        {"checked light", true, true, false, false, 0xFFFFFF},
        {"mixed tinted", true, false, true, false, 0xFFCDA0},
        {"disabled light", false, false, false, false, 0xFFFFFF},
        {"hovered without frame", true, false, false, true, 0xFFFFFF},
        {"checked dark", true, true, false, false, 0x202020},
        {"disabled dark", false, false, false, false, 0x202020},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TToolbarColors k;
        k.Base = c.base;
        ComputeBarColor(c.base, k.TintFactor, k.BarColor);
        k.Dark = IsDarkColor(c.base);
        TButtonPixelState s;
        s.Enabled = c.enabled;
        s.Checked = c.checked;
        s.Mixed = c.mixed;
        s.Hovered = c.hovered;
        // Hovering brightens pixels only when no hot frame is drawn, so the hovered case has to
        // switch the frame off to reach that branch.
        s.HotFrame = !c.hovered;
        for (uint32_t px : {0x000000u, 0x3366CCu, 0xFFFFFFu}) {
            // The pass works in place, so the source pixel is kept for the formula and for the
            // failure message.
            uint32_t p = px;
            ProcessButtonPixels(&p, 1, 1, 1, s, k);
            EXPECT_EQ(p, expected(px, s, k)) << std::hex << px;
        }
    }
}

} // namespace
