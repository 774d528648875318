#pragma once
// What an installation leaves behind: the install key and uninstall entry,
// Install.log, install_stamp and Update.log.
#include <cstdint>
#include <string>
#include <vector>

class TInstRegistry;

extern const char* const InstallKeyPath;   // "Software\Scrivora Word Processor\Install"
extern const char* const UninstallKeyPath; // "...\Uninstall\Scrivora Word Processor"
extern const char* const ProductName;      // "Scrivora Word Processor"
extern const char* const ProductVersion;   // "4.4.1.2"
extern const char* const ProductPublisher; // "The Scrivora Word Processor Team"

struct TInstallKeyValues {
    bool KeyExists = false;
    std::string MainDir;
    uint32_t Comps = 0x7FFFFFFF;
    bool InstallToAll = true, DesktopShortcut = true, Launch = true;
};

// Reads the install key with its defaults; MAINDIR falls back to the
// programs folder + "/Scrivora" when missing or no longer a folder.
TInstallKeyValues ReadInstallKey(const TInstRegistry& reg);

// Bits 0 to 3 come from the rows' check states (row 0, always grey,
// counts as unchecked); the other bits keep what was stored.
uint32_t ComposeComps(uint32_t stored, const bool rowChecked[4]);

struct TRegistryWrite {
    std::string MainDir; // trailing separator is dropped
    uint32_t StoredComps = 0x7FFFFFFF;
    bool RowChecked[4] = {false, true, true, true};
    bool InstallToAll = true, DesktopShortcut = true, Launch = true;
    bool Portable = false;
    std::string ProgramPath; // the installed program file
};

// Writes the install key and the uninstall entry and saves the store; a
// portable copy writes nothing. False when the store cannot be saved.
bool WriteRegistry(TInstRegistry& reg, const TRegistryWrite& w);

// Install.log: one line per record, CR LF. A missing log loads as empty.
bool LoadInstallLogFile(const std::string& path, std::vector<std::string>& lines);
bool SaveInstallLogFile(const std::string& path, const std::vector<std::string>& lines);

// install_stamp: the 8 bytes of a day count; shorter files read as 0.
bool WriteInstallStamp(const std::string& path, double installTime);
double ReadInstallStamp(const std::string& path);

// "*" and the 8 bytes of the time, lowest first, as upper-case hex.
std::string UpdateLogStampLine(double installTime);
// Merges the run's public files into Update.log (lines as they stand):
// older lines for the same files go, emptied blocks lose their stamps, a
// new block is appended. Nothing happens without public files.
std::vector<std::string> MergeUpdateLog(std::vector<std::string> existing, std::vector<std::string> publicFiles,
                                        double installTime);
bool WriteUpdateLog(const std::string& path, const std::vector<std::string>& publicFiles, double installTime);

// The program's launchers in the programs menu and (onDesktop) on the
// desktop, for everyone or for the user, each recorded in the install log.
extern const char* const ShortcutName;        // "Scrivora Word Processor.desktop"
extern const char* const ShortcutDescription;
void MakeProgramShortcuts(const std::string& program, const std::string& folder, const std::string& icon,
                          bool forEveryone, bool onDesktop);
