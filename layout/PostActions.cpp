// The layout side of the post-action pass: which page a changed paragraph
// makes pagination start from, and the pagination after a step.
#include "layout/PostActions.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/HiddenText.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "document/TabStops.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "document/Numbering.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/DocEvents.h"
#include "layout/Box.h"
#include "layout/Caret.h"
#include "layout/CollapsedHeadings.h"
#include "layout/ParLines.h"
#include "platform/Caret.h"
#include "layout/Line.h"
#include "layout/Pages.h"
#include "layout/Paginate.h"
#include "layout/PaintDocView.h"
#include "layout/ScrollSelected.h"
#include "layout/ViewState.h"

TPostActionServices PostActionServices;

namespace {

// Gives -1 when the paragraph is not laid out, has no lines or has its first line on no live page.
// MarkChangedParagraph then leaves FirstPage alone.
int32_t PageOfFirstLine(TDoc& doc, int32_t par)
{
    TPar& p = *doc.Par(par);
    if (!(p.Flags & pfLaidOut) || !p.Lines || !p.Lines->Count())
        return -1;
    TLine* l = p.Lines->Obj<TLine>(0);
    if (!IsLineOnLivePage(l))
        return -1;
    return l->Box->Page->PageIndex;
}

// Looks at the first pending range of each kind; a null or empty list counts as no notes.
bool CarriesNotes(const TPage* p)
{
    return (p->PendingFootnotes && p->PendingFootnotes->Count() && !IsDocRangeEmpty(p->PendingFootnotes->GetRange(0))) ||
           (p->PendingEndnotes && p->PendingEndnotes->Count() && !IsDocRangeEmpty(p->PendingEndnotes->GetRange(0)));
}

// A paragraph may break across pages, so each live page among its lines is flagged. Lines that
// follow on the same page are skipped.
void FlagPagesOfParagraph(TDoc& doc, int32_t par)
{
    TPar& p = *doc.Par(par);
    if (!(p.Flags & pfLaidOut) || !p.Lines)
        return;
    TPage* last = nullptr;
    for (int i = 0; i < p.Lines->Count(); ++i) {
        TLine* l = p.Lines->Obj<TLine>(i);
        if (!IsLineOnLivePage(l) || l->Box->Page == last)
            continue;
        last = l->Box->Page;
        last->Flags |= bfLinesDropped;
    }
}

class TLayoutPostActionPass : public TPostActionPass {
public:
    // Lowers the record's FirstPage to the page this change needs paginated again. Here it can go
    // down but not up, so several changes in one step end with the earliest page. par is walked
    // back on the way, which is why the pages showing it are flagged before that.
    void MarkChangedParagraph(TDoc& doc, int32_t par) override
    {
        if (doc.Flag(dfPageFields) || par < 0 || par >= doc.ParCount())
            return;
        TPostActions* pa = GetPostActions(&doc);
        // The pages showing the paragraph as it was are not kept by the
        // pagination that follows, even where the new flow starts them alike.
        FlagPagesOfParagraph(doc, par);
        int32_t page = -1;
        // Header text is no part of the body's flow, so the first page whose header or footer
        // field is the paragraph's marker counts. With no marker or no such page, nothing is
        // recorded.
        if (doc.StoryOfParagraph(par) == stHeaders) {
            TDocPos pos{};
            SetDocPos(par, 0, pos);
            TField* marker = FindMarkerOfKindAt(doc, pos, mkHeaderFooter);
            for (int i = 0; marker && i < doc.Pages->Count() && page < 0; ++i) {
                const TPage* p = doc.Pages.At(i);
                if (p->HeaderField == marker || p->FooterField == marker)
                    page = i;
            }
            if (page < 0)
                return;
        } else {
            const int story = doc.StoryOfParagraph(par);
            const int32_t first = doc.StoryFirstParagraph(story);
            // Paragraphs kept with the next one may have to move with it, so the start goes back
            // to the head of the chain: if 4 and 5 are kept with the next and 6 changes, par goes
            // from 6 to 4. Stopping at first keeps the walk inside the story.
            while (par > 0 && par != first && GetParAttr(doc.Par(par - 1)->Format, ppKeepNext) > 0)
                --par;
            // In a table the start is the paragraph just before the row, when that is in a table
            // too. Otherwise the row's last paragraph is taken, or its first when the last has no
            // place yet.
            if (ParInTable(doc, par)) {
                TDocRange row;
                GetRowRange(doc, par, row);
                if (row.Start.Par > first && ParInTable(doc, row.Start.Par - 1)) {
                    par = row.Start.Par - 1;
                } else {
                    par = row.End.Par;
                    if (!IsParagraphPlaced(doc, par))
                        par = row.Start.Par;
                }
            }
            page = PageOfFirstLine(doc, par);
            if (page < 0)
                return;
        }
        // One page earlier, since a change near the top of a page can alter what fits on the page
        // before.
        if (page > 0)
            --page;
        if (pa->FirstPage == NoPage || pa->FirstPage > page) {
            // Goes back while the page before carries notes. With notes on pages 3 and 4 and page
            // at 5, it goes to 4, then 3, and stops because page 2 carries none.
            while (page > 0 && CarriesNotes(doc.Pages.At(page - 1)))
                --page;
            pa->FirstPage = page;
        }
        // An empty range makes the pass repaint the whole view.
        pa->Changed = TDocRange{};
        if (OpenOperation(&doc)) {
            doc.SetFlag(dfParChangedInStep, true);
            if (doc.StoryOfParagraph(par) == stHeaders)
                doc.SetFlag(dfHeaderFooterChanged, true);
        }
    }

    void Apply(TDoc& doc, TPostActions& actions) override { ApplyPostActionPass(doc, actions); }
};

TLayoutPostActionPass LayoutPass;

// Dereferences the edited field, so callers check EditedHeaderFooter first.
TDocRange EditedRange(TDoc& doc)
{
    return GetFieldRange(doc, *ViewOf(doc).EditedHeaderFooter);
}

// Null when the page no longer exists, nothing is edited, or the edited field is neither of the
// page's two.
TBox* EditedArea(TDoc& doc)
{
    const TDocView& v = ViewOf(doc);
    TPage* page = PageAt(doc, v.EditedPage);
    if (!page || !v.EditedHeaderFooter)
        return nullptr;
    return v.EditedHeaderFooter == page->HeaderField ? page->HeaderBox
           : v.EditedHeaderFooter == page->FooterField ? page->FooterBox
                                                       : nullptr;
}

// Leaves header or footer editing once the record's caret falls outside the edited field. The
// selection collapses onto the new caret, selected shapes are dropped, and Changed is emptied so
// that the whole view repaints.
void EndEditingForCaret(TDoc& doc, TPostActions& actions)
{
    TDocView& v = ViewOf(doc);
    if (doc.StoryOfParagraph(actions.Caret.Par) == stHeaders) {
        MoveCaretToBodyText(doc);
    } else {
        doc.Caret.Par = actions.Caret.Par;
        doc.Caret.Offset = actions.Caret.Offset;
    }
    if (actions.Selection)
        actions.Selection->SetSingleRange(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset);
    if (doc.SelectionLists[slSelectedShapes])
        doc.SelectionLists[slSelectedShapes]->Clear();
    // Must come before the field is cleared: EditedArea finds the box through EditedHeaderFooter
    // and would return null afterwards.
    if (TBox* area = EditedArea(doc))
        ReleaseChildBoxes(area);
    v.EditedHeaderFooter = nullptr;
    CollapsedHeadingServices.RestartSpellCheck(doc);
    actions.Changed = TDocRange{};
}

// The union of the selected shapes' rectangles, view pixels (after laying
// pages out until each is placed); false when none is placed.
bool SelectedShapesRect(TDoc& doc, TIntRect& out)
{
    TList* shapes = doc.SelectionLists[slSelectedShapes];
    bool any = false;
    for (int i = 0; shapes && i < shapes->Count(); ++i) {
        TShape* s = ShapeOfHandle(int32_t(shapes->Int(i)));
        if (!s)
            continue;
        // Extends the layout step by step until the shape has a page. A round that adds no page
        // ends the loop, which would otherwise spin for a shape that never gets placed.
        while (!s->Page && !ViewOf(doc).PaginatedToEnd && !doc.Flag(dfNoPagination)) {
            const int32_t n = PageCount(doc);
            Paginate(doc, n, n + 8);
            if (PageCount(doc) == n)
                break;
        }
        if (!s->Page)
            continue;
        const TIntRect& page = static_cast<const TBox*>(s->Page)->PixelBounds;
        const TIntRect r{page.Left + TwipsToPixelsX(doc, s->Rect.left), page.Top + TwipsToPixelsY(doc, s->Rect.top),
                         page.Left + TwipsToPixelsX(doc, s->Rect.right),
                         page.Top + TwipsToPixelsY(doc, s->Rect.bottom)};
        // The first placed shape sets out and later ones widen it, so whatever the caller left in
        // out never enters the union.
        out = any ? TIntRect{std::min(out.Left, r.Left), std::min(out.Top, r.Top), std::max(out.Right, r.Right),
                             std::max(out.Bottom, r.Bottom)}
                  : r;
        any = true;
    }
    return any;
}

}

void MoveCaretToBodyText(TDoc& doc)
{
    if (doc.StoryOfParagraph(doc.Caret.Par) == stHeaders) {
        const int32_t count = PageCount(doc);
        // The caret's page index may lie past the last page, so it is clamped: index 7 with 5
        // pages gives 4. With no pages the caret goes to the document's start.
        TPage* page = count ? PageAt(doc, std::clamp(doc.Caret.PageIndex, 0, count - 1)) : nullptr;
        TLine* l = page ? page->GetFirstLine(AreaBit(arBody) | AreaBit(arFootnotes) | AreaBit(arEndnotes)) : nullptr;
        if (l) {
            SetDocPos(l->Paragraph->GetIndex(), l->First, doc.Caret);
            doc.Caret.LineHint = l->LineIndex;
            doc.Caret.PageIndex = page->PageIndex;
        } else {
            SetDocPos(0, 0, doc.Caret);
        }
    } else {
        // A paragraph of length 5 limits an offset of 9 to 4; the max with 0 keeps an empty
        // paragraph from giving -1.
        doc.Caret.Offset = std::min(doc.Caret.Offset, std::max(doc.GetParLength(doc.Caret.Par) - 1, 0));
    }
}

// The order matters: the caret is chosen on finished pages, and scrolling precedes painting so
// that a moved view is painted whole. An early return would leave the flags pushed in step 1 on
// the stack.
void ApplyPostActionPass(TDoc& doc, TPostActions& actions)
{
    TDocView& v = ViewOf(doc);
    // 1. The pass begins.
    doc.SetFlag(dfCaretShapeFollowsText, true);
    doc.SetFlag(dfAnchoredShapesValid, false);
    CollapsedHeadingServices.StopOccurrenceSearch(doc);
    CollapsedHeadingServices.ClearFindHighlight(doc);
    CollapsedHeadingServices.NoteFindPanelChange(doc);
    // Inside the pass: renumbering must not record the old caret over the step's.
    if (doc.Flag(dfRenumberLists))
        RenumberLists(doc, true);
    PostActionServices.ClearTableBorderDrag(doc);
    doc.SetFlag(dfLayoutsDropped, true);
    doc.SetFlag(dfZoomLayoutValid, false);
    // These four pushes are undone together by PopFlags(4) in step 12. A push made in between has
    // to be popped before that, or the wrong flags come off.
    doc.PushFlagOff(dfCaretMayShow);
    doc.PushFlagOn(dfScrollOriginOnly);
    doc.PushFlagOn(dfKeepCaretShape);
    doc.PushFlagOn(dfControlsArranged);

    // 2. Pagination from the first changed page.
    bool paginated = false;
    if (actions.FirstPage != NoPage) {
        // With first page 2, last visible page 6 and edited page 9 the end is 9, or 14 where the
        // five extra pages are added.
        int32_t end = std::max(actions.FirstPage, GetLastVisiblePage(doc));
        if (v.EditedHeaderFooter)
            end = std::max(end, v.EditedPage);
        if (doc.ViewKind == vkPrintLayout || !HasAnchoredShapes(doc))
            end += 5;
        // Paginate runs with the record's caret in place, then the old one returns, because step 3
        // still has to choose between them and MoveCaretToBodyText starts from doc.Caret.
        const TDocPos caret = doc.Caret;
        doc.Caret = actions.Caret;
        doc.PushFlagOn(dfPostActionPaginating);
        Paginate(doc, actions.FirstPage, end);
        doc.PopFlag();
        doc.Caret = caret;
        paginated = true;
    }

    // 3. The caret.
    const bool postCaretInHeaders = doc.StoryOfParagraph(actions.Caret.Par) == stHeaders;
    if (v.EditedHeaderFooter && DocPosInRangeInclusive(actions.Caret, EditedRange(doc))) {
        doc.Caret = actions.Caret;
    } else if (v.EditedHeaderFooter) {
        EndEditingForCaret(doc, actions);
    } else if (postCaretInHeaders) {
        // The record's caret is not used here, as it lies in a header that is not being edited.
        // The old caret stays, moved to body text if need be, and the selection collapses onto it
        // so that step 8 selects no header text.
        MoveCaretToBodyText(doc);
        if (actions.Selection)
            actions.Selection->SetSingleRange(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset);
        if (doc.SelectionLists[slSelectedShapes])
            doc.SelectionLists[slSelectedShapes]->Clear();
    } else {
        doc.Caret = actions.Caret;
    }

    // 4. A changed selection repaints as a whole.
    TCompoundFragment& sel = SelectionOf(doc);
    // Compared before step 8 assigns the new ranges to sel, after which the difference could no
    // longer be seen.
    if (actions.Selection && !sel.SameRanges(*actions.Selection))
        actions.Changed = TDocRange{};

    // 5. Whether to scroll.
    bool scroll = !doc.Flag(dfKeepView);
    // A real selection is judged by its two ends alone. If either is off screen, scrolling stays
    // on, and the caret goes to the start of the first range unless dfCaretPlaced is set.
    if (scroll && actions.Selection && !IsCollapsedFragment(actions.Selection)) {
        TDocRange bounds;
        actions.Selection->GetBounds(bounds);
        TDocRange first{bounds.Start, bounds.Start}, last{bounds.End, bounds.End};
        if (IsRangeOnScreen(doc, first) && IsRangeOnScreen(doc, last)) {
            scroll = false;
        } else {
            if (!doc.Flag(dfCaretPlaced))
                doc.Caret = actions.Selection->GetRange(0).Start;
            PostActionServices.ResetCaretColumn(doc);
        }
    }

    // 6. The edited header or footer follows the pagination.
    if (v.EditedHeaderFooter) {
        if (paginated && PageCount(doc) > 0) {
            v.EditedPage = std::clamp(v.EditedPage, 0, PageCount(doc) - 1);
            TPage* page = PageAt(doc, v.EditedPage);
            TField* before = v.EditedHeaderFooter;
            // The page may have other fields after pagination, so the edited one is looked up
            // afresh: the footer when the caret lies in it, else the header. Where that gives
            // null, the old field is kept.
            const bool inFooter = page->FooterField && DocPosInRangeInclusive(doc.Caret, GetFieldRange(doc, *page->FooterField));
            TField* now = inFooter ? page->FooterField : page->HeaderField;
            if (now)
                v.EditedHeaderFooter = now;
            if (v.EditedHeaderFooter != before || !DocPosInRangeInclusive(doc.Caret, EditedRange(doc)))
                doc.Caret = EditedRange(doc).Start;
        }
        if (TPage* page = PageAt(doc, v.EditedPage))
            RelayoutHeaderFooter(page, v.EditedHeaderFooter);
        // Repeats the check for a pass that did not paginate, where the block above was skipped.
        if (!DocPosInRangeInclusive(doc.Caret, EditedRange(doc)))
            doc.Caret = EditedRange(doc).Start;
        CollapsedHeadingServices.RestartSpellCheck(doc);
    }

    // 7. Not inside the continuation of a merged cell.
    if (IsMergedCellContinuation(doc, doc.Caret.Par))
        SetDocPos(GetMergedCellOrigin(doc, doc.Caret.Par), 0, doc.Caret);

    // 8. The selection.
    if (actions.Selection && !IsCollapsedFragment(actions.Selection)) {
        sel.AssignRanges(*actions.Selection);
        sel.Normalize();
        doc.SelAnchor = sel.GetRange(0).Start;
        if (HasCollapsedHeadings(doc)) {
            bool allHidden = true;
            // The first branch needs both ends of each range in hidden paragraphs. If some end is
            // visible, just a hidden caret moves, to the first range with a visible end, its start
            // by preference.
            for (int i = 0; i < sel.Count() && allHidden; ++i)
                allHidden = IsParHidden(doc, sel.GetRange(i).Start.Par) && IsParHidden(doc, sel.GetRange(i).End.Par);
            if (allHidden) {
                for (int i = 0; i < sel.Count(); ++i) {
                    LocatePosition(doc, sel.GetRange(i).Start, false);
                    LocatePosition(doc, sel.GetRange(i).End, false);
                }
            } else if (IsParHidden(doc, doc.Caret.Par)) {
                for (int i = 0; i < sel.Count(); ++i) {
                    const TDocRange& r = sel.GetRange(i);
                    if (!IsParHidden(doc, r.Start.Par) || !IsParHidden(doc, r.End.Par)) {
                        doc.Caret = IsParHidden(doc, r.Start.Par) ? r.End : r.Start;
                        break;
                    }
                }
            }
        }
    } else {
        sel.SetSingleRange(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset);
    }

    // 9. The caret's shape and place.
    SelectionChanged(doc);
    LocatePosition(doc, doc.Caret, false);
    HWND focused = CaretServices.FocusedWindow(doc);
    if (focused) {
        HideCaret(focused);
        DestroyCaret();
    }
    UpdateCaretShape(doc);
    UpdateCaretPixelPos(doc);
    // Taken before any scrolling, so that step 11 can tell whether the view moved.
    const TIntPoint origin = v.ScrollOrigin;

    // 10. Scrolling.
    const bool shapes = doc.SelectionLists[slSelectedShapes] && doc.SelectionLists[slSelectedShapes]->Count();
    if (HasSelection(doc) || !shapes) {
        // This request is used once and wins even when step 5 decided against scrolling.
        if (doc.Flag(dfScrollWithRoom)) {
            doc.SetFlag(dfScrollWithRoom, false);
            ScrollToCaret(doc, smRoomAround);
        } else if (scroll) {
            // NoPage in ScrollX means the record asks for no particular view position, so the
            // caret is scrolled to. Otherwise ScrollX and ScrollY are twips measured from the line
            // that holds ScrollPos.
            if (actions.ScrollX == NoPage) {
                ScrollToCaret(doc, doc.Flag(dfMinimalScroll) ? smMargin : smPlain);
            } else if (actions.ScrollPos.Par >= 0 && actions.ScrollPos.Par < doc.ParCount()) {
                TDocPos at = actions.ScrollPos;
                LocatePosition(doc, at, false);
                TPar& p = *doc.Par(at.Par);
                if ((p.Flags & pfLaidOut) && LineCount(p) > 0) {
                    TLine& l = *p.Lines->Obj<TLine>(at.LineHint);
                    if (l.Box && IsLineOnLivePage(&l)) {
                        const TIntPoint o = l.Box->LocalToView(TIntPoint{0, 0});
                        const int32_t x = o.X + l.Box->PixelMargins.Left + TwipsToPixelsX(doc, actions.ScrollX);
                        const int32_t y = o.Y + l.Box->PixelMargins.Top + TwipsToPixelsY(doc, l.Top + actions.ScrollY);
                        ScrollTo(doc, CalcScrollToRect(doc, TIntRect{x - 50, y - 50, x, y}, smPlain, true));
                    }
                }
            }
        }
    } else {
        TIntRect r;
        if (SelectedShapesRect(doc, r)) {
            const TIntRect w{v.ScrollOrigin.X, v.ScrollOrigin.Y, v.ScrollOrigin.X + v.ClientSize.X,
                             v.ScrollOrigin.Y + v.ClientSize.Y};
            const bool meets = r.Left < w.Right && w.Left < r.Right && r.Top < w.Bottom && w.Top < r.Bottom;
            const bool dragging = PostActionServices.DraggingShape(doc);
            // During a drag, a shape that is at least partly visible does not make the view move.
            if (!(dragging && meets))
                ScrollTo(doc, CalcScrollToRect(doc, r, smPlain, false));
        }
    }

    // 11. Repainting: only the changed range when nothing moved.
    if (!doc.Flag(dfNoRepaint)) {
        if (doc.Flag(dfSpotlightUpdate))
            RequestSpotlightUpdate(doc);
        const bool spotlightMoved =
            IsSpotlightActive(doc) && ScrollServices.SpotlightRangeChanged(doc);
        const bool moved = v.ScrollOrigin.X != origin.X || v.ScrollOrigin.Y != origin.Y;
        // The held-back scroll only recorded the origin: the view paints now.
        doc.PushFlagOff(dfScrollOriginOnly);
        // A changed range is enough only while the view stands still; after a scroll the rest of
        // the window would show its old place.
        if (!IsDocRangeEmpty(actions.Changed) && !moved && !spotlightMoved) {
            TCompoundFragment* changed = NewCompoundFragmentFromRange(actions.Changed);
            PaintView(doc, nullptr, changed);
            ReleaseCompoundFragment(changed);
        } else {
            // The whole view, even though the step still holds painting locked.
            PaintView(doc, nullptr, nullptr);
            ViewPaintServices.RefreshRulers(doc);
        }
        doc.PopFlag();
    }

    // 12. The record is used; the caret is placed.
    const TDocPos caret = doc.Caret;
    actions.Reset();
    // The flags from step 1 come off before SetCaretPos runs. dfKeepView then carries step 5's
    // decision into that call.
    doc.PopFlags(4);
    if (!scroll)
        doc.PushFlagOn(dfKeepView);
    SetCaretPos(doc, caret, 0);
    if (!scroll)
        doc.PopFlag();
    doc.SetFlag(dfSpotlightUpdate, false);

    // 13. Per-step state.
    doc.SetFlag(dfKeepTypingFormat, false);
    DocEvents.ViewChanged.Raise(doc, vcCommands);
    ViewOf(doc).Scrolled = true;
    PostActionServices.ResetCaretColumn(doc);
    // Cleared this late because step 5 reads it.
    doc.SetFlag(dfCaretPlaced, false);
    doc.SetFlag(dfKeepSelectedShapes, false);
    doc.SetFlag(dfOtherPaneStale, true);
    doc.SetFlag(dfCaretShapeFollowsText, false);
}

void InstallLayoutPostActionPass()
{
    InstallPostActionPass(&LayoutPass);
    TextRecordServices.RelayoutParagraph = RelayoutParagraph;
    TextRecordServices.PagesChanged = [](TDoc& doc, bool setups) {
        if (!setups && !HasDocWindow(doc))
            return;
        // Quietly: the post actions repaint once the step is over.
        doc.PushFlagOff(dfCaretMayShow);
        doc.PushFlagsOn(dfNoZoomRepaint, dfNoWindow);
        if (setups) {
            ResetLayout(doc);
            TabManager().ResetCache();
        } else {
            UpdateMaxPageExtents(doc);
        }
        // A fitting zoom follows the changed page sizes.
        if (HasDocWindow(doc))
            SetZoomMode(doc, ViewOf(doc).ZoomMode);
        // One flag pushed off and two pushed on make three to pop.
        doc.PopFlags(3);
    };
    InstallScrollSelectedServices();
    InstallCaretServices();
}
