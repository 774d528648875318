/*
 * Tests that create tables, convert text to tables and back, split a table and align one with the
 * table above. Each test builds a small document, places the caret or selection, runs an operation
 * through PerformOperation, RunOperation or the helpers below, then reads back texts, grids, rows
 * and cell edges. Paragraph indices carry much of the meaning: each cell here holds one paragraph
 * and each row adds one for its row end, so a row of two cells takes three. The case loops call
 * Fresh so that no case sees the document of the one before.
 */
#include "tests/editing/RtfOpsFixture.h"
#include "tests/editing/TableFixture.h"

namespace {

// Thin wrappers over the table operations, so that a test states only sizes and separators. The
// argument order differs between them: Insert takes rows first, TextToTable takes columns first.
class TableCreateTest : public TableFixture {
protected:
    // By default this dispatches TOpInsertTable as the command does. With allowAfterTable it calls
    // InsertTable directly with true as the fourth argument, which lets the new table touch the
    // one before it; that call has to sit between BeginOperation and EndOperation.
    void Insert(int32_t rows, int32_t cols, bool allowAfterTable = false)
    {
        if (!allowAfterTable) {
            PerformOperation(doc, TOpInsertTable{rows, cols, nullptr});
            return;
        }
        // The AutoCorrect engine's call, inside its own step.
        TOperation* op = BeginOperation(doc, 61);
        InsertTable(*doc, rows, cols, true, nullptr);
        PopOperation(doc);
        EndOperation(doc, op);
    }
    void TextToTable(int32_t cols, int32_t rows, int32_t sep)
    {
        PerformOperation(doc, TOpConvertTextToTable{cols, rows, sep});
    }
    void TableToText(int32_t sep)
    {
        PerformOperation(doc, TOpConvertTableToText{sep});
    }
};

TEST_F(TableCreateTest, InsertTableSplitsTheParagraphAtTheCaret)
{
    Build({u"left right"});
    SetCaret(0, 5);
    // The state has to be captured before the insert, because ExpectOneUndoStep compares against
    // it. The checks that follow still read the new table, so the operation's result is in place
    // again when that call returns.
    const std::string before = Model();
    Insert(2, 3);
    ExpectOneUndoStep(before, 0);
    // "left " | table of 2 rows (3 cells + row end each) | "right".
    ASSERT_EQ(doc->ParCount(), 1 + 8 + 1);
    EXPECT_EQ(Text(0), u"left ");
    EXPECT_EQ(Grid(1), (TGrid{{u"", u"", u""}, {u"", u"", u""}}));
    EXPECT_EQ(Text(9), u"right");
    EXPECT_EQ(doc->Rows->Count(), 2) << "the document holds the new rows";
    EXPECT_FALSE(ParInTable(*doc, 0));
    EXPECT_FALSE(ParInTable(*doc, 9));
    // Fresh rows: edges left to layout, the default look.
    const TTableRow* row = RowAt(1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->CellCount, 3);
    EXPECT_EQ(row->PreferredWidth, 5000);
    EXPECT_EQ(row->PaddingLeft, 108);
    EXPECT_EQ(row->Cells[2].RightEdge, EdgeUnset);
    EXPECT_EQ(row->Cells[0].Borders[cbTop].Width, 10);
    // The caret ends in the first new cell, paragraph 1, since "left " keeps paragraph 0.
    EXPECT_EQ(CaretOf(*doc).Par, 1);
}

TEST_F(TableCreateTest, InsertTableKeepsAParagraphBetweenTablesUnlessAutoCorrectAsks)
{
    struct TCase {
        const char* Name;
        bool AllowAfterTable;
        int32_t ExpectedPars; // table 1 (3) + gap? + table 2 (2) + "after"
    };
    const TCase cases[] = {{"command", false, 3 + 1 + 2 + 1}, {"AutoCorrect", true, 3 + 2 + 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        Table({{u"a", u"b"}});
        Build({u"after"});
        // Paragraph 3 is "after": the one-row table takes 0 to 2 (two cells and the row end), so
        // the caret sits directly behind it.
        SetCaret(3, 0);
        Insert(1, 1, c.AllowAfterTable);
        EXPECT_EQ(doc->ParCount(), c.ExpectedPars);
        EXPECT_EQ(Text(doc->ParCount() - 1), u"after");
    }
}

TEST_F(TableCreateTest, InsertTableAtTheStoryEndKeepsAParagraphAfterIt)
{
    Build({u"only"});
    SetCaret(0, 4);
    Insert(1, 2);
    ASSERT_EQ(doc->ParCount(), 1 + 3 + 1);
    EXPECT_FALSE(ParInTable(*doc, 4));
    EXPECT_EQ(Text(4), u"");
}

TEST_F(TableCreateTest, TemplateRowsAreChosenByPosition)
{
    // A template document whose first table has t rows with distinct heights.
    struct TCase {
        int TemplateRows;
        std::vector<int32_t> Heights;
    };
    // The first new row copies the first template row, the last copies the last, and those between
    // copy the second-to-last. With three template rows that gives 100, 101, 101, 101, 102; with
    // two, the second-to-last is also the first, hence four times 100 and then 101.
    const TCase cases[] = {{3, {100, 101, 101, 101, 102}}, {2, {100, 100, 100, 100, 101}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.TemplateRows);
        // Static so that the lambda below can use it without a capture. It is set anew for each
        // case and deleted at the end of the pass.
        static TDoc* templ = nullptr;
        templ = NewDocWithoutForm();
        {
            // Table builds into the fixture's doc, so doc and firstUsed point at the template for
            // this block only. Both must be put back before Fresh and Build set up the document
            // under test.
            TDoc* saved = doc;
            const bool used = firstUsed;
            doc = templ;
            firstUsed = false;
            TGrid grid(size_t(c.TemplateRows), std::vector<std::u16string>{u"t", u"u"});
            const auto rows = Table(grid);
            for (int i = 0; i < c.TemplateRows; ++i)
                rows[size_t(i)]->Height = 100 + i;
            // Cell 1 is the last of two template cells but the middle one of three new cells, so
            // finding its shading in cell 2 shows that the last cell is matched as last, not by
            // index.
            rows[0]->Cells[1].Shading = 0x00FF00;
            doc = saved;
            firstUsed = used;
        }
        const auto savedServices = DocServices;
        // The stub ignores the requested name and returns the template for any lookup. The saved
        // services go back right after the insert, before templ is deleted.
        DocServices.FindOpenDocument = [](const std::u16string&) { return templ; };
        Fresh();
        Build({u""});
        // The caret is in an empty paragraph, so the table starts at paragraph 0 with nothing left
        // in front of it.
        SetCaret(0, 0);
        Insert(5, 3);
        DocServices = savedServices;
        std::vector<int32_t> heights;
        TList rows;
        TDocRange range;
        GetTableRows(*doc, 0, rows, range);
        for (int i = 0; i < rows.Count(); ++i)
            heights.push_back(rows.Obj<TTableRow>(i)->Height);
        EXPECT_EQ(heights, c.Heights);
        // The last new cell takes the template's last cell; edges stay for layout.
        EXPECT_EQ(rows.Obj<TTableRow>(0)->Cells[2].Shading, 0x00FF00);
        EXPECT_EQ(rows.Obj<TTableRow>(0)->Cells[0].Shading, ColorAuto);
        EXPECT_EQ(rows.Obj<TTableRow>(0)->Cells[2].RightEdge, EdgeUnset);
        delete templ;
        templ = nullptr;
    }
}

TEST_F(TableCreateTest, TextToTableBySeparator)
{
    struct TCase {
        const char* Name;
        std::vector<std::u16string> Lines;
        int32_t Cols, Rows, Sep;
        TGrid Expected;
    };
    // Missing cells are filled with empty ones. In the tab case "a\tb\t\tc" has one tab too many
    // for three columns, so the last cell would be "\tc" and loses its leading tab. Separator 2
    // means paragraph marks: three paragraphs in two columns fill p, q and then r with an empty
    // cell. A hyphen also splits at the en dash.
    const TCase cases[] = {
        {"commas, a missing cell", {u"one,two"}, 3, 1, 44, {{u"one", u"two", u""}}},
        {"tabs, leading tabs of the last cell go", {u"a\tb\t\tc", u"d\te"}, 3, 2, 9, {{u"a", u"b", u"c"}, {u"d", u"e", u""}}},
        {"paragraphs", {u"p", u"q", u"r"}, 2, 2, 2, {{u"p", u"q"}, {u"r", u""}}},
        {"dashes of every kind", {u"x\u2013y-z"}, 3, 1, u'-', {{u"x", u"y", u"z"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        for (const auto& l : c.Lines)
            AddPar(l);
        Build({u"tail"});
        const int32_t lastLine = int32_t(c.Lines.size()) - 1;
        Select(0, 0, lastLine, doc->GetParLength(lastLine) - 1);
        const std::string before = Model();
        TextToTable(c.Cols, c.Rows, c.Sep);
        ExpectOneUndoStep(before, 0);
        EXPECT_EQ(Grid(0), c.Expected);
        EXPECT_EQ(Text(doc->ParCount() - 1), u"tail");
        EXPECT_FALSE(ParInTable(*doc, doc->ParCount() - 1));
    }
}

TEST_F(TableCreateTest, TextToTableNextToATableCopiesItsRows)
{
    Table({{u"a", u"b"}}, 1500, 100);
    Build({u"c,d", u"e,f,g", u"end"});
    // The existing row takes paragraphs 0 to 2, so the selection covers "c,d" and "e,f,g" and
    // leaves "end" out. The new rows join that row's table, which is why Grid(0) shows three rows.
    Select(3, 0, 4, 5);
    TextToTable(3, 2, 44);
    const auto edges = Edges(0);
    ASSERT_EQ(edges.size(), 3u);
    // Three cells spread over the two-cell row's width.
    EXPECT_EQ(edges[1], (std::vector<int32_t>{100, 1100, 2100, 3100}));
    EXPECT_EQ(Grid(0), (TGrid{{u"a", u"b"}, {u"c", u"d", u""}, {u"e", u"f", u"g"}}));
}

TEST_F(TableCreateTest, TableToTextBySeparator)
{
    struct TCase {
        const char* Name;
        int32_t Sep;
        std::vector<std::u16string> Expected;
    };
    // With paragraph marks each cell becomes a paragraph of its own; with the other separators
    // each row becomes one paragraph.
    const TCase cases[] = {
        {"tabs", 9, {u"a\tb", u"c\td", u"end"}},
        {"paragraph marks", 2, {u"a", u"b", u"c", u"d", u"end"}},
        {"another character", u';', {u"a;b", u"c;d", u"end"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        Table({{u"a", u"b"}, {u"c", u"d"}});
        Build({u"end"});
        SetCaret(0, 0);
        const std::string before = Model();
        TableToText(c.Sep);
        ExpectOneUndoStep(before, 0);
        EXPECT_EQ(Texts(), c.Expected);
        for (int32_t p = 0; p < doc->ParCount(); ++p)
            EXPECT_FALSE(ParInTable(*doc, p)) << p;
        if (c.Sep == 9) {
            // Tab stops at the former cell edges.
            const int32_t tabs = GetParAttr(doc->Par(0)->Format, ppTabs);
            ASSERT_GT(tabs, 0);
            const TTabTable* t = TabManager().Table(tabs);
            ASSERT_EQ(t->Count(), 2);
            EXPECT_EQ(TabPosition(t->Stop(0)), 1000);
            EXPECT_EQ(TabPosition(t->Stop(1)), 2000);
        }
    }
}

TEST_F(TableCreateTest, SplitTableRepairsContinuationCells)
{
    auto rows = Table({{u"a", u"b"}, {u"", u"c"}, {u"d", u"e"}});
    // A vertical merge: the start cell carries both flags, while the continuation in row 1 carries
    // only Merged.
    rows[0]->Cells[0].MergeStart = rows[0]->Cells[0].Merged = 1;
    rows[0]->Cells[0].Shading = 0x123456;
    rows[1]->Cells[0].Merged = 1;
    // Row 0 takes paragraphs 0 to 2, so 3 is the first cell of row 1. After the split that index
    // is the gap paragraph, which holds the caret, and the lower table begins at 4.
    SetCaret(3, 0); // in the continuation cell of row 1
    const std::string before = Model();
    RunOperation(doc, opSplitTable);
    ExpectOneUndoStep(before, 0);
    // Row 0 | gap | rows 1-2.
    EXPECT_EQ(Grid(0), (TGrid{{u"a", u"b"}}));
    EXPECT_FALSE(ParInTable(*doc, 3));
    EXPECT_EQ(Grid(4), (TGrid{{u"", u"c"}, {u"d", u"e"}}));
    const TTableRow* lower = RowAt(4);
    EXPECT_EQ(lower->Cells[0].Shading, 0x123456) << "looks like the merged cell above";
    EXPECT_EQ(lower->Cells[0].Merged && !lower->Cells[0].MergeStart, false) << "no longer a continuation";
    EXPECT_EQ(CaretOf(*doc).Par, 3);
}

TEST_F(TableCreateTest, AlignWithPrevious)
{
    struct TCase {
        const char* Name;
        std::vector<std::u16string> Lower; // cells of the two lower rows
        int32_t LowerWidth;
        bool SecondRowDiffers;
        std::vector<int32_t> Expected; // edges of the first lower row after
    };
    // The upper row has edges 0, 1000, 2000; the lower rows start at 50. Three cells of 650 make
    // 1950, close enough to 2000, so each becomes 666.67 wide and the edges, counted back from
    // 2000, round to 1333 and 667. Three cells of 600 make 1800; being off by 200, exactly a tenth
    // of 2000, is already too much.
    const TCase cases[] = {
        {"same count: edges taken", {u"x", u"y"}, 900, false, {0, 1000, 2000}},
        {"other count, width within 10 %: scaled from the right", {u"x", u"y", u"z"}, 650, false,
         {0, 667, 1333, 2000}},
        {"other count, width off by 10 %: left alone", {u"x", u"y", u"z"}, 600, false, {50, 650, 1250, 1850}},
        {"lower rows differ among themselves: left alone", {u"x", u"y"}, 900, true, {50, 950, 1850}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        Table({{u"a", u"b"}});
        auto lower = Table({c.Lower, c.Lower}, c.LowerWidth, 50);
        if (c.SecondRowDiffers)
            lower[1]->Cells[0].RightEdge += 100;
        Build({u"end"});
        // Paragraph 3 is the first cell of the lower rows. They follow the upper row without a
        // gap, so Edges(0) lists them together and index 1 is the first lower row.
        PerformOperation(doc, TOpAlignTableWithAbove{3});
        EXPECT_EQ(Edges(0)[1], c.Expected);
    }
}

// Text across a section break becomes a table of one look: the section after
// the break takes the settings of the section the break ends.
class TextToTableSectionsTest : public RtfOpsFixture {
protected:
    // This fixture derives from RtfOpsFixture and not TableFixture, so it registers the table
    // operations itself.
    void SetUp() override
    {
        RtfOpsFixture::SetUp();
        RegisterTableOperations();
    }
};

TEST_F(TextToTableSectionsTest, TheSectionAfterABreakTakesTheSettingsBeforeIt)
{
    Open("{\\rtf1\\ansi\\sectd\\sbkpage\\cols2\\pard One,1\\sect"
         "\\sectd\\sbknone\\cols3\\pard Two,2\\sect\\sectd\\pard Three\\par}");
    UpdateSectionRanges(*doc);
    ASSERT_EQ(doc->Sections->Count(), 3);
    ASSERT_EQ(doc->Sections.At(1)->Format.ColumnCount, 3);
    ASSERT_EQ(doc->Sections.At(2)->Format.ColumnCount, 1);
    // Only "One,1" is selected. The break that ends it counts as inside the converted text, so the
    // second section drops from 3 columns to 2, while the third, behind a break outside the
    // selection, keeps 1.
    SelectionRanges(*doc).SetSingleRange(0, 0, 0, 5);
    SetDocPos(0, 5, CaretOf(*doc));
    const std::string before = Model();
    PerformOperation(doc, TOpConvertTextToTable{2, 1, 44});
    ExpectOneStepRestoring(before, 0);
    UpdateSectionRanges(*doc);
    ASSERT_EQ(doc->Sections->Count(), 3);
    EXPECT_EQ(doc->Sections.At(0)->Format.ColumnCount, 2);
    EXPECT_EQ(doc->Sections.At(1)->Format.ColumnCount, 2) << "the break inside the table changes nothing";
    EXPECT_EQ(doc->Sections.At(1)->Format.BreakKind, doc->Sections.At(0)->Format.BreakKind);
    EXPECT_EQ(doc->Sections.At(2)->Format.ColumnCount, 1) << "a break outside the text stays as it was";
}

} // namespace
