// The highlight layers beside the selection and the temporary show, on a
// document open in its window.
#include <gtest/gtest.h>

#include "commands/CommandHooks.h"
#include "commands/FormatBandHooks.h"
#include "document/DocFlags.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "foundation/Options.h"
#include "layout/Caret.h"
#include "layout/CollapsedHeadings.h"
#include "commands/HotKeys.h"
#include "platform/Input.h"
#include "platform/Keyboard.h"
#include "platform/Window.h"
#include "shell/DocForm.h"
#include "shell/HighlightLayers.h"
#include "tests/shell/ShellFixture.h"

namespace zrv::test {

// LayerProbe.cpp
int OccurrenceLayer();
int FindLayer();
int LockedLayer();
bool PainterShowsLayer(TDoc& doc, int layer);
int PainterShowState(TDoc& doc);
void PainterSwapsLayer(TDoc& doc, int layer);

namespace {

uint32_t g_clock = 1000;

class HighlightLayersTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        g_clock = 1000;
        SavedClock = CaretServices.UpdateClock;
        CaretServices.UpdateClock = [] { return g_clock; };
        ASSERT_TRUE(Open(Write("layers.rtf", PagesRtf(12, "Word"))));
        Doc = GetActiveDoc();
        ASSERT_NE(Doc, nullptr);
    }
    void TearDown() override
    {
        CaretServices.UpdateClock = SavedClock;
        ShellTest::TearDown();
    }

    static TDocRange Range(int32_t par, int32_t from, int32_t to) { return {{par, from, 0, 0}, {par, to, 0, 0}}; }
    static bool Same(const TDocRange& a, const TDocRange& b)
    {
        return a.Start.Par == b.Start.Par && a.Start.Offset == b.Start.Offset && a.End.Par == b.End.Par &&
               a.End.Offset == b.End.Offset;
    }
    void Select(const TDocRange& r)
    {
        SelectionOf(*Doc).SetSingleRange(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
        Doc->Caret = r.End;
    }

    uint32_t (*SavedClock)() = nullptr;
    TDoc* Doc = nullptr;
};

TEST_F(HighlightLayersTest, TwoShowsInARowThenEndReturnToTheStateBeforeTheFirst)
{
    Select(Range(1, 0, 4));
    const TDocPos caret = Doc->Caret;
    const TIntPoint origin = ViewOf(*Doc).ScrollOrigin;
    const int32_t last = Doc->ParCount() - 1;
    ASSERT_GT(last, 8);
    const TDocRange far = Range(last, 0, 4);
    ShowFragmentTemporarily(*Doc, nullptr, far, false);
    EXPECT_EQ(PainterShowState(*Doc), 1);
    StepTemporaryShow(*Doc);
    ASSERT_EQ(SelectionOf(*Doc).Count(), 1);
    EXPECT_TRUE(Same(SelectionOf(*Doc).GetRange(0), far));
    EXPECT_EQ(Doc->Caret.Par, last);
    EXPECT_NE(ViewOf(*Doc).ScrollOrigin.Y, origin.Y) << "the far paragraph scrolls into view";
    // The blink runs 2..6, then the next range comes.
    for (int expected : {3, 4, 5, 6, 2}) {
        StepTemporaryShow(*Doc);
        EXPECT_EQ(PainterShowState(*Doc), expected);
    }
    // A second show retargets without saving the state again.
    const TDocRange other = Range(6, 0, 4);
    ShowFragmentTemporarily(*Doc, nullptr, other, false);
    StepTemporaryShow(*Doc);
    EXPECT_TRUE(Same(SelectionOf(*Doc).GetRange(0), other));

    CommandHooks().EndTemporaryShow(*Doc);
    EXPECT_EQ(PainterShowState(*Doc), 0);
    EXPECT_FALSE(Doc->Flag(dfTemporaryShowStarted));
    ASSERT_EQ(SelectionOf(*Doc).Count(), 1);
    EXPECT_TRUE(Same(SelectionOf(*Doc).GetRange(0), Range(1, 0, 4)));
    EXPECT_EQ(Doc->Caret.Par, caret.Par);
    EXPECT_EQ(Doc->Caret.Offset, caret.Offset);
    EXPECT_EQ(ViewOf(*Doc).ScrollOrigin.Y, origin.Y);
}

TEST_F(HighlightLayersTest, AFragmentInsideCollapsedTextShowsItsHeadingWhichStaysCollapsed)
{
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 ";
    rtf += "\\pard\\outlinelevel0 Chapter One\\par\\pard Intro text.\\par\\pard More text.\\par ";
    rtf += "\\pard\\outlinelevel0 Chapter Two\\par\\pard Body.\\par }";
    ASSERT_TRUE(Open(Write("collapsed.rtf", rtf)));
    TDoc* doc = GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    Doc = doc;
    ToggleCollapsed(*doc, TDocPos{0, 0, 0, 0});
    ASSERT_EQ(GetParAttr(doc->Par(0)->Format, ppCollapsed), 1);
    ASSERT_TRUE(IsParHidden(*doc, 2));

    ShowFragmentTemporarily(*doc, nullptr, Range(2, 0, 4), false);
    StepTemporaryShow(*doc);
    ASSERT_EQ(SelectionOf(*doc).Count(), 1);
    const TDocRange shown = SelectionOf(*doc).GetRange(0);
    EXPECT_EQ(shown.Start.Par, 0);
    EXPECT_EQ(shown.End.Par, 0);
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppCollapsed), 1);
    EXPECT_TRUE(IsParHidden(*doc, 2));
    CommandHooks().EndTemporaryShow(*doc);
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppCollapsed), 1);
}

TEST_F(HighlightLayersTest, AcceptingKeepsTheCaretAtTheShownRangeAndTheIdlePassStepsEvery500Ms)
{
    Select(Range(0, 0, 2));
    ShowFragmentTemporarily(*Doc, nullptr, Range(8, 2, 6), false);
    Settle();
    EXPECT_EQ(PainterShowState(*Doc), 1) << "not due yet";
    g_clock += 501;
    Settle();
    EXPECT_EQ(PainterShowState(*Doc), 2);
    AcceptTemporaryShow(*Doc, true);
    EXPECT_EQ(PainterShowState(*Doc), 0);
    EXPECT_EQ(Doc->Caret.Par, 8);
    EXPECT_EQ(Doc->Caret.Offset, 2);
    EXPECT_FALSE(HasSelection(*Doc));
    // Ending after accepting changes nothing.
    CommandHooks().EndTemporaryShow(*Doc);
    EXPECT_EQ(Doc->Caret.Par, 8);
}

TEST_F(HighlightLayersTest, NothingEndsWhileTheShowTogglesTheSymbols)
{
    Select(Range(0, 0, 2));
    ShowFragmentTemporarily(*Doc, nullptr, Range(3, 0, 2), false);
    StepTemporaryShow(*Doc);
    Doc->PushFlagOn(dfTogglingShowSymbols);
    EndTemporaryShow(*Doc);
    EXPECT_EQ(PainterShowState(*Doc), 2);
    Doc->PopFlag();
    EndTemporaryShow(*Doc);
    EXPECT_EQ(PainterShowState(*Doc), 0);
}

TEST_F(HighlightLayersTest, OccurrencesShowOnlyWhenFinishedWithTwoAndSwapWithoutTheSelectedWord)
{
    Select(Range(2, 0, 4));
    THighlightState& s = HighlightStateOf(*Doc);
    s.Occurrences.SetSingleRange(2, 0, 2, 4);
    for (int32_t par : {4, 6})
        s.Occurrences.InsertRange(s.Occurrences.Count(), Range(par, 0, 4));
    s.OccurrenceState = 0;
    EXPECT_FALSE(PainterShowsLayer(*Doc, OccurrenceLayer())) << "search still running";
    s.OccurrenceState = -2;
    EXPECT_TRUE(PainterShowsLayer(*Doc, OccurrenceLayer()));

    PainterSwapsLayer(*Doc, OccurrenceLayer());
    ASSERT_EQ(SelectionOf(*Doc).Count(), 2);
    EXPECT_EQ(SelectionOf(*Doc).GetRange(0).Start.Par, 4);
    EXPECT_EQ(SelectionOf(*Doc).GetRange(1).Start.Par, 6);
    PainterSwapsLayer(*Doc, OccurrenceLayer());
    ASSERT_EQ(SelectionOf(*Doc).Count(), 1);
    EXPECT_TRUE(Same(SelectionOf(*Doc).GetRange(0), Range(2, 0, 4)));
    EXPECT_FALSE(Doc->Flag(dfLayerSwapped));

    // A selection change ends the search; a stepping show keeps it.
    Doc->PushFlagOn(dfTemporaryShowStepping);
    SelectionChanged(*Doc);
    EXPECT_EQ(s.OccurrenceState, -2);
    Doc->PopFlag();
    SelectionChanged(*Doc);
    EXPECT_EQ(s.OccurrenceState, -1);
    EXPECT_FALSE(PainterShowsLayer(*Doc, OccurrenceLayer()));
}

TEST_F(HighlightLayersTest, FindMatchesSwapInAndClearingTurnsThemOffInEveryDocument)
{
    Select(Range(0, 0, 1));
    THighlightState& s = HighlightStateOf(*Doc);
    s.FindFragments.SetSingleRange(5, 0, 5, 4);
    s.FindHighlight = true;
    EXPECT_TRUE(PainterShowsLayer(*Doc, FindLayer()));
    PainterSwapsLayer(*Doc, FindLayer());
    EXPECT_TRUE(Same(SelectionOf(*Doc).GetRange(0), Range(5, 0, 4)));
    PainterSwapsLayer(*Doc, FindLayer());
    EXPECT_TRUE(Same(SelectionOf(*Doc).GetRange(0), Range(0, 0, 1)));
    EXPECT_TRUE(Same(s.FindFragments.GetRange(0), Range(5, 0, 4)));

    FormatBandHooks().ClearFindHighlights();
    EXPECT_FALSE(PainterShowsLayer(*Doc, FindLayer()));
    EXPECT_FALSE(PainterShowsLayer(*Doc, LockedLayer())) << "no locked ranges";
}

TEST_F(HighlightLayersTest, StateGoesWithTheDocument)
{
    HighlightStateOf(*Doc).ShowState = 3;
    TDoc& closed = *Doc;
    GetDocDispatcher()->CloseDocument(Doc, true);
    Settle();
    ASSERT_EQ(OpenCount(), 0u);
    // Only the address is used: a later document there starts afresh.
    EXPECT_EQ(HighlightStateOf(closed).ShowState, 0);
    ForgetHighlightState(&closed);
}


// A document of the given paragraphs, open in its window.
class OccurrenceSearchTest : public HighlightLayersTest {
protected:
    void SetUp() override
    {
        HighlightLayersTest::SetUp();
        SavedFlags = LiveOptions().Edit->Flags;
        LiveOptions().Edit->Flags &= ~(eoNoInstanceHighlight | eoEnterSelectsInstances);
    }
    void TearDown() override
    {
        LiveOptions().Edit->Flags = SavedFlags;
        HighlightLayersTest::TearDown();
    }
    void OpenText(const std::string& body)
    {
        GetDocDispatcher()->CloseDocument(Doc, true);
        Settle();
        ASSERT_TRUE(Open(Write("occurrences.rtf", "{\\rtf1\\ansi " + body + "}")));
        Doc = GetActiveDoc();
        ASSERT_NE(Doc, nullptr);
    }
    // Selects and tells the search of the caret move, as the keyboard does.
    void SelectAndMove(const TDocRange& r)
    {
        Select(r);
        CaretServices.StartOccurrenceSearch(*Doc);
    }
    int State() { return HighlightStateOf(*Doc).OccurrenceState; }
    int Found()
    {
        const TCompoundFragment& f = HighlightStateOf(*Doc).Occurrences;
        return IsCollapsedFragment(&f) ? 0 : f.Count();
    }

    uint32_t SavedFlags = 0;
};

TEST_F(OccurrenceSearchTest, FiveOccurrencesShowFourAfterAPause)
{
    OpenText("apple pear apple\\par plum apple, kiwi\\par apples apple\\par apple\\par");
    SelectAndMove(Range(0, 0, 5));
    EXPECT_EQ(State(), 0);
    RunOccurrenceSearch(*Doc);
    EXPECT_EQ(State(), 0) << "no rest yet";
    g_clock += 100;
    RunOccurrenceSearch(*Doc);
    EXPECT_EQ(State(), -2);
    EXPECT_EQ(Found(), 5) << "whole words only: not inside apples";
    EXPECT_TRUE(PainterShowsLayer(*Doc, OccurrenceLayer()));
    PainterSwapsLayer(*Doc, OccurrenceLayer());
    EXPECT_EQ(SelectionOf(*Doc).Count(), 4) << "the selected one keeps the selection look";
    PainterSwapsLayer(*Doc, OccurrenceLayer());
}

TEST_F(OccurrenceSearchTest, SelectionsThatStartNoSearch)
{
    std::string body(1025, 'a');
    body += " b\\par second line\\par ,,, x\\par";
    OpenText(body);
    struct Case {
        const char* what;
        TDocRange range;
    };
    const Case cases[] = {
        {"1025 characters", Range(0, 0, 1025)},
        {"two paragraphs", {{0, 1026, 0, 0}, {1, 6, 0, 0}}},
        {"punctuation only", Range(2, 0, 3)},
        {"part of a word", Range(1, 0, 3)},
        {"collapsed", Range(1, 2, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectAndMove(c.range);
        EXPECT_EQ(State(), -1);
    }
    SelectAndMove(Range(1, 0, 6));
    EXPECT_EQ(State(), 0) << "a whole word does";
    LiveOptions().Edit->Flags |= eoNoInstanceHighlight;
    SelectAndMove(Range(1, 0, 6));
    EXPECT_EQ(State(), -1) << "the option is off";
}

TEST_F(OccurrenceSearchTest, ACaretMoveRestartsTheSearch)
{
    OpenText("one two one\\par two two\\par");
    SelectAndMove(Range(0, 0, 3));
    g_clock += 100;
    RunOccurrenceSearch(*Doc);
    EXPECT_EQ(Found(), 2);
    SelectAndMove(Range(0, 4, 7));
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(Found(), 0);
    g_clock += 100;
    RunOccurrenceSearch(*Doc);
    EXPECT_EQ(State(), -2);
    EXPECT_EQ(Found(), 3);
}

std::vector<int32_t> g_executed;

TEST_F(OccurrenceSearchTest, EnterSelectsTheOccurrencesOnlyWithTheOption)
{
    OpenText("fig pear fig plum fig\\par");
    zrv::platform::ResetInputState();
    CreateHotKeyManager();
    g_executed.clear();
    HotKeyHooks().ExecuteCommand = [](int32_t id) { g_executed.push_back(id); };
    HotKeyHooks().IsCommandEnabled = [](int32_t) { return true; };
    TDocForm* form = FormOf(Doc);
    SetFocus(form->Handle());
    zrv::platform::testing::Pump();
    for (const bool option : {false, true}) {
        SCOPED_TRACE(option);
        if (option)
            LiveOptions().Edit->Flags |= eoEnterSelectsInstances;
        g_executed.clear();
        SelectAndMove(Range(0, 0, 3));
        g_clock += 100;
        RunOccurrenceSearch(*Doc);
        ASSERT_TRUE(PainterShowsLayer(*Doc, OccurrenceLayer()));
        zrv::platform::testing::SendKey(form->Handle(), VK_RETURN, true, u"\r", 0);
        zrv::platform::testing::SendKey(form->Handle(), VK_RETURN, false, {}, 0);
        zrv::platform::testing::Pump();
        if (option) {
            EXPECT_EQ(SelectionOf(*Doc).Count(), 3);
            EXPECT_EQ(State(), -1);
            EXPECT_TRUE(g_executed.empty()) << "the key went no further";
        } else {
            EXPECT_EQ(SelectionOf(*Doc).Count(), 1);
            EXPECT_FALSE(g_executed.empty()) << "Enter went to the hot keys";
        }
    }
    HotKeyHooks().ExecuteCommand = THotKeyHooks{}.ExecuteCommand;
    HotKeyHooks().IsCommandEnabled = THotKeyHooks{}.IsCommandEnabled;
    FreeHotKeyManager();
}

} // namespace
} // namespace zrv::test
