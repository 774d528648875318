/*
 * Turns the outcome of a setup run into lasting records and reads them back for the next run.
 * Registry values go through TInstRegistry, while both text logs share one pair of line helpers
 * that strip the CR on reading and put CR LF back on writing. An Update.log block is a stamp line
 * followed by file names, and merging keeps that shape while it drops the names the new run
 * replaces. The launcher step clears the place not chosen before it writes to the chosen one.
 */
#include "setup/InstallRecords.h"

#include "setup/FileOps.h"
#include "setup/InstRegistry.h"
#include "setup/SetupUtils.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

const char* const InstallKeyPath = "Software\\Scrivora Word Processor\\Install";
const char* const UninstallKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Scrivora Word Processor";
const char* const ProductName = "Scrivora Word Processor";
const char* const ProductVersion = "4.4.1.2";
const char* const ProductPublisher = "The Scrivora Word Processor Team";

namespace {

// False with missing set means that there is no such file; false without it means that the file
// could not be read for another reason. WriteUpdateLog needs the difference to decide whether it
// may write a new log.
bool ReadLines(const std::string& path, std::vector<std::string>& lines, bool& missing)
{
    lines.clear();
    missing = false;
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        struct stat st;
        missing = stat(path.c_str(), &st) != 0 && errno == ENOENT;
        return false;
    }
    std::string line;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return !f.bad();
}

// The last line gets its CR LF too, and ReadLines makes no extra empty line of it, so a saved list
// loads back unchanged.
bool SaveLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    return WriteFileReplacing(path, text.data(), text.size(), 0644, nullptr);
}

bool IsStampLine(const std::string& l) { return !l.empty() && l[0] == '*'; }

// Texts that differ only in case fall back to byte order, so the result of a sort does not depend
// on the input order: "A.ssc" comes before "a.ssc".
bool LessText(const std::string& a, const std::string& b)
{
    std::u16string ua = AnsiUpperCase(zrv::platform::Utf8ToUtf16(a));
    std::u16string ub = AnsiUpperCase(zrv::platform::Utf8ToUtf16(b));
    return ua != ub ? ua < ub : a < b;
}

} // namespace

TInstallKeyValues ReadInstallKey(const TInstRegistry& reg)
{
    TInstallKeyValues v;
    v.KeyExists = reg.KeyExists(TRegRoot::CurrentUser, InstallKeyPath);
    if (v.KeyExists) {
        uint32_t n;
        reg.ReadString(TRegRoot::CurrentUser, InstallKeyPath, "MAINDIR", v.MainDir);
        // n is used only when the read succeeds, so a missing value leaves the default set in
        // TInstallKeyValues.
        if (reg.ReadInteger(TRegRoot::CurrentUser, InstallKeyPath, "COMPS (4.3.5)", n))
            v.Comps = n;
        if (reg.ReadInteger(TRegRoot::CurrentUser, InstallKeyPath, "INSTALLTOALL", n))
            v.InstallToAll = n != 0;
        if (reg.ReadInteger(TRegRoot::CurrentUser, InstallKeyPath, "DSKSHORTCUT", n))
            v.DesktopShortcut = n != 0;
        if (reg.ReadInteger(TRegRoot::CurrentUser, InstallKeyPath, "LAUNCH", n))
            v.Launch = n != 0;
    }
    if (v.MainDir.empty() || !SetupFolderExists(v.MainDir))
        v.MainDir = JoinPath(GetSpecialFolder(csidlProgramFiles), "Scrivora");
    return v;
}

uint32_t ComposeComps(uint32_t stored, const bool rowChecked[4])
{
    // Each bit is cleared before it may be set. Stored 0x7FFFFFFF with only rows 1 and 3 checked
    // gives 0x7FFFFFFA: the low four bits become 1010 and the rest stay.
    for (int i = 0; i < 4; ++i) {
        stored &= ~(1u << i);
        if (rowChecked[i])
            stored |= 1u << i;
    }
    return stored;
}

bool WriteRegistry(TInstRegistry& reg, const TRegistryWrite& w)
{
    if (w.Portable)
        return true;
    // A store that cannot be read is not overwritten.
    if (!reg.Load())
        return false;
    std::string mainDir = w.MainDir;
    // A lone "/" is kept, since dropping it would leave an empty path.
    while (mainDir.size() > 1 && (mainDir.back() == '/' || mainDir.back() == '\\'))
        mainDir.pop_back();
    const TRegRoot cu = TRegRoot::CurrentUser;
    // The single results are not tested from here on, because Save reports a failure of any write
    // among them.
    reg.CreateKey(cu, InstallKeyPath);
    reg.WriteString(cu, InstallKeyPath, "MAINDIR", mainDir);
    reg.WriteInteger(cu, InstallKeyPath, "COMPS (4.3.5)", ComposeComps(w.StoredComps, w.RowChecked));
    reg.WriteInteger(cu, InstallKeyPath, "INSTALLTOALL", w.InstallToAll ? 1 : 0);
    reg.WriteInteger(cu, InstallKeyPath, "DSKSHORTCUT", w.DesktopShortcut ? 1 : 0);
    reg.WriteInteger(cu, InstallKeyPath, "LAUNCH", w.Launch ? 1 : 0);

    const TRegRoot lm = TRegRoot::LocalMachine;
    reg.CreateKey(lm, UninstallKeyPath);
    reg.WriteString(lm, UninstallKeyPath, "DisplayIcon", w.ProgramPath);
    reg.WriteString(lm, UninstallKeyPath, "DisplayName", ProductName);
    reg.WriteString(lm, UninstallKeyPath, "DisplayVersion", ProductVersion);
    reg.WriteInteger(lm, UninstallKeyPath, "EstimatedSize", uint32_t(GetSetupFileSize(w.ProgramPath) / 1024));
    reg.WriteString(lm, UninstallKeyPath, "Publisher", ProductPublisher);
    // The quotes keep a program path with spaces in one piece, apart from the -ui switch.
    reg.WriteString(lm, UninstallKeyPath, "UninstallString", "\"" + w.ProgramPath + "\" -ui");
    return reg.Save();
}

bool LoadInstallLogFile(const std::string& path, std::vector<std::string>& lines)
{
    bool missing;
    // ReadLines sets missing before the right side of || is evaluated, so the flag needs no
    // initial value.
    return ReadLines(path, lines, missing) || missing;
}

bool SaveInstallLogFile(const std::string& path, const std::vector<std::string>& lines)
{
    return SaveLines(path, lines);
}

bool WriteInstallStamp(const std::string& path, double installTime)
{
    uint64_t bits;
    std::memcpy(&bits, &installTime, 8);
    uint8_t b[8];
    // Shifting stores the lowest byte first whatever the machine's own byte order. The time 1.0
    // has the bits 0x3FF0000000000000 and is written as six zero bytes, then F0 and 3F.
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(bits >> (8 * i));
    return WriteWholeFile(path, b, 8);
}

double ReadInstallStamp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    uint8_t b[8];
    // A missing file fails here as well as a short one; bytes after the eighth are ignored.
    if (!f.read(reinterpret_cast<char*>(b), 8))
        return 0;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= uint64_t(b[i]) << (8 * i);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

std::string UpdateLogStampLine(double installTime)
{
    static const char H[] = "0123456789ABCDEF";
    uint64_t bits;
    std::memcpy(&bits, &installTime, 8);
    std::string s = "*";
    // The byte order is that of install_stamp, so 1.0 gives "*000000000000F03F".
    for (int i = 0; i < 8; ++i) {
        uint8_t b = uint8_t(bits >> (8 * i));
        s += H[b >> 4];
        s += H[b & 15];
    }
    return s;
}

std::vector<std::string> MergeUpdateLog(std::vector<std::string> existing, std::vector<std::string> publicFiles,
                                        double installTime)
{
    if (publicFiles.empty())
        return existing;
    // The list is a copy, so sorting it leaves the caller's order alone.
    std::sort(publicFiles.begin(), publicFiles.end(), LessText);
    std::vector<std::string> kept;
    for (const std::string& l : existing) {
        if (l.empty())
            continue;
        if (std::any_of(publicFiles.begin(), publicFiles.end(),
                        [&](const std::string& p) { return SameTextAnsi(p, l); }))
            continue;
        kept.push_back(l);
    }
    // Two stamps in a row mean that the first one's block has lost its files, so the earlier stamp
    // goes. Walking backwards keeps the lower indexes valid after an erase: [*A, *B, x] becomes
    // [*B, x], and [*A, *B, *C] shrinks to [*C].
    for (size_t i = kept.size(); i-- > 1;)
        if (i < kept.size() && IsStampLine(kept[i]) && IsStampLine(kept[i - 1]))
            kept.erase(kept.begin() + long(i - 1));
    // A stamp at the very end has no files below it and no stamp after it, so the loop above
    // cannot catch it.
    if (!kept.empty() && IsStampLine(kept.back()))
        kept.pop_back();
    kept.push_back(UpdateLogStampLine(installTime));
    kept.insert(kept.end(), publicFiles.begin(), publicFiles.end());
    return kept;
}

bool WriteUpdateLog(const std::string& path, const std::vector<std::string>& publicFiles, double installTime)
{
    if (publicFiles.empty())
        return true;
    std::vector<std::string> existing;
    bool missing;
    // A log that exists but cannot be read is left alone rather than lost.
    if (!ReadLines(path, existing, missing) && !missing)
        return false;
    return SaveLines(path, MergeUpdateLog(std::move(existing), publicFiles, installTime));
}

const char* const ShortcutName = "Scrivora Word Processor.desktop";
const char* const ShortcutDescription = "Compact, fast-loading, but still powerful and efficient word processor.";

void MakeProgramShortcuts(const std::string& program, const std::string& folder, const std::string& icon,
                          bool forEveryone, bool onDesktop)
{
    TDesktopEntry entry;
    entry.Name = ProductName;
    entry.Comment = ShortcutDescription;
    // Files dropped on the launcher or chosen in a file manager open in it.
    entry.Exec = DesktopExecQuote(program) + " %F";
    entry.Path = folder;
    entry.Icon = icon;
    entry.Categories = {"Office", "WordProcessor"};
    // The desktop's stand-in for the system's list of installed programs.
    entry.Actions.push_back({"Uninstall", "Uninstall", DesktopExecQuote(program) + " -ui"});
    // The first column serves everyone and the second the user alone; row 0 is the menu and row 1
    // the desktop.
    const int pairs[2][2] = {{csidlCommonPrograms, csidlPrograms}, {csidlCommonDesktopDirectory, csidlDesktopDirectory}};
    for (int i = 0; i < 2; ++i) {
        std::string target = GetSpecialFolder(forEveryone ? pairs[i][0] : pairs[i][1]);
        std::string other = GetSpecialFolder(forEveryone ? pairs[i][1] : pairs[i][0]);
        // After this fallback target equals other, so the test below does not remove the place
        // just chosen.
        if (target.empty())
            target = other;
        // This runs before the onDesktop test, so switching between everyone and the user removes
        // the launcher in the other place even when no new desktop launcher is wanted.
        if (!other.empty() && other != target)
            unlink(JoinPath(other, ShortcutName).c_str());
        if (target.empty() || (i == 1 && !onDesktop))
            continue;
        CreateShortcut(JoinPath(target, ShortcutName), entry);
    }
}
