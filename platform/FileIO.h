#pragma once
// Whole reads and writes on a file descriptor: interrupted and partial
// transfers are continued until done, the end of the file or an error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads up to size bytes at offset; the count read (less at the end of the file or on an error).
size_t PreadUpTo(int fd, void* data, size_t size, uint64_t offset);
// Reads exactly size bytes at offset; false on a short read or an error.
bool PreadAll(int fd, void* data, size_t size, uint64_t offset);
// Reads up to size bytes at the file position; the count read (less only at
// the end of the file), or -1 on an error.
int64_t ReadUpTo(int fd, void* data, size_t size);
// Writes all size bytes at offset; false on an error.
bool PwriteAll(int fd, const void* data, size_t size, uint64_t offset);
// Writes all size bytes at the file position; 0, or the errno of the failure.
int WriteAll(int fd, const void* data, size_t size);

// The names in a folder, without "." and ".."; none when it cannot be read.
std::vector<std::string> FolderNames(const std::string& folder);
// The same for a folder open as fd, which stays open, read from its start.
std::vector<std::string> FolderNamesAt(int fd);
