#include "foundation/Folders.h"

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/Instance.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "foundation/Units.h"
#include "foundation/Utils.h"
#include "platform/Cursor.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "platform/TempFolder.h"
#include "platform/Unicode.h"
#include "platform/vcl/Forms.h"
#include "setup/SetupUtils.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

TProgramLocation g_location;
// The program's temporary folder, made on first use, and the number of the
// next name in it.
struct TTempFolder {
    std::u16string Path;
    int Counter = 0;
};

TTempFolder g_temp;
std::map<std::u16string, bool> g_removable;

std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

// Paths compare exactly here: two names that differ in case are two files.
bool StartsWithPath(std::u16string_view s, std::u16string_view prefix)
{
    return !prefix.empty() && s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// The longest mount point that holds path.
std::string MountPointOf(const std::string& path)
{
    std::string best = "/";
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mountpoint options ...
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        if (!(fields >> id >> parent >> device >> root >> point))
            continue;
        point = DecodeMountName(point);
        bool inside = point == "/" || path == point || path.compare(0, point.size() + 1, point + "/") == 0;
        if (inside && point.size() >= best.size())
            best = point;
    }
    return best;
}

// The path itself or its nearest existing parent.
std::string ExistingAncestor(std::string p)
{
    struct stat st;
    while (!p.empty() && stat(p.c_str(), &st) != 0) {
        size_t slash = p.find_last_of('/');
        if (slash == std::string::npos)
            return "/";
        p.resize(slash);
    }
    return p.empty() ? "/" : p;
}

}

const TProgramLocation& ProgramLocation() { return g_location; }
bool IsPortable() { return g_location.Portable; }
void SetProgramLocation(const TProgramLocation& location) { g_location = location; }

bool IsInsideProgramFiles(const std::u16string& folder)
{
    return zrv::platform::IsInsideProgramFolders(Utf16ToUtf8(RemoveTrailingBackslash(folder)));
}

void DecideProgramLocation(const std::u16string& programPath)
{
    TProgramLocation loc;
    loc.ProgramPath = LongPath(programPath);
    size_t slash = loc.ProgramPath.find_last_of(u'/');
    loc.ProgramFolder = slash == std::u16string::npos ? u"./" : loc.ProgramPath.substr(0, slash + 1);
    loc.ProgramDrive = DriveOf(loc.ProgramPath);
    loc.RemovableDrive = IsRemovableDrive(loc.ProgramPath);
    loc.Portable = loc.RemovableDrive ||
                   (FileExists(loc.ProgramFolder + u"Scrivora.ini") && !IsInsideProgramFiles(loc.ProgramFolder));
    g_location = loc;
}

// ---------------------------------------------------------------------------
// Temporary files.

std::u16string GetTempFolder()
{
    if (!g_temp.Path.empty())
        return g_temp.Path;
    std::u16string folder;
    if (IsPortable())
        folder = GetProgramFolder(pfUserData) + u"Temp";
    else {
        try {
            folder = Utf8ToUtf16(zrv::platform::PrivateTempFolder());
        } catch (const std::exception&) {
            folder.clear();
        }
    }
    if (!folder.empty())
        ForceFolders(folder);
    if (folder.empty() || !FolderExists(folder))
        folder = GetShellFolderPath(CSIDL_PERSONAL);
    g_temp.Path = AddTrailingBackslash(folder);
    return g_temp.Path;
}

void ResetTempFolder()
{
    g_temp.Path.clear();
    g_temp.Counter = 0;
}

namespace {
std::u16string NextTempName(std::u16string_view prefix, std::u16string_view extension)
{
    std::u16string folder = GetTempFolder();
    for (;;) {
        std::u16string name = folder + std::u16string(prefix) + Utf8ToUtf16(std::to_string(g_temp.Counter++)) +
                              std::u16string(extension);
        struct stat st;
        if (lstat(U8(name).c_str(), &st) != 0)
            return name;
    }
}
}

std::u16string MakeTempFileName(std::u16string_view extension) { return NextTempName(u"~Scr", extension); }
std::u16string MakeTempName(std::u16string_view extension) { return NextTempName(u"Scr", extension); }

std::u16string MakeTempFileNameOfKind(int kind)
{
    static const char16_t* const ext[] = {u".tmp", u".sad", u".rtf", u".bmp"};
    return MakeTempFileName(kind >= 0 && kind < 4 ? ext[kind] : ext[0]);
}

std::u16string CreateTempSubfolder()
{
    std::u16string folder = GetTempFolder();
    for (int i = 0;; ++i) {
        std::u16string path = folder + u"~Scr" + Utf8ToUtf16(std::to_string(i));
        if (mkdir(U8(path).c_str(), 0700) == 0)
            return path + u"/";
        if (errno != EEXIST)
            return u"";
    }
}

void CleanTempFolder()
{
    if (ProgramHooks().AnotherInstanceRunning())
        return;
    zrv::platform::RemoveMatchingEntries(U8(GetTempFolder()), [](std::string_view n) {
        // Safe copies outlive the program when it ended without closing their documents.
        const bool safeCopy = n.size() > 4 && n.substr(n.size() - 4) == ".sad";
        return (n.substr(0, 4) == "~Scr" && !safeCopy) || n == "Scrivora Word Processor Setup.exe";
    });
}

bool TempFileUsable(std::u16string_view name)
{
    std::string path = U8(GetTempFolder() + std::u16string(name));
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    close(fd);
    unlink(path.c_str());
    return true;
}

// ---------------------------------------------------------------------------
std::u16string FolderOfPath(const std::u16string& path)
{
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

std::u16string ExtensionOf(const std::u16string& path)
{
    const size_t dot = path.find_last_of(u"./\\");
    return dot == std::u16string::npos || path[dot] != u'.' ? std::u16string() : path.substr(dot);
}

// Drives.

std::u16string DriveOf(const std::u16string& path)
{
    std::string p = MountPointOf(ExistingAncestor(U8(path)));
    if (p == "/")
        p.clear();
    return Utf8ToUtf16(p);
}

// The set-up's drive rules serve the program too.
int DriveTypeOf(const std::u16string& path) { return GetDriveTypeOfPath(U8(path)); }

bool IsRemovableDrive(const std::u16string& path)
{
    std::u16string drive = DriveOf(path);
    if (auto it = g_removable.find(drive); it != g_removable.end())
        return it->second;
    bool r = IsPortableDrive(U8(path));
    g_removable[drive] = r;
    return r;
}

void SetRemovableDriveAnswer(const std::u16string& drive, bool removable) { g_removable[drive] = removable; }
void ClearRemovableDriveCache() { g_removable.clear(); }

// ---------------------------------------------------------------------------
// Stored paths.

void SetPortableDriveEncoding(bool on) { g_location.DriveRelativePaths = on; }

std::u16string EncodeStoredPath(const std::u16string& path)
{
    if (path.empty())
        return path;
    std::u16string user = GetProgramFolder(pfUserFolder);
    if (StartsWithPath(path, user))
        return u"%" + path.substr(user.size());
    const auto& loc = ProgramLocation();
    if (loc.DriveRelativePaths && loc.RemovableDrive) {
        const std::u16string& drive = loc.ProgramDrive;
        if (path.size() > drive.size() && StartsWithPath(path, drive + u"/"))
            return u"%%" + path.substr(drive.size());
    }
    return path;
}

std::u16string DecodeStoredPath(const std::u16string& stored)
{
    std::u16string text = stored;
    // Written on Windows: "\" separators.
    for (char16_t& c : text)
        if (c == u'\\')
            c = u'/';
    if (text.compare(0, 2, u"%%") == 0)
        return ProgramLocation().ProgramDrive + text.substr(2);
    if (!text.empty() && text[0] == u'%') {
        std::u16string rest = text.substr(1);
        while (!rest.empty() && rest[0] == u'/')
            rest.erase(0, 1);
        return GetProgramFolder(pfUserFolder) + rest;
    }
    return text;
}

std::u16string FixPortableDrive(const std::u16string& path)
{
    const auto& loc = ProgramLocation();
    if (!loc.Portable || path.empty() || loc.ProgramDrive.empty() || FileExists(path) || FolderExists(path))
        return path;
    // A removable drive mounts as <base>/<label>; the same path under
    // another label is the same file on the stick mounted elsewhere.
    size_t baseEnd = loc.ProgramDrive.find_last_of(u'/');
    if (baseEnd == std::u16string::npos)
        return path;
    std::u16string base = loc.ProgramDrive.substr(0, baseEnd + 1);
    if (!StartsWithPath(path, base))
        return path;
    size_t labelEnd = path.find(u'/', base.size());
    if (labelEnd == std::u16string::npos)
        return path;
    std::u16string drive = path.substr(0, labelEnd);
    if (drive == loc.ProgramDrive)
        return path;
    std::u16string moved = loc.ProgramDrive + path.substr(labelEnd);
    return FileExists(moved) || FolderExists(moved) ? moved : path;
}

// ---------------------------------------------------------------------------
// Current folders and paths.

std::u16string CurrentFolder()
{
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf))
        return u"";
    return AddTrailingBackslash(Utf8ToUtf16(buf));
}

// One folder stack serves the program and its set-up.
void PushCurrentFolder() { PushSetupFolder(); }
void PopCurrentFolder() { PopSetupFolder(); }

std::u16string LongPath(const std::u16string& path)
{
    if (path.empty())
        return path;
    std::string p = U8(path);
    if (p[0] != '/') {
        char buf[PATH_MAX];
        if (getcwd(buf, sizeof buf))
            p = std::string(buf) + "/" + p;
    }
    char resolved[PATH_MAX];
    if (realpath(p.c_str(), resolved))
        return Utf8ToUtf16(resolved);
    return path;
}

std::u16string CanonicalPath(const std::u16string& path)
{
    if (path.empty())
        return path;
    std::error_code ec;
    const std::filesystem::path p(U8(path));
    std::filesystem::path c = std::filesystem::weakly_canonical(p, ec);
    if (ec) {
        c = std::filesystem::absolute(p, ec);
        if (ec)
            return path;
        c = c.lexically_normal();
    }
    std::u16string out = Utf8ToUtf16(c.string());
    // A folder keeps no final '/' ("/tmp/" and "/tmp" are one folder).
    while (out.size() > 1 && out.back() == u'/')
        out.pop_back();
    return out;
}

bool SamePath(const std::u16string& a, const std::u16string& b)
{
    if (a.empty() || b.empty())
        return false;
    return a == b || CanonicalPath(a) == CanonicalPath(b);
}

bool SameExtension(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && LowerForCompare(a) == LowerForCompare(b);
}

std::u16string EllipsizePath(const std::u16string& path, const TTextWidth& width, int maxWidth, bool full)
{
    std::u16string text = path;
    bool fullPaths = full || (LiveOptions().General->Flags & goFullFileNames);
    if (!fullPaths && !text.empty() && text.back() != u'/') {
        size_t slash = text.find_last_of(u'/');
        if (slash != std::u16string::npos)
            text = text.substr(slash + 1);
    }
    if (width(text) <= maxWidth)
        return text;
    // The root: up to the first separator and the run of separators after it.
    std::u16string root;
    size_t first = text.find(u'/');
    size_t restStart = 0;
    if (first != std::u16string::npos) {
        size_t e = first;
        while (e < text.size() && text[e] == u'/')
            ++e;
        root = text.substr(0, e);
        restStart = e;
    }
    int avail = maxWidth - (root.empty() ? 0 : width(root));
    std::vector<std::u16string> parts = SplitAt(std::u16string_view(text).substr(restStart), u"/");
    auto joined = [&](const std::vector<std::u16string>& v) {
        std::u16string s;
        for (size_t i = 0; i < v.size(); ++i) {
            if (i)
                s += u'/';
            s += v[i];
        }
        return s;
    };
    bool removed = false;
    int removedAt = -1;
    while (parts.size() > 1 && width(joined(parts)) + (removed ? width(u".../") : 0) > avail) {
        int idx = parts.size() > 2 ? 1 : 0;
        parts.erase(parts.begin() + idx);
        removed = true;
        removedAt = idx;
    }
    if (removed)
        parts.insert(parts.begin() + removedAt, u"...");
    std::u16string& last = parts.back();
    bool cut = false;
    while (last.size() > 10 && width(joined(parts)) + (cut ? width(u"...") : 0) > avail) {
        size_t n = last.size();
        last.erase(n / 2 - 1, 1); // position n/2 counted from 1
        cut = true;
    }
    if (cut) {
        size_t n = last.size();
        last.insert(n / 2 + n % 2 - 1, u"...");
    }
    return root + joined(parts);
}

int PathMenuWidth()
{
    const int dpi = ScreenUnits.Resolution;
    const int lo = MulDiv(300, dpi, 96), hi = MulDiv(800, dpi, 96);
    return std::max(lo, std::min(hi, ProgramState().ScreenWidth / 2));
}

std::u16string EscapeAmpersands(std::u16string_view text)
{
    if (text == u"-")
        return u"- ";
    std::u16string r;
    for (char16_t c : text) {
        r += c;
        if (c == u'&')
            r += u'&';
    }
    return r;
}

std::u16string RemoveInvalidFileNameChars(std::u16string_view text)
{
    static const std::u16string_view bad = u"\"*/:<>?\\|";
    std::u16string r;
    for (char16_t c : text)
        if (bad.find(c) == std::u16string_view::npos)
            r += c;
    return r;
}

int64_t GetFileSizeByName(const std::u16string& path)
{
    struct stat st;
    if (stat(U8(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return st.st_size;
}

std::u16string FileSizeText(int64_t bytes)
{
    TFormatSettings fs = FormatSettings;
    fs.ThousandSeparator = u' ';
    if (bytes < 65535)
        return Format(u"%.0n bytes", {double(bytes)}, fs);
    if (bytes >= 16777215)
        return Format(u"%.2n MB", {double(bytes) / 1048576.0}, fs);
    if (bytes % 1048576 == 0)
        return Format(u"%.0n MB", {double(bytes / 1048576)}, fs);
    return Format(u"%.0n KB", {double(bytes) / 1024.0}, fs);
}

std::u16string FileSizeTextOf(const std::u16string& path) { return FileSizeText(GetFileSizeByName(path)); }

std::u16string FileSizeTextOfHandle(int fd)
{
    struct stat st;
    return FileSizeText(fstat(fd, &st) == 0 ? int64_t(st.st_size) : 0);
}

bool RewindFile(int fd) { return lseek(fd, 0, SEEK_SET) == 0; }

bool FilesEqual(const std::u16string& a, const std::u16string& b)
{
    std::ifstream fa(U8(a), std::ios::binary), fb(U8(b), std::ios::binary);
    if (!fa || !fb || GetFileSizeByName(a) != GetFileSizeByName(b))
        return false;
    char ba[65536], bb[65536];
    for (;;) {
        fa.read(ba, sizeof ba);
        fb.read(bb, sizeof bb);
        std::streamsize na = fa.gcount(), nb = fb.gcount();
        if (na != nb || std::memcmp(ba, bb, size_t(na)) != 0)
            return false;
        if (na == 0)
            return true;
    }
}

bool HasUtf8Bom(const std::u16string& path)
{
    std::ifstream in(U8(path), std::ios::binary);
    char b[3];
    return in.read(b, 3) && b[0] == '\xEF' && b[1] == '\xBB' && b[2] == '\xBF';
}

namespace {
TDateTime ToLocalDateTime(time_t t)
{
    t &= ~time_t(1); // the two-second resolution of DOS file times
    struct tm lt;
    localtime_r(&t, &lt);
    return EncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) +
           EncodeTime(lt.tm_hour, lt.tm_min, lt.tm_sec, 0);
}
}

TDateTime FileWriteTime(const std::u16string& path)
{
    struct stat st;
    if (stat(U8(path).c_str(), &st) != 0)
        return Now();
    return ToLocalDateTime(st.st_mtime);
}

TDateTime FileCreationTime(const std::u16string& path)
{
    struct statx sx;
    if (statx(AT_FDCWD, U8(path).c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0)
        return Now();
    // File systems without a birth time give the last change instead.
    time_t t = (sx.stx_mask & STATX_BTIME) ? time_t(sx.stx_btime.tv_sec) : time_t(sx.stx_mtime.tv_sec);
    return ToLocalDateTime(t);
}

int64_t DateTimeToSeconds(TDateTime dt)
{
    // Day 0 (30 December 1899) is day 693593 counted from 1 January of year 1.
    int64_t days = int64_t(dt); // truncated, the time of day counts apart
    double frac = dt - double(days);
    if (frac < 0)
        frac = -frac;
    return (days + 693593) * 86400 + int64_t(frac * 86400.0 + 0.5);
}

bool SaveAnsiTextToFile(const std::u16string& path, std::string_view text)
{
    return zrv::platform::ReplaceFileContents(U8(path), text);
}

std::u16string NewGuidText()
{
    uint8_t b[16];
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0 && read(fd, b, 16) == 16;
    if (fd >= 0)
        close(fd);
    if (!ok) {
        int y, mo, d, h, mi, s, ms;
        TDateTime now = Now();
        DecodeDate(now, y, mo, d);
        DecodeTime(now, h, mi, s, ms);
        return Format(u"%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", {y, mo, d, h, mi, s});
    }
    b[6] = uint8_t((b[6] & 0x0F) | 0x40);
    b[8] = uint8_t((b[8] & 0x3F) | 0x80);
    static const char digits[] = "0123456789ABCDEF";
    std::u16string r;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            r += u'-';
        r += char16_t(digits[b[i] >> 4]);
        r += char16_t(digits[b[i] & 15]);
    }
    return r;
}

bool FileExists(const std::u16string& path)
{
    struct stat st;
    return !path.empty() && stat(U8(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

HCURSOR GetCursorHandle(int id)
{
    if (id < 1 || id > 63)
        return nullptr;
    if (HCURSOR known = Screen->Cursors(id))
        return known;
    LPCWSTR_ID system = IDC_ARROW;
    switch (id) {
    case 2: system = IDC_SIZENESW; break;
    case 3: system = IDC_SIZENS; break;
    case 4: system = IDC_SIZENWSE; break;
    case 5: system = IDC_SIZEWE; break;
    case 6: system = IDC_WAIT; break;
    case 7: system = IDC_NO; break;
    case 9: system = IDC_IBEAM; break;
    case 20: system = IDC_HAND; break;
    default: break;
    }
    HCURSOR c = LoadCursorW(system);
    Screen->SetCursors(id, c);
    return c;
}

void SetCursorNow(TControl* control, int cursor)
{
    if (!control)
        return;
    control->Cursor = cursor;
    HCURSOR shape = cursor > 0 ? GetCursorHandle(cursor) : Screen->Cursors(cursor);
    if (shape)
        SetCursor(shape);
}
