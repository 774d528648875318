#pragma once
// The document made ready for its e-book: paragraphs cut at page breaks,
// rules and full-page pictures, the cover fitted to the page and a bookmark
// over the table of contents, as one undoable step.

class TDoc;

// True when a step was recorded.
bool PrepareEbookDocument(TDoc& doc);
// Fills the export's slot.
void InstallEbookPreparation();
