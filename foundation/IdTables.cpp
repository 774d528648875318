/*
 * Finds texts by signed id in a resource that is searched where it lies, by bisecting its
 * ascending ids. LoadIdTable supplies the bytes, and both the lookup and the walk ask IdTableCount
 * first, so a table too short for its own count reads as empty. UTF-8 results are views into the
 * table and stay valid only as long as its bytes do.
 */
#include "foundation/IdTables.h"

#include "platform/Resources.h"
#include "platform/Unicode.h"
#include "resources/BuiltinResources.h"

namespace {

uint32_t Le32(TIdTable t, size_t at)
{
    return uint32_t(t[at]) | (uint32_t(t[at + 1]) << 8) | (uint32_t(t[at + 2]) << 16) | (uint32_t(t[at + 3]) << 24);
}

// The text of entry i, or empty when its word points outside the table.
std::string_view EntryText(TIdTable t, uint32_t n, uint32_t i)
{
    // The words follow the count and the n ids. A word of 20483 splits into offset 20 and length
    // 3; ten bits limit a text to 1023 bytes.
    uint32_t word = Le32(t, 4 + 4 * size_t(n) + 4 * size_t(i));
    size_t offset = word >> 10;
    size_t length = word & 1023;
    if (offset > t.size() || length > t.size() - offset)
        return {};
    return std::string_view(reinterpret_cast<const char*>(t.data()) + offset, length);
}

}

TIdTable LoadIdTable(std::string_view type, std::string_view name)
{
    zrv::resources::RegisterBuiltinResources();
    return zrv::platform::FindResourceData(type, name);
}

int32_t IdTableCount(TIdTable table)
{
    if (table.size() < 4)
        return 0;
    int32_t n = int32_t(Le32(table, 0));
    // A count the table cannot hold is treated as an empty table.
    if (n <= 0 || uint64_t(n) * 8 + 4 > table.size())
        return 0;
    return n;
}

std::string_view LookupIdTextUtf8(TIdTable table, int32_t id)
{
    int32_t n = IdTableCount(table);
    if (n == 0)
        return {};
    uint32_t lo = 0, hi = uint32_t(n) - 1;
    while (lo <= hi) {
        uint32_t mid = (lo + hi) / 2;
        int32_t v = int32_t(Le32(table, 4 + 4 * size_t(mid)));
        if (v == id)
            return EntryText(table, uint32_t(n), mid);
        if (v < id) {
            lo = mid + 1;
        } else {
            // The bounds are unsigned, so stepping below index 0 would wrap to a huge hi and keep
            // the loop running.
            if (mid == 0)
                break;
            hi = mid - 1;
        }
    }
    return {};
}

std::u16string LookupIdText(TIdTable table, int32_t id)
{
    return IdTextToUtf16(LookupIdTextUtf8(table, id));
}

void ForEachIdText(TIdTable table, void (*callback)(int32_t id, std::string_view text, void* context), void* context)
{
    int32_t n = IdTableCount(table);
    for (uint32_t i = 0; i < uint32_t(n); ++i)
        callback(int32_t(Le32(table, 4 + 4 * size_t(i))), EntryText(table, uint32_t(n), i), context);
}

std::u16string IdTextToUtf16(std::string_view text)
{
    return zrv::platform::Utf8ToUtf16(text);
}
