// The OpenDocument reader's package step: parts extracted and parsed, the
// settings and the reading flow; the vocabulary, units, colours and the
// mapping of paragraph and text properties onto the model's formats.
#include "formats/markup/ODT.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "document/Borders.h"
#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/Styles.h"
#include "document/TabStops.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "foundation/NameTables.h"
#include "foundation/Utils.h"
#include "formats/markup/ODTReaderState.h"
#include "formats/markup/XML.h"
#include "formats/markup/Zip.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocLoader.h"
#include "formats/native/FontRefs.h"
#include "platform/HexDigits.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"

using namespace odf;

// ---- vocabulary and conversions ------------------------------------------------------

int FindOdfName(std::string_view name)
{
    // The search starts at entry 1, so the empty entry 0 cannot be a hit and 0 is free to mean
    // unknown. Binary search needs Names in byte order; an entry put in the wrong place can hide
    // itself and others. An empty name lands on the first real entry, differs from it and gives 0.
    const std::string_view* first = Names + 1;
    const std::string_view* last = Names + OdfNameCount;
    const std::string_view* at = std::lower_bound(first, last, name);
    return at != last && *at == name ? int(at - Names) : 0;
}

// Index 0, a negative index and one past the table give an empty view instead of a read outside
// Names.
std::string_view OdfName(int index) { return index > 0 && index < OdfNameCount ? Names[index] : std::string_view(); }

int ParseOdfLength(std::u16string_view text, double& value)
{
    // The text is cut where the first character that is no digit, minus or point stands. "-2.5cm"
    // gives -2.5 and ouCm. The rest must match a unit exactly, so "12 pt" with its space gives 12
    // and ouNone.
    size_t n = 0;
    while (n < text.size() && (text[n] == u'-' || text[n] == u'.' || (text[n] >= u'0' && text[n] <= u'9')))
        ++n;
    std::string number(text.begin(), text.begin() + std::ptrdiff_t(n));
    value = 0;
    if (!number.empty()) {
        char* end = nullptr;
        const double v = std::strtod(number.c_str(), &end);
        // strtod has to use up the whole prefix. For "1.2.3pt" it stops after "1.2", so the value
        // stays 0 while the unit is still reported as points.
        if (end == number.c_str() + number.size() && std::isfinite(v)) value = v;
    }
    const std::u16string_view unit = text.substr(n);
    if (unit == u"pt") return ouPoint;
    if (unit == u"in") return ouInch;
    if (unit == u"cm") return ouCm;
    if (unit == u"%") return ouPercent;
    return ouNone;
}

namespace {

// Nearest integer, halves to even, kept inside the 32-bit range.
int32_t RoundEven(double v)
{
    // With the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. Clamping before the cast
    // matters, since converting a double outside the range of int32_t is undefined.
    v = std::nearbyint(v);
    return int32_t(std::clamp(v, -2147483647.0, 2147483647.0));
}

}

int32_t OdfLengthToTwips(std::u16string_view text)
{
    double value = 0;
    const int unit = ParseOdfLength(text, value);
    // A bare number or a percentage has nothing to convert and is returned as it stands, rounded:
    // "120" gives 120 and "50%" gives 50. Callers that treat percentages differently call
    // ParseOdfLength themselves.
    if (unit == ouNone || unit == ouPercent) return RoundEven(value);
    // Hundredths of the unit; the bound keeps every product inside 64 bits and
    // the result inside 32.
    const int32_t n = std::clamp(RoundEven(value * 100), -29000000, 29000000);
    // A twip is a twentieth of a point and n counts hundredths. 12pt is 1200 / 5 = 240, 1in is 100
    // * 72 / 5 = 1440, and 2.54cm is 254 * 720 / 127 = 1440 as well.
    switch (unit) {
    case ouPoint: return MulDiv(n, 1, 5);
    case ouInch: return MulDiv(n, 72, 5);
    default: return MulDiv(n, 720, 127);
    }
}

int32_t ParseOdfColor(std::u16string_view text)
{
    if (text.empty()) return ColorAuto;
    // The first character is dropped without being looked at. Words fail on what remains:
    // "transparent" leaves ten characters, and "none" leaves "one", which is not hexadecimal.
    const std::u16string_view hex = text.substr(1);
    if (hex.empty() || hex.size() > 8) return ColorAuto;
    for (char16_t ch : hex)
        if (!IsHexDigit(ch)) return ColorAuto;
    const int32_t v = HexToInt(hex);
    if (v == UndefinedInt) return ColorAuto;
    // The model keeps red in the low byte, the reverse of the file's order. "#FF8000" has r 255, g
    // 128 and b 0, which gives 255 + 128 * 256 = 33023. Digits above the lowest six are masked
    // away.
    const int32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
    return r | g << 8 | b << 16;
}

int OdfNumFormatCode(std::u16string_view text)
{
    // ReadOdfNumberField uses the result as an index into a table of five names, so a new code
    // here needs an entry there.
    if (text.empty()) return 0;
    switch (text[0]) {
    case u'a': return 1;
    case u'A': return 2;
    case u'i': return 3;
    case u'I': return 4;
    default: return 0;
    }
}

std::u16string_view OdfAttrRef(const TXML* node, std::string_view name)
{
    // A missing node, a missing attribute and an empty value all give an empty view; HasOdfAttr
    // tells the last two apart. The characters belong to the attribute storage, so a value that
    // must outlive it has to be copied, as OdfAttr does.
    if (!node || node == NullXmlNode) return {};
    const std::u16string_view* v = node->AttrValue(name);
    return v ? *v : std::u16string_view();
}

std::u16string OdfAttr(const TXML* node, std::string_view name) { return std::u16string(OdfAttrRef(node, name)); }

// Strict decimal reading: a plus sign, a blank, a lone minus or more than ten characters, sign
// included, gives def. Ten digits fit easily in the 64-bit sum, so the range is tested once at the
// end; "2147483648" gives def.
int32_t OdfInt(std::u16string_view text, int32_t def)
{
    if (text.empty() || text.size() > 10) return def;
    int64_t v = 0;
    const size_t sign = text[0] == u'-' ? 1 : 0;
    if (sign == text.size()) return def;
    for (size_t k = sign; k < text.size(); ++k) {
        if (text[k] < u'0' || text[k] > u'9') return def;
        v = v * 10 + (text[k] - u'0');
    }
    v = sign ? -v : v;
    return v < INT32_MIN || v > INT32_MAX ? def : int32_t(v);
}

bool HasOdfAttr(const TXML* node, std::string_view name)
{
    return node && node != NullXmlNode && node->AttrValue(name) != nullptr;
}

// ---- properties ------------------------------------------------------------------------

namespace {

// The family of a font face declared under that name, else the name itself.
std::u16string OdfFontFamily(std::u16string_view name, const TOdtReadContext& c)
{
    // The content part's declaration wins over one of the same name in the styles part. A lookup
    // without a match gives NullXmlNode, which can be asked again, so the chained calls need no
    // test in between.
    for (const TXML* root : {c.ContentRoot, c.StylesRoot}) {
        const TXML* face = root->FindChild("office:font-face-decls")->FindChildWithAttr("style:font-face", "style:name", name);
        if (face == NullXmlNode) continue;
        std::u16string family = OdfAttr(face, "svg:font-family");
        family.erase(std::remove(family.begin(), family.end(), u'\''), family.end());
        // Of a list of families the first is taken, after the quotes are gone: "'Liberation Sans',
        // Arial" gives Liberation Sans. A declaration with an empty family returns empty text, and
        // the caller then leaves the font alone.
        const std::u16string first = Trim(std::u16string_view(family).substr(0, family.find(u',')), TTrim::Spaces);
        return first.empty() ? family : first;
    }
    return std::u16string(name);
}

// For a solid line double wins over words, and words over bold, because the model has one style
// per underline. A value not listed here keeps the current style.
int32_t UnderlineStyle(int value, bool bold, bool doubled, bool words, int32_t current)
{
    switch (value) {
    case N("dash"): return bold ? ulThickDash : ulDash;
    case N("dot-dash"): return bold ? ulThickDashDot : ulDashDot;
    case N("dot-dot-dash"): return bold ? ulThickDashDotDot : ulDashDotDot;
    case N("dotted"): return bold ? ulThickDotted : ulDotted;
    case N("long-dash"): return bold ? ulThickLongDash : ulLongDash;
    case N("none"): return ulNone;
    case N("solid"): return doubled ? ulDouble : words ? ulWords : bold ? ulThick : ulSingle;
    case N("wave"): return doubled ? ulDoubleWave : bold ? ulHeavyWave : ulWave;
    default: return current;
    }
}

void ReadOdfTabStops(const TXML* tabs, TParFormat& par, TOdtReadContext& c)
{
    TTabTable table;
    for (int i = 0; i < tabs->Count(); ++i) {
        const TXML* stop = tabs->Child(i);
        if (FindOdfName(stop->Name) != N("style:tab-stop")) continue;
        const int32_t pos = OdfLengthToTwips(OdfAttr(stop, "style:position"));
        // Stops at or below zero, or at NoTabPosition and beyond, are dropped. Positions are kept
        // as the file gives them; MakeTabsAbsolute adds the left indent where that is needed.
        if (pos <= 0 || pos >= NoTabPosition) continue;
        const std::u16string type = OdfAttr(stop, "style:type");
        const int kind = type == u"center" ? tkCenter : type == u"right" ? tkRight : type == u"char" ? tkDecimal : tkLeft;
        const std::u16string leaderText = OdfAttr(stop, "style:leader-text");
        int leader = tlNone;
        if (!leaderText.empty())
            leader = leaderText[0] == u'.' ? tlDots : leaderText[0] == u'-' ? tlHyphens : leaderText[0] == u'_' ? tlUnderline : tlNone;
        AddTabStop(table, pos, kind, leader);
    }
    SortTabStops(table);
    (void)c;
    // The attribute is set even when no stop was usable, so an empty style:tab-stops element still
    // stores a table of its own.
    SetParAttr(par, ppTabs, TabManager().FindOrAdd(table));
}

// The shorthand first, the sides over it, whatever their order; the padding is the border's distance.
void ReadOdfParagraphBorders(const TXML* e, TParFormat& par)
{
    // The three arrays run in parallel, left, top, right, bottom. Index k has to mean the same
    // side in each of them.
    static const char* const Sides[4] = {"fo:border-left", "fo:border-top", "fo:border-right", "fo:border-bottom"};
    static const char* const Paddings[4] = {"fo:padding-left", "fo:padding-top", "fo:padding-right", "fo:padding-bottom"};
    static const int Slots[4] = {bdLeft, bdTop, bdRight, bdBottom};
    const std::u16string_view* all = e->AttrValue("fo:border");
    bool any = all != nullptr;
    for (const char* side : Sides) any = any || e->AttrValue(side) != nullptr;
    // Padding without a border sets nothing, since in the model it exists only as the distance of
    // a border.
    if (!any) return;
    TBorderSet set;
    InitBorderSet(set);
    const std::u16string_view* padding = e->AttrValue("fo:padding");
    for (int k = 0; k < 4; ++k) {
        TBorder& b = set.B[Slots[k]];
        if (all) ReadOdfBorder(*all, b);
        // Reading the side after the shorthand lets it override: with both fo:border and
        // fo:border-top present, three sides follow the shorthand and the top follows its own
        // value.
        if (const std::u16string_view* v = e->AttrValue(Sides[k])) ReadOdfBorder(*v, b);
        const std::u16string_view* own = e->AttrValue(Paddings[k]);
        if (own || padding) {
            // The side's own padding comes before the shorthand. The upper bound of 31680 twips is
            // 22 inches, the same limit the indents below use.
            b.Spacing = std::clamp(OdfLengthToTwips(own ? *own : *padding), 0, 31680);
            ClampBorderSpacing(b);
        }
    }
    SetParAttr(par, ppBorders, FindOrAddBorderSet(set));
}

}

// Adds one property element to formats the caller already holds. Attributes the element lacks
// leave the format as it was, so calls can be layered from the general to the particular. The
// element's name decides whether a background is paragraph shading or a highlight and whether
// borders are read.
void ReadOdfProperties(const TXML* e, TParFormat& par, TCharFormat& chr, TOdtReadContext& c)
{
    if (!e || e == NullXmlNode) return;
    const bool paragraphProps = e->Name == "style:paragraph-properties";
    // These values are collected before the loop because attributes arrive in file order: the
    // underline style and the language each need a companion that may come after them.
    const bool boldLine = OdfAttr(e, "style:text-underline-width") == u"bold";
    const bool doubleLine = OdfAttr(e, "style:text-underline-type") == u"double";
    const bool wordsLine = OdfAttr(e, "style:text-line-through-mode") == u"skip-white-space";
    const std::u16string country = OdfAttr(e, "fo:country");
    const bool hasCountry = HasOdfAttr(e, "fo:country");
    // A node owns a range of indexes in a shared attribute store, not a list of its own. A
    // negative FirstAttr ends the loop at once.
    for (int32_t a = e->FirstAttr; a >= 0 && a <= e->LastAttr && size_t(a) < e->Attrs->Names.size(); ++a) {
        const int name = FindOdfName(e->Attrs->Names[size_t(a)]);
        if (name == 0) continue;
        const std::u16string_view v = e->Attrs->Values[size_t(a)];
        // The value is looked up in the same vocabulary as the names, so keywords compare as
        // integers. A value outside the table gives 0 and takes the else side of the cases below.
        const int key = FindOdfName(zrv::platform::Utf16ToUtf8(v));
        switch (name) {
        case N("fo:font-size"): {
            double value = 0;
            const int unit = ParseOdfLength(v, value);
            // Sizes are kept in half-points, so 12pt is stored as 24. A percentage is stored
            // negative, 80% as -80, until WantOdfTextStyle knows the size it applies to. Other
            // units leave the size unchanged.
            if (unit == ouPoint) chr[cpSize] = std::clamp(RoundEven(value * 2), 1, 32767);
            else if (unit == ouPercent) chr[cpSize] = -std::clamp(int32_t(value), 0, 100000);
            break;
        }
        case N("fo:font-weight"): chr[cpBold] = key == N("normal") ? 0 : 1; break;
        case N("fo:font-style"): chr[cpItalic] = key == N("normal") ? 0 : 1; break;
        // Small capitals and all capitals exclude each other, as do shadow and outline further
        // down. Switching one on clears its partner, while switching one off leaves the partner
        // alone, so the later attribute wins.
        case N("fo:font-variant"):
            if (key == N("small-caps")) {
                chr[cpSmallCaps] = 1;
                chr[cpAllCaps] = 0;
            } else {
                chr[cpSmallCaps] = 0;
            }
            break;
        case N("fo:text-transform"):
            if (key == N("uppercase")) {
                chr[cpAllCaps] = 1;
                chr[cpSmallCaps] = 0;
            } else {
                chr[cpAllCaps] = 0;
            }
            break;
        case N("fo:text-shadow"):
            if (key == N("none")) {
                chr[cpShadow] = 0;
            } else {
                chr[cpShadow] = 1;
                chr[cpOutline] = 0;
            }
            break;
        case N("style:text-outline"):
            if (key == N("true")) {
                chr[cpOutline] = 1;
                chr[cpShadow] = 0;
            } else {
                chr[cpOutline] = 0;
            }
            break;
        case N("style:font-relief"):
            chr[cpEmboss] = key == N("embossed") ? 1 : 0;
            chr[cpEngrave] = key == N("engraved") ? 1 : 0;
            break;
        case N("style:text-line-through-style"):
            if (key == N("none")) {
                chr[cpStrike] = 0;
                chr[cpDoubleStrike] = 0;
            } else {
                chr[cpStrike] = 1;
            }
            break;
        case N("style:text-line-through-type"):
            chr[cpStrike] = key == N("double") || key == N("none") ? 0 : 1;
            chr[cpDoubleStrike] = key == N("double") ? 1 : 0;
            break;
        case N("style:text-underline-style"):
            chr[cpUnderline] = UnderlineStyle(key, boldLine, doubleLine, wordsLine, chr[cpUnderline]);
            break;
        case N("style:text-underline-color"): chr[cpUnderlineColor] = ParseOdfColor(v); break;
        case N("fo:color"): chr[cpColor] = ParseOdfColor(v); break;
        case N("style:use-window-font-color"):
            if (key == N("true")) chr[cpColor] = ColorAuto;
            break;
        case N("fo:background-color"):
            // A paragraph's background fills its whole box; text's only the text.
            if (paragraphProps) SetParAttr(par, ppShading, ParseOdfColor(v));
            else chr[cpHighlight] = ParseOdfColor(v);
            break;
        case N("style:text-position"):
            // Only the leading word counts: "super 58%" gives 1, and the size after it is not
            // kept.
            chr[cpVertScript] = v.starts_with(u"super") ? 1 : v.starts_with(u"sub") ? 2 : 0;
            break;
        case N("style:text-scale"): {
            double value = 0;
            ParseOdfLength(v, value);
            chr[cpScale] = std::clamp(RoundEven(value), 1, 600);
            break;
        }
        case N("fo:letter-spacing"): chr[cpSpacing] = key == N("normal") ? 0 : std::clamp(OdfLengthToTwips(v), -31680, 31680); break;
        case N("style:letter-kerning"): chr[cpKerning] = key == N("true") ? 20 : 0; break;
        case N("fo:language"):
            if (key == N("zxx")) {
                chr[cpLanguage] = 1024;
            } else if (hasCountry) {
                // A language needs its country to be looked up: "en" with "US" is asked for as
                // "en-US". Without fo:country, or when the id found is not above 1024, the
                // language already in chr stays.
                const int id = LocaleNameToId(std::u16string(v) + u"-" + country);
                if (id > 1024) chr[cpLanguage] = id;
            }
            break;
        case N("style:font-name"): {
            const std::u16string family = OdfFontFamily(v, c);
            // An undefined font is not passed on; the handle of the default format stands in for
            // it.
            if (!family.empty()) chr[cpFont] = FindRegFontHandle(family, chr[cpFont] == PropUndefined ? ::DefaultCharFormat[cpFont] : chr[cpFont]);
            break;
        }
        case N("fo:margin-left"): SetParAttr(par, ppLeftIndent, std::clamp(OdfLengthToTwips(v), -31680, 31680)); break;
        case N("fo:margin-right"): SetParAttr(par, ppRightIndent, std::clamp(OdfLengthToTwips(v), -31680, 31680)); break;
        case N("fo:text-indent"): SetParAttr(par, ppFirstIndent, std::clamp(OdfLengthToTwips(v), -31680, 31680)); break;
        case N("fo:margin-top"): SetParAttr(par, ppSpaceBefore, std::clamp(OdfLengthToTwips(v), 0, 31680)); break;
        case N("fo:margin-bottom"): SetParAttr(par, ppSpaceAfter, std::clamp(OdfLengthToTwips(v), 0, 31680)); break;
        case N("fo:line-height"): {
            double value = 0;
            if (ParseOdfLength(v, value) == ouPercent) {
                // Single spacing is 240, so 150% gives 360 with the multiple flag on. With the
                // flag off the sign carries the kind: a fixed height is negative, 14pt giving
                // -280, and the minimum height of the next case is positive.
                SetParAttr(par, ppLineSpacing, MulDiv(240, std::clamp(RoundEven(value), 0, 10000), 100));
                SetParAttr(par, ppLineMultiple, 1);
            } else {
                SetParAttr(par, ppLineSpacing, -std::clamp(OdfLengthToTwips(v), 0, 31680));
                SetParAttr(par, ppLineMultiple, 0);
            }
            break;
        }
        case N("style:line-height-at-least"):
            SetParAttr(par, ppLineSpacing, std::clamp(OdfLengthToTwips(v), 0, 31680));
            SetParAttr(par, ppLineMultiple, 0);
            break;
        case N("style:line-spacing"):
            // The value is extra space on top of a line of 240, so 2pt gives 40 + 240 = 280. The
            // lower bound of -240 keeps the sum from going below zero.
            SetParAttr(par, ppLineSpacing, std::clamp(OdfLengthToTwips(v), -240, 31680) + 240);
            SetParAttr(par, ppLineMultiple, 0);
            break;
        case N("fo:text-align"):
            SetParAttr(par, ppAlign,
                       key == N("center")                     ? paCenter
                       : key == N("end") || key == N("right") ? paRight
                       : key == N("justify")                  ? paJustify
                                                              : paLeft);
            break;
        case N("fo:keep-with-next"): SetParAttr(par, ppKeepNext, key == N("always") ? 1 : 0); break;
        case N("fo:keep-together"): SetParAttr(par, ppKeepTogether, key == N("always") ? 1 : 0); break;
        case N("fo:break-before"): SetParAttr(par, ppPageBreakBefore, key == N("page") ? 1 : 0); break;
        case N("fo:widows"):
        // The model has a single switch for both attributes, so the one that stands later in the
        // element decides.
        case N("fo:orphans"): SetParAttr(par, ppWidowControl, OdfInt(v, 0) != 0 ? 1 : 0); break;
        // The sense is reversed: the file says whether to hyphenate, the model whether not to.
        case N("fo:hyphenate"): SetParAttr(par, ppNoHyphen, key == N("true") ? 0 : 1); break;
        // This one reaches past par and chr: the default tab distance belongs to the whole
        // document, so the last style read with this attribute sets it.
        case N("style:tab-stop-distance"): c.Doc.SetDefaultTab(OdfLengthToTwips(v)); break;
        default: break;
        }
    }
    const TXML* tabs = e->FindChild("style:tab-stops");
    if (tabs != NullXmlNode) ReadOdfTabStops(tabs, par, c);
    if (paragraphProps) ReadOdfParagraphBorders(e, par);
}

void MakeTabsAbsolute(TParFormat& format, const TOdtReadContext& c)
{
    // The shift is added to the stored positions, so a format must pass through here once; a
    // second call would shift its stops again.
    if (!c.TabsRelative || IsParAttrUndefined(format, ppTabs) || IsParAttrUndefined(format, ppLeftIndent)) return;
    const int32_t index = GetParAttr(format, ppTabs);
    const int32_t left = GetParAttr(format, ppLeftIndent);
    TTabManager& tabs = TabManager();
    if (index <= 0 || index >= tabs.Count() || left == 0) return;
    const TTabTable* source = tabs.Table(index);
    // The moved stops go into a new table and the old one stays as it is, because other formats
    // may hold the same index. With a left indent of 1440 a stop at 720 ends up at 2160.
    TTabTable moved;
    for (int i = 0; i < source->Count(); ++i) {
        int32_t pos;
        int kind, leader;
        DecodeTabStop(source->Stop(i), pos, kind, leader);
        pos = std::clamp(pos + left, MinTabPosition, NoTabPosition - 1);
        AddTabStop(moved, pos, kind, leader);
    }
    SortTabStops(moved);
    SetParAttr(format, ppTabs, tabs.FindOrAdd(moved));
}

// ---- package parts ---------------------------------------------------------------------

bool ExtractOdfPart(TOdtReadContext& c, std::u16string_view href, std::u16string& path)
{
    while (href.starts_with(u"./")) href.remove_prefix(2);
    // Only entries of the package itself are found, so a link to something outside gives false.
    // The path is filled in before the entry is known to exist and means nothing after a false
    // result.
    if (href.empty() || !c.L.ZipReader) return false;
    path = c.L.ZipFolder + std::u16string(href);
    if (c.L.ZipReader->IndexOf(path) < 0) return false;
    return ExtractZipEntry(c.L.ZipReader, path, u"");
}

int32_t LoadOdfPicture(TOdtReadContext& c, std::u16string_view href)
{
    std::u16string path;
    // Each failure on the way gives handle 0, which ReadOdfFrame takes as no picture: an absent
    // entry, an empty file, an unknown kind.
    if (!ExtractOdfPart(c, href, path)) return 0;
    TMemory bytes;
    if (!bytes.LoadFromFileOrEmpty(path) || bytes.Length() == 0) return 0;
    const uint8_t kind = DetectPictureKind(bytes.Data(), bytes.Length());
    if (kind == gkNone) return 0;
    // A picture that cannot be decoded costs the picture and not the document; without this the
    // exception would reach ReadOdt and fail the whole read.
    try {
        TShape* shape = CreatePictureShape(c.Doc, kind, bytes.Data(), bytes.Length());
        return shape ? shape->Handle : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

namespace {

// Missing and Damaged are kept apart because ReadOdt accepts a package without styles.xml but not
// one whose styles cannot be extracted.
enum class TPartResult { Missing, Read, Damaged };

// One part parsed into a tree kept in the loaded trees.
TPartResult ParseOdfPart(TOdtReadContext& c, std::u16string_view name, bool textAsNodes, TXML*& root)
{
    // The root is set before the first return, so the caller can search it whatever the result is.
    root = NullXmlNode;
    std::u16string path = c.L.ZipFolder + std::u16string(name);
    if (!c.L.ZipReader || c.L.ZipReader->IndexOf(path) < 0) return TPartResult::Missing;
    if (!ExtractZipEntry(c.L.ZipReader, path, u"")) return TPartResult::Damaged;
    TXmlParseModes modes;
    modes.Odf = true;
    // The body walker needs text as child nodes, to keep its place among spans and fields.
    // Settings and properties are read from the Text of the element itself and are parsed without
    // this.
    modes.TextAsNodes = textAsNodes;
    root = LoadXmlFile(path, c.XmlAttrs, c.Trees, modes);
    // Read means the part was extracted, not that it gave a tree. ReadOdt therefore tests the
    // content root on its own.
    return TPartResult::Read;
}

const TXML* ConfigItem(const TXML* entry, std::u16string_view name)
{
    return entry->FindChildWithAttr("config:config-item", "config:name", name);
}

int32_t ConfigInt(const TXML* entry, std::u16string_view name, int32_t def)
{
    const TXML* item = ConfigItem(entry, name);
    if (item == NullXmlNode) return def;
    const std::string text = zrv::platform::Utf16ToUtf8(item->Text);
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The whole text has to be a number: "100%" or empty text gives def. The clamp matters where
    // long is wider than 32 bits.
    if (text.empty() || *end != 0) return def;
    return int32_t(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

void ReadOdfSettings(TOdtReadContext& c, const TXML* root)
{
    // Without a settings part the lookups run through NullXmlNode and the defaults hold: zoom 100
    // and tabs relative to the indent. Of several views the first entry counts.
    const TXML* settings = root->Name == "office:document-settings" ? root->FindChild("office:settings") : NullXmlNode;
    const TXML* view = settings->FindChildWithAttr("config:config-item-set", "config:name", u"ooo:view-settings");
    const TXML* views = view->FindChildWithAttr("config:config-item-map-indexed", "config:name", u"Views");
    const TXML* entry = views->FindChild("config:config-item-map-entry");
    const int32_t type = ConfigInt(entry, u"ZoomType", 0);
    DocPropsOf(c.Doc).ZoomMode = type == 1 ? 2 : type == 2 ? 3 : type == 3 ? 1 : 0;
    c.Doc.Zoom = std::clamp(ConfigInt(entry, u"ZoomFactor", 100), 10, 500);
    const TXML* config = settings->FindChildWithAttr("config:config-item-set", "config:name", u"ooo:configuration-settings");
    const TXML* tabs = ConfigItem(config, u"TabsRelativeToIndent");
    // Relative unless the item says exactly "false". MakeTabsAbsolute depends on this flag, which
    // is why ReadOdt reads the settings before the styles.
    c.TabsRelative = tabs == NullXmlNode || tabs->Text != u"false";
}

// When the body ends with a section break and an empty paragraph, the break
// and the section after it go.
void TidyOdfMainStory(TOdtReadContext& c)
{
    TList* pars = c.Doc.Paragraphs;
    const int n = pars->Count();
    if (n < 2 || c.L.CurPar != pars->Obj<TPar>(n - 1) || c.L.CurPar->Length != 0) return;
    TPar* prev = pars->Obj<TPar>(n - 2);
    if (prev->LastChar() != chSectionEnd) return;
    // The handle has to be taken now, since the code that holds it is cut off below.
    const int32_t ended = prev->GetEndingSection();
    pars->Delete(n - 1);
    delete c.L.CurPar;
    // The deleted paragraph was the current one, so CurPar must move before anything else uses it.
    c.L.CurPar = prev;
    TList* sections = c.Doc.Sections;
    const int at = sections->IndexOf(SectionOfHandle(ended));
    if (at >= 0) {
        while (sections->Count() > at + 1) sections->DeleteAndFree(sections->Count() - 1);
    }
    // The break at the end becomes a paragraph mark.
    TMemory& content = prev->Content;
    // One code replaces another at the end of the stream, written directly into the bytes. That is
    // why ContentChanged has to be called by hand afterwards.
    content.SetLength(content.Length() - InlineCodeSize);
    AppendFormatCode(content, icSpecial, scParMark);
    prev->ContentChanged();
    c.Doc.SetFlag(dfSectionRangesStale, true);
}

}

// True when the text is pasted into a note or a header. Such a target has no room for notes,
// sections or page layouts, so the body step skips those and keeps the text around them.
bool SingleOdfStory(const TOdtReadContext& c) { return (DocPropsOf(c.Doc).PasteTarget & ptNoteOrHeaderStory) != 0; }

TOdtReadContext::TOdtReadContext(TDocLoader& loader)
    : L(loader), Doc(*loader.Doc), ContentRoot(NullXmlNode), StylesRoot(NullXmlNode)
{
    // The list holds the parsed trees until the end of the read, since the walker, the styles and
    // the deferred frames keep pointers to their nodes.
    Trees = AcquireList();
    Story = Doc.Paragraphs;
}

TOdtReadContext::~TOdtReadContext()
{
    // ReadOdt empties the list after releasing the trees, so in that case this loop finds nothing
    // and no tree is released twice.
    for (int i = 0; i < Trees->Count(); ++i) ReleaseXmlTree(Trees->Obj<TXML>(i));
    Trees->Release();
}

bool ReadOdt(TDocLoader& loader)
{
    if (DocFileState(loader.Doc).PropertiesOnly) return true;
    TOdtReadContext c(loader);
    c.ShowProgress = ShowFileProgress;
    bool ok = true;
    try {
        // Both main parts are parsed before the model is touched, so a package refused here leaves
        // no half-built text.
        TPartResult content = ParseOdfPart(c, u"content.xml", true, c.ContentRoot);
        TPartResult styles = ParseOdfPart(c, u"styles.xml", true, c.StylesRoot);
        // Without its body, or with a damaged one, the package is not a document.
        ok = content == TPartResult::Read && c.ContentRoot != NullXmlNode && styles != TPartResult::Damaged;
        if (ok) {
            TXML* settings = NullXmlNode;
            ParseOdfPart(c, u"settings.xml", false, settings);
            ReadOdfSettings(c, settings);
            c.CurList = nullptr;
            // A depth of -1 means outside any list; the first level is 0.
            c.ListDepth = -1;
            c.WalkerDepth = 0;
            c.IndexLevel = 9;
            // Styles come before the body because paragraphs and spans look them up by name while
            // they are read.
            ReadOdfStyles(c);
            c.Wanted = ::DefaultCharFormat;
            ReadOdfElements(c.ContentRoot->FindChild("office:body")->FindChild("office:text"), c);
            c.StylesIndexed = false;
            c.AutoParStyles.clear();
            c.AutoTextStyles.clear();
            // The properties go through the same walker; with the flag off they do not start the
            // progress count again.
            c.ShowProgress = false;
            TXML* meta = NullXmlNode;
            ParseOdfPart(c, u"meta.xml", false, meta);
            ReadOdfElements(meta->FindChild("office:meta"), c);
        }
    } catch (...) {
        // What was read stays, but a document read only in part is not passed off as complete.
        ok = false;
    }
    // From here on only the model is used: ContentRoot and StylesRoot point to released trees.
    // Nodes refer to the attribute store by index, so the store is cleared after them. The failed
    // read passes through here too.
    for (int i = 0; i < c.Trees->Count(); ++i) ReleaseXmlTree(c.Trees->Obj<TXML>(i));
    c.Trees->Clear();
    c.XmlAttrs.Clear();
    if (!ok) return false;
    // The closing steps need the complete body: the trailing break can be judged only now,
    // contents links are matched to headings anywhere in the text, and chapter fields depend on
    // how often each style is used.
    TidyOdfMainStory(c);
    LinkOdfTocEntries(c);
    if (c.ChapterSeen) ResolveOdfChapterFields(c);
    return true;
}

void RegisterOdtReader() { DocIOHooks.ReadOdt = ReadOdt; }
