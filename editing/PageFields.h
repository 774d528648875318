#pragma once
// Fields of a header or footer that read differently on every page (page
// number, page and section counts), brought up to date for the page being
// laid out or painted.
#include <cstdint>
#include <string>

#include "document/Formats.h"

class TDoc;
class TField;
class TSection;

// Updates the page-dependent fields of the story's range as they read on the
// page with that index; the range's end offset becomes its paragraph's length.
void UpdateHeaderFooterFieldsForPage(TDoc& doc, TField* story, int32_t pageIndex, TDocRange& range);
// The page number (from 1) the numbering of the page's section shows there.
int32_t PageNumberOnPage(TDoc& doc, int32_t pageIndex);
// The number a page shows, going back from the section over the sections
// that continue the numbering to the one that restarts it.
int32_t PageNumberFromSection(TDoc& doc, TSection* section, int32_t pageIndex);
// A result an update may not rewrite: it spans paragraphs or holds another
// marker, an object or a paragraph, cell, row or section end.
bool IsComplexFieldResult(TDoc& doc, const TField& f);
// The text between a single-paragraph field's codes.
std::u16string FieldResultText(TDoc& doc, const TField& f);
// Same length, differing only where both hold ASCII letters or digits.
bool ResultSwapsInPlace(const std::u16string& a, const std::u16string& b);
// Lets the layout refresh header and footer fields page by page.
void InstallPageFieldHooks();
