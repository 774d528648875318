#pragma once
// Collapsed headings: the blocks of main-text paragraphs hidden under a
// collapsed heading, and the queries that layout, navigation and the
// selection ask of them.
#include <cstdint>

class TDoc;

// The program's heading-collapse option; 2 turns collapsing off.
extern int32_t HeadingCollapseOption;

bool CanCollapseHeading(TDoc& doc, int32_t par);
// Rebuilds the hidden blocks when the outline changed; their count.
int32_t GetCollapsedRangeCount(TDoc& doc);
// The hidden block (first, last) holding the paragraph; first = -1 when
// none or when the document has no window. The heading is first - 1.
void FindCollapsedRange(TDoc& doc, int32_t par, int32_t& first, int32_t& last);
bool IsInHiddenNote(TDoc& doc, int32_t par);
bool IsParHidden(TDoc& doc, int32_t par);
// The paragraph shown in place of a hidden one.
int32_t GetVisibleParIndex(TDoc& doc, int32_t par);
// Installs the queries where the document model, the flow and the line
// painter ask for them.
void InstallCollapsedHeadingServices();
