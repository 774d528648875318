#pragma once
// The formats that check states and hints read, gathered once per selection
// state rather than once per command.
#include <cstdint>

#include "document/Formats.h"

class TDoc;

struct TCommandFormats {
    TCharFormat Char;
    TParFormat Par;
    bool FromBrush = false;
    bool FromDoc = false;
};

// For id: the brush formats when the Format Brush is on and id is one of its
// commands; else the target document's selection formats (unset means
// mixed) when no floating objects are selected; else all unset.
TCommandFormats CommandFormats(int32_t id);

// The selection of some document changed: gathered formats and selection
// objects are read again on next use.
void SelectionStateChanged(TDoc& doc);

// The underline style of 12160-12169 (single, words, double, dotted, dash,
// dash dot, wave, long dash, double wave, heavy wave).
int32_t UnderlineKindOf(int32_t id);

// The check state of the AutoCorrect dialog's menu options (861, 862, 865
// and the automatic bullet kinds 1601-1605), or -1 for other ids.
int AutocorrectOptionState(int32_t id);
