#pragma once
// The command line: documents to open or print and eleven switches,
// written with '-' or '/' in any case. Parsed once at start-up; the switch
// queries read the live argument list.
#include <cstdint>
#include <string>
#include <vector>

constexpr int SwitchCount = 11;
// Index order: p, pt, npd, n, r, m, dls, dss, fs, sfn, ui (swP ... swUI).
extern const char* const SwitchNames[SwitchCount];
constexpr uint8_t NoSwitch = 255;

// The live arguments; the first is the program.
void SetCommandLineArgs(std::vector<std::u16string> args);
const std::vector<std::u16string>& CommandLineArgs();

// Whether an argument after the program is '-' or '/' and the switch's
// name (ASCII case ignored).
bool HasSwitch(int index);
// The argument after the switch as a full path, or the default when the
// switch is absent or last.
std::u16string SwitchValue(int index, const std::string& def = {});
// 0..10 for an argument that names a switch (one '-' or '/' removed),
// else NoSwitch.
uint8_t SwitchIndexOf(const std::u16string& argument);

struct TCommandLineParse {
    std::vector<std::u16string> FileList; // full paths, in order
    uint8_t PrintMode = 0;                // 0 none, 1 open, 2 print
    bool PrintTo = false;
    // Every switch argument preceded by a blank, and the values of sfn and
    // ui as " \"value\"": the parameters of a restart.
    std::u16string CollectedSwitches;
};

// The program's arguments and what was read from them (the program state's).
struct TCommandLine {
    std::vector<std::u16string> Args;
    TCommandLineParse Parse;
};

// Start-up routine 19's parse of the live arguments; installs the switch
// queries for the options.
void ParseCommandLine();
const TCommandLineParse& CommandLineParse();
