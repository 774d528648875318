/*
 * Translates between names and numbers for Word field types, format switches, built-in styles,
 * shape properties and locales. Field, switch and style names go into sorted lists that Lists()
 * builds once and that stay unchanged afterwards; shape properties, locale names and language
 * codes are searched directly in constant tables, whose written order must match the comparison
 * used on them. Searches run on UTF-8, and the UTF-16 overloads convert first and then call the
 * UTF-8 ones. A failed name search gives -1, except in LocaleNameToId, which gives 0.
 */
#include "foundation/NameTables.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "foundation/Constants.h"
#include "platform/Unicode.h"

namespace {

// The position is the field number, so entries can't be moved or dropped; "?" holds the place of a
// number without a name. The list must fill the whole array, since a missing tail entry would be a
// null pointer, which string_view can't take.
constexpr const char* WordFieldTypeItems[WordFieldTypeCount] = {
    "?", // 0
    "?", // 1
    "BOOKMARK", // 2
    "REF", // 3
    "XE", // 4
    "FTNREF", // 5
    "SET", // 6
    "IF", // 7
    "INDEX", // 8
    "TC", // 9
    "STYLEREF", // 10
    "RD", // 11
    "SEQ", // 12
    "TOC", // 13
    "INFO", // 14
    "TITLE", // 15
    "SUBJECT", // 16
    "AUTHOR", // 17
    "KEYWORDS", // 18
    "COMMENTS", // 19
    "LASTSAVEDBY", // 20
    "CREATEDATE", // 21
    "SAVEDATE", // 22
    "PRINTDATE", // 23
    "REVNUM", // 24
    "EDITTIME", // 25
    "NUMPAGES", // 26
    "NUMWORDS", // 27
    "NUMCHARS", // 28
    "FILENAME", // 29
    "TEMPLATE", // 30
    "DATE", // 31
    "TIME", // 32
    "PAGE", // 33
    "=", // 34
    "QUOTE", // 35
    "?", // 36
    "PAGEREF", // 37
    "ASK", // 38
    "FILLIN", // 39
    "?", // 40
    "NEXT", // 41
    "NEXTIF", // 42
    "SKIPIF", // 43
    "MERGEREC", // 44
    "DDE", // 45
    "DDEAUTO", // 46
    "?", // 47
    "PRINT", // 48
    "EQ", // 49
    "?", // 50
    "MACROBUTTON", // 51
    "AUTONUMOUT", // 52
    "AUTONUMLGL", // 53
    "AUTONUM", // 54
    "?", // 55
    "LINK", // 56
    "SYMBOL", // 57
    "EMBED", // 58
    "MERGEFIELD", // 59
    "USERNAME", // 60
    "USERINITIALS", // 61
    "USERADDRESS", // 62
    "BARCODE", // 63
    "DOCVARIABLE", // 64
    "SECTION", // 65
    "SECTIONPAGES", // 66
    "INCLUDEPICTURE", // 67
    "INCLUDETEXT", // 68
    "FILESIZE", // 69
    "FORMTEXT", // 70
    "FORMCHECKBOX", // 71
    "NOTEREF", // 72
    "TOA", // 73
    "TA", // 74
    "MERGESEQ", // 75
    "?", // 76
    "PRIVATE", // 77
    "DATABASE", // 78
    "AUTOTEXT", // 79
    "COMPARE", // 80
    "ADDIN", // 81
    "?", // 82
    "FORMDROPDOWN", // 83
    "ADVANCE", // 84
    "DOCPROPERTY", // 85
    "?", // 86
    "?", // 87
    "HYPERLINK", // 88
    "AUTOTEXTLIST", // 89
    "LISTNUM", // 90
    "?", // 91
    "?", // 92
    "?", // 93
    "?", // 94
    "SHAPE", // 95
};

// Folds only a to z. Bytes of multi-byte UTF-8 characters pass unchanged, so "é" and "É" stay
// different even in a search that ignores case.
char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Orders by upper-cased bytes, and a name that is a prefix of another comes first.
// ShapePropertyTable is written in this order, so changing the folding can break its binary
// search.
int CompareNoCase(std::string_view a, std::string_view b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Unsigned bytes keep non-ASCII characters after the ASCII ones, whether or not plain char
        // is signed.
        unsigned char x = FoldAscii(a[i]), y = FoldAscii(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CompareExact(std::string_view a, std::string_view b)
{
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A sorted list of names, each carrying a number.
class TNameList {
public:
    explicit TNameList(bool caseSensitive) : FCaseSensitive(caseSensitive) {}

    // Copies the name and appends it without keeping order, so Sort() must run after the last Add
    // and before the first Find.
    void Add(std::string_view name, int number) { FItems.push_back({std::string(name), number}); }
    void Sort()
    {
        // A stable sort keeps equal names in the order they were added. As Find lands on the first
        // of them, the earliest added number wins for a duplicate name.
        std::stable_sort(FItems.begin(), FItems.end(),
                         [this](const Item& a, const Item& b) { return Compare(a.Name, b.Name) < 0; });
    }
    // Binary search for the first item not less than name. That item may be a larger name or the
    // end of the list, hence the check for equality before its number is returned; otherwise the
    // result is -1.
    int Find(std::string_view name) const
    {
        auto it = std::lower_bound(FItems.begin(), FItems.end(), name,
                                   [this](const Item& a, std::string_view n) { return Compare(a.Name, n) < 0; });
        if (it != FItems.end() && Compare(it->Name, name) == 0)
            return it->Number;
        return -1;
    }

private:
    struct Item {
        std::string Name;
        int Number;
    };
    // Sort and Find both compare through here, which keeps the order of the list and the order the
    // search expects the same.
    int Compare(std::string_view a, std::string_view b) const
    {
        return FCaseSensitive ? CompareExact(a, b) : CompareNoCase(a, b);
    }

    bool FCaseSensitive;
    std::vector<Item> FItems;
};

// Format switches need the case-sensitive list: "alphabetisch" is row 0 and "ALPHABETISCH" is row
// 1, and ignoring case would merge them. The other lists ignore ASCII case.
struct TNameLists {
    TNameList FieldTypes{false};
    TNameList FormatSwitches{true};
    TNameList StyleNames{false};
    TNameList StyleAltNames{false};
};

const TNameLists& Lists()
{
    // The static is filled on the first call, and the language makes other threads wait until that
    // is done. After that the lists are const and can be read without a lock.
    static const TNameLists lists = [] {
        TNameLists l;
        // Placeholders are left out, so searching for "?" gives -1 and not the number of some
        // unnamed field.
        for (int i = 0; i < WordFieldTypeCount; ++i)
            if (std::string_view(WordFieldTypeItems[i]) != "?")
                l.FieldTypes.Add(WordFieldTypeItems[i], i);
        // Two more spellings for number 4, whose table name is "XE". They work in one direction
        // only: WordFieldTypeName(4) still gives "XE".
        l.FieldTypes.Add("E", 4);
        l.FieldTypes.Add("EX", 4);
        l.FieldTypes.Sort();
        // The translations of a switch all carry its row number, so "Arabe", "Arabisch" and
        // "Arábigo" each lead to row 2.
        for (int row = 0; row < FieldFormatSwitchCount; ++row)
            for (int lang = SwitchFrench; lang <= SwitchSpanish; ++lang)
                l.FormatSwitches.Add(FieldFormatSwitchTable[row][lang], row);
        l.FormatSwitches.Sort();
        for (size_t id = 0; id < BuiltInStyleCount; ++id) {
            l.StyleNames.Add(BuiltInStyleNames[id], int(id));
            l.StyleAltNames.Add(BuiltInStyleNames[id], int(id));
        }
        l.StyleNames.Sort();
        l.StyleAltNames.Sort();
        return l;
    }();
    return lists;
}

// Names found in outside text arrive as UTF-16; the tables are UTF-8.
std::string ToUtf8(std::u16string_view s) { return zrv::platform::Utf16ToUtf8(s); }

} // namespace

// One row per switch, one column per language; the row number is what a search returns. Constant
// initialization means Lists() can read the table even while the globals of other units are still
// being constructed.
constinit const std::array<std::array<const char*, 4>, FieldFormatSwitchCount> FieldFormatSwitchTable = {{
    {"alphabetic", "alphabetique", "alphabetisch", "alfabético"},
    {"ALPHABETIC", "ALPHABETIQUE", "ALPHABETISCH", "ALFABÉTICO"},
    {"Arabic", "Arabe", "Arabisch", "Arábigo"},
    {"Caps", "Initialesmaj", "Initial", "Mayúsculas"},
    {"FirstCap", "PremiereMaj", "SatzanfangGross", "PrimeraMayús"},
    {"MERGEFORMAT", "FUSIONFORMAT", "FORMATVERBINDEN", "COMFORMATO"},
}};

// Must stay sorted by name without regard to case, as CompareNoCase orders it: "fHorizRule" comes
// before "fillColor" because H precedes I. An entry out of place may not be found by
// ShapePropertyByName.
constinit const std::array<TShapePropertyRec, ShapePropertyCount> ShapePropertyTable = {{
    {"alignHR", 916},
    {"dxHeightHR", 917},
    {"dxWidthHR", 918},
    {"dxWrapDistLeft", 900},
    {"dxWrapDistRight", 902},
    {"dyWrapDistBottom", 903},
    {"dyWrapDistTop", 901},
    {"fBehindDocument", 954},
    {"fFilled", 443},
    {"fHorizRule", 948},
    {"fillColor", 385},
    {"fLayoutInCell", 944},
    {"fLine", 508},
    {"fLockAspectRatio", 120},
    {"fNoshadeHR", 947},
    {"fStandardHR", 946},
    {"pctHR", 915},
    {"pib", 260},
    {"posh", 911},
    {"posrelh", 912},
    {"posrelv", 914},
    {"posv", 913},
    {"pWrapPolygonVertices", 899},
    {"shapeType", 1},
}};

// "ko-KR" sorts before "kok-IN" here so that an ordinal search finds both.
constinit const std::array<TLocaleNameRec, LocaleNameCount> LocaleNameTable = {{
    {"af-ZA", 0x0436},
    {"am-ET", 0x045E},
    {"ar-AE", 0x3801},
    {"ar-BH", 0x3C01},
    {"ar-DZ", 0x1401},
    {"ar-EG", 0x0C01},
    {"ar-IQ", 0x0801},
    {"ar-JO", 0x2C01},
    {"ar-KW", 0x3401},
    {"ar-LB", 0x3001},
    {"ar-LY", 0x1001},
    {"ar-MA", 0x1801},
    {"ar-OM", 0x2001},
    {"ar-QA", 0x4001},
    {"ar-SA", 0x0401},
    {"ar-SY", 0x2801},
    {"ar-TN", 0x1C01},
    {"ar-YE", 0x2401},
    {"as-IN", 0x044D},
    {"az-AZ-Cyrl", 0x082C},
    {"az-AZ-Latn", 0x042C},
    {"be-BY", 0x0423},
    {"ber-DZ", 0x085F},
    {"bg-BG", 0x0402},
    {"bn-IN", 0x0445},
    {"bo-BT", 0x0851},
    {"bo-CN", 0x0451},
    {"ca-AD", 0x0403},
    {"cs-CZ", 0x0405},
    {"cy-GB", 0x0452},
    {"da-DK", 0x0406},
    {"de-AT", 0x0C07},
    {"de-CH", 0x0807},
    {"de-DE", 0x0407},
    {"de-LI", 0x1407},
    {"de-LU", 0x1007},
    {"div-MV", 0x0465},
    {"el-GR", 0x0408},
    {"en-AU", 0x0C09},
    {"en-BZ", 0x2809},
    {"en-CA", 0x1009},
    {"en-CB", 0x2409},
    {"en-GB", 0x0809},
    {"en-IE", 0x1809},
    {"en-IN", 0x4009},
    {"en-JA", 0x2009},
    {"en-MY", 0x4409},
    {"en-NZ", 0x1409},
    {"en-PH", 0x3409},
    {"en-SG", 0x4809},
    {"en-TT", 0x2C09},
    {"en-US", 0x0409},
    {"en-ZA", 0x1C09},
    {"en-ZW", 0x3009},
    {"es-AR", 0x2C0A},
    {"es-BO", 0x400A},
    {"es-CL", 0x340A},
    {"es-CO", 0x240A},
    {"es-CR", 0x140A},
    {"es-DO", 0x1C0A},
    {"es-EC", 0x300A},
    {"es-ES", 0x0C0A},
    {"es-ES-ts", 0x040A},
    {"es-GT", 0x100A},
    {"es-HN", 0x480A},
    {"es-MX", 0x080A},
    {"es-NI", 0x4C0A},
    {"es-PA", 0x180A},
    {"es-PE", 0x280A},
    {"es-PR", 0x500A},
    {"es-PY", 0x3C0A},
    {"es-SV", 0x440A},
    {"es-UR", 0x380A},
    {"es-US", 0x540A},
    {"es-VE", 0x200A},
    {"et-EE", 0x0425},
    {"eu-ES", 0x042D},
    {"fa-IR", 0x0429},
    {"fi-FI", 0x040B},
    {"fil-PH", 0x0464},
    {"fo-FO", 0x0438},
    {"fr-BE", 0x080C},
    {"fr-CA", 0x0C0C},
    {"fr-CH", 0x100C},
    {"fr-FR", 0x040C},
    {"fr-LU", 0x140C},
    {"fr-MC", 0x180C},
    {"fy-NL", 0x0462},
    {"ga-IE", 0x083C},
    {"gl-ES", 0x0456},
    {"gu-IN", 0x0447},
    {"ha-NG-Latn", 0x0468},
    {"he-IL", 0x040D},
    {"hi-IN", 0x0439},
    {"hr-BA", 0x101A},
    {"hr-HR", 0x041A},
    {"hu-HU", 0x040E},
    {"hy-AM", 0x042B},
    {"id-ID", 0x0421},
    {"ii-CN", 0x0478},
    {"is-IS", 0x040F},
    {"it-CH", 0x0810},
    {"it-IT", 0x0410},
    {"iu-CA-Cans", 0x045D},
    {"ja-JP", 0x0411},
    {"ka-GE", 0x0437},
    {"kk-KZ", 0x043F},
    {"km-KH", 0x0453},
    {"kn-IN", 0x044B},
    {"ko-KR", 0x0412},
    {"kok-IN", 0x0457},
    {"ky-KG", 0x0440},
    {"la-Latn", 0x0476},
    {"lo-LA", 0x0454},
    {"lt-LT", 0x0427},
    {"lv-LV", 0x0426},
    {"mi-NZ", 0x0481},
    {"mk-MK", 0x042F},
    {"ml-IN", 0x044C},
    {"mn-MN", 0x0850},
    {"mr-IN", 0x044E},
    {"ms-BN", 0x083E},
    {"ms-MY", 0x043E},
    {"mt-MT", 0x043A},
    {"nb-NO", 0x0414},
    {"ne-NP", 0x0461},
    {"nl-BE", 0x0813},
    {"nl-NL", 0x0413},
    {"nn-NO", 0x0814},
    {"or-IN", 0x0448},
    {"pa-IN", 0x0446},
    {"pl-PL", 0x0415},
    {"ps-AF", 0x0463},
    {"pt-BR", 0x0416},
    {"pt-PT", 0x0816},
    {"quz-BO", 0x046B},
    {"quz-EC", 0x086B},
    {"quz-PE", 0x0C6B},
    {"ro-RO", 0x0418},
    {"ru-RU", 0x0419},
    {"sa-IN", 0x044F},
    {"se-SE", 0x043B},
    {"si-LK", 0x045B},
    {"sk-SK", 0x041B},
    {"sl-SI", 0x0424},
    {"sq-AL", 0x041C},
    {"sr-SP-Cyrl", 0x0C1A},
    {"sr-SP-Latn", 0x081A},
    {"sv-FI", 0x081D},
    {"sv-SE", 0x041D},
    {"sw-KE", 0x0441},
    {"syr-SY", 0x045A},
    {"ta-IN", 0x0449},
    {"te-IN", 0x044A},
    {"tg-TJ-Cyrl", 0x0428},
    {"th-TH", 0x041E},
    {"tk-TM", 0x0442},
    {"tn-ZA", 0x0432},
    {"tr-IN", 0x0820},
    {"tr-TR", 0x041F},
    {"tt-RU", 0x0444},
    {"ug-CN", 0x0480},
    {"uk-UA", 0x0422},
    {"ur-PK", 0x0420},
    {"uz-UZ-Cyrl", 0x0843},
    {"uz-UZ-Latn", 0x0443},
    {"vi-VN", 0x042A},
    {"xh-ZA", 0x0434},
    {"yo-NG", 0x046A},
    {"zh-CN", 0x0804},
    {"zh-HK", 0x0C04},
    {"zh-MO", 0x1404},
    {"zh-SG", 0x1004},
    {"zh-TW", 0x0404},
    {"zu-ZA", 0x0435},
}};

// Sorted by the second letter, then the first, to match the key in LocaleNameToId: "id" and "sd"
// come before "be" because d precedes e. Sorting it alphabetically would break that search.
constinit const std::array<TLanguageCodeRec, LanguageCodeCount> LanguageCodeTable = {{
    {"ca", 3},
    {"da", 6},
    {"fa", 41},
    {"ja", 17},
    {"ka", 55},
    {"la", 118},
    {"sa", 79},
    {"ta", 73},
    {"id", 33},
    {"sd", 89},
    {"be", 35},
    {"de", 7},
    {"he", 13},
    {"ne", 97},
    {"te", 74},
    {"af", 54},
    {"bg", 2},
    {"sh", 26},
    {"th", 30},
    {"zh", 4},
    {"fi", 11},
    {"hi", 57},
    {"vi", 42},
    {"kk", 63},
    {"mk", 47},
    {"sk", 27},
    {"uk", 34},
    {"el", 8},
    {"gl", 86},
    {"ml", 76},
    {"nl", 19},
    {"pl", 21},
    {"sl", 36},
    {"bn", 69},
    {"en", 9},
    {"kn", 75},
    {"mn", 80},
    {"fo", 56},
    {"ko", 18},
    {"no", 20},
    {"ro", 24},
    {"sq", 28},
    {"ar", 1},
    {"fr", 12},
    {"hr", 26},
    {"mr", 78},
    {"or", 72},
    {"tr", 31},
    {"ur", 32},
    {"as", 77},
    {"cs", 5},
    {"es", 10},
    {"is", 15},
    {"ks", 96},
    {"ms", 62},
    {"et", 37},
    {"it", 16},
    {"lt", 39},
    {"pt", 22},
    {"tt", 68},
    {"eu", 45},
    {"gu", 71},
    {"hu", 14},
    {"ru", 25},
    {"lv", 38},
    {"sv", 29},
    {"sw", 65},
    {"hy", 43},
    {"ky", 64},
    {"az", 44},
    {"uz", 67},
}};

// Numbers outside the table give "?", the same as unnamed ones, so a caller can't tell the two
// apart. The view points to a string literal and stays valid.
std::string_view WordFieldTypeName(int fieldType)
{
    if (fieldType < 0 || fieldType >= WordFieldTypeCount)
        return "?";
    return WordFieldTypeItems[fieldType];
}

int FindWordFieldType(std::string_view name) { return Lists().FieldTypes.Find(name); }
// The converted string is a temporary that lives until the search has returned. That is long
// enough, because the result is a number and keeps no view of the text.
int FindWordFieldType(std::u16string_view name) { return FindWordFieldType(ToUtf8(name)); }

int FindLocalizedFormatSwitch(std::string_view name) { return Lists().FormatSwitches.Find(name); }
int FindLocalizedFormatSwitch(std::u16string_view name) { return FindLocalizedFormatSwitch(ToUtf8(name)); }

int FindBuiltInStyleName(std::string_view name) { return Lists().StyleNames.Find(name); }
int FindBuiltInStyleName(std::u16string_view name) { return FindBuiltInStyleName(ToUtf8(name)); }
int FindBuiltInStyleAltName(std::string_view name) { return Lists().StyleAltNames.Find(name); }
int FindBuiltInStyleAltName(std::u16string_view name) { return FindBuiltInStyleAltName(ToUtf8(name)); }

// Uses the same case-blind comparison for the search and the final check, so "FILLCOLOR" finds
// 385. An unknown name gives -1.
int ShapePropertyByName(std::string_view name)
{
    auto it = std::lower_bound(
        ShapePropertyTable.begin(), ShapePropertyTable.end(), name,
        [](const TShapePropertyRec& r, std::string_view n) { return CompareNoCase(r.Name, n) < 0; });
    if (it != ShapePropertyTable.end() && CompareNoCase(it->Name, name) == 0)
        return it->Id;
    return -1;
}

int ShapePropertyByName(std::u16string_view name) { return ShapePropertyByName(ToUtf8(name)); }

// Goes through the table from the start, as it is ordered by name and not by id. An unknown id
// gives an empty view.
std::string_view ShapePropertyName(int id)
{
    for (const auto& r : ShapePropertyTable)
        if (r.Id == id)
            return r.Name;
    return {};
}

// The ids are those of ShapePropertyTable: for example the left and right wrap distances (900,
// 902) default to 114305, while top and bottom (901, 903) default to 0. Ids without a case here,
// such as 260 for "pib", give ShapePropertyUndefined.
int32_t ShapePropertyDefault(int id)
{
    switch (id) {
    case 120: case 901: case 903: case 911: case 913: case 916: case 954:
        return 0;
    case 385:
        return 0xFFFFFF;
    case 900: case 902:
        return 114305;
    case 912: case 914:
        return 2;
    case 944:
        return 1;
    default:
        return ShapePropertyUndefined;
    }
}

// Tries a decimal number, then the exact locale name, then the two-letter language alone; 0 means
// that nothing matched.
int LocaleNameToId(std::string_view name)
{
    if (name.empty())
        return 0;
    if (name[0] >= '0' && name[0] <= '9') {
        // Only a whole, 16-bit decimal number is an identifier.
        unsigned value = 0;
        // from_chars stops at the first character that is not a digit, so the end check is what
        // rejects "1033x". "65536" parses but fails the range check.
        auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
        if (ec != std::errc() || end != name.data() + name.size() || value > 0xFFFF)
            return 0;
        return int(value);
    }
    // At least two characters must precede the dash, so "de" and "x-DE" both give 0. This also
    // guarantees that name[0] and name[1] exist further down.
    size_t dash = name.find('-');
    if (dash == std::string_view::npos || dash < 2)
        return 0;
    // An ordinal, case-sensitive search, which needs the table in plain byte order.
    auto it = std::lower_bound(LocaleNameTable.begin(), LocaleNameTable.end(), name,
                               [](const TLocaleNameRec& r, std::string_view n) { return std::string_view(r.Name) < n; });
    if (it != LocaleNameTable.end() && it->Name == name)
        return it->Id;
    // The language table holds two-letter codes only, so a longer one such as "kok" with an
    // unknown region ends here.
    if (dash != 2)
        return 0;
    // Unknown region: the language alone.
    auto key = [](char first, char second) { return unsigned((unsigned char)second) << 8 | (unsigned char)first; };
    // The second letter goes in the high byte: "de" becomes 0x6564.
    unsigned want = key(name[0], name[1]);
    auto code = std::lower_bound(LanguageCodeTable.begin(), LanguageCodeTable.end(), want,
                                 [&](const TLanguageCodeRec& r, unsigned w) { return key(r.Code[0], r.Code[1]) < w; });
    // Adding 0x400 selects the default sublanguage in a Windows language identifier. "de-XX" finds
    // primary language 7 and gives 0x0407, the same as "de-DE".
    if (code != LanguageCodeTable.end() && key(code->Code[0], code->Code[1]) == want)
        return code->Primary + 0x400;
    return 0;
}

int LocaleNameToId(std::u16string_view name) { return LocaleNameToId(ToUtf8(name)); }

// An id without a name comes back as decimal digits, which LocaleNameToId reads again if it fits
// in 16 bits: 1280 gives "1280" and then 1280.
std::string LocaleIdToName(int id)
{
    for (const auto& r : LocaleNameTable)
        if (r.Id == id)
            return r.Name;
    return std::to_string(id);
}

// The low ten bits hold the primary language, so every French locale falls in group 2: 0x080C &
// 0x3FF is 12. Group 1 takes 1033 (en-US) alone; en-GB, 0x0809, gets 0 like the rest.
int LanguageGroup(int languageId)
{
    if ((languageId & 0x3FF) == 12)
        return 2;
    if (languageId == 1033)
        return 1;
    return 0;
}

// Builds the lists ahead of time, so that the first search doesn't bear the cost. Calling it is
// optional and repeating it does nothing more.
void InitNameTables() { Lists(); }
