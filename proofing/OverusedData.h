#pragma once
// The overused-words data of one primary language: groups of inflected
// forms and of homophones (built in for English, and the user's own), the
// word pairs whose repetition is not reported and the unwanted words and
// phrases. Words are 8-bit text in the language's code page and compare
// without regard to case. The built-in inflected forms are kept in a cache
// file that carries the resource's CRC-32, so a changed resource rebuilds it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "proofing/Languages.h"

// A sorted list of words, each with a number (a group line); equal words
// may repeat.
class TWordIndex {
public:
    explicit TWordIndex(int32_t language = 0);

    size_t Count() const { return FEntries.size(); }
    bool Empty() const { return FEntries.empty(); }
    const std::string& Word(size_t i) const { return FEntries[i].Word; }
    int32_t Group(size_t i) const { return FEntries[i].Group; }
    void Clear() { FEntries.clear(); }
    // Appends without sorting; Sort puts the list in order afterwards.
    void Append(std::string word, int32_t group) { FEntries.push_back({std::move(word), group}); }
    void Sort();
    bool IsSorted() const;
    // Inserts in order (after the equal words already there).
    void Insert(std::string word, int32_t group);
    // The entries equal to the word: [first, last).
    std::pair<size_t, size_t> Find(std::string_view word) const;
    bool Has(std::string_view word) const;

private:
    struct TEntry {
        std::string Word;
        int32_t Group;
    };
    // Byte order of the lower-case forms.
    int Compare(std::string_view a, std::string_view b) const;
    const uint8_t* FLower;
    std::vector<TEntry> FEntries;
};

// A sorted list of distinct words and phrases (no regard to case).
class TWordSet {
public:
    explicit TWordSet(int32_t language = 0) : FLanguage(language) {}

    const std::vector<std::string>& Items() const { return FItems; }
    size_t Count() const { return FItems.size(); }
    bool Has(std::string_view word) const;
    // False when it was there already.
    bool Add(std::string_view word);
    bool Remove(std::string_view word);
    // Replaces the whole list (sorted, repeats dropped).
    void Assign(const std::vector<std::string>& items);
    // The items joined by CR LF, no line break after the last.
    std::string Text() const;

private:
    size_t LowerBound(std::string_view key) const;
    std::string KeyOf(std::string_view word) const;
    int32_t FLanguage;
    std::vector<std::string> FItems;
    std::vector<std::string> FKeys;
};

class TOverusedWords_LangData {
public:
    explicit TOverusedWords_LangData(int32_t primary);

    int32_t id;
    std::vector<std::string> builtinInflectedGroups;
    TWordIndex builtinInflectedIndex;
    TWordIndex builtinHomophoneIndex;
    std::vector<std::string> customInflectedGroups;
    std::vector<std::string> customHomophoneGroups;
    TWordIndex customInflectedIndex;
    TWordIndex customHomophoneIndex;
    TWordSet ignoredPairs;
    TWordSet unwantedWords;
    std::string defaultIgnoredPairs;

    bool SameWord(std::string_view word1, std::string_view word2) const;
    // Appends every member of the group the index gives the word (the word
    // included), each with the object; nothing when the index lacks it.
    void AddGroupMembers(std::string_view word, int32_t object, std::vector<std::pair<std::string, int32_t>>& out,
                         const TWordIndex& index, const std::vector<std::string>& groups) const;
    // Some entry of word1 and some entry of word2 name the same group.
    bool InSameGroup(std::string_view word1, std::string_view word2, const TWordIndex& index) const;
    void BuildCustomIndexes();
    void LoadBuiltinLists();
    // The user's lists differ from the defaults.
    bool HasCustomData() const;
};

// The data of the language's primary id, created and loaded on first use
// (the stored custom data is decoded on the first call of the run).
TOverusedWords_LangData& GetOverusedWordsLangData(int32_t language);
// Some language's data has been asked for during this run.
bool OverusedWordsDataLoaded();
// Every object created, in creation order.
const std::vector<std::unique_ptr<TOverusedWords_LangData>>& OverusedWordsLangDataList();
// The "CustomData" bytes rebuilt from the objects; false when the stored
// bytes were never decoded (they are written back unchanged).
bool EncodeOverusedCustomData(std::string& bytes);
// Drops every object and the decoded state (tests, and the end of the run).
void FreeOverusedWordsData();
// Tests keep the cache file in a folder of their own; empty: the user
// application-data folder.
void SetOverusedCacheFolder(const std::u16string& folder);

// The group lines of a built-in resource ("INFLECTEDFORMS_9") with every
// word in the index; cacheName, when not empty, is the cache file in the
// user application-data folder.
std::vector<std::string> LoadWordGroups(TWordIndex& index, const std::string& resource, const std::string& cacheName);
// The words of a comma-separated group line (no empty word after a last comma).
std::vector<std::string> SplitGroupLine(std::string_view line);

// Plugs the language data into the rest of the program (the word-forms
// queries, the frequency table's unwanted flag, the settings writer).
void InstallOverusedData();
