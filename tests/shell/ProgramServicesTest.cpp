// The shell's steps of the program's start: handing this start's documents
// to a running copy, and the end of start-up.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/CommandLine.h"
#include "foundation/Instance.h"
#include "foundation/Program.h"
#include "platform/App.h"
#include "shell/DocBar.h"
#include "shell/ProgramServices.h"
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

}
