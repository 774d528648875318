/*
 * Fetches a file over HTTP in a loop of attempts, each of which continues after the bytes already
 * written or starts again from nothing. HttpFetch calls back with the start of the answer and then
 * with the data; the callbacks open and write the target, move the progress and hold the transfer
 * while it is paused. On a worker thread the shared status record carries states and questions:
 * the worker posts a question and waits, and the UI thread answers it in AnswerWorkerQuestion and
 * wakes it. SplitServerAddress stands apart and takes a configured address to pieces.
 */
#include "services/app/HttpDownload.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "document/DocDeps.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "platform/FileIO.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"

using zrv::platform::THttpResult;

namespace {

constexpr const char* ConnectMessage =
    "Cannot connect to the remote host %s.\rPlease make sure that your computer is online, and your security "
    "software (antivirus, firewall, etc) does not prevent Scrivora from accessing the internet.";
constexpr const char* WriteMessage = "Error writing file \"%s\".";
// Used when the answer gives no length. Two such answers compare equal, so a resumed transfer goes
// on, and the percentage stays at 0 for a small file: 10,000,000 * 100 / 2147483647 is 0.
constexpr int64_t UnknownLength = 0x7FFFFFFF;

bool OnUiThread()
{
    // With MainThreadID still 0 every thread counts as the UI thread, so message boxes show
    // directly and nothing waits for an answer from elsewhere.
    return MainThreadID == 0 || GetCurrentThreadId() == MainThreadID;
}

void SetWorkerState(uint8_t state)
{
    if (!OnUiThread()) DownloadThreadStatus().State = state;
}

// The worker's waits: woken by the UI's changes of State, and checking
// again now and then, since the record's writers set State directly.
struct TWorkerWait {
    std::mutex Lock;
    std::condition_variable Changed;
} g_wait;

template <class Pred> void WaitFor(Pred done)
{
    std::unique_lock<std::mutex> lock(g_wait.Lock);
    while (!done())
        g_wait.Changed.wait_for(lock, std::chrono::milliseconds(50));
}

void WaitWhilePaused()
{
    auto& s = DownloadThreadStatus();
    if (!OnUiThread())
        WaitFor([&] { return s.State != dsPaused; });
}

std::string Replace(const char* format, const std::string& arg)
{
    std::string text(format);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, arg);
    return text;
}

// Asks Abort/Retry unless quiet; on Retry puts back the state the worker had.
bool AskRetry(int flags, const char* format, const std::string& arg)
{
    if (flags & dlQuiet) return false;
    const uint8_t remembered = DownloadThreadStatus().State;
    const int answer = ThreadMessageBox(Replace(format, arg), mkError, mbAbort | mbRetry);
    if (answer != mrRetry) return false;
    SetWorkerState(remembered);
    return true;
}

} // namespace

// At least 1, because SetPosition divides by it. With a range of 1000, position 250 shows as 25
// percent.
void TStatusBarDownloadProgress::SetRange(int64_t maximum) { FMax = std::max<int64_t>(maximum, 1); }

void TStatusBarDownloadProgress::SetPosition(int64_t position)
{
    FPos = position;
    DocServices.Progress(int32_t(std::clamp<int64_t>(FPos * 100 / FMax, 0, 100)));
}

TDownloadThreadStatus& DownloadThreadStatus()
{
    static TDownloadThreadStatus status;
    return status;
}

int ThreadMessageBox(const std::string& text, int kind, uint16_t buttons)
{
    if (OnUiThread()) return AskMessageBox(text, kind, buttons);
    auto& s = DownloadThreadStatus();
    s.Message = text;
    s.Kind = uint8_t(kind);
    s.Buttons = buttons;
    // Set last: State is atomic, so a UI thread that sees dsAsking also sees the text, kind and
    // buttons stored before it.
    s.State = dsAsking;
    WaitFor([&] { return s.State == dsAnswered; });
    return s.Answer;
}

bool AnswerWorkerQuestion()
{
    auto& s = DownloadThreadStatus();
    if (s.State != dsAsking) return false;
    // State leaves dsAsking before the box opens, so a timer tick that arrives while the box is up
    // finds no question and opens no second one.
    s.State = dsPaused;
    s.Answer = AskMessageBox(s.Message, s.Kind, s.Buttons);
    s.State = dsAnswered;
    ResumeDownloadWorker();
    return true;
}

void ResumeDownloadWorker()
{
    // The worker holds this lock from testing its condition until it sleeps, so a notification
    // sent under the lock cannot fall between the two and be lost.
    std::lock_guard<std::mutex> lock(g_wait.Lock);
    g_wait.Changed.notify_all();
}

bool HttpDownloadFile(const std::u16string& scheme, const std::u16string& host, const std::u16string& path,
                      int flags, TDownloadProgress* progress, const std::u16string& target,
                      const zrv::platform::THttpLimits& limits)
{
    // Plain HTTP only when the caller names it; never as a fall-back.
    const std::string proto = scheme == u"http" ? "http" : "https";
    const std::string hostText = zrv::platform::Utf16ToUtf8(host);
    std::string rel = zrv::platform::Utf16ToUtf8(path);
    if (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
    const std::string url = proto + "://" + hostText + "/" + rel;
    const std::string file = zrv::platform::Utf16ToUtf8(target);
    auto& status = DownloadThreadStatus();

    int64_t resumeOffset = 0, lastLength = 0;
    std::string validator;
    bool success = false;
    for (;;) {
        int fd = -1;
        bool writeFailed = false, stoppedByUi = false, restart = false;
        auto onStart = [&](const zrv::platform::THttpStart& s) {
            const int64_t length = s.TotalLength >= 0 ? s.TotalLength : UnknownLength;
            // Another length means another file: what was kept does not fit it.
            restart = resumeOffset > 0 && length != lastLength;
            // With 600 of 1000 bytes kept, a new length of 1200 sets restart: no file is opened,
            // onData refuses the data, and the next attempt asks from 0.
            lastLength = length;
            if (restart) return;
            if (resumeOffset == 0) validator = s.Validator;
            if (progress && (flags & (dlProgressBar | dlStatusBar))) {
                progress->SetRange(length);
                progress->SetPosition(resumeOffset);
            }
            // Appending keeps the bytes of earlier attempts, truncating drops them. A failed open
            // leaves fd at -1; onData then treats it like a failed write and asks the same
            // question.
            fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (resumeOffset > 0 ? O_APPEND : O_TRUNC), 0600);
        };
        auto onData = [&](const uint8_t* data, size_t count) {
            if (restart) return false;
            while (fd < 0 || WriteAll(fd, data, count) != 0) {
                if (!AskRetry(flags, WriteMessage, file)) {
                    writeFailed = true;
                    SetWorkerState(dsFailed);
                    return false;
                }
                if (fd < 0) fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_APPEND, 0600);
            }
            if (progress && (flags & (dlProgressBar | dlStatusBar))) progress->Advance(int64_t(count));
            resumeOffset += int64_t(count);
            // Waiting inside the callback holds up the transfer itself. The UI may end it
            // meanwhile by setting dsFinished or dsFailed, and stoppedByUi keeps that state from
            // being overwritten after the fetch.
            WaitWhilePaused();
            if (!OnUiThread() && (status.State == dsFinished || status.State == dsFailed)) {
                stoppedByUi = true;
                return false;
            }
            return true;
        };
        const THttpResult r = zrv::platform::HttpFetch(url, resumeOffset, limits, onStart, onData, validator);
        if (fd >= 0) ::close(fd);

        bool retry = false;
        if (restart) {
            resumeOffset = 0;
            retry = true;
        } else if (r == THttpResult::Done) {
            success = true;
            SetWorkerState(dsFinished);
        } else if (r == THttpResult::RangeRefused && resumeOffset > 0) {
            // The server would not continue where the last attempt ended: start again.
            resumeOffset = 0;
            retry = true;
        } else if (r == THttpResult::CannotConnect || r == THttpResult::ReadError) {
            retry = AskRetry(flags, ConnectMessage, hostText);
            if (!retry) SetWorkerState(dsFailed);
            // Without a validator nothing proves the rest belongs to the bytes kept.
            if (retry && validator.empty()) resumeOffset = 0;
        } else if (!writeFailed && !stoppedByUi) {
            SetWorkerState(dsFailed); // too large, or a range nobody asked for
        }
        if (retry) continue;
        break;
    }
    // Reached once no further attempt follows, so the bytes kept for resuming are dropped too.
    if (!success) ::unlink(file.c_str());
    return success;
}

bool SplitServerAddress(const std::u16string& url, TServerAddress& out)
{
    const size_t sep = url.find(u"://");
    if (url.empty() || sep == std::u16string::npos)
        return false;
    out.Scheme = url.substr(0, sep);
    const std::u16string rest = url.substr(sep + 3);
    const size_t slash = rest.find(u'/');
    out.Host = rest.substr(0, slash);
    out.Folder = slash == std::u16string::npos ? u"/" : rest.substr(slash);
    if (out.Folder.back() != u'/')
        out.Folder += u'/';
    // Text before an @ would be a user name and not the host. The fields of out are already filled
    // here, so they count only when the result is true.
    if (out.Host.empty() || out.Host.find_first_of(u"@ \\") != std::u16string::npos)
        return false;
    if (out.Scheme == u"https")
        return true;
    // Plain HTTP only to this computer (the tests' servers).
    const std::u16string name = out.Host.substr(0, out.Host.rfind(u':') == std::u16string::npos || out.Host[0] == u'['
                                                        ? out.Host.size()
                                                        : out.Host.rfind(u':'));
    // The port is cut from name, so "localhost:8000" compares as "localhost". A host that begins
    // with a bracket has colons of its own; it stays whole and is matched by its start.
    return out.Scheme == u"http" && (name == u"127.0.0.1" || name == u"localhost" || out.Host.rfind(u"[::1]", 0) == 0);
}

