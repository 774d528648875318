#pragma once
// The program's built-in resources, found by type and name as on Windows
// ("RCDATA", "COMMANDHINTS", "_MENU" ...). Types and names compare without
// regard to ASCII case. The data are compiled into the program from text
// sources at build time and registered at start.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace zrv::platform {

struct ResourceEntry {
    const char* type;
    const char* name;
    const void* data; // a plain pointer so that generated tables need no dynamic initialisation
    size_t size;
};

// Adds entries whose strings and data live as long as the program. A later
// entry of the same type and name replaces an earlier one.
void RegisterResources(std::span<const ResourceEntry> entries);

// The resource's bytes, or an empty span when there is none.
std::span<const uint8_t> FindResourceData(std::string_view type, std::string_view name);

// Raised by the loader for a resource the program lacks.
class EResNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The resource's bytes; a missing resource raises EResNotFound
// ("Resource <name> not found").
std::span<const uint8_t> LoadResourceData(std::string_view type, std::string_view name);

}
