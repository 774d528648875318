/*
 * Runs text edits as undo records and checks that undoing and redoing them brings the document
 * back exactly. The fixture builds paragraphs from marked text, wraps a single record in a step,
 * and compares the streams taken before and after it. Tests of single records go through that
 * path; tests of dispatch instead register small routines and start them by operation code, then
 * look at the history, the step names and the document flags. The operation registry and the
 * service tables are shared beyond one test, so what a test puts there has to be taken out again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/Undo.h"
#include "document/UndoText.h"
#include "foundation/Lists.h"
#include "tests/support/DocFixture.h"

namespace {

using zrv::test::TBytes;

// UndoServices is emptied before the base fixture sets up and put back after the base fixture has
// torn down, so the document lives its whole life with the services this class left it. Build
// fills the document, Step, Delete and Insert change it through one record, and CheckRoundTrips
// moves over that step.
class UndoTextTest : public zrv::test::UndoDocFixture {
protected:
    void SetUp() override
    {
        savedUndo = UndoServices;
        UndoServices = {};
        UndoDocFixture::SetUp();
    }
    void TearDown() override
    {
        UndoDocFixture::TearDown();
        UndoServices = savedUndo;
    }

    // Paragraph texts; "*" switches bold on, "_" off.
    void Build(std::initializer_list<std::u16string_view> pars)
    {
        // The document already owns paragraph 0, so the first text goes into it and leaves
        // StorySize alone; later texts get new paragraphs, which must be both added and counted.
        // Nothing here clears paragraph 0, so call this once per fresh document.
        bool first = true;
        for (std::u16string_view t : pars) {
            TPar* p = first ? doc->Par(0) : NewParagraph(doc);
            p->Format = DefaultParFormat;
            zrv::test::AppendMarkedText(*p, t);
            p->AppendCode(icSpecial, scParMark);
            p->Normalize();
            if (!first) {
                doc->Paragraphs->Add(p);
                ++doc->StorySize[stMain];
            }
            first = false;
        }
    }

    // With the end mark.
    std::u16string Text(int32_t par) { return zrv::test::ParText(*doc->Par(par), true); }

    // One step holding one record.
    template <class R>
    R* Step(R* record)
    {
        // The record has to be executed between opening and closing the step to land in it.
        // Callers go on reading the returned record, such as its End or Swaps, while the step is
        // in the history.
        TOperation* op = BeginOperation(doc, 15);
        ExecuteRecord(doc, record);
        PopOperation(doc);
        EndOperation(doc, op);
        return record;
    }
    TInsDelOperation* Delete(int32_t p, int32_t s, int32_t q, int32_t e)
    {
        auto* r = new TInsDelOperation(doc);
        // State 1 makes the record a deletion. The end position is exclusive: offsets 4 to 8 of
        // "one bold two" take out "bold" and nothing more.
        r->State = 1;
        SetDocPos(p, s, r->Start);
        SetDocPos(q, e, r->End);
        return Step(r);
    }
    TInsDelOperation* Insert(int32_t p, int32_t s, const TMemory& content)
    {
        auto* r = new TInsDelOperation(doc);
        // State 0 makes it an insertion. Just the start is given; End is filled in when the record
        // runs, and a test below reads it.
        r->State = 0;
        SetDocPos(p, s, r->Start);
        r->Content.SetData(content.Data(), content.Length());
        return Step(r);
    }
    // Undo and redo several times; every state must come back byte for byte.
    void CheckRoundTrips(const std::vector<TBytes>& before, const std::vector<TBytes>& after)
    {
        // Expects the step to be done on entry and leaves it done again, so a caller that wants
        // the original state needs one more undo. A failing ASSERT here returns from this helper,
        // not from the test that called it.
        for (int i = 0; i < 3; ++i) {
            UndoStep(doc, true);
            ASSERT_EQ(Streams(), before) << "undo " << i;
            RedoStep(doc);
            ASSERT_EQ(Streams(), after) << "redo " << i;
        }
    }

    TUndoServices savedUndo;
};

TEST_F(UndoTextTest, DeleteWithinAndAcrossParagraphsRoundTrips)
{
    // Offsets count characters without the "*" and "_" switches, so the first paragraph is "one
    // bold two": 12 characters, with the end mark at offset 12.
    Build({u"one *bold_ two", u"second", u"*third_ line"});
    // (start paragraph, offset, end paragraph, offset, text of paragraph 0 afterwards)
    struct Case {
        int32_t p, s, q, e;
        std::u16string text0;
        int32_t pars;
    } cases[] = {
        {0, 4, 0, 8, u"one  two\x02", 3},      // the bold word
        {0, 0, 0, 6, u"ld two\x02", 3},        // from offset 0 into the bold run
        {0, 6, 2, 3, u"one bord line\x02", 1}, // across paragraphs
        {0, 12, 1, 0, u"one bold twosecond\x02", 2}, // the mark: the paragraphs join
    };
    // The cases share one document. Deleting from 0:6 to 2:3 keeps "one bo" and "rd line", which
    // meet in a single paragraph.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.s));
        const auto before = Streams();
        Delete(c.p, c.s, c.q, c.e);
        EXPECT_EQ(Text(0), c.text0);
        EXPECT_EQ(doc->ParCount(), c.pars);
        const auto after = Streams();
        CheckRoundTrips(before, after);
        // The round trips end with the deletion redone. The next case starts from the original
        // text, hence this extra undo and an ASSERT rather than an EXPECT.
        UndoStep(doc, true);
        ASSERT_EQ(Streams(), before);
    }
}

TEST_F(UndoTextTest, AcrossDeleteTakesTheLastFormatAndUndoRestoresTheFirst)
{
    Build({u"first", u"middle", u"last"});
    SetParAttr(doc->Par(0)->Format, ppAlign, paCenter);
    SetParAttr(doc->Par(2)->Format, ppAlign, paRight);
    // Keeps "fi" of the first paragraph and "st" of the last. The surviving end mark is that of
    // the last paragraph, and its right alignment comes with it.
    Delete(0, 2, 2, 2);
    ASSERT_EQ(doc->ParCount(), 1);
    EXPECT_EQ(Text(0), u"fist\x02");
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppAlign), paRight);
    UndoStep(doc, true);
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppAlign), paCenter);
    EXPECT_EQ(GetParAttr(doc->Par(2)->Format, ppAlign), paRight);
}

TEST_F(UndoTextTest, InsertingContentWithParagraphsRoundTrips)
{
    Build({u"head tail", u"next"});
    // The content reads A, mark, separator, format block, B, mark, separator, C. Its two
    // separators split the target paragraph into three, so two paragraphs become four.
    TMemory content;
    content.AddWideText(u"A");
    AppendFormatCode(content, icSpecial, scParMark);
    content.AddWord(ParSeparatorChar);
    TParFormat centred = DefaultParFormat;
    SetParAttr(centred, ppAlign, paCenter);
    // A format block follows the separator of the paragraph it describes: this one centres the
    // paragraph that ends with "A", not the "B" after it.
    content.AddWord(ParFormatBlockChar);
    content.AddData(&centred, sizeof centred);
    content.AddWideText(u"B");
    AppendFormatCode(content, icSpecial, scParMark);
    content.AddWord(ParSeparatorChar);
    content.AddWideText(u"C");
    const auto before = Streams();
    TInsDelOperation* r = Insert(0, 5, content);
    ASSERT_EQ(doc->ParCount(), 4);
    EXPECT_EQ(Text(0), u"head A\x02");
    EXPECT_EQ(Text(1), u"B\x02");
    EXPECT_EQ(Text(2), u"Ctail\x02");
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppAlign), paCenter);
    // The end is where the inserted content stops: two separators further down from paragraph 0,
    // and one character in, just behind "C".
    EXPECT_EQ(r->End.Par, 2);
    EXPECT_EQ(r->End.Offset, 1);
    CheckRoundTrips(before, Streams());
}

TEST_F(UndoTextTest, DeletingToTheStoryEndRemovesWholeParagraphs)
{
    Build({u"keep", u"gone", u"also gone"});
    const auto before = Streams();
    // With paragraphs 0 to 2, position 3:0 lies one past the last paragraph and stands for the end
    // of the story. No text is left to join, so "keep" stays as it was.
    Delete(1, 0, 3, 0);
    ASSERT_EQ(doc->ParCount(), 1);
    EXPECT_EQ(Text(0), u"keep\x02");
    CheckRoundTrips(before, Streams());
}

TEST_F(UndoTextTest, BookmarkAtTheInsertionPointStaysBeforeTheText)
{
    Build({u"ab"});
    TField* bm = NewBookmarkField(u"here");
    doc->Markers->Add(bm);
    TPar* p = doc->Par(0);
    // Marker codes take up no offset: after the start code goes in at 1, offset 2 is still the
    // place behind "b". The bookmark therefore covers "b" alone.
    InsertMarkerCode(*doc, 0, 1, 0, icMarkStart, bm->Handle);
    InsertMarkerCode(*doc, 0, 2, 0, icMarkEnd, bm->Handle);
    // The codes were put in directly, so the index is marked stale by hand before its ranges are
    // read.
    doc->SetFlag(dfFieldIndexStale, true);
    TMemory content;
    content.AddWideText(u"XY");
    Insert(0, 1, content);
    ASSERT_EQ(Text(0), u"aXYb\x02");
    for (int i = 0; i < 2; ++i) {
        RebuildFieldIndex(*doc);
        // "XY" goes in at offset 1, where the bookmark starts. The start stays at 1 and the end
        // moves from 2 to 4, so the new text falls inside the bookmark; undo brings the end back
        // to 2.
        EXPECT_EQ(bm->Range.Start.Offset, 1);
        EXPECT_EQ(bm->Range.End.Offset, 4);
        UndoStep(doc, true);
        RebuildFieldIndex(*doc);
        EXPECT_EQ(bm->Range.Start.Offset, 1);
        EXPECT_EQ(bm->Range.End.Offset, 2);
        RedoStep(doc);
    }
    (void)p;
}

TEST_F(UndoTextTest, DeletedFieldLeavesTheFieldListAndComesBack)
{
    Build({u"a field here"});
    TField* f = NewFieldOfType(ftPage);
    doc->Markers->Add(f);
    InsertMarkerCode(*doc, 0, 2, 0, icMarkStart, f->Handle);
    InsertMarkerCode(*doc, 0, 7, 0, icMarkEnd, f->Handle);
    const auto before = Streams();
    // The field's codes stand at 2 and 7, around "field". The range 1 to 8 encloses both, so the
    // field goes as a whole.
    Delete(0, 1, 0, 8);
    EXPECT_FALSE(doc->Markers->Contains(f));
    CheckRoundTrips(before, Streams());
    UndoStep(doc, true);
    EXPECT_TRUE(doc->Markers->Contains(f));
    // Redone so that the field is out of Markers and held by the record when the history is
    // dropped.
    RedoStep(doc);
    // Dropping the history frees the field the record holds (no leak report).
    ClearUndoPart(doc);
}

// A field's code is found in the deleted text wherever it stands: near
// either end, after long text, after format codes (whose nine bytes leave
// the text at odd byte offsets).
TEST_F(UndoTextTest, FieldCodesAnywhereInDeletedTextLeaveAndComeBack)
{
    const struct {
        std::u16string_view text;
        int32_t at;
    } cases[] = {
        {u"abcdefghijklmnopqrstuvwxyz", 23}, {u"abcdefghijklmnopqrstuvwxyz", 1},
        {u"abcdefghijklmnopqrstuvwxyz", 3},  {u"abcdefghijklmnopqrstuvwxyz", 4},
        {u"abcdefghijklmnopqrstuvwxyz", 21}, {u"ab*cdefghijklmnopqrstuvwxyz", 12},
        {u"*a_bcdefghijklmnopq*rstuvwxyz", 18}, {u"abc*defghij", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at << " in " << std::string(c.text.begin(), c.text.end()));
        Build({c.text});
        TField* f = NewFieldOfType(ftPage);
        doc->Markers->Add(f);
        InsertMarkerCode(*doc, 0, c.at, 0, icMarkStart, f->Handle);
        InsertMarkerCode(*doc, 0, c.at + 2, 0, icMarkEnd, f->Handle);
        // The length counts the end mark, so the range stops right before it. In the last case,
        // ten letters with the field from 8 to 10, the closing code stands exactly at the end of
        // the range.
        Delete(0, 0, 0, doc->GetParLength(0) - 1);
        EXPECT_FALSE(doc->Markers->Contains(f));
        UndoStep(doc, true);
        EXPECT_TRUE(doc->Markers->Contains(f));
        // Build appends to paragraph 0, so each case needs a new document. Ending the pass with
        // SetUp also leaves a live fixture for the TearDown that gtest runs after the test.
        TearDown();
        SetUp();
    }
}

TEST_F(UndoTextTest, InsDelFieldRecordKeepsTheOrderAmongNeighbours)
{
    Build({u"text"});
    TField* a = NewBookmarkField(u"a");
    TField* b = NewBookmarkField(u"b");
    doc->Markers->Add(a);
    doc->Markers->Add(b);
    // Both bookmarks start at 2 and end at 3, with the codes of a ahead of those of b at either
    // place. Text offsets can't tell the two apart, so undo must restore the order among codes at
    // one offset; comparing the streams shows whether it did.
    InsertMarkerCode(*doc, 0, 2, 0, icMarkStart, a->Handle);
    InsertMarkerCode(*doc, 0, 2, AfterAllMarkers, icMarkStart, b->Handle);
    InsertMarkerCode(*doc, 0, 3, 0, icMarkEnd, a->Handle);
    InsertMarkerCode(*doc, 0, 3, AfterAllMarkers, icMarkEnd, b->Handle);
    const auto before = Streams();
    auto* r = new TInsDelFieldOperation(doc, a, 3, 1);
    SetDocPos(0, 2, r->StartPos);
    SetDocPos(0, 3, r->EndPos);
    Step(r);
    EXPECT_FALSE(doc->Markers->Contains(a));
    CheckRoundTrips(before, Streams());
}

TEST_F(UndoTextTest, SortIsATotalOrderAndUndoRestoresTheOrder)
{
    Build({u"pear", u"apple", u"Apple", u"apple", u"fig", u"apples", u"banana"});
    const auto before = Streams();
    // The bounds are inclusive: 0 to 6 covers the seven paragraphs.
    auto* r = Step(new TSortParsOperation(doc, 0, 6, false));
    std::vector<std::u16string> sorted;
    for (int i = 0; i < 7; ++i)
        sorted.push_back(Text(i));
    // Checks neighbours with the comparison function instead of a fixed list, because the order of
    // "apple" and "Apple" depends on the locale. The two equal "apple" texts may compare as 0.
    for (int i = 1; i < 7; ++i)
        EXPECT_LE(CompareParagraphTexts(sorted[size_t(i - 1)], sorted[size_t(i)]), 0);
    EXPECT_EQ(sorted.back(), u"pear\x02");
    EXPECT_FALSE(r->Swaps.empty());
    CheckRoundTrips(before, Streams());
    // Equal under the locale but longer sorts after; equal texts compare 0.
    EXPECT_LT(CompareParagraphTexts(u"a", u"a\u200b"), 0);
    EXPECT_EQ(CompareParagraphTexts(u"same", u"same"), 0);
    // Demands opposite results of the same size, not just opposite signs.
    EXPECT_EQ(CompareParagraphTexts(u"x", u"y"), -CompareParagraphTexts(u"y", u"x"));
}

TEST_F(UndoTextTest, MoveParagraphsBothWays)
{
    Build({u"a", u"b", u"c", u"d", u"e"});
    const auto before = Streams();
    // The arguments are first paragraph, count and target. Two paragraphs from index 3 go before
    // index 1, which turns a b c d e into a d e b c.
    Step(new TMoveParsOperation(doc, 3, 2, 1));
    EXPECT_EQ(Text(1), u"d\x02");
    EXPECT_EQ(Text(2), u"e\x02");
    EXPECT_EQ(Text(3), u"b\x02");
    CheckRoundTrips(before, Streams());
    UndoStep(doc, true);
    // The target counts in the order before the move: 4 means before "e". Once "a" has left the
    // front, it ends up at index 3, giving b c d a e.
    Step(new TMoveParsOperation(doc, 0, 1, 4));
    EXPECT_EQ(Text(3), u"a\x02");
    CheckRoundTrips(before, Streams());
}

TEST_F(UndoTextTest, FastReplaceSwapsInPlace)
{
    Build({u"a\tbc"});
    const auto before = Streams();
    // Two characters replace two at offset 2, so the paragraph keeps its length and no offset
    // behind them shifts.
    Step(new TFastReplaceTextOperation(doc, 0, 2, u"XY"));
    EXPECT_EQ(Text(0), u"a\tXY\x02");
    CheckRoundTrips(before, Streams());
    UndoStep(doc, true);
    // Offset 4 is the end mark, behind a, tab, b and c; the record puts another special code in
    // its place.
    Step(new TFastReplaceTextOperation2(doc, 0, 4, scLineBreak));
    EXPECT_EQ(Text(0)[4], char16_t(scLineBreak));
    UndoStep(doc, true);
    EXPECT_EQ(Streams(), before);
}

// The routine reads the struct the caller gave; a call without one reads its defaults.
TEST_F(UndoTextTest, TypedArgumentsReachTheRoutine)
{
    Build({u"abc"});
    // Static, so the lambda can write to it without a capture.
    static TOpSortParagraphs seen;
    RegisterOperation(opSortParagraphs, {[](TDoc*, TOperationCall& call) { seen = call.Args<TOpSortParagraphs>(); },
                                         nullptr, nullptr});
    PerformOperation(doc, TOpSortParagraphs{2, 5, 1});
    EXPECT_EQ(seen.First, 2);
    EXPECT_EQ(seen.Last, 5);
    EXPECT_EQ(seen.Options, 1);
    // This call passes no struct, so the zeros below come from the defaults and replace the 2, 5
    // and 1 left by the call before.
    RunOperation(doc, opSortParagraphs);
    EXPECT_EQ(seen.First, 0);
    EXPECT_EQ(seen.Last, 0);
    EXPECT_EQ(seen.Options, 0);
    // An empty entry takes the routine out, so it does not stay registered after this test.
    RegisterOperation(opSortParagraphs, {});
    // Defaults are not zero throughout, so a missing struct can't be treated as zeroed memory.
    EXPECT_EQ(TOpUpdateStyleFromFormat{}.Style, -1);

    // A missing struct names the step as its defaults do.
    TOperationCall call;
    call.Code = opStepParagraphFormat;
    EXPECT_EQ(OperationNameIndex(call), 5);
    TOpStepParagraphFormat step;
    step.Mode = 6;
    call.Params = &step;
    EXPECT_EQ(OperationNameIndex(call), 57);
}

TEST_F(UndoTextTest, DispatchNamesAndRecordsSteps)
{
    TOperationCall call;
    call.Code = opResetToStyleFormat;
    TOpResetToStyleFormat reset;
    call.Params = &reset;
    EXPECT_EQ(OperationNameIndex(call), 5);
    // The call holds a pointer to the struct, so a field changed here shows in the next lookup
    // without setting Params again.
    reset.Characters = 1;
    EXPECT_EQ(OperationNameIndex(call), 9);
    call.Code = opChangeCase;
    TOpChangeCase change;
    call.Params = &change;
    EXPECT_EQ(OperationNameIndex(call), 28);
    change.Mode = 5;
    // The mode shifts the name: 28 with the default mode, 33 with mode 5.
    EXPECT_EQ(OperationNameIndex(call), 33);
    call.Code = opTypeText;
    call.Params = nullptr;
    EXPECT_EQ(OperationNameIndex(call), 15);

    Build({u"abc"});
    // A code without a routine records nothing.
    RunOperation(doc, opSetDropCap);
    EXPECT_EQ(HistoryCount(doc), 0);
    EXPECT_FALSE(doc->Flag(dfRecorded));
    EXPECT_FALSE(doc->Modified);
    // A routine that records one change makes one named step; the override renames it.
    RegisterOperation(opSetFastNavigationMark, {[](TDoc* d, TOperationCall&) {
                               auto* r = new TInsDelOperation(d);
                               r->State = 1;
                               SetDocPos(0, 0, r->Start);
                               SetDocPos(0, 1, r->End);
                               ExecuteRecord(d, r);
                           },
                           nullptr, nullptr});
    // The override serves one step. It replaces the name the code would give and is back at
    // NoNameOverride once the operation has run.
    doc->NameOverride = 20;
    RunOperation(doc, opSetFastNavigationMark);
    RegisterOperation(opSetFastNavigationMark, {});
    EXPECT_TRUE(doc->Flag(dfRecorded));
    ASSERT_EQ(HistoryCount(doc), 1);
    EXPECT_EQ(UndoStepName(doc), u"delete text");
    EXPECT_EQ(doc->NameOverride, NoNameOverride);
    EXPECT_EQ(Text(0), u"bc\x02");
    // Without the undo flag the change stays and no step is kept.
    doc->RecordsUndo = 0;
    RegisterOperation(opSetFastNavigationMark, {[](TDoc* d, TOperationCall&) {
                               auto* r = new TInsDelOperation(d);
                               r->State = 1;
                               SetDocPos(0, 0, r->Start);
                               SetDocPos(0, 1, r->End);
                               ExecuteRecord(d, r);
                           },
                           nullptr, nullptr});
    RunOperation(doc, opSetFastNavigationMark);
    RegisterOperation(opSetFastNavigationMark, {});
    EXPECT_EQ(Text(0), u"c\x02");
    EXPECT_EQ(HistoryCount(doc), 1);
}

TEST_F(UndoTextTest, AShapeWhoseCodeLeavesTheTextIsRemovedUntilItComesBack)
{
    Build({u"ab"});
    auto* shape = new TShape(doc);
    doc->Shapes->Add(shape);
    TShapeProps floating;
    // Copies the current properties first, so that the wrap mode is the one setting that changes.
    floating.Assign(*shape->Props);
    floating.WrapMode = wmSquare;
    shape->SetProps(floating);
    TPar& p = *doc->Par(0);
    // Drops the text and end mark that Build wrote, then writes the paragraph again with the
    // object code between the letters. Unlike a marker code it takes up an offset: a is 0, the
    // object 1, b 2.
    p.Content.SetLength(0);
    p.AppendText(u"a");
    p.AppendCode(icObject, shape->Handle);
    p.AppendText(u"b");
    p.AppendCode(icSpecial, scParMark);
    p.Normalize();
    ASSERT_TRUE(HasAnchoredShapes(*doc));

    Delete(0, 1, 0, 2);
    // The shape object outlives its code; the flag is what takes it out of the anchored shapes and
    // what undo clears again.
    EXPECT_TRUE(shape->Flags & shRemoved);
    EXPECT_FALSE(HasAnchoredShapes(*doc)) << "the shape left with its code";
    UndoStep(doc, true);
    EXPECT_FALSE(shape->Flags & shRemoved);
    EXPECT_TRUE(HasAnchoredShapes(*doc));
    RedoStep(doc);
    EXPECT_TRUE(shape->Flags & shRemoved);
    EXPECT_FALSE(HasAnchoredShapes(*doc));
}

// Removes the first character as one record.
void DeleteFirstChar(TDoc* d, TOperationCall&)
{
    // Opens no step itself, unlike the fixture's Step: RunOperation does that around the routine.
    auto* r = new TInsDelOperation(d);
    r->State = 1;
    SetDocPos(0, 0, r->Start);
    SetDocPos(0, 1, r->End);
    ExecuteRecord(d, r);
}

int DispatchCalls[2]; // status cleared, jump-back forgotten

TEST_F(UndoTextTest, DispatchRunsItsOwnFollowUps)
{
    const TDispatchServices savedDispatch = DispatchServices;
    std::fill(std::begin(DispatchCalls), std::end(DispatchCalls), 0);
    DispatchServices.ClearStatusMessage = [](TDoc*) { ++DispatchCalls[0]; };
    DispatchServices.ForgetJumpBack = [](TDoc*) { ++DispatchCalls[1]; };
    uint16_t stateWord = 0;
    DispatchServices.ProgramStateWord = &stateWord;
    Build({u"abcdef"});

    // Splitting cells distributes the rows as a second step, chained and named "format table".
    RegisterOperation(opSplitCells, {DeleteFirstChar, nullptr, nullptr});
    RegisterOperation(opDistributeRows, {DeleteFirstChar, nullptr, nullptr});
    // Both routines remove the first character, so "abcdef" loses "a" to the split and "b" to the
    // distribution. The chained flag on the second step lets one undo bring back both.
    RunOperation(doc, opSplitCells);
    ASSERT_EQ(HistoryCount(doc), 2);
    EXPECT_TRUE(HistoryStep(doc, 1)->OpFlags & opChained);
    EXPECT_EQ(HistoryStep(doc, 1)->NameIndex, 61);
    EXPECT_EQ(Text(0), u"cdef\x02");
    UndoStep(doc, true);
    EXPECT_EQ(Text(0), u"abcdef\x02");
    // A follow-up that records nothing leaves no name behind for the next step.
    RegisterOperation(opDistributeRows, {});
    // The undone pair no longer counts: the history holds just the new step of the split.
    RunOperation(doc, opSplitCells);
    EXPECT_EQ(HistoryCount(doc), 1);
    EXPECT_EQ(doc->NameOverride, NoNameOverride);
    RegisterOperation(opSplitCells, {});

    // A move or a paste clears the status message, recorded or not, unless dfKeepStatusMessage keeps it.
    RunOperation(doc, opCopyRangeTo);
    RunOperation(doc, opPaste);
    EXPECT_EQ(DispatchCalls[0], 2);
    doc->SetFlag(dfKeepStatusMessage, true);
    RunOperation(doc, opCopyRangeTo);
    doc->SetFlag(dfKeepStatusMessage, false);
    EXPECT_EQ(DispatchCalls[0], 2);

    // Bit 0x2000 of the program-wide state word keeps the jump-back document.
    const int forgotten = DispatchCalls[1];
    stateWord = 0x2000;
    RunOperation(doc, opSetDropCap);
    EXPECT_EQ(DispatchCalls[1], forgotten);
    stateWord = 0;
    RunOperation(doc, opSetDropCap);
    EXPECT_EQ(DispatchCalls[1], forgotten + 1);

    // The states codes 14, 15 and 23 run their routines in.
    static bool seenFlag;
    // The flag can be seen only while the routine runs, so the routine copies it out; the check
    // after the call shows that it has been cleared again.
    RegisterOperation(opPaste, {[](TDoc* d, TOperationCall&) {
                               seenFlag = d->Flag(dfPasting);
                           },
                           nullptr, nullptr});
    RunOperation(doc, opPaste);
    EXPECT_TRUE(seenFlag);
    EXPECT_FALSE(doc->Flag(dfPasting));
    RegisterOperation(opPaste, {});
    RegisterOperation(opInsertClip, {[](TDoc* d, TOperationCall&) { seenFlag = d->Flag(dfInsertingSpecial); }, nullptr, nullptr});
    RunOperation(doc, opInsertClip);
    EXPECT_TRUE(seenFlag);
    EXPECT_FALSE(doc->Flag(dfInsertingSpecial));
    RegisterOperation(opInsertClip, {});
    // seenFlag is still true from the routine before, so finding it false shows both that this
    // routine ran and that painting was not locked. The move after it must turn it true again.
    RegisterOperation(opChangeCase, {[](TDoc* d, TOperationCall&) { seenFlag = d->Flag(dfPaintLocked); }, nullptr, nullptr});
    RunOperation(doc, opChangeCase);
    EXPECT_FALSE(seenFlag);
    RegisterOperation(opMoveParagraphs, {[](TDoc* d, TOperationCall&) { seenFlag = d->Flag(dfPaintLocked); }, nullptr, nullptr});
    RunOperation(doc, opMoveParagraphs);
    EXPECT_TRUE(seenFlag);
    RegisterOperation(opMoveParagraphs, {});
    RegisterOperation(opChangeCase, {});

    // Also drops the pointer to stateWord, a local that ends with this test.
    DispatchServices = savedDispatch;
}

} // namespace
