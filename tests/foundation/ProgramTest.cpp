/*
 * Runs the word processor's start-up, message loop and shutdown inside the test process and checks
 * what happened at each stage. Tests reach into a run through ProgramHooks: the AfterStartup hook
 * looks at live objects, stores what it saw in static variables and then ends the loop, because
 * much of that state is gone once RunProgram returns. Trace collects a line for each step, which
 * the tests compare for content and order. Since the application object, hooks, routines, locale
 * and format settings are shared by the whole process, they have to be reset around each run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unicode/uloc.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/CharClasses.h"
#include "foundation/Colors.h"
#include "foundation/CommandLine.h"
#include "foundation/Fonts.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/ServiceBitmap.h"
#include "platform/App.h"
#include "platform/Format.h"
#include "platform/Keyboard.h"
#include "platform/WinBase.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Themes.h"
#include "platform/SysMetrics.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "platform/vcl/Forms.h"
#include "tests/support/TestSupport.h"

namespace {

// A file that cannot be opened yields an empty string, so a later search in it fails instead of
// throwing.
std::string ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Searching backwards from position 0 can only match at the start, so this is a plain prefix test.
// Trace order is kept, which lets callers compare the result with an ordered list.
std::vector<std::string> Filter(const std::vector<std::string>& trace, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const auto& t : trace)
        if (t.rfind(prefix, 0) == 0)
            out.push_back(t);
    return out;
}

// Gives each test a clean set of process-wide program state and puts it back afterwards. A test
// sets its hooks first and calls Run last, since Run comes back only when the program has ended.
class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test program's application object stays; the program block
        // uses it instead of making its own.
        zrv::platform::EnsureApplication();
        // Runs of other tests must not find this one as a running copy. The
        // folder is the user's alone, as a session's is: a wider one is
        // passed over for the shared temporary folder, which the end of a
        // run empties.
        const std::string runtime = zrv::test::ScratchDir();
        ::chmod(runtime.c_str(), 0700);
        // The last argument makes the call overwrite a value that is already set, such as the real
        // session's.
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ClearProgramRoutines();
        // A holder another test made (the language list makes one) would
        // stand in for the settings the switches choose.
        FreeOptionsHolder();
        ProgramHooks() = TProgramHooks();
        // The hook below captures nothing, so it finds the current trace through this static
        // pointer. Each test has its own fixture object, so the pointer is set anew every time.
        static std::vector<std::string>* heard;
        heard = &trace;
        ProgramHooks().Trace = [](const std::string& s) { heard->push_back(s); };
        savedFormat = FormatSettings;
    }
    void TearDown() override
    {
        // The Trace hook writes into this object's trace, which is about to be destroyed, so the
        // hooks are dropped here. The empty command line is parsed for a similar reason: switches
        // of this run must not reach the next test.
        ProgramHooks() = TProgramHooks();
        ClearProgramRoutines();
        Application->ResumeAfterTerminate();
        SetCommandLineArgs({});
        ParseCommandLine();
        FormatSettings = savedFormat; // the run took the user locale's
    }

    // The arguments are taken by value, so the pointers handed over are writable and stay valid
    // until RunProgram returns.
    int Run(std::vector<std::string> args)
    {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        // Ends the array with a null pointer, as main receives it. The count comes from args and
        // leaves the null out: two arguments give a count of 2 and an array of 3.
        argv.push_back(nullptr);
        int argc = int(args.size());
        return RunProgram(argc, argv.data());
    }

    std::vector<std::string> trace;
    TFormatSettings savedFormat;
};

// Follows one full run with settings loaded and saved. Routines are expected to start in ascending
// order of their number and to end in descending order.
TEST_F(ProgramRun, StartsInOrderShowsMainWindowQuitsSavesAndEndsLastFirst)
{
    std::filesystem::path ini = std::filesystem::path(zrv::test::ScratchDir()) / "program-run.ini";
    {
        // The inner block closes the stream, so the settings are on disk before the run reads
        // them.
        std::ofstream out(ini);
        out << "[General]\nLastRunVer=40300005\nFlagsDOff=5\n";
    }
    // Later subsystems add their routines at their places.
    int dummyArgc = 0;
    // Registered before the test's own routines, so the built-in entry at 0 comes ahead of "second
    // at 0". Routines sharing a number are expected in the order they were registered.
    RegisterBuiltinRoutines(dummyArgc, nullptr);
    RegisterStartupRoutine(13, "toolbar images", [] {});
    RegisterStartupRoutine(0, "second at 0", [] {});
    RegisterStartupRoutine(24, "page setup", [] {});
    RegisterDoneRoutine(9, "document module", [] {});
    RegisterDoneRoutine(0, "ole", [] {});
    // What the main window shows once the loop runs.
    static bool shownAtStartupDone, iconSet;
    static TCustomForm* mainSeen;
    // Statics outlive a test, so they are reset here in case the test is repeated in one process.
    shownAtStartupDone = iconSet = false;
    mainSeen = nullptr;
    // The window has to be examined here, while the loop is about to run: after Run the main form
    // is already null. The quit message is what lets Run return.
    ProgramHooks().AfterStartup = [] {
        mainSeen = GetMainForm();
        shownAtStartupDone = mainSeen && IsWindowVisible(mainSeen->Handle());
        iconSet = Application && Application->HasIcon();
        EXPECT_FALSE(ProgramState().StartupFlag);
        PostQuitMessage(0);
    };

    Run({"zrv", "-sfn", ini.string(), "-n"});

    EXPECT_TRUE(shownAtStartupDone);
    EXPECT_TRUE(iconSet);
    EXPECT_EQ(GetMainForm(), nullptr);
    EXPECT_EQ(ProgramState().SettingsVersion, 40300005);
    EXPECT_EQ(ProgramState().DefaultOffFlags, 5u);
    EXPECT_EQ(ProgramState().Title, u"Scrivora Word Processor");

    std::vector<std::string> startup = Filter(trace, "startup ");
    // Numbers may have gaps, and a routine's place depends on its number, not on when it was
    // registered: 13 was added after the built-in 19 but runs before it.
    std::vector<std::string> expected = {"startup 0 entry points and program location",
                                         "startup 0 second at 0",
                                         "startup 1 CRC-32 table",
                                         "startup 3 run-time environment",
                                         "startup 4 theme services",
                                         "startup 5 container pools",
                                         "startup 7 graphics",
                                         "startup 8 text rendering",
                                         "startup 9 message boxes",
                                         "startup 10 pop-up menus and keyboard layout",
                                         "startup 11 settings unit",
                                         "startup 12 control classes",
                                         "startup 13 toolbar images",
                                         "startup 19 command line and character classes",
                                         "startup 24 page setup"};
    EXPECT_EQ(startup, expected);
    EXPECT_EQ(Filter(trace, "done "),
              (std::vector<std::string>{"done 9 document module", "done 6 options holder", "done 4 application object",
                                        "done 3 graphics", "done 2 run-time environment", "done 1 theme services",
                                        "done 0 ole"}));
    // The sequence around the loop.
    auto at = [&](const std::string& s) { return std::find(trace.begin(), trace.end(), s) - trace.begin(); };
    // A line that is not in the trace gets the index trace.size(). The checks are chained so that
    // this cannot go unnoticed: each middle step is the right side of one comparison and the left
    // side of the next, where a missing one would fail. The last step was already found by the
    // list of done lines above.
    EXPECT_LT(at("startup 24 page setup"), at("main window"));
    EXPECT_LT(at("main window"), at("loop"));
    EXPECT_LT(at("loop"), at("loop ended"));
    EXPECT_LT(at("loop ended"), at("save options"));
    EXPECT_LT(at("save options"), at("done 9 document module"));

    // The file went in with version 40300005, so the new number proves that the run saved it.
    std::string written = ReadAll(ini);
    EXPECT_NE(written.find("LastRunVer=40401002"), std::string::npos) << written;
}

TEST_F(ProgramRun, PlatformRoutinesAndSharedManagersSetUpBeforeTheLoopAndAreFreedAtTheEnd)
{
    const std::string locale = uloc_getDefault();
    UErrorCode status = U_ZERO_ERROR;
    // German punctuation differs from the point and comma expected after the run, so the comma
    // seen in the hook shows that the user's locale was taken up.
    uloc_setDefault("de_DE", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    // The managers must be null beforehand, or finding them in the hook would not show that the
    // run created them.
    ASSERT_EQ(FontManager, nullptr);
    ASSERT_EQ(ColorManager, nullptr);
    ASSERT_EQ(ServiceBitmap, nullptr);
    static bool themed, popupJoined, sameThread, managers;
    static int poolSlots;
    static HKL layout;
    static char16_t decimal;
    themed = popupJoined = sameThread = managers = false;
    poolSlots = 0;
    layout = 0;
    decimal = 0;
    ProgramHooks().AfterStartup = [] {
        themed = ThemeServices() && ThemeServices()->ThemesEnabled();
        managers = FontManager && ColorManager && ServiceBitmap && ServiceDC() && SharedGlyphStrip();
        // The menu lives only until the hook returns, so its place in PopupList is looked up while
        // it still exists.
        TPopupMenu menu(nullptr);
        popupJoined = PopupList && PopupList->IndexOf(&menu) >= 0;
        sameThread = MainThreadID != 0 && MainThreadID == GetCurrentThreadId();
        poolSlots = ListPoolSlots();
        layout = GetKeyboardLayout(0);
        decimal = FormatSettings.DecimalSeparator;
        // Lists given back during the run wait in the pool.
        AcquireList()->Release();
        PostQuitMessage(0);
    };
    Run({"zrv", "-dls", "-dss"});
    uloc_setDefault(locale.c_str(), &status);

    EXPECT_TRUE(themed);
    EXPECT_TRUE(managers);
    EXPECT_TRUE(popupJoined);
    EXPECT_TRUE(sameThread);
    EXPECT_GE(poolSlots, 16384);
    // The low word of a keyboard layout handle is the language identifier. The high word is
    // expected to repeat it, and neither may be zero.
    EXPECT_NE(LOWORD(layout), 0);
    EXPECT_EQ(HIWORD(layout), LOWORD(layout));
    EXPECT_EQ(decimal, u',');
    // Freed by the done table.
    EXPECT_EQ(ThemeServices(), nullptr);
    EXPECT_EQ(PopupList, nullptr);
    EXPECT_EQ(FontManager, nullptr);
    EXPECT_EQ(ColorManager, nullptr);
    EXPECT_EQ(ServiceBitmap, nullptr);
    EXPECT_EQ(SharedGlyphStrip(), nullptr);
    // The hook gave a list back to the pool, so a count of zero means the pool was emptied at the
    // end, not that it was never used.
    EXPECT_EQ(ListPoolCount(), 0);
    // Checked before TearDown restores its saved copy, so the run itself has to leave the point
    // and comma behind, although the hook saw a decimal comma.
    EXPECT_EQ(FormatSettings.DecimalSeparator, u'.');
    EXPECT_EQ(FormatSettings.ThousandSeparator, u',');
}

TEST_F(ProgramRun, NoSettingsFirstRunVersionAndNothingWritten)
{
    std::filesystem::path ini = std::filesystem::path(zrv::test::ScratchDir()) / "never.ini";
    // Removed first, so that finding the file after the run could only mean the run wrote it.
    std::filesystem::remove(ini);
    ProgramHooks().AfterStartup = [] { PostQuitMessage(0); };
    // The switches are given here with a slash, and one in capitals, while other tests use a dash
    // and small letters. Both spellings have to work.
    Run({"zrv", "/DLS", "/dss", "-sfn", ini.string()});
    EXPECT_EQ(ProgramState().SettingsVersion, FirstRunSettingsVersion);
    EXPECT_FALSE(std::filesystem::exists(ini));
}

// Word splitting is ready before the window opens, and apostrophes join or
// split words as the settings file says.
TEST_F(ProgramRun, CharacterClassesAreBuiltAndApostrophesFollowTheOption)
{
    // The cases expect the lowest bit of FlagsDOff to turn apostrophes into separators: 1 has it
    // set, 2 does not, and with an empty settings file they join words.
    const struct {
        const char* Settings;
        bool Separates;
    } cases[] = {{"", false}, {"[General]\nLastRunVer=40300005\nFlagsDOff=1\n", true},
                 {"[General]\nLastRunVer=40300005\nFlagsDOff=2\n", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Settings);
        // Every pass is a complete run, so the leftovers of the previous one go first: its
        // routines, the application's ended state, and the character classes, which would
        // otherwise look ready before start-up had built them.
        ClearProgramRoutines();
        Application->ResumeAfterTerminate();
        DoneCharClasses();
        const std::filesystem::path ini = std::filesystem::path(zrv::test::ScratchDir()) / "apostrophes.ini";
        std::ofstream(ini) << c.Settings;
        static bool ready, apostrophe, typographic, space;
        // Each result starts as the opposite of what is hoped for, so a hook that never ran cannot
        // pass. Where the apostrophes are expected to separate, the check on ready catches that.
        ready = space = false;
        apostrophe = typographic = true;
        ProgramHooks().AfterStartup = [] {
            ready = CharClassesReady();
            if (ready) {
                apostrophe = IsWordSeparator(u'\'');
                // The typographic apostrophe, U+2019, has to follow the same option as the plain
                // one.
                typographic = IsWordSeparator(u'\u2019');
                space = IsWordSeparator(u' ');
            }
            PostQuitMessage(0);
        };
        // The -dss switch does not keep the settings file from being read: the FlagsDOff values
        // above still take effect.
        Run({"zrv", "-dss", "-sfn", ini.string()});
        EXPECT_TRUE(ready);
        EXPECT_EQ(apostrophe, c.Separates);
        EXPECT_EQ(typographic, c.Separates);
        EXPECT_TRUE(space);
    }
}

// Units above foundation take the loaded options right after loading,
// before the toolbars are laid out.
TEST_F(ProgramRun, OptionsLoadedRunsRightAfterTheOptionsAreLoaded)
{
    const std::filesystem::path ini = std::filesystem::path(zrv::test::ScratchDir()) / "options-loaded.ini";
    std::ofstream(ini) << "[General]\nLastRunVer=40300005\n[View]\nFlags=8\nFldShading=1\n";
    // Both hooks append to this one list, so its contents show which ran first as well as that
    // each ran once.
    static std::vector<std::string> order;
    static uint32_t viewFlags;
    static int32_t shading;
    order.clear();
    // Neither start value equals the one in the file, 8 and 1, so a match proves the options were
    // loaded by the time the hook ran.
    viewFlags = 0;
    shading = -1;
    ProgramHooks().OptionsLoaded = [] {
        order.push_back("options");
        viewFlags = LiveOptions().View->Flags;
        shading = LiveOptions().View->FldShading;
    };
    ProgramHooks().ApplyToolbarLayout = [] { order.push_back("toolbars"); };
    ProgramHooks().AfterStartup = [] { PostQuitMessage(0); };
    Run({"zrv", "-dss", "-sfn", ini.string()});
    EXPECT_EQ(order, (std::vector<std::string>{"options", "toolbars"}));
    EXPECT_EQ(viewFlags, 8u);
    EXPECT_EQ(shading, 1);
    *LiveOptions().View = TViewOptions();
}

TEST_F(ProgramRun, ClosingTheMainWindowEndsTheProgram)
{
    ProgramHooks().AfterStartup = [] {
        TCustomForm* main = GetMainForm();
        ASSERT_NE(main, nullptr);
        // Posted rather than sent, so the loop handles the close once it is running. No quit
        // message is posted here: Run returns only if closing the main window ends the loop.
        PostMessageW(main->Handle(), WM_CLOSE, 0, 0);
    };
    Run({"zrv", "-dls", "-dss"});
    EXPECT_NE(std::find(trace.begin(), trace.end(), "loop ended"), trace.end());
}

TEST_F(ProgramRun, EarlyEndSkipsTheMainWindowButStillRunsTheDoneTable)
{
    int dummyArgc = 0;
    RegisterBuiltinRoutines(dummyArgc, nullptr);
    // Answering true takes the early way out, as if another copy had accepted the document. The
    // loop is not reached, so no hook is needed to quit it.
    ProgramHooks().HandOverToRunningInstance = [] { return true; };
    Run({"zrv", "-dls", "-dss", "doc.rtf"});
    EXPECT_NE(std::find(trace.begin(), trace.end(), "silent abort"), trace.end());
    EXPECT_EQ(std::find(trace.begin(), trace.end(), "main window"), trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "done 6 options holder"), trace.end());
}

}

// The stored window state is 0. During the run the holder says 1 and the window is minimised, yet
// 0 must be written back, so that printing does not change how the program opens next time.
TEST_F(ProgramRun, PrintToMinimisesTheMainWindowAndKeepsItsStateFromBefore)
{
    std::filesystem::path ini = std::filesystem::path(zrv::test::ScratchDir()) / "print-to.ini";
    {
        std::ofstream out(ini);
        out << "[General]\nLastRunVer=40401002\n[MainWnd]\nState=0\n";
    }
    static int stateDuringRun;
    static bool minimised;
    stateDuringRun = -1;
    minimised = false;
    ProgramHooks().AfterStartup = [] {
        // Read during the run because the options holder is freed by the done table.
        stateDuringRun = GetOptionsHolder()->MainWndState;
        minimised = GetMainForm() && GetMainForm()->WindowState() == wsMinimized;
        PostQuitMessage(0);
    };
    Run({"zrv", "-sfn", ini.string(), "-pt", "letter.rtf", "Office Printer"});
    EXPECT_EQ(stateDuringRun, 1);
    EXPECT_TRUE(minimised);
    std::string written = ReadAll(ini);
    // The test wrote bare line feeds, but the saved file is expected to have CR LF endings, with
    // State directly below its heading.
    EXPECT_NE(written.find("[MainWnd]\r\nState=0\r\n"), std::string::npos) << written;
}

// Calls the start-up routine directly, without a program run or the fixture, so it saves and
// restores the locale and format settings itself.
TEST(ProgramRunTime, TheUserLocaleGivesTheLanguageAndTheNumberPunctuation)
{
    const std::string before = uloc_getDefault();
    const TFormatSettings saved = FormatSettings;
    struct Case {
        const char* locale;
        uint16_t lang;
        char16_t decimal, thousands, list;
    };
    // The language is a Windows identifier: 1031 is 0x0407 for German in Germany, 1033 is 0x0409
    // for US English. Where the comma is the decimal sign, the list separator is a semicolon, so
    // that numbers in a list stay distinct.
    const Case cases[] = {{"de_DE", 1031, u',', u'.', u';'}, {"en_US", 1033, u'.', u',', u','}};
    for (const auto& c : cases) {
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault(c.locale, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        RunTimeEnvironmentStartup();
        const auto& st = ProgramState();
        EXPECT_EQ(st.UserLangId, c.lang) << c.locale;
        EXPECT_EQ(FormatSettings.DecimalSeparator, c.decimal) << c.locale;
        EXPECT_EQ(FormatSettings.ThousandSeparator, c.thousands) << c.locale;
        EXPECT_EQ(st.ListSeparator, c.list) << c.locale;
        // The version flags are cumulative: with Win10 set, those of the older systems are set as
        // well.
        EXPECT_TRUE(st.Win10 && st.Win7 && st.WinVista && st.WinXP && st.WinNT5);
        EXPECT_EQ(st.ScreenWidth, GetSystemMetrics(SM_CXSCREEN));
    }
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault(before.c_str(), &status);
    FormatSettings = saved;
}
