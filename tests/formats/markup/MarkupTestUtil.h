#pragma once
// Small file helpers shared by the ZIP and XML tests.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zrv::test {

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& data)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(data.data(), std::streamsize(data.size()));
}

inline bool HaveProgram(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline int RunQuiet(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

inline uint16_t Le16(const std::string& s, size_t at)
{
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
