#pragma once
// Character classes built at start-up: the UTF-16 sets that navigation, line
// breaking, typing, proofing and the readers rely on, the 8-bit class
// tables, and the cached word-separator class of every UTF-16 code unit.
#include <cstdint>

#include "foundation/Lists.h"

// The sets, valid after InitCharClasses.
extern const TCharSetW* SpaceChars;            // the 20 white-space characters
extern const TCharSetW* SpaceTabChars;         // white space and tab
extern const TCharSetW* FixedSpaceChars;       // U+000B, U+00A0, U+202F, U+FEFF
extern const TCharSetW* QuoteChars;            // quotation marks
extern const TCharSetW* DashChars;             // dashes and hyphens, with codes 12 and 15
extern const TCharSetW* PunctuationChars;      // word separators, white space included
extern const TCharSetW* CodeSpaceChars;        // codes 2 to 9 and white space
extern const TCharSetW* BreakCharSet;          // codes 2 to 8
extern const TCharSetW* FileNameCharSet;       // characters a file name may not hold
extern const TCharSetW* FileNameSpaceCharSet;  // the same and white space
extern const TCharSetW* SpaceCodeChars;        // spaces and the break and hyphen codes
extern const TCharSetW* UrlChars;              // characters of web and mail addresses
extern const TCharSetW* UrlEndChars;           // punctuation trimmed from an address's ends
extern const TCharSetW* SentencePunctuationChars;

// One byte per 8-bit character code. Callers may change single entries of
// WordSeparatorBytes for a while and must set them back.
extern uint8_t WordSeparatorBytes[256];
extern uint8_t PlainRtfBytes[256];   // 1: an RTF writer may put the byte into text unescaped
extern uint8_t AsciiLowerCase[256];  // the lower-case letter of A-Z and a-z, else 0

// Word classes of the cache.
enum : uint8_t { WordClassWord = 0, WordClassSeparator = 1, WordClassUnknown = 3 };

// Builds the sets, the byte tables and the word-class cache; the user's
// language decides whether the Spanish opening marks separate words.
void InitCharClasses(uint16_t userLanguageId);
// Frees the sets.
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

// The paragraph-stream code of a special input character, 0 for others.
uint8_t SpecialCharCode(char16_t ch);
inline uint8_t GetSpecialCharCode(char16_t ch) { return SpecialCharCode(ch); }

bool IsCjk(char16_t ch);

// The start-up step after the command line is read: the character classes,
// then the sorted name lists.
void BuildCharClassesAndNameTables(uint16_t userLanguageId);
