// The highlight layers beside the selection and the temporary show, on a
// document open in its window.
#include <gtest/gtest.h>

#include "commands/CommandHooks.h"
#include "commands/FormatBandHooks.h"
#include "document/DocFlags.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "layout/Caret.h"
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
        SavedClock = ViewUpdateClock;
        ViewUpdateClock = [] { return g_clock; };
        ASSERT_TRUE(Open(Write("layers.rtf", PagesRtf(12, "Word"))));
        Doc = GetActiveDoc();
        ASSERT_NE(Doc, nullptr);
    }
    void TearDown() override
    {
        ViewUpdateClock = SavedClock;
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
    SelectionServices.StopOccurrenceSearch(*Doc);
    EXPECT_EQ(s.OccurrenceState, -2);
    Doc->PopFlag();
    SelectionServices.StopOccurrenceSearch(*Doc);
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

} // namespace
} // namespace zrv::test
