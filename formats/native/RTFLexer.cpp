/*
 * Turns the bytes behind a backslash into keyword indices and numbers, and converts between bytes
 * and hex digits. ScanRtfControlWord folds and measures a word, FindRtfKeyword looks it up, and
 * the parameter functions read the digits from the same bytes again, so a token is usable only
 * while its buffer stays unchanged. The keyword index is built once from the sorted RtfKeywords,
 * while the byte tables are computed at compile time.
 */
#include "formats/native/RTFLexer.h"

#include <array>
#include <cstring>

#include "platform/HexDigits.h"

namespace {

// One lookup both tests and folds a byte: 'Q' is 81 and gives 81 + 32 = 113, which is 'q', while 0
// means that the byte is no letter.
constexpr std::array<uint8_t, 256> MakeLetterClass()
{
    std::array<uint8_t, 256> t{};
    for (int c = 'a'; c <= 'z'; ++c) t[size_t(c)] = uint8_t(c);
    for (int c = 'A'; c <= 'Z'; ++c) t[size_t(c)] = uint8_t(c + 32);
    return t;
}

constexpr std::array<uint8_t, 256> MakeHexValue()
{
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const int d = HexDigitValue(c);
        // The marker is 255 because 0 is the value of a real digit.
        t[size_t(c)] = d < 0 ? 255 : uint8_t(d);
    }
    return t;
}

constexpr auto LetterClassTable = MakeLetterClass();
constexpr auto HexValueTable = MakeHexValue();

struct TTwoLetterEntry {
    int32_t Word;   // the two-letter word, -1 when none
    int32_t First;  // longer words with this prefix, -1 when none
    int32_t Last;
};

// The keywords by their first two letters, built on first use.
struct TKeywordIndex {
    int32_t OneLetter[26];
    TTwoLetterEntry TwoLetter[26][26];
    const char* ThirdLetter[RtfKeywordCount];
    int32_t Length[RtfKeywordCount];

    TKeywordIndex()
    {
        for (auto& e : OneLetter) e = -1;
        for (auto& row : TwoLetter)
            for (auto& e : row) e = {-1, -1, -1};
        // Relies on the ascending order of RtfKeywords: words that share two letters are
        // neighbours, and the two-letter word comes before the longer ones.
        for (int32_t i = 0; i < RtfKeywordCount; ++i) {
            const char* w = RtfKeywords[i];
            int32_t n = int32_t(std::strlen(w));
            Length[i] = n;
            ThirdLetter[i] = nullptr;
            // The first byte of each keyword, and the second where there is one, must lie in a to
            // z, or the subscripts below leave the tables.
            int a = w[0] - 'a';
            if (n == 1) {
                OneLetter[a] = i;
                continue;
            }
            TTwoLetterEntry& e = TwoLetter[a][w[1] - 'a'];
            if (n == 2) {
                e.Word = i;
                continue;
            }
            // Last moves on with each longer word while First keeps the earliest, so the pair ends
            // up spanning the whole prefix.
            e.Last = i;
            if (e.First < 0) e.First = i;
            ThirdLetter[i] = w + 2;
        }
    }
};

const TKeywordIndex& KeywordIndex()
{
    // A local static is constructed once, on the first call, even when several threads arrive
    // together.
    static const TKeywordIndex index;
    return index;
}

// The token only points at it; nothing writes through it.
const uint8_t ParText[4] = {'p', 'a', 'r', 0};

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}

// The macros expand to 256 constant entries, so this table and the next are filled before any
// dynamic initialisation runs.
const uint8_t RtfLetterClass[256] = {
#define R(c) LetterClassTable[c]
#define R8(c) R(c), R(c + 1), R(c + 2), R(c + 3), R(c + 4), R(c + 5), R(c + 6), R(c + 7)
#define R64(c) R8(c), R8(c + 8), R8(c + 16), R8(c + 24), R8(c + 32), R8(c + 40), R8(c + 48), R8(c + 56)
    R64(0), R64(64), R64(128), R64(192)
#undef R
};
const uint8_t RtfHexValue[256] = {
#define R(c) HexValueTable[c]
    R64(0), R64(64), R64(128), R64(192)
#undef R
#undef R8
#undef R64
};

// end equals letters, so this token has no parameter and no blank.
const TRtfToken RtfParToken{const_cast<uint8_t*>(ParText), 3, 3};

void BuildRtfKeywordIndex() { KeywordIndex(); }

int32_t RtfKeywordLength(int32_t index) { return KeywordIndex().Length[index]; }

int32_t FindRtfKeyword(const TRtfToken& token)
{
    int32_t n = token.letters;
    if (n < 1 || !token.start) return -1;
    const uint8_t* s = token.start;
    // The first two bytes become subscripts and must be checked; the rest are only compared.
    for (int32_t i = 0; i < 2 && i < n; ++i)
        if (s[i] < 'a' || s[i] > 'z') return -1;
    const TKeywordIndex& index = KeywordIndex();
    if (n == 1) return index.OneLetter[s[0] - 'a'];
    const TTwoLetterEntry& e = index.TwoLetter[s[0] - 'a'][s[1] - 'a'];
    if (n == 2) return e.Word;
    if (e.First < 0) return -1;
    for (int32_t i = e.First; i <= e.Last; ++i)
        if (index.Length[i] == n && std::memcmp(index.ThirdLetter[i], s + 2, size_t(n - 2)) == 0) return i;
    return -1;
}

void ScanRtfControlWord(uint8_t* text, const uint8_t* limit, TRtfToken& token)
{
    uint8_t* p = text;
    while (p < limit && RtfLetterClass[*p]) {
        *p = RtfLetterClass[*p];
        ++p;
    }
    // For "li-360 " letters becomes 2 and end becomes 7, counting the minus sign, three digits and
    // the blank. A second blank would be left as text.
    token.start = text;
    token.letters = int32_t(p - text);
    if (p < limit && *p == ' ') {
        token.end = token.letters + 1;
        return;
    }
    if (p < limit && *p == '-') ++p;
    while (p < limit && IsDigit(*p)) ++p;
    if (p < limit && *p == ' ') ++p;
    token.end = int32_t(p - text);
}

int32_t RtfTokenHasParameter(const TRtfToken& token)
{
    int32_t n = token.end - token.letters;
    if (token.end > 0 && token.start[token.end - 1] == ' ') --n;
    return n;
}

int32_t RtfTokenParameter(const TRtfToken& token)
{
    // Reads backwards from the last digit. For "li-360 " it steps over the blank, sums 0 + 60 +
    // 300 and negates at the minus sign. A word without digits gives 0.
    int32_t i = token.end;
    if (i > 0 && token.start[i - 1] == ' ') --i;
    // Unsigned arithmetic makes an overlong number wrap round instead of overflowing a signed
    // type.
    uint32_t sum = 0, weight = 1;
    // The first byte is a letter of the word and never a digit.
    while (i > 1) {
        uint8_t c = token.start[--i];
        if (IsDigit(c)) {
            sum += uint32_t(c - '0') * weight;
            weight *= 10;
        } else {
            if (c == '-') sum = 0u - sum;
            break;
        }
    }
    return int32_t(sum);
}

int32_t RtfTokenParameterOrOne(const TRtfToken& token)
{
    return RtfTokenHasParameter(token) ? RtfTokenParameter(token) : 1;
}

bool IsRtfStarGroup(const uint8_t* text) { return text[0] == '{' && text[1] == '\\' && text[2] == '*'; }

uint8_t RtfControlWordLetter(const uint8_t* text) { return text[0] == '\\' ? RtfLetterClass[text[1]] : 0; }

bool RtfWordAt(const uint8_t* p, const uint8_t* end) { return end - p >= 2 && RtfControlWordLetter(p) != 0; }

int32_t HexTextToBytes(const uint8_t*& text, const uint8_t* end, uint8_t* out, int32_t count)
{
    int32_t written = 0;
    const uint8_t* p = text;
    while (written < count && end - p >= 2) {
        uint8_t hi = RtfHexValue[p[0]];
        if (hi == 255) break;
        out[written++] = uint8_t((hi << 4) + RtfHexValue[p[1]]);
        p += 2;
    }
    text = p;
    return written;
}

int32_t RtfHexEscapesToBytes(uint8_t* buffer, int32_t length)
{
    // Writing in place works because out advances one byte for each four that in advances, so it
    // never overtakes unread input. Eight bytes \'41\'42 become "AB" and 0 is returned.
    const uint8_t* in = buffer;
    uint8_t* out = buffer;
    while (length >= 4 && in[0] == '\\' && in[1] == '\'') {
        *out++ = uint8_t((RtfHexValue[in[2]] << 4) + RtfHexValue[in[3]]);
        in += 4;
        length -= 4;
    }
    return length;
}

void BytesToHexText(const uint8_t* bytes, char* out, int32_t count)
{
    // Writes exactly 2 * count characters and no closing zero.
    static const char Digits[] = "0123456789abcdef";
    for (int32_t i = 0; i < count; ++i) {
        *out++ = Digits[bytes[i] >> 4];
        *out++ = Digits[bytes[i] & 15];
    }
}
