/*
 * Reads and builds compound files, which are small file systems of storages and streams inside one
 * file, and converts the property sets kept in such streams. Opening goes through Load, which
 * reads the header, the sector tables and the directory, and ends with WalkTree checking the
 * links. Later lookups and reads work on those tables and follow a stream's sector chain afresh on
 * each call, fetching bytes through ReadRaw. The writer collects streams first, then Build lays
 * out the whole image in memory and Save puts it on disk. Property sets are handled as plain byte
 * buffers, apart from the container.
 */
#include "platform/CompoundFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/ByteOrder.h"
#include "platform/CodePages.h"
#include "platform/FileIO.h"
#include "platform/Unicode.h"

namespace {

// These values stand in a table where a sector number would, and all lie above the regular range,
// so a sector check against the file's sector count refuses them.
constexpr uint32_t EndOfChain = 0xFFFFFFFE;
constexpr uint32_t FreeSect = 0xFFFFFFFF;
constexpr uint32_t FatSect = 0xFFFFFFFD;
constexpr uint32_t DifSect = 0xFFFFFFFC;
// Load caps the sector count here, so a sector number that passed its check can take the + 1 for
// the header without wrapping.
constexpr uint32_t MaxRegSect = 0xFFFFFFFA;


char16_t FoldUnit(char16_t c)
{
    // The format compares names by simple upper-casing; ASCII and Latin-1 cover real files.
    if (c >= u'a' && c <= u'z') return char16_t(c - 32);
    // The accented Latin-1 letters sit 32 above their capitals, so 0xE9 becomes 0xC9. 0xF7 is the
    // division sign and has no case; 0xFF is left out because its capital lies outside Latin-1.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 32);
    return c;
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    // Folding maps one unit to one unit, so names of different length can't match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldUnit(a[i]) != FoldUnit(b[i])) return false;
    return true;
}

// The format's sibling order: shorter names first, then by upper-cased units.
bool NameLess(std::u16string_view a, std::u16string_view b)
{
    // Length decides before any letter does: "Z" sorts ahead of "AB". Build must sort siblings
    // this way, or readers that search the tree by comparison would miss entries.
    if (a.size() != b.size()) return a.size() < b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = FoldUnit(a[i]), y = FoldUnit(b[i]);
        if (x != y) return x < y;
    }
    return false;
}

std::string PathUtf8(const std::u16string& path) { return zrv::platform::Utf16ToUtf8(path); }

}

// Tests the eight signature bytes and nothing more, so a file accepted here can still be refused
// by Load. A file that can't be opened or is shorter than eight bytes gives false.
bool StgIsStorageFile(const std::u16string& path)
{
    int fd = ::open(PathUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); // a FIFO never blocks us
    if (fd < 0) return false;
    uint8_t head[8];
    ssize_t n = ::pread(fd, head, 8, 0);
    ::close(fd);
    return n == 8 && std::memcmp(head, zrv::platform::CfbSignature, 8) == 0;
}

namespace zrv::platform {

CompoundFile::~CompoundFile()
{
    // A descriptor handed to OpenHandle stays the caller's; only OpenFile sets the flag that makes
    // this object close it.
    if (FOwnFd && FFd >= 0) ::close(FFd);
}

// The bytes are not copied, so the caller must keep them alive and unchanged as long as the
// returned object is used.
std::unique_ptr<CompoundFile> CompoundFile::OpenMemory(const uint8_t* data, size_t size, std::string* error)
{
    std::unique_ptr<CompoundFile> cf(new CompoundFile);
    cf->FMem = data;
    // A null pointer counts as zero bytes, which Load then refuses as too short.
    cf->FSize = data ? size : 0;
    std::string err;
    if (!cf->Load(err)) {
        if (error) *error = err;
        return nullptr;
    }
    return cf;
}

// Does not take ownership: on failure as on success the descriptor is left open for the caller. It
// has to stay open while the object is in use, since streams are read on demand.
std::unique_ptr<CompoundFile> CompoundFile::OpenHandle(int fd, std::string* error)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = "not a regular file";
        return nullptr;
    }
    std::unique_ptr<CompoundFile> cf(new CompoundFile);
    cf->FFd = fd;
    // The size is taken once, and every later bounds check relies on it.
    cf->FSize = uint64_t(st.st_size);
    std::string err;
    if (!cf->Load(err)) {
        if (error) *error = err;
        return nullptr;
    }
    return cf;
}

std::unique_ptr<CompoundFile> CompoundFile::OpenFile(const std::u16string& path, std::string* error)
{
    int fd = ::open(PathUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); // a FIFO never blocks us
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return nullptr;
    }
    auto cf = OpenHandle(fd, error);
    // The failed object did not own the descriptor, so it has to be closed here.
    if (!cf) {
        ::close(fd);
        return nullptr;
    }
    // Ownership passes only after loading has succeeded; set earlier, a failed load would close
    // the descriptor twice.
    cf->FOwnFd = true;
    return cf;
}

// Reads count bytes at a file offset, from memory or from the descriptor, and fills with zeros
// what a truncated last sector lacks. It returns false for a range that starts past the last
// sector.
bool CompoundFile::ReadRaw(uint64_t offset, void* buffer, size_t count) const
{
    // Written as a subtraction after the first test, so that offset + count can't overflow.
    if (offset > FSize || count > FSize - offset) {
        // The last sector of a file may be cut short; what is missing reads as zeros.
        if (offset >= FSize) {
            std::memset(buffer, 0, count);
            // The sector count was rounded up, so an offset past the end of the data but below
            // this limit still lies in the cut last sector.
            return offset < (uint64_t(FSectorCount + 1) << FSectorShift);
        }
        size_t have = size_t(FSize - offset);
        // This nested call asks for exactly the bytes that exist, so it goes straight to the read
        // below and does not recurse again. With 1300 bytes and 512-byte sectors, sector 1 starts
        // at 1024: 276 bytes are read and 236 are zeroed.
        if (!ReadRaw(offset, buffer, have)) return false;
        std::memset(static_cast<uint8_t*>(buffer) + have, 0, count - have);
        return true;
    }
    if (FMem) {
        std::memcpy(buffer, FMem + offset, count);
        return true;
    }
    return PreadAll(FFd, buffer, count, offset);
}

// Collects the sector numbers of a chain by using each table entry as the next number. It serves
// the FAT and the mini FAT alike; limit is the number of sectors, or mini sectors, that really
// exist. A start of EndOfChain succeeds with an empty chain, so callers that need data must check
// the length.
bool CompoundFile::FollowChain(uint32_t start, const std::vector<uint32_t>& table, uint32_t limit,
                               std::vector<uint32_t>& chain) const
{
    chain.clear();
    uint32_t s = start;
    while (s != EndOfChain) {
        // A chain longer than the table has entries must loop.
        if (s >= table.size() || s >= limit || chain.size() >= table.size()) return false;
        chain.push_back(s);
        s = table[s];
    }
    return true;
}

// Fills the tables in the order they depend on each other: header, FAT sector list, FAT,
// directory, mini FAT, mini stream, tree. Each step follows chains through what the earlier ones
// loaded, so the order can't be changed. On failure the error text is set and the open functions
// discard the object.
bool CompoundFile::Load(std::string& error)
{
    uint8_t h[512];
    if (FSize < 512 || !ReadRaw(0, h, 512)) {
        error = "too short";
        return false;
    }
    if (std::memcmp(h, CfbSignature, 8) != 0) {
        error = "no signature";
        return false;
    }
    FMajor = GetLE16(h + 26);
    if (GetLE16(h + 28) != 0xFFFE) {
        error = "bad byte order";
        return false;
    }
    FSectorShift = GetLE16(h + 30);
    FMiniShift = GetLE16(h + 32);
    // Just two layouts pass: version 3 with 512-byte sectors and version 4 with 4096-byte sectors,
    // both with 64-byte mini sectors. The shifts are therefore known to be small in every later
    // calculation.
    if (!((FMajor == 3 && FSectorShift == 9) || (FMajor == 4 && FSectorShift == 12)) || FMiniShift != 6) {
        error = "unsupported version or sector size";
        return false;
    }
    const uint32_t sectorSize = 1u << FSectorShift;
    // The header takes up a whole sector, so a version 4 file needs 4096 bytes before its first
    // numbered sector.
    if (FSize < sectorSize) {
        error = "too short";
        return false;
    }
    // Counts the sectors after the header, rounding a partial one up: 1300 bytes with 512-byte
    // sectors leave 788 bytes, which make 2 sectors.
    uint64_t sectors = (FSize - sectorSize + sectorSize - 1) >> FSectorShift;
    FSectorCount = uint32_t(std::min<uint64_t>(sectors, MaxRegSect));
    const uint32_t fatSectors = GetLE32(h + 44);
    const uint32_t firstDir = GetLE32(h + 48);
    FMiniCutoff = GetLE32(h + 56);
    const uint32_t firstMiniFat = GetLE32(h + 60);
    const uint32_t miniFatSectors = GetLE32(h + 64);
    uint32_t difat = GetLE32(h + 68);
    const uint32_t difatSectors = GetLE32(h + 72);
    // Holding the counts against the sectors present keeps the tables allocated below in
    // proportion to the file's own size, whatever the header claims.
    if (FMiniCutoff != 4096 || fatSectors > FSectorCount || miniFatSectors > FSectorCount ||
        difatSectors > FSectorCount) {
        error = "bad header counts";
        return false;
    }

    // FAT sector numbers: 109 in the header, the rest in the DIFAT chain.
    std::vector<uint32_t> fatList;
    // The 109 slots start at byte 76 and fill the rest of the 512 header bytes: 76 + 4 * 109 =
    // 512.
    for (int i = 0; i < 109 && fatList.size() < fatSectors; ++i) fatList.push_back(GetLE32(h + 76 + 4 * i));
    std::vector<uint8_t> sec(sectorSize);
    const uint32_t perSector = sectorSize / 4;
    // Runs only while FAT sectors are still missing. The bound on k also ends a DIFAT chain that
    // loops. For 300 FAT sectors of 512 bytes, the header gives 109, the first DIFAT sector 127
    // and the second the last 64.
    for (uint32_t k = 0; fatList.size() < fatSectors; ++k) {
        if (k >= difatSectors || difat >= FSectorCount) {
            error = "damaged DIFAT";
            return false;
        }
        if (!ReadRaw(uint64_t(difat + 1) << FSectorShift, sec.data(), sectorSize)) {
            error = "read error";
            return false;
        }
        // The last slot of a DIFAT sector is no FAT sector number but the link to the next DIFAT
        // sector, so the loop stops one short.
        for (uint32_t i = 0; i + 1 < perSector && fatList.size() < fatSectors; ++i)
            fatList.push_back(GetLE32(sec.data() + 4 * i));
        difat = GetLE32(sec.data() + 4 * (perSector - 1));
    }
    FFat.assign(size_t(fatSectors) * perSector, FreeSect);
    for (uint32_t i = 0; i < fatSectors; ++i) {
        uint32_t s = fatList[i];
        // Sector n begins at (n + 1) sectors into the file, because the header fills the space
        // before sector 0.
        if (s >= FSectorCount || !ReadRaw(uint64_t(s + 1) << FSectorShift, sec.data(), sectorSize)) {
            error = "damaged FAT";
            return false;
        }
        for (uint32_t j = 0; j < perSector; ++j) FFat[size_t(i) * perSector + j] = GetLE32(sec.data() + 4 * j);
    }

    std::vector<uint32_t> chain;
    // FollowChain accepts an empty chain, but a file without any directory sector has no root, so
    // that is refused here.
    if (!FollowChain(firstDir, FFat, FSectorCount, chain) || chain.empty()) {
        error = "damaged directory chain";
        return false;
    }
    const uint32_t perDir = sectorSize / 128;
    FEntries.clear();
    FEntries.reserve(chain.size() * perDir);
    // Unused entries are stored as well: the tree links are positions in this list, and dropping
    // one would shift all that follow.
    for (uint32_t s : chain) {
        if (!ReadRaw(uint64_t(s + 1) << FSectorShift, sec.data(), sectorSize)) {
            error = "read error";
            return false;
        }
        for (uint32_t i = 0; i < perDir; ++i) {
            const uint8_t* d = sec.data() + 128 * i;
            CfbEntry e;
            uint16_t nameBytes = GetLE16(d + 64);
            e.Type = d[66];
            // An unknown type is treated as an unused entry. That does no harm by itself, but
            // WalkTree refuses the file if the tree links to it.
            if (e.Type != cfbStorage && e.Type != cfbStream && e.Type != cfbRoot) e.Type = cfbEmpty;
            if (nameBytes > 64) nameBytes = 64;
            // The stored length is in bytes and counts the terminator; the loop stops at that NUL
            // or, when it is absent, after at most 32 units.
            for (int k = 0; k + 1 < nameBytes; k += 2) {
                char16_t c = char16_t(GetLE16(d + k));
                if (c == 0) break;
                e.Name.push_back(c);
            }
            e.Left = GetLE32(d + 68);
            e.Right = GetLE32(d + 72);
            e.Child = GetLE32(d + 76);
            std::memcpy(e.Clsid, d + 80, 16);
            e.Created = GetLE64(d + 100);
            e.Modified = GetLE64(d + 108);
            e.StartSector = GetLE32(d + 116);
            // Version 3 files may carry rubbish in the high half of the size.
            e.Size = FMajor == 3 ? GetLE32(d + 120) : GetLE64(d + 120);
            FEntries.push_back(std::move(e));
        }
    }
    // Entry 0 has to be the root, since WalkTree, Find and StreamPaths all start from that index.
    if (FEntries.empty() || FEntries[0].Type != cfbRoot) {
        error = "no root entry";
        return false;
    }

    // Without a mini FAT the table stays empty, and any small stream that isn't empty then fails
    // in StreamChain.
    if (miniFatSectors > 0 && firstMiniFat != EndOfChain) {
        if (!FollowChain(firstMiniFat, FFat, FSectorCount, chain)) {
            error = "damaged mini FAT chain";
            return false;
        }
        FMiniFat.assign(chain.size() * perSector, FreeSect);
        for (size_t i = 0; i < chain.size(); ++i) {
            if (!ReadRaw(uint64_t(chain[i] + 1) << FSectorShift, sec.data(), sectorSize)) {
                error = "read error";
                return false;
            }
            for (uint32_t j = 0; j < perSector; ++j) FMiniFat[i * perSector + j] = GetLE32(sec.data() + 4 * j);
        }
    }
    const CfbEntry& root = FEntries[0];
    // The root entry's own chain holds the mini stream, the container of all small streams.
    // FMiniStream keeps its sector numbers, not its bytes, and the chain must be long enough for
    // the size the root states.
    if (root.Size > 0) {
        if (!FollowChain(root.StartSector, FFat, FSectorCount, FMiniStream) ||
            (uint64_t(FMiniStream.size()) << FSectorShift) < root.Size) {
            error = "damaged mini stream";
            return false;
        }
    }
    return WalkTree(error);
}

// Visits every entry reachable from the root, records its parent and refuses a link that is out of
// range, reaches an unused entry or leads to an entry a second time. Children and StreamPaths rely
// on this, as a loop or a shared subtree would make them repeat entries. The explicit stack keeps
// a long one-sided tree from using up the call stack.
bool CompoundFile::WalkTree(std::string& error)
{
    std::vector<uint8_t> seen(FEntries.size(), 0);
    // Marking the root as visited makes any link back to it an error.
    seen[0] = 1;
    // Every storage's children form a binary tree hanging from its Child link.
    std::vector<std::pair<uint32_t, int32_t>> todo; // (node, parent)
    if (FEntries[0].Child != CfbNoStream) todo.push_back({FEntries[0].Child, 0});
    while (!todo.empty()) {
        auto [node, parent] = todo.back();
        todo.pop_back();
        if (node >= FEntries.size() || seen[node]) {
            error = "damaged directory tree";
            return false;
        }
        seen[node] = 1;
        CfbEntry& e = FEntries[node];
        if (e.Type == cfbEmpty || e.Type == cfbRoot) {
            error = "damaged directory tree";
            return false;
        }
        e.Parent = parent;
        // Left and Right lead to siblings, which share this entry's parent; only Child goes down a
        // level.
        if (e.Left != CfbNoStream) todo.push_back({e.Left, parent});
        if (e.Right != CfbNoStream) todo.push_back({e.Right, parent});
        if (e.Type == cfbStorage && e.Child != CfbNoStream) todo.push_back({e.Child, int32_t(node)});
    }
    return true;
}

// Returns the entry indices of a storage's direct children in the tree's order. A bad index, a
// stream or an empty storage gives an empty list.
std::vector<int> CompoundFile::Children(int storage) const
{
    std::vector<int> out;
    if (storage < 0 || size_t(storage) >= FEntries.size()) return out;
    const CfbEntry& s = FEntries[size_t(storage)];
    if (s.Type != cfbStorage && s.Type != cfbRoot) return out;
    // In-order walk; the tree was checked for loops when the file was opened.
    std::vector<uint32_t> stack;
    uint32_t node = s.Child;
    size_t guard = 0;
    // Each round outputs one entry, so a checked tree ends well before this bound.
    while ((node != CfbNoStream || !stack.empty()) && guard++ <= 2 * FEntries.size()) {
        while (node != CfbNoStream && node < FEntries.size() && stack.size() <= FEntries.size()) {
            stack.push_back(node);
            node = FEntries[node].Left;
        }
        if (stack.empty()) break;
        node = stack.back();
        stack.pop_back();
        out.push_back(int(node));
        node = FEntries[node].Right;
    }
    return out;
}

int CompoundFile::FindChild(int storage, std::u16string_view name) const
{
    // Compares every child instead of descending by name order, so an entry is found even in a
    // file whose siblings are sorted by another rule.
    for (int i : Children(storage))
        if (SameName(FEntries[size_t(i)].Name, name)) return i;
    return -1;
}

// Resolves a path from the root, one name per slash: "A/B" looks up A in entry 0, then B in A. An
// empty path gives the root, 0, and a trailing slash is ignored. A stream in the middle of a path
// has no children, so the next lookup gives -1.
int CompoundFile::Find(std::u16string_view path) const
{
    int cur = 0;
    while (!path.empty()) {
        size_t slash = path.find(u'/');
        std::u16string_view part = path.substr(0, slash);
        cur = FindChild(cur, part);
        if (cur < 0) return -1;
        if (slash == std::u16string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return cur;
}

// Lists the full path of every stream, in the form Find takes, with the contents of a storage
// placed where the storage stands among its siblings.
std::vector<std::u16string> CompoundFile::StreamPaths() const
{
    std::vector<std::u16string> out;
    std::function<void(int, const std::u16string&, int)> walk = [&](int storage, const std::u16string& prefix, int depth) {
        // Limits the recursion; streams nested deeper than this are left out of the list without
        // an error.
        if (depth > 64) return;
        for (int i : Children(storage)) {
            const CfbEntry& e = FEntries[size_t(i)];
            if (e.Type == cfbStream) out.push_back(prefix + e.Name);
            else if (e.Type == cfbStorage) walk(i, prefix + e.Name + u"/", depth + 1);
        }
    };
    walk(0, u"", 0);
    return out;
}

// Finds the sectors of a stream and tells through mini whether they count in mini sectors. The
// chain must cover the stated size, and ReadAt depends on that when it indexes the chain without a
// check of its own.
bool CompoundFile::StreamChain(int entry, std::vector<uint32_t>& chain, bool& mini) const
{
    if (entry <= 0 || size_t(entry) >= FEntries.size() || FEntries[size_t(entry)].Type != cfbStream) return false;
    const CfbEntry& e = FEntries[size_t(entry)];
    // The size alone decides where a stream lives: 4095 bytes are in the mini stream, 4096 in
    // ordinary sectors.
    mini = e.Size < FMiniCutoff;
    // An empty stream has no sectors, so its start sector is not looked at.
    if (e.Size == 0) {
        chain.clear();
        return true;
    }
    if (mini) {
        // Counts the mini sectors the mini stream can hold: two 512-byte sectors give 16. With
        // this limit, every mini sector in the chain maps to an element of FMiniStream.
        uint32_t miniCount = uint32_t(std::min<uint64_t>((uint64_t(FMiniStream.size()) << FSectorShift) >> FMiniShift,
                                                         MaxRegSect));
        if (!FollowChain(e.StartSector, FMiniFat, miniCount, chain)) return false;
        return (uint64_t(chain.size()) << FMiniShift) >= e.Size;
    }
    if (!FollowChain(e.StartSector, FFat, FSectorCount, chain)) return false;
    return (uint64_t(chain.size()) << FSectorShift) >= e.Size;
}

// Copies up to count bytes from a position in a stream. It returns the number copied, 0 at or past
// the end, and -1 for a bad entry, a damaged chain or a failed read; after -1 the buffer may be
// partly filled.
int64_t CompoundFile::ReadAt(int entry, uint64_t offset, void* buffer, size_t count) const
{
    std::vector<uint32_t> chain;
    bool mini = false;
    if (!StreamChain(entry, chain, mini)) return -1;
    const uint64_t size = FEntries[size_t(entry)].Size;
    if (offset >= size) return 0;
    count = size_t(std::min<uint64_t>(count, size - offset));
    const uint32_t shift = mini ? FMiniShift : FSectorShift;
    const uint32_t unit = 1u << shift;
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        uint64_t pos = offset + done;
        uint32_t sector = chain[size_t(pos >> shift)];
        uint32_t within = uint32_t(pos & (unit - 1));
        // A step never crosses a sector boundary, because the next sector of the chain can lie
        // anywhere in the file.
        size_t n = std::min<size_t>(unit - within, count - done);
        uint64_t fileOffset;
        if (mini) {
            // Two translations are needed, from the mini sector to a place in the mini stream and
            // from there to the file. Offset 100 is in the second mini sector at byte 36; if that
            // is number 9, miniPos is 612, which is byte 100 of the mini stream's second sector.
            uint64_t miniPos = (uint64_t(sector) << FMiniShift) + within;
            uint32_t big = FMiniStream[size_t(miniPos >> FSectorShift)];
            uint32_t bigWithin = uint32_t(miniPos & ((1u << FSectorShift) - 1));
            n = std::min<size_t>(n, (1u << FSectorShift) - bigWithin);
            fileOffset = (uint64_t(big + 1) << FSectorShift) + bigWithin;
        } else {
            fileOffset = (uint64_t(sector + 1) << FSectorShift) + within;
        }
        if (!ReadRaw(fileOffset, out + done, n)) return -1;
        done += n;
    }
    return int64_t(done);
}

bool CompoundFile::ReadStream(int entry, std::vector<uint8_t>& out) const
{
    std::vector<uint32_t> chain;
    bool mini = false;
    // Checked before the resize, so that memory is reserved only for a size the chain really
    // covers.
    if (!StreamChain(entry, chain, mini)) return false;
    uint64_t size = FEntries[size_t(entry)].Size;
    // Streams above 2 GiB are refused here; ReadAt can still read them piece by piece.
    if (size > (uint64_t(1) << 31)) return false;
    out.resize(size_t(size));
    return ReadAt(entry, 0, out.data(), out.size()) == int64_t(size);
}

// ---- writer -----------------------------------------------------------------

void CompoundFileWriter::AddStream(std::u16string_view path, const void* data, size_t size)
{
    Item item;
    item.Path.assign(path);
    // The bytes are copied, so the caller's buffer may go away before Build runs.
    item.Data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    FItems.push_back(std::move(item));
}

void CompoundFileWriter::SetRootClsid(const uint8_t clsid[16]) { std::memcpy(FClsid, clsid, 16); }

// Turns the collected streams into a complete version 3 file image. It builds the tree of nodes,
// packs small streams, hands out sectors, and writes the bytes last, because header and directory
// need the final sector numbers. Node indices double as directory entry numbers.
std::vector<uint8_t> CompoundFileWriter::Build() const
{
    constexpr uint32_t Sector = 512;
    struct Node {
        std::u16string Name;
        uint8_t Type;
        // Points into FItems, which doesn't change during Build.
        const std::vector<uint8_t>* Data = nullptr;
        std::vector<int> Kids;
        uint32_t Left = CfbNoStream, Right = CfbNoStream, Child = CfbNoStream;
        uint8_t Color = 1; // black
        uint32_t Start = EndOfChain;
        uint64_t Size = 0;
    };
    std::vector<Node> nodes(1);
    nodes[0].Name = u"Root Entry";
    nodes[0].Type = cfbRoot;
    for (const Item& item : FItems) {
        // An index rather than a reference, because adding a node may move the whole vector.
        int cur = 0;
        std::u16string_view rest = item.Path;
        while (true) {
            size_t slash = rest.find(u'/');
            // Cuts the name to 31 units, which with the terminator fill the 64 name bytes of a
            // directory entry. With no slash left, slash is npos and the limit is 31.
            std::u16string name(rest.substr(0, std::min(slash, size_t(31))));
            bool last = slash == std::u16string_view::npos;
            int found = -1;
            for (int k : nodes[size_t(cur)].Kids)
                if (SameName(nodes[size_t(k)].Name, name)) found = k;
            if (found < 0) {
                Node n;
                n.Name = name;
                n.Type = last ? cfbStream : cfbStorage;
                nodes.push_back(std::move(n));
                found = int(nodes.size() - 1);
                nodes[size_t(cur)].Kids.push_back(found);
            }
            if (last) {
                // When a path was added more than once, the data added last is kept.
                nodes[size_t(found)].Data = &item.Data;
                nodes[size_t(found)].Size = item.Data.size();
                break;
            }
            cur = found;
            rest.remove_prefix(slash + 1);
        }
    }
    // Siblings as a balanced tree; the nodes of an incomplete last level are red.
    for (Node& parent : nodes) {
        if (parent.Kids.empty()) continue;
        std::vector<int> kids = parent.Kids;
        std::sort(kids.begin(), kids.end(), [&](int a, int b) { return NameLess(nodes[size_t(a)].Name, nodes[size_t(b)].Name); });
        int full = 0;
        while ((2 << full) - 1 <= int(kids.size())) ++full; // levels that are complete
        // The middle name becomes the parent and both halves are built the same way, so subtree
        // sizes differ by at most one. Five siblings have two complete levels; the two nodes at
        // depth 2 are red. As red occurs on the last level alone, no red node has a red child and
        // every path has equally many black ones.
        std::function<uint32_t(int, int, int)> build = [&](int lo, int hi, int depth) -> uint32_t {
            if (lo > hi) return CfbNoStream;
            int mid = (lo + hi + 1) / 2;
            Node& n = nodes[size_t(kids[size_t(mid)])];
            n.Color = depth >= full ? 0 : 1;
            n.Left = build(lo, mid - 1, depth + 1);
            nodes[size_t(kids[size_t(mid)])].Right = build(mid + 1, hi, depth + 1);
            return uint32_t(kids[size_t(mid)]);
        };
        parent.Child = build(0, int(kids.size()) - 1, 0);
    }

    // Small streams go into the mini stream, 64 bytes per mini sector.
    std::vector<uint8_t> miniStream;
    std::vector<uint32_t> miniFat;
    for (Node& n : nodes) {
        // The limit has to agree with the cutoff written in the header, because readers choose
        // between FAT and mini FAT by size. Empty streams keep EndOfChain as their start.
        if (n.Type != cfbStream || n.Size == 0 || n.Size >= 4096) continue;
        n.Start = uint32_t(miniFat.size());
        uint32_t count = uint32_t((n.Size + 63) / 64);
        // Links the stream's consecutive mini sectors: 150 bytes take three, whose entries are
        // Start + 1, Start + 2 and EndOfChain.
        for (uint32_t i = 0; i < count; ++i) miniFat.push_back(i + 1 < count ? n.Start + i + 1 : EndOfChain);
        miniStream.insert(miniStream.end(), n.Data->begin(), n.Data->end());
        // Pads to a full mini sector, so that the next stream begins exactly at its Start * 64.
        miniStream.resize(size_t(miniFat.size()) * 64, 0);
    }
    // Sector layout: big streams, mini stream, mini FAT, directory, FAT (+ DIFAT).
    std::vector<uint32_t> fat;
    std::vector<std::pair<const std::vector<uint8_t>*, uint32_t>> bodies; // data, first sector
    // Reserves consecutive sectors by appending their FAT entries, so the order of the calls is
    // the layout of the file. With marker 0 the entries form a chain: 1300 bytes at sector 4 give
    // 5, 6 and EndOfChain. Any other marker is written to every entry instead. Zero bytes reserve
    // nothing.
    auto allocate = [&](uint64_t bytes, uint32_t marker = 0) -> uint32_t {
        uint32_t count = uint32_t((bytes + Sector - 1) / Sector);
        if (count == 0) return EndOfChain;
        uint32_t first = uint32_t(fat.size());
        for (uint32_t i = 0; i < count; ++i) fat.push_back(marker ? marker : (i + 1 < count ? first + i + 1 : EndOfChain));
        return first;
    };
    for (Node& n : nodes)
        if (n.Type == cfbStream && n.Size >= 4096) {
            n.Start = allocate(n.Size);
            bodies.push_back({n.Data, n.Start});
        }
    // The root's start and size describe the mini stream, so it must be packed completely before
    // this point.
    nodes[0].Start = allocate(miniStream.size());
    nodes[0].Size = miniStream.size();
    std::vector<uint8_t> miniFatBytes(miniFat.size() * 4);
    for (size_t i = 0; i < miniFat.size(); ++i) PutLE32(miniFatBytes.data() + 4 * i, miniFat[i]);
    uint32_t miniFatStart = allocate(miniFatBytes.size());
    uint32_t miniFatSectors = uint32_t((miniFatBytes.size() + Sector - 1) / Sector);
    // Directory sectors hold four entries of 128 bytes, so the count is rounded up: five nodes
    // take eight entries.
    std::vector<uint8_t> dir(((nodes.size() + 3) / 4) * 4 * 128, 0);
    uint32_t dirStart = allocate(dir.size());
    // FAT and DIFAT sectors describe themselves too; grow until they fit.
    uint32_t fatSectors = 0, difatSectors = 0;
    // Each FAT sector holds 128 entries and needs one itself. With 128 sectors in use, the first
    // pass asks for one FAT sector, which makes 129 and calls for a second; at 130 the count is
    // stable. The counts never shrink, so the loop ends.
    while (true) {
        uint64_t total = fat.size() + fatSectors + difatSectors;
        uint32_t needFat = uint32_t((total + 127) / 128);
        uint32_t needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fatSectors && needDifat == difatSectors) break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    uint32_t fatStart = allocate(uint64_t(fatSectors) * Sector, FatSect);
    uint32_t difatStart = difatSectors ? allocate(uint64_t(difatSectors) * Sector, DifSect) : EndOfChain;
    // Fills the last FAT sector, marking entries with no sector behind them as free.
    fat.resize(size_t(fatSectors) * 128, FreeSect);

    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        uint8_t* d = dir.data() + 128 * i;
        size_t len = std::min<size_t>(n.Name.size(), 31);
        for (size_t k = 0; k < len; ++k) PutLE16(d + 2 * k, n.Name[k]);
        // The length is in bytes and includes the terminator: a name of three units gives 8.
        PutLE16(d + 64, uint16_t((len + 1) * 2));
        d[66] = n.Type;
        d[67] = n.Color;
        PutLE32(d + 68, n.Left);
        PutLE32(d + 72, n.Right);
        PutLE32(d + 76, n.Child);
        if (i == 0) std::memcpy(d + 80, FClsid, 16);
        // A storage has no data of its own, so start and size are zero; for the root they locate
        // the mini stream.
        PutLE32(d + 116, n.Type == cfbStorage ? 0 : n.Start);
        PutLE64(d + 120, n.Type == cfbStorage ? 0 : n.Size);
    }
    // Leftover entries keep type 0, but their links need the explicit no-entry value, since 0
    // would point to the root.
    for (size_t i = nodes.size(); i < dir.size() / 128; ++i) {
        uint8_t* d = dir.data() + 128 * i;
        PutLE32(d + 68, CfbNoStream);
        PutLE32(d + 72, CfbNoStream);
        PutLE32(d + 76, CfbNoStream);
    }

    uint32_t totalSectors = uint32_t(fatStart + fatSectors + difatSectors);
    // One sector more than the FAT describes, for the header. The zero fill also pads the end of
    // each big stream's last sector.
    std::vector<uint8_t> out(size_t(totalSectors + 1) * Sector, 0);
    uint8_t* h = out.data();
    std::memcpy(h, CfbSignature, 8);
    PutLE16(h + 24, 0x3E);
    // The version, the shifts 9 and 6 and the cutoff of 4096 below must match the sizes used above
    // and are among those Load accepts.
    PutLE16(h + 26, 3);
    PutLE16(h + 28, 0xFFFE);
    PutLE16(h + 30, 9);
    PutLE16(h + 32, 6);
    PutLE32(h + 44, fatSectors);
    PutLE32(h + 48, dirStart);
    PutLE32(h + 56, 4096);
    PutLE32(h + 60, miniFatSectors ? miniFatStart : EndOfChain);
    PutLE32(h + 64, miniFatSectors);
    PutLE32(h + 68, difatStart);
    PutLE32(h + 72, difatSectors);
    // FAT sectors lie one after another, so their numbers are simply counted up from fatStart.
    for (int i = 0; i < 109; ++i) PutLE32(h + 76 + 4 * i, uint32_t(i) < fatSectors ? fatStart + uint32_t(i) : FreeSect);
    auto at = [&](uint32_t sector) { return out.data() + size_t(sector + 1) * Sector; };
    for (auto& [data, first] : bodies) std::memcpy(at(first), data->data(), data->size());
    if (!miniStream.empty()) std::memcpy(at(nodes[0].Start), miniStream.data(), miniStream.size());
    if (!miniFatBytes.empty()) {
        // Filling with 0xFF makes the unused mini FAT entries read as FreeSect.
        std::vector<uint8_t> padded(size_t(miniFatSectors) * Sector, 0xFF);
        std::memcpy(padded.data(), miniFatBytes.data(), miniFatBytes.size());
        std::memcpy(at(miniFatStart), padded.data(), padded.size());
    }
    std::memcpy(at(dirStart), dir.data(), dir.size());
    for (uint32_t i = 0; i < fatSectors; ++i)
        for (uint32_t j = 0; j < 128; ++j) PutLE32(at(fatStart + i) + 4 * j, fat[size_t(i) * 128 + j]);
    for (uint32_t k = 0; k < difatSectors; ++k) {
        uint8_t* d = at(difatStart + k);
        for (uint32_t j = 0; j < 127; ++j) {
            // The header covers the first 109 FAT sectors and each DIFAT sector 127 more, so the
            // second one starts at index 236.
            uint32_t idx = 109 + k * 127 + j;
            PutLE32(d + 4 * j, idx < fatSectors ? fatStart + idx : FreeSect);
        }
        // The last four bytes link to the next DIFAT sector; the final one ends the chain.
        PutLE32(d + 508, k + 1 < difatSectors ? difatStart + k + 1 : EndOfChain);
    }
    return out;
}

// Writes to a temporary file and renames it over the target once all bytes are on disk, so a
// failure before the rename leaves an existing file as it was.
bool CompoundFileWriter::Save(const std::u16string& path) const
{
    std::vector<uint8_t> bytes = Build();
    std::string target = PathUtf8(path);
    size_t slash = target.rfind('/');
    // The temporary file must be in the target's folder, as rename can't cross file systems. For
    // "/x" the folder is empty and the name correctly begins at the root.
    std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    std::string temp = folder + "/.cfbXXXXXX";
    // mkstemp replaces the X characters in temp itself, and that name is used later for rename and
    // unlink.
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is simply repeated; a short write continues from the new position.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    ok = ok && ::fsync(fd) == 0;
    // close comes first in the expression, so it runs even after an earlier error.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// ---- property sets ------------------------------------------------------------

const uint8_t FMTID_SummaryInformation[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                              0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
const uint8_t FMTID_DocSummaryInformation[16] = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                                 0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

// Returns the first value with this id, or null. The pointer is into Values and is no longer valid
// once that vector changes.
const OlePropertyValue* OlePropertySection::Get(uint32_t id) const
{
    for (const auto& v : Values)
        if (v.Id == id) return &v;
    return nullptr;
}

namespace {

std::u16string DecodeLpstr(const uint8_t* p, size_t n, int32_t codePage)
{
    while (n > 0 && p[n - 1] == 0) --n;
    std::string_view bytes(reinterpret_cast<const char*>(p), n);
    if (codePage == 65001) return Utf8ToUtf16(bytes);
    if (codePage == 1200) {
        std::u16string s;
        for (size_t i = 0; i + 1 < n; i += 2) s.push_back(char16_t(GetLE16(p + i)));
        while (!s.empty() && s.back() == 0) s.pop_back();
        return s;
    }
    // A missing or unsupported code page is read as 1252, so the text is still returned.
    UINT cp = codePage > 0 && IsCodePageSupported(UINT(codePage)) ? UINT(codePage) : 1252;
    return CodePageToUtf16(cp, bytes);
}

// Reads one section, whose value offsets count from the section's start. A value that overruns the
// section fails the whole section, whereas an offset out of range or an unhandled type just skips
// that property.
bool ParseSection(const uint8_t* data, size_t size, uint32_t offset, OlePropertySection& section)
{
    if (offset > size || size - offset < 8) return false;
    const uint8_t* base = data + offset;
    uint32_t setSize = GetLE32(base);
    uint32_t count = GetLE32(base + 4);
    // Dividing the room after the 8-byte head by the 8 bytes of a table slot avoids the overflow
    // that multiplying count could cause.
    if (setSize < 8 || setSize > size - offset || count > (setSize - 8) / 8) return false;
    // The code page first: string values depend on it.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = GetLE32(base + 8 + 8 * i), at = GetLE32(base + 12 + 8 * i);
        // The value is stored as a signed 16-bit number, so 65001 appears as -535; reading it
        // unsigned restores the page number.
        if (id == 1 && at <= setSize - 8 && GetLE16(base + at) == VT_I2) section.CodePage = int32_t(uint16_t(GetLE16(base + at + 4)));
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = GetLE32(base + 8 + 8 * i), at = GetLE32(base + 12 + 8 * i);
        if (id == 0 || at < 8 || at > setSize - 4) continue; // the dictionary is not a value
        const uint8_t* v = base + at;
        // Bytes left after the 4-byte type field. With a section of 100 bytes and a value at 80,
        // room is 16, and every case below checks it before reading.
        size_t room = setSize - at - 4;
        OlePropertyValue pv;
        pv.Id = id;
        pv.Type = GetLE16(v);
        const uint8_t* p = v + 4;
        switch (pv.Type) {
        case VT_I2:
            if (room < 2) return false;
            pv.Int = int16_t(GetLE16(p));
            break;
        case VT_BOOL:
            if (room < 2) return false;
            pv.Int = GetLE16(p) != 0;
            break;
        case VT_I4:
            if (room < 4) return false;
            pv.Int = int32_t(GetLE32(p));
            break;
        case VT_UI4:
            if (room < 4) return false;
            pv.Int = GetLE32(p);
            break;
        case VT_R8: {
            if (room < 8) return false;
            uint64_t bits = GetLE64(p);
            std::memcpy(&pv.Real, &bits, 8);
            break;
        }
        case VT_FILETIME:
            if (room < 8) return false;
            pv.Int = int64_t(GetLE64(p));
            break;
        case VT_LPSTR: {
            if (room < 4) return false;
            uint32_t n = GetLE32(p);
            // The subtraction can't wrap, since room was just found to be at least 4.
            if (n > room - 4) return false;
            pv.Text = DecodeLpstr(p + 4, n, section.CodePage);
            break;
        }
        case VT_LPWSTR: {
            if (room < 4) return false;
            uint32_t n = GetLE32(p);
            // The count is in 16-bit units, so the room is halved; doubling n instead could
            // overflow.
            if (n > (room - 4) / 2) return false;
            for (uint32_t k = 0; k < n; ++k) pv.Text.push_back(char16_t(GetLE16(p + 4 + 2 * k)));
            while (!pv.Text.empty() && pv.Text.back() == 0) pv.Text.pop_back();
            break;
        }
        case VT_BLOB: {
            if (room < 4) return false;
            uint32_t n = GetLE32(p);
            if (n > room - 4) return false;
            pv.Blob.assign(p + 4, p + 4 + n);
            break;
        }
        default:
            // Continues the loop over the properties, so nothing is added for a type not handled
            // here.
            continue;
        }
        section.Values.push_back(std::move(pv));
    }
    return true;
}

}

// Reads a 28-byte header followed by 20 bytes per section: a 16-byte format id and the section's
// offset from the start of the data. One or two sections are accepted. After a failure, sections
// may still hold those parsed before the damaged one.
bool ReadPropertySet(const uint8_t* data, size_t size, std::vector<OlePropertySection>& sections)
{
    sections.clear();
    if (!data || size < 28 || GetLE16(data) != 0xFFFE) return false;
    uint32_t count = GetLE32(data + 24);
    if (count == 0 || count > 2 || size < 28 + 20 * size_t(count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        OlePropertySection s;
        std::memcpy(s.Fmtid, data + 28 + 20 * i, 16);
        if (!ParseSection(data, size, GetLE32(data + 44 + 20 * i), s)) return false;
        sections.push_back(std::move(s));
    }
    return true;
}

// Builds a property set with one section. Values go into body while their offsets are noted; the
// id and offset table is written afterwards and placed in front of them.
std::vector<uint8_t> BuildPropertySet(const uint8_t fmtid[16], const std::vector<OlePropertyValue>& values, int32_t codePage)
{
    std::vector<OlePropertyValue> all;
    OlePropertyValue cp;
    cp.Id = 1;
    cp.Type = VT_I2;
    cp.Int = codePage;
    all.push_back(cp);
    for (const auto& v : values)
        if (v.Id != 1) all.push_back(v);
    std::vector<uint8_t> body;
    std::vector<uint32_t> offsets;
    const uint32_t headerSize = 8 + 8 * uint32_t(all.size());
    for (const auto& v : all) {
        // Offsets count from the section's start and so include its table. With two properties the
        // table takes 24 bytes: the code page is at 24 and, being 8 bytes long, puts the next
        // value at 32.
        offsets.push_back(headerSize + uint32_t(body.size()));
        uint8_t t[4] = {};
        PutLE16(t, v.Type);
        body.insert(body.end(), t, t + 4);
        uint8_t w[8] = {};
        switch (v.Type) {
        case VT_I2:
        case VT_BOOL:
            PutLE16(w, uint16_t(v.Int));
            // Four bytes are written for a 2-byte value; the zero half is padding.
            body.insert(body.end(), w, w + 4);
            break;
        case VT_I4:
        case VT_UI4:
            PutLE32(w, uint32_t(v.Int));
            body.insert(body.end(), w, w + 4);
            break;
        case VT_FILETIME:
            PutLE64(w, uint64_t(v.Int));
            body.insert(body.end(), w, w + 8);
            break;
        case VT_LPWSTR: {
            // Counts 16-bit units including the terminator that is added after the text.
            PutLE32(w, uint32_t(v.Text.size() + 1));
            body.insert(body.end(), w, w + 4);
            for (char16_t c : v.Text) body.push_back(uint8_t(c)), body.push_back(uint8_t(c >> 8));
            body.push_back(0);
            body.push_back(0);
            break;
        }
        default: { // VT_LPSTR
            std::string s = codePage == 65001 ? Utf16ToUtf8(v.Text) : Utf16ToCodePage(UINT(codePage), v.Text);
            // This length is in bytes of the converted text plus the terminator, which can differ
            // from the number of UTF-16 units.
            PutLE32(w, uint32_t(s.size() + 1));
            body.insert(body.end(), w, w + 4);
            body.insert(body.end(), s.begin(), s.end());
            body.push_back(0);
            break;
        }
        }
        while (body.size() % 4) body.push_back(0);
    }
    std::vector<uint8_t> out(48, 0);
    PutLE16(out.data(), 0xFFFE);
    PutLE32(out.data() + 4, 0x00020006); // system identifier: Windows 6.2
    PutLE32(out.data() + 24, 1);
    std::memcpy(out.data() + 28, fmtid, 16);
    // The section follows directly after the 28-byte header and its single 20-byte entry.
    PutLE32(out.data() + 44, 48);
    std::vector<uint8_t> head(headerSize, 0);
    // The section size includes its own 8-byte head and the table; ParseSection checks every
    // offset against it.
    PutLE32(head.data(), headerSize + uint32_t(body.size()));
    PutLE32(head.data() + 4, uint32_t(all.size()));
    for (size_t i = 0; i < all.size(); ++i) {
        PutLE32(head.data() + 8 + 8 * i, all[i].Id);
        PutLE32(head.data() + 12 + 8 * i, offsets[i]);
    }
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}
