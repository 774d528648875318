#pragma once
// The find panel's result search: all matches of the panel's find text in a
// document, collected in slices of 100 ms between idle passes, with the
// display text of each match for the result list. The panel's controls wait
// for the side panel host; this is the part the idle processing calls.
#include <cstdint>
#include <string>

#include "services/find_clip/FindMatch.h"

class TDoc;

// The longest part of a display text before it is cut at a word.
constexpr size_t DisplayPartLength = 32;

// One background step for a document: compiles the text (false and the
// panel's message when it is invalid), searches for at most 100 ms from where
// the last step stopped and appends the matches. Complete results have
// PanelNextPar -1.
bool CollectFindResults(TDoc& doc, const std::u16string& text, bool wildcards);
// Drops the results so that the next step starts over.
void ResetFindResults(TDoc& doc);
// The panel's message for an invalid text, empty when it compiles.
std::u16string CheckPanelPattern(const std::u16string& text, bool wildcards);
// The text the list shows for a match: before, matched and after parts
// between U+000F, U+000C and U+000F marks.
std::u16string MatchDisplayText(TDoc& doc, const TSearchPos& start, const TSearchPos& end);
// A part cut to at most 32 characters at a word: from the end (" ... " after) or the front (" ... " before).
std::u16string CutDisplayPart(const std::u16string& text, bool fromFront);
