// The box tree: pools, snapshots, queries, stacking, pixel geometry and hits.
#include "layout/Box.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/TableRows.h"
#include "foundation/Imaging.h"
#include "foundation/Memory.h"
#include "foundation/Units.h"
#include "layout/Line.h"
#include "layout/Pages.h"
#include "layout/ShapeLayout.h"

namespace {

// Keeps the box tree of a page: boxes measured in twips that hold child boxes, lines or both, and
// pixel copies of their geometry. AcquireBox takes boxes from one pool per kind and resets them;
// ReleaseBox empties them and puts them back. Layout can push snapshots of a page and return to
// the newest, which cuts the lines and releases the boxes added since. A box and its lines point
// at each other, so code that drops a line from a box also has to deal with the line's link.
// HitTest reads pixel geometry, so UpdatePixelGeometry has to run first.
struct TBoxPool {
    TList* List = nullptr;
    int32_t Free = 0;
};
// Indexed by kind. Slots 0 to Free - 1 of a pool hold the boxes waiting for reuse.
TBoxPool Pools[BoxKindCount];
// Emptied snapshot buffers of all pages, kept for the next PushSnapshot.
TList* SpareSnapshots = nullptr;
// No entry may be 0, because ReleaseBox enlarges a full pool by doubling its size.
constexpr int32_t FirstPoolCapacity[BoxKindCount] = {16384, 4096, 32, 512};
// Top bit of a box's Flags, set by RestoreSnapshot and cleared by SweepUnmarked; no box flag may
// use it.
constexpr uint32_t SnapshotMark = 0x80000000u;

// Snapshot record per box and the tail after the records.
struct TSnapRecord {
    TBox* Box;
    int32_t LineCount;
    // Of the bounds only the bottom is saved; the other three edges keep the values they have at
    // the time of a restore.
    int32_t Bottom;
    int32_t FillHeight;
};
struct TSnapTail {
    int32_t NextFootnote;
    int32_t NextEndnote;
    // The two fragments and the shape list are copies owned by the snapshot; DropSnapshot releases
    // them.
    TCompoundFragment* Footnotes;
    TCompoundFragment* Endnotes;
    TList* Shapes;
    int32_t RecordCount;
};

TBoxPool& PoolOf(uint8_t kind)
{
    TBoxPool& p = Pools[kind];
    if (!p.List) {
        p.List = NewList();
        p.List->SetCount(FirstPoolCapacity[kind]);
    }
    return p;
}

TBox* ConstructBox(uint8_t kind, TDoc* doc)
{
    TBox* b;
    switch (kind) {
    case bkCell: b = new TCellBox; break;
    case bkTable: b = new TTableBox; break;
    case bkPage: b = new TPage(doc); break;
    default: b = new TBox; break;
    }
    b->Kind = kind;
    return b;
}

void ReleaseFragment(TCompoundFragment*& f)
{
    if (f)
        ReleaseCompoundFragment(f);
    f = nullptr;
}

// Appends one record for the box and then those of its subtree, so the page's own record comes
// first.
void SnapshotBox(TBox* box, TMemory& buf)
{
    TSnapRecord r{box, box->LineCountHere(), box->Bounds.Bottom, box->FillHeight};
    buf.AddData(&r, sizeof r);
    for (int i = box->Count() - 1; i >= 0; --i)
        SnapshotBox(box->Child(i), buf);
}

// Releases every box of the tree that does not carry the mark; clears the marks.
void SweepUnmarked(TBox* box)
{
    // Goes backwards, so that deleting a child does not shift the ones still to be visited.
    for (int i = box->Count() - 1; i >= 0; --i) {
        TBox* c = box->Child(i);
        if (c->Flags & SnapshotMark) {
            SweepUnmarked(c);
        } else {
            // Taken out of the list first, as ReleaseBox does not touch the parent and a pooled
            // box must not stay in a tree.
            box->Delete(i);
            ReleaseBox(c);
        }
    }
    box->Flags &= ~SnapshotMark;
}

// Shortens the box to its first count lines. The back link is cleared only where it still names
// this box: a line that has since been placed in another box keeps that link.
void CutLines(TBox* box, int32_t count)
{
    if (!box->Lines)
        return;
    for (int i = box->Lines->Count() - 1; i >= count; --i) {
        TLine* l = box->LineAt(i);
        if (l && l->Box == box)
            l->Box = nullptr;
    }
    if (count < box->Lines->Count())
        box->Lines->SetCount(count);
}

// Calls f for the lines under box until f returns true, and tells whether that happened. Declared
// ahead because this walk and the one for drop capitals call each other.
template <class F>
bool ForEachLine(const TBox* box, TAreaSet areas, bool forward, F&& f);

// A line box with drop capitals in boxes of their own: each letter's line
// comes in text order, right before the first row of its paragraph here.
template <class F>
bool ForEachLineWithDropCaps(const TBox* box, TAreaSet areas, bool forward, F&& f)
{
    const int n = box->Lines->Count(), m = box->Count();
    // Marks the children already walked, so that none is visited twice.
    std::vector<char> done(size_t(m), 0);
    auto dropCapsOf = [&](const TPar* par) {
        for (int c = 0; c < m; ++c) {
            const int i = forward ? c : m - 1 - c;
            const TBox* child = box->Child(i);
            const TLine* first = child->Lines && child->Lines->Count() ? child->LineAt(0) : nullptr;
            if (done[size_t(i)] || !first || first->Paragraph != par)
                continue;
            done[size_t(i)] = 1;
            if (ForEachLine(child, areas, forward, f))
                return true;
        }
        return false;
    };
    for (int k = 0; k < n; ++k) {
        const int i = forward ? k : n - 1 - k;
        TLine* l = box->LineAt(i);
        if (!l)
            continue;
        // Slots emptied by ForgetLineSlot are null, so the search goes back to the nearest line
        // that still exists.
        const TLine* before = nullptr;
        for (int j = i - 1; j >= 0 && !before; --j)
            before = box->LineAt(j);
        const bool firstOfPar = !before || before->Paragraph != l->Paragraph;
        if (forward && firstOfPar && dropCapsOf(l->Paragraph))
            return true;
        if (f(l))
            return true;
        // Walking backwards, the letters come after the row that they precede in text order.
        if (!forward && firstOfPar && dropCapsOf(l->Paragraph))
            return true;
    }
    // Children that matched no paragraph's first row here, such as those without lines of their
    // own, come last in either direction.
    for (int c = 0; c < m; ++c) {
        const int i = forward ? c : m - 1 - c;
        if (!done[size_t(i)] && ForEachLine(box->Child(i), areas, forward, f))
            return true;
    }
    return false;
}

// An empty area set means no filter. A box of an unwanted area shuts out its whole subtree, while
// a box with arNone lets the walk pass on to its children.
template <class F>
bool ForEachLine(const TBox* box, TAreaSet areas, bool forward, F&& f)
{
    if (areas && box->Area != arNone && !(areas & AreaBit(box->Area)))
        return false;
    if (box->Lines && box->Lines->Count() && box->Count())
        return ForEachLineWithDropCaps(box, areas, forward, f);
    if (box->Lines) {
        const int n = box->Lines->Count();
        for (int k = 0; k < n; ++k) {
            TLine* l = box->LineAt(forward ? k : n - 1 - k);
            if (l && f(l))
                return true;
        }
    }
    const int n = box->Count();
    for (int k = 0; k < n; ++k)
        if (ForEachLine(box->Child(forward ? k : n - 1 - k), areas, forward, f))
            return true;
    return false;
}

// Puts the children one below another from y on. With onlyStories, children outside the body and
// header areas stay where they are and take up no height.
void StackFrom(TBox* box, int32_t y, bool onlyStories)
{
    for (int i = 0; i < box->Count(); ++i) {
        TBox* c = box->Child(i);
        if (onlyStories && c->Area != arBody && c->Area != arHeaders)
            continue;
        c->MoveTo(y);
        y = c->Bounds.Bottom;
    }
}

int32_t ChildrenHeight(const TBox* box)
{
    int32_t h = 0;
    for (int i = 0; i < box->Count(); ++i)
        h += box->Child(i)->Height();
    return h;
}

}

// ---- boxes ----

bool IsLineOnLivePage(const TLine* line)
{
    if (!line || !line->Box)
        return false;
    // A box without a page pointer is taken to be the page itself.
    const TPage* page = line->Box->Page ? line->Box->Page : static_cast<const TPage*>(line->Box);
    const TDoc* doc = page->Doc;
    // A page no longer in the document may still carry an old index, so the slot must hold this
    // very page. The range test has to come before the slot is read.
    return doc && page->PageIndex >= 0 && page->PageIndex < doc->Pages->Count() &&
           doc->Pages->Get(page->PageIndex) == static_cast<const TObject*>(page);
}

// Empties the line's slot instead of removing it, so that the BoxIndex of the lines behind it
// stays right; walks over Lines must therefore expect nulls. Does nothing if the slot holds
// another line by now. The page is flagged, and line->Box is left unchanged.
void ForgetLineSlot(TLine* line)
{
    TBox* box = line->Box;
    if (!box || !box->Lines || line->BoxIndex >= box->Lines->Count() || box->Lines->Get(line->BoxIndex) != line)
        return;
    box->Lines->Put(line->BoxIndex, nullptr);
    TBox* page = box->Page ? static_cast<TBox*>(box->Page) : box;
    page->Flags |= bfLinesDropped;
}

// Judges by the first line only; the rest of the paragraph may be on another page or not placed at
// all.
bool IsParagraphPlaced(TDoc& doc, int32_t par)
{
    TPar& p = *doc.Par(par);
    return (p.Flags & pfLaidOut) && p.Lines && p.Lines->Count() && IsLineOnLivePage(p.Lines->Obj<TLine>(0));
}

// Judges by the last line and, unlike IsParagraphPlaced, does not ask for pfLaidOut.
bool IsParagraphEndPlaced(TDoc& doc, int32_t par)
{
    TPar& p = *doc.Par(par);
    return p.Lines && p.Lines->Count() && IsLineOnLivePage(p.Lines->Obj<TLine>(p.Lines->Count() - 1));
}

TLine* TBox::LineAt(int i) const
{
    return Lines->Obj<TLine>(i);
}

// Empties the list of lines but keeps the list itself for reuse. As in CutLines, a line that names
// another box keeps its link.
void DetachLines(TBox* box)
{
    if (!box->Lines)
        return;
    for (int i = 0; i < box->Lines->Count(); ++i) {
        TLine* l = box->LineAt(i);
        if (l && l->Box == box)
            l->Box = nullptr;
    }
    box->Lines->Clear();
}

TBox::~TBox()
{
    if (Lines) {
        DetachLines(this);
        Lines->Release();
        Lines = nullptr;
    }
    // Children are deleted outright here and do not go back to the pools.
    for (int i = Count() - 1; i >= 0; --i)
        delete Child(i);
    Clear();
}

TTableBox::~TTableBox() = default;

TPage::TPage(TDoc* doc)
{
    Doc = doc;
    Kind = bkPage;
    Shapes = NewList();
}

TPage::~TPage()
{
    delete ShapeRects;
    if (Shapes)
        Shapes->Release();
    ReleaseFragment(PendingFootnotes);
    ReleaseFragment(PendingEndnotes);
    // Popped one by one, because each snapshot owns copies that deleting the list alone would not
    // release.
    if (Snapshots) {
        while (Snapshots->Count())
            PopSnapshot();
        delete Snapshots;
    }
    delete PlacedShapes;
}

// Takes a box from the pool or builds one, and resets it in both cases, since a pooled box still
// has its old values. For bkPage the parent argument is really the document, cast by AcquirePage.
// The box is not added to the parent's list; AddChildBox does that for plain boxes.
TBox* AcquireBox(TBox* parent, uint8_t kind)
{
    TBoxPool& pool = PoolOf(kind);
    TBox* b;
    if (pool.Free > 0) {
        b = pool.List->Obj<TBox>(--pool.Free);
        pool.List->Put(pool.Free, nullptr);
    } else {
        b = ConstructBox(kind, kind == bkPage ? reinterpret_cast<TDoc*>(parent) : nullptr);
    }
    b->Flags = 0;
    b->Area = arNone;
    b->Bounds = {};
    b->Margins = {};
    b->MaxHeight = 0x7FFFFFFF;
    b->ExtraBottom = 0;
    b->FillHeight = 0;
    b->SeparatorHeight = 0;
    b->ColumnIndex = 255;
    if (kind == bkTable) {
        auto* t = static_cast<TTableBox*>(b);
        t->HeaderRowCount = t->HeaderHeight = t->HeaderLastParagraph = 0;
    }
    if (kind == bkPage) {
        auto* p = static_cast<TPage*>(b);
        p->Doc = reinterpret_cast<TDoc*>(parent);
        p->Parent = nullptr;
        p->Page = nullptr;
        p->HeaderField = p->FooterField = nullptr;
        p->HeaderBox = p->FooterBox = nullptr;
        p->NextFootnoteNumber = p->NextEndnoteNumber = 1;
        p->StartFootnoteNumber = p->StartEndnoteNumber = 1;
        p->StartedWithNotes = false;
        p->CropTop = 0;
        p->Section = nullptr;
        if (!p->Shapes)
            p->Shapes = NewList();
    } else {
        b->Parent = parent;
        // A parent that has no parent itself is taken to be the page, so a box must be acquired
        // under a tree that already hangs from its page.
        b->Page = parent->Parent ? parent->Page : static_cast<TPage*>(parent);
        b->Doc = parent->Doc;
    }
    return b;
}

TPage* AcquirePage(TDoc* doc)
{
    return static_cast<TPage*>(AcquireBox(reinterpret_cast<TBox*>(doc), bkPage));
}

TBox* AddChildBox(TBox* parent, uint32_t flags, uint8_t area)
{
    TBox* b = AcquireBox(parent, bkPlain);
    // Set after AcquireBox, which resets both fields.
    b->Flags = flags;
    b->Area = area;
    parent->Add(b);
    return b;
}

// Returns the box and its subtree to the pools, or deletes them while memory is over the limit.
// The caller must already have taken the box out of its parent's list, or use RemoveAndReleaseBox.
// No pointer to the box may be used afterwards.
void ReleaseBox(TBox* box)
{
    if (OverMemoryLimit()) {
        delete box;
        return;
    }
    if (box->Lines)
        DetachLines(box);
    ReleaseChildBoxes(box);
    // A page gives up its snapshots, fragments and shape data now and not at its next use, so that
    // waiting pages do not hold on to them. The emptied Shapes and Snapshots lists stay for reuse.
    if (box->Kind == bkPage) {
        auto* p = static_cast<TPage*>(box);
        p->Shapes->Clear();
        if (p->Snapshots)
            while (p->Snapshots->Count())
                p->PopSnapshot();
        delete p->ShapeRects;
        p->ShapeRects = nullptr;
        ReleaseFragment(p->PendingFootnotes);
        ReleaseFragment(p->PendingEndnotes);
        delete p->PlacedShapes;
        p->PlacedShapes = nullptr;
    }
    TBoxPool& pool = PoolOf(box->Kind);
    // Every slot is taken, so the list doubles: a full pool of 32 slots grows to 64.
    if (pool.Free == pool.List->Count())
        pool.List->SetCount(pool.List->Count() * 2);
    pool.List->Put(pool.Free++, box);
}

void ReleaseChildBoxes(TBox* box)
{
    for (int i = box->Count() - 1; i >= 0; --i)
        ReleaseBox(box->Child(i));
    box->Clear();
}

void RemoveAndReleaseBox(TBox* box)
{
    if (box->Parent)
        box->Parent->Remove(box);
    ReleaseBox(box);
}

int32_t BoxPoolFree(uint8_t kind)
{
    return Pools[kind].Free;
}

// Deletes only the boxes waiting in the pools; those in use still belong to their trees.
void FreeBoxPools()
{
    for (TBoxPool& p : Pools) {
        if (!p.List)
            continue;
        for (int i = 0; i < p.Free; ++i)
            delete p.List->Obj<TBox>(i);
        delete p.List;
        // The reset lets PoolOf build the pool anew if a box is acquired or released later.
        p = {};
    }
    if (SpareSnapshots) {
        for (int i = 0; i < SpareSnapshots->Count(); ++i)
            delete SpareSnapshots->Obj<TMemory>(i);
        delete SpareSnapshots;
        SpareSnapshots = nullptr;
    }
}

// ---- snapshots ----

void TPage::PushSnapshot()
{
    TMemory* buf;
    if (SpareSnapshots && SpareSnapshots->Count()) {
        buf = SpareSnapshots->Obj<TMemory>(SpareSnapshots->Count() - 1);
        SpareSnapshots->DeleteLast();
        buf->SetLength(0);
    } else {
        buf = new TMemory;
    }
    // The buffer holds one record per box followed by a single tail, which readers find by
    // counting back from the end.
    SnapshotBox(this, *buf);
    // The notes and shapes are copied because the page goes on changing its own. RecordCount is
    // worked out here, while the buffer still holds nothing but records.
    TSnapTail tail{NextFootnoteNumber,
                   NextEndnoteNumber,
                   PendingFootnotes ? CloneCompoundFragment(*PendingFootnotes) : nullptr,
                   PendingEndnotes ? CloneCompoundFragment(*PendingEndnotes) : nullptr,
                   Shapes->PooledCopy(),
                   int32_t(buf->Length() / int32_t(sizeof(TSnapRecord)))};
    buf->AddData(&tail, sizeof tail);
    if (!Snapshots)
        Snapshots = NewList();
    Snapshots->Add(buf);
}

int TPage::SnapshotCount() const
{
    return Snapshots ? Snapshots->Count() : 0;
}

// Returns the page to its newest snapshot, which must exist and stays on the stack, so the same
// state can be restored again. It can only undo additions: lines and boxes removed since the push
// do not come back, and a recorded box must not have been released in the meantime, since the
// records point straight at it.
void TPage::RestoreSnapshot()
{
    TMemory* buf = Snapshots->Obj<TMemory>(Snapshots->Count() - 1);
    TSnapTail tail;
    std::memcpy(&tail, buf->Data() + buf->Length() - int32_t(sizeof tail), sizeof tail);
    NextFootnoteNumber = tail.NextFootnote;
    NextEndnoteNumber = tail.NextEndnote;
    // The saved fragment stays with the snapshot, so its content is copied into the page's own or
    // cloned. No saved fragment means there were no pending notes then, and the present ones are
    // released.
    auto restoreNotes = [](TCompoundFragment*& mine, TCompoundFragment* saved) {
        if (!saved)
            ReleaseFragment(mine);
        else if (mine)
            mine->AssignRanges(*saved);
        else
            mine = CloneCompoundFragment(*saved);
    };
    restoreNotes(PendingFootnotes, tail.Footnotes);
    restoreNotes(PendingEndnotes, tail.Endnotes);
    if (!(Flags & bfKeepShapes))
        Shapes->Assign(tail.Shapes);
    const auto* rec = reinterpret_cast<const TSnapRecord*>(buf->Data());
    // Every recorded box is trimmed and marked before the sweep, which takes an unmarked box for
    // one added since. A box recorded with 5 lines that now has 8 loses the last 3.
    for (int32_t i = 0; i < tail.RecordCount; ++i) {
        TBox* b = rec[i].Box;
        CutLines(b, rec[i].LineCount);
        b->Bounds.Bottom = rec[i].Bottom;
        b->FillHeight = rec[i].FillHeight;
        b->Flags |= SnapshotMark;
    }
    SweepUnmarked(this);
}

// Releases the copies named in the tail, which must be read before the buffer is emptied, and
// keeps the buffer for the next push.
void TPage::DropSnapshot(TMemory* buf)
{
    TSnapTail tail;
    std::memcpy(&tail, buf->Data() + buf->Length() - int32_t(sizeof tail), sizeof tail);
    tail.Shapes->Release();
    if (tail.Footnotes)
        ReleaseCompoundFragment(tail.Footnotes);
    if (tail.Endnotes)
        ReleaseCompoundFragment(tail.Endnotes);
    buf->SetLength(0);
    Snapshots->Remove(buf);
    if (!SpareSnapshots)
        SpareSnapshots = NewList();
    SpareSnapshots->Add(buf);
}

// Needs at least one snapshot on the stack. The page itself stays as it is.
void TPage::PopSnapshot()
{
    DropSnapshot(Snapshots->Obj<TMemory>(Snapshots->Count() - 1));
}

// A header that reaches below the top margin pushes the body down: with a margin of 1000 and a
// header ending at 1300 the result is 1300. Without a section the page box's own margin counts.
int32_t TPage::GetBodyTop() const
{
    int32_t top = Section ? Section->PageSetup.TopMargin : Margins.Top;
    if (HeaderBox)
        top = std::max(top, HeaderBox->Bounds.Bottom);
    return top;
}

// Gives a distance from the lower edge of the page, not a coordinate. On a page 16000 high, a
// footer starting at 14500 takes 1500, which wins over a margin of 1000.
int32_t TPage::GetBodyBottom() const
{
    int32_t bottom = Section ? Section->PageSetup.BottomMargin : Margins.Bottom;
    if (FooterBox)
        bottom = std::max(bottom, Height() - FooterBox->Bounds.Top);
    return bottom;
}

// ---- coordinates ----

TIntPoint TBox::LocalToAncestorTwips(TIntPoint p, const TBox* ancestor) const
{
    // The ancestor's own offset is not added. If ancestor is null or not above this box, the sum
    // runs up to the root and includes the root's offset.
    for (const TBox* b = this; b && b != ancestor; b = b->Parent) {
        p.X += b->Bounds.Left;
        p.Y += b->Bounds.Top;
    }
    return p;
}

// The same sum over the pixel bounds, which are only as fresh as the last UpdatePixelGeometry.
TIntPoint TBox::LocalToAncestor(TIntPoint p, const TBox* ancestor) const
{
    for (const TBox* b = this; b && b != ancestor; b = b->Parent) {
        p.X += b->PixelBounds.Left;
        p.Y += b->PixelBounds.Top;
    }
    return p;
}

// A box without a page gets the point back unchanged, because the walk ends at once.
TIntPoint TBox::LocalToPage(TIntPoint p) const
{
    return LocalToAncestor(p, Page ? static_cast<const TBox*>(Page) : this);
}

bool TBox::HasAncestor(const TBox* other) const
{
    for (const TBox* b = Parent; b; b = b->Parent)
        if (b == other)
            return true;
    return false;
}

namespace {

// The box itself or its nearest ancestor with any of flags, else null.
TBox* SelfOrAncestorWith(TBox* box, uint32_t flags)
{
    for (TBox* b = box; b; b = b->Parent)
        if (b->Flags & flags)
            return b;
    return nullptr;
}

} // namespace

// Starts at the parent, so the box's own flag does not count.
bool TBox::InBeginningCell() const
{
    return SelfOrAncestorWith(Parent, bfCellBegins) != nullptr;
}

TBox* TBox::GetColumn()
{
    return SelfOrAncestorWith(this, bfColumn);
}

// The column wins even if a story area lies nearer. Outside a column, it is the nearest story area
// that is neither table nor cell.
TBox* TBox::GetFlowContainer()
{
    if (TBox* c = GetColumn())
        return c;
    for (TBox* b = this; b; b = b->Parent)
        if ((b->Flags & bfStoryArea) && !(b->Flags & (bfTable | bfCell)))
            return b;
    return nullptr;
}

TBox* TBox::FindCellBox()
{
    return SelfOrAncestorWith(this, bfCell);
}

TBox* TBox::FindTableBox()
{
    return SelfOrAncestorWith(this, bfTable);
}

// Finds the area in the box's column or appends it, with the column's width and side margins.
// Returns null outside a column; otherwise a call may change the tree.
TBox* TBox::GetStoryArea(uint8_t area)
{
    TBox* column = GetColumn();
    if (!column)
        return nullptr;
    for (int i = 0; i < column->Count(); ++i) {
        TBox* c = column->Child(i);
        if ((c->Flags & bfStoryArea) && c->Area == area)
            return c;
    }
    TBox* a = AddChildBox(column, bfStoryArea, area);
    a->Bounds.Right = column->Width();
    a->Margins.Left = column->Margins.Left;
    a->Margins.Right = column->Margins.Right;
    // The new area is already counted, so the child before it is at Count() - 2.
    if (column->Count() > 1)
        a->MoveTo(column->Child(column->Count() - 2)->Bounds.Bottom);
    return a;
}

// A cell's left edge is the right edge of the cell before it, or the row's left for the first one.
// With right edges 2000 and 5000, cell 1 spans 2000 to 5000. A box tied to no row or cell gets
// NoCellBound on both sides.
void GetCellBoundaries(const TCellBox& cell, int32_t& left, int32_t& right)
{
    if (cell.CellIndex < 0 || !cell.Row || !cell.Cell) {
        left = right = NoCellBound;
        return;
    }
    const TTableRow& row = *cell.Row;
    right = cell.Cell->RightEdge;
    left = cell.CellIndex > 0 ? row.Cells[cell.CellIndex - 1].RightEdge : row.Left;
}

// ---- line queries ----

bool TBox::IsEmpty(TAreaSet areas) const
{
    return !ForEachLine(this, areas, true, [](TLine*) { return true; });
}

TLine* TBox::GetFirstLine(TAreaSet areas) const
{
    TLine* found = nullptr;
    ForEachLine(this, areas, true, [&](TLine* l) { return (found = l) != nullptr; });
    return found;
}

TLine* TBox::GetLastLine(TAreaSet areas) const
{
    TLine* found = nullptr;
    ForEachLine(this, areas, false, [&](TLine* l) { return (found = l) != nullptr; });
    return found;
}

TList* TBox::CollectLines(TAreaSet areas) const
{
    TList* list = AcquireList();
    ForEachLine(this, areas, true, [&](TLine* l) {
        list->Add(l);
        return false;
    });
    return list;
}

int32_t TBox::CountLines(TAreaSet areas) const
{
    int32_t n = 0;
    ForEachLine(this, areas, true, [&](TLine*) {
        ++n;
        return false;
    });
    return n;
}

// Searches for a line outside the range, so a box without lines gives true. Only paragraph indexes
// are compared, not the positions inside them.
bool TBox::LinesWithinRange(TAreaSet areas, const TDocRange& range) const
{
    return !ForEachLine(this, areas, true, [&](TLine* l) {
        const int32_t p = l->Paragraph->GetIndex();
        return p < range.Start.Par || p > range.End.Par;
    });
}

// Counts the lines that come before this one in walking order. Header lines are numbered apart
// from body and notes. A line that the walk does not meet yields the number of lines walked, not
// an error value.
int32_t LineIndexOnPage(const TPage& page, const TLine& line)
{
    const bool inHeaders = line.Box && line.Box->Area == arHeaders;
    const TAreaSet areas = inHeaders ? AreaBit(arHeaders) : (AreaBit(arBody) | AreaBit(arFootnotes) | AreaBit(arEndnotes));
    int32_t index = 0;
    ForEachLine(&page, areas, true, [&](TLine* l) {
        if (l == &line)
            return true;
        ++index;
        return false;
    });
    return index;
}

// Takes the smallest index found, and returns 0x7FFFFFFF if the paragraph has no line here.
int32_t TBox::FirstLineOfParagraph(int32_t par) const
{
    int32_t best = 0x7FFFFFFF;
    ForEachLine(this, 0, true, [&](TLine* l) {
        if (l->Paragraph->GetIndex() == par)
            best = std::min(best, l->LineIndex);
        return false;
    });
    return best;
}

// Judged by the first body or note line. Header lines are passed over, so a box with nothing else
// gives null.
TSection* TBox::GetSection() const
{
    TLine* l = GetFirstLine(AreaBit(arBody) | AreaBit(arFootnotes) | AreaBit(arEndnotes));
    if (!l || !Doc)
        return nullptr;
    return SectionOfParagraph(*Doc, l->Paragraph->GetIndex());
}

// ---- stacking ----

void TBox::StackTop()
{
    StackFrom(this, Margins.Top, false);
}

void TBox::StackBottom(bool moveShapes)
{
    // Works upward from the bottom margin. With a height of 1000, a margin of 100 and children 300
    // and 200 high, the last child's top is 700 and the first one's is 400.
    int32_t y = Height() - Margins.Bottom;
    int32_t shift = 0;
    for (int i = Count() - 1; i >= 0; --i) {
        TBox* c = Child(i);
        const int32_t top = y - c->Height();
        // Measured before MoveTo overwrites the old top.
        if (i == 0)
            shift = top - c->Bounds.Top;
        c->MoveTo(top);
        y = top;
    }
    if (moveShapes && shift && Page && Count()) {
        TBox* first = Child(0);
        for (int i = 0; i < Page->Shapes->Count(); ++i) {
            const auto s = int32_t(Page->Shapes->Int(i));
            // A shape placed for a cell is relative to its line box and moves with it.
            if (ShapePlacementBox(s))
                continue;
            const int rel = ShapeRelV(s);
            TDocPos a;
            if ((rel != 2 && rel != 3) || !ShapeAnchor(s, a) || a.Par < 0 || a.Par >= Doc->ParCount())
                continue;
            // Page coordinates that follow the paragraph of a line the stacking moved.
            const TList* lines = Doc->Par(a.Par)->Lines;
            // Only a paragraph with a line in or below the first child counts, since shift is how
            // far that child moved.
            bool moved = false;
            for (int k = 0; lines && k < lines->Count() && !moved; ++k) {
                const TBox* b = lines->Obj<TLine>(k)->Box;
                moved = b && (b == first || b->HasAncestor(first));
            }
            TIntRect r;
            if (moved && ShapeRect(s, r)) {
                r.Top += shift;
                r.Bottom += shift;
                SetShapeRect(s, r);
            }
        }
    }
}

// With 1000 of inner height and 600 of children, the stack starts 200 below the top margin.
// Children taller than the box make the rest negative, and they stick out above as well.
void TBox::StackCentered()
{
    const int32_t free = InnerHeight() - ChildrenHeight(this);
    StackFrom(this, Margins.Top + free / 2, false);
}

void TBox::StackStoryAreas()
{
    StackFrom(this, Margins.Top, true);
}

// A box that is not a cell, or a cell without a record, is stacked from the top.
void TBox::AlignCellContent()
{
    if (!Count())
        return;
    const auto* cell = Kind == bkCell ? static_cast<const TCellBox*>(this) : nullptr;
    const uint8_t align = cell && cell->Cell ? cell->Cell->VerticalAlign : 0;
    if (align == cvaCenter)
        StackCentered();
    else if (align == cvaBottom)
        StackBottom(false);
    else
        StackTop();
}

// ---- pixels ----

void TBox::UpdatePixelGeometry()
{
    TDoc& doc = *Doc;
    PixelBounds = TwipsRectToPixels(doc, Bounds);
    // Bounds are relative to the parent, so its pixel width and height are the limits. This keeps
    // a rounded edge from passing the parent's.
    if (Parent) {
        PixelBounds.Right = std::min(PixelBounds.Right, Parent->PixelBounds.Right - Parent->PixelBounds.Left);
        PixelBounds.Bottom = std::min(PixelBounds.Bottom, Parent->PixelBounds.Bottom - Parent->PixelBounds.Top);
    }
    PixelMargins = TwipsRectToPixels(doc, Margins);
    if (Kind == bkTable) {
        auto* t = static_cast<TTableBox*>(this);
        t->PixelTableRect = TwipsRectToPixels(doc, t->TableRect);
        int32_t handle = 15;
        if (ScreenUnits.Resolution != 96) {
            handle = ScaleByDpi(handle);
            // Keeps the handle size odd after scaling: 30 becomes 31.
            if (handle % 2 == 0)
                ++handle;
        }
        if (Flags & bfTableStart) {
            TIntRect r{t->PixelTableRect.Left - handle, t->PixelTableRect.Top - handle, t->PixelTableRect.Left,
                       t->PixelTableRect.Top};
            // The handle sits outside the table's top left corner, so it may fall off the page.
            // Its corner in page pixels tells how far to push it back: at X = -6 it moves 6 to the
            // right.
            TIntPoint tl = LocalToPage({r.Left, r.Top});
            if (Page && (HidesWhiteSpace(doc) || IsDraftView(doc)))
                tl.Y -= Page->PixelMargins.Top;
            const int32_t dx = tl.X < 0 ? -tl.X : 0, dy = tl.Y < 0 ? -tl.Y : 0;
            t->MoveHandleRect = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
        }
        if (Flags & bfTableEnd) {
            // A plain handle of 15 gives a resize handle of 8.
            const int32_t s = handle / 2 + 1;
            TIntRect r{t->PixelTableRect.Right, t->PixelTableRect.Bottom, t->PixelTableRect.Right + s,
                       t->PixelTableRect.Bottom + s};
            const TIntPoint br = LocalToPage({r.Right, r.Bottom});
            if (Page) {
                const int32_t pw = Page->PixelBounds.Right - Page->PixelBounds.Left;
                const int32_t ph = Page->PixelBounds.Bottom - Page->PixelBounds.Top;
                // Pushes the handle back inside the right and lower page edges: on a page 800
                // wide, a right edge at 805 moves it 5 to the left.
                const int32_t dx = br.X > pw ? br.X - pw : 0, dy = br.Y > ph ? br.Y - ph : 0;
                r = {r.Left - dx, r.Top - dy, r.Right - dx, r.Bottom - dy};
            }
            t->ResizeHandleRect = r;
        }
    }
    if (Kind == bkCell && !(Flags & (bfMergedAway | bfRowEnd))) {
        auto* c = static_cast<TCellBox*>(this);
        if (c->Cell)
            for (int k = 0; k < CellBorderCount; ++k) {
                TBorder& b = c->Cell->Borders[k];
                const bool horizontal = k == cbTop || k == cbBottom;
                int32_t px = horizontal ? TwipsToPixelsY(doc, b.Width) : TwipsToPixelsX(doc, b.Width);
                // A thin border would round to 0 pixels and vanish, so each width other than 0
                // gets at least 1.
                if (b.Width != 0)
                    px = std::max(px, 1);
                b.PixelWidth = px;
            }
    }
    // Comes last, because the children are clipped to the PixelBounds set above.
    for (int i = Count() - 1; i >= 0; --i)
        Child(i)->UpdatePixelGeometry();
}

// ---- hit test ----

namespace {

struct THitState {
    TBox* Best = nullptr;
    // The starting values are small enough for their sum to fit in 32 bits.
    int32_t BestOverX = 0x3FFFFFFF, BestOverY = 0x3FFFFFFF;
    TBox* Root = nullptr;
    bool AnyBox = false;
    TAreaSet Areas = 0;
};

// Depth of the nearest box from b upward that contains the point, or -1 if there is none below
// root. It relies on overshoots stored during this walk, which works because HitVisit fills in a
// parent before its children.
int ContainingDepth(const TBox* b, const TBox* root)
{
    for (; b && b != root; b = b->Parent)
        if (b->HitOvershootX == 0 && b->HitOvershootY == 0)
            return b->Depth;
    return -1;
}

// x and y are relative to the box's own corner. A box that is merged away or of an unwanted area
// is skipped with its whole subtree.
void HitVisit(THitState& s, TBox* box, int32_t x, int32_t y, int depth)
{
    if (box->Flags & bfMergedAway)
        return;
    if (s.Areas && box->Area != arNone && !(s.Areas & AreaBit(box->Area)))
        return;
    const int32_t w = box->PixelBounds.Right - box->PixelBounds.Left;
    const int32_t h = box->PixelBounds.Bottom - box->PixelBounds.Top;
    // How far the point lies outside, 0 when inside. The right edge itself is outside: with a
    // width of 100, x = 100 gives 1 and x = -3 gives 3.
    box->HitOvershootX = x < 0 ? -x : (x >= w ? x - w + 1 : 0);
    box->HitOvershootY = y < 0 ? -y : (y >= h ? y - h + 1 : 0);
    box->Depth = uint8_t(depth);
    const bool candidate = s.AnyBox || (box->Lines && box->Lines->Count() > 0);
    if (candidate) {
        bool take = false;
        // A box containing the point replaces any earlier choice, so the deeper one wins. A box
        // that misses it must have a deeper containing ancestor than the best so far, or an
        // equally deep one and no larger total overshoot.
        if ((box->HitOvershootX == 0 && box->HitOvershootY == 0) || !s.Best) {
            take = true;
        } else {
            const int mine = ContainingDepth(box, s.Root), best = ContainingDepth(s.Best, s.Root);
            take = mine > best ||
                   (mine == best && s.BestOverX + s.BestOverY >= box->HitOvershootX + box->HitOvershootY);
        }
        if (take) {
            s.Best = box;
            s.BestOverX = box->HitOvershootX;
            s.BestOverY = box->HitOvershootY;
        }
    }
    // Visited in reverse, so that of two siblings with an equal claim the earlier in the list
    // comes last and wins.
    for (int i = box->Count() - 1; i >= 0; --i) {
        TBox* c = box->Child(i);
        HitVisit(s, c, x - c->PixelBounds.Left, y - c->PixelBounds.Top, depth + 1);
    }
}

}

// Takes a point in pixels relative to root and never returns root itself. Unless anyBox is set,
// only boxes with lines qualify. A point outside every box still gets the best near one; null
// means that no box qualified.
TBox* HitTest(TBox* root, int32_t x, int32_t y, bool anyBox, TAreaSet areas)
{
    THitState s;
    s.Root = root;
    s.AnyBox = anyBox;
    s.Areas = areas;
    for (int i = root->Count() - 1; i >= 0; --i) {
        TBox* c = root->Child(i);
        HitVisit(s, c, x - c->PixelBounds.Left, y - c->PixelBounds.Top, 0);
    }
    return s.Best;
}
