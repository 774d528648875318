#pragma once
// OLE compound files (structured storage): a reader over a file or a memory
// block, a writer that builds a new file, and OLE property sets. Every size,
// offset and sector number read from a file is checked before use; a damaged
// file fails to open or a damaged stream fails to read, nothing more.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Whether the file starts with the compound-file signature.
bool StgIsStorageFile(const std::u16string& path);

namespace zrv::platform {

constexpr uint8_t CfbSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint32_t CfbNoStream = 0xFFFFFFFF;

// Directory entry kinds.
enum : uint8_t { cfbEmpty = 0, cfbStorage = 1, cfbStream = 2, cfbRoot = 5 };

struct CfbEntry {
    std::u16string Name;
    uint8_t Type = cfbEmpty;
    uint32_t Left = CfbNoStream;
    uint32_t Right = CfbNoStream;
    uint32_t Child = CfbNoStream;
    uint8_t Clsid[16] = {};
    uint32_t StartSector = 0;
    uint64_t Size = 0;
    uint64_t Created = 0;   // FILETIME
    uint64_t Modified = 0;  // FILETIME
    int32_t Parent = -1;    // filled while the tree is walked
};

class CompoundFile {
public:
    ~CompoundFile();
    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;

    // Null with error set when the data are not a readable compound file.
    // The memory block must outlive the reader.
    static std::unique_ptr<CompoundFile> OpenMemory(const uint8_t* data, size_t size, std::string* error = nullptr);
    static std::unique_ptr<CompoundFile> OpenFile(const std::u16string& path, std::string* error = nullptr);
    // Reads through a descriptor the caller keeps open (positional reads only).
    static std::unique_ptr<CompoundFile> OpenHandle(int fd, std::string* error = nullptr);

    const std::vector<CfbEntry>& Entries() const { return FEntries; }
    uint16_t MajorVersion() const { return FMajor; }
    // Index of the entry at a path of names joined by "/" below the root
    // (names compare without case, as the format does); -1 when absent.
    int Find(std::u16string_view path) const;
    // Index of a named child of a storage; -1 when absent.
    int FindChild(int storage, std::u16string_view name) const;
    // Children of a storage, in tree order (sorted as the format sorts).
    std::vector<int> Children(int storage) const;
    // "/"-joined paths of every stream, depth first.
    std::vector<std::u16string> StreamPaths() const;

    // Whole stream; false when its sector chain is damaged.
    bool ReadStream(int entry, std::vector<uint8_t>& out) const;
    // Part of a stream; returns the bytes read (fewer at the end), -1 when damaged.
    int64_t ReadAt(int entry, uint64_t offset, void* buffer, size_t count) const;

private:
    CompoundFile() = default;
    bool Load(std::string& error);
    bool ReadRaw(uint64_t offset, void* buffer, size_t count) const;
    bool FollowChain(uint32_t start, const std::vector<uint32_t>& table, uint32_t limit,
                     std::vector<uint32_t>& chain) const;
    bool StreamChain(int entry, std::vector<uint32_t>& chain, bool& mini) const;
    bool WalkTree(std::string& error);

    const uint8_t* FMem = nullptr;
    int FFd = -1;
    bool FOwnFd = false;
    uint64_t FSize = 0;
    uint16_t FMajor = 3;
    uint32_t FSectorShift = 9;
    uint32_t FMiniShift = 6;
    uint32_t FMiniCutoff = 4096;
    uint32_t FSectorCount = 0; // sectors that fit in the file (the last may be partial)
    std::vector<uint32_t> FFat;
    std::vector<uint32_t> FMiniFat;
    std::vector<uint32_t> FMiniStream; // sectors of the root's mini stream
    std::vector<CfbEntry> FEntries;
};

// Builds a version 3 compound file (512-byte sectors) from streams given by
// "/"-joined paths; storages are made as the paths need them.
class CompoundFileWriter {
public:
    void AddStream(std::u16string_view path, const void* data, size_t size);
    void SetRootClsid(const uint8_t clsid[16]);
    std::vector<uint8_t> Build() const;
    // Written to a new file beside the path and renamed over it when complete.
    bool Save(const std::u16string& path) const;

private:
    struct Item {
        std::u16string Path;
        std::vector<uint8_t> Data;
    };
    std::vector<Item> FItems;
    uint8_t FClsid[16] = {};
};

// ---- OLE property sets ----------------------------------------------------

enum : uint16_t {
    VT_EMPTY = 0, VT_I2 = 2, VT_I4 = 3, VT_R8 = 5, VT_BOOL = 11, VT_UI4 = 19,
    VT_LPSTR = 30, VT_LPWSTR = 31, VT_FILETIME = 64, VT_BLOB = 65,
};

struct OlePropertyValue {
    uint32_t Id = 0;
    uint16_t Type = VT_EMPTY;
    int64_t Int = 0;          // VT_I2, VT_I4, VT_UI4, VT_BOOL (0 or 1), VT_FILETIME
    double Real = 0;          // VT_R8
    std::u16string Text;      // VT_LPSTR (decoded by the set's code page), VT_LPWSTR
    std::vector<uint8_t> Blob;
};

struct OlePropertySection {
    uint8_t Fmtid[16] = {};
    int32_t CodePage = 1252;
    std::vector<OlePropertyValue> Values; // other value types are skipped
    const OlePropertyValue* Get(uint32_t id) const;
};

extern const uint8_t FMTID_SummaryInformation[16];
extern const uint8_t FMTID_DocSummaryInformation[16];

// Parses a property-set stream; false when its header or offsets are damaged.
bool ReadPropertySet(const uint8_t* data, size_t size, std::vector<OlePropertySection>& sections);
// A property-set stream of one section (VT_I2, VT_I4, VT_LPSTR, VT_LPWSTR, VT_FILETIME values).
std::vector<uint8_t> BuildPropertySet(const uint8_t fmtid[16], const std::vector<OlePropertyValue>& values,
                                      int32_t codePage = 1252);

}
