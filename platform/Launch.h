#pragma once
// Starting outside programs by argument list, never through a shell.
#include <string>
#include <string_view>
#include <vector>

namespace zrv::platform {

// Replaces the real launcher (tests record calls instead of starting
// programs). The hook returns 0 for a started program, else an errno value.
using LaunchHook = int (*)(const std::vector<std::string>& argv);
void SetLaunchHook(LaunchHook hook);

// Starts argv[0] (searched in PATH when it has no '/') with the arguments,
// without waiting; the child is reaped in the background. 0 or an errno.
int LaunchDetached(const std::vector<std::string>& argv);

// Starts argv[0] the same way and waits for it: its exit status, or -1 when
// it could not be started or did not end normally. Output goes nowhere.
int RunAndWait(const std::vector<std::string>& argv);

// Where no session bus runs, tells the D-Bus library in this process that
// there is none, so that it does not start one; programs started from here
// get the environment as it was. Call before the toolkit starts.
void NoSessionBusAutolaunch();

// Splits a command line into arguments once: blanks separate, double quotes
// group (a quote inside is written \"), backslashes are literal otherwise.
// No variable, glob or other shell expansion happens.
std::vector<std::string> SplitCommandLine(std::string_view line);

}
