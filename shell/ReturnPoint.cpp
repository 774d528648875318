/*
 * Keeps one place, a document with its caret and selected ranges, in a record held by the
 * dispatcher, and brings it back on request. A non-null Doc marks the record as in use. That
 * pointer does not own the document, so a closing document must be passed to ForgetReturnPointOf.
 */
#include "shell/ReturnPoint.h"

#include <algorithm>
#include <vector>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "layout/Caret.h"
#include "layout/ScrollSelected.h"
#include "layout/ViewState.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/Main.h"

namespace {

// The dispatcher's return point; none without a dispatcher.
TReturnPoint* KeptPoint()
{
    TDocDispatcher* d = GetDocDispatcher();
    return d ? d->ReturnPoint.get() : nullptr;
}

// Compares addresses without touching the document, so a pointer to one already gone may be
// passed.
bool IsOpen(TDoc* doc)
{
    TDocDispatcher* d = GetDocDispatcher();
    return doc && d && std::find(d->OpenDocs.begin(), d->OpenDocs.end(), doc) != d->OpenDocs.end();
}

TDocPos Clamped(TDoc& doc, TDocPos pos)
{
    // The paragraph goes first because the offset's limit depends on it: paragraph 12 in a
    // document of 5 becomes 4, and the offset is then cut to that paragraph's length.
    pos.Par = std::clamp(pos.Par, 0, doc.ParCount() - 1);
    pos.Offset = std::clamp(pos.Offset, 0, doc.GetParLength(pos.Par));
    return pos;
}

}

void SetReturnPointFromActiveDoc()
{
    TDoc* doc = GetActiveDoc();
    TReturnPoint* point = KeptPoint();
    if (!point || point->Doc || !doc)
        return;
    point->Doc = doc;
    point->Caret = doc->Caret;
    point->Selection.clear();
    if (HasSelection(*doc)) {
        const TCompoundFragment& sel = SelectionOf(*doc);
        for (int i = 0; i < sel.Count(); ++i)
            point->Selection.push_back(sel.GetRange(i));
    }
}

bool HasReturnPoint() { return ReturnPointDoc() != nullptr; }

TDoc* ReturnPointDoc()
{
    const TReturnPoint* point = KeptPoint();
    return point ? point->Doc : nullptr;
}

void ClearReturnPoint()
{
    if (TReturnPoint* point = KeptPoint())
        *point = TReturnPoint{};
}

void ForgetReturnPointOf(TDoc* doc)
{
    if (ReturnPointDoc() == doc)
        ClearReturnPoint();
}

bool GoToReturnPoint()
{
    const TReturnPoint* kept = KeptPoint();
    if (!kept)
        return false;
    // A copy, since the next line empties the record that kept points to.
    TReturnPoint point = *kept;
    ClearReturnPoint();
    if (!IsOpen(point.Doc))
        return false;
    TDoc& doc = *point.Doc;
    ActivateDocument(doc);
    // The document may have changed since: every position is kept inside it.
    const TDocPos caret = Clamped(doc, point.Caret);
    doc.PushFlagOn(dfKeepView);
    if (point.Selection.empty()) {
        CancelSelection(doc, 0);
        MoveCaretTo(doc, caret.Par, caret.Offset, 0);
    } else {
        for (size_t i = 0; i < point.Selection.size(); ++i) {
            const TDocPos a = Clamped(doc, point.Selection[i].Start);
            const TDocPos b = Clamped(doc, point.Selection[i].End);
            // The first range replaces the present selection and later ones are added to it. The
            // end is passed offset first, then paragraph.
            SetSelection(doc, a.Par, a.Offset, i ? uint32_t(ssAddToSaved) : 0u, b.Offset, b.Par);
        }
        MoveCaretWithSelection(doc, caret, 2, 0);
    }
    // Popped before scrolling, so the flag covers only the caret and selection calls.
    doc.PopFlag();
    ScrollToCaret(doc, smRoomAround);
    if (TDocForm* f = FormOf(&doc))
        f->RepaintView();
    InvalidateMainUI();
    return true;
}
