#pragma once
// The private per-user temporary folder: mode 0700, owned by this user, never
// a symbolic link. Files in it are created exclusively; clean-up never follows
// a symbolic link.
#include <functional>
#include <string>
#include <string_view>

namespace zrv::platform {

// The folder's path, ending with '/'. Chosen on first use: "zrv" under
// $XDG_RUNTIME_DIR when that is a folder of this user's, else "zrv-<uid>"
// under $TMPDIR or /tmp. A folder of that name that is a symbolic link or
// belongs to someone else is refused and a fresh folder of a unique name is
// made beside it instead; one of ours with a wider mode is narrowed to 0700.
// Throws std::system_error when no folder can be had.
std::string PrivateTempFolder();

struct TempFile {
    std::string path;
    int fd = -1; // open for reading and writing; the caller closes it
};

// Creates name (a plain name, no '/') in the folder with O_EXCL and
// O_NOFOLLOW, mode 0600, and notes it as this process's. Returns the open
// descriptor, or -1 with errno set (EEXIST when the name is taken).
int CreateTempFileExclusive(std::string_view name);

// A new file prefix<n>suffix with the first free n of a counter that only
// grows; never reuses or opens an existing entry.
TempFile CreateUniqueTempFile(std::string_view prefix, std::string_view suffix);

// A new folder prefix<n> (mode 0700), ending with '/'; noted as this process's.
std::string CreateUniqueTempSubfolder(std::string_view prefix);

// Whether name (a plain name) was created in the folder by this process.
bool IsOwnTempEntry(std::string_view name);

// Removes one entry directly inside the folder: a file, a symbolic link
// itself, or a folder with its whole content, never following a link.
// True when the entry is gone afterwards.
bool RemoveTempEntry(std::string_view name);

// Removes every entry directly inside folder (a path, itself no link) whose
// name match accepts, that belongs to this user and is no symbolic link,
// working through the folder's descriptor: a name swapped for a link after
// the check is unlinked as the link, never followed. Returns how many went.
int RemoveMatchingEntries(const std::string& folder, const std::function<bool(std::string_view)>& match);

// Removes every entry this process created in the folder and still finds
// there; entries of others are left alone.
void CleanOwnTempEntries();

// Forgets the chosen folder and the entries noted so far, so that a test can
// choose again after changing the environment.
void ResetTempFolderForTesting();

}
