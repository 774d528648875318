#pragma once
// The reveal report's links that change the document (formats, languages,
// styles), run on the link's ranges or, without any, on the report's scope;
// the caret moves to the changed fragment where the link asks for it.
#include <cstdint>
#include <string>
#include <vector>

#include "document/Formats.h"

class TDoc;
struct TRevealLinks;

bool RevealLinkClick(TDoc& doc, int32_t id, int32_t id2, const std::vector<TDocRange>& ranges);
// Gives one compared fragment what the comparison found on the other
// (from 1: the second receives the first's, 2: the first the second's),
// characters and paragraphs as one undo step. False when nothing applies.
bool ApplyComparedFormatting(TDoc& doc, int32_t from, const TRevealLinks& links);
// The hint of a link: its id and argument, its key and the ranges the key
// stands for. False for links without a hint.
bool RevealLinkHint(TDoc& doc, int32_t id, int32_t id2, const std::u16string& key,
                    const std::vector<TDocRange>& ranges, std::u16string& text);
// Links that select what they stand for in the document (and show it while
// hovered).
bool IsRevealSelectLink(int32_t id);
// The floating shapes of link 4100 (all listed) or 4101 (the one of its key)
// become the selection, as "Select picture" takes them.
void SelectRevealShapes(TDoc& doc, int32_t id, const std::u16string& key);
// Fills the reveal panel's link slots.
void InstallRevealLinks();
