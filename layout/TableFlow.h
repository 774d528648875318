#pragma once
// Table flow: a table laid out row by row into table and cell boxes, with
// repeated header rows, rows that may not break, vertical merges, horizontal
// alignment and the border widths adjacent cells share.
#include <cstdint>

#include "document/Formats.h"

class TBox;
class TCellBox;
class TDoc;
class TFlowMarks;
class TList;
class TTableBox;

// The keep-with-next chain of the story flow that a table may end.
struct TTableFlowChain {
    bool Open = false;
    bool AtTop = false;
    int32_t LastPar = -1;
    bool RolledBack = false;
    TDocPos RollbackStart{};
};

// Result bit of the table flow: the table is done and the story flow goes on.
constexpr uint32_t frTableDone = 0x100;

// Lays out the table that starts the range into area; returns flow result bits.
uint32_t FlowTable(TBox* area, TDocRange& range, TFlowMarks& marks, TTableFlowChain& chain, uint32_t resultSoFar);
// Resolves the rows for a width and the shared border widths; returns the
// shared top width of the first row.
int32_t ResolveTableGeometry(int32_t width, TList& rows);
// Aligns a finished table box horizontally and computes its table rectangle.
void FinishTableBox(TTableBox* table);
// Installs the answers about laid-out tables the document model asks for.
void InstallTableLayoutServices();
// The table box holding the first line of the table that starts at firstPar.
TTableBox* FirstTableBoxOf(TDoc& doc, int32_t firstPar);
