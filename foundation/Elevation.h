#pragma once
// Beyond the program's own files: restarting the program, registering its
// document types with the desktop and removing an installed copy.
//
// A copy is installed per user, so nothing asks for administrator rights:
// the process is "elevated" only when it runs as root. The document types
// are the MimeType line of the program's desktop entry and a MIME package
// for its own two types, installed in user mode through xdg-desktop-menu and
// xdg-mime; they offer the program among the applications that open a type
// and never change the user's default application.
#include <string>
#include <vector>

bool IsElevated();

// The program itself, with the arguments it was started with, becomes the
// program to start after shut-down.
void RequestRestart();
// Asks whether to restart (and to close other running copies); true after
// RequestRestart. mainClosing: the main window is already closing.
bool AskRestart(bool mainClosing = false);

// The names the registration uses.
extern const char* const DesktopEntryName;  // scrivora-wordprocessor.desktop
extern const char* const MimePackageName;   // scrivora-types.xml
extern const char* const EncryptedMimeType; // application/x-scrivora-encrypted
extern const char* const ProjectMimeType;   // application/x-scrivora-project
// The types of the MimeType line, the program's own two included.
const std::vector<std::string>& ProgramMimeTypes();
// The desktop entry and MIME package texts for the program file.
std::string ProgramDesktopEntry(const std::string& programPath);
std::string ProgramMimePackage();

// Registers (or with remove, unregisters) the document types for the
// program file; false when a step failed.
bool RegisterFileTypes(bool remove);

struct TUninstallPlaces {
    std::string ProgramPath;   // the program file
    std::string InstallFolder; // its folder; Install.log lies there
    // Folders whose logged desktop entries and empty folders may go.
    std::vector<std::string> EntryFolders;
    std::string DataFolder;    // the program's data folder ("Scrivora")
    std::string UserFolder;    // named in the closing message, never removed
    std::string InstanceSocket;
};
// The places of the running copy.
TUninstallPlaces CurrentUninstallPlaces();
// The built-in uninstaller (switch ui): true when it ran to its end or
// stopped; the process ends after it either way.
bool Uninstall(const TUninstallPlaces& places = CurrentUninstallPlaces());
// Whether the uninstaller may remove a logged path: a regular file or a
// folder (not a link) that lies, canonically, inside one of the folders.
bool MayRemoveLoggedPath(const std::string& path, const std::vector<std::string>& folders);
