// The vocabulary of WordprocessingML packages shared by the DOCX reader and
// writer: names, code tables, colours, on/off values and unit conversions.
#include <algorithm>
#include <cstring>

#include "document/Formats.h"
#include "formats/markup/DOCX.h"
#include "formats/markup/XML.h"
#include "formats/markup/XMLStream.h"
#include "platform/HexDigits.h"
#include "platform/Unicode.h"

namespace {

// Kept in ascending byte order, capitals before lowercase, because Search halves this table:
// "pStyle" stands before "pageBreakBefore" since 'S' sorts below 'a'. A name out of order could no
// longer be found. A name's position plus one is its index, so inserting one shifts the index of
// each later name. The list must also fill DocxElementCount, as a missing entry would be a null
// pointer that Compare dereferences.
const char* const ElementNames[DocxElementCount] = {
    "autoHyphenation", "b", "bookmarkEnd", "bookmarkStart", "br", "caps", "col", "color",
    "cols", "contextualSpacing", "defaultTabStop", "doNotHyphenateCaps", "docDefaults", "drawing", "dstrike", "emboss",
    "endnotePr", "endnoteRef", "endnoteReference", "evenAndOddHeaders", "fldChar", "fldSimple", "footerReference", "footnotePr",
    "footnoteRef", "footnoteReference", "framePr", "headerReference", "highlight", "hyperlink", "hyphenationZone", "i",
    "imprint", "ind", "instrText", "isLgl", "jc", "keepLines", "keepNext", "kern",
    "kerning", "lang", "lnNumType", "lvl", "lvlJc", "lvlPicBulletId", "lvlRestart", "lvlText",
    "mirrorMargins", "noBreakHyphen", "noEndnote", "noProof", "numFmt", "numPr", "numRestart", "numStart",
    "numStyleLink", "object", "outline", "outlineLvl", "p", "pBdr", "pPr", "pStyle",
    "pageBreakBefore", "pgMar", "pgNum", "pgNumType", "pgSz", "pict", "pos", "position",
    "ptab", "r", "rFonts", "rPr", "rStyle", "sectPr", "shadow", "shd",
    "smallCaps", "softHyphen", "spacing", "start", "strike", "style", "suff", "suppressAutoHyphens",
    "suppressLineNumbers", "sym", "sz", "t", "tab", "tabs", "tbl", "tc",
    "titlePg", "tr", "trPr", "type", "u", "vertAlign", "w", "widowControl",
    "zoom",
};

// Follows the same rules as ElementNames: byte order, 1-based indices and exactly as many names as
// DocxValueCount.
const char* const ValueNames[DocxValueCount] = {
    "bar", "begin", "beneathText", "bestFit", "both", "bullet", "cardinalText", "center",
    "character", "chicago", "clear", "column", "continuous", "decimal", "decimalZero", "default",
    "docEnd", "dot", "eachPage", "eachSect", "end", "even", "evenPage", "first",
    "fullPage", "heavy", "hyphen", "left", "lowerLetter", "lowerRoman", "middleDot", "none",
    "nothing", "numbering", "oddPage", "ordinal", "ordinalText", "page", "pageBottom", "paragraph",
    "right", "sectEnd", "separate", "space", "subscript", "superscript", "textFit", "textWrapping",
    "underscore", "upperLetter", "upperRoman",
};

// Orders by code unit and returns -1, 0 or 1 for a before, equal to or after b. Being a template,
// it lets the char tables be matched against UTF-8 or UTF-16 text without converting either.
template <class Ch>
int Compare(const char* a, std::basic_string_view<Ch> b)
{
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i) {
        // Going through uint8_t keeps a table character from being sign-extended where char is
        // signed.
        const uint32_t x = uint8_t(a[i]);
        const uint32_t y = uint32_t(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // One string has run out here, so the longer one sorts later: "tab" against "tabs" gives -1.
    if (a[i]) return 1;
    return i < b.size() ? -1 : 0;
}

// Binary search that returns the position plus one, which leaves 0 free to mean not found. "bar",
// at position 0 of ValueNames, therefore yields 1.
template <class Ch>
int Search(const char* const* table, int count, std::basic_string_view<Ch> name)
{
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = Compare(table[mid], name);
        if (c == 0) return mid + 1;
        if (c < 0) lo = mid + 1;
        else hi = mid - 1;
    }
    return 0;
}

template <class Ch>
bool Same(const char* a, std::basic_string_view<Ch> b)
{
    return Compare(a, b) == 0;
}

struct TNamedCode {
    const char* Name;
    int32_t Code;
};

// Codes hold red in the low byte and blue in the high one, so "blue" is 0xFF0000. These tables of
// pairs are scanned from the front and need no sorting.
const TNamedCode Highlights[] = {
    {"black", 0x000000}, {"blue", 0xFF0000}, {"cyan", 0xFFFF00}, {"darkBlue", 0x800000},
    {"darkCyan", 0x808000}, {"darkGray", 0x808080}, {"darkGreen", 0x008000}, {"darkMagenta", 0x800080},
    {"darkRed", 0x000080}, {"green", 0x00FF00}, {"lightGray", 0xC0C0C0}, {"magenta", 0xFF00FF},
    {"none", ColorAuto}, {"red", 0x0000FF}, {"white", 0xFFFFFF}, {"yellow", 0x00FFFF},
    {"darkYellow", 0x008080},
};

// Kept apart from Highlights because the same word can mean another colour: "green" is 0x008000
// here but 0x00FF00 there. Names must be lowercase, since the lookup folds only its input.
const TNamedCode VmlColors[] = {
    {"black", 0x000000}, {"silver", 0xC0C0C0}, {"gray", 0x808080}, {"white", 0xFFFFFF},
    {"maroon", 0x000080}, {"red", 0x0000FF}, {"purple", 0x800080}, {"fuchsia", 0xFF00FF},
    {"green", 0x008000}, {"lime", 0x00FF00}, {"olive", 0x008080}, {"yellow", 0x00FFFF},
    {"navy", 0x800000}, {"blue", 0xFF0000}, {"teal", 0x808000}, {"aqua", 0xFFFF00},
};

const TNamedCode Underlines[] = {
    {"dash", 7}, {"dashDotDotHeavy", 26}, {"dashDotHeavy", 25}, {"dashedHeavy", 23}, {"dashLong", 39},
    {"dashLongHeavy", 55}, {"dotDash", 9}, {"dotDotDash", 10}, {"dotted", 4}, {"dottedHeavy", 20},
    {"double", 3}, {"none", 0}, {"single", 1}, {"thick", 6}, {"wave", 11}, {"wavyDouble", 43},
    {"wavyHeavy", 27}, {"words", 2},
};

// "nil" and "none" share code 255. NameOf returns the first match, so 255 is written back as
// "nil"; swapping the two would change the output.
const TNamedCode Borders[] = {
    {"dashDotStroked", 23}, {"dashed", 7}, {"dashSmallGap", 22}, {"dotDash", 8}, {"dotDotDash", 9},
    {"dotted", 6}, {"double", 3}, {"doubleWave", 21}, {"inset", 27}, {"nil", 255}, {"none", 255},
    {"outset", 26}, {"single", 1}, {"thick", 2}, {"thickThinLargeGap", 18}, {"thickThinMediumGap", 15},
    {"thickThinSmallGap", 12}, {"thinThickLargeGap", 17}, {"thinThickMediumGap", 14},
    {"thinThickSmallGap", 11}, {"thinThickThinLargeGap", 19}, {"thinThickThinMediumGap", 16},
    {"thinThickThinSmallGap", 13}, {"threeDEmboss", 24}, {"threeDEngrave", 25}, {"triple", 10}, {"wave", 20},
};

const TNamedCode NumberFormats[] = {
    {"bullet", 23}, {"cardinalText", 6}, {"decimal", 0}, {"decimalZero", 22}, {"lowerLetter", 4},
    {"lowerRoman", 2}, {"none", 255}, {"ordinal", 5}, {"ordinalText", 7}, {"upperLetter", 3},
    {"upperRoman", 1},
};

// The caller picks the value for an unknown name, so it can be one that no table entry uses, such
// as -1 where 0 is a real code.
template <size_t N>
int32_t CodeOf(const TNamedCode (&table)[N], std::u16string_view name, int32_t absent)
{
    for (const TNamedCode& e : table)
        if (Same(e.Name, name)) return e.Code;
    return absent;
}

template <size_t N>
const char* NameOf(const TNamedCode (&table)[N], int32_t code)
{
    for (const TNamedCode& e : table)
        if (e.Code == code) return e.Name;
    return "";
}

// The match is case-sensitive, and other text, including "True" or an empty string, counts as off.
bool IsOnText(std::u16string_view v) { return v == u"on" || v == u"1" || v == u"true"; }

}

const char* const DocxSchemaBase = "http://schemas.openxmlformats.org";
const char* const DocxCorePropertiesType = "application/vnd.openxmlformats-package.core-properties+xml";
const char* const DocxExtendedPropertiesType =
    "application/vnd.openxmlformats-officedocument.extended-properties+xml";
const char* const DocxSvgBlipExtUri = "{96DAC541-7B7A-43D3-8B79-37D633B846F1}";

// Nothing is inserted between base and suffix, so the suffix must bring its own leading slash.
std::string DocxSchemaUri(std::string_view suffix) { return std::string(DocxSchemaBase) + std::string(suffix); }

std::string DocxContentType(std::string_view kind)
{
    return "application/vnd.openxmlformats-officedocument.wordprocessingml." + std::string(kind) + "+xml";
}

std::string DocxRelationshipUri(std::string_view suffix)
{
    return DocxSchemaUri("/officeDocument/2006/relationships") + std::string(suffix);
}

// Compares the literal prefix "w:" and does not resolve namespaces, so an element bound to another
// prefix gives 0. For "w:b" the search sees "b", the second entry, and returns 2.
int FindDocxElement(std::string_view nodeName)
{
    if (nodeName.size() <= 2 || nodeName[0] != 'w' || nodeName[1] != ':') return 0;
    return Search(ElementNames, DocxElementCount, nodeName.substr(2));
}

int FindDocxValue(std::string_view text) { return text.empty() ? 0 : Search(ValueNames, DocxValueCount, text); }

int FindDocxValue(std::u16string_view text) { return text.empty() ? 0 : Search(ValueNames, DocxValueCount, text); }

// Inverse of FindDocxElement, though the name comes back without "w:". Index 0, the not-found
// result, and indices past the end give an empty string rather than reading outside the table.
const char* DocxElementName(int index) { return index >= 1 && index <= DocxElementCount ? ElementNames[index - 1] : ""; }

const char* DocxValueName(int index) { return index >= 1 && index <= DocxValueCount ? ValueNames[index - 1] : ""; }

const std::u16string_view* DocxAttr(const TXML* node, std::string_view name) { return node->AttrValue(name); }

// Accepts an optional sign followed by decimal digits and nothing else, so "12.5", " 3" and "-"
// fail. On failure out is left as it was, which lets callers preload a default.
bool ParseDocxInt(std::u16string_view text, int32_t& out)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    if (i == text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < u'0' || c > u'9') return false;
        // Capping at one above INT32_MAX on each digit keeps the 64-bit product from overflowing
        // however long the text is, while the loop still checks the remaining characters.
        v = std::min<int64_t>(v * 10 + (c - u'0'), int64_t(INT32_MAX) + 1);
    }
    if (negative) v = -v;
    // Out-of-range numbers saturate instead of failing: "99999999999" gives 2147483647. The lower
    // bound is INT32_MIN + 1, so INT32_MIN itself is never produced.
    out = int32_t(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX));
    return true;
}

bool DocxIntAttr(const TXML* node, std::string_view name, int32_t& out)
{
    const std::u16string_view* v = node->AttrValue(name);
    return v && ParseDocxInt(*v, out);
}

int32_t DocxIntAttrOr(const TXML* node, std::string_view name, int32_t def)
{
    int32_t v = def;
    return DocxIntAttr(node, name, v) ? v : def;
}

// A missing attribute and an empty one both come back as an empty string; callers that must tell
// them apart need AttrValue.
std::string ReadDocxVal(const TXML* node)
{
    const std::u16string_view* v = node->AttrValue("w:val");
    return v ? zrv::platform::Utf16ToUtf8(*v) : std::string();
}

std::u16string ReadDocxValW(const TXML* node)
{
    const std::u16string_view* v = node->AttrValue("w:val");
    return v ? std::u16string(*v) : std::u16string();
}

// The element's presence alone means on, so a missing w:val counts as on and only a value IsOnText
// rejects gives 0. Inside a style, on is returned as 129 instead of 1, so callers should not
// compare the result with 1.
int32_t ReadDocxOnOff(const TXML* node, bool inStyle)
{
    const std::u16string_view* v = node->AttrValue("w:val");
    if (v && !IsOnText(*v)) return 0;
    return inStyle ? 129 : 1;
}

// Unlike ReadDocxOnOff, absence here is not on: the function returns false and leaves out
// untouched.
bool ReadOnOffAttr(const TXML* node, std::string_view name, int32_t& out)
{
    const std::u16string_view* v = node->AttrValue(name);
    if (!v) return false;
    out = IsOnText(*v) ? 1 : 0;
    return true;
}

bool ReadWOnOffAttr(const TXML* node, std::string_view name, int32_t& out)
{
    return ReadOnOffAttr(node, "w:" + std::string(name), out);
}

// Turns RRGGBB hex text into the red-low layout used by the colour tables. "FF8000" splits into r
// 255, g 128, b 0 and becomes 0x0080FF. Empty text, "auto", a non-hex character or more than eight
// digits give ColorAuto.
int32_t ParseDocxColor(std::u16string_view text)
{
    if (text.empty() || text == u"auto" || text.size() > 8) return ColorAuto;
    uint32_t v = 0;
    for (char16_t c : text) {
        const int d = HexDigitValue(c);
        if (d < 0) return ColorAuto;
        v = v << 4 | uint32_t(d);
    }
    // With eight digits the top byte is dropped here, so only the last six decide the colour.
    const uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
    return int32_t(r + g * 256 + b * 65536);
}

// Reverses ParseDocxColor by swapping red and blue back: 0x0080FF is written as "ff8000". A value
// with bits set above the low 24 is no plain colour and becomes "auto".
std::string FormatDocxColor(int32_t color)
{
    if (color == ColorAuto || (uint32_t(color) & 0xFF000000u) != 0) return "auto";
    const uint32_t c = uint32_t(color);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%.6x", unsigned((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF)));
    return buf;
}

int32_t HighlightNameToColor(std::u16string_view name) { return CodeOf(Highlights, name, ColorAuto); }

// Finds exact matches only, with no nearest colour, and returns null when the colour has no
// highlight name.
const char* DocxHighlightName(int32_t color)
{
    // Without this test ColorAuto would match the "none" entry and return its name instead of
    // null.
    if (color == ColorAuto) return nullptr;
    for (const TNamedCode& e : Highlights)
        if (e.Code == color) return e.Name;
    return nullptr;
}

// Ignores ASCII case, so "Red" matches "red". An unknown name gives PropUndefined, not ColorAuto,
// so callers can tell it from a colour.
int32_t VmlColorNameToColor(std::u16string_view name)
{
    for (const TNamedCode& e : VmlColors) {
        const size_t n = std::strlen(e.Name);
        if (n != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i) {
            char16_t c = name[i];
            if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
            same = c == char16_t(e.Name[i]);
        }
        if (same) return e.Code;
    }
    return PropUndefined;
}

// A "solid" pattern takes its colour from w:color; other patterns, or none, use w:fill. False
// means that attribute is missing and color is unchanged, while "auto" still returns true with
// ColorAuto.
bool ReadDocxShading(const TXML* node, int32_t& color)
{
    const std::u16string_view* val = node->AttrValue("w:val");
    const std::u16string_view* v = node->AttrValue(val && *val == u"solid" ? "w:color" : "w:fill");
    if (!v) return false;
    color = ParseDocxColor(*v);
    return true;
}

// An unknown name gives -1, which stays distinct from 0, the code of "none". The border and number
// format lookups use -1 in the same way, and the reverse lookups return an empty string for an
// unknown code.
int32_t DocxUnderlineCode(std::u16string_view name) { return CodeOf(Underlines, name, -1); }
const char* DocxUnderlineName(int32_t code) { return NameOf(Underlines, code); }
int32_t DocxBorderCode(std::u16string_view name) { return CodeOf(Borders, name, -1); }
const char* DocxBorderName(int32_t code) { return NameOf(Borders, code); }
int32_t DocxNumberFormatCode(std::u16string_view name) { return CodeOf(NumberFormats, name, -1); }
const char* DocxNumberFormatName(int32_t code) { return NameOf(NumberFormats, code); }

// The order matters because DocxCnfPositionType stores indices into this array: its first entry,
// for firstRow, is 5, the place of "firstRow" here. "wholeTable" has no entry there. Reordering
// one array means updating the other.
const char* const DocxCondTypes[DocxCondTypeCount] = {
    "band1Horz", "band1Vert", "band2Horz", "band2Vert", "firstCol", "firstRow", "lastCol",
    "lastRow", "neCell", "nwCell", "seCell", "swCell", "wholeTable",
};
// firstRow, lastRow, firstCol, lastCol, band1Vert, band2Vert, band1Horz, band2Horz, nwCell, neCell, swCell, seCell.
const int8_t DocxCnfPositionType[12] = {5, 7, 4, 6, 1, 3, 0, 2, 9, 8, 11, 10};

const char* const DocxWrapElements[6] = {
    "", "wp:wrapTopAndBottom", "wp:wrapSquare", "wp:wrapNone", "wp:wrapTight", "wp:wrapThrough",
};
const char* const DocxWrapTextNames[4] = {"bothSides", "left", "right", "largest"};
const char* const DocxPosHNames[6] = {"", "left", "center", "right", "inside", "outside"};
const char* const DocxPosVNames[6] = {"", "top", "center", "bottom", "inside", "outside"};
const char* const DocxRelHNames[8] = {
    "margin", "page", "column", "character", "leftMargin", "rightMargin", "insideMargin", "outsideMargin",
};
const char* const DocxRelVNames[8] = {
    "margin", "page", "paragraph", "line", "topMargin", "bottomMargin", "insideMargin", "outsideMargin",
};
const char* const DocxDropCapNames[3] = {"none", "drop", "margin"};

// Returns 0 for an unknown name, which is also the index of the first entry, so the first entry
// acts as the default: an unknown name in DocxRelHNames reads as "margin". Empty placeholder
// entries are skipped.
int DocxNameIndex(const char* const* names, int count, std::u16string_view name)
{
    for (int i = 0; i < count; ++i)
        if (names[i][0] && Same(names[i], name)) return i;
    return 0;
}

// Gives the displayed extent as a percentage of the size in twips. An inch is 914400 EMU or 1440
// twips, and the factor 100 is folded into 9144: 914400 EMU against 2880 twips gives 50. A size or
// extent of zero or less gives 100, which also avoids dividing by zero.
int32_t DocxPictureScale(int64_t extentEmu, int32_t sizeTwips)
{
    if (sizeTwips <= 0 || extentEmu <= 0) return 100;
    // Multiplying first in 64 bits keeps the precision that an early integer division would lose;
    // the final division truncates.
    const int64_t scale = extentEmu * 1440 / (int64_t(sizeTwips) * 9144);
    return int32_t(std::clamp<int64_t>(scale, 1, 1000));
}

void WriteWVal(TXmlStream& x, std::string_view name, int32_t value) { x.Start(name).Attr("w:val", value).End(); }

void WriteWVal(TXmlStream& x, std::string_view name, std::string_view value)
{
    x.Start(name).Attr("w:val", value).End();
}

void WriteWVal(TXmlStream& x, std::string_view name, std::u16string_view value)
{
    x.Start(name).Attr("w:val", value).End();
}

// Mirrors ReadDocxOnOff: on is the bare element, because a missing w:val reads as on, while off
// has to be spelled out as "0". Leaving the element out altogether is up to the caller.
void WriteWOnOff(TXmlStream& x, std::string_view name, bool on)
{
    x.Start(name);
    if (!on) x.Attr("w:val", "0");
    x.End();
}
