#pragma once
// Pagination: the document's list of laid-out pages, made page by page and
// band by band, with headers and footers, notes, columns and their
// balancing, parity breaks and the floating-shape retry loop. A run that
// starts from a page keeps the rest of the earlier layout as soon as the new
// flow reaches a page start the earlier layout had.
#include <cstdint>

class TDoc;
class TField;
class TPage;

// Drops the pages from fromPage on and lays out pages until the document
// end, or until toPage is less than the page count when a new page would be made.
void Paginate(TDoc& doc, int32_t fromPage, int32_t toPage);
void PaginateAll(TDoc& doc);
void ClearPages(TDoc& doc);
void ResetLayout(TDoc& doc);
void UpdateMaxPageExtents(TDoc& doc);
int32_t PageCount(TDoc& doc);
TPage* PageAt(TDoc& doc, int32_t index);
// Lays out again, in place, the header or footer story shown on one page.
void RelayoutHeaderFooter(TPage* page, TField* field);

// Rounds of the column-balancing search per band before the band is filled
// at the last height tried.
constexpr int MaxBalanceRounds = 40;

// Installs the layout's answers to the document model (sections, tables, pools).
void InstallPaginationServices();
