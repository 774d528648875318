/*
 * Builds ZIP archives and reads them back. For writing, ZipFolder drives a TZipFile: Open starts a
 * temporary file beside the target, the Add calls append local header, name and data per entry
 * while a central record is gathered in memory, and Finish appends those records, syncs and
 * renames the file into place. Without a successful Finish the temporary file is deleted and the
 * target stays as it was. For reading, TUnpackedZip lists the central directory once on
 * construction, sorted by case-folded name, and the free functions look an entry up there, read it
 * by its stored offset and check its CRC.
 */
#include "formats/markup/Zip.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <zlib.h>

#include "platform/Inflate.h"

#include "formats/native/DocIO.h"
#include "foundation/Shell.h"
#include "platform/ByteOrder.h"
#include "platform/FileIO.h"
#include "platform/Unicode.h"
#include "document/DocDeps.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

// One set of hooks for the whole process; error boxes and shortened status names go through it.
TZipUiHooks ZipUiHooks;

namespace {

// The signatures are compared as little-endian numbers, so this one stands on disk as the bytes 50
// 4B 03 04, "PK" followed by 3 and 4.
constexpr uint32_t LocalSignature = 0x04034B50;
constexpr uint32_t CentralSignature = 0x02014B50;
constexpr uint32_t EndSignature = 0x06054B50;
// File sources are read and fed to the entry in blocks of this size, so a large file is not held
// in memory whole.
constexpr size_t BlockSize = 16384;

// A new file beside the target, created exclusively; its name is returned.
int CreateSibling(int dirFd, const std::string& leaf, std::string& tempLeaf)
{
    static std::mt19937_64 rng{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "%012llx", static_cast<unsigned long long>(rng() & 0xFFFFFFFFFFFFull));
        // The leaf is cut to 200 bytes, so that with ".~", the dot and 12 hex digits the name has
        // at most 215 bytes and stays under the usual limit of 255.
        tempLeaf = ".~" + leaf.substr(0, 200) + "." + suffix;
        int fd = ::openat(dirFd, tempLeaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name clash is worth another attempt. O_EXCL, not the random suffix, guarantees
        // that the file is new; other errors go straight back to the caller.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes a whole file as a new file in dirFd that replaces leaf when complete.
bool WriteFileInFolder(int dirFd, const std::string& leaf, const uint8_t* data, size_t size)
{
    std::string tempLeaf;
    int fd = CreateSibling(dirFd, leaf, tempLeaf);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, data, size) == 0;
    // close stands first in the expression so that it also runs after a failed write; an error
    // reported only on closing counts as a failed write.
    ok = ::close(fd) == 0 && ok;
    // A rename within one folder switches the name in a single step: a reader sees the old file or
    // the complete new one. A symbolic link at leaf is itself replaced, not written through.
    if (ok)
        ok = ::renameat(dirFd, tempLeaf.c_str(), dirFd, leaf.c_str()) == 0;
    if (!ok)
        ::unlinkat(dirFd, tempLeaf.c_str(), 0);
    return ok;
}

// Entry names: UTF-8 when any code unit is above 0x7F, a pair of surrogates
// as one 4-byte sequence.
std::string EncodeName(const std::u16string& name, bool& utf8)
{
    // An ASCII name has the same bytes in both encodings, so it needs no flag. BeginEntry turns
    // the result into flag bit 0x0800, which List tests to choose the decoder.
    utf8 = std::any_of(name.begin(), name.end(), [](char16_t c) { return c > 0x7F; });
    if (!utf8)
        return std::string(name.begin(), name.end());
    return Utf16ToUtf8(name);
}

// Code page 437 upper half, for names written without the UTF-8 flag.
const char16_t Oem437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x25A0, 0x00A0};

// One byte gives exactly one code unit. Bytes from 0x80 index the table by their distance from
// 0x80: 0x81 takes element 1, 0x00FC.
std::u16string DecodeOemName(const uint8_t* p, size_t n)
{
    std::u16string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out.push_back(p[i] < 0x80 ? char16_t(p[i]) : Oem437High[p[i] - 0x80]);
    return out;
}

// UTF-8 names; surrogates encoded one by one, as older archives of the
// program have them, are taken as they are.
std::u16string DecodeUtf8Name(const uint8_t* p, size_t n)
{
    std::u16string out;
    out.reserve(n);
    size_t i = 0;
    // The bound is tested before the byte is read, so a sequence cut off by the end of the name is
    // treated as malformed and nothing beyond n is touched.
    auto cont = [&](size_t k) { return i + k < n && (p[i + k] & 0xC0) == 0x80; };
    while (i < n) {
        const uint8_t c = p[i];
        if (c < 0x80) {
            out.push_back(c);
            i += 1;
        } else if (c >= 0xC2 && c < 0xE0 && cont(1)) {
            // Lead bytes 0xC0 and 0xC1 are not accepted, as they could only spell ASCII in two
            // bytes. Example: C3 A9 gives (3 << 6) | 0x29 = 0x00E9.
            out.push_back(char16_t(((c & 0x1F) << 6) | (p[i + 1] & 0x3F)));
            i += 2;
        } else if (c >= 0xE0 && c < 0xF0 && cont(1) && cont(2) && (c != 0xE0 || p[i + 1] >= 0xA0)) {
            out.push_back(char16_t(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F)));
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3) && (c != 0xF0 || p[i + 1] >= 0x90) &&
                   (c != 0xF4 || p[i + 1] < 0x90)) {
            // The limits on the second byte after F0 and F4 keep cp between 0x10000 and 0x10FFFF,
            // so the subtraction below cannot wrap. Example: F0 9F 98 80 gives 0x1F600, less
            // 0x10000 is 0xF600, and the pair is D83D DE00.
            uint32_t cp = (uint32_t(c & 0x07) << 18) | (uint32_t(p[i + 1] & 0x3F) << 12) |
                          (uint32_t(p[i + 2] & 0x3F) << 6) | uint32_t(p[i + 3] & 0x3F);
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
            i += 4;
        } else {
            // Just one byte is given up for a malformed sequence, so a "/" or letter right after a
            // broken lead byte is still decoded and still seen by the path checks.
            out.push_back(0xFFFD);
            i += 1;
        }
    }
    return out;
}

// A name that stays inside the folder it is extracted to: relative, no
// drive, no "." or ".." and no empty folder names. Both separators count.
bool NameStaysInside(std::u16string& name)
{
    // The caller's string is changed, and List keeps the changed form. Converting first matters:
    // "a\..\b" must be split into its parts before the ".." test can find anything.
    std::replace(name.begin(), name.end(), u'\\', u'/');
    if (name.empty() || name.front() == u'/' || name.back() == u'/')
        return false;
    // A colon could name a drive, and a zero character would cut the path short once it is passed
    // on as a C string.
    if (name.find(u':') != std::u16string::npos || name.find(u'\0') != std::u16string::npos)
        return false;
    size_t start = 0;
    for (;;) {
        size_t end = name.find(u'/', start);
        std::u16string_view part = std::u16string_view(name).substr(start, end == std::u16string::npos
                                                                                ? std::u16string::npos
                                                                                : end - start);
        // Whole parts are compared, so "a..b" passes while "a/../b" and "a//b" are refused.
        if (part.empty() || part == u"." || part == u"..")
            return false;
        if (end == std::u16string::npos)
            return true;
        start = end + 1;
    }
}

// Packs local time into the DOS fields: hour, minute and two-second units in one, years since
// 1980, month and day in the other. 13:45:30 gives (13 << 11) | (45 << 5) | 15 = 0x6DAF. Times
// before 1980 cannot be expressed and become midnight of 1 January 1980.
void DosDateTime(time_t t, uint16_t& dosTime, uint16_t& dosDate)
{
    struct tm lt {};
    localtime_r(&t, &lt);
    if (lt.tm_year < 80) {
        dosTime = 0;
        dosDate = (1 << 5) | 1;
        return;
    }
    // The year has seven bits, so 1980 + 127 = 2107 is the last one; tm_year counts from 1900,
    // hence 207.
    if (lt.tm_year > 207) {
        lt.tm_year = 207;
    }
    // tm_sec can be 60 in a leap second, which would give 30, one more than the highest two-second
    // unit.
    dosTime = uint16_t((lt.tm_hour << 11) | (lt.tm_min << 5) | (std::min(lt.tm_sec, 59) / 2));
    dosDate = uint16_t(((lt.tm_year - 80) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
}

// The Windows attribute bits of a file: archive, and read-only when the
// owner cannot write it.
uint32_t WindowsAttributes(const struct stat& st)
{
    return 0x20u | ((st.st_mode & S_IWUSR) ? 0u : 0x01u);
}

void ReportZipError(const std::string& text) { ZipUiHooks.ShowErrorBox(text); }

} // namespace

std::string ZipPathForStatus(const std::u16string& path) { return Utf16ToUtf8(path); }

// Start with 0 and pass each result back in: data fed in pieces gives the same checksum as one
// call over the whole.
uint32_t UpdateCrc32(uint32_t crc, const void* bytes, size_t count)
{
    // zlib's CRC-32 is the same reflected 0xEDB88320 table, computed faster.
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        // zlib takes its length as a 32-bit uInt, so larger buffers go through in pieces of 1 GiB.
        uInt n = uInt(std::min<size_t>(count, 0x40000000));
        crc = uint32_t(::crc32(crc, p, n));
        p += n;
        count -= n;
    }
    return crc;
}

// Folds one code unit to one code unit, so the length never changes. Surrogates stay as they are,
// which means that letters outside the basic plane are compared with regard to case. Stored keys
// and looked-up names must both pass through here, or the lookups in the name sets and in IndexOf
// miss.
std::u16string ZipFoldCase(std::u16string_view s)
{
    std::u16string out(s);
    for (char16_t& c : out) {
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + 32);
        } else if (c < 0xD800 || c >= 0xE000) {
            UChar32 f = u_foldCase(UChar32(c), U_FOLD_CASE_DEFAULT);
            if (f <= 0xFFFF)
                c = char16_t(f);
        }
    }
    return out;
}

bool TZipNameSet::Contains(std::u16string_view name) const
{
    return FNames.count(ZipFoldCase(name)) != 0;
}

void TZipNameSet::Add(std::u16string_view name)
{
    FNames.insert(ZipFoldCase(name));
}

void TZipSourceNames::Add(std::u16string_view path, int32_t sourceIndex)
{
    FItems.emplace(ZipFoldCase(path), sourceIndex);
}

int32_t TZipSourceNames::Find(std::u16string_view path) const
{
    auto it = FItems.find(ZipFoldCase(path));
    // ZipFolder takes -1 to mean that the listed file itself is to be read.
    return it == FItems.end() ? -1 : it->second;
}

// ---------------------------------------------------------------- writer

struct TZipFile::TSource {
    int fd = -1;                      // file source
    // A non-null pointer here selects the memory source, whatever fd holds. An empty memory source
    // therefore still needs a valid pointer.
    const uint8_t* memory = nullptr;  // memory source
    // The exact number of bytes the entry must deliver; AddEntry neither reads beyond it nor
    // accepts less.
    uint64_t size = 0;
    time_t mtime = 0;
    uint32_t attributes = 0x20;
};

TZipFile::TZipFile() : FStream(std::make_unique<z_stream_s>()) {}

TZipFile::~TZipFile()
{
    // deflateEnd may only see a stream that deflateInit2 has set up, and FDeflating records just
    // that.
    if (FDeflating)
        deflateEnd(FStream.get());
    Discard();
}

// Drops an unfinished archive. Both members are reset, so a second call does nothing, and after a
// successful Finish there is nothing left to delete.
void TZipFile::Discard()
{
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
    if (!FTempPath.empty()) {
        ::unlink(FTempPath.c_str());
        FTempPath.clear();
    }
}

bool TZipFile::Open(const std::u16string& archivePath)
{
    // Opening again while an archive is unfinished abandons that archive and deletes its temporary
    // file.
    Discard();
    FFileName = archivePath;
    FTargetPath = Utf16ToUtf8(archivePath);
    std::filesystem::path target(FTargetPath);
    // The temporary file has to lie in the target's own folder, because the rename in Finish works
    // only within one file system. A bare file name has no parent path and means the current
    // folder.
    std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    std::string tempLeaf;
    FFd = CreateSibling(dirFd, target.filename().string(), tempLeaf);
    ::close(dirFd);
    if (FFd < 0)
        return false;
    // The folder handle is already closed, so Finish and Discard need the whole path for rename
    // and unlink.
    FTempPath = (std::filesystem::path(folder) / tempLeaf).string();
    FCount = 0;
    FError = 0;
    FWriteFailed = false;
    FPos = 0;
    FCentral.Clear();
    return true;
}

bool TZipFile::WriteOut(const void* data, size_t size)
{
    // The first failure is remembered and blocks later writes: after a partial write the real file
    // position no longer matches FPos, and offsets taken from FPos would be wrong. Note that
    // WriteAll reports success as 0.
    if (FWriteFailed || WriteAll(FFd, data, size) != 0) {
        FWriteFailed = true;
        return false;
    }
    FPos += size;
    return true;
}

bool TZipFile::BeginEntry(const std::string& encodedName, bool utf8, uint16_t dosTime, uint16_t dosDate,
                          uint32_t attributes)
{
    // Bit 0x0002 tells readers that deflate ran at maximum compression, matching level 9 below; it
    // has no meaning for stored data. Bit 0x0800 marks the name as UTF-8.
    const uint16_t flags = uint16_t((StoreOnly ? 0 : 0x0002) | (utf8 ? 0x0800 : 0));
    const uint16_t method = StoreOnly ? 0 : 8;
    // The cast and the copy into FRecord rely on AddEntry having refused names longer than
    // ZipMaxNameBytes.
    const uint16_t nameLen = uint16_t(encodedName.size());
    FLocalOffset = FPos;
    // Bytes 14 to 25, the CRC and both sizes, stay zero for now. They are known only after the
    // data has gone out, and EndEntry then writes them into place.
    uint8_t local[30] = {};
    PutLE32(local, LocalSignature);
    PutLE16(local + 4, 20);
    PutLE16(local + 6, flags);
    PutLE16(local + 8, method);
    PutLE16(local + 10, dosTime);
    PutLE16(local + 12, dosDate);
    PutLE16(local + 26, nameLen);
    // The central record repeats the local header from "version needed" to
    // the extra field's length, after its own "version made by".
    std::memset(FRecord, 0, 46);
    PutLE32(FRecord, CentralSignature);
    PutLE16(FRecord + 4, 20);
    // Everything moves up by two bytes: the name length at local offset 26 lands at 28, and the
    // CRC at 14 lands at 16, where EndEntry fills it in.
    std::memcpy(FRecord + 6, local + 4, 26);
    PutLE32(FRecord + 38, attributes);
    // The cast can lose bits for an offset above 4 GiB; EndEntry then fails the entry, as FPos is
    // past the limit too.
    PutLE32(FRecord + 42, uint32_t(FLocalOffset));
    std::memcpy(FRecord + 46, encodedName.data(), nameLen);
    FRecordLength = 46u + nameLen;
    FCrc = 0;
    FTotalIn = FTotalOut = 0;
    FWaiting = 0;
    bool ok = WriteOut(local, sizeof local) && WriteOut(encodedName.data(), nameLen);
    if (!StoreOnly) {
        // Zeroed allocator fields make zlib use its own memory functions.
        std::memset(FStream.get(), 0, sizeof(z_stream_s));
        // Negative window bits ask for raw deflate data without zlib's header and trailer, which
        // is what ZIP entries hold.
        if (deflateInit2(FStream.get(), 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        // Set only after a successful deflateInit2, so that EndEntry and the destructor do not end
        // a stream that was never started.
        FDeflating = true;
        FStream->next_out = FOutBuf;
        FStream->avail_out = sizeof FOutBuf;
    }
    return ok;
}

// Runs deflate until the input is used up (Z_NO_FLUSH) or the stream has ended (Z_FINISH). Only a
// full output buffer is written here; a partly filled one is carried over to the next call,
// counted in FWaiting, and EndEntry writes the last of it.
bool TZipFile::FlushDeflate(int flush)
{
    for (;;) {
        // The buffer is emptied before deflate is called, since deflate can make no progress
        // without room for output.
        if (FStream->avail_out == 0) {
            if (!WriteOut(FOutBuf, sizeof FOutBuf))
                return false;
            FTotalOut += sizeof FOutBuf;
            FWaiting = 0;
            FStream->next_out = FOutBuf;
            FStream->avail_out = sizeof FOutBuf;
        }
        const uInt before = FStream->avail_out;
        int rc = deflate(FStream.get(), flush);
        // Counts what this call produced: if avail_out falls from 500 to 120, another 380 bytes
        // are waiting.
        FWaiting += before - FStream->avail_out;
        if (rc == Z_STREAM_END)
            return true;
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            return false;
        if (flush == Z_NO_FLUSH && FStream->avail_in == 0)
            return true;
        // Z_BUF_ERROR means no progress was possible. With a full buffer the next round makes
        // room; with room left, another round would change nothing and the loop would never end.
        if (rc == Z_BUF_ERROR && FStream->avail_out != 0)
            return false;
    }
}

bool TZipFile::FeedBlock(const uint8_t* data, size_t size)
{
    // The CRC and FTotalIn cover the bytes before compression, whichever way the entry is stored.
    FCrc = UpdateCrc32(FCrc, data, size);
    FTotalIn += size;
    if (!FDeflating) {
        FTotalOut += size;
        return WriteOut(data, size);
    }
    FStream->next_in = const_cast<Bytef*>(data);
    // A memory source arrives as one block. It fits uInt because AddEntry refuses sources above
    // 0xFFFFFFFF bytes.
    FStream->avail_in = uInt(size);
    bool ok = FlushDeflate(Z_NO_FLUSH);
    // The caller's block may be gone before the stream is finished, so no pointer to it is kept;
    // EndEntry runs Z_FINISH with no input left.
    FStream->next_in = nullptr;
    FStream->avail_in = 0;
    return ok;
}

// AddEntry calls this even when the entry has failed, so the deflate stream is released in every
// case. The central record is added and counted then as well, which is harmless to the target
// because FError makes Finish throw the archive away.
bool TZipFile::EndEntry()
{
    bool ok = true;
    if (FDeflating) {
        ok = FlushDeflate(Z_FINISH);
        if (FWaiting > 0) {
            // WriteOut comes before ok so that the remaining bytes go out whatever the flush
            // returned.
            ok = WriteOut(FOutBuf, FWaiting) && ok;
            FTotalOut += FWaiting;
            FWaiting = 0;
        }
        deflateEnd(FStream.get());
        FDeflating = false;
    }
    // Offsets and sizes must fit the 32-bit fields.
    if (FTotalIn > 0xFFFFFFFFull || FTotalOut > 0xFFFFFFFFull || FPos > 0xFFFFFFFFull)
        ok = false;
    PutLE32(FRecord + 16, FCrc);
    PutLE32(FRecord + 20, uint32_t(FTotalOut));
    PutLE32(FRecord + 24, uint32_t(FTotalIn));
    FCentral.AddData(FRecord, int32_t(FRecordLength));
    uint8_t patch[12];
    PutLE32(patch, FCrc);
    PutLE32(patch + 4, uint32_t(FTotalOut));
    PutLE32(patch + 8, uint32_t(FTotalIn));
    // CRC, compressed and uncompressed size lie next to each other from byte 14 of the local
    // header, so a single 12-byte write by position fills all three. Unlike WriteAll, PwriteAll
    // reports success as true.
    if (!FWriteFailed && !PwriteAll(FFd, patch, sizeof patch, FLocalOffset + 14)) {
        FWriteFailed = true;
        ok = false;
    }
    ++FCount;
    return ok && !FWriteFailed;
}

bool TZipFile::AddEntry(TSource& source, const std::u16string& entryName)
{
    // FFd is -1 before Open and after Finish, so entries are accepted only between the two.
    if (FFd < 0)
        return false;
    // A name used before, ignoring case, gets a number before its extension.
    std::u16string name = entryName;
    if (FUsedNames.Contains(name)) {
        size_t slash = name.rfind(u'/');
        size_t dot = name.rfind(u'.');
        // A dot inside a folder name starts no extension. "a/b.txt" becomes "a/b (2).txt", but
        // "v1.2/readme" becomes "v1.2/readme (2)".
        if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
            dot = name.size();
        const std::u16string base = name.substr(0, dot), ext = name.substr(dot);
        for (int n = 2;; ++n) {
            std::string num = " (" + std::to_string(n) + ")";
            std::u16string candidate = base + std::u16string(num.begin(), num.end()) + ext;
            if (!FUsedNames.Contains(candidate)) {
                name = candidate;
                break;
            }
        }
    }
    bool utf8 = false;
    const std::string encoded = EncodeName(name, utf8);
    // These limits are tested before a byte is written. The refusal still sets FError, so the
    // archive as a whole cannot be finished successfully.
    if (encoded.size() > size_t(ZipMaxNameBytes) || FCount >= ZipMaxEntries || source.size > 0xFFFFFFFFull) {
        FError = 1;
        return false;
    }
    uint16_t dosTime = 0, dosDate = 0;
    DosDateTime(source.mtime, dosTime, dosDate);
    bool ok = BeginEntry(encoded, utf8, dosTime, dosDate, source.attributes);
    const bool progress = ShowProgress && !source.memory;
    if (ok) {
        if (source.memory) {
            ok = FeedBlock(source.memory, size_t(source.size));
        } else {
            if (progress)
                BeginFileProgress(int64_t(source.size),
                                  "Zipping file \"" + ZipUiHooks.ShortenPathForStatus(name) + "\" ...");
            // The size taken at the start bounds the reading; a file that
            // shrank ends the entry as a failure.
            std::unique_ptr<uint8_t[]> block(new uint8_t[BlockSize]);
            uint64_t done = 0;
            while (ok && done < source.size) {
                size_t want = size_t(std::min<uint64_t>(BlockSize, source.size - done));
                ssize_t got = ::read(source.fd, block.get(), want);
                // A read interrupted by a signal has delivered nothing and is simply repeated.
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0) {
                    ok = false;
                    break;
                }
                // read may return less than was asked for, so only the bytes that came are fed and
                // counted.
                ok = FeedBlock(block.get(), size_t(got));
                done += uint64_t(got);
                if (progress)
                    DocServices.Progress(int64_t(done));
            }
        }
    }
    // EndEntry must run even after a failure, hence its place before ok.
    ok = EndEntry() && ok;
    if (!ok)
        FError = 1;
    else {
        // The name is recorded as written, number included, and only for a complete entry; later
        // clashes are tested against it.
        FNames.push_back(name);
        FUsedNames.Add(name);
    }
    if (progress)
        DocServices.EndProgress(ok);
    return ok;
}

bool TZipFile::AddFile(const std::u16string& sourcePath, const std::u16string& entryName)
{
    const std::string path = Utf16ToUtf8(sourcePath);
    // O_NONBLOCK keeps open from waiting forever on a named pipe that has no writer; fstat then
    // turns away whatever is not a regular file.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        ReportZipError("Cannot open file \"" + path + "\".");
        FError = 1;
        // When the pending part's own file cannot be opened, the bytes held for it are dropped
        // along with its name.
        if (Pending && sourcePath == Pending->File && !Pending->File.empty()) {
            Pending->File.clear();
            Pending->Data.reset();
        }
        return false;
    }
    TSource source;
    // Time and attributes come from the file on disk even when the bytes come from memory, so a
    // pending part still needs its file to exist.
    source.mtime = st.st_mtime;
    source.attributes = WindowsAttributes(st);
    bool ok;
    if (Pending && !Pending->File.empty() && sourcePath == Pending->File) {
        // The part that SaveXml kept in memory; consumed whatever the outcome.
        const std::unique_ptr<TMemory> data = std::move(Pending->Data);
        // source.memory points into data, which has been moved out of Pending and lives to the end
        // of this block, past the AddEntry call. With the name cleared, a later call for the same
        // path reads the file from disk.
        Pending->File.clear();
        static const uint8_t empty = 0;
        source.memory = data && data->Length() > 0 ? data->Data() : &empty;
        source.size = data ? uint64_t(data->Length()) : 0;
        ok = AddEntry(source, entryName);
    } else {
        source.fd = fd;
        source.size = uint64_t(st.st_size);
        ok = AddEntry(source, entryName);
    }
    ::close(fd);
    return ok;
}

bool TZipFile::AddData(const void* data, size_t size, const std::u16string& entryName)
{
    TSource source;
    static const uint8_t empty = 0;
    // With no bytes to store, the pointer still has to be non-null, or AddEntry would try to read
    // from a file handle.
    source.memory = size ? static_cast<const uint8_t*>(data) : &empty;
    source.size = size;
    source.mtime = std::time(nullptr);
    return AddEntry(source, entryName);
}

// The order counts: central directory, end record, fsync, close, and only then the rename that
// makes the archive visible under its real name. FFd is -1 afterwards, so a new Open is needed
// before more entries can be added.
bool TZipFile::Finish()
{
    if (FFd < 0)
        return false;
    const uint64_t centralOffset = FPos;
    bool ok = WriteOut(FCentral.Data(), size_t(FCentral.Length()));
    uint8_t end[22] = {};
    PutLE32(end, EndSignature);
    // The count appears twice, for this disk and for the whole archive, which are the same in a
    // single-volume archive.
    PutLE16(end + 8, uint16_t(FCount));
    PutLE16(end + 10, uint16_t(FCount));
    PutLE32(end + 12, uint32_t(FCentral.Length()));
    PutLE32(end + 16, uint32_t(centralOffset));
    ok = WriteOut(end, sizeof end) && ok;
    // One failed entry is enough to fail the whole archive, even if everything after it was
    // written properly.
    ok = ok && centralOffset <= 0xFFFFFFFFull && !FWriteFailed && !FError;
    // The data must reach the disk before the rename, or a crash could leave the target name on an
    // incomplete file. fsync and close both run whatever ok says.
    ok = ::fsync(FFd) == 0 && ok;
    ok = ::close(FFd) == 0 && ok;
    FFd = -1;
    // Clearing the path tells Discard that nothing is left to delete; after a failure it still
    // holds the name and the temporary file goes.
    if (ok && ::rename(FTempPath.c_str(), FTargetPath.c_str()) == 0)
        FTempPath.clear();
    else
        ok = false;
    Discard();
    FCentral.Clear();
    return ok;
}

// These formats are compressed already, so deflating them again costs time and gains next to
// nothing. Case is ignored: "photo.JPG" counts.
bool IsStoredPictureName(std::u16string_view name)
{
    std::string ext = std::filesystem::path(Utf16ToUtf8(std::u16string(name))).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

namespace {

// Full paths of the regular files below a folder (links are not followed),
// in the user locale's case-sensitive order.
std::vector<std::u16string> SortedFilesBelow(const std::u16string& folder)
{
    std::vector<std::u16string> files;
    FindFilesRecursive(folder, u"*.*", files, false);
    // The POSIX locale's byte order is no user's sort order: take the root
    // collation then.
    const char* locale = uloc_getDefault();
    if (std::strcmp(locale, "en_US_POSIX") == 0 || std::strcmp(locale, "c") == 0)
        locale = "";
    UErrorCode status = U_ZERO_ERROR;
    UCollator* coll = ucol_open(locale, &status);
    if (U_SUCCESS(status) && coll) {
        ucol_setStrength(coll, UCOL_TERTIARY);
        std::sort(files.begin(), files.end(), [coll](const std::u16string& a, const std::u16string& b) {
            UCollationResult r = ucol_strcoll(coll, reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
                                              reinterpret_cast<const UChar*>(b.data()), int32_t(b.size()));
            // Names that collate as equal are ordered by code units, so the same set of files
            // gives the same entry order whatever order the search returned them in.
            return r == UCOL_LESS || (r == UCOL_EQUAL && a < b);
        });
    } else {
        // Without a usable collator plain code unit order still gives a fixed sequence.
        std::sort(files.begin(), files.end());
    }
    if (coll)
        ucol_close(coll);
    return files;
}

} // namespace

bool ZipFolder(const std::u16string& folder, const std::u16string& archivePath, const TZipFolderOptions& options)
{
    TZipFile zip;
    zip.ShowProgress = options.ShowProgress;
    zip.Pending = options.Pending;
    if (!zip.Open(archivePath))
        return false;
    // Document formats such as EPUB and OpenDocument expect this entry first and uncompressed, so
    // that the type can be read at a fixed place. With a 30-byte header, the 8-byte name and no
    // extra field, the text starts at byte 38.
    if (!options.MimetypeText.empty()) {
        // Its outcome does not decide the result, as for any first entry.
        zip.StoreOnly = 1;
        zip.AddData(options.MimetypeText.data(), options.MimetypeText.size(), u"mimetype");
        zip.StoreOnly = 0;
    }
    std::u16string base = folder;
    if (base.empty() || base.back() != u'/')
        base.push_back(u'/');
    bool result = true;
    for (const std::u16string& path : SortedFilesBelow(base)) {
        std::u16string source = path;
        // SourceNames can send a listed path to another file for its contents. The entry name and
        // the picture test still use the listed path.
        const int32_t index = options.SourceNames.Empty() ? -1 : options.SourceNames.Find(path);
        if (index >= 0 && size_t(index) < options.SourcePaths.size())
            source = options.SourcePaths[size_t(index)];
        if (options.StorePictures && IsStoredPictureName(path))
            zip.StoreOnly = 1;
        // Cutting off the base leaves the relative name: "/tmp/x/" and "/tmp/x/a/b.xml" give
        // "a/b.xml". The min keeps substr from throwing on a path shorter than the base.
        std::u16string entry = path.substr(std::min(base.size(), path.size()));
        std::replace(entry.begin(), entry.end(), u'\\', u'/');
        const bool ok = zip.AddFile(source, entry);
        // Reset after each file, as the setting stays on the archive and would otherwise store the
        // following files uncompressed too.
        zip.StoreOnly = 0;
        if (!ok) {
            result = false;
            break;
        }
    }
    // Finish also runs after a failed file; it then sees FError, deletes the temporary file and
    // returns false.
    return zip.Finish() && result;
}

// ---------------------------------------------------------------- reader

TUnpackedZip::TUnpackedZip(int fileHandle, std::u16string_view namePrefix) : FFd(fileHandle), FPrefix(namePrefix)
{
    // No error is reported from here: an archive that cannot be read gives an empty list, and one
    // damaged further on gives the entries before the damage.
    List();
}

TUnpackedZip::~TUnpackedZip() = default;

namespace {

// The ZIP64 extended-information extra field gives, in this order, the sizes
// and the header offset that the central record marks as 0xFFFFFFFF.
void ReadZip64Extra(const uint8_t* extra, size_t length, uint64_t& size, uint64_t& compressed, uint64_t& offset)
{
    size_t at = 0;
    // The extra field is a chain of records, each a two-byte id and a two-byte length followed by
    // that many bytes. The walk stops at a record that would run past the end.
    while (at + 4 <= length) {
        const uint16_t id = GetLE16(extra + at);
        const size_t len = GetLE16(extra + at + 2);
        if (at + 4 + len > length) return;
        if (id == 0x0001) {
            const uint8_t* p = extra + at + 4;
            size_t left = len;
            // Only values marked 0xFFFFFFFF are present, so an unmarked one is passed over without
            // moving p. If the offset alone is marked, the first eight bytes are the offset.
            for (uint64_t* value : {&size, &compressed, &offset}) {
                if (*value != 0xFFFFFFFFull) continue;
                if (left < 8) return;
                *value = uint64_t(GetLE32(p)) | uint64_t(GetLE32(p + 4)) << 32;
                p += 8;
                left -= 8;
            }
            return;
        }
        at += 4 + len;
    }
}

}

// Finds the end record, reads the central directory it points to and walks its records, checking
// each against its local header. Failures before the walk leave the list empty; during the walk
// the first bad record ends it, and the entries found so far are kept.
void TUnpackedZip::List()
{
    struct stat st {};
    // The smallest size is a bare end record of 22 bytes. The largest allows 32-bit offsets plus
    // an end record with the longest possible comment, 65535 bytes.
    if (FFd < 0 || ::fstat(FFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 22 ||
        uint64_t(st.st_size) > 0xFFFFFFFFull + 22 + 65535)
        return;
    FFileSize = uint64_t(st.st_size);
    uint8_t head[4];
    // The file must begin with a local header, so an archive with other data in front of it, or
    // one without entries, lists nothing.
    if (!PreadAll(FFd, head, 4, 0) || GetLE32(head) != LocalSignature)
        return;
    // The end record is the last 22 bytes unless an archive comment follows it.
    const uint64_t tailSize = std::min<uint64_t>(FFileSize, 22 + 65535);
    std::vector<uint8_t> tail(static_cast<size_t>(tailSize));
    if (!PreadAll(FFd, tail.data(), tail.size(), FFileSize - tailSize))
        return;
    int64_t endAt = -1;
    // Searches backwards from the last place where 22 bytes fit, so the match nearest the end
    // wins. A signature that turns up by chance is passed over if the comment length after it
    // would run beyond the file.
    for (int64_t i = int64_t(tailSize) - 22; i >= 0 && endAt < 0; --i)
        if (GetLE32(tail.data() + i) == EndSignature && uint64_t(i) + 22 + GetLE16(tail.data() + i + 20) <= tailSize)
            endAt = i;
    if (endAt < 0)
        return;
    const uint8_t* end = tail.data() + endAt;
    const uint64_t endOffset = FFileSize - tailSize + uint64_t(endAt);
    uint64_t total = GetLE16(end + 10);
    uint64_t dirSize = GetLE32(end + 12);
    uint64_t dirOffset = GetLE32(end + 16);
    if (total == 0xFFFF || dirOffset == 0xFFFFFFFFull || dirSize == 0xFFFFFFFFull) {
        // A ZIP64 end record, found through its locator just before the end record.
        uint8_t locator[20], end64[56];
        // Without a locator the 32-bit values are kept as they are, since 0xFFFF may also be a
        // true count of 65535 entries.
        if (endOffset >= 20 && PreadAll(FFd, locator, 20, endOffset - 20) && GetLE32(locator) == 0x07064B50) {
            const uint64_t at = uint64_t(GetLE32(locator + 8)) | uint64_t(GetLE32(locator + 12)) << 32;
            if (at > FFileSize - 56 || !PreadAll(FFd, end64, 56, at) || GetLE32(end64) != 0x06064B50)
                return;
            total = uint64_t(GetLE32(end64 + 32)) | uint64_t(GetLE32(end64 + 36)) << 32;
            dirSize = uint64_t(GetLE32(end64 + 40)) | uint64_t(GetLE32(end64 + 44)) << 32;
            dirOffset = uint64_t(GetLE32(end64 + 48)) | uint64_t(GetLE32(end64 + 52)) << 32;
        }
    }
    // Subtracting instead of adding the two matters because they may come from 64-bit fields,
    // whose sum could wrap round and pass the test.
    if (dirOffset > endOffset || dirSize > endOffset - dirOffset)
        return;
    std::vector<uint8_t> dir(size_t(dirSize) + 1);
    if (dirSize && !PreadAll(FFd, dir.data(), size_t(dirSize), dirOffset))
        return;
    std::vector<std::pair<std::u16string, TZipEntryInfo>> found;
    uint64_t pos = 0;
    std::vector<uint8_t> local;
    // total is only an upper bound; the checks against dirSize end the walk even if the count is
    // too high.
    for (uint64_t i = 0; i < total; ++i) {
        // Every offset and length is checked against what was read; the
        // first record that does not fit ends the walk.
        if (pos + 46 > dirSize)
            break;
        const uint8_t* rec = dir.data() + pos;
        const uint16_t flags = GetLE16(rec + 8);
        const uint16_t method = GetLE16(rec + 10);
        // Bit 0 marks an encrypted entry. That, or a method other than stored and deflated, ends
        // the walk instead of being skipped, so entries after it are not listed.
        if (GetLE32(rec) != CentralSignature || (flags & 1) || (method != 0 && method != 8))
            break;
        const uint16_t extraLen = GetLE16(rec + 30);
        const uint64_t recLen = 46ull + GetLE16(rec + 28) + extraLen + GetLE16(rec + 32);
        if (pos + recLen > dirSize)
            break;
        uint64_t compressed = GetLE32(rec + 20);
        uint64_t size = GetLE32(rec + 24);
        uint64_t localOffset = GetLE32(rec + 42);
        ReadZip64Extra(rec + 46 + GetLE16(rec + 28), extraLen, size, compressed, localOffset);
        uint8_t lh[30];
        if (size > 0xFFFFFFFFull || compressed > 0xFFFFFFFFull || localOffset + 30 > FFileSize ||
            !PreadAll(FFd, lh, 30, localOffset) || GetLE32(lh) != LocalSignature)
            break;
        // A streamed entry (flag bit 3) has zero sizes in its local header and a
        // data descriptor after its data: the central record's sizes hold.
        const uint16_t nameLen = GetLE16(lh + 26);
        // The local header's own name and extra lengths are used to find the data, as its extra
        // field may differ in length from the central record's.
        const uint64_t data = localOffset + 30 + nameLen + GetLE16(lh + 28);
        if (data > FFileSize || compressed > FFileSize - data)
            break;
        local.resize(nameLen);
        if (nameLen && !PreadAll(FFd, local.data(), nameLen, localOffset + 30))
            break;
        // pos moves on before the test that may skip this entry, so that the next round starts at
        // the next record.
        pos += recLen;
        std::u16string name = (flags & 0x0800) ? DecodeUtf8Name(local.data(), nameLen)
                                               : DecodeOemName(local.data(), nameLen);
        // Folders, empty entries and names that would leave the prefix folder.
        if (size == 0 || !NameStaysInside(name))
            continue;
        TZipEntryInfo info;
        info.data = data;
        info.compressedSize = uint32_t(compressed);
        info.size = uint32_t(size);
        info.deflated = method == 8 ? 1 : 0;
        info.crc = GetLE32(rec + 16);
        // The prefix becomes part of the listed name, so lookups must include it; ExtractZipEntry
        // cuts it off again by its length.
        found.emplace_back(FPrefix + name, info);
    }
    FInfos.reserve(found.size());
    for (auto& [listed, info] : found) {
        FInfos.push_back(info);
        // Members of a braced list are evaluated from left to right, so the folded key is made
        // before listed is moved from.
        FItems.push_back({ZipFoldCase(listed), std::move(listed), nullptr});
    }
    // The pointers are taken only now, because adding to FInfos could move its elements. FInfos
    // stays in archive order while FItems is sorted next.
    for (size_t i = 0; i < FItems.size(); ++i) FItems[i].info = &FInfos[i];
    // Names that differ only in case get equal keys. The stable sort keeps them in directory
    // order, so IndexOf returns the first one in the archive.
    std::stable_sort(FItems.begin(), FItems.end(), [](const TItem& a, const TItem& b) { return a.folded < b.folded; });
}

// Binary search over the folded keys, which works only because List leaves FItems sorted by them.
// The name needs the prefix and forward slashes, as listed; -1 means not found, and other results
// serve for Objects and Strings.
int TUnpackedZip::IndexOf(std::u16string_view listedName) const
{
    const std::u16string key = ZipFoldCase(listedName);
    auto it = std::lower_bound(FItems.begin(), FItems.end(), key,
                               [](const TItem& a, const std::u16string& k) { return a.folded < k; });
    if (it == FItems.end() || it->folded != key)
        return -1;
    return int(it - FItems.begin());
}

namespace {

// Opens (creating when missing) each folder of a relative path below base
// without following symbolic links; returns the last folder's handle.
int OpenFoldersNoFollow(int baseFd, const std::string& relFolder)
{
    // Works on a duplicate so that the loop can close each handle it leaves while the caller's
    // baseFd stays open. For an empty path the duplicate itself is returned.
    int fd = ::dup(baseFd);
    size_t start = 0;
    while (fd >= 0 && start < relFolder.size()) {
        size_t end = relFolder.find('/', start);
        if (end == std::string::npos)
            end = relFolder.size();
        const std::string part = relFolder.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        // EEXIST is accepted whatever the existing item is; the openat below decides whether it is
        // a real folder.
        if (::mkdirat(fd, part.c_str(), 0777) != 0 && errno != EEXIST) {
            ::close(fd);
            return -1;
        }
        // O_NOFOLLOW and O_DIRECTORY make this fail on a link or a plain file. Since each part is
        // opened relative to the handle before it, an entry cannot be led out of the base folder
        // by a link.
        int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

// Zero bytes after an entry's data, so that the XML parser can read it in place.
constexpr size_t EntryPadding = 4;

// The entry's bytes, inflated and checked; false for damaged data.
bool ReadEntry(int fd, const TZipEntryInfo& info, std::unique_ptr<uint8_t[]>& out)
{
    // The size is tested before memory is taken for it. When false is returned later on, out may
    // already hold unchecked bytes, so callers may use it only after true.
    if (info.size > ZipMaxExtractSize)
        return false;
    if (!info.deflated) {
        if (info.compressedSize != info.size)
            return false;
        out.reset(new uint8_t[size_t(info.size) + EntryPadding]);
        if (!PreadAll(fd, out.get(), info.size, info.data))
            return false;
    } else {
        // Deflate cannot expand data more than 1032 times: a larger declared
        // size is a lie and is not allocated.
        if (uint64_t(info.size) > uint64_t(info.compressedSize) * 1032 + 1032)
            return false;
        std::unique_ptr<uint8_t[]> packed(new uint8_t[size_t(info.compressedSize) + 1]);
        if (info.compressedSize && !PreadAll(fd, packed.get(), info.compressedSize, info.data))
            return false;
        out.reset(new uint8_t[size_t(info.size) + EntryPadding]);
        zrv::platform::TInflateStream zs(packed.get(), info.compressedSize, true);
        if (zs.Read(out.get(), info.size, true) != info.size)
            return false;
        // The stream must end with the declared size, not go on past it.
        uint8_t probe;
        // After the last byte the stream may still have its end mark to process. Asking for one
        // more byte must give none and bring the stream to its end.
        if (!zs.Ended() && (zs.Read(&probe, 1, true) != 0 || !zs.Ended()))
            return false;
    }
    // The padding is not part of info.size, so the CRC below and the size given to callers leave
    // it out.
    std::memset(out.get() + info.size, 0, EntryPadding);
    return UpdateCrc32(0, out.get(), info.size) == info.crc;
}

// Passes the entry's bytes, inflated, to take in pieces of at most 64 KiB;
// false for damaged data (inflate, size or CRC).
template <class Take>
bool ReadEntryPieces(int fd, const TZipEntryInfo& info, Take&& take)
{
    // take gets each piece before the CRC of the whole is known, so a caller must throw away what
    // it gathered when false comes back.
    constexpr size_t kPiece = 1 << 16;
    if (info.size > ZipMaxExtractSize)
        return false;
    std::unique_ptr<uint8_t[]> piece(new uint8_t[kPiece]);
    uint32_t crc = 0;
    uint64_t done = 0;
    if (!info.deflated) {
        if (info.compressedSize != info.size)
            return false;
        while (done < info.size) {
            const size_t n = size_t(std::min<uint64_t>(kPiece, info.size - done));
            if (!PreadAll(fd, piece.get(), n, info.data + done))
                return false;
            crc = UpdateCrc32(crc, piece.get(), n);
            take(piece.get(), n);
            done += n;
        }
        return crc == info.crc;
    }
    if (uint64_t(info.size) > uint64_t(info.compressedSize) * 1032 + 1032)
        return false;
    // The packed data is held in memory whole; only the inflated side is handled in pieces.
    std::unique_ptr<uint8_t[]> packed(new uint8_t[size_t(info.compressedSize) + 1]);
    if (info.compressedSize && !PreadAll(fd, packed.get(), info.compressedSize, info.data))
        return false;
    zrv::platform::TInflateStream zs(packed.get(), info.compressedSize, true);
    while (done < info.size) {
        // An entry of 150000 bytes comes out as 65536, 65536 and 18928.
        const size_t want = size_t(std::min<uint64_t>(kPiece, info.size - done));
        const size_t n = zs.Read(piece.get(), want);
        if (n != want)
            return false;
        crc = UpdateCrc32(crc, piece.get(), n);
        take(piece.get(), n);
        done += n;
    }
    uint8_t probe;
    if (!zs.Ended() && (zs.Read(&probe, 1, true) != 0 || !zs.Ended()))
        return false;
    return crc == info.crc;
}

} // namespace

// Gets the first headSize and last tailSize bytes of an entry in one pass, without holding all of
// it inflated. For a short entry the two overlap and may both hold the whole text. size is that of
// the whole entry, and on failure both strings are empty.
bool ReadZipEntryEnds(TUnpackedZip* reader, std::u16string_view listedName, uint32_t headSize, uint32_t tailSize,
                      std::string& head, std::string& tail, uint32_t& size)
{
    size = 0;
    head.clear();
    tail.clear();
    if (!reader)
        return false;
    const int index = reader->IndexOf(listedName);
    if (index < 0)
        return false;
    const TZipEntryInfo& info = *reader->Objects(index);
    head.reserve(std::min(headSize, info.size) + EntryPadding);
    const bool ok = ReadEntryPieces(reader->Handle(), info, [&](const uint8_t* p, size_t n) {
        const char* c = reinterpret_cast<const char*>(p);
        // Takes only what head still lacks: with headSize 100 and 60 bytes present, 40 more are
        // copied, and later pieces add nothing.
        const size_t toHead = std::min(n, size_t(headSize) - std::min(head.size(), size_t(headSize)));
        head.append(c, toHead);
        // The whole piece is added first, as it may be the last. With tailSize 1000 and pieces of
        // 65536, the first stays below the limit of 67536, and the second makes 131072 and is cut
        // to 1000, so not every piece costs a move.
        tail.append(c, n);
        // Only the last tailSize bytes are kept; the front goes now and then.
        if (tail.size() >= 2 * size_t(tailSize) + n)
            tail.erase(0, tail.size() - tailSize);
    });
    if (!ok) {
        head.clear();
        tail.clear();
        return false;
    }
    if (tail.size() > tailSize)
        tail.erase(0, tail.size() - tailSize);
    // Both strings end with zero bytes beyond the requested text, so their length is EntryPadding
    // more than the data they carry.
    head.append(EntryPadding, '\0');
    tail.append(EntryPadding, '\0');
    size = info.size;
    return true;
}

// Writes an entry to target or, if that is empty, to its listed path. The bytes are read and
// checked completely before a file is touched, so a damaged entry leaves an existing file alone.
bool ExtractZipEntry(TUnpackedZip* reader, std::u16string_view listedName, std::u16string_view target)
{
    if (!reader)
        return false;
    const int index = reader->IndexOf(listedName);
    if (index < 0)
        return false;
    TZipEntryInfo* info = reader->Objects(index);
    // A second extraction to the listed path returns at once without looking at the disk. An
    // explicit target is written each time and does not set the mark.
    if (info->extracted && target.empty())
        return true;
    std::unique_ptr<uint8_t[]> bytes;
    if (!ReadEntry(reader->Handle(), *info, bytes))
        return false;
    const size_t size = info->size;
    bool ok;
    if (!target.empty()) {
        std::filesystem::path path(Utf16ToUtf8(target));
        std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
        ForceFolders(Utf8ToUtf16(folder));
        int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ok = dirFd >= 0 && WriteFileInFolder(dirFd, path.filename().string(), bytes.get(), size);
        if (dirFd >= 0)
            ::close(dirFd);
    } else {
        // The listed path: the prefix folder may be reached through links of
        // the user's; below it no link is followed.
        const std::string prefix = Utf16ToUtf8(reader->Prefix());
        const std::string listed = Utf16ToUtf8(reader->Strings(index));
        // With the prefix "/tmp/d/", the listed name "/tmp/d/a/b.xml" leaves "a/b.xml": folder "a"
        // is opened below the prefix and "b.xml" is written there.
        const std::string rel = listed.substr(prefix.size());
        const size_t slash = rel.rfind('/');
        std::string baseFolder = prefix.empty() ? "." : prefix;
        ForceFolders(Utf8ToUtf16(baseFolder));
        int baseFd = ::open(baseFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int dirFd = baseFd >= 0 ? OpenFoldersNoFollow(baseFd, slash == std::string::npos ? "" : rel.substr(0, slash))
                                : -1;
        ok = dirFd >= 0 &&
             WriteFileInFolder(dirFd, slash == std::string::npos ? rel : rel.substr(slash + 1), bytes.get(), size);
        if (dirFd >= 0)
            ::close(dirFd);
        if (baseFd >= 0)
            ::close(baseFd);
        // Marked only after the file is in place, so a failed extraction is tried again on the
        // next call.
        if (ok)
            info->extracted = 1;
    }
    return ok;
}

// Reads an entry into memory without marking it as extracted. The buffer has EntryPadding zero
// bytes after the data, which size does not count; on failure size is 0 and bytes must not be
// used.
bool ReadZipEntry(TUnpackedZip* reader, std::u16string_view listedName, std::unique_ptr<uint8_t[]>& bytes,
                  uint32_t& size)
{
    size = 0;
    if (!reader)
        return false;
    const int index = reader->IndexOf(listedName);
    if (index < 0)
        return false;
    const TZipEntryInfo* info = reader->Objects(index);
    if (!ReadEntry(reader->Handle(), *info, bytes))
        return false;
    size = info->size;
    return true;
}
