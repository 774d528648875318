#pragma once
// The registry under the current user, kept in a key store file of our own
// ($XDG_CONFIG_HOME/zrv/registry, usually ~/.config/zrv/registry). Key paths
// and value names are those the program used in the registry; key names
// compare without case, as the registry's do. Every change is written to the
// file at once (atomically), so other processes see it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinBase.h"

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

// VCL-shaped access to HKEY_CURRENT_USER. Paths are UTF-8 with '\' between
// key names; a leading '\' is allowed and ignored.
class TRegistry {
public:
    TRegistry() = default;
    ~TRegistry() = default;

    bool OpenKey(std::string_view path, bool canCreate);
    bool OpenKeyReadOnly(std::string_view path);
    void CloseKey();
    bool HasCurrentKey() const { return open_; }
    const std::string& CurrentPath() const { return current_; }

    bool KeyExists(std::string_view path) const;
    bool DeleteKey(std::string_view path); // with every sub-key
    std::vector<std::string> GetKeyNames() const;   // direct sub-keys of the current key
    std::vector<std::string> GetValueNames() const; // values of the current key

    bool ValueExists(std::string_view name) const;
    DWORD GetDataType(std::string_view name) const; // REG_NONE when missing
    bool DeleteValue(std::string_view name);

    // Readers give nothing when the value is missing or of another kind.
    std::optional<int32_t> ReadInteger(std::string_view name) const;
    std::optional<std::string> ReadString(std::string_view name) const;
    std::optional<std::string> ReadBinaryData(std::string_view name) const;

    // Writers fail on a read-only or missing current key, or when the store
    // cannot be written.
    bool WriteInteger(std::string_view name, int32_t value);
    bool WriteString(std::string_view name, std::string_view value);
    bool WriteBinaryData(std::string_view name, std::string_view bytes);

private:
    bool open_ = false;
    bool readOnly_ = false;
    std::string current_;
};

namespace zrv::platform {

// The store file; tests point it elsewhere. An empty name restores the default.
std::string RegistryFileName();
void SetRegistryFileName(const std::string& fileName);

// Writes data to a new file beside path and renames it over path only when
// complete; the old file stays when anything fails. The new file gets mode
// (before the umask) and is created exclusively.
bool ReplaceFileContents(const std::string& path, std::string_view data, unsigned mode = 0644);

}
