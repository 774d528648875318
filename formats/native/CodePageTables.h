#pragma once
// Single-byte Windows code pages as tables from byte to UTF-16, shared by the readers and the RTF writer.
#include <array>

#include "platform/CodePages.h"

// Built once per code page (on the thread that opens and saves documents); a byte the page
// does not define is U+FFFD from 128 up and itself below.
const std::array<char16_t, 256>& CodePageByteTable(UINT codePage);
