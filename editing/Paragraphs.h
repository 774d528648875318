#pragma once
// Operations on whole paragraphs: joining, splitting at line ends, sorting,
// moving one step up or down, and moving or copying a fragment elsewhere.
#include <cstdint>
#include <string>

#include "document/Formats.h"

class TCompoundFragment;
class TDoc;
class TMemory;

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
// Appends a record of the selected shapes as they are now, so that undo and redo put them back.
void RecordShapeSelection(TDoc& doc);

// Flags of MoveOrCopyFragment (all passed on to DeleteFragments when moving).
enum : uint32_t { mcSelectPasted = 0x0002, mcNoMarkers = 0x0400, mcMove = 0x2000 };
// Program-wide state bit: a moved or copied fragment is being written.
constexpr uint16_t psWritingMovedFragment = 0x2000;

// Moves (flag mcMove) or copies a fragment, or the range start..end when it
// is nullptr, to a position; nothing when a move's target lies inside it.
void MoveOrCopyFragment(TDoc& doc, const TCompoundFragment* fragment, const TDocPos& start, uint32_t flags,
                        const TDocPos& target, const TDocPos& end);

// The paragraphs of first..last that are identical to a neighbour, as whole-paragraph ranges
// (a new pooled fragment, nullptr when none).
TCompoundFragment* FindDuplicateParagraphs(TDoc& doc, int32_t first, int32_t last);

void RegisterParagraphOperations();
