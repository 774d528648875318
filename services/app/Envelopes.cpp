/*
 * Finds envelopes on the laid-out pages of a document and adds new ones. A paragraph is matched to
 * a page through the lines of the page's body area, so OfferSelectedEnvelopes paginates before it
 * asks. It tries the selection or the caret's page first, and may then move the caret to the end
 * of the main text for a second try. InsertEnvelopes passes the addresses of a job on one by one.
 */
#include "services/app/Envelopes.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "editing/Envelope.h"
#include "foundation/Lists.h"
#include "layout/Box.h"
#include "layout/Caret.h"
#include "layout/Line.h"
#include "layout/Paginate.h"

int32_t PageOfParagraph(TDoc& doc, int32_t par)
{
    // An index out of range leaves target null, which stops the loop before the first page and
    // gives -1.
    const TPar* target = par >= 0 && par < doc.ParCount() ? doc.Par(par) : nullptr;
    const int32_t pages = PageCount(doc);
    for (int32_t i = 0; i < pages && target; ++i) {
        TPage* page = PageAt(doc, i);
        bool found = false;
        if (TList* lines = page ? page->CollectLines(AreaBit(arBody)) : nullptr) {
            for (int k = 0; k < lines->Count() && !found; ++k)
                found = lines->Obj<TLine>(k)->Paragraph == target;
            // The collected list is released here on both outcomes, before the function can
            // return.
            lines->Release();
        }
        if (found)
            return i;
    }
    return -1;
}

namespace {

// The styles of envelope paragraphs in a page's body lines.
bool PageShowsEnvelope(TDoc& doc, int32_t pageIndex)
{
    TPage* page = PageAt(doc, pageIndex);
    if (!page)
        return false;
    bool found = false;
    if (TList* lines = page->CollectLines(AreaBit(arBody))) {
        for (int k = 0; k < lines->Count() && !found; ++k)
            found = IsEnvelopeParagraph(doc, lines->Obj<TLine>(k)->Paragraph);
        lines->Release();
    }
    return found;
}

bool SelectionOrPageShowsEnvelope(TDoc& doc)
{
    if (HasSelection(doc)) {
        // Several ranges count as showing no envelope. In a single range either end may come
        // first: from paragraph 7 back to 4 the loop tests 4, 5, 6 and 7.
        if (!HasSingleSelection(doc))
            return false;
        const TDocRange& r = SelectionOf(doc).GetRange(0);
        for (int32_t p = std::min(r.Start.Par, r.End.Par); p <= std::max(r.Start.Par, r.End.Par); ++p)
            if (IsEnvelopeParagraph(doc, doc.Par(p)))
                return true;
        return false;
    }
    return PageShowsEnvelope(doc, PageOfParagraph(doc, GetSelStartOrCaret(doc).Par));
}

} // namespace

bool OfferSelectedEnvelopes(TDoc& doc)
{
    if (GetCurrentStory(doc) != stMain)
        return false;
    PaginateAll(doc);
    if (SelectionOrPageShowsEnvelope(doc))
        return true;
    // The caret is moved only when nothing is selected and the document has envelope pages.
    if (HasSelection(doc) || CountEnvelopePages(doc) == 0)
        return false;
    const int32_t last = doc.StoryLastParagraph(stMain);
    MoveCaretTo(doc, last, std::max(0, doc.GetParLength(last) - 1), 0);
    return SelectionOrPageShowsEnvelope(doc);
}

void InsertEnvelopes(TDoc& doc, const TEnvelopeJob& job, bool forPrinting)
{
    const uint8_t keep = forPrinting ? 1 : 0;
    if (job.Addressees.empty()) {
        InsertEnvelope(doc, job.Delivery, job.Return, keep);
        return;
    }
    for (size_t i = 0; i < job.Addressees.size(); ++i) {
        InsertEnvelope(doc, job.Addressees[i].Address, job.Return, i == 0 ? keep : 0);
        if (i > 0)
            ChainLastOperation(&doc);
    }
}

