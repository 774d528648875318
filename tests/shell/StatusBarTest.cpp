#include <gtest/gtest.h>

#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "layout/Caret.h"
#include "layout/ViewState.h"
#include "shell/DocFormHint.h"
#include "shell/MainUI.h"
#include "shell/PickList.h"
#include "shell/StatusBar.h"
#include "tests/shell/ShellFixture.h"

namespace {

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;

class StatusBarTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        SavedMask = LiveOptions().View->SBarPanels3;
    }
    void TearDown() override
    {
        LiveOptions().View->SBarPanels3 = SavedMask;
        ShellTest::TearDown();
    }
    std::string Text(int panel) { return Utf16ToUtf8(GetStatusBar()->Panels[panel].Text); }
    // Every paragraph counted, then one interface update.
    void CountAndUpdate()
    {
        for (TDoc* doc : GetDocDispatcher()->OpenDocs)
            while (!StatisticsPass(*doc, 1000)) {
            }
        UpdateMainUINow();
    }
    uint32_t SavedMask = 0;
};

TEST(ZoomSlider, PositionsMapToZoomsAndBack)
{
    struct Case {
        int32_t x, zoom;
    } cases[] = {
        {0, 10},     // the left end
        {50, 55},    // 10 + 90 * 50 / 100 = 55
        {51, 55},    // 55.9 to the nearest five
        {97, 100},   // within the snap distance of the middle
        {100, 100},  // the middle
        {103, 100},
        {110, 140},  // 100 + 400 * 11 / 100 = 144 to the nearest ten
        {150, 300},  // 100 + 400 * 51 / 100 = 304
        {199, 500},  // the right end
        {260, 500},  // beyond it stays at the maximum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(ZoomAtSliderPosition(c.x, 100, 4), c.zoom);
    }
    // The thumb of a zoom sits where that zoom is read back.
    for (int32_t zoom : {10, 40, 100, 200, 350, 500}) {
        SCOPED_TRACE(zoom);
        const int32_t x = 100 + SliderOffsetOfZoom(zoom, 100);
        EXPECT_NEAR(ZoomAtSliderPosition(x, 100, 0), zoom, 10);
    }
    EXPECT_EQ(SliderOffsetOfZoom(100, 100), 0);
    EXPECT_EQ(SliderOffsetOfZoom(10, 100), -100);
    EXPECT_EQ(SliderOffsetOfZoom(500, 100), 100);
}

TEST(ZoomSlider, ButtonsStepByTenWithinTheLimits)
{
    int32_t zoom = 490;
    for (int i = 0; i < 3; ++i)
        zoom = SteppedZoom(zoom, true);
    EXPECT_EQ(zoom, 500);
    EXPECT_EQ(SteppedZoom(15, false), 10);
    EXPECT_EQ(SteppedZoom(10, false), 10);
}

TEST_F(StatusBarTest, ProgressRepaintsOncePerFilledBlock)
{
    TStatusBar* bar = GetStatusBar();
    ASSERT_NE(bar, nullptr);
    UpdateMainUINow();
    ASSERT_TRUE(bar->Visible());
    BeginProgress(1000, u"Working...");
    EXPECT_EQ(bar->MessageMode, smProgress);
    const int32_t before = bar->RepaintRequests;
    for (int32_t pos = 0; pos <= 1000; ++pos)
        SetProgress(pos);
    EXPECT_LE(bar->RepaintRequests - before, 20);
    EXPECT_GE(bar->RepaintRequests - before, 19);
    // Out of range positions are clamped.
    SetProgress(5000);
    EXPECT_EQ(bar->ProgressPos, 1000);
    EndProgress(true);
    EXPECT_EQ(bar->MessageMode, smPanels);
    EXPECT_FALSE(ProgressShown());
}

TEST_F(StatusBarTest, MessagesNestAndProgressComesBackAfterAQuestion)
{
    TStatusBar* bar = GetStatusBar();
    UpdateMainUINow();
    ShowStatusMessage(u"Saving...");
    SaveStatusMessage();
    SaveStatusMessage();
    ShowStatusMessage(u"Other");
    RestoreStatusMessage();
    EXPECT_EQ(Utf16ToUtf8(bar->MessageText), "Other"); // only the outermost restore puts it back
    RestoreStatusMessage();
    EXPECT_EQ(Utf16ToUtf8(bar->MessageText), "Saving...");
    EXPECT_EQ(bar->MessageMode, smMessage);

    BeginProgress(100, u"Reading");
    SetProgress(40);
    SaveProgressState();
    bar->SetMessage(smMessage, u"question");
    RestoreProgressState();
    EXPECT_EQ(bar->MessageMode, smProgress);
    EXPECT_EQ(bar->ProgressPos, 40);
    EXPECT_EQ(Utf16ToUtf8(bar->MessageText), "Reading");
    EndProgress(false);
}

TEST_F(StatusBarTest, PanelTextsFollowTheViewMode)
{
    LiveOptions().View->SBarPanels3 = 0x1FFFFF & ~(1u << spNotifications);
    ASSERT_TRUE(Open(Write("a.rtf", PagesRtf(3))));
    TDoc* doc = GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    PaginateAll(*doc);
    CountAndUpdate();
    EXPECT_EQ(Text(spCaretPage), "Page 1/3   Sec 1/1");
    EXPECT_EQ(Text(spCaretLine).rfind("At ", 0), 0u) << Text(spCaretLine);
    EXPECT_NE(Text(spCaretLine).find("  Line 1  Col 1"), std::string::npos) << Text(spCaretLine);
    EXPECT_EQ(Text(spInsertMode), "Ins");
    EXPECT_EQ(Text(spZoom), "100%");
    EXPECT_EQ(Text(spWords), "Words: 18"); // "Page N text of the page." six words, three pages
    EXPECT_EQ(Text(spModified), "");

    doc->ViewKind = 1;
    UpdateMainUINow();
    EXPECT_EQ(Text(spCaretPage), "Sec 1/1");
    EXPECT_EQ(Text(spCaretLine), "Line 1   Col 1");
    doc->ViewKind = 0;

    // A capped background pagination shows at least 1000 pages and a plus.
    ViewOf(*doc).BackgroundLimitReached = 1;
    UpdateMainUINow();
    EXPECT_EQ(Text(spCaretPage), "Page 1/1000+   Sec 1/1");
    ViewOf(*doc).BackgroundLimitReached = 0;
}

// "At" is the line's distance from the page top: the top margin for the
// first line, and one line further for each line below it.
TEST_F(StatusBarTest, TheCaretLineStandsAtItsDistanceFromThePageTop)
{
    LiveOptions().View->SBarPanels3 = 0x1FFFFF & ~(1u << spNotifications);
    ASSERT_TRUE(Open(Write("m.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\margt2880\\f0\\fs24 "
                                    "\\pard\\sl-360\\slmult0 One\\par \\pard\\sl-360\\slmult0 Two\\par "
                                    "\\pard\\sl-360\\slmult0 Three\\par}")));
    TDoc* doc = GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    PaginateAll(*doc);
    // Lines of exactly 18 points (a quarter inch) below a 2-inch margin.
    const char* const want[] = {"At 5.08 cm  Line 1  Col 1", "At 5.72 cm  Line 2  Col 1", "At 6.35 cm  Line 3  Col 1"};
    for (int32_t par = 0; par < 3; ++par) {
        MoveCaretTo(*doc, par, 0, 0);
        UpdateMainUINow();
        EXPECT_EQ(Text(spCaretLine), want[par]);
    }
}

// At a soft wrap the caret may show at the end of a line (Shift+End, End)
// or at the start of the next; the line and column follow where it shows.
TEST_F(StatusBarTest, TheCaretAtAWrapCountsOnTheLineItShowsOn)
{
    LiveOptions().View->SBarPanels3 = 0x1FFFFF & ~(1u << spNotifications);
    std::string words;
    for (int i = 0; i < 40; ++i)
        words += "wrapping words ";
    ASSERT_TRUE(Open(Write("w.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 \\pard " + words +
                                    "\\par}")));
    TDoc* doc = GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    PaginateAll(*doc);
    TPar& par = *doc->Par(0);
    ASSERT_GT(par.Lines->Count(), 1);
    const TLine& first = *par.Lines->Obj<TLine>(0);
    const int32_t wrap = first.First + first.Count;
    const struct {
        int32_t hint;
        std::string want;
    } cases[] = {{0, "  Line 1  Col " + std::to_string(wrap + 1)}, {1, "  Line 2  Col 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hint);
        doc->Caret = TDocPos{0, wrap, 0, c.hint};
        UpdateMainUINow();
        EXPECT_NE(Text(spCaretLine).find(c.want), std::string::npos) << Text(spCaretLine);
    }
}

// The language panel names the language of the text the caret is in, as
// the caret moves, and stays empty over a selection of mixed languages.
TEST_F(StatusBarTest, TheLanguagePanelFollowsTheCaret)
{
    LiveOptions().View->SBarPanels3 = 0x1FFFFF & ~(1u << spNotifications);
    ASSERT_TRUE(Open(Write("l.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0"
                                   "\\lang1031 Hallo Welt.\\par\\lang1036 Bonjour.\\par}")));
    TDoc* doc = GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    PaginateAll(*doc);
    MoveCaretTo(*doc, 0, 2, 0);
    UpdateMainUINow();
    EXPECT_EQ(Text(spLanguage), "de-DE");
    MoveCaretTo(*doc, 1, 2, 0);
    UpdateMainUINow();
    EXPECT_EQ(Text(spLanguage), "fr-FR");
    SelectionOf(*doc).SetSingleRange(0, 0, 1, 3);
    SelectionChanged(*doc);
    UpdateMainUINow();
    EXPECT_EQ(Text(spLanguage), "");
}

TEST_F(StatusBarTest, NarrowBarHidesTheLeftPanelsFromTheWritingTargetDown)
{
    LiveOptions().View->SBarPanels3 = 0x1FFFFF & ~(1u << spNotifications);
    ASSERT_TRUE(Open(Write("a.rtf", PagesRtf(1))));
    UpdateMainUINow();
    TStatusBar* bar = GetStatusBar();
    bar->Align = alNone; // the width is the test's
    // Each left panel and the first right one follow a one-pixel separator;
    // one pixel more at each end.
    int32_t right = 2, left = 0;
    for (int i = 0; i < StatusPanelCount; ++i)
        if (bar->PanelEnabled(i))
            (i >= spDraftView ? right : left) += bar->Panels[i].Width + (i <= spDraftView ? 1 : 0);
    struct Case {
        int32_t width;
        uint32_t hidden;
    } cases[] = {
        {left + right + 40, 0},
        {left + right - bar->Panels[spWritingTarget].Width / 2, 1u << spWritingTarget},
        {left + right - bar->Panels[spWritingTarget].Width - bar->Panels[spWritingSpeed].Width / 2,
         (1u << spWritingTarget) | (1u << spWritingSpeed)},
        {right + 4, 0x3FFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        bar->SetWidth(c.width);
        bar->ArrangePanels();
        EXPECT_EQ(bar->SpaceMask, c.hidden);
        // The right group always stays.
        for (int i = spDraftView; i <= spColorMode; ++i)
            EXPECT_TRUE(bar->PanelShown(i)) << i;
    }
}

// The main window's 10 ms timer blinks a reached writing target; an
// unreached one stays as it is.
TEST_F(StatusBarTest, AReachedWritingTargetBlinksOnTheProofingTimer)
{
    LiveOptions().View->SBarPanels3 = 0x1FFFFF & ~(1u << spNotifications);
    ASSERT_TRUE(Open(Write("a.rtf", PagesRtf(1))));
    UpdateMainUINow();
    TStatusBar* bar = GetStatusBar();
    bar->Align = alNone;
    bar->SetWidth(4000);
    bar->ArrangePanels();
    ASSERT_TRUE(bar->PanelShown(spWritingTarget));
    const bool blink = bar->TargetBlink;
    bar->TargetReached = false;
    Main->Perform(WM_TIMER, tmProofing, 0);
    EXPECT_EQ(bar->TargetBlink, blink);
    bar->TargetReached = true;
    const int32_t repaints = bar->RepaintRequests;
    Main->Perform(WM_TIMER, tmProofing, 0);
    EXPECT_NE(bar->TargetBlink, blink);
    EXPECT_GT(bar->RepaintRequests, repaints);
}

TEST_F(StatusBarTest, TwoSelectedDocumentsSumTheirCounts)
{
    LiveOptions().View->SBarPanels3 |= 1u << spWords;
    ASSERT_TRUE(Open(Write("a.rtf", PagesRtf(1))));
    ASSERT_TRUE(Open(Write("b.rtf", PagesRtf(2))));
    GetDocDispatcher()->SelectedDocs = GetDocDispatcher()->OpenDocs;
    CountAndUpdate();
    EXPECT_EQ(Text(spWords), "Words: 18");
    TStatusBar* bar = GetStatusBar();
    EXPECT_NE(Utf16ToUtf8(bar->PanelHint(spWords, POINT{0, 0})).find("in selected documents"), std::string::npos);

    // A selection counts only what it holds, cut paragraphs exactly.
    GetDocDispatcher()->SelectedDocs.clear();
    TDoc* doc = GetActiveDoc();
    SetSelection(*doc, 0, 0, 0, 6, 0); // "Page 1"
    UpdateMainUINow();
    EXPECT_EQ(Text(spWords), "Words: 2");
    EXPECT_NE(Utf16ToUtf8(bar->PanelHint(spWords, POINT{0, 0})).find("in selection"), std::string::npos);

    // An empty document counts zero, shown as such.
    ASSERT_TRUE(Open(Write("empty.rtf", "{\\rtf1\\ansi\\par}")));
    CountAndUpdate();
    EXPECT_EQ(Text(spWords), "Words: 0");
}

TEST_F(StatusBarTest, ZoomButtonsAndTrackSetTheDocumentsZoom)
{
    LiveOptions().View->SBarPanels3 |= 1u << spZoomSlider;
    ASSERT_TRUE(Open(Write("a.rtf", PagesRtf(1))));
    TDoc* doc = GetActiveDoc();
    UpdateMainUINow();
    TStatusBar* bar = GetStatusBar();
    const RECT in = bar->ZoomPartRect(zpZoomIn);
    ASSERT_GT(in.right, in.left);
    const POINT p{(in.left + in.right) / 2, (in.top + in.bottom) / 2};
    bar->Hot = true;
    bar->MouseDown(0, p);
    bar->MouseUp(0, p);
    EXPECT_EQ(doc->Zoom, 110);
    const RECT track = bar->ZoomPartRect(zpTrack);
    const POINT left{track.left + 1, p.y};
    bar->MouseDown(0, left);
    bar->MouseUp(0, left);
    EXPECT_LE(doc->Zoom, 15);
    EXPECT_EQ(bar->PressedZoomPart, zpNone);
}

TEST_F(StatusBarTest, TheHintOfThePanelUnderTheMouseShowsAndGoes)
{
    LiveOptions().View->SBarPanels3 |= (1u << spZoomSlider) | (1u << spInsertMode);
    ASSERT_TRUE(Open(Write("a.rtf", PagesRtf(1))));
    UpdateMainUINow();
    TStatusBar* bar = GetStatusBar();
    const RECT ins = bar->PanelRect(spInsertMode);
    ASSERT_GT(ins.right, ins.left);
    bar->MouseMove(POINT{(ins.left + ins.right) / 2, (ins.top + ins.bottom) / 2});
    ASSERT_NE(bar->HintWindow, nullptr);
    EXPECT_TRUE(bar->HintWindow->Visible());
    EXPECT_EQ(bar->HintWindow->HintText, u"Insert/Overwrite mode.\n\nClick to toggle.");

    // On the zoom track the hint follows the zoom under the mouse.
    const RECT track = bar->ZoomPartRect(zpTrack);
    const int32_t y = (track.top + track.bottom) / 2;
    bar->MouseMove(POINT{track.left + 1, y});
    const std::u16string low = bar->HintWindow->HintText;
    bar->MouseMove(POINT{track.right - 1, y});
    EXPECT_NE(bar->HintWindow->HintText, low);
    EXPECT_EQ(bar->HintWindow->HintText.rfind(u"Zoom ", 0), 0u);

    // Leaving the bar hides it.
    SendMessageW(bar->Handle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(bar->HintWindow->Visible());
}

TEST_F(StatusBarTest, TheModifiedPanelHintOffersTheSaveOnlyWhileModified)
{
    ASSERT_TRUE(Open(Write("a.rtf", PagesRtf(1))));
    UpdateMainUINow();
    TStatusBar* bar = GetStatusBar();
    EXPECT_EQ(Utf16ToUtf8(bar->PanelHint(spModified, POINT{0, 0})), "Modified/Unmodified");
    GetActiveDoc()->Modified = true;
    UpdateMainUINow();
    EXPECT_EQ(Utf16ToUtf8(bar->PanelHint(spModified, POINT{0, 0})), "Modified/Unmodified.\r\rClick to save changes.");
}

TEST_F(StatusBarTest, RightClickOnTheCaretPlaceListsTheBookmarksThere)
{
    ASSERT_TRUE(Open(Write("b.rtf", "{\\rtf1\\ansi \\pard {\\*\\bkmkstart one}One{\\*\\bkmkend one}\\par"
                                    "\\pard {\\*\\bkmkstart two}Two{\\*\\bkmkend two}\\par}")));
    UpdateMainUINow();
    TStatusBar* bar = GetStatusBar();
    const RECT r = bar->PanelRect(spCaretPage);
    ASSERT_GT(r.right, r.left);
    const POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    bar->MouseDown(1, p);
    bar->MouseUp(1, p);
    TBrowseStrListForm* list = ShownPickList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Strings, (std::vector<std::u16string>{u"one", u"two"}));
    POINT at = p;
    ::ClientToScreen(bar->Handle(), &at);
    EXPECT_EQ(list->Left(), at.x) << "at the mouse pointer";
    list->SelectIndex(1);
    list->Choose();
    Settle();
    EXPECT_EQ(ShownPickList(), nullptr);
    EXPECT_EQ(GetActiveDoc()->Caret.Par, 1);
}

// List numbers and bullets are drawn beside the text, not part of it: the
// counts hold the items' own words and characters only.
TEST_F(StatusBarTest, ListLabelsAreNotCounted)
{
    LiveOptions().View->SBarPanels3 |= (1u << spWords) | (1u << spCharsNoSpaces);
    const std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}"
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\leveljc0\\levelstartat1"
        "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid1}"
        "{\\list\\listtemplateid2{\\listlevel\\levelnfc23\\leveljc0{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}}"
        "\\listid2}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid2\\listoverridecount0\\ls2}}"
        "\\pard\\ls1 Hello world\\par\\pard\\ls1 Second item\\par\\pard\\ls2 Bullet one\\par}";
    ASSERT_TRUE(Open(Write("list.rtf", rtf)));
    TDoc* doc = GetActiveDoc();
    ASSERT_TRUE(doc->Par(0)->HasListNumber());
    ASSERT_TRUE(doc->Par(2)->HasListNumber());
    CountAndUpdate();
    EXPECT_EQ(Text(spWords), "Words: 6");
    EXPECT_EQ(Text(spCharsNoSpaces), "Chars: 29");
}

}
