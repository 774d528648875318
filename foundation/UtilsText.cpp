/*
 * Converts, splits, joins and formats text. Many public functions are thin overloads that pass
 * char or char16_t text to one template, so a change there affects both widths. SplitBarList and
 * SplitAt both end in Pieces, but SplitBarList first turns an empty text into no items.
 * FormatIntSpaced and UseDecimalSeparator depend on the shared FormatSettings, which
 * FormatIntSpaced changes for the duration of its call.
 */
#include "foundation/Utils.h"
#include "foundation/TextLines.h"

#include "platform/Format.h"

#include <cstring>

#include "platform/HexDigits.h"
#include "platform/WinBase.h"

std::u16string FormatIntSpaced(int64_t n)
{
    // FormatSettings is shared, so the destructor puts the old separator back even if Format
    // throws.
    struct Restore {
        char16_t saved = FormatSettings.ThousandSeparator;
        ~Restore() { FormatSettings.ThousandSeparator = saved; }
    } restore;
    FormatSettings.ThousandSeparator = u' ';
    return Format(u"%.0n", {double(n)});
}

namespace {

// Scans left to right and never looks at inserted text again: expanding "|||" gives CR LF and one
// bar. from must not be empty, or i would stop advancing.
template <class Ch>
std::basic_string<Ch> ReplaceAll(std::basic_string_view<Ch> s, std::basic_string_view<Ch> from,
                                 std::basic_string_view<Ch> to)
{
    std::basic_string<Ch> r;
    r.reserve(s.size());
    size_t i = 0;
    for (;;) {
        size_t k = s.find(from, i);
        if (k == s.npos) {
            r.append(s.substr(i));
            return r;
        }
        r.append(s.substr(i, k - i));
        r.append(to);
        i = k + from.size();
    }
}

template <class Ch>
int32_t HexToIntT(std::basic_string_view<Ch> s)
{
    if (s.empty() || s.size() > 8)
        return UndefinedInt;
    uint32_t v = 0;
    int shift = 0;
    // Reading from the right lets a non-digit cut off what stands before it: "x1F" gives 31 and
    // "12G4" gives 4. The limit of eight digits keeps the shift below 32.
    for (size_t i = s.size(); i-- > 0;) {
        int d = HexDigitValue(s[i]);
        if (d < 0)
            break;
        v |= uint32_t(d) << shift;
        shift += 4;
    }
    if (v > 0x7FFFFFFFu)
        return UndefinedInt;
    return int32_t(v);
}

int RomanValue(char32_t c)
{
    switch (c) {
    case 'C': return 100;
    case 'D': return 500;
    case 'I': return 1;
    case 'L': return 50;
    case 'M': return 1000;
    case 'V': return 5;
    case 'X': return 10;
    default: return 0;
    }
}

template <class Ch>
int32_t RomanToIntT(std::basic_string_view<Ch> s, int32_t def)
{
    int64_t total = 0;
    size_t i = 0;
    while (i < s.size()) {
        int v = RomanValue(char32_t(s[i]));
        if (v == 0)
            return def;
        if (i + 1 < s.size()) {
            int next = RomanValue(char32_t(s[i + 1]));
            if (next == 0)
                return def;
            // Any smaller numeral before a larger one is subtracted from it as a pair: XIV is 10 +
            // 4, and IC is accepted as 99.
            if (next > v) {
                total += next - v;
                i += 2;
                continue;
            }
        }
        total += v;
        ++i;
        // Long texts cannot wrap the 32-bit result.
        if (total > INT32_MAX)
            return def;
    }
    // The pair branch skips the check in the loop, so a text ending in a pair is tested here.
    if (total > INT32_MAX)
        return def;
    return int32_t(total);
}

template <class Ch>
std::basic_string<Ch> UseDecimalSeparatorT(std::basic_string_view<Ch> s, Ch sep)
{
    std::basic_string<Ch> r(s);
    for (auto& c : r)
        if (c == Ch(',') || c == Ch('.'))
            c = sep;
    return r;
}

}

std::string ExpandLineBreaks(std::string_view s)
{
    return ReplaceAll<char>(s, "||", "\r\n");
}

std::u16string ExpandLineBreaksW(std::u16string_view s)
{
    return ReplaceAll<char16_t>(s, u"||", u"\r\n");
}

// Only the CR LF pair is replaced; a lone CR or LF stays in the text.
std::string CollapseLineBreaks(std::string_view s)
{
    return ReplaceAll<char>(s, "\r\n", "||");
}

std::u16string CollapseLineBreaksW(std::u16string_view s)
{
    return ReplaceAll<char16_t>(s, u"\r\n", u"||");
}

namespace {

template <typename C>
std::vector<std::basic_string<C>> Pieces(std::basic_string_view<C> text, std::basic_string_view<C> separator,
                                         TEmptyItems empties)
{
    std::vector<std::basic_string<C>> items;
    for (size_t from = 0;;) {
        // An empty separator would be found at from again and again without moving on, so the
        // whole text becomes one piece instead.
        const size_t at = separator.empty() ? text.npos : text.find(separator, from);
        const auto item = text.substr(from, at == text.npos ? text.npos : at - from);
        // Splitting "a||||b" at the bars yields "a", "" and "b"; Drop leaves out the middle one.
        if (!item.empty() || empties == TEmptyItems::Keep)
            items.emplace_back(item);
        if (at == text.npos)
            return items;
        from = at + separator.size();
    }
}

template <typename C>
std::vector<std::basic_string<C>> SplitBars(std::basic_string_view<C> list, TEmptyItems empties)
{
    // The closing zero is needed because the string view below finds its length by it.
    static constexpr C bars[] = {C('|'), C('|'), C(0)};
    // Under Keep, Pieces would give one empty item for an empty text.
    if (list.empty())
        return {};
    return Pieces(list, std::basic_string_view<C>(bars), empties);
}

// A list of one empty item joins to an empty text, which SplitBars reads back as no items.
template <typename C>
std::basic_string<C> JoinBars(const std::vector<std::basic_string<C>>& items)
{
    std::basic_string<C> list;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            list += C('|'), list += C('|');
        list += items[i];
    }
    return list;
}

template <typename C>
std::vector<std::basic_string<C>> Lines(std::basic_string_view<C> text)
{
    std::vector<std::basic_string<C>> lines;
    for (size_t from = 0; from < text.size();) {
        size_t end = text.find(C('\n'), from);
        if (end == text.npos)
            end = text.size();
        // Taken before a CR is dropped from end, so the next line still starts after the LF.
        const size_t next = end + 1;
        // end > from keeps the test inside this line; for an empty line it would look at the
        // character before it.
        if (end > from && text[end - 1] == C('\r'))
            --end;
        lines.emplace_back(text.substr(from, end - from));
        from = next;
    }
    return lines;
}

} // namespace

std::vector<std::string> SplitBarList(std::string_view list, TEmptyItems empties) { return SplitBars(list, empties); }
std::vector<std::u16string> SplitBarList(std::u16string_view list, TEmptyItems empties)
{
    return SplitBars(list, empties);
}
std::string JoinBarList(const std::vector<std::string>& items) { return JoinBars(items); }
std::vector<std::string> SplitAt(std::string_view text, std::string_view separator)
{
    return Pieces(text, separator, TEmptyItems::Keep);
}
std::vector<std::u16string> SplitAt(std::u16string_view text, std::u16string_view separator)
{
    return Pieces(text, separator, TEmptyItems::Keep);
}
std::u16string JoinBarList(const std::vector<std::u16string>& items) { return JoinBars(items); }
std::vector<std::string> SplitLines(std::string_view text) { return Lines(text); }
std::vector<std::u16string> SplitLines(std::u16string_view text) { return Lines(text); }

std::u16string HexToWideText(std::string_view hex)
{
    // One to three digits left after the last group of four are dropped. "4100" gives the bytes 41
    // and 00, that is U+0041.
    std::u16string r(hex.size() / 4, u'\0');
    for (size_t i = 0; i < r.size(); ++i) {
        int d[4];
        for (int k = 0; k < 4; ++k) {
            d[k] = HexDigitValue(hex[i * 4 + size_t(k)]);
            if (d[k] < 0)
                d[k] = 0;
        }
        unsigned lo = unsigned(d[0] << 4 | d[1]);
        unsigned hi = unsigned(d[2] << 4 | d[3]);
        r[i] = char16_t(hi << 8 | lo);
    }
    return r;
}

int32_t HexToInt(std::string_view s)
{
    return HexToIntT(s);
}

int32_t HexToInt(std::u16string_view s)
{
    return HexToIntT(s);
}

std::u16string IntToLetters(int32_t n)
{
    if (n <= 0)
        return {};
    // The letter repeats once more for each full round of 26: 53 gives 52 / 26 + 1 = 3 times "A".
    return std::u16string(size_t((n - 1) / 26 + 1), char16_t(u'A' + (n - 1) % 26));
}

std::u16string IntToRoman(int32_t n)
{
    std::u16string r;
    if (n <= 0)
        return r;
    // Thousands have no larger numeral here, so M repeats without limit: 5000 is MMMMM.
    r.append(size_t(n / 1000), u'M');
    n %= 1000;
    // One pattern per decimal place: 9, 5-8, 4, 1-3.
    struct Place {
        int unit;
        char16_t one, five, ten;
    } places[] = {{100, u'C', u'D', u'M'}, {10, u'X', u'L', u'C'}, {1, u'I', u'V', u'X'}};
    // 1994 leaves 994 after the M; the three places then give CM, XC and IV.
    for (const Place& p : places) {
        int d = n / p.unit;
        n %= p.unit;
        if (d == 9) {
            r += p.one;
            r += p.ten;
        } else if (d >= 5) {
            r += p.five;
            r.append(size_t(d - 5), p.one);
        } else if (d == 4) {
            r += p.one;
            r += p.five;
        } else {
            r.append(size_t(d), p.one);
        }
    }
    return r;
}

int32_t RomanToInt(std::u16string_view s, int32_t def)
{
    return RomanToIntT(s, def);
}

int32_t RomanToInt(std::string_view s, int32_t def)
{
    return RomanToIntT(s, def);
}

void AppendPChar(std::string& s, const char* p)
{
    if (p)
        s.append(p);
}

void DecodeBase64(std::string& s)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        // Blanks and line breaks land here too, so wrapped text is refused.
        return -1;
    };
    size_t n = s.size();
    if (n % 4 != 0) {
        s.clear();
        return;
    }
    size_t out = 0;
    for (size_t g = 0; g < n; g += 4) {
        bool last = g + 4 == n;
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = s[g + size_t(k)];
            // The first two characters give 12 bits, and one alone could not fill a byte, so
            // padding cannot start before the third.
            if (c == '=') {
                // Padding only at the end of the last group, at most two.
                if (!last || k < 2) {
                    s.clear();
                    return;
                }
                ++pad;
                v[k] = 0;
                continue;
            }
            if (pad > 0) { // a digit after "="
                s.clear();
                return;
            }
            v[k] = value(c);
            if (v[k] < 0) {
                s.clear();
                return;
            }
        }
        // Four 6-bit values form 24 bits; padding counts as 0 and shortens the output: "TWE="
        // gives the two bytes "Ma".
        uint32_t bits = uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | uint32_t(v[3]);
        // Writing never overtakes reading: 3 bytes out per 4 characters in.
        s[out++] = char(bits >> 16);
        if (pad < 2)
            s[out++] = char(bits >> 8);
        if (pad < 1)
            s[out++] = char(bits);
    }
    s.resize(out);
}

std::u16string UseDecimalSeparator(std::u16string_view s)
{
    return UseDecimalSeparatorT<char16_t>(s, FormatSettings.DecimalSeparator);
}

std::string UseDecimalSeparator(std::string_view s)
{
    char16_t sep = FormatSettings.DecimalSeparator;
    if (sep < 0x80)
        return UseDecimalSeparatorT<char>(s, char(sep));
    // A separator outside ASCII takes its UTF-8 bytes.
    std::string bytes;
    // Two bytes reach up to U+07FF: U+066B becomes D9 AB.
    if (sep < 0x800) {
        bytes += char(0xC0 | (sep >> 6));
        bytes += char(0x80 | (sep & 0x3F));
    } else {
        bytes += char(0xE0 | (sep >> 12));
        bytes += char(0x80 | ((sep >> 6) & 0x3F));
        bytes += char(0x80 | (sep & 0x3F));
    }
    std::string r;
    // In UTF-8 the bytes of "," and "." occur only as those characters, so going byte by byte
    // cannot break up another one.
    for (char c : s) {
        if (c == ',' || c == '.')
            r += bytes;
        else
            r += c;
    }
    return r;
}

int32_t PercentOf(int32_t value, int32_t percent)
{
    // MulDiv multiplies in 64 bits and rounds to nearest: 50 percent of 15 gives 8.
    return MulDiv(value, percent, 100);
}

void FillUndefined(void* p, int32_t n)
{
    // Values are written with memcpy, so p needs no alignment; a zero or negative n writes
    // nothing.
    auto q = static_cast<uint8_t*>(p);
    const uint32_t u = 0x80000000u;
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(q + size_t(i) * 4, &u, 4);
}

// Unlike in Lines, a lone CR also ends a line: a, CR, CR, b gives "a", "" and "b". A break at the
// very end adds no empty line.
std::vector<std::u16string> TextLines(std::u16string_view text)
{
    std::vector<std::u16string> lines;
    size_t i = 0;
    while (i < text.size()) {
        size_t e = i;
        while (e < text.size() && text[e] != u'\r' && text[e] != u'\n')
            ++e;
        lines.emplace_back(text.substr(i, e - i));
        if (e + 1 < text.size() && text[e] == u'\r' && text[e + 1] == u'\n')
            ++e;
        i = e + 1;
    }
    return lines;
}
