#pragma once
// Character classes: the fixed UTF-16 sets that navigation, line breaking,
// typing, proofing and the readers rely on, the 8-bit class tables, and the
// word-separator rule built at start-up with its cached class of every UTF-16
// code unit.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Lists.h"

// A fixed set of UTF-16 code units, sorted for binary search; built at
// compile time.
class TCharTable {
public:
    static constexpr int Capacity = 128;
    // Any order, repeats allowed; throws (at compile time) past Capacity.
    constexpr explicit TCharTable(std::u16string_view chars)
    {
        for (char16_t c : chars) {
            int at = 0;
            while (at < FCount && FChars[at] < c)
                ++at;
            if (at < FCount && FChars[at] == c)
                continue;
            if (FCount == Capacity)
                throw "character table full";
            for (int i = FCount; i > at; --i)
                FChars[i] = FChars[i - 1];
            FChars[at] = c;
            ++FCount;
        }
    }

    bool Contains(char16_t c) const;
    constexpr int Count() const { return FCount; }
    constexpr intptr_t Int(int index) const { return FChars[index]; }

private:
    char16_t FChars[Capacity] = {};
    int FCount = 0;
};

extern const TCharTable* const SpaceChars;            // the 20 white-space characters
extern const TCharTable* const SpaceTabChars;         // white space and tab
extern const TCharTable* const FixedSpaceChars;       // U+000B, U+00A0, U+202F, U+FEFF
extern const TCharTable* const QuoteChars;            // quotation marks
extern const TCharTable* const DashChars;             // dashes and hyphens, with codes 12 and 15
extern const TCharTable* const PunctuationChars;      // word separators, white space included
extern const TCharTable* const CodeSpaceChars;        // codes 2 to 9 and white space
extern const TCharTable* const BreakCharSet;          // codes 2 to 8
extern const TCharTable* const FileNameCharSet;       // characters a file name may not hold
extern const TCharTable* const FileNameSpaceCharSet;  // the same and white space
extern const TCharTable* const SpaceCodeChars;        // spaces and the break and hyphen codes
extern const TCharTable* const UrlChars;              // characters of web and mail addresses
extern const TCharTable* const UrlEndChars;           // punctuation trimmed from an address's ends
extern const TCharTable* const SentencePunctuationChars;

// One byte per 8-bit character code.
// 1: the byte separates words (follows the language and the apostrophe rule).
uint8_t WordSeparatorByte(uint8_t b);
extern const std::array<uint8_t, 256> PlainRtfBytes;   // 1: an RTF writer may put the byte into text unescaped
extern const std::array<uint8_t, 256> AsciiLowerCase;  // the lower-case letter of A-Z and a-z, else 0

// Word classes of the cache.
enum : uint8_t { WordClassWord = 0, WordClassSeparator = 1, WordClassUnknown = 3 };

// Builds the word-separator rule: the 8-bit table and the word-class cache;
// the user's language decides whether the Spanish opening marks separate words.
void InitCharClasses(uint16_t userLanguageId);
// Forgets the word-separator rule until the next InitCharClasses.
void DoneCharClasses();
bool CharClassesReady();

bool IsWordSeparator(char16_t ch);
// A word separator that is not white space.
bool IsPunctuationSeparator(char16_t ch);
// Sets the cached class (0..3) of one character.
void SetWordSeparator(char16_t ch, uint8_t wordClass);
// 0: apostrophes and single quotes join words, 1: they separate them,
// 2: as the user's option says.
void SetApostrophesSeparate(int mode);
// The characters that rule switches: ' ` U+2018 U+2019.
bool IsSwitchableApostrophe(char16_t ch);
// Where mode 2 reads the user's option; nullptr reads it as off.
void SetApostropheOptionReader(bool (*reader)());

// While on, word separators are exactly the characters a file name may not
// hold and white space (for finding a file name at a position).
void SetExplicitSeparatorMode(bool on);
bool ExplicitSeparatorMode();
class TExplicitSeparatorScope {
public:
    TExplicitSeparatorScope() : FWas(ExplicitSeparatorMode()) { SetExplicitSeparatorMode(true); }
    ~TExplicitSeparatorScope() { SetExplicitSeparatorMode(FWas); }
    TExplicitSeparatorScope(const TExplicitSeparatorScope&) = delete;
    TExplicitSeparatorScope& operator=(const TExplicitSeparatorScope&) = delete;

private:
    bool FWas;
};

// While alive, the characters take a word class (a letter's unless told);
// they get back whether they separated words before.
class TWordClassScope {
public:
    explicit TWordClassScope(std::u16string_view chars, uint8_t wordClass = WordClassWord);
    ~TWordClassScope();
    TWordClassScope(const TWordClassScope&) = delete;
    TWordClassScope& operator=(const TWordClassScope&) = delete;

private:
    std::u16string FChars;
    std::vector<uint8_t> FWas;
};

// The paragraph-stream code of a special input character, 0 for others.
uint8_t SpecialCharCode(char16_t ch);
inline uint8_t GetSpecialCharCode(char16_t ch) { return SpecialCharCode(ch); }

bool IsCjk(char16_t ch);

// The start-up step after the command line is read: the character classes,
// then the sorted name lists.
void BuildCharClassesAndNameTables(uint16_t userLanguageId);
