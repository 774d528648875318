#pragma once
// "Document Properties": the eight texts of a document's properties. This
// header names no form, so that units holding the document's records (whose
// enums meet the form headers') can call it.
#include <string>

class TDoc;
struct TDocPropsRecord;

// Title, subject, author, manager, company, category, keywords, comments.
struct TDocPropTexts {
    std::u16string Texts[8];
};
// True after OK with the texts edited.
bool ShowDocPropTextsDialog(TDocPropTexts& texts);
// The same on the record of the document properties.
bool ShowDocumentPropertiesDialog(TDocPropsRecord& props);
// Before a first save: the dialog on the document's properties; OK applies
// them as one undoable change and gives true.
bool OfferDocumentProperties(TDoc* doc);
