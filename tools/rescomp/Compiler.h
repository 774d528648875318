#pragma once
// Compiles the readable resource sources into the binary layouts the program
// reads, and writes them out as C++ tables for the resource store.
//
// Sources are UTF-8 text with a header line
//     #resource <kind> <TYPE> <NAME>
// Lines that start with '#' are comments; empty lines are skipped. In texts
// and captions, \n, \r, \t and \\ stand for LF, CR, TAB and a backslash.
//
// Kind idtable: one entry per line, "<id><TAB><text>", the id a signed
// 32-bit decimal number; entries may come in any order (they are sorted).
// A table whose header line ends in "named" gives every id a C++ name as
// well: "<id><TAB><name><TAB><text>", or "<id><TAB><name>" for an id that has
// a name but no text (the id is then left out of the table). The names become
// a generated header of constants, so the table stays their one source.
//
// Kind menu: one item per line, "<caption><TAB><id>" ("-" alone is a
// separator with id 0). Each leading TAB puts the item one level deeper: an
// item indented one TAB more than the item before it starts that item's
// submenu.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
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
    std::vector<std::pair<std::string, int32_t>> names; // of a named id table, in source order
};

struct IdTableEntry {
    int32_t id;
    std::string text; // UTF-8
};

// Texts longer than this do not fit the length bits of an entry word.
constexpr size_t kMaxIdTextLength = 1023;
// Bytes 254 and 255 mark submenus, so a caption's length stops below them.
constexpr size_t kMaxMenuCaptionLength = 253;

// The id-table layout: count, ascending ids, (offset << 10 | length) words,
// then the texts. Duplicate ids, over-long texts and tables too large for the
// 22 offset bits are errors.
std::vector<uint8_t> BuildIdTable(std::vector<IdTableEntry> entries);

// Parses a source text; errors name fileName and the line.
Resource CompileTextSource(std::string_view source, const std::string& fileName);

// Two resources of one type and name (compared without regard to ASCII
// case, as the store finds them) are an error.
void CheckUnique(const std::vector<Resource>& resources);

// A C++ source that registers the resources through a function of
// functionName (extern "C"), called from a static initialiser as well.
std::string GenerateSource(const std::vector<Resource>& resources, const std::string& functionName,
                           const std::string& headerName);
std::string GenerateHeader(const std::string& functionName);

// A header of one constant per named id of the resources, in id order. A
// name given twice is an error.
std::string GenerateNamesHeader(const std::vector<Resource>& resources);

}
