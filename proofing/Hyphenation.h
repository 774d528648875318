#pragma once
// Hyphenation points of single words: Liang patterns per language (a
// ".hyph" file beside the spell checker's settings, or the system's hyphen
// dictionary in place) and the user's exceptions kept in the settings.
// One manager holds the data of every language asked for this run.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class TIniFile;

// An exception key: the word without hyphens, and the index the exception
// had in the stored text.
struct THyphKey {
    std::u16string Text;
    int32_t Object = 0;
};

class TLangHyphData {
public:
    // fileName empty: no pattern file. A file ending in ".dic" is read as
    // the system's hyphen dictionary (its first line names the encoding).
    TLangHyphData(int32_t language, const std::u16string& fileName);

    int32_t id;
    int32_t leftMin = 2;
    int32_t rightMin = 2;
    std::vector<std::u16string> patterns;
    std::vector<std::u16string> patternLetters;
    std::vector<THyphKey> exceptionKeys;        // sorted, case-insensitive
    std::vector<std::u16string> exceptionForms; // parallel to exceptionKeys

    // At least one pattern line or one exception.
    bool HasData() const { return FPatternCount > 0 || !exceptionKeys.empty(); }
    void GetBreakPoints(const std::u16string& word, std::vector<int32_t>& list);
    std::u16string HyphenateByPatterns(const std::u16string& w);
    // Index into exceptionKeys of the word (case-insensitive), or -1.
    int FindException(std::u16string_view word) const;
    // Fills the exception lists from text lines (hyphenated words).
    void SetExceptionLines(const std::vector<std::u16string>& lines);

    // Applies the text of a pattern file (lines already decoded).
    void LoadPatternLines(std::vector<std::u16string> lines, bool systemFile);

private:
    struct TCompiled {
        std::vector<std::pair<int32_t, char16_t>> Digits; // (letters before, digit)
        int32_t Length = 0;
        bool StartsDot = false, EndsDot = false;
    };
    struct TNode {
        std::vector<std::pair<char16_t, int32_t>> Next; // sorted by character
        std::vector<int32_t> Ends;                      // patterns ending here
    };
    void Compile();
    int32_t Child(int32_t node, char16_t c) const;

    std::vector<TCompiled> FCompiled;
    std::vector<TNode> FTrie;
    int32_t FPatternCount = 0;
    // Pattern results per lower-case word; patterns never change after load.
    std::unordered_map<std::u16string, std::u16string> FCache;
};

// The matcher of one digit-free pattern against a dotted word: the number
// of matches; their 1-based start positions go to positions, descending.
int MatchHyphPattern(std::u16string_view p, std::u16string_view d, std::vector<int32_t>& positions);

// The kind that says hyphenation lacks a language.
constexpr uint8_t HyphenationNotificationKind = 5;

class THyphManager {
public:
    std::vector<std::unique_ptr<TLangHyphData>> Items;
    // Where the system's hyphen dictionaries lie ("/"-terminated).
    std::u16string SystemFolder = u"/usr/share/hyphen/";
    // Where the manual hyphenation dialog ended last: its left and bottom edges.
    std::optional<std::pair<int, int>> LastManualPlace;

    TLangHyphData& GetLangData(int32_t language);
    void SaveExceptions(TIniFile* storage);
};

THyphManager& GetHyphManager();
void FreeHyphManager();

// Where the system's hyphen dictionaries lie ("/"-terminated); tests point elsewhere.
std::u16string SystemHyphenationFolder();
void SetSystemHyphenationFolder(const std::u16string& folder);

// What the options dialog edits of a document's options (twips for the zone).
struct THyphOptValues {
    bool Automatic = true;
    bool Capitals = true;
    int32_t Zone = 360;
    int32_t Limit = 0;
};
// The options dialog: 0 after OK, 2 when manual hyphenation was asked for
// (values updated both times), 1 after Cancel (exceptions changed meanwhile
// are put back).
int RunHyphenationOptions(THyphOptValues& values, int32_t language);
// The same on a document's options record.
struct THyphenationOptions;
int ShowHyphenationOptions(THyphenationOptions& options, int32_t language);

// The manual hyphenation dialog on one word (see EditingServices).
bool ShowManualHyphenation(const std::u16string& word, int32_t language, const std::vector<int32_t>& suggestions,
                           int32_t& chosen, int32_t trailing, int32_t leading);

// Installs the line breaker's slot and the settings writer's.
void InstallHyphenation();
