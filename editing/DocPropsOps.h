#pragma once
// The document properties as one undoable step.

class TDoc;
struct TDocPropsRecord;

// Operation 79: the document's text properties become the record's.
void ChangeDocumentProperties(TDoc& doc, const TDocPropsRecord& props);

void RegisterDocPropsOperations();
