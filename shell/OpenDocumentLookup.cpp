#include "document/TableRows.h"
#include "shell/ClipBankWindow.h"
#include "shell/DocDisp.h"

void InstallOpenDocumentLookup()
{
    TableTemplateServices.FindOpenDocument = [](const std::u16string& name) { return FindOpenDoc(name, true); };
}
