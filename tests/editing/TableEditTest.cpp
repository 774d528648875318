/*
 * Builds small tables from cell texts, runs an editing operation on them and compares the result:
 * cell texts, edges, merge flags, caret and history. Cells are addressed by paragraph number; a
 * row end takes a number too, so with two columns of single-paragraph cells row r starts at 3r.
 * Many tests take the model text first and hand it to ExpectOneUndoStep, which undoes and redoes
 * twice and leaves the changed document for the checks after it. Loops over cases call Fresh, so
 * that a case does not start from the table of the one before.
 */
#include "document/TableSelection.h"
#include "editing/Editing.h"
#include "foundation/Memory.h"
#include "tests/editing/TableFixture.h"

namespace {

using TGrid = std::vector<std::vector<std::u16string>>;

class TableEditTest : public TableFixture {
protected:
    // Selects cells: from the start of the cell at par a to the end of the cell at par b.
    void SelectCells(int32_t a, int32_t b)
    {
        // Both cells are looked up as ranges because a cell may hold several paragraphs; a and b
        // may name any paragraph of theirs.
        TDocRange ca, cb;
        GetCellRange(*doc, a, ca);
        GetCellRange(*doc, b, cb);
        // The end offset is the full paragraph length, which counts the cell mark: a cell "1" has
        // length 2. The cells are thus selected as wholes and not just their text.
        Select(ca.Start.Par, 0, cb.End.Par, doc->GetParLength(cb.End.Par));
    }
    std::vector<int32_t> Widths(int32_t par)
    {
        const TTableRow* r = RowAt(par);
        std::vector<int32_t> w;
        // Right edges are absolute positions, so a width is the distance to the edge before, and
        // for the first cell the distance to the row's Left. Edges 334, 667, 1000 from Left 0 give
        // 334, 333, 333.
        for (int c = 0; c < r->CellCount; ++c)
            w.push_back(r->Cells[c].RightEdge - (c ? r->Cells[c - 1].RightEdge : r->Left));
        return w;
    }
    // Writes a letter per cell and a slash per row: S starts a vertical merge, C continues one, a
    // dot is neither. MergeStart is tested first because a starting cell has Merged set as well.
    // Two rows merged in their first column read "S./C./".
    std::string MergeFlags(int32_t tablePar)
    {
        std::string s;
        TList rows;
        TDocRange range;
        GetTableRows(*doc, tablePar, rows, range);
        for (int i = 0; i < rows.Count(); ++i) {
            const TTableRow* r = rows.Obj<TTableRow>(i);
            for (int c = 0; c < r->CellCount; ++c)
                s += r->Cells[c].MergeStart ? 'S' : r->Cells[c].Merged ? 'C' : '.';
            s += '/';
        }
        return s;
    }
    // The argument is the paragraph of the cell being left. The operation adds a row when that is
    // the table's last cell and otherwise moves on to the next cell.
    void Tab(int32_t par) { PerformOperation(doc, TOpAddRowAfterLastCell{par}); }
};

// ---- moving between cells ----

TEST_F(TableEditTest, TabSelectsTheNextCellOrPlacesTheCaretInAnEmptyOne)
{
    // Paragraphs: 0 is a, 1 is bc, 2 the row end, 3 the empty cell, 4 is d, 5 the row end.
    Table({{u"a", u"bc"}, {u"", u"d"}});
    Build({u"end"});
    SetCaret(0, 0);
    Tab(0);
    EXPECT_EQ(SelectionRanges(*doc).GetRange(0).Start.Par, 1);
    EXPECT_EQ(SelectionRanges(*doc).GetRange(0).End.Offset, 2) << "the content, not the cell end";
    // The caret stands at the start of the selected text, not at its end.
    EXPECT_EQ(CaretOf(*doc).Par, 1);
    EXPECT_EQ(CaretOf(*doc).Offset, 0);
    // From the last cell of a row to the next row's first cell, which is empty.
    Tab(1);
    EXPECT_TRUE(IsCollapsedFragment(&SelectionRanges(*doc)));
    // Paragraph 2 is the row end and is stepped over.
    EXPECT_EQ(CaretOf(*doc).Par, 3);
    EXPECT_EQ(HistoryCount(doc), 0) << "moving leaves no step";
}

TEST_F(TableEditTest, TypingReplacesTextSelectedInsideOneCell)
{
    RegisterEditingOperations();
    struct TCase {
        const char* Name;
        int32_t SelPar, SelFrom, SelToPar, SelTo; // -1: Tab from the first cell instead
        TGrid Expected;
    };
    // In the third case offsets 0 to 3 take in the mark of "de", yet the cell survives and just
    // its letters go. When the selection leaves its cell, nothing is deleted and Z is only
    // inserted: at offset 1 of "bc" in the fourth case, at offset 1 of "end" in the fifth.
    const TCase cases[] = {
        {"the cell Tab selected", -1, 0, 0, 0, {{u"a", u"Z"}, {u"de", u"f"}}},
        {"a letter inside a cell", 1, 0, 1, 1, {{u"a", u"Zc"}, {u"de", u"f"}}},
        {"a whole cell with its mark", 3, 0, 3, 3, {{u"a", u"bc"}, {u"Z", u"f"}}},
        {"over two cells: at the first range's end", 0, 0, 1, 1, {{u"a", u"bZc"}, {u"de", u"f"}}},
        {"from a cell into the text after the table: at its end", 4, 0, 6, 1, {{u"a", u"bc"}, {u"de", u"f"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        // Fresh runs TearDown and SetUp again, so the editing operations that typing needs are
        // registered again for the new document.
        RegisterEditingOperations();
        Table({{u"a", u"bc"}, {u"de", u"f"}});
        Build({u"end"});
        // Here Tab makes the selection itself, so the case checks that what Tab selects can be
        // typed over at once.
        if (c.SelPar < 0) {
            SetCaret(0, 0);
            Tab(0);
        } else {
            Select(c.SelPar, c.SelFrom, c.SelToPar, c.SelTo);
        }
        TMemory text;
        text.AddWideText(u"Z");
        PerformOperation(doc, TOpTypeText{.Text = &text});
        EXPECT_EQ(Grid(0), c.Expected);
        // Two rows of three paragraphs put the text after the table at paragraph 6. Only the case
        // starting in paragraph 4 reaches into it.
        EXPECT_EQ(Text(6), c.SelPar == 4 ? u"eZnd" : u"end");
    }
}

TEST_F(TableEditTest, TabInTheLastCellAddsARowLikeTheCellLeftAndUndoRemovesIt)
{
    auto rows = Table({{u"a", u"b"}});
    // The last cell starts a merge so that the flags at the end can show whether the new row
    // copied them.
    rows[0]->Cells[1].MergeStart = rows[0]->Cells[1].Merged = 1;
    Build({u"end"});
    TPar* last = doc->Par(1);
    // The paragraph is emptied and put together again, so that the bold code comes before both the
    // letter and the cell mark.
    last->Content.SetLength(0);
    last->Length = 0;
    last->AppendCode(cpBold, 1);
    last->AppendText(u"b");
    last->AppendCode(icCellEnd, 0);
    SetParAttr(last->Format, ppInTable, 1);
    SetParAttr(last->Format, ppAlign, paCenter);
    last->Normalize();
    // Taken after the changes made by hand above, since undo has to lead back to exactly this
    // state.
    const std::string before = Model();
    Tab(1);
    ExpectOneUndoStep(before, 0);
    EXPECT_EQ(Grid(0), (TGrid{{u"a", u"b"}, {u"", u""}}));
    // Paragraph 2 ends the old row, so 3 is the new row's first cell. This is read after the last
    // redo, so the caret has to stand there then too.
    EXPECT_EQ(CaretOf(*doc).Par, 3);
    // The first character of the empty cell is its mark. Bold was set in the cell that Tab left
    // and not in a, the cell above this one, so the format comes from the cell left.
    EXPECT_EQ(zrv::test::CharAttrs(*doc->Par(3), cpBold)[0], 1);
    EXPECT_EQ(GetParAttr(doc->Par(4)->Format, ppAlign), paCenter);
    EXPECT_EQ(MergeFlags(0), ".S/../") << "the new row starts no merge";
}

TEST_F(TableEditTest, ShiftTabInTheFirstCellDoesNothingAndGoesBackOtherwise)
{
    Table({{u"a", u"b"}, {u"c", u"d"}});
    Build({u"end"});
    SetCaret(0, 0);
    GoToPreviousCell(*doc, 0);
    EXPECT_EQ(CaretOf(*doc).Par, 0);
    EXPECT_TRUE(IsCollapsedFragment(&SelectionRanges(*doc)));
    // The caret is still in paragraph 0; the paragraph passed in decides where the move starts.
    // From 3 it goes back over the row end at 2.
    GoToPreviousCell(*doc, 3);
    EXPECT_EQ(CaretOf(*doc).Par, 1) << "the last cell of the row above";
    EXPECT_EQ(SelectionRanges(*doc).GetRange(0).End.Offset, 1);
}

TEST_F(TableEditTest, TabJumpsOverAMergeAndContinuesFromTheRowItCameFrom)
{
    // Row 0: a | merge start m | x ; row 1: b | continuation | y.
    auto rows = Table({{u"a", u"m", u"x"}, {u"b", u"", u"y"}});
    // The starting cell carries both flags, the continuation below it Merged alone.
    rows[0]->Cells[1].MergeStart = rows[0]->Cells[1].Merged = 1;
    rows[1]->Cells[1].Merged = 1;
    Build({u"end"});
    Tab(4); // from b
    EXPECT_EQ(CaretOf(*doc).Par, 1) << "the merge's first cell";
    // The paragraph passed now is 1, in the upper row, whose next cell is x at 2. Arriving at 6
    // takes a memory of the row the first Tab came from.
    Tab(CaretOf(*doc).Par);
    EXPECT_EQ(CaretOf(*doc).Par, 6) << "on in the lower row, right of the merge";
}

// ---- rows ----

TEST_F(TableEditTest, InsertRowsBelowSelectedRuns)
{
    struct TCase {
        const char* Name;
        int32_t SelFrom, SelTo; // cell paragraphs (rows of two cells: row r starts at 3r)
        bool Above;
        TGrid Expected;
    };
    const TGrid base{{u"1", u"1"}, {u"2", u"2"}, {u"3", u"3"}, {u"4", u"4"}, {u"5", u"5"}};
    // As many rows are added as the selection touches: paragraphs 3 to 7 lie in two rows and give
    // two new ones, 3 to 4 in one row give one.
    const TCase cases[] = {
        {"rows 2-3 below", 3, 7, false, {{u"1", u"1"}, {u"2", u"2"}, {u"3", u"3"}, {u"", u""}, {u"", u""}, {u"4", u"4"}, {u"5", u"5"}}},
        {"row 2 above", 3, 4, true, {{u"1", u"1"}, {u"", u""}, {u"2", u"2"}, {u"3", u"3"}, {u"4", u"4"}, {u"5", u"5"}}},
        {"last row below", 12, 13, false, {{u"1", u"1"}, {u"2", u"2"}, {u"3", u"3"}, {u"4", u"4"}, {u"5", u"5"}, {u"", u""}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        Table(base);
        Build({u"end"});
        SelectCells(c.SelFrom, c.SelTo);
        const std::string before = Model();
        RunOperation(doc, c.Above ? opInsertRowsAbove : opInsertRowsBelow);
        ExpectOneUndoStep(before, 0);
        EXPECT_EQ(Grid(0), c.Expected);
    }
}

TEST_F(TableEditTest, InsertRowsBelowTwoSeparateRowsAddsOneAfterEach)
{
    Table({{u"1"}, {u"2"}, {u"3"}, {u"4"}});
    Build({u"end"});
    TCompoundFragment& sel = SelectionRanges(*doc);
    sel.SetSingleRange(0, 0, 0, 2);
    TDocRange second;
    // Paragraph 4 is the third row, because a row of one cell takes two paragraphs. The row
    // between stays unselected, which makes two separate runs.
    SetDocRange(4, 0, 4, 2, second);
    sel.InsertRange(1, second);
    SetDocPos(4, 2, CaretOf(*doc));
    RunOperation(doc, opInsertRowsBelow);
    EXPECT_EQ(Grid(0), (TGrid{{u"1"}, {u""}, {u"2"}, {u"3"}, {u""}, {u"4"}}));
}

TEST_F(TableEditTest, EnterOnTheLastRowEndAddsARowWithoutMerges)
{
    auto rows = Table({{u"a", u"b"}, {u"c", u"d"}});
    rows[0]->Cells[0].MergeStart = rows[0]->Cells[0].Merged = 1;
    rows[1]->Cells[0].Merged = 1;
    Build({u"end"});
    TTableInsertRequest& req = TableInsertRequestOf(*doc);
    // The request belongs to the document, so it is set back to its defaults before the fields
    // this test needs are filled in.
    req = TTableInsertRequest{};
    req.Mode = 1;
    // Paragraph 5 is the end of the last row: two rows of two cells and a row end.
    req.TablePar = 5;
    req.TemplateRow = rows[1];
    req.NextRow = nullptr;
    const std::string before = Model();
    RunOperation(doc, opApplyTableDrag);
    ExpectOneUndoStep(before, 0);
    EXPECT_EQ(Grid(0), (TGrid{{u"a", u"b"}, {u"c", u"d"}, {u"", u""}}));
    // The template row continues a merge in its first cell, but the added row takes over no flag.
    EXPECT_EQ(MergeFlags(0), "S./C./../");
}

// ---- columns ----

TEST_F(TableEditTest, InsertColumnLeftOfTheFirstMovesRowsStartingRightOfIt)
{
    Table({{u"a", u"b"}});
    // Both Table calls come before the closing text, so their rows follow each other and form one
    // table, whose second row starts at 500.
    Table({{u"c", u"d"}}, 1000, 500);
    Build({u"end"});
    // The request as the mouse's insertion handle fills it: a column at x = 0.
    TTableInsertRequest& req = TableInsertRequestOf(*doc);
    req = TTableInsertRequest{};
    req.Mode = 2;
    req.TablePar = 0;
    req.X = 0;
    const std::string before = Model();
    RunOperation(doc, opApplyTableDrag);
    ExpectOneUndoStep(before, 0);
    EXPECT_EQ(Grid(0), (TGrid{{u"", u"a", u"b"}, {u"c", u"d"}}));
    EXPECT_EQ(Edges(0)[0], (std::vector<int32_t>{0, 1000, 2000, 3000}));
    // The row starts right of x = 0, so it gets no cell; its edges 500, 1500, 2500 move by the new
    // column's width of 1000.
    EXPECT_EQ(Edges(0)[1], (std::vector<int32_t>{1500, 2500, 3500})) << "moved right as a whole";
}

// Beside a selected block the new column takes its width from the block's
// cells, so the table keeps its width; without one it is as wide as its neighbour.
TEST_F(TableEditTest, ColumnBesideASelectedBlockSharesTheBlocksWidth)
{
    // The block of b and c is 2000 wide. Shared by three columns, the new one gets 666 and the old
    // ones 667 each, and the right edge stays at 3000. Without a block the new column adds its own
    // 1000.
    const struct {
        const char* name;
        bool block;
        int32_t x;
        std::vector<int32_t> edges;
    } cases[] = {
        {"after the block", true, 3000, {0, 1000, 1667, 2334, 3000}},
        {"before the block, at a cell edge", true, 1000, {0, 1000, 1666, 2333, 3000}},
        {"no block", false, 3000, {0, 1000, 2000, 3000, 4000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Table({{u"a", u"b", u"c"}, {u"d", u"e", u"f"}});
        Build({u"end"});
        if (c.block) {
            // b and c above, e and f below: a block of four cells.
            SelectCells(1, 2);
            TDocRange below{};
            SetDocRange(5, 0, 6, doc->GetParLength(6), below);
            SelectionRanges(*doc).InsertRange(1, below);
            // The widths expected for a block mean something only if the two ranges, covering the
            // same columns in both rows, count as one.
            ASSERT_EQ(GetTableSelectionKind(*doc), tskBlock);
        }
        TTableInsertRequest& req = TableInsertRequestOf(*doc);
        req = TTableInsertRequest{};
        req.Mode = 2;
        req.TablePar = 0;
        req.X = c.x;
        const std::string before = Model();
        RunOperation(doc, opApplyTableDrag);
        ExpectOneUndoStep(before, 0);
        const auto edges = Edges(0);
        ASSERT_EQ(edges.size(), 2u);
        EXPECT_EQ(edges[0], c.edges);
        EXPECT_EQ(edges[1], c.edges);
    }
}

TEST_F(TableEditTest, InsertColumnsRightOfTheSelectedCells)
{
    Table({{u"a", u"b", u"c"}, {u"d", u"e", u"f"}});
    Build({u"end"});
    SelectCells(0, 1); // a and b: two new columns after b
    const std::string before = Model();
    RunOperation(doc, opInsertColumnsRight);
    ExpectOneUndoStep(before, 0);
    EXPECT_EQ(Grid(0), (TGrid{{u"a", u"b", u"", u"", u"c"}, {u"d", u"e", u"", u"", u"f"}}));
    // The lower row was not selected and still gets both columns, each 1000 wide like its
    // neighbour.
    EXPECT_EQ(Edges(0)[1], (std::vector<int32_t>{0, 1000, 2000, 3000, 4000, 5000}));
}

TEST_F(TableEditTest, ColumnLimitRefusesAndChangesNothing)
{
    Table({TGrid::value_type(62, u"x")}, 100);
    Build({u"end"});
    // Two selected cells ask for two columns, and 62 + 2 = 64 is refused. A caret alone asks for
    // one, and 63 is accepted.
    SelectCells(0, 1);
    const std::string before = Model();
    RunOperation(doc, opInsertColumnsLeft);
    EXPECT_EQ(Model(), before);
    EXPECT_EQ(HistoryCount(doc), 0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], ColumnLimitMessage);
    // One column more still fits.
    Messages().clear();
    SetCaret(0, 0);
    RunOperation(doc, opInsertColumnsLeft);
    EXPECT_EQ(RowAt(0)->CellCount, 63);
    EXPECT_TRUE(Messages().empty());
}

// ---- cells ----

TEST_F(TableEditTest, InsertCellsShiftingRightAndDown)
{
    struct TCase {
        const char* Name;
        uint8_t Down;
        TGrid Expected;
    };
    // Shifting right lengthens just the caret's row, so the rows differ in cell count. Shifting
    // down moves the first column alone: c needs a new last row, whose other cell is empty.
    const TCase cases[] = {
        {"right", 0, {{u"", u"a", u"b"}, {u"c", u"d"}}},
        {"down", 1, {{u"", u"b"}, {u"a", u"d"}, {u"c", u""}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        Table({{u"a", u"b"}, {u"c", u"d"}});
        Build({u"end"});
        SetCaret(0, 0);
        const std::string before = Model();
        PerformOperation(doc, TOpInsertCells{c.Down});
        ExpectOneUndoStep(before, 0);
        EXPECT_EQ(Grid(0), c.Expected);
    }
}

TEST_F(TableEditTest, DeleteTablePartsByKind)
{
    struct TCase {
        const char* Name;
        uint8_t Kind;
        int32_t SelFrom, SelTo; // -1: the caret in cell paragraph SelTo
        TGrid Expected;
    };
    const TGrid base{{u"a", u"b"}, {u"c", u"d"}, {u"e", u"f"}};
    // Kind 0 moves the cells below up and leaves an empty cell at the bottom, but with a whole row
    // selected it removes the row. Kind 1 closes the gap from the right, so the row keeps one cell
    // less.
    const TCase cases[] = {
        {"cells shifting up", 0, -1, 0, {{u"c", u"b"}, {u"e", u"d"}, {u"", u"f"}}},
        {"cells shifting left", 1, -1, 3, {{u"a", u"b"}, {u"d"}, {u"e", u"f"}}},
        {"a whole row through the cells", 0, 3, 4, {{u"a", u"b"}, {u"e", u"f"}}},
        {"rows", 2, 0, 4, {{u"e", u"f"}}},
        {"the table", 3, -1, 0, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        Table(base);
        Build({u"end"});
        if (c.SelFrom < 0)
            SetCaret(c.SelTo, 0);
        else
            SelectCells(c.SelFrom, c.SelTo);
        const std::string before = Model();
        PerformOperation(doc, TOpDeleteTableParts{c.Kind});
        ExpectOneUndoStep(before, 0);
        // With the table gone paragraph 0 is plain text, for which Grid gives an empty result.
        EXPECT_EQ(Grid(0), c.Expected);
        EXPECT_EQ(Text(doc->ParCount() - 1), u"end");
    }
}

// ---- merging, splitting, distributing ----

TEST_F(TableEditTest, MergeARowOfCells)
{
    struct TCase {
        const char* Name;
        std::vector<std::u16string> Cells;
        std::u16string Merged;
    };
    // An empty cell adds no paragraph to the merged one: a, empty and c give two paragraphs, not
    // three.
    const TCase cases[] = {
        {"empty middle cell", {u"a", u"", u"c"}, u"a\nc"},
        {"all empty", {u"", u"", u""}, u""},
        {"content in all", {u"a", u"b", u"c"}, u"a\nb\nc"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        Table({c.Cells, {u"x", u"y", u"z"}});
        Build({u"end"});
        SelectCells(0, 2);
        const std::string before = Model();
        RunOperation(doc, opMergeCells);
        ExpectOneUndoStep(before, 0);
        EXPECT_EQ(Grid(0), (TGrid{{c.Merged}, {u"x", u"y", u"z"}}));
        // The three cells become one that reaches from the first left edge to the last right edge.
        EXPECT_EQ(Edges(0)[0], (std::vector<int32_t>{0, 3000}));
        EXPECT_EQ(MergeFlags(0), "./.../") << "one row: no vertical merge left";
    }
}

TEST_F(TableEditTest, MergeATwoByTwoBlock)
{
    auto rows = Table({{u"a", u"b", u"k"}, {u"c", u"d", u"l"}});
    // Only the lower cells get this width, so a bottom border of 40 on the upper cell after the
    // merge has come from below.
    rows[1]->Cells[0].Borders[cbBottom].Width = 40;
    rows[1]->Cells[1].Borders[cbBottom].Width = 40;
    Build({u"end"});
    // A block: cells a, b and c, d as two ranges.
    SelectCells(0, 1);
    TDocRange lower;
    SetDocRange(4, 0, 5, 2, lower);
    SelectionRanges(*doc).InsertRange(1, lower);
    const std::string before = Model();
    RunOperation(doc, opMergeCells);
    ExpectOneUndoStep(before, 0);
    EXPECT_EQ(Grid(0), (TGrid{{u"a\nb\nc\nd", u"k"}, {u"", u"l"}}));
    // Side by side the cells become one; one above the other they stay two, tied by flags, with
    // the text moved into the upper.
    EXPECT_EQ(MergeFlags(0), "S./C./");
    EXPECT_EQ(RowAt(5)->Cells[0].Borders[cbBottom].Width, 40);
    EXPECT_EQ(RowAt(0)->Cells[0].Borders[cbBottom].Width, 40) << "the lower bottom border shared";
}

TEST_F(TableEditTest, SplitCellsDealsParagraphsOut)
{
    struct TCase {
        const char* Name;
        int32_t Cols, Rows;
        TGrid Expected;
    };
    // A cell takes the paragraph count divided by the number of cells, rounded up, until the text
    // runs out: 5 over 2 gives 3 and 2, 5 over 3 gives 2, 2 and 1, and 5 over 7 gives one each and
    // two empty cells.
    const TCase cases[] = {
        {"two columns", 2, 1, {{u"1\n2\n3", u"4\n5"}}},
        {"three rows", 1, 3, {{u"1\n2"}, {u"3\n4"}, {u"5"}}},
        {"more rows than paragraphs", 1, 7, {{u"1"}, {u"2"}, {u"3"}, {u"4"}, {u"5"}, {u""}, {u""}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        Table({{u"1\n2\n3\n4\n5"}});
        Build({u"end"});
        SetCaret(2, 0);
        const std::string before = Model();
        PerformOperation(doc, TSplitCellsArgs{c.Cols, c.Rows});
        EXPECT_EQ(Grid(0), c.Expected);
        // The split and its chained distribution undo together.
        UndoStep(doc, true);
        EXPECT_EQ(Model(), before);
        // A position of -1 after a single UndoStep shows that no part of the split is left to
        // undo.
        EXPECT_EQ(doc->HistoryPos, -1);
    }
}

TEST_F(TableEditTest, SplitCellWidthsGiveTheRemainderToTheFirstCell)
{
    // 1440 divides evenly by three; 1000 is 3 * 333 + 1, and the one left over goes to the first
    // cell.
    for (const auto& [width, expected] :
         std::vector<std::pair<int32_t, std::vector<int32_t>>>{{1440, {480, 480, 480}}, {1000, {334, 333, 333}}}) {
        SCOPED_TRACE(width);
        Fresh();
        Table({{u"a"}}, width);
        Build({u"end"});
        SetCaret(0, 0);
        PerformOperation(doc, TSplitCellsArgs{3, 1});
        EXPECT_EQ(Widths(0), expected);
    }
}

TEST_F(TableEditTest, SplittingACellMergedOverFourRowsIntoTwoSplitsTheMerge)
{
    auto rows = Table({{u"m", u"a"}, {u"", u"b"}, {u"", u"c"}, {u"", u"d"}});
    rows[0]->Cells[0].MergeStart = rows[0]->Cells[0].Merged = 1;
    for (int r = 1; r < 4; ++r)
        rows[size_t(r)]->Cells[0].Merged = 1;
    Build({u"end"});
    SetCaret(0, 0);
    PerformOperation(doc, TSplitCellsArgs{1, 2});
    EXPECT_EQ(Grid(0).size(), 4u) << "no rows inserted";
    // The merge already covers four rows, enough for two cells of two rows each, so the third row
    // just turns into a new start.
    EXPECT_EQ(MergeFlags(0), "S./C./S./C./");
}

TEST_F(TableEditTest, DistributeColumnsWithoutASelectionEvensEachRow)
{
    auto rows = Table({{u"a", u"b", u"c"}, {u"d", u"e"}});
    rows[0]->Cells[0].RightEdge = 400;
    rows[0]->Cells[1].RightEdge = 2000;
    rows[0]->Cells[2].RightEdge = 3100;
    rows[1]->Left = 100;
    rows[1]->Cells[0].RightEdge = 300;
    rows[1]->Cells[1].RightEdge = 2100;
    Build({u"end"});
    SetCaret(0, 0);
    const std::string before = Model();
    RunOperation(doc, opDistributeColumns);
    ExpectOneUndoStep(before, 0);
    // Left and the last edge stay. The edges are rounded from the whole, not summed from rounded
    // widths: 3100 * 2 / 3 gives 2067, while 2 * 1033 would be 2066.
    EXPECT_EQ(Edges(0)[0], (std::vector<int32_t>{0, 1033, 2067, 3100}));
    EXPECT_EQ(Edges(0)[1], (std::vector<int32_t>{100, 1100, 2100}));
}

} // namespace
