// The shell's steps of the program's start: handing this start's documents
// to a running copy, and the end of start-up.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <thread>

#include "foundation/CommandLine.h"
#include "foundation/Instance.h"
#include "foundation/MessageDlgForm.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "platform/App.h"
#include "shell/DocBar.h"
#include "shell/ProgramServices.h"
#include "shell/ShellHooks.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/Unicode.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TestSupport.h"

using namespace zrv::test;

namespace {

class HandOverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::platform::EnsureApplication();
        folder = ScratchDir();
        chmod(folder.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        HandedOverDocuments().clear();
        ASSERT_TRUE(StartInstanceServer(InstanceSocketPath()));
        ProgramState().AnotherInstance = true;
    }
    void TearDown() override
    {
        StopInstanceServer();
        HandedOverDocuments().clear();
        ProgramState() = TProgramState();
        SetCommandLineArgs({});
        ParseCommandLine();
    }
    // The second start runs on a thread; this copy answers from its loop.
    bool SecondStart(std::vector<std::u16string> args)
    {
        SetCommandLineArgs(args);
        ParseCommandLine();
        std::atomic<bool> done{false};
        bool result = false;
        std::thread t([&] {
            result = HandOverToRunningCopy();
            done = true;
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < until) {
            Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        t.join();
        return result;
    }
    std::string folder;
};

TEST_F(HandOverTest, APathTheRunningCopyWouldRefuseKeepsTheDocumentsHere)
{
    EXPECT_TRUE(SecondStart({u"zrv", u"/docs/a.rtf", u"/docs/b.rtf"}));
    ASSERT_EQ(HandedOverDocuments().size(), 2u);
    EXPECT_EQ(HandedOverDocuments()[0].Path, u"/docs/a.rtf");
    HandedOverDocuments().clear();

    // 1,025 characters: nothing goes over, this start opens them itself.
    const std::u16string longPath = u"/" + std::u16string(1024, u'x');
    EXPECT_FALSE(SecondStart({u"zrv", u"/docs/a.rtf", longPath}));
    EXPECT_TRUE(HandedOverDocuments().empty());
}

class StartupDoneTest : public ShellTest {};

TEST_F(StartupDoneTest, TheDocumentBarShowsTheActiveDocumentOnceStartUpEnds)
{
    ProgramState().StartupFlag = true;
    ASSERT_TRUE(Open(Write("one.rtf", PagesRtf(1))));
    ASSERT_TRUE(Open(Write("two.rtf", PagesRtf(1))));
    LiveOptions().View->DocBar[0] = 1;
    LiveOptions().View->Flags &= ~uint32_t(vfDocBarHideSingle);
    TDocBar* bar = GetDocBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->Buttons.empty()) << "the idle pass does nothing during start-up";
    SendMessageW(Main->Handle(), WM_STARTUPDONE, 0, 0);
    EXPECT_FALSE(ProgramState().StartupFlag);
    EXPECT_EQ(bar->Buttons.size(), 2u);
    EXPECT_EQ(bar->ActiveIndex, bar->FindButton(GetActiveDoc()));
    EXPECT_GE(bar->ActiveIndex, 0);
    EXPECT_TRUE(bar->Visible());
}

// The first start's offer: what it asks, with which buttons, and what each
// answer leads to.
class PersonalizationOfferTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        WatchMessageBoxes([](TMessageDlgForm* d) {
            Asked.push_back(MessageDlgInfo().Text);
            std::vector<std::string> captions;
            for (TButton* b : d->Buttons)
                captions.push_back(zrv::platform::Utf16ToUtf8(b->Caption()));
            Buttons.push_back(captions);
            d->ModalResult = Answers.empty() ? mrCancel : Answers.front();
            if (!Answers.empty())
                Answers.erase(Answers.begin());
        });
        Buttons.clear();
        WizardRuns = 0;
        ShellUnitHooks().RunQuickPersonalization = [](bool firstRun) { WizardRuns += firstRun ? 1 : 100; };
    }
    void TearDown() override
    {
        ShellUnitHooks().RunQuickPersonalization = TShellUnitHooks().RunQuickPersonalization;
        LiveOptions().General->RunCount = 0;
        ShellTest::TearDown();
    }
    // Message 2044 as the loop delivers it, then what it queued.
    void EndStartup()
    {
        ProgramState().StartupFlag = true;
        PostMessageW(Main->Handle(), WM_STARTUPDONE, 0, 0);
        zrv::platform::testing::Pump();
    }
    static inline std::vector<std::vector<std::string>> Buttons;
    static inline int WizardRuns = 0;
};

TEST_F(PersonalizationOfferTest, TheFirstStartAsksWithItsOwnButtonsAndNoExplainsWhereToLookLater)
{
    LiveOptions().General->RunCount = 0;
    Answers = {mrNo, mrOk};
    EndStartup();
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_EQ(Asked[0], "Thanks for installing Scrivora Word Processor.\r\rYou might want to set up Scrivora right "
                        "away to suit your own tastes. This will take only a couple of minutes.\r");
    EXPECT_EQ(Buttons[0], (std::vector<std::string>{"Yes, let's do it right now", "No, I will do it later"}));
    EXPECT_EQ(Asked[1].rfind("You can always personalize Scrivora to your liking through the \"View\" and \"Tools\"", 0),
              0u);
    EXPECT_EQ(Buttons[1], (std::vector<std::string>{"OK"}));
    EXPECT_EQ(WizardRuns, 0);
    // The labels are the usual ones again for every later box.
    EXPECT_EQ(MsgBoxes.ButtonCaptions[mbiYes], "&Yes");
    EXPECT_EQ(MsgBoxes.ButtonCaptions[mbiNo], "&No");
    EXPECT_FALSE(MsgBoxes.WideButtons);
}

TEST_F(PersonalizationOfferTest, YesRunsTheWizardAsAtTheFirstStart)
{
    Answers = {mrYes};
    EndStartup();
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(WizardRuns, 1);
}

// A session killed after the answer must not bring the offer back.
TEST_F(PersonalizationOfferTest, TheAnswerStoresTheRunCountAtOnce)
{
    for (int answer : {mrYes, mrNo}) {
        SCOPED_TRACE(answer);
        const std::string file = zrv::platform::Utf16ToUtf8(TOptionsHolder::SettingsFileName());
        std::remove(file.c_str());
        LiveOptions().General->RunCount = 0;
        Answers = {answer, mrOk};
        EndStartup();
        const std::string text = ReadBytes(file);
        EXPECT_NE(text.find("RunCount=1"), std::string::npos) << text.substr(0, 200);
    }
}

TEST_F(PersonalizationOfferTest, ALaterStartAsksOnlyWhenTheOfferFlagIsSetAndClearsIt)
{
    LiveOptions().General->RunCount = 3;
    EndStartup();
    EXPECT_TRUE(Asked.empty());

    Main->OfferPersonalization = true;
    Answers = {mrYes};
    EndStartup();
    EXPECT_EQ(Asked.size(), 1u);
    EXPECT_FALSE(Main->OfferPersonalization);
    EXPECT_EQ(WizardRuns, 1);
    EndStartup();
    EXPECT_EQ(Asked.size(), 1u) << "asked once";
}

}
