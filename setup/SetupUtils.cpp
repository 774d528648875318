/*
 * Gives the setup its helpers for paths, temporary files, drives, launchers, dates and the install
 * log. Several of them share the global SetupRun, which holds the folder stack, the temporary
 * folder, the log and its suspend counter. Folder and launcher creation report to the log through
 * AddToInstallLog, so a log must be set and not suspended for their work to be recorded. The drive
 * queries first gather facts about a mount and then classify them in functions that touch no
 * system state.
 */
#include "setup/SetupUtils.h"

#include "platform/CivilDays.h"
#include "platform/HexDigits.h"
#include "platform/KnownFolders.h"
#include "platform/Unicode.h"
#include "setup/FileOps.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

const char* const SetupTempPrefix = "~ScrivoraWordProcessorSetup";

TSetupRun SetupRun;

namespace {

// An unset or empty HOME falls back to the user database, and then to the root folder, so the
// result is never empty unless that database holds an empty entry.
std::string HomeFolder()
{
    const char* h = std::getenv("HOME");
    if (h && *h)
        return h;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

bool IsDir(const std::string& p)
{
    struct stat st;
    return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The path itself or the closest folder above it that exists; the drive of a
// folder that is yet to be made is that of its nearest existing parent.
std::string NearestExisting(std::string p)
{
    if (p.empty())
        p = ".";
    struct stat st;
    // Each round drops trailing slashes and then the last name: with only /opt present,
    // "/opt/app/bin/" becomes "/opt/app" and then "/opt". A relative name with no slash left ends
    // as the current folder.
    while (stat(p.c_str(), &st) != 0) {
        while (p.size() > 1 && p.back() == '/')
            p.pop_back();
        size_t s = p.rfind('/');
        if (s == std::string::npos)
            return ".";
        p = s == 0 ? "/" : p.substr(0, s);
    }
    return p;
}

// Day 0 of the setup's dates is 30 December 1899, so 1 January 1900 is day 2. Encoding subtracts
// this and decoding adds it back.
constexpr int64_t DayCountEpoch = DaysFromCivil(1899, 12, 30);

// Returns the first line only, and an empty string when the file cannot be read.
std::string ReadSmallFile(const std::string& path)
{
    std::ifstream f(path);
    std::string s;
    std::getline(f, s);
    return s;
}

} // namespace

// --- paths ---

void AddBackslash(std::string& path)
{
    // An empty folder stays empty, so that JoinPath("", "a") gives the relative "a" and not "/a".
    if (path.empty())
        return;
    if (path.back() == '\\')
        path.back() = '/';
    else if (path.back() != '/')
        path += '/';
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    std::string s = folder;
    AddBackslash(s);
    return s + name;
}

std::string GetCurrentFolder()
{
    std::string buf(PATH_MAX, '\0');
    if (!getcwd(buf.data(), buf.size()))
        return std::string();
    // Cuts the buffer at the terminating zero; otherwise the slash would be added after the
    // padding.
    buf.resize(std::strlen(buf.c_str()));
    AddBackslash(buf);
    return buf;
}

// A failed lookup pushes an empty string all the same, which keeps pushes and pops paired.
// PopSetupFolder then stays in the folder it is in.
void PushSetupFolder() { SetupRun.FolderStack.push_back(GetCurrentFolder()); }

void PopSetupFolder()
{
    if (SetupRun.FolderStack.empty())
        return;
    if (!SetupRun.FolderStack.back().empty() && chdir(SetupRun.FolderStack.back().c_str()) != 0) {
        // the folder went away meanwhile; stay where we are
    }
    SetupRun.FolderStack.pop_back();
}

// Folds only letters of the Western ANSI set and keeps the length. 0xE9 becomes 0xC9, but 0xF7 is
// the division sign and stays. 0xFF has its capital at 0x178, and the three letters in the last
// branch have theirs one code lower.
std::u16string AnsiUpperCase(std::u16string s)
{
    for (char16_t& c : s) {
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
            c = char16_t(c - 32);
        else if (c == 0xFF)
            c = 0x178;
        else if (c == 0x161 || c == 0x153 || c == 0x17E)
            c = char16_t(c - 1);
    }
    return s;
}

std::string FormatSetupText(const std::string& fmt, const std::string& arg)
{
    // Only the first %s is replaced and the argument is not scanned, so a path that contains a
    // percent sign comes through unchanged.
    const size_t p = fmt.find("%s");
    return p == std::string::npos ? fmt : fmt.substr(0, p) + arg + fmt.substr(p + 2);
}

bool SameTextAnsi(std::string_view a, std::string_view b)
{
    // Equal bytes need no conversion; only differing strings are folded and compared.
    if (a.size() == b.size() && a == b)
        return true;
    return AnsiUpperCase(Utf8ToUtf16(a)) == AnsiUpperCase(Utf8ToUtf16(b));
}

bool StartsWithText(std::string_view s, std::string_view prefix)
{
    // Both strings are folded before their lengths are compared, so the prefix length is counted
    // in UTF-16 units and not in UTF-8 bytes.
    std::u16string us = AnsiUpperCase(Utf8ToUtf16(s)), up = AnsiUpperCase(Utf8ToUtf16(prefix));
    return us.size() >= up.size() && us.compare(0, up.size(), up) == 0;
}

std::string GetSpecialFolder(int csidl)
{
    std::string f = zrv::platform::KnownFolderPath(csidl, zrv::platform::SetupRunsForEveryone());
    switch (csidl) {
    case csidlPersonal: return IsDir(f) ? f : HomeFolder();
    // A desktop that is just the home folder holds no launchers.
    case csidlDesktopDirectory: return IsDir(f) && f != HomeFolder() ? f : std::string();
    default: return f;
    }
}

// --- temporary files ---

std::string GetSetupTempFolder()
{
    // The folder is made once and reused for the run. If it has vanished meanwhile, a new one is
    // made.
    if (!SetupRun.TempFolder.empty() && IsDir(SetupRun.TempFolder))
        return SetupRun.TempFolder;
    // Bases are tried in this order until one accepts a new folder. Variables with a relative path
    // are ignored, as their meaning would change with the current folder.
    std::vector<std::string> bases;
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r == '/')
        bases.push_back(r);
    if (const char* t = std::getenv("TMPDIR"); t && *t == '/')
        bases.push_back(t);
    bases.push_back("/tmp");
    bases.push_back(GetSpecialFolder(csidlPersonal));
    for (const std::string& base : bases) {
        if (!IsDir(base))
            continue;
        std::string templ = JoinPath(base, std::string(SetupTempPrefix) + ".XXXXXX");
        // mkdtemp replaces the X characters in templ itself, so templ holds the real name
        // afterwards.
        if (mkdtemp(templ.data())) { // mode 0700
            SetupRun.TempFolder = templ + "/";
            return SetupRun.TempFolder;
        }
    }
    return std::string();
}

std::string GetUniqueTempName()
{
    std::string folder = GetSetupTempFolder();
    if (folder.empty())
        return std::string();
    for (int n = 0; n < 100000; ++n) {
        std::string name = folder + SetupTempPrefix + std::to_string(n) + ".tmp";
        // O_EXCL makes the call fail if the name exists, so a returned name belongs to an empty
        // file created here and cannot be handed out twice while that file exists.
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            return name;
        }
        // Only a taken name is worth another number; an error such as a full disk would repeat for
        // each one.
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}

void DeleteSetupTempFiles()
{
    if (SetupRun.TempFolder.empty())
        return;
    DeleteSetupFolderTree(SetupRun.TempFolder);
    // Clearing the name lets a later GetSetupTempFolder start afresh.
    SetupRun.TempFolder.clear();
}

// --- sizes and drives ---

int64_t GetClusterSize(const std::string& folder)
{
    struct statvfs vs;
    if (statvfs(NearestExisting(folder).c_str(), &vs) != 0)
        return 0;
    // Some file systems may leave the fragment size at 0, in which case the block size is used. A
    // result of 0 from this function means unknown.
    return int64_t(vs.f_frsize ? vs.f_frsize : vs.f_bsize);
}

int64_t RoundUpToClusters(const std::string& folder, int64_t size)
{
    int64_t c = GetClusterSize(folder);
    // An unknown cluster size leaves the size as it is, and so does an exact multiple, including
    // 0. With clusters of 4096, 5000 becomes 4096 * (1 + 1) = 8192.
    if (c <= 0 || size % c == 0)
        return size;
    return c * (size / c + 1);
}

int64_t GetSetupFileSize(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return 0;
    return int64_t(st.st_size);
}

int64_t GetFreeSpaceOfPath(const std::string& path)
{
    struct statvfs vs;
    // Here failure is -1, because 0 is a real result for a full drive.
    if (statvfs(NearestExisting(path).c_str(), &vs) != 0)
        return -1;
    // f_bavail counts the blocks open to ordinary users, without those reserved for the superuser.
    return int64_t(vs.f_bavail) * int64_t(vs.f_frsize ? vs.f_frsize : vs.f_bsize);
}

std::string FormatThousands(int64_t n)
{
    bool neg = n < 0;
    // Negating as unsigned also works for the smallest int64_t, whose positive value does not fit
    // the signed type.
    uint64_t u = neg ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    std::string digits = std::to_string(u), r;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A space goes in wherever a multiple of three digits remains: 1234567 gives "1 234 567".
        if (i && (digits.size() - i) % 3 == 0)
            r += ' ';
        r += digits[i];
    }
    return neg ? "-" + r : r;
}

std::string FormatSizeText(int64_t size)
{
    constexpr int64_t MB = 1048576;
    if (size >= 16777215) {
        int64_t q = size / MB, r = size % MB;
        // Rounds to whole megabytes with exact halves going to the even number: 17301504 is 16.5
        // and shows 16 MB, 18350080 is 17.5 and shows 18 MB.
        if (r > MB / 2 || (r == MB / 2 && (q & 1)))
            ++q;
        return FormatThousands(q) + " MB";
    }
    // Below the limit, megabytes appear only when exact: 3145728 shows 3 MB, while 1536000 shows 1
    // 500 KB. The kilobytes are cut, not rounded.
    if (size > 0 && size % MB == 0)
        return FormatThousands(size / MB) + " MB";
    return FormatThousands(size / 1024) + " KB";
}

std::string DecodeMountName(const std::string& s)
{
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        // Mount tables write a space as \040, here 0 * 64 + 4 * 8 + 0 = 32. An escape that is
        // incomplete or not octal is tried as \x and two hex digits, and otherwise copied as it
        // stands.
        if (s[i] == '\\' && i + 3 < s.size() && octal(s[i + 1]) && octal(s[i + 2]) && octal(s[i + 3])) {
            r += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else if (int b; s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' &&
                   (b = HexByteValue(s[i + 2], s[i + 3])) >= 0) {
            r += char(b);
            i += 3;
        } else {
            r += s[i];
        }
    }
    return r;
}

int DriveTypeFromFacts(const TMountFacts& f)
{
    // The order of the tests decides: a network or optical file system is named as such before the
    // removable flag is looked at.
    if (!f.Exists)
        return dtNoRootDir;
    static const char* const Remote[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs",
                                         "9p", "afs", "ceph", "glusterfs", "davfs", "fuse.davfs2"};
    for (const char* r : Remote)
        if (f.FsType == r)
            return dtRemote;
    if (f.FsType == "iso9660" || f.FsType == "udf" || f.DevicePath.find("/block/sr") != std::string::npos)
        return dtCDRom;
    if (f.FsType == "tmpfs" || f.FsType == "ramfs")
        return dtRamDisk;
    if (f.Removable)
        return dtRemovable;
    return dtFixed;
}

bool IsPortableFromFacts(const TMountFacts& f)
{
    int t = DriveTypeFromFacts(f);
    if (t == dtRemovable)
        return true;
    // Network, optical and memory drives are not portable, and without a device path there is no
    // bus to look for.
    if (t != dtFixed || f.DevicePath.empty())
        return false;
    // Disks on USB or IEEE 1394 travel, whatever the kernel calls them.
    return f.DevicePath.find("/usb") != std::string::npos ||
           f.DevicePath.find("/firewire") != std::string::npos ||
           f.DevicePath.find("ieee1394") != std::string::npos;
}

TMountFacts GetMountFacts(const std::string& path)
{
    TMountFacts facts;
    // The path may not exist yet, so the mount is looked up for its nearest existing parent, with
    // links resolved to match the kernel's mount points.
    std::string existing = NearestExisting(path);
    char resolved[PATH_MAX];
    if (!realpath(existing.c_str(), resolved)) {
        facts.Exists = false;
        return facts;
    }
    std::string real = resolved;
    std::ifstream mi("/proc/self/mountinfo");
    std::string line, bestMount, bestType, bestDev;
    while (std::getline(mi, line)) {
        std::istringstream ls(line);
        std::string id, parent, majmin, root, mountPoint, tok;
        ls >> id >> parent >> majmin >> root >> mountPoint;
        // The number of optional fields varies from line to line; a lone "-" ends them and the
        // file system type follows.
        while (ls >> tok && tok != "-") {
        }
        std::string fsType;
        ls >> fsType;
        mountPoint = DecodeMountName(mountPoint);
        // The next character must be a slash, so that /mnt/usb2 does not count as lying under
        // /mnt/usb. The longest matching mount point wins.
        bool under = real == mountPoint || mountPoint == "/" ||
                     (real.size() > mountPoint.size() && real.compare(0, mountPoint.size(), mountPoint) == 0 &&
                      real[mountPoint.size()] == '/');
        // Later mounts on the same point hide earlier ones.
        if (under && mountPoint.size() >= bestMount.size()) {
            bestMount = mountPoint;
            bestType = fsType;
            bestDev = majmin;
        }
    }
    facts.FsType = bestType;
    if (!bestDev.empty()) {
        // Device numbers such as 8:1 name a link that leads to the device's folder in sysfs.
        // Mounts without a block device have none, and DevicePath is then not set.
        if (realpath(("/sys/dev/block/" + bestDev).c_str(), resolved)) {
            facts.DevicePath = resolved;
            std::string flag = ReadSmallFile(facts.DevicePath + "/removable");
            if (flag.empty()) // a partition: the flag is the whole disk's
                flag = ReadSmallFile(facts.DevicePath + "/../removable");
            facts.Removable = flag == "1";
        }
    }
    return facts;
}

int GetDriveTypeOfPath(const std::string& path) { return DriveTypeFromFacts(GetMountFacts(path)); }

bool IsPortableDrive(const std::string& path) { return IsPortableFromFacts(GetMountFacts(path)); }

// --- folders and files ---

bool SetupFolderExists(const std::string& path) { return IsDir(path); }

void ForceSetupFolders(const std::string& path)
{
    if (path.empty() || SetupFolderExists(path))
        return;
    // Parents are made first, each call getting a shorter path, so the log lists outer folders
    // before inner ones. No result is returned; a caller learns the outcome by testing the folder.
    std::string s = path;
    if (s.back() == '/')
        s.pop_back();
    size_t slash = s.rfind('/');
    if (slash != std::string::npos) {
        std::string parent = s.substr(0, slash + 1);
        if (parent.size() < path.size())
            ForceSetupFolders(parent);
    }
    // Only a folder this run made is recorded, so that uninstalling never
    // removes one that was there before.
    if (mkdir(path.c_str(), 0755) == 0)
        AddToInstallLog("Made Dir: " + path);
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size)
{
    return WriteFileReplacing(path, data, size, 0644, nullptr);
}

void DeleteSetupFolderTree(const std::string& folder) { RemoveTreeNoFollow(folder); }

std::string ExecArgumentQuote(std::string_view argument)
{
    std::string q = "\"";
    for (char c : argument) {
        // Inside double quotes these four characters need a backslash, and a percent sign is
        // doubled because a single one starts a field code. Thus a$b 50% becomes "a\$b 50%%".
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            q += '\\';
        if (c == '%')
            q += '%';
        q += c;
    }
    return q + '"';
}

std::string DesktopExecQuote(const std::string& target)
{
    // An Exec value is unescaped twice, first as a string of the file and then as a quoted
    // argument, so the backslashes of the first step are doubled here. A dollar sign ends up as
    // \\$.
    const std::string q = ExecArgumentQuote(target);
    std::string r;
    for (char c : q) {
        if (c == '\\')
            r += "\\\\";
        else
            r += c;
    }
    return r;
}

namespace {

// Escapes a plain text value. A raw line feed would otherwise end the value and let the rest be
// read as a new line of the entry.
std::string DesktopString(const std::string& s)
{
    std::string r;
    for (char c : s) {
        switch (c) {
        case '\\': r += "\\\\"; break;
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        case '\t': r += "\\t"; break;
        default: r += c;
        }
    }
    return r;
}

} // namespace

std::string DesktopEntryText(const TDesktopEntry& e)
{
    auto list = [](const std::vector<std::string>& items) {
        std::string r;
        for (const std::string& i : items)
            r += i + ";";
        return r + "\n";
    };
    // Up to Terminal each key brings the line feed before it, and from there on the one after it.
    // A new key has to follow the pattern of its place.
    std::string text = "[Desktop Entry]\nType=Application\nName=" + DesktopString(e.Name);
    if (!e.Comment.empty())
        text += "\nComment=" + DesktopString(e.Comment);
    // Exec is written as given, so the caller must have quoted it already, as DesktopExecQuote
    // does.
    text += "\nExec=" + e.Exec;
    if (!e.Path.empty())
        text += "\nPath=" + DesktopString(e.Path);
    if (!e.Icon.empty())
        text += "\nIcon=" + DesktopString(e.Icon);
    text += "\nTerminal=false\n";
    if (e.NoDisplay)
        text += "NoDisplay=true\n";
    if (!e.Categories.empty())
        text += "Categories=" + list(e.Categories);
    if (!e.MimeTypes.empty())
        text += "MimeType=" + list(e.MimeTypes);
    if (!e.Actions.empty()) {
        // The Actions key and the groups below are built from the same ids, because a desktop
        // finds each group by its listed id.
        std::vector<std::string> ids;
        for (const auto& a : e.Actions)
            ids.push_back(a.Id);
        text += "Actions=" + list(ids);
        for (const auto& a : e.Actions)
            text += "\n[Desktop Action " + a.Id + "]\nName=" + DesktopString(a.Name) + "\nExec=" + a.Exec + "\n";
    }
    return text;
}

bool CreateShortcut(const std::string& link, const TDesktopEntry& entry)
{
    const std::string text = DesktopEntryText(entry);
    size_t slash = link.rfind('/');
    if (slash != std::string::npos)
        ForceSetupFolders(link.substr(0, slash + 1));
    // Desktops start only launchers that are marked executable.
    if (!WriteFileReplacing(link, text.data(), text.size(), 0755, nullptr))
        return false;
    // Logged only after the write succeeded, so the log does not name a launcher that was not
    // made.
    AddToInstallLog("File Copy: " + link);
    return true;
}

bool CreateShortcut(const std::string& link, const std::string& target, const std::string& workFolder,
                    const std::string& description)
{
    // Without a slash, rfind gives npos, and adding 1 wraps to 0, which takes the whole link as
    // the name.
    std::string name = link.substr(link.rfind('/') + 1);
    // "Writer.desktop" is shown as "Writer". A dot in first place is kept, as cutting there would
    // leave no name.
    if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    TDesktopEntry entry;
    entry.Name = name;
    entry.Comment = description;
    entry.Exec = DesktopExecQuote(target);
    entry.Path = workFolder;
    return CreateShortcut(link, entry);
}

// --- dates ---

double EncodeDayCount(int year, int month, int day, int hour, int minute, int second)
{
    int64_t days = DaysFromCivil(year, month, day) - DayCountEpoch;
    double frac = double(hour * 3600 + minute * 60 + second) / 86400.0;
    // The time is a distance away from zero on both sides: 06:00 on day 1 is 1.25, and on day -1
    // it is -1.25. DecodeDayCount therefore takes the absolute value of the fraction.
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

bool DecodeDayCount(double date, std::tm& out)
{
    // Checked before the cast to an integer, which is undefined for infinities, for values that
    // are not numbers and for ones too large.
    if (!std::isfinite(date) || date < -657434.0 || date > 2958465.99999)
        return false;
    double whole = std::trunc(date);
    int64_t day = int64_t(whole);
    int64_t secs = std::llround(std::fabs(date - whole) * 86400.0);
    // Rounding can reach a full day: 1.999999 gives 86400 seconds, which must become midnight of
    // day 2, as there is no hour 24.
    if (secs >= 86400) {
        secs = 0;
        day += date >= 0 ? 1 : -1;
    }
    int y, m, d;
    CivilFromDays(day + DayCountEpoch, y, m, d);
    out = std::tm{};
    out.tm_year = y - 1900;
    out.tm_mon = m - 1;
    out.tm_mday = d;
    out.tm_hour = int(secs / 3600);
    out.tm_min = int(secs / 60 % 60);
    out.tm_sec = int(secs % 60);
    // Lets mktime work out for itself whether daylight saving time applied.
    out.tm_isdst = -1;
    return true;
}

double UnixTimeToDosDayCount(time_t t)
{
    std::tm lt;
    if (!localtime_r(&t, &lt))
        return 0;
    // DOS times count in steps of two seconds, so the lowest bit is dropped and 59 becomes 58. The
    // date is in local time, which DosDayCountToUnixTime expects in return.
    return EncodeDayCount(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec & ~1);
}

time_t DosDayCountToUnixTime(double date)
{
    std::tm t;
    if (!DecodeDayCount(date, t))
        return time_t(-1);
    t.tm_sec &= ~1;
    return mktime(&t);
}

double SetupNow()
{
    time_t now = time(nullptr);
    std::tm lt;
    localtime_r(&now, &lt);
    // Unlike file dates, the current time keeps its odd seconds.
    return EncodeDayCount(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
}

double GetSetupFileDate(const std::string& path, int which)
{
    struct statx sx;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_MTIME | STATX_BTIME, &sx) != 0)
        return SetupNow();
    time_t t = sx.stx_mtime.tv_sec;
    // The creation time is used only when asked for and when the file system reports it; otherwise
    // the modification time stands in.
    if (which == 0 && (sx.stx_mask & STATX_BTIME))
        t = sx.stx_btime.tv_sec;
    return UnixTimeToDosDayCount(t);
}

double GetFileWriteDate(const std::string& path) { return GetSetupFileDate(path, 1); }

// --- install log ---

void AddToInstallLog(const std::string& line)
{
    if (!SetupRun.Log || SetupRun.LogSuspended > 0)
        return;
    // A line that is already there is not added again, and the first one keeps its place in the
    // order.
    for (const std::string& l : SetupRun.Log->Lines)
        if (SameTextAnsi(l, line))
            return;
    SetupRun.Log->Lines.push_back(line);
}

// Suspending is counted, so nested pairs work and logging resumes with the last ResumeInstallLog.
// An extra resume does not take the counter below zero.
void SuspendInstallLog() { ++SetupRun.LogSuspended; }

void ResumeInstallLog()
{
    if (SetupRun.LogSuspended > 0)
        --SetupRun.LogSuspended;
}

// --- the word processor ---

std::string WordProcessorSocketPath()
{
    // The runtime folder belongs to one user already; in the shared /tmp the user id keeps users
    // apart, as in /tmp/zrv-1000/instance.
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r == '/')
        return std::string(r) + "/zrv-instance";
    return "/tmp/zrv-" + std::to_string(getuid()) + "/instance";
}

bool IsInstanceRunning()
{
    std::string path = WordProcessorSocketPath();
    sockaddr_un addr{};
    // The address has a fixed size and must also hold the terminating zero. A longer path counts
    // as not running.
    if (path.size() >= sizeof addr.sun_path)
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Connecting, and not just looking for the file, tells a live instance from a socket file left
    // behind by one that has ended.
    bool up = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return up;
}

