#pragma once
// Compiles the readable resource sources into the binary layouts the program
// reads, and writes them out as C++ tables for the resource store.
//
// Id-table source (UTF-8): a header line
//     #resource idtable <TYPE> <NAME>
// then one entry per line, "<id><TAB><text>", the id a signed 32-bit decimal
// number. In the text, \n, \r, \t and \\ stand for LF, CR, TAB and a
// backslash. Lines that start with '#' are comments; empty lines are skipped.
// Entries may come in any order; they are sorted by id.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zrv::rescomp {

class CompileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Resource {
    std::string type;
    std::string name;
    std::vector<uint8_t> data;
};

struct IdTableEntry {
    int32_t id;
    std::string text; // UTF-8
};

// Texts longer than this do not fit the length bits of an entry word.
constexpr size_t kMaxIdTextLength = 1023;

// The id-table layout: count, ascending ids, (offset << 10 | length) words,
// then the texts. Duplicate ids, over-long texts and tables too large for the
// 22 offset bits are errors.
std::vector<uint8_t> BuildIdTable(std::vector<IdTableEntry> entries);

// Parses id-table source text; errors name fileName and the line.
Resource CompileTextSource(std::string_view source, const std::string& fileName);

// Two resources of one type and name (compared without regard to ASCII
// case, as the store finds them) are an error.
void CheckUnique(const std::vector<Resource>& resources);

// A C++ source that registers the resources through a function of
// functionName (extern "C"), called from a static initialiser as well.
std::string GenerateSource(const std::vector<Resource>& resources, const std::string& functionName,
                           const std::string& headerName);
std::string GenerateHeader(const std::string& functionName);

}
