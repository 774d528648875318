#pragma once
// Data plug-ins: read-only container files of named, nested elements after a
// 4-byte signature (sound schemes are one kind). Lists only index the
// elements; payloads are read from the open file when asked for. Sizes come
// from outside files, so every element must lie inside its list's range: a
// size that steps backwards, stops short of its own name or runs past its
// parent makes the list invalid.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class TFileStream;
class TDataPlugin;

class EDataPluginError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TDPElement {
public:
    std::string Name;
    uint8_t Kind = 0;
    int64_t DataStart = 0; // first payload byte, after the name
    int64_t DataEnd = 0;   // after the element
    TDataPlugin* Plugin = nullptr;

    int64_t DataSize() const { return DataEnd - DataStart; }
    void Seek() const;
    // Reads the payload into buffer (DataSize bytes); the count read.
    int64_t Read(void* buffer) const;
    std::string ReadString() const;
};

class TDPElementList {
public:
    // Indexes the elements of [start, end); raises EDataPluginError when
    // they do not fill the range exactly or the file cannot be read.
    TDPElementList(TDataPlugin* plugin, int64_t start, int64_t end);

    TDataPlugin* Plugin;
    size_t Count() const { return FItems.size(); }
    TDPElement* Items(size_t i) const { return FItems[i].get(); }
    // The first element of exactly that name, or none.
    TDPElement* Find(const std::string& name) const;
    // The payload of the first element of that name, or def.
    std::string GetText(const std::string& name, const std::string& def) const;

private:
    std::vector<std::unique_ptr<TDPElement>> FItems;
};

class TDataPlugin {
public:
    TDataPlugin();
    TDataPlugin(const TDataPlugin&) = delete;
    TDataPlugin& operator=(const TDataPlugin&) = delete;
    ~TDataPlugin();

    // Opens the file (others may not write it) and indexes its top-level
    // elements; false after showing the error.
    bool Open(const std::u16string& fileName, uint32_t signature);

    std::u16string FileName;
    std::unique_ptr<TFileStream> Stream;
    std::unique_ptr<TDPElementList> Elements;
    int64_t FileSize = 0;

    // Reads exactly count bytes at pos; raises EDataPluginError when it cannot.
    void ReadAt(int64_t pos, void* buffer, int64_t count);
};

// The file name alone in the user data folder when name has no folder or
// does not exist; else name itself.
std::u16string ResolveDataPluginPath(const std::u16string& name);
