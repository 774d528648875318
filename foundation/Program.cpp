/*
 * Runs the program from start to exit code. RunProgram resets the shared state, registers the
 * built-in routines and runs the start-up table; StartUpAndRun then takes the numbered steps
 * around the message loop, and the done table closes the run. Routines and steps share g_state,
 * while g_programHooks lets other layers do their work at set steps. Order matters: routine 0
 * makes the application object that the windows need, and the done routines free the options
 * holder.
 */
#include "foundation/Program.h"

#include <zlib.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "foundation/CharClasses.h"
#include "foundation/Elevation.h"
#include "foundation/ColorModes.h"
#include "foundation/Colors.h"
#include "foundation/CommandLine.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/EntryPoints.h"
#include "foundation/Folders.h"
#include "foundation/Fonts.h"
#include "foundation/Imaging.h"
#include "foundation/Instance.h"
#include "foundation/Lists.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/ProgramMainForm.h"
#include "foundation/ServiceBitmap.h"
#include "foundation/Settings.h"
#include "foundation/Sounds.h"
#include "platform/App.h"
#include "platform/Format.h"
#include "platform/Keyboard.h"
#include "platform/Resources.h"
#include "platform/LocaleInfo.h"
#include "platform/SysMetrics.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"
#include "platform/Window.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Themes.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

const char* const ApplicationTitle = "Scrivora Word Processor";

namespace {

struct TRoutineEntry {
    std::string Name;
    TProgramRoutine Routine;
};

// The start-up and shut-down routines by step, and whether the program's own
// are among them.
struct TProgramRoutines {
    std::vector<TRoutineEntry> Startup[StartupRoutineCount];
    std::vector<TRoutineEntry> Done[DoneRoutineCount];
    bool BuiltinsRegistered = false;
};

TProgramRoutines g_routines;
TProgramState g_state;
TProgramHooks g_programHooks;

// The early ends (uninstaller ran, another instance took the files) leave
// through the shut-down without a message.
struct SilentAbort {};

void Trace(const std::string& s)
{
    g_programHooks.Trace(s);
}

// The big icon of resource 1 for every window of the program.
void SetProgramIcon()
{
    const auto svg = zrv::platform::FindResourceData("ICON", "1");
    if (Application)
        Application->SetIconFromSvg(svg.data(), svg.size());
}

void Add(std::vector<TRoutineEntry>* table, int count, int index, const std::string& name, TProgramRoutine r,
         bool front)
{
    // An index outside the table or an empty function is dropped without a sign: the start-up
    // table takes 0 to 24, so a routine registered at 25 never runs.
    if (index < 0 || index >= count || !r)
        return;
    auto& slot = table[index];
    // Built-in routines go in front, so at a shared step they start before a subsystem's, even one
    // registered earlier. In the done table, which is walked backwards, the same place makes them
    // run last.
    if (front)
        slot.insert(slot.begin(), TRoutineEntry{name, std::move(r)});
    else
        slot.push_back(TRoutineEntry{name, std::move(r)});
}

std::u16string OwnProgramPath(const char* argv0)
{
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length. A result
    // of 0 or -1 falls back to argv[0].
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0)
        return Utf8ToUtf16(std::string(buf, size_t(n)));
    return argv0 ? Utf8ToUtf16(argv0) : std::u16string();
}

}

TProgramState& ProgramState() { return g_state; }
TProgramHooks& ProgramHooks() { return g_programHooks; }

bool HandOverCommandLine() { return HandOver(); }

void RegisterStartupRoutine(int index, const std::string& name, TProgramRoutine routine)
{
    Add(g_routines.Startup, StartupRoutineCount, index, name, std::move(routine), false);
}

void RegisterDoneRoutine(int index, const std::string& name, TProgramRoutine routine)
{
    Add(g_routines.Done, DoneRoutineCount, index, name, std::move(routine), false);
}

void ClearProgramRoutines()
{
    for (auto& s : g_routines.Startup)
        s.clear();
    for (auto& s : g_routines.Done)
        s.clear();
    g_routines.BuiltinsRegistered = false;
}

void RunStartupRoutines()
{
    // The loops walk the live vectors, so a routine must not register another at the step now
    // running, which could invalidate the iterators; one added at a later step still gets its
    // turn.
    for (int i = 0; i < StartupRoutineCount; ++i)
        for (const auto& e : g_routines.Startup[i]) {
            Trace("startup " + std::to_string(i) + " " + e.Name);
            e.Routine();
        }
}

void RunDoneRoutines()
{
    // Both levels run backwards: with A then B registered at 6 and C at 4, the order is B, A, C.
    for (int i = DoneRoutineCount - 1; i >= 0; --i)
        for (auto it = g_routines.Done[i].rbegin(); it != g_routines.Done[i].rend(); ++it) {
            Trace("done " + std::to_string(i) + " " + it->Name);
            it->Routine();
        }
}

void RunTimeEnvironmentStartup()
{
    srand(unsigned(GetTickCount()));
    auto& st = g_state;
    st.UserLangId = GetUserDefaultLangID();
    const TLocaleNumbers n = GetUserLocaleNumbers();
    FormatSettings.DecimalSeparator = n.DecimalSeparator;
    FormatSettings.ThousandSeparator = n.ThousandSeparator;
    st.ListSeparator = n.ListSeparator;
    st.WinNT5 = st.WinXP = st.WinVista = st.Win7 = st.Win10 = true;
    st.ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    st.ScreenHeight = GetSystemMetrics(SM_CYSCREEN);
}

void RunTimeEnvironmentDone()
{
    // What routine 3 took from the user locale; a later run in the same
    // process reads it afresh.
    const TFormatSettings defaults;
    FormatSettings.DecimalSeparator = defaults.DecimalSeparator;
    FormatSettings.ThousandSeparator = defaults.ThousandSeparator;
    // Pooled lists go back to the allocator; output still buffered is
    // written before the process ends.
    TrimListPool();
    std::fflush(nullptr);
}

namespace {

// Whether apostrophes separate words (defaults until the options are loaded).
bool ApostrophesSeparateOption() { return (LiveOptions().General->FlagsDOff & 1) != 0; }

}

void RegisterBuiltinRoutines(int& argc, char** argv)
{
    if (g_routines.BuiltinsRegistered)
        return;
    g_routines.BuiltinsRegistered = true;
    // The lambda for routine 0 keeps this address and argv, not copies, so both must still exist
    // when it runs.
    int* argcp = &argc;
    auto front = [](int i, const char* name, TProgramRoutine r) {
        Add(g_routines.Startup, StartupRoutineCount, i, name, std::move(r), true);
    };
    auto frontDone = [](int i, const char* name, TProgramRoutine r) {
        Add(g_routines.Done, DoneRoutineCount, i, name, std::move(r), true);
    };

    // The toolkit starts with the first routine: the system metrics and
    // fonts it reads come from it.
    front(0, "entry points and program location", [argcp, argv] {
        // An application object that already exists is used as it is; Made.Application then stays
        // false, and done routine 4 does not delete it.
        if (!Application) {
            new TApplication(*argcp, argv);
            g_state.Made.Application = true;
        }
        RunStartupRoutine0(g_state.ParamCount, g_state.ProgramPath, RawSystemMetricsFromPlatform());
    });
    front(1, "CRC-32 table", [] { (void)get_crc_table(); });
    front(3, "run-time environment", [] { RunTimeEnvironmentStartup(); });
    front(4, "theme services", [] { zrv::platform::CreateThemeServices(); });
    front(5, "container pools", [] {
        InitContainerPools();
        MainThreadID = GetCurrentThreadId();
    });
    front(7, "graphics", [] { StartGraphics(); });
    front(8, "text rendering", [] { RunStartupRoutine8(); });
    front(9, "message boxes", [] { InstallMessageBoxHooks(); });
    front(10, "pop-up menus and keyboard layout", [] {
        zrv::platform::CreatePopupList();
        zrv::platform::StartKeyboardLayout();
    });
    front(11, "settings unit", [] {
        (void)GetOptionsHolder();
        InitBuiltInColorModes();
    });
    front(12, "control classes", [] { g_state.StartupFlag = true; });
    front(19, "command line and character classes", [] {
        ParseCommandLine();
        BuildCharClassesAndNameTables(uint16_t(UserDefaultLanguage()));
        // Installed before SetApostrophesSeparate is called. Only default options exist at this
        // point, so StartUpAndRun repeats that call after LoadAll.
        SetApostropheOptionReader(ApostrophesSeparateOption);
        SetApostrophesSeparate(2);
    });

    // The index, not the order of these lines, decides when each runs: options holder 6,
    // application object 4, graphics 3, run-time environment 2, theme services 1.
    frontDone(6, "options holder", [] { FreeOptionsHolder(); });
    frontDone(3, "graphics", [] { DoneGraphics(); });
    frontDone(4, "application object", [] {
        zrv::platform::StopKeyboardLayout();
        zrv::platform::FreePopupList();
        zrv::platform::FreeControlGlobals();
        if (g_state.Made.Application) {
            delete Application;
            g_state.Made.Application = false;
        }
    });
    frontDone(2, "run-time environment", [] { RunTimeEnvironmentDone(); });
    frontDone(1, "theme services", [] { zrv::platform::FreeThemeServices(); });
}

namespace {

// The foundation's shared managers (step 12); later layers add theirs
// through the hook. Only what this start made is freed again.
void CreateSharedManagers()
{
    // A bitmap that already exists is kept and its Made flag stays false, so FreeSharedManagers
    // leaves it alone; the two managers below follow the same rule.
    if (!ServiceBitmap) {
        CreateServiceBitmap(); // with the glyph strip
        g_state.Made.ServiceBitmap = true;
    }
    if (!FontManager) {
        // A portable copy adds the fonts of the Fonts folder beside it.
        const TProgramLocation& loc = ProgramLocation();
        // The name is joined without a separator, so ProgramFolder must end in one:
        // "/media/stick/" gives "/media/stick/Fonts". An installed copy passes an empty string.
        FontManager = new TFontManager(loc.Portable ? loc.ProgramFolder + u"Fonts" : std::u16string());
        g_state.Made.FontManager = true;
    }
    if (!ColorManager) {
        ColorManager = new TColorManager;
        g_state.Made.ColorManager = true;
    }
}

void FreeSharedManagers()
{
    if (g_state.Made.ServiceBitmap)
        FreeServiceBitmap();
    if (g_state.Made.ColorManager) {
        delete ColorManager;
        ColorManager = nullptr;
    }
    if (g_state.Made.FontManager) {
        delete FontManager;
        FontManager = nullptr;
    }
    // With the flags down a second call does nothing, which matters because RunProgram calls this
    // again even after a normal end.
    g_state.Made.ServiceBitmap = g_state.Made.ColorManager = g_state.Made.FontManager = false;
}

}

// Needs the start-up routines to have run, as it uses the application object and the options
// holder. An exception skips all later steps, saving and FreeManagers included; RunProgram then
// stops the instance server and frees the shared managers.
static void StartUpAndRun()
{
    auto& h = g_programHooks;
    // 4.
    h.ApplyPendingUserFolderMove();
    // 5. The storage the switches choose; the settings version of what it holds.
    TSettingsStorage* s = GetOptionsHolder()->GetStorage();
    s->SelectKey("General");
    g_state.DefaultOffFlags = uint32_t(s->ReadIntOrZero("FlagsDOff"));
    // Zero counts as no version. General is asked first, then Internal, and if both give 0 the
    // result is FirstRunSettingsVersion, 40401002; a 7 found only in Internal stays 7.
    int32_t ver = s->ReadIntOrZero("LastRunVer");
    if (ver == 0) {
        s->SelectKey("Internal");
        ver = s->ReadIntOrZero("LastRunVer");
    }
    g_state.SettingsVersion = ver ? ver : FirstRunSettingsVersion;
    Trace("settings version " + std::to_string(g_state.SettingsVersion));
    // 6.
    h.CreateServiceManagers();
    // 7. The uninstaller runs only for an installed copy.
    bool mustEnd = false;
    // A portable copy skips both branches. When Uninstall returns true, step 8 throws without
    // asking the hand-over hook; when it returns false, start-up goes on.
    if (!IsPortable()) {
        if (HasSwitch(swUI)) {
            SetProgramIcon();
            mustEnd = Uninstall();
        } else
            h.PostInstallRefresh();
    }
    // 8.
    if (mustEnd || h.HandOverToRunningInstance())
        throw SilentAbort{};
    // 9.
    h.LoadHotKeys();
    // 10.
    g_state.Title = Utf8ToUtf16(ApplicationTitle);
    SetProgramIcon();
    // 11.
    PlayEventSound(200);
    // 12.
    CreateSharedManagers();
    h.CreateSharedManagers();
    // 13.
    TCustomForm* main = h.CreateMainForm();
    if (!main)
        main = new TStandInMainForm(nullptr);
    SetMainForm(main);
    Trace("main window");
    // The main window answers other copies from now on; documents they
    // hand over open from the idle pass.
    StartInstanceServer();
    // Kept so that step 25 can put it back: a handler installed after this line must not stay in
    // Application once the main window is gone.
    auto previousIdle = Application->OnIdle;
    // 14.
    GetOptionsHolder()->LoadAll();
    h.OptionsLoaded();
    // Word splitting follows the loaded apostrophe option.
    SetApostrophesSeparate(2);
    h.ApplyToolbarLayout();
    Trace("options loaded");
    // 15.
    main->SetCaption(g_state.Title);
    // 16.
    const TCommandLineParse& cl = CommandLineParse();
    if (cl.PrintTo) {
        TOptionsHolder* options = GetOptionsHolder();
        // Keeps the user's value, which the next line overwrites. The minimised state set below
        // also makes step 20 leave out Show.
        options->PrintToState = options->MainWndState;
        options->MainWndState = 1;
        main->SetWindowState(wsMinimized);
    }
    else if (h.ShowEarly() || cl.PrintMode == 1 || cl.PrintMode == 2) {
        main->Show();
        main->Repaint();
    }
    // 17.
    if (HasSwitch(swFS))
        h.FullScreen();
    Trace("shown early");
    // 18.
    h.DispatcherStart();
    // 19.
    PostMessageW(main->Handle(), WM_STARTUPDONE, 0, 0);
    // 20.
    if (main->WindowState() != wsMinimized) {
        main->Show();
        main->Invalidate();
    }
    // 21.
    h.RegisterSystemHotKeys();
    // 22.
    Trace("loop");
    // The WM_STARTUPDONE posted at step 19 waits in the queue until this loop takes it out. If the
    // application is already terminated, the body never runs and shut-down follows.
    while (!Application->Terminated())
        Application->HandleMessage();
    Trace("loop ended");
    // 23.
    h.UnregisterSystemHotKeys();
    // 24.
    if (!g_state.DriveGone && !g_state.SkipSave) {
        Trace("save options");
        GetOptionsHolder()->SaveOnExit();
    }
    // 25.
    h.FreeManagers();
    StopInstanceServer();
    InstanceReceiverHooks() = TInstanceReceiverHooks();
    Application->OnIdle = previousIdle;
    // Cleared before the delete so that the registered main form never points to a freed window.
    // The shared managers go after it, so they outlive the window.
    SetMainForm(nullptr);
    delete main;
    FreeSharedManagers();
    SoundHooks.PlayLast(220);
}

int RunProgram(int& argc, char** argv)
{
    std::vector<std::u16string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(Utf8ToUtf16(argv[i] ? argv[i] : ""));
    // Clears the results and Made flags of an earlier run. It has to precede the assignments to
    // ParamCount, ProgramPath and AnotherInstance, which it would wipe.
    g_state = TProgramState();
    SetCommandLineArgs(args);
    g_state.ParamCount = argc > 0 ? argc - 1 : 0;
    g_state.ProgramPath = OwnProgramPath(argc > 0 ? argv[0] : nullptr);
    RegisterBuiltinRoutines(argc, argv);

    // 1. Another copy of the program is running.
    g_state.AnotherInstance = g_programHooks.AnotherInstanceRunning();
    // 2.
    RunStartupRoutines();
    // 3. An elevated re-run for the uninstaller has no meaning here: a
    // per-user install needs no administrator rights.
    int exitCode = 0;
    try {
        StartUpAndRun();
    } catch (const SilentAbort&) {
        // SilentAbort does not derive from std::exception, so without its own handler it would
        // leave RunProgram and skip the shut-down below.
        Trace("silent abort");
    } catch (const std::exception& e) {
        if (!g_state.DriveGone)
            ShowError(e.what());
    }
    // Also after an error between the main window and its end.
    StopInstanceServer();
    FreeSharedManagers();
    // Read now, because done routine 4 may delete the application object; without one the code
    // stays 0.
    if (Application)
        exitCode = Application->ExitCode();
    // 27.
    if (!g_state.DriveRemoval)
        g_programHooks.StartExitProgram();
    // 28.
    if (!g_state.DriveGone) {
        // Comes before the done routines, since routine 6 frees the options holder and the backup
        // test still needs the loaded options.
        CleanTempFolder();
        if (LiveOptions().LoadSave && (LiveOptions().LoadSave->Flags & lsBackupAutoRemove))
            g_programHooks.PurgeBackups();
    }
    // 29. A copy installed per user never restarts elevated.
    // 30.
    RunDoneRoutines();
    return exitCode;
}
