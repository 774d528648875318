#pragma once
// Where the shell folders of Windows lie here: one table for the word
// processor and its setup. A copy installed for everyone (by root) lives in
// the system's folders, one installed for a user below the user's home.
#include <string>

namespace zrv::platform {

// The shell folders by their Windows numbers.
constexpr int kfPrograms = 2, kfPersonal = 5, kfDesktopDirectory = 16, kfCommonPrograms = 23,
              kfCommonDesktopDirectory = 25, kfAppData = 26, kfCommonAppData = 35, kfProgramFiles = 38,
              kfMyPictures = 39;

// The folder, without a trailing '/'; empty when the system has none.
// forEveryone: the folders of a copy installed for everyone (the programs
// folder and the common data folder are then the system's).
std::string KnownFolderPath(int folder, bool forEveryone);

// Whether the setup installs for everyone: it runs as root.
bool SetupRunsForEveryone();
// Tests pretend to run as root (1), as a user (0), or ask the system (-1).
void SetRunsForEveryoneOverride(int value);

// Tests move the system's folders (/opt, /usr) below this folder.
void SetSystemFolderRoot(const std::string& root);
const std::string& SystemFolderRoot();

// Folders that hold installed programs, where a portable copy never goes:
// /usr, /opt and ~/.local.
bool IsInsideProgramFolders(const std::string& folder);
// A program file below /usr or /opt: a copy installed for everyone.
bool IsSystemProgramPath(const std::string& path);

}
