#pragma once
// Operations on whole paragraphs: joining, splitting at line ends, sorting,
// moving one step up or down, and moving or copying a fragment elsewhere.
#include <cstdint>
#include <string>

#include "document/Formats.h"

class TCompoundFragment;
class TDoc;

// Document state flags of the paragraph operations.
enum : int {
    dfSelectionCancelled = 18,
    dfCaretPlaced = 114,
    dfScrollWithRoom = 115,
};

void JoinParagraphs(TDoc& doc, int32_t first, int32_t last);
void SplitParagraphs(TDoc& doc, int32_t first, int32_t last);
// mode 1 descending, anything else ascending; true when any block was sorted.
bool SortParagraphs(TDoc& doc, int32_t first, int32_t last, uint8_t mode);
// Whole paragraphs a move acts on (whole rows inside a table); a new pooled fragment.
TCompoundFragment* GetParagraphsToMove(TDoc& doc);
// direction < 0 up, > 0 down.
void MoveParagraphs(TDoc& doc, int32_t direction);
// Moves paragraphs first..last in front of paragraph before, markers following.
void MoveParagraphBlock(TDoc& doc, int32_t first, int32_t last, int32_t before);
void ReplaceSpecialChar(TDoc& doc, int32_t par, int32_t offset, uint8_t kind);

// The paragraphs of first..last that are identical to a neighbour, as whole-paragraph ranges
// (a new pooled fragment, nullptr when none).
TCompoundFragment* FindDuplicateParagraphs(TDoc& doc, int32_t first, int32_t last);

void RegisterParagraphOperations();
