/*
 * Keeps one private temporary folder per process and creates, checks and removes entries in it.
 * The first call that needs the folder selects it through Choose, and later work goes through the
 * open descriptor, so swapping the path afterwards does not redirect it. Note records the device
 * and inode of each new entry, which lets IsOwnTempEntry and CleanOwnTempEntries notice a name
 * that was reused. The public functions that use the shared TempState take its lock, and the
 * helpers given that state expect it to be held. RemoveMatchingEntries works on a folder of the
 * caller's choice and uses neither.
 */
#include "platform/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <map>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/FileIO.h"

namespace zrv::platform {

namespace {

// Deeper trees are not removed; each level holds a descriptor open.
constexpr int kMaxRemoveDepth = 64;

struct TempState {
    std::mutex lock;
    std::string path; // ends with '/', empty until chosen
    int fd = -1;      // the folder itself, opened without following links
    // Numbers the unique names; files and subfolders draw from the same sequence.
    uint64_t counter = 0;
    // Entries made here, with their identity when made: a name that now
    // names something else is not ours any more.
    std::map<std::string, std::pair<dev_t, ino_t>, std::less<>> own;
};

TempState& TempS()
{
    static TempState s;
    return s;
}

// Accepts a single path component, so that a name cannot lead out of the folder: "a/b" and ".."
// are refused. An embedded null would cut the name short at c_str(), and the entry made would
// differ from the one recorded.
bool IsPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Opens path as a folder of ours with no access for others, or returns -1.
// A folder of ours with a wider mode is narrowed through its descriptor, so a
// link swapped in between cannot redirect the change.
int OpenOwnFolder(const std::string& path, bool fixMode)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    // fstat looks at the folder actually opened, not at whatever the path names by now.
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    // 077 covers the group and other bits: 0755 leaves 055, so the folder is narrowed or, without
    // fixMode, refused; 0700 passes.
    if ((st.st_mode & 077) != 0) {
        if (!fixMode || ::fchmod(fd, 0700) != 0) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

// perUser is set only when XDG_RUNTIME_DIR is a folder of ours closed to others. TMPDIR and /tmp
// may be shared, so Choose then adds the user id to the name. Relative paths in either variable
// are ignored.
std::string BaseFolder(bool& perUser)
{
    perUser = false;
    const char* rt = std::getenv("XDG_RUNTIME_DIR");
    if (rt && rt[0] == '/') {
        int fd = OpenOwnFolder(rt, false);
        if (fd >= 0) {
            ::close(fd);
            perUser = true;
            return rt;
        }
    }
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && tmp[0] == '/') {
        struct stat st {};
        if (::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode))
            return tmp;
    }
    return "/tmp";
}

// Does nothing once a folder is open. The result is, for example, /run/user/1000/zrv or
// /tmp/zrv-1000. The state is written only at the end, so after an exception the next call starts
// afresh.
void Choose(TempState& s)
{
    if (s.fd >= 0)
        return;
    bool perUser = false;
    std::string base = BaseFolder(perUser);
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string path = base + (perUser ? "/zrv" : "/zrv-" + std::to_string(::geteuid()));
    // EEXIST is no failure: the folder may remain from an earlier run, and OpenOwnFolder decides
    // whether it can be used.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::system_error(errno, std::generic_category(), "cannot create " + path);
    int fd = OpenOwnFolder(path, true);
    if (fd < 0) {
        // The usual name is taken by a link or by someone else: use a fresh
        // folder of a name nobody can have prepared.
        std::string tmpl = path + ".XXXXXX";
        // mkdtemp replaces the X's in place and creates the folder with mode 0700, so the check
        // that follows has no mode to fix.
        if (!::mkdtemp(tmpl.data()))
            throw std::system_error(errno, std::generic_category(), "cannot create a folder in " + base);
        path = tmpl;
        fd = OpenOwnFolder(path, false);
        // A refusal over owner or mode need not set errno, hence the fallback to EACCES.
        if (fd < 0)
            throw std::system_error(errno ? errno : EACCES, std::generic_category(), "unsafe folder " + path);
    }
    s.fd = fd;
    s.path = path + "/";
}

// If the entry cannot be examined it goes unrecorded, and CleanOwnTempEntries will not remove it.
void Note(TempState& s, const std::string& name)
{
    struct stat st {};
    if (::fstatat(s.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        s.own[name] = {st.st_dev, st.st_ino};
}

// A file deleted and made again by someone else under the same name fails this test when its inode
// differs.
bool StillOurs(const TempState& s, const std::string& name, std::pair<dev_t, ino_t> id)
{
    struct stat st {};
    return ::fstatat(s.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == id.first &&
           st.st_ino == id.second;
}

// True means the name is gone, even if it was missing from the start. Symbolic links are unlinked,
// never followed. The first call has depth 0, so folders at depths 0 to 63 are entered and one at
// 64 makes the removal fail.
bool RemoveAt(int parent, const std::string& name, int depth)
{
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT;
    if (depth >= kMaxRemoveDepth)
        return false;
    // Should the folder be replaced by a link after the check above, O_NOFOLLOW makes this open
    // fail.
    int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Results for the children are not needed: anything left behind makes the final AT_REMOVEDIR
    // fail.
    for (const std::string& child : FolderNamesAt(fd))
        RemoveAt(fd, child, depth + 1);
    ::close(fd);
    return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

} // namespace

std::string PrivateTempFolder()
{
    TempState& s = TempS();
    std::lock_guard g(s.lock);
    Choose(s);
    return s.path;
}

// Reports failure through -1 and errno, so exceptions from Choose are translated. A name already
// in use gives EEXIST. The caller owns the returned descriptor.
int CreateTempFileExclusive(std::string_view name)
{
    if (!IsPlainName(name)) {
        errno = EINVAL;
        return -1;
    }
    TempState& s = TempS();
    std::lock_guard g(s.lock);
    try {
        Choose(s);
    } catch (const std::system_error& e) {
        errno = e.code().value();
        return -1;
    }
    std::string n(name);
    int fd = ::openat(s.fd, n.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        Note(s, n);
    return fd;
}

// Unlike CreateTempFileExclusive, this throws on failure. The counter advances on each try, so
// leftovers of earlier runs are stepped over: with "img" and ".png", an existing img0.png leads to
// img1.png.
TempFile CreateUniqueTempFile(std::string_view prefix, std::string_view suffix)
{
    TempState& s = TempS();
    std::lock_guard g(s.lock);
    Choose(s);
    for (int tries = 0; tries < 100000; ++tries) {
        std::string name = std::string(prefix) + std::to_string(s.counter++) + std::string(suffix);
        if (!IsPlainName(name))
            throw std::system_error(EINVAL, std::generic_category(), "bad temporary file name");
        int fd = ::openat(s.fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            Note(s, name);
            return TempFile{s.path + name, fd};
        }
        // Only a taken name is worth another try; a full disk, say, would fail again.
        if (errno != EEXIST)
            throw std::system_error(errno, std::generic_category(), "cannot create " + s.path + name);
    }
    throw std::system_error(EEXIST, std::generic_category(), "no free temporary file name");
}

std::string CreateUniqueTempSubfolder(std::string_view prefix)
{
    TempState& s = TempS();
    std::lock_guard g(s.lock);
    Choose(s);
    for (int tries = 0; tries < 100000; ++tries) {
        std::string name = std::string(prefix) + std::to_string(s.counter++);
        if (!IsPlainName(name))
            throw std::system_error(EINVAL, std::generic_category(), "bad temporary folder name");
        if (::mkdirat(s.fd, name.c_str(), 0700) == 0) {
            Note(s, name);
            return s.path + name + "/";
        }
        if (errno != EEXIST)
            throw std::system_error(errno, std::generic_category(), "cannot create " + s.path + name);
    }
    throw std::system_error(EEXIST, std::generic_category(), "no free temporary folder name");
}

// Does not choose a folder: before one exists nothing is recorded, so the search fails and the
// unset descriptor is never used.
bool IsOwnTempEntry(std::string_view name)
{
    TempState& s = TempS();
    std::lock_guard g(s.lock);
    auto it = s.own.find(name);
    return it != s.own.end() && StillOurs(s, it->first, it->second);
}

// Removes whatever bears the name, recorded or not. The record is dropped only once the entry is
// gone, so a failed removal can be retried.
bool RemoveTempEntry(std::string_view name)
{
    if (!IsPlainName(name))
        return false;
    TempState& s = TempS();
    std::lock_guard g(s.lock);
    Choose(s);
    std::string n(name);
    bool gone = RemoveAt(s.fd, n, 0);
    if (gone)
        s.own.erase(n);
    return gone;
}

int RemoveMatchingEntries(const std::string& folder, const std::function<bool(std::string_view)>& match)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int removed = 0;
    for (const std::string& n : FolderNamesAt(fd)) {
        if (!match(n))
            continue;
        struct stat st {};
        // Links and entries of other users are skipped, even when they match.
        if (::fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::getuid() || S_ISLNK(st.st_mode))
            continue;
        // A folder counts as one, whatever it held.
        if (RemoveAt(fd, n, 0))
            ++removed;
    }
    ::close(fd);
    return removed;
}

void CleanOwnTempEntries()
{
    TempState& s = TempS();
    std::lock_guard g(s.lock);
    if (s.fd < 0)
        return;
    for (auto it = s.own.begin(); it != s.own.end();) {
        // A replaced entry is forgotten but left on disk; one that could not be removed stays
        // recorded for a later call.
        if (!StillOurs(s, it->first, it->second) || RemoveAt(s.fd, it->first, 0))
            it = s.own.erase(it);
        else
            ++it;
    }
}

// Files on disk stay. The next use chooses a folder again and counts from 0, so the unique names
// may first meet leftovers.
void ResetTempFolderForTesting()
{
    TempState& s = TempS();
    std::lock_guard g(s.lock);
    if (s.fd >= 0)
        ::close(s.fd);
    s.fd = -1;
    s.path.clear();
    s.counter = 0;
    s.own.clear();
}

}
