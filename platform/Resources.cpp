/*
 * Keeps one table for the process, from upper-cased type and name to a span of bytes. Registration
 * and both lookups take the same mutex. Only the keys are copied; the spans point at the
 * registered data, so a result stays usable after the lock is released.
 */
#include "platform/Resources.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace zrv::platform {

namespace {

std::string Upper(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return u;
}

struct ResourceStore {
    std::mutex lock;
    std::map<std::pair<std::string, std::string>, std::span<const uint8_t>> entries;
};

// Built on first use, so registration from static initialisers in any order works.
ResourceStore& ResourceS()
{
    static ResourceStore s;
    return s;
}

}

void RegisterResources(std::span<const ResourceEntry> entries)
{
    ResourceStore& s = ResourceS();
    std::lock_guard g(s.lock);
    for (const ResourceEntry& e : entries) {
        if (!e.type || !e.name)
            continue;
        // A null data pointer is stored as an empty span, whatever its size says.
        s.entries[{Upper(e.type), Upper(e.name)}] = std::span<const uint8_t>(static_cast<const uint8_t*>(e.data), e.data ? e.size : 0);
    }
}

std::span<const uint8_t> FindResourceData(std::string_view type, std::string_view name)
{
    ResourceStore& s = ResourceS();
    std::lock_guard g(s.lock);
    auto it = s.entries.find({Upper(type), Upper(name)});
    // An empty span can also mean a resource registered without data; LoadResourceData tells the
    // two apart by throwing.
    return it == s.entries.end() ? std::span<const uint8_t>() : it->second;
}

std::span<const uint8_t> LoadResourceData(std::string_view type, std::string_view name)
{
    ResourceStore& s = ResourceS();
    std::lock_guard g(s.lock);
    auto it = s.entries.find({Upper(type), Upper(name)});
    if (it == s.entries.end())
        throw EResNotFound("Resource " + std::string(name) + " not found");
    return it->second;
}

}
