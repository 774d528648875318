/*
 * Offers the setup's registry calls on top of the platform's TRegistry, optionally on a store file
 * of its own. Each call switches the store, works through a fresh TRegistry and switches back. The
 * root argument is ignored, so equal keys under different roots are the same key. Failed creations
 * and writes are remembered until Save reports them.
 */
#include "setup/InstRegistry.h"

#include "platform/Registry.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {

// Points the store at this object's file for the length of one call.
class TStoreScope {
public:
    // An empty path means the current store, and then nothing is switched or restored. Declare the
    // scope before the TRegistry: destruction runs in reverse, so the registry object is gone
    // before the old file name returns.
    explicit TStoreScope(const std::string& path) : Switched(!path.empty())
    {
        if (Switched) {
            Previous = zrv::platform::RegistryFileName();
            zrv::platform::SetRegistryFileName(path);
        }
    }
    ~TStoreScope()
    {
        if (Switched)
            zrv::platform::SetRegistryFileName(Previous);
    }

private:
    bool Switched;
    std::string Previous;
};

} // namespace

std::string TInstRegistry::DefaultPath() { return zrv::platform::RegistryFileName(); }

TInstRegistry::TInstRegistry(std::string path) : FilePath(std::move(path)) {}

// Only tests that the file can be opened; nothing is read in. A missing file is fine, any other
// error is not.
bool TInstRegistry::Load()
{
    std::string file = FilePath.empty() ? DefaultPath() : FilePath;
    struct stat st;
    if (stat(file.c_str(), &st) != 0)
        return errno == ENOENT;
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// Tells whether all creations and writes since the last Save succeeded, then starts afresh. It
// writes nothing itself.
bool TInstRegistry::Save()
{
    bool ok = !Failed;
    Failed = false;
    return ok;
}

bool TInstRegistry::KeyExists(TRegRoot, const std::string& key) const
{
    TStoreScope scope(FilePath);
    return TRegistry().KeyExists(key);
}

bool TInstRegistry::CreateKey(TRegRoot, const std::string& key)
{
    TStoreScope scope(FilePath);
    TRegistry reg;
    bool ok = reg.OpenKey(key, true);
    Failed |= !ok;
    return ok;
}

// A failed deletion shows only in the return value, not in Save.
bool TInstRegistry::DeleteKey(TRegRoot, const std::string& key)
{
    TStoreScope scope(FilePath);
    return TRegistry().DeleteKey(key);
}

// On false, out keeps its old value, so a caller can preset a default.
bool TInstRegistry::ReadString(TRegRoot, const std::string& key, const std::string& name, std::string& out) const
{
    TStoreScope scope(FilePath);
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(key))
        return false;
    std::optional<std::string> v = reg.ReadString(name);
    if (!v)
        return false;
    out = *v;
    return true;
}

bool TInstRegistry::ReadInteger(TRegRoot, const std::string& key, const std::string& name, uint32_t& out) const
{
    TStoreScope scope(FilePath);
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(key))
        return false;
    std::optional<int32_t> v = reg.ReadInteger(name);
    if (!v)
        return false;
    // The store holds signed numbers; 0xFFFFFFFF is written as -1 and comes back unchanged.
    out = uint32_t(*v);
    return true;
}

bool TInstRegistry::WriteString(TRegRoot, const std::string& key, const std::string& name,
                                const std::string& value)
{
    TStoreScope scope(FilePath);
    TRegistry reg;
    bool ok = reg.OpenKey(key, true) && reg.WriteString(name, value);
    Failed |= !ok;
    return ok;
}

bool TInstRegistry::WriteInteger(TRegRoot, const std::string& key, const std::string& name, uint32_t value)
{
    TStoreScope scope(FilePath);
    TRegistry reg;
    bool ok = reg.OpenKey(key, true) && reg.WriteInteger(name, int32_t(value));
    Failed |= !ok;
    return ok;
}
