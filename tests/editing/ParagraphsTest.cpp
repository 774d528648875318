#include "editing/Paragraphs.h"

#include "document/TableRows.h"
#include "document/Tables.h"
#include "foundation/Program.h"
#include "layout/Line.h"
#include "layout/Measure.h"
#include "layout/ParLines.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "formats/native/RTFWriter.h"
#include "tests/editing/OpsFixture.h"

namespace {

class ParagraphsTest : public OpsFixture {
protected:
    void Join(int32_t first, int32_t last) { PerformOperation(doc, TOpJoinParagraphs{.First = first, .Last = last}); }
    void Sort(int32_t first, int32_t last, uint8_t mode) { PerformOperation(doc, TOpSortParagraphs{.First = first, .Last = last, .Options = mode}); }
    void Move(int32_t direction) { PerformOperation(doc, TOpMoveParagraphs{.Direction = direction}); }
};

TEST_F(ParagraphsTest, JoinKeepsBlankParagraphsAsSeparators)
{
    Build({u"one", u"two", u"three", u"", u"four", u"five"});
    const auto before = State();
    Join(0, 5);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"one two three", u"", u"four five"}));
    ExpectOneStepRestoring(before, 0);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"one two three", u"", u"four five"}));
}

TEST_F(ParagraphsTest, JoinNextToABlankParagraphDoesNothing)
{
    Build({u"one", u"  "});
    const auto before = State();
    Join(0, 1);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(HistoryCount(doc), 0) << "a refused join leaves no step";
}

TEST_F(ParagraphsTest, SortAscendingDescendingAndUndo)
{
    Build({u"pear", u"apple", u"fig", u"end"});
    const auto before = State();
    Sort(0, 2, 0);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"apple", u"fig", u"pear", u"end"}));
    ExpectOneStepRestoring(before, 0);
    Sort(0, 2, 1);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"pear", u"fig", u"apple", u"end"}));
    EXPECT_TRUE(Messages().empty()) << "no duplicates, no question";
}

TEST_F(ParagraphsTest, SortInsideTableCellsOnly)
{
    // Two cells of two paragraphs each, then the row end.
    AddPar(u"b");
    AddPar(u"a", stMain, icCellEnd);
    AddPar(u"d");
    AddPar(u"c", stMain, icCellEnd);
    auto row = std::make_unique<TTableRow>();
    InitTableRowData(*row, 2);
    AddPar(u"", stMain, icRowEnd);
    TPar* end = doc->Par(4);
    end->Content.SetLength(0);
    end->Length = 0;
    end->AppendCode(icRowEnd, row->Handle);
    for (int32_t i = 0; i < 5; ++i)
        SetParAttr(doc->Par(i)->Format, ppInTable, 1);
    AddPar(u"after");
    ClearTableCaches(*doc);

    Sort(0, 4, 0);
    EXPECT_EQ(Text(0), u"a");
    EXPECT_EQ(Text(1), u"b");
    EXPECT_EQ(Text(2), u"c");
    EXPECT_EQ(Text(3), u"d");
    EXPECT_EQ(doc->Par(1)->LastChar(), char16_t(chCellEnd)) << "the cell mark stays at the cell's end";
    EXPECT_EQ(doc->Par(3)->LastChar(), char16_t(chCellEnd));
    EXPECT_EQ(doc->Par(4)->LastChar(), char16_t(chRowEnd));
    UndoStep(doc, true);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"b", u"a", u"d", u"c", u"", u"after"}));
    EXPECT_EQ(doc->Par(1)->LastChar(), char16_t(chCellEnd));
    EXPECT_EQ(doc->Par(0)->LastChar(), char16_t(chParMark));
    FreeTableCaches(*doc);
}

TEST_F(ParagraphsTest, SortOffersToSelectDuplicates)
{
    Build({u"b", u"a", u"b", u"c"});
    Answer() = mrYes;
    Sort(0, 3, 0);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"a", u"b", u"b", u"c"}));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("identical text"), std::string::npos);
    // The copies after the first, each a whole paragraph; the caret at the first of them.
    const TCompoundFragment& sel = SelectionOf(*doc);
    ASSERT_EQ(sel.Count(), 1);
    EXPECT_EQ(sel.GetRange(0).Start.Par, 2);
    EXPECT_EQ(sel.GetRange(0).End.Par, 2);
    EXPECT_EQ(CaretOf(*doc).Par, 2);
}

TEST_F(ParagraphsTest, SortDuplicatesAnsweredNoKeepTheSelectionOfTheSort)
{
    Build({u"y", u"x", u"y", u"x", u"y"});
    Answer() = mrNo;
    Sort(0, 4, 0);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"x", u"x", u"y", u"y", u"y"}));
    ASSERT_EQ(Messages().size(), 1u);
    const TCompoundFragment& left = SelectionOf(*doc);
    ASSERT_EQ(left.Count(), 1);
    EXPECT_EQ(left.GetRange(0).Start.Par, 0);
    EXPECT_EQ(left.GetRange(0).End.Par, 4);
}

TEST_F(ParagraphsTest, MoveUpAndDownWithItsLimits)
{
    Build({u"a", u"b", u"c"});
    SetCaret(1, 1);
    const auto before = State();
    Move(-1);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"b", u"a", u"c"}));
    EXPECT_EQ(CaretOf(*doc).Par, 0) << "the caret follows its paragraph";
    ExpectOneStepRestoring(before, 0);

    Move(-1); // already first
    EXPECT_EQ(HistoryCount(doc), 1);
    SetCaret(2, 0);
    Move(1); // last of the story
    EXPECT_EQ(HistoryCount(doc), 1);

    Select(0, 0, 1, 1); // "b" and "a" down past "c"
    Move(1);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"c", u"b", u"a"}));
    const TDocRange& r = SelectionOf(*doc).GetRange(0);
    EXPECT_EQ(r.Start.Par, 1);
    EXPECT_EQ(r.End.Par, 2);
    EXPECT_EQ(CaretOf(*doc).Par, 2);
}

TEST_F(ParagraphsTest, MovingPastACollapsedHeadingTakesItsHiddenPart)
{
    Build({u"a", u"H", u"h1", u"h2", u"z"});
    // "H" is a collapsed heading over "h1" and "h2"; "a" and "z" are headings of its level.
    for (int32_t heading : {0, 1, 4})
        SetParAttr(doc->Par(heading)->Format, ppOutlineLevel, 0);
    SetParAttr(doc->Par(1)->Format, ppCollapsed, 1);
    doc->SetFlag(dfOutlineChanged, true);
    TObject window;
    doc->Form = &window; // only a shown document hides text
    SetCaret(0, 0);
    Move(1);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"H", u"h1", u"h2", u"a", u"z"}));
    SetCaret(0, 0);
    Move(-1); // the heading is first of the story
    SetCaret(4, 0);
    Move(-1); // "z" up over "a"
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"H", u"h1", u"h2", u"z", u"a"}));
    SetCaret(3, 0);
    Move(-1); // "z" up lands before the heading that hides "h2"
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"z", u"H", u"h1", u"h2", u"a"}));
    doc->Form = nullptr;
}

TEST_F(ParagraphsTest, MoveRefusals)
{
    Build({u"a", u"b", u"c", u"d"});
    TCompoundFragment& sel = SelectionRanges(*doc);
    sel.SetSingleRange(0, 0, 0, 1);
    TDocRange second;
    SetDocRange(2, 0, 2, 1, second);
    sel.InsertRange(1, second);
    const auto before = State();
    Move(1);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("Currently, a number of non-contiguous fragments are selected", 0), 0u);
    EXPECT_EQ(State(), before);

    AddPar(u"note", stFootnotes);
    SetCaret(4, 0);
    Move(-1);
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[1], "This operation is not possible on footnotes/endnotes.");
    EXPECT_EQ(HistoryCount(doc), 0);
}

TEST_F(ParagraphsTest, ShapeSelectionRecordPutsTheSelectionBack)
{
    Build({u"a"});
    TList*& selected = doc->SelectionLists[slSelectedShapes];
    selected->Clear();
    selected->Add(intptr_t(7));
    TOperation* op = BeginOperation(doc, 35);
    RecordShapeSelection(*doc);
    selected->Clear();
    selected->Add(intptr_t(9));
    RecordShapeSelection(*doc);
    PopOperation(doc);
    EndOperation(doc, op);
    UndoStep(doc, true);
    ASSERT_EQ(selected->Count(), 1);
    EXPECT_EQ(selected->Int(0), 7);
    RedoStep(doc);
    EXPECT_EQ(selected->Int(0), 9);
}

TEST_F(ParagraphsTest, SplitAtLineEnds)
{
    TFixedAdvanceMeasurer font;
    SetLayoutMeasurer(&font);
    Build({u"aaaa bbbb cccc", u"x"});
    // The lines as laid out here, not as pages would lay them out.
    doc->SetFlag(dfNoPagination, true);
    ResetLines(*doc->Par(0), true, 6 * 120);
    ASSERT_EQ(LineCount(*doc->Par(0)), 3);
    const auto before = State();
    int32_t first = 0, last = 0;
    PerformOperation(doc, TOpSplitParagraphs{.First = first, .Last = last});
    // Smart cut and paste (on by default) drops the spaces at the seams.
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"aaaa", u"bbbb", u"cccc", u"x"}));
    ExpectOneStepRestoring(before, 0);
    ClearParagraphTextCache(*doc);
    SetLayoutMeasurer(nullptr);
}

} // namespace

namespace {

class MoveCopyTest : public ParagraphsTest {
protected:
    void SetUp() override
    {
        ParagraphsTest::SetUp();
        StartNativeFormats();
        RegisterRtfWriter();
    }
    void MoveOrCopy(int32_t sp, int32_t so, int32_t ep, int32_t eo, int32_t tp, int32_t to, uint32_t flags)
    {
        TDocPos a{}, b{}, t{};
        SetDocPos(sp, so, a);
        SetDocPos(ep, eo, b);
        SetDocPos(tp, to, t);
        PerformOperation(doc, TOpCopyRangeTo{.Start = a, .End = b, .Target = t, .Flags = flags});
    }
};

TEST_F(MoveCopyTest, MovingIntoItselfDoesNothing)
{
    Build({u"alpha beta gamma", u"second"});
    const auto before = State();
    MoveOrCopy(0, 6, 0, 11, 0, 8, mcMove);
    MoveOrCopy(0, 6, 0, 11, 0, 11, mcMove);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(HistoryCount(doc), 0);
}

TEST_F(MoveCopyTest, MoveDeletesTheSourceAndPastesWhereTheTargetWas)
{
    Build({u"alpha beta gamma", u"second"});
    MoveOrCopy(0, 6, 0, 11, 1, 3, mcMove);
    EXPECT_EQ(Text(0), u"alpha gamma");
    EXPECT_EQ(Text(1), u"sec beta ond") << "the target mark leaves no trace; whole words keep smart spacing";
    EXPECT_EQ(ProgramState().StateFlags & psWritingMovedFragment, 0);
    EXPECT_TRUE(doc->Modified) << "writing the fragment is no save";

    // A target in the same paragraph after the source moves with the deletion.
    MoveOrCopy(0, 0, 0, 2, 0, 8, mcMove); // "al" to inside "gamma"
    EXPECT_EQ(Text(0), u"pha gaalmma");
}

TEST_F(MoveCopyTest, CopyKeepsTheSource)
{
    Build({u"alpha beta", u"second"});
    MoveOrCopy(0, 0, 0, 5, 1, 0, 0);
    EXPECT_EQ(Text(0), u"alpha beta");
    EXPECT_EQ(Text(1), u"alpha second");
}

} // namespace
