/*
 * Finds the heaviest record by adding up weights for byte-identical blocks. FBlocks and FCounts
 * run in parallel, item i of one belonging to item i of the other, and Add updates the highest
 * total and its index as it goes.
 */
#include "foundation/Utils.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/Lists.h"

TFrequencyMemList::TFrequencyMemList(int32_t recordSize)
    : FBlocks(AcquireList()), FCounts(AcquireList()), FRecordSize(recordSize > 0 ? recordSize : 0)
{
}

TFrequencyMemList::~TFrequencyMemList()
{
    FBlocks->FreeMemItems();
    FBlocks->Release();
    FCounts->Release();
}

int TFrequencyMemList::IndexOf(const void* record) const
{
    // Raw bytes are compared, so padding inside a record must be set alike.
    for (int i = FBlocks->Count() - 1; i >= 0; --i)
        if (std::memcmp(FBlocks->Get(i), record, size_t(FRecordSize)) == 0)
            return i;
    return -1;
}

void TFrequencyMemList::Add(const void* record, int32_t weight)
{
    int i = IndexOf(record);
    if (i >= 0) {
        int32_t count = int32_t(FCounts->Int(i)) + weight;
        FCounts->Put(i, count);
        if (count > FHighestCount) {
            FHighestCount = count;
            FMostFrequent = i;
        }
        return;
    }
    // malloc(0) may return null, which would look like a failure.
    void* copy = std::malloc(size_t(FRecordSize > 0 ? FRecordSize : 1));
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy, record, size_t(FRecordSize));
    try {
        FCounts->Add(weight);
        FBlocks->Add(copy);
    } catch (...) {
        std::free(copy);
        // If FBlocks->Add threw, the weight is already in FCounts and must go, or later indexes
        // would no longer match.
        if (FCounts->Count() > FBlocks->Count())
            FCounts->DeleteLast();
        throw;
    }
    if (weight > FHighestCount) {
        FHighestCount = weight;
        FMostFrequent = FBlocks->Count() - 1;
    }
}

int TFrequencyMemList::Count() const
{
    return FBlocks->Count();
}

const void* TFrequencyMemList::Record(int i) const
{
    return FBlocks->Get(i);
}

int32_t TFrequencyMemList::Weight(int i) const
{
    return int32_t(FCounts->Int(i));
}
