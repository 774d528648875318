#pragma once
// Install to a drive or folder (command 660): an ordinary installation makes
// a portable copy (the program, its data tree, zrv.dat and Scrivora.ini in
// one folder), a portable copy installs an ordinary one in the setup's
// per-user layout with its launchers, Install.log and install key. The
// files are copied on a worker that hands its questions to the dialog; the
// records are written only when every copy ended.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "services/app/HttpDownload.h"

// Kinds of copy made (the running copy's opposite).
enum : uint8_t { itPortableTarget = 0, itOrdinaryTarget = 1 };
uint8_t InstallToTarget();

// Kind 3: the user's application data folder + "Scrivora/"; kind 4: the
// user folder zrv.dat there names, else the documents folder + "Scrivora/".
std::u16string GetInstallToFolder(int kind);

// The edit's text as a destination: trimmed, a relative path goes onto the
// volume's root, a volume root or the programs folder gets "Scrivora", no
// final '/'.
std::u16string NormalizeInstallDestination(const std::u16string& text, const std::u16string& volumeRoot);
// A portable copy never goes below the system's or the user's program folders.
bool InstallDestinationAllowed(uint8_t target, const std::u16string& destination);

// Sources[i] is copied to Targets[i]; a target ending with '/' is a folder
// to make (its source is empty).
struct TInstallCopyList {
    std::vector<std::u16string> Sources, Targets;
    void AddFile(const std::u16string& source, const std::u16string& target);
    void AddFolder(const std::u16string& sourceFolder, const std::u16string& targetFolder);
};
// destination ends with '/'. The portable list writes the current settings
// into a temporary file it names as a source.
TInstallCopyList BuildInstallCopyList(uint8_t target, const std::u16string& destination);

// The worker's status record: the download's states and handshake, plus the
// number of pairs copied.
struct TInstallThreadStatus : TDownloadThreadStatus {
    std::atomic<int32_t> CopiedCount{0};
};

// The copy of one pair; a failure asks Abort/Retry/Ignore through the status
// record (a missing source counts as done). False on Abort.
bool CopyInstallFile(const std::u16string& source, const std::u16string& target, TInstallThreadStatus& status);

// Copies the list on a thread of its own, which is joined, never left to free itself.
class TInstallThread {
public:
    TInstallThread(TInstallCopyList list, TInstallThreadStatus& status);
    ~TInstallThread();
    void Join();

private:
    TInstallCopyList FList;
    TInstallThreadStatus& FStatus;
    std::thread FThread;
};
// The UI side of the handshake: answers a pending question; true when it did.
bool AnswerInstallQuestion(TInstallThreadStatus& status);

// After every copy ended: an ordinary copy's launchers, Install.log, install
// key and settings; the closing message either way. False when a record
// could not be written (the message says so).
bool FinishInstall(uint8_t target, const std::u16string& destination);

void ShowInstallToDialog();
