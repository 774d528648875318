#pragma once
// Tables of contents: a TOC field whose result holds one paragraph per
// heading, each a hyperlink to a bookmark on its heading and, with page
// numbers, a PAGEREF to it; built, rebuilt in place and removed as steps.
#include <cstdint>
#include <string>
#include <vector>

#include "document/Fields.h"
#include "document/Formats.h"

class TDoc;
class TField;

// What the contents dialog asks for. Options.RightAlign is the tab leader
// (0-3), LeaderFromParagraphs takes it from the paragraphs' own stops.
struct TTocRequest {
    TTOC_Options Options;
    uint8_t LeaderFromParagraphs = 0;
    uint8_t Update = 0; // rebuild the table at the caret keeping its instruction
    // A template (relative to the templates folder) whose TOC styles come
    // first; empty: this document's own, then the default template's.
    std::u16string Template;
};

// Operation 37, then the table's page numbers in a chained update.
void BuildTableOfContents(TDoc& doc, const TTocRequest& request);
// Operation 38; then, when the user agrees, the table's bookmarks go in chained steps.
void RemoveTableOfContents(TDoc& doc, TField* toc);
// Right alignment, leader and page numbers of an existing table.
void ReadTocLayout(TDoc& doc, const TDocRange& range, TTocRequest& request);
// The TOC field around the caret (or the selection's start), nullptr when none.
TField* TocAtSelection(TDoc& doc);

void RegisterTocOperations();
