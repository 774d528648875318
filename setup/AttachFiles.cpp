/*
 * Unpacks the compressed payload of the setup into one memory buffer, indexes its records and
 * copies chosen ones to disk. The constructor fills Entries, whose offsets lead into Buffer.
 * AddFiles matches a name or prefix against Entries and queues targets per component; ExtractFile
 * writes a queued item, or one file named directly, through WriteEntry. Queued items hold pointers
 * into Entries, so that list must stay unchanged while a queue is in use. Names are checked once,
 * as the payload is read, and queuing relies on that.
 */
#include "setup/AttachFiles.h"

#include "platform/KnownFolders.h"
#include "platform/Unicode.h"
#include "setup/FileOps.h"
#include "setup/SetupMessages.h"
#include "setup/SetupResources.h"
#include "setup/SetupUtils.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "platform/Inflate.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

const char* const CannotCreateFileMsg =
    "Cannot create file \"%s\".\rAnother application might already be using this file.\r\r"
    "Please make sure that the setup of Scrivora Word Processor is not blocked by your security software "
    "(firewall/antivirus) in any way.\rYou might want to temporarily disable your security software and try "
    "again.";

namespace {

// Windows-1252 0x80-0x9F; the five unassigned bytes map to the C1 controls.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The inflated payload may not grow past this; the format's sizes are 32-bit.
constexpr size_t MaxInflated = size_t(1) << 32;

std::vector<uint8_t> Inflate(const uint8_t* data, size_t size)
{
    // Both limits are 4 GiB: here for the packed bytes, in MaxInflated for the result.
    if (size == 0 || size > (size_t(1) << 32))
        throw ESetupDamaged("the payload is empty or too large");
    std::vector<uint8_t> out;
    switch (zrv::platform::InflateAll(data, size, out, MaxInflated, false, size * 5)) {
    case zrv::platform::TInflated::Whole: break;
    case zrv::platform::TInflated::Limited: throw ESetupDamaged("the payload inflates too far");
    case zrv::platform::TInflated::Failed: throw ESetupDamaged("the payload does not inflate");
    }
    // The buffer lives as long as its TAttachedFiles, so spare capacity is given back.
    out.shrink_to_fit();
    return out;
}

// A payload name is a relative path; each part must stay inside the folder.
bool SplitSafeName(const std::string& name, std::vector<std::string>& parts)
{
    parts.clear();
    std::string cur;
    // Runs one step past the last character so that the final part is tested like the others.
    // "Docs\Read.txt" gives {"Docs", "Read.txt"}; "..\x", "a\\b" with two separators in a row,
    // "c:x" and a name ending in a separator are refused. On false, parts may hold the parts
    // before the bad one.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '\\' || name[i] == '/') {
            if (cur.empty() || cur == "." || cur == ".." || cur.find(':') != std::string::npos)
                return false;
            parts.push_back(cur);
            cur.clear();
        } else {
            if (static_cast<unsigned char>(name[i]) < 32)
                return false;
            cur += name[i];
        }
    }
    return !parts.empty();
}

std::string ToSlashes(std::string s)
{
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

// A trailing backslash makes a line stand for everything below that folder. No entry can have such
// a name itself, since SplitSafeName refuses an empty last part.
bool IsPrefixName(const std::string& n) { return !n.empty() && n.back() == '\\'; }

bool Matches(const std::string& line, const TAttachedFile& e)
{
    return IsPrefixName(line) ? StartsWithText(e.Name, line) : SameTextAnsi(e.Name, line);
}

// The mode comes from the first bytes, as the payload stores none: an ELF header or "#!" makes the
// file executable. WriteFileReplacingAt still takes the umask off it.
unsigned FileModeFor(const uint8_t* data, uint32_t size)
{
    bool program = (size >= 4 && std::memcmp(data, "\x7f" "ELF", 4) == 0) ||
                   (size >= 2 && data[0] == '#' && data[1] == '!');
    return program ? 0755 : 0644;
}


} // namespace

std::string AnsiToUtf8(std::string_view s)
{
    std::u16string u;
    // Only 0x80 to 0x9F need the table: 0x80 becomes U+20AC, while 0xE9 is U+00E9 already.
    for (unsigned char c : s)
        u += (c >= 0x80 && c < 0xA0) ? Cp1252High[c - 0x80] : char16_t(c);
    return Utf16ToUtf8(u);
}

// The reverse search in Cp1252High: U+20AC is found at index 0 and gives 0x80. A character beyond
// U+FFFF arrives as two surrogates, which the table does not hold, so it fails. On false, out
// keeps what was converted so far.
bool Utf8ToAnsi(std::string_view s, std::string& out)
{
    out.clear();
    for (char16_t c : Utf8ToUtf16(s)) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += char(c);
            continue;
        }
        int i = 0;
        while (i < 32 && Cp1252High[i] != c)
            ++i;
        if (i == 32)
            return false;
        out += char(0x80 + i);
    }
    return true;
}

TAttachedFiles::TAttachedFiles(const uint8_t* compressed, size_t size)
{
    Buffer = Inflate(compressed, size);
    const size_t n = Buffer.size();
    size_t pos = 0;
    std::vector<std::string> parts;
    // Each record is a length byte, the name, eight bytes of date, four bytes of size and then the
    // data. Records follow each other without padding, so one wrong length would shift all that
    // come after it.
    while (pos < n) {
        TAttachedFile e;
        size_t nameLen = Buffer[pos];
        // Compares with the bytes left instead of adding to pos, so a large length cannot wrap
        // around. A 5-byte name needs 1 + 5 + 8 + 4 = 18 bytes before its data.
        if (n - pos < 1 + nameLen + 8 + 4)
            throw ESetupDamaged("a payload record runs past the end");
        std::string raw(reinterpret_cast<const char*>(&Buffer[pos + 1]), nameLen);
        pos += 1 + nameLen;
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= uint64_t(Buffer[pos + i]) << (8 * i);
        // The date is a double stored low byte first; its bits are gathered in an integer and
        // copied over, not converted as a number.
        std::memcpy(&e.Date, &bits, 8);
        pos += 8;
        e.Size = uint32_t(Buffer[pos]) | uint32_t(Buffer[pos + 1]) << 8 | uint32_t(Buffer[pos + 2]) << 16 |
                 uint32_t(Buffer[pos + 3]) << 24;
        pos += 4;
        if (n - pos < e.Size)
            throw ESetupDamaged("a payload record runs past the end");
        e.DataOffset = pos;
        pos += e.Size;
        e.Name = AnsiToUtf8(raw);
        if (!SplitSafeName(e.Name, parts))
            throw ESetupDamaged("a payload name leaves its folder: " + e.Name);
        Entries.push_back(std::move(e));
    }
    std::string common = GetSpecialFolder(csidlCommonAppData);
    if (common.empty())
        common = GetSpecialFolder(csidlPersonal);
    PublicFolder = JoinPath(common, "Scrivora/Public/");
}

// The packed resource is needed only during construction, because the object keeps its own
// inflated Buffer.
std::unique_ptr<TAttachedFiles> TAttachedFiles::FromSetupProgram()
{
    std::vector<uint8_t> data;
    if (!LoadResourceData("FILES", "FILES", data))
        throw ESetupDamaged("the setup program carries no files");
    return std::make_unique<TAttachedFiles>(data.data(), data.size());
}

TAttachedFiles::~TAttachedFiles() { DeleteSetupTempFiles(); }

// Makes base by its path, then goes down from its descriptor, so the folders in parts are not
// looked up by full path again. The last part is the file name, hence parts must not be empty.
// target serves only the log.
bool TAttachedFiles::WriteEntry(const TAttachedFile& e, const std::string& target, const std::string& base,
                                const std::vector<std::string>& parts)
{
    ForceSetupFolders(JoinPath(base, ""));
    // Installed for everyone, a file never lands where a link in its folder
    // points.
    const int noFollow = zrv::platform::SetupRunsForEveryone() ? O_NOFOLLOW : 0;
    int baseFd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow);
    if (baseFd < 0)
        return false;
    std::vector<std::string> folders(parts.begin(), parts.end() - 1);
    // Called for new folders only. For folders {"Docs", "En"} and index 1 the log gets base
    // followed by "Docs/En/".
    int dirFd = OpenFoldersBelow(baseFd, folders, [&](size_t i) {
        std::string made = JoinPath(base, "");
        for (size_t k = 0; k <= i; ++k)
            made += folders[k] + "/";
        AddToInstallLog("Made Dir: " + made);
    });
    close(baseFd);
    if (dirFd < 0)
        return false;
    timespec mtime{DosDayCountToUnixTime(e.Date), 0};
    const uint8_t* data = DataOf(e);
    // A date that converts to -1 counts as a failure, and then nothing is written.
    bool ok = mtime.tv_sec != time_t(-1) &&
              WriteFileReplacingAt(dirFd, parts.back(), data, e.Size, FileModeFor(data, e.Size), &mtime);
    close(dirFd);
    if (ok)
        AddToInstallLog("File Copy: " + target);
    return ok;
}

namespace {

// Splits a full path into its folder and its file name.
bool SplitTarget(const std::string& target, std::string& base, std::vector<std::string>& parts)
{
    // "/a/b.txt" gives base "/a" and the part "b.txt"; "/b.txt" gives "/", and a bare "b.txt"
    // gives the current folder. A path ending in a slash has no file name and is refused.
    size_t slash = target.rfind('/');
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return false;
    base = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    parts = {name};
    return true;
}

} // namespace

bool TAttachedFiles::ExtractFile(const TAttachedFile* entry, const std::string& name, const std::string& targetPath)
{
    if (!entry) {
        // Searches backwards, so among records of the same name the last one is taken.
        for (size_t i = Entries.size(); i-- > 0;)
            if (SameTextAnsi(Entries[i].Name, name)) {
                entry = &Entries[i];
                break;
            }
        if (!entry)
            return false;
    }
    TFileToInstall item;
    item.Entry = entry;
    item.TargetPath = targetPath;
    if (!SplitTarget(targetPath, item.BaseFolder, item.Parts))
        return false;
    return ExtractFile(item);
}

// Tries until the file is written or someone gives up. Ignore returns true although the file was
// not written, so true means "go on", not "the file is there". A silent run never asks: it sets
// exit code 2 and returns false at the first failure.
bool TAttachedFiles::ExtractFile(const TFileToInstall& item)
{
    if (!item.Entry || item.Parts.empty())
        return false;
    for (;;) {
        if (WriteEntry(*item.Entry, item.TargetPath, item.BaseFolder, item.Parts))
            return true;
        if (SetupRun.Silent) {
            SetupRun.ExitCode = 2;
            return false;
        }
        int answer = SetupMessageBox(FormatSetupText(CannotCreateFileMsg, item.TargetPath), smkError,
                                     sbAbortRetryIgnore);
        if (answer == saAbort)
            return false;
        if (answer == saIgnore)
            return true;
    }
}

// Adds up the sizes as they occupy the disk at destination, whether or not the files exist there.
// Lines end at CR and LF is dropped, so CR LF works too. An entry matched by two lines counts
// twice.
int64_t TAttachedFiles::GetComponentSize(const std::string& fileList, const std::string& destination) const
{
    std::vector<std::string> lines;
    std::string cur;
    for (char c : fileList) {
        if (c == '\r') {
            lines.push_back(cur);
            cur.clear();
        } else if (c != '\n') {
            cur += c;
        }
    }
    lines.push_back(cur);
    int64_t total = 0;
    for (size_t l = lines.size(); l-- > 0;) {
        const std::string& line = lines[l];
        if (line.empty())
            continue;
        for (size_t i = Entries.size(); i-- > 0;) {
            if (!Matches(line, Entries[i]))
                continue;
            total += RoundUpToClusters(destination, Entries[i].Size);
            // An exact name counts one entry; a prefix goes on through all of them.
            if (!IsPrefixName(line))
                break;
        }
    }
    return total;
}

// Queues one file unless the mode keeps what is there: 0 skips an existing target, 1 skips it when
// its date equals the payload's, 2 does not look. Returns false when nothing was queued. component
// must be in range already; AddFiles sees to that.
bool TAttachedFiles::AddFileToInstall(const TAttachedFile& e, const std::string& destination, int requestedMode,
                                      int effectiveMode, int component)
{
    TFileToInstall item;
    item.Entry = &e;
    // The destination names the file itself here, so the folders and the name from the payload
    // play no part in the target.
    if (FullTargetPath) {
        item.TargetPath = destination;
        if (!SplitTarget(destination, item.BaseFolder, item.Parts))
            return false;
    } else {
        item.BaseFolder = destination;
        item.TargetPath = JoinPath(destination, ToSlashes(e.Name));
        SplitSafeName(e.Name, item.Parts); // checked when the payload was read
    }
    struct stat st;
    // lstat looks at a link itself, so even a link that leads nowhere counts as an existing
    // target.
    if (effectiveMode != 2 && lstat(item.TargetPath.c_str(), &st) == 0) {
        if (effectiveMode == 0)
            return false;
        if (effectiveMode == 1 && GetFileWriteDate(item.TargetPath) == e.Date)
            return false;
    }
    // Fixed at queuing time; a later change of LogSuspended does not alter it.
    item.Logged = SetupRun.LogSuspended == 0;
    // Copied first, because the item is moved away on the next line.
    std::string target = item.TargetPath;
    ComponentFiles[component].push_back(std::move(item));
    if (StartsWithText(target, PublicFolder))
        PublicFiles.push_back(requestedMode == 0 ? target + "\t!" : target);
    return true;
}

bool TAttachedFiles::AddFiles(const std::string& nameOrPrefix, const std::string& destination, int mode,
                              int component)
{
    if (component < 0 || component >= ComponentCount)
        return false;
    // OverwriteAll lifts every request to mode 2; the original mode is still passed on for the
    // public list.
    const int effective = OverwriteAll ? 2 : mode;
    bool added = false;
    for (const TAttachedFile& e : Entries) {
        if (!Matches(nameOrPrefix, e))
            continue;
        if (AddFileToInstall(e, destination, mode, effective, component))
            added = true;
        if (!IsPrefixName(nameOrPrefix))
            break;
    }
    return added;
}

void TAttachedFiles::ClearComponent(int component)
{
    if (component >= 0 && component < ComponentCount)
        ComponentFiles[component].clear();
}
