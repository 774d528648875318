/*
 * Turns a character format and a paragraph format into one readable UTF-8 text, a list of phrases
 * joined by the caller's separator. Both describers walk their properties in a fixed order and
 * hand finished phrases to a shared collector, which also renders lengths, point sizes and
 * colours. An undefined property generally yields no phrase, so a partly defined format describes
 * just what it sets. The option bits travel with the collector and decide on unbreakable spaces,
 * colour numbers, default fonts and some negative phrases.
 */
#include "document/DescribeFormat.h"

#include "document/Borders.h"
#include "document/Lists.h"
#include "document/TabStops.h"
#include "foundation/Colors.h"
#include "foundation/Constants.h"
#include "foundation/Units.h"
#include "platform/Format.h"
#include "platform/Unicode.h"

using zrv::platform::Utf16ToUtf8;

namespace {

// Two bytes in UTF-8, which is why a value is rebuilt character by character instead of being
// overwritten in place.
constexpr const char* NoBreakSpace = "\xC2\xA0";

struct TUnderlineName {
    int32_t Style;
    const char* Name;
};
// Searched by style from the start; a style that is not listed adds no phrase.
constexpr TUnderlineName UnderlinePhrases[] = {
    {ulNone, "not underline"}, {ulSingle, "single underline"}, {ulWords, "word underline"},
    {ulDouble, "double underline"}, {ulDotted, "dotted underline"}, {ulThick, "thick underline"},
    {ulDash, "dash underline"}, {ulDashDot, "dash-dot underline"}, {ulDashDotDot, "dash-dot-dot underline"},
    {ulWave, "wave underline"}, {ulThickDotted, "thick dotted underline"}, {ulThickDash, "thick dash underline"},
    {ulThickDashDot, "thick dash-dot underline"}, {ulThickDashDotDot, "thick dash-dot-dot underline"},
    {ulHeavyWave, "heavy wave underline"}, {ulLongDash, "long dash underline"},
    {ulDoubleWave, "double wave underline"}, {ulThickLongDash, "thick long dash underline"},
};

// Holds references to the caller's text and separator, so both must outlive it. They must also be
// different strings, because the constructor empties the text.
class TPhrases {
public:
    TPhrases(std::string& text, const std::string& separator, int options)
        : FText(text), FSeparator(separator), FOptions(options)
    {
        FText.clear();
    }
    void Add(const std::string& phrase)
    {
        // Whether a separator is needed is read from the text itself, so the first phrase gets
        // none in front and the last none behind.
        if (!FText.empty())
            FText += FSeparator;
        FText += phrase;
    }
    // A value with its unit, spaces made unbreakable when asked.
    std::string Value(std::string v) const
    {
        // Applied to values alone, so a line can still break inside a label such as "font size: "
        // but not between a number and its unit. Comparing single bytes is enough, as a space byte
        // never occurs within a longer UTF-8 sequence.
        if (!(FOptions & fdoNoBreakSpaces))
            return v;
        std::string out;
        for (char c : v)
            out += c == ' ' ? std::string(NoBreakSpace) : std::string(1, c);
        return out;
    }
    std::string Twips(int32_t twips) const { return Value(Utf16ToUtf8(FormatTwipsInUnit(twips))); }
    std::string Points(double value) const { return Value(Utf16ToUtf8(FloatToStr(value)) + " pt"); }
    std::string Color(int32_t color) const
    {
        const COLORREF c = COLORREF(color);
        // The colour manager names the colour when there is one. Otherwise automatic is tested
        // first, then the table of names, and a colour without a name is spelt out with red taken
        // from the low byte: 0x000080FF gives RGB(255,128,0).
        std::string name = ColorManager ? Utf16ToUtf8(ColorManager->GetColorName(c))
                           : c == clAutomatic ? std::string("Auto")
                                              : [c] {
                                                    const char16_t* n = FindColorName(c);
                                                    return n ? Utf16ToUtf8(n) : Format("RGB(%d,%d,%d)", {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)});
                                                }();
        // Puts the decimal colour value between two 0x13 characters ahead of the name, so 255 is
        // written as 0x13, "255", 0x13, a space and the name. Automatic gets no number.
        if ((FOptions & fdoColorNumbers) && c != clAutomatic)
            return "\x13" + std::to_string(c) + "\x13 " + name;
        return name;
    }
    int Options() const { return FOptions; }

private:
    std::string& FText;
    const std::string& FSeparator;
    int FOptions;
};

// The format is taken by value because the default font and size are filled into it; the caller's
// format must not gain properties it did not define.
void DescribeChar(TCharFormat f, TPhrases& out)
{
    if (out.Options() & fdoDefaultFont) {
        if (f[cpFont] == PropUndefined)
            f[cpFont] = DefaultCharFormat[cpFont];
        if (f[cpSize] == PropUndefined)
            f[cpSize] = DefaultCharFormat[cpSize];
    }
    const auto def = [&](int i) { return f[i] != PropUndefined; };
    const auto toggle = [&](int i, const char* on, const char* off) {
        if (def(i))
            out.Add(f[i] ? on : off);
    };
    if (def(cpFont)) {
        const std::u16string name = DescribedFontName(f[cpFont]);
        if (!name.empty())
            out.Add("font: " + Utf16ToUtf8(name));
    }
    // The size is stored in half points: 21 reads as "10.5 pt" and 24 as "12 pt".
    if (def(cpSize))
        out.Add("font size: " + out.Value(Format("%g", {f[cpSize] / 2.0}) + " pt"));
    toggle(cpBold, "bold", "not bold");
    toggle(cpItalic, "italic", "not italic");
    // A switched-off strike is mentioned only when double strike is explicitly off as well or
    // negatives are asked for. With double strike on or undefined, and no negatives, it stays
    // silent.
    if (def(cpStrike)) {
        if (f[cpStrike] == 1)
            out.Add("strike");
        else if (f[cpDoubleStrike] == 0 || (out.Options() & fdoNegatives))
            out.Add("not strike");
    }
    if (def(cpDoubleStrike)) {
        if (f[cpDoubleStrike] == 1)
            out.Add("double strike");
        else if (out.Options() & fdoNegatives)
            out.Add("not double strike");
    }
    if (def(cpUnderline))
        for (const TUnderlineName& u : UnderlinePhrases)
            if (u.Style == f[cpUnderline])
                out.Add(u.Name);
    if (def(cpUnderlineColor))
        out.Add("underline color: " + out.Color(f[cpUnderlineColor]));
    toggle(cpSmallCaps, "small caps", "no small caps");
    toggle(cpAllCaps, "all caps", "no all caps");
    toggle(cpShadow, "shadow", "no shadow");
    toggle(cpOutline, "outline", "no outline");
    toggle(cpEmboss, "emboss", "no emboss");
    toggle(cpEngrave, "engrave", "no engrave");
    if (def(cpColor))
        out.Add("font color: " + out.Color(f[cpColor]));
    if (def(cpHighlight)) {
        // The two special values are tested before the colour is rendered, since they have
        // wordings of their own here.
        const int32_t h = f[cpHighlight];
        out.Add("highlight color: " +
                (h == HighlightAny ? std::string("(Any)") : h == ColorAuto ? std::string("(None)") : out.Color(h)));
    }
    if (def(cpVertScript)) {
        static const char* const scripts[] = {"no scripts", "superscript", "subscript"};
        // The range check guards the array index; a value outside 0 to 2 adds nothing.
        if (f[cpVertScript] >= 0 && f[cpVertScript] <= 2)
            out.Add(scripts[f[cpVertScript]]);
    }
    if (def(cpScale))
        out.Add(f[cpScale] == 100 ? std::string("no character scaling")
                                  : Format("character scale: %d%%", {f[cpScale]}));
    // Stored in twips of 0.05 pt, so 30 reads as "1.5 pt"; a negative value keeps its sign.
    if (def(cpSpacing))
        out.Add(f[cpSpacing] == 0 ? std::string("normal character spacing")
                                  : "character spacing: " + out.Points(f[cpSpacing] * 0.05));
    if (def(cpVertOffset)) {
        const int32_t v = f[cpVertOffset];
        // The direction goes into the label and the number is shown without a sign: -3 reads as
        // "vertical offset down: 3 pt". Widening to 64 bits before negating keeps the lowest
        // 32-bit value from overflowing.
        if (v == 0)
            out.Add("no vertical offset");
        else
            out.Add((v < 0 ? "vertical offset down: " : "vertical offset up: ") +
                    out.Value(std::to_string(v < 0 ? -int64_t(v) : int64_t(v)) + " pt"));
    }
    if (def(cpKerning))
        out.Add(f[cpKerning] == 0 ? std::string("no kerning")
                                  : "kerning: " + out.Value(std::to_string(f[cpKerning] / 2) + " pt") + " and greater");
}

// Paragraph attributes are read through accessors, and each one is tested for being undefined
// before its value is used. Some phrases need two attributes, such as the line spacing with its
// multiple flag.
void DescribePar(const TParFormat& f, TPhrases& out)
{
    const auto def = [&](int i) { return !IsParAttrUndefined(f, i); };
    const auto get = [&](int i) { return GetParAttr(f, i); };
    const auto toggle = [&](int i, const char* on, const char* off) {
        if (def(i))
            out.Add(get(i) ? on : off);
    };
    if (def(ppFirstIndent)) {
        const int32_t v = get(ppFirstIndent);
        if (v == 0)
            out.Add("no first line indent/outdent");
        else if (v < 0)
            out.Add("first line outdent: " + out.Twips(-v));
        else
            out.Add("first line indent: " + out.Twips(v));
    }
    if (def(ppLeftIndent)) {
        // With an outdent the position of the first line is reported, not that of the following
        // ones: a left indent of 720 and a first indent of -360 read as an outdent of 360 and a
        // left indent of 360 twips, in the current unit.
        int32_t left = get(ppLeftIndent);
        if (def(ppFirstIndent) && get(ppFirstIndent) < 0)
            left += get(ppFirstIndent);
        out.Add("left indent: " + out.Twips(left));
    }
    // The number means nothing without the flag, so both must be defined. With the flag set, 240
    // stands for one line: 300 reads as a multiple of 1.25.
    if (def(ppLineSpacing) && def(ppLineMultiple)) {
        const int32_t v = get(ppLineSpacing);
        if (get(ppLineMultiple)) {
            if (v == 240)
                out.Add("single line spacing");
            else if (v == 360)
                out.Add("1.5 lines spacing");
            else if (v == 480)
                out.Add("double line spacing");
            else
                out.Add("single line spacing multiple: " + out.Value(Utf16ToUtf8(FloatToStr(v / 240.0))));
        } else {
            // Without the flag the sign selects the rule: -240 is exactly 12 pt, 240 is at least
            // 12 pt, and 0 falls under exactly.
            const double pts = (v < 0 ? -double(v) : double(v)) * 0.05;
            out.Add((v <= 0 ? "line spacing exactly: " : "line spacing at least: ") + out.Points(pts));
        }
    }
    if (def(ppRightIndent))
        out.Add("right indent: " + out.Twips(get(ppRightIndent)));
    if (def(ppAlign)) {
        static const char* const aligns[] = {"left alignment", "centered alignment", "right alignment"};
        const int32_t a = get(ppAlign);
        // Every value outside 0 to 2 is worded as justified.
        out.Add(a >= 0 && a <= 2 ? aligns[a] : "justified alignment");
    }
    toggle(ppKeepNext, "keep with next paragraph", "do not keep with next paragraph");
    toggle(ppKeepTogether, "keep paragraph lines together", "do not keep paragraph lines together");
    toggle(ppPageBreakBefore, "page break before", "no page break before");
    toggle(ppWidowControl, "widow/orphan control", "no widow/orphan control");
    toggle(ppNoHyphen, "do not hyphenate", "\"do not hyphenate\" turned off");
    for (int i : {int(ppSpaceBefore), int(ppSpaceAfter)}) {
        if (!def(i))
            continue;
        const int32_t v = get(i);
        // The automatic value is a marker and must be caught before the conversion from twips to
        // points.
        out.Add(std::string(i == ppSpaceBefore ? "spacing before: " : "spacing after: ") +
                (v == SpaceAuto ? std::string("Auto") : out.Points(v * 0.05)));
    }
    toggle(ppContextualSpacing, "don't add space between paragraphs of the same style",
           "\"don't add space between paragraphs of the same style\" turned off");
    toggle(ppNoLineNumbers, "suppress line numbers", "don't suppress line numbers");
    if (def(ppOutlineLevel)) {
        const int32_t v = get(ppOutlineLevel);
        // Levels are stored from 0 and shown from 1, so 0 reads as "outline level: 1".
        out.Add("outline level: " + (v == OutlineBodyText ? std::string("body text") : std::to_string(v + 1)));
    }
    if (def(ppTabs)) {
        const int32_t index = get(ppTabs);
        TTabManager& tabs = TabManager();
        // The index comes from the format, so it is checked against the table count before use.
        // Index 0 means no stops and is mentioned only when negatives are asked for; an index
        // beyond the count adds nothing.
        if (index > 0 && index < tabs.Count()) {
            const TTabTable& table = *tabs.Table(index);
            std::string stops;
            for (int i = 0; i < table.Count(); ++i) {
                const uint32_t w = table.Stop(i);
                const int kind = TabKind(w);
                const std::string pos = out.Twips(TabPosition(w));
                if (i)
                    stops += ", ";
                // A kind above 4 is worded like kind 0, which keeps the lookup within the first
                // five descriptions.
                stops += Format(TabStopDescriptions[size_t(kind < 5 ? kind : 0)], {pos});
            }
            out.Add("tab stops: " + stops);
        } else if (index == 0 && (out.Options() & fdoNegatives)) {
            out.Add("no tab stops");
        }
    }
    if (def(ppList) && get(ppList) != 0) {
        // A handle that gives no list is passed over without a phrase.
        if (const TAutoList* list = ListOfHandle(get(ppList))) {
            const int kind = list->Kind();
            if (kind == 0)
                out.Add("simple bulleted list");
            else if (kind == 1)
                out.Add("simple numbered list");
            else
                out.Add(Format("outline list (level %d)", {(def(ppListLevel) ? get(ppListLevel) : 0) + 1}));
        }
    }
    if (def(ppBorders)) {
        const int32_t index = get(ppBorders);
        // Index 0 is the pool's set without borders, so one short phrase replaces five. An index
        // the pool does not hold also yields that set, but then reads as "no border" for every
        // side.
        if (index == 0) {
            out.Add("no paragraph borders");
        } else {
            const TBorderSet& set = GetBorderSet(index);
            std::string parts[BorderSetSize];
            for (int k = 0; k < BorderSetSize; ++k) {
                const TBorder& b = set.B[k];
                parts[k] = b.Style == bsNone ? std::string("no border")
                                             : out.Value(BorderWidthText(b.Width) + " pt") + " " + out.Color(b.Color);
            }
            out.Add("paragraph borders: left - " + parts[bdLeft] + ", top - " + parts[bdTop] + ", right - " +
                    parts[bdRight] + ", bottom - " + parts[bdBottom] + ", inside - " + parts[bdBetween]);
        }
    }
    if (def(ppShading)) {
        const int32_t v = get(ppShading);
        // Any negative value means no shading, so only values from 0 up are rendered as colours.
        out.Add(v < 0 ? std::string("no paragraph shading") : "paragraph shading: " + out.Color(v));
    }
}

}

std::string BorderWidthText(int32_t twips)
{
    // Five twips make a quarter point, so only multiples of five can be written as fractions.
    // Others become decimals: 8 twips read as "0.4".
    if (twips % 5 != 0)
        return Utf16ToUtf8(FloatToStr(twips * 0.05));
    std::string text;
    // Splits the width into whole points and a remainder of 5, 10 or 15 twips: 25 gives "1 1/4",
    // 10 gives "1/2" and 40 gives "2".
    const int32_t points = twips / 20;
    const int32_t rest = twips % 20 < 0 ? -(twips % 20) : twips % 20;
    if (points != 0)
        text = std::to_string(points);
    if (rest != 0) {
        if (!text.empty())
            text += ' ';
        text += rest == 5 ? "1/4" : rest == 10 ? "1/2" : "3/4";
    }
    // A zero width still reads as a number.
    return text.empty() ? std::string("0") : text;
}

// Either format may be null and is then left out. The text is emptied first in any case, so with
// both null the result is an empty string. Character phrases come before paragraph phrases, and
// the separator also joins the two groups because one collector serves both.
void DescribeFormat(const TCharFormat* cf, const TParFormat* pf, const std::string& separator,
                    std::string& text, int options)
{
    TPhrases out(text, separator, options);
    if (cf)
        DescribeChar(*cf, out);
    if (pf)
        DescribePar(*pf, out);
}
