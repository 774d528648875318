#include "foundation/NameTables.h"

#include <cctype>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "foundation/Constants.h"

namespace {

TEST(LocaleNames, EveryNameMapsBothWays)
{
    std::set<int> ids;
    for (const auto& r : LocaleNameTable) {
        EXPECT_EQ(LocaleNameToId(r.Name), r.Id) << r.Name;
        EXPECT_EQ(LocaleIdToName(r.Id), r.Name);
        EXPECT_TRUE(ids.insert(r.Id).second) << "duplicate id of " << r.Name;
    }
    EXPECT_EQ(ids.size(), size_t(LocaleNameCount));
    for (size_t i = 1; i < LocaleNameTable.size(); ++i)
        EXPECT_LT(std::string_view(LocaleNameTable[i - 1].Name), std::string_view(LocaleNameTable[i].Name));
}

TEST(LocaleNames, NameToId)
{
    struct {
        const char* Name;
        int Id;
    } const cases[] = {
        {"de-DE", 0x0407},
        {"en-US", 0x0409},
        {"ko-KR", 0x0412},
        {"kok-IN", 0x0457},
        {"sr-SP-Cyrl", 0x0C1A},
        {"es-ES-ts", 0x040A},
        {"1033", 1033},
        {"0", 0},
        {"65535", 65535},
        {"65536", 0},     // not a language identifier
        {"12ab", 0},
        {"99999999999999999999", 0},
        {"de-XX", 0x0407}, // unknown region: the language alone
        {"sh-XX", 0x041A},
        {"xx-YY", 0},
        {"de", 0},         // no region part
        {"-DE", 0},
        {"d-E", 0},
        {"DE-DE", 0},      // ordinal: case matters
        {"kok-XX", 0},     // only two-letter codes fall back
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocaleNameToId(c.Name), c.Id) << c.Name;
    EXPECT_EQ(LocaleNameToId(u"fr-CA"), 0x0C0C);
    EXPECT_EQ(LocaleNameToId(u"fr-\u00C9T"), 0x040C);
}

TEST(LocaleNames, IdWithoutNameGivesDecimal)
{
    EXPECT_EQ(LocaleIdToName(0x0407), "de-DE");
    EXPECT_EQ(LocaleIdToName(1234), "1234");
    EXPECT_EQ(LocaleIdToName(0), "0");
}

TEST(LocaleNames, LanguageCodesOrderedBySecondLetter)
{
    ASSERT_EQ(LanguageCodeTable.size(), 71u);
    for (size_t i = 1; i < LanguageCodeTable.size(); ++i) {
        const auto& a = LanguageCodeTable[i - 1];
        const auto& b = LanguageCodeTable[i];
        EXPECT_LT(std::make_pair(a.Code[1], a.Code[0]), std::make_pair(b.Code[1], b.Code[0])) << b.Code;
    }
    for (const auto& c : LanguageCodeTable)
        EXPECT_EQ(LocaleNameToId(std::string(c.Code) + "-??"), c.Primary + 0x400) << c.Code;
}

TEST(LocaleNames, LanguageGroup)
{
    EXPECT_EQ(LanguageGroup(1033), 1);
    EXPECT_EQ(LanguageGroup(0x040C), 2);
    EXPECT_EQ(LanguageGroup(0x0C0C), 2);
    EXPECT_EQ(LanguageGroup(0x0809), 0);
    EXPECT_EQ(LanguageGroup(0x0407), 0);
    EXPECT_EQ(LanguageGroup(0), 0);
}

TEST(ShapeProperties, ByNameIgnoringCase)
{
    EXPECT_EQ(ShapePropertyByName("FILLCOLOR"), 385);
    EXPECT_EQ(ShapePropertyByName("fillcolor"), 385);
    EXPECT_EQ(FindShapePropertyNumber(u"pWrapPolygonVertices"), 899);
    EXPECT_EQ(ShapePropertyByName("fill"), -1);
    EXPECT_EQ(ShapePropertyByName("fillColorX"), -1);
    EXPECT_EQ(ShapePropertyByName(""), -1);
    for (size_t i = 0; i < ShapePropertyTable.size(); ++i) {
        const auto& r = ShapePropertyTable[i];
        std::string upper = r.Name;
        for (char& ch : upper)
            ch = char(toupper((unsigned char)ch));
        EXPECT_EQ(ShapePropertyByName(r.Name), r.Id);
        EXPECT_EQ(ShapePropertyByName(upper), r.Id) << upper;
        EXPECT_EQ(ShapePropertyName(r.Id), r.Name);
    }
}

TEST(ShapeProperties, NamesAndDefaultsById)
{
    EXPECT_EQ(ShapePropertyName(1), "shapeType");
    EXPECT_EQ(ShapePropertyName(2), "");
    EXPECT_EQ(ShapePropertyName(-1), "");
    struct {
        int Id;
        int32_t Value;
    } const cases[] = {
        {120, 0}, {901, 0}, {903, 0}, {911, 0}, {913, 0}, {916, 0}, {954, 0},
        {385, 0xFFFFFF}, {900, 114305}, {902, 114305}, {912, 2}, {914, 2}, {944, 1},
        {1, ShapePropertyUndefined}, {443, ShapePropertyUndefined}, {0, ShapePropertyUndefined},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShapePropertyDefault(c.Id), c.Value) << c.Id;
    EXPECT_EQ(uint32_t(ShapePropertyUndefined), 0x80000000u);
}

TEST(WordFieldTypes, NamesByNumberAndLookup)
{
    struct {
        int Type;
        const char* Name;
    } const cases[] = {
        {0, "?"}, {1, "?"}, {2, "BOOKMARK"}, {3, "REF"}, {4, "XE"}, {34, "="}, {36, "?"},
        {88, "HYPERLINK"}, {95, "SHAPE"}, {94, "?"}, {-1, "?"}, {96, "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WordFieldTypeName(c.Type), c.Name) << c.Type;

    int named = 0;
    for (int n = 0; n < WordFieldTypeCount; ++n) {
        std::string_view name = WordFieldTypeName(n);
        if (name == "?")
            continue;
        ++named;
        EXPECT_EQ(FindWordFieldType(name), n) << name;
    }
    EXPECT_EQ(named, 81);
    EXPECT_EQ(FindWordFieldType("hyperlink"), 88);
    EXPECT_EQ(FindWordFieldType(u"MergeField"), 59);
    EXPECT_EQ(FindWordFieldType("E"), 4);
    EXPECT_EQ(FindWordFieldType("ex"), 4);
    EXPECT_EQ(FindWordFieldType("?"), -1);
    EXPECT_EQ(FindWordFieldType("HYPERLINKS"), -1);
    EXPECT_EQ(FindWordFieldType(""), -1);
}

TEST(WordFieldTypes, LocalizedFormatSwitchesAreCaseSensitive)
{
    struct {
        const char* Name;
        int Row;
    } const cases[] = {
        {"alphabetique", 0}, {"ALPHABETIQUE", 1}, {"alfabético", 0}, {"ALFABÉTICO", 1},
        {"Arabisch", 2}, {"arabisch", -1}, {"Initial", 3}, {"PrimeraMayús", 4},
        {"COMFORMATO", 5}, {"FORMATVERBINDEN", 5},
        {"Arabic", -1}, // the English switch itself is not localised
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindLocalizedFormatSwitch(c.Name), c.Row) << c.Name;
    EXPECT_EQ(FindLocalizedFormatSwitch(u"Ar\u00E1bigo"), 2);
    for (int row = 0; row < FieldFormatSwitchCount; ++row)
        for (int lang = SwitchFrench; lang <= SwitchSpanish; ++lang)
            EXPECT_EQ(FindLocalizedFormatSwitch(FieldFormatSwitchTable[row][lang]), row);
}

TEST(BuiltInStyles, BothListsFindEveryName)
{
    for (size_t id = 0; id < BuiltInStyleCount; ++id) {
        EXPECT_EQ(FindBuiltInStyleName(BuiltInStyleNames[id]), int(id));
        EXPECT_EQ(FindBuiltInStyleAltName(BuiltInStyleNames[id]), int(id));
    }
    EXPECT_EQ(FindBuiltInStyleName("heading 1"), 1);
    EXPECT_EQ(FindBuiltInStyleName(u"toc title"), 91);
    EXPECT_EQ(FindBuiltInStyleAltName(u"LIST BULLET 5"), 56);
    EXPECT_EQ(FindBuiltInStyleName("Heading 10"), -1);
    EXPECT_EQ(FindBuiltInStyleName("My Style"), -1);
}

} // namespace
