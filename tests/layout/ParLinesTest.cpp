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
    LineServices.TryHyphenation = [](TLine&, int32_t, std::vector<int32_t>& points, int32_t& wordStart,
                                     std::vector<int32_t>&) {
        points = {3};
        wordStart = 3;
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

TEST_F(TextCacheTest, CachedTextIsBuiltOnceAndDroppedWithThePool)
{
    TPar* p = AddPar({u"abc", Mark});
    CacheParagraphText(p);
    const char16_t* t = p->GetText();
    ReleaseParText();
    EXPECT_EQ(std::u16string(t, 3), u"abc");
    EXPECT_EQ(ParTextCache.Holder, p);
    FreeLinePool();
    EXPECT_EQ(ParTextCache.Holder, nullptr) << "no holder may point into a freed buffer";
    const char16_t* again = p->GetText();
    EXPECT_EQ(std::u16string(again, 3), u"abc");
    ReleaseParText();
    ClearParagraphTextCache();
}

}
