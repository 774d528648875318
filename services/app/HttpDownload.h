#pragma once
// Downloading one file over HTTP into a local file, with progress, retry
// questions after connection or write errors, resumption of a broken
// transfer, and no partial file left behind on failure. Runs on the UI
// thread or on one worker at a time; a worker reaches the user through the
// status record.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/Http.h"

// Flags of HttpDownloadFile.
constexpr int dlQuiet = 1;         // no message boxes; failures only set the state
constexpr int dlProgressBar = 4;   // the progress control is a progress bar
constexpr int dlStatusBar = 8;     // the progress control is the main window's status bar

// What shows the progress: a bar of a dialog or the status bar's progress.
struct TDownloadProgress {
    virtual ~TDownloadProgress() = default;
    virtual void SetRange(int64_t maximum) = 0;
    virtual void SetPosition(int64_t position) = 0;
    virtual void Advance(int64_t count) = 0;
};

// The main window's status-bar progress (flag dlStatusBar), in percent;
// the caller begins and ends the bar's progress mode. UI thread only.
class TStatusBarDownloadProgress : public TDownloadProgress {
public:
    void SetRange(int64_t maximum) override;
    void SetPosition(int64_t position) override;
    void Advance(int64_t count) override { SetPosition(FPos + count); }

private:
    int64_t FMax = 1;
    int64_t FPos = 0;
};

// States of the status record.
enum : uint8_t {
    dsIdle = 0, dsRunning = 1, dsPaused = 2, dsFinished = 3, dsFailed = 4, dsAsking = 5, dsAnswered = 6
};

struct TDownloadThreadStatus {
    std::atomic<uint8_t> State{dsIdle};
    uint8_t Kind = 0;
    uint16_t Buttons = 0;
    std::string Message;
    int32_t Answer = 0;
};
TDownloadThreadStatus& DownloadThreadStatus();

// scheme ("https", "http"; empty means https), host and path (with its query)
// name the file; target is the local file. True when the whole file was
// received and written. limits caps callers that fetch what content names.
bool HttpDownloadFile(const std::u16string& scheme, const std::u16string& host, const std::u16string& path,
                      int flags, TDownloadProgress* progress, const std::u16string& target,
                      const zrv::platform::THttpLimits& limits = {});

// A server address of the settings, "scheme://host[:port]/folder/": https,
// or plain http only to a loopback host. Folder starts and ends with '/'.
struct TServerAddress {
    std::u16string Scheme, Host, Folder;
};
bool SplitServerAddress(const std::u16string& url, TServerAddress& out);

// A message box from any thread: on a worker it is handed to the UI thread
// through the status record and waits for the answer.
int ThreadMessageBox(const std::string& text, int kind, uint16_t buttons);

// The UI side of the handshake, run by the owner of a worker from a timer:
// answers a pending question. True when it showed one.
bool AnswerWorkerQuestion();
// Wakes a worker that waits while paused or for an answer, after the UI
// changed State.
void ResumeDownloadWorker();
