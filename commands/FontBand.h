#pragma once
// The font band's executor for ids 12000 to 14999: character formatting of
// the selection (or, while the Format Brush is on, of the brush), size,
// spacing and offset steps, the character format clipboard, languages, and
// the highlight and font colours. Each change is one step of the target
// document.
#include <cstdint>

class TDoc;

#include "document/Formats.h"

void ExecuteFontCommand(int32_t id);

// The new value of a toggled character property (bold, italic, strikeout,
// small caps ...) from its current value: mixed switches on, brush mode
// turns an explicit "off" into "not carried".
int32_t ToggledCharValue(int32_t current, bool brush);

// The character format clipboard of Copy and Paste Font Format: filled once
// something was copied. Its record is the Format Brush's character format.
bool FontFormatCopied();

// Gives the selection the language as one step of the document.
void ApplyLanguage(TDoc& doc, int32_t language);

// Registers the executor and fills the command layer's font slots.
void InstallFontBand();
