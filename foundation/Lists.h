#pragma once
// The program's list of pointer-sized items (object references, pointers or
// plain integers), the pool of released lists, index sorting through
// callbacks, and sorted sets of UTF-16 code units.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/Object.h"

class TList;

// compare(context, list, i, j): < 0, 0, > 0 as entry i sorts before, with or
// after entry j; list is whatever was passed to the sort.
using TListCompare = int (*)(void* context, void* list, int i, int j);
// exchange(context, i, j): swaps entries i and j (of every parallel array).
using TListExchange = void (*)(void* context, int i, int j);

// Sorts the index range lo..hi inclusive.
void QuickSortIndexed(void* list, int lo, int hi, TListExchange exchange, void* exchangeContext,
                      TListCompare compare, void* compareContext);
// Compares items i and j of the context list as signed integers: -1, 0, 1.
int CompareItemValues(void* context, void* list, int i, int j);

// The same sort with callables: compare(i, j) -> int, exchange(i, j).
template <class Compare, class Exchange>
void QuickSortIndexed(int lo, int hi, Compare&& compare, Exchange&& exchange)
{
    using C = std::remove_reference_t<Compare>;
    using E = std::remove_reference_t<Exchange>;
    QuickSortIndexed(
        nullptr, lo, hi, [](void* ctx, int i, int j) { (*static_cast<E*>(ctx))(i, j); },
        const_cast<void*>(static_cast<const void*>(&exchange)),
        [](void* ctx, void*, int i, int j) { return int((*static_cast<C*>(ctx))(i, j)); },
        const_cast<void*>(static_cast<const void*>(&compare)));
}

class TList : public TObject {
public:
    TList() = default;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;
    ~TList() override;

    // Item conversion: integers and enums are stored by value, objects as
    // their TObject address, other pointers as they are.
    template <class T>
    static void* ToItem(T v)
    {
        if constexpr (std::is_same_v<T, std::nullptr_t>)
            return nullptr;
        else if constexpr (std::is_enum_v<T>)
            return reinterpret_cast<void*>(static_cast<intptr_t>(v));
        else if constexpr (std::is_integral_v<T>)
            return reinterpret_cast<void*>(static_cast<intptr_t>(v));
        else if constexpr (std::is_pointer_v<T> &&
                           std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<T>>>)
            return const_cast<void*>(static_cast<const void*>(static_cast<const TObject*>(v)));
        else if constexpr (std::is_pointer_v<T>)
            return const_cast<void*>(static_cast<const void*>(v));
        else
            static_assert(sizeof(T) == 0, "list items are integers or pointers");
    }
    template <class T>
    static T* FromItem(void* item)
    {
        if constexpr (std::is_base_of_v<TObject, std::remove_cv_t<T>>)
            return static_cast<T*>(static_cast<TObject*>(item));
        else
            return static_cast<T*>(item);
    }

    int Count() const { return FCount; }
    int Capacity() const { return FCapacity; }
    bool IsView() const { return FView; }
    // The item storage, for code that works on it directly.
    void** List() const { return FItems; }

    void* operator[](int i) const { return FItems[i]; }
    void* Get(int i) const { return FItems[i]; }
    intptr_t Int(int i) const { return reinterpret_cast<intptr_t>(FItems[i]); }
    template <class T>
    T* Obj(int i) const { return FromItem<T>(FItems[i]); }
    template <class T>
    void Put(int i, T v) { FItems[i] = ToItem(v); }

    TList* SetCount(int n);
    void SetCapacity(int n);
    void Clear();

    template <class T>
    int Add(T item) { return AddItem(ToItem(item)); }
    template <class T>
    void Insert(int index, T item) { InsertItem(index, ToItem(item)); }
    void Delete(int index);
    void DeleteLast() { --FCount; }
    void DeleteRange(int index, int n);
    void OpenGap(int index, int n);
    template <class T>
    void Remove(T item) { RemoveItem(ToItem(item)); }
    void Exchange(int i, int j);
    void* Last() const { return FItems[FCount - 1]; }
    template <class T>
    int IndexOf(T item) const { return IndexOfItem(ToItem(item)); }
    template <class T>
    bool Contains(T item) const { return IndexOfItem(ToItem(item)) != -1; }
    int FindSortedInt(intptr_t value) const;

    void Assign(const TList* other);
    void AddList(const TList* other);
    // size in bytes of an array of pointer-sized items
    void SetItems(const void* array, int size);
    void UseArray(const void* array, int size);
    void Pack();
    void Sort(TListCompare compare, void* compareContext);
    void SortByValue();

    TList* PooledCopy() const;
    void Release();

    void FreeEachObject();
    void FreeObjects();
    void FreeRange(int index, int n);
    void DeleteAndFree(int index);
    static void FreeWithObjects(TList* list);
    void FreeMemItems();
    static void FreeWithMemItems(TList* list);

    int AddItem(void* item);
    void InsertItem(int index, void* item);
    void RemoveItem(void* item);
    int IndexOfItem(void* item) const;

private:
    friend TList* AcquireList();
    void DetachView();

    void* FInline[4] = {};
    int32_t FCapacity = 0;
    int32_t FCount = 0;
    void** FItems = FInline;
    bool FView = false;
};

// A list whose items are all objects of one class, for members whose element
// type the declaration should say. It only names a TList (lists are pooled
// and swapped in and out whole), converts to one wherever a TList* is wanted,
// and is made from one only explicitly.
template <class T>
class TListOf {
public:
    TListOf() = default;
    TListOf(std::nullptr_t) {}
    explicit TListOf(TList* list) : FList(list) {}

    operator TList*() const { return FList; }
    TList* operator->() const { return FList; }
    TList& operator*() const { return *FList; }
    T* At(int i) const { return FList->Obj<T>(i); }

private:
    TList* FList = nullptr;
};

// Sorted set of UTF-16 code units.
class TCharSetW : public TList {
public:
    TCharSetW() = default;
    TCharSetW(const char16_t* array, int count);
    explicit TCharSetW(std::u16string_view chars) : TCharSetW(chars.data(), int(chars.size())) {}

    bool Contains(char16_t c) const { return FindSortedInt(intptr_t(uint16_t(c))) >= 0; }
};

TList* NewList();
// A read-only view over a static array of pointer-sized items.
TList* NewListOverArray(const void* array, int size);
TList* AcquireList();
void TrimListPool();
// Creates the list pool and the work-buffer pool; also done on first use.
void InitContainerPools();

// Bytes now allocated through the memory manager.
uint64_t MemoryInUse();
// Above this much memory in use, released lists and buffers are not pooled.
constexpr uint64_t PoolMemoryLimit = 1073741824;
// Replaces the measurement of MemoryInUse (for tests); nullptr restores it.
void SetMemoryInUseProbe(uint64_t (*probe)());
// Whether MemoryInUse is above limit, for pools deciding whether to keep what
// is released. Measured again only now and then, so the answer can be late;
// a probe set for tests is asked every time.
bool OverMemoryLimit(uint64_t limit = PoolMemoryLimit);

// Pool state, for the periodic memory check and tests.
int ListPoolSlots();
int ListPoolCount();
