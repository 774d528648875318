/*
 * Holds sets of document ranges as consecutive TDocRange records in one memory buffer and keeps
 * them in step with text edits. Methods that add or remove ranges make the last one active, and at
 * least one range must remain because GetRange(0) and Active are used without checks. Normalize
 * gives the sorted, merged form in which Subtract and AdjustForParReplace leave the set. Fragments
 * come from a pool and go back to it, as the selection owned by TPostActions does. References from
 * GetRange point straight into the buffer, so they must not be kept across an insertion or a
 * resize.
 */
#include "document/Fragment.h"

#include <typeinfo>

#include "foundation/Lists.h"

namespace {

constexpr int32_t RangeSize = int32_t(sizeof(TDocRange));
// A released fragment keeps storage of up to 8 ranges, so reuse needs no allocation.
constexpr int32_t PooledStorageLimit = 256;
constexpr int InitialPoolSlots = 16384;

// A stack of released fragments: slots below Count hold fragments ready for reuse, and
// Slots->Count() is merely the room available.
struct TFragmentPool {
    TList* Slots = nullptr;
    int Count = 0;

    ~TFragmentPool()
    {
        while (Count > 0)
            delete Slots->Obj<TCompoundFragment>(--Count);
        delete Slots;
    }
};

TFragmentPool& Pool()
{
    static TFragmentPool pool;
    if (!pool.Slots) {
        pool.Slots = NewList();
        pool.Slots->SetCount(InitialPoolSlots);
    }
    return pool;
}

}

// ---- TCompoundFragment ------------------------------------------------------

TCompoundFragment::TCompoundFragment()
{
    SetLength(RangeSize);
    ClearDocRange(GetRange(0));
}

void TCompoundFragment::SetCount(int n)
{
    if (n < 1) { // a fragment never holds fewer than one range
        Reset();
        return;
    }
    const int old = Count();
    SetLength(RangeSize * n);
    for (int i = old; i < n; ++i) // new ranges start empty, not with stale bytes
        ClearDocRange(GetRange(i));
    ActivateLast();
}

void TCompoundFragment::Reset()
{
    SetLength(RangeSize);
    ClearDocRange(GetRange(0));
    FActive = 0;
    Block = 0;
}

// One range has to cover r by itself. With 0..5 and 5..9 stored separately, 3..7 is not found,
// though it would be after Normalize joins them. When several ranges qualify, the highest index
// wins.
int TCompoundFragment::IndexOfContainingRange(const TDocRange& r) const
{
    for (int i = Count() - 1; i >= 0; --i) {
        const TDocRange& m = GetRange(i);
        if (CompareDocPos(m.Start, r.Start) <= 0 && CompareDocPos(m.End, r.End) >= 0)
            return i;
    }
    return -1;
}

bool TCompoundFragment::Contains(const TCompoundFragment& f) const
{
    for (int i = 0; i < f.Count(); ++i)
        if (IndexOfContainingRange(f.GetRange(i)) < 0)
            return false;
    return true;
}

// Runs from the first range's start to the active range's end, so it spans the whole set only when
// the ranges are in order and the last is active. Both ends are read before out is written, so out
// may be one of this fragment's own ranges.
void TCompoundFragment::GetBounds(TDocRange& out) const
{
    const TDocPos start = GetRange(0).Start;
    const TDocPos end = Active().End;
    out.Start = start;
    out.End = end;
}

void TCompoundFragment::SetSingleRange(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset)
{
    SetCount(1);
    TDocRange& r = GetRange(0);
    // Wipes the page index and line hint left by the former range as well.
    r = TDocRange{};
    SetDocRange(startPar, startOffset, endPar, endOffset, r);
    Block = 0;
}

// Copies the ranges but leaves Block as it was; Assign copies both. The source's active index is
// not taken over.
void TCompoundFragment::AssignRanges(const TCompoundFragment& f)
{
    if (&f == this)
        return;
    TMemory::Assign(&f);
    if (Length() < RangeSize) { // keep the one-range invariant even for a malformed source
        SetLength(RangeSize);
        ClearDocRange(GetRange(0));
    }
    ActivateLast();
}

void TCompoundFragment::Assign(const TMemory* source)
{
    if (const auto* f = dynamic_cast<const TCompoundFragment*>(source)) {
        AssignRanges(*f);
        Block = f->Block;
        return;
    }
    TMemory::Assign(source);
    // A plain memory source may end in a partial record, which is cut off: 70 bytes become 64, two
    // ranges.
    SetLength(Length() / RangeSize * RangeSize);
    if (Length() == 0) {
        SetLength(RangeSize);
        ClearDocRange(GetRange(0));
    }
    ActivateLast();
}

bool TCompoundFragment::SameRanges(const TCompoundFragment& f) const
{
    if (Count() != f.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (!SameDocRange(GetRange(i), f.GetRange(i)))
            return false;
    return true;
}

void TCompoundFragment::DeleteRange(int index)
{
    if (Count() <= 1) { // a fragment never holds fewer than one range
        Reset();
        return;
    }
    DeleteData(index * RangeSize, RangeSize);
    ActivateLast();
}

// An index equal to Count() appends, as Subtract does.
void TCompoundFragment::InsertRange(int index, const TDocRange& r)
{
    const TDocRange copy = r; // r may live inside this buffer
    InsertData(&copy, index * RangeSize, RangeSize);
    ActivateLast();
}

void TCompoundFragment::Normalize()
{
    const int n = Count();
    if (n > 1) {
        auto* ranges = reinterpret_cast<TDocRange*>(Data());
        QuickSortIndexed(
            0, n - 1,
            [ranges](int i, int j) {
                const int c = CompareDocPos(ranges[i].Start, ranges[j].Start);
                return c ? c : CompareDocPos(ranges[i].End, ranges[j].End);
            },
            [ranges](int i, int j) { std::swap(ranges[i], ranges[j]); });
    }
    // Touching ranges merge as well as overlapping ones: 0..5 and 5..8 become 0..8. The index
    // stays put after a merge, since the grown range may reach the next one too.
    for (int i = 0; i + 1 < Count();) {
        TDocRange& cur = GetRange(i);
        const TDocRange& next = GetRange(i + 1);
        if (CompareDocPos(next.Start, cur.End) <= 0) {
            if (CompareDocPos(next.End, cur.End) > 0)
                cur.End = next.End;
            DeleteRange(i + 1);
        } else {
            ++i;
        }
    }
    // Going backwards keeps the remaining indexes valid. If every range is empty, the first
    // survives as a collapsed position.
    for (int i = Count() - 1; i >= 0 && Count() > 1; --i)
        if (IsDocRangeEmpty(GetRange(i)))
            DeleteRange(i);
    ActivateLast();
}

void TCompoundFragment::Subtract(const TCompoundFragment& f)
{
    // f may be this fragment itself: work from a copy of its ranges.
    const int fn = f.Count();
    TDocRange* cut = new TDocRange[size_t(fn)];
    for (int i = 0; i < fn; ++i)
        cut[i] = f.GetRange(i);
    for (int ri = fn - 1; ri >= 0; --ri) {
        const TDocRange r = cut[ri];
        // Tails are appended behind mi, so this pass does not visit them; they begin where r ends
        // and have nothing left to lose to it.
        for (int mi = Count() - 1; mi >= 0; --mi) {
            TDocRange x;
            if (!IntersectDocRanges(&x, r, GetRange(mi)))
                continue;
            TDocRange& m = GetRange(mi);
            // A range covered entirely also lands here: its start moves to its end, and Normalize
            // drops the empty result unless it is the only range.
            if (SameDocPos(x.Start, m.Start)) {
                m.Start = x.End;
            } else if (CompareDocPos(x.End, m.End) < 0) {
                // The cut lies strictly inside and splits the range: 10..30 minus 15..20 leaves
                // 10..15 here and 20..30 as the tail.
                TDocRange tail{};
                SetDocRangeFromPos(x.End, m.End, tail);
                m.End = x.Start;
                InsertRange(Count(), tail); // m may move: not used after this
            } else {
                m.End = x.Start;
            }
        }
    }
    delete[] cut;
    Normalize();
}

namespace {

// Moves one point of a range over the replacement of [pos, pos + oldLen) by newLen characters.
void AdjustPointForParReplace(TDocPos& p, const TDocPos& pos, int32_t oldLen, int32_t newLen)
{
    if (p.Par != pos.Par || p.Offset <= pos.Offset)
        return;
    if (p.Offset < pos.Offset + oldLen)
        p.Offset = std::min(p.Offset, pos.Offset + std::max(newLen - 1, 0));
    else
        p.Offset += newLen - oldLen;
}

// Applies the deletion first, then the insertion, to the already moved point. Deleting (2,5)-(4,3)
// takes (4,10) to (2,12); inserting (2,5)-(3,4) then takes it to (3,11). The offset changes only
// for a point in the paragraph where the edit ends, so that test must precede the change of Par.
void AdjustPointForEdit(TDocPos& p, bool isStart, const TDocRange& del, const TDocRange& ins)
{
    if (DocPosInRange(p, del)) {
        p.Par = del.Start.Par;
        p.Offset = del.Start.Offset;
    } else if (CompareDocPos(p, del.End) >= 0) {
        if (p.Par == del.End.Par)
            p.Offset += del.Start.Offset - del.End.Offset;
        p.Par += del.Start.Par - del.End.Par;
    }
    const int c = CompareDocPos(p, ins.Start);
    // At the insertion point itself a start stays and an end moves, so the range grows to take in
    // the inserted text.
    if (isStart ? c > 0 : c >= 0) {
        if (p.Par == ins.Start.Par) {
            p.Par = ins.End.Par;
            p.Offset += ins.End.Offset - ins.Start.Offset;
        } else {
            p.Par += ins.End.Par - ins.Start.Par;
        }
    }
}

}

void TCompoundFragment::AdjustForParReplace(const TDocPos& pos, int32_t oldLength, int32_t newLength)
{
    if (oldLength == newLength)
        return;
    const TDocPos at = pos; // pos may lie inside this buffer
    for (int i = Count() - 1; i >= 0; --i) {
        TDocRange& r = GetRange(i);
        AdjustPointForParReplace(r.Start, at, oldLength, newLength);
        AdjustPointForParReplace(r.End, at, oldLength, newLength);
    }
    Normalize();
}

// Unlike AdjustForParReplace, this does not normalize: the number of ranges, their indexes and the
// active one stay the same, even if some become empty or touch.
void TCompoundFragment::AdjustForEdit(const TDocRange& deleted, const TDocRange& inserted)
{
    if (SameDocRange(deleted, inserted))
        return;
    // The arguments may be ranges of this buffer, which the loop changes.
    const TDocRange del = deleted, ins = inserted;
    for (int i = Count() - 1; i >= 0; --i)
        AdjustRangeForEdit(GetRange(i), del, ins);
}

void AdjustRangeForEdit(TDocRange& r, const TDocRange& deleted, const TDocRange& inserted)
{
    AdjustPointForEdit(r.Start, true, deleted, inserted);
    AdjustPointForEdit(r.End, false, deleted, inserted);
}

bool DocPosInFragment(const TDocPos& p, const TCompoundFragment& f)
{
    for (int i = f.Count() - 1; i >= 0; --i)
        if (DocPosInRange(p, f.GetRange(i)))
            return true;
    return false;
}

bool DocPosInFragmentInclusive(const TDocPos& p, const TCompoundFragment& f)
{
    for (int i = f.Count() - 1; i >= 0; --i)
        if (DocPosInRangeInclusive(p, f.GetRange(i)))
            return true;
    return false;
}

bool IsCollapsedFragment(const TCompoundFragment* f)
{
    return !f || (f->Count() == 1 && IsDocRangeEmpty(f->GetRange(0)));
}

// ---- pool ---------------------------------------------------------------------

TCompoundFragment* NewCompoundFragment()
{
    TFragmentPool& pool = Pool();
    if (pool.Count == 0)
        return new TCompoundFragment;
    auto* f = pool.Slots->Obj<TCompoundFragment>(--pool.Count);
    pool.Slots->Put(pool.Count, nullptr);
    // Storage may have been cleared on release, so the length must be set before range 0 is
    // touched.
    f->SetLength(RangeSize); // keeps the storage a released fragment still holds
    f->FActive = 0;
    ClearDocRange(f->GetRange(0));
    f->Block = 0;
    return f;
}

TCompoundFragment* NewCompoundFragmentFromRange(const TDocRange& r)
{
    TCompoundFragment* f = NewCompoundFragment();
    f->GetRange(0) = r;
    return f;
}

// The copy is a plain fragment: from pane data it takes the ranges and Block, not the split or
// view state.
TCompoundFragment* CloneCompoundFragment(const TCompoundFragment& f)
{
    TCompoundFragment* c = NewCompoundFragment();
    c->Assign(&f);
    return c;
}

void ReleaseCompoundFragment(TCompoundFragment* f)
{
    if (!f)
        return;
    // Derived fragments (pane data) carry more than ranges: never pooled.
    if (typeid(*f) != typeid(TCompoundFragment) || OverMemoryLimit()) {
        delete f;
        return;
    }
    if (f->Capacity() > PooledStorageLimit)
        f->Clear();
    TFragmentPool& pool = Pool();
    if (pool.Count == pool.Slots->Count())
        pool.Slots->SetCount(pool.Count * 2);
    pool.Slots->Put(pool.Count++, f);
}

void EmptyFragmentPool()
{
    TFragmentPool& pool = Pool();
    while (pool.Count > 0) {
        delete pool.Slots->Obj<TCompoundFragment>(--pool.Count);
        pool.Slots->Put(pool.Count, nullptr);
    }
}

int FragmentPoolCount()
{
    return Pool().Count;
}

int FragmentPoolSlots()
{
    return Pool().Slots->Count();
}

// ---- TPostActions ------------------------------------------------------------

TPostActions::TPostActions() : Selection(NewCompoundFragment())
{
    Reset();
}

TPostActions::~TPostActions()
{
    ReleaseCompoundFragment(Selection);
}

// Needs Selection to exist, which the constructor's initializer ensures. Caret, ScrollY and
// ScrollPos keep their old values; ScrollX at NoPage marks the scroll anchor as absent.
void TPostActions::Reset()
{
    FirstPage = NoPage;
    Changed = TDocRange{};
    Selection->Reset();
    ScrollX = NoPage;
}
