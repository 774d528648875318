#pragma once
// The Tools menu's hyphenation, thesaurus and overused-words commands
// (ids 870, 880 and 890), run on the command's target document.

#include <cstdint>

class TDoc;

// The language of the selection, or where it is mixed, at its start.
int32_t SelectionLanguage(TDoc& doc);
void HyphenationCommand(TDoc& doc);
// The word the thesaurus looks up: the selection (one range in one
// paragraph on word boundaries) or the word at the caret, under 64 characters.
struct TDocPiece;
bool ThesaurusWordRange(TDoc& doc, TDocPiece& piece);
// Looks the word up and puts the chosen word in its place, in the word's case.
void ThesaurusCommand(TDoc& doc);

void InstallProofingTools();
