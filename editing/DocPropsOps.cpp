#include "editing/DocPropsOps.h"

#include "document/Doc.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "editing/OpsCommon.h"

void ChangeDocumentProperties(TDoc& doc, const TDocPropsRecord& props)
{
    PerformOperation(&doc, TOpSetDocumentProperties{&props});
}

void RegisterDocPropsOperations()
{
    RegisterOperation(opSetDocumentProperties, {[](TDoc* doc, TOperationCall& call) {
                          const auto& args = call.Args<TOpSetDocumentProperties>();
                          if (!args.Props)
                              return;
                          ExecuteRecord(doc, new TChangeDocPropsOperation(doc, *args.Props));
                          editops::KeepCaretAndSelection(*doc);
                      },
                      nullptr, nullptr});
}
