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

struct TReturnPoint {
    TDoc* Doc = nullptr;
    TDocPos Caret{};
    std::vector<TDocRange> Selection;
} g_point;

bool IsOpen(TDoc* doc)
{
    TDocDispatcher* d = GetDocDispatcher();
    return doc && d && std::find(d->OpenDocs.begin(), d->OpenDocs.end(), doc) != d->OpenDocs.end();
}

TDocPos Clamped(TDoc& doc, TDocPos pos)
{
    pos.Par = std::clamp(pos.Par, 0, doc.ParCount() - 1);
    pos.Offset = std::clamp(pos.Offset, 0, doc.GetParLength(pos.Par));
    return pos;
}

}

void SetReturnPointFromActiveDoc()
{
    TDoc* doc = GetActiveDoc();
    if (g_point.Doc || !doc)
        return;
    g_point.Doc = doc;
    g_point.Caret = doc->Caret;
    g_point.Selection.clear();
    if (HasSelection(*doc)) {
        const TCompoundFragment& sel = SelectionOf(*doc);
        for (int i = 0; i < sel.Count(); ++i)
            g_point.Selection.push_back(sel.GetRange(i));
    }
}

bool HasReturnPoint() { return g_point.Doc != nullptr; }

TDoc* ReturnPointDoc() { return g_point.Doc; }

void ClearReturnPoint() { g_point = TReturnPoint{}; }

void ForgetReturnPointOf(TDoc* doc)
{
    if (g_point.Doc == doc)
        ClearReturnPoint();
}

bool GoToReturnPoint()
{
    TReturnPoint point = g_point;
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
            SetSelection(doc, a.Par, a.Offset, i ? uint32_t(ssAddToSaved) : 0u, b.Offset, b.Par);
        }
        MoveCaretWithSelection(doc, caret, 2, 0);
    }
    doc.PopFlag();
    ScrollToCaret(doc, smRoomAround);
    if (TDocForm* f = FormOf(&doc))
        f->RepaintView();
    InvalidateMainUI();
    return true;
}
