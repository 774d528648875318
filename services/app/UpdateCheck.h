#pragma once
// The update check: the update-information file from the update server
// (versions with release notes, the newest beta, the standard sound
// scheme's size, news items), the automatic check after start, the "Check
// for Updates" command and its dialog, which fetches the new setup program
// and its signature into the private temporary folder and makes it the
// program to run at exit only once the signature verifies. Also the shared
// data files a newer installation listed in Update.log, applied at start.
#include <cstdint>
#include <string>

class TIniFile;

// The version of this build as a number, and as text.
constexpr int32_t CurrentVersionNumber = 40401002;
extern const char* const CurrentVersionText; // "4.4.1.2"

// "a.b.c.d" as a × 10,000,000 + b × 100,000 + c × 1,000 + d.
int32_t ParseVersionNumber(const std::string& text);

// States of TNewsData and of the automatic check.
enum : uint8_t { nsNotStarted = 0, nsDownloading = 1, nsFailed = 2, nsRead = 3 };
enum : uint8_t { asNotStarted = 0, asRunning = 1, asHandled = 2 };

struct TNewsData {
    uint8_t State = nsNotStarted;
    std::u16string TempFile;
    std::string UpdateURL;
    std::string Details;
    std::string BetaVersion;
    std::string BetaURL;
    bool NewerFound = false;
    std::string LatestVersion;
    std::string News; // items joined by CR: Details CR ID CR URL for each
    int32_t SoundSchemeSize = 0;
};
TNewsData& NewsData();
uint8_t& UpdateAutoState();

// The servers (settings Internet/UpdateServer and Internet/WebSite): an
// https address, or http only for a loopback host.
std::u16string UpdateServerSetting();
void SetUpdateServerSetting(const std::u16string& url);
std::u16string WebSiteSetting();
void SetWebSiteSetting(const std::u16string& url);
// The update server's host name, for messages.
std::string UpdateHostName();

// Reads a downloaded update-information file into NewsData (State 3);
// today is a day number (days since 1970-01-01) for the news items' age.
void ReadNewsFile(const std::u16string& path, int64_t today);
void StartNewsDownload();
// Waits for the running download, then reads its file.
void ProcessNewsData();
// True once the running news download has ended (or none runs).
bool NewsDownloadEnded();

void CheckForUpdatesCommand();

// One step of the automatic check and the notifications it makes, run by
// the main window's idle handler while it is enabled.
void UpdateCheckIdleStep();

struct TDownloadProgress;
// The update dialog's download (on its worker): UpdateURL and its ".sig"
// into the private temporary folder; false when the program did not come.
bool DownloadSetupFiles(TDownloadProgress* progress);
// On the UI thread after the download: the verified program's path, or
// empty after the files were deleted and the error shown.
std::u16string VerifyDownloadedSetup();
// Both in a row (tests).
std::u16string DownloadAndVerifySetup(TDownloadProgress* progress);
// Makes a verified setup program the program to run at exit, with "-d"
// and the program folder as its arguments.
void SetSetupToRunAtExit(const std::u16string& setupPath);

// Fills the removable-drive question of the document files, reads the
// servers from the settings and registers the end of the notifications.
void InstallUpdateCheck();
// The servers and release key of the settings' Internet section; made with
// the service managers, once the storage is chosen.
void LoadInternetSettings();
void SaveInternetSettings(TIniFile* ini);
// Frees the update check's state (program end, tests).
void DoneUpdateCheck();
