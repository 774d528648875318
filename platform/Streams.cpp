/*
 * Provides streams over memory and files, along with whole-file reads and writes. TStream builds
 * its helpers on the Read, Write and Seek of the derived class. A new file is written under a
 * temporary name beside its target and renamed over it only once it is flushed and closed, so a
 * failure before that leaves the old file in place. TFileStream does this in Commit, called
 * directly or by its destructor, and WriteFileReplacing does it in one call.
 */
#include "platform/Streams.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileIO.h"
#include "platform/Unicode.h"

namespace {

// The error number is a parameter because some callers report one that no system call set, such as
// EISDIR or EIO.
std::string SysMessage(const char* what, const std::string& path, int err)
{
    return std::string(what) + " \"" + path + "\": " + std::strerror(err);
}

// Creates a new file beside path, exclusively; the name goes to tempPath.
int CreateBeside(const std::string& path, std::string& tempPath, unsigned mode = 0666)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The process id keeps processes apart and the counter keeps files within one apart:
        // process 42 starts with "a.txt.~42-1". Staying in the same folder normally keeps both
        // names on one file system, which rename needs.
        tempPath = path + ".~" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        // Only a taken name is worth another try; other errors go back to the caller in errno.
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// A replacing file keeps the permission bits of the file it replaces.
void CopyModeFrom(const std::string& path, int fd)
{
    // Without a regular file at path, the mode given at creation stands.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
}

// Returns 0 or an error number. The descriptor is closed in every case, but after a failure the
// temporary file is still there for the caller to remove.
int FinishReplace(int fd, const std::string& tempPath, const std::string& path)
{
    // The data must reach the disk before the rename, or a crash could leave the new name with
    // incomplete contents. EINVAL means that the file does not support syncing, which is not a
    // failure to write.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        int err = errno;
        ::close(fd);
        return err;
    }
    if (::close(fd) != 0)
        return errno;
    if (::rename(tempPath.c_str(), path.c_str()) != 0)
        return errno;
    return 0;
}

}

// ---- TStream ----

int64_t TStream::Position()
{
    return Seek(0, soCurrent);
}

void TStream::SetPosition(int64_t pos)
{
    Seek(pos, soBeginning);
}

int64_t TStream::Size()
{
    // Measures by seeking to the end, then puts the position back.
    int64_t pos = Seek(0, soCurrent);
    int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

// Read may deliver less than asked, so this loops until count is met. Running out of data throws,
// with the bytes read so far already in the buffer.
void TStream::ReadBuffer(void* buffer, int32_t count)
{
    auto p = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        int32_t n = Read(p, count);
        if (n <= 0)
            throw EReadError("Stream read error");
        p += n;
        count -= n;
    }
}

void TStream::WriteBuffer(const void* buffer, int32_t count)
{
    auto p = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        int32_t n = Write(p, count);
        if (n <= 0)
            throw EWriteError("Stream write error");
        p += n;
        count -= n;
    }
}

// A count of 0 copies the whole source from its start; any other count begins at the source's
// current position. 150000 bytes go in chunks of 65536, 65536 and 18928. A source that ends early
// makes ReadBuffer throw.
int64_t TStream::CopyFrom(TStream* source, int64_t count)
{
    if (count == 0) {
        source->SetPosition(0);
        count = source->Size();
    }
    int64_t done = 0;
    uint8_t buf[65536];
    while (done < count) {
        int32_t chunk = int32_t(std::min<int64_t>(count - done, sizeof buf));
        source->ReadBuffer(buf, chunk);
        WriteBuffer(buf, chunk);
        done += chunk;
    }
    return done;
}

// ---- TMemoryStream ----

TMemoryStream::~TMemoryStream()
{
    std::free(FMemory);
}

void TMemoryStream::SetCapacity(int64_t capacity)
{
    if (capacity == FCapacity)
        return;
    // Freed here because realloc with size 0 does not behave the same everywhere.
    if (capacity == 0) {
        std::free(FMemory);
        FMemory = nullptr;
        FCapacity = 0;
        return;
    }
    // On failure realloc keeps the old block, so FMemory must not be overwritten before the check.
    void* p = std::realloc(FMemory, size_t(capacity));
    if (!p)
        throw std::bad_alloc();
    FMemory = static_cast<uint8_t*>(p);
    FCapacity = capacity;
}

void TMemoryStream::SetSize(int64_t size)
{
    if (size < 0)
        throw EStreamError("Invalid stream size");
    // Grows by at least half, then rounds up to a multiple of 8192, so that many small writes need
    // few reallocations. From capacity 8192, size 10000 asks for 12288 and gets 16384. Shrinking
    // keeps the block.
    if (size > FCapacity) {
        int64_t cap = std::max<int64_t>(size, FCapacity + FCapacity / 2);
        cap = (cap + 8191) & ~int64_t(8191);
        SetCapacity(cap);
    }
    FSize = size;
    if (FPosition > FSize)
        FPosition = FSize;
}

void TMemoryStream::Clear()
{
    SetCapacity(0);
    FSize = 0;
    FPosition = 0;
}

int32_t TMemoryStream::Read(void* buffer, int32_t count)
{
    // Seek may have put the position past the end, where there is nothing to read.
    if (count <= 0 || FPosition >= FSize)
        return 0;
    int32_t n = int32_t(std::min<int64_t>(count, FSize - FPosition));
    std::memcpy(buffer, FMemory + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    int64_t end = FPosition + count;
    if (end > FSize) {
        // SetSize changes FSize, so the old end is kept to find the gap. With size 10 and position
        // 15, writing 5 bytes clears bytes 10 to 14 and makes the size 20.
        int64_t old = FSize;
        SetSize(end);
        // A write past the end leaves zeros in the gap, not stale heap bytes.
        if (FPosition > old)
            std::memset(FMemory + old, 0, size_t(FPosition - old));
    }
    std::memcpy(FMemory + FPosition, buffer, size_t(count));
    FPosition = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPosition : FSize;
    int64_t pos = base + offset;
    if (pos < 0)
        throw EStreamError("Invalid stream position");
    // Seeking past the end is allowed; a later write fills the gap.
    FPosition = pos;
    return FPosition;
}

// Replaces the contents with the whole source, whatever its position. The chunks stay within the
// 32-bit count that ReadBuffer takes.
void TMemoryStream::LoadFromStream(TStream* stream)
{
    stream->SetPosition(0);
    int64_t size = stream->Size();
    SetSize(size);
    FPosition = 0;
    int64_t done = 0;
    while (done < size) {
        int32_t chunk = int32_t(std::min<int64_t>(size - done, 1 << 30));
        stream->ReadBuffer(FMemory + done, chunk);
        done += chunk;
    }
}

// Writes everything from the first byte and leaves FPosition alone.
void TMemoryStream::SaveToStream(TStream* stream)
{
    int64_t done = 0;
    while (done < FSize) {
        int32_t chunk = int32_t(std::min<int64_t>(FSize - done, 1 << 30));
        stream->WriteBuffer(FMemory + done, chunk);
        done += chunk;
    }
}

namespace {
// The allocation callback for ReadWholeFile: it sizes the stream and hands out its memory to be
// filled.
void* GrowMemoryStream(void* context, int64_t size)
{
    auto ms = static_cast<TMemoryStream*>(context);
    ms->SetSize(size);
    return ms->Memory();
}
}

void TMemoryStream::LoadFromFile(std::u16string_view fileName)
{
    // Loading into a second stream leaves this one unchanged if reading throws. After the swap,
    // tmp frees the old block.
    TMemoryStream tmp;
    zrv::platform::ReadWholeFile(fileName, INT64_MAX, GrowMemoryStream, &tmp);
    std::swap(FMemory, tmp.FMemory);
    std::swap(FSize, tmp.FSize);
    std::swap(FCapacity, tmp.FCapacity);
    FPosition = 0;
}

void TMemoryStream::SaveToFile(std::u16string_view fileName)
{
    zrv::platform::WriteFileReplacing(fileName, FMemory, size_t(FSize));
}

// ---- TFileStream ----

TFileStream::TFileStream(std::u16string_view fileName, uint16_t mode)
    : FPath(zrv::platform::Utf16ToUtf8(fileName)), FUncaught(std::uncaught_exceptions())
{
    // When creating, FPath stays untouched until Commit and the data go to FTempPath. FUncaught
    // holds the number of exceptions in flight now, so the destructor can tell a later one from
    // those already under way.
    if (mode == fmCreate || (mode & 0xFF00) == fmCreate) {
        FFd = CreateBeside(FPath, FTempPath);
        if (FFd < 0)
            throw EFCreateError(SysMessage("Cannot create file", FPath, errno));
        CopyModeFrom(FPath, FFd);
        return;
    }
    int access = mode & 3;
    int flags = (access == fmOpenWrite ? O_WRONLY : access == fmOpenReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    FFd = ::open(FPath.c_str(), flags);
    if (FFd < 0)
        throw EFOpenError(SysMessage("Cannot open file", FPath, errno));
    struct stat st;
    // Opening a folder for reading succeeds on POSIX systems, so it has to be caught here.
    if (::fstat(FFd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(FFd);
        FFd = -1;
        throw EFOpenError(SysMessage("Cannot open file", FPath, EISDIR));
    }
    // Others' writes are held off with an advisory lock, as far as they ask.
    if ((mode & 0xF0) == fmShareDenyWrite || (mode & 0xF0) == fmShareExclusive)
        ::flock(FFd, ((mode & 0xF0) == fmShareExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
}

TFileStream::~TFileStream()
{
    if (FFd < 0)
        return;
    // No temporary name means an existing file was opened, so there is nothing to put in place.
    if (FTempPath.empty()) {
        ::close(FFd);
        return;
    }
    // Unwinding or a failed write means the new file is incomplete: the old
    // one stays.
    if (FFailed || std::uncaught_exceptions() > FUncaught) {
        ::close(FFd);
        ::unlink(FTempPath.c_str());
        return;
    }
    // An exception must not leave a destructor, so a failed replacement goes unreported here. Code
    // that needs to know calls Commit itself.
    try {
        Commit();
    } catch (...) {
    }
}

void TFileStream::Commit()
{
    if (FTempPath.empty() || FFd < 0)
        return;
    int fd = FFd;
    // Cleared before anything can throw, so a second Commit and the destructor do nothing more.
    // The stream cannot be read or written afterwards.
    FFd = -1;
    if (FFailed) {
        ::close(fd);
        ::unlink(FTempPath.c_str());
        throw EWriteError(SysMessage("Cannot write file", FPath, EIO));
    }
    int err = FinishReplace(fd, FTempPath, FPath);
    if (err != 0) {
        ::unlink(FTempPath.c_str());
        throw EWriteError(SysMessage("Cannot write file", FPath, err));
    }
}

int32_t TFileStream::Read(void* buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    // Tries again when a signal interrupts the read. Fewer bytes than asked may come back, and 0
    // means the end of the file.
    for (;;) {
        ssize_t n = ::read(FFd, buffer, size_t(count));
        if (n >= 0)
            return int32_t(n);
        if (errno != EINTR)
            throw EReadError(SysMessage("Cannot read file", FPath, errno));
    }
}

int32_t TFileStream::Write(const void* buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    int err = WriteAll(FFd, buffer, size_t(count));
    if (err != 0) {
        // Remembered so that neither Commit nor the destructor puts an incomplete file over the
        // old one, even if the caller catches the exception.
        FFailed = true;
        throw EWriteError(SysMessage("Cannot write file", FPath, err));
    }
    return count;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(FFd, off_t(offset), whence);
    if (r < 0)
        throw EStreamError(SysMessage("Cannot seek in file", FPath, errno));
    return int64_t(r);
}

void TFileStream::SetSize(int64_t size)
{
    if (::ftruncate(FFd, off_t(size)) != 0) {
        FFailed = !FTempPath.empty();
        throw EWriteError(SysMessage("Cannot write file", FPath, errno));
    }
}

namespace zrv::platform {

// Calls alloc once, with the file's size, and fills the memory it returns, which must hold that
// many bytes. The limit is checked first, so a file that is too large costs no allocation.
void ReadWholeFile(std::u16string_view fileName, int64_t maxSize,
                   void* (*alloc)(void* context, int64_t size), void* context)
{
    std::string path = Utf16ToUtf8(fileName);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EFOpenError(SysMessage("Cannot open file", path, errno));
    // Closes the descriptor on every way out, including an exception from alloc.
    struct CloseFd {
        int fd;
        ~CloseFd() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0)
        throw EFOpenError(SysMessage("Cannot open file", path, errno));
    if (S_ISDIR(st.st_mode))
        throw EFOpenError(SysMessage("Cannot open file", path, EISDIR));
    ::flock(fd, LOCK_SH | LOCK_NB);
    int64_t size = int64_t(st.st_size);
    if (size > maxSize)
        throw EReadError(SysMessage("Cannot read file", path, EFBIG));
    auto p = static_cast<uint8_t*>(alloc(context, size));
    int64_t done = 0;
    // Reads just the size found at the start; bytes appended later are not picked up.
    while (done < size) {
        ssize_t n = ::read(fd, p + done, size_t(std::min<int64_t>(size - done, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EReadError(SysMessage("Cannot read file", path, errno));
        }
        if (n == 0) // the file shrank under us
            throw EReadError(SysMessage("Cannot read file", path, EIO));
        done += n;
    }
}

bool FileReadable(std::u16string_view fileName)
{
    std::string path = Utf16ToUtf8(fileName);
    struct stat st;
    // Folders are ruled out separately because access can grant read permission on them as well.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

void WriteFileReplacing(std::u16string_view fileName, const void* data, size_t size, unsigned newFileMode)
{
    std::string path = Utf16ToUtf8(fileName);
    std::string temp;
    int fd = CreateBeside(path, temp, newFileMode);
    if (fd < 0)
        throw EFCreateError(SysMessage("Cannot create file", path, errno));
    CopyModeFrom(path, fd);
    int err = WriteAll(fd, data, size);
    if (err != 0) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw EWriteError(SysMessage("Cannot write file", path, err));
    }
    // FinishReplace closes the descriptor itself, so only the temporary file is left to remove
    // after a failure.
    err = FinishReplace(fd, temp, path);
    if (err != 0) {
        ::unlink(temp.c_str());
        throw EWriteError(SysMessage("Cannot write file", path, err));
    }
}

}
