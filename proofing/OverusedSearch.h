#pragma once
// The searches of the Overused Words window: a word (or a phrase) repeated
// within a few words, and sentences with too many words; both walk the text
// the user edits and select what they find.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/Formats.h"
#include "document/Navigation.h"

class TDoc;
class TOverusedWords_LangData;

// Option bits of the tool (setting "Flags" of "OverusedWords").
enum : uint8_t {
    owInflected = 0x01,   // inflected forms count as repetitions
    owHomophones = 0x02,  // homophones count as repetitions
    owAlphabetic = 0x04,  // the frequency list is sorted by text
    owUnwantedFirst = 0x08,
    owGroupForms = 0x10,  // inflected forms share one line of the frequency list
    owNumerals = 0x20,
    owPhrases = 0x40,
};

constexpr int32_t LangNone = 1024;

bool IsRepetition(const TOverusedWords_LangData& data, std::string_view word1, std::string_view word2,
                  int32_t language, uint8_t flags);
bool IsIgnoredPair(const TOverusedWords_LangData& data, std::string_view text1, std::string_view text2);

// One occurrence of a word or phrase: its span in one paragraph and its text.
struct TOccurrence {
    TDocPiece Span;
    std::string Text;
};

struct TRepetition {
    TOccurrence First, Second;
};

// The next (or previous) repetition from the caret, or from the reported
// repetition the selection holds; false when there is none.
bool FindRepetition(TDoc& doc, bool next, int32_t minDistance, uint8_t flags, TRepetition& found);
// The selection becomes these ranges (at least one).
void SetSelectionRanges(TDoc& doc, const std::vector<TDocRange>& ranges);
// Selects the two occurrences and remembers that the selection is the tool's.
void SelectRepetition(TDoc& doc, const TRepetition& r);
// The selection is the repetition the tool selected last.
bool IsToolRepetition(TDoc& doc);
// The two texts of the selected repetition, or false.
bool SelectedRepetitionTexts(TDoc& doc, std::string& text1, std::string& text2);
// "Always Ignore": the pair's texts join the ignored pairs of the language
// at the selection's start; the selection is cancelled.
void IgnoreSelectedRepetition(TDoc& doc);

// The next (or previous) sentence of at least sentSize words; false when none.
bool FindOverlongSentence(TDoc& doc, bool next, int32_t sentSize, TDocRange& found, int32_t& words);
void SelectSentence(TDoc& doc, const TDocRange& sentence);

// The language the tool works on: that of the tool's repetition when it is
// selected, else that of the character format at the caret.
int32_t OverusedCurrentLanguage(TDoc& doc);

// A line of a word-pair or word-group list as the editor accepts it: not
// empty, no comma at its end, no empty word, and exactly two words (pairs)
// or at least two (groups).
bool ValidWordListLine(std::u16string_view line, bool pairs);
// Blanks around the words dropped, empty words dropped, lines of fewer than
// two words deleted.
std::vector<std::string> NormalizeWordListLines(const std::vector<std::string>& lines);
