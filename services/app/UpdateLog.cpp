#include "services/app/UpdateLog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/Elevation.h"
#include "foundation/Program.h"
#include "foundation/Shell.h"
#include "platform/CodePages.h"
#include "platform/Unicode.h"
#include "services/app/Sounds.h"
#include "setup/InstallRecords.h"

using zrv::platform::Utf16ToUtf8;

namespace {

// "*" and 16 hexadecimal digits: the 8 bytes of the time, lowest first.
bool ParseStampLine(const std::string& line, double& stamp)
{
    if (line.size() != 17 || line[0] != '*')
        return false;
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) {
        const std::string pair = line.substr(1 + 2 * size_t(i), 2);
        char* end = nullptr;
        const unsigned long v = std::strtoul(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2)
            return false;
        bytes[i] = uint8_t(v);
    }
    std::memcpy(&stamp, bytes, sizeof stamp);
    return true;
}

std::string Canonical(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return std::string();
    std::string r(real);
    std::free(real);
    return r;
}

bool NamesParent(const std::string& path)
{
    size_t pos = 0;
    while (pos <= path.size()) {
        const size_t slash = path.find_first_of("/\\", pos);
        if (path.compare(pos, slash == std::string::npos ? std::string::npos : slash - pos, "..") == 0)
            return true;
        if (slash == std::string::npos)
            break;
        pos = slash + 1;
    }
    return false;
}

bool IsTableOfContentsTemplate(const std::string& target)
{
    // The 8 characters that start 23 from the end ("Table Of" in the
    // template folder's contents templates).
    if (target.size() < 23)
        return false;
    return strncasecmp(target.c_str() + target.size() - 23, "Table Of", 8) == 0;
}

} // namespace

TUpdateFolders ProgramUpdateFolders()
{
    return {Utf16ToUtf8(GetProgramFolder(pfCommonData)), Utf16ToUtf8(GetProgramFolder(pfHidden)),
            Utf16ToUtf8(GetProgramFolder(pfPublic)), Utf16ToUtf8(GetProgramFolder(pfUserData)),
            Utf16ToUtf8(GetProgramFolder(pfUserFolder))};
}

void ApplyUpdateLog() { ApplyUpdateLog(ProgramUpdateFolders(), ProgramState().SettingsVersion); }

void ApplyUpdateLog(const TUpdateFolders& folders, int32_t settingsVersion)
{
    const double userStamp = ReadInstallStamp(folders.UserData + "install_stamp");
    const double installStamp = ReadInstallStamp(folders.Hidden + "install_stamp");
    if (!(installStamp > userStamp))
        return;
    SuspendSounds();
    RegisterFileTypes(false);
    std::vector<std::string> lines;
    LoadInstallLogFile(folders.CommonData + "Update.log", lines);
    const std::string publicFolder = Canonical(folders.Public);
    const std::string& userFolder = folders.User;
    const bool oldSettings = settingsVersion < 40308000;
    double blockStamp = 0;
    for (const std::string& raw : lines) {
        if (!raw.empty() && raw[0] == '*') {
            if (!ParseStampLine(raw, blockStamp))
                blockStamp = 0;
            continue;
        }
        if (raw.empty() || !(blockStamp > userStamp) || publicFolder.empty())
            continue;
        std::string path = Utf16ToUtf8(zrv::platform::CodePageToUtf16(1252, raw));
        bool keep = false;
        if (path.size() >= 2 && path.compare(path.size() - 2, 2, "\t!") == 0) {
            keep = true;
            path.resize(path.size() - 2);
        }
        if (NamesParent(path))
            continue;
        const std::string source = Canonical(path);
        struct stat st{};
        if (source.size() <= publicFolder.size() + 1 || source.compare(0, publicFolder.size(), publicFolder) != 0 ||
            source[publicFolder.size()] != '/' || ::lstat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const std::string target = userFolder + source.substr(publicFolder.size() + 1);
        const size_t slash = target.rfind('/');
        ForceFolders(zrv::platform::Utf8ToUtf16(target.substr(0, slash)));
        if (oldSettings && IsTableOfContentsTemplate(target))
            ::unlink(target.c_str());
        if (keep && ::access(target.c_str(), F_OK) == 0)
            continue;
        CopyOneFile(source, target);
    }
    CopyFolderTree(zrv::platform::Utf8ToUtf16(folders.Hidden), zrv::platform::Utf8ToUtf16(folders.UserData), true, false);
    ResumeSounds();
}
