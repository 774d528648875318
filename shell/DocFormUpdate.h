#pragma once
// The deferred work of the document windows and their views, run by the
// main window's idle pass: each window's re-layout, repaint and caret
// requests, the documents' scheduled view updates, the Spotlight's
// re-centring once the user pauses, and the picture of an inactive split
// pane that edits left out of date. Requests made any number of times
// between two passes run once.
class TDoc;

// One pass over the open documents, the last first.
void RunDocumentIdleWork();
// The same for one document.
void RunDocumentIdleWork(TDoc& doc);
