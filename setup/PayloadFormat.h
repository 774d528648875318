#pragma once
// Resources appended to the setup program's executable.
//
// The executable ends with a block of resources and a fixed trailer, all
// numbers little-endian:
//
//   block:    the resources' bytes, back to back, then the directory
//   directory: u32 count, then per resource
//               u8 type length, type bytes (e.g. "FILES", "PNG")
//               u8 name length, name bytes (e.g. "FILES", "LOGO")
//               u64 offset from the start of the block, u64 size
//               32 bytes SHA-256 of the resource's bytes
//   trailer (64 bytes): "ZRVSETUP", u32 version (1), u32 directory size,
//               u64 block size (its start to the trailer), u64 directory
//               offset from the start of the block (directory size +
//               directory offset = block size), 32 bytes SHA-256 of the
//               directory
//
// The resource "FILES" of type "FILES" is the payload: one zlib stream
// whose inflated bytes are the entry records (u8 name length, name in the
// Western ANSI code page with '\' separators, f64 date as a day count,
// u32 size, data), end to end.
#include <cstddef>
#include <cstdint>

namespace zrv::setup {

constexpr char TrailerMagic[8] = {'Z', 'R', 'V', 'S', 'E', 'T', 'U', 'P'};
constexpr uint32_t TrailerVersion = 1;
constexpr size_t TrailerSize = 64;
constexpr size_t DirectoryEntryFixed = 8 + 8 + 32; // offset, size, digest

inline uint32_t GetLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t GetLE64(const uint8_t* p) { return uint64_t(GetLE32(p)) | uint64_t(GetLE32(p + 4)) << 32; }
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

} // namespace zrv::setup
