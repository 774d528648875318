#pragma once
// Utility routines of the setup program: paths, folders, temporary files,
// sizes as text, drives (a mount point stands for a drive), file dates,
// shortcuts and the install log. Strings are UTF-8; paths use '/'.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// Shell folder ids the setup asks for.
constexpr int csidlPrograms = 2, csidlPersonal = 5, csidlDesktopDirectory = 16, csidlCommonPrograms = 23,
              csidlCommonDesktopDirectory = 25, csidlAppData = 26, csidlCommonAppData = 35,
              csidlProgramFiles = 38;

// Drive types as the Windows drive-type query numbers them.
constexpr int dtUnknown = 0, dtNoRootDir = 1, dtRemovable = 2, dtFixed = 3, dtRemote = 4, dtCDRom = 5,
              dtRamDisk = 6;

extern const char* const SetupTempPrefix; // "~ScrivoraWordProcessorSetup"

// --- paths ---
void AddBackslash(std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);
std::string GetCurrentFolder();
void PushSetupFolder();
void PopSetupFolder();
bool SameTextAnsi(std::string_view a, std::string_view b);
// A message with its "%s" replaced by arg.
std::string FormatSetupText(const std::string& fmt, const std::string& arg);
bool StartsWithText(std::string_view s, std::string_view prefix);
// Upper-cases what the Western ANSI code page can upper-case; other
// characters stay as they are.
std::u16string AnsiUpperCase(std::u16string s);
std::string GetSpecialFolder(int csidl);

// --- temporary files: one private folder (0700) per run ---
std::string GetSetupTempFolder();
std::string GetUniqueTempName(); // the file is created empty, exclusively
void DeleteSetupTempFiles();     // removes the run's private folder

// --- sizes and drives ---
int64_t GetClusterSize(const std::string& folder);
int64_t RoundUpToClusters(const std::string& folder, int64_t size);
int64_t GetSetupFileSize(const std::string& path); // 0 when missing
int64_t GetFreeSpaceOfPath(const std::string& path); // bytes free to the user, -1 unknown
std::string FormatThousands(int64_t n);
std::string FormatSizeText(int64_t size);
int GetDriveTypeOfPath(const std::string& path);
bool IsPortableDrive(const std::string& path);

// A name as the mount table and the disk label links write it: "\ooo" (three
// octal digits) and "\xhh" stand for the byte.
std::string DecodeMountName(const std::string& s);

// What one mount looks like to the drive-type and portable-drive checks.
struct TMountFacts {
    std::string FsType;
    std::string DevicePath; // resolved sysfs path of the block device, empty if none
    bool Removable = false; // the disk's removable flag
    bool Exists = true;
};
int DriveTypeFromFacts(const TMountFacts& f);
bool IsPortableFromFacts(const TMountFacts& f);
TMountFacts GetMountFacts(const std::string& path);

// --- folders and files ---
bool SetupFolderExists(const std::string& path);
void ForceSetupFolders(const std::string& path);
bool WriteWholeFile(const std::string& path, const void* data, size_t size);
void DeleteSetupFolderTree(const std::string& folder);
bool CreateShortcut(const std::string& link, const std::string& target, const std::string& workFolder,
                    const std::string& description);
// One argument of a desktop entry's Exec key, quoted as the entry rules ask.
std::string ExecArgumentQuote(std::string_view argument);
// The Exec value of a desktop entry that starts target with no arguments.
std::string DesktopExecQuote(const std::string& target);

// A desktop entry of an application: its launcher, the document types it
// opens and its extra actions (the setup's shortcuts, the word processor's
// file types).
struct TDesktopEntry {
    struct TAction {
        std::string Id, Name, Exec;
    };
    std::string Name, Comment;
    std::string Exec; // written as it stands: quote the program with DesktopExecQuote
    std::string Path; // working folder, none when empty
    std::string Icon;
    std::vector<std::string> Categories;
    std::vector<std::string> MimeTypes;
    std::vector<TAction> Actions;
    bool NoDisplay = false; // kept out of the menus
};
std::string DesktopEntryText(const TDesktopEntry& entry);
// Writes the entry as the launcher link (made executable, as desktops want)
// and records it in the install log.
bool CreateShortcut(const std::string& link, const TDesktopEntry& entry);

// --- dates: day counts since 1899-12-30, local time ---
double EncodeDayCount(int year, int month, int day, int hour, int minute, int second);
bool DecodeDayCount(double date, std::tm& out);
// Local time of t at the 2-second resolution of DOS file times.
double UnixTimeToDosDayCount(time_t t);
// The local time that a day count names, seconds rounded down to even.
time_t DosDayCountToUnixTime(double date);
double SetupNow();
double GetSetupFileDate(const std::string& path, int which);
double GetFileWriteDate(const std::string& path);

// --- install log ---
struct TInstallLog {
    std::vector<std::string> Lines;
    std::string Path;
};
// Recorded into SetupRun.Log while SetupRun.LogSuspended is 0.
void AddToInstallLog(const std::string& line);
void SuspendInstallLog();
void ResumeInstallLog();

// --- the word processor ---
std::string WordProcessorSocketPath();
bool IsInstanceRunning();

// --- program state of the setup run ---
// A silent run shows no window; its outcome is the exit code (0 ok, 1 word
// processor running, 2 file not written, 3 no space).
class ISetupMessageUI;
struct TSetupRun {
    bool Silent = false;
    int ExitCode = 0;
    TInstallLog* Log = nullptr; // made by the wizard; null: nothing is recorded
    int LogSuspended = 0;       // 0 = recording on
    // The folders PushSetupFolder left, innermost last.
    std::vector<std::string> FolderStack;
    // The run's own temporary folder ("/"-terminated), made at first use.
    std::string TempFolder;
    // Where messages go; null: the console.
    ISetupMessageUI* MessageUI = nullptr;
    // The setup program's own file when not /proc/self/exe (tests).
    std::string ProgramPath;
};
extern TSetupRun SetupRun;
