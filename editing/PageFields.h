#pragma once
// Fields of a header or footer that read differently on every page (page
// number, page and section counts), brought up to date for the page being
// laid out or painted.
#include <cstdint>

#include "document/Formats.h"

class TDoc;
class TField;

// Updates the page-dependent fields of the story's range as they read on the
// page with that index; the range's end offset becomes its paragraph's length.
void UpdateHeaderFooterFieldsForPage(TDoc& doc, TField* story, int32_t pageIndex, TDocRange& range);
// The page number (from 1) the numbering of the page's section shows there.
int32_t PageNumberOnPage(TDoc& doc, int32_t pageIndex);
// Lets the layout refresh header and footer fields page by page.
void InstallPageFieldHooks();
