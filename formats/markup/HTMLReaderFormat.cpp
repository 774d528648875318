// The HTML element handler: element defaults, style rules, presentational
// attributes and style attributes on the property stack, the CSS value
// parsers, and the character and paragraph formats computed from the stack.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Styles.h"
#include "document/TableRows.h"
#include "formats/markup/HTML.h"
#include "formats/markup/HTMLReaderState.h"
#include "formats/markup/XML.h"
#include "formats/native/DocLoader.h"
#include "formats/native/FontRefs.h"
#include "foundation/CharClasses.h"
#include "platform/CharType.h"
#include "platform/HexDigits.h"

namespace {

// Sizes of the absolute keywords, in 1/1024 half-points (xx-small .. xx-large).
constexpr int64_t AbsoluteSizes[7] = {15360, 20480, 24576, 27648, 36864, 49152, 73728};
// Runs parallel to AbsoluteSizes: the index found here picks the size there, so the two tables
// must change together. Index 2, "small", gives 24576 / 1024 = 24 half-points, or 12 pt.
const char* const AbsoluteSizeNames[7] = {"xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large"};
// Heading defaults in percent of an em.
constexpr int HeadingSizes[9] = {200, 150, 117, 100, 83, 67, 67, 67, 67};
// These margins are em of the heading's own size, since ParagraphPhase gets the size already
// computed for it. With a 24 half-point base, h1 becomes 48 half-points and its 0.67em margin is
// 0.67 * 48 * 10 = 322 twips.
constexpr int HeadingMargins[9] = {67, 83, 100, 133, 167, 233, 233, 233, 233};
// Two lengths within this bound can be added in an int32_t without overflow, which the margin plus
// padding sums in ParagraphPhase rely on.
constexpr int32_t MaxCssTwips = 1 << 24;

// Pairs a CSS keyword with an underline code. ComputeFormats consults the table once an underline
// is in effect, so a keyword here changes an underline's style but does not start one.
struct TUnderlineStyle {
    const char* Keyword;
    int32_t Style;
};
const TUnderlineStyle CssUnderlineStyles[] = {
    {"dashed", ulDash}, {"double", ulDouble}, {"dotted", ulDotted}, {"solid", ulSingle}, {"wavy", ulWave},
};
// The order matters: ApplyBorderToken gives the first three the "no border" style 255 and the rest
// style 1. A new visible style must go after "initial", and the loop bound of 11 must grow with
// the table.
const char* const CssBorderStyles[11] = {"none",   "hidden", "initial", "dotted", "dashed", "solid",
                                         "double", "groove", "ridge",   "inset",  "outset"};

// Converts byte by byte, which is right for ASCII text such as digits, units and hex colours, but
// does not decode UTF-8.
std::u16string WidenCss(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// The result is an index into CssPropertyNames and is used directly as a css... constant, so the
// table must keep the order of those constants. The binary search also needs it sorted by byte
// value in lower case. Returns -1 for an unknown name.
int32_t FindCssProperty(std::string_view name)
{
    // Leaves at most 31 characters for the 32-byte buffer. The buffer gets no terminator, so it is
    // read through the sized view below.
    if (name.size() > 31) return -1;
    char buffer[32];
    for (size_t i = 0; i < name.size(); ++i) buffer[i] = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] + 32) : name[i];
    const std::string_view lower(buffer, name.size());
    const char* const* end = CssPropertyNames + CssPropertyCount;
    auto it = std::lower_bound(CssPropertyNames, end, lower,
                               [](const char* n, std::string_view key) { return std::string_view(n) < key; });
    return it != end && std::string_view(*it) == lower ? int32_t(it - CssPropertyNames) : -1;
}

bool HasAncestor(const TXML* node, int32_t kind)
{
    // Starts at the parent, so the node itself does not count, unlike in NearestKind. PushDefaults
    // depends on this when it asks whether a link lies inside another link.
    for (const TXML* n = HtmlParent(node); n; n = HtmlParent(n))
        if (HtmlKindOf(n) == kind) return true;
    return false;
}

// The nearest of the kinds, the node itself included; -1 when none.
int32_t NearestKind(const TXML* node, int32_t from, int32_t to)
{
    for (const TXML* n = node; n; n = HtmlParent(n)) {
        int32_t k = HtmlKindOf(n);
        if (k >= from && k <= to) return k;
    }
    return -1;
}

// The first clamp comes before rounding because llround has no defined result for a double outside
// its integer range. The second brings the rounded value within MaxCssTwips, so the cast to
// int32_t cannot lose bits.
int32_t ToTwips(double v) { return int32_t(std::clamp<int64_t>(std::llround(std::clamp(v, -1e9, 1e9)), -MaxCssTwips, MaxCssTwips)); }

// ---- defaults, rules and attributes --------------------------------------------------

// A percentage of an em as a decimal number with a point, whatever the locale (117 gives "1.17").
std::u16string DecimalEm(int percent, const char16_t* suffix)
{
    std::string text = std::to_string(percent / 100);
    if (int rest = percent % 100) {
        // A remainder below 10 needs its leading zero: 105 gives "1.05". A remainder ending in
        // zero loses it: 150 gives "1.5", while 67 gives "0.67" and 100 gives a plain "1".
        text += rest < 10 ? ".0" : ".";
        text += std::to_string(rest % 10 == 0 ? rest / 10 : rest);
    }
    return WidenCss(text) + suffix;
}

// Runs before the style rules and attributes. The formats come from replaying the stack upwards,
// so what is pushed here is the weakest and a later declaration of the same property replaces it.
void PushDefaults(THtmlReader& r, const THtmlFrame& f)
{
    switch (f.Kind) {
    case hkA: {
        std::u16string href;
        // An anchor without a target, or one inside another anchor, gets no link look of its own;
        // the inner one takes over the outer one's through the stack.
        if (HtmlAttr(f.Node, "href", href) && !href.empty() && !HasAncestor(f.Node, hkA)) {
            if (r.HyperlinkUnderline == ulSingle) PushDeclaration(r, cssTextDecoration, u"underline");
            if (r.HyperlinkColor != ColorAuto) PushDeclaration(r, cssColor, WidenCss(FormatHtmlHexColor(r.HyperlinkColor)));
        }
        break;
    }
    case hkB:
    case hkStrong: PushDeclaration(r, cssFontWeight, u"bold"); break;
    case hkBig: PushDeclaration(r, cssFontSize, u"larger"); break;
    case hkCode: PushDeclaration(r, cssFontFamily, u"monospace"); break;
    case hkEm:
    case hkI: PushDeclaration(r, cssFontStyle, u"italic"); break;
    case hkH1: case hkH2: case hkH3: case hkH4: case hkH5: case hkH6: case hkH7: case hkH8: case hkH9: {
        const int h = f.Kind - hkH1;
        PushDeclaration(r, cssFontWeight, u"bold");
        PushDeclaration(r, cssFontSize, DecimalEm(HeadingSizes[h], u"em"));
        // The suffix makes a two-value margin: for h1 "0.67em 0", which ExpandSides reads as
        // 0.67em for top and bottom and 0 for right and left.
        PushDeclaration(r, cssMargin, DecimalEm(HeadingMargins[h], u"em 0"));
        break;
    }
    case hkImg: PushDeclaration(r, cssTextDecoration, u"none"); break;
    case hkP: PushDeclaration(r, cssMargin, u"1em 0"); break;
    case hkPre:
        PushDeclaration(r, cssMargin, u"1em 0");
        PushDeclaration(r, cssFontFamily, u"monospace");
        break;
    case hkSmall: PushDeclaration(r, cssFontSize, u"smaller"); break;
    case hkTd:
    case hkTh:
        PushDeclaration(r, cssVerticalAlign, u"middle");
        // A number without a unit counts as pixels, so the default cell border is 3 * 15 = 45
        // twips wide on the four sides. This sets a width only; the border style stays as it was.
        PushDeclaration(r, cssBorderWidth, u"3");
        if (f.Kind == hkTh) {
            PushDeclaration(r, cssFontWeight, u"bold");
            PushDeclaration(r, cssTextAlign, u"center");
        }
        break;
    case hkU: PushDeclaration(r, cssTextDecoration, u"underline"); break;
    default: break;
    }
}

bool HasClassWord(const TXML* node, std::u16string_view word)
{
    // A node owns the slice FirstAttr to LastAttr of attribute arrays held in parallel, Names and
    // Values. A negative FirstAttr ends the loop at once, and the size test guards against a slice
    // that runs past the arrays.
    for (int32_t i = node->FirstAttr; i >= 0 && i <= node->LastAttr && i < int32_t(node->Attrs->Names.size()); ++i) {
        if (node->Attrs->Names[size_t(i)] != "class") continue;
        std::u16string_view v = node->Attrs->Values[size_t(i)];
        size_t s = 0;
        while (s < v.size()) {
            size_t e = v.find(u' ', s);
            if (e == std::u16string_view::npos) e = v.size();
            // Two spaces in a row give an empty word, which e > s skips. The comparison is for
            // whole words, so a class of "notes" does not match a selector word "note".
            if (e > s && EqualsIgnoringAsciiCase(v.substr(s, e - s), word)) return true;
            s = e + 1;
        }
    }
    return false;
}

// The id is looked up once per node by the caller and passed in, null when the node has none or no
// rule needs it. Kind 0 is the star selector, 1 an id, 2 a class with an optional element name,
// and the others a plain element name.
bool Matches(const TCssSelector& sel, const THtmlFrame& f, const std::u16string* id)
{
    switch (sel.Kind) {
    case 0: return true;
    case 1: return f.Kind != HtmlTextKind && id && EqualsIgnoringAsciiCase(*id, sel.Word);
    case 2:
        if (f.Kind == HtmlTextKind) return false;
        if (!sel.Name.empty() && !EqualsIgnoringAsciiCase(sel.Name, f.Node->Name)) return false;
        return HasClassWord(f.Node, sel.Word);
    default: return f.Kind != HtmlTextKind && EqualsIgnoringAsciiCase(sel.Name, f.Node->Name);
    }
}

// Matching rules push their declarations in list order, so of two that set the same property the
// later one ends up higher on the stack and wins the replay.
void ApplyStyleRules(THtmlReader& r, const THtmlFrame& f)
{
    if (r.Rules.empty()) return;
    // Only "*" matches a text node.
    if (f.Kind == HtmlTextKind && !r.HasStarRule) return;
    std::u16string idValue;
    const bool hasId = r.HasIdRule && f.Kind != HtmlTextKind && HtmlAttr(f.Node, "id", idValue);
    for (const TCssRule& rule : r.Rules)
        for (const TCssSelector& sel : rule.Selectors)
            if (Matches(sel, f, hasId ? &idValue : nullptr)) {
                ParseDeclarations(r, rule.Declarations);
                // One matching selector is enough. Going on would push the same declarations again
                // for a rule such as "p, .note" on a paragraph of class note.
                break;
            }
}

// Attributes are pushed in the order they stand in the tag, after the style rules, so they
// override those, and of two that set the same property the later wins. The id and the cell spans
// are not declarations and act at once.
void ApplyAttributes(THtmlReader& r, THtmlFrame& f)
{
    const TXML* n = f.Node;
    for (int32_t i = n->FirstAttr; i >= 0 && i <= n->LastAttr && i < int32_t(n->Attrs->Names.size()); ++i) {
        const std::string_view name = n->Attrs->Names[size_t(i)];
        const std::u16string_view value = n->Attrs->Values[size_t(i)];
        if (name == "align") PushDeclaration(r, cssTextAlign, value);
        else if (name == "bgcolor") PushDeclaration(r, cssBackgroundColor, value);
        else if (name == "color") {
            if (f.Kind == hkFont) PushDeclaration(r, cssColor, value);
        } else if (name == "colspan" || name == "rowspan") {
            // Spans apply to cells accepted into the table; a td or th flagged efIgnored has no
            // cell of its own to widen.
            if ((f.Kind == hkTd || f.Kind == hkTh) && !(f.Flags & efIgnored))
                ApplyHtmlCellSpan(r, name == "rowspan", value);
        } else if (name == "face") {
            if (f.Kind == hkFont) PushDeclaration(r, cssFontFamily, value);
        } else if (name == "height") PushDeclaration(r, cssHeight, value);
        else if (name == "id") AddHtmlBookmark(r, value);
        else if (name == "style") ParseDeclarations(r, value);
        else if (name == "width") PushDeclaration(r, cssWidth, value);
    }
}

// ---- fonts ---------------------------------------------------------------------------

void ApplyLineHeight(std::string_view value, int32_t sizeHp, int32_t baseHp, TParFormat* par)
{
    // Line spacing belongs to the paragraph, so callers pass null unless the element starts one,
    // and the value is then dropped.
    if (!par) return;
    if (value == "normal") value = "1";
    TCSS_NumAttrVal v = ParseCssLength(value, sizeHp, baseHp);
    if (!v.Valid || !(v.Number > 0)) return;
    // A bare number also has Unit cuPx, so the empty UnitText must be tested first to tell "1.5"
    // from "1.5px". Multiples are stored in 240ths of a line: "1.5" and "150%" both give 360 with
    // ppLineMultiple 1, whereas "18pt" gives 360 twips with ppLineMultiple 0.
    if (v.UnitText.empty() || v.Unit == cuPercent) {
        int32_t spacing = v.Unit == cuPercent ? int32_t(std::llround(std::min(v.Number, 1e6)) * 240 / 100)
                                              : ToTwips(240 * std::min(v.Number, 1e6));
        SetParAttr(*par, ppLineSpacing, std::clamp(spacing, 0, 32767));
        SetParAttr(*par, ppLineMultiple, 1);
    } else if (v.Twips != PropUndefined && v.Twips > 0) {
        SetParAttr(*par, ppLineSpacing, std::min(v.Twips, 32767));
        SetParAttr(*par, ppLineMultiple, 0);
    }
}

void ApplySizeToken(std::string_view token, int64_t& size, const THtmlReader& r, bool& found)
{
    // The size is in 1/1024 half-points so that nested relative sizes keep their fraction. It
    // enters as the inherited size and changes only if the token is understood; found tells
    // ApplyFont that a family list may follow.
    for (int k = 0; k < 7; ++k)
        if (token == AbsoluteSizeNames[k]) {
            size = AbsoluteSizes[k];
            found = true;
            return;
        }
    if (token == "larger" || token == "smaller") {
        int nearest = 0;
        int64_t best = INT64_MAX;
        for (int k = 0; k < 7; ++k) {
            int64_t d = std::llabs(AbsoluteSizes[k] - size);
            // With <= a tie goes to the larger step. From 22 half-points (22528), 20480 and 24576
            // are equally far and index 2 is chosen, so "larger" adds 27648 - 24576 = 3072 and
            // gives 25 half-points.
            if (d <= best) {
                best = d;
                nearest = k;
            }
        }
        // The step is the gap to the neighbouring keyword size, added to the current size, so
        // sizes between two keywords keep their offset. At the ends of the table there is no
        // neighbour, and a factor of 1.33 or 0.75 takes its place.
        if (token == "larger") size = nearest == 6 ? size * 133 / 100 : size + AbsoluteSizes[nearest + 1] - AbsoluteSizes[nearest];
        else size = nearest == 0 ? size * 75 / 100 : size - (AbsoluteSizes[nearest] - AbsoluteSizes[nearest - 1]);
        found = true;
        return;
    }
    const int32_t hp = int32_t(std::clamp<int64_t>(size / 1024, 1, 1 << 20));
    TCSS_NumAttrVal v = ParseCssLength(token, hp, r.BaseChar[cpSize]);
    if (!v.Valid || !(v.Number > 0)) return;
    const double n = std::min(v.Number, 1e6);
    // Percent and em scale the inherited size; the others replace it. 12pt is 12 * 2 = 24
    // half-points, and so is 16px at 1.5 half-points per pixel; both give 24576. Working from
    // Number rather than Twips avoids the rounding to whole twips.
    switch (v.Unit) {
    case cuPercent: size = int64_t(double(size) * n / 100); break;
    case cuEm: size = int64_t(double(size) * n); break;
    case cuPt: size = int64_t(n * 2 * 1024); break;
    case cuPx: size = int64_t(n * 1.5 * 1024); break;
    case cuRem: size = int64_t(n * double(r.BaseChar[cpSize]) * 1024); break;
    default: return;
    }
    // Limits what a nested element starts from. With n capped at 1e6, the next product stays below
    // about 4.3e15 and fits int64_t.
    size = std::clamp<int64_t>(size, 0, int64_t(1) << 32);
    found = true;
}

void ApplyFont(THtmlReader& r, int32_t prop, const std::string& value, TCharFormat& ch, int64_t& size,
               TParFormat* par)
{
    const bool font = prop == cssFont;
    // Going back to the base value first is what makes "normal" work: that keyword matches no
    // branch below, so the reset stands. The size is left out of the reset, because em, percent,
    // "larger" and "smaller" need the inherited one.
    if (font || prop == cssFontFamily) ch[cpFont] = r.BaseChar[cpFont];
    if (font || prop == cssFontStyle) ch[cpItalic] = r.BaseChar[cpItalic];
    if (font || prop == cssFontVariant) ch[cpSmallCaps] = r.BaseChar[cpSmallCaps];
    if (font || prop == cssFontWeight) ch[cpBold] = r.BaseChar[cpBold];
    if (prop == cssLineHeight) {
        ApplyLineHeight(value, int32_t(size / 1024), r.BaseChar[cpSize], par);
        return;
    }
    const std::vector<std::string> tokens = SplitCssValue(value);
    bool sizeFound = false;
    for (size_t t = 0; t < tokens.size(); ++t) {
        const std::string& token = tokens[t];
        // In the font shorthand the family comes after the size, so once a size is found the
        // remaining tokens are the family list. They are joined with spaces again because
        // SplitCssValue cut names such as courier new apart.
        if (prop == cssFontFamily || (font && sizeFound)) {
            std::string list;
            for (size_t k = t; k < tokens.size(); ++k) {
                if (k > t) list.push_back(' ');
                list += tokens[k];
            }
            size_t s = 0;
            while (s <= list.size()) {
                size_t comma = list.find(',', s);
                if (comma == std::string::npos) comma = list.size();
                std::string_view name(list.data() + s, comma - s);
                s = comma + 1;
                while (!name.empty() && (name.front() == ' ' || name.front() == '"' || name.front() == '\'')) name.remove_prefix(1);
                while (!name.empty() && (name.back() == ' ' || name.back() == '"' || name.back() == '\'')) name.remove_suffix(1);
                // Only a monospace choice changes the font; for other names the base font set
                // above stays. Names are tried in list order, so "arial, monospace" still ends in
                // Courier New.
                if (name == "monospace" || name == "courier new") {
                    ch[cpFont] = FindRegFontHandle(u"Courier New", ch[cpFont]);
                    break;
                }
            }
            break;
        }
        if ((font || prop == cssFontStyle) && (token == "italic" || token == "oblique")) {
            ch[cpItalic] = 1;
        } else if ((font || prop == cssFontVariant) && token == "small-caps") {
            ch[cpSmallCaps] = 1;
        } else if ((font || prop == cssFontWeight) &&
                   (token.rfind("bold", 0) == 0 || (!token.empty() && token[0] >= '1' && token[0] <= '9' &&
                                                     token.find_first_not_of("0123456789") == std::string::npos))) {
            // The prefix test also takes "bolder". In the shorthand, a token of digits alone is
            // read as a weight and does not reach the size branch: in "700 12pt arial", 700 makes
            // the text bold and 12pt is the size.
            if (token.rfind("bold", 0) == 0) {
                ch[cpBold] = 1;
            } else {
                // More than six digits are replaced by a fixed large number, so strtol never sees
                // a value that overflows long. Weights from 500 up are bold, 100 to 499 are not,
                // and a lower number keeps the base weight.
                long w = token.size() > 6 ? 1000000 : std::strtol(token.c_str(), nullptr, 10);
                if (w >= 100 && w <= 499) ch[cpBold] = 0;
                else if (w >= 500) ch[cpBold] = 1;
            }
        } else if (font || prop == cssFontSize) {
            std::string_view sizeText = token;
            if (font) {
                // "12pt/1.5" is one token: the part after the slash becomes the line height, here
                // 360 as a multiple, and the part before it the size, 24 half-points.
                size_t slash = token.find('/');
                if (slash != std::string::npos) {
                    ApplyLineHeight(std::string_view(token).substr(slash + 1), int32_t(size / 1024), r.BaseChar[cpSize], par);
                    sizeText = std::string_view(token).substr(0, slash);
                }
            }
            ApplySizeToken(sizeText, size, r, sizeFound);
        }
    }
}

// ---- borders, margins and the paragraph phase ----------------------------------------

void ApplyBorderToken(std::string_view token, TBorder& b, int32_t sizeHp, int32_t baseHp)
{
    // The token is tried as a style, then as a colour, then as a width, so the parts of "1px solid
    // red" may come in any order. What fits none of the three leaves the border unchanged.
    for (int k = 0; k < 11; ++k)
        if (token == CssBorderStyles[k]) {
            b.Style = k < 3 ? 255 : 1;
            return;
        }
    int32_t color = 0;
    if (ParseCssColor(token, color)) {
        // Black is stored as the automatic colour.
        b.Color = color == 0 ? ColorAuto : color;
        return;
    }
    TCSS_NumAttrVal v = ParseCssLength(token, sizeHp, baseHp);
    // Zero and negative widths are ignored, as are words such as "thin", which have no number; the
    // earlier width stays.
    if (v.Valid && v.Twips != PropUndefined && v.Twips > 0) b.Width = v.Twips;
}

// Top, right, bottom, left of one to four values by the CSS rule.
void ExpandSides(const std::vector<std::string>& tokens, std::string_view sides[4])
{
    const size_t n = std::min<size_t>(tokens.size(), 4);
    if (n == 0) return;
    // The row is chosen by the number of values, the column by the side. For "1px 2px 3px", row 2
    // gives top 1px, right 2px, bottom 3px and left the same 2px as right. The views point into
    // tokens, which must outlive them.
    static const int Map[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    for (int s = 0; s < 4; ++s) sides[s] = tokens[size_t(Map[n - 1][s])];
}

// Side index (top, right, bottom, left) of border and box properties; -1 for the shorthand.
int SideOf(int32_t prop)
{
    switch (prop) {
    case cssBorderTop: case cssBorderTopColor: case cssBorderTopStyle: case cssBorderTopWidth:
    case cssMarginTop: case cssPaddingTop: return 0;
    case cssBorderRight: case cssBorderRightColor: case cssBorderRightStyle: case cssBorderRightWidth:
    case cssMarginRight: case cssPaddingRight: return 1;
    case cssBorderBottom: case cssBorderBottomColor: case cssBorderBottomStyle: case cssBorderBottomWidth:
    case cssMarginBottom: case cssPaddingBottom: return 2;
    case cssBorderLeft: case cssBorderLeftColor: case cssBorderLeftStyle: case cssBorderLeftWidth:
    case cssMarginLeft: case cssPaddingLeft: return 3;
    default: return -1;
    }
}

// Cell borders are kept left, top, right, bottom.
constexpr int CellSide[4] = {cbTop, cbRight, cbBottom, cbLeft};

// Handles three forms. "border" and its side shorthands apply each token to the side or sides
// concerned. A single-side property such as border-top-color uses its first token. The others,
// such as border-width, spread one to four values over the sides, so "1px 2px" gives 15 twips top
// and bottom and 30 right and left.
void ApplyCellBorder(int32_t prop, const std::string& value, TTableCell& cell, int32_t sizeHp, int32_t baseHp)
{
    const std::vector<std::string> tokens = SplitCssValue(value);
    const int side = SideOf(prop);
    const bool shorthand = prop == cssBorder || prop == cssBorderTop || prop == cssBorderRight ||
                           prop == cssBorderBottom || prop == cssBorderLeft;
    if (shorthand) {
        for (int s = 0; s < 4; ++s) {
            if (side >= 0 && s != side) continue;
            for (const std::string& t : tokens) ApplyBorderToken(t, cell.Borders[CellSide[s]], sizeHp, baseHp);
        }
        return;
    }
    if (side >= 0) {
        if (!tokens.empty()) ApplyBorderToken(tokens[0], cell.Borders[CellSide[side]], sizeHp, baseHp);
        return;
    }
    std::string_view sides[4];
    ExpandSides(tokens, sides);
    if (tokens.empty()) return;
    for (int s = 0; s < 4; ++s) ApplyBorderToken(sides[s], cell.Borders[CellSide[s]], sizeHp, baseHp);
}

// Fills top, right, bottom, left in out. A side whose value is negative, a percentage or a word
// such as "auto" keeps what an earlier declaration gave it, or PropUndefined if there was none.
void ApplyBox(int32_t prop, const std::string& value, int32_t out[4], int32_t sizeHp, int32_t baseHp)
{
    const std::vector<std::string> tokens = SplitCssValue(value);
    const int side = SideOf(prop);
    auto set = [&](int s, std::string_view t) {
        TCSS_NumAttrVal v = ParseCssLength(t, sizeHp, baseHp);
        if (v.Valid && v.Twips != PropUndefined && v.Twips >= 0) out[s] = v.Twips;
    };
    if (side >= 0) {
        if (!tokens.empty()) set(side, tokens[0]);
        return;
    }
    if (tokens.empty()) return;
    std::string_view sides[4];
    ExpandSides(tokens, sides);
    for (int s = 0; s < 4; ++s) set(s, sides[s]);
}

// The three range tests depend on the css... constants being numbered in alphabetical order of the
// property names, with the shorthand first in its group and the -width or -top name last.
bool IsBorderProp(int32_t p) { return p >= cssBorder && p <= cssBorderWidth; }
bool IsMarginProp(int32_t p) { return p >= cssMargin && p <= cssMarginTop; }
bool IsPaddingProp(int32_t p) { return p >= cssPadding && p <= cssPaddingTop; }

void ParagraphPhase(THtmlReader& r, THtmlFrame& f, int32_t sizeHp)
{
    TParFormat& par = r.L.CurPar->Format;
    // Climbs from an inline or text node to the block around it. Margins and paddings are read
    // from that block's declarations alone, because they are not inherited, while text-align and
    // text-indent are taken from the whole stack and so come down from outer elements.
    const TXML* block = f.Node;
    while (block && !InHtmlBlockSet(HtmlKindOf(block)) && HtmlParent(block)) block = HtmlParent(block);
    if (!block) block = r.Root;
    // The arrays live in the reader and still hold the previous paragraph's values. PropUndefined
    // also lets "not declared" differ from a declared 0, which matters for the left indent below.
    for (int32_t& m : r.Margins) m = PropUndefined;
    for (int32_t& p : r.Paddings) p = PropUndefined;
    const bool ownCell = (f.Kind == hkTd || f.Kind == hkTh) && !(f.Flags & efIgnored);
    TTableCell* cell = ownCell ? CurrentHtmlCell(r) : nullptr;
    const int32_t base = r.BaseChar[cpSize];
    for (int32_t i = 0; i < r.StackCount; ++i) {
        const TCssDecl& d = r.Stack[size_t(i)];
        const int32_t p = d.Prop;
        if (IsBorderProp(p)) {
            // Index FirstProp is where the cell's own declarations begin. Without this test a
            // border declared on the table or row would be put on the cell as well.
            if (cell && i >= f.Node->FirstProp) ApplyCellBorder(p, d.Lower, *cell, sizeHp, base);
        } else if (IsMarginProp(p) || IsPaddingProp(p)) {
            if (i >= block->FirstProp && i <= block->LastProp)
                ApplyBox(p, d.Lower, IsMarginProp(p) ? r.Margins : r.Paddings, sizeHp, base);
        } else if (p == cssTextAlign) {
            for (int a = 0; a < 4; ++a)
                if (d.Lower == CssAlignNames[a]) SetParAttr(par, ppAlign, a);
        } else if (p == cssTextIndent) {
            TCSS_NumAttrVal v = ParseCssLength(d.Lower, sizeHp, base);
            // A length may be negative, for a hanging indent. A percentage is taken of AreaWidth
            // and must not be negative: 10% of a width of 9000 twips gives 900. Both are held to
            // 31680 twips, which is 22 inches.
            if (v.Valid && v.Twips != PropUndefined) SetParAttr(par, ppFirstIndent, std::clamp(v.Twips, -31680, 31680));
            else if (v.Valid && v.Unit == cuPercent && v.Number >= 0)
                SetParAttr(par, ppFirstIndent, std::clamp(ToTwips(r.AreaWidth * std::min(v.Number, 1e4) / 100), 0, 31680));
        } else if (p == cssVerticalAlign) {
            if (cell && i >= f.Node->FirstProp)
                for (int a = 0; a < 3; ++a)
                    if (d.Lower == CssVerticalAlignNames[a]) cell->VerticalAlign = uint8_t(a);
        }
    }
    // Set only when declared, so that the indent of the default paragraph format survives
    // otherwise.
    if (r.Margins[3] != PropUndefined) SetParAttr(par, ppLeftIndent, std::min(r.Margins[3], 31680));
    auto nonNeg = [](int32_t v) { return v == PropUndefined ? 0 : std::max(0, v); };
    // The paragraph has no padding of its own, so padding is added to the margin: 240 above plus
    // 60 of padding gives 300 before. An undeclared side counts as 0.
    SetParAttr(par, ppSpaceBefore, std::min(nonNeg(r.Margins[0]) + nonNeg(r.Paddings[0]), 31680));
    SetParAttr(par, ppSpaceAfter, std::min(nonNeg(r.Margins[2]) + nonNeg(r.Paddings[2]), 31680));
    if (r.List) {
        SetParAttr(par, ppList, r.List->Handle);
        SetParAttr(par, ppListLevel, std::min(8, r.ListLevel));
        ApplyHtmlListIndents(r, par);
    }
    SetParAttr(par, ppInTable, r.Row ? 1 : 0);
    // ComputeFormats must have set Heading before it calls here; -1 means no heading encloses the
    // node. hkH1 to hkH9 are consecutive, so h - hkH1 + 1 gives the heading level 1 to 9.
    const int32_t h = f.Heading;
    if (h >= 0) {
        auto* styles = r.Doc.StyleList;
        int index = styles ? styles->FindBuiltIn(h - hkH1 + 1) : -1;
        SetParAttr(par, ppStyle, index);
    }
}

// Replays the declaration stack into the frame's character format, then derives what is written to
// the document. BeginElement must have set FirstProp and LastProp and finished pushing. The
// paragraph's format is touched only if the element starts a paragraph.
void ComputeFormats(THtmlReader& r, THtmlFrame& f)
{
    TCharFormat& ch = f.Char;
    // A block that received only a line break continues its paragraph. An empty paragraph may
    // still be formatted by an inline element or text, and each one that arrives while it is empty
    // computes its format anew.
    const bool startsPar = ((f.Flags & efBlock) && !(f.Flags & efLineBreakOnly)) || r.L.CurPar->Length == 0;
    if (startsPar) r.L.CurPar->Format = r.DefaultPar;
    TParFormat* par = startsPar ? &r.L.CurPar->Format : nullptr;
    // The stack up to the parent's last declaration replays to the parent's
    // state; only a paragraph start needs the whole replay (line heights).
    const THtmlFrame* parent = r.Frames.size() >= 2 ? &r.Frames[r.Frames.size() - 2] : nullptr;
    int32_t from = 0;
    int64_t size;
    // The shortcut needs the child's declarations to follow directly on the parent's. If the
    // parent holds entries 4 to 6, the child begins at 7 and replay starts there. A parent without
    // declarations has LastProp equal to FirstProp - 1, so the test holds for it too.
    if (parent && !startsPar && parent->Node->LastProp + 1 == f.Node->FirstProp) {
        ch = parent->RawChar;
        size = parent->RawSize;
        f.Background = parent->RawBackground;
        f.Quotes = parent->Quotes;
        from = f.Node->FirstProp;
    } else {
        ch = r.BaseChar;
        // The size is kept apart from ch[cpSize] during the replay, in 1/1024 half-points, and
        // rounded down into it only at the end.
        size = int64_t(std::max(ch[cpSize], 2)) * 1024;
        f.Background = ColorAuto;
        f.Quotes.clear();
    }
    for (int32_t i = from; i < r.StackCount; ++i) {
        const TCssDecl& d = r.Stack[size_t(i)];
        const std::string& v = d.Lower;
        switch (d.Prop) {
        case cssBackground:
            for (const std::string& t : SplitCssValue(v)) ParseCssColor(t, f.Background);
            break;
        case cssBackgroundColor: ParseCssColor(v, f.Background); break;
        case cssColor: ParseCssColor(v, ch[cpColor]); break;
        case cssFont:
        case cssFontFamily:
        case cssFontSize:
        case cssFontStyle:
        case cssFontVariant:
        case cssFontWeight:
        case cssLineHeight: ApplyFont(r, d.Prop, v, ch, size, par); break;
        case cssQuotes: {
            size_t q = 0;
            for (;;) {
                // Quote marks are cut from Value and not from Lower, because lowering replaces
                // non-ASCII characters, such as angle quotes, with '?' and changes the case of
                // letters.
                size_t a = d.Value.find(u'"', q);
                if (a == std::u16string::npos) break;
                size_t b = d.Value.find(u'"', a + 1);
                if (b == std::u16string::npos) break;
                if (f.Quotes.size() < 64) f.Quotes.push_back(d.Value.substr(a + 1, b - a - 1));
                q = b + 1;
            }
            break;
        }
        case cssTextDecoration:
        case cssTextDecorationColor:
        case cssTextDecorationLine:
        case cssTextDecorationStyle: {
            const std::vector<std::string> tokens = SplitCssValue(v);
            // A new decoration replaces the inherited one, so "none" needs no branch of its own:
            // clearing is its whole effect. With "inherit" among the tokens the values reached so
            // far stay.
            if ((d.Prop == cssTextDecoration || d.Prop == cssTextDecorationLine) &&
                std::find(tokens.begin(), tokens.end(), "inherit") == tokens.end()) {
                ch[cpUnderline] = ulNone;
                ch[cpStrike] = 0;
            }
            for (const std::string& t : tokens) {
                if (t == "underline") {
                    ch[cpUnderline] = ulSingle;
                } else if (t == "line-through") {
                    ch[cpStrike] = 1;
                } else if (ch[cpUnderline] != PropUndefined && ch[cpUnderline] != ulNone) {
                    // Style and colour words count only while an underline is in effect. In
                    // "underline wavy red", the first token sets ulSingle, the second turns it
                    // into ulWave and the third, being no style, is tried as the underline colour.
                    bool style = false;
                    for (const TUnderlineStyle& u : CssUnderlineStyles)
                        if (t == u.Keyword) {
                            ch[cpUnderline] = u.Style;
                            style = true;
                        }
                    if (!style) ParseCssColor(t, ch[cpUnderlineColor]);
                }
            }
            break;
        }
        case cssTextTransform: ch[cpAllCaps] = v == "uppercase" ? 1 : 0; break;
        default: break;
        }
    }
    // Saved before the adjustments below, because children continue from the plain CSS state.
    // White text on white becomes automatic further down, but a child with a dark background must
    // still start from white.
    f.RawChar = ch;
    f.RawSize = size;
    f.RawBackground = f.Background;
    // The output size is held to 2 to 2000 half-points, or 1 to 1000 pt. RawSize keeps the
    // unclamped value, so nested relative sizes go on from the true one.
    ch[cpSize] = int32_t(std::clamp<int64_t>(size / 1024, 2, 2000));
    if ((f.Kind == hkTd || f.Kind == hkTh) && !(f.Flags & efIgnored)) {
        if (TTableCell* cell = CurrentHtmlCell(r)) cell->Shading = f.Background;
    } else {
        TTableCell* cell = r.Row ? CurrentHtmlCell(r) : nullptr;
        // A cell's background is already painted as shading, so text with the same background gets
        // no highlight. Text whose background differs from its cell's, or that stands outside a
        // table row, gets its own.
        if (!(cell && cell->Shading == f.Background)) ch[cpHighlight] = f.Background;
    }
    // The parent's answers serve when it is also the closing parent, as it almost always is.
    if (parent && HtmlParent(f.Node) == parent->Node) {
        f.Script = f.Kind == hkSub || f.Kind == hkSup ? f.Kind : parent->Script;
        f.Heading = f.Kind >= hkH1 && f.Kind <= hkH9 ? f.Kind : parent->Heading;
    } else {
        f.Script = NearestKind(f.Node, hkSub, hkSup);
        f.Heading = NearestKind(f.Node, hkH1, hkH9);
    }
    switch (f.Script) {
    case hkSub: ch[cpVertScript] = 2; break;
    case hkSup: ch[cpVertScript] = 1; break;
    default: break;
    }
    // White text with no background or a white one would be invisible on a white page, so it takes
    // the automatic colour.
    if (ch[cpColor] == 0xFFFFFF && (f.Background == ColorAuto || f.Background == 0xFFFFFF)) ch[cpColor] = ColorAuto;
    // Comes last because em lengths in the paragraph need the final size and the heading style
    // needs f.Heading.
    if (startsPar) ParagraphPhase(r, f, ch[cpSize]);
}

// ---- the handler ------------------------------------------------------------------------

// Steps up to the children; false when the node is skipped.
bool BeginElement(THtmlReader& r, TXML* node)
{
    const int32_t kind = HtmlKindOf(node);
    // Leaves before a frame is added, so for a skipped node there is nothing for EndElement to
    // undo, and the children of a script are not visited.
    if (kind == hkScript || (kind == HtmlTextKind && node->Text.empty())) return false;
    r.Frames.emplace_back();
    THtmlFrame& f = r.Frames.back();
    f.Node = node;
    f.Kind = kind;
    // Marks where this node's declarations begin. EndElement cuts the stack back to this point.
    node->FirstProp = r.StackCount;
    // Saved before the structure check and the list and table steps, so that EndElement can put
    // the outer list and table back whatever those steps changed.
    f.SavedList = r.List;
    f.SavedTable = r.Table;
    if (HtmlParent(node) && InHtmlBlockSet(kind)) {
        f.Flags |= efBlock;
        CheckHtmlStructure(r, f);
    }
    // BlockEnded covers inline content after a closed block: in "<div>a</div>b" the text b is no
    // block itself but must not run on in the paragraph of a.
    if ((f.Flags & efBlock) || r.BlockEnded) {
        if (kind == hkTr && !(f.Flags & efIgnored)) StartHtmlTableRow(r, f);
        if (r.L.CurPar->Length > 0) {
            // A block inside a list item gets a line break in place of a new paragraph, since a
            // second paragraph would carry the list format and show as another item.
            // efLineBreakOnly then tells ComputeFormats not to reset the paragraph's format.
            if (r.List && kind != hkLi && kind != hkOl && kind != hkUl && HasAncestor(node, hkLi)) {
                AppendSpecialChar(r.L, scLineBreak);
                f.Flags |= efLineBreakOnly;
            } else {
                HtmlStartNewParagraph(r);
            }
        }
    }
    PushDefaults(r, f);
    ApplyStyleRules(r, f);
    if (kind != HtmlTextKind) ApplyAttributes(r, f);
    // Must follow the last push and precede ComputeFormats, which reads this range. With nothing
    // pushed, LastProp is FirstProp - 1, an empty range.
    node->LastProp = r.StackCount - 1;
    ComputeFormats(r, f);
    if ((kind == hkLi || kind == hkOl || kind == hkUl) && !(f.Flags & efIgnored)) ApplyHtmlListStyles(r, f);
    if (kind == hkQ) EmitHtmlQuote(r, f, false);
    EmitHtmlText(r, f, node->Text);
    StartHtmlAction(r, f);
    // Noted after the element's own text and start action, so EndElement can tell whether anything
    // was added to the document since.
    f.NotedParCount = r.Doc.Paragraphs->Count();
    f.NotedLength = r.L.CurPar->Length;
    return true;
}

void EndElement(THtmlReader& r, THtmlFrame& f)
{
    if (f.Kind == hkQ) EmitHtmlQuote(r, f, true);
    // An element that added nothing since the note still leaves its character codes, so that an
    // empty paragraph or cell keeps the element's font and size.
    if (r.Doc.Paragraphs->Count() == f.NotedParCount && r.L.CurPar->Length == f.NotedLength) EmitCharFormat(r, f);
    EndHtmlAction(r, f);
    r.List = f.SavedList;
    r.Table = f.SavedTable;
    // Drops this element's declarations by lowering the count. The entries stay in the vector, and
    // PushDeclaration fills them again.
    r.StackCount = f.Node->FirstProp;
    // Inline elements and text clear the flag when they end, so a block's end affects just the
    // content that comes next. The body leaves it as it is.
    if (f.Kind != hkBody) r.BlockEnded = (f.Flags & efBlock) != 0;
}

}

void ReadHtmlElements(THtmlReader& r, TXML* top)
{
    // The frames replace recursion, so deep nesting uses heap and not the call stack. Each keeps
    // its place among its children in NextChild.
    r.Frames.clear();
    r.Frames.reserve(64);
    if (!BeginElement(r, top)) return;
    // Children are read in order through an explicit stack of element frames.
    while (!r.Frames.empty()) {
        THtmlFrame& f = r.Frames.back();
        if (f.NextChild < f.Node->Count()) {
            TXML* child = f.Node->Child(f.NextChild++);
            // BeginElement may grow Frames and so move the frames, which leaves f dangling.
            // NextChild is therefore advanced before the call, and the loop fetches the top frame
            // anew. The result can be ignored: a skipped child adds no frame, and the next pass
            // takes its sibling.
            BeginElement(r, child);
            continue;
        }
        EndElement(r, f);
        r.Frames.pop_back();
    }
}

namespace {

// Writes one byte per code unit, so out has as many characters as value. Non-ASCII becomes '?',
// which does no harm for comparing with ASCII keywords; code that needs the true text must use the
// wide value.
void LowerCssInto(std::u16string_view value, std::string& out)
{
    out.clear();
    out.reserve(value.size());
    for (char16_t c : value) {
        if (c >= u'A' && c <= u'Z') out.push_back(char(c + 32));
        else if (c < 0x80) out.push_back(char(c));
        else out.push_back('?');
    }
}

}

std::string LowerCss(std::u16string_view value)
{
    std::string out;
    LowerCssInto(value, out);
    return out;
}

void PushDeclaration(THtmlReader& r, int32_t prop, std::u16string_view value)
{
    // StackCount is the live height and Stack.size() the number of slots ever used. The vector
    // grows only when both are equal; otherwise an old slot is overwritten and its strings can
    // reuse their memory.
    if (size_t(r.StackCount) >= r.Stack.size()) r.Stack.emplace_back();
    TCssDecl& d = r.Stack[size_t(r.StackCount)];
    d.Prop = prop;
    d.Value.assign(value);
    LowerCssInto(value, d.Lower);
    ++r.StackCount;
}

// Reads "name: value;" pairs, for rules and style attributes alike. "color: red; margin:0 4px"
// pushes two declarations, the second with the value "0 4px". An unknown name is passed over
// together with its value, and the last pair needs no semicolon.
void ParseDeclarations(THtmlReader& r, std::u16string_view text)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        while (i < n && text[i] < 0x21) ++i;
        if (i >= n) break;
        size_t s = i;
        while (i < n && text[i] != u' ' && text[i] != u':' && text[i] != u';' && text[i] <= 0xFF) ++i;
        std::u16string_view name = text.substr(s, i - s);
        while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
        if (i < n && text[i] == u':') ++i;
        while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
        size_t e = text.find(u';', i);
        if (e == std::u16string_view::npos) e = n;
        std::u16string_view value = text.substr(i, e - i);
        while (!value.empty() && value.back() <= 0x20) value.remove_suffix(1);
        // Moves on to the next pair before the name is judged, so each continue below skips the
        // whole pair.
        i = e < n ? e + 1 : n;
        if (name.empty()) {
            // A character that ends no name: step over it.
            if (s == i) ++i;
            continue;
        }
        if (name.size() > 31) continue;
        char name8[32];
        // The name scan stops at characters above 0xFF, so this narrowing to one byte loses
        // nothing.
        for (size_t k = 0; k < name.size(); ++k) name8[k] = char(name[k]);
        int32_t prop = FindCssProperty(std::string_view(name8, name.size()));
        if (prop >= 0) PushDeclaration(r, prop, value);
    }
}

// Splits at spaces outside quotes and parentheses, so "rgb(1, 2, 3) solid" gives two tokens.
// Commas do not split; ApplyFont does that for family lists. A closing parenthesis without an
// opening one is kept as text and does not upset the count.
std::vector<std::string> SplitCssValue(std::string_view text)
{
    std::vector<std::string> tokens;
    std::string cur;
    bool quoted = false;
    int parens = 0;
    auto flush = [&] {
        // Removes the outer pair of quotes without looking between them: "a","b" in one token
        // becomes a","b. ApplyFont therefore strips quotes at either end of each name after
        // cutting at the commas.
        if (cur.size() > 2 && cur.front() == '"' && cur.back() == '"') cur = cur.substr(1, cur.size() - 2);
        if (!cur.empty()) tokens.push_back(std::move(cur));
        cur.clear();
    };
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        else if (c == '(') ++parens;
        else if (c == ')' && parens > 0) --parens;
        if (c == ' ' && !quoted && parens == 0) {
            flush();
            continue;
        }
        cur.push_back(c);
    }
    flush();
    return tokens;
}

// Splits text into a leading number and a unit. Valid stays unset for text without a usable
// number, such as "auto". The two sizes, in half-points, serve em and rem.
TCSS_NumAttrVal ParseCssLength(std::string_view text, int32_t sizeHalfPoints, int32_t baseHalfPoints)
{
    TCSS_NumAttrVal v;
    size_t k = 0;
    while (k < text.size() && (text[k] == '-' || text[k] == '.' || (text[k] >= '0' && text[k] <= '9'))) ++k;
    std::string number(text.substr(0, k));
    if (!number.empty() && number[0] == '.') number.insert(0, "0");
    else if (number.size() > 1 && number[0] == '-' && number[1] == '.') number.insert(1, "0");
    if (number.empty() || number.size() > 64) return v;
    // A point is the decimal separator here, whatever the locale says.
    double d = 0;
    const char* first = number.c_str();
    const char* last = first + number.size();
    auto [end, ec] = std::from_chars(first, last, d, std::chars_format::fixed);
    // The scan above accepts any mix of digits, points and minus signs; requiring the parse to
    // reach the end rejects "1.2.3" and "5-3".
    if (ec != std::errc() || end != last || !std::isfinite(d)) return v;
    v.Valid = 1;
    v.Number = d;
    v.UnitText.assign(text.substr(k));
    for (char& c : v.UnitText)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    // The index becomes v.Unit, so the order here must match the cu... constants.
    static constexpr std::string_view Units[9] = {"%", "cm", "em", "in", "mm", "pc", "pt", "px", "rem"};
    v.Unit = cuOther;
    if (v.UnitText.empty()) v.Unit = cuPx;
    for (int u = 0; u < 9; ++u)
        if (v.UnitText == Units[u]) {
            v.Unit = uint8_t(u);
            break;
        }
    // A twip is 1/20 pt, so 1in, 2.54cm and 96px each give 1440. One half-point is 10 twips, hence
    // 1em at 24 half-points is 240. Percentages and unknown units set no Twips, and callers test
    // for PropUndefined before using it.
    switch (v.Unit) {
    case cuCm: v.Twips = ToTwips(d * 144000 / 254); break;
    case cuEm: v.Twips = ToTwips(d * sizeHalfPoints * 10); break;
    case cuIn: v.Twips = ToTwips(d * 1440); break;
    case cuMm: v.Twips = ToTwips(d * 14400 / 254); break;
    case cuPc: v.Twips = ToTwips(d * 240); break;
    case cuPt: v.Twips = ToTwips(d * 20); break;
    case cuPx: v.Twips = ToTwips(d * 1440 / 96); break;
    case cuRem: v.Twips = ToTwips(d * baseHalfPoints * 10); break;
    default: break;
    }
    return v;
}

// Expects lower-case text, as "rgb(" is compared exactly. The hex and rgb() forms write color only
// once the whole text has been accepted, so on a malformed value the caller's colour stands.
bool ParseCssColor(std::string_view text, int32_t& color)
{
    if (text.size() > 6 && text[0] == '#') {
        if (text.size() != 7) return false;
        uint32_t rgb = 0;
        for (size_t i = 1; i < 7; ++i) {
            int h = HexDigitValue(text[i]);
            if (h < 0) return false;
            rgb = rgb << 4 | uint32_t(h);
        }
        // Colours are stored with red in the lowest byte, the reverse of the hex notation:
        // "#FF8000" is read as 0xFF8000 and becomes 0x0080FF.
        color = int32_t((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
        return true;
    }
    if (text.size() > 9 && text.substr(0, 4) == "rgb(" && text.back() == ')') {
        std::string inside;
        for (char c : text.substr(4, text.size() - 5))
            if (c != ' ') inside.push_back(c);
        int32_t parts[3];
        int count = 0;
        size_t s = 0;
        while (s <= inside.size()) {
            size_t comma = inside.find(',', s);
            if (comma == std::string::npos) comma = inside.size();
            std::string part = inside.substr(s, comma - s);
            s = comma + 1;
            // Tested before storing, so a fourth part cannot write past parts.
            if (count == 3) return false;
            bool percent = !part.empty() && part.back() == '%';
            if (percent) part.pop_back();
            // Accepts digits only, so signs and fractions fail, and at most four of them, so atoi
            // cannot overflow. A percentage scales to 255 with the fraction dropped: 50% gives
            // 127.
            if (part.empty() || part.size() > 4 || part.find_first_not_of("0123456789") != std::string::npos) return false;
            int32_t n = std::atoi(part.c_str());
            if (percent) {
                if (n > 100) return false;
                n = n * 255 / 100;
            }
            if (n > 255) return false;
            parts[count++] = n;
        }
        if (count != 3) return false;
        color = parts[0] | parts[1] << 8 | parts[2] << 16;
        return true;
    }
    return FindCssColorName(text, color);
}

void EmitCharFormat(THtmlReader& r, const THtmlFrame& f)
{
    // Only what differs from the codes already in the paragraph is appended:
    // a code that repeats the value in effect changes nothing.
    TPar* par = r.L.CurPar;
    // Once the record is marked invalid, its values become undefined, so the loop below writes
    // each defined property it handles again.
    if (!r.EmittedValid) {
        SetCharFormatUndefined(r.Emitted);
        r.EmittedValid = true;
    }
    for (int p = 0; p < CharPropCount; ++p) {
        switch (p) {
        // These properties have no source in the HTML handling above and are left out of the
        // codes.
        case cpDoubleStrike: case cpCharStyle: case cpShadow: case cpOutline: case cpEmboss: case cpEngrave:
        case cpScale: case cpVertOffset: case cpKerning: continue;
        case cpColor:
            if (f.Kind == hkHr) continue;
            break;
        default: break;
        }
        const int32_t v = f.Char[p];
        if (v == PropUndefined || r.Emitted[p] == v) continue;
        par->AppendCode(uint8_t(p), v);
        // The record must follow each appended code. It is shared by the elements, so when a bold
        // child ends, the next text of its parent differs from it and the code that turns bold off
        // is written then.
        r.Emitted[p] = v;
    }
}

void EmitHtmlText(THtmlReader& r, const THtmlFrame& f, std::u16string_view text)
{
    if (text.empty()) return;
    EmitCharFormat(r, f);
    size_t i = 0;
    while (i < text.size()) {
        // Ordinary characters are gathered into a run and added in one go. A run stops at a
        // carriage return, at U+0000 or U+0001, and at characters that have a special code.
        size_t run = i;
        while (run < text.size() && text[run] != u'\r' && text[run] > 1 && !GetSpecialCharCode(text[run])) ++run;
        if (run > i) {
            // The run holds no U+0000 or U+0001, so it goes in as it stands.
            TPar* par = r.L.CurPar;
            par->Content.AddWideText(text.substr(i, run - i));
            par->Length += int32_t(run - i);
            par->ContentChanged();
            i = run;
            continue;
        }
        const char16_t c = text[i++];
        if (c == u'\r') {
            HtmlStartNewParagraph(r);
            // The text goes on in a new paragraph, so the element's format is brought up to date
            // there before more characters are added.
            EmitCharFormat(r, f);
        } else if (c > 1) {
            AppendSpecialChar(r.L, GetSpecialCharCode(c));
        }
    }
}
