#pragma once
// The resources that travel with the setup program (see PayloadFormat.h).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The setup program's own data are damaged or cut short.
class ESetupDamaged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSetupResources {
public:
    struct TEntry {
        std::string Type, Name;
        uint64_t Offset = 0, Size = 0;
        uint8_t Digest[32] = {};
    };

    // Reads the trailer and directory of a file; throws ESetupDamaged when
    // they are missing or do not check out.
    explicit TSetupResources(const std::string& path);
    ~TSetupResources();
    TSetupResources(const TSetupResources&) = delete;
    TSetupResources& operator=(const TSetupResources&) = delete;

    const std::vector<TEntry>& Entries() const { return Items; }
    const TEntry* Find(const std::string& name, const std::string& type) const;
    // The resource's bytes, checked against their digest (ESetupDamaged).
    std::vector<uint8_t> Load(const TEntry& e) const;

private:
    int Fd = -1;
    uint64_t BlockStart = 0, DirOffset = 0;
    std::vector<TEntry> Items;
};

// The running setup program's file (tests may point it elsewhere).
std::string GetSetupProgramPath();
void SetSetupProgramPath(const std::string& path);

// Finds and loads a resource of the setup program. False when the program
// carries no such resource; ESetupDamaged when its data do not check out.
bool LoadResourceData(const std::string& name, const std::string& type, std::vector<uint8_t>& data);
