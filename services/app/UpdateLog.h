#pragma once
// Shared data files that a newer installation left in the public data
// folder and listed in Update.log are copied into the user's folder at
// start, once per installation (install_stamp tells which one the user's
// copy has seen); the document types are registered again with them.
#include <cstdint>
#include <string>

// The program folders it works with, each ending with '/'.
struct TUpdateFolders {
    std::string CommonData, Hidden, Public, UserData, User;
};
TUpdateFolders ProgramUpdateFolders();

// Paths of Update.log are confined: only regular files that lie, once
// canonical, inside the public folder are copied, and only into the user
// folder; a line naming ".." is refused. settingsVersion is the version
// that last wrote the settings.
void ApplyUpdateLog(const TUpdateFolders& folders, int32_t settingsVersion);
// With the program's folders; the program block runs it at start.
void ApplyUpdateLog();
