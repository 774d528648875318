#pragma once
// Web and mail addresses, opening link targets, shortcuts, the program's
// folders and folder-tree operations. Paths are UTF-16 with '/' separators.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TURLComponents {
    std::u16string Scheme;
    std::u16string Host;
    std::u16string Path;
    std::u16string Params;
    std::u16string Query;
    std::u16string Fragment;
    uint8_t AbsolutePath = 0;
    uint8_t FileScheme = 0;
};

TURLComponents ParseUrl(std::u16string_view text);
std::u16string ResolveUrl(std::u16string_view base, std::u16string_view reference,
                          TURLComponents* components = nullptr);
bool HasUrlScheme(std::u16string_view text);
std::u16string EnsureUrlScheme(std::u16string_view text);
bool IsUrlLike(std::u16string_view text);
// The known address endings (sorted); the options may replace them.
std::vector<std::u16string>& UrlEndings();

// Results of ShellOpen: above 32 is success.
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_NOASSOC = 31;
// Opens a file, folder or address with the desktop's handler (xdg-open).
int ShellOpen(const std::u16string& target);
void OpenLinkTarget(std::u16string_view target);

// What opening a link needs of the document windows (installed by them).
struct TShellHooks {
    // Brings the window of an open document to the front; false when the
    // document is not open here (the default).
    bool (*ActivateOpenDocument)(const std::u16string& path) = [](const std::u16string&) { return false; };
    // Opens a document in the program; false when it cannot (the default:
    // the desktop's program opens it).
    bool (*OpenDocumentFile)(const std::u16string& path) = [](const std::u16string&) { return false; };
};
TShellHooks& ShellHooks();
// The options the link and delete code reads: linked documents open in the
// program (load and save flags), deleted files skip the trash (default-off
// general flags).
bool OpenLinkedDocsInProgram();
bool DeletePermanently();

bool IsDocumentFileName(std::u16string_view name);
bool IsPictureFileName(std::u16string_view name);
bool IsWebOrMediaFileName(std::u16string_view name);
// Programs and scripts, and desktop entries: never started from a link.
bool IsRunnableFile(const std::u16string& path);

// Shortcuts are desktop entries.
bool IsShellLinkFile(std::u16string_view name);
std::u16string ResolveShellLink(const std::u16string& linkFile);
bool CreateShellLink(const std::u16string& linkFile, const std::u16string& target, const std::u16string* arguments,
                     const std::u16string* description, const std::u16string& workingFolder);
std::u16string ReadUrlShortcut(std::u16string_view content);

bool BrowseForFolder(const std::u16string& title, std::u16string& folder);
void OpenFolderAndSelect(const std::u16string& file);

// CSIDL numbers the program asks for.
constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_APPDATA = 26;
constexpr int CSIDL_COMMON_APPDATA = 35;
constexpr int CSIDL_PROGRAM_FILES = 38;
constexpr int CSIDL_MYPICTURES = 39;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
std::u16string GetShellFolderPath(int csidl);

enum { pfCommonData = 0, pfHidden = 1, pfPublic = 2, pfUserData = 3, pfUserFolder = 4, pfSpellcheck = 5 };
std::u16string GetProgramFolder(int kind);
// The default user folder: the Documents folder + "Scrivora/".
std::u16string DefaultUserFolder();
// Forgets the cached folders (after the user folder changed, and in tests).
void ResetProgramFolders();

bool FolderExists(const std::u16string& path);
bool ForceFolders(const std::u16string& path);
bool IsFolderEmpty(const std::u16string& path);
std::u16string AddTrailingBackslash(std::u16string_view path);
std::u16string RemoveTrailingBackslash(std::u16string_view path);
std::vector<std::u16string> SplitPathIntoList(std::u16string_view path);
int64_t GetClusterSize(const std::u16string& folder);
int64_t GetFolderSizeOnDisk(const std::u16string& folder);
void FindFilesRecursive(const std::u16string& folder, std::u16string_view mask, std::vector<std::u16string>& list,
                        bool withEmptyFolders);
void RemoveEmptySubfolders(const std::u16string& folder);
bool RecycleFile(const std::u16string& path);
// Through a new file renamed into place; the copy keeps the source's write time.
bool CopyOneFile(const std::string& src, const std::string& dst);
bool DeleteFolderTree(const std::u16string& folder, bool toRecycleBin);
bool CopyFolderTree(const std::u16string& source, const std::u16string& destination, bool overwrite, bool move);
