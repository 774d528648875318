#include "foundation/Constants.h"

#include <stdexcept>

std::string_view TConstStrings::operator[](size_t index) const
{
    if (index >= FCount)
        throw std::out_of_range("string table index");
    return FItems[index];
}

TWritableStrings::~TWritableStrings() = default;

std::string_view TWritableStrings::operator[](size_t index) const
{
    if (index >= FCount)
        throw std::out_of_range("string table index");
    if (FReplaced && FReplaced[index])
        return FTexts[index];
    return FDefaults[index];
}

std::string_view TWritableStrings::Default(size_t index) const
{
    if (index >= FCount)
        throw std::out_of_range("string table index");
    return FDefaults[index];
}

void TWritableStrings::Replace(size_t index, std::string text)
{
    if (index >= FCount)
        throw std::out_of_range("string table index");
    if (!FTexts) {
        FTexts = std::make_unique<std::string[]>(FCount);
        FReplaced = std::make_unique<bool[]>(FCount); // value-initialised: all false
    }
    FTexts[index] = std::move(text);
    FReplaced[index] = true;
}

void TWritableStrings::Release()
{
    FTexts.reset();
    FReplaced.reset();
}

constinit const std::array<TColorNameRec, ColorNameCount> ColorNameTable = {{
    {0x000000, "Black"},
    {0x000080, "Maroon"},
    {0x00008B, "Dark Red"},
    {0x0000FF, "Red"},
    {0x0045FF, "Orange Red"},
    {0x006400, "Dark Green"},
    {0x008000, "Green"},
    {0x008080, "Olive"},
    {0x008CFF, "Dark Orange"},
    {0x00A5FF, "Orange"},
    {0x00D7FF, "Gold"},
    {0x00FC7C, "Lawn Green"},
    {0x00FF00, "Lime"},
    {0x00FF7F, "Chartreuse"},
    {0x00FFFF, "Yellow"},
    {0x0B86B8, "Dark Golden Rod"},
    {0x13458B, "Saddle Brown"},
    {0x1E69D2, "Chocolate"},
    {0x20A5DA, "Golden Rod"},
    {0x2222B2, "Fire Brick"},
    {0x228B22, "Forest Green"},
    {0x238E6B, "Olive Drab"},
    {0x2A2AA5, "Brown"},
    {0x2D52A0, "Sienna"},
    {0x2F6B55, "Dark Olive Green"},
    {0x2FFFAD, "Green Yellow"},
    {0x32CD32, "Lime Green"},
    {0x32CD9A, "Yellow Green"},
    {0x3C14DC, "Crimson"},
    {0x3F85CD, "Peru"},
    {0x4763FF, "Tomato"},
    {0x4F4F2F, "Dark Slate Gray"},
    {0x507FFF, "Coral"},
    {0x578B2E, "Sea Green"},
    {0x5C5CCD, "Indian Red"},
    {0x60A4F4, "Sandy Brown"},
    {0x696969, "Dim Gray"},
    {0x6BB7BD, "Dark Khaki"},
    {0x701919, "Midnight Blue"},
    {0x71B33C, "Medium Sea Green"},
    {0x7280FA, "Salmon"},
    {0x7A96E9, "Dark Salmon"},
    {0x7AA0FF, "Light Salmon"},
    {0x7FFF00, "Spring Green"},
    {0x800000, "Navy"},
    {0x800080, "Purple"},
    {0x808000, "Teal"},
    {0x808080, "Gray"},
    {0x8080F0, "Light Coral"},
    {0x82004B, "Indigo"},
    {0x8515C7, "Medium Violet Red"},
    {0x87B8DE, "Burly Wood"},
    {0x8B0000, "Dark Blue"},
    {0x8B008B, "Dark Magenta"},
    {0x8B3D48, "Dark Slate Blue"},
    {0x8B8B00, "Dark Cyan"},
    {0x8CB4D2, "Tan"},
    {0x8CE6F0, "Khaki"},
    {0x8F8FBC, "Rosy Brown"},
    {0x8FBC8F, "Dark Sea Green"},
    {0x908070, "Slate Gray"},
    {0x90EE90, "Light Green"},
    {0x9314FF, "Deep Pink"},
    {0x9370DB, "Pale Violet Red"},
    {0x98FB98, "Pale Green"},
    {0x993366, "Rebecca Purple"},
    {0x998877, "Light Slate Gray"},
    {0x9AFA00, "Medium Spring Green"},
    {0xA09E5F, "Cadet Blue"},
    {0xA9A9A9, "Dark Gray"},
    {0xAAB220, "Light Sea Green"},
    {0xAACD66, "Medium Aqua Marine"},
    {0xAAE8EE, "Pale Golden Rod"},
    {0xADDEFF, "Navajo White"},
    {0xB3DEF5, "Wheat"},
    {0xB469FF, "Hot Pink"},
    {0xB48246, "Steel Blue"},
    {0xB5E4FF, "Moccasin"},
    {0xB9DAFF, "Peach Puff"},
    {0xC0C0C0, "Silver"},
    {0xC1B6FF, "Light Pink"},
    {0xC4E4FF, "Bisque"},
    {0xCBC0FF, "Pink"},
    {0xCC3299, "Dark Orchid"},
    {0xCCD148, "Medium Turquoise"},
    {0xCD0000, "Medium Blue"},
    {0xCD5A6A, "Slate Blue"},
    {0xCDEBFF, "Blanched Almond"},
    {0xCDFAFF, "Lemon Chiffon"},
    {0xD0E040, "Turquoise"},
    {0xD1CE00, "Dark Turquoise"},
    {0xD2FAFA, "Light Golden Rod Yellow"},
    {0xD30094, "Dark Violet"},
    {0xD355BA, "Medium Orchid"},
    {0xD3D3D3, "Light Gray"},
    {0xD4FF7F, "Aquamarine"},
    {0xD5EFFF, "Papaya Whip"},
    {0xD670DA, "Orchid"},
    {0xD7EBFA, "Antique White"},
    {0xD8BFD8, "Thistle"},
    {0xDB7093, "Medium Purple"},
    {0xDCDCDC, "Gainsboro"},
    {0xDCF5F5, "Beige"},
    {0xDCF8FF, "Cornsilk"},
    {0xDDA0DD, "Plum"},
    {0xDEC4B0, "Light Steel Blue"},
    {0xE0FFFF, "Light Yellow"},
    {0xE16941, "Royal Blue"},
    {0xE1E4FF, "Misty Rose"},
    {0xE22B8A, "Blue Violet"},
    {0xE6D8AD, "Light Blue"},
    {0xE6E0B0, "Powder Blue"},
    {0xE6F0FA, "Linen"},
    {0xE6F5FD, "Old Lace"},
    {0xEBCE87, "Sky Blue"},
    {0xED9564, "Cornflower Blue"},
    {0xEE687B, "Medium Slate Blue"},
    {0xEE82EE, "Violet"},
    {0xEEEEAF, "Pale Turquoise"},
    {0xEEF5FF, "Sea Shell"},
    {0xF0FAFF, "Floral White"},
    {0xF0FFF0, "Honey Dew"},
    {0xF0FFFF, "Ivory"},
    {0xF5F0FF, "Lavender Blush"},
    {0xF5F5F5, "White Smoke"},
    {0xFACE87, "Light Sky Blue"},
    {0xFAE6E6, "Lavender"},
    {0xFAFAFF, "Snow"},
    {0xFAFFF5, "Mint Cream"},
    {0xFF0000, "Blue"},
    {0xFF00FF, "Magenta"},
    {0xFF901E, "Dodger Blue"},
    {0xFFBF00, "Deep Sky Blue"},
    {0xFFF8F0, "Alice Blue"},
    {0xFFF8F8, "Ghost White"},
    {0xFFFF00, "Aqua"},
    {0xFFFFE0, "Light Cyan"},
    {0xFFFFF0, "Azure"},
    {0xFFFFFF, "White"},
}};

constinit const std::array<TPaperSizeRec, PaperSizeCount + 1> PaperSizeTable = {{
    {12240, 15840, 1, "US Letter, ^8 1/2^ x ^11^ in"},
    {12240, 20160, 5, "US Legal, ^8 1/2^ x ^14^ in"},
    {24480, 31680, 0, "C sheet, ^17^ x ^22^ in"},
    {15840, 24480, 3, "Tabloid, ^11^ x ^17^ in"},
    {7920, 12240, 6, "Statement, ^5 1/2^ x ^8 1/2^ in"},
    {10440, 15120, 7, "Executive, ^7 1/4^ x ^10 1/2^ in"},
    {12240, 18720, 14, "Folio, ^8 1/2^ x ^13^ inch"},
    {12189, 15591, 15, "Quarto, ^215^ x ^275^ mm"},
    {16838, 23811, 8, "A3 sheet, ^297^ x ^420^ mm"},
    {11905, 16838, 9, "A4 sheet, ^210^ x ^297^ mm"},
    {8391, 11905, 11, "A5 sheet, ^148^ x ^210^ mm"},
    {14173, 20069, 12, "B4 sheet, ^250^ x ^354^ mm"},
    {10318, 14570, 13, "B5 (JIS) sheet, ^182^ x ^257^ mm"},
    {5580, 12780, 19, "#9 Envelope, ^3 7/8^ x ^8 7/8^ in"},
    {5940, 13680, 20, "#10 Envelope, ^4 1/8^ x ^9 1/2^ in"},
    {6480, 14940, 21, "#11 Envelope, ^4 1/2^ x ^10 3/8^ in"},
    {6840, 15840, 22, "#12 Envelope, ^4 3/4^ x ^11^ in"},
    {7200, 16560, 23, "#14 Envelope, ^5^ x ^11 1/2^ in"},
    {5220, 9360, 38, "6 3/4 Envelope, ^3 5/8^ x ^6 1/2^ in"},
    {5580, 10800, 37, "Monarch Envelope, ^3 7/8^ x ^7 1/2^ in"},
    {18369, 25965, 29, "C3 Envelope, ^324^ x ^458^ mm"},
    {12983, 18369, 30, "C4 Envelope, ^229^ x ^324^ mm"},
    {9184, 12983, 28, "C5 Envelope, ^162^ x ^229^ mm"},
    {6463, 9184, 31, "C6 Envelope, ^114^ x ^162^ mm"},
    {6463, 12983, 32, "C65 Envelope, ^114^ x ^229^ mm"},
    {14173, 20013, 33, "B4 Envelope, ^250^ x ^353^ mm"},
    {9978, 14173, 34, "B5 Envelope, ^176^ x ^250^ mm"},
    {7087, 9978, 35, "B6 Envelope, ^125^ x ^176^ mm"},
    {12472, 17575, 0, "E4 Envelope, ^220^ x ^310^ mm"},
    {8787, 12472, 0, "E5 Envelope, ^155^ x ^220^ mm"},
    {6236, 8787, 0, "E6 Envelope, ^110^ x ^155^ mm"},
    {6236, 12472, 27, "E65 (or DL) Envelope, ^110^ x ^220^ mm"},
    {8787, 12643, 0, "M5 Envelope, ^155^ x ^223^ mm"},
    {6350, 12643, 0, "M65 Envelope, ^112^ x ^223^ mm"},
    {6236, 13039, 36, "Italian Envelope, ^110^ x ^230^ mm"},
    {-1, -1, 0, "custom"},
}};

namespace {
constexpr const char* BuiltInStyleItems[] = {
    "Normal", // 0
    "Heading 1", // 1
    "Heading 2", // 2
    "Heading 3", // 3
    "Heading 4", // 4
    "Heading 5", // 5
    "Heading 6", // 6
    "Heading 7", // 7
    "Heading 8", // 8
    "Heading 9", // 9
    "Index 1", // 10
    "Index 2", // 11
    "Index 3", // 12
    "Index 4", // 13
    "Index 5", // 14
    "Index 6", // 15
    "Index 7", // 16
    "Index 8", // 17
    "Index 9", // 18
    "TOC 1", // 19
    "TOC 2", // 20
    "TOC 3", // 21
    "TOC 4", // 22
    "TOC 5", // 23
    "TOC 6", // 24
    "TOC 7", // 25
    "TOC 8", // 26
    "TOC 9", // 27
    "Normal Indent", // 28
    "Footnote Text", // 29
    "Annotation Text", // 30
    "Header", // 31
    "Footer", // 32
    "Index Heading", // 33
    "Caption", // 34
    "Table of Figures", // 35
    "Envelope Address", // 36
    "Envelope Return", // 37
    "Footnote Reference", // 38
    "Annotation Reference", // 39
    "Line Number", // 40
    "Page Number", // 41
    "Endnote Reference", // 42
    "Endnote Text", // 43
    "Table of Authorities", // 44
    "Macro Text", // 45
    "TOA Heading", // 46
    "List", // 47
    "List 2", // 48
    "List 3", // 49
    "List 4", // 50
    "List 5", // 51
    "List Bullet", // 52
    "List Bullet 2", // 53
    "List Bullet 3", // 54
    "List Bullet 4", // 55
    "List Bullet 5", // 56
    "List Number", // 57
    "List Number 2", // 58
    "List Number 3", // 59
    "List Number 4", // 60
    "List Number 5", // 61
    "Title", // 62
    "Closing", // 63
    "Signature", // 64
    "Default Paragraph Font", // 65
    "Body Text", // 66
    "Body Text Indent", // 67
    "List Continue", // 68
    "List Continue 2", // 69
    "List Continue 3", // 70
    "List Continue 4", // 71
    "List Continue 5", // 72
    "Message Header", // 73
    "Subtitle", // 74
    "Salutation", // 75
    "Date", // 76
    "Body Text First Indent", // 77
    "Body Text First Indent 2", // 78
    "Note Heading", // 79
    "Body Text 2", // 80
    "Body Text 3", // 81
    "Body Text Indent 2", // 82
    "Body Text Indent 3", // 83
    "Block Text", // 84
    "Hyperlink", // 85
    "Followed Hyperlink", // 86
    "Strong", // 87
    "Emphasis", // 88
    "Document Map", // 89
    "Plain Text", // 90
    "TOC Title", // 91
};
static_assert(std::size(BuiltInStyleItems) == BuiltInStyleCount);

constexpr const char* UnderlineItems[] = {
    "not underline", "single underline", "word underline", "double underline",
    "dotted underline", "thick underline", "dash underline", "dash-dot underline",
    "dash-dot-dot underline", "wave underline", "thick dotted underline", "thick dash underline",
    "thick dash-dot underline", "thick dash-dot-dot underline", "heavy wave underline",
    "long dash underline", "double wave underline", "thick long dash underline",
};

constexpr const char* TabStopItems[] = {"%s", "%s centered", "%s right", "%s decimal", "%s bar"};

constexpr const char* UnicodeBlockCaptionItems[] = {"Select foot&note:", "Select end&note:"};

constexpr const char* OperationAndFieldTypeItems[] = {
    "operation", // 0
    "change page settings", // 1
    "save selection to file", // 2
    "save picture to file", // 3
    "shrink page count", // 4
    "format paragraph", // 5
    "format tabs", // 6
    "apply style", // 7
    "format document styles", // 8
    "font format", // 9
    "format brush", // 10
    "highlight", // 11
    "font color", // 12
    "paste", // 13
    "paste all formatting", // 14
    "text input", // 15
    "insert symbol", // 16
    "insert picture", // 17
    "insert file", // 18
    "insert function", // 19
    "delete text", // 20
    "Drag & Drop", // 21
    "replace text", // 22
    "Find/Replace", // 23
    "join paragraphs", // 24
    "split paragraphs", // 25
    "sort paragraphs", // 26
    "update style", // 27
    "convert between keyboard layouts", // 28
    "upper case", // 29
    "lower case", // 30
    "invert case", // 31
    "change case (sentence)", // 32
    "change case (heading)", // 33
    "calculate expression", // 34
    "format picture", // 35
    "apply document template", // 36
    "spellcheck", // 37
    "change language", // 38
    "change default language", // 39
    "AutoCorrect", // 40
    "format sections", // 41
    "format bookmarks", // 42
    "format hyperlinks", // 43
    "deactivate hyperlinks", // 44
    "Table Of Contents", // 45
    "insert field", // 46
    "remove fields", // 47
    "update fields", // 48
    "change section break", // 49
    "Header and Footer", // 50
    "Same as Previous", // 51
    "Page Numbers", // 52
    "Envelope", // 53
    "Add to Clip Library", // 54
    "Insert Clip", // 55
    "Hyphenation", // 56
    "Lists", // 57
    "move paragraphs", // 58
    "footnotes/endnotes", // 59
    "thesaurus", // 60
    "format table", // 61
    "change document properties", // 62
    "index", // 63
    "lock/unlock selection", // 64
    "horizontal line", // 65
    "fast navigation", // 66
    "drop caps", // 67
    "", // field 0
    "", // field 1
    "", // field 2
    "", // field 3
    "", // field 4
    "", // field 5
    "", // field 6
    "", // field 7
    "", // field 8
    "", // field 9
    "Style Reference", // field 10
    "", // field 11
    "", // field 12
    "TOC", // field 13
    "", // field 14
    "Document Title", // field 15
    "Document Subject", // field 16
    "Document Author", // field 17
    "Document Keywords", // field 18
    "Document Comments", // field 19
    "Last Saved By", // field 20
    "Creation Date", // field 21
    "Last Save Date", // field 22
    "Print Date", // field 23
    "", // field 24
    "", // field 25
    "Page Count", // field 26
    "Word Count", // field 27
    "Character Count", // field 28
    "Document Filename", // field 29
    "", // field 30
    "Current Date", // field 31
    "Current Time", // field 32
    "Current Page Number", // field 33
    "", // field 34
    "", // field 35
    "", // field 36
    "Page Reference", // field 37
    "", // field 38
    "", // field 39
    "", // field 40
    "", // field 41
    "", // field 42
    "", // field 43
    "", // field 44
    "", // field 45
    "", // field 46
    "", // field 47
    "", // field 48
    "", // field 49
    "", // field 50
    "", // field 51
    "", // field 52
    "", // field 53
    "", // field 54
    "", // field 55
    "", // field 56
    "Symbol", // field 57
    "", // field 58
    "", // field 59
    "", // field 60
    "", // field 61
    "", // field 62
    "", // field 63
    "", // field 64
    "Number of Current Section", // field 65
    "Section Page Count", // field 66
    "", // field 67
    "", // field 68
    "Document File Size", // field 69
    "", // field 70
    "", // field 71
    "Note Reference", // field 72
    "", // field 73
    "", // field 74
    "", // field 75
    "", // field 76
    "", // field 77
    "", // field 78
    "", // field 79
    "", // field 80
    "", // field 81
    "", // field 82
    "", // field 83
    "", // field 84
    "", // field 85
    "", // field 86
    "", // field 87
    "Hyperlink", // field 88
    "", // field 89
    "List Element", // field 90
    "", // field 91
    "", // field 92
    "", // field 93
    "", // field 94
    "", // field 95
};
static_assert(std::size(OperationAndFieldTypeItems) == OperationNameCount + FieldTypeCount);

constexpr const char* SpecialCharacterItems[] = {
    "Long Dash", "Short Dash", "Nonbreaking Hyphen", "Optional Hyphen", "Nonbreaking Space",
    "Em Space", "En Space", "1/4 Em Space", "Copyright", "Registered", "Trademark", "Section",
    "Paragraph", "Dots", "Left Quote", "Right Quote", "Left Double Quote", "Right Double Quote",
    "Left French Quote", "Right French Quote", "Left German Quote", "Right German Quote",
};

constexpr const char* MakerWebAddressItems[] = {"", "", "", "", "", "", ""};

constexpr const char* ColorSchemeItems[] = {
    "Standard", "Deep Blue", "Mustard Mood", "Tomato Rhapsody", "Cucumber Paradise",
    "Titanic Silence", "Lilac Mist", "Boreal Wind", "Sleepwalker's Fantasy", "Arctic Kiss",
    "Desert Soul", "Shark Mouth", "Green Dream", "Coconut Nature", "Last Day of Pompeii",
    "Simply Pink", "Plum Aroma",
};
} // namespace

constinit const TConstStrings BuiltInStyleNames(BuiltInStyleItems);
constinit const TConstStrings UnderlineNames(UnderlineItems);
constinit const TConstStrings TabStopDescriptions(TabStopItems);
constinit const TConstStrings UnicodeBlockCaptions(UnicodeBlockCaptionItems);
constinit const TConstStrings OperationAndFieldTypeNames(OperationAndFieldTypeItems);
constinit const TConstStrings SpecialCharacterNames(SpecialCharacterItems);
constinit TWritableStrings MakerWebAddresses(MakerWebAddressItems);
constinit const TConstStrings ColorSchemeNames(ColorSchemeItems);

constinit const std::array<TUnicodeBlockRec, UnicodeBlockRecCount> UnicodeBlockTable = {{
    {0x007F0020, "Basic Latin"},
    {0x00FF0080, "Latin-1"},
    {0x017F0100, "Latin Extended-A"},
    {0x024F0180, "Latin Extended-B"},
    {0x02AF0250, "IPA Extensions"},
    {0x02FF02B0, "Spacing Modifier Letters"},
    {0x036F0300, "Combining Diacritical Marks"},
    {0x03FF0370, "Greek and Coptic"},
    {0x04FF0400, "Cyrillic"},
    {0x052F0500, "Cyrillic Supplementary"},
    {0x058F0530, "Armenian"},
    {0x05FF0590, "Hebrew"},
    {0x06FF0600, "Arabic"},
    {0x074F0700, "Syriac"},
    {0x077F0750, "Arabic Supplement"},
    {0x07BF0780, "Thaana"},
    {0x097F0900, "Devanagari"},
    {0x09FF0980, "Bengali"},
    {0x0A7F0A00, "Gurmukhi"},
    {0x0AFF0A80, "Gujarati"},
    {0x0B7F0B00, "Oriya"},
    {0x0BFF0B80, "Tamil"},
    {0x0C7F0C00, "Telugu"},
    {0x0CFF0C80, "Kannada"},
    {0x0D7F0D00, "Malayalam"},
    {0x0DFF0D80, "Sinhala"},
    {0x0E7F0E00, "Thai"},
    {0x0EFF0E80, "Lao"},
    {0x0FFF0F00, "Tibetan"},
    {0x109F1000, "Myanmar"},
    {0x10FF10A0, "Georgian"},
    {0x11FF1100, "Hangul Jamo"},
    {0x137F1200, "Ethiopic"},
    {0x139F1380, "Ethiopic Supplement"},
    {0x13FF13A0, "Cherokee"},
    {0x167F1400, "Unified Canadian Aboriginal Syllabics"},
    {0x169F1680, "Ogham"},
    {0x16FF16A0, "Runic"},
    {0x171F1700, "Tagalog"},
    {0x173F1720, "Hanunoo"},
    {0x175F1740, "Buhid"},
    {0x177F1760, "Tagbanwa"},
    {0x17FF1780, "Khmer"},
    {0x18AF1800, "Mongolian"},
    {0x194F1900, "Limbu"},
    {0x197F1950, "Tai Le"},
    {0x19DF1980, "New Tai Lue"},
    {0x19FF19E0, "Khmer Symbols"},
    {0x1A1F1A00, "Buginese"},
    {0x1D7F1D00, "Phonetic Extensions"},
    {0x1DBF1D80, "Phonetic Extensions Supplement"},
    {0x1DFF1DC0, "Combining Diacritical Marks Supplement"},
    {0x1EFF1E00, "Latin Extended Additional"},
    {0x1FFF1F00, "Greek Extended"},
    {0x206F2000, "General Punctuation"},
    {0x209F2070, "Superscripts and Subscripts"},
    {0x20CF20A0, "Currency Symbols"},
    {0x20FF20D0, "Combining Diacritical Marks for Symbols"},
    {0x214F2100, "Letterlike Symbols"},
    {0x218F2150, "Number Forms"},
    {0x21FF2190, "Arrows"},
    {0x22FF2200, "Mathematical Operators"},
    {0x23FF2300, "Miscellaneous Technical"},
    {0x243F2400, "Control Pictures"},
    {0x245F2440, "Optical Character Recognition"},
    {0x24FF2460, "Enclosed Alphanumerics"},
    {0x257F2500, "Box Drawing"},
    {0x259F2580, "Block Elements"},
    {0x25FF25A0, "Geometric Shapes"},
    {0x26FF2600, "Miscellaneous Symbols"},
    {0x27BF2700, "Dingbats"},
    {0x27EF27C0, "Miscellaneous Mathematical Symbols-A"},
    {0x27FF27F0, "Supplemental Arrows-A"},
    {0x28FF2800, "Braille Patterns"},
    {0x297F2900, "Supplemental Arrows-B"},
    {0x29FF2980, "Miscellaneous Mathematical Symbols-B"},
    {0x2AFF2A00, "Supplemental Mathematical Operators"},
    {0x2BFF2B00, "Miscellaneous Symbols and Arrows"},
    {0x2C5F2C00, "Glagolitic"},
    {0x2CFF2C80, "Coptic"},
    {0x2D2F2D00, "Georgian Supplement"},
    {0x2D7F2D30, "Tifinagh"},
    {0x2DDF2D80, "Ethiopic Extended"},
    {0x2E7F2E00, "Supplemental Punctuation"},
    {0x2EFF2E80, "CJK Radicals Supplement"},
    {0x2FDF2F00, "Kangxi Radicals"},
    {0x2FFF2FF0, "Ideographic Description Characters"},
    {0x303F3000, "CJK Symbols and Punctuation"},
    {0x309F3040, "Hiragana"},
    {0x30FF30A0, "Katakana"},
    {0x312F3100, "Bopomofo"},
    {0x318F3130, "Hangul Compatibility Jamo"},
    {0x319F3190, "Kanbun"},
    {0x31BF31A0, "Bopomofo Extended"},
    {0x31EF31C0, "CJK Strokes"},
    {0x31FF31F0, "Katakana Phonetic Extensions"},
    {0x32FF3200, "Enclosed CJK Letters and Months"},
    {0x33FF3300, "CJK Compatibility"},
    {0x4DBF3400, "CJK Unified Ideographs Extension A"},
    {0x4DFF4DC0, "Yijing Hexagram Symbols"},
    {0x9FFF4E00, "CJK Unified Ideographs"},
    {0xA48FA000, "Yi Syllables"},
    {0xA4CFA490, "Yi Radicals"},
    {0xA71FA700, "Modifier Tone Letters"},
    {0xA82FA800, "Syloti Nagri"},
    {0xD7AFAC00, "Hangul Syllables"},
    {0xDB7FD800, "High Surrogates"},
    {0xDBFFDB80, "High Private Use Surrogates"},
    {0xDFFFDC00, "Low Surrogates"},
    {0xF8FFE000, "Private Use Area"},
    {0xFAFFF900, "CJK Compatibility Ideographs"},
    {0xFB4FFB00, "Alphabetic Presentation Forms"},
    {0xFDFFFB50, "Arabic Presentation Forms-A"},
    {0xFE0FFE00, "Variation Selectors"},
    {0xFE1FFE10, "Vertical Forms"},
    {0xFE2FFE20, "Combining Half Marks"},
    {0xFE4FFE30, "CJK Compatibility Forms"},
    {0xFE6FFE50, "Small Form Variants"},
    {0xFEFFFE70, "Arabic Presentation Forms-B"},
    {0xFFEFFF00, "Halfwidth and Fullwidth Forms"},
}};

std::string_view OperationName(size_t index)
{
    if (index >= OperationNameCount)
        throw std::out_of_range("operation name index");
    return OperationAndFieldTypeNames[index];
}

std::string_view FieldTypeDisplayName(size_t fieldType)
{
    if (fieldType >= FieldTypeCount)
        return {};
    return OperationAndFieldTypeNames[OperationNameCount + fieldType];
}

constinit const std::array<TAutoCorrectLangOptionRec, 2> AutoCorrectLangOptionTable = {{
    {12, 3,
     {"Replace \"ae\" with \"æ\", \"oe\" with \"œ\"", "Separate thousands with spaces",
      "Accept unaccented UPPERCASE characters (EDITION)"}},
    {10, 2,
     {"Replace \"a\" and \"o\" in ordinals with \"ª\" and \"º\" (\"1o\" >> \"1º\")",
      "Replace ! and ? at the beginning of sentences with ¡ and ¿", ""}},
}};

namespace {
constexpr uint32_t InfoCode(uint32_t fieldType, uint32_t flags) { return fieldType | flags << 8; }
} // namespace

constinit const std::array<TInfoFieldRec, 25> InfoFieldTable = {{
    {InfoCode(15, 0), nullptr, "Document Title", "The document title as found in the \"File | Properties...\" dialog"},
    {InfoCode(16, 0), nullptr, "Document Subject", "The document subject as found in the \"File | Properties...\" dialog"},
    {InfoCode(19, 0), nullptr, "Document Comments", "The comments found in the \"File | Properties...\" dialog"},
    {InfoCode(18, 0), nullptr, "Document Keywords", "The keywords found in the \"File | Properties...\" dialog"},
    {InfoCode(17, 0), nullptr, "Document Author", "The author's name as found in the \"File | Properties...\" dialog"},
    {InfoCode(20, 0), nullptr, "Last Saved By", "The name of the user who last saved the document"},
    {InfoCode(29, 0), nullptr, "Document Filename", "The document filename (not including path)"},
    {InfoCode(29, 0), "\\p", "Document Filename (including path)", "The document filename (including path)"},
    {InfoCode(69, InfoFieldNumber), nullptr, "Document File Size (in bytes)", "The document size in bytes"},
    {InfoCode(69, InfoFieldNumber), "\\k", "Document File Size (in kilobytes)", "The document size in kilobytes"},
    {InfoCode(21, InfoFieldDate), nullptr, "Creation Date",
     "The date and time when the document was first saved (\"Created\" item in the \"Tools | Word Count...\" dialog)"},
    {InfoCode(22, InfoFieldDate), nullptr, "Last Save Date",
     "The date and time when the document was last saved (\"Modified\" item in the \"Tools | Word Count...\" dialog)"},
    {InfoCode(23, InfoFieldDate), nullptr, "Print Date",
     "The date and time when the document was last printed (\"Last printed\" item in the \"Tools | Word Count...\" dialog)"},
    {InfoCode(31, InfoFieldDate), nullptr, "Current Date", "The system current date"},
    {InfoCode(32, InfoFieldTime), nullptr, "Current Time", "The system current time"},
    {InfoCode(26, InfoFieldNumber), nullptr, "Page Count",
     "The document total number of pages (as found in the \"Tools | Word Count...\" dialog)"},
    {InfoCode(27, InfoFieldNumber), nullptr, "Word Count",
     "The document total number of words (as found in the \"Tools | Word Count...\" dialog)"},
    {InfoCode(28, InfoFieldNumber), nullptr, "Character Count",
     "The document total number of characters (as found in the \"Tools | Word Count...\" dialog)"},
    {InfoCode(33, InfoFieldNumber), nullptr, "Current Page Number", "The number of the corresponding page"},
    {InfoCode(65, InfoFieldNumber), nullptr, "Number of Current Section", "The number of the corresponding section"},
    {InfoCode(66, InfoFieldNumber), nullptr, "Section Page Count", "The total number of pages in the current section"},
    {InfoCode(37, InfoFieldNoCase | InfoFieldNumber | InfoFieldBookmark), nullptr, "Page Reference",
     "Number of the page containing the bookmark specified below"},
    {InfoCode(10, InfoFieldStyle | InfoFieldDirection), nullptr, "Style Reference (without numbering)",
     "Contents of the closest paragraph with style as specified below (without its automatic number, if any)"},
    {InfoCode(10, InfoFieldStyle | InfoFieldDirection), "\\n", "Style Reference (numbering only)",
     "Number of the closest paragraph with style as specified below (without its trailing periods, if any)"},
    {InfoCode(72, InfoFieldNoCase), nullptr, "Note Reference", "Number of a footnote or endnote"},
}};

std::string_view InfoFieldName(const TInfoFieldRec& rec)
{
    if (rec.DisplayName)
        return rec.DisplayName;
    return FieldTypeDisplayName(rec.FieldType());
}
