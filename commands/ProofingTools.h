#pragma once
// The Tools menu's hyphenation, thesaurus and overused-words commands
// (ids 870, 880 and 890), run on the command's target document.

#include <cstdint>

class TDoc;

// The language of the selection, or where it is mixed, at its start.
int32_t SelectionLanguage(TDoc& doc);
void HyphenationCommand(TDoc& doc);

void InstallProofingTools();
