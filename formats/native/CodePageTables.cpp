/*
 * Converts the 256 byte values one by one on the first request for a code page; std::map does not
 * move its nodes, so references returned earlier stay valid.
 */
#include "formats/native/CodePageTables.h"

#include <map>

const std::array<char16_t, 256>& CodePageByteTable(UINT codePage)
{
    static std::map<UINT, std::array<char16_t, 256>> tables;
    auto it = tables.find(codePage);
    if (it != tables.end()) return it->second;
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        char c = char(b);
        WCHAR w = 0;
        t[size_t(b)] = MultiByteToWideChar(codePage, 0, &c, 1, &w, 1) == 1 ? w : char16_t(b < 128 ? b : 0xFFFD);
    }
    return tables.emplace(codePage, t).first->second;
}
