#include "formats/native/ParItems.h"

#include "document/Par.h"

std::vector<TParItem> ParItems(const TPar* par)
{
    std::vector<TParItem> out;
    const uint8_t* p = par->Content.Data();
    const int32_t n = par->Content.Length();
    for (int32_t i = 0; i + 1 < n;) {
        if (TPar::IsCodeAt(p + i) && i + InlineCodeSize <= n) {
            out.push_back({i, true, TPar::CodeOf(p + i), TPar::ArgOf(p + i)});
            i += InlineCodeSize;
        } else {
            out.push_back({i, false, 0, 0});
            i += 2;
        }
    }
    return out;
}
