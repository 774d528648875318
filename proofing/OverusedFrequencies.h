#pragma once
// The word-frequency list of the Overused Words window: a copy of the
// document's frequency table, filtered (numerals, phrases), optionally with
// the inflected forms of a word on one line, sorted, with the unwanted
// entries first on request. Entries point into one array of places; a
// group's places are written once, together, in document order.
#include <cstdint>
#include <string>
#include <vector>

#include "document/WordFrequencies.h"

class TDoc;
class TOverusedWords_LangData;

class TFrequencyList {
public:
    std::vector<std::u16string> Entries;
    std::vector<int32_t> Firsts; // place of each entry's first place; -1 merged into another
    std::vector<TWordPlace> Places;
    int32_t Language = 0;
    bool Aborted = false;
    bool Building = false;

    // Rebuilds from the document's table (collecting it when stale; false
    // when Esc cancelled that), or only sorts again.
    bool Build(TDoc& doc, uint8_t flags, bool resortOnly);
    // The list was built from this document's current table with these bits.
    bool Current(TDoc& doc, uint8_t flags) const;
    void Forget() { FDoc = nullptr; }

    size_t Count() const { return Entries.size(); }
    int32_t PlaceCount(size_t i) const { return Places[size_t(Firsts[i])].Count; }
    bool Unwanted(size_t i) const { return Places[size_t(Firsts[i])].Excluded != 0; }
    // The places of an entry, in document order.
    std::vector<TWordPlace> PlacesOf(size_t i) const;
    // The words of an entry (its text split at " / ").
    std::vector<std::u16string> WordsOf(size_t i) const;
    // Some word of the entry is on the unwanted list.
    bool HasUnwantedWord(size_t i) const;
    // "+" (add) or "–" (remove): the entry's words join or leave the
    // unwanted list; the tables of the given documents and this list follow.
    void SetUnwanted(size_t i, bool add, const std::vector<TDoc*>& docs);
    // One line per entry: the text, TAB and the count grouped by blanks.
    std::u16string ClipboardText() const;
    // The index of an entry text (case-insensitive), with grouping the last
    // grouped entry holding the word; -1 when none.
    int FindEntry(const std::u16string& text, bool grouped) const;

private:
    void Group(const TWordFrequencies& table, TOverusedWords_LangData& data);
    void Sort(uint8_t flags);
    TDoc* FDoc = nullptr;
    uint32_t FStamps[2] = {0, 0};
    uint8_t FBits = 0;
};

// A count with blanks between groups of three digits ("12 345").
std::u16string BlankGrouped(int64_t value);
// The order of the words appended to a grouped entry's text.
void SortAppendedForms(std::vector<std::string>& words, int32_t language);
