/*
 * Pins down the rounding and the lookup rules of the unit, paper, colour and underline helpers
 * with small tables of inputs and results. The conversions read global state: the screen
 * resolution, the height of the interface text and the chosen measurement unit. The fixture
 * therefore sets these before a test and again after it, and tests change them midway to see the
 * results follow. Most expected numbers rest on one inch being 1440 twips, 96 pixels at the
 * starting resolution, 72 points or 2.54 cm.
 */
#include <gtest/gtest.h>

#include "foundation/Constants.h"
#include "foundation/Units.h"
#include "platform/Format.h"
#include "platform/WinBase.h"

namespace {

// Each test starts from 96 DPI, a 13-pixel interface text and centimetres.
class Units : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetScreenResolution(96, 100);
        ScreenUnits.UITextHeight = 13;
        MeasurementUnit = muCentimeters;
    }
    // The values are global and outlive the fixture, so they are put back for whatever test runs
    // next.
    void TearDown() override { SetUp(); }
};

}

TEST_F(Units, TwipsAndPixels)
{
    // Positive values round to the nearest pixel: 8 twips are 0.53 pixel and give 1. Negative
    // values lose their fraction instead: -8 gives 0, and -23, which is -1.53 pixels, gives -1.
    struct Case {
        int32_t twips, pixels;
    } cases[] = {
        {0, 0}, {7, 0}, {8, 1}, {15, 1}, {22, 1}, {23, 2}, {1440, 96},
        {-7, 0}, {-8, 0}, {-15, -1}, {-23, -1}, {-30, -2}, {-1440, -96},
    };
    for (auto c : cases)
        EXPECT_EQ(TwipsToPixels(c.twips), c.pixels) << c.twips;

    EXPECT_EQ(PixelsToTwips(96), 1440);
    EXPECT_EQ(PixelsToTwips(1), 15);
    EXPECT_EQ(PixelsToTwips(-1), -15);
    // At 120 DPI a pixel is 1440 / 120 = 12 twips.
    SetScreenResolution(120, 100);
    EXPECT_EQ(PixelsToTwips(1), 12);
    EXPECT_EQ(PixelsToTwips(7), 84);
    EXPECT_EQ(TwipsToPixels(6), 1); // 720 / 1440 is exactly half
    EXPECT_EQ(TwipsToPixels(5), 0);
}

TEST_F(Units, ZoomedPixelsAndFontHeights)
{
    // The zoom is a percentage applied before rounding. One twip at 750 is 96 * 750 / 144000,
    // exactly 0.5, and rounds up to 1; at 749 it falls just short and gives 0. Negative values
    // drop their fraction here too.
    struct Case {
        int32_t twips, zoom, pixels;
    } cases[] = {
        {1440, 100, 96}, {1440, 200, 192}, {1440, 50, 48}, {15, 50, 1}, {7, 100, 0},
        {8, 100, 1}, {-8, 100, 0}, {-15, 100, -1}, {1, 750, 1}, {1, 749, 0},
    };
    for (auto c : cases)
        EXPECT_EQ(TwipsToPixelsZoom(c.twips, c.zoom), c.pixels) << c.twips << " at " << c.zoom;

    // The height is negative, the form in which Windows fonts take a character height instead of a
    // cell height. 24 half points are 12 points, and 24 * 96 / 144 = 16 pixels.
    EXPECT_EQ(HalfPointsToFontHeight(24), -16);
    EXPECT_EQ(HalfPointsToFontHeight(20), -13); // 13.33
    EXPECT_EQ(HalfPointsToFontHeight(21), -14); // 14.0
    EXPECT_EQ(HalfPointsToFontHeight(23), -15); // 15.33: remainder 48
    EXPECT_EQ(HalfPointsToFontHeight(19), -13); // 12.67: remainder 96 rounds up
    EXPECT_EQ(HalfPointsToFontHeight(0), 0);
}

TEST_F(Units, InterfaceZoomAndTextHeight)
{
    SetScreenResolution(96, 125);
    // The interface zoom of 125 percent is folded into Resolution, 96 * 1.25 = 120, and the plain
    // value is kept beside it. The conversions use the scaled one, so an inch becomes 120 pixels.
    EXPECT_EQ(ScreenUnits.Resolution, 120);
    EXPECT_EQ(ScreenUnits.ResolutionUnscaled, 96);
    EXPECT_EQ(TwipsToPixels(1440), 120);
    SetScreenResolution(96, 100);

    EXPECT_EQ(ScaleByUIFont(83), 83);
    EXPECT_EQ(GetPanelHeaderHeight(), 17);
    ScreenUnits.UITextHeight = 14;
    EXPECT_EQ(ScaleByUIFont(13), 14);
    ScreenUnits.UITextHeight = 16;
    // Sizes are stated for a text height of 13 and scale with it: 83 * 16 / 13 = 102.15, which
    // gives 102.
    EXPECT_EQ(ScaleByUIFont(83), 102);
    EXPECT_EQ(GetPanelHeaderHeight(), 21);
    EXPECT_EQ(GetListItemHeight(), 22);
}

TEST_F(Units, MeasurementConversions)
{
    // The results are hundredths of the unit, so 254 stands for 2.54 cm and 7200 for 72 points.
    EXPECT_EQ(TwipsToCmHundredths(1440), 254);
    EXPECT_EQ(TwipsToInchHundredths(1440), 100);
    EXPECT_EQ(TwipsToPointHundredths(1440), 7200);
    EXPECT_EQ(TwipsToPicaHundredths(1440), 600);
    EXPECT_EQ(TwipsToMmHundredths(1440), 2540);
    EXPECT_EQ(TwipsToCmHundredths(-1440), -254);
    EXPECT_EQ(TenthsMmToTwips(254), 1440);
    EXPECT_EQ(InchHundredthsToTwips(100), 1440);
    EXPECT_EQ(PointHundredthsToTwips(7200), 1440);
    // Negative values round to the nearest twip here, unlike in the pixel conversions, where the
    // fraction is dropped.
    EXPECT_EQ(PointHundredthsToTwips(-7), -1); // -1.4
    EXPECT_EQ(PointHundredthsToTwips(-8), -2); // -1.6
    EXPECT_EQ(PicaHundredthsToTwips(600), 1440);
    EXPECT_EQ(MmHundredthsToTwips(2540), 1440);

    // The position in this array is the value of MeasurementUnit, so the order must follow the
    // unit constants: centimetres, inches, points, picas, millimetres.
    const int32_t hundredths[] = {254, 100, 7200, 600, 2540};
    for (int unit = 0; unit < 5; ++unit) {
        MeasurementUnit = unit;
        EXPECT_EQ(TwipsToUnitHundredths(1440), hundredths[unit]) << unit;
        EXPECT_EQ(UnitHundredthsToTwips(hundredths[unit]), 1440) << unit;
    }
    MeasurementUnit = 9; // unknown units count as millimetres
    EXPECT_EQ(TwipsToUnitHundredths(1440), 2540);
    EXPECT_EQ(UnitHundredthsToTwips(2540), 1440);
    EXPECT_EQ(GetUnitSuffix(), u" mm");
}

TEST_F(Units, FormatTwipsInUnit)
{
    // The fixture does not restore the decimal separator, so this test saves it and puts it back
    // itself.
    char16_t saved = FormatSettings.DecimalSeparator;
    struct Case {
        int32_t unit, twips;
        const char16_t* text;
    };
    MeasurementUnit = muPoints;
    EXPECT_EQ(FormatTwipsInUnit(1), u"0 pt");    // 5 hundredths of a point
    EXPECT_EQ(FormatTwipsInUnit(10), u"1 pt");   // 0.5 point rounds away from zero
    EXPECT_EQ(FormatTwipsInUnit(-10), u"-1 pt");
    // Centimetres and inches show decimals without trailing zeros, hence 0.5 and not 0.50.
    // Millimetres are rounded to whole numbers: 1440 twips are 25.4 and give 25, 1449 are 25.56
    // and give 26.
    for (auto c : {Case{muCentimeters, 1440, u"2.54 cm"}, Case{muInches, 1440, u"1\""},
                   Case{muPoints, 1440, u"72 pt"}, Case{muPicas, 1440, u"6 pi"},
                   Case{muMillimeters, 1440, u"25 mm"}, Case{muMillimeters, 1449, u"26 mm"},
                   Case{muMillimeters, -1440, u"-25 mm"}, Case{muInches, 720, u"0.5\""},
                   Case{muCentimeters, 0, u"0 cm"}}) {
        MeasurementUnit = c.unit;
        EXPECT_EQ(FormatTwipsInUnit(c.twips), c.text) << c.unit << " " << c.twips;
    }
    FormatSettings.DecimalSeparator = u',';
    MeasurementUnit = muCentimeters;
    EXPECT_EQ(FormatTwipsInUnit(1440), u"2,54 cm");
    FormatSettings.DecimalSeparator = saved;
}

TEST_F(Units, LayoutUnits)
{
    // Without zoom units a twip is 16 layout units, and a negative value is shifted by a further
    // -15: -1 gives -16 - 15 = -31 and -2 gives -47. With zoom units the twips are scaled by the
    // percentage, so 10 at 150 give 15.
    struct Case {
        int32_t twips;
        bool zoomUnits;
        int32_t zoom;
        int32_t units;
    } toUnits[] = {
        {0, false, 100, 0},   {1, false, 100, 16},   {-1, false, 100, -31}, {-2, false, 100, -47},
        {10, true, 150, 15},  {1, true, 150, 2},     {1, true, 149, 1},     {-1, true, 150, -2},
        {-2, true, 150, -4},  {-3, true, 150, -5},   {7, true, 100, 7},     {0, true, 75, 0},
    };
    for (auto c : toUnits)
        EXPECT_EQ(TwipsToLayoutUnits(c.twips, c.zoomUnits, c.zoom), c.units)
            << c.twips << " " << c.zoomUnits << " " << c.zoom;

    // The way back undoes the shift of negative values before dividing by 16 and rounding. -40
    // becomes -25 / 16 = -1.56 and gives -2, while -9 becomes 6 / 16 and gives 0. On the positive
    // side 24 / 16 = 1.5 rounds up to 2.
    Case toTwips[] = {
        {2, false, 100, 24},  {1, false, 100, 23},   {0, false, 100, 7},    {1, false, 100, 8},
        {-1, false, 100, -31}, {0, false, 100, -7},  {0, false, 100, -8},   {0, false, 100, -9},
        {-1, false, 100, -23}, {-1, false, 100, -24}, {-1, false, 100, -38}, {-2, false, 100, -40}, {10, true, 150, 15},  {1, true, 200, 1},
        {-1, true, 150, -1},   {-2, true, 150, -3},
    };
    for (auto c : toTwips)
        EXPECT_EQ(LayoutUnitsToTwips(c.units, c.zoomUnits, c.zoom), c.twips)
            << c.units << " " << c.zoomUnits << " " << c.zoom;

    // Without zoom units every twip survives the round trip.
    for (int32_t t = -2000; t <= 2000; ++t)
        ASSERT_EQ(LayoutUnitsToTwipsUnzoomed(TwipsToLayoutUnits(t, false, 100)), t) << t;
    EXPECT_EQ(LayoutUnitsToTwipsUnzoomed(-31), -1);
    EXPECT_EQ(LayoutUnitsToTwips(24, true, 100), 24); // the zoom path is not the unzoomed one
}

TEST_F(Units, PaperSizes)
{
    // Neither side matches the A4 entry exactly; both lie within the tolerance of 20 twips. The
    // next call swaps the sides and still finds it.
    EXPECT_EQ(FindPaperSize(11910, 16835), 9);
    EXPECT_EQ(FindPaperSize(16838, 11905), 9);
    // 35 is the answer when no entry fits, and its name is "custom".
    EXPECT_EQ(FindPaperSize(5000, 5000), 35);
    // Every entry is found at its own size in both orientations (the first
    // of two equal sizes wins).
    for (size_t i = 0; i < PaperSizeCount; ++i) {
        int32_t w = PaperSizeTable[i].Width, h = PaperSizeTable[i].Height;
        int found = FindPaperSize(w + 20, h - 20);
        // Duplicate sizes make an earlier index possible, so the test compares the sizes and the
        // paper code of the entry found instead of demanding i.
        EXPECT_LE(found, int(i));
        EXPECT_EQ(PaperSizeTable[size_t(found)].Width, PaperSizeTable[i].Width);
        EXPECT_EQ(FindPaperSize(h, w), found);
        EXPECT_EQ(PaperCodeOfSize(w, h), PaperSizeTable[size_t(found)].PaperCode);
    }
    EXPECT_EQ(PaperCodeOfSize(5000, 5000), 0);
    // 21 twips off is no longer the same size.
    EXPECT_NE(FindPaperSize(PaperSizeTable[9].Width + 21, PaperSizeTable[9].Height), 9);
    EXPECT_NE(FindPaperSize(PaperSizeTable[9].Height, PaperSizeTable[9].Width - 21), 9);

    EXPECT_EQ(FindEnvelopeSize(5940, 13680), 14);
    EXPECT_EQ(FindEnvelopeSize(13680, 5940), 14);
    // A4 is in the table but is not an envelope, so this search answers -1 where FindPaperSize
    // answers 9.
    EXPECT_EQ(FindEnvelopeSize(11906, 16838), -1);
    EXPECT_EQ(FindEnvelopeSize(PaperSizeTable[34].Width, PaperSizeTable[34].Height), 34);
}

TEST_F(Units, PaperSizeNames)
{
    EXPECT_EQ(GetPaperSizeName(9, false), "A4 sheet, 210 x 297 mm");
    // The flag swaps the two measures in the name, not just the order of lookup.
    EXPECT_EQ(GetPaperSizeName(9, true), "A4 sheet, 297 x 210 mm");
    EXPECT_EQ(GetPaperSizeName(14, true), "#10 Envelope, 9 1/2 x 4 1/8 in");
    EXPECT_EQ(GetPaperSizeName(35, true), "custom");
    EXPECT_EQ(GetPaperSizeName(36, false), "");
    EXPECT_EQ(GetPaperSizeName(-1, false), "");
    for (int i = 0; i < int(PaperSizeCount); ++i)
        EXPECT_EQ(GetPaperSizeName(i, false).find('^'), std::string::npos) << i;
}

TEST_F(Units, HighlightPalette)
{
    EXPECT_EQ(NearestIcoColorIndex(0xFF000000u), 0);
    EXPECT_EQ(NearestIcoColorIndex(RGB(0xFE, 0x01, 0x01)), 6);
    // Red excluded: dark red (128, 0, 0) at 129 beats magenta and yellow at 257.
    EXPECT_EQ(NearestIcoColorIndex(RGB(0xFE, 0x01, 0x01), RGB(255, 0, 0)), 13);
    // The excluded colour still matches itself.
    EXPECT_EQ(NearestIcoColorIndex(RGB(255, 0, 0), RGB(255, 0, 0)), 6);
    // The loop starts at 1 because index 0 answers the special value 0xFF000000, tested on its
    // own.
    for (int i = 1; i < IcoPaletteCount; ++i) {
        EXPECT_EQ(NearestIcoColorIndex(IcoPalette[i]), i);
        EXPECT_FALSE(IsNotIcoColor(IcoPalette[i]));
    }
    // (64, 0, 0) is 64 from black and 64 from dark red: the lower index wins.
    EXPECT_EQ(NearestIcoColorIndex(RGB(64, 0, 0)), 1);
    EXPECT_FALSE(IsNotIcoColor(0xFF000000u));
    // This asks for an exact palette colour; being one step per channel away from red is not
    // enough.
    EXPECT_TRUE(IsNotIcoColor(RGB(0xFE, 0x01, 0x01)));
}

TEST_F(Units, UnderlineCodes)
{
    // The codes have gaps and are mapped to consecutive positions, so 11 sits at 9 and 55 at 17. A
    // code in a gap, such as 5, gives -1.
    EXPECT_EQ(UnderlineCodeIndex(11), 9);
    EXPECT_EQ(UnderlineCodeIndex(0), 0);
    EXPECT_EQ(UnderlineCodeIndex(55), 17);
    EXPECT_EQ(UnderlineCodeIndex(5), -1);
    EXPECT_EQ(UnderlineCodeIndex(-1), -1);
}
