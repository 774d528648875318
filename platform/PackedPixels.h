#pragma once
// Palette indices packed into rows of 1, 4 or 8 bits a pixel, highest bits
// first, as bitmaps and PNG rows store them.
#include <cstdint>

inline int ReadPackedIndex(const uint8_t* row, uint32_t x, int bits)
{
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
    default: return row[x];
    }
}

inline void WritePackedIndex(uint8_t* row, uint32_t x, int bits, int v)
{
    switch (bits) {
    case 1: {
        const uint8_t m = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = uint8_t(v & 1 ? row[x >> 3] | m : row[x >> 3] & ~m);
        break;
    }
    case 4:
        if (x & 1)
            row[x >> 1] = uint8_t((row[x >> 1] & 0xF0) | (v & 15));
        else
            row[x >> 1] = uint8_t((row[x >> 1] & 0x0F) | ((v & 15) << 4));
        break;
    default: row[x] = uint8_t(v);
    }
}
