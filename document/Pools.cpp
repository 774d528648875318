/*
 * Holds the document's character formats as raw records in one memory block. Adding compares bytes
 * with the stored records and appends when none match; reading copies a record out and converts
 * its size and kerning. Records are appended but not moved here, so an index handed out keeps its
 * meaning.
 */
#include "document/Pools.h"

#include <cstring>
#include <stdexcept>

#include "document/Doc.h"
#include "foundation/Memory.h"

namespace {
constexpr int32_t RecordSize = int32_t(sizeof(TCharFormat));
}

int32_t AddCharFormatToPool(TDoc* doc, const TCharFormat& format)
{
    TMemory& pool = *doc->CharFormatPool;
    const int32_t n = pool.Length() / RecordSize;
    // Newest first: the formats of the paragraph being broken are usually there.
    for (int32_t i = n - 1; i >= 0; --i)
        if (std::memcmp(pool.Data() + i * RecordSize, &format, RecordSize) == 0)
            return i;
    pool.AddData(&format, RecordSize);
    return n;
}

void GetPooledCharFormat(TDoc* doc, TCharFormat& result, int32_t index)
{
    const TMemory& pool = *doc->CharFormatPool;
    if (index < 0 || index >= pool.Length() / RecordSize)
        throw std::out_of_range("character format pool index");
    std::memcpy(&result, pool.Data() + index * RecordSize, RecordSize);
    result[cpSize] = LayoutUnitsToHalfPoints(result[cpSize]);
    // Zero and negative thresholds pass through unconverted.
    if (result[cpKerning] > 0)
        result[cpKerning] = LayoutUnitsToHalfPoints(result[cpKerning]);
}

int32_t CharFormatPoolCount(const TDoc* doc)
{
    return doc->CharFormatPool->Length() / RecordSize;
}

int32_t LayoutUnitsToHalfPoints(int32_t v)
{
    // Floor division, so halves round up for negative values too.
    const int64_t x = int64_t(v) + 8;
    // Division truncates toward zero, so the negative branch rounds by hand: v = -9 gives x = -1,
    // then -(16 / 16) = -1.
    return int32_t(x >= 0 ? x / 16 : -((-x + 15) / 16));
}
