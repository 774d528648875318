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

#include "platform/ByteOrder.h"

namespace zrv::setup {

constexpr char TrailerMagic[8] = {'Z', 'R', 'V', 'S', 'E', 'T', 'U', 'P'};
constexpr uint32_t TrailerVersion = 1;
constexpr size_t TrailerSize = 64;
constexpr size_t DirectoryEntryFixed = 8 + 8 + 32; // offset, size, digest


} // namespace zrv::setup
