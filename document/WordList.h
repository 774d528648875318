#pragma once
// The words and phrases of one paragraph for the word-frequency table: every
// word, and every run of up to 33 words inside a sentence that no quote,
// parenthesis or bracket interrupts, each with its place. Words keep their
// UTF-16 text (never a code page's '?'), reduced to the comparison form the
// proofing unit gives. The list lives with the paragraph until its content
// changes (TPar::Normalize drops it).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/Par.h"

class TDoc;

// The place of a word or phrase; 16 bytes, as the frequency table copies it.
struct TWordEntry {
    int32_t Par = 0;
    int32_t Start = 0;
    int32_t End = 0;
    uint8_t IsNumber = 0;
    uint8_t IsPhrase = 0;
    uint8_t Zero = 0;
    uint8_t Spare = 0;
};
static_assert(sizeof(TWordEntry) == 16);

class TParWords final : public TParWordList {
public:
    // Item k: its text, its sentence (0 first) and its place; ordered by
    // sentence, then start offset. The texts lie one after another in one
    // buffer: a paragraph holds hundreds of phrases.
    size_t Count() const { return Spans.size(); }
    std::u16string_view Item(size_t k) const { return std::u16string_view(Text).substr(Spans[k].From, Spans[k].Length); }
    // The case-folded text of item k.
    std::u16string_view FoldedAt(size_t k) const
    {
        return FoldedSpans[k].Length == 0 ? Item(k)
                                          : std::u16string_view(FoldedText).substr(FoldedSpans[k].From,
                                                                                   FoldedSpans[k].Length);
    }
    // The item whose case-folded text is folded and that starts at start; -1 when none.
    int32_t Find(std::u16string_view folded, int32_t start) const;
    void Clear();
    void Add(std::u16string_view text, int32_t sentence, const TWordEntry& entry);

    struct TSpan {
        uint32_t From = 0, Length = 0;
    };
    std::u16string Text;
    std::vector<TSpan> Spans;
    std::vector<int32_t> Sentences;
    std::vector<TWordEntry> Entries;
    // Item indexes ordered by the case-folded text; a folded span of length
    // 0 means the item folds to itself.
    std::vector<int32_t> Lookup;
    std::u16string FoldedText;
    std::vector<TSpan> FoldedSpans;
};

// The paragraph's list, built when its content changed since the last build;
// par is stored as every entry's paragraph in any case.
TParWords& BuildWordList(TDoc& doc, int32_t par);

// Case folding for grouping words without regard to case (ICU full folding).
std::u16string FoldWordCase(std::u16string_view word);

// What the word lists, word navigation and the word-frequency build ask of
// proofing and the program. Every slot starts as a function that answers as
// a language without a spell checker or lists, in a program without a window.
struct TWordListServices {
    // The form words are compared in (default: the word itself).
    void (*ComparisonForm)(std::u16string& word, int32_t language) = [](std::u16string&, int32_t) {};
    // The language's spell checker rejects the word (default: no checker, no).
    bool (*IsMisspelled)(std::u16string_view word, int32_t language) = [](std::u16string_view, int32_t) {
        return false;
    };
    // Cuts a possessive ending off a word that holds an apostrophe; true when
    // it did (default: no ending is known, false).
    bool (*CutPossessive)(std::u16string& word, int32_t language) = [](std::u16string&, int32_t) { return false; };
    // The AutoCorrect abbreviation list of a language holds the word (default: no list, no).
    bool (*IsAbbreviation)(int32_t language, std::u16string_view word) = [](int32_t, std::u16string_view) {
        return false;
    };
    // The language's list of words never reported holds the word (overused
    // words; default: no list, no).
    bool (*IsNeverReported)(const std::u16string& word, int32_t language) = [](const std::u16string&, int32_t) {
        return false;
    };
    // Lets pending messages run during the word-frequency build; true when
    // Esc was pressed since it began (default: nothing to run, never pressed).
    bool (*PumpAndTestEsc)() = [] { return false; };
};
extern TWordListServices WordListServices;
