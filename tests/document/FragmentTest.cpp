/*
 * Checks how a compound fragment, a list of document ranges with one active, is normalised,
 * subtracted from, edited and shifted after document edits, then how released fragments are
 * recycled and how post-action state is reset. Most cases build their ranges with R, run one
 * operation and compare the text Show prints, so a mismatch reads as coordinates. The pool tests
 * share one pool behind free functions, so they empty it first to start from known counts and
 * again at the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/Fragment.h"

namespace {

// Arguments run start paragraph, start offset, end paragraph, end offset: R(1, 3, 2, 0) reaches
// from offset 3 of paragraph 1 to the beginning of paragraph 2.
TDocRange R(int32_t sp, int32_t so, int32_t ep, int32_t eo)
{
    TDocRange r{};
    SetDocRange(sp, so, ep, eo, r);
    return r;
}

std::string Show(const TDocRange& r)
{
    return "[(" + std::to_string(r.Start.Par) + "," + std::to_string(r.Start.Offset) + "),(" +
           std::to_string(r.End.Par) + "," + std::to_string(r.End.Offset) + ")]";
}

// Ranges are joined in index order with no separator, so one string comparison checks their count,
// order and coordinates together.
std::string Show(const TCompoundFragment& f)
{
    std::string s;
    for (int i = 0; i < f.Count(); ++i)
        s += Show(f.GetRange(i));
    return s;
}

// A fragment (not pooled) holding the given ranges.
std::unique_ptr<TCompoundFragment> Make(std::initializer_list<TDocRange> ranges)
{
    auto f = std::make_unique<TCompoundFragment>();
    // The slots must exist before GetRange can hand out references to write through. An empty list
    // would still give one range, because the count never drops below one.
    f->SetCount(int(ranges.size()));
    int i = 0;
    for (const TDocRange& r : ranges)
        f->GetRange(i++) = r;
    return f;
}

TEST(Fragment, NewFragmentHoldsOneEmptyActiveRange)
{
    TCompoundFragment f;
    EXPECT_EQ(f.Count(), 1);
    // Length is in bytes, 32 for each range, which agrees with 8 ranges filling 256 bytes in the
    // pool test below.
    EXPECT_EQ(f.Length(), 32);
    EXPECT_TRUE(IsDocRangeEmpty(f.GetRange(0)));
    EXPECT_EQ(&f.Active(), &f.GetRange(0));
    EXPECT_TRUE(IsCollapsedFragment(&f));
    EXPECT_TRUE(IsCollapsedFragment(nullptr));
    f.GetRange(0) = R(1, 0, 1, 1);
    EXPECT_FALSE(IsCollapsedFragment(&f));
}

// Normalize sorts by position, merges ranges that touch or overlap, and drops empty ones as long
// as one range remains. In the last case (1,0)-(1,4), (1,0)-(1,2) and (1,3)-(2,0) join into
// (1,0)-(2,0), while (2,1) starts past that end and stays separate.
TEST(Fragment, Normalize)
{
    struct Case { std::vector<TDocRange> in; const char* want; };
    const Case cases[] = {
        {{R(1, 5, 1, 9), R(1, 0, 1, 5), R(2, 0, 2, 0)}, "[(1,0),(1,9)]"}, // touching merge, empty dropped
        {{R(3, 3, 3, 3)}, "[(3,3),(3,3)]"},                               // the last empty range stays
        {{R(2, 2, 2, 2), R(4, 4, 4, 4)}, "[(2,2),(2,2)]"},             // emptied from the last
        {{R(5, 0, 5, 2), R(1, 0, 1, 2)}, "[(1,0),(1,2)][(5,0),(5,2)]"},
        {{R(1, 0, 1, 9), R(1, 2, 1, 3)}, "[(1,0),(1,9)]"},                // contained: end keeps the later
        {{R(1, 0, 1, 4), R(1, 0, 1, 2), R(1, 3, 2, 0), R(2, 1, 2, 2)}, "[(1,0),(2,0)][(2,1),(2,2)]"},
    };
    for (const auto& c : cases) {
        TCompoundFragment f;
        f.SetCount(int(c.in.size()));
        for (size_t i = 0; i < c.in.size(); ++i)
            f.GetRange(int(i)) = c.in[i];
        f.Normalize();
        EXPECT_EQ(Show(f), c.want);
        // Whatever was active before, the last remaining range is active afterwards.
        EXPECT_EQ(f.ActiveIndex(), f.Count() - 1);
    }
}

// What is left is the part of each range outside the cut. A cut in the middle splits a range, so
// 0-20 without 2-4 and 10-12 gives three pieces, and a cut crossing paragraphs trims the ranges on
// both sides. When nothing is left, one empty range remains at the end of the removed text, here
// (1,10).
TEST(Fragment, Subtract)
{
    struct Case { std::vector<TDocRange> from, cut; const char* want; };
    const Case cases[] = {
        {{R(1, 0, 1, 10)}, {R(1, 3, 1, 5)}, "[(1,0),(1,3)][(1,5),(1,10)]"},
        {{R(1, 0, 1, 10)}, {R(1, 0, 1, 10)}, "[(1,10),(1,10)]"},
        {{R(1, 0, 1, 10)}, {R(1, 0, 1, 4)}, "[(1,4),(1,10)]"},
        {{R(1, 0, 1, 10)}, {R(1, 6, 2, 0)}, "[(1,0),(1,6)]"},
        {{R(1, 0, 1, 10)}, {R(2, 0, 2, 5)}, "[(1,0),(1,10)]"},
        {{R(1, 0, 1, 10), R(2, 0, 2, 10)}, {R(1, 5, 2, 5)}, "[(1,0),(1,5)][(2,5),(2,10)]"},
        {{R(1, 0, 1, 20)}, {R(1, 2, 1, 4), R(1, 10, 1, 12)}, "[(1,0),(1,2)][(1,4),(1,10)][(1,12),(1,20)]"},
    };
    for (const auto& c : cases) {
        TCompoundFragment f, cut;
        f.SetCount(int(c.from.size()));
        for (size_t i = 0; i < c.from.size(); ++i)
            f.GetRange(int(i)) = c.from[i];
        cut.SetCount(int(c.cut.size()));
        for (size_t i = 0; i < c.cut.size(); ++i)
            cut.GetRange(int(i)) = c.cut[i];
        f.Subtract(cut);
        EXPECT_EQ(Show(f), c.want);
    }
    auto self = Make({R(1, 0, 1, 5), R(2, 0, 2, 5)});
    // The cut is the very fragment being changed, so Subtract must not lose the cut's ranges while
    // it rewrites its own.
    self->Subtract(*self);
    EXPECT_EQ(self->Count(), 1);
    EXPECT_TRUE(IsDocRangeEmpty(self->GetRange(0)));
}

TEST(Fragment, BoundsContainmentAndEditing)
{
    auto f = Make({R(1, 0, 1, 2), R(3, 0, 3, 4)});
    TDocRange b{};
    // The bounds run from the first start to the last end and so include paragraph 2, which no
    // range covers.
    f->GetBounds(b);
    EXPECT_EQ(Show(b), "[(1,0),(3,4)]");

    // A range ending exactly where its container ends still counts as contained. The second query
    // begins in one range and ends in the other, so no single range holds it.
    EXPECT_EQ(f->IndexOfContainingRange(R(3, 1, 3, 4)), 1);
    EXPECT_EQ(f->IndexOfContainingRange(R(1, 1, 3, 1)), -1);
    EXPECT_TRUE(f->Contains(*Make({R(1, 0, 1, 1), R(3, 2, 3, 3)})));
    EXPECT_FALSE(f->Contains(*Make({R(1, 0, 1, 1), R(2, 0, 2, 1)})));

    TDocPos p{};
    // (3,4) is the end of the second range: outside under the half-open test, inside under the
    // inclusive one.
    SetDocPos(3, 4, p);
    EXPECT_FALSE(DocPosInFragment(p, *f));
    EXPECT_TRUE(DocPosInFragmentInclusive(p, *f));

    f->InsertRange(1, R(2, 0, 2, 1));
    EXPECT_EQ(Show(*f), "[(1,0),(1,2)][(2,0),(2,1)][(3,0),(3,4)]");
    EXPECT_EQ(f->ActiveIndex(), 2);
    // An index equal to Count appends. The argument refers into the fragment's own storage, so its
    // value has to survive any move or growth of that storage during the insertion.
    f->InsertRange(f->Count(), f->GetRange(0)); // a range of the fragment itself
    EXPECT_EQ(Show(f->Active()), "[(1,0),(1,2)]");
    f->DeleteRange(0);
    EXPECT_EQ(Show(f->GetRange(0)), "[(2,0),(2,1)]");
    f->SetCount(1);
    f->DeleteRange(0); // never fewer than one range
    EXPECT_EQ(f->Count(), 1);
    f->SetCount(0);
    EXPECT_EQ(f->Count(), 1);
    f->GetRange(0) = R(7, 7, 8, 8);
    // Slots 1 and 2 held other ranges earlier in this test, so the zeros show that growing clears
    // reused storage.
    f->SetCount(3); // new ranges start empty
    EXPECT_EQ(Show(*f), "[(7,7),(8,8)][(0,0),(0,0)][(0,0),(0,0)]");

    auto g = Make({R(1, 0, 1, 1), R(2, 2, 2, 3)});
    g->Block = 1;
    TCompoundFragment h;
    // AssignRanges copies the ranges and leaves Block alone, whereas Assign below carries Block
    // over as well.
    h.AssignRanges(*g);
    EXPECT_TRUE(h.SameRanges(*g));
    EXPECT_EQ(h.Block, 0);
    h.Assign(g.get());
    EXPECT_EQ(h.Block, 1);
    EXPECT_EQ(h.ActiveIndex(), 1);
    h.SetSingleRange(4, 1, 5, 2);
    EXPECT_EQ(Show(h), "[(4,1),(5,2)]");
    EXPECT_EQ(h.Block, 0);
    EXPECT_FALSE(h.SameRanges(*g));
    h.Reset();
    EXPECT_TRUE(IsCollapsedFragment(&h));
}

// The first range is the text removed, in old coordinates, and the second is the text put in its
// place, in new ones. In the first case the start (3,0) lies inside the deletion and falls back to
// (2,4). The end (4,7) is 6 characters past the deletion's end (4,1), so it lands at 4 + 6 = 10 in
// paragraph 2. Later paragraphs change only their number, as 5 becomes 3.
TEST(Fragment, AdjustForEdit)
{
    struct Case { TDocRange del, ins, range; const char* want; };
    const Case cases[] = {
        // Deletion across paragraphs with nothing inserted.
        {R(2, 4, 4, 1), R(2, 4, 2, 4), R(3, 0, 4, 7), "[(2,4),(2,10)]"},
        {R(2, 4, 4, 1), R(2, 4, 2, 4), R(5, 3, 6, 0), "[(3,3),(4,0)]"},
        {R(2, 4, 4, 1), R(2, 4, 2, 4), R(1, 0, 2, 4), "[(1,0),(2,4)]"},
        // Insertion at a point: a start there stays, an end there moves behind.
        {R(1, 3, 1, 3), R(1, 3, 1, 8), R(1, 3, 1, 3), "[(1,3),(1,8)]"},
        {R(1, 3, 1, 3), R(1, 3, 1, 8), R(1, 5, 1, 6), "[(1,10),(1,11)]"},
        {R(1, 3, 1, 3), R(1, 3, 3, 2), R(1, 5, 2, 6), "[(3,4),(4,6)]"},
        {R(1, 3, 1, 3), R(1, 3, 1, 8), R(0, 0, 1, 2), "[(0,0),(1,2)]"},
        // Replacement inside one paragraph.
        {R(1, 2, 1, 6), R(1, 2, 1, 3), R(1, 4, 1, 9), "[(1,2),(1,6)]"},
    };
    for (const auto& c : cases) {
        auto f = Make({c.range});
        f->AdjustForEdit(c.del, c.ins);
        EXPECT_EQ(Show(*f), c.want) << Show(c.del) << Show(c.ins) << Show(c.range);
    }
    auto same = Make({R(1, 5, 1, 9)});
    // The removed and inserted ranges are equal, so later positions shift by zero.
    same->AdjustForEdit(R(1, 0, 1, 3), R(1, 0, 1, 3));
    EXPECT_EQ(Show(*same), "[(1,5),(1,9)]");
}

// Replaces oldLen characters at a position with newLen, within one paragraph. Replacing 3 at
// offset 2 with 5 moves an end at 9 to 11. If the span shrinks to 1, a start at 4 is pulled back
// to 2, the last new character; with 0 new characters it also goes to 2, the position itself.
TEST(Fragment, AdjustForParReplace)
{
    struct Case { int32_t at, oldLen, newLen; TDocRange range; const char* want; };
    const Case cases[] = {
        {2, 3, 5, R(1, 1, 1, 9), "[(1,1),(1,11)]"},  // after the span: moves by the difference
        {2, 3, 1, R(1, 4, 1, 9), "[(1,2),(1,7)]"},   // inside a shrinking span: to its last character
        {2, 3, 0, R(1, 4, 1, 9), "[(1,2),(1,6)]"},
        {2, 3, 5, R(1, 2, 1, 4), "[(1,2),(1,4)]"},   // at the position: stays
        {2, 3, 5, R(2, 4, 2, 9), "[(2,4),(2,9)]"},   // other paragraph
        {2, 3, 3, R(1, 4, 1, 9), "[(1,4),(1,9)]"},   // equal lengths: nothing
        {2, 4, 1, R(1, 3, 1, 5), "[(1,2),(1,2)]"},   // collapses; normalised
    };
    for (const auto& c : cases) {
        auto f = Make({c.range});
        TDocPos p{};
        SetDocPos(1, c.at, p);
        f->AdjustForParReplace(p, c.oldLen, c.newLen);
        EXPECT_EQ(Show(*f), c.want) << c.at << " " << c.oldLen << " " << c.newLen << Show(c.range);
    }
}

TEST(FragmentPool, ReleasedFragmentKeepsSmallStorageAndDropsLarge)
{
    EmptyFragmentPool();
    TCompoundFragment* f = NewCompoundFragment();
    f->SetCount(8); // 256 bytes
    // Kept to show that the next fragment gets the same buffer back and not merely the same
    // object.
    const uint8_t* storage = f->Data();
    ReleaseCompoundFragment(f);
    EXPECT_EQ(FragmentPoolCount(), 1);
    TCompoundFragment* again = NewCompoundFragment();
    EXPECT_EQ(again, f);
    EXPECT_EQ(again->Data(), storage);
    EXPECT_EQ(again->Capacity(), 256);
    EXPECT_EQ(again->Count(), 1);
    EXPECT_TRUE(IsDocRangeEmpty(again->GetRange(0)));
    EXPECT_EQ(again->GetRange(0).Start.Par, 0);

    again->SetCount(32); // 1024 bytes
    again->Block = 1;
    ReleaseCompoundFragment(again);
    // Reading the released fragment works here because the pool still holds the object; only its
    // 1024-byte buffer has been dropped. The next use starts over with 64 bytes.
    EXPECT_EQ(again->Capacity(), 0);
    TCompoundFragment* third = NewCompoundFragment();
    EXPECT_EQ(third, f);
    EXPECT_EQ(third->Length(), 32);
    EXPECT_EQ(third->Capacity(), 64);
    EXPECT_EQ(third->Block, 0);
    ReleaseCompoundFragment(third);
    EmptyFragmentPool();
    EXPECT_EQ(FragmentPoolCount(), 0);
}

TEST(FragmentPool, ReuseIsLastInFirstOutAndTheSlotListDoubles)
{
    EmptyFragmentPool();
    const int slots = FragmentPoolSlots();
    std::vector<TCompoundFragment*> taken;
    // Takes one fragment more than there are slots, so releasing them all makes the slot list grow
    // exactly once.
    for (int i = 0; i <= slots; ++i)
        taken.push_back(NewCompoundFragment());
    for (TCompoundFragment* f : taken)
        ReleaseCompoundFragment(f);
    EXPECT_EQ(FragmentPoolCount(), slots + 1);
    EXPECT_EQ(FragmentPoolSlots(), slots * 2);
    EXPECT_EQ(NewCompoundFragment(), taken.back());
    EXPECT_EQ(NewCompoundFragment(), taken[taken.size() - 2]);
    // Both go back in reverse order of taking, and the pool can then free them along with the
    // rest.
    ReleaseCompoundFragment(taken[taken.size() - 2]);
    ReleaseCompoundFragment(taken.back());
    EmptyFragmentPool();

    TDocRange r{};
    SetDocRange(1, 2, 3, 4, r);
    TCompoundFragment* from = NewCompoundFragmentFromRange(r);
    from->Block = 1;
    TCompoundFragment* clone = CloneCompoundFragment(*from);
    EXPECT_TRUE(clone->SameRanges(*from));
    EXPECT_EQ(clone->Block, 1);
    ReleaseCompoundFragment(from);
    ReleaseCompoundFragment(clone);
    ReleaseCompoundFragment(nullptr);
    // A pane record is more than ranges: freed, not pooled.
    const int before = FragmentPoolCount();
    // The count must stay the same even though the release goes through the same function as for a
    // plain fragment.
    ReleaseCompoundFragment(new TSplitView_PaneData);
    EXPECT_EQ(FragmentPoolCount(), before);
    EmptyFragmentPool();
}

// Reset returns the page, scroll, changed range and selection to their unset state. Only the caret
// position set beforehand survives.
TEST(PostActions, ResetKeepsTheCaret)
{
    TPostActions pa;
    EXPECT_EQ(pa.FirstPage, NoPage);
    EXPECT_EQ(pa.ScrollX, NoPage);
    pa.FirstPage = 3;
    SetDocPos(4, 5, pa.Caret);
    SetDocRange(1, 1, 2, 2, pa.Changed);
    pa.Selection->SetSingleRange(1, 0, 1, 9);
    pa.ScrollX = 10;
    pa.Reset();
    EXPECT_EQ(pa.FirstPage, NoPage);
    EXPECT_EQ(pa.ScrollX, NoPage);
    EXPECT_TRUE(IsDocRangeEmpty(pa.Changed));
    EXPECT_EQ(pa.Changed.Start.Par, 0);
    EXPECT_TRUE(IsCollapsedFragment(pa.Selection));
    EXPECT_EQ(pa.Caret.Par, 4);
    EXPECT_EQ(pa.Caret.Offset, 5);
}

}
