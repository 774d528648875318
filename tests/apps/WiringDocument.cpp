// The document library's hook slots, as its Hooks.h lists them, and its events.
#include "tests/apps/WiringList.h"

#include "document/DocDeps.h"
#include "document/DocEvents.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Navigation.h"
#include "document/Numbering.h"
#include "document/Operations.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/Statistics.h"
#include "document/Styles.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoStyleRecords.h"
#include "document/UndoText.h"
#include "document/WordFrequencies.h"
#include "document/WordList.h"

#include "document/Hooks.h"

std::vector<TListed> ListedDocument()
{
    std::vector<TListed> out;
    ZRV_DOCUMENT_HOOKS(ZRV_SLOT, ZRV_ALONE, ZRV_SETTING)
    ZRV_DOC_EVENTS(ZRV_EVENT)
    return out;
}
