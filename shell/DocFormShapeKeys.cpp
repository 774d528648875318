// Tab and Shift+Tab among the floating shapes of the document window: the
// next shape in page order becomes the selected one.
#include "shell/DocFormKeys.h"

#include <algorithm>
#include <vector>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "foundation/Lists.h"
#include "layout/Box.h"
#include "layout/Caret.h"
#include "layout/PaintDocView.h"
#include "layout/Paginate.h"
#include "layout/ScrollSelected.h"
#include "layout/ViewState.h"
#include "shell/Main.h"

namespace {

// The page's shapes anchored inside the range, by top, left, then stacking.
std::vector<TShape*> ShapesOfPage(TDoc& doc, int32_t pageIndex, const TDocRange& range)
{
    std::vector<TShape*> out;
    if (!doc.Pages || pageIndex < 0 || pageIndex >= doc.Pages->Count())
        return out;
    const TPage* page = doc.Pages.At(pageIndex);
    if (!page->Shapes)
        return out;
    for (int i = 0; i < page->Shapes->Count(); ++i) {
        TShape* s = ShapeOfHandle(int32_t(page->Shapes->Int(i)));
        if (!s || !s->AnchorPar || (s->Flags & shRemoved))
            continue;
        const int32_t par = s->AnchorPar->GetIndex();
        if (par >= range.Start.Par && par <= range.End.Par && std::find(out.begin(), out.end(), s) == out.end())
            out.push_back(s);
    }
    std::stable_sort(out.begin(), out.end(), [](const TShape* a, const TShape* b) {
        if (a->Rect.top != b->Rect.top)
            return a->Rect.top < b->Rect.top;
        if (a->Rect.left != b->Rect.left)
            return a->Rect.left < b->Rect.left;
        return a->Props->ZOrder < b->Props->ZOrder;
    });
    return out;
}

TShape* FindTabShape(TDoc& doc, TShape& current, bool back)
{
    TDocRange range{};
    GetNavigationRange(doc, range);
    const int32_t pages = doc.Pages ? doc.Pages->Count() : 0;
    const int32_t home = current.Page ? current.Page->PageIndex : 0;
    std::vector<TShape*> list = ShapesOfPage(doc, home, range);
    auto it = std::find(list.begin(), list.end(), &current);
    if (it != list.end()) {
        if (!back && it + 1 != list.end())
            return *(it + 1);
        if (back && it != list.begin())
            return *(it - 1);
    }
    // Further pages, wrapping round; a header or footer being edited keeps
    // to its page.
    if (!doc.View || !ViewOf(doc).EditedHeaderFooter)
        for (int32_t step = 1; step < pages; ++step) {
            const int32_t p = ((back ? home - step : home + step) % pages + pages) % pages;
            std::vector<TShape*> other = ShapesOfPage(doc, p, range);
            if (!other.empty())
                return back ? other.back() : other.front();
        }
    if (list.empty())
        return nullptr;
    TShape* first = back ? list.back() : list.front();
    return first == &current ? nullptr : first;
}

} // namespace

bool TabBetweenShapes(TDoc& doc, bool back)
{
    const TList* selected = doc.SelectionLists[slSelectedShapes];
    TShape* current = selected && selected->Count() > 0 ? ShapeOfHandle(int32_t(selected->Int(0))) : nullptr;
    if (!current)
        return false;
    PaginateAll(doc);
    TShape* next = FindTabShape(doc, *current, back);
    if (!next)
        return true;
    TList*& list = doc.SelectionLists[slSelectedShapes];
    list->Clear();
    list->Add(next->Handle);
    ValidateActiveShape(doc);
    if (!IsShapeOnScreen(doc, next->Handle))
        ScrollToNextSelected(doc);
    doc.PushFlagsOn(dfKeepSelectedShapes, dfKeepView);
    if (next->AnchorPar && next->AnchorPar->GetIndex() != doc.Caret.Par)
        SetCaretPos(doc, TDocPos{next->AnchorPar->GetIndex(), next->AnchorOffset, 0, 0}, cpfNoRefresh);
    doc.PopFlags(2);
    InvalidateMainUI();
    Repaint(doc);
    return true;
}
