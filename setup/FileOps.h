#pragma once
// File writing and removal that never follow a symbolic link where the
// setup does not expect one.
#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// Writes a new file next to path and renames it over path when complete.
// mtime, when given, becomes the file's last-write time.
bool WriteFileReplacing(const std::string& path, const void* data, size_t size, unsigned mode,
                        const timespec* mtime);
bool WriteFileReplacingAt(int dirFd, const std::string& name, const void* data, size_t size, unsigned mode,
                          const timespec* mtime);

// Opens (and makes, where missing) the folders of parts below the folder
// baseFd, refusing symbolic links on the way. made is told of each folder
// it makes, with its index in parts. Returns the last folder's descriptor
// or -1.
int OpenFoldersBelow(int baseFd, const std::vector<std::string>& parts,
                     const std::function<void(size_t)>& made);

// Removes the folder and all below it; links are removed, never followed.
void RemoveTreeNoFollow(const std::string& folder);
