/*
 * Checks TList, a list of pointer-sized slots read either as integers or as pointers, together
 * with its character set subclass, the shared pool of released lists and the indexed quicksort. A
 * few items live in inline slots and more move to the heap, so many tests pin exact capacities.
 * Acquire takes a list from the pool and Release gives it back, unless the list is a view, is
 * derived, or memory use is over the limit. The pool and the memory probe are global, so tests
 * trim the pool or compare relative counts, and take their probe out again at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "foundation/Lists.h"

namespace {

std::vector<intptr_t> Items(const TList& l)
{
    std::vector<intptr_t> v;
    for (int i = 0; i < l.Count(); ++i)
        v.push_back(l.Int(i));
    return v;
}

// Counts live objects, so a test can tell that each one was destroyed. The counter is static and
// must be reset before use.
struct Counted : TObject {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};

struct Derived : Counted {
    std::vector<int> payload = std::vector<int>(10, 1); // leaks if destroyed as the base
};

}

// Up to 4 items the inline slots serve. The fifth moves to the heap with exactly 5, then the steps
// are 4 (5 to 9), 16 (9 to 25, up to 73) and a quarter of the capacity: 73 + 18 = 91, 91 + 22 =
// 113, 113 + 28 = 141.
TEST(Lists, CapacityGrowthOneAtATime)
{
    TList l;
    std::vector<int> caps;
    for (int i = 0; i < 141; ++i) {
        l.Add(i);
        // A capacity is noted when it differs from the last one, which leaves just the growth
        // steps.
        if (caps.empty() || caps.back() != l.Capacity())
            caps.push_back(l.Capacity());
    }
    EXPECT_EQ(caps, (std::vector<int>{1, 2, 3, 4, 5, 9, 25, 41, 57, 73, 91, 113, 141}));
    for (int i = 0; i < 141; ++i)
        ASSERT_EQ(l.Int(i), i);
}

// SetCount gives storage back once at least a quarter falls free: for 200 the limit is 200 - 50 =
// 150, so 150 shrinks and 151 does not. When it shrinks, the capacity becomes exactly the new
// count.
TEST(Lists, ShrinkRule)
{
    struct Case {
        int capacity, newCount, wantCapacity;
    } cases[] = {
        {41, 31, 31}, // 41 - 41 / 4
        {41, 32, 41},
        {41, 40, 41},
        {32, 0, 32},  // 32 or less never shrinks through SetCount
        {32, 1, 32},
        {9, 0, 9},
        {41, 4, 4},   // back to the inline slots
        {41, 0, 0},
        {200, 150, 150},
        {200, 151, 200},
    };
    for (auto c : cases) {
        TList l;
        // On a new list this gives exactly the capacity asked for, and the adds below then fill it
        // without growing, as the ASSERT confirms.
        l.SetCapacity(c.capacity);
        for (int i = 0; i < c.capacity; ++i)
            l.Add(i + 100);
        ASSERT_EQ(l.Capacity(), c.capacity);
        l.SetCount(c.newCount);
        EXPECT_EQ(l.Capacity(), c.wantCapacity) << c.capacity << " -> " << c.newCount;
        EXPECT_EQ(l.Count(), c.newCount);
        for (int i = 0; i < c.newCount; ++i)
            ASSERT_EQ(l.Int(i), i + 100);
    }
}

// Growth on the heap may give more than was asked: 7 becomes 6 + 4 = 10, 11 becomes 10 + 16 = 26,
// and 101 becomes 100 + 25 = 125. 100 is beyond 26 + 16 = 42 and is taken as it is.
TEST(Lists, SetCapacityCases)
{
    TList l;
    l.SetCapacity(3);
    EXPECT_EQ(l.Capacity(), 3);
    l.Add(1);
    l.Add(2);
    l.SetCapacity(6); // inline to heap: exactly n
    EXPECT_EQ(l.Capacity(), 6);
    l.SetCapacity(7); // heap growth: c + 4 below 8
    EXPECT_EQ(l.Capacity(), 10);
    l.SetCapacity(11); // c + 16
    EXPECT_EQ(l.Capacity(), 26);
    l.SetCapacity(100); // larger than c + step
    EXPECT_EQ(l.Capacity(), 100);
    l.SetCapacity(101); // c + c / 4
    EXPECT_EQ(l.Capacity(), 125);
    l.SetCapacity(20); // shrink: exactly n
    EXPECT_EQ(l.Capacity(), 20);
    // The two items survived the move from the inline slots to the heap and every resize after it.
    EXPECT_EQ(Items(l), (std::vector<intptr_t>{1, 2}));
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Capacity(), 0);
}

TEST(Lists, EditingOperations)
{
    TList l;
    for (int i = 1; i <= 6; ++i)
        l.Add(i * 10);
    l.Insert(0, 5);
    // After the first insert the list has 7 items, so index 7 equals the count and appends.
    l.Insert(7, 70);
    l.Insert(3, 25);
    EXPECT_EQ(Items(l), (std::vector<intptr_t>{5, 10, 20, 25, 30, 40, 50, 60, 70}));
    l.Delete(0);
    l.DeleteLast();
    // The second argument is a count, not an end index: of 10, 20, 25, 30, 40, 50, 60 the three
    // items from index 2 go.
    l.DeleteRange(2, 3);
    EXPECT_EQ(Items(l), (std::vector<intptr_t>{10, 20, 50, 60}));
    // Makes room for two items before index 1 and raises the count from 4 to 6. The caller fills
    // the new slots with Put, so they are not checked before that.
    l.OpenGap(1, 2);
    EXPECT_EQ(l.Count(), 6);
    l.Put(1, 11);
    l.Put(2, 12);
    EXPECT_EQ(Items(l), (std::vector<intptr_t>{10, 11, 12, 20, 50, 60}));
    l.Exchange(0, 5);
    EXPECT_EQ(l.Int(0), 60);
    EXPECT_EQ(l.Int(5), 10);
    EXPECT_EQ(reinterpret_cast<intptr_t>(l.Last()), 10);
}

TEST(Lists, SearchFindsLastOccurrence)
{
    int a, b;
    TList l;
    l.Add(&a);
    l.Add(&b);
    l.Add(&a);
    EXPECT_EQ(l.IndexOf(&a), 2);
    EXPECT_TRUE(l.Contains(&b));
    EXPECT_EQ(l.IndexOf(nullptr), -1);
    // Takes out the occurrence IndexOf finds, the last one, so a, b stays. Removing the first
    // would leave b, a.
    l.Remove(&a);
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l.Get(0), &a);
    EXPECT_EQ(l.Get(1), &b);
    l.Remove(&b);
    l.Remove(&b); // absent: nothing
    EXPECT_EQ(l.Count(), 1);
}

// The list must be in ascending order. Each position is looked up once, then values below, between
// and above the items, which must all give -1.
TEST(Lists, FindSortedInt)
{
    TList empty;
    EXPECT_EQ(empty.FindSortedInt(0), -1);
    TList l;
    for (intptr_t v : {-500, -3, 0, 7, 8, 1000})
        l.Add(v);
    for (int i = 0; i < l.Count(); ++i)
        EXPECT_EQ(l.FindSortedInt(l.Int(i)), i);
    for (intptr_t v : {-501, -4, 1, 9, 1001})
        EXPECT_EQ(l.FindSortedInt(v), -1) << v;
}

TEST(Lists, AssignAddListSetItemsPack)
{
    TList a, b;
    for (int i = 0; i < 10; ++i)
        a.Add(i);
    b.Add(99);
    b.Assign(&a);
    EXPECT_EQ(Items(b), Items(a));
    // Source and target are the same list, so the number of items to copy must be settled before
    // the list grows: 10 become 20.
    b.AddList(&b); // itself
    EXPECT_EQ(b.Count(), 20);
    EXPECT_EQ(b.Int(19), 9);
    const intptr_t arr[] = {4, 5, 6};
    // The size is in bytes, not in items.
    b.SetItems(arr, sizeof arr);
    EXPECT_EQ(Items(b), (std::vector<intptr_t>{4, 5, 6}));

    int x, y;
    TList p;
    p.Add(nullptr);
    p.Add(&x);
    p.Add(nullptr);
    // Pack drops the null entries and keeps the order of the rest. The second round has nulls at
    // both ends again, with two items between them.
    p.Pack();
    ASSERT_EQ(p.Count(), 1);
    EXPECT_EQ(p.Get(0), &x);
    p.Insert(0, nullptr);
    p.Add(&y);
    p.Add(nullptr);
    p.Pack();
    EXPECT_EQ(p.Count(), 2);
    EXPECT_EQ(p.Get(1), &y);
}

TEST(Lists, ViewOverArray)
{
    static const intptr_t table[] = {3, 1, 2, 9, 8, 7};
    // The list refers to the caller's array without copying it, so the array must outlive the
    // view. The size is in bytes.
    TList* v = NewListOverArray(table, sizeof table);
    EXPECT_TRUE(v->IsView());
    EXPECT_EQ(v->Count(), 6);
    EXPECT_EQ(v->Capacity(), 6);
    EXPECT_EQ(v->Int(3), 9);
    // The view stays valid after this call, so the test still has to delete it.
    v->Release(); // a view never goes to the pool
    EXPECT_EQ(v->Count(), 6);
    // Changing a view gives it storage of its own; the table stays as it is.
    v->SortByValue();
    EXPECT_FALSE(v->IsView());
    EXPECT_EQ(Items(*v), (std::vector<intptr_t>{1, 2, 3, 7, 8, 9}));
    EXPECT_EQ(table[0], 3);
    delete v;

    TList* w = NewListOverArray(table, sizeof table);
    // Adding also ends the view: the seventh item goes into the list's own storage, and the table
    // keeps its last value.
    w->Add(5);
    EXPECT_EQ(w->Count(), 7);
    EXPECT_EQ(table[5], 7);
    delete w;
}

TEST(Lists, PoolIsLastInFirstOut)
{
    TList* l1 = AcquireList();
    TList* l2 = AcquireList();
    l1->Add(1);
    l2->Add(2);
    l2->Add(3);
    // Earlier tests may have left lists in the pool, so the count is compared with this one.
    int before = ListPoolCount();
    l1->Release();
    l2->Release();
    EXPECT_EQ(ListPoolCount(), before + 2);
    TList* a = AcquireList();
    EXPECT_EQ(a, l2);
    EXPECT_EQ(a->Count(), 0);
    // Two adds had brought l2 to capacity 2, and the release emptied the list without freeing
    // that.
    EXPECT_EQ(a->Capacity(), 2); // small lists keep their storage
    TList* b = AcquireList();
    EXPECT_EQ(b, l1);
    a->Add(7);
    // The copy is a list of its own and has to be released separately.
    TList* copy = a->PooledCopy();
    EXPECT_EQ(Items(*copy), (std::vector<intptr_t>{7}));
    copy->Release();
    a->Release();
    b->Release();
}

// Twenty adds bring the capacity to 25. A list that large goes back to the pool as the same
// object, but without its storage.
TEST(Lists, ReleasedLargeListIsCleared)
{
    TList* l = AcquireList();
    for (int i = 0; i < 20; ++i)
        l->Add(i);
    l->Release();
    TList* again = AcquireList();
    EXPECT_EQ(again, l);
    EXPECT_EQ(again->Capacity(), 0);
    again->Release();
}

TEST(Lists, PoolDoublesAndTrims)
{
    TrimListPool();
    EXPECT_EQ(ListPoolCount(), 0);
    EXPECT_EQ(ListPoolSlots(), 32);
    std::vector<TList*> lists;
    // All lists are created before the first release. Taking them one by one would hand the same
    // pooled list out again, and the pool would not fill.
    for (int i = 0; i < 16385; ++i)
        lists.push_back(new TList);
    for (int i = 0; i < 16384; ++i)
        lists[i]->Release();
    // The slots double from 32, and 16384 is 32 doubled nine times. It is exactly full here, so
    // one more release doubles it to 32768.
    EXPECT_EQ(ListPoolSlots(), 16384);
    lists[16384]->Release();
    EXPECT_EQ(ListPoolSlots(), 32768);
    EXPECT_EQ(ListPoolCount(), 16385);
    TrimListPool();
    EXPECT_EQ(ListPoolCount(), 0);
    EXPECT_EQ(ListPoolSlots(), 32);
}

TEST(Lists, NotPooledUnderMemoryPressureOrWhenDerived)
{
    TrimListPool();
    // The limit itself is still allowed: one byte over it destroys the released list, while
    // exactly the limit, below, keeps it in the pool.
    SetMemoryInUseProbe([]() -> uint64_t { return PoolMemoryLimit + 1; });
    AcquireList()->Release(); // destroyed: the leak checker would see otherwise
    EXPECT_EQ(ListPoolCount(), 0);
    SetMemoryInUseProbe([]() -> uint64_t { return PoolMemoryLimit; });
    AcquireList()->Release();
    EXPECT_EQ(ListPoolCount(), 1);
    // Without a probe MemoryInUse measures the real use again. A probe left in place would affect
    // later tests.
    SetMemoryInUseProbe(nullptr);
    EXPECT_GT(MemoryInUse(), 0u);

    TCharSetW* set = new TCharSetW(u"ab");
    set->Release(); // a derived list is destroyed, never pooled
    EXPECT_EQ(ListPoolCount(), 1);
    TrimListPool();
}

TEST(Lists, OverMemoryLimitAnswersEachLimitFromOneMeasurement)
{
    // A probe is asked on every call, so tests can switch the answer at once.
    SetMemoryInUseProbe([]() -> uint64_t { return 5000; });
    // Over means strictly above, so 5000 in use is not over a limit of 5000.
    EXPECT_TRUE(OverMemoryLimit(4999));
    EXPECT_FALSE(OverMemoryLimit(5000));
    SetMemoryInUseProbe([]() -> uint64_t { return PoolMemoryLimit + 1; });
    EXPECT_TRUE(OverMemoryLimit());
    SetMemoryInUseProbe(nullptr);

    // Without a probe the answer comes from the last measurement, however
    // many calls have passed since; any real heap is above nothing and below
    // everything.
    for (int i = 0; i < 10000; ++i) {
        ASSERT_TRUE(OverMemoryLimit(0)) << i;
        ASSERT_FALSE(OverMemoryLimit(UINT64_MAX)) << i;
    }
}

TEST(Lists, FreeingObjects)
{
    Counted::alive = 0;
    TList* l = NewList();
    for (int i = 0; i < 3; ++i)
        l->Add(new Counted);
    // The list holds plain pointers, so a Derived must be destroyed through the virtual
    // destructor, or its payload would leak.
    l->Add(new Derived);
    l->Add(new Counted);
    // Of the five objects the last is destroyed, leaving 4. FreeRange then takes those at indexes
    // 1 and 2, which leaves a Counted and the Derived.
    l->DeleteAndFree(4);
    EXPECT_EQ(Counted::alive, 4);
    l->FreeRange(1, 2);
    EXPECT_EQ(Counted::alive, 2);
    EXPECT_EQ(l->Count(), 2);
    // Destroys the objects but keeps the list for further use, whereas FreeWithObjects below ends
    // the list as well and accepts null.
    l->FreeEachObject();
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(l->Count(), 0);
    l->Add(new Derived);
    l->Add(new Counted);
    TList::FreeWithObjects(l);
    EXPECT_EQ(Counted::alive, 0);
    TList::FreeWithObjects(nullptr);

    TList* m = NewList();
    m->Add(std::malloc(10));
    m->Add(std::malloc(20));
    // For items that came from malloc and have no destructor. The list goes with them.
    TList::FreeWithMemItems(m);
    TList::FreeWithMemItems(nullptr);
}

TEST(Lists, QuickSortSmallCases)
{
    int compares = 0, exchanges = 0;
    std::vector<int> v{5, 3};
    auto cmp = [&](int i, int j) {
        ++compares;
        return v[i] - v[j];
    };
    auto exch = [&](int i, int j) {
        ++exchanges;
        std::swap(v[i], v[j]);
    };
    // Both bounds are inclusive, so 0, 0 is a single item and 1, 0 is an empty range. Neither may
    // call back, as there is nothing to compare.
    QuickSortIndexed(0, 0, cmp, exch);
    EXPECT_EQ(compares, 0);
    QuickSortIndexed(1, 0, cmp, exch);
    EXPECT_EQ(compares, 0);
    QuickSortIndexed(0, 1, cmp, exch);
    EXPECT_EQ(compares, 1);
    EXPECT_EQ(exchanges, 1);
    EXPECT_EQ(v, (std::vector<int>{3, 5}));
    // The pair is in order now: one more compare, but no exchange.
    QuickSortIndexed(0, 1, cmp, exch);
    EXPECT_EQ(compares, 2);
    EXPECT_EQ(exchanges, 1);
}

TEST(Lists, QuickSortAgreesWithStdSort)
{
    std::mt19937 rng(12345);
    auto check = [](std::vector<int> keys, const char* what) {
        // Parallel arrays: the exchange callback moves both.
        std::vector<int> tags(keys.size());
        // Each tag remembers where its key started. If compare and exchange work together,
        // original[tag] still matches the key at every position after the sort.
        for (size_t i = 0; i < tags.size(); ++i)
            tags[i] = int(i);
        std::vector<int> original = keys;
        QuickSortIndexed(
            0, int(keys.size()) - 1, [&](int i, int j) { return keys[i] < keys[j] ? -1 : keys[i] > keys[j]; },
            [&](int i, int j) {
                std::swap(keys[i], keys[j]);
                std::swap(tags[i], tags[j]);
            });
        std::vector<int> want = original;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(keys, want) << what;
        for (size_t i = 0; i < keys.size(); ++i)
            ASSERT_EQ(original[size_t(tags[i])], keys[i]) << what;
    };
    for (int n : {3, 4, 7, 100, 1000, 5000}) {
        std::vector<int> random(static_cast<size_t>(n));
        // Values run from -25 to 24, so the longer arrays hold many duplicates. The fixed seed
        // makes each run the same.
        for (auto& x : random)
            x = int(rng() % 50) - 25;
        check(random, "random");
        std::vector<int> sorted = random;
        std::sort(sorted.begin(), sorted.end());
        check(sorted, "sorted");
        std::vector<int> reversed(sorted.rbegin(), sorted.rend());
        check(reversed, "reversed");
        // Every compare gives 0 here, which the partitioning must survive without running past the
        // ends.
        check(std::vector<int>(size_t(n), 4), "all equal");
    }
}

TEST(Lists, SortThroughListCallbacks)
{
    std::mt19937 rng(7);
    TList l;
    std::vector<intptr_t> want;
    for (int i = 0; i < 3000; ++i) {
        // The values lie in -1000 to 1000, so 3000 of them must contain duplicates. The cast comes
        // before the subtraction because rng() is unsigned.
        intptr_t v = intptr_t(rng() % 2001) - 1000;
        l.Add(v);
        want.push_back(v);
    }
    l.SortByValue();
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Items(l), want);

    // A compare callback with a context of its own: descending by magnitude.
    auto byMagnitude = [](void* ctx, void* list, int i, int j) {
        // The callback gets indexes, not values, and reads the items from the list as it stands at
        // that moment.
        auto l = static_cast<TList*>(list);
        EXPECT_EQ(ctx, list);
        intptr_t a = std::abs(l->Int(i)), b = std::abs(l->Int(j));
        return a > b ? -1 : a < b ? 1 : 0;
    };
    l.Sort(byMagnitude, &l);
    // Only the magnitudes are compared, since 5 and -5 count as equal and may end in either order.
    for (int i = 1; i < l.Count(); ++i)
        ASSERT_GE(std::abs(l.Int(i - 1)), std::abs(l.Int(i)));
}

TEST(Lists, CharSetMembership)
{
    // The values around 0x8000 matter: taken as signed 16-bit numbers they would turn negative and
    // break the ascending order that a sorted search relies on.
    const char16_t chars[] = {u' ', u'-', u'a', 0x7FFF, 0x8000, 0xD800, 0xFFFD, 0xFFFF};
    TCharSetW set(chars, int(std::size(chars)));
    for (char16_t c : chars)
        EXPECT_TRUE(set.Contains(c)) << int(c);
    for (char16_t c : {u'b', char16_t(0x7FFE), char16_t(0x8001), char16_t(0xFFFE), char16_t(0)})
        EXPECT_FALSE(set.Contains(c)) << int(c);

    TCharSetW empty(nullptr, 0);
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_FALSE(empty.Contains(u'a'));

    // Merging: AddList, then SortByValue.
    TCharSetW more(u"\uFF01z");
    set.AddList(&more);
    set.Add(intptr_t(u'!'));
    // The added characters lie behind 0xFFFF, out of order, until this sort.
    set.SortByValue();
    EXPECT_TRUE(set.Contains(u'!'));
    EXPECT_TRUE(set.Contains(u'z'));
    EXPECT_TRUE(set.Contains(char16_t(0xFF01)));
    EXPECT_TRUE(set.Contains(char16_t(0xFFFF)));
}
