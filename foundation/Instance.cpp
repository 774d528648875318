#include "foundation/Instance.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "foundation/CommandLine.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "platform/App.h"
#include "platform/vcl/Forms.h"
#include "platform/FdWatch.h"
#include "platform/Unicode.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

// A request: the code, a 32-bit little-endian length and that many bytes
// of UTF-8 file name; the answer: a 32-bit little-endian result.
constexpr size_t kHeaderBytes = 5;
constexpr uint32_t kMaxNameBytes = 32768;
constexpr size_t kMaxClients = 16;
// Longest path a hand-over carries (characters).
constexpr size_t kMaxHandedOverPath = 1024;
// A copy that does not answer within this time counts as not answering.
constexpr int kAnswerTimeoutSeconds = 10;

// The user's own folder that nobody else may enter.
bool OwnFolder(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// A handed-over name must be a whole path without control characters.
bool AcceptablePath(const std::u16string& path)
{
    if (path.empty() || path.size() > kMaxHandedOverPath || path[0] != u'/')
        return false;
    for (char16_t c : path)
        if (c < 0x20 || c == 0x7F || c == 0xFFFD)
            return false;
    return true;
}

bool FillAddress(const std::string& path, sockaddr_un& addr)
{
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return false;
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool PeerIsThisUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred && cred.uid == getuid();
}

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

uint32_t GetU32(const char* p)
{
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
           uint32_t(uint8_t(p[3])) << 24;
}

// Moves count bytes, step(done) moving some of the rest, through
// interruptions and partial transfers; false when the peer stops first.
template <class Step>
bool TransferAll(size_t count, Step step)
{
    size_t done = 0;
    while (done < count) {
        ssize_t n = step(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool SendAll(int fd, const std::string& bytes)
{
    return TransferAll(bytes.size(), [&](size_t done) {
        return send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    });
}

bool ReceiveAll(int fd, char* into, size_t count)
{
    return TransferAll(count, [&](size_t done) { return recv(fd, into + done, count - done, 0); });
}

// ---- the server ----

struct Client {
    int fd = -1;
    int watch = 0;
    std::string buffer;
};

struct Server {
    int fd = -1;
    int watch = 0;
    std::string path;
    ino_t inode = 0;
    std::map<int, Client> clients; // by descriptor
};

Server g_server;

void DropClient(int fd)
{
    auto it = g_server.clients.find(fd);
    if (it == g_server.clients.end())
        return;
    zrv::platform::UnwatchReadable(it->second.watch);
    close(fd);
    g_server.clients.erase(it);
}

void ServeClient(int fd)
{
    auto it = g_server.clients.find(fd);
    if (it == g_server.clients.end())
        return;
    Client& c = it->second;
    char chunk[4096];
    ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n <= 0) {
        DropClient(fd);
        return;
    }
    c.buffer.append(chunk, size_t(n));
    for (;;) {
        if (c.buffer.size() < kHeaderBytes)
            return;
        uint32_t length = GetU32(c.buffer.data() + 1);
        if (length > kMaxNameBytes) {
            DropClient(fd);
            return;
        }
        if (c.buffer.size() < kHeaderBytes + length)
            return;
        uint8_t code = uint8_t(c.buffer[0]);
        std::string name = c.buffer.substr(kHeaderBytes, length);
        c.buffer.erase(0, kHeaderBytes + length);
        // The name ends at its first NUL, as an atom's did.
        if (size_t nul = name.find('\0'); nul != std::string::npos)
            name.resize(nul);
        int32_t result = HandleInstanceRequest(code, Utf8ToUtf16(name));
        std::string answer;
        PutU32(answer, uint32_t(result));
        // The client may have gone meanwhile; a full buffer means it does
        // not read its answers.
        if (send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT) != ssize_t(answer.size())) {
            DropClient(fd);
            return;
        }
        // The request may have stopped the server.
        if (g_server.clients.find(fd) == g_server.clients.end())
            return;
    }
}

void AcceptClient()
{
    int fd = accept4(g_server.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return;
    if (!PeerIsThisUser(fd) || g_server.clients.size() >= kMaxClients) {
        close(fd);
        return;
    }
    Client& c = g_server.clients[fd];
    c.fd = fd;
    c.watch = zrv::platform::WatchReadable(fd, [fd] { ServeClient(fd); });
}

// Connects without waiting for a listener that is not there.
int Connect(const std::string& path)
{
    sockaddr_un addr;
    if (!FillAddress(path, addr))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || !PeerIsThisUser(fd)) {
        close(fd);
        return -1;
    }
    timeval tv{kAnswerTimeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    return fd;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace

uint8_t InstanceQueryCode(int queryIndex)
{
    static constexpr uint8_t kCodes[] = {icAlive, icAlive, icAlive, icSettingsQuery, icMinimizedQuery};
    return queryIndex >= 0 && queryIndex < 5 ? kCodes[queryIndex] : uint8_t(icAlive);
}

std::string InstanceSocketPath()
{
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r == '/' && OwnFolder(r))
        return std::string(r) + "/zrv-instance";
    std::string folder = "/tmp/zrv-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return std::string(); // someone else's: no hand-over through it
    if ((st.st_mode & 077) != 0)
        chmod(folder.c_str(), 0700);
    return folder + "/instance";
}

// ---------------------------------------------------------------------------
// Receiving.

void RestoreMainWindow()
{
    TCustomForm* main = GetMainForm();
    if (!main)
        return;
    if (main->WindowState() == wsMinimized)
        main->SetWindowState(wsNormal);
    main->Show();
    if (main->HandleAllocated())
        SetForegroundWindow(main->Handle());
}

bool MainWindowMinimized()
{
    TCustomForm* main = GetMainForm();
    return main && main->WindowState() == wsMinimized;
}

void MinimizeMainWindow()
{
    if (TCustomForm* main = GetMainForm())
        main->SetWindowState(wsMinimized);
}

bool ProgramTerminating() { return Application && Application->Terminated(); }

TInstanceReceiverHooks& InstanceReceiverHooks()
{
    static TInstanceReceiverHooks h;
    return h;
}

std::vector<THandedOverDocument>& HandedOverDocuments()
{
    static std::vector<THandedOverDocument> q;
    return q;
}

int32_t HandleInstanceRequest(uint8_t code, const std::u16string& path)
{
    const auto& h = InstanceReceiverHooks();
    if (h.Refusing())
        return 0;
    switch (code) {
    case icRestore:
        RestoreMainWindow();
        return 0;
    case icAlive:
        return 1;
    case icOpen:
    case icPrint:
        // A path no file system gives is refused rather than cut to another file's name.
        if (AcceptablePath(path))
            HandedOverDocuments().push_back({path, code});
        return 0;
    case icMinimizedQuery:
        return MainWindowMinimized() ? 1 : 0;
    case icMinimize:
        if (!MainWindowMinimized())
            MinimizeMainWindow();
        return 0;
    case icSettingsQuery:
        return HasSwitch(swDLS) ? 1 : 0;
    default:
        return 0;
    }
}

bool OpenHandedOverDocuments()
{
    auto& q = HandedOverDocuments();
    if (q.empty())
        return false;
    // One per idle pass; opening may hand over more (a message box runs
    // the loop), so this one leaves the queue first.
    const THandedOverDocument d = q.front();
    q.erase(q.begin());
    if (InstanceReceiverHooks().OpenDocument(d))
        return true;
    q.insert(q.begin(), d);
    return false;
}

bool StartInstanceServer(const std::string& path)
{
    if (g_server.fd >= 0)
        return true;
    sockaddr_un addr;
    if (!FillAddress(path, addr))
        return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // Only this user may use the socket (its folder is private already).
    mode_t oldMask = umask(0077);
    int bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (bound != 0 && errno == EADDRINUSE) {
        // Left by a copy that ended without removing it: take its place.
        int probe = Connect(path);
        struct stat st {};
        if (probe >= 0)
            close(probe);
        else if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == getuid() &&
                 unlink(path.c_str()) == 0)
            bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    umask(oldMask);
    if (bound != 0 || listen(fd, 8) != 0) {
        close(fd);
        return false;
    }
    struct stat st {};
    g_server.inode = lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    g_server.fd = fd;
    g_server.path = path;
    g_server.watch = zrv::platform::WatchReadable(fd, [] { AcceptClient(); });
    return true;
}

void StopInstanceServer()
{
    while (!g_server.clients.empty())
        DropClient(g_server.clients.begin()->first);
    if (g_server.fd < 0)
        return;
    zrv::platform::UnwatchReadable(g_server.watch);
    close(g_server.fd);
    // Only our own socket goes; another copy may have taken the name since.
    struct stat st {};
    if (lstat(g_server.path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == g_server.inode)
        unlink(g_server.path.c_str());
    g_server = Server();
}

bool InstanceServerRunning() { return g_server.fd >= 0; }

// ---------------------------------------------------------------------------
// Asking.

TInstanceLink::~TInstanceLink()
{
    if (FFd >= 0)
        close(FFd);
}

int32_t TInstanceLink::Send(uint8_t code, const std::u16string& path)
{
    if (FFd < 0)
        return -1;
    std::string name = Utf16ToUtf8(path);
    if (name.size() > kMaxNameBytes)
        return -1;
    std::string request(1, char(code));
    PutU32(request, uint32_t(name.size()));
    request += name;
    char answer[4];
    if (!SendAll(FFd, request) || !ReceiveAll(FFd, answer, 4)) {
        close(FFd);
        FFd = -1;
        return -1;
    }
    return int32_t(GetU32(answer));
}

std::unique_ptr<TInstanceLink> FindInstanceWindow(int queryIndex, const std::string& path)
{
    int fd = Connect(path);
    if (fd < 0)
        return nullptr;
    auto link = std::make_unique<TInstanceLink>(fd);
    if (link->Send(InstanceQueryCode(queryIndex)) <= 0)
        return nullptr;
    return link;
}

int CountInstanceWindows(const std::string& path)
{
    int fd = Connect(path);
    if (fd < 0)
        return 0;
    close(fd);
    return 1;
}

bool InstanceRunning() { return CountInstanceWindows() > 0; }

namespace {
class HandOverLock {
public:
    HandOverLock(const std::string& socketPath, const THandOverWaits& w)
    {
        std::string path = socketPath + ".lock";
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return;
        // Another process handing over holds it; after the wait we go on
        // as if we had it.
        for (int i = 0; flock(fd_, LOCK_EX | LOCK_NB) != 0 && i < w.LockTries; ++i)
            Sleep(w.SleepMs);
    }
    ~HandOverLock()
    {
        if (fd_ >= 0)
            close(fd_); // releases the lock
    }

private:
    int fd_ = -1;
};
}

bool HandOver(const THandOverWaits& waits)
{
    const TProgramState& state = ProgramState();
    if (!state.AnotherInstance || HasSwitch(swDLS) || HasSwitch(swSFN))
        return false;
    const TCommandLineParse& cl = CommandLineParse();
    int mode = 0;
    if (cl.PrintMode == 1)
        mode = 1;
    else if (cl.PrintMode == 2) {
        if (HasSwitch(swPT) || HasSwitch(swNPD))
            return false;
        mode = 2;
    } else if (state.DefaultOffFlags & (1u << 14))
        return false;
    const std::string path = InstanceSocketPath();
    if (path.empty())
        return false;
    HandOverLock lock(path, waits);
    // The first copy's main window may not be up yet.
    bool alive = false;
    for (int i = 0; i < waits.AliveTries && !alive; ++i) {
        if (i > 0)
            Sleep(waits.SleepMs);
        alive = FindInstanceWindow(0, path) != nullptr;
    }
    if (!alive)
        return false;
    std::unique_ptr<TInstanceLink> target = FindInstanceWindow(mode, path);
    if (!target)
        return false;
    target->Send(icRestore);
    for (const std::u16string& file : cl.FileList)
        if (mode != 0)
            target->Send(mode == 1 ? icOpen : icPrint, file);
    return true;
}
