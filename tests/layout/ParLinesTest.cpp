#include "tests/layout/LayoutTestSupport.h"

#include "layout/Box.h"

using namespace layouttest;

namespace {

class ParLinesTest : public LayoutFixture {};

TEST_F(ParLinesTest, NeverLaidOutHasNoLines)
{
    TPar* p = AddPar({u"abc", Mark});
    EXPECT_EQ(LineCount(*p), 0);
    EXPECT_FALSE(IsPlaced(*p));
}

TEST_F(ParLinesTest, LineIndexOfCharAtASoftLineEnd)
{
    TPar* p = AddPar({u"abc def", Mark});
    ResetLines(*p, true, 4 * CharTwips);
    ASSERT_EQ(LineCount(*p), 2);
    ASSERT_EQ(LineText(p, 0), u"abc ");
    EXPECT_EQ(LineIndexOfChar(*p, 4, 0, false), 0) << "a soft line end belongs to the earlier line";
    EXPECT_EQ(LineIndexOfChar(*p, 4, 1, false), 1);
    EXPECT_EQ(LineIndexOfChar(*p, 5, 0, false), 1);
    EXPECT_EQ(LineIndexOfChar(*p, 2, 0, false), 0);

    TPar* q = AddPar({u"abc", C{icSpecial, scLineBreak}, u"def", Mark});
    ResetLines(*q, true, 8640);
    ASSERT_EQ(LineCount(*q), 2);
    EXPECT_EQ(LineIndexOfChar(*q, 4, 0, false), 1) << "after a line break";
    EXPECT_EQ(LineIndexOfChar(*q, 4, 0, true), 0);
}

TEST_F(ParLinesTest, NegativeRightIndentCountsOnlyInPrintLayout)
{
    TParFormat fmt = DefaultParFormat;
    SetParAttr(fmt, ppRightIndent, -720);
    TPar* p = AddPar({u"abc", Mark});
    p->Format = fmt;
    doc->ViewKind = vkDraft;
    ResetLines(*p, true, 8640);
    EXPECT_EQ(L(p, 0).Width, 8640);
    doc->ViewKind = vkPrintLayout;
    ResetLines(*p, true, 8640);
    EXPECT_EQ(L(p, 0).Width, 8640 + 720);
}

TEST_F(ParLinesTest, LeftIndentPixels)
{
    TParFormat fmt = DefaultParFormat;
    SetParAttr(fmt, ppLeftIndent, 720);
    SetParAttr(fmt, ppFirstIndent, -360);
    TPar* p = AddPar({u"abc def", Mark});
    p->Format = fmt;
    EXPECT_EQ(GetLeftIndentPixels(*p, 0), Lp(360));
    EXPECT_EQ(GetLeftIndentPixels(*p, 4), Lp(720));

    SetParAttr(fmt, ppLeftIndent, 0);
    p->Format = fmt;
    doc->ViewKind = vkDraft;
    EXPECT_EQ(GetLeftIndentPixels(*p, 0), 0);
    EXPECT_EQ(GetLeftIndentPixels(*p, 4), Lp(360));
    doc->ViewKind = vkPrintLayout;

    // A line after nothing but page breaks is still a first line.
    TPar* q = AddPar({C{icSpecial, scPageBreak}, u"x", Mark});
    SetParAttr(fmt, ppLeftIndent, 720);
    q->Format = fmt;
    EXPECT_EQ(GetLeftIndentPixels(*q, 1), Lp(360));
}

TEST_F(ParLinesTest, SaveAndRestoreLayoutState)
{
    TPar* p = AddPar({u"abc def", Mark});
    ResetLines(*p, true, 4 * CharTwips);
    TList* lines = p->Lines;
    TParLayoutState state;
    const uint16_t flags = SaveLayoutState(*p, state);
    EXPECT_TRUE(flags & pfLaidOut);
    EXPECT_EQ(p->Lines, nullptr);
    EXPECT_FALSE(p->Flags & pfLaidOut);

    // A temporary change with lines of its own.
    p->AppendText(u"zzz");
    ResetLines(*p, true, 8640);
    RestoreLayoutState(*p, state);
    EXPECT_EQ(p->Lines, lines);
    EXPECT_EQ(p->Length, 8);
    EXPECT_EQ(p->CharAt(7), char16_t(chParMark));
    EXPECT_EQ(p->Flags, flags);
    EXPECT_EQ(LineCount(*p), 2);
}

TEST_F(ParLinesTest, BreakingAgainFromALaterLineKeepsTheEarlierOnes)
{
    TPar* p = AddPar({u"aaaa ", C{cpSize, 48}, u"bbbb cccc dddd", Mark});
    ResetLines(*p, true, 10 * CharTwips);
    const int32_t n = LineCount(*p);
    ASSERT_GE(n, 3);
    TLine* first = p->Lines->Obj<TLine>(0);
    std::vector<int32_t> firsts;
    for (int i = 0; i < n; ++i)
        firsts.push_back(L(p, i).First);
    BreakLines(*p, 1, 10 * CharTwips, nullptr);
    EXPECT_EQ(p->Lines->Obj<TLine>(0), first);
    ASSERT_EQ(LineCount(*p), n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(L(p, i).First, firsts[size_t(i)]);
    EXPECT_EQ(L(p, 1).Pos(1) - L(p, 1).Pos(0), 2 * CharLp) << "the line's own starting format came back";
}

}

namespace {

class LineDetailsTest : public LayoutFixture {};

TEST_F(LineDetailsTest, ADefaultTabDistanceOfZeroFromAFileIsUsable)
{
    doc->DefaultTab = 0; // as a reader may leave it
    TabManager().ResetCache();
    TPar* p = AddPar({u"a", Tab, u"b", Mark});
    ResetLines(*p, true, 8640);
    ASSERT_EQ(LineCount(*p), 1);
    EXPECT_EQ(L(p, 0).Pos(2), Lp(720));
}

TEST_F(LineDetailsTest, HyphenationBreaksTheWordAtItsPoints)
{
    LineServices.HyphenationPoints = [](int32_t, const std::u16string& word, std::vector<int32_t>& points) {
        if (word == u"abcdefgh")
            points = {3};
        return true;
    };
    TPar* p = AddPar({u"xx abcdefgh", Mark});
    ResetLines(*p, true, 7 * CharTwips);
    ASSERT_EQ(LineCount(*p), 2);
    EXPECT_EQ(LineText(p, 0), u"xx abc");
    EXPECT_TRUE(L(p, 0).Flags & lfHyphenated);
    EXPECT_EQ(L(p, 0).Pos(6), 7 * CharLp) << "one hyphen wider than its characters";
    EXPECT_FALSE(L(p, 1).Flags & lfHyphenated);

    // A paragraph that must not be hyphenated breaks before the word.
    TParFormat fmt = DefaultParFormat;
    SetParAttr(fmt, ppNoHyphen, 1);
    p->Format = fmt;
    ResetLines(*p, true, 7 * CharTwips);
    EXPECT_EQ(LineText(p, 0), u"xx ");
}

TEST_F(LineDetailsTest, PlacementIsSavedAndRestored)
{
    TPar* p = AddPar({u"abc", Mark});
    ResetLines(*p, true, 8640);
    TLine& l = L(p, 0);
    TBox box;
    box.Lines = AcquireList();
    box.Lines->Add(&l);
    l.Box = &box;
    l.BoxIndex = 0;
    l.Top = 400;
    l.LineNumber = 7;
    l.Flags |= lfTopFixed | lfWrapRow | lfBeforeLoneSectionBreak;
    TPaginatedLineInfo info(l);
    l.Box = nullptr;
    l.Top = 0;
    l.LineNumber = 0;
    l.Flags &= ~(lfTopFixed | lfWrapRow | lfBeforeLoneSectionBreak);
    info.RestoreInto(l);
    EXPECT_EQ(l.Box, &box);
    EXPECT_EQ(l.Top, 400);
    EXPECT_EQ(l.LineNumber, 7);
    EXPECT_TRUE(l.Flags & lfTopFixed);
    EXPECT_TRUE(l.Flags & lfWrapRow);
    EXPECT_FALSE(l.Flags & lfBeforeLoneSectionBreak) << "only the bits 0xF80 come back";

    // Dropping the paragraph's lines clears their slots in the box.
    ResetLines(*p, false, 0);
    EXPECT_EQ(box.Lines->Get(0), nullptr);
}

}

namespace {

class TextCacheTest : public LayoutFixture {};

TEST_F(TextCacheTest, CachedTextIsBuiltOnceAndKeptByItsDocument)
{
    TPar* p = AddPar({u"abc", Mark});
    CacheParagraphText(*p);
    EXPECT_EQ(doc->ParTexts.Text.Holder, p);
    p->AppendText(u"d"); // a change the holder must clear the cache for
    const char16_t* t = p->GetText();
    p->ReleaseText();
    EXPECT_EQ(std::u16string(t), u"abc\x02");
    FreeLinePool();
    EXPECT_EQ(p->GetText(), t) << "the document's cache outlives the line pool";
    p->ReleaseText();
    ClearParagraphTextCache(*doc);
    EXPECT_EQ(std::u16string(p->GetText()), u"abc\x02" u"d");
    p->ReleaseText();
    EXPECT_EQ(doc->ParTexts.Depth(), 0);
}

TEST_F(TextCacheTest, SingleByteTextIsCachedUntilCleared)
{
    TPar* p = AddPar({u"abc", Mark});
    CacheParagraphAnsiText(*p);
    p->AppendText(u"d"); // a change the holder must clear the cache for
    EXPECT_STREQ(p->GetAnsiText(), "abc\x02");
    p->ReleaseText();
    EXPECT_EQ(doc->ParTexts.Depth(), 0);
    ClearParagraphAnsiTextCache(*doc);
    EXPECT_STREQ(p->GetAnsiText(), "abc\x02" "d");
    p->ReleaseText();
    // A paragraph freed while it holds the cache leaves no holder behind.
    TPar* q = NewParagraph(doc);
    q->AppendText(u"x");
    CacheParagraphAnsiText(*q);
    delete q;
    EXPECT_EQ(doc->ParTexts.Ansi.Holder, nullptr);
}

}

// ---- rows around obstacles ----

#include "foundation/Memory.h"
#include "layout/LineInternal.h"

namespace {

class WrapRowsTest : public LayoutFixture {
protected:
    static constexpr int32_t Width = 9360; // 78 characters
    // n words "abcd " and the paragraph mark.
    TPar* Words(int n)
    {
        std::u16string t;
        for (int i = 0; i < n; ++i)
            t += u"abcd ";
        TPar* p = AddPar({t.c_str(), Mark});
        p->Format = DefaultParFormat;
        return p;
    }
    void Break(TPar* p, const std::vector<TIntRect>& obs, int32_t rowTop = 0)
    {
        obstacles.Clear();
        for (const TIntRect& r : obs)
            obstacles.AddData(&r, sizeof r);
        TWrapContext w;
        w.Obstacles = &obstacles;
        w.RowTop = rowTop;
        BreakLines(*p, 0, Width, obs.empty() ? nullptr : &w);
    }
    // Twips of a layout-pixel x (the fixed font's characters are 120 twips).
    static int32_t Tw(int32_t lp) { return int32_t(int64_t(lp) * 1440 / (16 * 96)); }
    // No character of a line whose top the rows fixed stands on an obstacle,
    // and the lines cover the paragraph's characters in order.
    void ExpectClearOfObstacles(TPar* p, const std::vector<TIntRect>& obs)
    {
        int32_t next = 0;
        for (int i = 0; i < LineCount(*p); ++i) {
            TLine& l = L(p, i);
            EXPECT_EQ(l.First, next) << "line " << i;
            next = l.First + l.Count;
            if (!(l.Flags & lfTopFixed))
                continue;
            int32_t k = l.Count;
            while (k > 0 && (p->CharAt(l.First + k - 1) == u' ' || p->CharAt(l.First + k - 1) == chParMark))
                --k;
            if (k == 0)
                continue;
            const TIntRect text{Tw(l.Pos(0)), l.Top, Tw(l.Pos(k)), l.Top + l.Height};
            for (const TIntRect& o : obs)
                EXPECT_FALSE(Intersects(text, o)) << "line " << i << " x " << text.Left << ".." << text.Right;
        }
        EXPECT_EQ(next, p->Length);
    }
    TMemory obstacles;
};

TEST_F(WrapRowsTest, RowsFlowBesideAnObstacleAndReturnBelowIt)
{
    struct Case {
        const char* name;
        TIntRect obstacle;
        int segmentsPerRow;          // in the rows beside the obstacle
        int32_t starts[2], widths[2]; // twips, per segment
        int lines;
    };
    // Five rows of 240 twips stand beside an obstacle 1000 twips tall.
    const Case cases[] = {
        {"left half", {0, 0, 4680, 1000}, 1, {4680, 0}, {Width, 0}, 5 + 2},
        {"right half", {4680, 0, Width, 1000}, 1, {0, 0}, {4680, 0}, 5 + 2},
        {"middle", {3000, 0, 6000, 1000}, 2, {0, 6000}, {3000, Width}, 10 + 1},
    };
    TPar* plain = Words(60);
    Break(plain, {});
    ASSERT_EQ(LineCount(*plain), 4) << "15 words a line without obstacles";
    EXPECT_FALSE(plain->Flags & pfWrapsShapes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPar* p = Words(60);
        Break(p, {c.obstacle});
        ASSERT_EQ(LineCount(*p), c.lines);
        ExpectClearOfObstacles(p, {c.obstacle});
        for (int row = 0; row < 5; ++row)
            for (int s = 0; s < c.segmentsPerRow; ++s) {
                TLine& l = L(p, row * c.segmentsPerRow + s);
                EXPECT_EQ(l.Row, row);
                EXPECT_EQ(l.Top, row * 240);
                EXPECT_EQ(l.Flags & (lfWrapRow | lfTopFixed | lfFirstSegment),
                          lfWrapRow | lfTopFixed | (s == 0 ? int(lfFirstSegment) : 0));
                EXPECT_EQ(bool(l.Flags & lfFirstRow), row == 0);
                EXPECT_EQ(Tw(l.Pos(0)), c.starts[s]) << "row " << row;
                EXPECT_EQ(l.Width, c.widths[s]) << "row " << row;
                EXPECT_EQ(l.Height, 240);
            }
        // Below the obstacle the lines take the whole width again.
        TLine& below = L(p, 5 * c.segmentsPerRow);
        EXPECT_EQ(below.Flags & (lfWrapRow | lfTopFixed), 0u);
        EXPECT_EQ(below.Row, 5);
        EXPECT_EQ(below.Pos(0), 0);
        EXPECT_EQ(below.Width, Width);
        EXPECT_TRUE(p->Flags & pfWrapsShapes) << "its lines stand beside an obstacle";
    }
}

TEST_F(WrapRowsTest, AnObstacleAcrossTheWholeWidthPushesTheRowsBelowIt)
{
    TPar* p = Words(60);
    Break(p, {{0, 0, Width, 1000}});
    ASSERT_EQ(LineCount(*p), 4);
    EXPECT_TRUE(p->Flags & pfWrapsShapes);
    EXPECT_EQ(L(p, 0).Top, 1000);
    EXPECT_TRUE(L(p, 0).Flags & lfTopFixed);
    EXPECT_EQ(L(p, 0).Pos(0), 0) << "at the left indent again";
    ExpectClearOfObstacles(p, {{0, 0, Width, 1000}});

    // Room only right of a narrow gap that a word cannot use: the row moves on
    // to where the row fits, and the word is never split at the gap.
    TPar* q = Words(20);
    const std::vector<TIntRect> obs{{0, 0, 9000, 500}, {9000, 0, Width, 300}};
    Break(q, obs);
    ExpectClearOfObstacles(q, obs);
    EXPECT_EQ(L(q, 0).Top, 300) << "the first place where the row finds room";
    EXPECT_EQ(Tw(L(q, 0).Pos(0)), 9000);
    EXPECT_EQ(LineText(q, 0), u"abc") << "a word wider than the room is cut only where nothing blocks it";
}

TEST_F(WrapRowsTest, ALineTallerThanTheRoomAboveAnObstacleMovesBelowIt)
{
    // An obstacle starting 100 twips down on the left: a 240-twip row at the
    // top would reach into it, so the first row starts right of it.
    TPar* p = Words(20);
    const std::vector<TIntRect> obs{{0, 100, 3000, 700}};
    Break(p, obs);
    ExpectClearOfObstacles(p, obs);
    EXPECT_EQ(Tw(L(p, 0).Pos(0)), 3000);
    EXPECT_EQ(L(p, 0).Top, 0);
}

}
