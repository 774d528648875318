#pragma once
// Language rules that every proofing tool shares: which id a language's
// data is stored under, apostrophes and quotes, the form of a word for
// lookup, and the single-byte text of a language (its ANSI code page, case
// mapping and case-insensitive order); reading the tools' data files.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Languages.h"

class TDoc;

inline int32_t PrimaryLanguage(int32_t id) { return id & 0x3FF; }
inline int32_t SubLanguage(int32_t id) { return (id & 0xFFFF) >> 10; }
constexpr int32_t LANG_ENGLISH = 0x09;
constexpr int32_t LANG_FRENCH = 0x0C;
constexpr int32_t LANG_GERMAN = 0x07;
constexpr int32_t LANG_DUTCH = 0x13;
constexpr int32_t LANG_ITALIAN = 0x10;

// The id under which proofing data of a language is stored.
int32_t ProofingLanguageOf(int32_t language);

// The whole file; false when it cannot be read.
bool ReadFileBytes(const std::u16string& path, std::string& out);
// The text of a dictionary file whose first line names its charset,
// decoded from offset from on; UTF-8 when it names UTF-8 or an unknown one.
std::u16string DecodeDictionaryText(const std::string& bytes, size_t from);
// UTF-8 after a byte-order mark, else the language's ANSI code page (1252
// when it has none).
std::u16string DecodeMarkedOrAnsiText(const std::string& bytes, uint32_t language);

struct TProofingModule {
    int32_t Key;
    const char* Name;     // the language, for the package hint
    const char* Code;     // the module code
    const char* Packages; // the Debian packages that carry its data
};
constexpr int ProofingModuleCount = 27;
extern const TProofingModule ProofingModules[ProofingModuleCount];
// The row of the module table, or -1.
int FindProofingModule(int32_t language);

bool IsApostropheCharA(uint8_t ch, int32_t language);
bool IsApostropheChar(char16_t ch);
std::string NormalizeQuotesA(std::string_view text, int32_t language);
// True when the word changed.
bool NormalizeWordA(std::string& word, int32_t language, bool stripEnding);
bool NormalizeWord(std::u16string& word, int32_t language, bool stripEnding);
// The word [offset, offset + length) of paragraph par is "s"/"es" (English)
// or "e"/"s" (French) written as (s) after another word.
bool IsOptionalPluralSuffix(TDoc& doc, int32_t par, int32_t offset, int32_t length, std::string_view word,
                            int32_t language);

// The English clitic endings, in the order they are tried.
constexpr int CliticCount = 6;
extern const char* const CliticEndings[CliticCount];

// ---- single-byte text of a language ---------------------------------------

// The ANSI code page of a language; 1252 where its locale has none.
uint32_t ProofingCodePage(int32_t language);

// Character tables of one language's single-byte text, made once per language.
class TLangChars {
public:
    static const TLangChars& Of(int32_t language);

    int32_t Language = 0;
    uint32_t CodePage = 1252;
    char16_t Wide[256] = {};
    uint8_t Upper[256] = {};
    uint8_t Lower[256] = {};
    bool IsUpper(uint8_t c) const { return Upper[c] == c && Lower[c] != c; }
    bool IsLower(uint8_t c) const { return Lower[c] == c && Upper[c] != c; }
    bool IsLetter(uint8_t c) const { return Letter[c]; }
    bool IsDigit(uint8_t c) const { return c >= '0' && c <= '9'; }

    std::u16string ToWide(std::string_view s) const;
    std::string FromWide(std::u16string_view s) const;
    std::string ToUpper(std::string_view s) const;
    std::string ToLower(std::string_view s) const;
    bool AllUpper(std::string_view s) const { return ToUpper(s) == s; }
    bool AllLower(std::string_view s) const { return ToLower(s) == s; }
    // Holds an upper- and a lower-case letter in one part (cut at spaces,
    // apostrophes and hyphens) that starts in lower case or has two capitals.
    bool MixedCase(std::string_view s) const;
    // Case-insensitive order of the language's collation.
    int Compare(std::string_view a, std::string_view b) const;
    bool SameNoCase(std::string_view a, std::string_view b) const { return Compare(a, b) == 0; }
    std::string SortKey(std::string_view s) const;

private:
    bool Letter[256] = {};
};

// ---- languages without a spell checker -----------------------------------

// Languages a spell checker was wanted for that have a module row, and the
// index of the first not offered yet.
struct TMissingLanguages {
    std::vector<int32_t> Ids;
    size_t Cursor = 0;
    bool Running = false;
};
TMissingLanguages& MissingProofingLanguages();
void QueueMissingLanguage(int32_t language);
void RemoveMissingLanguage(int32_t language);
// Names the packages that carry each queued language and offers to install
// them; nothing is downloaded or run by the program itself. True when an
// installation was started.
bool OfferProofingModuleDownload(bool noQuestion);
