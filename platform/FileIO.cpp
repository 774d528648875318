#include "platform/FileIO.h"

#include <cerrno>
#include <dirent.h>
#include <unistd.h>

namespace {

// Larger single transfers fail on some systems.
constexpr size_t MaxTransfer = size_t(1) << 30;

size_t Chunk(size_t size)
{
    return size < MaxTransfer ? size : MaxTransfer;
}

} // namespace

size_t PreadUpTo(int fd, void* data, size_t size, uint64_t offset)
{
    auto* p = static_cast<uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, p + done, Chunk(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return done;
}

bool PreadAll(int fd, void* data, size_t size, uint64_t offset)
{
    return PreadUpTo(fd, data, size, offset) == size;
}

int64_t ReadUpTo(int fd, void* data, size_t size)
{
    auto* p = static_cast<uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, p + done, Chunk(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += size_t(n);
    }
    return int64_t(done);
}

bool PwriteAll(int fd, const void* data, size_t size, uint64_t offset)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, Chunk(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
        offset += uint64_t(n);
    }
    return true;
}

int WriteAll(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, Chunk(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        p += n;
        size -= size_t(n);
    }
    return 0;
}

namespace {

// Reads the listing to its end and closes it.
std::vector<std::string> TakeNames(DIR* d)
{
    std::vector<std::string> names;
    if (!d)
        return names;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(std::move(n));
    }
    ::closedir(d);
    return names;
}

}

std::vector<std::string> FolderNames(const std::string& folder) { return TakeNames(::opendir(folder.c_str())); }

std::vector<std::string> FolderNamesAt(int fd)
{
    int listFd = ::dup(fd);
    if (listFd < 0)
        return {};
    DIR* d = ::fdopendir(listFd);
    if (!d) {
        ::close(listFd);
        return {};
    }
    // The copy shares the position of fd, which an earlier listing may have moved.
    ::rewinddir(d);
    return TakeNames(d);
}
