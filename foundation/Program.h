#pragma once
// The program block: start-up and done tables of registered routines, the
// start-up and shut-down sequence around the message loop.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/CommandLine.h"

class TCustomForm;

constexpr int StartupRoutineCount = 25;
constexpr int DoneRoutineCount = 10;
constexpr int32_t FirstRunSettingsVersion = 40401002;
extern const char* const ApplicationTitle; // "Scrivora Word Processor"

// A subsystem adds its start or stop work at its fixed place in a table;
// several routines at one place run in the order they were added.
using TProgramRoutine = std::function<void()>;
void RegisterStartupRoutine(int index, const std::string& name, TProgramRoutine routine);
void RegisterDoneRoutine(int index, const std::string& name, TProgramRoutine routine);
// Start-up routines first to last; done routines last to first.
void RunStartupRoutines();
void RunDoneRoutines();
// Forgets every registered routine (tests).
void ClearProgramRoutines();

struct TProgramState {
    bool AnotherInstance = false;
    bool StartupFlag = false;
    std::u16string Title;
    // The version that last wrote the settings (LastRunVer, GetSettingsVersion);
    // the current one until settings are read.
    int32_t SettingsVersion = FirstRunSettingsVersion;
    uint32_t DefaultOffFlags = 0;
    bool SkipSave = false;
    bool DriveRemoval = false;
    bool DriveGone = false;
    // Opening and saving: the program's state word (the ps bits of
    // formats/native/DocIO.h), and whether a batch conversion or a copy to
    // the clipboard runs.
    uint16_t StateFlags = 0;
    bool BatchConversionRunning = false;
    bool ClipboardCopyRunning = false;
    // The number the next "DocNN" name tries first, 1..99.
    int32_t UntitledCounter = 1;
    std::u16string PendingExitProgram, PendingExitParameters;
    // The pending program's arguments one by one; when set, the program is
    // started with exactly these (never through a shell) and the parameter
    // text is not used.
    std::vector<std::u16string> PendingExitArguments;
    int ParamCount = 0;
    std::u16string ProgramPath;
    TCommandLine CommandLine;
    // The run-time environment (start-up routine 3): the user locale and
    // the Windows versions the program runs at or above (here as on a
    // current Windows).
    uint16_t UserLangId = 1033;
    char16_t ListSeparator = u',';
    bool WinNT5 = false, WinXP = false, WinVista = false, Win7 = false, Win10 = false;
    int ScreenWidth = 0, ScreenHeight = 0;
    // What this start made itself, and so frees again.
    struct {
        bool Application = false;
        bool FontManager = false;
        bool ColorManager = false;
        bool ServiceBitmap = false;
    } Made;
};
// Start-up routine 3: the random seed, the user locale's language and number
// punctuation (into the format settings), the version flags, the screen size.
void RunTimeEnvironmentStartup();
// Done routine 2: the number punctuation goes back to its defaults, pooled
// lists are freed and buffered output is written.
void RunTimeEnvironmentDone();
TProgramState& ProgramState();

// The program block's own hand-over of the command line to a running copy.
bool HandOverCommandLine();
// The instance server's own test (Instance.h).
bool InstanceRunning();

// Work of later subsystems at the steps of the sequence. A step nothing
// fills does nothing; the two questions answer as the program block would
// alone.
struct TProgramHooks {
    void (*ApplyPendingUserFolderMove)() = [] {};   // step 4
    void (*CreateServiceManagers)() = [] {};        // step 6
    void (*PostInstallRefresh)() = [] {};           // step 7
    // Step 8; true: another instance took the files. Alone: the program
    // block's own hand-over.
    bool (*HandOverToRunningInstance)() = &HandOverCommandLine;
    void (*LoadHotKeys)() = [] {};                  // step 9
    void (*CreateSharedManagers)() = [] {};         // step 12
    TCustomForm* (*CreateMainForm)() = [] { return static_cast<TCustomForm*>(nullptr); }; // step 13; null: the stand-in window
    void (*OptionsLoaded)() = [] {};                // step 14, right after the options are loaded
    void (*ApplyToolbarLayout)() = [] {};           // step 14
    bool (*ShowEarly)() = [] { return false; };     // step 16: safe copies or documents to load
    void (*FullScreen)() = [] {};                   // step 17
    void (*DispatcherStart)() = [] {};              // step 18
    void (*RegisterSystemHotKeys)() = [] {};        // step 21
    void (*UnregisterSystemHotKeys)() = [] {};      // step 23
    void (*FreeManagers)() = [] {};                 // step 25
    void (*StartExitProgram)() = [] {};             // step 27
    void (*PurgeBackups)() = [] {};                 // step 28
    // Message 2044 reaches the main window once the loop runs.
    void (*AfterStartup)() = [] {};
    // Whether another copy runs now (tests answer here).
    bool (*AnotherInstanceRunning)() = &InstanceRunning;
    // Hears every routine run and every step of the sequence by name
    // ("startup 3 run-time environment", "done 6 options holder", "loop");
    // the start-up timing trace fills it.
    void (*Trace)(const std::string& step) = [](const std::string&) {};
};
TProgramHooks& ProgramHooks();

// Message the main window gets once the loop runs; it clears the start-up flag.
constexpr unsigned WM_STARTUPDONE = 2044;

// Registers the program block's own routines and those of the platform.
void RegisterBuiltinRoutines(int& argc, char** argv);
// The whole program: start-up, loop, shut-down. Returns the exit code.
int RunProgram(int& argc, char** argv);
