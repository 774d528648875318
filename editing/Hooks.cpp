#include "editing/Hooks.h"

#include "editing/Bookmarks.h"
#include "editing/CaseChange.h"
#include "editing/DocPropsOps.h"
#include "editing/DropCaps.h"
#include "editing/EbookPrepare.h"
#include "editing/Editing.h"
#include "editing/Envelope.h"
#include "editing/Fields.h"
#include "editing/Hyphenate.h"
#include "editing/Index.h"
#include "editing/InsertOps.h"
#include "editing/Notes.h"
#include "editing/Paste.h"
#include "editing/PictureBullets.h"
#include "editing/RtfViewHooks.h"
#include "editing/Sections.h"
#include "editing/ShapeOps.h"
#include "editing/TableOps.h"
#include "editing/Toc.h"

void InstallEditing()
{
    // The operations and the model's slots they answer (typing animation,
    // page fields, edit positions, post-action selection).
    RegisterEditingOperations();
    // Paste (operation 14) and the move-and-copy slots it answers.
    RegisterPasteOperations();
    RegisterCaseOperations();
    RegisterInsertOperations();
    RegisterBookmarkOperations();
    RegisterSectionOperations();
    RegisterNoteOperations();
    RegisterDocPropsOperations();
    RegisterEnvelopeOperations();
    // The line breaker offers the pass its words through this slot.
    InstallManualHyphenation();
    // Tables: creating, converting, rows, columns, cells and moving between them.
    RegisterTableOperations();
    // Shapes: properties, anchors, wrapping and stacking order (operation 85).
    RegisterShapeOperations();
    InstallPictureBullets();
    RegisterFieldOperations();
    RegisterTocOperations();
    RegisterIndexOperations();
    RegisterDropCapOperations();
    InstallFieldRefreshHooks();
    // Saved RTF carries the zoom of the document's view.
    InstallRtfWriterViewHooks();
    // The e-book export changes the document in one step it undoes.
    InstallEbookPreparation();
}
