// The View band in the running shell: the view-option set of the target's
// state, white space and the first visible page, toolbar and document bar
// settings, colour modes, and the commands whose units are missing.
#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <string>
#include <vector>

#include "services/find_clip/Clipboard.h"
#include "services/find_clip/ClippyBank.h"
#include "shell/ClipBankWindow.h"
#include "commands/BandHooks.h"
#include "commands/Command.h"
#include "editing/HeaderFooter.h"
#include "foundation/ColorModes.h"
#include "foundation/Colors.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "platform/Clipboard.h"
#include "layout/Pages.h"
#include "layout/Paginate.h"
#include "layout/PaintBox.h"
#include "layout/PaintDocView.h"
#include "layout/ViewState.h"
#include "resources/CommandIds.h"
#include "shell/FullScreen.h"
#include "shell/ViewCommands.h"
#include "tests/shell/ShellFixture.h"

namespace {

using namespace zrv::test;

// Runs the View band's commands in a live shell and checks what each one leaves in the view
// options, the document's view, the hooks and the command states. These values live in
// process-wide objects, so SetUp copies them once the shell is up and TearDown writes them back
// before the shell goes. Tests may therefore change them freely. A typical case opens a paginated
// document with OpenPages, runs an id through ExecuteCommand or ExecuteViewCommand, and compares
// bytes read before and after. The last case walks a whole list of ids, looking for commands that
// run without changing anything in a snapshot.
class ViewBandTest : public ShellTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, so that the copies below hold the state the shell fixture
        // leaves.
        ShellTest::SetUp();
        // Copied by value: keeping the View pointer would only show the changed options again at
        // the end.
        savedView = *LiveOptions().View;
        savedBand = BandHooks();
        savedLayout = ProgramHooks().ApplyToolbarLayout;
        std::copy(GetOptionsHolder()->NormalViewSet, GetOptionsHolder()->NormalViewSet + 5, savedNormal);
        std::copy(GetOptionsHolder()->PreviewViewSet, GetOptionsHolder()->PreviewViewSet + 5, savedPreview);
        savedMode[0] = GetOptionsHolder()->ColorMode[0];
        savedMode[1] = GetOptionsHolder()->ColorMode[1];
        savedMsg = MsgHooks();
        // Both hook copies must be taken before the replacements below; taken later, TearDown
        // would put back the test's own hooks.
        savedPreviewHook = OptionsHooks().DocInPrintPreview;
        // As the program installs them: message boxes, and the preview state
        // that application services tell.
        InstallMessageBoxHooks();
        // The View pointer is tested first, so ViewOf is not asked about a document that has no
        // view.
        OptionsHooks().DocInPrintPreview = [](TDoc* doc) { return doc->View && ViewOf(*doc).PrintPreview != 0; };
    }
    void TearDown() override
    {
        *LiveOptions().View = savedView;
        BandHooks() = savedBand;
        ProgramHooks().ApplyToolbarLayout = savedLayout;
        std::copy(savedNormal, savedNormal + 5, GetOptionsHolder()->NormalViewSet);
        std::copy(savedPreview, savedPreview + 5, GetOptionsHolder()->PreviewViewSet);
        GetOptionsHolder()->ColorMode[0] = savedMode[0];
        GetOptionsHolder()->ColorMode[1] = savedMode[1];
        // SetUp keeps no copy of these two desktop hooks. They go back to the values of a
        // default-constructed TColorModeHooks.
        ColorModeHooks().DesktopPrefersDark = TColorModeHooks().DesktopPrefersDark;
        ColorModeHooks().DesktopAppearanceKnown = TColorModeHooks().DesktopAppearanceKnown;
        MsgHooks() = savedMsg;
        OptionsHooks().DocInPrintPreview = savedPreviewHook;
        // Last, in the reverse order of SetUp, so the shell is still up while its options are put
        // back.
        ShellTest::TearDown();
    }
    // Writes an RTF file of the given number of pages, opens it and returns the active document,
    // or null when opening fails. Callers assert on the result before they use it.
    TDoc* OpenPages(const std::string& name, int pages)
    {
        if (!Open(Write(name, PagesRtf(pages))))
            return nullptr;
        TDoc* doc = GetActiveDoc();
        // The whole document is laid out at once, because tests ask for the places of pages far
        // below the first screen.
        PaginateAll(*doc);
        return doc;
    }
    TViewOptions savedView;
    TBandHooks savedBand;
    // A plain function pointer, so a replacement lambda cannot capture; tests that count or answer
    // through such hooks use static variables.
    void (*savedLayout)() = nullptr;
    uint8_t savedNormal[5] = {}, savedPreview[5] = {}, savedMode[2] = {};
    TMsgHooks savedMsg;
    bool (*savedPreviewHook)(TDoc*) = nullptr;
};

// Each command is run once while editing and once in print preview. It must flip its own bit in
// the set of the state in force, and leave the other state's set alone.
TEST_F(ViewBandTest, RulerScrollBarAndStatusBarCommandsChangeTheSetOfTheTargetsState)
{
    TDoc* doc = OpenPages("rulers.rtf", 2);
    ASSERT_NE(doc, nullptr);
    TOptionsHolder& h = *GetOptionsHolder();
    // Index picks the byte of the five-byte set and Flip the bit in it. The two scroll bars share
    // byte 2 with bits 1 and 2, so from 3 the horizontal command gives 2, and from 3 the vertical
    // one gives 1.
    struct TCase {
        int32_t Id;
        int Index;
        uint8_t Flip;
    } cases[] = {
        {cmHorizontalRuler, 0, 1}, {cmVerticalRuler, 1, 1}, {cmHorizontalScrollbar, 2, 1},
        {cmVerticalScrollbar, 2, 2}, {cmStatusBar, 3, 1},
    };
    // The editing round must come first: the preview command is run at the start of the second
    // round and stays in force to the end.
    for (bool preview : {false, true}) {
        if (preview) {
            ASSERT_TRUE(ExecuteCommand(cmPrintPreview));
        }
        ASSERT_EQ(bool(ViewOf(*doc).PrintPreview), preview);
        for (const TCase& c : cases) {
            SCOPED_TRACE(testing::Message() << (preview ? "preview " : "editing ") << c.Id);
            // Fresh copies for each case, since earlier cases have already changed the live sets.
            uint8_t normal[5], previewSet[5];
            std::copy(h.NormalViewSet, h.NormalViewSet + 5, normal);
            std::copy(h.PreviewViewSet, h.PreviewViewSet + 5, previewSet);
            const uint8_t stored = LiveOptions().View->Ctrls[c.Index];
            const uint8_t state = GetCommandState(c.Id);
            // The horizontal scroll bar is offered only for content wider than the window.
            ExecuteViewCommand(c.Id);
            uint8_t* changed = preview ? h.PreviewViewSet : h.NormalViewSet;
            // kept is the copy made before the command and other the live set of the same state,
            // so comparing them shows any byte that moved in the state not in force.
            const uint8_t* kept = preview ? normal : previewSet;
            const uint8_t* other = preview ? h.NormalViewSet : h.PreviewViewSet;
            // For a byte of 3 and a Flip of 2 the result must be 1. The cast is there because xor
            // on bytes yields an int.
            EXPECT_EQ(changed[c.Index], uint8_t((preview ? previewSet : normal)[c.Index] ^ c.Flip));
            EXPECT_TRUE(std::equal(kept, kept + 5, other)) << "the other state's set stays";
            EXPECT_EQ(LiveOptions().View->Ctrls[c.Index], preview ? stored : changed[c.Index])
                << "the stored setting follows the editing set only";
            // The command's state must differ from the one read before the run, so the band shows
            // the change too.
            EXPECT_NE(GetCommandState(c.Id), state);
        }
    }
}

// The white space command is a toggle, so one run from the shown state hides it. The assertions
// after it matter: without them the final check could pass with nothing ever hidden.
TEST_F(ViewBandTest, HeaderAndFooterWhileWhiteSpaceIsHiddenShowsItFirst)
{
    TDoc* doc = OpenPages("white.rtf", 3);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(ExecuteCommand(cmShowWhiteSpace));
    ASSERT_TRUE(LiveOptions().View->Flags & vfHideWhiteSpace);
    ASSERT_TRUE(HidesWhiteSpace(*doc));
    ASSERT_TRUE(ExecuteCommand(cmHeaderFooter));
    EXPECT_FALSE(LiveOptions().View->Flags & vfHideWhiteSpace);
    EXPECT_TRUE(IsEditingHeaderFooter(*doc));
}

// Two documents are scrolled to different pages and the command is run twice, hiding white space
// and showing it again. One run acts on both documents, although only one of them is active, so
// both are checked each time.
TEST_F(ViewBandTest, HidingWhiteSpaceKeepsEachDocumentsFirstVisiblePageInPlace)
{
    TDoc* a = OpenPages("a.rtf", 12);
    TDoc* b = OpenPages("b.rtf", 12);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    struct TPlace {
        TDoc* Doc;
        int32_t Page, Offset;
    };
    std::vector<TPlace> places;
    for (auto [doc, page] : {std::pair{a, 5}, std::pair{b, 8}}) {
        // Scrolls 40 units past the page's top. If that page is then the first visible one, its
        // recorded offset is -40.
        ScrollToY(*doc, GetPageRect(*doc, page).Top + 40);
        // Asked for rather than assumed, so the expected place rests on where the scrolling really
        // ended.
        const int32_t first = GetFirstVisiblePage(*doc);
        places.push_back({doc, first, GetPageRect(*doc, first).Top - ViewOf(*doc).ScrollOrigin.Y});
    }
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(ExecuteCommand(cmShowWhiteSpace));
        for (const TPlace& p : places) {
            SCOPED_TRACE(testing::Message() << "round " << round << " page " << p.Page);
            // Page tops move when the space between pages goes, so the scroll origin has to move
            // by the same amount to keep this difference.
            EXPECT_EQ(GetPageRect(*p.Doc, p.Page).Top - ViewOf(*p.Doc).ScrollOrigin.Y, p.Offset);
        }
    }
}

// Every command must store its value in one byte of Toolbars, call the layout hook exactly once
// and then report itself checked.
TEST_F(ViewBandTest, ToolbarStyleAndModeCommandsApplyTheLayoutOnceEach)
{
    ASSERT_NE(OpenPages("bars.rtf", 1), nullptr);
    static int applied;
    // The static counter outlives the test body, so it is set to zero by hand in case the test is
    // repeated in one process.
    applied = 0;
    ProgramHooks().ApplyToolbarLayout = [] { ++applied; };
    // The cases come in pairs on the same byte, the second storing another value than the first:
    // byte 0 goes to 2 and then to 1. A command that does nothing is thus caught in the second
    // case of each pair.
    struct TCase {
        int32_t Id;
        int Index;
        uint8_t Value;
    } cases[] = {
        {cmClassicToolbars, 1, 1}, {cmToolBands, 1, 0},    {cmAutohideToolbars, 0, 2},
        {cmShowToolbars, 0, 1},    {cmToolBandsRight, 2, 2}, {cmToolBandsTop, 2, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Id);
        const int before = applied;
        // Offered only while toolbars exist; the executor serves them all.
        ExecuteViewCommand(c.Id);
        EXPECT_EQ(LiveOptions().View->Toolbars[c.Index], c.Value);
        EXPECT_EQ(applied, before + 1);
        EXPECT_EQ(GetCommandState(c.Id), csChecked);
    }
}

// The flag commands are run twice each, so that every round starts from the same flags; position
// and visibility are stored in separate bytes and checked at the end.
TEST_F(ViewBandTest, DocumentBarCommandsChangeItsSettings)
{
    ASSERT_NE(OpenPages("docbar.rtf", 1), nullptr);
    TViewOptions& v = *LiveOptions().View;
    const uint32_t flags = v.Flags;
    for (auto [id, bit] : {std::pair{cmDocBarExtensions, vfDocBarExtensions}, std::pair{cmDocBarSortButtons, vfDocBarSort},
                           std::pair{cmDocBarVerticalButtons, vfDocBarNotVertical},
                           std::pair{cmDocBarCenteredButtons, vfDocBarCentered},
                           std::pair{cmDocBarMaximumWidth, vfDocBarMaxWidth},
                           std::pair{cmStatusBarMaximumWidth, vfStatusBarMaxWidth}}) {
        SCOPED_TRACE(id);
        // Some are offered only in some positions; the executor flips them all.
        ExecuteViewCommand(id);
        // Xor leaves exactly the bits that changed: 0101 turned into 1101 gives 1000. The check
        // therefore also fails when a command touches a second flag.
        EXPECT_EQ(v.Flags ^ flags, bit);
        ExecuteViewCommand(id);
        EXPECT_EQ(v.Flags, flags) << "twice is back";
    }
    ExecuteViewCommand(cmDocBarLeft);
    EXPECT_EQ(v.DocBar[1], 3);
    // Read after the position command and before the toggle, so the expectation holds whether the
    // bar starts shown or hidden: nonzero becomes 0, and 0 becomes 1.
    const uint8_t shown = v.DocBar[0];
    ExecuteViewCommand(cmDocumentBar);
    EXPECT_EQ(v.DocBar[0], shown ? 0 : 1);
}

// ColorMode[0] holds the chosen mode, 1 for dark, and ColorMode[1] is 1 while the desktop decides.
// CurrentColorMode gives the outcome of both.
TEST_F(ViewBandTest, ColorModeCommandsChooseTheModeAndFollowTheDesktop)
{
    ASSERT_NE(OpenPages("dark.rtf", 1), nullptr);
    TOptionsHolder& h = *GetOptionsHolder();
    ASSERT_TRUE(ExecuteCommand(cmDarkColorMode));
    EXPECT_EQ(h.ColorMode[0], 1);
    EXPECT_EQ(h.ColorMode[1], 0);
    EXPECT_EQ(CurrentColorMode(), 1);
    EXPECT_EQ(GetCommandState(cmDarkColorMode), csChecked);
    // Looks at the lowest byte of the page colour only; a value under 0x80 counts as dark.
    EXPECT_LT(GetSchemeColor(ColorModes().Live[CurrentColorMode()].Scheme, dcPageBackground) & 0xFF, 0x80u)
        << "the pages go dark";
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark);
        static bool answer;
        answer = dark;
        ColorModeHooks().DesktopPrefersDark = [] { return answer; };
        // Both desktop hooks are replaced, so the outcome does not depend on the desktop the tests
        // run on.
        ColorModeHooks().DesktopAppearanceKnown = [] { return true; };
        // In the second round automatic mode is already on; the command must still run, and the
        // mode must follow the new answer from 1 to 0.
        ASSERT_TRUE(ExecuteCommand(cmAutoColorMode));
        EXPECT_EQ(h.ColorMode[1], 1);
        EXPECT_EQ(CurrentColorMode(), dark ? 1 : 0);
        EXPECT_EQ(GetCommandState(cmAutoColorMode), csChecked);
    }
    ASSERT_TRUE(ExecuteCommand(cmLightColorMode));
    // The desktop last answered light, so the current mode was 0 already. This cleared byte is
    // what shows that the light command took over from automatic mode.
    EXPECT_EQ(h.ColorMode[1], 0);
    EXPECT_EQ(CurrentColorMode(), 0);
}

TEST_F(ViewBandTest, CommandsWhoseUnitsAreMissingSayNotAvailable)
{
    ASSERT_NE(OpenPages("missing.rtf", 1), nullptr);
    // The panels' tree boxes, and ids no unit serves yet; with no toolbar
    // zoom box, the zoom list falls to the Zoom dialog, a routine no test
    // registered.
    for (int32_t id : {int32_t(cmTreeExpandAll), int32_t(cmOpenZoomListBox)}) {
        SCOPED_TRACE(id);
        // Emptied for each id, so the size check below counts the messages of this command alone.
        Asked.clear();
        ExecuteViewCommand(id);
        ASSERT_EQ(Asked.size(), 1u);
        EXPECT_NE(Asked[0].find("is not available in this version"), std::string::npos) << Asked[0];
    }
}

// The command toggles the window, while closing the bank's document only hides it. The document
// must be the same object before and after.
TEST_F(ViewBandTest, TheDaridoZodaWindowShowsAndOnlyHidesOnClose)
{
    ASSERT_NE(OpenPages("bank.rtf", 1), nullptr);
    ExecuteViewCommand(cmDaridoZoda);
    ASSERT_TRUE(IsClipBankShown());
    EXPECT_EQ(GetCommandState(cmDaridoZoda), csChecked);
    TDoc* bank = GetClipboardManager()->GetClippyBank()->Doc();
    EXPECT_TRUE(bank->IsDaridoZoda);
    // Closing its window keeps the bank.
    GetDocDispatcher()->CloseDocument(bank, true);
    EXPECT_FALSE(IsClipBankShown());
    // Compares pointers, so a bank that was closed and built anew would be noticed unless it got
    // the same address.
    EXPECT_EQ(GetClipboardManager()->GetClippyBank()->Doc(), bank);
    ExecuteViewCommand(cmDaridoZoda);
    EXPECT_TRUE(IsClipBankShown());
    ExecuteViewCommand(cmDaridoZoda);
    EXPECT_FALSE(IsClipBankShown());
    EXPECT_EQ(GetCommandState(cmDaridoZoda), csUnchecked);
    // The next case starts without a bank.
    FreeClipboardManager();
    CreateClipboardManager();
}

// What a view command can change that the ledger looks at.
std::vector<int64_t> ViewSnapshot(TDoc& doc, size_t asked)
{
    const TViewOptions& v = *LiveOptions().View;
    const TOptionsHolder& h = *GetOptionsHolder();
    const TDocView& dv = ViewOf(doc);
    // Flattened to integers so that two snapshots compare with one ==. A command whose only effect
    // is on a value not listed here would be reported as doing nothing, so such a value has to be
    // added. The message count is included: a command that only shows a message has done
    // something.
    std::vector<int64_t> s = {int64_t(asked), v.Flags, v.Spotlight, h.ColorMode[0], h.ColorMode[1],
                              doc.ViewKind, dv.ZoomMode, dv.PixelZoom, dv.Spotlight, dv.Split, dv.PrintPreview,
                              dv.ScrollOrigin.X, dv.ScrollOrigin.Y, IsEditingHeaderFooter(doc), IsFullScreen(),
                              BoxPaintOptions.HideDocumentText, doc.UndoHistory->Count(), doc.Caret.Par,
                              doc.Caret.Offset, v.ControlBoard[0], v.ControlBoard[1], v.CBTab, v.DisCBTabs,
                              v.CBTabs2, v.DocMapLvls, int64_t(GetClipboardSequenceNumber())};
    // Takes the first three bytes of each array. The fourth byte of the two view sets, which the
    // status bar command flips, follows separately; their fifth is not compared.
    for (const uint8_t* bytes : {v.Toolbars, v.DocBar, v.Ctrls, h.NormalViewSet, h.PreviewViewSet})
        s.insert(s.end(), bytes, bytes + 3);
    s.push_back(h.NormalViewSet[3]);
    s.push_back(h.PreviewViewSet[3]);
    return s;
}

// Choices that are already in force in a fresh window.
const std::map<int32_t, const char*> AlreadySo = {
    {cmShowToolbars, "toolbars are shown"},
    {cmHideToolbars, "the window tests' settings switch the tool band off"},
    {cmToolBandsTop, "the tool bands are at the top"},
    {cmToolBands, "the style is tool bands"},
    {cmZoom100, "the zoom is 100 %"},
    {cmDocBarBottom, "the document bar is at the bottom"},
};

// Runs each enabled id on its own fresh document and compares snapshots from before and after. Ids
// that changed nothing and are not in AlreadySo are gathered, so one failure names them all.
TEST_F(ViewBandTest, LedgerNoViewCommandRunsSilentlyDoingNothing)
{
    std::vector<int32_t> silent;
    TDoc* doc = nullptr;
    const TViewOptions view = *LiveOptions().View;
    int opened = 0;
    // Every id of the band's tables.
    std::vector<int32_t> ids = {6000, 6020, 6060, 6065, 6100, 6140, 6141, 6160, 6195, 6196, 6200, 6400, 6510,
                                6550, 6551, 6570, 6571, 6575, 6585, 6590, 6591, 7000, 7200, 7300, 7340, 7350,
                                7400, 7401, 7410, 8050, 8110};
    // Both ends are included: 6070 to 6072 adds three ids.
    for (auto [from, to] : {std::pair{6070, 6072}, std::pair{6075, 6081}, std::pair{6120, 6124},
                            std::pair{6131, 6135}, std::pair{6170, 6174}, std::pair{6420, 6430},
                            std::pair{6450, 6460}, std::pair{6500, 6502}, std::pair{6505, 6507},
                            std::pair{6520, 6528}, std::pair{6580, 6583}, std::pair{8100, 8102},
                            std::pair{8120, 8122}, std::pair{8125, 8133}, std::pair{8139, 8143}})
        for (int32_t id = from; id <= to; ++id)
            ids.push_back(id);
    for (int32_t id : ids) {
        // True at the start and after each command that ran. A disabled command changes nothing,
        // so the next id reuses the document that is still open.
        if (!doc) {
            // Full screen is left before the options are written back, so anything that leaving it
            // changes in them is overwritten.
            if (IsFullScreen())
                ToggleFullScreen();
            *LiveOptions().View = view;
            BoxPaintOptions.HideDocumentText = false;
            doc = OpenPages("ledger" + std::to_string(++opened) + ".rtf", 3);
            ASSERT_NE(doc, nullptr);
        }
        if (!IsCommandEnabled(id))
            continue;
        const std::vector<int64_t> before = ViewSnapshot(*doc, Asked.size());
        ASSERT_TRUE(ExecuteCommand(id)) << id;
        Settle();
        // Reads through doc again, so an id that closes the document cannot go into the list
        // above.
        if (ViewSnapshot(*doc, Asked.size()) == before && !AlreadySo.count(id))
            silent.push_back(id);
        // The Darido Zoda's window goes again, so that the next ids see one document.
        if (id == cmDaridoZoda)
            ShowClipBankWindow(false);
        GetDocDispatcher()->CloseDocument(doc, true);
        doc = nullptr;
    }
    if (IsFullScreen())
        ToggleFullScreen();
    // One of the map's depth commands is the depth in force, whichever an
    // earlier case left.
    const auto depth = std::find_if(silent.begin(), silent.end(),
                                    [](int32_t id) { return id >= cmDocMapLevels0 && id <= cmDocMapLevels8; });
    // Forgives one depth command only; a second silent one stays in the list and fails the test.
    if (depth != silent.end())
        silent.erase(depth);
    EXPECT_TRUE(silent.empty()) << testing::PrintToString(silent);
}

} // namespace
