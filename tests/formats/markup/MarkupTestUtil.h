/*
 * Runs shell commands with their output discarded, and reads or patches little-endian numbers
 * inside a std::string used as a byte buffer, the 32-bit forms working through the 16-bit ones.
 */
#pragma once
// Small helpers shared by the ZIP and XML tests.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace zrv::test {

inline int RunQuiet(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

inline uint16_t Le16(const std::string& s, size_t at)
{
    // Without the uint8_t casts a negative char would sign-extend into the other byte.
    return uint16_t(uint8_t(s[at]) | (uint8_t(s[at + 1]) << 8));
}

inline uint32_t Le32(const std::string& s, size_t at)
{
    return uint32_t(Le16(s, at)) | (uint32_t(Le16(s, at + 2)) << 16);
}

inline void SetLe16(std::string& s, size_t at, uint16_t v)
{
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
}

inline void SetLe32(std::string& s, size_t at, uint32_t v)
{
    SetLe16(s, at, uint16_t(v));
    SetLe16(s, at + 2, uint16_t(v >> 16));
}

}
