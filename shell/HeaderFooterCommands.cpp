/*
 * Runs the header and footer commands on a document: entering or leaving the mode, switching
 * between header and footer, and moving to a neighbouring one. ExecuteHeaderFooterCommand picks
 * the action by id; the switching and moving helpers start from the edited page and story in the
 * view and end in EditHeaderFooter. Both need the editing mode; outside it their ids are still
 * reported as handled, with no effect.
 */
#include "shell/HeaderFooterCommands.h"

#include <algorithm>

#include "commands/Command.h"
#include "commands/CommandState.h"
#include "document/Doc.h"
#include "editing/HeaderFooter.h"
#include "layout/Box.h"
#include "layout/Pages.h"
#include "layout/Paginate.h"
#include "layout/ViewState.h"
#include "resources/CommandIds.h"
#include "shell/Main.h"

namespace {

// Compares the page's header marker with the edited story; a missing page counts as not the
// header.
bool EditsHeader(TDoc& doc, TPage* page) { return page && page->HeaderField == ViewOf(doc).EditedHeaderFooter; }

TField* MarkerOf(TPage* page, bool header) { return page ? (header ? page->HeaderField : page->FooterField) : nullptr; }

void SwitchHeaderFooter(TDoc& doc)
{
    const TDocView& v = ViewOf(doc);
    TPage* page = PageAt(doc, v.EditedPage);
    if (TField* other = MarkerOf(page, !EditsHeader(doc, page)); other && other != v.EditedHeaderFooter)
        EditHeaderFooter(doc, other, v.EditedPage);
}

// The nearest page in the direction whose header (or footer) is another
// story than the edited one, or the same story in another section.
void ShowNeighbour(TDoc& doc, int step)
{
    const TDocView& v = ViewOf(doc);
    TPage* current = PageAt(doc, v.EditedPage);
    if (!current)
        return;
    const bool header = EditsHeader(doc, current);
    // Going back ends below page 0. With page 4 edited and step 1, pages 5 and 6 that continue the
    // same story in the same section are passed over, and page 7 with another story is opened.
    for (int32_t i = v.EditedPage + step; i >= 0; i += step) {
        // Forwards, pagination goes on page by page while the search runs.
        if (i >= PageCount(doc)) {
            if (ViewOf(doc).PaginatedToEnd)
                return;
            // If the call adds no page, index i still has none and the search ends.
            const int32_t n = PageCount(doc);
            Paginate(doc, n, n);
            if (i >= PageCount(doc))
                return;
        }
        TPage* p = PageAt(doc, i);
        TField* marker = MarkerOf(p, header);
        if (marker && (marker != v.EditedHeaderFooter || p->Section != current->Section)) {
            EditHeaderFooter(doc, marker, i);
            return;
        }
    }
}

} // namespace

bool ExecuteHeaderFooterCommand(TDoc& doc, int32_t id)
{
    switch (id) {
    case cmHeaderFooter:
    case cmCloseHeaderFooter:
        if (HidesWhiteSpace(doc))
            ExecuteCommand(cmShowWhiteSpace);
        // A negative caret page index falls back to page 0.
        ToggleHeaderFooterMode(doc, nullptr, std::max(doc.Caret.PageIndex, 0));
        return true;
    case cmSwitchHeaderFooter:
        if (IsEditingHeaderFooter(doc))
            SwitchHeaderFooter(doc);
        return true;
    case cmShowPrevious:
    case cmShowNext:
        if (IsEditingHeaderFooter(doc))
            ShowNeighbour(doc, id == cmShowNext ? 1 : -1);
        return true;
    default:
        return false;
    }
}

void InstallHeaderFooterServices()
{
    // The command states gathered for the old story no longer hold.
    HeaderFooterServices.ForgetCachedDocument = [](TDoc& doc) {
        SelectionStateChanged(doc);
        InvalidateMainUI();
    };
}
