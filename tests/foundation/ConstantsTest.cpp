#include "foundation/Constants.h"

#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

struct TableCase {
    const char* Name;
    const TConstStrings* Table;
    size_t Count;
    size_t Index;
    const char* Text;
};

TEST(ConstantTables, CountsAndEntriesByIndex)
{
    const TableCase cases[] = {
        {"reasons first hint", &UnavailabilityReasons, 112, 0,
         "Click this command to start the Format Brush mode, and load the format at the current document location "
         "onto the Format Brush.^p^pYou can also start the Format Brush mode by choosing an item from the drop-down "
         "menu of this command."},
        {"reasons 2", &UnavailabilityReasons, 112, 2, "there is no active document"},
        {"reasons 5", &UnavailabilityReasons, 112, 5, "the current view mode is not \"Print Layout\""},
        {"reasons 59", &UnavailabilityReasons, 112, 59,
         "the document contains no paragraphs associated with the \"Heading 1\"..\"Heading %d\" style"},
        {"reasons last", &UnavailabilityReasons, 112, 111, "no documents selected that can be deleted"},
        {"styles", &BuiltInStyleNames, 92, 0, "Normal"},
        {"styles 9", &BuiltInStyleNames, 92, 9, "Heading 9"},
        {"styles 46", &BuiltInStyleNames, 92, 46, "TOA Heading"},
        {"styles 65", &BuiltInStyleNames, 92, 65, "Default Paragraph Font"},
        {"styles 91", &BuiltInStyleNames, 92, 91, "TOC Title"},
        {"underline", &UnderlineNames, 18, 17, "thick long dash underline"},
        {"underline 0", &UnderlineNames, 18, 0, "not underline"},
        {"tabs", &TabStopDescriptions, 5, 4, "%s bar"},
        {"operations", &OperationAndFieldTypeNames, 164, 21, "Drag & Drop"},
        {"field 90", &OperationAndFieldTypeNames, 164, 68 + 90, "List Element"},
        {"field 95 empty", &OperationAndFieldTypeNames, 164, 163, ""},
        {"special chars", &SpecialCharacterNames, 22, 7, "1/4 Em Space"},
        {"schemes", &ColorSchemeNames, 17, 8, "Sleepwalker's Fantasy"},
        {"block captions", &UnicodeBlockCaptions, 2, 1, "Select end&note:"},
        {"panels", &StatusBarPanelNames, 21, 20, "Notifications"},
        {"doc colours", &DocumentColorNames, 15, 14, "Page margin"},
        {"object kinds", &RevealObjectKindNames, 17, 16, "tables"},
        {"go to", &GoToKindTexts, 16, 9, "&Choose bookmark:"},
        {"go to 15", &GoToKindTexts, 16, 15, "&Enter table number:"},
        {"symbols", &SpecialSymbolCaptions, 23, 22, "Clipboard Contents"},
        {"previous", &PreviousObjectNames, 13, 11, "Previous overlong sentence"},
        {"spell status", &SpellcheckStatusTexts, 6, 5, "Automatic spellchecking in progress"},
        {"formats", &SaveFormatExtensions, 8, 5, "cod"},
        {"wrap", &WrapModeCaptions, 7, 4, "T&op and\rbottom"},
        {"svg errors", &SvgErrorTexts, 2, 0, "Error\rdisplaying\rSVG."},
        {"hf marks", &HeaderFooterMarkNames, 6, 5, "First Page Footer"},
        {"address", &AddressBookCaptions, 6, 3, "Edit Address Book - %s"},
        {"quotes", &QuoteStyleNames, 4, 2, "\xE2\x80\x9EGerman\xE2\x80\x9C"},
        {"border widths", &BorderWidthNames, 8, 0, "\xC2\xBC pt"},
        {"reveal lang", &RevealLanguageTexts, 5, 4,
         "\rThe text at current cursor position is marked as belonging to the \x01\x02%d\x03%s\x01 language."},
        {"reveal none", &RevealNoObjectsTexts, 5, 0, "\x0F\rThe document contains no objects or special characters.\x0F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Table->Count(), c.Count);
        EXPECT_EQ((*c.Table)[c.Index], c.Text);
    }
}

TEST(ConstantTables, IndexPastTheEndThrows)
{
    EXPECT_THROW(UnavailabilityReasons[112], std::out_of_range);
    EXPECT_THROW(MeasurementUnitNames[5], std::out_of_range);
    EXPECT_THROW(OperationName(68), std::out_of_range);
    EXPECT_EQ(FieldTypeDisplayName(96), "");
}

TEST(ConstantTables, OperationAndFieldTypeNamesSplit)
{
    EXPECT_EQ(OperationName(0), "operation");
    EXPECT_EQ(OperationName(1), "change page settings");
    EXPECT_EQ(OperationName(67), "drop caps");
    EXPECT_EQ(FieldTypeDisplayName(10), "Style Reference");
    EXPECT_EQ(FieldTypeDisplayName(88), "Hyperlink");
    EXPECT_EQ(FieldTypeDisplayName(0), "");
    EXPECT_EQ(FieldTypeDisplayName(11), "");
    size_t named = 0;
    for (size_t n = 0; n < FieldTypeCount; ++n)
        named += FieldTypeDisplayName(n).empty() ? 0 : 1;
    EXPECT_EQ(named, 26u);
}

TEST(ConstantTables, WritableTableReplacesAndReleases)
{
    ASSERT_EQ(MoreLessCaptions.Count(), 2u);
    EXPECT_EQ(MoreLessCaptions[0], "More");
    MoreLessCaptions.Replace(1, "Fewer");
    EXPECT_EQ(MoreLessCaptions[0], "More");
    EXPECT_EQ(MoreLessCaptions[1], "Fewer");
    EXPECT_EQ(MoreLessCaptions.Default(1), "Less");
    MoreLessCaptions.Replace(1, "");
    EXPECT_EQ(MoreLessCaptions[1], ""); // an empty replacement is a replacement
    MoreLessCaptions.Release();
    EXPECT_EQ(MoreLessCaptions[1], "Less");
    EXPECT_THROW(MoreLessCaptions.Replace(2, "x"), std::out_of_range);
    EXPECT_EQ(TextEncodingNames.Count(), 12u);
    EXPECT_EQ(TextEncodingNames[11], "Windows-1257 (Baltic)");
    EXPECT_EQ(MakerWebAddresses.Count(), 7u);
}

TEST(ConstantTables, ColorNamesSortedForBinarySearch)
{
    ASSERT_EQ(ColorNameTable.size(), 139u);
    for (size_t i = 1; i < ColorNameTable.size(); ++i)
        EXPECT_LT(ColorNameTable[i - 1].Color, ColorNameTable[i].Color) << ColorNameTable[i].Name;
    struct {
        uint32_t Color;
        const char* Name;
    } const cases[] = {
        {0x000000, "Black"}, {0x0000FF, "Red"}, {0xFF0000, "Blue"}, {0x0045FF, "Orange Red"},
        {0x993366, "Rebecca Purple"}, {0xFFFFFF, "White"}, {0x8B0000, "Dark Blue"},
    };
    for (const auto& c : cases) {
        auto it = std::lower_bound(ColorNameTable.begin(), ColorNameTable.end(), c.Color,
                                   [](const TColorNameRec& r, uint32_t v) { return r.Color < v; });
        ASSERT_NE(it, ColorNameTable.end()) << c.Name;
        EXPECT_EQ(it->Color, c.Color) << c.Name;
        EXPECT_STREQ(it->Name, c.Name);
    }
    for (const auto& r : ColorNameTable)
        EXPECT_EQ(r.Color >> 24, 0u) << r.Name;
}

TEST(ConstantTables, PaperSizes)
{
    ASSERT_EQ(PaperSizeTable.size(), 36u);
    EXPECT_EQ(PaperSizeTable[0].Width, 12240);
    EXPECT_EQ(PaperSizeTable[0].Height, 15840);
    EXPECT_EQ(PaperSizeTable[0].PaperCode, 1);
    EXPECT_STREQ(PaperSizeTable[9].Name, "A4 sheet, ^210^ x ^297^ mm");
    EXPECT_EQ(PaperSizeTable[9].Width, 11905);
    EXPECT_EQ(PaperSizeTable[31].PaperCode, 27);
    const auto& end = PaperSizeTable[PaperSizeCount];
    EXPECT_EQ(end.Width, -1);
    EXPECT_EQ(end.Height, -1);
    EXPECT_EQ(end.PaperCode, 0);
    EXPECT_STREQ(end.Name, "custom");
    for (size_t i = 0; i < PaperSizeCount; ++i) {
        std::string_view name = PaperSizeTable[i].Name;
        EXPECT_EQ(name.find("Envelope") != std::string_view::npos, i >= FirstEnvelopeSize) << name;
        EXPECT_EQ(std::count(name.begin(), name.end(), '^'), 4) << name;
        EXPECT_GT(PaperSizeTable[i].Width, 0);
        EXPECT_GT(PaperSizeTable[i].Height, PaperSizeTable[i].Width) << name;
    }
}

TEST(ConstantTables, UnicodeBlocksAscendingWithoutOverlap)
{
    ASSERT_EQ(UnicodeBlockTable.size(), 120u);
    EXPECT_EQ(UnicodeBlockTable.front().First(), 0x0020);
    EXPECT_EQ(UnicodeBlockTable.front().Last(), 0x007F);
    EXPECT_STREQ(UnicodeBlockTable.front().Name, "Basic Latin");
    EXPECT_EQ(UnicodeBlockTable.back().First(), 0xFF00);
    EXPECT_EQ(UnicodeBlockTable.back().Last(), 0xFFEF);
    EXPECT_STREQ(UnicodeBlockTable.back().Name, "Halfwidth and Fullwidth Forms");
    for (size_t i = 0; i < UnicodeBlockTable.size(); ++i) {
        EXPECT_LE(UnicodeBlockTable[i].First(), UnicodeBlockTable[i].Last()) << UnicodeBlockTable[i].Name;
        if (i) {
            EXPECT_LT(UnicodeBlockTable[i - 1].Last(), UnicodeBlockTable[i].First()) << UnicodeBlockTable[i].Name;
        }
    }
}

TEST(ConstantTables, InfoFieldsAndLanguageOptions)
{
    const auto& path = InfoFieldTable[7];
    EXPECT_EQ(path.FieldType(), 29);
    EXPECT_STREQ(path.Switch, "\\p");
    EXPECT_EQ(InfoFieldName(path), "Document Filename (including path)");
    const auto& pageRef = InfoFieldTable[21];
    EXPECT_EQ(pageRef.FieldType(), 37);
    EXPECT_EQ(pageRef.Flags(), uint32_t(InfoFieldNoCase | InfoFieldNumber | InfoFieldBookmark));
    TInfoFieldRec bare{88, nullptr, nullptr, "x"};
    EXPECT_EQ(InfoFieldName(bare), "Hyperlink");
    for (const auto& r : InfoFieldTable)
        EXPECT_FALSE(FieldTypeDisplayName(r.FieldType()).empty()) << r.DisplayName;

    for (const auto& rec : AutoCorrectLangOptionTable) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::string_view(rec.Captions[i]).empty(), i >= rec.Count) << rec.Language << " " << i;
    }
    EXPECT_EQ(AutoCorrectLangOptionTable[0].Language, 12);
    EXPECT_EQ(AutoCorrectLangOptionTable[1].Language, 10);
}

} // namespace
