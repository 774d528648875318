/*
 * Holds the shared word tables for writing and reading HTML, and turns colours into markup text
 * and back. Colours are integers with red in the lowest byte and blue in the third, the reverse of
 * the #rrggbb order in a page. For output, a colour is first sought in the sixteen-name table and
 * otherwise written as hex digits. For input, a name is sought by binary search in the longer CSS
 * table. The tables are constant and the functions keep no state, so no order of calls is needed.
 */
#include "formats/markup/HTML.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

// Must stay in ascending order of character: the text escaper stops at the first entry greater
// than its character. It also passes characters above '>' straight through, so an entry with a
// higher code would need a change there too.
const THtmlEscape HtmlEscapes[4] = {
    {u'"', "&quot;"},
    {u'&', "&amp;"},
    {u'<', "&lt;"},
    {u'>', "&gt;"},
};

// Red sits in the low byte, so 0x0000FF is red and 0xFF0000 is blue. ColorToHTML scans from the
// start, so order does not affect correctness.
const THtmlColorName HtmlColorNames[16] = {
    {0x000000, "black"},  {0x008000, "green"},  {0xC0C0C0, "silver"}, {0x00FF00, "lime"},
    {0x808080, "gray"},   {0x008080, "olive"},  {0xFFFFFF, "white"},  {0x00FFFF, "yellow"},
    {0x000080, "maroon"}, {0x800000, "navy"},   {0x0000FF, "red"},    {0xFF0000, "blue"},
    {0x800080, "purple"}, {0x808000, "teal"},   {0xFF00FF, "fuchsia"}, {0xFFFF00, "aqua"},
};

// Must stay sorted by name in plain byte order, because FindCssColorName searches it by halving; a
// misplaced entry could make itself or others unfindable. Two names may share a value, as aqua and
// cyan do, since lookup goes only from name to colour.
const THtmlColorName CssColorNames[CssColorNameCount] = {
    {0x00fff8f0, "aliceblue"},
    {0x00d7ebfa, "antiquewhite"},
    {0x00ffff00, "aqua"},
    {0x00d4ff7f, "aquamarine"},
    {0x00fffff0, "azure"},
    {0x00dcf5f5, "beige"},
    {0x00c4e4ff, "bisque"},
    {0x00000000, "black"},
    {0x00cdebff, "blanchedalmond"},
    {0x00ff0000, "blue"},
    {0x00e22b8a, "blueviolet"},
    {0x002a2aa5, "brown"},
    {0x0087b8de, "burlywood"},
    {0x00a09e5f, "cadetblue"},
    {0x0000ff7f, "chartreuse"},
    {0x001e69d2, "chocolate"},
    {0x00507fff, "coral"},
    {0x00ed9564, "cornflowerblue"},
    {0x00dcf8ff, "cornsilk"},
    {0x003c14dc, "crimson"},
    {0x00ffff00, "cyan"},
    {0x008b0000, "darkblue"},
    {0x008b8b00, "darkcyan"},
    {0x00a9a9a9, "darkgray"},
    {0x00006400, "darkgreen"},
    {0x006bb7bd, "darkkhaki"},
    {0x008b008b, "darkmagenta"},
    {0x002f6b55, "darkolivegreen"},
    {0x00008cff, "darkorange"},
    {0x00cc3299, "darkorchid"},
    {0x0000008b, "darkred"},
    {0x007a96e9, "darksalmon"},
    {0x008fbc8f, "darkseagreen"},
    {0x008b3d48, "darkslateblue"},
    {0x004f4f2f, "darkslategray"},
    {0x00d1ce00, "darkturquoise"},
    {0x00d30094, "darkviolet"},
    {0x009314ff, "deeppink"},
    {0x00ffbf00, "deepskyblue"},
    {0x00696969, "dimgray"},
    {0x00ff901e, "dodgerblue"},
    {0x002222b2, "firebrick"},
    {0x00f0faff, "floralwhite"},
    {0x00228b22, "forestgreen"},
    {0x00ff00ff, "fuchsia"},
    {0x00dcdcdc, "gainsboro"},
    {0x00fff8f8, "ghostwhite"},
    {0x0000d7ff, "gold"},
    {0x0020a5da, "goldenrod"},
    {0x00808080, "gray"},
    {0x00008000, "green"},
    {0x002fffad, "greenyellow"},
    {0x00f0fff0, "honeydew"},
    {0x00b469ff, "hotpink"},
    {0x005c5ccd, "indianred"},
    {0x0082004b, "indigo"},
    {0x00f0ffff, "ivory"},
    {0x008ce6f0, "khaki"},
    {0x00fae6e6, "lavender"},
    {0x00f5f0ff, "lavenderblush"},
    {0x0000fc7c, "lawngreen"},
    {0x00cdfaff, "lemonchiffon"},
    {0x00e6d8ad, "lightblue"},
    {0x008080f0, "lightcoral"},
    {0x00ffffe0, "lightcyan"},
    {0x00d2fafa, "lightgoldenrodyellow"},
    {0x00d3d3d3, "lightgray"},
    {0x0090ee90, "lightgreen"},
    {0x00c1b6ff, "lightpink"},
    {0x007aa0ff, "lightsalmon"},
    {0x00aab220, "lightseagreen"},
    {0x00face87, "lightskyblue"},
    {0x00998877, "lightslategray"},
    {0x00dec4b0, "lightsteelblue"},
    {0x00e0ffff, "lightyellow"},
    {0x0000ff00, "lime"},
    {0x0032cd32, "limegreen"},
    {0x00e6f0fa, "linen"},
    {0x00ff00ff, "magenta"},
    {0x00000080, "maroon"},
    {0x00aacd66, "mediumaquamarine"},
    {0x00cd0000, "mediumblue"},
    {0x00d355ba, "mediumorchid"},
    {0x00db7093, "mediumpurple"},
    {0x0071b33c, "mediumseagreen"},
    {0x00ee687b, "mediumslateblue"},
    {0x009afa00, "mediumspringgreen"},
    {0x00ccd148, "mediumturquoise"},
    {0x008515c7, "mediumvioletred"},
    {0x00701919, "midnightblue"},
    {0x00fafff5, "mintcream"},
    {0x00e1e4ff, "mistyrose"},
    {0x00b5e4ff, "moccasin"},
    {0x00addeff, "navajowhite"},
    {0x00800000, "navy"},
    {0x00e6f5fd, "oldlace"},
    {0x00008080, "olive"},
    {0x00238e6b, "olivedrab"},
    {0x0000a5ff, "orange"},
    {0x000045ff, "orangered"},
    {0x00d670da, "orchid"},
    {0x00aae8ee, "palegoldenrod"},
    {0x0098fb98, "palegreen"},
    {0x00eeeeaf, "paleturquoise"},
    {0x009370db, "palevioletred"},
    {0x00d5efff, "papayawhip"},
    {0x00b9daff, "peachpuff"},
    {0x003f85cd, "peru"},
    {0x00cbc0ff, "pink"},
    {0x00dda0dd, "plum"},
    {0x00e6e0b0, "powderblue"},
    {0x00800080, "purple"},
    {0x000000ff, "red"},
    {0x008f8fbc, "rosybrown"},
    {0x00e16941, "royalblue"},
    {0x0013458b, "saddlebrown"},
    {0x007280fa, "salmon"},
    {0x0060a4f4, "sandybrown"},
    {0x00578b2e, "seagreen"},
    {0x00eef5ff, "seashell"},
    {0x002d52a0, "sienna"},
    {0x00c0c0c0, "silver"},
    {0x00ebce87, "skyblue"},
    {0x00cd5a6a, "slateblue"},
    {0x00908070, "slategray"},
    {0x00fafaff, "snow"},
    {0x007fff00, "springgreen"},
    {0x00b48246, "steelblue"},
    {0x008cb4d2, "tan"},
    {0x00808000, "teal"},
    {0x00d8bfd8, "thistle"},
    {0x004763ff, "tomato"},
    {0x00d0e040, "turquoise"},
    {0x00ee82ee, "violet"},
    {0x00b3def5, "wheat"},
    {0x00ffffff, "white"},
    {0x00f5f5f5, "whitesmoke"},
    {0x0000ffff, "yellow"},
    {0x0032cd9a, "yellowgreen"},
};

// Indexed by the numeric alignment value, so the order of the words is part of their meaning.
const char* const CssAlignNames[4] = {"left", "center", "right", "justify"};
const char* const CssVerticalAlignNames[3] = {"top", "middle", "bottom"};
const char* const CssPageBreakNames[2] = {"auto", "avoid"};

std::string FormatHtmlHexColor(int32_t color)
{
    const uint32_t c = uint32_t(color);
    // Swaps the outer bytes, keeps green in place and drops the top byte. For 0x00ed9564 the parts
    // are red 64, green 95 and blue ed, which gives "#6495ed".
    const uint32_t rgb = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    char text[16];
    // Pads with zeros to six digits, so pure blue gives "#0000ff"; with the sign and the
    // terminator this takes eight bytes of the buffer.
    std::snprintf(text, sizeof text, "#%.6x", rgb);
    return text;
}

std::string ColorToHTML(int32_t color)
{
    // The whole integer is compared, so a value with anything in its top byte matches no name and
    // goes on to the hex form, where that byte is dropped.
    for (const THtmlColorName& n : HtmlColorNames)
        if (n.Color == color) return n.Name;
    return FormatHtmlHexColor(color);
}

bool FindCssColorName(std::string_view name, int32_t& color)
{
    const THtmlColorName* end = CssColorNames + CssColorNameCount;
    // Finds the first entry not less than the key. The comparison is case-sensitive and the table
    // is all lower case, so a caller must pass the name in lower case.
    const THtmlColorName* it = std::lower_bound(CssColorNames, end, name,
        [](const THtmlColorName& n, std::string_view key) { return std::string_view(n.Name) < key; });
    // The search also stops at a neighbour when the name is absent, hence the test for equality.
    // On failure the caller's color is left untouched.
    if (it == end || std::string_view(it->Name) != name) return false;
    color = it->Color;
    return true;
}
