// Pagination.
#include "layout/Paginate.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "layout/LineDeps.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/Tables.h"
#include "document/DocEvents.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "layout/Box.h"
#include "layout/CollapsedHeadings.h"
#include "layout/Flow.h"
#include "layout/Line.h"
#include "layout/Pages.h"
#include "layout/PostActions.h"
#include "layout/ScrollSelected.h"
#include "layout/ShapeLayout.h"
#include "layout/ParLines.h"
#include "layout/TableFlow.h"
#include "layout/ViewState.h"

namespace {

bool PrintLayout(const TDoc& doc)
{
    return doc.ViewKind == vkPrintLayout;
}

// Looks only at the first range of each fragment, so a fragment whose first range is empty counts
// as having no notes left. A null page gives false, which lets callers pass the result of LastPage
// for a document without pages.
bool HasNotes(const TPage* p)
{
    return p && ((p->PendingFootnotes && p->PendingFootnotes->Count() &&
                  !IsDocRangeEmpty(p->PendingFootnotes->GetRange(0))) ||
                 (p->PendingEndnotes && p->PendingEndnotes->Count() &&
                  !IsDocRangeEmpty(p->PendingEndnotes->GetRange(0))));
}

// Footnotes are asked about apart from endnotes because FillBand holds the endnotes back until no
// footnote text is waiting.
bool HasFootnotesPending(const TPage* p)
{
    return p && p->PendingFootnotes && p->PendingFootnotes->Count() &&
           !IsDocRangeEmpty(p->PendingFootnotes->GetRange(0));
}

// Passes over a page, a story or a balancing try around floating shapes:
// each shape placed may take one, and a few more let their places settle.
int ShapePassLimit(const TDoc& doc)
{
    // With 3 shapes in the document the limit is MaxShapeRounds + 3. The loops that use it restart
    // after each newly placed shape, so a fixed limit could run out in a document with many
    // shapes.
    return MaxShapeRounds + (doc.Shapes ? doc.Shapes->Count() : 0);
}

TPage* LastPage(TDoc& doc)
{
    // An empty page list gives nullptr. Paginate meets this on its first page and then takes over
    // no notes and no note numbers.
    return doc.Pages->Count() ? doc.Pages.At(doc.Pages->Count() - 1) : nullptr;
}

// The paragraphs of a note story whose notes are not hidden under a collapsed
// heading, one range per run of them; nullptr when there are none.
TCompoundFragment* ShownNoteRanges(TDoc& doc, int story)
{
    const int32_t first = doc.StoryFirstParagraph(story), last = doc.StoryLastParagraph(story);
    // Checked before the walk because an empty story has no paragraph to start from. Callers store
    // the result as the page's pending notes, where nullptr means nothing to place.
    if (doc.StorySize[story] <= 0 || last < first)
        return nullptr;
    TCompoundFragment* ranges = nullptr;
    for (int32_t p = first; p <= last;) {
        if (IsInHiddenNote(doc, p)) {
            ++p;
            continue;
        }
        // Extends the run while the next paragraph is shown. With paragraphs 10 to 14 and 12
        // hidden, the ranges are 10 to 11 and 13 to 14, each running to the full length of its
        // last paragraph.
        int32_t q = p;
        while (q < last && !IsInHiddenNote(doc, q + 1))
            ++q;
        TDocRange r;
        SetDocRange(p, 0, q, doc.GetParLength(q), r);
        if (!ranges)
            ranges = NewCompoundFragmentFromRange(r);
        else
            ranges->InsertRange(ranges->Count(), r);
        p = q + 1;
    }
    return ranges;
}

// The last laid-out body line, scanning pages from the last.
TLine* LastBodyLine(TDoc& doc)
{
    // The flow keeps no cursor of its own: where to go on is worked out from this line each time.
    // Pages without a body line, such as those filled by notes alone, are passed over.
    for (int i = doc.Pages->Count() - 1; i >= 0; --i)
        if (TLine* l = doc.Pages.At(i)->GetLastLine(AreaBit(arBody)))
            return l;
    return nullptr;
}

bool EndsParagraph(const TLine& l)
{
    // First + Count is the offset just past the line. In a paragraph of length 80, a line with
    // First 60 and Count 20 reaches 80 and ends it; one with Count 15 stops at 75 and does not.
    return l.First + l.Count >= l.Paragraph->Length;
}

// The section a line's paragraph closes, when the line ends the paragraph.
TSection* ClosedSection(TLine* l)
{
    if (!l || !EndsParagraph(*l))
        return nullptr;
    // A handle of 0 means that no section ends with this paragraph. Lines in the middle of a
    // paragraph were turned away above, so a section counts as closed only once its final line is
    // placed.
    const int32_t h = l->Paragraph->GetEndingSection();
    return h ? SectionOfHandle(h) : nullptr;
}

int32_t MainLast(TDoc& doc)
{
    // The floor of 0 keeps the result usable as a paragraph index when the story reports a
    // negative last paragraph.
    return std::max(0, doc.StoryLastParagraph(stMain));
}

// The main story's last shown paragraph: the heading of a collapsed block
// that runs to the story's end.
int32_t ShownMainLast(TDoc& doc)
{
    int32_t last = MainLast(doc);
    // Text box text at the story's end stands in its box: the anchor ends the flow.
    for (int guard = 0; guard < 64; ++guard) {
        // Steps from a text box paragraph to the paragraph its shape is anchored in, and repeats
        // since that anchor may itself stand in a text box. The guard ends the walk after 64
        // steps.
        const TShape* s = doc.Shapes && doc.Shapes->Count() ? ShapeOfTextPar(doc, last) : nullptr;
        if (!s || !s->AnchorPar)
            break;
        last = s->AnchorPar->GetIndex();
    }
    int32_t first = -1, end = -1;
    // The hidden range starts right after its heading, so first - 1 is the heading. A range
    // starting at 0 has no paragraph before it and leaves the result unchanged.
    if (CollapsedHeadingServices.FindRange(doc, last, first, end) && first > 0)
        return first - 1;
    return last;
}


// Where the body flow of a new column starts: after the last line, or at a
// table that still has rows to place.
TDocPos BodyStart(TDoc& doc, TLine* last)
{
    // With no line placed yet the flow starts at paragraph 0, offset 0.
    TDocPos pos{};
    if (!last)
        return pos;
    const int32_t idx = last->Paragraph->GetIndex();
    if (ParInTable(doc, idx)) {
        TDocRange t;
        GetTableRange(doc, idx, t);
        // The last line cannot tell how far a table has come, so the end of each of its paragraphs
        // is checked, from the back, stopping at the first one not placed. For a table over
        // paragraphs 10 to 17 with 15 unplaced the answer is 10; with all placed it is 18.
        bool all = true;
        for (int32_t p = t.End.Par; p >= t.Start.Par && all; --p)
            all = IsParagraphEndPlaced(doc, p);
        if (!all) {
            pos.Par = t.Start.Par;
            return pos;
        }
        pos.Par = t.End.Par + 1;
        return pos;
    }
    if (EndsParagraph(*last)) {
        // Paragraphs hidden under a collapsed heading get no lines, so the start skips them: after
        // paragraph 5 with 6 to 9 hidden, the flow goes on at 10. Starting at 6 would place hidden
        // text.
        const int32_t hidden = LastHiddenAfter(doc, idx);
        pos.Par = (hidden >= 0 ? hidden : idx) + 1;
        return pos;
    }
    // The paragraph runs on, so the next column starts at the first character after the line:
    // First 60 with Count 20 continues at offset 80.
    pos.Par = idx;
    pos.Offset = last->First + last->Count;
    return pos;
}

TSection* SectionAt(TDoc& doc, int32_t par)
{
    // The clamp is needed because BodyStart can return the paragraph after the last one of the
    // main story; such a position belongs to the final section.
    return SectionOfParagraph(doc, std::clamp(par, 0, MainLast(doc)));
}

// ---- headers and footers ----

// Shapes positioned for a box go page-relative and lose their box.
void ShapesToPage(TPage* page, TList* shapes)
{
    for (int i = 0; i < shapes->Count(); ++i) {
        const auto s = int32_t(shapes->Int(i));
        TBox* b = ShapePlacementBox(s);
        // A shape without a placement box is page-relative already. Because the box is cleared
        // after the move, passing over the same list again does not shift a shape twice.
        if (!b)
            continue;
        // The box's own origin, measured from the page, is added to the rectangle. A shape at left
        // 100 in a box whose origin is at 1440 ends at left 1540. The box must have its final
        // place by now, since the link is dropped afterwards.
        const TIntPoint o = b->LocalToAncestorTwips({0, 0}, page);
        TIntRect r;
        if (ShapeRect(s, r)) {
            r = {r.Left + o.X, r.Top + o.Y, r.Right + o.X, r.Bottom + o.Y};
            SetShapeRect(s, r);
        }
        SetShapePlacementBox(s, nullptr);
    }
}

// Flows a header or footer story into its area. With anchored shapes the
// page's own shapes are put aside meanwhile and the shapes the story placed
// come back in a pooled list (nullptr without shapes); the caller hands
// them to FinishHeaderShapes once the area is stacked.
TList* FlowHeaderStory(TBox* area, TField* marker, TList*& aside)
{
    TDoc& doc = *area->Doc;
    TPage* page = area->Page;
    aside = nullptr;
    // A story read in after the last index rebuild has no positions yet.
    RebuildFieldIndex(doc);
    TDocRange r = marker->Range;
    // A marker whose range does not lie within the document's paragraphs is not flowed. This
    // leaves before the flag is pushed, so push and pop stay paired, and with aside still null
    // FinishHeaderShapes does nothing.
    if (r.Start.Par < 0 || r.End.Par >= doc.ParCount())
        return nullptr;
    // A range that ends at offset 0 of a paragraph takes nothing from it. It is pulled back to the
    // end of the paragraph before, so {20, 0} to {22, 0} becomes {20, 0} to the end of 21.
    if (r.End.Offset == 0 && r.End.Par > r.Start.Par) {
        --r.End.Par;
        r.End.Offset = doc.GetParLength(r.End.Par);
    }
    doc.PushFlagOn(dfPageFields);
    // Field results depend on the page, and one story serves many pages, so they are brought up to
    // date for this page's index before the text is broken into lines.
    LineServices.UpdatePageFields(doc, marker, page->PageIndex, r);
    TList* placed = nullptr;
    if (doc.Shapes && doc.Shapes->Count()) {
        aside = page->Shapes->PooledCopy();
        page->Shapes->Clear();
        page->PushSnapshot();
        // A pass that places a new shape was broken into lines without it. The boxes are rolled
        // back and the story is flowed again around the shape, until a pass places none or the
        // limit is reached.
        for (int round = 0, limit = ShapePassLimit(doc); round < limit; ++round) {
            TDocRange rr = r;
            if (!(FlowStory(area, rr) & frNewShape))
                break;
            // The flag covers just the restore: the boxes go back to the snapshot while the shape
            // list, with the shape just placed, stays. Without it each round would lose the shape
            // and find it again.
            page->Flags |= bfKeepShapes;
            page->RestoreSnapshot();
            page->Flags &= ~bfKeepShapes;
        }
        page->PopSnapshot();
        placed = page->Shapes->PooledCopy();
    } else {
        TDocRange rr = r;
        FlowStory(area, rr);
    }
    doc.PopFlag();
    return placed;
}

// The story's shapes go page-relative; the page's list becomes the shapes
// put aside followed by those the story placed that it does not hold yet
// (a story laid out again for a page places its shapes again).
void FinishHeaderShapes(TPage* page, TList* aside, TList* placed)
{
    // No list came back, so the page's own shapes were not put aside and its list must not be
    // replaced.
    if (!placed)
        return;
    ShapesToPage(page, placed);
    page->Shapes->Assign(aside);
    for (int i = 0; i < placed->Count(); ++i)
        if (!page->Shapes->Contains(placed->Int(i)))
            page->Shapes->Add(placed->Int(i));
    // Both lists are pooled copies made by FlowHeaderStory, and this is where they are given back.
    // Neither may be used by the caller afterwards.
    aside->Release();
    placed->Release();
}

// The page's shapes after its headers and footers: in stacking order, their
// rectangles copied for painting each page's own header shapes.
void RecordHeaderShapeRects(TPage* page)
{
    if (!page->Shapes->Count())
        return;
    ShapesToPage(page, page->Shapes);
    std::vector<intptr_t> order;
    for (int i = 0; i < page->Shapes->Count(); ++i)
        order.push_back(page->Shapes->Int(i));
    // A stable sort keeps shapes of equal stacking order in the order they were added. Sorting
    // comes before the rectangles are copied, because entry i of ShapeRects belongs to shape i of
    // the list.
    std::stable_sort(order.begin(), order.end(), [](intptr_t a, intptr_t b) {
        return ShapeZOrder(int32_t(a)) < ShapeZOrder(int32_t(b));
    });
    for (size_t i = 0; i < order.size(); ++i)
        page->Shapes->Put(int(i), order[i]);
    if (!page->ShapeRects)
        page->ShapeRects = new TMemory;
    // Emptied first so that a second recording does not append to the old one. A shape that gives
    // no rectangle still adds an empty one, which keeps the two lists in step.
    page->ShapeRects->SetLength(0);
    for (int i = 0; i < page->Shapes->Count(); ++i) {
        TIntRect r{};
        ShapeRect(int32_t(page->Shapes->Int(i)), r);
        page->ShapeRects->AddData(&r, sizeof r);
    }
}

// Chooses the page's header and footer stories, flows each into an area of its own and records the
// areas on the page. The stories follow the section where the page's body will start, while sizes
// and margins come from page->Section, so that section and the page's bounds must be set first.
// FillBand then starts the body below the header box.
void LayOutHeadersFooters(TPage* page, TLine* last)
{
    TDoc& doc = *page->Doc;
    const TDocPos next = BodyStart(doc, last);
    TSection* s = SectionAt(doc, next.Par);
    const TPageSetup& ps = page->Section->PageSetup;
    int kinds[2] = {hfHeader, hfFooter};
    // First-page kinds apply while the section's first paragraph is still unplaced, that is when
    // this page is about to show the start of the section.
    if (s->PageSetup.DifferentFirstPage && !IsParagraphPlaced(doc, std::clamp(s->FirstPar, 0, MainLast(doc)))) {
        kinds[0] = hfFirstHeader;
        kinds[1] = hfFirstFooter;
    } else if (s->PageSetup.OddEvenPages && (page->PageIndex % 2) == 1) {
        // PageIndex counts from 0, so an odd index is an even page number: index 1 is page 2.
        kinds[0] = hfEvenHeader;
        kinds[1] = hfEvenFooter;
    }
    const int32_t H = page->Height();
    for (int k = 0; k < 2; ++k) {
        TField* marker = nullptr;
        // A section without a story of this kind takes over the one of the section before it. The
        // walk goes back until a marker is found or the document's first section has been asked.
        for (TSection* t = s; t;) {
            marker = t->HeaderFooter(kinds[k]);
            if (marker || t->FirstPar <= 0)
                break;
            t = SectionOfParagraph(doc, t->FirstPar - 1);
            if (t == s)
                break;
        }
        if (!marker)
            continue;
        const bool footer = k == 1;
        TBox* area = AddChildBox(page, bfStoryArea | (footer ? uint32_t(bfFooter) : 0u), arHeaders);
        area->Bounds.Right = page->Width();
        // On even page numbers with mirrored margins, left and right change places, so the header
        // lines up with the text below it.
        const bool swap = ps.MirrorMargins && (page->PageIndex % 2) == 1;
        area->Margins.Left = swap ? ps.RightMargin : ps.LeftMargin;
        area->Margins.Right = swap ? ps.LeftMargin : ps.RightMargin;
        // Either area may take at most a third of the height between the two distances. A page
        // 15840 high with distances of 720 gives (15840 - 1440) / 3 = 4800.
        area->MaxHeight = std::max(0, (H - ps.HeaderDistance - ps.FooterDistance) / 3);
        const int32_t top = footer ? H - ps.BottomMargin : ps.HeaderDistance;
        area->Bounds.Top = area->Bounds.Bottom = top;
        TList* aside = nullptr;
        TList* placed = FlowHeaderStory(area, marker, aside);
        if (!footer) {
            // A short header still reaches down to the top margin, so the body starts there; a
            // tall one ends lower and pushes the body down.
            area->Bounds.Bottom = std::max(area->Bounds.Bottom, ps.TopMargin);
            area->StackTop();
            page->HeaderField = marker;
            page->HeaderBox = area;
            // The header box now covers the space from the header distance to the body, so the
            // page margin shrinks to that distance. Keeping the full top margin would count this
            // space twice when CloseBand adds up the heights.
            page->Margins.Top = ps.HeaderDistance;
        } else {
            area->Bounds.Bottom = std::max(area->Bounds.Bottom, H - ps.FooterDistance);
            area->StackBottom(true);
            // The area was started at the bottom margin and grew downwards. If it passed the
            // footer distance it is moved up as a whole: with a limit of 15120 and a bottom at
            // 15400, both edges go up by 280.
            const int32_t excess = area->Bounds.Bottom - (H - ps.FooterDistance);
            if (excess > 0) {
                area->Bounds.Top -= excess;
                area->Bounds.Bottom -= excess;
                for (int i = 0; i < page->Shapes->Count(); ++i) {
                    TIntRect r;
                    const auto sh = int32_t(page->Shapes->Int(i));
                    // Shapes placed for a cell move with its line box.
                    if (ShapePlacementBox(sh))
                        continue;
                    if (ShapeRect(sh, r)) {
                        r.Top -= excess;
                        r.Bottom -= excess;
                        SetShapeRect(sh, r);
                    }
                }
            }
            page->FooterField = marker;
            page->FooterBox = area;
            page->Margins.Bottom = ps.FooterDistance;
        }
        area->MaxHeight = area->Height();
        // This has to come after the area is stacked and moved, and before its child boxes are
        // released: a shape may still be placed relative to one of those boxes, whose position is
        // needed to make it page-relative.
        FinishHeaderShapes(page, aside, placed);
        // Header and footer content is laid out again whenever it is painted.
        ReleaseChildBoxes(area);
    }
    RecordHeaderShapeRects(page);
}

// ---- bands ----

struct TPaginateRun {
    TDoc* Doc;
    TDocPos Stop{};          // the end of the flow of this page
};

// Sets a column's edges within the band and its inner margins. Neighbouring columns meet in the
// middle of the space between them, each taking half as a margin. With margins of 1440, widths of
// 4320 and a space of 720, column 0 runs from 0 to 6120 and column 1 from 6120 to 12240.
void ColumnGeometry(TPage* page, TSection* s, TBox* band, TBox* column, int index, int count)
{
    TDoc& doc = *page->Doc;
    const TPageSetup& ps = s->PageSetup;
    const bool swap = ps.MirrorMargins && (page->PageIndex % 2) == 1;
    const int32_t lm = swap ? ps.RightMargin : ps.LeftMargin, rm = swap ? ps.LeftMargin : ps.RightMargin;
    if (IsDraftView(doc)) {
        int32_t m, t, w;
        GetDraftWidths(doc, m, t, w);
        column->Bounds.Left = 0;
        column->Bounds.Right = band->Width();
        column->Margins.Left = column->Margins.Right = m;
        return;
    }
    if (count < 2) {
        column->Bounds.Left = 0;
        column->Bounds.Right = band->Width();
        column->Margins.Left = lm;
        column->Margins.Right = rm;
        return;
    }
    TColumnRec rec{}, prev{};
    s->GetColumnGeometry(index, rec);
    int32_t left;
    if (index == 0) {
        left = 0;
        column->Margins.Left = lm;
        column->Bounds.Left = 0;
        column->Bounds.Right = lm + rec.Width + rec.SpaceAfter / 2;
    } else {
        s->GetColumnGeometry(index - 1, prev);
        // FillBand adds the new column to the band before asking for its geometry, so the column
        // to its left is the second from the end.
        TBox* before = band->Child(band->Count() - 2);
        left = before->Bounds.Right;
        column->Margins.Left = prev.SpaceAfter / 2;
        column->Bounds.Left = left;
        column->Bounds.Right = left + prev.SpaceAfter / 2 + rec.Width + (index == count - 1 ? rm : rec.SpaceAfter / 2);
    }
    column->Margins.Right = index == count - 1 ? rm : rec.SpaceAfter / 2;
}

// Collects the endnote texts of a section's referencing lines into the page's pending endnotes.
void CollectSectionEndnotes(TPage* page, TSection* s)
{
    TDoc& doc = *page->Doc;
    // A section that suppresses its endnotes leaves them for a later section. The document's last
    // section has none after it and collects regardless.
    if (s->PageSetup.SuppressEndnotes && s != doc.Sections.At(doc.Sections->Count() - 1))
        return;
    int32_t from = s->FirstPar;
    // Goes back over the run of sections directly before this one that held their endnotes back.
    // If A and B suppress theirs and C does not, collecting for C starts at the first paragraph of
    // A.
    for (TSection* t = s; t->FirstPar > 0;) {
        TSection* before = SectionOfParagraph(doc, t->FirstPar - 1);
        if (before == t || !before->PageSetup.SuppressEndnotes)
            break;
        from = before->FirstPar;
        t = before;
    }
    for (int32_t p = std::max(0, from); p <= s->LastPar && p < doc.ParCount(); ++p) {
        // Text under a collapsed heading keeps the lines of an earlier layout.
        int32_t hiddenFirst = -1, hiddenLast = -1;
        FindCollapsedRange(doc, p, hiddenFirst, hiddenLast);
        if (hiddenFirst >= 0) {
            // The loop's own increment then moves to the first paragraph after the hidden range.
            p = hiddenLast;
            continue;
        }
        TPar& par = *doc.Par(p);
        if (!par.Lines || !par.HasNoteReference())
            continue;
        for (int i = 0; i < par.Lines->Count(); ++i)
            AddLineNotes(page, par.Lines->Obj<TLine>(i), 2);
    }
}

// Fills one section band: 0 the section ended and the next continues here,
// 1 the page is done, 2 a new floating shape was placed.
int FillBand(TPaginateRun& run, TPage* page, int32_t maxHeight, bool& bandEmpty)
{
    TDoc& doc = *run.Doc;
    TDocView& view = ViewOf(doc);
    bool firstBand = true;
    // Has to be found out before the new band joins the page, or the band would count itself.
    for (int i = 0; i < page->Count(); ++i)
        if (page->Child(i)->Flags & bfBand)
            firstBand = false;
    TBox* band = AcquireBox(page, bkPlain);
    band->Flags = bfBand;
    // The band starts below the lowest of the header box and the bands already there. A page
    // without either starts it at the top margin.
    int32_t top = page->Margins.Top;
    for (int i = 0; i < page->Count(); ++i) {
        TBox* c = page->Child(i);
        if ((c->Flags & bfBand) || (c == page->HeaderBox))
            top = std::max(top, c->Bounds.Bottom);
    }
    band->Bounds = {0, top, page->Width(), top};
    // The height limit is how balancing works: FillBandBalanced passes smaller and smaller values
    // here and looks at the result.
    band->MaxHeight = maxHeight;
    // The footer stays the page's last child, so a body band goes in just before it.
    if (page->Count() && (page->LastChild()->Flags & bfFooter))
        page->Insert(page->Count() - 1, band);
    else
        page->Add(band);

    TSection* bandSection = nullptr;
    TSection* closedBefore = nullptr;
    bool pageBreakMet = false, sectionBreakMet = false, onlyNotes = false;
    int result = 1;
    bool endReached = false;
    int columns = 1;
    // The loop starts with one column because the real number depends on the band's section, which
    // is found out during the first pass.
    for (int col = 0; col < columns; ++col) {
        // Read again for each column, since the column before it may have moved the flow on.
        TLine* last = LastBodyLine(doc);
        TSection* r = ClosedSection(last);
        if (col == 0) {
            // The band belongs to the section of the next text to place. After a line that closed
            // a section this is the following paragraph, unless notes are still waiting: those go
            // out under the section they came from.
            int32_t j = last ? last->Paragraph->GetIndex() : 0;
            if (r && !HasNotes(page))
                ++j;
            bandSection = SectionAt(doc, j);
            closedBefore = r;
            TPage* lp = last && last->Box ? last->Box->Page : nullptr;
            // Numbering goes on from the page holding the last body line when that is another
            // page. Later bands of the same page just keep counting.
            if (lp && lp != page) {
                page->NextFootnoteNumber = lp->NextFootnoteNumber;
                page->NextEndnoteNumber = lp->NextEndnoteNumber;
            } else if (!last) {
                TSection* first = doc.Sections.At(0);
                page->NextFootnoteNumber = std::max(1, first->Footnotes.StartNumber);
                page->NextEndnoteNumber = std::max(1, first->Endnotes.StartNumber);
            }
            // Restart 1 begins the count anew after a closed section. Restart 2, for footnotes,
            // does so when the last line stands on another page. A start number below 1 is raised
            // to 1.
            if (PrintLayout(doc) && last) {
                if ((bandSection->Footnotes.Restart == 1 && r) ||
                    (bandSection->Footnotes.Restart == 2 && lp && lp != page))
                    page->NextFootnoteNumber = std::max(1, bandSection->Footnotes.StartNumber);
                if (bandSection->Endnotes.Restart == 1 && r)
                    page->NextEndnoteNumber = std::max(1, bandSection->Endnotes.StartNumber);
            }
            // Recorded after any restart, since TryKeepOldPages compares these with the numbers a
            // new run arrives at.
            if (firstBand) {
                page->StartFootnoteNumber = page->NextFootnoteNumber;
                page->StartEndnoteNumber = page->NextEndnoteNumber;
            }
            columns = (!IsDraftView(doc) && bandSection->Format.ColumnCount > 1)
                          ? std::min(bandSection->Format.ColumnCount, MaxColumns)
                          : 1;
        }
        TBox* column = AcquireBox(band, bkPlain);
        column->Flags = bfColumn;
        column->ColumnIndex = columns >= 2 && PrintLayout(doc) ? uint8_t(col) : 255;
        band->Add(column);
        ColumnGeometry(page, bandSection, band, column, col, columns);

        // Notes first.
        const bool atStoryEnd = last && last->Paragraph->GetIndex() >= ShownMainLast(doc) && EndsParagraph(*last);
        // Taken before the waiting notes are flowed. If they all fit, HasNotes turns false, and
        // this is the only sign left that the column was used for them.
        const bool notesBefore = HasNotes(page);
        // Endnotes follow in the same column once the footnote text is all placed.
        if (HasFootnotesPending(page))
            FlowPendingNotes(column, 1);
        // Endnotes wait until no footnote text is left. Outside Draft they also wait for a section
        // just closed or the end of the shown text.
        if (!HasFootnotesPending(page) && (IsDraftView(doc) || closedBefore || atStoryEnd))
            FlowPendingNotes(column, 2);
        if (PrintLayout(doc) && !HasNotes(page) && closedBefore) {
            const int32_t kind = closedBefore->Format.BreakKind;
            // Kind 2 may not start on an odd page number, nor kind 3 on an even one. With index 2,
            // which is page 3, a kind 2 section leaves this page without body text and starts on
            // the next.
            if ((kind == 2 && page->PageIndex % 2 == 0) || (kind == 3 && page->PageIndex % 2 == 1)) {
                result = 1;
                break;
            }
        }
        // An earlier column met a break while notes were still waiting. The columns after it serve
        // those notes alone, so no body text may follow here.
        if (pageBreakMet || sectionBreakMet)
            break;
        // Notes left over from a closed section take the column, even when
        // they all fit: the next section starts as its break says.
        if (closedBefore && (notesBefore || HasNotes(page))) {
            onlyNotes = true;
            break;
        }
        // The body.
        TDocRange range;
        range.Start = BodyStart(doc, last);
        range.End = run.Stop;
        if (range.Start.Par > range.End.Par ||
            (range.Start.Par == range.End.Par && range.Start.Offset >= range.End.Offset)) {
            endReached = true;
            break;
        }
        // Guards the column's body flow. If nothing could be placed, the boxes made for it are
        // undone; each way out of this part pops the snapshot once.
        page->PushSnapshot();
        TBox* body = column->GetStoryArea(arBody);
        const uint32_t f = FlowStory(body, range);
        if (f & frNewShape) {
            page->PopSnapshot();
            result = 2;
            break;
        }
        if (f & frNothing)
            page->RestoreSnapshot();
        page->PopSnapshot();
        bool endBand = false;
        // With notes still waiting the band is not ended at the break, so that the remaining
        // columns can take them. The check before the body then keeps further text out.
        if (f & frPageBreak) {
            pageBreakMet = true;
            if (!HasNotes(page))
                endBand = true;
        }
        if (f & frSectionBreak) {
            sectionBreakMet = true;
            if (PrintLayout(doc)) {
                TLine* l = LastBodyLine(doc);
                TSection* closed = ClosedSection(l);
                // Position 0 puts endnotes at the end of their section. They are gathered once the
                // section's last line is known to be placed, and flow into the same column right
                // after the text.
                if (closed && closed->Endnotes.Position == 0) {
                    CollectSectionEndnotes(page, closed);
                    FlowPendingNotes(column, 2);
                }
            }
            if (!HasNotes(page))
                endBand = true;
        }
        // Finishing the range is the end of the document only if the stop is the real end of the
        // main story. FillPage may have moved it up to a shape's anchor.
        if ((f & frFinished) && SameDocPos(run.Stop, TDocPos{MainLast(doc), doc.GetParLength(MainLast(doc))})) {
            endReached = true;
            if (IsDraftView(doc)) {
                // Draft views show the note stories as a whole after the text. Lists that exist
                // already are kept, because they may be what an earlier page could not place.
                if (!page->PendingFootnotes)
                    page->PendingFootnotes = ShownNoteRanges(doc, stFootnotes);
                if (!page->PendingEndnotes)
                    page->PendingEndnotes = ShownNoteRanges(doc, stEndnotes);
                FlowPendingNotes(column, 1);
                FlowPendingNotes(column, 2);
            } else {
                TSection* first = doc.Sections.At(0);
                // The document's first section decides here. At position 3 the complete endnote
                // story follows the text; otherwise just the notes owed by the last section,
                // together with those held back before it.
                if (first->Endnotes.Position == 3) {
                    const int32_t e1 = doc.StoryFirstParagraph(stEndnotes), e2 = doc.StoryLastParagraph(stEndnotes);
                    if (doc.StorySize[stEndnotes] > 0 && e2 >= e1 && !page->PendingEndnotes) {
                        TDocRange er;
                        SetDocRange(e1, 0, e2, doc.GetParLength(e2), er);
                        page->PendingEndnotes = NewCompoundFragmentFromRange(er);
                    }
                } else {
                    CollectSectionEndnotes(page, SectionAt(doc, MainLast(doc)));
                }
                FlowPendingNotes(column, 2);
            }
        }
        if (endBand || (f & frNothing) || ((f & frFinished) && !HasNotes(page)))
            break;
    }
    (void)endReached;
    // After a new shape the page is rolled back and filled again, so finishing this band would be
    // wasted.
    if (result != 2) {
        for (int i = 0; i < band->Count(); ++i) {
            TBox* column = band->Child(i);
            TBox* area = column->LastChild();
            // The amount reported in g is kept as ExtraBottom, which CloseBand subtracts when it
            // measures the line between columns. The clamp makes it fit int16_t.
            if (area && (area->Flags & bfStoryArea) && area->Count() && (area->LastChild()->Flags & bfLineBox)) {
                int32_t g = 0;
                GrowBox(area, area->LastChild(), 48, true, &g);
                column->ExtraBottom = int16_t(std::clamp(g, 0, 0x7FFF));
            }
        }
        // A band that only took the notes of the section closed before it
        // ends like that section.
        const bool notesOfClosed = onlyNotes && closedBefore == bandSection;
        if (!sectionBreakMet && !notesOfClosed) {
            result = 1;
        } else {
            TLine* l = LastBodyLine(doc);
            TSection* closed = ClosedSection(l);
            const bool continuous = closed && closed->Format.BreakKind == 0;
            const bool forcesPage = l && EndsWithColumnOrPageBreak(*l) && closed && closed->Format.BreakKind != 0;
            // The next section continues on this page only after a continuous break, with no notes
            // waiting and something in the band. In all other cases the page is done.
            result = (continuous && !forcesPage && !HasNotes(page) && !band->IsEmpty(0)) ? 0 : 1;
            if (closed)
                closed->FootnoteHold = uint8_t(
                    HoldsFootnoteOfSection(band, closed) || (notesOfClosed && !band->IsEmpty(AreaBit(arFootnotes))));
            // A footnote of this section sits at the page bottom: the next section starts a new page.
            if (result == 0 && closed && closed->Footnotes.Position == 1 && doc.StorySize[stFootnotes] > 0 &&
                !HasNotes(page) && closed->FootnoteHold)
                result = 1;
            // The closed section reaches the paragraph where the flow stops, so there is no
            // further section to continue with.
            if (result == 0 && closed && closed->LastPar >= run.Stop.Par)
                result = 1;
        }
        UpdateSectionRanges(doc);
    }
    bandEmpty = band->IsEmpty(0);
    (void)view;
    return result;
}

// Gives a filled band its final shape: it grows to the page's free space when it is the last one,
// its columns are brought to the same height, note areas are put in their order and everything is
// stacked. FillBandBalanced calls it after the final fill, since heights tried during balancing
// are thrown away.
void CloseBand(TPage* page, TBox* band, int result, bool docEnd)
{
    TDoc& doc = *page->Doc;
    if (result != 0 && PrintLayout(doc) && (!HidesWhiteSpace(doc) || docEnd)) {
        int32_t sum = 0;
        // The children include header and footer, whose boxes reach to the body. On a page 15840
        // high with margins of 720 each, a header and footer of 720 and a band of 9000 leave 15840
        // - 1440 - 10440 = 3960.
        for (int i = 0; i < page->Count(); ++i)
            sum += page->Child(i)->Height();
        const int32_t room = page->Height() - page->Margins.Top - page->Margins.Bottom - sum;
        if (room > 0)
            GrowBox(page, band, room, true);
    }
    // The limit is fixed at the final height while the columns are grown and stacked, and lifted
    // again below.
    band->MaxHeight = band->Height();
    for (int i = 0; i < band->Count(); ++i) {
        TBox* c = band->Child(i);
        if (c->Height() < band->Height())
            GrowBox(band, c, band->Height() - c->Height(), true);
    }
    for (int i = 0; i < band->Count(); ++i) {
        TBox* column = band->Child(i);
        bool fromBottom = false;
        if (PrintLayout(doc)) {
            TBox* foot = nullptr;
            TBox* end = nullptr;
            // Goes backwards because areas are taken out of the column on the way. They are added
            // again below in the order they should stand.
            for (int k = column->Count() - 1; k >= 0; --k) {
                TBox* c = column->Child(k);
                if ((c->Flags & bfStoryArea) && c->Area == arFootnotes && !foot)
                    foot = c, column->Delete(k);
                else if ((c->Flags & bfStoryArea) && c->Area == arEndnotes && !end)
                    end = c, column->Delete(k);
            }
            TSection* s = column->GetSection();
            if (!s)
                s = page->Section;
            // At position 1 the footnotes go last, after any endnotes, and are pushed to the
            // column's bottom. Otherwise the footnotes follow the text directly and the endnotes
            // come after them.
            const bool atBottom = s && s->Footnotes.Position == 1;
            if (foot && atBottom) {
                if (end)
                    column->Add(end);
                column->Add(foot);
                // The box above the footnotes takes up the free room, which moves them down. If
                // they are alone in the column there is nothing to grow, and the column is stacked
                // from the bottom instead.
                if (column->Count() > 1) {
                    TBox* before = column->Child(column->Count() - 2);
                    int32_t sum = 0;
                    for (int k = 0; k < column->Count(); ++k)
                        sum += column->Child(k)->Height();
                    const int32_t room = column->InnerHeight() - sum;
                    if (room > 0)
                        GrowBox(column, before, room, true);
                } else {
                    fromBottom = true;
                }
            } else {
                if (foot)
                    column->Add(foot);
                if (end)
                    column->Add(end);
            }
        }
        if (fromBottom)
            column->StackBottom(false);
        else
            column->StackTop();
        for (int k = 0; k < column->Count(); ++k)
            column->Child(k)->StackTop();
    }
    band->MaxHeight = 0x7FFFFFFF;
    TSection* s = band->GetSection();
    if (band->Count() >= 2 && s && s->Format.LineBetween) {
        // The line between columns is as long as the longest column's content, without the extra
        // room recorded in ExtraBottom. The clamp is for int16_t.
        int32_t h = 0;
        for (int i = 0; i < band->Count(); ++i) {
            TBox* c = band->Child(i);
            if (c->Count())
                h = std::max(h, c->LastChild()->Bounds.Bottom - c->ExtraBottom);
        }
        band->SeparatorHeight = int16_t(std::clamp(h, 0, 0x7FFF));
    }
}

// The page's shapes while a band's columns are balanced.
class TBalanceShapes {
public:
    // Made after the band was filled at full height, so the list and rectangles kept here are
    // those of a layout that worked. Without shapes in the document nothing is copied, and Restore
    // is a plain snapshot restore.
    explicit TBalanceShapes(TPage* page)
        : Page(page),
          Active(page->Doc->Shapes && page->Doc->Shapes->Count() > 0)
    {
        if (!Active)
            return;
        Kept = page->Shapes->PooledCopy();
        SaveRects();
    }
    ~TBalanceShapes()
    {
        if (Kept)
            Kept->Release();
        if (Search)
            Search->Release();
    }
    // Shapes anchored in the rest of the section whose place follows the
    // column, character, paragraph or line leave the page for the search.
    void DropMovable(const TDocPos& from, int32_t lastPar)
    {
        // Goes backwards because shapes are deleted on the way. Shapes anchored outside the rest
        // of the section stay, as the heights tried do not move their anchors.
        for (int i = Page->Shapes->Count() - 1; i >= 0; --i) {
            const auto s = int32_t(Page->Shapes->Int(i));
            TDocPos a;
            if (!ShapeAnchor(s, a) || a.Par > lastPar ||
                a.Par < from.Par || (a.Par == from.Par && a.Offset < from.Offset))
                continue;
            const int h = ShapeRelH(s);
            const int v = ShapeRelV(s);
            if (h == 2 || h == 3 || v == 2 || v == 3)
                Page->Shapes->Delete(i);
        }
        // Copied after the deletions: this is the list each new height starts from, while Kept
        // still holds the full one.
        Search = Page->Shapes->PooledCopy();
    }
    // Each height tried starts from the search's shapes; a try that placed a
    // new shape is repeated with it.
    void StartTry()
    {
        Fresh = true;
    }
    // The first restore of a try puts the search's list back; later ones keep the list with the
    // shapes that try has placed so far. Clearing Fresh makes the difference, so StartTry must
    // come before the first Restore of each height.
    void Restore()
    {
        if (!Active) {
            Page->RestoreSnapshot();
            return;
        }
        Page->Flags |= bfKeepShapes;
        Page->RestoreSnapshot();
        Page->Flags &= ~bfKeepShapes;
        if (Fresh && Search)
            Page->Shapes->Assign(Search);
        Fresh = false;
    }
    // Called again after each height that worked. Only the rectangles are replaced, not the list,
    // so entry i must go on matching shape i of Kept.
    void SaveRects()
    {
        if (!Active)
            return;
        Rects.clear();
        for (int i = 0; i < Kept->Count(); ++i) {
            TIntRect r{};
            ShapeRect(int32_t(Kept->Int(i)), r);
            Rects.push_back(r);
        }
    }
    // Ends the search: the page gets its full list again, with the rectangles of the last height
    // that worked, before the final fill.
    void PutBack()
    {
        if (!Active)
            return;
        Page->Shapes->Assign(Kept);
        for (int i = 0; i < Kept->Count() && size_t(i) < Rects.size(); ++i)
            SetShapeRect(int32_t(Kept->Int(i)), Rects[size_t(i)]);
    }

    TPage* Page;
    const bool Active;

private:
    TList* Kept = nullptr;
    // Kept and Search are pooled copies owned by this object and released by its destructor.
    // Search stays null until DropMovable has run.
    TList* Search = nullptr;
    std::vector<TIntRect> Rects;
    bool Fresh = false;
};

// The band driver: fills a band and balances its columns when its section
// ends on the page and the next section continues there.
int FillBandBalanced(TPaginateRun& run, TPage* page, bool& docEnd)
{
    TDoc& doc = *run.Doc;
    TDocView& view = ViewOf(doc);
    // Only balancing around shapes asks where the band's text starts: every
    // band of every page comes here.
    const TDocPos bodyStart =
        doc.Shapes && doc.Shapes->Count() > 0 ? BodyStart(doc, LastBodyLine(doc)) : TDocPos{};
    // Both the trials and the removal of an empty band go back to this state. Each way out pops it
    // once.
    page->PushSnapshot();
    bool empty = false;
    int result = FillBand(run, page, 0x7FFFFFFF, empty);
    TBox* band = nullptr;
    auto lastBand = [&]() -> TBox* {
        for (int i = page->Count() - 1; i >= 0; --i)
            if (page->Child(i)->Flags & bfBand)
                return page->Child(i);
        return nullptr;
    };
    band = lastBand();
    TSection* bandSection = band ? band->GetSection() : nullptr;
    // Balancing matters only if another section continues below on the same page. A last band uses
    // the full height anyway.
    if (result == 0 && bandSection && bandSection->Format.ColumnCount > 1 && PrintLayout(doc)) {
        int32_t lo = 1, hi = band->Height();
        // With shapes on the page their places are kept from the last good
        // try, and shapes that move with the section's text are placed anew.
        TBalanceShapes shapes(page);
        if (shapes.Active)
            shapes.DropMovable(bodyStart, bandSection->LastPar);
        view.Balancing = 1;
        int rounds = 0;
        while (lo < hi && rounds < MaxBalanceRounds) {
            // Halves the span between heights that failed and the smallest that worked. From 8000
            // the first try is 4000; if that holds the section, the next is 2000; if that fails,
            // lo becomes 2001.
            const int32_t mid = (lo + hi) / 2;
            if (mid <= 0 || mid == hi)
                break;
            ++rounds;
            shapes.StartTry();
            int r = 2;
            // A try that placed a new shape is repeated around it. If the limit runs out with r
            // still 2, the height counts as too small.
            for (int again = 0, limit = ShapePassLimit(doc); r == 2 && again < limit; ++again) {
                shapes.Restore();
                bool e = false;
                r = FillBand(run, page, mid, e);
            }
            if (r == 0) {
                // Result 0 means the whole section fits at this height and the next one can still
                // follow, so anything larger need not be tried.
                hi = mid;
                shapes.SaveRects();
            } else {
                lo = mid + 1;
            }
        }
        view.Balancing = 0;
        shapes.PutBack();
        page->RestoreSnapshot();
        // The band of the last trial may have failed, so it is rolled back and the fill repeated
        // at the smallest height that worked. The rollback removed the old band, which is why it
        // is looked up again.
        result = FillBand(run, page, hi, empty);
        band = lastBand();
    }
    // Popped without restoring. FillPage rolls back to its own snapshot, keeping the new shape.
    if (result == 2) {
        page->PopSnapshot();
        return 2;
    }
    if (empty && band && band->IsEmpty(0) && !HasNotes(page)) {
        // Keep an empty band only when it ends the document (the page of an empty document).
        TLine* l = LastBodyLine(doc);
        if (l)
            page->RestoreSnapshot();
    }
    band = lastBand();
    TLine* l = LastBodyLine(doc);
    docEnd = l && l->Paragraph->GetIndex() >= ShownMainLast(doc) && EndsParagraph(*l);
    if (band)
        CloseBand(page, band, result, docEnd);
    page->PopSnapshot();
    return result;
}

// Fills the page band by band until one ends the page or the document. With shapes it starts the
// whole page over after each new one, and afterwards checks that the last shape's anchor really
// stayed here; if not, the page is filled only up to that anchor.
void FillPage(TPaginateRun& run, TPage* page)
{
    TDoc& doc = *run.Doc;
    const bool shapes = doc.Shapes && doc.Shapes->Count();
    bool docEnd = false;
    if (!shapes) {
        for (int guard = 0; guard < 1000; ++guard) {
            const int r = FillBandBalanced(run, page, docEnd);
            if (r != 0 || docEnd)
                break;
        }
        return;
    }
    // Floating shapes anchored in text: lay the page out again around each
    // new shape, a bounded number of times.
    page->PlacedShapes = NewList();
    page->PushSnapshot();
    int32_t taken = 0;
    const int limit = ShapePassLimit(doc);
    for (int round = 0; round < limit; ++round) {
        int r = 0;
        for (int guard = 0; guard < 1000; ++guard) {
            r = FillBandBalanced(run, page, docEnd);
            if (r != 0 || docEnd)
                break;
        }
        if (r == 2 && round + 1 < limit) {
            TDocPos a;
            // The shape taken in the round before is noted as dealt with if its anchor paragraph
            // has no place yet.
            if (taken && ShapeAnchor(taken, a) && (a.Par || a.Offset) &&
                !IsParagraphPlaced(doc, a.Par))
                page->PlacedShapes->Add(intptr_t(taken));
            // New shapes are added at the end of the list, so the last entry is the one that made
            // the fill stop.
            taken = page->Shapes->Count() ? int32_t(page->Shapes->Int(page->Shapes->Count() - 1)) : 0;
            page->Flags |= bfKeepShapes;
            page->RestoreSnapshot();
            page->Flags &= ~bfKeepShapes;
            continue;
        }
        if (r == 2) {
            // Out of rounds: the shapes stay where they are and the rest is placed as it stands.
            page->Flags |= bfKeepShapes;
            page->RestoreSnapshot();
            page->Flags &= ~bfKeepShapes;
            for (int guard = 0; guard < 1000; ++guard) {
                r = FillBandBalanced(run, page, docEnd);
                if (r == 1 || docEnd || r == 2)
                    break;
            }
            break;
        }
        TDocPos a;
        if (!taken || !ShapeAnchor(taken, a))
            break;
        TPar& ap = *doc.Par(a.Par);
        bool anchorHere = false;
        if (ap.Lines)
            for (int i = 0; i < ap.Lines->Count(); ++i) {
                TLine* l = ap.Lines->Obj<TLine>(i);
                // The anchor must lie on a line whose box is on this page. The count is raised to
                // at least 1 so that an empty line at offset 0 still holds an anchor at offset 0.
                if (l->Box && l->Box->Page == page && a.Offset >= l->First && a.Offset < l->First + std::max(1, l->Count))
                    anchorHere = true;
            }
        if (anchorHere)
            break;
        // The anchor went to a later page: fill this page only up to it.
        if (a.Offset > 0 && a.Offset < ap.Length) {
            run.Stop = a;
        } else if (a.Par > 0) {
            run.Stop.Par = a.Par - 1;
            run.Stop.Offset = doc.GetParLength(a.Par - 1);
        }
        page->PlacedShapes->Add(intptr_t(taken));
        page->Flags |= bfKeepShapes;
        page->RestoreSnapshot();
        page->Flags &= ~bfKeepShapes;
        // Shapes whose anchor paragraph is not placed leave this page. Header and footer shapes
        // stay, since they do not depend on the body text.
        for (int i = page->Shapes->Count() - 1; i >= 0; --i) {
            const auto s = int32_t(page->Shapes->Int(i));
            TDocPos sa;
            if (ShapeInHeaderFooter(s))
                continue;
            if (ShapeAnchor(s, sa) && !IsParagraphPlaced(doc, sa.Par))
                page->Shapes->Delete(i);
        }
        // With no shape taken, the next pass ends the loop unless it places another one.
        taken = 0;
    }
    page->PopSnapshot();
    if (!ShapeLayoutServices.KeepShapePositions)
        for (int i = 0; i < page->Shapes->Count(); ++i)
            ForgetShapeSavedRect(int32_t(page->Shapes->Int(i)));
    delete page->PlacedShapes;
    page->PlacedShapes = nullptr;
}

// Text boxes on the page: each one's text is laid out in a box of the
// shape's rectangle within its inner margins, a child of the page outside
// the story areas, which the shape paints over its fill.
void LayOutShapeTexts(TPage* page)
{
    // Text boxes from an earlier call are removed first, so laying the page out again does not
    // leave two for one shape. The loop goes backwards because it removes children.
    for (int i = page->Count() - 1; i >= 0; --i)
        if (page->Child(i)->Area == arShapeText)
            RemoveAndReleaseBox(page->Child(i));
    if (!page->Shapes)
        return;
    TDoc& doc = *page->Doc;
    for (int i = 0; i < page->Shapes->Count(); ++i) {
        TShape* s = ShapeOfHandle(int32_t(page->Shapes->Int(i)));
        int32_t first = 0, last = 0;
        if (!s || (s->Flags & shRemoved) || !s->IsFloating() || !GetShapeTextRange(*s, first, last))
            continue;
        TBox* box = AddChildBox(page, 0, arShapeText);
        const RECT r = s->Rect;
        box->Bounds = {r.left, r.top, std::max(r.right, r.left + MinShapeSide), std::max(r.bottom, r.top)};
        static const int32_t InsetProps[4] = {129, 130, 131, 132};
        static const int32_t DefaultInsets[4] = {144, 72, 144, 72};
        int32_t inset[4];
        // Insets are stored in EMU and used in twips. At 635 EMU to a twip, 91440 becomes 144,
        // which is also the default left inset of a tenth of an inch.
        for (int k = 0; k < 4; ++k)
            inset[k] = s->Props->HasValue(InsetProps[k])
                           ? std::clamp(s->Props->GetValue(InsetProps[k]) / EmuPerTwip, 0, 31680)
                           : DefaultInsets[k];
        box->Margins = {inset[0], inset[1], inset[2], inset[3]};
        // When the side insets leave less than the minimum width, they are dropped so that the
        // text has a column to flow in.
        if (box->InnerWidth() < MinShapeSide)
            box->Margins.Left = box->Margins.Right = 0;
        // Room for all of the text while it flows: it only grows its own box.
        const int32_t height = box->Height();
        box->SetHeight(0x3FFFFFFF);
        TDocRange range{{first, 0}, {last, doc.GetParLength(last)}};
        FlowStory(box, range);
        // Starts from the two vertical margins, which is the height of a box without text. The box
        // then takes the larger of its old height and the text's, so it can grow but not shrink
        // below its shape.
        int32_t used = box->Margins.Top + box->Margins.Bottom;
        for (int k = 0; k < box->Count(); ++k)
            used = std::max(used, box->Child(k)->Bounds.Bottom + box->Margins.Bottom);
        box->SetHeight(std::max(height, used));
    }
}

// ---- keeping the rest of an earlier layout ----

bool PageLinesIntact(TPage* page)
{
    return !(page->Flags & bfLinesDropped);
}

// Tells whether a page looks different on an odd or even number in any section. If so, a kept page
// may only move by an even number of pages.
bool ParityMatters(TDoc& doc)
{
    for (int i = 0; i < doc.Sections->Count(); ++i) {
        const TSection* s = doc.Sections.At(i);
        if (s->PageSetup.OddEvenPages || s->PageSetup.MirrorMargins || s->Format.BreakKind == 2 ||
            s->Format.BreakKind == 3)
            return true;
    }
    return false;
}

// Owns the pages taken out of the document for a run. An entry turns null when its page is given
// back or released, and the destructor releases what is left.
struct TOldPages {
    std::vector<TPage*> Pages;
    size_t Cursor = 0;
    int32_t FirstIndex = 0;

    ~TOldPages()
    {
        for (TPage* p : Pages)
            if (p)
                ReleaseBox(p);
    }
};

// The first numbered body line of a page, in page order.
TLine* FirstNumberedLine(TPage* page)
{
    TList* lines = page->CollectLines(AreaBit(arBody));
    TLine* found = nullptr;
    for (int i = 0; i < lines->Count() && !found; ++i)
        if (lines->Obj<TLine>(i)->LineNumber > 0)
            found = lines->Obj<TLine>(i);
    lines->Release();
    return found;
}

// The last numbered line placed before a line, walking back over the new layout.
TLine* NumberedLineBefore(TDoc& doc, TLine* last)
{
    TPar* p = last->Paragraph;
    const int32_t idx = p->GetIndex();
    // The paragraph of the last line is searched first, from that line backwards, since it may
    // hold numbered lines already. For table paragraphs, or when none is found, the search moves
    // to earlier text.
    if (p->Lines && !ParInTable(doc, idx))
        for (int j = std::min(last->LineIndex, p->Lines->Count() - 1); j >= 0; --j) {
            TLine* l = p->Lines->Obj<TLine>(j);
            if (l && l->Box && l->LineNumber > 0)
                return l;
        }
    return LastNumberedLineBefore(doc, idx, 0, nullptr);
}

// Numbering that runs on over pages: a kept page must go on from the
// numbers the new layout gave the lines before it.
bool LineNumbersRunOn(TDoc& doc, TPage* page, TLine* last)
{
    const TPageSetup& ps = page->Section->PageSetup;
    // With numbering off or restart kind 0, the page's numbers do not depend on the lines before
    // it.
    if (ps.LineNumberCountBy <= 0 || ps.LineNumberRestart == 0)
        return true;
    TLine* first = FirstNumberedLine(page);
    if (!first)
        return false;
    TLine* before = NumberedLineBefore(doc, last);
    // As the flow numbers lines: a section restart counts from the line's own
    // section, a continuous one included, not from the page's.
    const bool restarts = !before || (ps.LineNumberRestart == 1 &&
                                      before->Paragraph->GetIndex() <
                                          SectionOfParagraph(doc, first->Paragraph->GetIndex())->FirstPar);
    // After a line numbered 41 the page must begin with 42. After a restart it must begin with the
    // start number, where 0 counts as 1.
    return first->LineNumber == (restarts ? std::max(ps.LineNumberStart, 1) : before->LineNumber + 1);
}

// When the flow has reached a page start of the earlier layout with the same
// state, that page and the intact ones after it are kept.
bool TryKeepOldPages(TDoc& doc, TOldPages& old, TLine* last)
{
    if (old.Cursor >= old.Pages.size() || !last)
        return false;
    TPage* lastPage = LastPage(doc);
    // Waiting notes need room on the next page, and an old page was not laid out with them.
    if (!lastPage || HasNotes(lastPage))
        return false;
    TPar* lp = last->Paragraph;
    // The position where the next page has to start. A finished paragraph moves it to offset 0 of
    // the next one.
    int32_t nextPar = lp->GetIndex(), nextOff = last->First + last->Count;
    if (nextOff >= lp->Length)
        ++nextPar, nextOff = 0;
    if (nextPar > MainLast(doc) || ParInTable(doc, nextPar))
        return false;
    TLine* first = nullptr;
    TPage* page = nullptr;
    while (old.Cursor < old.Pages.size()) {
        page = old.Pages[old.Cursor];
        first = page->GetFirstLine(AreaBit(arBody));
        // Passes over a page without a body line, and one whose first line has lost its box or
        // stands on another page by now. Pages starting before the wanted position are passed over
        // too, and the cursor does not come back to them.
        if (!first || first->Box == nullptr || first->Box->Page != page) {
            ++old.Cursor;
            continue;
        }
        const int32_t fi = first->Paragraph->GetIndex();
        if (fi < 0) {
            ++old.Cursor;
            continue;
        }
        if (fi < nextPar || (fi == nextPar && first->First < nextOff)) {
            ++old.Cursor;
            continue;
        }
        // The old page starts further on than the flow has reached. The cursor stays, so the page
        // can still match after more pages are made.
        if (fi > nextPar || first->First > nextOff)
            return false;
        break;
    }
    if (old.Cursor >= old.Pages.size())
        return false;
    // A page starting inside a paragraph fits only if the line before its first one is the very
    // line the new layout placed last. Matching offsets alone would not show that the lines still
    // belong together.
    if (first->LineIndex > 0 && (!lp->Lines || first->LineIndex >= lp->Lines->Count() + 1 ||
                                 lp->Lines->Obj<TLine>(first->LineIndex - 1) != last))
        return false;
    if (page->StartedWithNotes || page->StartFootnoteNumber != lastPage->NextFootnoteNumber ||
        page->StartEndnoteNumber != lastPage->NextEndnoteNumber)
        return false;
    const int32_t newIndex = doc.Pages->Count();
    // Moving from index 5 to 7 keeps left and right pages as they were; moving from 5 to 6 would
    // swap margins, headers or page-side breaks.
    if (ParityMatters(doc) && (newIndex - page->PageIndex) % 2 != 0)
        return false;
    TSection* expected = PageSetupSectionOf(doc, nextPar);
    if (page->Section != expected || !LineNumbersRunOn(doc, page, last))
        return false;
    size_t end = old.Cursor;
    // Only the first page is compared with the flow's state. The ones after it were laid out
    // following it and come along up to the first page whose lines were dropped.
    while (end < old.Pages.size() && PageLinesIntact(old.Pages[end]))
        ++end;
    if (end == old.Cursor)
        return false;
    for (size_t k = old.Cursor; k < end; ++k) {
        TPage* p = old.Pages[k];
        // The kept page is renumbered to its new place and handed back to the document. The
        // cleared entry keeps it from being released with the rest.
        p->PageIndex = doc.Pages->Count();
        doc.Pages->Add(p);
        old.Pages[k] = nullptr;
    }
    ViewOf(doc).ReusedPages += int32_t(end - old.Cursor);
    old.Cursor = end;
    return true;
}

bool DocumentEndPlaced(TDoc& doc)
{
    return IsParagraphEndPlaced(doc, ShownMainLast(doc));
}

}

// ---- the run ----

void Paginate(TDoc& doc, int32_t fromPage, int32_t toPage)
{
    // Makes pages from fromPage on until the text and its notes are placed or page toPage exists.
    // Each turn looks at the last body line to see where the flow stands, tries to take back pages
    // of the earlier layout, and otherwise sets up a new page, its headers and its body. Sections'
    // page ranges are updated at the end, once the page list is final.
    TDocView& view = ViewOf(doc);
    if (doc.ParCount() == 0)
        return;
    doc.EnterCriticalEdit();
    UpdateSectionRanges(doc);

    // The edited header or footer story is set aside for the run.
    TField* edited = nullptr;
    std::unique_ptr<TParLayoutState[]> saved;
    size_t savedCount = 0;
    int32_t editedFirst = 0;
    if (view.EditedHeaderFooter && !doc.Flag(dfNoZoomRepaint)) {
        edited = view.EditedHeaderFooter;
        editedFirst = edited->Range.Start.Par;
        const int32_t editedLast = std::min(edited->Range.End.Par, doc.ParCount() - 1);
        savedCount = size_t(std::max(0, editedLast - editedFirst + 1));
        saved.reset(new TParLayoutState[savedCount]);
        // Flowing the story for other pages would overwrite the line layout the editor is showing,
        // so each paragraph's state is saved here and put back after the run.
        for (int32_t p = editedFirst; p <= editedLast; ++p)
            SaveLayoutState(*doc.Par(p), saved[size_t(p - editedFirst)]);
        view.EditedHeaderFooter = nullptr;
    }

    const int32_t count = doc.Pages->Count();
    fromPage = std::clamp(fromPage, 0, count);
    TOldPages old;
    old.FirstIndex = fromPage;
    for (int32_t i = fromPage; i < count; ++i)
        old.Pages.push_back(doc.Pages.At(i));
    // The pages from fromPage on leave the document but are not released yet, since
    // TryKeepOldPages may return them.
    doc.Pages->SetCount(fromPage);
    view.PaginatedToEnd = 0;
    view.BackgroundLimitReached = 0;
    view.ReusedPages = 0;

    // A value no line can have. The last line is null in an unplaced document, so starting with
    // nullptr would count the very first page as a turn without progress.
    TLine* lastSeen = reinterpret_cast<TLine*>(-1);
    int idle = 0;
    for (;;) {
        TLine* last = LastBodyLine(doc);
        TPage* lastPage = LastPage(doc);
        if (DocumentEndPlaced(doc) && !HasNotes(lastPage) && lastPage) {
            view.PaginatedToEnd = 1;
            view.StalePageCount = 0;
            if (PrintLayout(doc))
                view.CompletePageCount = doc.Pages->Count();
            break;
        }
        // Stops once page toPage exists: for toPage 4, when there are five pages, indexes 0 to 4.
        if (toPage < doc.Pages->Count())
            break;
        if (!old.Pages.empty() && TryKeepOldPages(doc, old, last))
            continue;
        // A run that keeps making pages without moving on has nothing left it can place.
        if (last == lastSeen && !HasNotes(lastPage)) {
            // Three repeats on the same last line are allowed, as a page may stay without body
            // text for good reason. The fourth ends the run and marks it complete, so PaginateAll
            // does not start it again.
            if (++idle > 3) {
                view.PaginatedToEnd = 1;
                break;
            }
        } else {
            idle = 0;
        }
        lastSeen = last;

        TPage* page = AcquirePage(&doc);
        page->PageIndex = doc.Pages->Count();
        if (lastPage) {
            // The page gets copies of the notes still waiting, so placing them here does not
            // change what the page before records as left over.
            if (lastPage->PendingFootnotes)
                page->PendingFootnotes = CloneCompoundFragment(*lastPage->PendingFootnotes);
            if (lastPage->PendingEndnotes)
                page->PendingEndnotes = CloneCompoundFragment(*lastPage->PendingEndnotes);
            page->NextFootnoteNumber = lastPage->NextFootnoteNumber;
            page->NextEndnoteNumber = lastPage->NextEndnoteNumber;
        }
        page->StartedWithNotes = HasNotes(page);
        doc.Pages->Add(page);

        int32_t j = 0;
        if (last) {
            j = last->Paragraph->GetIndex();
            // Notes the page took over from the closed section keep it in that
            // section; the line's own page may still list notes placed since.
            if (ClosedSection(last) && EndsParagraph(*last) && !HasNotes(page))
                ++j;
        }
        page->Section = PageSetupSectionOf(doc, std::clamp(j, 0, MainLast(doc)));
        const TPageSetup& ps = page->Section->PageSetup;
        if (PrintLayout(doc)) {
            page->Bounds = {0, 0, ps.Width, ps.Height};
            // These margins hold when no headers are laid out. LayOutHeadersFooters replaces top
            // and bottom with the header and footer distances for each story it finds.
            page->Margins.Top = ps.TopMargin;
            page->Margins.Bottom = ps.BottomMargin;
            const bool swap = ps.MirrorMargins && (page->PageIndex % 2) == 1;
            page->Margins.Left = swap ? ps.RightMargin : ps.LeftMargin;
            page->Margins.Right = swap ? ps.LeftMargin : ps.RightMargin;
            if (!view.NoHeaders)
                LayOutHeadersFooters(page, last);
        } else {
            int32_t m, t, w;
            GetDraftWidths(doc, m, t, w);
            const bool anchored = doc.Shapes && doc.Shapes->Count();
            page->Bounds = {0, 0, 2 * m + t, anchored ? 31680 : 126720};
        }
        TPaginateRun run{&doc, {}};
        run.Stop.Par = MainLast(doc);
        run.Stop.Offset = doc.GetParLength(run.Stop.Par);
        // Set before the page is filled; FillBand overwrites both if the page's first band
        // restarts the numbering.
        page->StartFootnoteNumber = page->NextFootnoteNumber;
        page->StartEndnoteNumber = page->NextEndnoteNumber;
        FillPage(run, page);
        // Must come before the text boxes are laid out, because LayOutShapeTexts takes each
        // shape's rectangle as page-relative.
        ShapesToPage(page, page->Shapes);
        LayOutShapeTexts(page);
        bool bodyBand = false;
        for (int i = 0; i < page->Count(); ++i)
            if (page->Child(i)->Flags & bfBand)
                bodyBand = true;
        // A page left without a band loses its header and footer too. The pointers to them must be
        // cleared along with the boxes, or they would point at released ones.
        if (!bodyBand && page->Count() > 0) {
            ReleaseChildBoxes(page);
            page->HeaderBox = page->FooterBox = nullptr;
            page->HeaderField = page->FooterField = nullptr;
        }
        page->UpdatePixelGeometry();
    }
    // Whatever was not taken back is released here. Entries are cleared so that the destructor of
    // old does not release them a second time.
    for (TPage*& p : old.Pages)
        if (p) {
            ReleaseBox(p);
            p = nullptr;
        }

    if (edited) {
        // Entry k belongs to paragraph editedFirst + k, so the paragraphs' indexes must not change
        // during the run.
        for (size_t k = 0; k < savedCount; ++k)
            RestoreLayoutState(*doc.Par(editedFirst + int32_t(k)), saved[k]);
        view.EditedHeaderFooter = edited;
        const int32_t editedLast = editedFirst + int32_t(savedCount) - 1;
        RefreshFieldPositions(doc, editedFirst, editedLast);
        // Laying the story out for other pages moved its shapes there.
        if (TPage* ep = PageAt(doc, view.EditedPage); ep && doc.Shapes)
            for (int i = 0; i < doc.Shapes->Count(); ++i) {
                TShape* s = doc.Shapes.At(i);
                const int32_t a = s && s->AnchorPar ? s->AnchorPar->GetIndex() : -1;
                if (a >= editedFirst && a <= editedLast)
                    s->Page = ep;
            }
    }
    if (HasDocWindow(doc))
        DocEvents.ViewChanged.Raise(doc, vcCommands);
    ArrangePages(doc);
    if (view.PaginatedToEnd) {
        view.RecordedPageCount = doc.Pages->Count();
        view.PagesKept = fromPage < count;
    }
    SectionServices.UpdatePages(doc, nullptr);
    doc.LeaveCriticalEdit();
}

void PaginateAll(TDoc& doc)
{
    // Starts behind the pages that exist, so none of them is set aside and laid out again. A
    // layout that is already complete is left alone.
    if (!ViewOf(doc).PaginatedToEnd)
        Paginate(doc, doc.Pages->Count(), 0x7FFFFFFF);
}

void ClearPages(TDoc& doc)
{
    for (int i = doc.Pages->Count() - 1; i >= 0; --i)
        ReleaseBox(doc.Pages.At(i));
    doc.Pages->Clear();
    ViewOf(doc).PaginatedToEnd = 0;
}

void ResetLayout(TDoc& doc)
{
    UpdateSectionPixelSizes(doc);
    UpdateMaxPageExtents(doc);
    ClearPages(doc);
}

void UpdateMaxPageExtents(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    if (doc.Flag(dfSectionRangesStale)) {
        // Bringing the ranges up to date calls back here.
        UpdateSectionRanges(doc);
        return;
    }
    v.MaxPageWidth = v.MaxPageHeight = v.MaxTextWidth = 0;
    const int n = doc.Sections->Count();
    for (int i = 0; i < n; ++i) {
        TSection* s = doc.Sections.At(i);
        bool starts = true;
        if (s->FirstPar > 0) {
            TSection* before = SectionOfParagraph(doc, s->FirstPar - 1);
            // The break kind is stored with the section that ends. One following a continuous
            // break, kind 0, starts no page of its own, and its page size does not count.
            starts = before == s || before->Format.BreakKind != 0;
        }
        if (!starts)
            continue;
        const TPageSetup& p = s->PageSetup;
        v.MaxPageWidth = std::max(v.MaxPageWidth, p.Width);
        v.MaxPageHeight = std::max(v.MaxPageHeight, p.Height);
        // A page 12240 wide with margins of 1440 on both sides gives a text width of 9360.
        v.MaxTextWidth = std::max(v.MaxTextWidth, p.Width - p.LeftMargin - p.RightMargin);
    }
    SetMaxPagePixels(doc);
}

int32_t PageCount(TDoc& doc)
{
    return doc.Pages->Count();
}

TPage* PageAt(TDoc& doc, int32_t index)
{
    // An index outside the list gives nullptr, which Paginate relies on when the edited page no
    // longer exists.
    return index >= 0 && index < doc.Pages->Count() ? doc.Pages.At(index) : nullptr;
}

void RelayoutHeaderFooter(TPage* page, TField* field)
{
    // A field that is neither this page's header nor its footer finds no area, and nothing is
    // done.
    TBox* area = field == page->HeaderField ? page->HeaderBox : field == page->FooterField ? page->FooterBox : nullptr;
    if (!area)
        return;
    ReleaseChildBoxes(area);
    // The old height is the least the area gets back, so shorter text does not change its place
    // against the body. While the text flows, height and limit are opened up so that all of it can
    // be placed.
    const int32_t height = area->Height();
    area->SetHeight(0);
    area->MaxHeight = 0x7FFFFFFF;
    TList* aside = nullptr;
    TList* placed = FlowHeaderStory(area, field, aside);
    if (area->Height() < height)
        area->SetHeight(height);
    if (area->Flags & bfFooter)
        area->StackBottom(true);
    else
        area->StackTop();
    // As in the first layout, the shapes can be made page-relative only after the area is stacked.
    FinishHeaderShapes(page, aside, placed);
    area->UpdatePixelGeometry();
}

// ---- what the document model asks of the layout ----

void InstallPaginationServices()
{
    // Fills in the calls the document model makes into the layout, so the model need not depend on
    // it directly.
    SelectionServices.EditedHeaderFooter = ViewEditedHeaderFooter;
    SectionServices.UpdatePages = [](TDoc& doc, TSection* only) {
        // A single section owns all pages, so no page has to be looked at. Without pages the first
        // page is INT32_MAX and the last -1, and the count is still 1.
        if (doc.Sections->Count() == 1) {
            TSection* s = doc.Sections.At(0);
            s->FirstPage = doc.Pages->Count() ? 0 : INT32_MAX;
            s->LastPage = doc.Pages->Count() - 1;
            s->PageCount = std::max(1, doc.Pages->Count());
            return;
        }
        for (int i = 0; i < doc.Sections->Count(); ++i) {
            TSection* s = doc.Sections.At(i);
            if (only && s != only)
                continue;
            // The bounds start reversed so that the first page found sets both. A section that no
            // page counts for keeps first above last.
            s->FirstPage = INT32_MAX;
            s->LastPage = INT32_MIN;
        }
        for (int i = 0; i < doc.Pages->Count(); ++i) {
            TPage* p = doc.Pages.At(i);
            // A page counts for one section: the one it reports itself, or the one whose setup it
            // uses if it reports none.
            TSection* s = p->GetSection();
            if (!s)
                s = p->Section;
            if (!s || (only && s != only))
                continue;
            s->FirstPage = std::min(s->FirstPage, i);
            s->LastPage = std::max(s->LastPage, i);
        }
        for (int i = 0; i < doc.Sections->Count(); ++i) {
            TSection* s = doc.Sections.At(i);
            // Pages 3 to 5 give a count of 3. A section that no page was counted for keeps its
            // earlier count.
            if ((!only || s == only) && s->LastPage >= s->FirstPage)
                s->PageCount = s->LastPage - s->FirstPage + 1;
        }
    };
    SectionServices.RecomputePageExtents = [](TDoc& doc) { UpdateMaxPageExtents(doc); };
    InstallTableLayoutServices();
    InstallLayoutPostActionPass();
}
