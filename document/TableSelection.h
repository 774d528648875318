#pragma once
// The selection in table terms: cut at rows without the row-end paragraphs,
// widened to whole cells, classified (text, block of cells, whole rows, the
// whole table) and checked for a rectangle that can be merged. Nothing here
// changes the document.
#include <cstdint>

#include "document/Formats.h"

class TCompoundFragment;
class TDoc;
class TList;
class TTableRow;

enum : uint8_t { tskNone = 0, tskBlock = 1, tskRows = 2, tskTable = 3 };

// Reasons of a disabled Merge Cells command.
enum : uint8_t { mrRowEndsOnly = 8, mrNotMultipleCells = 45, mrCannotMerge = 46 };

struct TMergeCheck {
    uint8_t Possible = 0;
    int32_t BlockLeft = 0;
    int32_t BlockRight = 0;
    int32_t FirstRow = 0;
    int32_t LastRow = 0;
    uint8_t Reason = mrNotMultipleCells;
};

// A pooled copy split at row boundaries; the caller releases it.
TCompoundFragment* SplitFragmentByRows(TDoc& doc, const TCompoundFragment& f);
// In place: one range per whole cell.
void SplitFragmentByCells(TDoc& doc, TCompoundFragment& f);
uint8_t GetTableSelectionKind(TDoc& doc);
void CanMergeCells(TDoc& doc, TMergeCheck& check);
// The caller releases the result; one empty range when the selection is no
// block for merging or distributing.
TCompoundFragment* GetMergeBlock(TDoc& doc, const TDocRange& tableRange);
// Cells first..last of row a against those of row b: the same count and
// exactly the same edges.
bool SameColumnSpan(const TTableRow& a, int firstA, int lastA, const TTableRow& b, int firstB, int lastB);

// The rows of the table at the selection's first start, or at the caret.
void GetTableRowsAtSelection(TDoc& doc, TList& list, TDocRange& range);
// First paragraphs of the cells the selection touches (or the caret's cell);
// empty when only row ends are selected. The caller frees the list.
TList* GetSelectedCellStarts(TDoc& doc);
// Row numbers as pagination writes them; numbers the rows in table order
// when no layout is installed.
void EnsureTableRowNumbers(TDoc& doc, int32_t tablePar);
