/*
 * Switches in-place editing of a page's header or footer on and off, and fills headers or footers
 * with page numbers. The edited story and its page are held in the view's EditedHeaderFooter and
 * EditedPage. Entering makes the first section's missing stories as one undo step, then
 * EditHeaderFooter sets both fields, updates the page fields, lays the area out and puts the caret
 * in it. Leaving clears EditedHeaderFooter and goes back to SavedCaret. Page numbering enters this
 * mode first so that the stories exist, then changes page setup and story text in chained steps.
 */
#include "editing/HeaderFooter.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "document/Doc.h"
#include "document/EditPositions.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "foundation/MsgIntf.h"
#include "editing/OpsCommon.h"
#include "editing/PageFields.h"
#include "editing/StyleImport.h"
#include "foundation/Lists.h"
#include "layout/Box.h"
#include "layout/Caret.h"
#include "layout/CollapsedHeadings.h"
#include "layout/Line.h"
#include "layout/Pages.h"
#include "layout/PaintDocView.h"
#include "layout/Paginate.h"
#include "layout/ParLines.h"
#include "layout/ScrollSelected.h"
#include "layout/ViewState.h"
#include "resources/CommandIds.h"

THeaderFooterServices HeaderFooterServices;
// InsertPageNumbers hands this to the dialog by reference, so choices made there still stand at
// the next call.
TPageNumberOptions PageNumberOptions;

namespace {

// Name index of the undo step that makes missing stories; InsertPageNumbers replaces it with
// onPageNumbers when the step was made on its behalf.
constexpr uint8_t onHeaderAndFooter = 50;

bool IsHeaderSlot(int slot)
{
    return slot == hfEvenHeader || slot == hfHeader || slot == hfFirstHeader;
}

// The index of a built-in style in the document's list, 0 when it has none.
int32_t HeaderFooterStyle(TDoc& doc, int builtIn)
{
    auto* list = doc.StyleList;
    const int found = list ? FindBuiltInStyle(*list, builtIn) : -1;
    return std::max(found, 0);
}

// A null page or marker, or a marker that is neither the page's header nor its footer, gives
// nullptr, so callers can pass on what PageAt returned without checking it.
TBox* AreaOf(TPage* page, TField* marker)
{
    if (!page || !marker)
        return nullptr;
    return marker == page->HeaderField ? page->HeaderBox : marker == page->FooterField ? page->FooterBox : nullptr;
}

// The area is found through EditedPage and EditedHeaderFooter, so this must run before either is
// changed.
void ReleaseEditedArea(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    if (TBox* area = AreaOf(PageAt(doc, v.EditedPage), v.EditedHeaderFooter))
        ReleaseChildBoxes(area);
}

// Page indexes count from 0: page 4 needs a PageCount of 5.
void EnsurePageLaidOut(TDoc& doc, int32_t page)
{
    while (PageCount(doc) <= page && !ViewOf(doc).PaginatedToEnd) {
        const int32_t n = PageCount(doc);
        Paginate(doc, n, page);
        // A pass that adds no page ends the loop, which would otherwise spin for as long as
        // PaginatedToEnd stays false.
        if (PageCount(doc) == n)
            break;
    }
}

// The area's boxes go while EditedHeaderFooter still names it. The field is cleared before the
// caret moves, so LeaveHeaderFooterEditing finds nothing to leave should that move call it.
void Leave(TDoc& doc, const TDocPos* restore)
{
    TDocView& v = ViewOf(doc);
    EndMultiSelectionOvertype(doc);
    doc.PushFlagOn(dfNoSelectionRepaint);
    CancelSelection(doc, 0);
    doc.PopFlag();
    ReleaseEditedArea(doc);
    v.EditedHeaderFooter = nullptr;
    CollapsedHeadingServices.RestartSpellCheck(doc);
    if (restore && restore->Par != INT32_MIN)
        v.SavedCaret = *restore;
    const TDocPos back = v.SavedCaret;
    // The saved paragraph may no longer exist: index 12 in a document that now has 10 paragraphs
    // becomes 9.
    MoveCaretTo(doc, std::min(back.Par, doc.ParCount() - 1), back.Offset, 0, back.LineHint);
    Repaint(doc);
}

void Enter(TDoc& doc, TField* marker, int32_t page)
{
    TDocView& v = ViewOf(doc);
    EndMultiSelectionOvertype(doc);
    // Kept before the caret may jump to the marker's page below, so leaving returns to where the
    // user was typing.
    v.SavedCaret = doc.Caret;
    if (marker && page != doc.Caret.PageIndex) {
        EnsurePageLaidOut(doc, page);
        if (TPage* p = PageAt(doc, page))
            if (TLine* l = p->GetFirstLine(AreaBit(arBody))) {
                // The caret only needs to be on the right page here; EditHeaderFooter does the
                // scrolling later.
                doc.PushFlagOn(dfKeepView);
                MoveCaretTo(doc, l->Paragraph->GetIndex(), l->First, 0, l->LineIndex);
                doc.PopFlag();
            }
    }
    if (v.PrintPreview)
        HeaderFooterServices.RunCommand(doc, cmPrintPreview);
    SetViewMode(doc, vkPrintLayout);
    if (HidesWhiteSpace(doc))
        HeaderFooterServices.RunCommand(doc, cmShowWhiteSpace);

    TOperation* op = BeginOperation(&doc, onHeaderAndFooter);
    // A copy, because the selection is written into the step's SelectionAfter and the post-actions
    // only after the records have run.
    editops::TLease selection = editops::Lease(CloneCompoundFragment(SelectionOf(doc)));
    EnsureDefaultSection(doc);
    TSection* first = doc.Sections.At(0);
    int32_t slots[HeaderFooterCount];
    std::copy(std::begin(first->HeadersFooters), std::end(first->HeadersFooters), slots);
    auto* stories = new TInsertStoryParsOperation(&doc, stHeaders);
    if (std::any_of(std::begin(slots), std::end(slots), [](int32_t h) { return !h || !FieldOfHandle(h); }))
        ImportHeaderFooterStyles(doc);
    // Counting down while inserting at the front leaves the new paragraphs in ascending slot
    // order: with slots 1 and 4 missing, 4 is made first and 1 then lands before it. Slots whose
    // handle still finds a field are kept.
    for (int slot = HeaderFooterCount - 1; slot >= 0; --slot) {
        if (slots[slot] && FieldOfHandle(slots[slot]))
            continue;
        TField* f = NewFieldOfKind(mkHeaderFooter);
        TPar* p = NewParagraph(&doc);
        p->Format = DefaultParFormat;
        SetParAttr(p->Format, ppStyle, HeaderFooterStyle(doc, IsHeaderSlot(slot) ? bsHeader : bsFooter));
        // The paragraph mark sits between the two codes carrying the field's handle, so the marker
        // encloses the paragraph even while the story is empty.
        p->AppendCode(icMarkStart, f->Handle);
        p->AppendCode(icSpecial, scParMark);
        p->AppendCode(icMarkEnd, f->Handle);
        p->Normalize();
        // Each new story goes in front of those made before it.
        stories->Pars.insert(stories->Pars.begin(), p);
        stories->Fields.push_back(f);
        doc.DetachedMarkers->Add(f);
        slots[slot] = f->Handle;
    }
    if (!stories->Pars.empty()) {
        // The paragraphs go in first, so the section's slots do not name stories that are not yet
        // in the text.
        ExecuteRecord(&doc, stories);
        ExecuteRecord(&doc, new TChangeSectHeadersOperation(&doc, first, slots));
        PopOperation(&doc);
        // SavedCaret rather than doc.Caret, which may already have moved to the marker's page.
        op->CaretAfter = v.SavedCaret;
        op->SelectionAfter->AssignRanges(*selection);
        TPostActions* pa = GetPostActions(&doc);
        pa->Caret = v.SavedCaret;
        if (pa->Selection)
            pa->Selection->AssignRanges(*selection);
        doc.PushFlagOn(dfKeepView);
        ApplyPostActions(&doc);
        doc.PopFlag();
        EndOperation(&doc, op);
        RebuildFieldIndex(doc);
    } else {
        // Nothing was missing: the records were not executed and are still owned here, and
        // deleting them keeps an empty step out of the undo history.
        PopOperation(&doc);
        delete stories;
        delete op;
    }
    EditHeaderFooter(doc, marker, page);
}

} // namespace

bool IsEditingHeaderFooter(TDoc& doc)
{
    return doc.View && ViewOf(doc).EditedHeaderFooter;
}

void ToggleHeaderFooterMode(TDoc& doc, TField* marker, int32_t page, const TDocPos* restore)
{
    if (IsEditingHeaderFooter(doc))
        Leave(doc, restore);
    else
        Enter(doc, marker, page);
}

// Also moves the editing from one story to another without leaving. SavedCaret is not touched, so
// a later Leave still returns to the place kept by Enter.
void EditHeaderFooter(TDoc& doc, TField* marker, int32_t page)
{
    TDocView& v = ViewOf(doc);
    HeaderFooterServices.HideToolWindows(doc);
    EndMultiSelectionOvertype(doc);
    doc.PushFlagOn(dfNoSelectionRepaint);
    doc.PushFlagOn(dfScrollOriginOnly);
    CancelSelection(doc, 0);
    HeaderFooterServices.ForgetCachedDocument(doc);
    // The previous area must be released before EditedHeaderFooter and EditedPage are overwritten
    // below.
    if (v.EditedHeaderFooter)
        ReleaseEditedArea(doc);
    // Without a marker the page argument is ignored: the caret's page counts, a negative index
    // meaning page 0, and its header is preferred to its footer.
    if (!marker) {
        page = std::max(doc.Caret.PageIndex, 0);
        EnsurePageLaidOut(doc, page);
        TPage* p = PageAt(doc, page);
        marker = p ? (p->HeaderField ? p->HeaderField : p->FooterField) : nullptr;
    }
    EnsurePageLaidOut(doc, page);
    TPage* p = PageAt(doc, page);
    if (!marker || !p) {
        // With no story to edit the mode ends up off; both flags pushed above still have to be
        // popped.
        v.EditedHeaderFooter = nullptr;
        doc.PopFlags(2);
        return;
    }
    v.EditedHeaderFooter = marker;
    v.EditedPage = page;
    FieldIndexOf(doc);
    TDocRange range = GetFieldRange(doc, *marker);
    UpdateHeaderFooterFieldsForPage(doc, marker, page, range);
    CollapsedHeadingServices.RestartSpellCheck(doc);
    RelayoutHeaderFooter(p, marker);
    RequestSpotlightUpdate(doc);
    // Read again, since updating the page fields can change the length of the text.
    range = GetFieldRange(doc, *marker);
    TDocPos start = range.Start;
    // One story can appear on many pages, so the caret has to carry the page it is edited on.
    start.PageIndex = page;
    start.LineHint = 0;
    SetCaretPos(doc, start, cpfCancelSelection);
    // The scroll only records the origin: one repaint shows it all.
    ScrollToHeaderFooter(doc);
    doc.PopFlags(2);
    Repaint(doc);
}

void ScrollToHeaderFooter(TDoc& doc)
{
    // Scrolls to the caret asked for before are served first.
    if (doc.Flag(dfPendingScrollNearTop)) {
        doc.SetFlag(dfPendingScrollNearTop, false);
        ScrollToCaret(doc, smNearTop);
    }
    if (doc.Flag(dfPendingScrollToBottom)) {
        doc.SetFlag(dfPendingScrollToBottom, false);
        ScrollToCaret(doc, smCaretAtBottom);
    }
    TDocView& v = ViewOf(doc);
    TPage* page = PageAt(doc, v.EditedPage);
    TBox* area = AreaOf(page, v.EditedHeaderFooter);
    if (!area)
        return;
    const TIntPoint o = area->LocalToView(TIntPoint{0, 0});
    TIntRect r{o.X, o.Y, o.X + area->PixelBounds.Right - area->PixelBounds.Left,
               o.Y + area->PixelBounds.Bottom - area->PixelBounds.Top};
    // Room above and below the area, an eighth of the window height but at most 50: a height of
    // 240 gives 30, a height of 800 gives 50.
    const int32_t m = std::min(50, v.ClientSize.Y / 8);
    r.Top -= m;
    r.Bottom += m;
    // No width, and placed by the current horizontal origin, so the area's own left and right
    // edges have no say in the scroll.
    r.Left = r.Right = v.ScrollOrigin.X + 15;
    ScrollTo(doc, CalcScrollToRect(doc, r, smPlain, false));
}

void RefreshEditedHeaderFooter(TDoc& doc)
{
    if (!IsEditingHeaderFooter(doc))
        return;
    TDocView& v = ViewOf(doc);
    TPage* page = PageAt(doc, v.EditedPage);
    // Only pointers are compared, so the marker is not read until the page is known to show it.
    if (!page || (page->HeaderField != v.EditedHeaderFooter && page->FooterField != v.EditedHeaderFooter)) {
        v.EditedHeaderFooter = nullptr;
        return;
    }
    doc.PushFlagOn(dfHoldViewUpdates);
    FieldIndexOf(doc);
    TDocRange range = GetFieldRange(doc, *v.EditedHeaderFooter);
    UpdateHeaderFooterFieldsForPage(doc, v.EditedHeaderFooter, v.EditedPage, range);
    // A caret outside the story goes to its start, and the selection is dropped with it.
    if (!DocPosInRangeInclusive(doc.Caret, range)) {
        doc.Caret = range.Start;
        CancelSelection(doc, 0);
    }
    RelayoutHeaderFooter(page, v.EditedHeaderFooter);
    doc.PopFlag();
}

int32_t GetFooterLineOffset(TDoc& doc)
{
    if (!IsEditingHeaderFooter(doc))
        return 0;
    TDocView& v = ViewOf(doc);
    TPage* page = PageAt(doc, v.EditedPage);
    if (!page || page->FooterField != v.EditedHeaderFooter || !page->FooterBox || !page->Section)
        return 0;
    TLine* first = page->FooterBox->GetFirstLine(AllStoryAreas);
    if (!first || !first->Box)
        return 0;
    // The line's top on the page: its box may lie inside the footer area.
    const int32_t top = first->Box->LocalToAncestorTwips(TIntPoint{0, first->Top}, page).Y;
    const TPageSetup& ps = page->Section->PageSetup;
    // The line's top minus the height at which the bottom margin begins. With a page height of
    // 15840, a bottom margin of 1440 and a line top of 14760, the result is 360; a line above that
    // edge gives a negative value.
    return top + ps.BottomMargin - ps.Height;
}

namespace {

constexpr uint8_t onPageNumbers = 52;
// The odd-or-all, even and first-page slots of each side.
constexpr int SideSlots[2][3] = {{hfHeader, hfEvenHeader, hfFirstHeader}, {hfFooter, hfEvenFooter, hfFirstFooter}};

// An unset slot, a handle that finds no field and a field of another kind all count as no story.
TField* SlotMarker(const TSection& s, int slot)
{
    TField* f = s.HeadersFooters[slot] ? FieldOfHandle(s.HeadersFooters[slot]) : nullptr;
    return f && f->Kind == mkHeaderFooter ? f : nullptr;
}

// A paragraph holding more than its mark holds a PAGE field that runs up to the mark.
bool HoldsOnlyPageNumber(TDoc& doc, int32_t par)
{
    // The length includes the paragraph mark, so an empty paragraph has length 1, end 0, and
    // passes. At length 2 the field has to end at offset 1.
    const int32_t end = doc.GetParLength(par) - 1;
    if (end <= 0)
        return true;
    for (const TContentItem& it : doc.Par(par)->Items())
        if (it.IsCode() && it.Code() == icMarkStart)
            if (TField* f = FieldOfHandle(it.Arg()); f && f->Kind == mkField && f->FieldType == ftPage) {
                const TDocRange& r = GetFieldRange(doc, *f);
                if (r.End.Par == par && r.End.Offset == end)
                    return true;
            }
    return false;
}

// Checks the three slots of the side in every section. A missing story does not stand in the way;
// one paragraph with other content is enough to refuse.
bool SideTakesNumbers(TDoc& doc, int side)
{
    FieldIndexOf(doc);
    for (int i = 0; i < doc.Sections->Count(); ++i)
        for (int slot : SideSlots[side])
            if (TField* m = SlotMarker(*doc.Sections.At(i), slot)) {
                const TDocRange r = GetFieldRange(doc, *m);
                for (int32_t p = r.Start.Par; p <= r.End.Par && p < doc.ParCount(); ++p)
                    if (!HoldsOnlyPageNumber(doc, p))
                        return false;
            }
    return true;
}

// A step of the page numbers, chained to the steps made since id.
TOperation* BeginNumbersStep(TDoc& doc)
{
    return BeginOperation(&doc, onPageNumbers);
}
void EndNumbersStep(TDoc& doc, TOperation* op, uint32_t since, const TDocPos& caret)
{
    PopOperation(&doc);
    // A step that recorded nothing, such as a page setup that already fitted, leaves no trace in
    // the undo history.
    if (op->Count() == 0) {
        delete op;
        return;
    }
    GetPostActions(&doc)->Caret = caret;
    ApplyPostActions(&doc);
    // Must be asked before EndOperation, which can change the last id. If since is 7 and the last
    // id is 8, an earlier step exists to chain to; if it is still 7, this step stands alone.
    const bool chained = GetLastOperationId(&doc) != since;
    EndOperation(&doc, op);
    if (chained)
        ChainLastOperation(&doc);
}

// Puts the field at the start of the story and aligns the story's paragraphs. It moves the caret,
// which is why EndNumbersStep is given one to restore.
void InsertIntoSlot(TDoc& doc, TField* marker, int32_t align)
{
    if (!marker)
        return;
    FieldIndexOf(doc);
    TDocRange range = GetFieldRange(doc, *marker);
    CaretOf(doc) = range.Start;
    GetCharFormatAt(doc, range.Start.Par, 0, doc.CurCharFormat);
    TField* page = NewFieldOfType(ftPage);
    page->Text = u"PAGE";
    TMemory content;
    AppendFormatCode(content, icMarkStart, page->Handle);
    content.AddWord(u'1');
    AppendFormatCode(content, icMarkEnd, page->Handle);
    InsertText(doc, content, range.Start, 0, stHeaders, 0);
    FieldIndexOf(doc);
    // The insertion moved the story's end, so the range is read again before formatting.
    range = GetFieldRange(doc, *marker);
    TParFormat format;
    // Everything but the alignment stays undefined, so only that attribute is asked for.
    SetParFormatUndefined(format);
    SetParAttr(format, ppAlign, align);
    FormatParagraphs(doc, nullptr, &range, format);
}

} // namespace

void InsertPageNumbers(TDoc& doc)
{
    TPageNumberOptions& o = PageNumberOptions;
    if (!HeaderFooterServices.RunPageNumberDialog(o))
        return;
    const int side = o.Position == 0 ? 0 : 1;
    EnsureDefaultSection(doc);
    // Refusing comes before the mode is entered, so no story has been made and no page setup
    // changed by then.
    if (!SideTakesNumbers(doc, side)) {
        ShowInformation("This document contains one or more nonempty headers or footers. Page numbers cannot be "
                    "inserted automatically in the existing headers/footers because this might affect the current "
                    "contents of these headers or footers badly.\r\rTo insert a page number, please\r\r a) "
                    "activate the \"View | Header and Footer\" mode,\r b) place the caret within the target header "
                    "or footer,\r c) use the \"Insert Page Number\" button from the \"Header/Footer\" toolbar.");
        return;
    }
    // Marks the history before the first change; the later steps compare against it to decide
    // whether to chain.
    const uint32_t since = GetLastOperationId(&doc);
    if (!IsEditingHeaderFooter(doc))
        ToggleHeaderFooterMode(doc, nullptr, std::max(doc.Caret.PageIndex, 0));
    // The step that made the missing stories takes the name of the whole.
    if (GetLastOperationId(&doc) != since)
        HistoryStep(&doc, HistoryCount(&doc) - 1)->NameIndex = onPageNumbers;
    TDocView& v = ViewOf(doc);
    const TDocPos caret = doc.Caret;

    // First step: the page setup the numbers need.
    TOperation* op = BeginNumbersStep(doc);
    TSection* first = doc.Sections.At(0);
    TPageSetup request = first->PageSetup;
    // Alignments 3 and 4 are mirrored and need separate even pages: 3 puts the number left on odd
    // pages and right on even ones, 4 the other way round.
    if (o.Alignment == 3 || o.Alignment == 4)
        request.OddEvenPages = 1;
    // Leaving the first page unnumbered means giving it a story of its own, which is emptied below
    // and gets no field.
    request.DifferentFirstPage = o.OnFirstPage ? 0 : 1;
    TDocRange firstSection{};
    SetDocRange(first->FirstPar, 0, first->FirstPar, 0, firstSection);
    ChangePageSettings(doc, request, firstSection);
    EndNumbersStep(doc, op, since, caret);

    // The edited story on the side of the numbers.
    if (TPage* page = PageAt(doc, v.EditedPage); page && IsEditingHeaderFooter(doc)) {
        const bool header = v.EditedHeaderFooter == page->HeaderField;
        if (header != (side == 0))
            if (TField* other = side == 0 ? page->HeaderField : page->FooterField)
                EditHeaderFooter(doc, other, v.EditedPage);
    }

    // Second step: the stories emptied, then a PAGE field in each.
    const TDocPos at = doc.Caret;
    // The caret was kept after the possible switch of story above, so this step ends in the story
    // now being edited.
    op = BeginNumbersStep(doc);
    for (int i = 0; i < doc.Sections->Count(); ++i)
        for (int slot : SideSlots[side])
            if (TField* m = SlotMarker(*doc.Sections.At(i), slot)) {
                FieldIndexOf(doc);
                const TDocRange r = GetFieldRange(doc, *m);
                // Deleting stops short of each paragraph mark, so no paragraph disappears and the
                // range stays usable throughout the loop.
                for (int32_t p = std::min(r.End.Par, doc.ParCount() - 1); p >= r.Start.Par; --p)
                    if (doc.GetParLength(p) > 1)
                        DeleteFragments(doc, nullptr, TDocPos{p, 0, 0, 0}, 0,
                                        TDocPos{p, doc.GetParLength(p) - 1, 0, 0});
            }
    for (int i = 0; i < doc.Sections->Count(); ++i) {
        const TSection& s = *doc.Sections.At(i);
        TField* odd = SlotMarker(s, SideSlots[side][0]);
        TField* even = SlotMarker(s, SideSlots[side][1]);
        TField* firstPage = SlotMarker(s, SideSlots[side][2]);
        if (o.Alignment == 3 || o.Alignment == 4) {
            InsertIntoSlot(doc, odd, o.Alignment == 3 ? paLeft : paRight);
            InsertIntoSlot(doc, even, o.Alignment == 3 ? paRight : paLeft);
        } else {
            // Values other than 3 and 4 are passed on unchanged as the paragraph alignment.
            InsertIntoSlot(doc, odd, o.Alignment);
            InsertIntoSlot(doc, even, o.Alignment);
            if (o.OnFirstPage)
                InsertIntoSlot(doc, firstPage, o.Alignment);
        }
    }
    EndNumbersStep(doc, op, since, at);
}

void InstallEditingViewServices()
{
    // The check matters: Leave would otherwise move the caret to an old SavedCaret. A null restore
    // means that saved place is used.
    CaretServices.LeaveHeaderFooterEditing = [](TDoc& doc) {
        if (IsEditingHeaderFooter(doc))
            Leave(doc, nullptr);
    };
    CaretServices.Overtype = [](TDoc&) { return EditingServices.Overtype(); };
    CaretServices.RememberEditPosition = [](TDoc& doc, const TDocPos& pos) { RememberEditPosition(doc, pos); };
}
