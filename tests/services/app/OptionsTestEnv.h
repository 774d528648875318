/*
 * Gives each options test its own home folder, default records and scripted message boxes. SetUp
 * points the environment at the new home, drops cached state, saves the global hooks and installs
 * replacements before it loads the options; TearDown puts the hooks back and drops the state
 * again. The recorded boxes and the answer live in static functions, so hooks without captures can
 * reach them.
 */
#pragma once
// What the options dialog tests share: a fresh user home with default
// option records, message boxes answered by the test, and the dialogs'
// slots recorded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ColorModes.h"
#include "foundation/Folders.h"
#include "foundation/Fonts.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "foundation/SysData.h"
#include "platform/App.h"
#include "platform/Registry.h"
#include "platform/Unicode.h"
#include "platform/vcl/ExtCtrls.h"
#include "services/app/AppDialogHooks.h"
#include "tests/foundation/Later.h"
#include "tests/foundation/WhenShown.h"
#include "tests/support/TestSupport.h"

namespace zrv::test {

class OptionsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::platform::EnsureApplication();
        EnsureFontManager();
        home = ScratchDir();
        // The paths are set before the cached folders and options are dropped below, so whatever
        // is looked up again lands in the scratch home and not in the user's own.
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        zrv::platform::SetRegistryFileName(home + "/.config/zrv/registry");
        FreeSysData();
        ResetProgramFolders();
        ResetTempFolder();
        SetProgramLocation({});
        FreeOptionsHolder();
        ResetLive();
        // Each set of hooks is copied before it is replaced; the other way round TearDown would
        // restore the fixture's own hooks.
        savedOptionsHooks = OptionsHooks();
        OptionsHooks() = TOptionsHooks();
        // A fixed name and measuring system keep the defaults independent of the account and
        // locale the tests run under.
        OptionsHooks().UserName = [] { return std::u16string(u"Test User"); };
        OptionsHooks().UserLocaleMetric = [] { return true; };
        savedMsg = MsgHooks();
        savedApp = AppDialogHooks();
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            Boxes().push_back(text);
            // The same answer is returned for every box until a test changes Answer().
            return Answer();
        };
        MsgHooks().OptionalMessage = [](const std::string& text, int, int number) {
            Boxes().push_back(text);
            Optional().push_back(number);
            return Answer();
        };
        Boxes().clear();
        Optional().clear();
        Answer() = mrYes;
        InitBuiltInColorModes();
        for (int i = 0; i < ColorModeCount; ++i)
            ColorModes().Live[i] = ColorModes().BuiltIn[i];
        // Loading comes last, since it relies on the folders, hooks and colour modes set above.
        GetOptionsHolder()->LoadAll();
    }
    void TearDown() override
    {
        EndWhenShown();
        MsgHooks() = savedMsg;
        AppDialogHooks() = savedApp;
        OptionsHooks() = savedOptionsHooks;
        FreeOptionsHolder();
        ResetLive();
        FreeSysData();
    }
    // Assigns default values into the existing records, so pointers to them stay valid.
    static void ResetLive()
    {
        auto& live = LiveOptions();
        *live.General = TGeneralOptions();
        *live.Templates = TDefDocTemplates();
        *live.NewDoc = TNewDocOptions();
        *live.View = TViewOptions();
        *live.Edit = TEditOptions();
        *live.LoadSave = TLoadSaveOptions();
    }
    // A new start of the program reading the settings file.
    static void Restart()
    {
        // Nothing is saved here. A test that wants its changes to survive calls SaveOnExit first;
        // the file itself stays, as the home folder does not change.
        FreeOptionsHolder();
        ResetLive();
        GetOptionsHolder()->LoadAll();
    }
    static std::vector<std::string>& Boxes()
    {
        // Shared by all tests in the process, which is why SetUp clears it.
        static std::vector<std::string> b;
        return b;
    }
    static std::vector<int>& Optional()
    {
        static std::vector<int> n;
        return n;
    }
    static int& Answer()
    {
        static int a = mrYes;
        return a;
    }

    std::string home;
    TOptionsHooks savedOptionsHooks;
    TMsgHooks savedMsg;
    TAppDialogHooks savedApp;
};

}
