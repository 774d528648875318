/*
 * Hands the eight property texts to a form and puts them back into the record on OK, then applies
 * that record to the document.
 */
#include "services/app/DocPropsDialog.h"

#include "document/UndoRecords.h"
#include "editing/DocPropsOps.h"

namespace {

// Gives a pointer, so one table sets the order for copying out and back; i must be 0 to 7.
std::u16string* Fields(TDocPropsRecord& p, int i)
{
    std::u16string* fields[8] = {&p.Title,   &p.Subject,  &p.Author,   &p.Manager,
                                 &p.Company, &p.Category, &p.Keywords, &p.Comments};
    return fields[i];
}

} // namespace

bool ShowDocumentPropertiesDialog(TDocPropsRecord& props)
{
    TDocPropTexts texts;
    for (int i = 0; i < 8; ++i)
        texts.Texts[i] = *Fields(props, i);
    if (!ShowDocPropTextsDialog(texts))
        return false;
    for (int i = 0; i < 8; ++i)
        *Fields(props, i) = texts.Texts[i];
    return true;
}

bool OfferDocumentProperties(TDoc* doc)
{
    TDocPropsRecord props;
    GetDocPropsRecord(*doc, props);
    if (!ShowDocumentPropertiesDialog(props))
        return false;
    ChangeDocumentProperties(*doc, props);
    return true;
}
