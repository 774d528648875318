#include "commands/Command.h"
#include "commands/FileBandHooks.h"
#include "commands/FileBandInternal.h"
#include "document/Doc.h"
#include "document/UndoRecords.h"
#include "editing/DocPropsOps.h"
#include "resources/CommandIds.h"

void EditDocumentProperties(TDoc& doc)
{
    TFileBandHooks& h = FileBandHooks();
    if (!h.RunDocPropertiesDialog) {
        ReportNotAvailable(cmDocumentProperties);
        return;
    }
    TDocPropsRecord props;
    GetDocPropsRecord(doc, props);
    if (h.RunDocPropertiesDialog(doc, props))
        ChangeDocumentProperties(doc, props);
}
