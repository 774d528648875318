#pragma once
// One running copy per user: a second start hands its documents to the
// running copy and ends. The copies find each other through a local socket
// in the user's runtime folder that only the same user may use.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Requests of the hand-over (the low byte of message 2024).
constexpr unsigned WM_INSTANCE_HANDOVER = 2024;
enum : uint8_t {
    icRestore = 0,         // restore and come to front
    icAlive = 1,           // answers 1
    icOpen = 2,            // open the named document
    icPrint = 3,           // print the named document
    icMinimizedQuery = 4,  // 1 when minimised
    icMinimize = 5,
    icSettingsQuery = 6,   // 1 when running with switch dls
};
// Query index (0..4) -> the code sent.
uint8_t InstanceQueryCode(int queryIndex);

// "zrv-instance" in $XDG_RUNTIME_DIR (a folder of this user's); without one,
// "instance" in a private folder "zrv-<uid>" under /tmp.
std::string InstanceSocketPath();

// ---- the receiving side (the main window's part) ----

// What the receiver does with the main window.
void RestoreMainWindow(); // and brings it to the front
bool MainWindowMinimized();
void MinimizeMainWindow();
bool ProgramTerminating();

struct THandedOverDocument {
    std::u16string Path;
    uint8_t Code = icOpen; // icOpen or icPrint
};

struct TInstanceReceiverHooks {
    // Nothing is answered while terminating, saving after an error, or
    // printing in print mode 2.
    bool (*Refusing)() = &ProgramTerminating;
    // Opens one queued document (the application shell); false when it was
    // not taken, and the queue keeps it.
    bool (*OpenDocument)(const THandedOverDocument&) = [](const THandedOverDocument&) { return false; };
};
TInstanceReceiverHooks& InstanceReceiverHooks();

// The receiver's answer to one request.
int32_t HandleInstanceRequest(uint8_t code, const std::u16string& path);
// Documents handed over and not opened yet, oldest first.
std::vector<THandedOverDocument>& HandedOverDocuments();
// Opens the oldest queued document (one per idle pass); true when one was.
bool OpenHandedOverDocuments();

// Listens on the socket (when no other copy does); the message loop serves
// the requests. False when another copy holds it or it cannot be made.
bool StartInstanceServer(const std::string& path = InstanceSocketPath());
void StopInstanceServer();
bool InstanceServerRunning();

// ---- the asking side ----

// A connection to a running copy that answered a query.
class TInstanceLink {
public:
    explicit TInstanceLink(int fd) : FFd(fd) {}
    ~TInstanceLink();
    TInstanceLink(const TInstanceLink&) = delete;
    TInstanceLink& operator=(const TInstanceLink&) = delete;
    // Sends a request and waits for the answer; -1 when the link failed.
    int32_t Send(uint8_t code, const std::u16string& path = std::u16string());

private:
    int FFd;
};

// The running copy when it answers the query of that index, else null.
std::unique_ptr<TInstanceLink> FindInstanceWindow(int queryIndex, const std::string& path = InstanceSocketPath());
// 1 when a copy listens on the socket, else 0.
int CountInstanceWindows(const std::string& path = InstanceSocketPath());
// Whether a copy runs now (the start-up test of the program block).
bool InstanceRunning();

// Step 8 of the start: true when the documents went to a running copy and
// this process must end. Waits are injectable for tests.
struct THandOverWaits {
    int LockTries = 51;
    int AliveTries = 31;
    int SleepMs = 100;
};
bool HandOver(const THandOverWaits& waits = THandOverWaits());
