#pragma once
// The setup's access to the registry stand-in: keys and values kept in a
// text file under the user's configuration folder.
//
// File format (UTF-8, LF line ends):
//   ; comment lines start with a semicolon
//   [HKEY_CURRENT_USER\Software\Scrivora Word Processor\Install]
//   "MAINDIR"="/home/ann/.local/lib/Scrivora"
//   "COMPS (4.3.5)"=dword:7ffffffe
// A key line names the root and the key path; value lines follow it. In a
// quoted name or string a backslash escapes '\\', '"', and stands for a
// line feed as \n, a carriage return as \r, a tab as \t. Integers are
// 32-bit, eight hexadecimal digits. Key paths and value names compare
// without case.
#include <cstdint>
#include <string>
#include <vector>

enum class TRegRoot { CurrentUser, LocalMachine };

class TInstRegistry {
public:
    // Default file: $XDG_CONFIG_HOME/scrivora/registry.
    static std::string DefaultPath();

    explicit TInstRegistry(std::string path = DefaultPath());

    // Reads the file; a missing file is an empty store. False when the file
    // exists but cannot be read.
    bool Load();
    // Writes the whole store to a new file and renames it over the old one.
    bool Save() const;

    bool KeyExists(TRegRoot root, const std::string& key) const;
    void CreateKey(TRegRoot root, const std::string& key);
    bool DeleteKey(TRegRoot root, const std::string& key);

    bool ReadString(TRegRoot root, const std::string& key, const std::string& name, std::string& out) const;
    bool ReadInteger(TRegRoot root, const std::string& key, const std::string& name, uint32_t& out) const;
    void WriteString(TRegRoot root, const std::string& key, const std::string& name, const std::string& value);
    void WriteInteger(TRegRoot root, const std::string& key, const std::string& name, uint32_t value);

    const std::string& Path() const { return FilePath; }

private:
    struct TValue {
        std::string Name;
        bool IsInteger = false;
        std::string Text;
        uint32_t Number = 0;
    };
    struct TKey {
        std::string FullName; // root name + '\' + key path
        std::vector<TValue> Values;
    };
    static std::string FullKeyName(TRegRoot root, const std::string& key);
    TKey* FindKey(const std::string& full);
    const TKey* FindKey(const std::string& full) const;
    TValue& ValueFor(TRegRoot root, const std::string& key, const std::string& name);
    const TValue* FindValue(TRegRoot root, const std::string& key, const std::string& name) const;

    std::string FilePath;
    std::vector<TKey> Keys;
};
