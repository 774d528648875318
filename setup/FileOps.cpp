/*
 * Writes files by way of a temporary neighbour and walks, makes and removes folders through
 * descriptors. Working relative to an open folder keeps each step in that folder even if its path
 * changes meanwhile. WriteFileReplacing only splits its path and hands over to
 * WriteFileReplacingAt, which also serves callers that got their folder from OpenFoldersBelow.
 */
#include "setup/FileOps.h"

#include "platform/FileIO.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void RemoveContents(int dirFd)
{
    // A link or plain file fails to open as a folder and is unlinked itself. Errors are passed
    // over, so what cannot be removed stays, along with the folders above it.
    for (const std::string& n : FolderNamesAt(dirFd)) {
        int sub = openat(dirFd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
            RemoveContents(sub);
            close(sub);
            unlinkat(dirFd, n.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(dirFd, n.c_str(), 0);
        }
    }
}

} // namespace

bool WriteFileReplacingAt(int dirFd, const std::string& name, const void* data, size_t size, unsigned mode,
                          const timespec* mtime)
{
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return false;
    std::string tmp;
    int fd = -1;
    for (int n = 0; n < 1000 && fd < 0; ++n) {
        // The cut at 200 bytes leaves room for the additions within the usual 255-byte limit. A
        // leftover ".a.txt.~77-0" makes the next try end in "-1".
        tmp = "." + name.substr(0, 200) + ".~" + std::to_string(getpid()) + "-" + std::to_string(n);
        fd = openat(dirFd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    // The umask can only be read by setting it, so it is put back at once. fchmod ignores it,
    // hence the masking by hand: 0755 under 077 becomes 0700.
    mode_t mask = umask(0);
    umask(mask);
    bool ok = WriteAll(fd, data, size) == 0 && fchmod(fd, mode & ~mask) == 0;
    // Set after the writing, which would change the time again; the access time is left alone.
    if (ok && mtime) {
        timespec times[2] = {{0, UTIME_OMIT}, *mtime};
        ok = futimens(fd, times) == 0;
    }
    // The data must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    // rename replaces a link in the way, it does not write through it
    if (ok && renameat(dirFd, tmp.c_str(), dirFd, name.c_str()) == 0)
        return true;
    unlinkat(dirFd, tmp.c_str(), 0);
    return false;
}

bool WriteFileReplacing(const std::string& path, const void* data, size_t size, unsigned mode,
                        const timespec* mtime)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    bool ok = WriteFileReplacingAt(dirFd, name, data, size, mode, mtime);
    close(dirFd);
    return ok;
}

int OpenFoldersBelow(int baseFd, const std::vector<std::string>& parts, const std::function<void(size_t)>& made)
{
    // Works on a duplicate, so the caller still owns baseFd and must close the result separately,
    // even when parts is empty.
    int fd = dup(baseFd);
    for (size_t i = 0; i < parts.size() && fd >= 0; ++i) {
        const std::string& p = parts[i];
        if (p.empty() || p == "." || p == ".." || p.find('/') != std::string::npos) {
            close(fd);
            return -1;
        }
        int next = openat(fd, p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            if (mkdirat(fd, p.c_str(), 0755) == 0) {
                if (made)
                    made(i);
            } else if (errno != EEXIST) {
                // EEXIST means someone else made the folder in between; it is opened under the
                // same no-link rule, and made is not told.
                close(fd);
                return -1;
            }
            next = openat(fd, p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        close(fd);
        fd = next;
    }
    return fd;
}

void RemoveTreeNoFollow(const std::string& folder)
{
    // Without the trimming, "/tmp/x/" would yield an empty name.
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    if (f.empty() || f == "/")
        return;
    size_t slash = f.rfind('/');
    std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : f.substr(0, slash));
    std::string name = slash == std::string::npos ? f : f.substr(slash + 1);
    int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return;
    int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        RemoveContents(fd);
        close(fd);
        unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
    }
    close(parentFd);
}
