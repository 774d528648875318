/*
 * Maps Windows shell folder numbers to Linux paths. A user's folders come from XDG variables or
 * user-dirs.dirs and fall back to places below HomeFolder(); system folders go through System(),
 * which puts the root kept in systemInstall in front. KnownFolderPath takes the choice between the
 * two from its caller's forEveryone and does not ask SetupRunsForEveryone itself. The path tests
 * at the end use the same System() root, so they move along with it.
 */
#include "platform/KnownFolders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace zrv::platform {

namespace {

// Where a system-wide install goes, as tests set it: whether setup runs for
// everyone (-1: as the user id says) and the root the system folders are
// found under (empty: "/").
struct TSystemInstall {
    int EveryoneOverride = -1;
    std::string Root;
};
TSystemInstall systemInstall;

// A relative or missing HOME is passed over for the password database entry, and /tmp is the last
// resort, so the result is absolute in every case.
std::string HomeFolder()
{
    if (const char* h = std::getenv("HOME"); h && *h == '/')
        return h;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
        return pw->pw_dir;
    return "/tmp";
}

std::string WithoutSlash(std::string s)
{
    // The size test keeps a lone "/" from becoming empty.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// An absolute folder named by an XDG variable, else the fallback below home.
std::string EnvFolder(const char* var, const char* belowHome)
{
    if (const char* v = std::getenv(var); v && *v == '/')
        return WithoutSlash(v);
    return HomeFolder() + "/" + belowHome;
}

// A folder of user-dirs.dirs ("XDG_DOCUMENTS_DIR", ...), else home/fallback.
std::string UserDir(const std::string& key, const char* fallback)
{
    const std::string home = HomeFolder();
    std::ifstream in(EnvFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        // The comparison includes the equals sign, so a longer key with the same beginning does
        // not match.
        if (line.compare(0, key.size() + 1, key + "=") != 0)
            continue;
        std::string v = line.substr(key.size() + 1);
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        if (v.compare(0, 5, "$HOME") == 0)
            v = home + v.substr(5);
        std::string r;
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i] == '\\' && i + 1 < v.size())
                ++i;
            r += v[i];
        }
        // A relative path or one containing "/.." is not used, and the search goes on with the
        // next line.
        if (!r.empty() && r[0] == '/' && r.find("/..") == std::string::npos)
            return WithoutSlash(r);
    }
    return home + "/" + fallback;
}

std::string System(const char* path) { return systemInstall.Root + path; }

bool StartsWithFolder(const std::string& path, const std::string& folder)
{
    std::string f = WithoutSlash(folder);
    // The character after the prefix has to be a slash: /usr/bin lies in /usr, /usrlocal does not.
    return path == f || (path.size() > f.size() && path.compare(0, f.size(), f) == 0 && path[f.size()] == '/');
}

} // namespace

std::string KnownFolderPath(int folder, bool forEveryone)
{
    switch (folder) {
    case kfPrograms: return EnvFolder("XDG_DATA_HOME", ".local/share") + "/applications";
    case kfPersonal: return UserDir("XDG_DOCUMENTS_DIR", "Documents");
    case kfDesktopDirectory: return UserDir("XDG_DESKTOP_DIR", "Desktop");
    case kfCommonPrograms: return System("/usr/local/share/applications");
    // Desktops have no folder of launchers shared by every user.
    case kfCommonDesktopDirectory: return std::string();
    case kfAppData: return EnvFolder("XDG_CONFIG_HOME", ".config");
    case kfCommonAppData: return forEveryone ? System("/usr/local/share") : EnvFolder("XDG_DATA_HOME", ".local/share");
    case kfProgramFiles: return forEveryone ? System("/opt") : HomeFolder() + "/.local/lib";
    case kfMyPictures: return UserDir("XDG_PICTURES_DIR", "Pictures");
    default: return std::string();
    }
}

bool SetupRunsForEveryone() { return systemInstall.EveryoneOverride >= 0 ? systemInstall.EveryoneOverride != 0 : geteuid() == 0; }

void SetRunsForEveryoneOverride(int value) { systemInstall.EveryoneOverride = value; }

// The root "/" is stored as empty because System() appends paths that start with a slash.
void SetSystemFolderRoot(const std::string& root) { systemInstall.Root = root == "/" ? std::string() : WithoutSlash(root); }

const std::string& SystemFolderRoot() { return systemInstall.Root; }

bool IsInsideProgramFolders(const std::string& folder)
{
    for (const std::string& root : {System("/usr"), System("/opt"), HomeFolder() + "/.local"})
        if (StartsWithFolder(folder, root))
            return true;
    return false;
}

bool IsSystemProgramPath(const std::string& path)
{
    return StartsWithFolder(path, System("/usr")) || StartsWithFolder(path, System("/opt"));
}

}
