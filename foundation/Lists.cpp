/*
 * Implements a growable array of pointer-sized items, a quicksort that works on indexes through
 * callbacks, and a pool that recycles released lists. Up to four items live inside the list
 * object, larger capacities use a malloc block, and a view borrows the caller's array until an
 * operation that needs storage of its own copies it. Growth passes through SetCount to
 * SetCapacity, which picks the storage. AcquireList takes lists from the pool and Release puts
 * them back, unless the memory measurement says too much is in use.
 */
#include "foundation/Lists.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <typeinfo>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZRV_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// Clang reports the sanitizer through __has_feature, GCC through this macro; either one switches
// the measurement to the sanitizer's own byte count.
#define ZRV_ASAN 1
#endif
#ifdef ZRV_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

void InitWorkBufferPool(); // Memory.cpp

// ---- sorting ----

void QuickSortIndexed(void* list, int lo, int hi, TListExchange exchange, void* exchangeContext,
                      TListCompare compare, void* compareContext)
{
    // The larger part loops instead of recursing, so the depth stays
    // logarithmic; the order of the work is the same.
    for (;;) {
        if (hi == lo + 1) {
            if (compare(compareContext, list, lo, hi) > 0)
                exchange(exchangeContext, lo, hi);
            return;
        }
        if (lo >= hi)
            return;
        int i = lo, j = hi;
        // Unsigned arithmetic keeps the midpoint from overflowing with large indexes; lo 2 and hi
        // 9 give 5.
        int p = int(unsigned(lo) + (unsigned(hi) - unsigned(lo)) / 2);
        do {
            // The pivot stops both scans by comparing equal to itself, so there is no bounds
            // check: compare must return 0 for equal entries and order them consistently.
            while (compare(compareContext, list, i, p) < 0)
                ++i;
            while (compare(compareContext, list, j, p) > 0)
                --j;
            if (j >= i) {
                if (j != i) {
                    // The pivot is an index: it follows the entry it names.
                    if (i == p)
                        p = j;
                    else if (j == p)
                        p = i;
                    exchange(exchangeContext, i, j);
                }
                ++i;
                --j;
            }
        } while (j >= i);
        // What remains to sort is lo..j and i..hi; an entry left between the two is already in
        // place.
        if (j - lo < hi - i) {
            QuickSortIndexed(list, lo, j, exchange, exchangeContext, compare, compareContext);
            lo = i;
        } else {
            QuickSortIndexed(list, i, hi, exchange, exchangeContext, compare, compareContext);
            hi = j;
        }
    }
}

int CompareItemValues(void* context, void*, int i, int j)
{
    auto list = static_cast<TList*>(context);
    intptr_t a = list->Int(i), b = list->Int(j);
    // Comparing instead of subtracting keeps the sign right where the difference would not fit an
    // int.
    return a < b ? -1 : a > b ? 1 : 0;
}

// ---- TList ----

TList::~TList()
{
    // A capacity of four or less means the inline array, and a view's array belongs to the caller;
    // neither may be freed.
    if (FCapacity > 4 && !FView)
        std::free(FItems);
}

// A view that is asked to change gets storage of its own first.
void TList::DetachView()
{
    void** src = FItems;
    int n = FCount;
    FView = false;
    if (n <= 4) {
        std::memcpy(FInline, src, size_t(n) * sizeof(void*));
        FItems = FInline;
    } else {
        auto p = static_cast<void**>(std::malloc(size_t(n) * sizeof(void*)));
        if (!p) {
            // The flag goes back on so that the destructor does not free the borrowed array after
            // a failed allocation.
            FView = true;
            throw std::bad_alloc();
        }
        std::memcpy(p, src, size_t(n) * sizeof(void*));
        FItems = p;
    }
    FCapacity = n;
}

// Moves the items between the inline array and a heap block as n crosses four. Growing an existing
// heap block adds spare room, while other requests are met exactly. A capacity below the count
// cuts the list off there.
void TList::SetCapacity(int n)
{
    if (FView)
        DetachView();
    int c = FCapacity;
    if (n == c)
        return;
    if (n < 0)
        throw std::bad_alloc();
    if (n == 0) {
        if (c > 4)
            std::free(FItems);
        FItems = FInline;
        FCapacity = 0;
        if (FCount > 0)
            FCount = 0;
        return;
    }
    if (n <= 4) {
        if (c > 4) {
            void** block = FItems;
            std::memcpy(FInline, block, size_t(n) * sizeof(void*));
            std::free(block);
            FItems = FInline;
        }
        FCapacity = n;
        if (FCount > n)
            FCount = n;
        return;
    }
    if (c <= 4) {
        auto p = static_cast<void**>(std::malloc(size_t(n) * sizeof(void*)));
        if (!p)
            throw std::bad_alloc();
        // c is at most 4 here, so this reads only the inline array and fits the larger block.
        std::memcpy(p, FInline, size_t(c) * sizeof(void*));
        FItems = p;
        FCapacity = n;
        return;
    }
    int cap = n;
    if (n >= c) {
        // Spare room makes repeated adding cheap: adding one by one takes the capacity from 5 to
        // 9, 25, 41, 57, 73 and then 91.
        int step = c < 8 ? 4 : c < 64 ? 16 : c / 4;
        // The step is cut so that c + step cannot overflow.
        if (c > INT32_MAX - step)
            step = INT32_MAX - c;
        if (c + step > cap)
            cap = c + step;
    }
    auto p = static_cast<void**>(std::realloc(FItems, size_t(cap) * sizeof(void*)));
    // A failed realloc leaves the old block valid, so the list is unchanged when this throws.
    if (!p)
        throw std::bad_alloc();
    FItems = p;
    FCapacity = cap;
    if (FCount > cap)
        FCount = cap;
}

// Returns the list itself, for chaining. Slots gained are not cleared, so the caller must fill
// them before reading them.
TList* TList::SetCount(int n)
{
    if (n == FCount)
        return this;
    if (n < 0)
        throw std::bad_alloc();
    if (FView)
        DetachView();
    if (n > FCapacity) {
        SetCapacity(n);
    } else if (n < FCapacity && FCapacity > 32 && n <= FCapacity - FCapacity / 4) {
        // Set the count first so that the shrink keeps the first n items.
        FCount = n;
        SetCapacity(n);
    }
    FCount = n;
    return this;
}

void TList::Clear()
{
    FCount = 0;
    // None of a view's items are kept, so the borrowed array is dropped without being copied
    // first.
    if (FView) {
        FView = false;
        FItems = FInline;
        FCapacity = 0;
        return;
    }
    SetCapacity(0);
}

int TList::AddItem(void* item)
{
    int n = FCount;
    // With room to spare SetCount is skipped; a view must go through it to get its own storage
    // before the write.
    if (n < FCapacity && !FView) {
        FItems[n] = item;
        FCount = n + 1;
        return n;
    }
    SetCount(n + 1);
    FItems[n] = item;
    return n;
}

void TList::InsertItem(int index, void* item)
{
    int n = FCount;
    SetCount(n + 1);
    // n is still the old count, so the items from index on move up by one; index equal to n moves
    // nothing and appends.
    std::memmove(FItems + index + 1, FItems + index, size_t(n - index) * sizeof(void*));
    FItems[index] = item;
}

void TList::Delete(int index)
{
    // Detaching comes before the move, which would otherwise shift items inside the borrowed
    // array.
    if (FView)
        DetachView();
    std::memmove(FItems + index, FItems + index + 1, size_t(FCount - index - 1) * sizeof(void*));
    SetCount(FCount - 1);
}

void TList::DeleteRange(int index, int n)
{
    if (n <= 0)
        return;
    if (FView)
        DetachView();
    // Closes the gap with the tail: removing 3 at index 2 from 10 items moves the last 5. The
    // range must lie within the count.
    std::memmove(FItems + index, FItems + index + n, size_t(FCount - index - n) * sizeof(void*));
    SetCount(FCount - n);
}

// Moves the items from index on up by n. The opened slots hold leftovers until the caller fills
// them.
void TList::OpenGap(int index, int n)
{
    if (n <= 0)
        return;
    int old = FCount;
    SetCount(old + n);
    std::memmove(FItems + index + n, FItems + index, size_t(old - index) * sizeof(void*));
}

void TList::RemoveItem(void* item)
{
    int i = IndexOfItem(item);
    if (i >= 0)
        Delete(i);
}

void TList::Exchange(int i, int j)
{
    if (FView)
        DetachView();
    void* t = FItems[i];
    FItems[i] = FItems[j];
    FItems[j] = t;
}

// The search runs from the end, so RemoveItem drops the last of several equal items and leaves the
// earlier ones.
int TList::IndexOfItem(void* item) const
{
    for (int i = FCount - 1; i >= 0; --i)
        if (FItems[i] == item)
            return i;
    return -1;
}

// Halves the range at each step, so the items must be in ascending signed order, as SortByValue
// leaves them. Among duplicates it may return the index of any one.
int TList::FindSortedInt(intptr_t value) const
{
    int lo = 0, hi = FCount - 1;
    while (lo <= hi) {
        int mid = int((unsigned(lo) + unsigned(hi)) / 2);
        intptr_t v = reinterpret_cast<intptr_t>(FItems[mid]);
        if (value < v)
            hi = mid - 1;
        else if (value > v)
            lo = mid + 1;
        else
            return mid;
    }
    return -1;
}

void TList::Assign(const TList* other)
{
    if (other == this)
        return;
    SetCount(other->FCount);
    if (other->FCount > 0)
        std::memcpy(FItems, other->FItems, size_t(other->FCount) * sizeof(void*));
}

void TList::AddList(const TList* other)
{
    int n = other->FCount;
    if (n == 0)
        return;
    int old = FCount;
    // other->FItems is read only after this call, which can move the storage when other is this
    // list.
    SetCount(old + n);
    // other may be this list: its items were the first n of ours.
    std::memmove(FItems + old, other->FItems, size_t(n) * sizeof(void*));
}

void TList::SetItems(const void* array, int size)
{
    int n = size / int(sizeof(void*));
    // The old items are about to be replaced, so a view is dropped rather than copied. With the
    // count at 0 too, SetCount has to provide real storage for a nonempty array.
    if (FView) {
        FView = false;
        FItems = FInline;
        FCapacity = 0;
        FCount = 0;
    }
    SetCount(n);
    if (n > 0)
        std::memcpy(FItems, array, size_t(n) * sizeof(void*));
}

void TList::UseArray(const void* array, int size)
{
    if (FCapacity > 4 && !FView)
        std::free(FItems);
    // The array is borrowed, so it must stay alive as long as the list remains a view of it.
    FItems = static_cast<void**>(const_cast<void*>(array));
    FCount = FCapacity = size / int(sizeof(void*));
    FView = true;
}

void TList::Pack()
{
    // Going backwards, a deletion only shifts items that have already been checked.
    for (int i = FCount - 1; i >= 0; --i)
        if (!FItems[i])
            Delete(i);
}

namespace {
void ExchangeListItems(void* context, int i, int j)
{
    static_cast<TList*>(context)->Exchange(i, j);
}
}

void TList::Sort(TListCompare compare, void* compareContext)
{
    if (FCount > 1) {
        if (FView)
            DetachView();
        QuickSortIndexed(this, 0, FCount - 1, ExchangeListItems, this, compare, compareContext);
    }
}

void TList::SortByValue()
{
    // The list is passed as the context because CompareItemValues reads the items from there.
    Sort(CompareItemValues, this);
}

void TList::FreeEachObject()
{
    for (int i = FCount - 1; i >= 0; --i) {
        delete static_cast<TObject*>(FItems[i]);
        // Lowering the count after each deletion keeps destroyed objects out of the list while the
        // next destructors run. Null items are fine, as deleting null does nothing.
        FCount = i;
    }
    FCount = 0;
}

// Destruction is virtual here, so every object goes through its own class's
// destructor even where the items are all of one class.
void TList::FreeObjects()
{
    FreeEachObject();
}

void TList::FreeRange(int index, int n)
{
    for (int i = index + n - 1; i >= index; --i)
        delete static_cast<TObject*>(FItems[i]);
    DeleteRange(index, n);
}

void TList::DeleteAndFree(int index)
{
    delete static_cast<TObject*>(FItems[index]);
    Delete(index);
}

// Destroys the list outright instead of returning it to the pool.
void TList::FreeWithObjects(TList* list)
{
    if (!list)
        return;
    list->FreeObjects();
    delete list;
}

// The items must come from malloc or its relatives, since they are passed to free. The list keeps
// its capacity.
void TList::FreeMemItems()
{
    for (int i = FCount - 1; i >= 0; --i)
        std::free(FItems[i]);
    FCount = 0;
}

void TList::FreeWithMemItems(TList* list)
{
    if (!list)
        return;
    list->FreeMemItems();
    delete list;
}

// ---- TCharSetW ----

TCharSetW::TCharSetW(const char16_t* array, int count)
{
    // The characters are stored in the order given, so they must come in ascending order for the
    // binary search in Contains.
    if (count <= 0)
        return;
    SetCount(count);
    void** items = List();
    for (int i = 0; i < count; ++i)
        items[i] = reinterpret_cast<void*>(intptr_t(uint16_t(array[i])));
}

// ---- memory measurement ----

namespace {
uint64_t (*gMemoryProbe)() = nullptr;

uint64_t MeasureMemoryInUse()
{
#ifdef ZRV_ASAN
    return uint64_t(__sanitizer_get_current_allocated_bytes());
#else
    struct mallinfo2 mi = mallinfo2();
    // Blocks inside the arenas and blocks mapped on their own are counted separately, so both are
    // added.
    return uint64_t(mi.uordblks) + uint64_t(mi.hblkhd);
#endif
}
}

uint64_t MemoryInUse()
{
    return gMemoryProbe ? gMemoryProbe() : MeasureMemoryInUse();
}

void SetMemoryInUseProbe(uint64_t (*probe)())
{
    gMemoryProbe = probe;
}

bool OverMemoryLimit(uint64_t limit)
{
    if (gMemoryProbe)
        return gMemoryProbe() > limit;
    // Measuring walks the allocator's arenas, which takes long on a large,
    // fragmented heap: look again only every few thousand calls, and never
    // sooner than a good multiple of what the last look took, so a burst of
    // releases (closing a large document) does not spend its time measuring.
    // The pools share the answer; the limit is a soft one.
    static unsigned calls = 0;
    static uint64_t inUse = 0;
    static std::chrono::steady_clock::time_point next{};
    if ((calls++ & 4095) == 0) {
        const auto start = std::chrono::steady_clock::now();
        if (start >= next) {
            inUse = MeasureMemoryInUse();
            const auto end = std::chrono::steady_clock::now();
            // A look that took 2 ms rules out another for 64 ms after its end.
            next = end + (end - start) * 32;
        }
    }
    return inUse > limit;
}

namespace {

constexpr int ListPoolStartSlots = 16384;

// The pool array is a list used as slots: count = number of slots.
struct ListPool {
    // Only the slots below count hold pooled lists; those above it hold leftovers and must not be
    // read.
    TList* slots = nullptr;
    int count = 0;
    // Set when the pool is torn down at exit: Pool then does not build it again, and Release
    // deletes lists instead.
    bool gone = false;

    ~ListPool()
    {
        if (slots) {
            for (int i = count - 1; i >= 0; --i)
                delete slots->Obj<TList>(i);
            delete slots;
        }
        slots = nullptr;
        count = 0;
        gone = true;
    }
};

ListPool& Pool()
{
    static ListPool pool;
    if (!pool.slots && !pool.gone) {
        // Made directly, because AcquireList would call back into Pool.
        pool.slots = new TList;
        pool.slots->SetCount(ListPoolStartSlots);
    }
    return pool;
}

}

void TList::Release()
{
    // A view is neither pooled nor deleted, so it stays usable after a release.
    if (FView)
        return;
    ListPool& pool = Pool();
    // Only plain lists are pooled; anything else, or any list while memory
    // is short or the pool is gone at exit, is destroyed.
    if (pool.gone || typeid(*this) != typeid(TList) || OverMemoryLimit(PoolMemoryLimit)) {
        delete this;
        return;
    }
    // A list keeps a block of up to 8 slots for its next user; a larger one is freed.
    if (FCapacity > 8)
        Clear();
    // A full slot array doubles, so 16384 pooled lists take it to 32768 slots.
    if (pool.count >= pool.slots->Count())
        pool.slots->SetCount(pool.count * 2 > 0 ? pool.count * 2 : 32);
    pool.slots->Put(pool.count, this);
    ++pool.count;
}

TList* TList::PooledCopy() const
{
    // The caller owns the copy and gives it back with Release.
    TList* list = AcquireList();
    list->Assign(this);
    return list;
}

TList* NewList()
{
    return new TList;
}

TList* NewListOverArray(const void* array, int size)
{
    TList* list = new TList;
    list->UseArray(array, size);
    return list;
}

TList* AcquireList()
{
    ListPool& pool = Pool();
    if (pool.count > 0) {
        --pool.count;
        TList* list = pool.slots->Obj<TList>(pool.count);
        // Release leaves the items of a small list in place, so it is emptied here before reuse.
        list->FCount = 0;
        return list;
    }
    return new TList;
}

void TrimListPool()
{
    ListPool& pool = Pool();
    if (!pool.slots)
        return;
    pool.slots->SetCount(pool.count);
    for (int i = pool.count - 1; i >= 0; --i)
        delete pool.slots->Obj<TList>(i);
    // The pooled lists are deleted before this cut, which would lose the slots naming any beyond
    // the first 32.
    pool.slots->SetCount(32);
    pool.count = 0;
}

void InitContainerPools()
{
    // A trimmed pool (an earlier run in this process) starts at full size again.
    ListPool& pool = Pool();
    if (pool.slots && pool.slots->Count() < ListPoolStartSlots)
        pool.slots->SetCount(ListPoolStartSlots);
    InitWorkBufferPool();
}

int ListPoolSlots()
{
    ListPool& pool = Pool();
    return pool.slots ? pool.slots->Count() : 0;
}

int ListPoolCount()
{
    return Pool().count;
}
