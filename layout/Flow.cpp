// Flow of lines into boxes.
#include "layout/Flow.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/ParQueries.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/Tables.h"
#include "document/TableRows.h"
#include "foundation/Memory.h"
#include "layout/Box.h"
#include "layout/CollapsedHeadings.h"
#include "layout/Line.h"
#include "layout/LineDeps.h"
#include "layout/LineInternal.h"
#include "layout/Pages.h"
#include "layout/ParLines.h"
#include "layout/ShapeLayout.h"
#include "layout/TableFlow.h"
#include "layout/ViewState.h"

// ---- marks ----

TFlowMarks::~TFlowMarks()
{
    CommitAll();
}

void TFlowMarks::Push(uint8_t kind, uint32_t result, const TDocPos& start, bool atTop)
{
    if (FCount == int(std::size(FMarks))) {
        // Nesting this deep only comes from pathological tables; such marks
        // are kept (nothing to take back) rather than overflow the stack.
        ++FOverflow;
        return;
    }
    Page->PushSnapshot();
    FMarks[FCount++] = {kind, result, start, atTop};
}

bool TFlowMarks::Has(uint8_t kind) const
{
    for (int i = FCount - 1; i >= 0; --i)
        if (FMarks[i].Kind == kind)
            return true;
    return false;
}

TFlowMark TFlowMarks::RollBackTo(uint8_t kind, bool keepShapes)
{
    TFlowMark m{};
    if (keepShapes)
        Page->Flags |= bfKeepShapes;
    while (FCount > 0) {
        m = FMarks[--FCount];
        Page->RestoreSnapshot();
        Page->PopSnapshot();
        if (m.Kind == kind)
            break;
    }
    Page->Flags &= ~bfKeepShapes;
    return m;
}

void TFlowMarks::Commit(uint8_t kind)
{
    for (int i = FCount - 1; i >= 0; --i) {
        if (FMarks[i].Kind != kind)
            continue;
        // Snapshots lie on the page in mark order: the i-th mark's is at the same depth from the top.
        TList* snaps = Page->Snapshots;
        Page->DropSnapshot(snaps->Obj<TMemory>(snaps->Count() - (FCount - i)));
        std::memmove(FMarks + i, FMarks + i + 1, sizeof(TFlowMark) * size_t(FCount - i - 1));
        --FCount;
        return;
    }
}

void TFlowMarks::CommitAll()
{
    while (FCount > 0) {
        --FCount;
        Page->PopSnapshot();
    }
}

namespace {

bool IsPrintLayout(const TDoc& doc)
{
    return doc.ViewKind == vkPrintLayout;
}

int32_t ParAttr(const TPar& p, int prop)
{
    const int32_t v = GetParAttr(p.Format, prop);
    return v == PropUndefined ? 0 : v;
}

bool InTable(TDoc& doc, int32_t par)
{
    return ParInTable(doc, par);
}

bool SameList(const TPar& a, const TPar& b)
{
    const int32_t la = ParAttr(a, ppList);
    return la > 0 && la == ParAttr(b, ppList);
}

bool EndsWithColumnOrPageBreakChar(const TPar& p)
{
    const char16_t c = p.LastChar();
    if (c == scColumnBreak || c == scPageBreak)
        return true;
    const int32_t n = p.Length;
    if (n >= 2) {
        const char16_t d = p.CharAt(n - 2);
        return d == scColumnBreak || d == scPageBreak;
    }
    return false;
}

// The nearest earlier paragraph of the story that is not hidden under a
// collapsed heading; nullptr at the story's start.
TPar* PreviousVisiblePar(TDoc& doc, int32_t idx, int32_t storyFirst)
{
    for (int32_t i = idx - 1; i >= storyFirst && i >= 0; --i) {
        int32_t first = -1, last = -1;
        if (CollapsedHeadingServices.FindRange(doc, i, first, last) && first >= 0) {
            i = std::min(i, first); // the loop steps to the heading
            continue;
        }
        if (IsInHiddenNote(doc, i))
            continue;
        return doc.Par(i);
    }
    return nullptr;
}

// Space before and after of the paragraph at idx, starting in lineBox.
void ComputeSpacing(TBox* lineBox, int32_t idx, bool atTop, int32_t& before, int32_t& after)
{
    TDoc& doc = *lineBox->Doc;
    TPar& p = *doc.Par(idx);
    const int story = doc.StoryOfParagraph(idx);
    const bool inTable = InTable(doc, idx);
    const bool firstOfStory = idx == doc.StoryFirstParagraph(story);
    const bool lastOfStory = idx == doc.StoryLastParagraph(story);
    const bool firstOfCell = inTable && CellRangeOf(doc, idx).Start.Par == idx;
    TPar* prev = !firstOfStory && idx > 0 ? doc.Par(idx - 1) : nullptr;
    TPar* visible = prev ? PreviousVisiblePar(doc, idx, doc.StoryFirstParagraph(story)) : nullptr;
    TPar* next = !lastOfStory && idx + 1 < doc.ParCount() ? doc.Par(idx + 1) : nullptr;
    const bool contextual = ParAttr(p, ppContextualSpacing) != 0;

    TBox* container = lineBox->FindCellBox();
    if (!container)
        container = lineBox->GetFlowContainer();
    TLine* last = container ? container->GetLastLine(AreaBit(lineBox->Area)) : nullptr;
    const bool lastIsTable = last && last->Paragraph->Doc == &doc && InTable(doc, last->Paragraph->GetIndex());

    const int32_t vb = ParAttr(p, ppSpaceBefore);
    before = 0;
    if (vb != 0) {
        if (inTable || !lastIsTable) {
            bool applies = true;
            if (contextual)
                applies = firstOfStory || firstOfCell || !visible || ParAttr(*visible, ppStyle) != ParAttr(p, ppStyle);
            if (applies) {
                if (vb == SpaceAuto)
                    before = (lineBox->LineCountHere() == 0 || (prev && SameList(*prev, p))) ? 0 : 280;
                else
                    before = vb;
            }
            if (IsDraftView(doc)) {
                if (visible && !firstOfCell)
                    before = std::max(0, before - visible->SpaceAfterUsed);
            } else if (lineBox->LineCountHere() > 0) {
                if (TLine* l = lineBox->GetLastLine(0))
                    before = std::max(0, before - l->Paragraph->SpaceAfterUsed);
            }
            if (atTop && !inTable && story == stMain && idx > 0 && !ParAttr(p, ppPageBreakBefore) &&
                !(visible && EndsWithColumnOrPageBreakChar(*visible)))
                before = 0;
        } else {
            before = vb == SpaceAuto ? 280 : vb;
        }
    }

    const int32_t va = ParAttr(p, ppSpaceAfter);
    after = 0;
    if (va != 0) {
        if (!inTable && next && InTable(doc, idx + 1)) {
            after = va == SpaceAuto ? 280 : va;
        } else {
            const bool endOfCell = inTable && CellRangeOf(doc, idx).End.Par == idx;
            if (contextual && next && !endOfCell && ParAttr(*next, ppStyle) == ParAttr(p, ppStyle))
                after = 0;
            else if (va == SpaceAuto)
                after = (lastOfStory || endOfCell || (next && SameList(*next, p))) ? 0 : 280;
            else
                after = va;
        }
    }
    before = std::clamp(before, 0, 0x7FFF);
    after = std::clamp(after, 0, 0x7FFF);
}

bool IsLoneSectionBreakPar(TPar& p)
{
    return p.Length == 1 && p.CharAt(0) == chSectionEnd;
}

int32_t ParEnd(TPar& p)
{
    return p.Length;
}

} // namespace

TLine* LastNumberedLineBefore(TDoc& doc, int32_t par, int32_t firstPar, const TPage* page)
{
    // Tables and collapsed blocks are passed whole, so that only paragraphs
    // of text count against the bound.
    for (int32_t i = par - 1, steps = 0; i >= std::max(firstPar, 0) && steps < 256; --i) {
        int32_t hiddenFirst = -1, hiddenLast = -1;
        if (CollapsedHeadingServices.FindRange(doc, i, hiddenFirst, hiddenLast) && hiddenFirst >= 0) {
            i = std::min(i, hiddenFirst);
            continue;
        }
        if (InTable(doc, i)) {
            TDocRange t;
            GetTableRange(doc, i, t);
            i = std::min(i, t.Start.Par);
            continue;
        }
        ++steps;
        TPar& q = *doc.Par(i);
        // The last row of a paragraph may be the unnumbered part of a row
        // split around a shape.
        for (int j = q.Lines ? q.Lines->Count() - 1 : -1; j >= 0; --j) {
            TLine* l = q.Lines->Obj<TLine>(j);
            if (!l || !l->Box)
                continue;
            if (page && l->Box->Page != page)
                return nullptr;
            if (l->LineNumber > 0)
                return l;
        }
    }
    return nullptr;
}

namespace {

// Line numbering of a placed line.
void NumberLine(TLine& line, TPage* page)
{
    TPar& p = *line.Paragraph;
    TDoc& doc = *p.Doc;
    line.LineNumber = 0;
    if (ParAttr(p, ppNoLineNumbers) || (line.Flags & 0x180) == lfWrapRow || IsLoneSectionBreakPar(p))
        return;
    // The settings are the page setup's; a restart for each section starts
    // at the paragraph's own section, a continuous one included.
    const TPageSetup& ps = (page->Section ? page->Section : PageSetupSectionOf(doc, p.GetIndex()))->PageSetup;
    const TSection* s = SectionOfParagraph(doc, p.GetIndex());
    // The earlier numbered line: the previous line of the paragraph, else the
    // last line of the nearest earlier placed paragraph that has a number.
    TLine* earlier = nullptr;
    if (line.LineIndex > 0) {
        for (int k = line.LineIndex - 1; k >= 0 && !earlier; --k) {
            TLine* l = p.Lines->Obj<TLine>(k);
            if (l && l->LineNumber > 0)
                earlier = l;
        }
    }
    // The walk back ends where a restart would make the answer moot anyway.
    if (!earlier)
        earlier = LastNumberedLineBefore(doc, p.GetIndex(), ps.LineNumberRestart == 1 ? s->FirstPar : 0,
                                         ps.LineNumberRestart == 0 ? page : nullptr);
    const int32_t start = std::max(ps.LineNumberStart, 1);
    if (!earlier || (ps.LineNumberRestart == 0 && (!earlier->Box || earlier->Box->Page != page)) ||
        (ps.LineNumberRestart == 1 && earlier->Paragraph->GetIndex() < s->FirstPar))
        line.LineNumber = start;
    else
        line.LineNumber = earlier->LineNumber + 1;
}

// Note references of a line (markers of kind 3 in its content) as fields.
template <class F>
void ForEachNoteRef(TLine& line, F&& f)
{
    TPar& p = *line.Paragraph;
    if (!(p.Flags & pfMarkers))
        return;
    const int32_t from = line.ContentOffset, to = std::min(p.Content.Length(), from + line.ContentLength);
    for (const TContentItem& it : TContentItems(p.Content.Data(), to, from)) {
        if (it.IsCode() && it.Code() == icMarkStart) {
            const int32_t h = it.Arg();
            if (MarkerKind(h) == mkNoteRef)
                if (TField* fld = FieldOfHandle(h))
                    f(*fld);
        }
    }
}

bool LinesAllWithin(TBox* page, const TDocRange& range)
{
    return page->LinesWithinRange(AreaBit(arBody), range);
}

}

// ---- notes ----

bool HoldsFootnoteOfSection(TBox* band, const TSection* section)
{
    TDoc& doc = *band->Doc;
    const TPage* page = band->Page;
    TList* lines = band->CollectLines(AreaBit(arBody));
    bool holds = false;
    for (int i = 0; i < lines->Count() && !holds; ++i) {
        TLine* l = lines->Obj<TLine>(i);
        if (!l || SectionOfParagraph(doc, l->Paragraph->GetIndex()) != section)
            continue;
        ForEachNoteRef(*l, [&](TField& f) {
            if (holds || !f.Partner || f.Partner->NoteKind != ntFootnote)
                return;
            const TDocRange& r = f.Partner->Range;
            for (int32_t p = std::max(0, r.Start.Par); p <= r.End.Par && p < doc.ParCount() && !holds; ++p) {
                const TPar& note = *doc.Par(p);
                for (int k = 0; note.Lines && k < note.Lines->Count() && !holds; ++k) {
                    const TLine* nl = note.Lines->Obj<TLine>(k);
                    holds = nl->Box && nl->Box->Page == page && nl->Box->Area == arFootnotes;
                }
            }
        });
    }
    lines->Release();
    return holds;
}

int32_t AddLineNotes(TPage* page, TLine* line, int kind)
{
    return CollectNoteRanges(*line, kind == 2, kind == 1 ? page->PendingFootnotes : page->PendingEndnotes);
}

uint32_t FlowPendingNotes(TBox* column, int kind)
{
    TPage* page = column->Page ? column->Page : static_cast<TPage*>(column);
    TCompoundFragment*& pending = kind == 1 ? page->PendingFootnotes : page->PendingEndnotes;
    if (!pending || pending->Count() == 0 || IsDocRangeEmpty(pending->GetRange(0))) {
        if (pending) {
            ReleaseCompoundFragment(pending);
            pending = nullptr;
        }
        return frFinished;
    }
    TDoc& doc = *column->Doc;
    page->PushSnapshot();
    TBox* area = column->GetStoryArea(uint8_t(kind));
    uint32_t result = 0;
    bool placedAny = false;
    if (area->IsEmpty(0) && area->Count() == 0) {
        const bool draftLater = IsDraftView(doc) &&
                                pending->GetRange(0).Start.Par != doc.StoryFirstParagraph(kind);
        if (!draftLater) {
            if (GrowBox(column, area, 270, false))
                area->Margins.Top = 270;
            else
                result = frNothing;
        }
    }
    while (!result) {
        TDocRange r = pending->GetRange(0);
        const uint32_t f = FlowStory(area, r);
        if (f & frNothing) {
            result = placedAny ? frNotFinished : frNothing;
            break;
        }
        placedAny = true;
        pending->GetRange(0) = r;
        if (f & frFinished) {
            if (pending->Count() > 1) {
                pending->DeleteRange(0);
                continue;
            }
            ReleaseCompoundFragment(pending);
            pending = nullptr;
            result = frFinished;
        } else {
            result = frNotFinished;
        }
    }
    if (result == frNothing)
        page->RestoreSnapshot();
    page->PopSnapshot();
    return result;
}

// ---- growth ----

bool GrowBox(TBox* parent, TBox* child, int32_t amount, bool force, int32_t* grantedOut)
{
    TDoc& doc = *child->Doc;
    if (doc.Flag(dfForcedGrowth))
        force = true;
    int32_t shapeShift = 0;
    TPage* page = child->Page;
    if ((child->Flags & bfTable) && page && page->Shapes->Count()) {
        // Keep the rows of a table below floating shapes that would cover them.
        int32_t left = 0x7FFFFFFF, right = -0x7FFFFFFF;
        for (int i = 0; i < child->Count(); ++i) {
            TBox* c = child->Child(i);
            if (c->Flags & (bfMergedAway | bfRowEnd))
                continue;
            left = std::min(left, c->Bounds.Left);
            right = std::max(right, c->Bounds.Right);
        }
        if (left < right) {
            const TIntPoint o = child->LocalToAncestorTwips({0, 0}, page);
            TIntRect t{o.X + left, o.Y + child->Margins.Top, o.X + right, o.Y + child->Height() + amount};
            for (int round = 0; round < MaxShapeRounds; ++round) {
                bool moved = false;
                for (int i = 0; i < page->Shapes->Count(); ++i) {
                    const auto s = int32_t(page->Shapes->Int(i));
                    TIntRect w;
                    TDocPos anchor;
                    if (ShapeWrapMode(s) == 3 || !ShapeWrapRect(s, w))
                        continue;
                    if (ShapeAnchor(s, anchor) &&
                        InTable(doc, anchor.Par))
                        continue;
                    if (w.Left < t.Right && t.Left < w.Right && w.Top < t.Bottom && t.Top < w.Bottom) {
                        const int32_t d = w.Bottom - t.Top;
                        t.Top += d;
                        t.Bottom += d;
                        shapeShift += d;
                        moved = true;
                    }
                }
                if (!moved)
                    break;
            }
            amount += shapeShift;
        }
    }
    int32_t granted = amount;
    const int32_t height = child->Height();
    if (int64_t(height) + amount > child->MaxHeight) {
        if (!force)
            return false;
        granted = child->MaxHeight - height;
        if (granted < 1) {
            if (grantedOut)
                *grantedOut = 0;
            return false;
        }
    }
    int32_t need;
    const int32_t margins = parent->Margins.Top + parent->Margins.Bottom;
    if (parent->Flags & bfTable) {
        int32_t bottom = child->Bounds.Bottom;
        if ((child->Flags & bfCell) && !(child->Flags & (bfMergedAway | bfRowEnd))) {
            auto* c = static_cast<TCellBox*>(child);
            if (c->Cell)
                bottom += c->Cell->Borders[cbBottom].SharedWidth / 2;
        }
        need = bottom + granted + margins - parent->Height();
    } else if (parent->Flags & (bfColumn | bfStoryArea) || parent->Kind == bkPage) {
        int32_t sum = 0;
        for (int i = 0; i < parent->Count(); ++i)
            sum += parent->Child(i)->Height();
        need = sum + granted + margins - parent->Height();
    } else {
        need = child->Height() + granted + margins - parent->Height();
    }
    if ((parent->Flags & bfCell) && !(parent->Flags & (bfMergedAway | bfRowEnd))) {
        auto* c = static_cast<TCellBox*>(parent);
        if (c->Row && c->Row->Height != 0) {
            if (c->Row->Height > 0) {
                if (parent->Height() == 0)
                    need = std::max(need, c->Row->Height);
            } else {
                need = parent->Height() == 0 ? -c->Row->Height : 0;
            }
        }
    }
    int32_t gained = 0;
    if (need > 0) {
        if (!parent->Parent) {
            if (!force)
                return false;
        } else {
            int32_t g = 0;
            const bool ok = GrowBox(parent->Parent, parent, need, force, &g);
            if (!ok && !force)
                return false;
            // A forced request may be granted in part: the parent gained what it got.
            gained = ok ? (force ? std::clamp(g, 0, need) : need) : 0;
            if (!force && gained < need)
                return false;
        }
        granted = std::max(0, granted - std::max(0, need - gained));
    }
    child->Margins.Top += shapeShift;
    child->Bounds.Bottom += granted;
    if (grantedOut)
        *grantedOut = granted;
    return force || granted == amount;
}

int32_t GetLayoutWidth(TBox* box, int32_t par)
{
    TDoc& doc = *box->Doc;
    const bool ownWidth = InTable(doc, par) || box->Area == arShapeText;
    if (doc.ViewKind == vkDraft && !ownWidth)
        return PageSetupSectionOf(doc, par)->PageSetup.TextWidth;
    if (doc.ViewKind == vkDraftWrapped && !ownWidth) {
        int32_t m, t, w;
        GetDraftWidths(doc, m, t, w);
        return w;
    }
    return box->InnerWidth();
}

bool IsAtPageTop(TBox* box)
{
    if (!box->IsEmpty(0))
        return false;
    TBox* column = box->GetColumn();
    TBox* b = box;
    while (b && b != column && b->Parent) {
        TBox* parent = b->Parent;
        if (b->Flags & bfCell) {
            for (int i = 0; i < parent->Count(); ++i) {
                TBox* s = parent->Child(i);
                if (s != b && (s->Flags & bfCell) && !(s->Flags & bfMergedAway) && s->Bounds.Top < b->Bounds.Top)
                    return false;
            }
            if (parent->IndexOf(b) > 0 && !(parent->Child(0)->Flags & bfCell))
                return false;
        } else if (parent->Count() && parent->Child(0) != b) {
            return false;
        }
        b = parent;
    }
    if (column && column->Parent) {
        TBox* band = column->Parent;
        TBox* page = band->Parent;
        if (page)
            for (int i = 0; i < page->Count() && page->Child(i) != band; ++i)
                if (page->Child(i)->Flags & bfBand)
                    return false;
    }
    return true;
}

// ---- one paragraph ----

namespace {

// Rectangles of one contour the flow takes; far more than a picture's
// region has bands at the sizes pages allow.
constexpr int MaxContourRects = 1024;

struct TCheckpoint {
    bool Set = false;
    int32_t Line = 0;
};

bool WrapsShapes(TBox* lineBox)
{
    return lineBox->Page && lineBox->Page->Shapes->Count() && (lineBox->Area == arBody || lineBox->Area == arHeaders);
}

bool AnchoredIn(int32_t shape, const TDocRange& range)
{
    TDocPos a;
    return ShapeAnchor(shape, a) && a.Par >= range.Start.Par &&
           a.Par <= range.End.Par;
}

// A shape anchored in a cell is positioned relative to the cell's line box,
// and every new flow of the page makes that box anew: the current one takes
// the cell's shapes over, so that they land where the cell now stands.
// Returns the lowest bottom of those that wrap text, relative to the line
// box, or -1 when there is none.
int32_t AdoptCellShapes(TBox* lineBox, const TCellBox& cell)
{
    TPage* page = lineBox->Page;
    int32_t bottom = -1;
    if (!page)
        return bottom;
    for (int i = 0; i < page->Shapes->Count(); ++i) {
        const auto s = int32_t(page->Shapes->Int(i));
        if (!AnchoredIn(s, cell.CellRange))
            continue;
        SetShapePlacementBox(s, lineBox);
        TIntRect r;
        if (ShapeWrapMode(s) != 3 && ShapeRect(s, r))
            bottom = std::max(bottom, r.Bottom);
    }
    return bottom;
}

// The obstacle rectangles of the page's wrapping shapes, relative to the
// line box content. Shapes anchored in tables stand only in their own cell,
// where their rectangles are relative to the cell's line box; the others are
// in page coordinates and stay out of cells (tables are kept below them).
void CollectObstacles(TBox* lineBox, const TCellBox* cell, TMemory& out)
{
    TPage* page = lineBox->Page;
    const TIntPoint o = cell ? TIntPoint{lineBox->Margins.Left, lineBox->Margins.Top}
                             : lineBox->LocalToAncestorTwips({lineBox->Margins.Left, lineBox->Margins.Top}, page);
    const TIntRect strip{o.X, o.Y, o.X + lineBox->InnerWidth(), 0x3FFFFFFF};
    TDoc& doc = *lineBox->Doc;
    // One buffer for every contour shape of the page: this runs for each paragraph.
    std::vector<TIntRect> rects;
    for (int i = 0; i < page->Shapes->Count(); ++i) {
        const auto s = int32_t(page->Shapes->Int(i));
        const int mode = ShapeWrapMode(s);
        TIntRect w;
        TDocPos anchor;
        if (mode == 3 || !ShapeWrapRect(s, w))
            continue;
        if (cell ? !AnchoredIn(s, cell->CellRange)
                 : ShapeAnchor(s, anchor) && InTable(doc, anchor.Par))
            continue;
        if (!(w.Left < strip.Right && strip.Left < w.Right && w.Bottom > strip.Top))
            continue;
        // A contour gives one rectangle per band of its region; beyond the
        // room the service merges the rest into the last one.
        const TIntRect* from = &w;
        int n = 0;
        if (mode == 4 || mode == 5) {
            rects.resize(MaxContourRects);
            n = ShapeWrapPolygonRects(s, rects.data(), MaxContourRects);
            if (n > 0)
                from = rects.data();
        }
        n = std::max(n, 1);
        for (int k = 0; k < n; ++k) {
            TIntRect r{from[k].Left - o.X, from[k].Top - o.Y, from[k].Right - o.X, from[k].Bottom - o.Y};
            out.AddData(&r, sizeof r);
        }
    }
    for (int i = 0; i < lineBox->Count(); ++i) {
        TBox* b = lineBox->Child(i);
        if (b->Flags & bfDropCapBox) {
            TIntRect r{b->Bounds.Left - lineBox->Margins.Left, b->Bounds.Top - lineBox->Margins.Top,
                       b->Bounds.Right - lineBox->Margins.Left, b->Bounds.Bottom - lineBox->Margins.Top};
            out.AddData(&r, sizeof r);
        }
    }
}

// Where on its page the flow last positioned a shape (TDocView::ShapeSlots):
// the section band and column of the line box, and the rectangle it got
// there. A shape kept on the page while the page is laid out again stays
// where it was put, but its anchor line may end up in a later column than
// the one it was positioned for; the slot tells the flow so.

// The band and column of a line box outside tables; false when it has none.
bool FlowSlotOf(TBox* lineBox, int32_t& band, int32_t& column)
{
    TBox* col = lineBox->GetColumn();
    if (!col || !col->Parent || !col->Parent->Parent || lineBox->FindCellBox())
        return false;
    band = col->Parent->Parent->IndexOf(col->Parent);
    column = col->Parent->IndexOf(col);
    return band >= 0 && column >= 0;
}

void RememberShapeSlot(int32_t shape, TBox* lineBox)
{
    auto& slots = ViewOf(*lineBox->Doc).ShapeSlots;
    TShapeSlot slot;
    TIntRect r;
    if (FlowSlotOf(lineBox, slot.Band, slot.Column) && ShapeRect(shape, r)) {
        slot.Page = lineBox->Page;
        slot.Rect = r;
        slots[shape] = slot;
    } else {
        slots.erase(shape);
    }
}

// For a shape already on the page whose anchor line is about to be placed in
// the line box: below 0 when the shape was positioned for an earlier column
// (it must follow its anchor), above 0 for a later one (the anchor went there
// once: this column ends before it, as a page ends before an anchor that went
// to the next page), 0 when it stands where it was put or is unknown.
int CompareShapeSlot(int32_t shape, TBox* lineBox)
{
    const auto& slots = ViewOf(*lineBox->Doc).ShapeSlots;
    const auto it = slots.find(shape);
    int32_t band, column;
    TIntRect r;
    if (it == slots.end() || it->second.Page != lineBox->Page || !FlowSlotOf(lineBox, band, column) ||
        !ShapeRect(shape, r))
        return 0;
    // A shape placed by the page or its margins stands where it is whatever the column.
    const int h = ShapeRelH(shape);
    const int v = ShapeRelV(shape);
    if (h != 2 && h != 3 && v != 2 && v != 3)
        return 0;
    const TShapeSlot& slot = it->second;
    // Put elsewhere since (balancing puts saved rectangles back): not ours to judge.
    if (r.Left != slot.Rect.Left || r.Top != slot.Rect.Top || r.Right != slot.Rect.Right ||
        r.Bottom != slot.Rect.Bottom)
        return 0;
    if (slot.Band != band)
        return slot.Band < band ? -1 : 1;
    return slot.Column == column ? 0 : (slot.Column < column ? -1 : 1);
}

// The Draft views stack a new shape below the page's shapes it would overlap.
void MoveBelowShapes(TPage* page, TIntRect& r)
{
    for (int round = 0; round < MaxShapeRounds; ++round) {
        bool moved = false;
        for (int i = 0; i < page->Shapes->Count(); ++i) {
            TIntRect o;
            if (!ShapeRect(int32_t(page->Shapes->Int(i)), o))
                continue;
            if (o.Left < r.Right && r.Left < o.Right && o.Top < r.Bottom && r.Top < o.Bottom) {
                const int32_t d = o.Bottom - r.Top;
                r.Top += d;
                r.Bottom += d;
                moved = true;
            }
        }
        if (!moved)
            break;
    }
}

// Places the note texts of a placed line; false when they could not start on the page.
bool PlaceFootnotes(TBox* lineBox, TLine& line, bool atTop, bool& snapshotTaken)
{
    TPage* page = lineBox->Page;
    TDoc& doc = *lineBox->Doc;
    if (!IsPrintLayout(doc)) {
        // The notes follow the text at the document's end: only the number moves on.
        TCompoundFragment* seen = nullptr;
        const int32_t highest = CollectNoteRanges(line, false, seen);
        if (seen)
            ReleaseCompoundFragment(seen);
        if (highest)
            page->NextFootnoteNumber = highest + 1;
        return true;
    }
    const int32_t highest = AddLineNotes(page, &line, 1);
    if (atTop)
        page->PushSnapshot();
    TBox* column = lineBox->GetColumn();
    bool ok = false;
    if (column) {
        const uint32_t r = FlowPendingNotes(column, 1);
        ok = !(r & frNothing);
    }
    if (!ok) {
        if (atTop) {
            // The line stays; its note text waits for the next page.
            page->RestoreSnapshot();
            page->PopSnapshot();
            if (snapshotTaken) {
                page->PopSnapshot();
                snapshotTaken = false;
            }
            return true;
        }
        page->RestoreSnapshot();
        page->PopSnapshot();
        snapshotTaken = false;
        return false;
    }
    if (highest)
        page->NextFootnoteNumber = highest + 1;
    if (atTop)
        page->PopSnapshot();
    if (snapshotTaken) {
        page->PopSnapshot();
        snapshotTaken = false;
    }
    return true;
}

}


namespace {

int32_t LastCollapsedAfter(TDoc& doc, int32_t heading)
{
    if (heading < 0 || heading >= doc.StoryLastParagraph(stMain) || InTable(doc, heading))
        return -1;
    TPar& h = *doc.Par(heading);
    const int32_t level = ParAttr(h, ppOutlineLevel);
    if (ParAttr(h, ppCollapsed) <= 0 || level < 0 || level >= 9)
        return -1;
    int32_t first = -1, last = -1;
    if (!CollapsedHeadingServices.FindRange(doc, heading + 1, first, last) || first != heading + 1 || last < first)
        return -1;
    return last;
}

}

int32_t LastHiddenAfter(TDoc& doc, int32_t heading)
{
    // Text box text stands in its box, outside the flow, as folded text does.
    int32_t last = -1;
    for (int32_t at = heading, guard = 0; guard < 64; ++guard) {
        int32_t hidden = LastCollapsedAfter(doc, at);
        if (hidden < 0)
            hidden = LastShapeTextAfter(doc, at);
        if (hidden <= at)
            break;
        last = at = hidden;
    }
    return last;
}

namespace {

bool FollowsHiddenRange(TDoc& doc, int32_t idx)
{
    int32_t first = -1, last = -1;
    return idx > 0 && CollapsedHeadingServices.FindRange(doc, idx - 1, first, last) && last == idx - 1;
}

}

const TDropCapSettings* DropCapSettingsOf(TPar& par)
{
    if (!(par.Flags & pfDropCap))
        return nullptr;
    for (const TContentItem& it : par.Items()) {
        if (!it.IsCode())
            break;
        if (it.Code() == icMarkStart)
            if (TField* f = FieldOfHandle(it.Arg()); f && f->Kind == mkDropCap)
                return dynamic_cast<const TDropCapSettings*>(f->Object);
    }
    return nullptr;
}

// The drop capital's line is as high as the exact line height it carries.
int32_t DropCapExactHeight(TPar& par)
{
    const TDropCapSettings* s = DropCapSettingsOf(par);
    return s && s->LineHeight < 0 ? -s->LineHeight : 0;
}

namespace {

// A line box of its own for a drop capital; false when it does not fit.
bool MakeDropCap(TBox* lineBox, TPar& par, TLine& line, bool atTop, bool balancing, TMemory& obstacles)
{
    TDoc& doc = *lineBox->Doc;
    const int32_t bottom = lineBox->FillHeight + line.Height;
    if (bottom > lineBox->InnerHeight()) {
        const bool force = (atTop || lineBox->Area == arHeaders) && !balancing;
        if (!GrowBox(lineBox->Parent, lineBox, bottom - lineBox->InnerHeight(), force))
            return false;
    }
    // A child of the line box, so that it moves with the rows beside it
    // when the story area's boxes are stacked.
    TBox* box = AddChildBox(lineBox, bfLineBox | bfDropCapBox, arBody);
    // A pooled box may come with its line list.
    box->Lines = box->Lines ? (box->Lines->Clear(), box->Lines) : AcquireList();
    const int32_t glyph = LayoutPixelsToTwipsUnzoomed(line.Pos(line.Count) - line.Pos(0));
    const TDropCapSettings* settings = DropCapSettingsOf(par);
    const int32_t distance = settings ? std::max<int32_t>(0, settings->Distance) : 0;
    const int32_t width = glyph + distance + 280;
    const int32_t indentX = lineBox->Margins.Left + ParAttr(par, ppLeftIndent);
    // Dropped into the text it starts 280 left of the indent; in the margin it ends there.
    int32_t left = settings && settings->Position == 2 ? indentX - width : indentX - 280;
    // Never left of the flow container.
    if (TBox* container = lineBox->GetFlowContainer()) {
        const int32_t offset = lineBox->LocalToAncestorTwips({0, 0}, container).X;
        if (offset + left < 0)
            left = -offset;
    } else if (left < 0) {
        left = 0;
    }
    const int32_t top = lineBox->Margins.Top + lineBox->FillHeight;
    box->Bounds = {left, top, left + width, top + line.Height};
    box->Margins.Left = 280;
    line.Box = box;
    line.BoxIndex = 0;
    line.Top = 0;
    box->Lines->Add(&line);
    box->FillHeight = line.Height;
    TIntRect r{left - lineBox->Margins.Left, lineBox->FillHeight, left + width - lineBox->Margins.Left,
               lineBox->FillHeight + line.Height};
    obstacles.AddData(&r, sizeof r);
    (void)doc;
    return true;
}

void SetBreakBits(TLine& line, uint32_t& bits)
{
    TPar& p = *line.Paragraph;
    TDoc& doc = *p.Doc;
    if (LineHasPageBreakAfter(line)) {
        bits |= frPageBreak;
        return;
    }
    if (line.Count > 0) {
        const char16_t c = p.CharAt(line.First + line.Count - 1);
        if (c == chSectionEnd)
            bits |= frSectionBreak;
        else if (c == scColumnBreak && !IsDraftView(doc))
            bits |= frColumnBreak;
        else if (c == scPageBreak && !IsDraftView(doc))
            bits |= frPageBreak;
    }
    // A line that starts a new page was stopped before it when the page had
    // lines; placed at the top of the new page, the text after it runs on.
}

}

namespace {

// One paragraph flowed into a line box, step by step: each step works on
// the state the earlier ones left.
class TParagraphFlow {
public:
    TParagraphFlow(TBox* lineBox, TDocRange& range)
        : lineBox(lineBox), range(range), doc(*lineBox->Doc), page(lineBox->Page), start(range.Start),
          idx(start.Par), par(*doc.Par(idx)), atTop(IsAtPageTop(lineBox)), inTable(InTable(doc, idx)),
          balancing(ViewOf(doc).Balancing != 0), headerArea(lineBox->Area == arHeaders)
    {
    }
    TParagraphFlow(const TParagraphFlow&) = delete;
    TParagraphFlow& operator=(const TParagraphFlow&) = delete;

    uint32_t Run();

private:
    // What placing one line leaves the loop to do.
    enum class TLineOutcome { Next, Stop, NewShape };

    bool TakeObstacles();
    bool BreaksPageBefore();
    void BreakIfChanged();
    void FindFirstLine();
    void RenumberNotes();
    void FindLastLine();
    bool DropCapital(uint32_t& result);
    TLineOutcome PlaceAnchoredShapes(TLine& line);
    TLineOutcome PlaceLine(int32_t k);
    void KeepWidowsAndOrphans();

    TBox* lineBox;
    TDocRange& range;
    TDoc& doc;
    TPage* page;
    const TDocPos start;
    const int32_t idx;
    TPar& par;
    bool atTop;
    const bool inTable;
    const bool balancing;
    const bool headerArea;
    uint32_t bits = 0;

    TMemory obstacles;
    bool haveObstacles = false;
    TBox* cellBox = nullptr;
    bool lineNumbering = false;
    int32_t width = 0;
    TWrapContext wrap;
    TWrapContext* wrapPtr = nullptr;
    bool broken = false;

    int32_t first = 0; // the first line to place
    int32_t last = 0;  // the last line the range reaches
    int32_t n = 0;     // the paragraph's lines

    bool noteArea = false;
    bool widowControl = false;
    bool keepTogether = false;
    bool loneSection = false;
    TCheckpoint orphan, widow;
    int32_t placed = 0;
    bool boxFull = false;
};

// Shapes of the page that the line box wraps around. False when the cell
// holding its shapes cannot grow to the lowest of them.
bool TParagraphFlow::TakeObstacles()
{
    cellBox = lineBox->FindCellBox();
    const auto* shapeCell = page && page->Shapes->Count() ? static_cast<const TCellBox*>(cellBox) : nullptr;
    const int32_t cellShapesBottom = shapeCell ? AdoptCellShapes(lineBox, *shapeCell) : -1;
    if (!WrapsShapes(lineBox))
        return true;
    if (TBox* fc = lineBox->GetFlowContainer())
        fc->StackStoryAreas();
    CollectObstacles(lineBox, shapeCell, obstacles);
    haveObstacles = obstacles.Length() > 0;
    // The cell holds its shapes: it grows to the lowest before any line
    // is placed. Boxes that never grow still take their lines.
    if (shapeCell && cellShapesBottom > lineBox->Height()) {
        const bool force = !balancing && (atTop || headerArea);
        const bool exempt = headerArea || (lineBox->Parent->Flags & (bfMergedAway | bfRowEnd));
        if (!GrowBox(lineBox->Parent, lineBox, cellShapesBottom - lineBox->Height(), force) && !exempt)
            return false;
    }
    return true;
}

// Page break before.
bool TParagraphFlow::BreaksPageBefore()
{
    if (lineBox->Area == arBody && IsPrintLayout(doc) && start.Offset == 0 && ParAttr(par, ppPageBreakBefore) &&
        idx != doc.StoryFirstParagraph(stMain) && page && !page->IsEmpty(AreaBit(arBody)) &&
        !FollowsHiddenRange(doc, idx)) {
        bool exempt = false;
        if (inTable && lineBox->LineCountHere() == 0) {
            TDocRange row;
            GetRowRange(doc, idx, row);
            exempt = LinesAllWithin(page, row);
        }
        if (!exempt)
            return true;
    }
    return false;
}

// Lines are broken again when the spacing changed or the paragraph was not laid out.
void TParagraphFlow::BreakIfChanged()
{
    if (start.Offset == 0) {
        int32_t before, after;
        ComputeSpacing(lineBox, idx, atTop, before, after);
        if (before != par.SpaceBeforeUsed || after != par.SpaceAfterUsed || !(par.Flags & pfLaidOut) ||
            (par.Flags & pfDropCap) || !par.Lines || par.Lines->Count() == 0) {
            par.SpaceBeforeUsed = int16_t(before);
            par.SpaceAfterUsed = int16_t(after);
            if (!(par.Flags & pfTidy))
                par.Normalize();
            BreakLines(par, 0, width, wrapPtr);
            par.Flags |= pfLaidOut;
            broken = true;
        }
    } else if (!(par.Flags & pfLaidOut) || !par.Lines || par.Lines->Count() == 0) {
        if (!(par.Flags & pfTidy))
            par.Normalize();
        BreakLines(par, 0, width, wrapPtr);
        par.Flags |= pfLaidOut;
        broken = true;
    }
}

// The first line to place.
void TParagraphFlow::FindFirstLine()
{
    const int32_t n0 = LineCount(par);
    int32_t lo = 0, hi = n0 - 1, ans = n0;
    while (lo <= hi) {
        const int32_t m = (lo + hi) / 2;
        if (par.Lines->Obj<TLine>(m)->First >= start.Offset) {
            ans = m;
            hi = m - 1;
        } else {
            lo = m + 1;
        }
    }
    first = ans;
    if (first >= n0)
        first = n0 - 1;
    TLine* firstLine = par.Lines->Obj<TLine>(first);
    if ((firstLine->Flags & lfDropCap) && first == 0 && start.Offset == 0) {
        // handled by DropCapital
    } else if (first == 0 && (par.Lines->Obj<TLine>(0)->Flags & lfDropCap)) {
        first = std::min(1, n0 - 1);
    }
}

// Automatic note numbers follow the page they land on; a changed mark is
// measured again from the first line to place. Lines once broken beside
// shapes that are no longer here are broken again.
void TParagraphFlow::RenumberNotes()
{
    bool renumbered = false;
    if (page && (par.Flags & pfMarkers)) {
        const int story = doc.StoryOfParagraph(idx);
        if (story == stFootnotes || story == stEndnotes) {
            renumbered = SyncNoteMarks(doc, par);
        } else if (par.HasNoteReference()) {
            int32_t footnotes = page->NextFootnoteNumber, endnotes = page->NextEndnoteNumber;
            renumbered =
                NumberNoteReferences(doc, par, par.Lines->Obj<TLine>(first)->ContentOffset, footnotes, endnotes);
        }
        if (renumbered)
            BreakLines(par, first, width, wrapPtr);
    }
    if (broken || renumbered)
        return;
    if (haveObstacles) {
        BreakLines(par, first, width, wrapPtr);
        return;
    }
    for (int32_t k = first; k < LineCount(par); ++k) {
        TLine* l = par.Lines->Obj<TLine>(k);
        if ((l->Width != width || (l->Flags & (lfWrapRow | lfTopFixed))) && !(l->Flags & lfDropCap)) {
            BreakLines(par, k, width, nullptr);
            break;
        }
    }
}

// The last line the range reaches; lines past the range end keep no
// placement from an earlier flow.
void TParagraphFlow::FindLastLine()
{
    n = LineCount(par);
    last = n - 1;
    if (range.End.Par != idx || range.End.Offset >= ParEnd(par))
        return;
    for (int32_t k = first; k < n; ++k) {
        TLine* l = par.Lines->Obj<TLine>(k);
        if (l->First + l->Count >= range.End.Offset) {
            last = k;
            break;
        }
    }
    for (int32_t k = last + 1; k < n; ++k) {
        TLine* l = par.Lines->Obj<TLine>(k);
        ForgetLineSlot(l);
        l->Box = nullptr;
    }
}

// Drop capital. True when the flow ends here with result.
bool TParagraphFlow::DropCapital(uint32_t& result)
{
    if (first != 0 || !(par.Lines->Obj<TLine>(0)->Flags & lfDropCap) || start.Offset != 0)
        return false;
    TLine& dc = *par.Lines->Obj<TLine>(0);
    if (!MakeDropCap(lineBox, par, dc, atTop, balancing, obstacles)) {
        result = frNothing;
        return true;
    }
    wrap.Obstacles = &obstacles;
    wrapPtr = &wrap;
    haveObstacles = true;
    // The rest of the paragraph flows beside the letter.
    BreakLines(par, 1, width, wrapPtr);
    n = LineCount(par);
    last = n - 1;
    first = std::min(1, n - 1);
    if (n == 1) {
        range.Start.Offset = ParEnd(par);
        result = frFinished;
        return true;
    }
    return false;
}

// Floating shapes anchored in the line.
TParagraphFlow::TLineOutcome TParagraphFlow::PlaceAnchoredShapes(TLine& line)
{
    if (!(par.Flags & pfShapeAnchors) || !par.AnchoredShapes || !page)
        return TLineOutcome::Next;
    bool added = false, endColumn = false;
    for (int i = 0; i < par.AnchoredShapes->Count() && !endColumn; ++i) {
        const auto s = int32_t(par.AnchoredShapes->Int(i));
        TDocPos a;
        if (!ShapeAnchor(s, a) || a.Par != idx || a.Offset < line.First ||
            a.Offset >= line.First + std::max(line.Count, 1))
            continue;
        const int onPage = page->Shapes->IndexOf(intptr_t(s));
        if (onPage >= 0) {
            const int slot = CompareShapeSlot(s, lineBox);
            if (slot > 0)
                endColumn = true;
            if (slot >= 0)
                continue;
            // Moved on as the newest shape of the page.
            page->Shapes->Delete(onPage);
        } else if (page->PlacedShapes && page->PlacedShapes->Contains(intptr_t(s))) {
            continue;
        }
        PositionShapeForLine(s, lineBox, &line);
        TIntRect r;
        if (ShapeRect(s, r)) {
            if (IsDraftView(doc) && !cellBox)
                MoveBelowShapes(page, r);
            const int32_t w = cellBox ? cellBox->Width() : page->Width();
            const int32_t h = page->Height();
            if (r.Left < 0) {
                const int32_t d = std::min(-r.Left, std::max(0, w - r.Right));
                r.Left += d, r.Right += d;
            } else if (r.Right > w) {
                const int32_t d = std::min(r.Right - w, r.Left);
                r.Left -= d, r.Right -= d;
            }
            const bool bottomLimit = !cellBox && !lineBox->InBeginningCell();
            if (r.Top < 0) {
                const int32_t d = bottomLimit ? std::min(-r.Top, std::max(0, h - r.Bottom)) : -r.Top;
                r.Top += d, r.Bottom += d;
            } else if (bottomLimit && r.Bottom > h) {
                const int32_t d = std::min(r.Bottom - h, r.Top);
                r.Top -= d, r.Bottom -= d;
            }
            SetShapeRect(s, r);
        }
        page->Shapes->Add(intptr_t(s));
        RememberShapeSlot(s, lineBox);
        added = true;
    }
    if (endColumn) {
        boxFull = true;
        return TLineOutcome::Stop;
    }
    return added ? TLineOutcome::NewShape : TLineOutcome::Next;
}

TParagraphFlow::TLineOutcome TParagraphFlow::PlaceLine(int32_t k)
{
    TLine& line = *par.Lines->Obj<TLine>(k);
    if (const TLineOutcome shapes = PlaceAnchoredShapes(line); shapes != TLineOutcome::Next)
        return shapes;
    if (IsPrintLayout(doc) && !inTable && lineBox->Area == arBody && LineStartsNewPage(line) &&
        lineBox->LineCountHere() > 0) {
        bits |= frPageBreak;
        return TLineOutcome::Stop;
    }
    // Widow and orphan checkpoints.
    if (noteArea && n >= 2 && !balancing) {
        if (k == 0 && !atTop && (widowControl || keepTogether) && !orphan.Set) {
            page->PushSnapshot();
            orphan = {true, k};
        }
        if (n >= 4 && widowControl && !keepTogether && k == n - 2 && first < k && last == n - 1 && !widow.Set) {
            page->PushSnapshot();
            widow = {true, k};
        }
    }
    bool footSnap = false;
    const bool noteLine = page && LineHasNote(line, false);
    const bool hasFootnote = IsPrintLayout(doc) && noteLine;
    if (hasFootnote) {
        page->PushSnapshot();
        footSnap = true;
    }
    // Height.
    const bool loneBreak = IsLoneBreak(line);
    const bool noHeight = loneSection && lineBox->LineCountHere() > 0;
    const int32_t top = (line.Flags & lfTopFixed) ? line.Top : lineBox->FillHeight;
    const int32_t bottom = noHeight ? lineBox->FillHeight : top + line.Height;
    const int32_t inner = lineBox->InnerHeight();
    if (bottom > inner) {
        const bool force = !balancing && (atTop || loneBreak || headerArea);
        const bool ok = GrowBox(lineBox->Parent, lineBox, bottom - inner, force);
        const bool parentExempt = lineBox->Parent && (lineBox->Parent->Flags & (bfMergedAway | bfRowEnd));
        if (!ok && !headerArea && !parentExempt && (balancing || !loneBreak)) {
            bool rescued = false;
            if (k == n - 1 && par.SpaceAfterUsed > 0 && lineBox->Area == arBody && !inTable) {
                TBox* column = lineBox->GetColumn();
                TBox* lastCol = column && column->Parent ? column->Parent->LastChild() : nullptr;
                TBox* lastBand = page ? page->LastChild() : nullptr;
                if (lastBand && (lastBand->Flags & bfFooter))
                    lastBand = page->Count() >= 2 ? page->Child(page->Count() - 2) : nullptr;
                const bool bottomOfPage = column && column == lastCol && column->Parent == lastBand &&
                                          lineBox->Parent->Parent == column && lineBox->Parent->LastChild() == lineBox;
                if (bottomOfPage) {
                    const int32_t less = bottom - par.SpaceAfterUsed - inner;
                    rescued = less <= 0 || GrowBox(lineBox->Parent, lineBox, less, false);
                }
            }
            if (!rescued) {
                if (footSnap)
                    page->PopSnapshot();
                boxFull = true;
                return TLineOutcome::Stop;
            }
        }
    }
    // Place. A line never sits in two boxes.
    if (line.Box && line.Box != lineBox)
        ForgetLineSlot(&line);
    line.Box = lineBox;
    line.BoxIndex = uint16_t(lineBox->Lines->Count());
    lineBox->Lines->Add(&line);
    if (noHeight) {
        TLine* prev = lineBox->LineAt(lineBox->Lines->Count() - 2);
        if (prev) {
            line.Top = prev->Top;
            prev->Flags |= lfBeforeLoneSectionBreak;
            // The mark is drawn right after the previous line's end, at least
            // 150 wide, and reaches no further than the right limit the break
            // was laid out to (a line placed again is already shifted).
            if (line.Positions && prev->Positions && line.Count > 0) {
                const int32_t align = GetParAttr(par.Format, ppAlign);
                const bool toLimit = align == paLeft || align == paJustify || align == PropUndefined;
                const int32_t dx = prev->Pos(prev->Count) - line.Pos(0);
                for (int32_t j = 0; j <= line.Count; ++j)
                    line.Positions[j + 1] += dx;
                const int32_t least = line.Pos(0) + TwipsToLayoutPixels(doc, 150);
                line.Positions[line.Count + 1] =
                    toLimit ? std::max(TwipsToLayoutPixels(doc, line.Width), least) : least;
                line.Flags &= ~lfZoomedWidths;
            }
        }
        line.Flags |= lfLoneSectionBreak;
        par.SpaceAfterUsed = 0;
        par.SpaceBeforeUsed = 0;
        if (prev && prev->LineIndex == 0)
            par.SpaceBeforeUsed = prev->Paragraph->SpaceBeforeUsed;
    } else {
        if (!(line.Flags & lfTopFixed))
            line.Top = lineBox->FillHeight;
        lineBox->FillHeight = bottom;
    }
    ++placed;
    if (lineNumbering && !loneSection)
        NumberLine(line, page);
    else if (lineBox->Area == arBody)
        line.LineNumber = 0;
    if (noteLine) {
        if (!PlaceFootnotes(lineBox, line, atTop, footSnap)) {
            // The line leaves the page with its reference.
            --placed;
            boxFull = true;
            return TLineOutcome::Stop;
        }
    } else if (footSnap) {
        page->PopSnapshot();
    }
    if (page) {
        ForEachNoteRef(line, [&](TField& f) {
            if (f.Partner && f.Partner->NoteKind == ntEndnote)
                page->NextEndnoteNumber = std::max(page->NextEndnoteNumber, f.Number + 1);
        });
    }
    atTop = false;
    range.Start.Offset = line.First + line.Count;
    SetBreakBits(line, bits);
    if (bits & frBreaks)
        return TLineOutcome::Stop;
    if (page && page->PendingFootnotes && IsPrintLayout(doc) && hasFootnote)
        return TLineOutcome::Stop;
    return TLineOutcome::Next;
}

// Widows and orphans: a full box takes back to the checkpoint that keeps them.
void TParagraphFlow::KeepWidowsAndOrphans()
{
    if (boxFull && !(bits & frBreaks)) {
        const int32_t lastPlaced = placed > 0 ? first + placed - 1 : first - 1;
        if (widow.Set && lastPlaced < n - 1 && lastPlaced >= widow.Line) {
            page->RestoreSnapshot();
            range.Start.Offset = par.Lines->Obj<TLine>(widow.Line)->First;
            placed = widow.Line - first;
        } else if (orphan.Set && (placed <= 1 || (keepTogether && lastPlaced < n - 1))) {
            page->RestoreSnapshot();
            range.Start.Offset = start.Offset;
            placed = 0;
        }
    }
    if (widow.Set)
        page->DropSnapshot(page->Snapshots->Obj<TMemory>(page->Snapshots->Count() - 1));
    if (orphan.Set)
        page->DropSnapshot(page->Snapshots->Obj<TMemory>(page->Snapshots->Count() - 1));
}

uint32_t TParagraphFlow::Run()
{
    const int32_t layoutWidth = GetLayoutWidth(lineBox, idx);
    if (!TakeObstacles())
        return frNothing;
    lineNumbering = IsPrintLayout(doc) && lineBox->Area == arBody && !inTable &&
                    PageSetupSectionOf(doc, idx)->PageSetup.LineNumberCountBy > 0;
    if (BreaksPageBefore())
        return frNothing | frPageBreak;

    int32_t right = ParAttr(par, ppRightIndent);
    if (right < 0 && IsDraftView(doc))
        right = 0;
    width = layoutWidth - right;
    wrap.Obstacles = haveObstacles ? &obstacles : nullptr;
    wrap.RowTop = lineBox->FillHeight;
    wrapPtr = haveObstacles ? &wrap : nullptr;

    BreakIfChanged();
    if (LineCount(par) == 0)
        return frNothing;
    FindFirstLine();
    RenumberNotes();
    FindLastLine();
    if (uint32_t result = 0; DropCapital(result))
        return result;

    noteArea = lineBox->Area == arBody || lineBox->Area == arFootnotes || lineBox->Area == arEndnotes;
    widowControl = ParAttr(par, ppWidowControl) != 0;
    keepTogether = ParAttr(par, ppKeepTogether) != 0;
    loneSection = IsLoneSectionBreakPar(par);
    for (int32_t k = first; k <= last; ++k) {
        const TLineOutcome outcome = PlaceLine(k);
        if (outcome == TLineOutcome::NewShape)
            return frNothing | frNewShape;
        if (outcome == TLineOutcome::Stop)
            break;
    }
    KeepWidowsAndOrphans();

    if (SameDocPos(range.Start, start))
        return frNothing | bits;
    const bool empty = range.Start.Par > range.End.Par ||
                       (range.Start.Par == range.End.Par && range.Start.Offset >= range.End.Offset);
    return (empty || range.Start.Offset >= ParEnd(par) ? frFinished : frNotFinished) | bits;
}

} // namespace

uint32_t FlowParagraph(TBox* lineBox, TDocRange& range)
{
    return TParagraphFlow(lineBox, range).Run();
}

// ---- keep with next ----

bool KeepsWithNext(TDoc& doc, int32_t idx, bool tablePartStart)
{
    TPar& p = *doc.Par(idx);
    if (InTable(doc, idx)) {
        if (tablePartStart && IsDraftView(doc))
            return true;
        TTableRow* row = GetRowData(doc, idx);
        if (row && row->HeaderRow)
            return true;
        TDocRange r;
        GetRowRange(doc, idx, r);
        for (int32_t i = r.Start.Par; i <= r.End.Par; ++i)
            if (ParAttr(*doc.Par(i), ppKeepNext))
                return true;
        return false;
    }
    return ParAttr(p, ppKeepNext) && !p.HasPageOrColumnBreak(true) && !p.GetEndingSection();
}

int32_t KeepChainEnd(TDoc& doc, int32_t idx, int32_t endPar)
{
    auto rowEnd = [&](int32_t par) {
        if (!InTable(doc, par))
            return par;
        TDocRange row;
        GetRowRange(doc, par, row);
        return std::max(par, row.End.Par);
    };
    int32_t last = rowEnd(idx);
    while (last + 1 <= endPar && last + 1 < doc.ParCount() && KeepsWithNext(doc, last + 1, false))
        last = rowEnd(last + 1);
    return last;
}

// ---- a story ----

namespace {

struct TKeepChain {
    bool Open = false;
    int32_t LastPar = -1;
    bool AtTop = false;
    TDocPos Start{};
};

void AdvancePastParagraph(TDoc& doc, TDocRange& range)
{
    TPar& p = *doc.Par(range.Start.Par);
    if (range.Start.Offset >= p.Length && range.Start.Par < range.End.Par) {
        ++range.Start.Par;
        range.Start.Offset = 0;
    }
}

bool RangeEmpty(const TDocRange& r)
{
    return r.Start.Par > r.End.Par || (r.Start.Par == r.End.Par && r.Start.Offset >= r.End.Offset);
}

}

uint32_t FlowStory(TBox* box, TDocRange& range)
{
    TDoc& doc = *box->Doc;
    TPage* page = box->Page ? box->Page : static_cast<TPage*>(box);
    TFlowMarks marks(page);
    TKeepChain chain;
    uint32_t result = 0;
    bool stoppedAtNothing = false, newShape = false;
    const bool balancing = ViewOf(doc).Balancing != 0;

    auto rollBackChain = [&]() {
        const TFlowMark m = marks.RollBackTo(3, newShape);
        range.Start = m.Start;
        result = m.Result;
        chain.Open = false;
        // A chain that began in a table's last rows leaves that table box
        // without them: gone when empty, else no longer its table's end.
        TBox* last = box->LastChild();
        if (last && (last->Flags & bfTable)) {
            TDocRange t;
            GetTableRange(doc, static_cast<TTableBox*>(last)->FirstParagraph, t);
            if (last->IsEmpty(0))
                RemoveAndReleaseBox(last);
            else if (!IsParagraphEndPlaced(doc, t.End.Par))
                last->Flags &= ~uint32_t(bfTableEnd);
        }
    };
    auto commitChain = [&]() {
        if (chain.Open)
            marks.Commit(3);
        chain.Open = false;
    };

    while (!RangeEmpty(range)) {
        const int32_t idx = range.Start.Par;
        if (idx >= doc.ParCount())
            break;
        const bool inTable = InTable(doc, idx);
        if (inTable && !(box->Flags & bfCell)) {
            TTableFlowChain tc{chain.Open, chain.AtTop, chain.LastPar};
            const uint32_t r = FlowTable(box, range, marks, tc, result);
            if (tc.RolledBack) {
                range.Start = tc.RollbackStart;
                chain.Open = false;
            } else {
                // The table may have ended the chain or opened one of its own.
                chain.Open = tc.Open;
                chain.AtTop = tc.AtTop;
                chain.LastPar = tc.LastPar;
            }
            if (r & frNewShape)
                newShape = true;
            result = (result & ~(frNothing | frFinished | frNotFinished)) | r;
            if (!(r & frFinished) || (r & frNothing) || (r & frBreaks))
                break;
            if (RangeEmpty(range))
                break;
            // The table is placed: the story is not finished, and a next
            // paragraph that does not fit must not take the table with it.
            result = (result & ~frFinished) | frNotFinished;
            continue;
        }
        // Keep with next.
        if (!inTable && !chain.Open && range.Start.Offset == 0 && box->Area != arHeaders && !balancing &&
            KeepsWithNext(doc, idx, false)) {
            chain.Open = true;
            chain.LastPar = KeepChainEnd(doc, idx, range.End.Par);
            chain.Start = range.Start;
            chain.AtTop = IsAtPageTop(box->LastChild() && (box->LastChild()->Flags & bfLineBox) ? box->LastChild() : box);
            marks.Push(3, result, range.Start, chain.AtTop);
        }
        TBox* lineBox = box->LastChild();
        bool pushed0 = false;
        if (!lineBox || !(lineBox->Flags & bfLineBox) || (lineBox->Flags & bfDropCapBox)) {
            marks.Push(0, result, range.Start);
            pushed0 = true;
            lineBox = AddChildBox(box, bfLineBox, box->Area);
            lineBox->Bounds.Right = box->Width();
            lineBox->Margins.Left = box->Margins.Left;
            lineBox->Margins.Right = box->Margins.Right;
            lineBox->Lines = lineBox->Lines ? (lineBox->Lines->Clear(), lineBox->Lines) : AcquireList();
            int32_t y = box->Margins.Top;
            if (box->Count() > 1)
                y = box->Child(box->Count() - 2)->Bounds.Bottom;
            lineBox->MoveTo(y);
        }
        TPar& par = *doc.Par(idx);
        TDocRange sub = range;
        if (range.End.Par != idx) {
            sub.End.Par = idx;
            sub.End.Offset = par.Length;
        }
        const uint32_t r = FlowParagraph(lineBox, sub);
        result |= r & frBreaks;
        if (r & frNothing) {
            if (r & frNewShape)
                newShape = true;
            if (pushed0)
                marks.RollBackTo(0, newShape);
            if (chain.Open) {
                if (chain.AtTop || (r & frPageBreak))
                    commitChain();
                else
                    rollBackChain();
            }
            if (newShape)
                result &= ~frNotFinished;
            stoppedAtNothing = true;
            result |= r & frBreaks;
            break;
        }
        if (pushed0)
            marks.Commit(0);
        range.Start = sub.Start;
        if (range.Start.Offset >= par.Length) {
            if (range.Start.Par < range.End.Par) {
                ++range.Start.Par;
                range.Start.Offset = 0;
            }
        }
        if (chain.Open && idx > chain.LastPar)
            commitChain();
        // The paragraphs hidden under a collapsed heading take no room.
        if (!(r & frNotFinished) && box->Area == arBody && range.Start.Par == idx + 1 && range.Start.Offset == 0) {
            const int32_t last = LastHiddenAfter(doc, idx);
            if (last >= 0) {
                if (SectionOfParagraph(doc, idx + 1) != SectionOfParagraph(doc, last) ||
                    doc.Par(last)->GetEndingSection())
                    result |= frSectionBreak;
                if (last >= range.End.Par)
                    range.Start = range.End;
                else
                    range.Start = {last + 1, 0};
            }
        }
        if (r & frNotFinished) {
            result |= frNotFinished;
            if (chain.Open) {
                if (!chain.AtTop)
                    rollBackChain(), result |= frNotFinished;
                else
                    commitChain();
            }
            break;
        }
        if (RangeEmpty(range)) {
            result |= frFinished;
            result &= ~frNotFinished;
        } else {
            result |= frNotFinished;
        }
        if (result & frBreaks) {
            commitChain();
            break;
        }
        AdvancePastParagraph(doc, range);
        if (RangeEmpty(range)) {
            result |= frFinished;
            result &= ~frNotFinished;
            break;
        }
    }
    if (stoppedAtNothing && !(result & frNotFinished))
        result |= frNothing;
    if (newShape)
        result |= frNewShape;
    if (!(result & (frNothing | frFinished | frNotFinished)))
        result |= frNothing;
    if (result & frFinished)
        result &= ~(frNothing | frNotFinished);
    else if (result & frNotFinished)
        result &= ~frNothing;
    marks.CommitAll();
    return result;
}
