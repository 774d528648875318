#pragma once
// Opening a document where a reader's exception must not escape.
class TDoc;
struct TDocOpeningOptions;

// TDoc::Open, with anything a reader throws taken as a file that did not open.
bool OpenDocCatching(TDoc& doc, TDocOpeningOptions& options);
