#pragma once
// Settings storage: one registry-shaped interface (a current key holding
// named values) over nothing, the per-user registry store, or an ini file.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TRegistry;

// Version of the settings being read (LastRunVer); older versions stored
// some values under other names and in other forms.
constexpr int32_t CurrentSettingsVersion = 40401002;
int32_t GetSettingsVersion();
void SetSettingsVersion(int32_t version);

// The base class is the null storage: reads give their defaults, writes do
// nothing.
class TSettingsStorage {
public:
    TSettingsStorage() = default;
    TSettingsStorage(const TSettingsStorage&) = delete;
    TSettingsStorage& operator=(const TSettingsStorage&) = delete;
    virtual ~TSettingsStorage() = default;

    std::string KeyPrefix;
    std::vector<size_t> PrefixStack;

    virtual bool KeyExists(const std::string& path);
    virtual void SelectKey(const std::string& path);
    virtual bool ReadBool(const std::string& name, bool def);
    virtual int32_t ReadInt(const std::string& name, int32_t min, int32_t def, int32_t max);
    virtual std::string ReadString(const std::string& name, const std::string& def);
    virtual void WriteBool(const std::string& name, bool value);
    virtual void WriteInt(const std::string& name, int32_t value);
    virtual void WriteString(const std::string& name, const std::string& value);

    void PushKey(const std::string& subkey);
    void PopKey();

    int32_t ReadIntDef(const std::string& name, int32_t def);
    int32_t ReadIntOrZero(const std::string& name) { return ReadIntDef(name, 0); }
    // Up to four bytes of one integer; a byte outside its own min..max takes
    // the default's byte. Outputs left null are not read.
    void ReadPacked(const std::string& name, uint8_t* out0, uint32_t def, uint32_t max, uint32_t min,
                    uint8_t* out1 = nullptr, uint8_t* out2 = nullptr, uint8_t* out3 = nullptr);
    std::u16string ReadWide(const std::string& name, const std::u16string& def);
    std::u16string ReadWideOrEmpty(const std::string& name) { return ReadWide(name, u""); }
    std::u16string ReadPath(const std::string& name);
    std::string ReadStr8(const std::string& name) { return ReadString(name, ""); }
    std::string ReadLongText(const std::string& name, const std::string& def);
    std::string ReadHex(const std::string& name);
    void ReadHexFixed(const std::string& name, uint8_t* dest, const uint8_t* defBytes, int n);

    void WriteIntIfChanged(const std::string& name, int32_t value, int32_t def);
    void WriteIntIfNonZero(const std::string& name, int32_t value);
    // Bytes in1..in3 below 0 are absent; the assembly stops at the first one.
    void WritePacked(const std::string& name, uint8_t in0, uint32_t def, int in1 = -1, int in2 = -1,
                     int in3 = -1);
    void WriteWide(const std::string& name, std::u16string_view text);
    void WriteStrIfChanged(const std::string& name, const std::string& value, const std::string& def);
    void WriteWideIfChanged(const std::string& name, std::u16string_view text, std::u16string_view def);
    void WriteStrIfNotEmpty(const std::string& name, const std::string& value);
    void WriteWideIfNotEmpty(const std::string& name, std::u16string_view text);
    void WritePath(const std::string& name, const std::u16string& path);
    void WriteHex(const std::string& name, const void* bytes, size_t n);
};

// Over the current user's registry store (platform/Registry.h).
class TRegistryEx : public TSettingsStorage {
public:
    TRegistryEx();
    ~TRegistryEx() override;

    bool KeyExists(const std::string& path) override;
    void SelectKey(const std::string& path) override;
    bool ReadBool(const std::string& name, bool def) override;
    int32_t ReadInt(const std::string& name, int32_t min, int32_t def, int32_t max) override;
    std::string ReadString(const std::string& name, const std::string& def) override;
    void WriteBool(const std::string& name, bool value) override;
    void WriteInt(const std::string& name, int32_t value) override;
    void WriteString(const std::string& name, const std::string& value) override;

private:
    std::unique_ptr<TRegistry> FRegistry;
    std::string FPath;
};

// One section of an ini file in read mode; names sorted for lookup, each
// carrying the index of its value.
class TIniFileGroup {
public:
    void Add(std::string name, std::string value);
    void Sort();
    const std::string* Find(std::string_view name) const;

    std::vector<std::pair<std::string, int>> Names;
    std::vector<std::string> Values;
};

class TIniFile : public TSettingsStorage {
public:
    // Read mode loads and indexes the whole file; write mode starts an empty
    // text that Save (or the destructor) writes.
    TIniFile(const std::u16string& fileName, bool textFlag, bool writeMode);
    ~TIniFile() override;

    bool KeyExists(const std::string& path) override;
    void SelectKey(const std::string& path) override;
    bool ReadBool(const std::string& name, bool def) override;
    int32_t ReadInt(const std::string& name, int32_t min, int32_t def, int32_t max) override;
    std::string ReadString(const std::string& name, const std::string& def) override;
    void WriteBool(const std::string& name, bool value) override;
    void WriteInt(const std::string& name, int32_t value) override;
    void WriteString(const std::string& name, const std::string& value) override;

    // The complete file as it will be written (mark, text, no final break).
    std::string FileBytes() const;
    // Writes a new file beside the target and renames it over the target;
    // false (and the old file kept) when that fails. Once saved, the
    // destructor writes nothing more.
    bool Save();
    // Entries left out because their name or value held a line break or
    // another control character.
    int DroppedEntries() const { return FDropped; }

    const std::u16string& FileName() const { return FFileName; }
    bool WriteMode() const { return FWriteMode; }
    // Read mode: the names and values of a section (under the key prefix)
    // in the order of the file.
    std::vector<std::pair<std::string, std::string>> SectionEntries(const std::string& path) const;

private:
    void Load(bool textFlag);
    void AddLine(std::string_view line);

    std::u16string FFileName;
    bool FWriteMode;
    bool FSaved = false;
    bool FSectionValid = true; // write mode: the current section's name was safe
    int FDropped = 0;
    const TIniFileGroup* FGroup = nullptr;        // read mode
    std::string FText;                            // write mode
    size_t FLastLineStart = 0;                    // write mode
    bool FLastLineIsHeader = false;               // write mode
    std::map<std::string, TIniFileGroup> FGroups; // read mode
};

// A recent-file or remembered-folder list kept in the settings.
class TFileList {
public:
    enum { flkFiles = 0, flkFolders = 1 };
    explicit TFileList(int kind) : Kind(kind) {}

    int Kind;
    bool Locked = false;
    std::vector<std::u16string> Items;

    int Count() const { return int(Items.size()); }
    const std::u16string& operator[](int i) const { return Items[size_t(i)]; }

    void Load(const std::string& keyName, TSettingsStorage* storage);
    void Save(const std::string& keyName, TSettingsStorage* ini);
    void AddFile(const std::u16string& name);
    bool Trim(int limit);
    bool RemoveMissing();
};

// Text helpers of the settings: a dotted version as one number, "||" line
// breaks, and the code page that settings of old versions used.
std::u16string AnsiToWide(std::string_view s);
std::string HexOfBytes(const void* bytes, size_t n);
// Pairs of hex digits to bytes; stops at the first pair whose first
// character is no hex digit (further bytes are zero).
std::string BytesOfHex(std::string_view text);
// Lower-cased, as file names compare on the user's behalf.
std::u16string LowerForCompare(std::u16string_view s);
