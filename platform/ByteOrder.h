#pragma once
// Little-endian fields of the stored formats, read from and written to bytes.
#include <cstdint>
#include <vector>

inline uint16_t GetLE16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

inline uint32_t GetLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint64_t GetLE64(const uint8_t* p)
{
    return uint64_t(GetLE32(p)) | uint64_t(GetLE32(p + 4)) << 32;
}

inline void PutLE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

inline void PutLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

inline void PutLE64(uint8_t* p, uint64_t v)
{
    PutLE32(p, uint32_t(v));
    PutLE32(p + 4, uint32_t(v >> 32));
}

// For records built up in a byte vector.
inline void AppendLE16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

inline void AppendLE32(std::vector<uint8_t>& v, uint32_t x)
{
    AppendLE16(v, uint16_t(x));
    AppendLE16(v, uint16_t(x >> 16));
}
