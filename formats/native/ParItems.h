#pragma once
// The items of a paragraph's content (text units and inline codes) with their byte offsets.

#include <cstdint>
#include <vector>

class TPar;

struct TParItem {
    int32_t Offset;
    bool Code;
    uint8_t Kind;
    int32_t Arg;
};

std::vector<TParItem> ParItems(const TPar* par);
