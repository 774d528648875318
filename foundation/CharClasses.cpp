/*
 * Answers which characters separate words and which belong to fixed sets such as spaces, quotes or
 * URL characters. The fixed sets are built at compile time and searched as sorted tables. The word
 * rule lives in the shared gRule, with one table for bytes and one for UTF-16 units:
 * InitCharClasses fills both, and IsWordSeparator asks the system about units still unknown and
 * remembers the answer. Apostrophe settings and TWordClassScope change entries of that rule, while
 * explicit mode bypasses the UTF-16 table altogether.
 */
#include "foundation/CharClasses.h"

#include <algorithm>
#include <array>
#include <string>

#include "foundation/NameTables.h"
#include "platform/CharType.h"

namespace {

using namespace std::string_view_literals;

constexpr std::u16string_view Spaces =
    u"\u000B\u0020\u00A0\u1680\u202F\u205F\u3000\uFEFF"
    u"\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200A\u200B";
constexpr std::u16string_view Codes = u"\u0002\u0003\u0004\u0005\u0006\u0007\u0008\u0009";
// The sv suffix is needed: the list begins with U+0000, and a view made from a plain pointer would
// end there and be empty.
constexpr std::u16string_view FileNameForbidden =
    u"\u0000\u0001\u0002\u0003\u0004\u0005\u0006\u0007\u0008\u0009\u000A\u000B\u000C\u000D\u000E\u000F"
    u"\u0010\u0011\u0012\u0013\u0014\u0015\u0016\u0017\u0018\u0019\u001A\u001B\u001C\u001D\u001E\u001F"
    u"\"*/:<>?[\\]{|}"sv;

// The parts of a set, in any order.
struct TCharTableParts {
    std::u16string_view Parts[4];
};

constexpr TCharTable Join(TCharTableParts parts)
{
    // The sets are constexpr, so parts too long for this buffer stop the build instead of writing
    // past its end.
    char16_t all[TCharTable::Capacity * 2] = {};
    size_t n = 0;
    for (std::u16string_view part : parts.Parts)
        for (char16_t c : part)
            all[n++] = c;
    return TCharTable(std::u16string_view(all, n));
}

constexpr TCharTable kSpace(Spaces);
constexpr TCharTable kSpaceTab = Join({{Spaces, u"\t"}});
constexpr TCharTable kFixedSpace(u"\u000B\u00A0\u202F\uFEFF");
constexpr TCharTable kQuote(u"\"'`\u00AB\u00BB\u2018\u2019\u201C\u201D\u201E");
// The hyphen after U+000F is a member of the set, not a range sign.
constexpr TCharTable kDash(u"\u000C\u000F-\u2010\u2011\u2013\u2014\u2015");
constexpr TCharTable kPunctuation = Join({{u"\u0002\u0003\u0004\u0005\u0006\u0007\u0008\u0009\u000A",
                                           u"\u000C\u0010!\"#$%()*+,-./:;<=>?@[\\]^_{|}~",
                                           u"\u00A1\u00A3\u00A9\u00AB\u00AE\u00B0\u00BB\u00BF\u2011\u2013\u2014\u201C"
                                           u"\u201D\u201E\u2026\u20AC\u2122",
                                           Spaces}});
constexpr TCharTable kCodeSpace = Join({{Codes, Spaces}});
// The first seven codes are U+0002 to U+0008; U+0009 is left out.
constexpr TCharTable kBreak(Codes.substr(0, 7));
constexpr TCharTable kFileName(FileNameForbidden);
constexpr TCharTable kFileNameSpace = Join({{FileNameForbidden, Spaces}});
constexpr TCharTable kSpaceCode(u"\u0002\u0004\u0005\u000B\u000C\u000F\u0020\u00A0");
constexpr TCharTable kUrl = Join({{u"!\"#$%&'()*+,-./:;<=>?@[\\]_~", u"0123456789", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                   u"abcdefghijklmnopqrstuvwxyz"}});
constexpr TCharTable kUrlEnd(u"!\"%&()+,-.:;<>?@]");
constexpr TCharTable kSentencePunctuation(u"!\"'(),.:;?`\u00AB\u00BB\u2018\u2019\u201C\u201D\u201E");

// Among the ASCII bytes left out are the apostrophe (39) and the backquote (96), whose entries
// SetApostrophesSeparate switches.
constexpr bool IsSeparatorByte(unsigned c)
{
    constexpr unsigned high[] = {128, 130, 132, 133, 147, 148, 150, 151, 153, 169, 171, 174, 187};
    if ((c >= 2 && c <= 12) || c == 16 || (c >= 32 && c <= 37) || (c >= 40 && c <= 47) || (c >= 58 && c <= 64) ||
        (c >= 91 && c <= 95) || (c >= 123 && c <= 126))
        return true;
    for (unsigned h : high)
        if (c == h)
            return true;
    return false;
}

// The word-separator rule: what InitCharClasses builds and the apostrophe
// and explicit modes change.
struct TWordSeparators {
    // 2 bits per UTF-16 code unit; every class unknown until the start-up build.
    std::array<uint8_t, 65536 / 4> Classes;
    std::array<uint8_t, 256> Bytes;
    bool Built = false;
    bool Explicit = false;
    bool (*ApostropheOption)() = nullptr;
};

// Filled at compile time, so lookups made before InitCharClasses find every class unknown, not a
// zero that would pass for a real class.
constinit TWordSeparators gRule = [] {
    TWordSeparators r;
    r.Classes.fill(0xFF);
    r.Bytes.fill(0);
    return r;
}();

// Four units share a byte. For U+2019 the index is 0x806 and the low two bits are 1, so its class
// sits in bits 2 and 3.
uint8_t WordClass(char16_t ch) { return (gRule.Classes[ch >> 2] >> ((ch & 3) * 2)) & 3; }

void PutWordClass(char16_t ch, uint8_t cls)
{
    unsigned shift = (ch & 3) * 2;
    uint8_t& b = gRule.Classes[ch >> 2];
    // Clears only this unit's two bits, so its three neighbours keep their classes: storing 1 at
    // shift 2 turns 0xFF into 0xF7.
    b = uint8_t((b & ~(3u << shift)) | ((cls & 3u) << shift));
}

} // namespace

// Binary search needs FChars in ascending order, whatever order the lists above are written in.
bool TCharTable::Contains(char16_t c) const { return std::binary_search(FChars, FChars + FCount, c); }

const TCharTable* const SpaceChars = &kSpace;
const TCharTable* const SpaceTabChars = &kSpaceTab;
const TCharTable* const FixedSpaceChars = &kFixedSpace;
const TCharTable* const QuoteChars = &kQuote;
const TCharTable* const DashChars = &kDash;
const TCharTable* const PunctuationChars = &kPunctuation;
const TCharTable* const CodeSpaceChars = &kCodeSpace;
const TCharTable* const BreakCharSet = &kBreak;
const TCharTable* const FileNameCharSet = &kFileName;
const TCharTable* const FileNameSpaceCharSet = &kFileNameSpace;
const TCharTable* const SpaceCodeChars = &kSpaceCode;
const TCharTable* const UrlChars = &kUrl;
const TCharTable* const UrlEndChars = &kUrlEnd;
const TCharTable* const SentencePunctuationChars = &kSentencePunctuation;

constinit const std::array<uint8_t, 256> PlainRtfBytes = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c)
        t[c] = (c < 32 || c == '\\' || c == '{' || c == '}' || c == 160) ? 0 : 1;
    return t;
}();

// Bytes other than ASCII letters give 0, not themselves, so the table also tests for a letter and
// cannot serve as a general lower-case conversion.
constinit const std::array<uint8_t, 256> AsciiLowerCase = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned c = 'A'; c <= 'Z'; ++c)
        t[c] = uint8_t(c + 32);
    for (unsigned c = 'a'; c <= 'z'; ++c)
        t[c] = uint8_t(c);
    return t;
}();

uint8_t WordSeparatorByte(uint8_t b) { return gRule.Bytes[b]; }

void InitCharClasses(uint16_t userLanguageId)
{
    for (unsigned c = 0; c < 256; ++c)
        gRule.Bytes[c] = IsSeparatorByte(c) ? 1 : 0;
    // Spanish opens questions and exclamations with inverted marks.
    if ((userLanguageId & 0x3FF) == 10) {
        // The mask drops the regional part of the language id: 0x080A (Mexico) and 0x0C0A (Spain)
        // both give 10.
        gRule.Bytes[161] = 1;
        gRule.Bytes[191] = 1;
    }
    // Forgets cached answers and any classes set since the last build. The apostrophe bytes are
    // reset above too, so SetApostrophesSeparate has to be called after this, not before.
    gRule.Classes.fill(0xFF);
    for (int i = 0; i < PunctuationChars->Count(); ++i)
        PutWordClass(char16_t(PunctuationChars->Int(i)), WordClassSeparator);
    PutWordClass(u'\u000F', WordClassWord); // the optional hyphen code stays inside words
    // Superscript digits, ordinals and fractions, although the system calls them alphanumeric.
    for (char16_t ch : std::u16string_view(u"\u00B2\u00B3\u00B9\u00BA\u00BC\u00BD\u00BE"))
        PutWordClass(ch, WordClassSeparator);
    gRule.Explicit = false;
    gRule.Built = true;
}

// Clears only the ready flag; the tables stay filled and lookups still work.
void DoneCharClasses() { gRule.Built = false; }

bool CharClassesReady() { return gRule.Built; }

bool IsWordSeparator(char16_t ch)
{
    // Here only characters forbidden in file names and spaces separate, so a full stop or hyphen
    // stays inside a word while a colon ends it.
    if (gRule.Explicit)
        return FileNameSpaceCharSet->Contains(ch);
    uint8_t cls = WordClass(ch);
    if (cls == WordClassUnknown) {
        // The answer is stored, so the system is asked once per unit; a mere lookup can therefore
        // write to the shared table.
        cls = IsCharAlphaNumericW(ch) ? WordClassWord : WordClassSeparator;
        PutWordClass(ch, cls);
    }
    return cls != WordClassWord;
}

// SpaceChars has no tab, so U+0009 counts as punctuation here.
bool IsPunctuationSeparator(char16_t ch) { return IsWordSeparator(ch) && !SpaceChars->Contains(ch); }

// Storing WordClassUnknown makes the next lookup ask the system again.
void SetWordSeparator(char16_t ch, uint8_t wordClass) { PutWordClass(ch, wordClass & 3); }

TWordClassScope::TWordClassScope(std::u16string_view chars, uint8_t wordClass) : FChars(chars)
{
    // All old classes are read before any is changed. In a single loop, a character listed twice
    // would have its new class recorded the second time, and the destructor would leave that in
    // place.
    for (char16_t c : FChars)
        FWas.push_back(IsWordSeparator(c) ? WordClassSeparator : WordClassWord);
    for (char16_t c : FChars)
        SetWordSeparator(c, wordClass);
}

TWordClassScope::~TWordClassScope()
{
    for (size_t i = 0; i < FChars.size(); ++i)
        SetWordSeparator(FChars[i], FWas[i]);
}

void SetApostropheOptionReader(bool (*reader)()) { gRule.ApostropheOption = reader; }

// Mode 0 is off, 2 asks the option reader, and any other value is on. Without a reader, mode 2
// means off. The option is read only during this call, so a later change of it needs another call.
void SetApostrophesSeparate(int mode)
{
    uint8_t value;
    if (mode == 2)
        value = (gRule.ApostropheOption && gRule.ApostropheOption()) ? 1 : 0;
    else
        value = mode ? 1 : 0;
    for (unsigned b : {39u, 96u, 145u, 146u})
        gRule.Bytes[b] = value;
    for (char16_t ch : {u'\'', u'`', u'\u2018', u'\u2019'})
        PutWordClass(ch, value);
}

bool IsSwitchableApostrophe(char16_t ch) { return ch == u'\'' || ch == u'`' || ch == 0x2018 || ch == 0x2019; }

void SetExplicitSeparatorMode(bool on) { gRule.Explicit = on; }
bool ExplicitSeparatorMode() { return gRule.Explicit; }

// Returns 0 for a character without a code. Inputs and results are different numberings and the
// mapping must not be applied twice: 31 gives 15, but 15 as input gives 6.
uint8_t SpecialCharCode(char16_t ch)
{
    switch (ch) {
    case 9: return 9;
    case 11: return 7;
    case 12: return 8;
    case 15: return 6;
    case 16: case 0x2011: return 12;
    case 31: case 0x00AD: return 15;
    case 0x00A0: return 11;
    default: return 0;
    }
}

// Hangul syllables and full-width forms lie outside these ranges. Surrogates do too, so ideographs
// beyond U+FFFF give false for both halves.
bool IsCjk(char16_t ch)
{
    return (ch >= 0x2E80 && ch <= 0x2FDF) || (ch >= 0x2FF0 && ch <= 0x9FFF) || (ch >= 0xF900 && ch <= 0xFAFF) ||
           (ch >= 0xFE30 && ch <= 0xFE4F);
}

void BuildCharClassesAndNameTables(uint16_t userLanguageId)
{
    InitCharClasses(userLanguageId);
    InitNameTables();
}
