// The idle pass's work for each document window and view.
#include "shell/DocFormUpdate.h"

#include <vector>

#include "document/Doc.h"
#include "layout/Caret.h"
#include "layout/PaintDocView.h"
#include "layout/ScrollSelected.h"
#include "layout/ViewState.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/DocFormSplit.h"
#include "shell/Main.h"

namespace {

// The pause after the last input before the Spotlight re-centres and the
// inactive pane is painted again.
constexpr uint32_t PauseBeforeViewWork = 500;

} // namespace

void RunDocumentIdleWork(TDoc& doc)
{
    TDocForm* f = FormOf(&doc);
    if (!f || !f->CanUse())
        return;
    if (f->RelayoutPending) {
        f->RelayoutPending = false;
        // The repaint follows with the others below.
        doc.PushFlagOn(dfNoZoomRepaint);
        f->RefreshLayout();
        doc.PopFlag();
        f->RepaintPending = true;
    }
    // One paint serves a window repaint and a due view update alike.
    if (f->RepaintPending && !doc.Flag(dfFormPaintLocked)) {
        f->RepaintPending = false;
        if (IsUpdateDue(doc))
            doc.SetFlag(dfViewUpdatePending, false);
        f->Invalidate();
    } else {
        RunDueUpdate(doc);
    }
    if (f->MouseFlags & mfCaretShowPending) {
        if (f->CanShowCaret())
            f->ShowCaretNow();
        else
            f->MouseFlags &= ~mfCaretShowPending;
    }
    if (doc.Flag(dfSpotlightRecentring) && IsUserIdleFor(PauseBeforeViewWork)) {
        doc.SetFlag(dfSpotlightRecentring, false);
        if (IsSpotlightActive(doc) && SpotlightKeepsCentredOption()) {
            doc.SetFlag(dfSpotlightUpdate, true);
            Repaint(doc);
        }
    }
    TDocView& v = ViewOf(doc);
    if (doc.Flag(dfOtherPaneStale) && v.Split && !v.EditedHeaderFooter && IsUserIdleFor(PauseBeforeViewWork))
        PaintOtherPane(doc);
}

void RunDocumentIdleWork()
{
    TDocDispatcher* d = GetDocDispatcher();
    if (!d)
        return;
    const std::vector<TDoc*> docs = d->OpenDocs;
    for (auto it = docs.rbegin(); it != docs.rend(); ++it)
        RunDocumentIdleWork(**it);
}
