#pragma once
// The document made ready for its e-book: paragraphs cut at page breaks,
// rules and full-page pictures, the cover fitted to the page and a bookmark
// over the table of contents, as one undoable step.

#include <cstdint>
#include <string>
#include <unordered_map>

class TDoc;

// True when a step was recorded.
bool PrepareEbookDocument(TDoc& doc);
// Labels of numbered note references as pagination in Print Layout gives
// them (when asked), then Draft view for the export; true when a view was
// taken, which EndEbookExportView leaves.
bool BeginEbookExportView(TDoc& doc, std::unordered_map<int32_t, std::u16string>* labels);
void EndEbookExportView(TDoc& doc);
// Fills the export's slots.
void InstallEbookPreparation();
