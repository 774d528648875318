#pragma once
// The word-frequency table of a document: every distinct word and phrase of
// the shown main text, footnotes and endnotes (case does not matter) with
// all its places, for the overused-words analysis; and the document's main
// language. The table is kept per document until the next editing step
// changes the undo history's ids.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Object.h"

class TDoc;

// One place of a word or phrase (20 bytes). The first place of a group also
// holds the number of places of the group.
struct TWordPlace {
    int32_t Par = 0;
    int32_t Start = 0;
    int32_t End = 0;
    uint8_t IsNumber = 0;
    uint8_t IsPhrase = 0;
    uint8_t Excluded = 0; // the language's list of words never reported holds it (first place only)
    uint8_t Spare = 0;
    int32_t Count = 0;    // first place only
};
static_assert(sizeof(TWordPlace) == 20);

struct TWordFrequencies : TObject {
    // Sorted without regard to case; Groups[i] is the index in Places of
    // word i's first place. Every word has its group: the words that only
    // repeated another in another case, and the dropped phrases, are gone.
    std::vector<std::u16string> Words;
    std::vector<int32_t> Groups;
    std::vector<TWordPlace> Places;
    int32_t MainLanguage = 0;
    // The undo history's last and next operation ids at the build; the
    // first is StaleId when the table must be built again.
    uint32_t CachedIds[2] = {0, 0};

    static constexpr uint32_t StaleId = 0x80000000u;
    int32_t PlaceCount(size_t word) const { return Places[size_t(Groups[word])].Count; }
};

// Builds the table, or hands back the one still valid. Null when Esc
// cancelled the build, or the document changed or closed while it ran; the
// next request starts over.
const TWordFrequencies* BuildWordFrequencies(TDoc& doc);
// The table built last, valid or stale; null when none.
const TWordFrequencies* WordFrequenciesOf(TDoc& doc);
// The next request builds the table again.
void MarkWordFrequenciesStale(TDoc& doc);
// The entry of that text (case does not matter) is marked as on, or off,
// the language's list of words never reported; taking a phrase of one
// place off the list drops it (only listed ones are kept).
void SetWordFrequencyUnwanted(TDoc& doc, const std::u16string& word, bool unwanted);
// Drops the document's table (it is closing).
void ForgetWordFrequencies(TDoc& doc);

// The language of most paragraphs of the main text, footnotes and endnotes
// (by each paragraph's first character); of tied languages the one whose
// last paragraph comes first.
int32_t GetMainLanguage(TDoc& doc);

// What the build asks of the program: WordListServices (WordList.h).

// Caption of the build's progress.
extern const char16_t* const WordFrequencyCaption;
