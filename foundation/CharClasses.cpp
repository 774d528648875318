#include "foundation/CharClasses.h"

#include <algorithm>
#include <array>
#include <string>

#include "foundation/NameTables.h"
#include "platform/CharType.h"

const TCharSetW* SpaceChars = nullptr;
const TCharSetW* SpaceTabChars = nullptr;
const TCharSetW* FixedSpaceChars = nullptr;
const TCharSetW* QuoteChars = nullptr;
const TCharSetW* DashChars = nullptr;
const TCharSetW* PunctuationChars = nullptr;
const TCharSetW* CodeSpaceChars = nullptr;
const TCharSetW* BreakCharSet = nullptr;
const TCharSetW* FileNameCharSet = nullptr;
const TCharSetW* FileNameSpaceCharSet = nullptr;
const TCharSetW* SpaceCodeChars = nullptr;
const TCharSetW* UrlChars = nullptr;
const TCharSetW* UrlEndChars = nullptr;
const TCharSetW* SentencePunctuationChars = nullptr;

uint8_t WordSeparatorBytes[256];
uint8_t PlainRtfBytes[256];
uint8_t AsciiLowerCase[256];

namespace {

// 2 bits per UTF-16 code unit; every class unknown until the start-up build.
constinit std::array<uint8_t, 65536 / 4> gWordClasses = [] {
    std::array<uint8_t, 65536 / 4> a{};
    a.fill(0xFF);
    return a;
}();
bool gExplicitMode = false;
bool (*gApostropheOption)() = nullptr;

const TCharSetW** const AllSets[] = {
    &SpaceChars, &SpaceTabChars, &FixedSpaceChars, &QuoteChars, &DashChars,
    &PunctuationChars, &CodeSpaceChars, &BreakCharSet, &FileNameCharSet, &FileNameSpaceCharSet,
    &SpaceCodeChars, &UrlChars, &UrlEndChars, &SentencePunctuationChars,
};

uint8_t WordClass(char16_t ch) { return (gWordClasses[ch >> 2] >> ((ch & 3) * 2)) & 3; }

void PutWordClass(char16_t ch, uint8_t cls)
{
    unsigned shift = (ch & 3) * 2;
    uint8_t& b = gWordClasses[ch >> 2];
    b = uint8_t((b & ~(3u << shift)) | ((cls & 3u) << shift));
}

void AddRange(std::u16string& s, char16_t first, char16_t last)
{
    for (char32_t c = first; c <= last; ++c)
        s.push_back(char16_t(c));
}

// TCharSetW wants its members sorted and distinct.
const TCharSetW* MakeSet(std::u16string s)
{
    std::sort(s.begin(), s.end());
    s.erase(std::unique(s.begin(), s.end()), s.end());
    return new TCharSetW(s.data(), int(s.size()));
}

void BuildSets()
{
    std::u16string space = u"\u000B\u0020\u00A0\u1680\u202F\u205F\u3000\uFEFF";
    AddRange(space, 0x2000, 0x200B);
    SpaceChars = MakeSet(space);
    SpaceTabChars = MakeSet(space + u'\t');
    FixedSpaceChars = MakeSet(u"\u000B\u00A0\u202F\uFEFF");
    QuoteChars = MakeSet(u"\"'`\u00AB\u00BB\u2018\u2019\u201C\u201D\u201E");
    DashChars = MakeSet(u"\u000C\u000F-\u2010\u2011\u2013\u2014\u2015");

    std::u16string sep;
    AddRange(sep, 0x0002, 0x000A);
    sep += u"\u000C\u0010!\"#$%()*+,-./:;<=>?@[\\]^_{|}~";
    sep += u"\u00A1\u00A3\u00A9\u00AB\u00AE\u00B0\u00BB\u00BF\u2011\u2013\u2014\u201C\u201D\u201E\u2026\u20AC\u2122";
    PunctuationChars = MakeSet(sep + space);

    std::u16string codes;
    AddRange(codes, 0x0002, 0x0009);
    CodeSpaceChars = MakeSet(codes + space);
    BreakCharSet = MakeSet(codes.substr(0, 7));

    std::u16string name;
    AddRange(name, 0x0000, 0x001F);
    name += u"\"*/:<>?[\\]{|}";
    FileNameCharSet = MakeSet(name);
    FileNameSpaceCharSet = MakeSet(name + space);

    SpaceCodeChars = MakeSet(u"\u0002\u0004\u0005\u000B\u000C\u000F\u0020\u00A0");

    std::u16string url = u"!\"#$%&'()*+,-./:;<=>?@[\\]_~";
    AddRange(url, u'0', u'9');
    AddRange(url, u'A', u'Z');
    AddRange(url, u'a', u'z');
    UrlChars = MakeSet(url);
    UrlEndChars = MakeSet(u"!\"%&()+,-.:;<>?@]");
    SentencePunctuationChars = MakeSet(u"!\"'(),.:;?`\u00AB\u00BB\u2018\u2019\u201C\u201D\u201E");
}

bool InList(unsigned c, std::initializer_list<unsigned> list)
{
    return std::find(list.begin(), list.end(), c) != list.end();
}

void BuildByteTables()
{
    for (unsigned c = 0; c < 256; ++c) {
        bool sep = (c >= 2 && c <= 12) || c == 16 || (c >= 32 && c <= 37) || (c >= 40 && c <= 47) ||
                   (c >= 58 && c <= 64) || (c >= 91 && c <= 95) || (c >= 123 && c <= 126) ||
                   InList(c, {128, 130, 132, 133, 147, 148, 150, 151, 153, 169, 171, 174, 187});
        WordSeparatorBytes[c] = sep ? 1 : 0;
        PlainRtfBytes[c] = (c < 32 || c == '\\' || c == '{' || c == '}' || c == 160) ? 0 : 1;
        if (c >= 'A' && c <= 'Z')
            AsciiLowerCase[c] = uint8_t(c + 32);
        else if (c >= 'a' && c <= 'z')
            AsciiLowerCase[c] = uint8_t(c);
        else
            AsciiLowerCase[c] = 0;
    }
}

} // namespace

void InitCharClasses(uint16_t userLanguageId)
{
    DoneCharClasses();
    BuildSets();
    BuildByteTables();
    // Spanish opens questions and exclamations with inverted marks.
    if ((userLanguageId & 0x3FF) == 10) {
        WordSeparatorBytes[161] = 1;
        WordSeparatorBytes[191] = 1;
    }
    gWordClasses.fill(0xFF);
    for (int i = 0; i < PunctuationChars->Count(); ++i)
        PutWordClass(char16_t(PunctuationChars->Int(i)), WordClassSeparator);
    PutWordClass(u'\u000F', WordClassWord); // the optional hyphen code stays inside words
    // Superscript digits, ordinals and fractions, although the system calls them alphanumeric.
    for (char16_t ch : std::u16string_view(u"\u00B2\u00B3\u00B9\u00BA\u00BC\u00BD\u00BE"))
        PutWordClass(ch, WordClassSeparator);
    gExplicitMode = false;
}

void DoneCharClasses()
{
    for (const TCharSetW** set : AllSets) {
        delete *set;
        *set = nullptr;
    }
}

bool CharClassesReady() { return SpaceChars != nullptr; }

bool IsWordSeparator(char16_t ch)
{
    if (gExplicitMode)
        return FileNameSpaceCharSet->Contains(ch);
    uint8_t cls = WordClass(ch);
    if (cls == WordClassUnknown) {
        cls = IsCharAlphaNumericW(ch) ? WordClassWord : WordClassSeparator;
        PutWordClass(ch, cls);
    }
    return cls != WordClassWord;
}

bool IsPunctuationSeparator(char16_t ch) { return IsWordSeparator(ch) && !SpaceChars->Contains(ch); }

void SetWordSeparator(char16_t ch, uint8_t wordClass) { PutWordClass(ch, wordClass & 3); }

void SetApostropheOptionReader(bool (*reader)()) { gApostropheOption = reader; }

void SetApostrophesSeparate(int mode)
{
    uint8_t value;
    if (mode == 2)
        value = (gApostropheOption && gApostropheOption()) ? 1 : 0;
    else
        value = mode ? 1 : 0;
    for (unsigned b : {39u, 96u, 145u, 146u})
        WordSeparatorBytes[b] = value;
    for (char16_t ch : {u'\'', u'`', u'\u2018', u'\u2019'})
        PutWordClass(ch, value);
}

bool IsSwitchableApostrophe(char16_t ch) { return ch == u'\'' || ch == u'`' || ch == 0x2018 || ch == 0x2019; }

void SetExplicitSeparatorMode(bool on) { gExplicitMode = on; }
bool ExplicitSeparatorMode() { return gExplicitMode; }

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
