// The shape keys of the document window: Tab and Shift+Tab go from shape to
// shape in page order, the arrows nudge or size the selected shapes.
#include "shell/DocFormKeys.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Navigation.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "editing/ShapeOps.h"
#include "foundation/EntryPoints.h"
#include "foundation/Lists.h"
#include "layout/Box.h"
#include "layout/Caret.h"
#include "layout/PaintDocView.h"
#include "layout/Paginate.h"
#include "layout/ScrollSelected.h"
#include "layout/ShapeLayout.h"
#include "layout/ViewState.h"
#include "platform/Input.h"
#include "platform/WinTypes.h"
#include "shell/Main.h"

namespace {

// The page's shapes anchored inside the range, by top, left, then stacking.
std::vector<TShape*> ShapesOfPage(TDoc& doc, int32_t pageIndex, const TDocRange& range)
{
    // Removed shapes, shapes without an anchor paragraph and handles that no longer resolve are
    // left out, so the callers can use the result without testing it again.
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
        // Both ends of the paragraph range count as inside. The search of the result keeps a shape
        // listed twice on the page from becoming two Tab stops.
        if (par >= range.Start.Par && par <= range.End.Par && std::find(out.begin(), out.end(), s) == out.end())
            out.push_back(s);
    }
    std::stable_sort(out.begin(), out.end(), [](const TShape* a, const TShape* b) {
        if (a->Rect.top != b->Rect.top)
            return a->Rect.top < b->Rect.top;
        if (a->Rect.left != b->Rect.left)
            return a->Rect.left < b->Rect.left;
        // Stacking order decides only between shapes with the same top and left. The stable sort
        // keeps the page's own order if that ties too, so repeated Tabs meet the shapes in the
        // same sequence.
        return a->Props->ZOrder < b->Props->ZOrder;
    });
    return out;
}

// Tries the neighbour on the current page first, then the other pages, and at last the far end of
// the current page. The result is nullptr when no shape other than the current one can be reached.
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
            // The remainder of a negative number is negative in C++, so the page count is added
            // before the second remainder. Going back from page 0 of 5 gives -1, then 4, the last
            // page.
            const int32_t p = ((back ? home - step : home + step) % pages + pages) % pages;
            std::vector<TShape*> other = ShapesOfPage(doc, p, range);
            // A page entered backwards is entered at its last shape, so that Shift+Tab retraces
            // the path of Tab.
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
    // The search reads the pages' shape lists and laid-out rectangles, so the layout has to be
    // complete before it starts.
    PaginateAll(doc);
    TShape* next = FindTabShape(doc, *current, back);
    // With nowhere to go the key still counts as handled; false is returned only when no shape is
    // selected.
    if (!next)
        return true;
    TList*& list = doc.SelectionLists[slSelectedShapes];
    list->Clear();
    list->Add(next->Handle);
    ValidateActiveShape(doc);
    if (!IsShapeOnScreen(doc, next->Handle))
        ScrollToNextSelected(doc);
    // Both flags are needed only around the caret move. PopFlags(2) runs whether or not the caret
    // moved, so its count must match the flags pushed here.
    doc.PushFlagsOn(dfKeepSelectedShapes, dfKeepView);
    if (next->AnchorPar && next->AnchorPar->GetIndex() != doc.Caret.Par)
        SetCaretPos(doc, TDocPos{next->AnchorPar->GetIndex(), next->AnchorOffset, 0, 0}, cpfNoRefresh);
    doc.PopFlags(2);
    InvalidateMainUI();
    Repaint(doc);
    return true;
}

namespace {

constexpr int32_t NudgeStep = 20;
constexpr uint32_t NudgeSpeedUpMs = 2000;
// A side of exactly 360 or 31680 is still accepted. A size beyond the limits is refused as a
// whole, not clamped, since clamping one side would distort the shape.
constexpr int32_t MinNudgedSide = 360, MaxNudgedSide = 31680;

// Draft views only know the horizontal alignment: left, centre, right.
int32_t NextAlignment(int32_t posh, bool right)
{
    switch (posh) {
    case 1: return right ? 2 : 1;
    case 2: return right ? 3 : 1;
    case 3: return right ? 3 : 2;
    default: return posh;
    }
}

// The shape's new properties for one arrow key; nullptr when it stays.
std::unique_ptr<TShapeProps> NudgedProps(TDoc& doc, TShape& s, int key, bool shift, int32_t step)
{
    // Works on a copy, so the shape itself stays untouched until NudgeShapes passes the properties
    // to the operation.
    auto props = std::make_unique<TShapeProps>();
    props->Assign(*s.Props);
    RECT& r = props->Stored;
    if (shift) {
        if (key == VK_LEFT || key == VK_DOWN)
            step = -step;
        const int32_t w = r.right - r.left, h = r.bottom - r.top;
        if (h <= 0)
            return nullptr;
        // The height changes by twice the step and the width in proportion. A shape 1440 wide and
        // 720 high with step 20 gets dw 80 and dh 40, thus 1520 by 760, still two to one.
        const int32_t dw = int32_t(std::lround(2.0 * step * w / h)), dh = 2 * step;
        if (w + dw < MinNudgedSide || w + dw > MaxNudgedSide || h + dh < MinNudgedSide || h + dh > MaxNudgedSide)
            return nullptr;
        r.left -= dw / 2;
        // The right side is derived from the moved left side, so an odd dw loses nothing to the
        // halving: with dw 27 the left side moves by 13 and the right by 14.
        r.right = r.left + w + dw;
        r.top -= step;
        r.bottom = r.top + h + dh;
        return props;
    }
    if (doc.ViewKind != 0) {
        if (key != VK_LEFT && key != VK_RIGHT)
            return nullptr;
        const int32_t posh = props->GetValue(spPosH);
        const int32_t next = NextAlignment(posh, key == VK_RIGHT);
        if (next == posh)
            return nullptr;
        props->SetValue(spPosH, next);
        return props;
    }
    if (!s.Page)
        return nullptr;
    const bool horizontal = key == VK_LEFT || key == VK_RIGHT;
    if (key == VK_LEFT || key == VK_UP)
        step = -step;
    // The laid-out place moved by the step, stored back in the shape's own
    // frame: the stored offsets of an aligned shape say nothing of where it is.
    RECT laid = s.Rect;
    if (horizontal)
        OffsetRect(&laid, step, 0);
    else
        OffsetRect(&laid, 0, step);
    TShapePlacement placement;
    if (!CurrentShapePlacement(s, placement))
        return nullptr;
    const RECT stored = StoreShapeRect(s, laid, placement, INT32_MIN, *props);
    // Only the axis of the key is taken over, so a sideways nudge leaves the vertical offsets and
    // alignment as they were. The alignment of the moved axis is cleared to 0 because the stored
    // offset now has to say where the shape is.
    if (horizontal) {
        r.left = stored.left;
        r.right = stored.right;
        props->SetValue(spPosH, 0);
    } else {
        r.top = stored.top;
        r.bottom = stored.bottom;
        props->SetValue(spPosV, 0);
    }
    return props;
}

} // namespace

bool NudgeShapes(TDoc& doc, int key, bool shift, uint32_t& nudgeStartTick)
{
    const TList* selected = doc.SelectionLists[slSelectedShapes];
    if (!selected || selected->Count() == 0)
        return false;
    const uint32_t now = GetTicks();
    // The caller keeps the start time between calls; zero means that no run of nudges has begun.
    if (nudgeStartTick == 0)
        nudgeStartTick = now ? now : 1;
    // After more than 2000 ms of nudging the step grows from 20 to 160.
    const int32_t step = now - nudgeStartTick > NudgeSpeedUpMs ? NudgeStep * 8 : NudgeStep;
    TList shapes, propList;
    // The list given to the operation holds bare pointers, so this vector must keep the property
    // sets alive until PerformOperation returns.
    std::vector<std::unique_ptr<TShapeProps>> own;
    for (int i = 0; i < selected->Count(); ++i) {
        TShape* s = ShapeOfHandle(int32_t(selected->Int(i)));
        if (!s || !s->Props || !s->IsFloating() || shapes.IndexOf(s) >= 0)
            continue;
        std::unique_ptr<TShapeProps> p = NudgedProps(doc, *s, key, shift, step);
        // Shapes that would not change are left out, and without a changed shape no operation is
        // performed at all.
        if (!p || p->Equals(*s->Props))
            continue;
        shapes.Add(s);
        propList.Add(p.get());
        own.push_back(std::move(p));
    }
    // All shapes go into one operation. The two lists run in parallel: entry i of propList belongs
    // to entry i of shapes.
    if (shapes.Count() > 0)
        PerformOperation(&doc, TFormatShapesArgs{&shapes, fsProperties, &propList});
    // The key is used up even if no shape could move, as long as something was selected.
    return true;
}
