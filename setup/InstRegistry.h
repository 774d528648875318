#pragma once
// The setup's access to the registry stand-in: the key store that the word
// processor reads too (platform/Registry.h), so that it finds what the setup
// recorded. The installation is per user, so the local-machine keys the
// setup writes (the uninstall entry) live in the user's store as well.
#include <cstdint>
#include <string>

enum class TRegRoot { CurrentUser, LocalMachine };

class TInstRegistry {
public:
    // The store file the word processor uses.
    static std::string DefaultPath();

    // path: the store file (tests point it elsewhere); empty for the default.
    explicit TInstRegistry(std::string path = std::string());

    // The store reads itself afresh when the file changes; Load only says
    // whether it can be read. Writes go to the file at once; Save tells
    // whether every write since the last Save succeeded.
    bool Load();
    bool Save();

    bool KeyExists(TRegRoot root, const std::string& key) const;
    bool CreateKey(TRegRoot root, const std::string& key);
    bool DeleteKey(TRegRoot root, const std::string& key);

    bool ReadString(TRegRoot root, const std::string& key, const std::string& name, std::string& out) const;
    bool ReadInteger(TRegRoot root, const std::string& key, const std::string& name, uint32_t& out) const;
    bool WriteString(TRegRoot root, const std::string& key, const std::string& name, const std::string& value);
    bool WriteInteger(TRegRoot root, const std::string& key, const std::string& name, uint32_t value);

    const std::string& Path() const { return FilePath; }

private:
    std::string FilePath; // empty: the default store
    bool Failed = false;
};
