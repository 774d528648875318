// Clipboard HTML: the header, decoding, the tokenizer with its element tree
// and implied end tags, character references, the whitespace rules, the
// style-sheet collection and the reader's driver.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/PasteTarget.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/TableRows.h"
#include "formats/markup/HTML.h"
#include "formats/markup/HTMLReaderState.h"
#include "formats/markup/XML.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocLoader.h"
#include "foundation/Options.h"
#include "platform/CodePages.h"
#include "platform/HexDigits.h"

// Turns clipboard HTML into a tree of XML nodes and prepares that tree for emission into the
// document. ReadHtml drives the steps: cut the page out of the clipboard header, sniff its
// encoding and decode it, tokenize it into elements and text nodes, settle whitespace, collect
// style rules from the head, then hand the body to ReadHtmlElements. The steps share one
// THtmlReader, which owns the tree, the tag numbering and the rules. Order matters: whitespace
// needs the finished tree, and emission needs both whitespace and rules. Nodes reuse generic
// fields: Tag is the kind, Data the logical parent, LastProp the depth.
const char* const HtmlTagNameText =
    "a\rabbr\racronym\raddress\rapplet\rarea\rarticle\raside\raudio\rb\rbase\rbasefont\rbdi\rbdo\r"
    "big\rblockquote\rbody\rbr\rbutton\rcanvas\rcaption\rcenter\rcite\rcode\rcol\rcolgroup\rdata\r"
    "datalist\rdd\rdel\rdetails\rdfn\rdialog\rdir\rdiv\rdl\rdt\rem\rembed\rfieldset\rfigcaption\r"
    "figure\rfont\rfooter\rform\rframe\rframeset\rh1\rh2\rh3\rh4\rh5\rh6\rh7\rh8\rh9\rhead\rheader\r"
    "hr\rhtml\ri\riframe\rimg\rinput\rins\rkbd\rlabel\rlegend\rli\rlink\rmain\rmap\rmark\rmeta\r"
    "meter\rnav\rnoframes\rnoscript\robject\rol\roptgroup\roption\routput\rp\rparam\rpicture\rpre\r"
    "progress\rq\rrp\rrt\rruby\rs\rsamp\rscript\rsection\rselect\rsmall\rsource\rspan\rstrike\r"
    "strong\rstyle\rsub\rsummary\rsup\rsvg\rtable\rtbody\rtd\rtemplate\rtextarea\rtfoot\rth\rthead\r"
    "time\rtitle\rtr\rtrack\rtt\ru\rul\rvar\rvideo\rwbr";

// The names are in alphabetical order and their number must equal CssPropertyCount. One name too
// many does not compile, but one too few compiles and leaves a null pointer at the end of the
// array.
const char* const CssPropertyNames[CssPropertyCount] = {
    "background", "background-color", "border", "border-bottom", "border-bottom-color", "border-bottom-style",
    "border-bottom-width", "border-color", "border-left", "border-left-color", "border-left-style",
    "border-left-width", "border-right", "border-right-color", "border-right-style", "border-right-width",
    "border-style", "border-top", "border-top-color", "border-top-style", "border-top-width", "border-width",
    "color", "float", "font", "font-family", "font-size", "font-style", "font-variant", "font-weight", "height",
    "line-height", "list-style", "list-style-type", "margin", "margin-bottom", "margin-left", "margin-right",
    "margin-top", "padding", "padding-bottom", "padding-left", "padding-right", "padding-top", "quotes",
    "text-align", "text-decoration", "text-decoration-color", "text-decoration-line", "text-decoration-style",
    "text-indent", "text-transform", "vertical-align", "width",
};

namespace {

// An element that would nest deeper than this in the tree is attached higher
// up, to the first element on its closing chain that is not that deep, so
// that no walk up the tree and no replay of inherited declarations grows
// with the input.
constexpr int32_t MaxHtmlDepth = 200;

using TKindSet = std::array<bool, 128>;

// Builds a lookup table indexed by kind while compiling. The tables below are constexpr, so a kind
// of 128 or more in a list stops the build instead of writing past the array.
constexpr TKindSet MakeSet(std::initializer_list<int32_t> kinds)
{
    TKindSet s{};
    for (int32_t k : kinds) s[size_t(k)] = true;
    return s;
}

// Elements that cannot have content. EndStartTag leaves the current position at their parent, so
// the text after a br becomes its sibling and no end tag is awaited.
constexpr TKindSet VoidElements = MakeSet({hkArea, hkBase, hkBr, hkCol, hkEmbed, hkHr, hkImg, hkInput, hkLink, hkMeta,
                                       hkParam, hkSource, hkTrack, hkWbr});
// Elements that bound a run of inline text. ApplyHtmlWhitespace drops spaces at their edges, and
// an inline element that contains one of them is treated as a boundary too. hkPre has to stay in
// this set: that is what keeps preformatted text out of the runs that get collapsed.
constexpr TKindSet BlockElements = MakeSet({hkAddress, hkArticle, hkAside, hkBlockquote, hkBody, hkCanvas, hkDd, hkDiv,
                                        hkDl, hkDt, hkFieldset, hkFigcaption, hkFigure, hkFooter, hkForm, hkH1, hkH2,
                                        hkH3, hkH4, hkH5, hkH6, hkH7, hkH8, hkH9, hkHeader, hkHr, hkLi, hkMain, hkNav,
                                        hkNoscript, hkOl, hkP, hkPre, hkSection, hkTable, hkTd, hkTfoot, hkTh, hkThead,
                                        hkTr, hkUl, hkVideo});
// Start tags that end an open p without an end tag. This differs from BlockElements on purpose of
// use: li, td and body bound whitespace but do not close a paragraph, while details closes a
// paragraph and is not in the other set.
constexpr TKindSet ClosesParagraph = MakeSet({hkAddress, hkArticle, hkAside, hkBlockquote, hkDetails, hkDiv, hkDl,
                                          hkFieldset, hkFigcaption, hkFigure, hkFooter, hkForm, hkH1, hkH2, hkH3, hkH4,
                                          hkH5, hkH6, hkH7, hkH8, hkH9, hkHeader, hkHr, hkMain, hkNav, hkOl, hkP, hkPre,
                                          hkSection, hkTable, hkUl});

// The range test is needed because kinds outside 0 to 127 do occur: KindOfName hands out new
// numbers for unknown tags. Such a kind belongs to no set.
bool InSet(const TKindSet& set, int32_t kind) { return kind >= 0 && kind < 128 && set[size_t(kind)]; }

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Broader than IsHtmlSpace below: every code up to 0x20 separates names and attributes in the
// tokenizer, control characters included.
bool IsSpace(char16_t c) { return c <= 0x20; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// ---- decoding ----------------------------------------------------------------------

void AppendCodePoint(std::u16string& out, uint32_t cp)
{
    // Codes above the basic plane become a surrogate pair. For 0x1F600 the remainder is 0xF600,
    // whose upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00. The caller
    // must keep cp at or below 0x10FFFF, or the first half leaves the surrogate range.
    if (cp < 0x10000) {
        out.push_back(char16_t(cp));
    } else {
        cp -= 0x10000;
        out.push_back(char16_t(0xD800 + (cp >> 10)));
        out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    }
}

// UTF-8 as the clipboard gives it: continuation bytes are taken as they come;
// anything else of 0x80 or above is "?". Never reads past the end.
std::u16string DecodeUtf8(const uint8_t* p, size_t n)
{
    std::u16string out;
    // One unit per byte is enough room: the longest sequence, four bytes, gives two units at most.
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        uint8_t b = p[i];
        if (b < 0x80) {
            out.push_back(char16_t(b));
            ++i;
        } else if ((b & 0xE0) == 0xC0) {
            // A sequence cut off by the end of the input is dropped and ends the decoding; the
            // longer forms below do the same.
            if (i + 1 >= n) break;
            // The lead byte gives the upper five bits and the next byte the lower six: 0xC3 0xA9
            // gives 0xC0 + 0x29 = 0xE9.
            out.push_back(char16_t((b & 0x1F) << 6 | (p[i + 1] & 0x3F)));
            i += 2;
        } else if ((b & 0xF0) == 0xE0) {
            if (i + 2 >= n) break;
            out.push_back(char16_t((b & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F)));
            i += 3;
        } else if ((b & 0xF8) == 0xF0) {
            if (i + 3 >= n) break;
            uint32_t cp = uint32_t(b & 0x07) << 18 | uint32_t(p[i + 1] & 0x3F) << 12 | uint32_t(p[i + 2] & 0x3F) << 6 |
                          uint32_t(p[i + 3] & 0x3F);
            // Four bytes can encode values below 0x10000 or above 0x10FFFF. Those would not form a
            // surrogate pair, so they become a question mark before AppendCodePoint sees them.
            if (cp >= 0x10000 && cp <= 0x10FFFF) AppendCodePoint(out, cp);
            else out.push_back(u'?');
            i += 4;
        } else {
            out.push_back(u'?');
            i += 4;
        }
    }
    return out;
}

std::u16string DecodeUtf16(const uint8_t* p, size_t n, bool bigEndian)
{
    std::u16string out;
    out.reserve(n / 2);
    // Units are read in pairs of bytes; a single byte left over at the end is ignored.
    for (size_t i = 0; i + 1 < n; i += 2)
        out.push_back(bigEndian ? char16_t(p[i] << 8 | p[i + 1]) : char16_t(p[i] | p[i + 1] << 8));
    return out;
}

} // namespace

namespace {

// The five bytes HTML counts as white space, used on raw bytes before the encoding is known.
bool IsHtmlSpace(uint8_t b) { return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20; }

uint8_t LowerByte(uint8_t b) { return b >= 'A' && b <= 'Z' ? uint8_t(b + 32) : b; }

// Only the input is lowered, so word must be given in lower case. p must not lie past end, because
// the distance is taken as unsigned and would turn into a huge length.
bool StartsWithNoCase(const uint8_t* p, const uint8_t* end, std::string_view word)
{
    if (size_t(end - p) < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (LowerByte(p[i]) != uint8_t(word[i])) return false;
    return true;
}

// Exact search, returning null when there is no match; callers then take the end of the data as
// the place to go on from.
const uint8_t* FindBytes(const uint8_t* p, const uint8_t* end, std::string_view what)
{
    std::string_view hay(reinterpret_cast<const char*>(p), size_t(end - p));
    size_t at = hay.find(what);
    return at == std::string_view::npos ? nullptr : p + at;
}

const uint8_t* FindNoCase(const uint8_t* p, const uint8_t* end, std::string_view word)
{
    for (; p < end; ++p)
        if (StartsWithNoCase(p, end, word)) return p;
    return nullptr;
}

} // namespace

// Maps an encoding label, trimmed and compared without regard to case, to a way of decoding. UTF-8
// and UTF-16 have their own kinds; other labels come from the table, either as a Windows code page
// or as a named charset for the converter. A label found nowhere leaves the kind unknown, which
// makes the callers try their next source.
THtmlEncoding HtmlEncodingOfLabel(std::string_view label)
{
    while (!label.empty() && IsHtmlSpace(uint8_t(label.front()))) label.remove_prefix(1);
    while (!label.empty() && IsHtmlSpace(uint8_t(label.back()))) label.remove_suffix(1);
    std::string name;
    for (char c : label) name.push_back(char(LowerByte(uint8_t(c))));
    THtmlEncoding e;
    // A null Charset marks a code page entry; with a Charset the code page is 0 and is not used
    // for decoding.
    struct TLabel {
        const char* Name;
        UINT CodePage;
        const char* Charset;
    };
    // Labels as browsers take them; the Latin-1 and ASCII labels mean 1252 as they do there.
    static const TLabel Labels[] = {
        {"windows-1250", 1250, nullptr}, {"windows-1251", 1251, nullptr}, {"windows-1252", 1252, nullptr},
        {"windows-1253", 1253, nullptr}, {"windows-1254", 1254, nullptr}, {"windows-1255", 1255, nullptr},
        {"windows-1256", 1256, nullptr}, {"windows-1257", 1257, nullptr}, {"windows-1258", 1258, nullptr},
        {"cp1250", 1250, nullptr},       {"cp1251", 1251, nullptr},       {"cp1252", 1252, nullptr},
        {"cp1253", 1253, nullptr},       {"cp1254", 1254, nullptr},       {"cp1255", 1255, nullptr},
        {"cp1256", 1256, nullptr},       {"cp1257", 1257, nullptr},       {"cp1258", 1258, nullptr},
        {"x-cp1250", 1250, nullptr},     {"x-cp1251", 1251, nullptr},     {"iso-8859-1", 1252, nullptr},
        {"iso8859-1", 1252, nullptr},    {"iso_8859-1", 1252, nullptr},   {"latin1", 1252, nullptr},
        {"l1", 1252, nullptr},           {"us-ascii", 1252, nullptr},     {"ascii", 1252, nullptr},
        {"iso-8859-9", 1254, nullptr},   {"latin5", 1254, nullptr},       {"iso-8859-11", 874, nullptr},
        {"tis-620", 874, nullptr},       {"windows-874", 874, nullptr},   {"shift_jis", 932, nullptr},
        {"shift-jis", 932, nullptr},     {"sjis", 932, nullptr},          {"ms_kanji", 932, nullptr},
        {"x-sjis", 932, nullptr},        {"windows-31j", 932, nullptr},   {"gb2312", 936, nullptr},
        {"gbk", 936, nullptr},           {"x-gbk", 936, nullptr},         {"chinese", 936, nullptr},
        {"euc-kr", 949, nullptr},        {"ks_c_5601-1987", 949, nullptr}, {"windows-949", 949, nullptr},
        {"big5", 950, nullptr},          {"big5-hkscs", 950, nullptr},    {"x-x-big5", 950, nullptr},
        {"macintosh", 10000, nullptr},   {"mac", 10000, nullptr},         {"x-mac-roman", 10000, nullptr},
        {"x-mac-cyrillic", 10007, nullptr}, {"gb18030", 0, "GB18030"},    {"koi8-r", 0, "KOI8-R"},
        {"koi8", 0, "KOI8-R"},           {"koi8-u", 0, "KOI8-U"},         {"euc-jp", 0, "EUC-JP"},
        {"iso-2022-jp", 0, "ISO-2022-JP"}, {"ibm866", 0, "CP866"},        {"cp866", 0, "CP866"},
        {"iso-8859-2", 0, "ISO-8859-2"}, {"iso-8859-3", 0, "ISO-8859-3"}, {"iso-8859-4", 0, "ISO-8859-4"},
        {"iso-8859-5", 0, "ISO-8859-5"}, {"iso-8859-6", 0, "ISO-8859-6"}, {"iso-8859-7", 0, "ISO-8859-7"},
        {"iso-8859-8", 0, "ISO-8859-8"}, {"iso-8859-8-i", 0, "ISO-8859-8"}, {"iso-8859-10", 0, "ISO-8859-10"},
        {"iso-8859-13", 0, "ISO-8859-13"}, {"iso-8859-14", 0, "ISO-8859-14"}, {"iso-8859-15", 0, "ISO-8859-15"},
        {"iso-8859-16", 0, "ISO-8859-16"}, {"latin2", 0, "ISO-8859-2"},   {"arabic", 0, "ISO-8859-6"},
        {"greek", 0, "ISO-8859-7"},      {"hebrew", 0, "ISO-8859-8"},     {"cyrillic", 0, "ISO-8859-5"},
    };
    if (name == "utf-8" || name == "utf8" || name == "unicode-1-1-utf-8") {
        e.Kind = THtmlEncoding::ekUtf8;
    } else if (name == "utf-16" || name == "utf-16le" || name == "unicode") {
        e.Kind = THtmlEncoding::ekUtf16LE;
    } else if (name == "utf-16be") {
        e.Kind = THtmlEncoding::ekUtf16BE;
    } else {
        for (const TLabel& l : Labels)
            if (name == l.Name) {
                e.Kind = l.Charset ? THtmlEncoding::ekCharset : THtmlEncoding::ekCodePage;
                e.CodePage = l.CodePage;
                e.Charset = l.Charset;
                // A code page the system lacks is reported as unknown here, so that sniffing can
                // fall back to another source. Named charsets are not tested at this point;
                // DecodeHtmlBytes finds out when it converts.
                if (e.Kind == THtmlEncoding::ekCodePage && !zrv::platform::IsCodePageSupported(e.CodePage))
                    e.Kind = THtmlEncoding::ekUnknown;
                break;
            }
    }
    return e;
}

namespace {

// The label after "charset" in a content attribute ("text/html; charset=x").
std::string CharsetInContent(const std::string& v)
{
    const auto* p = reinterpret_cast<const uint8_t*>(v.data());
    const auto* end = p + v.size();
    // The word may appear without an equals sign after it, so the search goes on behind each such
    // occurrence until one is followed by "=". Spaces around the sign are accepted.
    for (;;) {
        p = FindNoCase(p, end, "charset");
        if (!p) return {};
        p += 7;
        while (p < end && IsHtmlSpace(*p)) ++p;
        if (p < end && *p == '=') break;
    }
    ++p;
    while (p < end && IsHtmlSpace(*p)) ++p;
    if (p == end) return {};
    if (*p == '"' || *p == '\'') {
        const auto* close = static_cast<const uint8_t*>(std::memchr(p + 1, *p, size_t(end - p - 1)));
        // A quoted label needs its closing quote; without it the result is empty, which the caller
        // takes as no declaration. An unquoted label ends at a space or a semicolon.
        return close ? std::string(reinterpret_cast<const char*>(p + 1), size_t(close - p - 1)) : std::string();
    }
    const auto* q = p;
    while (q < end && !IsHtmlSpace(*q) && *q != ';') ++q;
    return std::string(reinterpret_cast<const char*>(p), size_t(q - p));
}

// One attribute of a tag as the prescan reads it (name and value lower-cased);
// false at the end of the tag or of the input.
bool PrescanAttribute(const uint8_t*& p, const uint8_t* end, std::string& name, std::string& value)
{
    name.clear();
    value.clear();
    while (p < end && (IsHtmlSpace(*p) || *p == '/')) ++p;
    // The ">" is left unread, so repeated calls keep returning false and the caller can tell the
    // end of the tag from the end of the input.
    if (p >= end || *p == '>') return false;
    for (;; ++p) {
        if (p >= end) return false;
        // An equals sign ends the name only once the name has a character; at the very start it is
        // taken as part of the name.
        if (*p == '=' && !name.empty()) {
            ++p;
            break;
        }
        if (IsHtmlSpace(*p)) {
            while (p < end && IsHtmlSpace(*p)) ++p;
            if (p >= end) return false;
            // After spaces behind the name, anything but "=" belongs to the next attribute, so
            // this one is complete with an empty value and p already stands on the next one.
            if (*p != '=') return true;
            ++p;
            break;
        }
        if (*p == '/' || *p == '>') return true;
        name.push_back(char(LowerByte(*p)));
    }
    while (p < end && IsHtmlSpace(*p)) ++p;
    if (p >= end) return false;
    if (*p == '"' || *p == '\'') {
        const uint8_t quote = *p++;
        for (; p < end; ++p) {
            if (*p == quote) {
                ++p;
                return true;
            }
            value.push_back(char(LowerByte(*p)));
        }
        return false;
    }
    if (*p == '>') return true;
    for (; p < end && !IsHtmlSpace(*p) && *p != '>'; ++p) value.push_back(char(LowerByte(*p)));
    // A value that runs into the end of the range may be cut short, so it is reported as no
    // attribute instead of yielding half a label.
    return p < end;
}

// The encoding a meta element declares, as the HTML standard's prescan finds it.
THtmlEncoding MetaEncoding(const uint8_t*& p, const uint8_t* end)
{
    // When an attribute is repeated the first one counts, so the names already met are kept.
    std::vector<std::string> seen;
    std::string name, value;
    bool gotPragma = false;
    // Tells where the encoding came from: -1 for nowhere yet, 0 for a charset attribute, 1 for a
    // content attribute, which counts only together with http-equiv="content-type". The attributes
    // may come in either order, so the decision waits until the tag is finished.
    int needPragma = -1; // not yet known
    THtmlEncoding charset;
    while (PrescanAttribute(p, end, name, value)) {
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        seen.push_back(name);
        if (name == "http-equiv") {
            gotPragma = gotPragma || value == "content-type";
        } else if (name == "content") {
            // Content is looked at only while nothing has been declared. A charset attribute sets
            // needPragma to 0 and so shuts content out, even when its own label was unknown;
            // coming later, it replaces what content gave.
            if (charset.Kind == THtmlEncoding::ekUnknown && needPragma != 0) {
                std::string label = CharsetInContent(value);
                if (!label.empty()) {
                    charset = HtmlEncodingOfLabel(label);
                    needPragma = 1;
                }
            }
        } else if (name == "charset") {
            charset = HtmlEncodingOfLabel(value);
            needPragma = 0;
        }
    }
    if (needPragma < 0 || (needPragma == 1 && !gotPragma)) return {};
    // A page cannot declare itself in UTF-16 from within; the standard reads it as UTF-8.
    if (charset.Kind == THtmlEncoding::ekUtf16LE || charset.Kind == THtmlEncoding::ekUtf16BE)
        charset.Kind = THtmlEncoding::ekUtf8;
    return charset;
}

// How far the prescan looks into the page, before the extension for skipped comments and style or
// script text.
constexpr size_t kPrescanBytes = 1024;

} // namespace

// Looks for a meta declaration in the first bytes of the page without building a tree. It steps
// over comments, other tags and raw text, so that something resembling a meta element inside them
// is not taken for one. The bytes are read as ASCII. An unknown kind comes back when there is no
// usable declaration.
THtmlEncoding PrescanHtmlEncoding(const uint8_t* data, size_t n)
{
    const uint8_t* all = data + n;
    const uint8_t* p = data;
    // Comments and style or script text do not count toward the bytes looked
    // at, so a declaration after a long preamble is still found.
    size_t budget = kPrescanBytes;
    // Evaluated anew on each turn, since the budget grows with what is skipped: a comment of 3000
    // bytes raises the limit from 1024 to 4024.
    auto limit = [&] { return data + std::min(n, budget); };
    while (p < limit()) {
        const uint8_t* end = limit();
        if (*p != '<') {
            ++p;
            continue;
        }
        if (StartsWithNoCase(p, all, "<!--")) {
            // The search starts at the two dashes of the opening, so "<!-->" counts as a complete
            // comment. It runs to the end of the data, not to the limit, because a long comment
            // may pass the limit; an unclosed one ends the prescan.
            const uint8_t* close = FindBytes(p + 2, all, "-->");
            const uint8_t* next = close ? close + 3 : all;
            budget += size_t(next - p);
            // The byte after the word must be a space or a slash, otherwise a longer tag name that
            // begins with "meta" would match.
            p = next;
        } else if (StartsWithNoCase(p, end, "<meta") && p + 5 < end && (IsHtmlSpace(p[5]) || p[5] == '/')) {
            p += 6;
            THtmlEncoding e = MetaEncoding(p, end);
            // A meta element without a usable encoding does not end the search; p already stands
            // behind its attributes.
            if (e.Kind != THtmlEncoding::ekUnknown) return e;
        } else if (p + 1 < end && (std::isalpha(p[1]) || (p[1] == '/' && p + 2 < end && std::isalpha(p[2])))) {
            // Both values are taken while p is still on the "<"; the loops below move it past the
            // name.
            const bool raw = StartsWithNoCase(p, end, "<style") || StartsWithNoCase(p, end, "<script");
            const std::string_view closing = StartsWithNoCase(p, end, "<style") ? "</style" : "</script";
            while (p < end && !IsHtmlSpace(*p) && *p != '>') ++p;
            std::string name, value;
            // The attributes are read and discarded so that a ">" or a "<meta" inside a quoted
            // value does not look like markup.
            while (PrescanAttribute(p, end, name, value)) {}
            if (p < end && *p == '>') ++p;
            if (raw && p < end) {
                const uint8_t* close = FindNoCase(p, all, closing);
                const uint8_t* next = close ? close : all;
                budget += size_t(next - p);
                // Leaves p on the closing tag, which the next turn handles as an ordinary tag.
                p = next;
            }
        } else if (StartsWithNoCase(p, end, "<!") || StartsWithNoCase(p, end, "</") || StartsWithNoCase(p, end, "<?")) {
            const auto* close = static_cast<const uint8_t*>(std::memchr(p, '>', size_t(end - p)));
            p = close ? close + 1 : end;
        } else {
            ++p;
        }
    }
    return {};
}

// Decides the encoding by precedence: a byte order mark, then a declaration in the page, then the
// label given by the transport, then UTF-8. The result has a known kind in each case, and
// BomLength tells the decoder how many bytes to skip.
THtmlEncoding SniffHtmlEncoding(const uint8_t* data, size_t n, std::string_view transportCharset)
{
    THtmlEncoding e;
    if (n >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        e.Kind = THtmlEncoding::ekUtf8;
        e.BomLength = 3;
    } else if (n >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        e.Kind = THtmlEncoding::ekUtf16LE;
        e.BomLength = 2;
    } else if (n >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        e.Kind = THtmlEncoding::ekUtf16BE;
        e.BomLength = 2;
    }
    if (e.Kind != THtmlEncoding::ekUnknown) return e;
    e = PrescanHtmlEncoding(data, n);
    if (e.Kind == THtmlEncoding::ekUnknown && !transportCharset.empty()) e = HtmlEncodingOfLabel(transportCharset);
    // The clipboard's HTML is UTF-8 when nothing else is said.
    if (e.Kind == THtmlEncoding::ekUnknown) e.Kind = THtmlEncoding::ekUtf8;
    return e;
}

// Decodes the page with the encoding found by the sniffing. A charset the converter does not
// support falls through to UTF-8, so text comes back even then.
std::u16string DecodeHtmlBytes(const uint8_t* data, size_t n, const THtmlEncoding& e)
{
    data += e.BomLength;
    n -= std::min(n, size_t(e.BomLength));
    if (e.Kind == THtmlEncoding::ekUtf16LE || e.Kind == THtmlEncoding::ekUtf16BE)
        return DecodeUtf16(data, n, e.Kind == THtmlEncoding::ekUtf16BE);
    // Single-byte and multibyte text ends at the first zero byte, as clipboard data may carry
    // padding after its end. UTF-16 has returned by now: there a zero byte is half of an ordinary
    // ASCII character. ExtractClipboardHtml cuts that case after decoding.
    const void* zero = std::memchr(data, 0, n);
    if (zero) n = size_t(static_cast<const uint8_t*>(zero) - data);
    const std::string_view bytes(reinterpret_cast<const char*>(data), n);
    if (e.Kind == THtmlEncoding::ekCodePage) return zrv::platform::CodePageToUtf16(e.CodePage, bytes);
    if (e.Kind == THtmlEncoding::ekCharset) {
        bool supported = false;
        std::u16string out = zrv::platform::CharsetToUtf16(e.Charset, bytes, &supported);
        if (supported) return out;
    }
    return DecodeUtf8(data, n);
}

namespace {

// ---- tokenizer ---------------------------------------------------------------------

// Depth in the tree, kept in LastProp until the handler sets it.
int32_t Depth(const TXML* node) { return node ? node->LastProp : 0; }

// Builds the tree in one pass over the characters. Two structures grow together: the child lists,
// which own the document order, and the chain of Data pointers, which says what is still open.
// Text is gathered in TextBuf and must be flushed before TextNode changes, or it would land in the
// wrong node. An instance serves one Run.
class TTokenizer {
public:
    TTokenizer(THtmlReader& r, TXML* root) : R(r), Cur(root) {}
    void Run(std::u16string_view s);

private:
    // Each state names what the next character belongs to. Both kinds of tag and the skipped parts
    // return to stText.
    enum TState { stText, stTagName, stEndTagName, stAttrName, stAttrValue, stComment, stDeclaration };

    THtmlReader& R;
    // The innermost open element, the place where text and new elements go. A start tag moves it
    // down, an end tag moves it up along the logical parents.
    TXML* Cur;
    TXML* Elem = nullptr;       // the element whose start tag is being read
    TXML* TextNode = nullptr;   // the node the text buffer belongs to
    std::u16string TextBuf;
    std::string EndName;
    std::string AttrName;
    std::u16string AttrValue;

    void FlushText()
    {
        if (TextNode && !TextBuf.empty()) TextNode->Text.append(TextBuf);
        TextBuf.clear();
    }
    // Makes the text node for the current position the owner of the buffer. The last child is
    // reused when it is text already, so "a<!-- x -->b" gives one node "ab". When the owner
    // changes, the old buffer is flushed to the old node first.
    void TextTarget()
    {
        TXML* target = nullptr;
        int n = Cur->Count();
        if (n > 0 && HtmlKindOf(Cur->Child(n - 1)) == HtmlTextKind) target = Cur->Child(n - 1);
        if (!target) {
            target = NewXmlNode(R.XmlAttrs);
            target->Tag = uint32_t(HtmlTextKind);
            target->Data = reinterpret_cast<intptr_t>(Cur);
            target->LastProp = Depth(Cur) + 1;
            Cur->Add(target);
        }
        if (target != TextNode) {
            FlushText();
            TextNode = target;
        }
    }
    // Attaches the element as soon as its first letter is read, before its kind is known. Its name
    // and attributes are filled in afterwards, and EndStartTag sets the kind and applies the
    // implied end tags.
    void NewElement(char first)
    {
        // Climbs while the parent is at the limit. In a long list of li elements without end tags
        // each item sits in the child list of the one before it, so the depth grows although the
        // items are logically siblings; at depth 200 the next item is attached to the list element
        // itself and the count starts again from there.
        TXML* parent = Cur;
        while (Depth(parent) >= MaxHtmlDepth && HtmlParent(parent)) parent = HtmlParent(parent);
        TXML* e = NewXmlNode(R.XmlAttrs);
        e->Name.assign(1, first);
        e->Data = reinterpret_cast<intptr_t>(parent);
        e->LastProp = Depth(parent) + 1;
        parent->Add(e);
        Cur = Elem = e;
    }
    // Stores the attribute read so far and clears both buffers; with an empty name the value is
    // discarded. Names are stored in lower case, which HtmlAttr relies on. Character references in
    // values are decoded here, since ApplyHtmlWhitespace decodes text nodes only.
    void AddAttribute()
    {
        if (!AttrName.empty()) {
            DecodeHtmlCharRefs(AttrValue);
            for (char& c : AttrName) c = LowerAscii(c);
            Elem->AddAttrW(AttrName, AttrValue);
        }
        AttrName.clear();
        AttrValue.clear();
    }
    void EndStartTag(bool empty);
    void EndEndTag();
};

// Finds the number of a tag name regardless of case. With add, an unknown name gets the next free
// number and keeps it, so its start and end tags match later. Without add it gives HtmlTextKind,
// which EndEndTag takes as nothing to close.
int32_t KindOfName(THtmlReader& r, const std::string& name, bool add)
{
    std::string key = name;
    for (char& c : key) c = LowerAscii(c);
    auto it = r.TagKinds.find(key);
    if (it != r.TagKinds.end()) return it->second;
    if (!add) return HtmlTextKind;
    int32_t kind = r.NextKind++;
    r.TagKinds.emplace(std::move(key), kind);
    return kind;
}

// The new element moves up past parents that it closes; it stays in their child list.
void ApplyImpliedEndTags(TXML* n)
{
    const int32_t nk = HtmlKindOf(n);
    // Repeats because one tag can close several parents. In "<table><tr><td>a<tr>" the second tr
    // first leaves the td, then the first tr, and stops at the table, which it does not close.
    for (;;) {
        TXML* p = HtmlParent(n);
        if (!p) break;
        const int32_t pk = HtmlKindOf(p);
        bool closes = false;
        switch (pk) {
        case hkDd:
        case hkDt: closes = nk == hkDd || nk == hkDt; break;
        case hkLi: closes = nk == hkLi; break;
        case hkTr: closes = nk == hkTr; break;
        case hkOption: closes = nk == hkOptgroup || nk == hkOption; break;
        case hkP: closes = InSet(ClosesParagraph, nk); break;
        case hkTbody:
        case hkThead: closes = nk == hkTbody || nk == hkTfoot; break;
        case hkTd:
        case hkTh: closes = nk == hkTd || nk == hkTh || nk == hkTr; break;
        default: break;
        }
        if (!closes) break;
        // Only the logical parent changes. The depth in LastProp still counts the nesting of the
        // child lists, because that is what walks down the tree have to go through.
        n->Data = p->Data;
    }
}

void TTokenizer::EndStartTag(bool empty)
{
    TXML* e = Elem;
    const int32_t kind = KindOfName(R, e->Name, true);
    e->Tag = uint32_t(kind);
    ApplyImpliedEndTags(e);
    TXML* parent = HtmlParent(e);
    // The null character stands for the picture. It makes the image count as text that is not a
    // space, so in "a <img> b" the spaces on both sides survive the collapsing.
    if (kind == hkImg) e->Text.assign(1, u'\0');
    // An element that holds nothing hands the position back to its logical parent, after the
    // implied end tags. With "<p>a<hr>b" the rule closes the paragraph, so b lands beside it and
    // not in it.
    Cur = (empty || InSet(VoidElements, kind)) ? parent : e;
    Elem = nullptr;
}

// Closes the nearest open element of this kind along with everything opened inside it: in
// "<b><i>x</b>" the position moves from i to the parent of b. An end tag with no open partner
// changes nothing.
void TTokenizer::EndEndTag()
{
    const int32_t kind = EndName.empty() ? HtmlTextKind : KindOfName(R, EndName, false);
    if (kind == HtmlTextKind) return;
    for (TXML* n = Cur; n && HtmlKindOf(n) != HtmlRootKind; n = HtmlParent(n))
        if (HtmlKindOf(n) == kind) {
            Cur = HtmlParent(n);
            return;
        }
}

// One character at a time drives the states, except where a run can be taken at once. No input is
// an error: what does not form a tag stays as text, and constructs cut off by the end are
// completed as far as they go.
void TTokenizer::Run(std::u16string_view s)
{
    TState state = stText;
    bool quoted = false;
    bool valueStarted = false;
    const size_t n = s.size();
    size_t i = 0;
    // ">" or "/>" ends the start tag, after the attribute read so far when
    // withAttribute; i is left on the ">".
    auto endsStartTag = [&](char16_t c, bool withAttribute) {
        // A slash counts only directly before the ">"; elsewhere it does not end the tag. When it
        // does, i is moved to the ">" so that the caller's own step passes both characters.
        const bool empty = c == u'/' && i + 1 < n && s[i + 1] == u'>';
        if (c != u'>' && !empty) return false;
        if (withAttribute) AddAttribute();
        EndStartTag(empty);
        state = stText;
        if (empty) ++i;
        return true;
    };
    while (i < n) {
        const char16_t c = s[i];
        switch (state) {
        case stText:
            // A "<" opens markup only before a letter, before "/" with a letter, or before "!".
            // Otherwise it is ordinary text, so "a < b" is kept as written.
            if (c == u'<' && i + 1 < n) {
                const char16_t c1 = s[i + 1];
                if (IsAsciiLetter(c1)) {
                    FlushText();
                    TextNode = nullptr;
                    NewElement(char(c1));
                    i += 2;
                    state = stTagName;
                    continue;
                }
                if (c1 == u'/' && i + 2 < n && IsAsciiLetter(s[i + 2])) {
                    EndName.clear();
                    i += 2;
                    state = stEndTagName;
                    continue;
                }
                if (c1 == u'!') {
                    // Only four characters can tell a comment from another declaration. The two
                    // need separate ends, since a comment may contain ">".
                    if (s.substr(i, 4) == u"<!--") {
                        state = stComment;
                        i += 4;
                    } else {
                        state = stDeclaration;
                        i += 2;
                    }
                    continue;
                }
            }
            TextTarget();
            // CR LF, CR and LF each become a single CR in the buffer. That one mark for a line
            // break is what FoldLineBreaks looks for and what text inside pre keeps.
            if (c == u'\r') {
                TextBuf.push_back(u'\r');
                i += (i + 1 < n && s[i + 1] == u'\n') ? 2 : 1;
                continue;
            }
            if (c == u'\n') TextBuf.push_back(u'\r');
            else if (c >= 1 && c <= 0x20) TextBuf.push_back(u' ');
            else TextBuf.push_back(c);
            ++i;
            // The rest of a plain run at once.
            while (i < n && s[i] > 0x20 && s[i] != u'<') TextBuf.push_back(s[i++]);
            continue;
        case stTagName:
            if (IsAsciiLetter(c) || IsAsciiDigit(c)) {
                Elem->Name.push_back(char(c));
            } else if (IsSpace(c)) {
                AttrName.clear();
                AttrValue.clear();
                state = stAttrName;
            } else {
                endsStartTag(c, false);
            }
            ++i;
            continue;
        case stAttrName:
            if (c == u'-' || IsAsciiLetter(c) || IsAsciiDigit(c)) {
                AttrName.push_back(char(c));
            } else if (c == u'=') {
                AttrValue.clear();
                valueStarted = false;
                quoted = false;
                state = stAttrValue;
            } else if (IsSpace(c)) {
                // The test keeps several spaces in a row from submitting an attribute more than
                // once.
                if (!AttrName.empty()) AddAttribute();
            } else {
                endsStartTag(c, true);
            }
            ++i;
            continue;
        case stAttrValue:
            if (!valueStarted) {
                if (IsSpace(c)) {
                    ++i;
                    continue;
                }
                valueStarted = true;
                if (c == u'"') {
                    quoted = true;
                    ++i;
                    continue;
                }
            }
            if (quoted) {
                // The whole quoted run at once.
                size_t close = s.find(u'"', i);
                // A value whose closing quote is missing takes the rest of the input. The
                // attribute is then added after the loop, where state is still stAttrValue.
                if (close == std::u16string_view::npos) close = n;
                AttrValue.append(s.substr(i, close - i));
                i = close;
                if (i < n) {
                    AddAttribute();
                    state = stAttrName;
                    ++i;
                }
                continue;
            }
            if (IsSpace(c)) {
                AddAttribute();
                state = stAttrName;
            } else if (!endsStartTag(c, true)) {
                AttrValue.push_back(c);
            }
            ++i;
            continue;
        case stEndTagName:
            if (IsAsciiLetter(c) || IsAsciiDigit(c)) {
                EndName.push_back(char(c));
            } else if (c == u'>') {
                EndEndTag();
                state = stText;
            }
            ++i;
            continue;
        case stComment: {
            size_t end = s.find(u"-->", i);
            // An unclosed comment swallows the rest of the input, and so does an unclosed
            // declaration below.
            i = end == std::u16string_view::npos ? n : end + 3;
            state = stText;
            continue;
        }
        case stDeclaration: {
            size_t end = s.find(u'>', i);
            i = end == std::u16string_view::npos ? n : end + 1;
            state = stText;
            continue;
        }
        }
    }
    // A start tag cut off by the end of the input still names its element.
    if (Elem) {
        if (state == stAttrName || state == stAttrValue) AddAttribute();
        EndStartTag(false);
    }
    // The buffer is otherwise flushed only when a new element starts or the text node changes, so
    // the last text of the page is still waiting here.
    FlushText();
}

// ---- whitespace -----------------------------------------------------------------------

enum : uint8_t { wsBlock = 1, wsHasBlock = 2 };

bool IsOrHasBlock(const TXML* n) { return (n->PreserveSpace & (wsBlock | wsHasBlock)) != 0; }

// Text of one node outside pre: each CR a space, with the spaces around it gone.
void FoldLineBreaks(std::u16string& t)
{
    // Most text nodes need no copy when they hold no line break.
    if (t.find(u'\r') == std::u16string::npos) return;
    std::u16string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == u'\r') {
            while (!out.empty() && out.back() == u' ') out.pop_back();
            out.push_back(u' ');
            while (i + 1 < t.size() && t[i + 1] == u' ') ++i;
        } else if (t[i] == u' ' && i + 1 < t.size() && t[i + 1] == u'\r') {
            continue;
        } else {
            out.push_back(t[i]);
        }
    }
    t.swap(out);
}

// One end point of the walk through inline content: a br, or a node whose text takes part in the
// collapsing.
struct TLeaf {
    TXML* Node;
    bool Break;
};

// The leaves of a run of inline children, in document order.
void CollectLeaves(TXML* parent, int from, int to, std::vector<TLeaf>& leaves,
                   std::vector<std::pair<TXML*, int>>& stack)
{
    stack.clear();
    for (int i = from; i < to; ++i) {
        stack.emplace_back(parent->Child(i), 0);
        while (!stack.empty()) {
            auto& [n, next] = stack.back();
            if (next == 0) {
                // Looked at on the first visit only. A br is a break whatever it contains; a node
                // with text of its own, a text node or a childless element is a leaf and is not
                // entered.
                if (HtmlKindOf(n) == hkBr) {
                    leaves.push_back({n, true});
                    stack.pop_back();
                    continue;
                }
                if (!n->Text.empty() || HtmlKindOf(n) == HtmlTextKind || n->Count() == 0) {
                    leaves.push_back({n, false});
                    stack.pop_back();
                    continue;
                }
            }
            if (next < n->Count()) {
                // The child is fetched and next advanced before the push, because growing the
                // stack can invalidate the references n and next.
                TXML* c = n->Child(next++);
                stack.emplace_back(c, 0);
            } else {
                stack.pop_back();
            }
        }
    }
}

// Collapses the spaces of one run; neighbours across leaves found in one pass each way.
void CollapseRun(std::vector<TLeaf>& leaves, std::vector<char16_t>& after)
{
    const size_t count = leaves.size();
    // First pass, from the end: after[k] becomes the first character of the next leaf that has
    // text. The end of the run and a br count as a space, which is what makes spaces in front of
    // them disappear. Leaves without text are looked through.
    after.assign(count, u' ');
    char16_t next = u' ';
    for (size_t k = count; k-- > 0;) {
        after[k] = next;
        if (leaves[k].Break) next = u' ';
        else if (!leaves[k].Node->Text.empty()) next = leaves[k].Node->Text.front();
    }
    char16_t before = u' ';
    std::u16string out;
    for (size_t k = 0; k < count; ++k) {
        if (leaves[k].Break) {
            before = u' ';
            continue;
        }
        std::u16string& t = leaves[k].Node->Text;
        if (t.empty()) continue;
        // Spaces go only where one touches another, in the text or across its ends.
        const bool removes = (t.front() == u' ' && before == u' ') || (t.back() == u' ' && after[k] == u' ') ||
                             t.find(u"  ") != std::u16string::npos;
        if (removes) {
            out.clear();
            // Works backwards so that the character that will follow is known. Of two spaces in a
            // row inside a leaf the first is kept. A space at the end of a leaf goes when the next
            // leaf begins with one: "a " and " b" become "a" and " b".
            for (size_t i = t.size(); i-- > 0;) {
                const char16_t prev = i > 0 ? t[i - 1] : before;
                const char16_t nextChar = out.empty() ? after[k] : out.back();
                if (t[i] == u' ' && (prev == u' ' || nextChar == u' ')) continue;
                out.push_back(t[i]);
            }
            std::reverse(out.begin(), out.end());
            t.swap(out);
        }
        // Taken from the text after trimming. With the original ending, the space just removed
        // would also remove the one at the start of the next leaf, and the words would run
        // together. A leaf that became empty leaves the previous character in force.
        if (!t.empty()) before = t.back();
    }
}

}

int32_t HtmlKindOf(const TXML* node) { return int32_t(node->Tag); }
// The logical parent, which can differ from the node whose child list holds this one: implied end
// tags move the first and leave the second. Null for the root's end of the chain is what stops the
// walks upward.
TXML* HtmlParent(const TXML* node) { return reinterpret_cast<TXML*>(node->Data); }
bool InHtmlBlockSet(int32_t kind) { return InSet(BlockElements, kind); }

// Searches the node's stretch of the shared attribute table. The name must be in lower case, as
// the tokenizer stored it. The first of several equal names wins, and value is left alone when
// there is no match.
bool HtmlAttr(const TXML* node, std::string_view name, std::u16string& value)
{
    for (int32_t i = node->FirstAttr; i >= 0 && i <= node->LastAttr && i < int32_t(node->Attrs->Names.size()); ++i)
        if (node->Attrs->Names[size_t(i)] == name) {
            value = node->Attrs->Values[size_t(i)];
            return true;
        }
    return false;
}

// Replaces character references in place. A reference needs its semicolon, so the "&b=2" of a
// query string is kept. Names are compared exactly, and one that is not in the table stays in the
// text as written.
void DecodeHtmlCharRefs(std::u16string& text)
{
    size_t amp = text.find(u'&');
    if (amp == std::u16string::npos) return;
    std::u16string out;
    out.reserve(text.size());
    out.append(text, 0, amp);
    size_t i = amp;
    while (i < text.size()) {
        if (text[i] != u'&') {
            out.push_back(text[i++]);
            continue;
        }
        size_t j = i + 1;
        while (j < text.size() && (text[j] == u'#' || IsAsciiDigit(text[j]) || IsAsciiLetter(text[j]))) ++j;
        const bool closed = j < text.size() && text[j] == u';';
        std::u16string_view ref(text.data() + i + 1, j - i - 1);
        uint32_t code = 0;
        bool ok = closed && !ref.empty();
        if (ok) {
            if (ref.size() > 1 && ref[0] == u'#' && (ref[1] == u'x' || ref[1] == u'X')) {
                ok = ref.size() > 2;
                for (size_t k = 2; ok && k < ref.size(); ++k) {
                    char16_t c = ref[k];
                    const int h = HexDigitValue(c);
                    ok = h >= 0;
                    // Held at 0x110000, just past the last valid code, so that a long row of
                    // digits cannot wrap around into a valid one. The decimal branch does the
                    // same.
                    code = std::min<uint32_t>(code * 16 + uint32_t(std::max(h, 0)), 0x110000);
                }
            } else if (ref[0] == u'#') {
                ok = ref.size() > 1;
                for (size_t k = 1; ok && k < ref.size(); ++k) {
                    ok = IsAsciiDigit(ref[k]);
                    code = std::min<uint32_t>(code * 10 + uint32_t(ref[k] - u'0'), 0x110000);
                }
            } else {
                static const struct {
                    const char16_t* Name;
                    char16_t Char;
                } Entities[] = {{u"quot", u'"'}, {u"amp", u'&'}, {u"apos", u'\''},
                                {u"lt", u'<'},   {u"gt", u'>'},  {u"nbsp", u'\u00A0'}};
                ok = false;
                for (const auto& e : Entities)
                    if (ref == e.Name) {
                        code = e.Char;
                        ok = true;
                    }
            }
        }
        // Control codes, surrogate halves and codes past 0x10FFFF are refused and the reference
        // stays as text. Because of the first of these, a reference cannot bring in a CR that
        // would pass for a line break of the source.
        if (ok && code > 31 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
            AppendCodePoint(out, code);
            // Continues behind the semicolon without looking at the result again, so "&amp;lt;"
            // gives the text "&lt;" and not a "<".
            i = j + 1;
        } else {
            // Only the ampersand is written; the characters behind it go through the loop as
            // ordinary text.
            out.push_back(u'&');
            ++i;
        }
    }
    text.swap(out);
}

// Reads the header that precedes clipboard HTML. StartHTML gives the byte offset of the page from
// the start of the data: "StartHTML:0000000105" means that the page begins at byte 105. The
// header's end offsets are not used; the page runs to the first zero or to the end of the buffer.
// False means no such header or an offset outside the data, and html is then not set.
bool ExtractClipboardHtml(const uint8_t* data, size_t size, std::u16string& html, std::u16string& sourceUrl)
{
    std::string_view all(reinterpret_cast<const char*>(data), size);
    size_t at = all.find("StartHTML:");
    if (at == std::string_view::npos) return false;
    size_t p = at + 10;
    uint64_t offset = 0;
    while (p < size && data[p] >= '0' && data[p] <= '9' && offset < size) offset = offset * 10 + (data[p++] - '0');
    if (offset >= size) return false;
    // The header's source address, when the caller has none.
    size_t src = all.substr(0, size_t(offset)).find("SourceURL:");
    // The address is looked for in the header part only, so the same word in the page text is not
    // taken for it.
    if (src != std::string_view::npos) {
        size_t e = src + 10;
        while (e < size_t(offset) && data[e] != '\r' && data[e] != '\n') ++e;
        sourceUrl = DecodeUtf8(data + src + 10, e - src - 10);
    }
    const uint8_t* body = data + offset;
    const size_t n = size - size_t(offset);
    html = DecodeHtmlBytes(body, n, SniffHtmlEncoding(body, n, {}));
    // Ends UTF-16 text at its first zero unit. This also guarantees that the null characters
    // EndStartTag gives to images are not confused with characters of the page.
    size_t zero = html.find(u'\0');
    if (zero != std::u16string::npos) html.resize(zero);
    return true;
}

// The root is stored in r before the tokenizer runs, so the reader's destructor releases the tree.
// It has depth 0 and the kind at which EndEndTag stops climbing. The nodes copy their text, so
// html need not outlive the call.
TXML* BuildHtmlTree(THtmlReader& r, std::u16string_view html)
{
    TXML* root = NewXmlNode(r.XmlAttrs);
    root->Tag = uint32_t(HtmlRootKind);
    root->LastProp = 0;
    r.Root = root;
    TTokenizer t(r, root);
    t.Run(html);
    return root;
}

// Settles the spaces of the whole tree in two passes with explicit stacks instead of recursion.
// The first decodes the text and marks blocks; the second collapses spaces over each run of inline
// siblings. The marks must be complete before the second pass, as they decide where a run ends.
void ApplyHtmlWhitespace(TXML* root)
{
    // Character references and line breaks, parents before children; block
    // marks computed on the way back up.
    struct TItem {
        TXML* Node;
        int Next;
        bool InPre;
    };
    std::vector<TItem> stack;
    stack.push_back({root, 0, false});
    while (!stack.empty()) {
        TItem& it = stack.back();
        TXML* n = it.Node;
        if (it.Next == 0) {
            n->PreserveSpace = InSet(BlockElements, HtmlKindOf(n)) ? wsBlock : 0;
            if (HtmlKindOf(n) == HtmlTextKind) {
                // References are decoded before spaces are judged, so a space written as a number
                // collapses like a typed one. A non-breaking space is a different character and
                // survives.
                DecodeHtmlCharRefs(n->Text);
                if (!it.InPre) FoldLineBreaks(n->Text);
            }
        }
        if (it.Next < n->Count()) {
            TXML* c = n->Child(it.Next++);
            // Computed before the push, which can move the stack's storage and leave it dangling.
            // The flag passes down, so text in a span inside pre keeps its line breaks too.
            bool inPre = it.InPre || HtmlKindOf(n) == hkPre;
            stack.push_back({c, 0, inPre});
            continue;
        }
        stack.pop_back();
        // The mark travels upward one level at a time as nodes are finished, so an inline element
        // around a div is known to hold a block, and so are the elements around it.
        if (!stack.empty() && IsOrHasBlock(n)) stack.back().Node->PreserveSpace |= wsHasBlock;
    }
    // Runs of inline children of every block-holding element outside pre.
    std::vector<TXML*> work{root};
    std::vector<TLeaf> leaves;
    std::vector<std::pair<TXML*, int>> scratch;
    std::vector<char16_t> after;
    while (!work.empty()) {
        TXML* n = work.back();
        work.pop_back();
        // Nothing below pre is queued, which leaves its spaces as they are.
        if (HtmlKindOf(n) == hkPre) continue;
        int i = 0;
        const int count = n->Count();
        while (i < count) {
            // A child that is or holds a block ends the run and is queued to have its own children
            // treated. Runs do not influence each other, so the order of the queue does not
            // matter.
            if (IsOrHasBlock(n->Child(i))) {
                work.push_back(n->Child(i));
                ++i;
                continue;
            }
            int end = i;
            while (end < count && !IsOrHasBlock(n->Child(end))) ++end;
            leaves.clear();
            CollectLeaves(n, i, end, leaves, scratch);
            CollapseRun(leaves, after);
            i = end;
        }
    }
}

// Splits a style sheet into rules and appends them to r.Rules in source order. Declarations are
// kept as text. "p.note, #top { color: red }" gives one rule with two selectors: class note on p,
// and id top.
void CollectHtmlStyleSheet(THtmlReader& r, std::u16string_view text)
{
    auto trim = [](std::u16string_view s) {
        while (!s.empty() && s.front() <= 0x20) s.remove_prefix(1);
        while (!s.empty() && s.back() <= 0x20) s.remove_suffix(1);
        return s;
    };
    size_t i = 0;
    while (i < text.size()) {
        size_t open = text.find(u'{', i);
        if (open == std::u16string_view::npos) break;
        size_t close = text.find(u'}', open + 1);
        // A last block without its closing brace takes the rest of the text.
        if (close == std::u16string_view::npos) close = text.size();
        std::u16string_view selector = trim(text.substr(i, open - i));
        std::u16string_view decls = trim(text.substr(open + 1, close - open - 1));
        i = close + 1;
        if (selector.empty() || decls.empty()) continue;
        TCssRule rule;
        rule.Declarations.assign(decls);
        size_t s = 0;
        // The end of the selector counts as a final comma, after which s is one past the size and
        // the loop ends.
        while (s <= selector.size()) {
            size_t comma = selector.find(u',', s);
            if (comma == std::u16string_view::npos) comma = selector.size();
            std::u16string_view one = trim(selector.substr(s, comma - s));
            s = comma + 1;
            // A selector with white space inside, such as "div p", depends on other elements and
            // is skipped; its neighbours in the same list still count.
            if (one.empty() || one.find(u' ') != std::u16string_view::npos ||
                one.find_first_of(u"\t\r\n") != std::u16string_view::npos)
                continue;
            // Kind is 0 for "*", 1 for an id, 2 for a class with an optional element name, and 3
            // for an element name. Element names are lowered; ids and classes keep their case.
            TCssSelector sel;
            if (one == u"*") {
                sel.Kind = 0;
            } else if (one.size() > 1 && one[0] == u'#') {
                sel.Kind = 1;
                sel.Word.assign(one.substr(1));
            } else if (size_t dot = one.find(u'.'); dot != std::u16string_view::npos) {
                sel.Kind = 2;
                sel.Name = LowerCss(one.substr(0, dot));
                sel.Word.assign(one.substr(dot + 1));
            } else {
                sel.Kind = 3;
                sel.Name = LowerCss(one);
            }
            r.HasStarRule = r.HasStarRule || sel.Kind == 0;
            r.HasIdRule = r.HasIdRule || sel.Kind == 1;
            rule.Selectors.push_back(std::move(sel));
        }
        if (!rule.Selectors.empty()) r.Rules.push_back(std::move(rule));
    }
}

// Ends the current paragraph and opens the next one in the default format, marked as in a table
// while a row is open.
void HtmlStartNewParagraph(THtmlReader& r)
{
    TPar* cur = r.L.CurPar;
    const char16_t last = cur->LastChar();
    // The end of a cell or row already ends its paragraph, so a paragraph mark after it would be
    // one too many.
    if (last != chCellEnd && last != chRowEnd) cur->AppendCode(icSpecial, scParMark);
    TParFormat format = r.DefaultPar;
    SetParAttr(format, ppInTable, r.Row ? 1 : 0);
    StartNewParagraph(r.L, format);
    r.EmittedValid = false;
}

THtmlReader::THtmlReader(TDocLoader& loader) : L(loader), Doc(*loader.Doc) {}

THtmlReader::~THtmlReader()
{
    FreeHtmlTables(*this);
    // Root is still null when reading ended before the tree was built.
    if (Root) ReleaseXmlTree(Root);
}

namespace {

// Pasted web text takes the target's font and language where it names none,
// and sizes its tables and pictures to the target's text area.
void FitToPasteTarget(THtmlReader& r, TDoc& target)
{
    TCharFormat at = target.FormatAtCaret;
    const TCompoundFragment* sel = target.Selections[selCurrent];
    // With text selected, the format at the start of the selection counts instead of the one at
    // the caret. An empty selection, or a document without paragraphs, leaves the caret's format
    // in use.
    if (sel && sel->Count() > 0 && !IsDocRangeEmpty(sel->GetRange(0)) && target.ParCount() > 0) {
        const TDocPos& start = sel->GetRange(0).Start;
        GetCharFormatAt(target, start.Par, start.Offset, at);
    }
    for (int p : {int(cpFont), int(cpLanguage)})
        if (at[p] != PropUndefined) r.BaseChar[p] = at[p];
    if (target.StyleList && target.StyleList->Count() > 0) {
        TCharFormat style;
        // The size comes from the target's first style and not from the text at the caret, so
        // pasting into a heading does not enlarge the whole text. An undefined or non-positive
        // size is ignored.
        ResolveStyleFormats(*target.StyleList->Style(0), &style, nullptr, 1);
        if (style[cpSize] != PropUndefined && style[cpSize] > 0) r.BaseChar[cpSize] = style[cpSize];
    }
    if (PasteTarget.AreaWidth > 0 && PasteTarget.AreaHeight > 0) {
        r.AreaWidth = PasteTarget.AreaWidth;
        r.AreaHeight = PasteTarget.AreaHeight;
    }
}

void SetUpReading(THtmlReader& r)
{
    // Names of the built-in kinds, from the one text of the sorted list.
    std::string_view names(HtmlTagNameText);
    // A tag's number is its position in the list: "a" is 0, "abbr" is 1. The hk constants must
    // follow the same order, so a name inserted in the text shifts the numbers of those after it.
    int32_t kind = 0;
    size_t s = 0;
    while (s < names.size()) {
        size_t e = names.find('\r', s);
        if (e == std::string_view::npos) e = names.size();
        r.TagKinds.emplace(std::string(names.substr(s, e - s)), kind++);
        s = e + 1;
    }
    // The loader's defaults are set first, because FitToPasteTarget overrides only the properties
    // that the target defines.
    r.BaseChar = r.L.DefaultCharFormat;
    r.DefaultPar = r.L.DefaultParFormat;
    if (PasteTarget.Doc) FitToPasteTarget(r, *PasteTarget.Doc);
    const uint8_t target = DocPropsOf(r.Doc).PasteTarget;
    r.AcceptTables = !(target & ptNoTables);
    r.AcceptBookmarks = !(target & ptHeaderFooter);
    r.HyperlinkUnderline = 0;
    // Blue, as colours are stored with the blue byte highest. This and the underline value stand
    // when there are no edit options to take them from.
    r.HyperlinkColor = 0xFF0000;
    if (const TEditOptions* e = LiveOptions().Edit) {
        r.HyperlinkUnderline = e->HLinkULine;
        r.HyperlinkColor = int32_t(e->HLinkColor);
    }
    for (int i = 0; i < r.Doc.Markers->Count(); ++i) {
        const TField* m = r.Doc.Markers.At(i);
        if (m->Kind == mkBookmark) {
            // Names are gathered with ASCII letters lowered, so a comparison with this set has to
            // lower its name in the same way.
            std::u16string folded = m->Text;
            for (char16_t& c : folded)
                if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
            r.BookmarkNames.insert(folded);
        }
    }
}

// The default paragraph style and the heading styles of the built-in set.
void ImportHeadingStyles(TDoc& doc)
{
    if (!StyleManager || !StyleManager->DefaultStyles) return;
    auto* styles = doc.StyleList;
    if (!styles) return;
    TStyleList* source = StyleManager->DefaultStyles;
    TImportStylesInfo info;
    info.Source = source;
    for (int i = 0; i < source->Count(); ++i)
        if (i == 0 || source->Style(i)->IsHeading()) info.ToImport.Add(i);
    if (info.ToImport.Count() > 0) styles->ImportStyles(info, nullptr, false);
}

TXML* FirstChildOfKind(TXML* n, int32_t kind)
{
    for (int i = 0; i < n->Count(); ++i)
        if (HtmlKindOf(n->Child(i)) == kind) return n->Child(i);
    return nullptr;
}

}

// The entry point, called through the loader's hook. It returns true on each path: data without a
// usable HTML header adds nothing to the document and is not reported as a failure.
bool ReadHtml(TDocLoader& loader)
{
    if (DocFileState(loader.Doc).PropertiesOnly) return true;
    const uint8_t* data = loader.Cur;
    const size_t size = loader.BufEnd > loader.Cur ? size_t(loader.BufEnd - loader.Cur) : 0;
    std::u16string html, headerUrl;
    if (!data || !ExtractClipboardHtml(data, size, html, headerUrl)) return true;

    THtmlReader r(loader);
    // The header's address stands in for one the caller did not give, so that
    // relative link targets resolve against the page after reading too.
    if (loader.Options.BaseAddress.empty()) loader.Options.BaseAddress = headerUrl;
    r.SourceUrl = loader.Options.BaseAddress;
    SetUpReading(r);
    BuildHtmlTree(r, html);
    // The tree holds its own copy of the text, so the decoded page can be freed before the
    // document is built.
    html.clear();
    html.shrink_to_fit();
    ApplyHtmlWhitespace(r.Root);
    // Undefined, not 0, so that a margin the page does not set can be told from one set to 0. The
    // same goes for the paddings.
    for (int& m : r.Margins) m = PropUndefined;
    for (int& p : r.Paddings) p = PropUndefined;
    ImportHeadingStyles(r.Doc);

    TXML* htmlElem = FirstChildOfKind(r.Root, hkHtml);
    if (htmlElem)
        if (TXML* head = FirstChildOfKind(htmlElem, hkHead))
            for (int i = 0; i < head->Count(); ++i) {
                TXML* style = head->Child(i);
                if (HtmlKindOf(style) != hkStyle) continue;
                // Only style elements directly in the head are read, and their rules must be
                // collected before ReadHtmlElements runs.
                for (int k = 0; k < style->Count(); ++k)
                    if (HtmlKindOf(style->Child(k)) == HtmlTextKind) CollectHtmlStyleSheet(r, style->Child(k)->Text);
            }
    TXML* body = htmlElem ? FirstChildOfKind(htmlElem, hkBody) : nullptr;
    // A fragment without html or body elements is read from the root.
    ReadHtmlElements(r, body ? body : r.Root);
    // When the page ended with a finished block, a new paragraph is opened so that the block keeps
    // its own paragraph end. An empty current paragraph already serves as that.
    if (r.BlockEnded && r.L.CurPar->Length > 0) HtmlStartNewParagraph(r);
    return true;
}

void RegisterHtmlReader() { DocIOHooks.ReadHtml = ReadHtml; }
