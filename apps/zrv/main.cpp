#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "apps/zrv/Heap.h"
#include "apps/zrv/Startup.h"
#include "foundation/Program.h"
#include "platform/FrameTrace.h"
#include "platform/Launch.h"

namespace {

// ZRV_STARTUP_TRACE=<CLOCK_MONOTONIC seconds at launch> prints each start-up
// step with the milliseconds since then and the processor milliseconds used,
// for the start-up timing script;
// the frame that first puts the painted page on the screen is "first page
// shown". ZRV_STARTUP_TRACE_QUIT=1 also ends the process there, so that a
// profile holds the start-up alone.
void TraceStep(const std::string& step)
{
    const char* launch = std::getenv("ZRV_STARTUP_TRACE");
    const double t0 = launch ? std::strtod(launch, nullptr) : 0.0;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const double ms = (double(ts.tv_sec) + double(ts.tv_nsec) / 1e9 - t0) * 1000.0;
    // The processor time beside it tells waiting from working on a busy machine.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    const double cpu = (double(ts.tv_sec) + double(ts.tv_nsec) / 1e9) * 1000.0;
    std::fprintf(stderr, "zrv-trace %8.1f %8.1f %s\n", ms, cpu, step.c_str());
    if (step == "first page painted")
        zrv::platform::CallAfterNextFrame([] { ProgramHooks().Trace("first page shown"); });
    const char* quit = std::getenv("ZRV_STARTUP_TRACE_QUIT");
    if (quit && *quit == '1' && step == "first page shown")
        std::_Exit(0);
}

void StartTraceFromEnvironment()
{
    const char* launch = std::getenv("ZRV_STARTUP_TRACE");
    if (launch && *launch)
        ProgramHooks().Trace = TraceStep;
}

}

int main(int argc, char** argv)
{
    GrowHeapInHugePages();
    zrv::platform::NoSessionBusAutolaunch();
    StartTraceFromEnvironment();
    ProgramHooks().Trace("main");
    InstallProgram();
    ProgramHooks().Trace("installed");
    return RunProgram(argc, argv);
}
