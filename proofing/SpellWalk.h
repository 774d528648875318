#pragma once
// What the dialog check shares with the walk: the run's counts and the walk
// of its fragment by the dialog's rules.
#include <cstdint>
#include <vector>

#include "document/Formats.h"

class TDoc;

// The undo name of the dialog check's changes ("spellcheck").
constexpr uint8_t onSpellcheck = 37;
// The wrong-language correction's undo name ("change default language").
constexpr uint8_t onChangeDefaultLanguage = 39;

struct TDialogRunCounts {
    int Changes = 0;
    int Words = 0;
    int NoLanguage = 0;
    int ParagraphsReached = 0;
    bool Stopped = false;
    std::vector<int32_t> Reported; // languages without spell checker reported in this run
};

// The story a check or an AutoCorrect pass walks without a selection: the
// header or footer being edited, else the text and the notes.
TDocRange TextAndNotesRange(TDoc& doc, bool& inHeaders);

// Walks the ranges word by word, stopping in the Spellcheck dialog at every
// problem; a change shifts the ranges after it.
void WalkDialogRanges(TDoc& doc, std::vector<TDocRange>& ranges, TDialogRunCounts& counts);

// Holds the background timer off while a check run works.
class TSpellBusyScope {
public:
    TSpellBusyScope();
    ~TSpellBusyScope();
    TSpellBusyScope(const TSpellBusyScope&) = delete;
    TSpellBusyScope& operator=(const TSpellBusyScope&) = delete;

private:
    bool FWas;
};
