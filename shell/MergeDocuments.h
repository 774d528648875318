#pragma once
// Combine Into One Document: the documents selected in the document bar
// become one new document, in selection order; hyperlinks from one of them
// to another then point inside the new document.
#include <string>
#include <vector>

class TDoc;

// The new document, or null when none could be made.
TDoc* MergeSelectedDocuments();
// The hyperlinks of the document that name one of the merged documents'
// files (relative names from the folder given) keep only their bookmark and
// tip; the number of links changed.
int PointLinksInside(TDoc& doc, const std::vector<TDoc*>& merged, const std::u16string& folder);

// Registers the command with the file band.
void InstallMergeDocuments();
