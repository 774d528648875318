#include <gtest/gtest.h>

#include <string>

#include "commands/Command.h"
#include "commands/CommandAvail.h"
#include "commands/CommandHooks.h"
#include "commands/CommandState.h"
#include "commands/HotKeys.h"
#include "document/Doc.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "foundation/ColorModes.h"
#include "foundation/Options.h"
#include "layout/ViewState.h"
#include "platform/Unicode.h"
#include "resources/CommandIds.h"
#include "tests/commands/CommandsTestEnv.h"

namespace {

using zrv::test::CommandFixture;

class AvailabilityTest : public CommandFixture {};

TEST_F(AvailabilityTest, RefusalsRecordTheirReasons)
{
    struct TCase {
        const char* name;
        int docs;
        void (*prepare)(TDoc&);
        int32_t id;
        const char* reason; // nullptr: available
    } cases[] = {
        {"no document", 0, nullptr, 12120, "there is no active document"},
        {"bold", 1, nullptr, 12120, nullptr},
        {"brush on", 1, [](TDoc&) { GetCommandManager()->MouseToolMode = mtFormatBrush; }, 12020, "the Format Brush mode is on"},
        {"undo, empty history", 1, nullptr, 3840, "there is no operation to undo"},
        {"redo at the newest step", 1, nullptr, 3860, "there is no operation to redo"},
        {"paste paragraph format", 1, nullptr, 9040, "no paragraph format was previously copied"},
        {"mixed styles", 1, [](TDoc& d) { SetParAttrUndefined(d.CurParFormat, ppStyle); }, 9310,
         "paragraphs of different styles selected"},
        {"no list", 1, nullptr, 9350, "no automatic list selected"},
        {"spotlight off", 1, nullptr, 8122, "the Spotlight mode is off"},
        {"split off", 1, nullptr, 8128, "the Split view is off"},
        {"draft wrapped", 1, [](TDoc& d) { d.ViewKind = 2; }, 6065,
         "the Draft (wrap to window) view is on"},
        {"draft", 1, [](TDoc& d) { d.ViewKind = 1; }, 6020, "the current view mode is not \"Print Layout\""},
        {"no picture", 1, nullptr, 15000, "no picture selected"},
        {"document number 5 of 4", 4, nullptr, 90109, "there is no open document associated with this number"},
        {"document number 4 of 4", 4, nullptr, 90108, nullptr},
        {"side by side with one", 1, nullptr, 90400, "you do not have at least two open documents"},
        {"header/footer commands", 1, nullptr, 7400, "no header/footer selected"},
        {"Darido Zoda read-only", 1, [](TDoc& d) { d.IsDaridoZoda = true; }, 121, "the active document is Darido Zoda"},
        {"separator", 1, nullptr, 150100, ""},
        {"help", 0, nullptr, 100000, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.docs; ++i)
            AddDoc();
        if (c.prepare)
            c.prepare(*Active());
        const bool enabled = IsCommandEnabled(c.id);
        EXPECT_EQ(enabled, c.reason == nullptr);
        if (c.reason && *c.reason) {
            EXPECT_EQ(zrv::platform::Utf16ToUtf8(GetUnavailableReasonText()), c.reason);
        }
        TearDown();
        SetUp();
    }
}

bool g_fullScreen = false;

// The view band's window elements: full screen keeps only what its setting
// keeps, and the bars' commands follow their options.
class ViewElementsTest : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        Saved = *LiveOptions().View;
        g_fullScreen = false;
        SavedFullScreen = HotKeyHooks().FullScreen;
        HotKeyHooks().FullScreen = [] { return g_fullScreen; };
    }
    void TearDown() override
    {
        *LiveOptions().View = Saved;
        HotKeyHooks().FullScreen = SavedFullScreen;
        CommandFixture::TearDown();
    }
    TViewOptions Saved;
    bool (*SavedFullScreen)() = nullptr;
};

TEST_F(ViewElementsTest, FullScreenAndTheBarOptionsDecideTheViewCommands)
{
    const char* fullScreen = "this window element is disabled under the Full Screen mode";
    struct TCase {
        const char* name;
        int docs;
        bool full;
        void (*prepare)(TViewOptions&);
        int32_t id;
        const char* reason; // nullptr: available; "": refused without a reason
    } cases[] = {
        {"rulers in full screen", 1, true, nullptr, 6060, fullScreen},
        {"rulers kept in full screen", 1, true, [](TViewOptions& v) { v.FSGUI |= 0x4; }, 6065, nullptr},
        {"rulers", 1, false, nullptr, 6060, nullptr},
        {"toolbars need no document", 0, false, nullptr, 6071, nullptr},
        {"toolbars in full screen", 0, true, nullptr, 6072, fullScreen},
        {"tool-band layout with hidden toolbars", 0, false, [](TViewOptions& v) { v.Toolbars[0] = 0; }, 6076, ""},
        {"tool-band layout with classic toolbars", 0, false, [](TViewOptions& v) { v.Toolbars[1] = 1; }, 6075, ""},
        {"toolbar style", 0, false, [](TViewOptions& v) { v.Toolbars[1] = 1; }, 6079, nullptr},
        {"vertical scroll bar in full screen", 1, true, nullptr, 6081, fullScreen},
        {"scroll bars kept", 1, true, [](TViewOptions& v) { v.FSGUI |= 0x8; }, 6081, nullptr},
        {"document bar for one document", 1, false, [](TViewOptions& v) { v.Flags |= 0x100; }, 6100, ""},
        {"document bar for two", 2, false, [](TViewOptions& v) { v.Flags |= 0x100; }, 6100, nullptr},
        {"docked bar in full screen", 2, true, [](TViewOptions& v) { v.DocBar[1] = 2; }, 6100, fullScreen},
        {"embedded bar in full screen", 2, true, [](TViewOptions& v) { v.DocBar[1] = 0; }, 6100, nullptr},
        {"vertical buttons at the bottom", 2, false, [](TViewOptions& v) { v.DocBar[1] = 2; }, 6133, ""},
        {"vertical buttons at the left", 2, false, [](TViewOptions& v) { v.DocBar[1] = 3; }, 6133, nullptr},
        {"maximum width at the left", 2, false, [](TViewOptions& v) { v.DocBar[1] = 3; }, 6135, ""},
        {"centred in one row", 2, false, [](TViewOptions& v) { v.DocBar[1] = 1, v.DocBar[2] = 1; }, 6134, nullptr},
        {"bar options with the bar hidden", 2, false, [](TViewOptions& v) { v.DocBar[0] = 0; }, 6131, ""},
        {"status bar needs no document", 0, false, nullptr, 6140, nullptr},
        {"status bar in full screen", 0, true, nullptr, 6140, fullScreen},
        {"side panel in full screen", 1, true, nullptr, 6500, fullScreen},
        {"side panel kept", 1, true, [](TViewOptions& v) { v.FSGUI |= 0x10; }, 6500, nullptr},
        {"side panel layout while hidden", 1, false, [](TViewOptions& v) { v.ControlBoard[0] = 0; }, 6506, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.docs; ++i)
            AddDoc();
        *LiveOptions().View = Saved;
        LiveOptions().View->FSGUI = 0x80;
        if (c.prepare)
            c.prepare(*LiveOptions().View);
        g_fullScreen = c.full;
        EXPECT_EQ(IsCommandEnabled(c.id), c.reason == nullptr);
        if (c.reason && *c.reason) {
            EXPECT_EQ(zrv::platform::Utf16ToUtf8(GetUnavailableReasonText()), c.reason);
        }
        CommandFixture::TearDown();
        CommandFixture::SetUp();
    }
}

TEST_F(ViewElementsTest, HorizontalScrollBarOnlyWhereTheContentCanBeWiderThanTheWindow)
{
    TDoc* doc = AddDoc();
    TDocView& v = ViewOf(*doc);
    v.ClientSize.X = 600;
    v.MaxPageWidthPx = 816;
    v.ZoomMode = zmFixed;
    EXPECT_TRUE(IsCommandEnabled(cmHorizontalScrollbar));
    v.MaxPageWidthPx = 500;
    EXPECT_FALSE(IsCommandEnabled(cmHorizontalScrollbar)) << "the page and its margin fit";
    v.ZoomMode = zmPageWidth;
    EXPECT_FALSE(IsCommandEnabled(cmHorizontalScrollbar));
    v.ZoomMode = zmWholePage;
    EXPECT_TRUE(IsCommandEnabled(cmHorizontalScrollbar));
}

TEST_F(ViewElementsTest, CheckStatesReadTheViewSettings)
{
    AddDoc();
    struct TCase {
        const char* name;
        void (*prepare)(TViewOptions&);
        int32_t id;
        uint8_t state;
    } cases[] = {
        {"special symbols on", [](TViewOptions& v) { v.Flags |= 0x40; }, 6000, csChecked},
        {"special symbols off", [](TViewOptions& v) { v.Flags &= ~0x40u; }, 6000, csUnchecked},
        {"hide white space", [](TViewOptions& v) { v.Flags |= 0x08; }, 8110, csChecked},
        {"vertical buttons: the stored bit is inverted", [](TViewOptions& v) { v.Flags |= 0x800; }, 6133,
         csUnchecked},
        {"vertical buttons", [](TViewOptions& v) { v.Flags &= ~0x800u; }, 6133, csChecked},
        {"toolbars autohide", [](TViewOptions& v) { v.Toolbars[0] = 2; }, 6072, csChecked},
        {"toolbars shown is not autohide", [](TViewOptions& v) { v.Toolbars[0] = 1; }, 6072, csUnchecked},
        {"classic toolbars", [](TViewOptions& v) { v.Toolbars[1] = 1; }, 6079, csChecked},
        {"tool bands on the right", [](TViewOptions& v) { v.Toolbars[2] = 2; }, 6077, csChecked},
        {"document bar at the left", [](TViewOptions& v) { v.DocBar[1] = 3; }, 6123, csChecked},
        {"document bar hidden", [](TViewOptions& v) { v.DocBar[0] = 0; }, 6100, csUnchecked},
        {"side panels left and right", [](TViewOptions& v) { v.ControlBoard[1] = 2; }, 6507, csChecked},
        {"status bar maximum width", [](TViewOptions& v) { v.Flags |= 0x20000; }, 6141, csChecked},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        *LiveOptions().View = Saved;
        c.prepare(*LiveOptions().View);
        EXPECT_EQ(GetCommandState(c.id), c.state);
    }
    g_fullScreen = true;
    EXPECT_EQ(GetCommandState(cmFullScreen), csChecked);
    g_fullScreen = false;
    EXPECT_EQ(GetCommandState(cmFullScreen), csUnchecked);
}

TEST_F(AvailabilityTest, WindowCommandsFollowTheDocumentWindowsStates)
{
    static std::vector<int> states;
    CommandHooks().DocWindowState = [](TDoc& d) {
        for (size_t i = 0; i < Docs().size(); ++i)
            if (Docs()[i] == &d)
                return states[i];
        return -1;
    };
    AddDoc();
    AddDoc();
    struct TCase {
        std::vector<int> states;
        int32_t id;
        bool enabled;
    } cases[] = {
        {{1, 1}, 90060, false}, {{1, 0}, 90060, true}, {{2, 1}, 90060, true},
        // The second document is the active one.
        {{0, 2}, 90162, false}, {{0, 2}, 90160, true}, {{0, 1}, 90161, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.id);
        states = c.states;
        EXPECT_EQ(IsCommandEnabled(c.id), c.enabled);
        if (!c.enabled && c.id == cmMinimizeAll) {
            EXPECT_EQ(zrv::platform::Utf16ToUtf8(GetUnavailableReasonText()), "there are no document windows to minimize");
        }
    }
}

TEST_F(AvailabilityTest, UndoMinimizeAllNeedsAWindowMinimizeAllMarked)
{
    static std::vector<bool> marks;
    CommandHooks().MinimizedByMinimizeAll = [](TDoc& d) {
        for (size_t i = 0; i < Docs().size(); ++i)
            if (Docs()[i] == &d)
                return bool(marks[i]);
        return false;
    };
    AddDoc();
    AddDoc();
    for (const auto& m : {std::vector<bool>{false, false}, std::vector<bool>{false, true}, std::vector<bool>{true, false}}) {
        marks = m;
        const bool any = m[0] || m[1];
        EXPECT_EQ(IsCommandEnabled(cmUndoMinimizeAll), any);
        if (!any) {
            EXPECT_EQ(zrv::platform::Utf16ToUtf8(GetUnavailableReasonText()),
                      "there are no document windows previously minimized by the \"Minimize all\" command");
        }
    }
    CommandHooks().MinimizedByMinimizeAll = TCommandHooks{}.MinimizedByMinimizeAll;
}

TEST_F(AvailabilityTest, ColorModeChecksFollowTheModeAndTheDesktop)
{
    const TColorModeHooks savedHooks = ColorModeHooks();
    ColorModeHooks().DesktopPrefersDark = [] { return false; };
    ColorModeHooks().DesktopAppearanceKnown = [] { return true; };
    TOptionsHolder* h = GetOptionsHolder();
    struct TCase {
        uint8_t index, automatic;
        uint8_t want[4]; // 8139..8142
    } cases[] = {
        {0, 0, {csUnchecked, csChecked, csUnchecked, csUnchecked}},
        {2, 0, {csUnchecked, csUnchecked, csUnchecked, csChecked}},
        {1, 1, {csChecked, csUnchecked, csUnchecked, csUnchecked}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.index) * 10 + c.automatic);
        h->ColorMode[0] = c.index;
        h->ColorMode[1] = c.automatic;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(GetCommandState(8139 + i), c.want[i]) << 8139 + i;
    }
    EXPECT_TRUE(IsCommandEnabled(cmAutoColorMode)) << "the desktop tells its appearance";
    ColorModeHooks() = savedHooks;
    h->ColorMode[0] = h->ColorMode[1] = 0;
}

} // namespace
