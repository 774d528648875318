// The help band: help pages through the help manager, web pages from their
// address settings, the About box after its sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/Command.h"
#include "commands/FileBandHooks.h"
#include "foundation/BaseForms.h"
#include "foundation/Constants.h"
#include "foundation/Help.h"
#include "foundation/Shell.h"
#include "foundation/MsgIntf.h"
#include "foundation/Program.h"
#include "foundation/Sounds.h"
#include "platform/Launch.h"
#include "resources/CommandIds.h"
#include "tests/commands/CommandsTestEnv.h"
#include "tests/support/TestSupport.h"

namespace {

using zrv::test::CommandFixture;

struct TSeen {
    std::vector<std::string> Boxes;
    std::vector<int> Sounds;
    std::vector<std::vector<std::string>> Launched;
    std::vector<int32_t> Routines;
};

TSeen& Seen()
{
    static TSeen s;
    return s;
}

class HelpBandTest : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        Seen() = TSeen{};
        savedMsg = MsgHooks();
        savedBase = BaseFormHooks();
        savedSound = SoundHooks;
        RegisterBandExecutor(TCommandBand::Help, ExecuteHelpCommand);
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            Seen().Boxes.push_back(text);
            return 1;
        };
        SoundHooks.Play = [](int32_t event) { Seen().Sounds.push_back(event); };
        zrv::platform::SetLaunchHook([](const std::vector<std::string>& argv) {
            Seen().Launched.push_back(argv);
            return 0;
        });
    }
    void TearDown() override
    {
        MsgHooks() = savedMsg;
        BaseFormHooks() = savedBase;
        SoundHooks = savedSound;
        zrv::platform::SetLaunchHook(nullptr);
        MakerWebAddresses.Release();
        CommandFixture::TearDown();
    }
    TMsgHooks savedMsg;
    TBaseFormHooks savedBase;
    TSoundHooks savedSound;
};

TEST_F(HelpBandTest, HelpCommandsOpenTheirPagesOnePerThreeSeconds)
{
    const std::string data = zrv::test::ScratchDir();
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    ResetProgramFolders();
    FreeHelpManager();
    static int64_t now = 50000;
    GetHelpManager()->Clock = [] { return now; };
    ExecuteCommand(cmHelpHotKeys);
    ExecuteCommand(cmHelp); // a second later: dropped
    now += HelpDebounceMs;
    ExecuteCommand(cmHelp);
    ASSERT_EQ(Seen().Launched.size(), 2u);
    EXPECT_EQ(Seen().Launched[0], (std::vector<std::string>{"xdg-open", data + "/Scrivora/help/hotkeys.htm"}));
    EXPECT_EQ(Seen().Launched[1].back(), data + "/Scrivora/help/index.htm");
    EXPECT_EQ(Seen().Sounds, (std::vector<int>{8300, 8300}));
    EXPECT_TRUE(Seen().Boxes.empty());
    FreeHelpManager();
    ResetProgramFolders();
}

TEST_F(HelpBandTest, WebPagesOpenTheirSetAddressInTheDesktopsHandler)
{
    ExecuteCommand(cmLatestNews);
    ASSERT_EQ(Seen().Boxes.size(), 1u) << "no address set";
    EXPECT_TRUE(Seen().Launched.empty());

    MakerWebAddresses.Replace(1, "https://example.org/news");
    MakerWebAddresses.Replace(6, "https://example.org/support");
    ExecuteCommand(cmLatestNews);
    ExecuteCommand(cmWhatsNew);
    ASSERT_EQ(Seen().Launched.size(), 2u);
    EXPECT_EQ(Seen().Launched[0].back(), "https://example.org/news");
    EXPECT_EQ(Seen().Launched[1].back(), "https://example.org/support");
}

TEST_F(HelpBandTest, AboutPlaysItsSoundThenRunsTheAboutBox)
{
    RegisterCommandRoutine(101220, [](int32_t id) { Seen().Routines.push_back(id); });
    ExecuteCommand(cmAboutScrivora);
    RegisterCommandRoutine(101220, nullptr);
    EXPECT_EQ(Seen().Sounds, std::vector<int>{9000});
    EXPECT_EQ(Seen().Routines, std::vector<int32_t>{101220});
    ExecuteCommand(cmCheckForUpdates);
    ASSERT_EQ(Seen().Boxes.size(), 1u) << "no update check yet";
}

} // namespace
