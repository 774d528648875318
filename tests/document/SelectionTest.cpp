#include <gtest/gtest.h>

#include <vector>

#include "DocBuilder.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Selection.h"
#include "document/TableSelection.h"

namespace {

using Ranges = std::vector<std::vector<int32_t>>;

class SelectionTest : public ::testing::Test, public TDocBuilder {
protected:
    void SetUp() override { saved = SelectionServices; }
    void TearDown() override { SelectionServices = saved; }
    TSelectionServices saved;
};

// Seven text paragraphs "p0" .. "p6", each of length 3.
class TextSelectionTest : public SelectionTest {
protected:
    void SetUp() override
    {
        SelectionTest::SetUp();
        for (const char16_t* t : {u"p0", u"p1", u"p2", u"p3", u"p4", u"p5", u"p6"})
            Text(t);
    }
};

TEST_F(TextSelectionTest, RequestedRangesBecomeValid)
{
    struct Case {
        int32_t sp, so, ep, eo;
        std::vector<int32_t> want;
    };
    const Case cases[] = {
        {5, 0, 6, 0, {5, 0, 5, 3}},   // end at offset 0 goes back after the previous mark
        {3, 3, 4, 1, {4, 0, 4, 1}},   // start after a mark moves to the next paragraph
        {4, 2, 2, 1, {2, 1, 4, 2}},   // ends given backwards are swapped
        {1, 99, 1, 2, {1, 2, 1, 3}},  // offsets are clamped to the paragraph
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        SetSelection(doc, c.sp, c.so, 0, c.eo, c.ep);
        EXPECT_EQ(Sel(), Ranges{c.want});
    }
    // From offset 0 of paragraph 5 to offset 0 of paragraph 7 (here: 6 is the
    // last; the document gets one more paragraph).
    Text(u"p7");
    SetSelection(doc, 5, 0, 0, 0, 7);
    EXPECT_EQ(Sel(), (Ranges{{5, 0, 6, 3}}));
    EXPECT_TRUE(HasSingleSelection(doc));
    EXPECT_TRUE(IsParWhollySelected(doc, 5));
    EXPECT_TRUE(IsParWhollySelected(doc, 6));
    EXPECT_FALSE(IsParWhollySelected(doc, 7));
}

TEST_F(TextSelectionTest, EmptyResultIsZeroedAndCancelKeepsCommandState)
{
    static int refreshes;
    refreshes = 0;
    SelectionServices.RefreshCommandState = [](TDoc&) { ++refreshes; };
    SetSelection(doc, 3, 1, 0, 2, 3);
    EXPECT_EQ(refreshes, 1);
    CancelSelection(doc, ssNoCommandRefresh);
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(HasSelection(doc));
    EXPECT_EQ(Sel(), (Ranges{{0, 0, 0, 0}}));
    SetSelection(doc, 4, 2, 0, 2, 4); // a caret position is no selection
    EXPECT_EQ(Sel(), (Ranges{{0, 0, 0, 0}}));
}

TEST_F(TextSelectionTest, AddingRangesToTheSavedSelection)
{
    SetSelection(doc, 0, 0, 0, 3, 0);
    SaveSelection(doc);
    SetSelection(doc, 3, 1, ssAddToSaved, 2, 3);
    SaveSelection(doc);
    SetSelection(doc, 5, 0, ssAddToSaved, 1, 5);
    EXPECT_EQ(Sel(), (Ranges{{0, 0, 0, 3}, {3, 1, 3, 2}, {5, 0, 5, 1}}));
    EXPECT_FALSE(IsSelectionContiguous(doc));
    EXPECT_EQ(GetSelectionStory(doc), stMain);

    // Whole paragraphs 2 and 3 touch and merge into one range.
    SetSelection(doc, 2, 0, 0, 3, 2);
    SaveSelection(doc);
    SetSelection(doc, 3, 0, ssAddToSaved, 3, 3);
    EXPECT_EQ(Sel(), (Ranges{{2, 0, 3, 3}}));

    // A plain set replaces everything and forgets the saved selection.
    SetSelection(doc, 1, 0, 0, 1, 1);
    EXPECT_EQ(Sel(), (Ranges{{1, 0, 1, 1}}));
    EXPECT_TRUE(IsCollapsedFragment(doc.Selections[selSaved]));
}

TEST_F(TextSelectionTest, InvertAnchorAndCollapse)
{
    SetSelection(doc, 1, 0, 0, 3, 1);
    SaveSelection(doc);
    SetSelection(doc, 4, 1, ssAddToSaved, 2, 4);
    InvertSelection(doc);
    // The gaps: 0 whole, 2..3 whole, rest of 4 from 0 to 1 and from 2 on, 5..6.
    EXPECT_EQ(Sel(), (Ranges{{0, 0, 0, 3}, {2, 0, 4, 1}, {4, 2, 6, 3}}));

    SetSelection(doc, 2, 0, 0, 1, 5);
    doc.SelAnchor = TDocPos{4, 0, 0, 0};
    SnapAnchorToSelection(doc);
    EXPECT_EQ(doc.SelAnchor.Par, 5); // nearer the end by paragraphs
    doc.SelAnchor = TDocPos{3, 0, 0, 0};
    SnapAnchorToSelection(doc);
    EXPECT_EQ(doc.SelAnchor.Par, 2); // a tie goes to the start
    CollapseToSelStart(doc);
    EXPECT_EQ(doc.Caret.Par, 2);
    EXPECT_EQ(doc.Caret.Offset, 0);
}

TEST_F(TextSelectionTest, RepaintOfAPictureInsideTheNewRange)
{
    TPar* p = Empty(2);
    p->AppendText(u"a");
    p->AppendCode(icObject, 7);
    p->AppendText(u"b");
    p->AppendCode(icSpecial, scParMark);
    p->Normalize();
    static std::vector<std::vector<int32_t>> painted;
    painted.clear();
    SelectionServices.RepaintFragment = [](TDoc&, const TCompoundFragment& f) {
        for (int i = 0; i < f.Count(); ++i) {
            const TDocRange& r = f.GetRange(i);
            painted.push_back({r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset});
        }
    };
    SetSelection(doc, 2, 1, 0, 2, 2);
    ASSERT_TRUE(IsPictureSelected(doc));
    EXPECT_EQ(GetShapeAtPos(doc, TDocPos{2, 1, 0, 0}), 7);
    painted.clear();
    SetSelection(doc, 2, 0, 0, 3, 2);
    EXPECT_EQ(painted, (Ranges{{2, 0, 2, 3}}));
    // Without a picture only the difference is painted.
    painted.clear();
    SetSelection(doc, 2, 0, 0, 1, 3);
    EXPECT_EQ(painted, (Ranges{{2, 3, 3, 1}}));
}

TEST_F(TextSelectionTest, CollapsedHeadingsExtendTheFullSelection)
{
    SelectionServices.HasCollapsedHeadings = [](TDoc&) { return true; };
    SelectionServices.HiddenBlocks = [](TDoc& d, TCompoundFragment& out) {
        out.SetSingleRange(3, 0, 4, d.GetParLength(4));
    };
    SetSelection(doc, 2, 0, 0, 3, 2); // the heading, paragraph 2
    EXPECT_EQ(Sel(), (Ranges{{2, 0, 2, 3}}));
    EXPECT_EQ(RangesOf(*doc.Selections[selFull]), (Ranges{{2, 0, 4, 3}}));
    // Hidden text leaves the selection.
    SetSelection(doc, 1, 0, 0, 2, 5);
    EXPECT_EQ(Sel(), (Ranges{{1, 0, 2, 3}, {5, 0, 5, 2}}));
}

TEST_F(TextSelectionTest, CommonFormatsOfTheSelection)
{
    TPar* bold = Empty(1);
    bold->AppendCode(cpBold, 1);
    bold->AppendText(u"p1");
    bold->AppendCode(icSpecial, scParMark);
    bold->Normalize();
    SetParAttr(bold->Format, ppAlign, paCenter);
    SetParAttr(doc.Par(2)->Format, ppAlign, paCenter);
    SetParAttr(doc.Par(2)->Format, ppLeftIndent, 360);

    SetSelection(doc, 1, 0, 0, 2, 1);
    EXPECT_EQ(doc.CurCharFormat[cpBold], 1);
    SetSelection(doc, 1, 0, 0, 2, 2);
    EXPECT_EQ(doc.CurCharFormat[cpBold], PropUndefined);
    EXPECT_EQ(GetParAttr(doc.CurParFormat, ppAlign), paCenter);
    EXPECT_TRUE(IsParAttrUndefined(doc.CurParFormat, ppLeftIndent));
    // A bold code inside one paragraph's range mixes the property too.
    TPar* mixed = Empty(3);
    mixed->AppendText(u"a");
    mixed->AppendCode(cpBold, 1);
    mixed->AppendText(u"b");
    mixed->AppendCode(icSpecial, scParMark);
    mixed->Normalize();
    TCharFormat f;
    GetCommonCharFormat(doc, nullptr, Range(3, 0, 3, 2), f);
    EXPECT_EQ(f[cpBold], PropUndefined);
    GetCommonCharFormat(doc, nullptr, Range(3, 1, 3, 2), f);
    EXPECT_EQ(f[cpBold], 1);
    GetCommonCharFormat(doc, nullptr, Range(3, 0, 3, 1), f);
    EXPECT_EQ(f[cpBold], DefaultCharFormat[cpBold]);
    // Caret: the paragraph's format and the format at the caret.
    doc.Caret = TDocPos{3, 2, 0, 0};
    CancelSelection(doc, 0);
    SelectionChanged(doc);
    EXPECT_EQ(doc.CurCharFormat[cpBold], 1);
}

// A paragraph with a hyperlink field and a footnote reference marker:
// "a" [HYPERLINK "link"] "b" [note ref "1"] "c".
TEST_F(TextSelectionTest, FormatAfterFieldsTakesTheOutsideProperties)
{
    TField* link = NewFieldOfKind(mkField);
    link->FieldType = 'X';
    doc.Markers->Add(link);
    TField* ref = NewFieldOfKind(mkNoteRef);
    doc.Markers->Add(ref);
    TPar* p = Empty(0);
    p->AppendText(u"a");
    p->AppendCode(icMarkStart, link->Handle);
    p->AppendCode(cpUnderline, ulSingle);
    p->AppendCode(cpColor, 0xFF0000);
    p->AppendText(u"link");
    p->AppendCode(icMarkEnd, link->Handle);
    p->AppendCode(cpUnderline, ulNone);
    p->AppendCode(cpColor, ColorAuto);
    p->AppendText(u"b");
    p->AppendCode(icMarkStart, ref->Handle);
    p->AppendCode(cpVertScript, 1);
    p->AppendText(u"1");
    p->AppendCode(icMarkEnd, ref->Handle);
    p->AppendCode(cpVertScript, 0);
    p->AppendText(u"c");
    p->AppendCode(icSpecial, scParMark);
    p->Normalize();
    doc.SetFlag(dfFieldIndexStale, true);
    RebuildFieldIndex(doc);

    TCharFormat f;
    GetCharFormatAt(doc, 0, 5, f); // right after "link"
    EXPECT_EQ(f[cpUnderline], DefaultCharFormat[cpUnderline]);
    EXPECT_EQ(f[cpColor], DefaultCharFormat[cpColor]);
    GetCharFormatAt(doc, 0, 3, f); // inside the link
    EXPECT_EQ(f[cpUnderline], ulSingle);
    GetCharFormatAt(doc, 0, 7, f); // right after the note reference
    EXPECT_EQ(f[cpVertScript], DefaultCharFormat[cpVertScript]);
    // With the raw flag the link's own format is kept.
    doc.PushFlagOn(dfRawCharFormat);
    GetCharFormatAt(doc, 0, 5, f);
    doc.PopFlag();
    EXPECT_EQ(f[cpUnderline], ulSingle);
    EXPECT_EQ(f[cpColor], 0xFF0000);
}

TEST_F(TextSelectionTest, StoryRanges)
{
    Text(u"f1", stFootnotes);
    Text(u"e1", stEndnotes);
    Text(u"h1", stHeaders);
    TDocRange r;
    GetTextAndNotesRange(doc, r);
    EXPECT_EQ(r.End.Par, 8);
    EXPECT_EQ(r.End.Offset, 3);
    GetStoryRange(doc, stHeaders, r);
    EXPECT_EQ(r.Start.Par, 9);
    TCompoundFragment* all = NewCompoundFragment();
    GetAllStoriesFragment(doc, *all);
    EXPECT_EQ(RangesOf(*all), (Ranges{{0, 0, 6, 3}, {7, 0, 7, 3}, {8, 0, 8, 3}}));
    ReleaseCompoundFragment(all);
    doc.Caret = TDocPos{7, 1, 0, 0};
    SelectAll(doc);
    EXPECT_EQ(Sel(), (Ranges{{7, 0, 7, 3}}));
    EXPECT_TRUE(SelectionInNotes(doc));
}

TEST_F(TextSelectionTest, WholeWordRanges)
{
    TPar* p = Empty(0);
    p->AppendText(u"a word here");
    p->AppendCode(icSpecial, scParMark);
    p->Normalize();
    EXPECT_TRUE(IsWholeWordRange(doc, Range(0, 2, 0, 6)));
    EXPECT_FALSE(IsWholeWordRange(doc, Range(0, 3, 0, 6)));
    EXPECT_TRUE(IsWholeWordRange(doc, Range(0, 0, 0, 1)));
    EXPECT_FALSE(IsWholeWordRange(doc, Range(0, 2, 0, 2)));
    EXPECT_TRUE(RangeHasControlChars(doc, Range(0, 8, 1, 0)));
    EXPECT_FALSE(RangeHasControlChars(doc, Range(0, 0, 0, 11)));
}

// Text paragraph 0, a 3x3 table of one-paragraph cells (rows at 1-4, 5-8,
// 9-12, the row ends at 4, 8, 12), text paragraph 13.
class TableSelectionTest : public SelectionTest {
protected:
    void SetUp() override
    {
        SelectionTest::SetUp();
        Text(u"before");
        Table(3, 3);
        Text(u"after");
    }
};

TEST_F(TableSelectionTest, DragAcrossCellsMakesAColumnBlock)
{
    SetSelection(doc, 1, 0, 0, 1, 6); // A1 into B2
    EXPECT_EQ(Sel(), (Ranges{{1, 0, 2, 2}, {5, 0, 6, 2}}));
    EXPECT_EQ(GetTableSelectionKind(doc), tskBlock);
    EXPECT_TRUE(IsWholeCellsFragment(doc, SelectionOf(doc)));

    doc.SetFlag(dfNoColumnBlocks, true);
    SetSelection(doc, 1, 0, 0, 1, 6);
    EXPECT_EQ(Sel(), (Ranges{{1, 0, 8, 1}}));
    EXPECT_EQ(GetTableSelectionKind(doc), tskRows);
}

TEST_F(TableSelectionTest, CellsRowsAndTheWholeTable)
{
    SetSelection(doc, 6, 1, 0, 2, 6); // to the end of a cell: the whole cell
    EXPECT_EQ(Sel(), (Ranges{{6, 0, 6, 2}}));
    SetSelection(doc, 1, 0, 0, 1, 12); // the whole table stays as it is
    EXPECT_EQ(Sel(), (Ranges{{1, 0, 12, 1}}));
    EXPECT_EQ(GetTableSelectionKind(doc), tskTable);
    SetSelection(doc, 0, 1, 0, 1, 2); // text into a table: whole rows
    EXPECT_EQ(Sel(), (Ranges{{0, 1, 4, 1}}));
    EXPECT_TRUE(RangeCutsTableRow(doc, Range(2, 0, 3, 2)));
    EXPECT_FALSE(RangeCutsTableRow(doc, Range(1, 0, 4, 1)));
    EXPECT_FALSE(RangeCutsTableRow(doc, Range(2, 0, 2, 1)));
    // A start after a cell's last mark stays in its cell.
    TDocRange r = Range(2, 2, 3, 1);
    AdjustRange(doc, r, true);
    EXPECT_EQ(r.Start.Par, 2);
    EXPECT_EQ(r.Start.Offset, 2);
    // Row ends only.
    TParFormat pf;
    GetCommonParFormat(doc, nullptr, Range(4, 0, 4, 1), pf);
    EXPECT_TRUE(SameParFormat(pf, UndefinedParFormat));
}

TEST_F(TableSelectionTest, SplittingAtCells)
{
    TCompoundFragment* f = NewCompoundFragmentFromRange(Range(0, 2, 3, 1));
    SplitRangesAtCells(doc, *f);
    EXPECT_EQ(RangesOf(*f), (Ranges{{0, 2, 0, 7}, {1, 0, 1, 2}, {2, 0, 2, 2}, {3, 0, 3, 1}}));
    ReleaseCompoundFragment(f);
}

} // namespace
