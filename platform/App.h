#pragma once
// The application object: starts the toolkit, runs the message loop with
// its idle pass, and routes exceptions that reach the loop to one hook.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "platform/Object.h"
#include "platform/Messages.h"

class TApplication : public TObject {
public:
    // Starts the toolkit (its own high-DPI scaling off: one program pixel is
    // one device pixel). Only one application object may exist.
    TApplication(int& argc, char** argv);
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    ~TApplication() override;

    // Runs the loop until Terminate (or WM_QUIT).
    void Run();
    // One step of the loop: delivers what is queued; when nothing was, runs
    // the idle pass once and, unless the idle handler asked for more, waits
    // for the next message.
    void HandleMessage();
    // Delivers everything queued now and returns without waiting.
    void ProcessMessages();
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // Lets the loop run again after Terminate (test programs run many loops).
    void ResumeAfterTerminate() { FTerminated = false; }

    // Runs the loop until done() is true or the application terminates;
    // the base of modal windows.
    void ModalLoop(const std::function<bool()>& done);

    // The idle pass; set done to false to be called again without waiting.
    std::function<void(bool& done)> OnIdle;
    // An exception that reaches the loop; without a hook it is written to
    // the error output and the loop goes on.
    std::function<void(std::exception_ptr)> OnException;
    // Thread messages (posted to no window) go here.
    std::function<void(const MSG&)> OnMessage;

    // Hands an exception to the hook (used by the dispatch of messages).
    void HandleException(std::exception_ptr e);
    // Messages and events delivered so far (tests observe idle passes).
    uint64_t DeliveredCount() const;
    int ExitCode() const { return FExitCode; }
    // The big icon of the program's windows, from an SVG document; false
    // (and the icon unchanged) when the bytes draw nothing.
    bool SetIconFromSvg(const uint8_t* data, size_t size);
    bool HasIcon() const;
    void SetExitCode(int code) { FExitCode = code; }

private:
    bool ProcessQueued();
    void Idle();

    bool FTerminated = false;
    int FExitCode = 0;
};

// The one application object, or null before it is made.
extern TApplication* Application;

namespace zrv::platform {
// Makes the application object when none exists yet (tests and tools; the
// program makes its own first). Tests choose the offscreen platform through
// QT_QPA_PLATFORM.
TApplication* EnsureApplication();
}
