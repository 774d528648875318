/*
 * Follows help requests from a topic id to the page that gets opened. The fixture gives each test
 * a new user home, a launch hook that records the command line in place of running it, a recording
 * sound hook and a clock read from g_now. Tests then look at g_launched, g_sounds and the files
 * below the home. The help manager is shared by the whole process and remembers its last request,
 * so the fixture renews it for each test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Help.h"
#include "foundation/Options.h"
#include "foundation/Sounds.h"
#include "platform/Launch.h"
#include "platform/Unicode.h"
#include "tests/foundation/UserHome.h"

namespace {

int64_t g_now = 0;
std::vector<std::vector<std::string>> g_launched;
std::vector<int> g_sounds;

// A file that cannot be opened gives an empty string, so one check for emptiness covers both
// absent and blank pages.
std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = zrv::test::FreshUserHome();
        g_now = 1000000;
        g_launched.clear();
        g_sounds.clear();
        zrv::platform::SetLaunchHook([](const std::vector<std::string>& argv) {
            g_launched.push_back(argv);
            return 0;
        });
        savedSound = SoundHooks;
        SoundHooks.Play = [](int32_t e) { g_sounds.push_back(e); };
        savedGeneral = LiveOptions().General;
        LiveOptions().General = &general;
        Restart();
    }
    // A new help manager on the test's clock.
    static void Restart()
    {
        // Freeing it makes the next GetHelpManager call build a new one, so no earlier request's
        // time carries over.
        FreeHelpManager();
        GetHelpManager()->Clock = [] { return g_now; };
    }
    void TearDown() override
    {
        FreeHelpManager();
        // The live options point into this fixture, so the old pointer must be back before the
        // fixture is destroyed.
        LiveOptions().General = savedGeneral;
        SoundHooks = savedSound;
        zrv::platform::SetLaunchHook(nullptr);
    }
    // The page is the last argument of the recorded command; at() throws if fewer launches were
    // made.
    std::string Opened(size_t i) { return g_launched.at(i).back(); }

    std::string home;
    TGeneralOptions general;
    TGeneralOptions* savedGeneral = nullptr;
    TSoundHooks savedSound;
};

TEST_F(HelpTest, TheIndexHoldsEveryContextWithItsPage)
{
    THelpManager* h = GetHelpManager();
    EXPECT_EQ(IdTableCount(h->HelpIndex), 148);
    EXPECT_EQ(LookupIdTextUtf8(h->HelpIndex, 2500), "_doc_formats.htm");
    EXPECT_EQ(LookupIdTextUtf8(h->HelpIndex, 19000), "pictures.htm#dlg");
    EXPECT_EQ(LookupIdTextUtf8(h->HelpIndex, HelpHotKeys), "hotkeys.htm");
    EXPECT_EQ(LookupIdTextUtf8(h->HelpIndex, 300000), "hotkeys_cursor.htm");
}

TEST_F(HelpTest, RequestsWithinThreeSecondsOpenOnePage)
{
    struct Case {
        int64_t gap;
        size_t opened;
    } cases[] = {{2000, 1}, {2999, 1}, {3000, 2}, {60000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        Restart();
        g_launched.clear();
        g_sounds.clear();
        EXPECT_TRUE(GetHelpManager()->ShowTopic(9000));
        g_now += c.gap;
        // The second request names another topic, so the wait holds across topics: at 2999 ms it
        // is dropped, at exactly 3000 ms it opens.
        GetHelpManager()->ShowTopic(10000);
        ASSERT_EQ(g_launched.size(), c.opened);
        EXPECT_EQ(g_sounds, std::vector<int>(c.opened, HelpSoundEvent));
        EXPECT_EQ(g_launched[0].front(), "xdg-open");
        EXPECT_NE(Opened(0).find("/Scrivora/help/_font_format.htm"), std::string::npos) << Opened(0);
    }
}

TEST_F(HelpTest, AnUnknownIdOpensNothingAndPlaysNothing)
{
    EXPECT_FALSE(GetHelpManager()->ShowTopic(1234));
    EXPECT_FALSE(GetHelpManager()->ShowTopic(0));
    EXPECT_TRUE(g_launched.empty());
    EXPECT_TRUE(g_sounds.empty());
    // Nor does it start the three seconds.
    EXPECT_TRUE(GetHelpManager()->ShowTopic(HelpHotKeys));
}

TEST_F(HelpTest, LocalPagesAreWrittenWhenMissingOrStale)
{
    EXPECT_TRUE(GetHelpManager()->ShowContents());
    const std::string folder = home + "/.local/share/Scrivora/help/";
    EXPECT_EQ(Opened(0), folder + "index.htm");
    const std::string index = ReadAll(folder + "index.htm");
    EXPECT_NE(index.find("<html"), std::string::npos);
    // Every page the index names is there; the hot-key page lists Ctrl+S.
    const std::string hotkeys = ReadAll(folder + "hotkeys.htm");
    EXPECT_NE(hotkeys.find("Ctrl+S"), std::string::npos);
    EXPECT_NE(hotkeys.find("Save document"), std::string::npos);
    ForEachIdText(
        GetHelpManager()->HelpIndex,
        [](int32_t id, std::string_view page, void* f) {
            // Cuts the anchor, so "pictures.htm#dlg" becomes "pictures.htm"; without a '#' find
            // gives npos and the whole name stays.
            const std::string name(page.substr(0, page.find('#')));
            EXPECT_FALSE(ReadAll(*static_cast<std::string*>(f) + name).empty()) << id << " " << name;
        },
        const_cast<std::string*>(&folder));
    {
        // The inner block closes the stream, so the stale text is on disk before the pages are
        // written again.
        std::ofstream stale(folder + "index.htm", std::ios::trunc);
        stale << "old";
    }
    GetHelpManager()->WriteLocalPages();
    EXPECT_EQ(ReadAll(folder + "index.htm"), index);
}

TEST_F(HelpTest, AWebBaseIsUsedOnlyWhenItIsHttp)
{
    general.HelpBase = u"https://example.org/en/help/";
    EXPECT_TRUE(GetHelpManager()->ShowTopic(19000));
    EXPECT_EQ(Opened(0), "https://example.org/en/help/pictures.htm#dlg");
    // Exactly the debounce time, enough for the next request to open its page.
    g_now += HelpDebounceMs;
    general.HelpBase = u"file:///etc/";
    EXPECT_TRUE(GetHelpManager()->ShowTopic(19000));
    // The file: base is passed over for the local page, whose path is opened without the "#dlg"
    // anchor that the web address keeps.
    EXPECT_EQ(Opened(1), home + "/.local/share/Scrivora/help/pictures.htm");
}

} // namespace
