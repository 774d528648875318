// The document window's answers to the view around painting, scrolling and
// the history.
#include "shell/DocFormScroll.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/Operations.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "editing/Fields.h"
#include "foundation/BaseForms.h"
#include "foundation/Colors.h"
#include "foundation/Options.h"
#include "layout/Caret.h"
#include "layout/PaintDocView.h"
#include "layout/PostActions.h"
#include "layout/ScrollSelected.h"
#include "layout/ViewState.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/DocFormSplit.h"
#include "shell/HeaderFooterCommands.h"
#include "shell/SideBySide.h"
#include "shell/ViewCommands.h"
#include "shell/DocFormSpotlight.h"
#include "shell/Main.h"
#include "shell/StatusBar.h"

namespace {

// Edit option bits.

bool EditOption(uint32_t bit)
{
    const TEditOptions* edit = LiveOptions().Edit;
    return edit && (edit->Flags & bit);
}

bool IsOpenDocument(TDoc* doc)
{
    TDocDispatcher* d = GetDocDispatcher();
    return d && std::find(d->OpenDocs.begin(), d->OpenDocs.end(), doc) != d->OpenDocs.end();
}

// The palette and view set of a document for its paint, and the active
// document's once the paint is over.
void ApplyViewOptions(TDoc& doc, bool apply)
{
    TOptionsHolder* holder = GetOptionsHolder();
    TDoc* target = apply ? &doc : GetActiveDoc();
    if (!target) {
        if (ColorManager)
            ColorManager->UseScreenPalette();
        return;
    }
    if (holder) {
        holder->SelectDocPalette(target);
        if (IsOpenDocument(target))
            holder->ApplyDocViewSet(target);
    } else if (ColorManager) {
        if (ViewOf(*target).PrintPreview)
            ColorManager->UsePrintPalette();
        else
            ColorManager->UseScreenPalette();
    }
}

// What a paint would draw over: the system caret and the inverted drag
// feedback (erased now, or a later erase would invert the fresh pixels).
void HideOverlays(TDoc& doc)
{
    TDocForm* f = FormOf(&doc);
    if (!f || !f->CanUse())
        return;
    f->HideCaretIfShown();
    f->EraseDragFeedback();
}

} // namespace

void InstallDocFormView()
{
    CaretServices.KeyboardOvershoot = [] { return EditOption(eoDiscreteScrolling); };

    PostActionServices.DraggingShape = [](TDoc& doc) {
        TDocForm* f = FormOf(&doc);
        return f && (f->MouseFlags & (mfShapeMove | mfShapeResize)) != 0;
    };
    ScrollServices.PaddedBorder = [](TDoc&) { return int32_t(GetPaddedBorderWidth()); };

    InstallSpotlight();
    InstallDocFormSplit();
    InstallViewCommands();
    InstallHeaderFooterServices();
    InstallSideBySide();
    EditingServices.MillisecondsSinceActivity = MillisecondsSinceUserActivity;
    ViewPaintServices.HideOverlays = HideOverlays;
    ViewPaintServices.ApplyViewOptions = ApplyViewOptions;
    // Pages laid out while painting show in the status bar's count at once.
    ViewPaintServices.PagesAdded = [](TDoc& doc) {
        if (&doc == GetActiveDoc())
            UpdateStatusContents();
    };
}
