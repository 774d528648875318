#pragma once
// The alphabetical index: an INDEX field whose result lists the index
// entries (XE fields) sorted by the index language, with page numbers,
// page ranges and cross references; and locking and unlocking ranges.
#include <cstdint>
#include <string>
#include <vector>

class TDoc;
class TField;

// Rounds of the rebuild that follows a build while entries keep moving to
// other pages (an index that pushes its own entries could go on for ever).
constexpr int MaxIndexRounds = 3;

// Operation 80: builds the index at the caret (replacing an INDEX field
// there), then again while the entries' pages change, at most MaxIndexRounds times.
void BuildIndex(TDoc& doc, const std::u16string& instruction);
// Operation 81: the listed locked ranges are removed; without a list each
// selected range becomes a locked range.
void LockSelection(TDoc& doc, const std::vector<TField*>* unlock = nullptr);

// How an index sorts two texts: level by level in the language's collation.
int CompareIndexTexts(int32_t language, std::u16string_view a, std::u16string_view b);

void RegisterIndexOperations();
