#pragma once
// The DOCX unit: what the reader and the writer of WordprocessingML packages
// share. Parts, content types and relationship types; the element and value
// tables the reader dispatches on; the tables that map WordprocessingML names
// onto the model's codes; units, colours and on/off values. The reader itself
// is ReadDocx (DOCXReader*.cpp), installed in the opening frame.
#include <cstdint>
#include <string>
#include <string_view>

class TDocLoader;
class TXML;

// ---- package ----

// "http://schemas.openxmlformats.org" + suffix.
std::string DocxSchemaUri(std::string_view suffix);
// "application/vnd.openxmlformats-officedocument.wordprocessingml.<kind>+xml".
std::string DocxContentType(std::string_view kind);
// The relationship-type base + suffix ("/styles", "/image" ...).
std::string DocxRelationshipUri(std::string_view suffix);
extern const char* const DocxSchemaBase;
extern const char* const DocxCorePropertiesType;     // content type of docProps/core.xml
extern const char* const DocxExtendedPropertiesType; // content type of docProps/app.xml
// The SVG extension of a drawing's blip.
extern const char* const DocxSvgBlipExtUri;

// ---- element and value tables ----

// Index of a "w:" element in the element table (1-based, byte order); 0 for
// any other name.
enum TDocxElement : int {
    dxUnknown = 0,
    dx_autoHyphenation = 1, dx_b, dx_bookmarkEnd, dx_bookmarkStart, dx_br, dx_caps,
    dx_col, dx_color, dx_cols, dx_contextualSpacing, dx_defaultTabStop, dx_doNotHyphenateCaps,
    dx_docDefaults, dx_drawing, dx_dstrike, dx_emboss, dx_endnotePr, dx_endnoteRef,
    dx_endnoteReference, dx_evenAndOddHeaders, dx_fldChar, dx_fldSimple, dx_footerReference, dx_footnotePr,
    dx_footnoteRef, dx_footnoteReference, dx_framePr, dx_headerReference, dx_highlight, dx_hyperlink,
    dx_hyphenationZone, dx_i, dx_imprint, dx_ind, dx_instrText, dx_isLgl,
    dx_jc, dx_keepLines, dx_keepNext, dx_kern, dx_kerning, dx_lang,
    dx_lnNumType, dx_lvl, dx_lvlJc, dx_lvlPicBulletId, dx_lvlRestart, dx_lvlText,
    dx_mirrorMargins, dx_noBreakHyphen, dx_noEndnote, dx_noProof, dx_numFmt, dx_numPr,
    dx_numRestart, dx_numStart, dx_numStyleLink, dx_object, dx_outline, dx_outlineLvl,
    dx_p, dx_pBdr, dx_pPr, dx_pStyle, dx_pageBreakBefore, dx_pgMar,
    dx_pgNum, dx_pgNumType, dx_pgSz, dx_pict, dx_pos, dx_position,
    dx_ptab, dx_r, dx_rFonts, dx_rPr, dx_rStyle, dx_sectPr,
    dx_shadow, dx_shd, dx_smallCaps, dx_softHyphen, dx_spacing, dx_start,
    dx_strike, dx_style, dx_suff, dx_suppressAutoHyphens, dx_suppressLineNumbers, dx_sym,
    dx_sz, dx_t, dx_tab, dx_tabs, dx_tbl, dx_tc,
    dx_titlePg, dx_tr, dx_trPr, dx_type, dx_u, dx_vertAlign,
    dx_w, dx_widowControl, dx_zoom,
    DocxElementCount = dx_zoom
};
// Index of an attribute value in the value table; 0 when absent or empty.
enum TDocxValue : int {
    dvUnknown = 0,
    dv_bar = 1, dv_begin, dv_beneathText, dv_bestFit, dv_both, dv_bullet,
    dv_cardinalText, dv_center, dv_character, dv_chicago, dv_clear, dv_column,
    dv_continuous, dv_decimal, dv_decimalZero, dv_default, dv_docEnd, dv_dot,
    dv_eachPage, dv_eachSect, dv_end, dv_even, dv_evenPage, dv_first,
    dv_fullPage, dv_heavy, dv_hyphen, dv_left, dv_lowerLetter, dv_lowerRoman,
    dv_middleDot, dv_none, dv_nothing, dv_numbering, dv_oddPage, dv_ordinal,
    dv_ordinalText, dv_page, dv_pageBottom, dv_paragraph, dv_right, dv_sectEnd,
    dv_separate, dv_space, dv_subscript, dv_superscript, dv_textFit, dv_textWrapping,
    dv_underscore, dv_upperLetter, dv_upperRoman,
    DocxValueCount = dv_upperRoman
};
int FindDocxElement(std::string_view nodeName);
int FindDocxValue(std::string_view text);
int FindDocxValue(std::u16string_view text);
const char* DocxElementName(int index); // without "w:"; "" for 0 or out of range
const char* DocxValueName(int index);

// ---- attribute access ----

// The attribute's value or nullptr; no copy.
const std::u16string_view* DocxAttr(const TXML* node, std::string_view name);
// The attribute's value, empty when it is missing.
inline std::u16string_view AttrOrEmpty(const TXML* node, std::string_view name)
{
    const std::u16string_view* v = DocxAttr(node, name);
    return v ? *v : std::u16string_view();
}
// A whole decimal number (optional sign); false for anything else.
bool ParseDocxInt(std::u16string_view text, int32_t& out);
// The attribute as a number; false when absent or not a number.
bool DocxIntAttr(const TXML* node, std::string_view name, int32_t& out);
int32_t DocxIntAttrOr(const TXML* node, std::string_view name, int32_t def);
// w:val as 8-bit (UTF-8) or UTF-16 text; empty when absent.
std::string ReadDocxVal(const TXML* node);
std::u16string ReadDocxValW(const TXML* node);
// On/off element: 0, 1, or 129 for an on value inside a style definition.
int32_t ReadDocxOnOff(const TXML* node, bool inStyle);
// On/off attribute (plain name, or "w:" + name); false when absent, out unchanged.
bool ReadOnOffAttr(const TXML* node, std::string_view name, int32_t& out);
bool ReadWOnOffAttr(const TXML* node, std::string_view name, int32_t& out);

// ---- colours ----

// RRGGBB or "auto" to a model colour 0x00BBGGRR; automatic for "auto" or bad text.
int32_t ParseDocxColor(std::u16string_view text);
// "auto" or six lower-case hex digits RRGGBB.
std::string FormatDocxColor(int32_t color);
// The highlight table (exact names); automatic when absent.
int32_t HighlightNameToColor(std::u16string_view name);
// The highlight name of a colour of that table; nullptr for any other colour.
const char* DocxHighlightName(int32_t color);
// The VML colour names (any case); 0x80000000 when absent.
int32_t VmlColorNameToColor(std::u16string_view name);
// w:shd: w:color when w:val is "solid", else w:fill; false (colour unchanged) when absent.
bool ReadDocxShading(const TXML* node, int32_t& color);

// ---- code tables: a name to the model's code (-1 absent) and back ("" none) ----

int32_t DocxUnderlineCode(std::u16string_view name);
const char* DocxUnderlineName(int32_t code);
// Border types: the first name that matches; writing takes the first name of the number.
int32_t DocxBorderCode(std::u16string_view name);
const char* DocxBorderName(int32_t code);
int32_t DocxNumberFormatCode(std::u16string_view name);
const char* DocxNumberFormatName(int32_t code);

// Table-style condition types, index 0..12.
constexpr int DocxCondTypeCount = 13;
extern const char* const DocxCondTypes[DocxCondTypeCount];
// The condition type selected by position 1..12 of a w:cnfStyle value.
extern const int8_t DocxCnfPositionType[12];

// Drawing vocabulary: the index of a name in its table (0 when absent).
extern const char* const DocxWrapElements[6];   // index = wrap mode (1..5)
extern const char* const DocxWrapTextNames[4];  // bothSides, left, right, largest
extern const char* const DocxPosHNames[6];      // "", left .. outside
extern const char* const DocxPosVNames[6];      // "", top .. outside
extern const char* const DocxRelHNames[8];
extern const char* const DocxRelVNames[8];
extern const char* const DocxDropCapNames[3];
int DocxNameIndex(const char* const* names, int count, std::u16string_view name);

// ---- units ----

constexpr int32_t DocxEmuPerTwip = 635;
constexpr int32_t DocxEmuPerPoint = 12700;
// Border w:sz (eighths of a point) to twips, toward zero, and back.
inline int32_t DocxBorderSizeToTwips(int32_t eighths) { return int32_t(int64_t(eighths) * 20 / 8); }
inline int32_t DocxTwipsToBorderSize(int32_t twips) { return int32_t(int64_t(twips) * 8 / 20); }
// Percent of the picture's own size for an extent in EMU: 1..1000; 100 for a zero size.
int32_t DocxPictureScale(int64_t extentEmu, int32_t sizeTwips);

// ---- writing helpers ----

class TXmlStream;
// An element with only w:val.
void WriteWVal(TXmlStream& x, std::string_view name, int32_t value);
void WriteWVal(TXmlStream& x, std::string_view name, std::string_view value);
void WriteWVal(TXmlStream& x, std::string_view name, std::u16string_view value);
// An on/off element: empty when on, w:val "0" when off.
void WriteWOnOff(TXmlStream& x, std::string_view name, bool on);

// ---- the reader ----

// Reads the package the loader opened into its document; false when it
// holds no main part with content.
bool ReadDocx(TDocLoader& loader);
// Installs ReadDocx in the opening frame.
void RegisterDocxReader();

// ---- the writer ----

class TDocSaver;
// Writes the saved range as a DOCX package into the saver's output; 0 on
// success, 2 when the package could not be made.
uint8_t WriteDocx(TDocSaver& saver);
// Installs WriteDocx in the saving frame.
void RegisterDocxWriter();
