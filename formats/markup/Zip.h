#pragma once
// The ZIP unit: writes package archives from folders and files, lists
// archives and copies single entries out of them. Methods 0 (stored) and 8
// (raw deflate) only; no encryption or spanning. Reading also takes what
// other writers make: archive comments, streamed entries and ZIP64 fields.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/Memory.h"
#include "platform/Object.h"

struct z_stream_s;

// Limits of the format as written: entries per archive, bytes of an encoded
// entry name, archive and entry sizes below 4 GiB.
constexpr int32_t ZipMaxEntries = 65535;
constexpr int32_t ZipMaxNameBytes = 978;
// Entries larger than this are not extracted (their buffer is one piece).
constexpr uint32_t ZipMaxExtractSize = 0x40000000;

// The user interface that zipping reports to; the shell fills it in. Each
// member may stay empty.
// The path as it is, UTF-8.
std::string ZipPathForStatus(const std::u16string& path);

struct TZipUiHooks {
    // A path shortened for the status bar, UTF-8 (default: the whole path).
    std::string (*ShortenPathForStatus)(const std::u16string& path) = ZipPathForStatus;
    // A modal error box with the finished UTF-8 text (default: not shown).
    void (*ShowErrorBox)(const std::string& text) = [](const std::string&) {};
};
extern TZipUiHooks ZipUiHooks;

// Case-insensitive membership of UTF-16 names (file paths, entry names).
class TZipNameSet {
public:
    bool Contains(std::u16string_view name) const;
    void Add(std::u16string_view name);
    void Clear() { FNames.clear(); }
    size_t Count() const { return FNames.size(); }

private:
    std::unordered_set<std::u16string> FNames; // folded
};

// Paths of files being zipped whose data come from another file; each is
// kept with an index into TZipFolderOptions::SourcePaths. Lookups ignore case.
class TZipSourceNames {
public:
    void Add(std::u16string_view path, int32_t sourceIndex);
    // The index kept with the path, -1 when the path is not listed.
    int32_t Find(std::u16string_view path) const;
    void Clear() { FItems.clear(); }
    bool Empty() const { return FItems.empty(); }

private:
    std::unordered_map<std::u16string, int32_t> FItems; // folded path -> index
};

// An XML part held in memory by SaveXml until the ZIP writer takes it: the
// file it stands for and its bytes.
struct TPendingXmlPart {
    std::u16string File;
    std::unique_ptr<TMemory> Data;
};

// What ZipFolder does beyond zipping the files below the folder as they are.
struct TZipFolderOptions {
    std::string MimetypeText;               // stored first as "mimetype" when not empty
    TZipSourceNames SourceNames;            // files whose data come from SourcePaths
    std::vector<std::u16string> SourcePaths;
    bool StorePictures = false;             // store .jpg, .jpeg and .png instead of deflating
    bool ShowProgress = true;               // progress per file in the status bar
    TPendingXmlPart* Pending = nullptr;     // zipped in place of its (empty) file, then emptied
};


// CRC-32 of the ZIP format continued over the bytes; a new CRC starts at 0.
uint32_t UpdateCrc32(uint32_t crc, const void* bytes, size_t count);

// Case folding used by every name comparison of the unit.
std::u16string ZipFoldCase(std::u16string_view s);

class TZipFile : public TObject {
public:
    TZipFile();
    TZipFile(const TZipFile&) = delete;
    TZipFile& operator=(const TZipFile&) = delete;
    // An archive that was opened and not finished is discarded.
    ~TZipFile() override;

    // Starts a new archive beside the path; false when it cannot be created.
    bool Open(const std::u16string& archivePath);
    // Adds one entry named with "/" between folders; a name used before gets
    // " (2)", " (3)" ... before its extension.
    bool AddFile(const std::u16string& sourcePath, const std::u16string& entryName);
    // Writes the central directory and puts the archive in place of any old
    // file of that name. When an entry failed or writing failed nothing
    // replaces the old file, the new one is removed and the result is false.
    bool Finish();

    uint8_t StoreOnly = 0;
    uint8_t ShowProgress = 1; // progress per file in the status bar
    TPendingXmlPart* Pending = nullptr; // AddFile takes it in place of its file
    uint8_t Error() const { return FError; }
    int32_t EntryCount() const { return FCount; }
    // Names of the entries added so far, in order.
    const std::vector<std::u16string>& Names() const { return FNames; }

    // Adds bytes from memory as an entry dated with the current time.
    bool AddData(const void* data, size_t size, const std::u16string& entryName);

private:
    struct TSource;
    bool AddEntry(TSource& source, const std::u16string& entryName);
    bool BeginEntry(const std::string& encodedName, bool utf8, uint16_t dosTime, uint16_t dosDate,
                    uint32_t attributes);
    bool FeedBlock(const uint8_t* data, size_t size);
    bool EndEntry();
    bool WriteOut(const void* data, size_t size);
    bool FlushDeflate(int flush);
    void Discard();

    std::u16string FFileName;
    std::vector<std::u16string> FNames;
    TZipNameSet FUsedNames;
    uint8_t FError = 0;
    int FFd = -1;
    std::string FTargetPath;  // UTF-8
    std::string FTempPath;    // the new archive while it is written
    bool FWriteFailed = false;
    TMemory FCentral;
    int32_t FCount = 0;
    std::unique_ptr<z_stream_s> FStream;
    bool FDeflating = false;
    uint64_t FPos = 0;
    uint32_t FWaiting = 0;
    uint64_t FLocalOffset = 0;
    uint32_t FCrc = 0;
    uint64_t FTotalIn = 0;
    uint64_t FTotalOut = 0;
    uint32_t FRecordLength = 0;
    uint8_t FRecord[46 + ZipMaxNameBytes] = {};
    uint8_t FOutBuf[16384] = {};
};

// Pictures compressed already (".jpg", ".jpeg", ".png", any case): stored, not deflated.
bool IsStoredPictureName(std::u16string_view name);

// Zips every file below the folder (whose path ends with "/"), in sorted
// order, after the "mimetype" entry when the options give its text.
bool ZipFolder(const std::u16string& folder, const std::u16string& archivePath,
               const TZipFolderOptions& options = {});

struct TZipEntryInfo {
    uint64_t data = 0;           // file offset of the entry's data
    uint32_t compressedSize = 0; // from the central record
    uint32_t size = 0;           // after extraction, from the central record
    uint8_t deflated = 0;        // method 8
    uint8_t extracted = 0;       // copied to its own listed path
    uint32_t crc = 0;            // checked after extraction
};

// The entries of an archive, sorted by listed name (prefix + entry name,
// "/" between folders); lookups ignore case. Entries whose names would
// leave the prefix folder are not listed.
class TUnpackedZip : public TObject {
public:
    // The file handle stays the caller's and must stay open while the
    // reader lives; its position is not used.
    TUnpackedZip(int fileHandle, std::u16string_view namePrefix);
    TUnpackedZip(const TUnpackedZip&) = delete;
    TUnpackedZip& operator=(const TUnpackedZip&) = delete;
    ~TUnpackedZip() override;

    int Count() const { return int(FItems.size()); }
    const std::u16string& Strings(int i) const { return FItems[size_t(i)].name; }
    TZipEntryInfo* Objects(int i) const { return FItems[size_t(i)].info; }
    int IndexOf(std::u16string_view listedName) const;
    const std::u16string& Prefix() const { return FPrefix; }
    int Handle() const { return FFd; }

private:
    struct TItem {
        std::u16string folded;
        std::u16string name;
        TZipEntryInfo* info;
    };
    void List();

    int FFd;
    std::u16string FPrefix;
    uint64_t FFileSize = 0;
    std::vector<TZipEntryInfo> FInfos;
    std::vector<TItem> FItems;
};

// Copies one listed entry to the target, or to its listed path when the
// target is empty (then only once). False when the name is not listed, the
// data are damaged (inflate or CRC) or the file cannot be written.
bool ExtractZipEntry(TUnpackedZip* reader, std::u16string_view listedName, std::u16string_view target);

// One listed entry inflated into memory and checked, followed by 4 zero bytes
// (so that ParseXmlPadded reads it in place); false as ExtractZipEntry.
bool ReadZipEntry(TUnpackedZip* reader, std::u16string_view listedName, std::unique_ptr<uint8_t[]>& bytes,
                  uint32_t& size);

// The first headSize and the last tailSize bytes of one listed entry, each
// followed by 4 zero bytes; the whole entry is inflated through a small
// window and checked, without being held. size is the entry's; false as
// ExtractZipEntry.
bool ReadZipEntryEnds(TUnpackedZip* reader, std::u16string_view listedName, uint32_t headSize, uint32_t tailSize,
                      std::string& head, std::string& tail, uint32_t& size);
