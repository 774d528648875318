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
void StartTraceFromEnvironment()
{
    const char* launch = std::getenv("ZRV_STARTUP_TRACE");
    if (!launch || !*launch)
        return;
    const double t0 = std::strtod(launch, nullptr);
    const char* quit = std::getenv("ZRV_STARTUP_TRACE_QUIT");
    const bool quitAtPage = quit && *quit == '1';
    ProgramTrace = [t0, quitAtPage](const std::string& step) {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        const double ms = (double(ts.tv_sec) + double(ts.tv_nsec) / 1e9 - t0) * 1000.0;
        // The processor time beside it tells waiting from working on a busy machine.
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        const double cpu = (double(ts.tv_sec) + double(ts.tv_nsec) / 1e9) * 1000.0;
        std::fprintf(stderr, "zrv-trace %8.1f %8.1f %s\n", ms, cpu, step.c_str());
        if (step == "first page painted")
            zrv::platform::CallAfterNextFrame([] { ProgramTrace("first page shown"); });
        if (quitAtPage && step == "first page shown")
            std::_Exit(0);
    };
}

}

int main(int argc, char** argv)
{
    GrowHeapInHugePages();
    zrv::platform::NoSessionBusAutolaunch();
    StartTraceFromEnvironment();
    if (ProgramTrace)
        ProgramTrace("main");
    InstallProgram();
    if (ProgramTrace)
        ProgramTrace("installed");
    return RunProgram(argc, argv);
}
