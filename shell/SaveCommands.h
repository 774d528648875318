#pragma once
// The shell's side of saving: the save dialog, captions after a rename, the
// close query's and the emergency save's routes to the document's Save.
class TDoc;

// Save of the document; true when it was saved.
bool SaveDocumentCommand(TDoc* doc);
void InstallSaving();
